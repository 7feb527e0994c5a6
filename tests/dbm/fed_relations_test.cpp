// Member-wise relations, union, intersection, hull and reduction.
#include <gtest/gtest.h>

#include <climits>

#include "dbm/fed.h"
#include "tests/dbm/fed_test_support.h"

using namespace fedtest;
using dbm::DIFFERENT;
using dbm::EQUAL;
using dbm::SUBSET;
using dbm::SUPERSET;

namespace {

// Over two clocks: A and B are the two halves of C at x = 2.
const zone_t& partA()
{
    // A function-local static is built once, on the first call, so the returned reference stays
    // valid for every test that copies it.
    static const zone_t z = zoneOf(3, {{1, 0, le(2)}, {2, 0, le(4)}});
    return z;
}
const zone_t& partB()
{
    // An entry {i, j, bound} limits clock i minus clock j, with index 0 as the zero reference, so
    // {0, 1, le(-2)} reads 0 - x <= -2, or x >= 2. The edge x = 2 belongs to both halves, so their
    // union has no gap there.
    static const zone_t z = zoneOf(3, {{0, 1, le(-2)}, {1, 0, le(4)}, {2, 0, le(4)}});
    return z;
}
const zone_t& whole()
{
    static const zone_t z = zoneOf(3, {{1, 0, le(4)}, {2, 0, le(4)}});
    return z;
}

TEST(FedRelations, MemberwiseAndExactComparison)
{
    const fed_t empty(3);
    const fed_t ab = fedOf(3, {partA(), partB()});
    const fed_t c = fedOf(3, {whole()});
    const fed_t cc = fedOf(3, {whole(), partA()});
    // The column members holds the answer from comparing zones one against another; exact holds
    // the answer for the sets of points the federations cover. They part ways when several members
    // together cover what no single one does.
    struct Case {
        const char* name;
        fed_t x, y;
        dbm::relation_t members, exact;
    };
    // A and B each fit inside C but C fits inside neither, so the member-wise answer is SUBSET
    // while the exact one is EQUAL. In the last row A and B share the edge x = 2, yet neither
    // includes the other, hence DIFFERENT in both columns.
    const Case cases[] = {
        {"same header, empty", empty, empty, EQUAL, EQUAL},
        {"empty against non-empty", empty, ab, SUBSET, SUBSET},
        {"non-empty against empty", ab, fed_t(3), SUPERSET, SUPERSET},
        {"different dimensions", ab, fedOf(2, {interval(0, false, 1, false)}), DIFFERENT, DIFFERENT},
        {"parts against their convex union", ab, c, SUBSET, EQUAL},
        {"convex union against its parts", c, ab, SUPERSET, EQUAL},
        {"one member equal", fedOf(3, {whole()}), c, EQUAL, EQUAL},
        {"covered member on both sides", cc, c, EQUAL, EQUAL},
        {"pairwise, both ways", ab, fedOf(3, {partB(), partA()}), EQUAL, EQUAL},
        {"pairwise, disjoint", fedOf(3, {partA(), partA()}), fedOf(3, {partB(), partB()}), DIFFERENT,
         DIFFERENT},
    };
    for (const Case& tc : cases) {
        // All rows run through the same two expectations, so the trace is what tells which row
        // failed.
        SCOPED_TRACE(tc.name);
        EXPECT_EQ(tc.x.compareMembers(tc.y), tc.members);
        EXPECT_EQ(tc.x.compareExact(tc.y), tc.exact);
    }
}

TEST(FedRelations, CompareWithZonesAndMatrices)
{
    const fed_t ab = fedOf(3, {partA(), partB()});
    EXPECT_EQ(ab.compareZone(whole()), SUBSET);
    // A zone built from a dimension alone is empty, so any non-empty federation is a strict
    // superset of it.
    EXPECT_EQ(ab.compareZone(zone_t(3)), SUPERSET);
    EXPECT_EQ(fed_t(3).compareZone(zone_t(3)), EQUAL);
    EXPECT_EQ(fed_t(3).compareZone(partA()), SUBSET);
    // The dimension mismatch decides before emptiness does: the same empty zone in dimension 3
    // gives SUPERSET above.
    EXPECT_EQ(ab.compareZone(zone_t(2)), DIFFERENT);
    EXPECT_EQ(ab.compareZone(partA()), SUPERSET);
    // The dimension passed with the raw matrix is what gets compared, so 2 against 3 is DIFFERENT
    // even though the matrix itself was built for dimension 3.
    EXPECT_EQ(ab.compareMatrixOfDim(whole().matrix(), 2), DIFFERENT);
    EXPECT_EQ(fed_t(3).compareMatrixOfDim(whole().matrix(), 3), SUBSET);
    // The member-wise call above answers SUBSET for this same zone; only the exact form sees that
    // A and B together fill it.
    EXPECT_EQ(ab.compareZoneExact(whole()), EQUAL);
    EXPECT_EQ(ab.compareMatrixExact(whole().matrix(), 3), EQUAL);
    EXPECT_TRUE(ab.includedInZone(whole()));
    EXPECT_FALSE(ab.includedInZone(partA()));
    EXPECT_TRUE(fed_t(3).includedInZone(zone_t(3)));
    EXPECT_FALSE(ab.containsZone(whole()));  // no single member contains it
    EXPECT_TRUE(ab.containsZone(partA()));
    EXPECT_TRUE(ab.containsZone(zone_t(3)));
    // A reaches x = 2 and B starts there, so neither lies within x <= 1, although A overlaps it.
    EXPECT_TRUE(ab.noMemberIncludedIn(zoneOf(3, {{1, 0, le(1)}}).matrix(), 3));
    EXPECT_FALSE(ab.noMemberIncludedIn(whole().matrix(), 3));
}

TEST(FedRelations, Overlaps)
{
    const fed_t a = fedOf(2, {interval(0, false, 1, false)});
    const fed_t b = fedOf(2, {interval(1, false, 2, false)});
    const fed_t c = fedOf(2, {interval(1, true, 2, false)});
    EXPECT_TRUE(a.overlaps(a));
    // Two separate empty federations here, then one object against itself below: a shortcut for
    // identical operands still has to answer false when there are no members.
    EXPECT_FALSE(fed_t(2).overlaps(fed_t(2)));
    const fed_t e(2);
    EXPECT_FALSE(e.overlaps(e));
    EXPECT_TRUE(a.overlaps(b));   // they share x = 1
    EXPECT_FALSE(a.overlaps(c));  // (1, 2] misses 1
    EXPECT_FALSE(a.overlaps(e));
    EXPECT_TRUE(a.overlapsZone(interval(1, false, 3, false)));
    EXPECT_FALSE(a.overlapsZone(zone_t(2)));
}

TEST(FedRelations, SatisfiesAConstraintInSomeMember)
{
    // 1 <= x < 3 or x = 5.
    const fed_t f = fedOf(2, {interval(1, false, 3, true), interval(5, false, 5, false)});
    // Each row asks whether some member has a point with clock i minus clock j within bound. A
    // lower bound is therefore written with i = 0 and a negated value: x >= 5 becomes {0, 1,
    // le(-5)}.
    struct Case { uint32_t i, j; entry_t bound; bool expected; };
    const Case cases[] = {
        {1, 0, le(1), true},   // x <= 1 meets the first member at x = 1
        {1, 0, lt(1), false},  // x < 1 meets neither
        {0, 1, le(-5), true},  // x >= 5 meets the point
        {0, 1, lt(-5), false}, // x > 5 meets neither
        {0, 1, lt(-3), true},  // x > 3 only through the second member
        {1, 0, le(4), true},   // implied by the first member
        {1, 0, dbm::INF, true},
        {1, 1, le(0), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(f.meetsConstraint(c.i, c.j, c.bound), c.expected) << c.i << "-" << c.j << " " << c.bound;
    // With no members there is no point to satisfy anything, so even the unlimited bound fails.
    EXPECT_FALSE(fed_t(2).meetsConstraint(1, 0, dbm::INF));
    fed_t copy = f;
    // The question must not cut or drop members: the point x = 5 violates x <= 1, yet both members
    // are still there afterwards.
    EXPECT_TRUE(copy.meetsConstraint(1, 0, le(1)));
    EXPECT_EQ(copy.size(), 2u);
}

TEST(FedRelations, MemberPredicatesAndExtremes)
{
    // The arguments are lower value, lower strict, upper value, upper strict, and an upper value
    // of -1 means no upper bound. So the three zones are [1, 3), [2, infinity) and the single
    // point 5.
    const zone_t bounded = interval(1, false, 3, true);
    const zone_t open = interval(2, false, -1, false);
    const zone_t point = interval(5, false, 5, false);
    const fed_t f = fedOf(2, {bounded, point});
    const fed_t g = fedOf(2, {bounded, open});
    const fed_t e(2);

    EXPECT_FALSE(f.hasUnboundedMember());
    EXPECT_TRUE(g.hasUnboundedMember());
    EXPECT_FALSE(e.hasUnboundedMember());
    EXPECT_EQ(f.largestUpperEntry(1), le(5));
    EXPECT_EQ(g.largestUpperEntry(1), dbm::INF);
    // INT32_MIN is the neutral start of a maximum, so an empty federation never wins against a
    // real entry.
    EXPECT_EQ(e.largestUpperEntry(1), INT32_MIN);
    EXPECT_EQ(f.largestEntry(1), le(-1));  // loosest lower bound: x >= 1
    // The larger upper entry is le(5), from the point. It exceeds le(4) but not le(5), so an equal
    // entry does not count as exceeding.
    EXPECT_TRUE(f.exceedsEntry(1, 0, le(4)));
    EXPECT_FALSE(f.exceedsEntry(1, 0, le(5)));
    // One member that leaves x free is enough: [1, 3) does, while the point alone fixes x at 5.
    EXPECT_TRUE(f.anyNoClockFixed());
    EXPECT_FALSE(fedOf(2, {point}).anyNoClockFixed());
    EXPECT_FALSE(f.anyLowerBoundsZero());
    EXPECT_TRUE(fedOf(2, {interval(0, false, 1, false)}).anyLowerBoundsZero());
    EXPECT_TRUE(f.hasMemberEqualTo(point.matrix(), 2));
    EXPECT_FALSE(f.hasMemberEqualTo(open.matrix(), 2));
    EXPECT_TRUE(f.hasMember(interval(5, false, 5, false)));
    // An empty zone of the right dimension counts as a member even though none is stored, as the
    // hasEmptyMember check below shows. A wrong dimension gives false even for an empty zone.
    EXPECT_TRUE(f.hasMember(zone_t(2)));
    EXPECT_FALSE(f.hasMember(zone_t(3)));
    EXPECT_FALSE(f.hasEmptyMember());
    // The point 5 lies above an upper bound of 4, but not above a bound of 5, which it merely
    // reaches.
    EXPECT_TRUE(f.hasMemberAboveUpperBounds(interval(0, false, 4, false).matrix(), 2));
    EXPECT_FALSE(f.hasMemberAboveUpperBounds(interval(0, false, 5, false).matrix(), 2));
    // The conditional picks the larger of the two members' values, so the federation's answer is
    // expected to be the maximum over its members.
    EXPECT_EQ(f.maxRowDifference(1), bounded.maxRowDifference(1) > point.maxRowDifference(1)
                                         ? bounded.maxRowDifference(1)
                                         : point.maxRowDifference(1));
    EXPECT_EQ(e.maxRowDifference(1), 0x3fffffff);
}

TEST(FedRelations, PrepareAddReplacesEqualAndDropsCoveredMembers)
{
    const zone_t small = interval(1, false, 2, false);
    const zone_t big = interval(0, false, 5, false);
    const zone_t other = interval(7, false, 8, false);

    fed_t f = fedOf(2, {small, other});
    // True tells the caller to go on and add the zone. The call itself only clears the way: the
    // equal member is gone afterwards and nothing has been put in its place.
    EXPECT_TRUE(f.prepareAdd(interval(1, false, 2, false).matrix(), 2));
    EXPECT_EQ(members(f), std::vector<zone_t>{other});

    // Inside a member: not added, and members the new zone covers go anyway.
    fed_t g = fedOf(2, {big, interval(1, false, 1, false), other});
    // False does not mean unchanged: [1, 2] lies in [0, 5] and need not be added, yet the member
    // [1, 1], which it covers, is still dropped.
    EXPECT_FALSE(g.prepareAdd(small.matrix(), 2));
    EXPECT_EQ(members(g), (std::vector<zone_t>{big, other}));
}

TEST(FedRelations, UnionKeepsNoCoveredMember)
{
    const zone_t small = interval(1, false, 2, false);
    const zone_t big = interval(0, false, 5, false);
    const zone_t other = interval(7, false, 8, false);

    fed_t f = fedOf(2, {small, other});
    f.uniteWithZone(big);
    // Adding [0, 5] removes the covered [1, 2]. The next two calls add nothing, one zone being
    // covered already and the other empty.
    EXPECT_EQ(members(f), (std::vector<zone_t>{big, other}));
    f.uniteWithZone(small);
    EXPECT_EQ(f.size(), 2u);
    f.uniteWithZone(zone_t(2));
    EXPECT_EQ(f.size(), 2u);
    f.uniteWithMatrix(interval(10, false, 11, false).matrix());
    EXPECT_EQ(f.size(), 3u);
    EXPECT_EQ(f.front(), interval(10, false, 11, false));

    fed_t g = fedOf(2, {small});
    // The incoming members arrive together, and [0, 5] must still evict [1, 2], which was in g
    // beforehand.
    g.uniteWith(fedOf(2, {other, big}));
    EXPECT_EQ(members(g), (std::vector<zone_t>{big, other}));
}

TEST(FedRelations, UnionWithEmptySharesTheOtherHeader)
{
    const fed_t other = fedOf(2, {interval(0, false, 1, false)});
    fed_t f(2);
    f.uniteWith(other);
    // An empty target has nothing to merge, so it can take over the other federation's header
    // instead of copying members.
    EXPECT_EQ(f.header(), other.header());
    // Writing to f must first detach it from the shared header; otherwise other would gain the new
    // member too.
    f.uniteWithZone(interval(3, false, 4, false));
    EXPECT_NE(f.header(), other.header());
    EXPECT_EQ(other.size(), 1u);
    EXPECT_EQ(f.size(), 2u);
}

TEST(FedRelations, UniteAndTakeDropsIncludedMembersOfBoth)
{
    const zone_t a = interval(0, false, 2, false);
    const zone_t aInner = interval(1, false, 2, false);
    const zone_t b = interval(4, false, 6, false);
    const zone_t bInner = interval(5, false, 5, false);
    fed_t f = fedOf(2, {a, bInner});
    fed_t g = fedOf(2, {aInner, b});
    // Inclusion is checked in both directions: a in f covers aInner from g, and b from g covers
    // bInner in f. The argument is left empty, so callers cannot go on using its old members.
    f.uniteAndTake(g);
    EXPECT_TRUE(g.isEmpty());
    EXPECT_EQ(members(f), (std::vector<zone_t>{a, b}));
}

TEST(FedRelations, UniteWithStrictKeepsEachMemberAndItsStrictVersion)
{
    fed_t f = fedOf(2, {interval(1, false, 2, false)});
    // The strict version lies inside the original, yet both stay, so this call does not drop
    // covered members the way uniteWithZone does.
    f.uniteWithStrict();
    ASSERT_EQ(f.size(), 2u);
    zone_t strict = interval(1, false, 2, false);
    strict.makeStrict();
    EXPECT_TRUE(f.hasMember(strict));
    EXPECT_TRUE(f.hasMember(interval(1, false, 2, false)));
}

TEST(FedRelations, IntersectZoneKeepsTheZoneOnceForSharedContainers)
{
    const zone_t z = interval(2, false, 3, false);
    // Shared blocks: both members strictly contain z and are replaced by it once.
    const zone_t c1 = interval(0, false, 5, false);
    const zone_t c2 = interval(1, false, 6, false);
    fed_t f = fedOf(2, {c1, c2});
    // This static form works on the header directly. Here f is its only owner, so no other
    // federation sees the change.
    fed_t::intersectZone(f.header(), z, 2);
    ASSERT_EQ(f.size(), 1u);
    // The surviving member shares z's representation instead of being an equal copy. The locals c1
    // and c2 keep the old blocks shared, which rules out cutting them in place.
    EXPECT_TRUE(f.front().sameRepresentation(z));

    // Private blocks: both are cut in place to equal copies; the reduction
    // that follows leaves one.
    fed_t g = fedOf(2, {zone_t(c1.matrix(), 2), zone_t(c2.matrix(), 2)});
    fed_t::intersectZone(g.header(), z, 2);
    // Cutting [0, 5] and [1, 6] to [2, 3] gives two equal members, and this form does not look for
    // duplicates.
    EXPECT_EQ(g.size(), 2u);
    g.intersectZoneReduced(z);
    EXPECT_EQ(g.size(), 1u);
    EXPECT_EQ(g.front(), z);
}

TEST(FedRelations, IntersectWith)
{
    const fed_t f = fedOf(2, {interval(0, false, 2, false), interval(4, false, 6, false)});
    const fed_t g = fedOf(2, {interval(1, false, 5, false)});
    fed_t r = f;
    r.intersectWith(g);
    // Each member is cut by [1, 5]: [0, 2] becomes [1, 2] and [4, 6] becomes [4, 5]. The exact
    // comparison accepts any split into members that covers the same points.
    EXPECT_EQ(r.compareExact(fedOf(2, {interval(1, false, 2, false), interval(4, false, 5, false)})), EQUAL);
    fed_t s = f;
    s.intersectWith(fed_t(2));
    EXPECT_TRUE(s.isEmpty());
    EXPECT_EQ(s.dimension(), 2u);
    fed_t t = f;
    // Intersecting with itself changes nothing, so t must keep sharing f's header and not detach.
    t.intersectWith(t);
    EXPECT_EQ(t.header(), f.header());
}

TEST(FedRelations, ConvexHull)
{
    const zone_t a = interval(0, false, 1, false);
    const zone_t b = interval(4, false, 5, false);
    fed_t f = fedOf(2, {a, b});
    f.hullAll();
    ASSERT_EQ(f.size(), 1u);
    // The hull is one zone, so it also fills the gap between 1 and 4.
    EXPECT_EQ(f.front(), interval(0, false, 5, false));

    fed_t g = fedOf(2, {a});
    // Every member on both sides enters a single hull. The closed lower end comes from [0, 1] and
    // the open upper end from (7, 8), giving [0, 8).
    g.hullWith(fedOf(2, {b, interval(7, true, 8, true)}));
    EXPECT_EQ(members(g), std::vector<zone_t>{interval(0, false, 8, true)});

    fed_t h(2);
    // The hull of nothing and b is b itself; an empty federation must not pull the result down to
    // zero.
    h.hullWithZone(b);
    EXPECT_EQ(members(h), std::vector<zone_t>{b});
    h.hullWithMatrix(a.matrix());
    EXPECT_EQ(members(h), std::vector<zone_t>{interval(0, false, 5, false)});
}

TEST(FedRelations, BoundedAndUnboundedSelections)
{
    const zone_t bounded = interval(1, false, 2, false);
    const zone_t open = interval(3, false, -1, false);
    const fed_t f = fedOf(2, {bounded, open});
    EXPECT_EQ(members(f.boundedMembers()), std::vector<zone_t>{bounded});
    EXPECT_EQ(members(f.unboundedMembers()), std::vector<zone_t>{open});
    // Both selections return new federations, and the source keeps its two members.
    EXPECT_EQ(f.size(), 2u);
}

TEST(FedRelations, Removals)
{
    const zone_t a = interval(0, false, 2, false);
    const zone_t aInner = interval(1, false, 2, false);
    const zone_t b = interval(4, false, 6, false);

    fed_t f = fedOf(2, {a, b, aInner});
    // [0, 3] contains both [0, 2] and [1, 2], while [4, 6] lies outside and stays.
    f.removeMembersIncludedIn(fedOf(2, {interval(0, false, 3, false)}));
    EXPECT_EQ(members(f), std::vector<zone_t>{b});
    fed_t same = f;
    // The argument is the object being changed. Every member includes itself, so all go, and the
    // result must not depend on members already removed during the walk.
    same.removeMembersIncludedIn(same);
    EXPECT_TRUE(same.isEmpty());

    // The list holds a strict inclusion and an equal pair. Of the two copies of [4, 6] exactly one
    // must survive, though each is included in the other.
    fed_t g = fedOf(2, {aInner, b, a, interval(4, false, 6, false)});
    fed_t::removeIncludedWithin(g.header(), 2);
    EXPECT_EQ(members(g), (std::vector<zone_t>{b, a}));
}

TEST(FedRelations, ReduceMergesTouchingMembersOnly)
{
    struct Case {
        const char* name;
        zone_t x, y;
        std::vector<zone_t> expected;
    };
    // Two members may merge only if their hull adds no point. [0, 1) and [1, 2] give [0, 2]
    // exactly; with (1, 2] the hull would add x = 1; and [0, 1] with [2, 3] would add the values
    // between 1 and 2, since clocks are real-valued.
    const Case cases[] = {
        {"touching at a closed end", interval(0, false, 1, true), interval(1, false, 2, false),
         {interval(0, false, 2, false)}},
        {"the point between is missing", interval(0, false, 1, true), interval(1, true, 2, false),
         {interval(0, false, 1, true), interval(1, true, 2, false)}},
        {"gap", interval(0, false, 1, false), interval(2, false, 3, false),
         {interval(0, false, 1, false), interval(2, false, 3, false)}},
        {"inclusion, later removed", interval(0, false, 3, false), interval(1, false, 2, false),
         {interval(0, false, 3, false)}},
        {"inclusion, earlier removed", interval(1, false, 2, false), interval(0, false, 3, false),
         {interval(0, false, 3, false)}},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        fed_t f = fedOf(2, {tc.x, tc.y});
        f.reduce();
        EXPECT_EQ(members(f), tc.expected);
    }
}

TEST(FedRelations, ReduceFromAStartIndexLeavesTheFirstMembersAlone)
{
    const zone_t big = interval(0, false, 5, false);
    const zone_t small = interval(1, false, 2, false);
    fed_t f = fedOf(2, {big, small, interval(8, false, 9, false)});
    // The last argument is the index of the first member to reduce. Starting at 2 keeps [1, 2] at
    // index 1, although [0, 5] covers it.
    fed_t::reduce(f.header(), 2, 2);
    EXPECT_EQ(f.size(), 3u);
    // Starting at 1 makes [1, 2] a candidate, and it goes because of [0, 5] at index 0. Members
    // before the start are thus kept but still used to cover later ones.
    fed_t::reduce(f.header(), 2, 1);
    EXPECT_EQ(f.size(), 2u);
}

TEST(FedRelations, ReduceMergesDiagonalHalvesOfASquare)
{
    // x <= y and x >= y inside the unit square: their hull adds nothing.
    const zone_t lower = zoneOf(3, {{1, 0, le(1)}, {2, 0, le(1)}, {1, 2, le(0)}});
    const zone_t upper = zoneOf(3, {{1, 0, le(1)}, {2, 0, le(1)}, {2, 1, le(0)}});
    fed_t f = fedOf(3, {lower, upper});
    f.reduce();
    EXPECT_EQ(members(f), std::vector<zone_t>{zoneOf(3, {{1, 0, le(1)}, {2, 0, le(1)}})});

    // Three pieces whose pairwise hulls add points: only the wider modes,
    // which consult the other members, merge them.
    const zone_t left = zoneOf(3, {{1, 0, le(1)}, {2, 0, le(2)}});
    const zone_t right = zoneOf(3, {{0, 1, le(-1)}, {1, 0, le(2)}, {2, 0, le(1)}});
    const zone_t corner = zoneOf(3, {{0, 1, le(-1)}, {1, 0, le(2)}, {0, 2, le(-1)}, {2, 0, le(2)}});
    // With clocks starting at zero, left is [0, 1] by [0, 2], right is [1, 2] by [0, 1] and corner
    // is [1, 2] by [1, 2]. Together they fill the square with side 2.
    fed_t g = fedOf(3, {left, right, corner});
    const fed_t before = g;
    // The copy in before shares g's header, and the static call below edits that header directly.
    // Without detaching first, before would change as well and the final comparison would prove
    // nothing.
    g.unshare();
    fed_t::reduceByHull(g.header(), 3, 0, 2);
    // Only some merging is required, not a particular result; the exact comparison then checks
    // that no point was gained or lost.
    EXPECT_LT(g.size(), 3u);
    EXPECT_EQ(g.compareExact(before), EQUAL);
}

TEST(FedRelations, RemoveRedundantMembersKeepsTheConvexUnion)
{
    fed_t f = fedOf(3, {partA(), partB(), whole()});
    fed_t::removeRedundantMembers(f);
    EXPECT_EQ(members(f), std::vector<zone_t>{whole()});

    // A member covered only by two others goes; the others stay.
    fed_t g = fedOf(2, {interval(1, false, 3, false), interval(0, false, 2, false), interval(2, false, 4, false)});
    // [1, 3] fits in neither neighbour, but [0, 2] and [2, 4] meet at 2 and cover it together.
    // Each of those has points of its own, below 1 and above 3, so neither can go.
    fed_t::removeRedundantMembers(g);
    EXPECT_EQ(members(g), (std::vector<zone_t>{interval(0, false, 2, false), interval(2, false, 4, false)}));
}

TEST(FedRelations, ZoneOperationsThatTakeAFederation)
{
    const fed_t f = fedOf(2, {interval(0, false, 1, false), interval(4, false, 5, false)});
    EXPECT_TRUE(interval(1, false, 2, false).overlapsFederation(f));
    // [2, 3] lies wholly in the gap between the members, so it touches neither.
    EXPECT_FALSE(interval(2, false, 3, false).overlapsFederation(f));
    EXPECT_FALSE(zone_t(2).overlapsFederation(f));
    zone_t h = interval(2, false, 3, false);
    // The zone itself is widened and the federation is only read: [2, 3] grows to 0 on one side
    // and 5 on the other.
    h.hullWithFederation(f);
    EXPECT_EQ(h, interval(0, false, 5, false));
    EXPECT_TRUE(interval(0, false, 1, false).includedInFederation(f));
    // The part of [0, 2] above 1 falls in the gap, so overlapping a member is not enough for
    // inclusion.
    EXPECT_FALSE(interval(0, false, 2, false).includedInFederation(f));
    // The empty zone is included even in an empty federation, while a zone with points never is.
    EXPECT_TRUE(zone_t(2).includedInFederation(fed_t(2)));
    EXPECT_FALSE(interval(0, false, 1, false).includedInFederation(fed_t(2)));
}

}  // namespace
