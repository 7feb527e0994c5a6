#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "dbm/dbm.h"
#include "tests/dbm/raw_support.h"

namespace {

using namespace rawtest;
using Constants = std::vector<int32_t>;
constexpr int32_t UNUSED = dbm::UNUSED_CLOCK;

TEST(Extrapolation, MaxCases)
{
    struct Case {
        const char* name;
        Matrix zone;
        Constants max;
        Matrix expected;
    };
    const Case cases[] = {
        {"upper bound beyond the constant goes", zoneOf(2, {{1, 0, le(7)}}), {0, 5}, zoneOf(2, {})},
        {"lower bound beyond the constant widens", zoneOf(2, {{0, 1, ls(-7)}}), {0, 5}, zoneOf(2, {{0, 1, ls(-5)}})},
        {"bounds within the constant stay", zoneOf(2, {{0, 1, le(-2)}, {1, 0, ls(5)}}), {0, 5},
         zoneOf(2, {{0, 1, le(-2)}, {1, 0, ls(5)}})},
        {"negative constant leaves only x >= 0", zoneOf(2, {{0, 1, le(-3)}, {1, 0, le(4)}}), {0, -1}, zoneOf(2, {})},
        {"differences beyond the constants", zoneOf(3, {{1, 2, le(4)}, {2, 1, le(-4)}, {2, 0, le(2)}}), {0, 3, 3},
         zoneOf(3, {{2, 0, le(2)}, {2, 1, ls(-3)}, {0, 1, ls(-3)}})},
        {"unused clock keeps only x >= 0", zoneOf(3, {{0, 1, le(-2)}, {1, 0, le(3)}, {2, 1, le(1)}, {1, 2, le(-1)}}),
         {0, UNUSED, 5}, zoneOf(3, {{0, 2, le(-3)}, {2, 0, le(4)}})},
    };
    for (const Case& c : cases) {
        const uint32_t n = uint32_t(c.max.size());
        Matrix m = c.zone;
        dbm_extrapolateMax(m.data(), n, c.max.data());
        EXPECT_EQ(m, c.expected) << c.name << "\n" << show(m, n);

        // The lower/upper form with both arrays equal is the same widening.
        Matrix lu = c.zone;
        dbm_extrapolateLowerUpper(lu.data(), n, c.max.data(), c.max.data());
        EXPECT_EQ(lu, c.expected) << c.name;
    }
}

TEST(Extrapolation, SpecificExample)
{
    // With M = 5, x <= 7 loses its upper bound and x > 7 becomes x > 5.
    Matrix up = zoneOf(2, {{1, 0, le(7)}});
    const Constants max = {0, 5};
    dbm_extrapolateMax(up.data(), 2, max.data());
    EXPECT_EQ(up[2], INF);
    Matrix low = zoneOf(2, {{0, 1, -14}});
    dbm_extrapolateMax(low.data(), 2, max.data());
    EXPECT_EQ(low[1], -10);
}

TEST(Extrapolation, LowerUpperUsesEachArrayForItsSide)
{
    // 4 <= x1 <= 6 with L = 2, U = 9: the upper bound goes (above L), the lower
    // bound stays (below U).
    Matrix m = zoneOf(2, {{0, 1, le(-4)}, {1, 0, le(6)}});
    const Constants lower = {0, 2}, upper = {0, 9};
    dbm_extrapolateLowerUpper(m.data(), 2, lower.data(), upper.data());
    EXPECT_EQ(m, zoneOf(2, {{0, 1, le(-4)}}));

    Matrix swapped = zoneOf(2, {{0, 1, le(-4)}, {1, 0, le(6)}});
    dbm_extrapolateLowerUpper(swapped.data(), 2, upper.data(), lower.data());
    EXPECT_EQ(swapped, zoneOf(2, {{0, 1, ls(-2)}, {1, 0, le(6)}}));
}

TEST(Extrapolation, DiagonalCases)
{
    // x1 >= 3 beyond M1 = 2, x2 <= 1, x1 - x2 >= 3.
    const Matrix z = zoneOf(3, {{0, 1, le(-3)}, {2, 0, le(1)}, {2, 1, le(-3)}});
    const Constants max = {0, 2, 4};
    Matrix m = z;
    dbm_extrapolateMaxDiagonal(m.data(), 3, max.data());
    EXPECT_EQ(m, zoneOf(3, {{0, 1, ls(-2)}, {2, 0, le(1)}})) << show(m, 3);
    Matrix lu = z;
    dbm_extrapolateLowerUpperDiagonal(lu.data(), 3, max.data(), max.data());
    EXPECT_EQ(lu, m) << show(lu, 3);

    // Within the constants nothing changes.
    const Matrix inside = zoneOf(3, {{0, 1, le(-1)}, {1, 0, le(2)}, {2, 1, ls(1)}});
    Matrix same = inside;
    dbm_extrapolateMaxDiagonal(same.data(), 3, max.data());
    EXPECT_EQ(same, inside);
    same = inside;
    dbm_extrapolateLowerUpperDiagonal(same.data(), 3, max.data(), max.data());
    EXPECT_EQ(same, inside);
}

TEST(Extrapolation, WidensAndOrdersAsExpectedOnRandomZones)
{
    std::mt19937 rng(30);
    for (int round = 0; round < 300; ++round) {
        const uint32_t n = 2 + uint32_t(round % 7);
        const Matrix z = randomZone(rng, n, 8, int(3 * n));
        Constants max(n, 0), lower(n, 0), upper(n, 0);
        for (uint32_t k = 1; k < n; ++k) {
            max[k] = int32_t(rng() % 9) - 1;
            lower[k] = max[k] < 0 ? max[k] : int32_t(rng() % uint32_t(max[k] + 1));
            upper[k] = max[k] < 0 ? max[k] : int32_t(rng() % uint32_t(max[k] + 1));
        }
        Matrix em = z, emd = z, elu = z, elud = z;
        dbm_extrapolateMax(em.data(), n, max.data());
        dbm_extrapolateMaxDiagonal(emd.data(), n, max.data());
        dbm_extrapolateLowerUpper(elu.data(), n, lower.data(), upper.data());
        dbm_extrapolateLowerUpperDiagonal(elud.data(), n, lower.data(), upper.data());
        const Matrix* results[] = {&em, &emd, &elu, &elud};
        for (const Matrix* r : results) {
            ASSERT_TRUE(dbm_isValid(r->data(), n)) << show(z, n) << show(*r, n);
            ASSERT_TRUE(dbm_includedIn(z.data(), r->data(), n));
        }
        // Smaller constants widen more; the diagonal forms widen more.
        EXPECT_TRUE(dbm_includedIn(em.data(), emd.data(), n)) << show(z, n);
        EXPECT_TRUE(dbm_includedIn(em.data(), elu.data(), n)) << show(z, n);
        EXPECT_TRUE(dbm_includedIn(elu.data(), elud.data(), n)) << show(z, n);
        EXPECT_TRUE(dbm_includedIn(emd.data(), elud.data(), n)) << show(z, n);
    }
}

TEST(Extrapolation, ActiveClosureSkipsUnusedPivots)
{
    // Not closed: x1 <= 2 and x2 - x1 <= 1 imply x2 <= 3, but only through
    // pivot 1.
    Matrix m = unconstrained(3);
    m[1 * 3 + 0] = le(2);
    m[2 * 3 + 1] = le(1);
    Matrix skipped = m;
    const Constants unusedOne = {0, UNUSED, 4}, alsoUnused = {0, UNUSED, 4}, other = {0, 3, 4};
    dbm_shortestPathsActive(skipped.data(), 3, unusedOne.data(), alsoUnused.data());
    EXPECT_EQ(skipped[2 * 3 + 0], INF);
    Matrix closed = m;
    dbm_shortestPathsActive(closed.data(), 3, unusedOne.data(), other.data());
    EXPECT_EQ(closed[2 * 3 + 0], le(3));
}

TEST(Extrapolation, NothingBelowTwoClocks)
{
    Matrix one = {1};
    const Constants max = {0};
    dbm_extrapolateMax(one.data(), 1, max.data());
    dbm_extrapolateMaxDiagonal(one.data(), 1, max.data());
    dbm_extrapolateLowerUpper(one.data(), 1, max.data(), max.data());
    dbm_extrapolateLowerUpperDiagonal(one.data(), 1, max.data(), max.data());
    EXPECT_EQ(one, Matrix{1});
}

}  // namespace
