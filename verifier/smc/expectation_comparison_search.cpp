/*
 * Builds the checker for a comparison or an expected-value query and hands its ownership to
 * runStatisticalSearch. The comparison takes its parameters from the options, the expectation its
 * expression and run count from the job.
 */
#include "verifier/smc/expectation_comparison_search.h"

#include "verifier/checker/common/options.h"
#include "verifier/checker/job.h"
#include "verifier/smc/proba_compare_checker.h"
#include "verifier/smc/proba_e_checker.h"
#include "verifier/smc/statistical_search.h"
#include "verifier/system/exceptions.h"

ModelChecker::SearchResult buildProbaCompareSearch(ModelChecker& checker)
{
    const Options& options = checker.getOptions();
    // Filled by position, so the order must follow the fields of Parameters.
    const PairComparison::Parameters parameters{options.deltaMinus, options.deltaPlus,
                                                options.alpha,      options.beta,
                                                options.u0,         options.u1};
    return runStatisticalSearch(
        checker,
        std::make_unique<ProbaCompareChecker>(checker.getSearchContext(), parameters,
                                              options.smcparametric),
        true);
}

ModelChecker::SearchResult buildProbaExpectationSearch(ModelChecker& checker)
{
    const SearchContext& context = checker.getSearchContext();
    // Tested first, because the expression and the run count are both read through the job.
    if (!context.job)
        throw Bug("A statistical search needs a compiled system and a job");
    const ExpressionRef expression = context.job->getExpression(0);
    return runStatisticalSearch(
        checker,
        std::make_unique<ProbaEChecker>(context, expression.get(), context.job->runCount),
        true);
}
