// Tests, inclusion, comparison and point membership of raw matrices.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "dbm/dbm.h"
#include "tests/dbm/raw_support.h"

namespace {

using namespace rawtest;

// Membership on the quarter grid over at most two clocks decides inclusion
// of zones with integer constants.
bool pointwiseIncluded(const Matrix& a, const Matrix& b, uint32_t n)
{
    // p[0] is the reference clock and stays 0. The array has room for two real clocks, so n must
    // not exceed 3.
    double p[3] = {0, 0, 0};
    // The zones compared here are built from constants of at most 5 (cst(rng) + 1 with maxConst
    // 4), so the grid runs past them and tells a bounded zone from an unbounded one.
    const double limit = 9.0;
    // Quarters are exact in binary, so the sums never drift off the integer faces. Halves would be
    // too coarse: 0 < x1 < x2 < 1 has no point on a half grid but holds (0.25, 0.5).
    for (p[1] = 0; p[1] <= limit; p[1] += 0.25) {
        // With one clock the inner loop runs once, with p[2] at 0.
        for (p[2] = 0; p[2] <= (n > 2 ? limit : 0); p[2] += 0.25) {
            if (dbm_containsRealPoint(p, a.data(), n) && !dbm_containsRealPoint(p, b.data(), n)) return false;
        }
    }
    return true;
}

TEST(Relation, CompareAndInclusionMatchPointwiseMeaning)
{
    std::mt19937 rng(20);
    int counts[4] = {0, 0, 0, 0};
    for (int round = 0; round < 600; ++round) {
        const uint32_t n = 2 + uint32_t(round % 2);
        const Matrix a = randomZone(rng, n, 4, 3);
        // Often derive b from a so that inclusions and equality occur.
        Matrix b = a;
        // Independent zones are mostly unrelated; a delay can only enlarge b, a restriction can
        // only shrink it, and the default leaves it equal to a.
        switch (rng() % 4) {
        case 0: b = randomZone(rng, n, 4, 3); break;
        case 1: dbm_delay(b.data(), n); break;
        case 2:
            // A failed restriction means that the result is empty, and b then goes back to a,
            // since the comparisons are meant for non-empty zones.
            if (!dbm_restrict(b.data(), n, 1, 0, le(int32_t(rng() % 5)))) b = a;
            break;
        default: break;
        }
        const bool aInB = pointwiseIncluded(a, b, n);
        const bool bInA = pointwiseIncluded(b, a, n);
        // The relation is a pair of bits: inclusion both ways gives 3, which is EQUAL, and
        // inclusion neither way gives 0, which is DIFFERENT.
        const dbm::relation_t expected = (bInA ? dbm::SUPERSET : 0) | (aInB ? dbm::SUBSET : 0);
        ASSERT_EQ(dbm_compare(a.data(), b.data(), n), expected) << show(a, n) << show(b, n);
        ASSERT_EQ(dbm_includedIn(a.data(), b.data(), n), aInB);
        ASSERT_EQ(dbm_includedIn(b.data(), a.data(), n), bInA);
        ++counts[expected];
    }
    // Guards against a generator that stops producing one of the relations, which would leave that
    // answer untested without any failure.
    for (int r = 0; r < 4; ++r) EXPECT_GT(counts[r], 20) << "relation " << r;
}

// The scans take several bounds at a time: one bound looser or tighter, at
// any place of the matrix and at widths whose bound counts leave every
// remainder, decides the relation alone.
TEST(Relation, OneDifferingBoundDecidesAtEveryPlaceAndWidth)
{
    std::mt19937 rng(31);
    for (uint32_t n : {2u, 3u, 4u, 5u, 6u, 7u, 9u, 17u}) {
        const Matrix a = randomZone(rng, n, 6, n);
        // Indices 0 and n * n - 1 are the first and last diagonal entries, so the range leaves
        // them out.
        for (uint32_t x = 1; x + 1 < n * n; ++x) {
            // Diagonal entries lie at i * n + i = i * (n + 1), the multiples of n + 1.
            if (x % (n + 1) == 0) continue;  // a diagonal bound
            for (const int32_t step : {-1, 1}) {
                Matrix b = a;
                // One step in the encoding is the smallest change there is: from <=3, stored as 7,
                // up to <4, stored as 8, or down to <3, stored as 6. The result need not be
                // closed, so this tests the entrywise scan and not the meaning of the zones.
                b[x] += step;
                // A looser bound in b makes a the smaller one, hence SUBSET as seen from a.
                const dbm::relation_t r = step > 0 ? dbm::SUBSET : dbm::SUPERSET;
                ASSERT_EQ(dbm_compare(a.data(), b.data(), n), r) << "n " << n << " at " << x;
                ASSERT_EQ(dbm_includedIn(a.data(), b.data(), n), step > 0) << "n " << n << " at " << x;
                ASSERT_EQ(dbm_includedIn(b.data(), a.data(), n), step < 0) << "n " << n << " at " << x;
                // One more bound the other way at the far end makes them
                // unrelated, whichever block each lies in.
                const uint32_t y = x == n * n - 2 ? 1 : n * n - 2;
                // y is the last off-diagonal entry, or the first one when x is already the last,
                // so the two changes never fall on the same entry and cancel out.
                b[y] -= step;
                ASSERT_EQ(dbm_compare(a.data(), b.data(), n), dbm::DIFFERENT) << "n " << n << " at " << x;
                ASSERT_FALSE(dbm_includedIn(a.data(), b.data(), n) || dbm_includedIn(b.data(), a.data(), n));
            }
        }
        ASSERT_EQ(dbm_compare(a.data(), a.data(), n), dbm::EQUAL);
        // A copy at another address has to be compared by its entries; equal pointers cannot
        // supply the answer.
        const Matrix copy = a;
        ASSERT_EQ(dbm_compare(a.data(), copy.data(), n), dbm::EQUAL);
        ASSERT_TRUE(dbm_includedIn(a.data(), copy.data(), n));
    }
}

TEST(Relation, CompareEdgeCases)
{
    const Matrix one = {1};
    const Matrix other = {5};  // never looked at with one clock fewer than two
    EXPECT_EQ(dbm_compare(one.data(), other.data(), 1), dbm::EQUAL);
    EXPECT_TRUE(dbm_includedIn(other.data(), one.data(), 1));

    const Matrix z = zoneOf(3, {{1, 0, le(4)}, {2, 1, ls(2)}});
    EXPECT_EQ(dbm_compare(z.data(), z.data(), 3), dbm::EQUAL);
    const Matrix copy = z;
    EXPECT_EQ(dbm_compare(z.data(), copy.data(), 3), dbm::EQUAL);

    // The first difference decides the direction; a later one can cancel it.
    const Matrix wide = zoneOf(3, {{1, 0, le(5)}, {2, 0, le(2)}});
    const Matrix narrow = zoneOf(3, {{1, 0, le(4)}, {2, 0, le(2)}});
    // Against wide, x1 is tighter (4 against 5) but x2 is looser (3 against 2), so neither zone
    // includes the other. Against narrow only x2 differs, so crossed is the larger.
    const Matrix crossed = zoneOf(3, {{1, 0, le(4)}, {2, 0, le(3)}});
    struct Case {
        const Matrix* a;
        const Matrix* b;
        dbm::relation_t rel;
    };
    const Case cases[] = {
        {&wide, &narrow, dbm::SUPERSET},
        {&narrow, &wide, dbm::SUBSET},
        {&wide, &crossed, dbm::DIFFERENT},
        {&crossed, &wide, dbm::DIFFERENT},
        {&crossed, &narrow, dbm::SUPERSET},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dbm_compare(c.a->data(), c.b->data(), 3), c.rel) << show(*c.a, 3) << show(*c.b, 3);
    }
}

TEST(Relation, OverlapsIsExact)
{
    std::mt19937 rng(21);
    int disjoint = 0;
    for (int round = 0; round < 600; ++round) {
        const uint32_t n = 1 + uint32_t(round % 7);
        const Matrix a = randomZone(rng, n);
        const Matrix b = randomZone(rng, n);
        Matrix both(a.size());
        // The entrywise minimum holds exactly the points common to both zones. It is generally not
        // closed, so only the closure below shows whether a contradiction runs through several
        // clocks.
        for (size_t x = 0; x < a.size(); ++x) both[x] = std::min(a[x], b[x]);
        const bool meet = referenceClose(both, n);
        ASSERT_EQ(dbm_overlaps(a.data(), b.data(), n), meet) << show(a, n) << show(b, n);
        ASSERT_EQ(dbm_overlaps(b.data(), a.data(), n), meet);
        // Counts the disjoint pairs, so that the final check can tell that both answers were
        // really exercised.
        disjoint += !meet;
    }
    EXPECT_GT(disjoint, 50);
}

TEST(Relation, OverlapsSeesCyclesLongerThanAPair)
{
    // No pair of opposite bounds contradicts, yet x2 <= x3 + 2 with x3 == x1
    // == 0 rules out x2 >= 3; with x2 >= 2 instead the zones meet at x2 == 2.
    // The same zones over many more (free) clocks take the large-matrix path.
    for (uint32_t n : {4u, 140u}) {
        const Matrix a = zoneOf(n, {{1, 0, le(0)}, {0, 2, le(-2)}, {2, 0, le(7)}, {3, 0, le(5)}, {2, 3, le(2)},
                                    {3, 2, le(1)}});
        // Together with a this gives the cycle 0 - x2 <= -3 (b), x2 - x3 <= 2 (a), x3 - x1 <= 0
        // (b), x1 - 0 <= 0 (a). The sum is -1, so no point satisfies all four.
        const Matrix b = zoneOf(n, {{0, 2, le(-3)}, {1, 2, le(-1)}, {2, 1, le(3)}, {1, 3, le(0)}, {3, 1, le(0)}});
        // With x2 >= 2 the same cycle sums to exactly 0 and all its bounds are non-strict, so the
        // point x1 = 0, x2 = 2, x3 = 0 remains.
        const Matrix touching = zoneOf(n, {{0, 2, le(-2)}, {1, 3, le(0)}, {3, 1, le(0)}});
        for (uint32_t i = 0; i < n; ++i)
            for (uint32_t j = 0; j < n; ++j) {
                // The two entries bound the same difference from opposite sides, xi - xj in a and
                // xj - xi in b. If such a pair contradicted, a pairwise test would already
                // separate the zones and the longer cycle would go untested.
                const entry_t ab = a[i * n + j], ba = b[j * n + i];
                if (dbm::isFinite(ab) && dbm::isFinite(ba)) {
                    ASSERT_FALSE(dbm::contradicts(ab, ba)) << i << "," << j;
                }
            }
        EXPECT_FALSE(dbm_overlaps(a.data(), b.data(), n)) << n;
        EXPECT_FALSE(dbm_overlaps(b.data(), a.data(), n)) << n;
        EXPECT_TRUE(dbm_overlaps(a.data(), touching.data(), n)) << n;
        EXPECT_TRUE(dbm_overlaps(touching.data(), a.data(), n)) << n;
    }
}

TEST(Relation, ContainsPoints)
{
    // 1 <= x1 <= 2, x2 < 3, x2 - x1 > 0
    const Matrix z = zoneOf(3, {{0, 1, le(-1)}, {1, 0, le(2)}, {2, 0, ls(3)}, {1, 2, ls(0)}});
    struct Case {
        double x1, x2;
        bool inside;
    };
    // The points on a face show the strictness: (1, 1) fails x2 - x1 > 0 and (2, 3) fails x2 < 3,
    // while x1 = 1 and x1 = 2 are allowed because those bounds are non-strict.
    const Case cases[] = {
        {1, 2, true},   {2, 2.5, true}, {1, 1, false},  {0.5, 1, false}, {2, 3, false},
        {2, 2, false},  {1.5, 2.99, true}, {2.5, 2.8, false},
    };
    for (const Case& c : cases) {
        const double p[3] = {0, c.x1, c.x2};
        EXPECT_EQ(dbm_containsRealPoint(p, z.data(), 3), c.inside) << c.x1 << "," << c.x2;
        // Only whole coordinates survive the cast to int32_t, so only those points are also put to
        // the integer test.
        if (c.x1 == int(c.x1) && c.x2 == int(c.x2)) {
            const int32_t q[3] = {0, int32_t(c.x1), int32_t(c.x2)};
            EXPECT_EQ(dbm_containsIntPoint(q, z.data(), 3), c.inside) << c.x1 << "," << c.x2;
        }
    }
}

TEST(Relation, RealPointTolerance)
{
    const Matrix atMost2 = zoneOf(2, {{1, 0, le(2)}});
    const Matrix below2 = zoneOf(2, {{1, 0, ls(2)}});
    const Matrix atLeast2 = zoneOf(2, {{0, 1, le(-2)}});
    struct Case {
        const Matrix* z;
        double x;
        bool inside;
    };
    // The tolerance lies between 0.5e-14 and 2e-14 and works in opposite directions. A non-strict
    // bound accepts a point that overshoots it by less, while a strict bound rejects a point that
    // is closer to it than that.
    const Case cases[] = {
        {&atMost2, 2 + 0.5e-14, true},  {&atMost2, 2 + 2e-14, false}, {&atMost2, 2, true},
        {&below2, 2 - 0.5e-14, false},  {&below2, 2 - 2e-14, true},   {&below2, 2, false},
        {&atLeast2, 2 - 0.5e-14, true}, {&atLeast2, 2 - 2e-14, false},
    };
    for (const Case& c : cases) {
        const double p[2] = {0, c.x};
        EXPECT_EQ(dbm_containsRealPoint(p, c.z->data(), 2), c.inside) << c.x;
    }
}

// The point a zone keeps of itself lies inside, strict bounds included, and
// away from the faces a neighbouring zone shares with it.
TEST(Relation, ScaledPointsLieInside)
{
    struct Case {
        const char* name;
        Matrix z;
        uint32_t n;
    };
    // The strict cases force fractions: 3 < x1 < 4 needs a shift of at least 1, for instance 7 /
    // 2. The chain 0 <= x1 < x2 < x3 < x4 < 1 needs at least 2, since four distinct values have to
    // fit below 1, as 0, 1/4, 2/4 and 3/4 do.
    const Case cases[] = {
        {"a box", zoneOf(3, {{1, 0, le(4)}, {2, 0, le(6)}}), 3},
        {"strict on both sides", zoneOf(2, {{0, 1, ls(-3)}, {1, 0, ls(4)}}), 2},
        {"one value", zoneOf(3, {{0, 1, le(-2)}, {1, 0, le(2)}, {2, 1, le(0)}, {1, 2, le(0)}}), 3},
        {"unbounded above", zoneOf(3, {{0, 1, le(-5)}, {2, 1, ls(0)}}), 3},
        {"a narrow strict chain",
         zoneOf(5, {{1, 0, ls(1)}, {2, 1, ls(1)}, {1, 2, ls(0)}, {3, 2, ls(1)}, {2, 3, ls(0)},
                    {4, 3, ls(1)}, {3, 4, ls(0)}, {4, 0, ls(1)}}),
         5},
        {"large constants", zoneOf(3, {{0, 1, le(-40000)}, {1, 0, le(40001)}, {2, 0, ls(90000)}}), 3},
        {"no clocks", Matrix{dbm::LE_ZERO}, 1},
    };
    for (const Case& c : cases) {
        // The 7s and the shift of 99 are values that the checks below reject, so an output left
        // unwritten shows up as a failure.
        std::vector<int32_t> point(c.n, 7);
        uint32_t shift = 99;
        ASSERT_TRUE(dbm_scaledPoint(c.z.data(), c.n, point.data(), &shift)) << c.name;
        EXPECT_EQ(point[0], 0) << c.name;
        EXPECT_LE(shift, 20u) << c.name;
        EXPECT_TRUE(dbm_containsScaledPoint(point.data(), shift, c.z.data(), c.n)) << c.name;
        std::vector<double> real(c.n);
        // Coordinate i stands for point[i] / 2^shift. A double holds that exactly, so the second
        // membership test sees the same point and not a rounded one.
        for (uint32_t i = 0; i < c.n; ++i)
            real[i] = std::ldexp(double(point[i]), -int(shift));
        EXPECT_TRUE(dbm_containsRealPoint(real.data(), c.z.data(), c.n)) << c.name;
    }

    // Two orders of the same clocks share the face x1 = x2; each one's point
    // lies off it.
    const Matrix below = zoneOf(3, {{1, 2, le(0)}, {2, 0, le(5)}});
    const Matrix above = zoneOf(3, {{2, 1, le(0)}, {1, 0, le(5)}});
    int32_t point[3];
    uint32_t shift;
    ASSERT_TRUE(dbm_scaledPoint(below.data(), 3, point, &shift));
    // On the shared face the point would satisfy x2 <= x1 as well and would belong to both zones.
    EXPECT_FALSE(dbm_containsScaledPoint(point, shift, above.data(), 3));
    ASSERT_TRUE(dbm_scaledPoint(above.data(), 3, point, &shift));
    EXPECT_FALSE(dbm_containsScaledPoint(point, shift, below.data(), 3));
}

// Membership of a scaled point at the edges of strict and non-strict bounds.
TEST(Relation, ScaledPointMembership)
{
    const Matrix atMost2 = zoneOf(2, {{1, 0, le(2)}});
    const Matrix below2 = zoneOf(2, {{1, 0, ls(2)}});
    const Matrix above2 = zoneOf(2, {{0, 1, ls(-2)}});
    struct Case {
        const Matrix* z;
        int32_t x;
        uint32_t shift;
        bool inside;
    };
    // At shift 2, 8 stands for 2 and 9 for 2.25. At shift 20 the points one unit either side of 2
    // << 20 are the nearest that can be written, so they pin down strict bounds most tightly.
    const Case cases[] = {
        {&atMost2, 2, 0, true},     {&atMost2, 3, 0, false},      {&atMost2, 8, 2, true},
        {&atMost2, 9, 2, false},    {&below2, 2, 0, false},       {&below2, 1, 0, true},
        {&below2, (2 << 20) - 1, 20, true}, {&below2, 2 << 20, 20, false},
        {&above2, 2 << 20, 20, false}, {&above2, (2 << 20) + 1, 20, true},
    };
    for (const Case& c : cases) {
        const int32_t p[2] = {0, c.x};
        EXPECT_EQ(dbm_containsScaledPoint(p, c.shift, c.z->data(), 2), c.inside)
            << c.x << " / 2^" << c.shift;
    }
}

// The scaled-point test against the plain 64-bit rule, entry by entry, on
// closed and unclosed matrices of 1 to 12 clocks with strict and infinite
// bounds, points near the faces and far out (past 2^29, where differences
// no longer fit 32 bits), at every shift.
TEST(Relation, ScaledPointMembershipMatchesThePlainRule)
{
    const auto plain = [](const int32_t* p, uint32_t shift, const Matrix& m, uint32_t n) {
        for (uint32_t i = 0; i < n; ++i)
            for (uint32_t j = 0; j < n; ++j) {
                const dbm::entry_t e = m[i * n + j];
                // This is the distance left under the bound, in units of 1 / 2^shift. It needs 64
                // bits because both the shifted bound and the difference of two int32_t values can
                // exceed 32.
                const int64_t room = (int64_t(dbm::boundValue(e)) << shift) - (int64_t(p[i]) - p[j]);
                // ~e & 1 is 1 for a strict bound and 0 otherwise, so a strict bound needs at least
                // one unit of room. With x = 8 at shift 2 the room under 2 is 0: enough for <=2
                // but not for <2.
                if (room < int64_t(~e & 1))
                    return false;
            }
        return true;
    };
    std::mt19937 rng(31);
    int inside = 0, outside = 0, halvesInside = 0, halvesOutside = 0;
    for (int round = 0; round < 5000; ++round) {
        const uint32_t n = 1 + uint32_t(round % 12);
        Matrix m = randomZone(rng, n, 12);
        const uint32_t shift = uint32_t(rng() % 21);
        std::vector<int32_t> p(n, 0);
        uint32_t own = 0;
        // The zone's own point is usable only if its shift is no finer than the one drawn, because
        // going to a coarser scale would lose bits. From own 1 to shift 3 a coordinate of 7
        // becomes 28, both meaning 3.5.
        const bool has = dbm_scaledPoint(m.data(), n, p.data(), &own) && own <= shift;
        for (uint32_t i = 1; i < n; ++i)
            p[i] = has ? p[i] << (shift - own) : int32_t(rng() % 64) << shift;
        switch (round % 5) {
        case 0: break;  // the zone's own point, inside
        case 1:
            // Onto the face of one finite bound: inside only if it is not strict.
            if (n > 1) {
                // The offset added to i is between 1 and n - 1, so j differs from i. The modulo by
                // n - 1 is why one-clock matrices are kept out.
                const uint32_t i = uint32_t(rng() % n), j = (i + 1 + uint32_t(rng() % (n - 1))) % n;
                const dbm::entry_t e = m[i * n + j];
                if (dbm::isFinite(e)) {
                    const int32_t c = dbm::boundValue(e) * (int32_t(1) << shift);
                    // Both branches make p[i] - p[j] equal to c. For i = 0 the reference must stay
                    // 0, so p[j] takes the negated value instead.
                    if (i != 0)
                        p[i] = p[j] + c;
                    else
                        p[j] = -c;
                }
            }
            break;
        case 2:
            // A whole value from 0 to 25, moved by -1, 0 or 1 of the smallest unit, lands just
            // below, on or just above an integer face.
            for (uint32_t i = 1; i < n; ++i) p[i] = (int32_t(rng() % 26) << shift) + int32_t(rng() % 3) - 1;
            break;
        case 3:
            for (uint32_t i = 1; i < n; ++i) p[i] = rng() % 2 ? (1 << 29) - int32_t(rng() % 3) : -(1 << 29);
            break;
        default:
            // Coordinates from the whole int32_t range can differ by more than 32 bits can hold.
            for (uint32_t i = 1; i < n; ++i) p[i] = int32_t(rng());
            break;
        }
        // This has to come before expected is computed, so that both tests see the changed matrix.
        // As 7 and 5 share no factor, the change falls on each of the five kinds of point.
        if (round % 7 == 0 && n > 1)
            m[rng() % (n * n)] = dbm::INF;  // not closed any more
        const bool expected = plain(p.data(), shift, m, n);
        (expected ? inside : outside)++;
        ASSERT_EQ(dbm_containsScaledPoint(p.data(), shift, m.data(), n), expected)
            << "round " << round << ", " << n << " clocks, shift " << shift;
        // Stored points keep 16-bit coordinates, past their end other words;
        // the mirrored point tries negative ones.
        std::vector<int32_t> mirrored(n);
        for (uint32_t i = 0; i < n; ++i)
            mirrored[i] = -p[i];
        for (const std::vector<int32_t>* q : {&p, &mirrored}) {
            // The 16-bit form applies only if every coordinate fits; otherwise the narrowing below
            // would test another point. The reference at index 0 is not stored and so is not
            // checked.
            if (!std::all_of(q->begin() + 1, q->end(), [](int32_t v) { return v > INT16_MIN && v <= INT16_MAX; }))
                continue;
            // The call gets a pointer to x1, without the reference clock. Three words past the
            // last coordinate hold the round number, so reading them as coordinates could change
            // the answer.
            std::vector<int16_t> halves(n + 3, int16_t(round));
            for (uint32_t i = 1; i < n; ++i)
                halves[i] = int16_t((*q)[i]);
            // Worked out anew for q, because the mirrored point generally has another answer than
            // p.
            const bool inside16 = plain(q->data(), shift, m, n);
            ASSERT_EQ(dbm_containsScaledPoint16(halves.data() + 1, shift, m.data(), n), inside16)
                << "round " << round << ", " << n << " clocks, shift " << shift << ", 16-bit";
            (inside16 ? halvesInside : halvesOutside)++;
        }
    }
    EXPECT_GT(inside, 400);
    EXPECT_GT(outside, 400);
    EXPECT_GT(halvesInside, 400);
    EXPECT_GT(halvesOutside, 400);
}

TEST(Relation, HullIsEntrywiseMaximumAndClosed)
{
    std::mt19937 rng(22);
    for (int round = 0; round < 200; ++round) {
        const uint32_t n = 1 + uint32_t(round % 7);
        const Matrix a = randomZone(rng, n);
        const Matrix b = randomZone(rng, n);
        // dbm_hullInto writes its result over the first matrix, so a is kept for the comparisons.
        Matrix h = a;
        dbm_hullInto(h.data(), b.data(), n);
        for (size_t x = 0; x < h.size(); ++x) ASSERT_EQ(h[x], std::max(a[x], b[x]));
        // No closing step is needed. Each a_ij <= a_ik + a_kj, which is at most h_ik + h_kj, and
        // the same holds for b, so it also holds for the larger of the two.
        ASSERT_TRUE(dbm_isClosed(h.data(), n));
        EXPECT_TRUE(dbm_includedIn(a.data(), h.data(), n));
        EXPECT_TRUE(dbm_includedIn(b.data(), h.data(), n));
    }
}

TEST(Shape, Predicates)
{
    const Matrix free3 = unconstrained(3);
    const Matrix zero3 = origin(3);
    const Matrix above = zoneOf(3, {{0, 1, le(-1)}});   // x1 >= 1, no upper bounds
    const Matrix positive = zoneOf(3, {{0, 1, ls(0)}});  // x1 > 0
    const Matrix bounded = zoneOf(3, {{1, 0, le(4)}, {1, 2, le(1)}});
    Matrix broken = zoneOf(3, {});
    // Stores <0 on the diagonal, a contradiction of a clock with itself, in an otherwise
    // unconstrained matrix. It shows which predicates look at the diagonal: the bounds in row 0
    // and column 0 are untouched.
    broken[2 * 3 + 2] = 0;
    struct Case {
        const char* name;
        const Matrix* m;
        bool unconstrained, unboundedAbove, lowerZero, upperUnbounded, negativeDiagonal, diagonalAtMostZero, valid;
        // Row in the low 16 bits, column in the high ones, and 0 for none. In the bounded zone
        // entry (1,2) is 1, below the 4 at (1,0), and gives 1 | (2 << 16). In the origin both are
        // 0 and the result is 0.
        uint32_t boundBelow;
    };
    const Case cases[] = {
        {"unconstrained", &free3, true, true, true, true, false, true, true, 0},
        {"origin", &zero3, false, false, true, false, false, true, true, 0},
        {"x1 >= 1", &above, false, true, false, true, false, true, true, 0 | (1u << 16)},
        {"x1 > 0", &positive, false, true, false, true, false, true, true, 0 | (1u << 16)},
        {"x1 <= 4, x1 - x2 <= 1", &bounded, false, false, true, false, false, true, true, 1 | (2u << 16)},
        {"bad diagonal", &broken, false, false, true, true, true, true, false, 0},
    };
    for (const Case& c : cases) {
        const entry_t* m = c.m->data();
        EXPECT_EQ(dbm_isUnconstrained(m, 3), c.unconstrained) << c.name;
        EXPECT_EQ(dbm_isUnboundedAllAbove(m, 3), c.unboundedAbove) << c.name;
        EXPECT_EQ(dbm_lowerBoundsZero(m, 3), c.lowerZero) << c.name;
        EXPECT_EQ(dbm_allUpperUnbounded(m, 3), c.upperUnbounded) << c.name;
        EXPECT_EQ(dbm_hasNegativeDiagonal(m, 3), c.negativeDiagonal) << c.name;
        EXPECT_EQ(dbm_diagonalAtMostZero(m, 3), c.diagonalAtMostZero) << c.name;
        EXPECT_EQ(dbm_isValid(m, 3), c.valid) << c.name;
        EXPECT_EQ(dbm_findBoundBelow(m, 3), c.boundBelow) << c.name;
    }
    const Matrix single = {1};
    EXPECT_TRUE(dbm_isUnconstrained(single.data(), 1));
    EXPECT_TRUE(dbm_lowerBoundsZero(single.data(), 1));
    EXPECT_TRUE(dbm_allUpperUnbounded(single.data(), 1));
    Matrix loose = zoneOf(3, {});
    // 3 encodes <=1, a diagonal entry above zero. The matrix has no contradiction, but the
    // diagonal test still has to answer false.
    loose[1 * 3 + 1] = 3;
    EXPECT_FALSE(dbm_diagonalAtMostZero(loose.data(), 3));
}

// Every single entry changed away from the unconstrained matrix makes it
// constrained, at every width, the last entries of a row included.
TEST(Shape, UnconstrainedAtEveryWidth)
{
    for (const uint32_t n : {2u, 3u, 4u, 5u, 7u, 9u, 13u, 33u, 64u, 65u}) {
        const Matrix free = unconstrained(n);
        EXPECT_TRUE(dbm_isUnconstrained(free.data(), n)) << n;
        for (uint32_t i = 0; i < n; ++i)
            for (uint32_t j = 0; j < n; ++j) {
                Matrix m = free;
                // Diagonal and row 0 entries are already <=0 in the unconstrained matrix, so they
                // are tightened by one step to <0. The remaining entries are infinite, and the
                // finite bound 40 is enough to constrain them.
                m[i * n + j] = i == j || i == 0 ? dbm::LE_ZERO - 1 : le(40);
                ASSERT_FALSE(dbm_isUnconstrained(m.data(), n)) << n << " clocks, (" << i << "," << j << ")";
            }
    }
}

}  // namespace
