/*
 * Checks the library's four zone extrapolations (one constant per clock or separate lower and
 * upper ones, each plain or diagonal) and the closure over active clocks. Hand-worked cases fix
 * single entries, random zones test how the forms include one another, and further random zones
 * are compared entry by entry with the plain loops in the reference namespace. A matrix is
 * row-major: entry i * n + j bounds xi - xj, with x0 as zero, so row 0 holds lower bounds and
 * column 0 upper bounds. The library changes a matrix in place, so a zone that is needed again is
 * copied first. The arrays given to the extrapolations hold 0 for clock 0.
 */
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
    // Results are compared entry by entry, not as sets, so expected has to be in closed form just
    // as the extrapolated matrix is.
    struct Case {
        const char* name;
        Matrix zone;
        Constants max;
        Matrix expected;
    };
    // In the differences case x1 = x2 + 4 and x2 <= 2 close to 4 <= x1 <= 6. With both constants
    // 3, x1 <= 6 and x1 - x2 <= 4 go, x1 >= 4 becomes x1 > 3, x2 - x1 <= -4 becomes < -3, and x2
    // <= 2 stays. In the unused-clock case x2 = x1 + 1, so x2 keeps the range 3 to 4 that it has
    // only through x1.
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
    // In a two by two matrix entry 2 is x1 - x0, the upper bound, and entry 1 is x0 - x1, the
    // lower bound.
    EXPECT_EQ(up[2], INF);
    // A strict bound is stored as twice its value: -14 says x0 - x1 < -7, and the widened -10 says
    // x0 - x1 < -5.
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

    // With the arrays exchanged L = 9 and U = 2, so x1 <= 6 stays because 6 is not above 9, while
    // x1 >= 4 becomes x1 > 2.
    Matrix swapped = zoneOf(2, {{0, 1, le(-4)}, {1, 0, le(6)}});
    dbm_extrapolateLowerUpper(swapped.data(), 2, upper.data(), lower.data());
    EXPECT_EQ(swapped, zoneOf(2, {{0, 1, ls(-2)}, {1, 0, le(6)}}));
}

TEST(Extrapolation, DiagonalCases)
{
    // x1 >= 3 beyond M1 = 2, x2 <= 1, x1 - x2 >= 3.
    const Matrix z = zoneOf(3, {{0, 1, le(-3)}, {2, 0, le(1)}, {2, 1, le(-3)}});
    const Constants max = {0, 2, 4};
    // As x1 lies wholly above its constant, its differences are dropped and not just widened: x2 -
    // x1 <= -3 disappears, and closing again through x0 gives x2 - x1 < 1 - 2 = -1. The plain form
    // would have kept x2 - x1 < -2.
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
            // Constants run from -1 to 7. Lower and upper are drawn from 0 to max, so they never
            // exceed it, which the inclusions checked below rely on. A max of -1 is copied
            // instead, since the modulus max + 1 would be zero.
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
            // A failed assertion ends the test here, so the comparisons between the forms only run
            // on matrices that passed dbm_isValid.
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

// The widening rules written out entry by entry, each followed by the
// textbook closure over the pivots that are not unused, as the reference the
// library's loops must match exactly (including whether they close at all).
namespace reference {

int32_t value(entry_t e) { return dbm::boundValue(e); }
// A negative constant leaves just x >= 0. Otherwise the result is the strict bound -c in stored
// form, so c = 5 gives -10, which reads x > 5.
entry_t widened(int32_t c) { return c < 0 ? dbm::LE_ZERO : -2 * c; }

// Shortest paths with each k as pivot in turn. A pivot is skipped only when both arrays mark it
// unused; one active side is enough to keep it.
void closeActive(Matrix& m, uint32_t n, const Constants& a, const Constants& b)
{
    for (uint32_t k = 0; k < n; ++k) {
        if (a[k] == UNUSED && b[k] == UNUSED) continue;
        for (uint32_t i = 0; i < n; ++i)
            for (uint32_t j = 0; j < n; ++j) {
                // Going from the pivot to itself adds a zero diagonal entry, which cannot tighten
                // its row.
                if (i == k) continue;
                const entry_t s = dbm::addBounds(m[i * n + k], m[k * n + j]);
                if (s < m[i * n + j]) m[i * n + j] = s;
            }
    }
}

// lower == upper gives the one-array form.
void lowerUpper(Matrix& m, uint32_t n, const Constants& lower, const Constants& upper)
{
    if (n < 2) return;
    bool close = false;
    for (uint32_t i = 1; i < n; ++i)
        if (value(m[i]) < -upper[i]) {
            m[i] = widened(upper[i]);
            // An unused clock needs no closure for this change, because its whole column is set to
            // the matching closed value in the loop below.
            close |= upper[i] > UNUSED;
        }
    for (uint32_t i = 1; i < n; ++i)
        for (uint32_t j = 0; j < n; ++j) {
            if (i == j) continue;
            entry_t& e = m[i * n + j];
            if (upper[j] == UNUSED) {
                // Only x_j >= 0 is left of an unused clock, so x_i - x_j is bounded by exactly the
                // upper bound of x_i. Column 0 is visited first and its constant is 0, hence m[i *
                // n] already has its widened value here.
                e = m[i * n];
            } else if (dbm::isFinite(e) && value(e) > lower[i]) {
                e = INF;
                // With lower[i] unused every finite entry of the row goes, and a row without
                // finite entries gives no sum that closure could use.
                close |= lower[i] > UNUSED;
            } else if (value(e) < -upper[j]) {
                e = -2 * upper[j];
                close = true;
            }
        }
    if (close) closeActive(m, n, lower, upper);
}

// Works clock by clock. If the lower bound of x_i is beyond its constant, all its other bounds go,
// in its row and its column; otherwise only the entries of its row above the constant go.
void maxDiagonal(Matrix& m, uint32_t n, const Constants& max)
{
    if (n < 2) return;
    bool close = false;
    for (uint32_t i = 1; i < n; ++i) {
        if (value(m[i]) < -max[i]) {
            m[i * n] = INF;
            m[i] = widened(max[i]);
            for (uint32_t j = 1; j < n; ++j) {
                if (j == i) continue;
                m[i * n + j] = INF;
                // Only a finite bound lost from the column calls for closure. If x_j - x_i was
                // already unbounded in the closed input, x_j has no upper bound either, so no sum
                // through clock 0 can bring one back.
                close |= dbm::isFinite(m[j * n + i]);
                m[j * n + i] = INF;
            }
        } else {
            for (uint32_t j = 0; j < n; ++j)
                if (j != i && dbm::isFinite(m[i * n + j]) && value(m[i * n + j]) > max[i]) {
                    m[i * n + j] = INF;
                    close = true;
                }
        }
    }
    if (close) closeActive(m, n, max, max);
}

void lowerUpperDiagonal(Matrix& m, uint32_t n, const Constants& lower, const Constants& upper)
{
    if (n < 2) return;
    const Matrix before = m;
    bool close = false;
    for (uint32_t i = 1; i < n; ++i) {
        // The whole row of x_i goes without raising the flag, since a row that is infinite off the
        // diagonal yields no finite sums.
        if (value(before[i]) < -lower[i]) {
            for (uint32_t j = 0; j < n; ++j)
                if (j != i) m[i * n + j] = INF;
            continue;
        }
        for (uint32_t j = 0; j < n; ++j) {
            if (j == i) continue;
            if (value(m[i * n + j]) > lower[i] || value(before[j]) < -upper[j]) {
                // Entries that were infinite already do not count as a change, so a matrix that
                // loses nothing here is not closed again.
                close |= dbm::isFinite(m[i * n + j]);
                m[i * n + j] = INF;
            }
        }
    }
    // Row 0 comes last, as the tests above are about the original lower bounds. A bound widened
    // here has had its column cleared by the same test, so this step needs no flag of its own.
    for (uint32_t j = 1; j < n; ++j)
        if (value(m[j]) < -upper[j]) m[j] = widened(upper[j]);
    if (close) closeActive(m, n, lower, upper);
}

}  // namespace reference

// Both sides start from the same zone and must end in equal matrices; n starts at 1, which covers
// the early return as well.
TEST(Extrapolation, EveryFormMatchesItsRulesOnRandomZones)
{
    // Constants of every kind: unused, negative, zero, below and beyond the
    // zones' own constants, so that every rule and both outcomes of the
    // closure flag occur.
    std::mt19937 rng(41);
    auto constant = [&] {
        switch (rng() % 6) {
        case 0: return UNUSED;
        case 1: return -1 - int32_t(rng() % 3);
        default: return int32_t(rng() % 12);
        }
    };
    for (int round = 0; round < 1500; ++round) {
        const uint32_t n = 1 + uint32_t(round % 9);
        const Matrix z = randomZone(rng, n, 10, int(3 * n));
        Constants max(n, 0), lower(n, 0), upper(n, 0);
        for (uint32_t k = 1; k < n; ++k) {
            max[k] = constant();
            lower[k] = constant();
            // The copied value makes clocks unused in both arrays more frequent, and only those
            // are skipped as pivots.
            upper[k] = rng() % 4 == 0 ? lower[k] : constant();
        }
        // Gives all forms one signature with all three arrays, so a single loop can run them; each
        // wrapper ignores the arrays its form does not take.
        struct Form {
            const char* name;
            void (*library)(entry_t*, uint32_t, const Constants&, const Constants&, const Constants&);
            void (*rules)(Matrix&, uint32_t, const Constants&, const Constants&, const Constants&);
        };
        const Form forms[] = {
            {"max", [](entry_t* m, uint32_t n, const Constants& mx, const Constants&, const Constants&) {
                 dbm_extrapolateMax(m, n, mx.data());
             },
             [](Matrix& m, uint32_t n, const Constants& mx, const Constants&, const Constants&) {
                 reference::lowerUpper(m, n, mx, mx);
             }},
            {"lower/upper", [](entry_t* m, uint32_t n, const Constants&, const Constants& l, const Constants& u) {
                 dbm_extrapolateLowerUpper(m, n, l.data(), u.data());
             },
             [](Matrix& m, uint32_t n, const Constants&, const Constants& l, const Constants& u) {
                 reference::lowerUpper(m, n, l, u);
             }},
            {"max diagonal", [](entry_t* m, uint32_t n, const Constants& mx, const Constants&, const Constants&) {
                 dbm_extrapolateMaxDiagonal(m, n, mx.data());
             },
             [](Matrix& m, uint32_t n, const Constants& mx, const Constants&, const Constants&) {
                 reference::maxDiagonal(m, n, mx);
             }},
            {"lower/upper diagonal",
             [](entry_t* m, uint32_t n, const Constants&, const Constants& l, const Constants& u) {
                 dbm_extrapolateLowerUpperDiagonal(m, n, l.data(), u.data());
             },
             [](Matrix& m, uint32_t n, const Constants&, const Constants& l, const Constants& u) {
                 reference::lowerUpperDiagonal(m, n, l, u);
             }},
        };
        for (const Form& f : forms) {
            Matrix got = z, want = z;
            f.library(got.data(), n, max, lower, upper);
            f.rules(want, n, max, lower, upper);
            ASSERT_EQ(got, want) << f.name << " round " << round << "\n" << show(z, n);
        }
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
    // Clock 1 is unused in both arrays of the first call, so pivot 1 is skipped and x2 stays
    // unbounded. In the second call one array gives it 3, the pivot is used, and 1 + 2 yields x2
    // <= 3.
    const Constants unusedOne = {0, UNUSED, 4}, alsoUnused = {0, UNUSED, 4}, other = {0, 3, 4};
    dbm_shortestPathsActive(skipped.data(), 3, unusedOne.data(), alsoUnused.data());
    EXPECT_EQ(skipped[2 * 3 + 0], INF);
    Matrix closed = m;
    dbm_shortestPathsActive(closed.data(), 3, unusedOne.data(), other.data());
    EXPECT_EQ(closed[2 * 3 + 0], le(3));
}

// Wide zones close eight bounds at a time where the processor allows, with a
// last group that overlaps the one before unless the width is a multiple of
// eight: a closed zone with bounds loosened comes out as the textbook
// closure over the same pivots makes it, and a closed zone as it was.
TEST(Extrapolation, ActiveClosureOfWideZonesMatchesTheTextbook)
{
    std::mt19937 rng(41);
    // The widths 8, 16 and 24 are whole groups; the others leave 1, 4, 7, 1 and 6 columns over.
    for (uint32_t n : {8u, 9u, 12u, 15u, 16u, 17u, 24u, 38u}) {
        for (int round = 0; round < 20; ++round) {
            const Matrix z = randomZone(rng, n, 9, int(3 * n));
            Matrix loose = z;
            for (uint32_t k = 0; k < n; ++k) {
                const uint32_t x = uint32_t(rng() % (n * n));
                // Multiples of n + 1 are the diagonal entries, which must keep their zero. For n =
                // 8 these are 0, 9, 18 and so on up to 63.
                if (x % (n + 1) != 0) loose[x] = INF;
            }
            Constants first(n), second(n);
            for (uint32_t k = 0; k < n; ++k) {
                first[k] = rng() % 4 == 0 ? UNUSED : int32_t(rng() % 10);
                // A clock unused in first is unused in second too, so its pivot is skipped; one
                // unused only in second must still be closed over.
                second[k] = rng() % 4 == 0 ? UNUSED : first[k];
            }
            Matrix got = loose, want = loose;
            dbm_shortestPathsActive(got.data(), n, first.data(), second.data());
            reference::closeActive(want, n, first, second);
            ASSERT_EQ(got, want) << "n " << n << " round " << round << "\n" << show(loose, n);
            const Constants all(n, 0);
            Matrix closed = z;
            dbm_shortestPathsActive(closed.data(), n, all.data(), all.data());
            ASSERT_EQ(closed, z) << "n " << n << " round " << round;
        }
    }
}

TEST(Extrapolation, NothingBelowTwoClocks)
{
    // With clock 0 alone the matrix is just its diagonal entry, and no form may touch it.
    Matrix one = {1};
    const Constants max = {0};
    dbm_extrapolateMax(one.data(), 1, max.data());
    dbm_extrapolateMaxDiagonal(one.data(), 1, max.data());
    dbm_extrapolateLowerUpper(one.data(), 1, max.data(), max.data());
    dbm_extrapolateLowerUpperDiagonal(one.data(), 1, max.data(), max.data());
    EXPECT_EQ(one, Matrix{1});
}

}  // namespace
