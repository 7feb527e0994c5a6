/*
 * Gathers by clock the largest constants it is compared with as a lower and as an upper bound,
 * together with constraints on differences of clocks. The location and edge visits lead into
 * expressions, whose visits raise the bounds. merge joins two collections and reports whether
 * anything grew, and before carries one backwards over an update by means of the origins in
 * WrittenClock. Two markers take part: neverAbstracted, which before passes on unmoved, and
 * noBound, which raise refuses to store.
 */
#include "verifier/system/extrapolation_info.h"

#include <algorithm>

#include "dbm/print.h"
#include "verifier/system/constraint_expression.h"
#include "verifier/system/edge.h"
#include "verifier/system/exceptions.h"
#include "verifier/system/location.h"

namespace {

// Keeps the larger of the stored and the new value and answers whether the map changed: with 5
// stored, 3 answers false and 8 replaces it and answers true. The merges build their own answer on
// this.
bool raise(ExtrapolationInfo::BoundMap& bounds, int32_t clock, int32_t value)
{
    if (value < ExtrapolationInfo::noBound + 1)
        return false;
    auto [entry, inserted] = bounds.try_emplace(clock, value);
    if (inserted)
        return true;
    if (entry->second >= value)
        return false;
    entry->second = value;
    return true;
}

// The encoded bound of w, computed without overflow for any int.
dbm::entry_t encode(int64_t w, bool strict) { return dbm::makeBound(int32_t(uint32_t(w)), strict); }

// The number of difference constraints one side of a constraint enumerates.
int64_t enumerationSize(const ClockConstraint& c)
{
    if (c.leftClocks.empty() || c.rightClocks.empty() || c.boundMin > c.boundMax)
        return 0;
    // A clock paired with itself is left out. Left {1, 2} and right {2, 3} give 2 + 1 = 3 pairs,
    // and a range of 0..4 makes that 15 constraints. The product is 64-bit because the range alone
    // may exceed an int.
    int64_t pairs = 0;
    for (int32_t a : c.leftClocks)
        pairs += int64_t(c.rightClocks.size()) - int64_t(c.rightClocks.count(a));
    return pairs * (int64_t(c.boundMax) - int64_t(c.boundMin) + 1);
}

} // namespace

ExtrapolationInfo::ExtrapolationInfo()
{
    // Clock 0 is the constant zero in a difference, so its bounds start at 0 and without leaves
    // them in place.
    lowerBounds_[0] = 0;
    upperBounds_[0] = 0;
}

bool ExtrapolationInfo::raiseLowerBound(int32_t clock, int32_t value)
{
    return raise(lowerBounds_, clock, value);
}

bool ExtrapolationInfo::raiseUpperBound(int32_t clock, int32_t value)
{
    return raise(upperBounds_, clock, value);
}

void ExtrapolationInfo::raiseBoth(int32_t clock, int32_t value)
{
    raiseLowerBound(clock, value);
    raiseUpperBound(clock, value);
}

bool ExtrapolationInfo::insertConstraints(const ConstraintSet& constraints)
{
    // Both sets have to be sorted by DifferenceOrder for this test. When nothing is new the answer
    // is false, as for the bounds.
    if (std::includes(differenceConstraints_.begin(), differenceConstraints_.end(),
                      constraints.begin(), constraints.end(), DifferenceOrder()))
        return false;
    differenceConstraints_.insert(constraints.begin(), constraints.end());
    return true;
}

ExtrapolationInfo ExtrapolationInfo::without(const ClockSet& clocks) const
{
    ExtrapolationInfo info = *this;
    for (int32_t clock : clocks) {
        if (clock == 0)
            continue;
        info.lowerBounds_.erase(clock);
        info.upperBounds_.erase(clock);
    }
    // A difference goes as soon as either of its clocks is listed; clock 0 does not count as
    // listed.
    std::erase_if(info.differenceConstraints_, [&](const dbm::difference_t& c) {
        return (c.i != 0 && clocks.count(int32_t(c.i)) != 0) || (c.j != 0 && clocks.count(int32_t(c.j)) != 0);
    });
    return info;
}

bool ExtrapolationInfo::merge(const ExtrapolationInfo& other) { return mergeExcept(other, {}); }

// The exclusion covers only lower and upper bounds; difference constraints and forgotten clocks
// are taken over whole.
bool ExtrapolationInfo::mergeExcept(const ExtrapolationInfo& other, const ClockSet& excluded)
{
    bool changed = false;
    for (const auto& [clock, bound] : other.lowerBounds_)
        if (excluded.count(clock) == 0)
            changed |= raiseLowerBound(clock, bound);
    for (const auto& [clock, bound] : other.upperBounds_)
        if (excluded.count(clock) == 0)
            changed |= raiseUpperBound(clock, bound);
    changed |= insertConstraints(other.differenceConstraints_);
    for (int32_t clock : other.forgotten_)
        changed |= forgotten_.insert(clock).second;
    return changed;
}

void ExtrapolationInfo::visitLocation(Location& location)
{
    if (location.getInvariant())
        location.getInvariant()->accept(*this);
}

// Takes the guard and the update, in that order; an unset one is skipped.
void ExtrapolationInfo::visitEdge(Edge& edge)
{
    if (edge.getGuard())
        edge.getGuard()->accept(*this);
    if (edge.getAssignment())
        edge.getAssignment()->accept(*this);
}

// Turns what is needed after an update into what is needed before it, leaving this object as it
// is. Bounds and differences on written clocks move to the clocks their values come from. With
// unchanged, bounds of unwritten clocks and the existing differences are kept as well; without it
// the result holds only what the written clocks contribute.
ExtrapolationInfo ExtrapolationInfo::before(const std::vector<WrittenClock>& written,
                                            bool unchanged,
                                            const CopyLimits* limits) const
{
    const auto ceiling = [&](uint32_t clock) -> int64_t {
        return limits ? limits->ceiling(clock) : int64_t(neverAbstracted) - 1;
    };
    // A null result means the clock is not written. An empty list means it is set to a value of no
    // clock, so its bounds lead nowhere.
    const auto originsOf = [&](uint32_t clock) -> const std::vector<CopyOrigin>* {
        for (const WrittenClock& w : written)
            if (uint32_t(w.clock) == clock)
                return &w.origins;
        return nullptr;
    };
    // The least offset moves a bound furthest up; a larger bound than the
    // copy needs is only coarser.
    const auto moved = [&](int32_t bound, const CopyOrigin& origin) -> int32_t {
        // The markers are no constants: shifting or capping neverAbstracted would turn it into an
        // ordinary bound.
        if (bound == neverAbstracted || bound == noBound)
            return bound;
        // For x = y + d, x below 10 is y below 10 - d. With d in -3..2 the largest result is 10 +
        // 3 = 13, which y's ceiling may then lower. The 64-bit subtraction keeps a large bound
        // from overflowing before the cap.
        return int32_t(std::min(int64_t(bound) - origin.offsets.lowest, ceiling(uint32_t(origin.clock))));
    };
    ExtrapolationInfo result;
    const auto carry = [&](const BoundMap& bounds, bool lower) {
        for (const auto& [clock, bound] : bounds) {
            const std::vector<CopyOrigin>* origins = originsOf(uint32_t(clock));
            if (origins == nullptr) {
                if (unchanged)
                    raise(lower ? result.lowerBounds_ : result.upperBounds_, clock, bound);
                continue;
            }
            for (const CopyOrigin& origin : *origins)
                raise(lower ? result.lowerBounds_ : result.upperBounds_, origin.clock, moved(bound, origin));
        }
    };
    carry(lowerBounds_, true);
    carry(upperBounds_, false);
    // xi - xj < b where xi = xk + di and xj = xm + dj is xk - xm < b - (di -
    // dj). A difference is split exactly at its constants, so every value
    // the offsets may take gets its constraint.
    int64_t made = 0;
    // Adds the constraint on i and j for each whole value from value + low to value + high, less
    // what the limits rule out.
    const auto add = [&](uint32_t i, uint32_t j, dbm::entry_t bound, int64_t low, int64_t high) {
        const int64_t value = dbm::boundValue(bound);
        if (limits) {
            // Keeps the new values between minus and plus the sum of both ceilings. If that leaves
            // low above high, nothing is inserted below.
            const int64_t most = ceiling(i) + ceiling(j);
            low = std::max(low, -most - value);
            high = std::min(high, most - value);
        }
        const auto insert = [&](int64_t from, int64_t to) {
            // Only constraints that are new count, and made runs on over the whole call, so the
            // limit holds for all differences together. The exception discards only the local
            // result.
            for (int64_t w = from; w <= to; ++w)
                if (result.differenceConstraints_.insert({i, j, encode(w, dbm::isStrict(bound))}).second &&
                    ++made > enumerationLimit)
                    throw UnboundedCopyConstants();
        };
        if (!limits) {
            insert(value + low, value + high);
            return;
        }
        // Only the values near a compared difference.
        int64_t next = value + low;
        // Each compared difference opens a window of drift to either side, and next keeps
        // overlapping windows from repeating values. For differences 5 and 8, drift 2 and values
        // 4..20, the first window adds 4..7 and the second 8..10; 11..20 are left out. The search
        // relies on differences being sorted.
        for (auto near = std::lower_bound(limits->differences.begin(), limits->differences.end(),
                                          next - limits->drift);
             near != limits->differences.end() && *near - limits->drift <= value + high; ++near) {
            const int64_t to = std::min(value + high, *near + limits->drift);
            insert(std::max(next, *near - limits->drift), to);
            next = std::max(next, to + 1);
        }
    };
    for (const dbm::difference_t& c : differenceConstraints_) {
        if (unchanged)
            result.differenceConstraints_.insert(c);
        const std::vector<CopyOrigin>* fromI = originsOf(c.i);
        const std::vector<CopyOrigin>* fromJ = originsOf(c.j);
        if (fromI == nullptr && fromJ == nullptr)
            continue;
        // A side that is not written stands for itself with offset 0, so the loops below treat
        // both sides alike.
        const std::vector<CopyOrigin> itselfI{{int32_t(c.i), {}}};
        const std::vector<CopyOrigin> itselfJ{{int32_t(c.j), {}}};
        for (const CopyOrigin& a : fromI ? *fromI : itselfI)
            for (const CopyOrigin& b : fromJ ? *fromJ : itselfJ) {
                // Two copies of one clock differ by a constant, which constrains no clock. A pair
                // in which neither side moved is the constraint itself, which the unchanged case
                // above has dealt with.
                if (a.clock == b.clock ||
                    (uint32_t(a.clock) == c.i && uint32_t(b.clock) == c.j &&
                     a.offsets == CopyOffsets() && b.offsets == CopyOffsets()))
                    continue;
                // For xi - xj < 4 with xi = xk + 1..2 and xj = xm, the shifts run from 0 - 2 to 0
                // - 1, giving xk - xm < 2 and xk - xm < 3.
                add(uint32_t(a.clock), uint32_t(b.clock), c.bound,
                    int64_t(b.offsets.lowest) - a.offsets.highest,
                    int64_t(b.offsets.highest) - a.offsets.lowest);
            }
    }
    return result;
}

// Compares magnitudes without regard to strictness and leaves the markers out, since they would
// outweigh the real constants. Without constants the answer is 0. Widening before std::abs keeps
// the smallest int from overflowing.
int64_t ExtrapolationInfo::largestConstant() const
{
    int64_t largest = 0;
    for (const BoundMap* bounds : {&lowerBounds_, &upperBounds_})
        for (const auto& [clock, bound] : *bounds)
            if (bound != neverAbstracted && bound != noBound)
                largest = std::max(largest, std::abs(int64_t(bound)));
    for (const dbm::difference_t& c : differenceConstraints_)
        largest = std::max(largest, std::abs(int64_t(dbm::boundValue(c.bound))));
    return largest;
}

bool ExtrapolationInfo::equals(const ExtrapolationInfo& other) const
{
    auto same = [](const dbm::difference_t& a, const dbm::difference_t& b) {
        return a.i == b.i && a.j == b.j && a.bound == b.bound;
    };
    // The four-iterator std::equal also answers false when the two sets differ in size.
    return lowerBounds_ == other.lowerBounds_ && upperBounds_ == other.upperBounds_ && forgotten_ == other.forgotten_
        && std::equal(differenceConstraints_.begin(), differenceConstraints_.end(),
                      other.differenceConstraints_.begin(), other.differenceConstraints_.end(),
                      same);
}

void ExtrapolationInfo::visitSimpleConstraint(SimpleConstraintExpr& expression)
{
    const dbm::difference_t& c = expression.getConstraint();
    const int32_t v = dbm::boundValue(c.bound);
    // With i as clock 0 the constraint reads 0 - xj, so xj > 3 arrives as value -3 and raises the
    // lower bound to 3.
    if (c.i == 0) {
        // -x_j below v: a lower bound, unless it holds for every value.
        if (c.bound <= 0)
            raiseLowerBound(int32_t(c.j), -v);
    } else if (c.j == 0) {
        if (v >= 0)
            raiseUpperBound(int32_t(c.i), v);
    } else if (c.i != c.j) {
        // The sign decides which clock has to be the larger one. x1 - x2 < 5 raises both bounds of
        // x1 to 5, while x1 - x2 < -3 raises both bounds of x2 to 3. The difference itself is
        // stored in each case.
        if (v < 0) {
            raiseBoth(int32_t(c.j), -v);
        } else if (v == 0) {
            raiseBoth(int32_t(c.i), 0);
            raiseBoth(int32_t(c.j), 0);
        } else {
            raiseBoth(int32_t(c.i), v);
        }
        differenceConstraints_.insert(c);
    }
}

void ExtrapolationInfo::visitClock(ClockExpr& expression)
{
    // Refuse before changing anything, so a refused model leaves no trace.
    for (const ClockConstraint& c : expression.getConstraints())
        if (enumerationSize(c) > enumerationLimit)
            throw CompileError("$Out_of_range_clock_constraint", noText.first, noText.second);
    for (const ClockConstraint& c : expression.getConstraints())
        visitConstraint(c);
}

// Bounds rise to the extreme constants of the range, whereas differences are stored for each value
// in it. If boundMin exceeds boundMax, the bounds still rise by the swapped extremes, but
// enumerate runs over an empty range and adds nothing.
void ExtrapolationInfo::visitConstraint(const ClockConstraint& c)
{
    const int32_t lo = c.boundMin;
    const int32_t hi = c.boundMax;
    const int32_t max = std::max(lo, hi);
    const int32_t min = std::min(lo, hi);
    if (c.leftClocks.empty()) {
        // With no left clock this bounds the right clocks from below, and the smallest value asks
        // the most: of -7..-3 the -7 is used. A non-strict bound of 0 or more holds for every
        // clock value and is skipped.
        if (c.strict || min < 0)
            for (int32_t r : c.rightClocks)
                raiseLowerBound(r, negateBoundValue(min));
        return;
    }
    if (c.rightClocks.empty()) {
        for (int32_t l : c.leftClocks)
            raiseUpperBound(l, max);
        return;
    }
    // Every pair of distinct clocks with every value of the range, as given
    // (left minus right) or as its complement (right minus left).
    auto enumerate = [&](bool complement) {
        for (int32_t a : c.leftClocks) {
            for (int32_t b : c.rightClocks) {
                if (a == b)
                    continue;
                // A 64-bit counter lets the loop end when hi is the largest int and lets -w be
                // formed for the smallest.
                for (int64_t w = lo; w <= hi; ++w) {
                    // The complement of a - b < 3 is b - a <= -3: the clocks swap, the value is
                    // negated and strictness flips.
                    if (complement)
                        differenceConstraints_.insert(
                            {uint32_t(b), uint32_t(a), encode(-w, !c.strict)});
                    else
                        differenceConstraints_.insert({uint32_t(a), uint32_t(b), encode(w, c.strict)});
                }
            }
        }
    };
    // The signs in the range choose the directions: 1..4 is stored only as given, -5..-1 only as
    // its complement, and -2..4 both ways, each time over the full range.
    if (max >= 0) {
        for (int32_t l : c.leftClocks)
            raiseBoth(l, max);
        enumerate(false);
    }
    if (min < 1) {
        // At a smallest value of 0 a non-strict constraint raises no bound of the right clocks,
        // though its complement is still stored.
        if (c.strict || min != 0)
            for (int32_t r : c.rightClocks)
                raiseBoth(r, negateBoundValue(min));
        enumerate(true);
    }
}

void ExtrapolationInfo::visitClockSup(ClockSupExpr& expression)
{
    for (int32_t clock : expression.getClocks()) {
        // Assigned directly, replacing whatever bound was there. As before hands the marker on
        // uncapped, it also reaches the clocks these are copied from.
        lowerBounds_[clock] = neverAbstracted;
        upperBounds_[clock] = neverAbstracted;
    }
}

void ExtrapolationInfo::visitClockBound(ClockSupExpr& expression) { visitClockSup(expression); }

std::ostream& operator<<(std::ostream& os, const ExtrapolationInfo& info)
{
    os << "Maximum lower bounds: ";
    for (const auto& [clock, bound] : info.getLowerBounds())
        os << '(' << clock << ',' << bound << ") ";
    os << "\nMaximum upper bounds: ";
    for (const auto& [clock, bound] : info.getUpperBounds())
        os << '(' << clock << ',' << bound << ") ";
    os << "\nDifference constraints: ";
    for (const dbm::difference_t& c : info.getDifferenceConstraints()) {
        dbm::writeConstraint(os, c);
        os << ' ';
    }
    if (!info.forgotten().empty()) {
        os << "\nForgotten clocks: ";
        for (int32_t clock : info.forgotten())
            os << clock << ' ';
    }
    return os << '\n';
}
