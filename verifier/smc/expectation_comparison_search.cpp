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
            sendTestKeys(checker, stage);
            sendRunKeys(checker, stage);
            stage.configure(keys::CMPPARAM, &options.smcparametric);
        });
}

ModelChecker::SearchResult buildProbaExpectationSearch(ModelChecker& checker)
{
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
            sendRunKeys(checker, stage);
        });
}
