#include "verifier/smc/statistical_search.h"

#include "verifier/checker/common/keys.h"
#include "verifier/checker/job.h"
#include "verifier/checker/sinks.h"
#include "verifier/smc/proba_checker.h"
#include "verifier/system/exceptions.h"

ModelChecker::SearchResult runStatisticalSearch(
    ModelChecker& checker, std::unique_ptr<StatisticalStage> stage, bool countEntries,
    const std::function<void(pipeline::Connectable& stage)>& sendKeys)
{
    const SystemRef system = checker.getCompiledSystem();
    AbstractJob* job = checker.getCurrentJob();
    if (!system || !job)
        throw Bug("A statistical search needs a compiled system and a job");
    const Options& options = checker.getOptions();

    SimpleStop verdict(false);
    stage->connect(&verdict);
    ModelChecker::RunningStage running(checker, stage.get());
    stage->watch(checker.getSearchContext().stop);
    const bool silent = !options.progressEnabled;
    stage->configure(keys::SYSTEM, system.get());
    stage->configure(keys::SILENT, &silent);
    stage->configure(keys::JOB, job);
    sendKeys(*stage);
    if (DefaultStatisticsCollector* statistics = job->getStatistics())
        stage->configure(keys::STATISTICS, statistics);

    // A checker adds the global-time clock at start: finishing it is what
    // takes the clock away again, also after an error.
    stage->start();
    try {
        std::unique_ptr<ConcreteState> initial = ConcreteState::createInitialState(system.get());
        if (countEntries && options.coverage)
            initial->countEnteredLocations();
        stage->put(initial.get());
    } catch (...) {
        stage->finish();
        throw;
    }
    stage->finish();
    return {verdict.getVerdict(), -1, -1};
}

void sendRunKeys(ModelChecker& checker, pipeline::Connectable& stage)
{
    const Options& options = checker.getOptions();
    stage.configure(keys::DELTATIME, &options.dt);
    stage.configure(keys::HISTOWIDTH, &options.bucketWidth);
    stage.configure(keys::HISTOBARS, &options.bucketCount);
    stage.configure(keys::SMCCOVER, &options.coverage);
    stage.configure(keys::FEEDBACK, checker.getResultText());
}

void sendTestKeys(ModelChecker& checker, pipeline::Connectable& stage)
{
    const Options& options = checker.getOptions();
    stage.configure(keys::DELTAMINUS, &options.deltaMinus);
    stage.configure(keys::DELTAPLUS, &options.deltaPlus);
    stage.configure(keys::ALPHA, &options.alpha);
    stage.configure(keys::BETA, &options.beta);
}

void sendEstimationKeys(ModelChecker& checker, pipeline::Connectable& stage,
                        const Expression* expression)
{
    const Options& options = checker.getOptions();
    stage.configure(keys::EXPRESSION, expression);
    stage.configure(keys::PROBABILITY, &checker.getCurrentJob()->value);
    sendTestKeys(checker, stage);
    stage.configure(keys::EPSILON, &options.epsilon);
    sendRunKeys(checker, stage);
    stage.configure(keys::SMCLOG, &options.sampleLog);
    stage.configure(keys::SMCLOGFILENAME, &options.sampleLogFile);
}

ModelChecker::SearchResult buildProbaSearch(ModelChecker& checker)
{
    const Options& options = checker.getOptions();
    AbstractJob* job = checker.getCurrentJob();
    const ExpressionRef predicate = job->getExpression(0);
    return runStatisticalSearch(
        checker, std::unique_ptr<StatisticalStage>(ProbaChecker::create(&checker.getFilterConfiguration())),
        true, [&](pipeline::Connectable& stage) {
            sendEstimationKeys(checker, stage, predicate.get());
            stage.configure(keys::OPTIONTRACE, &options.traceKind);
        });
}
