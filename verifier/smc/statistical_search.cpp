#include "verifier/smc/statistical_search.h"

#include "verifier/checker/common/options.h"
#include "verifier/checker/job.h"
#include "verifier/checker/search_frame.h"
#include "verifier/checker/sinks.h"
#include "verifier/smc/proba_checker.h"
#include "verifier/system/exceptions.h"

ModelChecker::SearchResult runStatisticalSearch(ModelChecker& checker,
                                                std::unique_ptr<StatisticalChecker> stage,
                                                bool countEntries)
{
    const SystemRef system = checker.getCompiledSystem();
    if (!system || !checker.getCurrentJob())
        throw Bug("A statistical search needs a compiled system and a job");

    SimpleStop verdict(false);
    stage->connect(&verdict);
    SearchFrame::run(checker, *stage, [&] {
        std::unique_ptr<ConcreteState> initial =
            ConcreteState::createInitialState(system.get(), ConcreteState::GlobalTime::kept);
        if (countEntries && checker.getOptions().coverage)
            initial->countEnteredLocations();
        return initial;
    });
    // A fault of the model leaves the report and no verdict.
    StatisticalResult& result = checker.getStatisticalResult();
    result = std::move(stage->getResult());
    if (result.faulted)
        checker.getCurrentJob()->setResult(JobResult::ERROR);
    return {verdict.getVerdict(), -1, -1};
}

ModelChecker::SearchResult buildProbaSearch(ModelChecker& checker)
{
    const Options& options = checker.getOptions();
    const SearchContext& context = checker.getSearchContext();
    if (!context.job)
        throw Bug("A statistical search needs a compiled system and a job");
    ProbaChecker::Parameters parameters;
    // A threshold at or below 0 asks for an estimate.
    parameters.theta = context.job->value;
    parameters.epsilon = options.epsilon;
    parameters.deltaMinus = options.deltaMinus;
    parameters.deltaPlus = options.deltaPlus;
    parameters.alpha = options.alpha;
    parameters.beta = options.beta;
    parameters.logSamples = options.sampleLog;
    parameters.logFileName = options.sampleLogFile;
    const ExpressionRef predicate = context.job->getExpression(0);
    return runStatisticalSearch(checker,
                                std::make_unique<ProbaChecker>(context, predicate.get(), parameters),
                                true);
}
