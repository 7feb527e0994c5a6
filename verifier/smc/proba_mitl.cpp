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
    : StatisticalChecker(context, RunEnd::none), formula_(jobFormula(*job)), signal_(formula_),
      epsilon_(epsilon), alpha_(alpha)
{
    timeBounded = true;
    // The delay draws its seed before the transition.
    createDelay();
    createTrans();
    createProgress();
    recorder_ = new DelayRecorder(*this);
    members.add(recorder_);
    // The signal takes a step's state from the checker, not from the stages.
    auto* end = new SMCDummySink();
    members.add(end);
    runEnd = end;
    delay->setDelaySink(&delayCell_);
    delay->setTimeLockFlag(&timeLocked_);
    trans->setTimeLockFlag(&timeLocked_);
}

void ProbaMitl::start()
{
    head = silent ? static_cast<pipeline::Sink<ConcreteState>*>(delay) : progress;
    progress->connect(delay);
    delay->connect(recorder_);
    recorder_->connect(trans);
    trans->connect(runEnd);
    resetCoverage();
    // No bound: a delay that would last for ever leaves the run stuck.
    delay->clearTimeBound();
    trans->setCandidateValid(delay->getCandidateValid());
    members.start();
}

bool ProbaMitl::DelayRecorder::put(ConcreteSuccessor* successor)
{
    owner_.signal_.addDelay(owner_.delay->getRates(), owner_.delayCell_,
                            concreteClockValue(nullptr, *successor->state));
    if (owner_.signal_.decidable())
        successor->place = BoundPlace::past;
    return next->put(successor);
}

int32_t ProbaMitl::getStatistic(int32_t id) { return id == 3 ? runTarget_ - runsDone_ : 0; }

ProbaMitl::Run ProbaMitl::generateMitlRun(const ConcreteState& initial)
{
    stuck = false;
    stepCount = 0;
    delay->reset();
    if (runState)
        initial.copyInto(*runState);
    else
        runState = std::make_unique<ConcreteState>(initial);
    ConcreteState& state = *runState;
    signal_.restart();

    ZenoGuard zeno;
    auto globalTime = [&] { return concreteClockValue(nullptr, state); };
    auto judged = [&](MitlSignal::Verdict verdict) {
        const bool holds = verdict == MitlSignal::Verdict::holds;
        return Run{Run::End::judged, holds, holds ? signal_.decisionTime() : 0.0};
    };
    // The run ends once it decides the formula (a stuck run, whose last
    // delay is endless, decides every formula). The signal looks for an
    // early decision only now and then, so the run may be drawn on past
    // it, into what would end the check: a fault of the model, a Zeno
    // stretch, an atom that cannot be evaluated. What comes after the
    // decision is no part of the run.
    for (;;) {
        const MitlSignal::Verdict verdict = signal_.judge();
        if (verdict != MitlSignal::Verdict::open)
            return judged(verdict);
        if (stopRequested())
            return {Run::End::stopped, false, globalTime()};
        timeLocked_ = false;
        try {
            signal_.observe(state);
            delayCell_ = 0.0;
            const int32_t steps = stepCount;
            // A step in which nobody moves still lets its time pass: up to
            // an invariant's bound, where the next step finds who must move.
            head->put(&state);
            if (!aborted && stepCount != steps)
                signal_.addTransition();
        } catch (const CannotEvaluateExpression&) {
            const MitlSignal::Verdict before = signal_.decide();
            if (before == MitlSignal::Verdict::open)
                throw;
            return judged(before);
        }
        if (aborted) {
            // A time-locked run rests in its state at that instant.
            if (timeLocked_)
                signal_.addLastInstant();
            const MitlSignal::Verdict last = signal_.decide();
            // A fault of the model that the run had not come to ends the
            // check at once: the report is its answer, and no run after it
            // would be sound.
            if (last == MitlSignal::Verdict::open)
                return {Run::End::faulted, false, globalTime()};
            aborted = false;
            getResult().runs.clear();
            return judged(last);
        }
        if (!zeno.step(globalTime)) {
            const MitlSignal::Verdict last = signal_.decide();
            if (last != MitlSignal::Verdict::open)
                return judged(last);
            writeZenoMessage(getResult());
            aborted = true;
            return {Run::End::faulted, false, globalTime()};
        }
    }
}

bool ProbaMitl::put(ConcreteState* initial)
{
    bool result = true;
    HistogramSamples durations;
    int32_t successes = 0;
    runTarget_ = chernoffRunCount(alpha_, epsilon_);
    runsDone_ = 0;

    while (runsDone_ < runTarget_ && !stopRequested()) {
        const Run run = generateMitlRun(*initial);
        if (run.end != Run::End::judged) {
            result = false;
            break;
        }
        if (run.holds) {
            durations.add(std::isinf(run.duration) ? DBL_MAX : run.duration);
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
                             durations, uint32_t(runTarget_),
                             "time of the step that decided the formula");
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
