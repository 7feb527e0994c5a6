// A timed formula judged on the signal of a random run: between two
// transitions the discrete state is constant and each clock grows at its
// rate, so every atom holds on a finite union of intervals of time. The run
// is recorded as those unions, one per atom, and the formula is decided on
// them bottom-up, each operator turning the sets of its operands into its
// own.
//
// At an instant where the run takes transitions, the signal has the value
// of the state the run rests in after them: states left in no time are not
// part of it. Next looks at the instant of the next transition.
#ifndef KORVEN_VERIFIER_SMC_MITL_SIGNAL_H
#define KORVEN_VERIFIER_SMC_MITL_SIGNAL_H

#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <vector>

#include "verifier/system/concrete_state.h"
#include "verifier/system/mitl.h"

// A non-empty interval of time; an infinite end is open.
struct TimeInterval
{
    double low;
    double high;
    bool lowOpen;
    bool highOpen;

    bool contains(double t) const
    {
        return (lowOpen ? t > low : t >= low) && (highOpen ? t < high : t <= high);
    }
    bool operator==(const TimeInterval&) const = default;
};

// A finite union of intervals: sorted, disjoint, and no two of them
// touching, so that each interval is a maximal one. The few intervals most
// sets hold are kept in place: a run's formula is judged on many sets,
// made and dropped one operator after the other.
class IntervalSet
{
public:
    static constexpr double infinity = std::numeric_limits<double>::infinity();

    IntervalSet() = default;
    IntervalSet(const IntervalSet& other) { *this = other; }
    IntervalSet(IntervalSet&& other) noexcept { *this = std::move(other); }
    IntervalSet& operator=(const IntervalSet& other);
    IntervalSet& operator=(IntervalSet&& other) noexcept;

    // Adds an interval that starts at or after the end of the last one,
    // joining it to the last when they touch; an empty one is dropped.
    void append(double low, double high, bool lowOpen, bool highOpen);
    bool contains(double t) const;
    bool empty() const { return size_ == 0; }
    std::span<const TimeInterval> parts() const { return {begin(), end()}; }
    void clear() { size_ = 0; }

    static IntervalSet unite(const IntervalSet& a, const IntervalSet& b);
    static IntervalSet intersect(const IntervalSet& a, const IntervalSet& b);
    // What [0, end) holds outside the set.
    static IntervalSet complement(const IntervalSet& a, double end);
    // The times t with some t' in [t + lower, t + upper] where right holds
    // and left held all through [t, t'); within [0, end).
    static IntervalSet until(const IntervalSet& left, const IntervalSet& right, double lower,
                             double upper, double end);

private:
    static constexpr uint32_t inPlace = 3;

    const TimeInterval* begin() const { return heap_ ? heap_.get() : local_; }
    const TimeInterval* end() const { return begin() + size_; }
    TimeInterval& back() { return (heap_ ? heap_.get() : local_)[size_ - 1]; }
    void push(const TimeInterval& part);

    TimeInterval local_[inPlace];
    std::unique_ptr<TimeInterval[]> heap_;
    uint32_t size_ = 0;
    uint32_t capacity_ = inPlace;
};

// One run as its atoms saw it. The recorder is told of every delay of the
// run, with the state at its start and the clock rates along it, and of
// every transition; the formula is then decided at time 0.
//
// The times of the signal are the run's global time, a clock like the
// others: at every transition the signal's time and the clocks agree
// exactly, so that a whole-number instant meets a whole-number window end.
class MitlSignal
{
public:
    // What the run recorded so far tells of the formula at time 0.
    enum class Verdict : uint8_t { open, holds, fails };

    // The formula's distinct atoms are the ones recorded.
    explicit MitlSignal(const MitlExprRef& formula);

    // Forgets the run recorded: a new one starts at time 0.
    void restart();
    // The state at the start of the next delay, before the step that makes
    // it: the atoms that no delay changes are evaluated on it now, and the
    // others later on a copy. Throws what an atom's evaluation throws.
    void observe(ConcreteState& start);
    // The run stays in the observed state for the delay (infinite when it
    // can do nothing more), its clocks running at the rates (one per clock
    // of the state), up to the global time end, which the delay left in
    // the run's state (not read for an infinite delay). A delay of 0
    // leaves nothing in the signal. Throws what an atom's evaluation
    // throws.
    void addDelay(const double* rates, double delay, double end);
    // The run took transitions at the end of the last delay.
    void addTransition();
    // The run stops for good in the observed state, at the end of the
    // signal: it is time-locked there. That state is the signal's value at
    // that instant, and nothing is known after it.
    void addLastInstant();

    // The signal is long enough to decide the formula at time 0.
    bool decidable() const;
    // Whether the run recorded so far decides the formula at time 0,
    // whatever the rest of the run. With negation only inside atoms, the
    // formula only gains from its atoms holding more and from more
    // transitions: it holds for every rest of the run when it holds with
    // its atoms false and no transition after the signal, and fails for
    // every rest when it fails with its atoms true and a transition
    // wherever one is looked for.
    Verdict decide() const;
    // Called before every step of a run: the verdict once the signal is
    // long enough, or once it decides the formula, which is looked at
    // after steps spaced ever wider (16, 32, 64, ... of them) while the
    // run's time is short of an eighth of the time the formula looks to.
    // So a run costs few judgements, and is drawn past the step that
    // decided it by at most about as many steps as it took, or up to the
    // time the formula looks to when that is near.
    Verdict judge();
    // For a run on which the formula holds: the start of the delay by the
    // end of which the run had shown that it does, whatever came after.
    double decisionTime() const;
    // Whether the formula holds at time 0.
    bool holds() const;
    // The same for a formula over the recorded atoms, on a run recorded as
    // far as that formula looks.
    bool holds(MitlExpr& formula) const;
    // How far the run was recorded: infinite once it can do nothing more.
    double end() const { return end_; }

    // The truth of each atom, in the order of their first occurrence.
    const std::vector<IntervalSet>& atomTruth() const { return truth_; }
    const std::vector<double>& transitions() const { return transitions_; }

private:
    friend class MitlSignalEvaluator;
    friend class MitlCoverage;

    // The index of the atom's proposition among the recorded ones.
    int32_t atomIndex(const MitlAtom& atom) const;
    // The times of the delay, from end_ to end, at which an atom that
    // reads clocks holds.
    void recordTimed(std::size_t atom, const double* rates, double delay, double end);
    // The observed state's value of a timed atom, at the start of its delay.
    bool timedAtStart(std::size_t atom);

    MitlExprRef formula_;
    std::vector<ExpressionRef> atoms_;
    // Whether each atom reads no clock and keeps its value along a delay.
    std::vector<bool> constant_;
    std::vector<IntervalSet> truth_;
    // The run is time-locked at end_ and its state there is recorded.
    bool lastInstant_ = false;
    // Judgements asked since the run started, and the one at which the
    // next look at an early decision is due.
    int64_t judged_ = 0;
    int64_t nextCheck_ = 0;
    // How far from time 0 the formula looks, transitions aside.
    double horizon_;
    // The constant atoms' values in the observed state.
    std::vector<uint8_t> observed_;
    // The instants of transitions, increasing, all above 0.
    std::vector<double> transitions_;
    // The start of every delay that let time pass.
    std::vector<double> delayStarts_;
    double end_ = 0.0;
    // Where the clock values along a delay are set for the atoms.
    std::unique_ptr<ConcreteState> scratch_;
    std::vector<double> startClocks_;
    // Work lists of recordTimed, kept from delay to delay.
    std::vector<double> crossings_;
    std::vector<double> points_;
    std::vector<uint8_t> pieceValues_;
};

#endif
