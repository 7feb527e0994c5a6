/*
 * Makes the random runs on which statistical checkers base their verdicts, and holds the formulas
 * for how many runs are needed. The constructor and start build a loop of stages; generateRun then
 * pushes one state through it step by step until a flag or the bound ends the run. The stages
 * write their findings into shared flags, which are cleared before a run and judged after it by
 * runOutcome. A check finishes with closeCheck for the text and sendResult for the verdict.
 */
#include "verifier/smc/statistical_checker.h"

#include <cmath>
#include <cstdlib>
#include <iostream>

#include "base/exceptions.h"
#include "verifier/checker/common/options.h"
#include "verifier/checker/job.h"
#include "verifier/system/exceptions.h"
#include "verifier/system/system.h"

void writeZenoMessage(StatisticalResult& result)
{
    result.runs = "Run exceeds " + std::to_string(ZenoGuard::stepLimit) +
                  " steps: probably Zeno behavior.\n";
}

void writeRunCountText(StatisticalResult& result, int32_t runs)
{
    result.runs = "(" + std::to_string(runs) + " runs) ";
}

// For alpha 0.05 and epsilon 0.05 this is ln 40 / 0.005, about 737.8, hence 738 runs. Rounding
// down would fall short of the promised confidence.
int32_t chernoffRunCount(double alpha, double epsilon)
{
    const double n = std::log(2.0 / alpha) / (2.0 * epsilon * epsilon);
    // Written so that a quotient that is not a number is refused as well.
    if (!(n <= 2147483647.0))
        throw RuntimeException("Overflow in the number of runs: %g", n);
    return int32_t(std::ceil(n));
}

// With p0 0.6, p1 0.4 and both error rates 0.05, a success adds about -0.405 and a failure 0.405,
// between limits of -2.944 and 2.944. Eight more successes than failures therefore accept. The
// negated range tests also refuse a value that is not a number.
SequentialTest::SequentialTest(double p0, double p1, double alpha, double beta)
{
    if (!(p0 > 0.0 && p0 < 1.0))
        throw RuntimeException("Invalid theta+delta = %g", p0);
    if (!(p1 > 0.0 && p1 < 1.0))
        throw RuntimeException("Invalid theta-delta = %g", p1);
    success = std::log(p1 / p0);
    failure = std::log((1.0 - p1) / (1.0 - p0));
    accept = std::log(beta / (1.0 - alpha));
    reject = std::log((1.0 - beta) / alpha);
}

// ---------------------------------------------------------------- checker

namespace {

// Runs in the initialiser of the first member, so the pointers are checked before later
// initialisers dereference them.
const SearchContext& checkedContext(const SearchContext& context)
{
    if (!context.system || !context.job || !context.options || !context.seeds)
        throw Bug("A statistical search needs a compiled system and a job");
    return context;
}

} // namespace

StatisticalChecker::StatisticalChecker(const SearchContext& context, RunEnd end,
                                       Expression* runExpression)
    : system(checkedContext(context).system), job(context.job),
      silent(!context.options->progressEnabled),
      dumpState(context.options->environment.dumpState),
      histogramWidth(context.options->bucketWidth), histogramBars(context.options->bucketCount),
      runSettings{&result_, context.options->coverage, context.options->dt},
      seeds_(*context.seeds),
      stopToken_(context.stop)
{
    // Such a checker must make its own stages and override start, which throws when there is no
    // end stage.
    if (end == RunEnd::none)
        return;
    // The delay draws its seed before the transition: the order fixes
    // which generator each stage gets.
    createDelay();
    createTrans();
    if (end == RunEnd::query) {
        query = new ConcreteQuery();
        query->setPredicate(runExpression);
        members.add(query);
        runEnd = query;
    } else {
        value = new ConcreteValue();
        value->setExpression(runExpression);
        value->setValueSink(&currentValue);
        members.add(value);
        runEnd = value;
    }
    // The delay shares the end stage's expression and reports to that same stage, so both judge a
    // run by one condition.
    delay->setPredicate(runExpression);
    delay->setQuery(runEnd);
    createProgress();
    readJobBound();
}

StatisticalChecker::~StatisticalChecker() = default;

ConcreteDelay* StatisticalChecker::createDelay()
{
    delay = new ConcreteDelay(*system, runSettings, seeds_);
    members.add(delay);
    delay->setAborted(&aborted);
    delay->setStuckFlag(&stuck);
    return delay;
}

ConcreteTrans* StatisticalChecker::createTrans()
{
    trans = new ConcreteTrans(*system, runSettings, seeds_);
    members.add(trans);
    trans->setAborted(&aborted);
    // The transition stage does the counting; the loops that make runs compare this number with a
    // step bound.
    trans->setStepCounter(&stepCount);
    trans->setStuckFlag(&stuck);
    return trans;
}

JobProgressFilter<ConcreteState>* StatisticalChecker::createProgress()
{
    progress = new JobProgressFilter<ConcreteState>(job);
    members.add(progress);
    return progress;
}

// Call it after createDelay, or the delay misses the clock. For a bound on global time boundClock_
// is left null.
void StatisticalChecker::readJobBound()
{
    boundValue = job->bound;
    timeBounded = job->boundKind != RunBoundKind::steps;
    if (job->boundKind == RunBoundKind::clock) {
        boundClock_ = job->getLastExpression();
        if (delay)
            delay->setBoundClock(boundClock_.get());
    }
}

void StatisticalChecker::resetCoverage() { system->resetCoverage(); }

void StatisticalChecker::start()
{
    if (!runEnd)
        throw Bug("Statistical checker without an end stage uses the common start");
    // Both branches need one common pointer type, hence the cast.
    head = silent ? static_cast<pipeline::Sink<ConcreteState>*>(delay) : progress;
    progress->connect(delay);
    delay->connect(trans);
    trans->connect(runEnd);
    trans->setCandidateValid(delay->getCandidateValid());
    resetCoverage();
    if (value)
        value->setIsClock(job->clockExpression);
    if (query)
        query->setRunFlags(&runEnded, &satisfied);
    members.start();
}

void StatisticalChecker::boundDelay(const RunBound& bound)
{
    if (bound.timeBounded) {
        delay->setBoundClock(bound.clock);
        delay->setTimeBound(bound.value, pastBound);
    } else {
        delay->setStepBound();
    }
}

// The flags and the step counter belong to the checker, not to the run, so they must be cleared
// here or the previous run would end this one. A true result says only that the run is complete;
// whether it counts is for runOutcome to tell.
bool StatisticalChecker::generateRun(const ConcreteState& initial, const RunBound& bound)
{
    runEnded = false;
    satisfied = false;
    stuck = false;
    stopped = false;
    stepCount = 0;
    delay->reset();
    boundDelay(bound);
    // Frees the previous run's state first, so two of them are never held at once.
    runState.reset();
    runState = std::make_unique<ConcreteState>(initial);
    ConcreteState& state = *runState;
    // A predicate that holds at once ends the run before its first step.
    runEnd->put(&state);

    ZenoGuard zeno;
    auto clockValue = [&] { return concreteClockValue(bound.clock, state); };
    for (;;) {
        // Comes before the bound test, so a run ended by a stage is not judged by the clock here.
        if (runEnded || stopped || stuck)
            return true;
        // A run may be long; the query must still end when asked to.
        if (stopRequested())
            return false;
        if (bound.timeBounded) {
            // A state exactly on the bound goes on to another step, whereas a step count equal to
            // the bound ends the run.
            if (clockValue() > double(bound.value)) {
                runEnded = true;
                return true;
            }
            if (!zeno.step(clockValue)) {
                writeZenoMessage(result_);
                aborted = true;
                return false;
            }
        } else if (stepCount >= bound.value) {
            runEnded = true;
            return true;
        }
        beforeStep(state);
        head->put(&state);
        // After a fault the state is not examined further, and the caller learns of it through the
        // false result.
        if (aborted)
            return false;
    }
}

bool StatisticalChecker::runOutcome(const RunBound& bound)
{
    if (!satisfied || stopped || stuck)
        return false;
    // A predicate that first held in a state past the bound does not count.
    return !bound.timeBounded ||
           double(bound.value) + 0x1p-52 >= concreteClockValue(bound.clock, *runState);
}

double StatisticalChecker::runDuration(const RunBound& bound)
{
    return bound.timeBounded ? concreteClockValue(bound.clock, *runState) : double(stepCount);
}

void StatisticalChecker::dumpRunState(bool judged)
{
    if (!dumpState)
        return;
    std::cerr << (judged ? "1 " : "0 ");
    system->printState(*runState, std::cerr, nullptr);
}

void StatisticalChecker::closeCheck(int32_t runs)
{
    // Writing the run count here would wipe out the report of the fault.
    if (aborted) {
        result_.faulted = true;
        return;
    }
    writeRunCountText(result_, runs);
}

bool StatisticalChecker::sendResult(bool result)
{
    // Releases the final state, so runOutcome, runDuration and dumpRunState have to be called
    // before this.
    runState.reset();
    // The sink receives the address of a local value, which is valid only during the call.
    if (next)
        next->put(&result);
    return result;
}
