#include "verifier/system/extrapolation_info.h"

#include <algorithm>

#include "dbm/print.h"
#include "verifier/system/constraint_expression.h"
#include "verifier/system/edge.h"
#include "verifier/system/exceptions.h"
#include "verifier/system/location.h"

namespace {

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

bool contains(const ClockSet& set, uint32_t clock) { return set.count(int32_t(clock)) != 0; }

// The number of difference constraints one side of a constraint enumerates.
int64_t enumerationSize(const ClockConstraint& c)
{
    if (c.leftClocks.empty() || c.rightClocks.empty() || c.boundMin > c.boundMax)
        return 0;
    int64_t pairs = 0;
    for (int32_t a : c.leftClocks)
        pairs += int64_t(c.rightClocks.size()) - int64_t(c.rightClocks.count(a));
    return pairs * (int64_t(c.boundMax) - int64_t(c.boundMin) + 1);
}

} // namespace

ExtrapolationInfo::ExtrapolationInfo()
{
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
    if (std::includes(differenceConstraints_.begin(), differenceConstraints_.end(),
                      constraints.begin(), constraints.end(), DifferenceOrder()))
        return false;
    differenceConstraints_.insert(constraints.begin(), constraints.end());
    return true;
}

bool ExtrapolationInfo::merge(const ExtrapolationInfo& other) { return mergeExcept(other, {}); }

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
    return changed;
}

void ExtrapolationInfo::visitLocation(Location& location)
{
    if (location.getInvariant())
        location.getInvariant()->accept(*this);
}

void ExtrapolationInfo::visitEdge(Edge& edge)
{
    if (edge.getGuard())
        edge.getGuard()->accept(*this);
    if (edge.getAssignment())
        edge.getAssignment()->accept(*this);
}

ExtrapolationInfo ExtrapolationInfo::transfer(const ClockSet& from, const ClockSet& to) const
{
    ExtrapolationInfo result;
    for (const auto& [clock, bound] : lowerBounds_)
        if (from.count(clock) != 0)
            for (int32_t e : to)
                result.raiseLowerBound(e, bound);
    for (const auto& [clock, bound] : upperBounds_)
        if (from.count(clock) != 0)
            for (int32_t e : to)
                result.raiseUpperBound(e, bound);
    for (const dbm::difference_t& c : differenceConstraints_) {
        const bool iFrom = contains(from, c.i);
        const bool jFrom = contains(from, c.j);
        for (int32_t e : to) {
            const uint32_t te = uint32_t(e);
            if (iFrom && !jFrom && te != c.j)
                result.differenceConstraints_.insert({te, c.j, c.bound});
            else if (!iFrom && jFrom && te != c.i)
                result.differenceConstraints_.insert({c.i, te, c.bound});
            else if (iFrom && jFrom)
                for (int32_t f : to)
                    if (f != e)
                        result.differenceConstraints_.insert({te, uint32_t(f), c.bound});
        }
    }
    return result;
}

ExtrapolationInfo ExtrapolationInfo::shiftThrough(const ClockSet& targets, const ClockSet& sources,
                                                  const CopyOffsets& offsets,
                                                  const std::vector<int32_t>* ceilings) const
{
    const auto ceiling = [&](uint32_t clock) -> int64_t {
        return ceilings && clock < ceilings->size() ? (*ceilings)[clock] : int64_t(neverAbstracted) - 1;
    };
    // The least offset moves a bound furthest up; a larger bound than the
    // copy needs is only coarser.
    const auto moved = [&](int32_t bound, int32_t clock) -> int32_t {
        if (bound == neverAbstracted || bound == noBound)
            return bound;
        return int32_t(std::min(int64_t(bound) - offsets.lowest, ceiling(uint32_t(clock))));
    };
    ExtrapolationInfo result;
    for (const auto& [clock, bound] : lowerBounds_)
        if (targets.count(clock) != 0)
            for (int32_t s : sources)
                result.raiseLowerBound(s, moved(bound, s));
    for (const auto& [clock, bound] : upperBounds_)
        if (targets.count(clock) != 0)
            for (int32_t s : sources)
                result.raiseUpperBound(s, moved(bound, s));
    // x - w < b where x = y + d is y - w < b - d, and w - x < b is w - y <
    // b + d. A difference is split exactly at its constants, so every value
    // the offset may take gets its constraint.
    int64_t made = 0;
    const auto add = [&](uint32_t i, uint32_t j, dbm::entry_t bound, int64_t low, int64_t high) {
        const int64_t value = dbm::boundValue(bound);
        if (ceilings) {
            const int64_t most = ceiling(i) + ceiling(j);
            low = std::max(low, -most - value);
            high = std::min(high, most - value);
        }
        if (low > high)
            return;
        made += high - low + 1;
        if (made > enumerationLimit)
            throw UnboundedCopyConstants();
        for (int64_t d = low; d <= high; ++d)
            result.differenceConstraints_.insert({i, j, encode(value + d, dbm::isStrict(bound))});
    };
    const int64_t width = int64_t(offsets.highest) - offsets.lowest;
    for (const dbm::difference_t& c : differenceConstraints_) {
        const bool iCopied = contains(targets, c.i);
        const bool jCopied = contains(targets, c.j);
        for (int32_t s : sources) {
            const uint32_t source = uint32_t(s);
            if (iCopied && !jCopied && source != c.j)
                add(source, c.j, c.bound, -int64_t(offsets.highest), -int64_t(offsets.lowest));
            else if (!iCopied && jCopied && source != c.i)
                add(c.i, source, c.bound, offsets.lowest, offsets.highest);
            else if (iCopied && jCopied)
                for (int32_t f : sources)
                    if (f != s)
                        add(source, uint32_t(f), c.bound, -width, width);
        }
    }
    return result;
}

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
    return lowerBounds_ == other.lowerBounds_ && upperBounds_ == other.upperBounds_
        && std::equal(differenceConstraints_.begin(), differenceConstraints_.end(),
                      other.differenceConstraints_.begin(), other.differenceConstraints_.end(),
                      same);
}

void ExtrapolationInfo::visitSimpleConstraint(SimpleConstraintExpr& expression)
{
    const dbm::difference_t& c = expression.getConstraint();
    const int32_t v = dbm::boundValue(c.bound);
    if (c.i == 0) {
        // -x_j below v: a lower bound, unless it holds for every value.
        if (c.bound <= 0)
            raiseLowerBound(int32_t(c.j), -v);
    } else if (c.j == 0) {
        if (v >= 0)
            raiseUpperBound(int32_t(c.i), v);
    } else if (c.i != c.j) {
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

void ExtrapolationInfo::visitConstraint(const ClockConstraint& c)
{
    const int32_t lo = c.boundMin;
    const int32_t hi = c.boundMax;
    const int32_t max = std::max(lo, hi);
    const int32_t min = std::min(lo, hi);
    if (c.leftClocks.empty()) {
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
                for (int64_t w = lo; w <= hi; ++w) {
                    if (complement)
                        differenceConstraints_.insert(
                            {uint32_t(b), uint32_t(a), encode(-w, !c.strict)});
                    else
                        differenceConstraints_.insert({uint32_t(a), uint32_t(b), encode(w, c.strict)});
                }
            }
        }
    };
    if (max >= 0) {
        for (int32_t l : c.leftClocks)
            raiseBoth(l, max);
        enumerate(false);
    }
    if (min < 1) {
        if (c.strict || min != 0)
            for (int32_t r : c.rightClocks)
                raiseBoth(r, negateBoundValue(min));
        enumerate(true);
    }
}

void ExtrapolationInfo::visitClockSup(ClockSupExpr& expression)
{
    for (int32_t clock : expression.getClocks()) {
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
    return os << '\n';
}
