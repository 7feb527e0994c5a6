/*
 * Runs a statistical checker from a fresh initial concrete state and turns what it reports into a
 * search result. The builder takes parameters from the options and the job, makes its checker and
 * gives it to the shared runner, which owns it from then on. The runner collects booleans in a
 * local sink while the search frame drives the checker, moves the checker's result into the model
 * checker, and only then reads the fault flag and the verdict.
 */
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
    // Held for the whole call, because the state factory below passes on only the raw pointer.
    const SystemRef system = checker.getCompiledSystem();
    if (!system || !checker.getCurrentJob())
        throw Bug("A statistical search needs a compiled system and a job");

    SimpleStop verdict(false);
    stage->connect(&verdict);
    StatisticalResult& result = checker.getStatisticalResult();
    {
        // However the runs end, a fault of the query thrown too, what they
        // found goes to the reply: a simulation draws the runs it recorded.
        struct HandOver
        {
            StatisticalChecker& from;
            StatisticalResult& to;
            // Runs as the inner block is left, so the fault test after the block already reads the
            // result of this run.
            ~HandOver() { to = std::move(from.getResult()); }
        } handOver{*stage, result};
        SearchFrame::run(checker, *stage, [&] {
            std::unique_ptr<ConcreteState> initial =
                ConcreteState::createInitialState(system.get(), ConcreteState::GlobalTime::kept);
            if (countEntries && checker.getOptions().coverage)
                initial->countEnteredLocations();
            return initial;
        });
    }
    // A fault of the model leaves the report and no verdict.
    if (result.faulted)
        checker.getCurrentJob()->setResult(JobResult::ERROR);
    return {verdict.getVerdict(), -1, -1};
}

ModelChecker::SearchResult buildProbaSearch(ModelChecker& checker)
{
    const Options& options = checker.getOptions();
    const SearchContext& context = checker.getSearchContext();
    // Tested here as well as in the runner, since the threshold and the predicate are read from
    // the job before the runner is called.
    if (!context.job)
        throw Bug("A statistical search needs a compiled system and a job");
    ProbaChecker::Parameters parameters;
    // A threshold at or below 0 asks for an estimate.
    parameters.theta = context.job->threshold;
    parameters.epsilon = options.epsilon;
    parameters.deltaMinus = options.deltaMinus;
    parameters.deltaPlus = options.deltaPlus;
    parameters.alpha = options.alpha;
    parameters.beta = options.beta;
    parameters.logSamples = options.sampleLog;
    parameters.logFileName = options.sampleLogFile;
    // Held until the search returns, because the checker is given only the raw pointer.
    const ExpressionRef predicate = context.job->getExpression(0);
    return runStatisticalSearch(checker,
                                std::make_unique<ProbaChecker>(context, predicate.get(), parameters),
                                true);
}
