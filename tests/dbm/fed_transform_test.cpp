// Per-member transformations, extrapolation, clock-set changes and point
// queries of federations.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "base/words.h"
#include "dbm/fed.h"
#include "tests/dbm/fed_test_support.h"

using namespace fedtest;
using dbm::EQUAL;

namespace {

// x has no upper bound here, so delay() has no entry to loosen, yet g must still end up with a
// header of its own. A shortcut that skips the unsharing for such members would fail.
TEST(FedTransform, DelayOfUnboundedMembersStillUnshares)
{
    const zone_t open = interval(2, false, -1, false);
    const fed_t f = fedOf(2, {open});
    fed_t g = f;
    g.delay();
    EXPECT_NE(g.header(), f.header());
    EXPECT_TRUE(g.front().sameRepresentation(open));
}

// Each of these updates maps every valuation to itself, and the copy must then keep sharing the
// header instead of paying for an unshare. The delay test above pins the opposite for delay().
TEST(FedTransform, NoOpUpdatesKeepTheHeaderShared)
{
    const fed_t f = fedOf(3, {zoneOf(3, {{1, 0, le(3)}})});
    struct Case {
        const char* name;
        void (*op)(fed_t&);
    };
    const Case cases[] = {
        {"copyClock(i, i)", [](fed_t& g) { g.copyClock(1, 1); }},
        {"shiftClock(k, 0)", [](fed_t& g) { g.shiftClock(1, 0); }},
        {"updateClock(i, i, 0)", [](fed_t& g) { g.updateClock(2, 2, 0); }},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        fed_t g = f;
        tc.op(g);
        // The header pointer is compared, not the zones: equal zones under a new header would
        // still be a failure.
        EXPECT_EQ(g.header(), f.header());
    }
}

// A federation update must equal the zone method applied to each member in turn. The table pairs
// the two calls, and also pins how updateClock picks its zone operation: offset 3 from another
// clock matches assignClockOffset, offset 0 matches copyClock.
TEST(FedTransform, ClockUpdatesOnEveryMember)
{
    const fed_t f = fedOf(3, {zoneOf(3, {{1, 0, le(3)}, {2, 0, le(1)}}), zoneOf(3, {{0, 1, le(-5)}})});
    struct Case {
        const char* name;
        void (*op)(fed_t&);
        void (*onZone)(zone_t&);
    };
    const Case cases[] = {
        {"assign", [](fed_t& g) { g.assignClock(1, 2); }, [](zone_t& z) { z.assignClock(1, 2); }},
        {"copy", [](fed_t& g) { g.copyClock(1, 2); }, [](zone_t& z) { z.copyClock(1, 2); }},
        {"update offset", [](fed_t& g) { g.updateClock(1, 2, 3); },
         [](zone_t& z) { z.assignClockOffset(1, 2, 3); }},
        {"update copy", [](fed_t& g) { g.updateClock(2, 1, 0); }, [](zone_t& z) { z.copyClock(2, 1); }},
        {"exchange", [](fed_t& g) { g.exchangeClocks(1, 2); }, [](zone_t& z) { z.exchangeClocks(1, 2); }},
        {"unconstrain", [](fed_t& g) { g.unconstrainClock(1); }, [](zone_t& z) { z.unconstrainClock(1); }},
        {"unbound above", [](fed_t& g) { g.unboundAbove(2); }, [](zone_t& z) { z.unboundAbove(2); }},
        {"unbound below", [](fed_t& g) { g.unboundBelow(1); }, [](zone_t& z) { z.unboundBelow(1); }},
        {"unbound all above", [](fed_t& g) { g.unboundAllAbove(); }, [](zone_t& z) { z.unboundAllAbove(); }},
        {"unbound all below", [](fed_t& g) { g.unboundAllBelow(); }, [](zone_t& z) { z.unboundAllBelow(); }},
        {"past", [](fed_t& g) { g.past(); }, [](zone_t& z) { z.past(); }},
        {"relax all", [](fed_t& g) { g.relaxAll(); }, [](zone_t& z) { z.relaxAll(); }},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        // g shares its nodes with f at this point, so the update also has to unshare before it
        // writes.
        fed_t g = f;
        tc.op(g);
        std::vector<zone_t> expected = members(f);
        std::reverse(expected.begin(), expected.end());  // unsharing reverses the list
        for (zone_t& z : expected) tc.onZone(z);
        // The comparison is by position in the list, so a member that is dropped, merged or put in
        // another order fails as well as one with a wrong bound.
        EXPECT_EQ(members(g), expected);
        EXPECT_EQ(f.size(), 2u);
    }
}

// Both bounds of x move together: [1, 2) shifted by 3 is [4, 5), and [4, inf) becomes [7, inf)
// with the missing upper bound still missing.
TEST(FedTransform, ShiftClockMovesEveryMember)
{
    fed_t f = fedOf(2, {interval(1, false, 2, true), interval(4, false, -1, false)});
    f.shiftClock(1, 3);
    EXPECT_EQ(f.compareExact(fedOf(2, {interval(4, false, 5, true), interval(7, false, -1, false)})), EQUAL);
    // With the same clock as source and target, updateClock acts as a shift: by -2, [4, 5) becomes
    // [2, 3) and [7, inf) becomes [5, inf).
    f.updateClock(1, 1, -2);
    EXPECT_EQ(f.compareExact(fedOf(2, {interval(2, false, 3, true), interval(5, false, -1, false)})), EQUAL);
}

// A restriction cuts each member, removes those that become empty and returns whether a member is
// left. The members [0, 2] and [5, 7] leave a gap, so a constraint can hit one, both or neither.
TEST(FedTransform, RestrictionsDropEmptiedMembers)
{
    const fed_t f = fedOf(2, {interval(0, false, 2, false), interval(5, false, 7, false)});
    struct Case {
        const char* name;
        bool (*op)(fed_t&);
        bool left;
        size_t size;
    };
    const Case cases[] = {
        {"entry cuts one member away", [](fed_t& g) { return g.restrictEntry(1, 0, le(3)); }, true, 1},
        {"entry contradicts all", [](fed_t& g) { return g.restrictEntry(1, 0, lt(0)); }, false, 0},
        {"clock value", [](fed_t& g) { return g.restrictClockValue(1, 6); }, true, 1},
        {"clock value between members", [](fed_t& g) { return g.restrictClockValue(1, 4); }, false, 0},
        {"list of one",
         [](fed_t& g) {
             // Entry (0, 1) bounds 0 - x, so le(-6) means x >= 6: [0, 2] goes and [6, 7] is left.
             const difference_t c{0, 1, le(-6)};
             return g.restrictAll(&c, 1);
         },
         true, 1},
        {"list of two",
         [](fed_t& g) {
             // x >= 1 and x <= 6 together trim both members, to [1, 2] and [5, 6], without
             // emptying either.
             const difference_t cs[] = {{0, 1, le(-1)}, {1, 0, le(6)}};
             return g.restrictAll(cs, 2);
         },
         true, 2},
        {"mapped",
         [](fed_t& g) {
             // The table maps the indices 0 and 1 to themselves, so the constraints read 0 <= x <=
             // 1 and just the first member survives, as [0, 1].
             const uint32_t table[] = {0, 1};
             const difference_t cs[] = {{1, 0, le(1)}, {0, 1, le(0)}};
             return g.restrictAllMapped(table, std::span<const difference_t>(cs));
         },
         true, 1},
        {"mapped range",
         [](fed_t& g) {
             // The same mapped call, given its constraints as a pair of pointers. x < 0
             // contradicts both members.
             const uint32_t table[] = {0, 1};
             const difference_t cs[] = {{1, 0, lt(0)}};
             return g.restrictAllMapped(table, std::make_pair(cs + 0, cs + 1));
         },
         false, 0},
        {"strict lower bounds", [](fed_t& g) { return g.strictLowerBounds(); }, true, 2},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        fed_t g = f;
        EXPECT_EQ(tc.op(g), tc.left);
        EXPECT_EQ(g.size(), tc.size);
        // The dimension must survive even when no member is left, as in the cases of size 0.
        EXPECT_EQ(g.dimension(), 2u);
        // f shared its nodes with g before the restriction, so a member removed from the shared
        // list would show here.
        EXPECT_EQ(f.size(), 2u);
    }
    // A single point cannot keep its value under a strict bound: 3 <= x < 3 is empty, so the
    // member goes and the result is false.
    fed_t point = fedOf(2, {interval(3, false, 3, false)});
    EXPECT_FALSE(point.strictUpperBounds());
    EXPECT_TRUE(point.isEmpty());
}

TEST(FedTransform, RestrictOthersToZeroReportsTheLargestUpperBound)
{
    // The member that gets dropped has the larger bound on x. A result of 7 would mean that bounds
    // were collected before y = 0 was applied.
    fed_t f = fedOf(3, {zoneOf(3, {{1, 0, le(4)}}), zoneOf(3, {{1, 0, le(7)}, {0, 2, le(-1)}})});
    EXPECT_EQ(f.restrictOthersToZero(1), 4);  // the second member needs y >= 1: gone
    EXPECT_EQ(f.size(), 1u);
    fed_t g = fedOf(3, {zoneOf(3, {{0, 2, le(-1)}})});
    // When no member allows y = 0 there is no bound to report; the result is 0 and the federation
    // is empty. Since 0 could also be a real bound, the caller needs isEmpty() to tell the two
    // apart.
    EXPECT_EQ(g.restrictOthersToZero(1), 0);
    EXPECT_TRUE(g.isEmpty());
}

TEST(FedTransform, WidenUpperBounds)
{
    fed_t f = fedOf(3, {zoneOf(3, {{1, 0, le(3)}, {0, 1, le(-1)}})});
    f.widenUpperBounds();
    ASSERT_EQ(f.size(), 1u);
    // x <= 3 turns into x < 4, which lets in the values between 3 and 4 but no further integer.
    EXPECT_EQ(f.front().at(1, 0), lt(4));
    EXPECT_EQ(f.front().at(2, 0), dbm::INF);  // no upper bound stays so
}

TEST(FedTransform, ExtrapolationsApplyToEveryMember)
{
    // One constant per index; entry 0 belongs to the reference clock, entry 1 is the limit 5 for
    // x.
    const int32_t max[] = {0, 5};
    fed_t f = fedOf(2, {interval(1, false, 7, false), interval(8, false, 9, false)});
    fed_t byMax = f;
    byMax.extrapolateByMax(max);
    // [8, 9] lies beyond 5: only x > 5 is left of it; [1, 7] loses its
    // upper bound. (The copy was unshared, so the order is reversed.)
    EXPECT_EQ(members(byMax), (std::vector<zone_t>{interval(5, true, -1, false), interval(1, false, -1, false)}));
    fed_t plain = f;
    plain.extrapolateMax(max);
    EXPECT_EQ(plain.size(), 2u);
    // With lower and upper constants both equal to max, the lower-upper variants have to give the
    // same federations as their max counterparts.
    const int32_t lower[] = {0, 5};
    const int32_t upper[] = {0, 5};
    fed_t lu = f;
    lu.extrapolateByLowerUpper(lower, upper);
    EXPECT_EQ(lu.compareExact(byMax), EQUAL);
    fed_t lu2 = f;
    lu2.extrapolateLowerUpper(lower, upper);
    EXPECT_EQ(lu2.compareExact(plain), EQUAL);
}

TEST(FedTransform, ExtrapolationKeepsGivenConstraints)
{
    const int32_t max[] = {0, 2};
    // The kept bound 3 lies above the constant 2, so the extrapolation alone would forget it. That
    // makes its effect visible in the expected zones.
    const difference_t keep[] = {{1, 0, le(3)}};
    struct Case {
        const char* name;
        std::vector<zone_t> from, expected;
        bool useConstraint;
    };
    // In the straddling case [2, 3] widens to x >= 2 and is cut back to [2, 3], while (3, 5]
    // widens to x > 2 and is cut back to x > 3; together they are x >= 2. In the last case both
    // members widen to x > 2, so one is left.
    const Case cases[] = {
        // Beyond the constant, but the kept constraint x > 3 survives.
        {"outside the constraint", {interval(4, false, 5, false)}, {interval(3, true, -1, false)}, true},
        {"without the constraint", {interval(4, false, 5, false)}, {interval(2, true, -1, false)}, false},
        // Split into [2, 3] and (3, 5]; after the extrapolation each piece is
        // cut back to its side, and the two touching pieces merge again.
        {"straddling", {interval(2, false, 5, false)}, {interval(2, false, -1, false)}, true},
        // Pieces that became equal are merged by the reduction.
        {"equal after extrapolation", {interval(6, false, 7, false), interval(8, false, 9, false)},
         {interval(2, true, -1, false)}, false},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        fed_t f(2);
        for (const zone_t& z : tc.from) f.uniteWithZone(z);
        // An end pointer equal to keep passes an empty constraint range, which leaves plain
        // extrapolation by max.
        f.extrapolateKeepingConstraints(keep, keep + (tc.useConstraint ? 1 : 0), max);
        EXPECT_EQ(members(f), tc.expected);
    }
}

// However many kept constraints a member lies across, one the extrapolation
// leaves as it is stays one member: its pieces would only be cut back to
// what they were, and every later operation on the state would pay for
// them (with constraints on three differences, their number is the
// product of the constraints on each).
TEST(FedTransform, ExtrapolationLeavesAMemberWithinTheBoundsWhole)
{
    const int32_t max[] = {0, 4, 4, 4};
    // Clock differences inside the cube run from -4 to 4, so each of these constraints has cube
    // points on both sides. Splitting along them without need would give many pieces.
    const difference_t keep[] = {{1, 2, le(-1)}, {1, 2, le(0)}, {1, 2, lt(2)}, {2, 3, le(-1)},
                                 {2, 3, le(1)},  {1, 3, lt(0)}, {3, 1, le(2)}};
    // The upper bounds equal the constants, and 4 is not beyond 4, so extrapolation has nothing to
    // loosen here.
    const zone_t cube = zoneOf(4, {{1, 0, le(4)}, {2, 0, le(4)}, {3, 0, le(4)}});
    fed_t f = fedOf(4, {cube});
    f.extrapolateKeepingConstraints(std::begin(keep), std::end(keep), max);
    EXPECT_EQ(members(f), std::vector<zone_t>{cube});
    // Beyond the bounds it is split and widened as before: x > 4 is
    // forgotten above, y - x < 2 is kept on both sides.
    const zone_t wide = zoneOf(4, {{1, 0, le(6)}, {2, 0, le(4)}, {3, 0, le(4)}});
    fed_t g = fedOf(4, {wide});
    g.extrapolateKeepingConstraints(std::begin(keep), std::end(keep), max);
    EXPECT_GT(g.size(), 1u);
    // Extrapolation may add valuations but must not lose any: taking the result away from the
    // original zone leaves nothing.
    EXPECT_TRUE(fedOf(4, {wide}).subtract(g).isEmpty());
}

// sideOf returns the constraint itself for a zone that lies within it, and its negation otherwise.
// Negating swaps the indices, negates the value and flips the strictness: x <= 3 becomes 0 - x <
// -3, that is x > 3.
TEST(FedTransform, SideOfAConstraint)
{
    const difference_t c{1, 0, le(3)};
    const difference_t inside = fed_t::sideOf(interval(0, false, 1, false), c);
    EXPECT_EQ(inside.i, 1u);
    EXPECT_EQ(inside.bound, le(3));
    const difference_t outside = fed_t::sideOf(interval(4, false, 5, false), c);
    EXPECT_EQ(outside.i, 0u);
    EXPECT_EQ(outside.j, 1u);
    EXPECT_EQ(outside.bound, lt(-3));
    // A zone that was only constructed, with no constraints set up, is answered with the negated
    // side.
    EXPECT_EQ(fed_t::sideOf(zone_t(2), c).bound, lt(-3));
    zone_t z = interval(0, false, 9, false);
    // Applying a side is a plain cut: [0, 9] under x > 3 becomes (3, 9].
    fed_t::applySide(z, outside);
    EXPECT_EQ(z, interval(3, true, 9, false));
}

TEST(FedTransform, LowerBoundsZone)
{
    // The table offers the strict bound x > 4. UNUSED_CLOCK offers none for y, so y's bound has to
    // come from the members.
    const int32_t bounds[] = {0, 4, dbm::UNUSED_CLOCK};
    const fed_t f = fedOf(3, {zoneOf(3, {{0, 1, le(-2)}}), zoneOf(3, {{0, 1, le(-3)}, {0, 2, le(-1)}})});
    const zone_t z = f.lowerBoundsZone(bounds);
    EXPECT_EQ(z.at(0, 1), lt(-4));  // x > 4 is tighter than every member
    EXPECT_EQ(z.at(0, 2), le(-1));  // tightest lower bound of a member
    EXPECT_EQ(z.at(1, 0), dbm::INF);
    EXPECT_EQ(f.size(), 2u);
}

TEST(FedTransform, ChangeOfClockSets)
{
    const fed_t f = fedOf(3, {zoneOf(3, {{1, 0, le(3)}, {2, 0, le(5)}})});
    // Bit 0 stands for the reference clock, bit 1 for x and bit 2 for y, so 0x3 drops y and 0x1
    // drops both clocks.
    const uint32_t both = 0x7;
    const uint32_t onlyX = 0x3;
    const uint32_t none = 0x1;
    // One entry per bit position of the single word. The call writes the new index of a kept clock
    // at its old position.
    uint32_t table[32] = {};

    fed_t same = f;
    same.changeClocksByBits(&both, &both, 1, table);
    // Equal clock sets change nothing, so the copy must go on sharing its header.
    EXPECT_EQ(same.header(), f.header());

    fed_t fewer = f;
    fewer.changeClocksByBits(&both, &onlyX, 1, table);
    EXPECT_EQ(fewer.dimension(), 2u);
    EXPECT_EQ(members(fewer), std::vector<zone_t>{interval(0, false, 3, false)});
    EXPECT_EQ(table[1], 1u);

    fed_t single = f;
    single.changeClocksByBits(&both, &none, 1, table);
    EXPECT_EQ(single.dimension(), 1u);
    ASSERT_EQ(single.size(), 1u);
    EXPECT_TRUE(single.front().sameRepresentation(zone_t::dimensionOne()));
    EXPECT_EQ(table[0], 0u);

    // With no member to convert, the dimension still has to follow the new clock set.
    fed_t empty(3);
    empty.changeClocksByBits(&both, &onlyX, 1, table);
    EXPECT_EQ(empty.dimension(), 2u);

    // The map goes from new index to old index: new clock 1 takes over old clock 2 with its bound
    // 5, and -1 makes clock 2 a new one without constraints. The bound x <= 3 disappears because
    // old clock 1 is not named.
    const int32_t map[] = {0, 2, -1};
    fed_t moved = f;
    moved.changeClocks(3, map);
    EXPECT_EQ(members(moved), std::vector<zone_t>{zoneOf(3, {{1, 0, le(5)}})});
}

TEST(FedTransform, PointQueries)
{
    // The first member is the square up to 2, the second is x > 4 with y free. The point (3, 0)
    // falls between them, and x = 4 lies just on the strict bound, so it is not contained.
    const fed_t f = fedOf(3, {zoneOf(3, {{1, 0, le(2)}, {2, 0, le(2)}}), zoneOf(3, {{0, 1, lt(-4)}})});
    const int32_t inFirst[] = {0, 1, 2};
    const int32_t outside[] = {0, 3, 0};
    EXPECT_TRUE(f.containsIntPoint(inFirst, 3));
    EXPECT_FALSE(f.containsIntPoint(outside, 3));
    const double real[] = {0, 4.5, 100};
    const double edge[] = {0, 4, 0};
    EXPECT_TRUE(f.containsRealPoint(real, 3));
    EXPECT_FALSE(f.containsRealPoint(edge, 3));
    // One member that intersects the constraint is enough: the first contains x = 0. The next two
    // checks show the strictness counts, since [3, 4] touches x <= 3 at 3 but misses x < 3.
    EXPECT_TRUE(f.meetsConstraint(1, 0, le(0)));
    EXPECT_FALSE(fedOf(2, {interval(3, false, 4, false)}).meetsConstraint(1, 0, lt(3)));
    EXPECT_TRUE(fedOf(2, {interval(3, false, 4, false)}).meetsConstraint(1, 0, le(3)));
}

// For a start value x, lo and hi are the smallest and largest delay that lead into the federation.
// From 2, the zone [4, 5] gives 2 and 3.
TEST(FedTransform, DelayInterval)
{
    struct Case {
        const char* name;
        fed_t f;
        double x;
        bool result;
        double lo, hi;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // A strict bound has no largest delay, so the expected hi stays one step below it. At distance
    // 1e-12, six divisions of 2e-6 by 10 give 2e-12, still too much, and the seventh gives 2e-13.
    // The divisions are written out because dividing once by 1e7 could round differently and hi is
    // compared exactly.
    const Case cases[] = {
        {"strict upper bound", fedOf(2, {interval(0, false, 5, true)}), 2, true, 0, base::nextBelow(3, 2e-6)},
        // Closer to a strict bound than the first step: a ten times smaller
        // step keeps the delay non-negative.
        {"strict bound within one step", fedOf(2, {interval(0, false, 5, true)}), 5 - 1e-6, true, 0,
         base::nextBelow(5 - (5 - 1e-6), 2e-6 / 10)},
        {"strict bound within seven steps", fedOf(2, {interval(0, false, 5, true)}), 5 - 1e-12, true, 0,
         base::nextBelow(5 - (5 - 1e-12), 2e-6 / 10 / 10 / 10 / 10 / 10 / 10 / 10)},
        {"non-strict upper bound", fedOf(2, {interval(0, false, 5, false)}), 2, true, 0, 3},
        {"enter later", fedOf(2, {interval(4, false, 5, false)}), 2, true, 2, 3},
        {"chained members", fedOf(2, {interval(0, false, 3, false), interval(3, false, 6, false)}), 1, true, 0,
         5},
        {"unbounded", fedOf(2, {interval(1, false, -1, false)}), 2, true, 0, inf},
        {"already past", fedOf(2, {interval(0, false, 1, false)}), 2, false, inf, 0},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        const double x[] = {0, tc.x};
        // No case expects -1, so an output left unwritten shows up, also in the case that returns
        // false.
        double lo = -1, hi = -1;
        EXPECT_EQ(tc.f.delayInterval(x, 2, &lo, &hi), tc.result);
        EXPECT_EQ(lo, tc.lo);
        EXPECT_EQ(hi, tc.hi);
    }
}

// The extra outputs give the exact bounds and their strictness, where lo and hi are representable
// delays inside them. From x = 1 the zone (4, 6) is entered after more than 3 and left before 5.
TEST(FedTransform, DelayIntervalBoundOutputs)
{
    const fed_t f = fedOf(2, {interval(4, true, 6, true)});
    const double x[] = {0, 1};
    double lo, hi, bound, outBound;
    bool strict, outStrict;
    ASSERT_TRUE(f.delayInterval(x, 2, &lo, &hi, &bound, &strict, &outBound, &outStrict));
    EXPECT_TRUE(strict);
    EXPECT_EQ(bound, 3.0);
    EXPECT_GT(lo, 3.0);
    // hi stays one step of 2e-6 below the strict bound; the tolerance is far smaller than that
    // step, so a missing step would fail.
    EXPECT_NEAR(hi, 5.0 - 2e-6, 1e-9);
    EXPECT_LT(hi, 5.0);
    EXPECT_EQ(outBound, 5.0);
    EXPECT_TRUE(outStrict);
}

TEST(FedTransform, DelayBoundsAndPastDelay)
{
    // The nearer member comes second, so a search that stops at the first reachable one would
    // return 6 instead of 3.
    const fed_t f = fedOf(2, {interval(7, false, 8, false), interval(4, false, 5, false)});
    const double x[] = {0, 1};
    double d;
    EXPECT_TRUE(f.delayBoundsFromPoint(x, 2, &d));
    EXPECT_EQ(d, 3.0);
    EXPECT_FALSE(fed_t(2).delayBoundsFromPoint(x, 2, &d));
    // Dimension 1 has no clock besides the reference, so the origin is reached with a delay of 0.
    fed_t one(1);
    one.setOrigin();
    const double origin[] = {0};
    EXPECT_TRUE(one.delayBoundsFromPoint(origin, 1, &d));
    EXPECT_EQ(d, 0.0);

    const double y[] = {0, 7.5};
    EXPECT_TRUE(f.maxPastDelayFromPoint(y, 2, &d, 100));
    EXPECT_EQ(d, 3.5);  // back into [4, 5]
    // The last argument caps the answer: 3.5 exceeds the limit 1, so 1 is returned. The capped
    // delay leads to 6.5, which is in neither member, so it need not land in the federation.
    EXPECT_TRUE(f.maxPastDelayFromPoint(y, 2, &d, 1));
    EXPECT_EQ(d, 1.0);
    EXPECT_FALSE(fed_t(2).maxPastDelayFromPoint(y, 2, &d, 100));
}

TEST(FedTransform, PickValuation)
{
    const fed_t f = fedOf(2, {interval(1, true, 2, false), interval(5, false, 6, false)});
    double v[2];
    f.pickValuation(v);
    // The lower bound 1 is strict and cannot be picked itself; the upper bound 2 can.
    EXPECT_EQ(v[1], 2.0);  // from the first member
    try {
        fed_t(2).pickValuation(v);
        // FAIL() returns from the test instead of throwing, so the handler below does not swallow
        // it.
        FAIL() << "no exception";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "No clock valuation for empty federations");
    }
}

}  // namespace
