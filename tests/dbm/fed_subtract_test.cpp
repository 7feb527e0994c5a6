// Subtraction, exact inclusion and the operations built on them.
#include <gtest/gtest.h>

#include "dbm/fed.h"
#include "tests/dbm/fed_test_support.h"

using namespace fedtest;
using dbm::EQUAL;

namespace {

TEST(FedSubtract, IntervalMinusInnerIntervalGivesTwoPiecesInSplitOrder)
{
    // The upper constraint x <= 5 scores best, so (5, 10] is split off first
    // and [0, 3) stays in the member's own node, in front.
    fed_t f = fedOf(2, {interval(0, false, 10, false)});
    // Both limits of the removed zone are closed, so the points 3 and 5 go with it and the
    // remaining pieces get strict bounds there: x < 3 below and x > 5 above.
    f.subtractZone(interval(3, false, 5, false));
    EXPECT_EQ(members(f), (std::vector<zone_t>{interval(0, false, 3, true), interval(5, true, 10, false)}));
}

TEST(FedSubtract, SpecialCases)
{
    const zone_t z = interval(2, false, 6, false);
    struct Case {
        const char* name;
        fed_t from;
        zone_t minus;
        std::vector<zone_t> expected;
    };
    zone_t all(2);
    all.setUnconstrained();
    // An empty expected list means that nothing is left. In the last case [2, 6] minus [4, 9], the
    // bound x <= 9 cuts nothing off, so x >= 4 alone splits the zone and [2, 4) remains.
    const Case cases[] = {
        {"minus every valuation", fedOf(2, {z, interval(8, false, 9, false)}), all, {}},
        {"minus itself", fedOf(2, {z}), z, {}},
        {"minus a disjoint zone", fedOf(2, {z}), interval(7, false, 8, false), {z}},
        {"minus an empty zone", fedOf(2, {z}), zone_t(2), {z}},
        {"cut at one end", fedOf(2, {z}), interval(4, false, 9, false), {interval(2, false, 4, true)}},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        fed_t f = tc.from;
        f.subtractZone(tc.minus);
        EXPECT_EQ(members(f), tc.expected);
        // The dimension must survive even when the last member is gone, since an empty federation
        // has no zone left to read it from.
        EXPECT_EQ(f.dimension(), 2u);
    }
}

TEST(FedSubtract, ZoneMinusItselfSplitsNothing)
{
    const zone_t z = zoneOf(3, {{1, 0, le(3)}, {2, 1, lt(1)}});
    dbm::fed_node_t* node = fed_t::allocateNode(nullptr);
    node->zone = z;
    // With one bit for each of the 3x3 matrix entries, 9 bits are needed and one 32-bit word is
    // enough. A larger dimension may need a longer array.
    uint32_t bits[1] = {0};
    // The inner call runs first: it marks the needed constraints in bits and returns their number.
    // The outer call then works on the same bits and returns the count that goes with them, so
    // bits and count must be passed on together.
    const uint32_t count = dbm_dropImpliedLowerBounds(z.matrix(), 3, bits,
                                                     dbm_findNeededConstraints(z.matrix(), 3, bits));
    // The node is handed over here and the test does not free it. Since zone and subtrahend are
    // equal, no constraint leaves a piece outside, and the result is a null list with count 0.
    const dbm::fed_nodes_t pieces = fed_t::subtractFromNode(node, z.matrix(), 3, bits, count);
    EXPECT_EQ(pieces.count, 0u);
    EXPECT_EQ(pieces.list, nullptr);
}

TEST(FedSubtract, DisjointSubtractionMovesMembersWithoutCopying)
{
    const zone_t a = interval(0, false, 1, false);
    const zone_t b = interval(3, false, 4, false);
    fed_t f = fedOf(2, {a, b});
    f.subtractZone(interval(6, false, 7, false));
    ASSERT_EQ(f.size(), 2u);
    EXPECT_TRUE(f.hasMember(a));
    EXPECT_TRUE(f.hasMember(b));
    // Comparing values would also accept copies. Identity of the representation shows that the
    // members still use the matrix blocks of a and b. Either order is accepted.
    for (const zone_t& m : f) EXPECT_TRUE(m.sameRepresentation(a) || m.sameRepresentation(b));
}

TEST(FedSubtract, SubtractingAFederationAndItsOwnMembers)
{
    const fed_t minus = fedOf(2, {interval(1, false, 2, false), interval(4, false, 5, false)});
    fed_t f = fedOf(2, {interval(0, false, 6, false)});
    f.subtract(minus);
    // compareExact compares the sets of points, so the check does not depend on how the pieces
    // were split or ordered. Taking [1, 2] and [4, 5] out of [0, 6] leaves [0, 1), (2, 4) and (5,
    // 6].
    EXPECT_EQ(f.compareExact(fedOf(2, {interval(0, false, 1, true), interval(2, true, 4, true),
                                       interval(5, true, 6, false)})),
              EQUAL);

    fed_t g = fedOf(2, {interval(0, false, 1, false), interval(3, false, 4, false)});
    // The argument is the object being changed, so its members must stay readable until the last
    // of them has been subtracted.
    g.subtract(g);
    EXPECT_TRUE(g.isEmpty());

    fed_t h = fedOf(2, {interval(0, false, 1, false), interval(3, false, 4, false)});
    h.subtractZone(h.front());  // a member of the federation itself
    EXPECT_EQ(members(h), std::vector<zone_t>{interval(3, false, 4, false)});

    // In dimension 1 there is only the reference clock, so the zone is a single point without any
    // clock bound to split on. Subtracting it must still empty the federation.
    fed_t one(1);
    one.setOrigin();
    one.subtractZone(one.front());
    EXPECT_TRUE(one.isEmpty());
}

TEST(FedSubtract, NewFederationsOfDifferences)
{
    const zone_t a = interval(0, false, 10, false);
    const zone_t b = interval(3, false, 5, false);
    const std::vector<zone_t> pieces{interval(0, false, 3, true), interval(5, true, 10, false)};
    EXPECT_EQ(members(dbm::subtractMatrices(a.matrix(), b.matrix(), 2)), pieces);
    EXPECT_EQ(members(dbm::subtractMatrixFromZone(a, b.matrix())), pieces);
    EXPECT_EQ(members(dbm::subtractZones(a, b)), pieces);
    // An empty subtrahend returns the first zone whole, and an empty first zone gives an empty
    // federation whatever is subtracted.
    EXPECT_EQ(members(dbm::subtractZones(a, zone_t(2))), std::vector<zone_t>{a});
    EXPECT_TRUE(dbm::subtractZones(zone_t(2), b).isEmpty());
    const fed_t apart = dbm::subtractMatrixFromZone(b, interval(7, false, 8, false).matrix());
    ASSERT_EQ(apart.size(), 1u);
    // When the operands are disjoint, the result shares the matrix of the zone that was passed in
    // instead of holding a copy.
    EXPECT_TRUE(apart.front().sameRepresentation(b));
    EXPECT_TRUE(dbm::subtractMatrices(a.matrix(), a.matrix(), 2).isEmpty());
}

TEST(FedSubtract, ExactInclusionSeesCoverByTwoMembers)
{
    const zone_t a = interval(1, false, 3, false);
    // The two members meet at x == 2, so together they cover [1, 3] although neither contains it.
    // That is why the exact test says included while the comparison member by member says
    // DIFFERENT.
    const fed_t covering = fedOf(2, {interval(0, false, 2, false), interval(2, false, 4, false)});
    const fed_t single = fedOf(2, {a});
    EXPECT_TRUE(single.includedIn(covering));
    EXPECT_EQ(single.compareMembers(covering), dbm::DIFFERENT);
    EXPECT_TRUE(a.includedInFederation(covering));
    EXPECT_TRUE(dbm::matrixIncludedInFederation(a.matrix(), 2, covering));

    // Two members, neither inside the first covering member.
    const fed_t two = fedOf(2, {interval(1, false, 1, false), interval(3, false, 3, false)});
    EXPECT_TRUE(two.includedIn(covering));
    // Both bounds at 2 are strict, so the union misses the single point x == 2. That point lies in
    // [1, 3], which is enough to make the inclusion fail.
    const fed_t gap = fedOf(2, {interval(0, false, 2, true), interval(2, true, 4, false)});
    EXPECT_FALSE(two.includedIn(fedOf(2, {interval(1, false, 1, false)})));
    EXPECT_FALSE(single.includedIn(gap));
    EXPECT_FALSE(dbm::matrixIncludedInFederation(a.matrix(), 2, gap));
    // The empty federation is included in any other, while a federation with points is not
    // included in an empty one.
    EXPECT_TRUE(fed_t(2).includedIn(gap));
    EXPECT_FALSE(single.includedIn(fed_t(2)));
}

TEST(FedSubtract, SubtractThenPastEqualsTheTwoSteps)
{
    // F = {B, C} with C strictly above B in every clock, on the diagonal
    // x == y, while B lies off it (x - y == 1). Skipping the subtraction
    // because C reaches above B would keep B's points in the past.
    const zone_t b = zoneOf(3, {{1, 0, le(3)}, {0, 2, le(0)}, {1, 2, le(1)}, {2, 1, le(-1)}});
    const zone_t c = zoneOf(3, {{1, 0, le(6)}, {0, 1, le(-5)}, {2, 0, le(6)}, {1, 2, le(0)}, {2, 1, le(0)}});
    const fed_t f = fedOf(3, {b, c});

    // The two separate steps give the reference result: removing b leaves c, and the past of c is
    // the diagonal x == y from 0 to 6.
    fed_t steps = f;
    steps.subtractZone(b);
    steps.past();

    fed_t viaMatrix = f;
    viaMatrix.subtractMatrixThenPast(b.matrix());
    EXPECT_EQ(viaMatrix.compareExact(steps), EQUAL);
    // Index 0 is the reference clock and stays 0, so this is the point x = 2, y = 1. It lies in b,
    // and as delays keep x - y == 1 it cannot reach the diagonal where c lies.
    const double inB[3] = {0, 2, 1};
    EXPECT_FALSE(viaMatrix.containsRealPoint(inB, 3));

    fed_t viaZone = f;
    viaZone.subtractZoneThenPast(b);
    EXPECT_EQ(viaZone.compareExact(steps), EQUAL);

    fed_t viaFed = f;
    // The second zone, x >= 50, meets neither b nor c. It takes nothing away but makes the
    // argument a federation with more than one member, so the result must not change.
    viaFed.subtractThenPast(fedOf(3, {b, zoneOf(3, {{0, 1, le(-50)}})}));
    EXPECT_EQ(viaFed.compareExact(steps), EQUAL);

    // When the subtraction leaves nothing, the past must be empty too.
    fed_t gone = fedOf(3, {b});
    gone.subtractThenPast(fedOf(3, {b}));
    EXPECT_TRUE(gone.isEmpty());
}

TEST(FedSubtract, Boundaries)
{
    const fed_t f = fedOf(2, {interval(1, false, 3, false), interval(5, true, 7, true)});
    // A strict bound is not attained and so has no face. The interval (5, 7) adds nothing to
    // either boundary, and only x == 3 and x == 1 of the closed member remain.
    EXPECT_EQ(members(f.upperBoundary()), std::vector<zone_t>{interval(3, false, 3, false)});
    EXPECT_EQ(members(f.lowerBoundary()), std::vector<zone_t>{interval(1, false, 1, false)});

    // A face inside another member's strict version is not on the boundary.
    const fed_t g = fedOf(2, {interval(0, false, 2, false), interval(1, false, 4, true)});
    EXPECT_TRUE(g.upperBoundary().isEmpty());
    EXPECT_TRUE(fed_t(2).upperBoundary().isEmpty());
}

TEST(FedSubtract, RebuildFromHullAndGroupReduction)
{
    // Two halves of a square come back as the square; members that only
    // touch within a group merge, separate groups stay apart.
    const fed_t halves = fedOf(3, {zoneOf(3, {{1, 0, le(2)}, {2, 0, le(2)}, {1, 2, le(0)}}),
                                   zoneOf(3, {{1, 0, le(2)}, {2, 0, le(2)}, {2, 1, lt(0)}})});
    fed_t f = halves;
    // After the copy, f and halves share one header. Unsharing gives f its own node list before
    // the static function rearranges it, so halves keeps its members.
    f.unshare();
    fed_t::rebuildFromHull(f);
    EXPECT_EQ(members(f), std::vector<zone_t>{zoneOf(3, {{1, 0, le(2)}, {2, 0, le(2)}})});

    // The members alternate between two groups: [0, 1] with [1, 2] gives [0, 2], and [5, 6] with
    // (6, 8] gives [5, 8]. The exact comparison below proves that no point of the gap between 2
    // and 5 was added.
    fed_t g = fedOf(2, {interval(0, false, 1, false), interval(5, false, 6, false), interval(1, false, 2, false),
                        interval(6, true, 8, false)});
    const fed_t before = g;
    g.unshare();
    fed_t::reduceByGroups(g);
    EXPECT_EQ(g.size(), 2u);
    EXPECT_EQ(g.compareExact(before), EQUAL);
}

TEST(FedSubtract, SafePastAvoidsTheGivenZone)
{
    // From x in [0, 10], reach [8, 10] without passing through [4, 5].
    const fed_t target = fedOf(2, {interval(8, false, 10, false)});
    const zone_t bad = interval(4, false, 5, false);
    fed_t safe = target;
    // Without a zone to avoid, the past of [8, 10] would be [0, 10]. Points in [0, 5] would have
    // to pass through or start in [4, 5], so (5, 10] remains. The null matrix means that no
    // further limit applies.
    safe.safePastAvoiding(bad, nullptr);
    EXPECT_EQ(safe.compareExact(fedOf(2, {interval(5, true, 10, false)})), EQUAL);

    fed_t viaFed = target;
    // The zone [20, 21] lies above the target and so is not on the way to it. The result must
    // equal that of avoiding [4, 5] alone.
    viaFed.safePast(fedOf(2, {bad, interval(20, false, 21, false)}), nullptr);
    EXPECT_EQ(viaFed.compareExact(fedOf(2, {interval(5, true, 10, false)})), EQUAL);

    fed_t viaMatrix = target;
    viaMatrix.safePastAvoidingMatrix(bad.matrix(), 2, nullptr);
    EXPECT_EQ(viaMatrix.compareExact(safe), EQUAL);

    const zone_t inv = interval(0, false, 9, false);
    fed_t within = target;
    // The matrix limits the result to x <= 9, so the target counts only up to 9 and the answer
    // shrinks from (5, 10] to (5, 9].
    within.safePastAvoiding(bad, inv.matrix());
    EXPECT_EQ(within.compareExact(fedOf(2, {interval(5, true, 9, false)})), EQUAL);

    fed_t nothing = target;
    nothing.safePast(fed_t(2), nullptr);
    EXPECT_EQ(nothing.compareExact(fedOf(2, {interval(0, false, 10, false)})), EQUAL);

    EXPECT_TRUE(fedOf(2, {interval(6, false, 7, false)}).includedInSafePast(target, fedOf(2, {bad})));
    // The interval [3, 7] starts below the avoided zone, and its points from 3 to 5 are outside
    // the safe past (5, 10]. With nothing to avoid, as in the last check, the same interval is
    // included.
    EXPECT_FALSE(fedOf(2, {interval(3, false, 7, false)}).includedInSafePast(target, fedOf(2, {bad})));
    EXPECT_TRUE(fed_t(2).includedInSafePast(target, fedOf(2, {bad})));
    EXPECT_TRUE(fedOf(2, {interval(3, false, 7, false)}).includedInSafePast(target, fed_t(2)));
}

TEST(FedSubtract, IncludedInSafePastSeesACoverByThePastsTogether)
{
    // The pasts of the top edge (y - x >= 0) and of the right edge
    // (x - y >= 0) of the square [0, 5]^2 cover the square only together.
    const fed_t edges = fedOf(3, {zoneOf(3, {{1, 0, le(5)}, {2, 0, le(5)}, {0, 2, le(-5)}}),
                                  zoneOf(3, {{1, 0, le(5)}, {0, 1, le(-5)}, {2, 0, le(5)}})});
    const fed_t square = fedOf(3, {zoneOf(3, {{1, 0, le(5)}, {2, 0, le(5)}})});
    // Out of reach from the square: y - x >= 7 with x <= 1 and y <= 8.
    const zone_t farZone = zoneOf(3, {{1, 0, le(1)}, {2, 0, le(8)}, {1, 2, le(-7)}});
    const fed_t far = fedOf(3, {farZone});
    // Here x <= 1 and 4 <= y <= 5, so y reaches 5 while x is at most 2. These points meet the top
    // edge and miss the right one.
    const fed_t inFar = fedOf(3, {zoneOf(3, {{1, 0, le(1)}, {0, 2, le(-4)}, {2, 0, le(5)}})});
    // Here 4 <= x <= 5 and y <= 3, so x reaches 5 while y is at most 4. The right edge is reached
    // without touching the top edge.
    const fed_t below = fedOf(3, {zoneOf(3, {{1, 0, le(5)}, {0, 1, le(-4)}, {2, 0, le(3)}})});
    struct Case {
        const char* name;
        fed_t avoid;
        fed_t a;
        bool included;
    };
    const Case cases[] = {
        {"nothing to avoid", fed_t(3), square, true},
        {"a zone out of reach", far, square, true},
        {"two zones out of reach", fedOf(3, {farZone, farZone}), square, true},
        // Above the diagonal, delays lead to the top edge only.
        {"avoiding the top edge", fedOf(3, {edges.front()}), square, false},
        {"a part above the diagonal", fedOf(3, {edges.front()}), inFar, false},
        {"a part below the diagonal", fedOf(3, {edges.front()}), below, true},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        EXPECT_EQ(tc.a.includedInSafePast(edges, tc.avoid), tc.included);
        // The direct inclusion test must agree with computing the safe past in full and testing
        // inclusion in that, so each case checks both ways against one expected value.
        fed_t safe = edges;
        safe.safePast(tc.avoid, nullptr);
        EXPECT_EQ(tc.a.includedIn(safe), tc.included);
    }
}

}  // namespace

namespace {

// Arguments that are the federation's own members (or their matrices) must
// give the same result as an equal zone from elsewhere, although the
// operation may release that member on the way.
TEST(FedAliasing, OwnMembersAsArguments)
{
    // b is released first; splitting c afterwards takes fresh blocks, which
    // would reuse b's block while b's matrix is still being read.
    const zone_t b = interval(1, false, 4, false);
    const zone_t c = interval(0, false, 6, false);
    struct Case {
        const char* name;
        void (*op)(fed_t&, const zone_t&);
    };
    // The lambdas capture nothing, so they convert to the plain function pointer stored in the
    // table.
    const Case cases[] = {
        {"uniteWithZone", [](fed_t& f, const zone_t& z) { f.uniteWithZone(z); }},
        {"uniteWithMatrix", [](fed_t& f, const zone_t& z) { f.uniteWithMatrix(z.matrix()); }},
        {"prepareAdd", [](fed_t& f, const zone_t& z) { f.prepareAdd(z.matrix(), 2); }},
        {"subtractZone", [](fed_t& f, const zone_t& z) { f.subtractZone(z); }},
        {"subtractMatrix", [](fed_t& f, const zone_t& z) { f.subtractMatrix(z.matrix()); }},
        {"subtractMatrixThenPast", [](fed_t& f, const zone_t& z) { f.subtractMatrixThenPast(z.matrix()); }},
        {"hullWithZone", [](fed_t& f, const zone_t& z) { f.hullWithZone(z); }},
        {"hullWithMatrix", [](fed_t& f, const zone_t& z) { f.hullWithMatrix(z.matrix()); }},
        {"intersectZoneReduced", [](fed_t& f, const zone_t& z) { f.intersectZoneReduced(z); }},
        {"intersectMatrixReduced", [](fed_t& f, const zone_t& z) { f.intersectMatrixReduced(z.matrix()); }},
        {"assignZone", [](fed_t& f, const zone_t& z) { f.assignZone(z); }},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        // Building each member from the raw matrix gives it a block of its own. If the members
        // shared blocks with the local b and c, those handles would keep the blocks alive and the
        // early release would go unnoticed.
        fed_t own = fedOf(2, {zone_t(b.matrix(), 2), zone_t(c.matrix(), 2)});
        fed_t other = fedOf(2, {zone_t(b.matrix(), 2), zone_t(c.matrix(), 2)});
        // front() refers to the zone inside the federation, so the argument can go away during the
        // call. The next line passes an equal temporary, which lives until the call has returned.
        tc.op(own, own.front());
        tc.op(other, zone_t(b.matrix(), 2));
        EXPECT_EQ(own.compareExact(other), dbm::EQUAL);
    }
}

}  // namespace
