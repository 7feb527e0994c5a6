#include "verifier/smc/proba_mitl.h"

#include <cfloat>
#include <cmath>
#include <memory>
#include <vector>

#include "verifier/checker/common/options.h"
#include "verifier/checker/histogram.h"
#include "verifier/checker/job.h"
#include "verifier/checker/property_record.h"
#include "verifier/checker/reachability_filter.h"
#include "verifier/smc/statistical_search.h"
#include "verifier/system/exceptions.h"

namespace {

// Property compilation puts the formula of a timed query first.
MitlExprRef jobFormula(const AbstractJob& job)
{
    const ExpressionRef expression = job.getExpression(0);
    if (job.getKind() != PropertyKind::MITL || !expression)
        throw Bug("MITL check of a job without a formula");
    return static_cast<MitlExpr*>(expression.get());
}

} // namespace

ProbaMitl::ProbaMitl(const SearchContext& context, double epsilon,
                     double alpha)
    : StatisticalChecker(context, RunEnd::none), formula_(jobFormula(*job)),
      epsilon_(epsilon), alpha_(alpha)
{
    timeBounded = true;
    // The delay draws its seed before the transition.
    createDelay();
    createTrans();
    createProgress();
    mitlQuery_ = new ConcreteMitlQuery();
    members.add(mitlQuery_);
    delay->setDelaySink(&delayCell_);
}

void ProbaMitl::start()
{
    head = silent ? static_cast<pipeline::Sink<ConcreteState>*>(delay) : progress;
    progress->connect(delay);
    delay->connect(trans);
    trans->connect(mitlQuery_);
    resetCoverage();
    // No bound: a delay that would last for ever leaves the run stuck.
    delay->setTimeBound(boundValue);
    trans->setCandidateValid(delay->getCandidateValid());
    mitlQuery_->setVerdictFlag(&verdict_);
    mitlQuery_->setDecidedFlag(&decided_);
    mitlQuery_->setDelaySource(&delayCell_);
    members.start();
}

int32_t ProbaMitl::getStatistic(int32_t id) { return id == 3 ? runTarget_ - runsDone_ : 0; }

bool ProbaMitl::generateMitlRun(const ConcreteState& initial, double& decidedAt)
{
    verdict_ = false;
    decided_ = false;
    stuck = false;
    stepCount = 0;
    delay->reset();
    runState = std::make_unique<ConcreteState>(initial);
    ConcreteState& state = *runState;
    mitlQuery_->setFormula(formula_);
    mitlQuery_->setPreviousState(state);

    ZenoGuard zeno;
    auto globalTime = [&] { return concreteClockValue(nullptr, state); };
    do {
        if (stopRequested())
            return false;
        delayCell_ = 0.0;
        decidedAt = globalTime();
        if (mitlQuery_->decideBeforeStep())
            break;
        const int32_t progressed = mitlQuery_->getSteps();
        head->put(&state);
        // A fault of the model ends the check at once: the report is its
        // answer, and no run after it would be sound.
        if (aborted)
            return false;
        // A step in which nobody moves still lets its time pass: up to an
        // invariant's bound, where the next step finds who must move, or
        // for ever, which closes every window still open. The transition
        // stage passes on only the steps that take a transition.
        if (!decided_ && mitlQuery_->getSteps() == progressed)
            mitlQuery_->put(&state);
        if (!zeno.step(globalTime)) {
            writeZenoMessage(getResult());
            aborted = true;
            return false;
        }
    } while (!stuck && !decided_);
    return true;
}

bool ProbaMitl::put(ConcreteState* initial)
{
    bool result = true;
    HistogramSamples durations;
    int32_t successes = 0;
    runTarget_ = chernoffRunCount(alpha_, epsilon_);
    runsDone_ = 0;

    while (runsDone_ < runTarget_ && !stopRequested()) {
        double decidedAt = 0.0;
        if (!generateMitlRun(*initial, decidedAt)) {
            result = false;
            break;
        }
        if (verdict_) {
            durations.add(std::isinf(decidedAt) ? DBL_MAX : decidedAt);
            ++successes;
        }
        ++runsDone_;
    }

    // A check that ended on a fault has no estimate: only its report; one
    // that was stopped has none either.
    if (stopRequested()) {
        result = false;
    } else if (!aborted && runTarget_ >= 1) {
        result_.estimate = double(successes) / double(runTarget_);
        buildSampleHistogram(result_.histogram, true, uint32_t(histogramBars), histogramWidth,
                             durations, uint32_t(runTarget_), "run duration in time");
    }
    closeCheck(runsDone_);
    return sendResult(result);
}

ModelChecker::SearchResult buildProbaMitlSearch(ModelChecker& checker)
{
    const Options& options = checker.getOptions();
    return runStatisticalSearch(checker,
                                std::make_unique<ProbaMitl>(checker.getSearchContext(),
                                                            options.epsilon, options.alpha),
                                true);
}
