#include "verifier/smc/expectation_comparison_search.h"

#include "verifier/checker/common/keys.h"
#include "verifier/checker/job.h"
#include "verifier/smc/proba_compare_checker.h"
#include "verifier/smc/proba_e_checker.h"
#include "verifier/smc/statistical_search.h"

ModelChecker::SearchResult buildProbaCompareSearch(ModelChecker& checker)
{
    const Options& options = checker.getOptions();
    return runStatisticalSearch(
        checker,
        std::unique_ptr<StatisticalStage>(
            ProbaCompareChecker::create(&checker.getFilterConfiguration())),
        true, [&](pipeline::Connectable& stage) {
            stage.configure(keys::RATIO_U0, &options.u0);
            stage.configure(keys::RATIO_U1, &options.u1);
            stage.configure(keys::DELTAMINUS, &options.deltaMinus);
            stage.configure(keys::DELTAPLUS, &options.deltaPlus);
            stage.configure(keys::DELTATIME, &options.dt);
            stage.configure(keys::ALPHA, &options.alpha);
            stage.configure(keys::BETA, &options.beta);
            stage.configure(keys::HISTOWIDTH, &options.bucketWidth);
            stage.configure(keys::HISTOBARS, &options.bucketCount);
            stage.configure(keys::FEEDBACK, checker.getResultText());
            stage.configure(keys::CMPPARAM, &options.smcparametric);
            stage.configure(keys::SMCCOVER, &options.coverage);
        });
}

ModelChecker::SearchResult buildProbaExpectationSearch(ModelChecker& checker)
{
    const Options& options = checker.getOptions();
    AbstractJob* job = checker.getCurrentJob();
    const ExpressionRef expression = job->getExpression(0);
    // The checker copies the count as it arrives.
    const int32_t runs = job->runCount;
    return runStatisticalSearch(
        checker,
        std::unique_ptr<StatisticalStage>(ProbaEChecker::create(&checker.getFilterConfiguration())),
        true, [&](pipeline::Connectable& stage) {
            stage.configure(keys::EXPRESSION, expression.get());
            stage.configure(keys::NBRUNS, &runs);
            stage.configure(keys::HISTOWIDTH, &options.bucketWidth);
            stage.configure(keys::HISTOBARS, &options.bucketCount);
            stage.configure(keys::FEEDBACK, checker.getResultText());
            stage.configure(keys::SMCCOVER, &options.coverage);
            stage.configure(keys::DELTATIME, &options.dt);
        });
}
