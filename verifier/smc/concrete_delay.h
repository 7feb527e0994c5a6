#ifndef KORVEN_VERIFIER_SMC_CONCRETE_DELAY_H
#define KORVEN_VERIFIER_SMC_CONCRETE_DELAY_H

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>

#include "base/pipeline.h"
#include "base/random.h"
#include "verifier/checker/statistical_result.h"
#include "verifier/smc/simu_error.h"
#include "verifier/system/concrete_state.h"
#include "verifier/system/expression.h"
#include "verifier/system/state_decorators.h"

// Where the transition of a step lies with respect to the run's bound.
enum class BoundPlace : uint8_t {
    within,
    // On the bound, where no time passes any more: a transition is taken
    // as before the bound, but a process that must move and has nothing
    // to take has ended the run; it needs no time past the bound.
    on,
    // Past the bound, or past what the run is looked at for: the edge is
    // drawn as it would be taken, so that the run's random draws do not
    // depend on whether the step could be taken, and then it is not taken.
    past,
};

// What the delay of a run step hands to the transition of the same step.
struct ConcreteSuccessor
{
    // The run's state, already advanced by the delay; the run owns it.
    ConcreteState* state;
    // The process that takes the next transition; -1 for none.
    int32_t process;
    // Time could not pass: when the process has nothing to take, the state
    // is time-locked.
    bool mustFire;
    BoundPlace place = BoundPlace::within;
};

// How a delay that would take the run past its time bound ends.
enum class PastBound : uint8_t {
    // Only a delay that nothing else would end, endless or running to an
    // invariant's bound beyond the time bound, is cut: it ends just past
    // the bound, where the checker sees the bound passed.
    justPast,
    // The delay ends on the bound, before the process that would move
    // after it is drawn; the run is over (the stuck flag).
    onBound,
    // The delay ends on the bound after the process that would move and
    // its edge are drawn; neither moves, and the run is over (the stuck
    // flag). A delay cut short past the bound by the predicate or the stop
    // condition ends on the bound too, and the query does not see it. An
    // endless delay stays endless.
    onBoundAfterDraws,
};

// A clock value that a sum of delays leaves within 1e-10 of an integer is
// that integer, so that sums of delays meet integer bounds exactly. The
// global time of a run is such a clock, and so are the instants at which a
// run's clocks cross a bound within a delay.
inline double snappedClockValue(double value)
{
    const double whole = std::nearbyint(value);
    return std::fabs(value - whole) < 1e-10 ? whole : value;
}

// What a check tells the stages of its random runs, for all its runs.
struct RunSettings
{
    // Where a fault of the model is described; without one only the
    // check's aborted flag tells of it.
    StatisticalResult* result = nullptr;
    // The steps count the visits of edges, the entries into locations and
    // the time spent in them.
    bool coverage = false;
    // How far time moves in one step while some clock rate varies with time.
    double deltaTime = 0.01;
};

// Evaluating a condition through this wrapper tells when, while the clocks
// run at the given rates, the condition starts and stops holding, instead
// of only whether it holds now. Comparisons that guard programs ask through
// satisfies count as possible, so that a guard test on it only looks at
// the integer part.
class CSDecorator : public StateDecorator
{
public:
    CSDecorator(ConcreteState* state, const double* rates) : StateDecorator(state), rates_(rates) {}

    // Forgets what the last evaluation found.
    void clear()
    {
        boundary = false;
        earliest = -1.0;
        latest = std::numeric_limits<double>::infinity();
    }

    // Whether every constraint holds now; on the way, raises earliest to
    // the delay after which each violated one holds, lowers latest to the
    // delay after which a holding one fails, and sets boundary when the
    // state sits on a bound that it leaves at once.
    bool constrain(const dbm::difference_t* constraints, uint32_t n) override;
    bool satisfies(uint32_t, uint32_t, dbm::entry_t) override { return true; }

    // The condition's value on the wrapped state. Unlike a plain evaluation,
    // which adds up the times of every constraint it meets, a disjunction
    // that does not hold now contributes the earliest time of its sooner
    // operand: one side suffices.
    int32_t evaluateTimed(Expression& condition);

    bool boundary = false;
    double earliest = -1.0;
    double latest = std::numeric_limits<double>::infinity();

private:
    const double* rates_;
};

// The first stage of a step of a random run: draws how long the run stays
// in its state and which process moves then, lets the clocks run for that
// long and hands the state to the transition stage. A delay is cut short
// where the run's predicate or stop condition starts to hold, and a delay
// that would last for ever ends just past the run's time bound.
class ConcreteDelay : public pipeline::AbstractFilter<ConcreteState, ConcreteSuccessor>,
                      private SimuError
{
public:
    // Sized by the system's processes and clocks, and the one clock of
    // global time a run's state may keep past them.
    // Its random generator takes the next seed of the sequence.
    ConcreteDelay(System& system, const RunSettings& settings, base::SeedSequence& seeds);
    ~ConcreteDelay() override;
    ConcreteDelay(const ConcreteDelay&) = delete;
    ConcreteDelay& operator=(const ConcreteDelay&) = delete;

    // One step; false when the run must stop (a time-lock was reported) or
    // when the next stage or the query answered false.
    bool put(ConcreteState* state) override;

    // Before every run: no remembered delay is valid any more.
    void reset();

    // The checker's side of the stage.
    using SimuError::setAborted;
    using SimuError::setTimeLockFlag;
    // The clock in which the time bound is measured; null is the state's
    // last clock, the global time of statistical runs.
    void setBoundClock(Expression* clock) { boundClock_ = clock; }
    // The run's time bound, on the bound clock. With any bound a state on
    // it is complete: time need not pass there, and a state in which it
    // cannot, and nobody can move, ends the run (the stuck flag) rather
    // than being reported as time-locked.
    void setTimeBound(int32_t bound, PastBound past = PastBound::justPast)
    {
        timeBound_ = bound;
        pastBound_ = past;
        stepBounded_ = false;
    }
    // No bound: time passes for ever once nobody moves any more.
    void clearTimeBound()
    {
        pastBound_.reset();
        stepBounded_ = false;
    }
    // The run is bounded in steps: it ends at its last move, and no time
    // passes after it. A delay that no move ends, because no process will
    // ever move again, leaves the run stuck in the state of its last move:
    // neither the predicate nor the stop condition cuts it, as nothing
    // starts to hold in it.
    void setStepBound()
    {
        pastBound_.reset();
        stepBounded_ = true;
    }
    // What the run records calls a real function: time passes in steps of
    // the settings' time step, so that the values are seen as they bend.
    void setRecordsRealFunctions(bool on) { realFunctions_ = on; }
    // Receives the state when the predicate or stop condition cuts a delay.
    void setQuery(pipeline::Sink<ConcreteState>* query) { query_ = query; }
    // A delay ends where the predicate starts to hold; null for none.
    void setPredicate(Expression* predicate) { predicate_ = predicate; }
    // A delay ends where the stop condition starts to hold, and the stopped
    // flag tells whether it holds after the delay; null for none.
    void setStopCondition(Expression* condition) { stopCondition_ = condition; }
    // Receives the length of every delay, infinite ones too.
    void setDelaySink(double* delay) { delaySink_ = delay; }
    // Set when the run can go no further: the delay is infinite, or the
    // run is complete at its time bound (see setTimeBound).
    void setStuckFlag(bool* stuck) { stuck_ = stuck; }
    void setStoppedFlag(bool* stopped) { stopped_ = stopped; }
    // One byte per process, non-zero while its remembered delay holds; the
    // transition stage clears the entry of every process that moves.
    uint8_t* getCandidateValid() { return candidateValid_.get(); }
    // The clock rates of the last step's delay, one per clock of its state.
    const double* getRates() const { return rates_.get(); }

    // Lets every clock run for the delay at its rate, each value snapped
    // (snappedClockValue). An infinite delay changes nothing but the delay
    // sink.
    void advance(ConcreteState& state, double delay, const double* rates);
    // Throws Bug when an invariant of the state does not hold.
    void checkInvariants(ConcreteState& state);

private:
    // Sets the rates from the current locations; true when some rate varies
    // with time, which calls for small steps.
    bool computeRates(ConcreteState& state);
    // The process's delay before it moves, drawn from its edges and its
    // invariant (whose latest is in the decorator). Infinite for a process
    // that cannot move on its own before its invariant ends.
    double drawCandidate(ConcreteState& state, int32_t process, CSDecorator& decorator,
                         double upper);
    double exponentialDelay(ConcreteState& state, int32_t process);
    // Outside committed locations: the process keeps time from passing (an
    // urgent location, or an enabled send on an urgent channel).
    bool forbidsDelay(ConcreteState& state, int32_t process);
    // The process has an edge it can take now on its own, alone or as a
    // sender; a receiving edge waits for a sender.
    bool canMoveAlone(ConcreteState& state, int32_t process);
    // The process sends now on a channel on which a process in a committed
    // location receives: a move that a committed state allows.
    bool sendsToCommitted(ConcreteState& state, int32_t process);
    // Time cannot pass and no process is bound to move: lists the processes
    // that can take an edge now all the same; their count.
    int32_t listFreeMovers(ConcreteState& state, bool committed);
    // The delay after which the bound clock reaches the time bound;
    // infinite when the clock does not run forward.
    double delayToTimeBound(ConcreteState& state);
    // The bound clock is on the time bound or past it.
    bool onTimeBound(ConcreteState& state);
    // The clock index of the time bound, checked against the state.
    int32_t boundClockIndex(ConcreteState& state);
    // Time cannot pass and nobody can move: the first process held at its
    // invariant's bound in a location without edges, which the report
    // names; -1 when there is none.
    int32_t lockedWithoutEdges(ConcreteState& state);
    // The delay after which the bound clock has just passed the time bound;
    // infinite when the clock does not run.
    double delayPastTimeBound(ConcreteState& state);
    void sizeRates(int32_t clocks);

    ExpressionRef predicate_;
    ExpressionRef stopCondition_;
    ExpressionRef boundClock_;
    int32_t timeBound_ = 0;
    // None without a time bound.
    std::optional<PastBound> pastBound_;
    bool stepBounded_ = false;
    bool realFunctions_ = false;
    pipeline::Sink<ConcreteState>* query_ = nullptr;
    bool* stuck_ = nullptr;
    bool* stopped_ = nullptr;
    bool coverage_;
    std::unique_ptr<uint8_t[]> candidateValid_;
    std::unique_ptr<double[]> candidate_;
    double* delaySink_ = nullptr;
    base::RandomGenerator random_;
    double deltaTime_;

    // Work lists of a step, sized once by the model.
    int32_t processCount_ = 0;
    std::unique_ptr<int32_t[]> mustMove_;
    std::unique_ptr<int32_t[]> ties_;
    std::unique_ptr<double[]> rates_;
    int32_t rateRoom_ = 0;
};

#endif
