// The searches of the expected-value and comparison queries, in the common
// frame of the statistical searches.
#ifndef KORVEN_VERIFIER_SMC_EXPECTATION_COMPARISON_SEARCH_H
#define KORVEN_VERIFIER_SMC_EXPECTATION_COMPARISON_SEARCH_H

#include "verifier/checker/model_checker.h"

// Kind 11: whether the first of two probabilities is at least the second.
ModelChecker::SearchResult buildProbaCompareSearch(ModelChecker& checker);
// Kind 12: the expected maximum or minimum of an expression.
ModelChecker::SearchResult buildProbaExpectationSearch(ModelChecker& checker);

#endif
