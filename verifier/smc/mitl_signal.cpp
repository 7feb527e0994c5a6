#include "verifier/smc/mitl_signal.h"

#include <algorithm>
#include <cmath>

#include "base/exceptions.h"
#include "verifier/smc/concrete_delay.h"
#include "verifier/system/state_decorators.h"

// ---- IntervalSet -----------------------------------------------------------

IntervalSet& IntervalSet::operator=(const IntervalSet& other)
{
    if (this == &other)
        return *this;
    size_ = 0;
    if (other.size_ > capacity_) {
        heap_ = std::make_unique<TimeInterval[]>(other.size_);
        capacity_ = other.size_;
    }
    std::copy(other.begin(), other.end(), heap_ ? heap_.get() : local_);
    size_ = other.size_;
    return *this;
}

IntervalSet& IntervalSet::operator=(IntervalSet&& other) noexcept
{
    if (this == &other)
        return *this;
    if (other.heap_) {
        heap_ = std::move(other.heap_);
        capacity_ = other.capacity_;
        other.capacity_ = inPlace;
    } else if (heap_) {
        std::copy(other.local_, other.local_ + other.size_, heap_.get());
    } else {
        std::copy(other.local_, other.local_ + other.size_, local_);
    }
    size_ = other.size_;
    other.size_ = 0;
    return *this;
}

void IntervalSet::push(const TimeInterval& part)
{
    if (size_ == capacity_) {
        const uint32_t grown = 2 * capacity_;
        auto bigger = std::make_unique<TimeInterval[]>(grown);
        std::copy(begin(), end(), bigger.get());
        heap_ = std::move(bigger);
        capacity_ = grown;
    }
    (heap_ ? heap_.get() : local_)[size_++] = part;
}

void IntervalSet::append(double low, double high, bool lowOpen, bool highOpen)
{
    if (high == infinity)
        highOpen = true;
    if (low > high || (low == high && (lowOpen || highOpen)))
        return;
    if (size_ != 0) {
        TimeInterval& last = back();
        if (low < last.high || (low == last.high && !(last.highOpen && lowOpen))) {
            if (low == last.low)
                last.lowOpen = last.lowOpen && lowOpen;
            if (high > last.high) {
                last.high = high;
                last.highOpen = highOpen;
            } else if (high == last.high) {
                last.highOpen = last.highOpen && highOpen;
            }
            return;
        }
    }
    push({low, high, lowOpen, highOpen});
}

bool IntervalSet::contains(double t) const
{
    for (const TimeInterval& part : parts()) {
        if (part.contains(t))
            return true;
        if (part.low > t)
            break;
    }
    return false;
}

IntervalSet IntervalSet::unite(const IntervalSet& a, const IntervalSet& b)
{
    IntervalSet out;
    const TimeInterval* i = a.begin();
    const TimeInterval* j = b.begin();
    // Merged by their starts, a closed start before an open one at the same
    // time, each joined to what it touches.
    while (i != a.end() || j != b.end()) {
        const bool fromA =
            j == b.end() ||
            (i != a.end() &&
             (i->low < j->low || (i->low == j->low && !i->lowOpen)));
        const TimeInterval& next = fromA ? *i++ : *j++;
        out.append(next.low, next.high, next.lowOpen, next.highOpen);
    }
    return out;
}

IntervalSet IntervalSet::intersect(const IntervalSet& a, const IntervalSet& b)
{
    IntervalSet out;
    const TimeInterval* i = a.begin();
    const TimeInterval* j = b.begin();
    while (i != a.end() && j != b.end()) {
        double low = i->low;
        bool lowOpen = i->lowOpen;
        if (j->low > low || (j->low == low && j->lowOpen)) {
            low = j->low;
            lowOpen = j->lowOpen;
        }
        double high = i->high;
        bool highOpen = i->highOpen;
        if (j->high < high || (j->high == high && j->highOpen)) {
            high = j->high;
            highOpen = j->highOpen;
        }
        out.append(low, high, lowOpen, highOpen);
        // The one that ends first can meet nothing more of the other.
        const bool iFirst = i->high < j->high || (i->high == j->high && i->highOpen);
        const bool jFirst = j->high < i->high || (i->high == j->high && j->highOpen);
        if (iFirst || !jFirst)
            ++i;
        if (jFirst || !iFirst)
            ++j;
    }
    return out;
}

IntervalSet IntervalSet::complement(const IntervalSet& a, double end)
{
    IntervalSet out;
    double from = 0.0;
    bool fromOpen = false;
    for (const TimeInterval& part : a.parts()) {
        if (part.low >= end)
            break;
        out.append(from, part.low, fromOpen, !part.lowOpen);
        from = part.high;
        fromOpen = !part.highOpen;
    }
    if (from < end)
        out.append(from, end, fromOpen, true);
    return out;
}

// Within one maximal interval I of left, from a time t of I the left
// operand holds up to any t' up to I's end, included: [t, t') lies in I.
// So t holds when right meets [t + lower, t + upper] within the closure of
// I's end; that is I cut with every such piece of right moved back by the
// window. A time at which left fails can only take t' = t, so with a
// window from 0 right itself holds too.
IntervalSet IntervalSet::until(const IntervalSet& left, const IntervalSet& right, double lower,
                               double upper, double end)
{
    IntervalSet found;
    const TimeInterval* first = right.begin();
    for (const TimeInterval& span : left.parts()) {
        if (span.low >= end)
            break;
        // Pieces of right that end before the span starts meet no later span.
        while (first != right.end() && first->high < span.low)
            ++first;
        for (const TimeInterval* r = first; r != right.end() && r->low <= span.high; ++r) {
            double low = r->low;
            bool lowOpen = r->lowOpen;
            if (low < span.low) {
                low = span.low;
                lowOpen = false;
            }
            double high = r->high;
            bool highOpen = r->highOpen;
            if (high > span.high) {
                high = span.high;
                highOpen = high == infinity;
            }
            if (low > high || (low == high && (lowOpen || highOpen)))
                continue;
            // The times t with t + upper reaching the piece's start and
            // t + lower not past its end, inside the span.
            double from = low - upper;
            bool fromOpen = lowOpen;
            if (from < span.low || (from == span.low && span.lowOpen)) {
                from = span.low;
                fromOpen = span.lowOpen;
            }
            double to = high - lower;
            bool toOpen = highOpen;
            if (to > span.high || (to == span.high && span.highOpen)) {
                to = span.high;
                toOpen = span.highOpen;
            }
            found.append(from, to, fromOpen, toOpen);
        }
    }
    if (lower > 0.0)
        return found;
    return unite(found, intersect(right, complement(IntervalSet(), end)));
}

// ---- MitlSignal ------------------------------------------------------------

namespace {

class AtomCollector final : public MitlVisitor
{
public:
    explicit AtomCollector(std::vector<ExpressionRef>& atoms) : atoms_(atoms) {}

    void visitConj(const base::ObjectRef<MitlConj>& f) override { both(*f); }
    void visitDisj(const base::ObjectRef<MitlDisj>& f) override { both(*f); }
    void visitUntil(const base::ObjectRef<MitlUntil>& f) override { both(*f); }
    void visitRelease(const base::ObjectRef<MitlRelease>& f) override { both(*f); }
    void visitAtom(const base::ObjectRef<MitlAtom>& f) override
    {
        const ExpressionRef& proposition = f->getProposition();
        for (const ExpressionRef& known : atoms_)
            if (known.get() == proposition.get())
                return;
        atoms_.push_back(proposition);
    }
    void visitNext(const base::ObjectRef<MitlNext>& f) override
    {
        f->getOperand()->acceptMitl(*this);
    }
    void visitTrue(const base::ObjectRef<MitlTrue>&) override {}
    void visitFalse(const base::ObjectRef<MitlFalse>&) override {}

private:
    void both(MitlBinary& f)
    {
        f.getLeft()->acceptMitl(*this);
        f.getRight()->acceptMitl(*this);
    }
    std::vector<ExpressionRef>& atoms_;
};

// How far from now a formula looks, a next counting as no further than its
// operand does from now.
class FormulaHorizon final : public MitlVisitor
{
public:
    double of(MitlExpr& formula)
    {
        formula.acceptMitl(*this);
        return horizon_;
    }

    void visitConj(const base::ObjectRef<MitlConj>& f) override { both(*f, 0.0); }
    void visitDisj(const base::ObjectRef<MitlDisj>& f) override { both(*f, 0.0); }
    void visitUntil(const base::ObjectRef<MitlUntil>& f) override { both(*f, f->getUpper()); }
    void visitRelease(const base::ObjectRef<MitlRelease>& f) override
    {
        both(*f, f->getUpper());
    }
    void visitAtom(const base::ObjectRef<MitlAtom>&) override { horizon_ = 0.0; }
    void visitNext(const base::ObjectRef<MitlNext>& f) override { of(*f->getOperand()); }
    void visitTrue(const base::ObjectRef<MitlTrue>&) override { horizon_ = 0.0; }
    void visitFalse(const base::ObjectRef<MitlFalse>&) override { horizon_ = 0.0; }

private:
    void both(MitlBinary& f, double window)
    {
        const double left = of(*f.getLeft());
        horizon_ = window + std::max(left, of(*f.getRight()));
    }
    double horizon_ = 0.0;
};

// The first look for an early decision comes after this many steps, the
// next ones after twice as many as the last, while the run's time is less
// than this fraction of its formula's horizon.
constexpr int64_t firstLook = 17;
constexpr double farFromHorizon = 8.0;

// Evaluates an atom at the state it wraps while noting, for every clock
// constraint the evaluation meets, the delay at which the constraint's two
// sides cross: between two such delays the constraints it reads keep their
// values.
class CrossingProbe final : public StateDecorator
{
public:
    CrossingProbe(ConcreteState* state, const double* start, const double* rates, double delay,
                  std::vector<double>& crossings)
        : StateDecorator(state), start_(start), rates_(rates), delay_(delay),
          crossings_(crossings)
    {
    }

    bool constrain(const dbm::difference_t* constraints, uint32_t n) override
    {
        for (uint32_t k = 0; k < n; ++k)
            note(constraints[k].i, constraints[k].j, constraints[k].bound);
        return inner_->constrain(constraints, n);
    }
    bool satisfies(uint32_t i, uint32_t j, dbm::entry_t bound) override
    {
        note(i, j, bound);
        return inner_->satisfies(i, j, bound);
    }

private:
    // The reference clock stands still.
    double rate(uint32_t clock) const { return clock == 0 ? 0.0 : rates_[clock]; }
    double value(uint32_t clock) const { return clock == 0 ? 0.0 : start_[clock]; }

    void note(uint32_t i, uint32_t j, dbm::entry_t bound)
    {
        const double slope = rate(i) - rate(j);
        if (slope == 0.0)
            return;
        const double at = (double(dbm::boundValue(bound)) - (value(i) - value(j))) / slope;
        if (!(at > 0.0 && at < delay_))
            return;
        if (std::find(crossings_.begin(), crossings_.end(), at) == crossings_.end())
            crossings_.push_back(at);
    }

    const double* start_;
    const double* rates_;
    double delay_;
    std::vector<double>& crossings_;
};

} // namespace

MitlSignal::MitlSignal(const MitlExprRef& formula)
    : formula_(formula), horizon_(FormulaHorizon().of(*formula))
{
    AtomCollector collector(atoms_);
    formula_->acceptMitl(collector);
    for (const ExpressionRef& atom : atoms_)
        constant_.push_back(atom->isTrivial());
    truth_.resize(atoms_.size());
    observed_.resize(atoms_.size());
    restart();
}

void MitlSignal::restart()
{
    for (IntervalSet& set : truth_)
        set.clear();
    transitions_.clear();
    delayStarts_.clear();
    end_ = 0.0;
    lastInstant_ = false;
    judged_ = 0;
    nextCheck_ = firstLook;
}

void MitlSignal::observe(ConcreteState& start)
{
    bool timed = false;
    for (std::size_t k = 0; k < atoms_.size(); ++k) {
        if (constant_[k])
            observed_[k] = atoms_[k]->evaluate(&start) != 0;
        else
            timed = true;
    }
    if (!timed)
        return;
    // Within a check every state has the same layout: the copy is reused.
    if (scratch_ && scratch_->getSystem() == start.getSystem() &&
        scratch_->getClockValues()->count == start.getClockValues()->count)
        start.copyInto(*scratch_);
    else
        scratch_ = std::make_unique<ConcreteState>(start);
    startClocks_.assign(start.getClockValues()->values,
                        start.getClockValues()->values + start.getClockValues()->count);
}

void MitlSignal::addDelay(const double* rates, double delay, double end)
{
    if (!(delay > 0.0))
        return;
    const double from = end_;
    const double to = std::isinf(delay) ? IntervalSet::infinity : end;
    // A delay too short to move the global time shows nothing.
    if (!(to > from))
        return;
    delayStarts_.push_back(from);
    for (std::size_t k = 0; k < atoms_.size(); ++k) {
        if (constant_[k]) {
            if (observed_[k])
                truth_[k].append(from, to, false, true);
            continue;
        }
        recordTimed(k, rates, delay, to);
    }
    end_ = to;
}

void MitlSignal::addLastInstant()
{
    for (std::size_t k = 0; k < atoms_.size(); ++k)
        if (constant_[k] ? observed_[k] != 0 : timedAtStart(k))
            truth_[k].append(end_, end_, false, false);
    lastInstant_ = true;
}

bool MitlSignal::timedAtStart(std::size_t atom)
{
    std::copy(startClocks_.begin(), startClocks_.end(), scratch_->getClockValues()->values);
    return atoms_[atom]->evaluate(scratch_.get()) != 0;
}

void MitlSignal::recordTimed(std::size_t atom, const double* rates, double delay, double end)
{
    ConcreteState& state = *scratch_;
    ClockValues& clocks = *state.getClockValues();
    const double* start = startClocks_.data();
    Expression& proposition = *atoms_[atom];
    crossings_.clear();
    // The clocks as the delay would leave them, had it ended there: the
    // values a delay snaps are the ones its atoms see.
    auto valueAt = [&](double offset) {
        for (int32_t c = 1; c < clocks.count; ++c)
            clocks.values[c] = snappedClockValue(start[c] + rates[c] * offset);
        CrossingProbe probe(&state, start, rates, delay, crossings_);
        return proposition.evaluate(&probe) != 0;
    };
    // The constraints an evaluation reads may depend on the values of
    // others (a conjunction stops at its first false operand), so the
    // pieces between the crossings found are probed until no new crossing
    // shows.
    valueAt(0.0);
    std::vector<uint8_t>& values = pieceValues_;
    for (int round = 0;; ++round) {
        std::sort(crossings_.begin(), crossings_.end());
        const std::size_t known = crossings_.size();
        points_.assign(1, 0.0);
        points_.insert(points_.end(), crossings_.begin(), crossings_.end());
        values.clear();
        for (std::size_t p = 0; p < points_.size(); ++p) {
            const double next = p + 1 < points_.size() ? points_[p + 1] : delay;
            values.push_back(valueAt(points_[p]));
            const double inside =
                next == IntervalSet::infinity ? points_[p] + 1.0 : (points_[p] + next) / 2.0;
            values.push_back(valueAt(inside));
        }
        if (crossings_.size() == known)
            break;
        if (round > 64)
            throw Bug("Clock constraints of an atom keep crossing");
    }
    // The instant of a crossing is a value of the global time, snapped as
    // the clocks are; crossings that meet at one instant, or at the end of
    // the delay, leave no time between them.
    const double from = end_;
    auto instant = [&](std::size_t p) {
        if (p == 0)
            return from;
        if (p == points_.size())
            return end;
        return std::min(end, std::max(from, snappedClockValue(from + points_[p])));
    };
    for (std::size_t p = 0; p < points_.size(); ++p) {
        const double at = instant(p);
        const double next = instant(p + 1);
        if (!(at < next))
            continue;
        if (values[2 * p])
            truth_[atom].append(at, at, false, false);
        if (values[2 * p + 1])
            truth_[atom].append(at, next, true, true);
    }
}

void MitlSignal::addTransition()
{
    if (end_ > 0.0 && end_ != IntervalSet::infinity &&
        (transitions_.empty() || transitions_.back() < end_))
        transitions_.push_back(end_);
}

int32_t MitlSignal::atomIndex(const MitlAtom& atom) const
{
    for (std::size_t k = 0; k < atoms_.size(); ++k)
        if (atoms_[k].get() == atom.getProposition().get())
            return int32_t(k);
    throw Bug("MITL atom outside the recorded formula");
}

// Whether the recorded run is long enough to decide a formula at every
// time up to a given one.
class MitlCoverage final : public MitlVisitor
{
public:
    explicit MitlCoverage(const MitlSignal& signal) : signal_(signal) {}

    bool covers(MitlExpr& formula, double upTo)
    {
        const double saved = upTo_;
        upTo_ = upTo;
        formula.acceptMitl(*this);
        upTo_ = saved;
        return covered_;
    }

    void visitConj(const base::ObjectRef<MitlConj>& f) override { both(*f, upTo_); }
    void visitDisj(const base::ObjectRef<MitlDisj>& f) override { both(*f, upTo_); }
    void visitUntil(const base::ObjectRef<MitlUntil>& f) override
    {
        both(*f, upTo_ + f->getUpper());
    }
    void visitRelease(const base::ObjectRef<MitlRelease>& f) override
    {
        both(*f, upTo_ + f->getUpper());
    }
    void visitAtom(const base::ObjectRef<MitlAtom>&) override
    {
        covered_ = signal_.end_ > upTo_;
    }
    // The operand at the first transition after the time; after the last
    // transition of a run that can do nothing more, there is no next step.
    void visitNext(const base::ObjectRef<MitlNext>& f) override
    {
        const std::vector<double>& at = signal_.transitions_;
        const auto next = std::upper_bound(at.begin(), at.end(), upTo_);
        if (next == at.end())
            covered_ = signal_.end_ == IntervalSet::infinity;
        else
            covered_ = covers(*f->getOperand(), *next);
    }
    void visitTrue(const base::ObjectRef<MitlTrue>&) override { covered_ = true; }
    void visitFalse(const base::ObjectRef<MitlFalse>&) override { covered_ = true; }

private:
    void both(MitlBinary& f, double upTo)
    {
        covered_ = covers(*f.getLeft(), upTo) && covers(*f.getRight(), upTo);
    }

    const MitlSignal& signal_;
    double upTo_ = 0.0;
    bool covered_ = true;
};

// The set of times at which a formula holds, bottom-up. Times past the
// recorded run are of no concern: the run is only decided once every time
// the formula looks at at time 0 has been recorded.
//
// With a limit, only the run before it is known (up to it, included, when
// the run is time-locked there). Either the atoms hold nowhere from the
// limit on and no transition follows it, or, with restHolds, they hold
// everywhere and a next transition is wherever one is looked for. The
// formulas have no negation but in their atoms, so what holds in the first
// reading holds whatever the rest of the run is, and what fails in the
// second fails whatever it is; release stays sound as the dual of until
// because its complements are taken over all times, where they turn the
// one reading of the unknown into the other.
class MitlSignalEvaluator final : public MitlVisitor
{
public:
    explicit MitlSignalEvaluator(const MitlSignal& signal, double limit = IntervalSet::infinity,
                                 bool restHolds = false)
        : signal_(signal), limit_(limit), restHolds_(restHolds && limit != all)
    {
        if (limit_ == all)
            return;
        const bool closed = signal.lastInstant_ && limit_ == signal.end_;
        known_.append(0.0, limit_, false, !closed);
        if (restHolds_)
            rest_ = IntervalSet::complement(known_, all);
    }

    IntervalSet of(MitlExpr& formula)
    {
        formula.acceptMitl(*this);
        return std::move(result_);
    }

    void visitConj(const base::ObjectRef<MitlConj>& f) override
    {
        IntervalSet left = of(*f->getLeft());
        result_ = IntervalSet::intersect(left, of(*f->getRight()));
    }
    void visitDisj(const base::ObjectRef<MitlDisj>& f) override
    {
        IntervalSet left = of(*f->getLeft());
        result_ = IntervalSet::unite(left, of(*f->getRight()));
    }
    void visitUntil(const base::ObjectRef<MitlUntil>& f) override
    {
        IntervalSet left = of(*f->getLeft());
        IntervalSet right = of(*f->getRight());
        result_ = IntervalSet::until(left, right, f->getLower(), f->getUpper(), all);
    }
    // The dual of until: the window's right operand fails at no time before
    // which the left one has held.
    void visitRelease(const base::ObjectRef<MitlRelease>& f) override
    {
        const IntervalSet left = IntervalSet::complement(of(*f->getLeft()), all);
        const IntervalSet right = IntervalSet::complement(of(*f->getRight()), all);
        result_ = IntervalSet::complement(
            IntervalSet::until(left, right, f->getLower(), f->getUpper(), all), all);
    }
    void visitAtom(const base::ObjectRef<MitlAtom>& f) override
    {
        const IntervalSet& truth = signal_.truth_[std::size_t(signal_.atomIndex(*f))];
        if (limit_ == all) {
            result_ = truth;
            return;
        }
        result_ = IntervalSet::intersect(truth, known_);
        if (restHolds_)
            result_ = IntervalSet::unite(result_, rest_);
    }
    // From one transition up to the next, the operand at the next one.
    void visitNext(const base::ObjectRef<MitlNext>& f) override
    {
        const IntervalSet operand = of(*f->getOperand());
        IntervalSet out;
        double from = 0.0;
        for (const double at : signal_.transitions_) {
            if (at > limit_)
                break;
            if (operand.contains(at))
                out.append(from, at, false, true);
            from = at;
        }
        // After the last transition known, the next one is yet to come.
        if (restHolds_)
            out.append(from, all, false, true);
        result_ = std::move(out);
    }
    void visitTrue(const base::ObjectRef<MitlTrue>&) override
    {
        result_ = IntervalSet::complement(IntervalSet(), all);
    }
    void visitFalse(const base::ObjectRef<MitlFalse>&) override { result_ = IntervalSet(); }

private:
    static constexpr double all = IntervalSet::infinity;
    const MitlSignal& signal_;
    const double limit_;
    const bool restHolds_;
    IntervalSet known_;
    // What lies after the known run, where restHolds makes atoms hold.
    IntervalSet rest_;
    IntervalSet result_;
};

bool MitlSignal::decidable() const { return MitlCoverage(*this).covers(*formula_, 0.0); }

MitlSignal::Verdict MitlSignal::decide() const
{
    if (end_ == IntervalSet::infinity)
        return holds() ? Verdict::holds : Verdict::fails;
    if (MitlSignalEvaluator(*this, end_).of(*formula_).contains(0.0))
        return Verdict::holds;
    if (!MitlSignalEvaluator(*this, end_, true).of(*formula_).contains(0.0))
        return Verdict::fails;
    return Verdict::open;
}

MitlSignal::Verdict MitlSignal::judge()
{
    if (decidable())
        return holds() ? Verdict::holds : Verdict::fails;
    if (++judged_ < nextCheck_)
        return Verdict::open;
    nextCheck_ = 2 * judged_;
    // A look costs two judgements of the formula. It pays only while the
    // run is far from the time the formula looks to: from nearer on, the
    // run to that time is at most a few times as long as the run so far.
    if (!(end_ * farFromHorizon < horizon_))
        return Verdict::open;
    return decide();
}

bool MitlSignal::holds() const { return holds(*formula_); }

bool MitlSignal::holds(MitlExpr& formula) const
{
    return MitlSignalEvaluator(*this).of(formula).contains(0.0);
}

double MitlSignal::decisionTime() const
{
    // What the run before a time shows only grows with the time: the first
    // delay by whose end the formula holds is found by halving.
    std::size_t low = 0;
    std::size_t high = delayStarts_.size();
    auto endOf = [&](std::size_t k) {
        return k + 1 < delayStarts_.size() ? delayStarts_[k + 1] : end_;
    };
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (MitlSignalEvaluator(*this, endOf(middle)).of(*formula_).contains(0.0))
            high = middle;
        else
            low = middle + 1;
    }
    return low < delayStarts_.size() ? delayStarts_[low] : end_;
}
