// The searches of the statistical queries: each builder makes its checker,
// sends it the keys its kind needs and runs it over the initial concrete
// state, in the frame that all of them share.
#ifndef KORVEN_VERIFIER_SMC_STATISTICAL_SEARCH_H
#define KORVEN_VERIFIER_SMC_STATISTICAL_SEARCH_H

#include <functional>
#include <memory>

#include "base/pipeline.h"
#include "verifier/checker/model_checker.h"
#include "verifier/smc/statistical_checker.h"
#include "verifier/system/concrete_state.h"

using StatisticalStage = StatisticalChecker;

// The common frame: connects the checker to a sink of booleans, makes it
// the running stage, hands it the query's stop token, sends SYSTEM, SILENT and JOB, then the builder's own
// keys through sendKeys, then STATISTICS; starts it, puts a new initial
// concrete state (counting the entry of its locations first when
// countEntries and the coverage flag are set) and finishes it. The verdict
// is the last boolean the checker sent, false when none.
//
// The checker is finished and deleted, and the running stage cleared, on
// every way out, so that an error leaves the System as the check found it.
ModelChecker::SearchResult runStatisticalSearch(
    ModelChecker& checker, std::unique_ptr<StatisticalStage> stage, bool countEntries,
    const std::function<void(pipeline::Connectable& stage)>& sendKeys);

// The keys every statistical check takes from the options: the time step,
// the histogram, coverage and the result text.
void sendRunKeys(ModelChecker& checker, pipeline::Connectable& stage);

// The indifference region and error bounds of the sequential tests.
void sendTestKeys(ModelChecker& checker, pipeline::Connectable& stage);

// The keys that the checkers estimating a probability (kinds 7 to 10 and
// MITL) share, in the order they are sent: the expression, where the
// estimate goes, the statistical parameters, the histogram's shape, the
// coverage flag, the result text and the sample log. Each builder sends its
// own last key after them.
void sendEstimationKeys(ModelChecker& checker, pipeline::Connectable& stage,
                        const Expression* expression);

// Kinds 7 to 10: estimates and hypothesis tests of a probability.
ModelChecker::SearchResult buildProbaSearch(ModelChecker& checker);

#endif
