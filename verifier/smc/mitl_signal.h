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
// touching, so that each interval is a maximal one.
class IntervalSet
{
public:
    static constexpr double infinity = std::numeric_limits<double>::infinity();

    // Adds an interval that starts at or after the end of the last one,
    // joining it to the last when they touch; an empty one is dropped.
    void append(double low, double high, bool lowOpen, bool highOpen);
    bool contains(double t) const;
    bool empty() const { return parts_.empty(); }
    const std::vector<TimeInterval>& parts() const { return parts_; }
    void clear() { parts_.clear(); }

    static IntervalSet unite(const IntervalSet& a, const IntervalSet& b);
    static IntervalSet intersect(const IntervalSet& a, const IntervalSet& b);
    // What [0, end) holds outside the set.
    static IntervalSet complement(const IntervalSet& a, double end);
    // The times t with some t' in [t + lower, t + upper] where right holds
    // and left held all through [t, t'); within [0, end).
    static IntervalSet until(const IntervalSet& left, const IntervalSet& right, double lower,
                             double upper, double end);

private:
    std::vector<TimeInterval> parts_;
};

// One run as its atoms saw it. The recorder is told of every delay of the
// run, with the state at its start and the clock rates along it, and of
// every transition; the formula is then decided at time 0.
class MitlSignal
{
public:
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
    // of the state). A delay of 0 leaves nothing in the signal. Throws what
    // an atom's evaluation throws.
    void addDelay(const double* rates, double delay);
    // The run took transitions at the end of the last delay.
    void addTransition();

    // The signal is long enough to decide the formula at time 0.
    bool decidable() const;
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
    // The times of the delay at which an atom that reads clocks holds.
    void recordTimed(std::size_t atom, const double* rates, double delay);

    MitlExprRef formula_;
    std::vector<ExpressionRef> atoms_;
    // Whether each atom reads no clock and keeps its value along a delay.
    std::vector<bool> constant_;
    std::vector<IntervalSet> truth_;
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
