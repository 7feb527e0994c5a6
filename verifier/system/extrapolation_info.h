#ifndef KORVEN_VERIFIER_SYSTEM_EXTRAPOLATION_INFO_H
#define KORVEN_VERIFIER_SYSTEM_EXTRAPOLATION_INFO_H

#include <cstdint>
#include <map>
#include <ostream>
#include <set>
#include <vector>

#include "base/exceptions.h"
#include "dbm/constraints.h"
#include "verifier/system/clock_expression.h"
#include "verifier/system/copy_offsets.h"
#include "verifier/system/expression.h"

// Orders constraints by i, then j, then the signed bound.
struct DifferenceOrder
{
    bool operator()(const dbm::difference_t& a, const dbm::difference_t& b) const
    {
        if (a.i != b.i)
            return a.i < b.i;
        if (a.j != b.j)
            return a.j < b.j;
        return a.bound < b.bound;
    }
};

// The constants each clock is compared with, gathered from expressions (and
// from the model's invariants and guards) so that extrapolation may forget
// how far a clock has grown beyond them. A value held by its owner; it only
// grows.
class ExtrapolationInfo : public ModelVisitor, public ExpressionVisitor
{
public:
    using BoundMap = std::map<int32_t, int32_t>;
    using ConstraintSet = std::set<dbm::difference_t, DifferenceOrder>;

    // A missing bound counts as this; no smaller bound is ever stored.
    static constexpr int32_t noBound = -dbm::INF_VALUE;
    // Marks a clock that must never be abstracted.
    static constexpr int32_t neverAbstracted = dbm::INF_VALUE;
    // The most difference constraints one clock constraint may contribute:
    // every value of its bound's range for every pair of its clocks. A bound
    // read from a wide variable would otherwise exhaust memory.
    static constexpr int64_t enumerationLimit = int64_t(1) << 18;

    // Only the reference clock's bounds, both 0.
    ExtrapolationInfo();

    // Raise the clock's bound to the value; false when the value is not above
    // the current bound or is below every storable bound.
    bool raiseLowerBound(int32_t clock, int32_t value);
    bool raiseUpperBound(int32_t clock, int32_t value);

    // Takes over every bound and constraint of the other; true when anything
    // changed.
    bool merge(const ExtrapolationInfo& other);
    // As merge, but leaves the bounds of the excluded clocks alone.
    bool mergeExcept(const ExtrapolationInfo& other, const ClockSet& excluded);
    // A new info for the moment before an update that writes these clocks:
    // a bound b of a written clock is b - d of each origin it copies plus d,
    // and a difference of two clocks one of its origins' differences moved
    // by theirs; a clock the update surely sets to a value of no clock
    // passes nothing. With unchanged, the bounds of the clocks it leaves
    // alone and every difference constraint are kept as they are. With
    // limits, a moved bound goes no higher than its clock's ceiling, and a
    // moved difference is left out beyond the sum of its clocks' or where
    // no run needs it. Throws UnboundedCopyConstants when the constraints
    // so made would be more than enumerationLimit.
    ExtrapolationInfo before(const std::vector<WrittenClock>& written, bool unchanged,
                             const CopyLimits* limits = nullptr) const;
    // The largest magnitude of a finite bound or constraint constant.
    int64_t largestConstant() const;

    // Abstracts the clock away wherever these bounds are taken per location
    // (QueryBounds), the model's own bounds of it too: a search then keeps
    // no constraint on it past the step that reads it, and reaches at least
    // every state the model reaches. Merged infos forget what either did.
    void forget(int32_t clock) { forgotten_.insert(clock); }
    const ClockSet& forgotten() const { return forgotten_; }
    // A copy without any bound or difference constraint of these clocks.
    ExtrapolationInfo without(const ClockSet& clocks) const;

    bool equals(const ExtrapolationInfo& other) const;
    bool operator==(const ExtrapolationInfo& other) const { return equals(other); }
    bool operator!=(const ExtrapolationInfo& other) const { return !equals(other); }

    const BoundMap& getLowerBounds() const { return lowerBounds_; }
    const BoundMap& getUpperBounds() const { return upperBounds_; }
    const ConstraintSet& getDifferenceConstraints() const { return differenceConstraints_; }

    // The bounds of the location's invariant, and of the edge's guard and
    // update (updates name no clock constraint and add nothing).
    void visitLocation(Location& location) override;
    void visitEdge(Edge& edge) override;

    // Throws CompileError "$Out_of_range_clock_constraint" when a constraint
    // would contribute more than enumerationLimit difference constraints; the
    // info is then unchanged.
    void visitClock(ClockExpr& expression) override;
    void visitSimpleConstraint(SimpleConstraintExpr& expression) override;
    void visitClockSup(ClockSupExpr& expression) override;
    void visitClockBound(ClockSupExpr& expression) override;

private:
    bool insertConstraints(const ConstraintSet& constraints);
    void raiseBoth(int32_t clock, int32_t value);
    void visitConstraint(const ClockConstraint& constraint);

    BoundMap lowerBounds_;
    BoundMap upperBounds_;
    ConstraintSet differenceConstraints_;
    ClockSet forgotten_;
};

std::ostream& operator<<(std::ostream& os, const ExtrapolationInfo& info);

// Copies that add to the clock they read along a cycle (x = x - 1 on a loop,
// or any offset where a difference of clocks is compared) need ever larger
// constants: no extrapolation is exact for them.
class UnboundedCopyConstants : public SystemException
{
public:
    UnboundedCopyConstants() : SystemException("$Property_cannot_be_checked_on_this_system") {}
};

#endif
