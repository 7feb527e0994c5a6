// The searches of the statistical queries: each builder makes its checker
// with the parameters its kind takes from the options and the job, and runs
// it over the initial concrete state in the frame that all of them share.
#ifndef KORVEN_VERIFIER_SMC_STATISTICAL_SEARCH_H
#define KORVEN_VERIFIER_SMC_STATISTICAL_SEARCH_H

#include <memory>

#include "verifier/checker/model_checker.h"
#include "verifier/smc/statistical_checker.h"

// Connects the checker, made with the model checker's search context, to a
// sink of booleans and runs it in the search frame over a new initial
// concrete state (counting the entry of its locations first when
// countEntries and the coverage flag are set). The verdict is the last
// boolean the checker sent, false when none; the checker's result becomes
// the model checker's, and a faulted one makes the job's result an error.
ModelChecker::SearchResult runStatisticalSearch(ModelChecker& checker,
                                                std::unique_ptr<StatisticalChecker> stage,
                                                bool countEntries);

// Kinds 7 to 10: estimates and hypothesis tests of a probability.
ModelChecker::SearchResult buildProbaSearch(ModelChecker& checker);

#endif
