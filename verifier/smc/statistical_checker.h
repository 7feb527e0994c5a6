// What every statistical checker shares: the inner pipeline of concrete
// stages that makes the steps of a random run, what it reads from the
// search context, the generation of one bounded run with its guard against
// runs in which time stops, and the result a check leaves behind.
//
// A checker is one compound stage that receives a single element, the
// initial concrete state, generates all its runs inside that one put and
// sends a single verdict to the sink of booleans connected after it.
#ifndef KORVEN_VERIFIER_SMC_STATISTICAL_CHECKER_H
#define KORVEN_VERIFIER_SMC_STATISTICAL_CHECKER_H

#include <cstdint>
#include <memory>
#include <string>

#include "base/pipeline.h"
#include "verifier/checker/common/search_context.h"
#include "verifier/system/stop_token.h"
#include "verifier/checker/reachability_filter.h"
#include "verifier/smc/concrete_delay.h"
#include "verifier/smc/concrete_query.h"
#include "verifier/smc/concrete_trans.h"
#include "verifier/system/concrete_state.h"
#include "verifier/system/expression.h"

class AbstractJob;
class System;

// The clock in which a run's time bound is measured; none is the global
// time, the clock a run's state keeps past the system's clocks.
class BoundClock
{
public:
    double boundClockValue(ConcreteState& state) const
    {
        return concreteClockValue(boundClock_.get(), state);
    }

protected:
    ExpressionRef boundClock_;
};

// A time-bounded run whose clock hardly moves over a million steps is
// taken for one in which time converges: it would never reach its bound.
class ZenoGuard
{
public:
    static constexpr int32_t stepLimit = 1000000;

    void reset()
    {
        counter_ = 0;
        checkpoint_ = 0.0;
    }
    // One more step; readTime gives the run's clock value and is called
    // only once a million steps. False when the run is Zeno.
    template <typename ReadTime>
    bool step(ReadTime readTime)
    {
        if (++counter_ <= stepLimit)
            return true;
        const double now = readTime();
        if (!(now > checkpoint_ + 1.0))
            return false;
        checkpoint_ = now;
        counter_ = 0;
        return true;
    }

private:
    int32_t counter_ = 0;
    double checkpoint_ = 0.0;
};

// Replace the runs' text of the result.
void writeZenoMessage(StatisticalResult& result);
// "(738 runs) ".
void writeRunCountText(StatisticalResult& result, int32_t runs);

// Runs an estimate needs for half-width epsilon at confidence 1 - alpha
// (Chernoff-Hoeffding). RuntimeException "Overflow in the number of runs"
// when they do not fit an int32.
int32_t chernoffRunCount(double alpha, double epsilon);

// Wald's sequential test between p0 (the hypothesis) and p1 (its
// alternative): a run adds success or failure to the log-likelihood ratio,
// which accepts at or below accept and rejects at or above reject.
struct SequentialTest
{
    // RuntimeException "Invalid theta+delta = %g" unless 0 < p0 < 1, then
    // "Invalid theta-delta = %g" unless 0 < p1 < 1.
    SequentialTest(double p0, double p1, double alpha, double beta);

    double success;
    double failure;
    double accept;
    double reject;
};

// Ends the inner pipeline of a run that only observes.
class SMCDummySink : public pipeline::Sink<ConcreteState>
{
public:
    bool put(ConcreteState*) override { return true; }
};

// The shared body of the checkers. A checker built with an end stage
// (a query or a value) gets the four inner stages made and wired here; one
// built without makes its own stages with the create helpers and wires them
// in its own start.
class StatisticalChecker : public pipeline::CompoundFilter<ConcreteState, bool>,
                           protected BoundClock
{
public:
    enum class RunEnd { query, value, none };

    ~StatisticalChecker() override;
    // What the check found, for the reply; the search hands it on once the
    // check has ended.
    StatisticalResult& getResult() { return result_; }
    StatisticalChecker(const StatisticalChecker&) = delete;
    StatisticalChecker& operator=(const StatisticalChecker&) = delete;

    // For the checkers with an end stage: picks the head of a step,
    // connects progress -> delay -> transition -> end stage, hands the
    // transition the delay's remembered-delay flags, clears the coverage
    // counters and starts the members.
    void start() override;

protected:
    // The context holds the compiled system, the job of the query and the
    // sequence of seeds (a Bug otherwise); the checker reads its stop token before each run, and the
    // settings block the progress switch, the histogram's shape, coverage,
    // the time step and the state dump. With an end stage, the run's expression is the query
    // stage's predicate or the value stage's observed expression, and the
    // delay cuts a delay where it starts to hold; the job's bound is read.
    StatisticalChecker(const SearchContext& context, RunEnd end,
                       Expression* runExpression = nullptr);

    // How one run is bounded: its clock is null for the global time.
    struct RunBound
    {
        bool timeBounded;
        int32_t value;
        Expression* clock;
    };
    // The bound the job gave this checker.
    RunBound jobBound() const { return {timeBounded, boundValue, boundClock_.get()}; }
    // How the last delay of a run bounded in time ends on its bound.
    PastBound pastBound = PastBound::onBoundAfterDraws;
    // Tells the delay how the runs are bounded. Bounded in time, a run
    // lasts to its bound, also when nobody moves any more: time passes on
    // to the bound. Bounded in steps, a run ends at its last move: time
    // passes only in the delays before its moves, so that every query
    // kind reads the same runs.
    void boundDelay(const RunBound& bound);

    // The job's bound value and kind, and a clock bound's clock, which the
    // delay (when made) learns too.
    void readJobBound();

    // Generates one run from a copy of initial, whose final state stays in
    // runState until the next run. False when the check must end: a stage
    // reported a fault of the model, or the run is Zeno (the message is
    // then the result's text), both of which set aborted, or the query
    // is to end.
    bool generateRun(const ConcreteState& initial, const RunBound& bound);
    // Called before each step a run takes, with the state it starts from.
    virtual void beforeStep(ConcreteState& state) { (void)state; }
    // The predicate held within the bound, and neither the stop condition
    // nor an infinite delay ended the run.
    bool runOutcome(const RunBound& bound);
    // The bound clock's value in the final state, or the steps taken.
    double runDuration(const RunBound& bound);
    // With the state dump: "1 " or "0 " and the final state, on standard
    // error.
    void dumpRunState(bool judged);

    // After a fault of the model there is no verdict: the result is
    // faulted and the report stays its only text. Otherwise the run count
    // replaces the text.
    void closeCheck(int32_t runs);
    // Sends the verdict downstream; returns it.
    bool sendResult(bool result);

    // Inner stages, owned by the member collection, made with runSettings.
    ConcreteDelay* createDelay();
    ConcreteTrans* createTrans();
    JobProgressFilter<ConcreteState>* createProgress();
    // Clears the coverage counters of the system's locations and edges.
    void resetCoverage();

    System* const system;
    AbstractJob* const job;
    // Before the run settings, which point at it.
    StatisticalResult result_;
    const bool silent;
    // With the environment's switch: the final state of every run goes to
    // standard error.
    const bool dumpState;
    const base::Decimal histogramWidth;
    const int32_t histogramBars;
    RunSettings runSettings;
    // The model checker's, which its stages take their seeds from.
    base::SeedSequence& seeds_;
    bool timeBounded = true;
    int32_t boundValue = 0;
    // Whether the query is to end; read between two runs and between two
    // steps of a run.
    bool stopRequested() const { return stopToken_.requested(); }
    bool aborted = false;
    bool stuck = false;
    int32_t stepCount = 0;
    // Set by the query stage, and by the delay's stop condition.
    bool runEnded = false;
    bool satisfied = false;
    bool stopped = false;
    // Where the value stage writes the observed value.
    double currentValue = 0.0;

    ConcreteDelay* delay = nullptr;
    ConcreteTrans* trans = nullptr;
    ConcreteQuery* query = nullptr;
    ConcreteValue* value = nullptr;
    JobProgressFilter<ConcreteState>* progress = nullptr;
    // Where each step of a run begins.
    pipeline::Sink<ConcreteState>* head = nullptr;
    // The query or value stage: the end of a step.
    pipeline::Sink<ConcreteState>* runEnd = nullptr;
    std::unique_ptr<ConcreteState> runState;

private:
    const StopToken& stopToken_;
};

#endif
