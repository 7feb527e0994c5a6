/*
 * Checks the closure, restriction and intersection of difference bound matrices against a plain
 * reference closure. Entry (i, j) of an n by n matrix bounds x_i - x_j, with clock 0 standing for
 * zero; "<= v" is stored as 2v + 1 and "< v" as 2v, so a smaller entry is a tighter bound. A
 * typical test draws a matrix from a seeded generator, applies the same change to two copies,
 * closes one with referenceClose and hands the other to the dbm function. The verdicts on
 * emptiness are compared first and the entries only for a non-empty zone, since an empty one is
 * reported through a marker of -1 in entry 0. Counters then make sure the random input reached the
 * intended cases.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "dbm/dbm.h"
#include "tests/dbm/raw_support.h"

namespace {

using namespace rawtest;
using dbm::difference_t;

// A random matrix, closed or not, possibly empty.
Matrix randomRaw(std::mt19937& rng, uint32_t n)
{
    Matrix m = unconstrained(n);
    for (uint32_t i = 0; i < n; ++i)
        for (uint32_t j = 0; j < n; ++j) {
            // The diagonal keeps its initial value, and about a third of the other entries stay as
            // in the unconstrained matrix, so that some bounds are known only through paths.
            if (i == j || rng() % 3 == 0) continue;
            // Values run from -4 to 8: the negative ones can form negative cycles, which is what
            // makes some of the matrices empty.
            const int32_t v = int32_t(rng() % 13) - 4;
            m[i * n + j] = rng() % 2 ? le(v) : ls(v);
        }
    // Row 0 holds 0 - x_j, so capping it at "<= 0" keeps every clock non-negative even where the
    // loop drew a looser bound.
    for (uint32_t j = 1; j < n; ++j) m[j] = std::min(m[j], dbm::LE_ZERO);
    return m;
}

TEST(Closure, MatchesReferenceOnRandomMatrices)
{
    std::mt19937 rng(1);
    int empties = 0;
    for (int round = 0; round < 400; ++round) {
        // Dimensions cycle through 1 to 7, so the matrix holding only the reference clock is
        // covered too.
        const uint32_t n = 1 + uint32_t(round % 7);
        Matrix m = randomRaw(rng, n);
        // The closure works in place, so the reference needs its own copy taken before either one
        // runs.
        Matrix ref = m;
        const bool refNonEmpty = referenceClose(ref, n);
        const bool nonEmpty = dbm_shortestPaths(m.data(), n);
        ASSERT_EQ(nonEmpty, refNonEmpty) << show(ref, n);
        if (nonEmpty) {
            ASSERT_EQ(m, ref) << show(m, n);
            EXPECT_TRUE(dbm_isClosed(m.data(), n));
            EXPECT_TRUE(dbm_isValid(m.data(), n));
        } else {
            // Only the marker is checked for an empty zone; the other entries are not compared.
            EXPECT_EQ(m[0], -1);
            ++empties;
        }
    }
    EXPECT_GT(empties, 20);  // the generator exercises both outcomes
}

// Random bounds that an integer point satisfies, so the closure cannot find
// the zone empty: random matrices of many clocks almost always are.
Matrix randomAround(std::mt19937& rng, uint32_t n)
{
    // Coordinate 0 stays 0 because clock 0 is the reference.
    std::vector<int32_t> point(n, 0);
    for (uint32_t i = 1; i < n; ++i) point[i] = int32_t(rng() % 10);
    Matrix m = unconstrained(n);
    for (uint32_t i = 0; i < n; ++i)
        for (uint32_t j = 0; j < n; ++j) {
            if (i == j || rng() % 3 == 0) continue;
            const int32_t v = point[i] - point[j] + int32_t(rng() % 4);
            // A bound may be strict only if it leaves slack above the point's own difference. With
            // coordinates 7 and 3 the difference is 4: v = 4 must become "<= 4", as "< 4" would
            // exclude the point, while v = 6 may become "< 6".
            m[i * n + j] = v > point[i] - point[j] && rng() % 2 ? ls(v) : le(v);
        }
    // The cap keeps the point inside, since its coordinates are 0 to 9 and so 0 - point[j] <= 0.
    for (uint32_t j = 1; j < n; ++j) m[j] = std::min(m[j], dbm::LE_ZERO);
    return m;
}

// Rows of 4 to 17 entries: up to four whole groups of four, and a last
// group that overlaps the one before unless the length is a multiple of 4.
TEST(Closure, MatchesReferenceOnNonEmptyMatricesOfManyClocks)
{
    std::mt19937 rng(5);
    for (int round = 0; round < 300; ++round) {
        const uint32_t n = 4 + uint32_t(round % 14);
        Matrix m = randomAround(rng, n);
        Matrix ref = m;
        // Guards the generator: a failure here means that the built matrix lost its point, not
        // that the tested closure is wrong.
        ASSERT_TRUE(referenceClose(ref, n));
        ASSERT_TRUE(dbm_shortestPaths(m.data(), n));
        ASSERT_EQ(m, ref) << show(m, n);
    }
}

// Tightens a zone in a few places and closes it again in two ways: from the marked clocks alone,
// and by pivoting on one clock after another. Both must give the verdict and the entries of the
// full closure.
TEST(Closure, MarkedAndThroughOneMatchFullClosure)
{
    std::mt19937 rng(2);
    for (int round = 0; round < 300; ++round) {
        const uint32_t n = 2 + uint32_t(round % 8);
        Matrix m = randomZone(rng, n);
        // Tighten a few entries among a random set of clocks.
        dbm::clockBits marks[1] = {0};
        Matrix tight = m;
        for (int t = 0; t < 3; ++t) {
            // The draws may coincide or repeat an entry. A repeat tightens the already lowered
            // value, as the bound is read from tight and not from m; if all three are diagonal, no
            // mark is set and the matrix is unchanged.
            const uint32_t i = rng() % n, j = rng() % n;
            if (i == j) continue;
            // A finite entry drops by 1 to 4 encoded steps, each half a unit: "<= 5" is 11 and
            // becomes 10 to 7, that is "< 5", "<= 4", "< 4" or "<= 3". An infinite one gets a
            // bound of 0 to 4 instead.
            const entry_t b = tight[i * n + j] <= dbm::MAX_FINITE ? tight[i * n + j] - 1 - int(rng() % 4)
                                                                  : le(int32_t(rng() % 5));
            tight[i * n + j] = b;
            // Both ends of the changed entry are marked, so the marks name every clock whose row
            // or column differs from the original zone.
            dbm::setBit(marks, i);
            dbm::setBit(marks, j);
        }
        Matrix ref = tight;
        const bool refNonEmpty = referenceClose(ref, n);
        Matrix marked = tight;
        ASSERT_EQ(dbm_shortestPathsMarked(marked.data(), n, marks), refNonEmpty);
        if (refNonEmpty) { ASSERT_EQ(marked, ref) << show(tight, n); }

        // Pivoting on every clock one by one is the full closure.
        Matrix through = tight;
        bool ok = true;
        // The loop stops at the first pivot that finds the zone empty, which leaves the marker in
        // place for the check below.
        for (uint32_t k = 0; k < n && ok; ++k) ok = dbm_shortestPathsThrough(through.data(), n, k);
        ASSERT_EQ(ok, refNonEmpty);
        if (ok) { ASSERT_EQ(through, ref); }
        else { EXPECT_EQ(through[0], -1); }
    }
}

// Matrices from nearly all infinite to nearly all finite, up to the 64
// clocks the masks hold, closed through every clock and through the clocks
// of the finite entries; the masks come back as the finite entries of the
// result.
TEST(Closure, ByMasksMatchesReferenceOnSparseAndDenseMatrices)
{
    std::mt19937 rng(3);
    int closed = 0;
    for (uint32_t finitePercent : {5u, 30u, 90u}) {
        for (uint32_t n : {2u, 3u, 7u, 12u, 31u, 41u, 64u}) {
            for (int round = 0; round < 12; ++round) {
                SCOPED_TRACE(testing::Message() << finitePercent << "% finite, n " << n << " round " << round);
                Matrix m = unconstrained(n);
                uint64_t pivots = 0;
                const bool allPivots = round % 2 == 0;
                for (uint32_t i = 0; i < n; ++i)
                    for (uint32_t j = 0; j < n; ++j) {
                        if (i == j || rng() % 100 >= finitePercent) continue;
                        // Row 0 draws from -20 to 19, where negative values are lower bounds on a
                        // clock; the other rows draw from -8 to 31.
                        const int32_t v = int32_t(rng() % 40) - (i == 0 ? 20 : 8);
                        // Taking the minimum means that a draw can only tighten, so the bounds of
                        // the unconstrained matrix survive.
                        m[i * n + j] = std::min(m[i * n + j], rng() % 2 ? le(v) : ls(v));
                        // Entries of row 0 need not name pivots. A path can pass through clock k >
                        // 0 only if row k has a finite entry, which marks k here, and through
                        // clock 0 only if some (i, 0) is finite, which marks bit 0.
                        if (i != 0) pivots |= uint64_t(1) << i | uint64_t(1) << j;
                    }
                // Shifting a 64-bit value by 64 is undefined, hence the separate case. For n = 3
                // the mask is 8 - 1 = 0b111.
                if (allPivots) pivots = n == 64 ? ~uint64_t(0) : (uint64_t(1) << n) - 1;
                Matrix ref = m;
                // Empty zones are skipped, so closing by masks is exercised only on matrices with
                // a non-empty closure.
                if (!referenceClose(ref, n)) continue;
                ++closed;
                // The two masks describe the same entries from both sides: a finite entry (2, 5)
                // sets bit 5 of rows[2] and bit 2 of columns[5]. They must match the matrix before
                // the call, and the diagonal is left out.
                std::vector<uint64_t> rows(n, 0), columns(n, 0);
                for (uint32_t i = 0; i < n; ++i)
                    for (uint32_t j = 0; j < n; ++j)
                        if (i != j && m[i * n + j] != INF) {
                            rows[i] |= uint64_t(1) << j;
                            columns[j] |= uint64_t(1) << i;
                        }
                dbm_closeByMasks(m.data(), n, pivots, rows.data(), columns.data());
                ASSERT_EQ(m, ref) << show(ref, n);
                for (uint32_t i = 0; i < n; ++i)
                    for (uint32_t j = 0; j < n; ++j) {
                        // The diagonal bits are not part of what is checked.
                        if (i == j) continue;
                        EXPECT_EQ((rows[i] >> j) & 1, uint64_t(m[i * n + j] != INF)) << i << " " << j;
                        EXPECT_EQ((columns[j] >> i) & 1, uint64_t(m[i * n + j] != INF)) << i << " " << j;
                    }
            }
        }
    }
    // There are 3 * 7 * 12 = 252 rounds, and the skipped empty ones must not leave too few
    // comparisons.
    EXPECT_GT(closed, 60);
}

// Writes one tighter entry into a closed zone and lets dbm_propagateEntry restore the closure from
// that entry alone.
TEST(Closure, PropagateEntryMatchesFullClosure)
{
    std::mt19937 rng(3);
    int propagated = 0;
    for (int round = 0; round < 400; ++round) {
        const uint32_t n = 3 + uint32_t(round % 7);
        Matrix m = randomZone(rng, n);
        const uint32_t i = rng() % n, j = rng() % n;
        if (i == j) continue;
        const entry_t rev = m[j * n + i];
        entry_t b = m[i * n + j] <= dbm::MAX_FINITE ? m[i * n + j] - 1 - int(rng() % 5) : le(int32_t(rng() % 6));
        // In a closed matrix, tightening (i, j) empties the zone exactly when the new bound
        // contradicts entry (j, i). Such draws are dropped because the propagation is called here
        // without a verdict to compare; an infinite opposite bound contradicts nothing.
        if (dbm::isFinite(rev) && dbm::contradicts(b, rev)) continue;
        m[i * n + j] = b;
        Matrix ref = m;
        ASSERT_TRUE(referenceClose(ref, n));
        dbm_propagateEntry(m.data(), n, i, j);
        ASSERT_EQ(m, ref);
        ++propagated;
    }
    EXPECT_GT(propagated, 100);
}

TEST(Closure, IsClosedDetectsALooseEntry)
{
    Matrix m = zoneOf(3, {{1, 0, le(3)}, {2, 1, le(1)}});
    ASSERT_TRUE(dbm_isClosed(m.data(), 3));
    EXPECT_EQ(m[2 * 3 + 0], le(4));  // x2 <= x1 + 1 <= 4
    // "<= 5" is looser than the path through x1, which gives 4. The set of points is unchanged,
    // but the matrix is no longer its closed form.
    m[2 * 3 + 0] = le(5);
    EXPECT_FALSE(dbm_isClosed(m.data(), 3));
    EXPECT_FALSE(dbm_isValid(m.data(), 3));
}

TEST(Restrict, Cases)
{
    struct Case {
        const char* name;
        uint32_t n;
        uint32_t i, j;
        entry_t bound;
        bool nonEmpty;
    };
    // The edge lies at x1 >= 1: adding x1 <= 1 leaves the single value 1, while x1 < 1 leaves
    // none. In the last row, x1 >= 6 meets x1 <= 5.
    const Case cases[] = {
        {"tighter upper bound", 3, 1, 0, le(2), true},
        {"equal bound", 3, 1, 0, le(5), true},
        {"looser bound", 3, 1, 0, le(9), true},
        {"touching lower bound", 3, 1, 0, le(1), true},
        {"contradicting lower bound", 3, 1, 0, ls(1), false},
        {"difference", 3, 2, 1, ls(0), true},
        {"two clocks", 2, 1, 0, le(3), true},
        {"two clocks empty", 2, 0, 1, le(-6), false},
    };
    for (const Case& c : cases) {
        // 1 <= x1 <= 5, and over 3 clocks also x2 <= 4.
        Matrix m = c.n == 3 ? zoneOf(3, {{0, 1, le(-1)}, {1, 0, le(5)}, {2, 0, le(4)}})
                            : zoneOf(2, {{0, 1, le(-1)}, {1, 0, le(5)}});
        Matrix ref = m;
        // A restriction is a conjunction, so a bound that is equal or looser must leave the entry
        // as it was.
        if (c.bound < ref[c.i * c.n + c.j]) ref[c.i * c.n + c.j] = c.bound;
        const bool refNonEmpty = referenceClose(ref, c.n);
        ASSERT_EQ(refNonEmpty, c.nonEmpty) << c.name;
        const Matrix before = m;
        EXPECT_EQ(dbm_restrict(m.data(), c.n, c.i, c.j, c.bound), c.nonEmpty) << c.name;
        if (c.nonEmpty) {
            EXPECT_EQ(m, ref) << c.name;
            if (c.bound >= before[c.i * c.n + c.j]) { EXPECT_EQ(m, before) << c.name; }
        } else {
            EXPECT_EQ(m[0], -1) << c.name;
        }
    }
}

// The restriction tightens its entry inside the row relaxation, whose last
// group overlaps the one before it unless the row length is a multiple of 4:
// every row length from 3 to 17 meets another overlap, so each is compared
// with the textbook closure of the matrix with the entry written first.
TEST(Restrict, MatchesPlainClosureAtEveryDimensionUpTo17)
{
    std::mt19937 rng(81);
    for (uint32_t n = 3; n <= 17; ++n) {
        int empties = 0, tightened = 0;
        for (int round = 0; round < 120; ++round) {
            const Matrix m = randomZone(rng, n, 9);
            const uint32_t i = uint32_t(rng() % n);
            uint32_t j = uint32_t(rng() % n);
            // Moves to the next clock, wrapping from n - 1 to 0, so that a diagonal entry is never
            // restricted.
            if (i == j) j = (j + 1) % n;
            // Around the entry's current bound and the opposite one, so that
            // tighter, equal, looser and contradicting bounds all occur.
            const entry_t current = m[i * n + j];
            const entry_t opposite = m[j * n + i];
            entry_t bound;
            if (rng() % 3 == 0 && !dbm::isInfinite(opposite)) {
                // Lands from one encoded step below the negated opposite bound to two above it,
                // close to where the restriction turns from empty to non-empty.
                bound = dbm::negateBound(opposite) + int32_t(rng() % 4) - 1;
            } else if (!dbm::isInfinite(current)) {
                // Ranges from two encoded steps looser to five tighter: for "<= 5", stored as 11,
                // that is 13 down to 6, or "<= 6" down to "< 3".
                bound = current - int32_t(rng() % 8) + 2;
            } else {
                bound = rng() % 2 ? le(int32_t(rng() % 9) - 2) : ls(int32_t(rng() % 9) - 2);
            }
            Matrix ref = m;
            if (bound < ref[i * n + j]) ref[i * n + j] = bound;
            const bool refNonEmpty = referenceClose(ref, n);
            Matrix got = m;
            const bool nonEmpty = dbm_restrict(got.data(), n, i, j, bound);
            ASSERT_EQ(nonEmpty, refNonEmpty) << "n " << n << " (" << i << "," << j << ")\n" << show(m, n);
            if (nonEmpty) {
                ASSERT_EQ(got, ref) << "n " << n << " (" << i << "," << j << ")\n" << show(m, n);
                // Equal and looser bounds leave the matrix alone, so only real changes are
                // counted.
                if (got != m) ++tightened;
            } else {
                EXPECT_EQ(got[0], -1);
                ++empties;
            }
        }
        // The generator must reach both outcomes and real tightening.
        EXPECT_GT(empties, 5) << n;
        EXPECT_GT(tightened, 20) << n;
    }
}

TEST(Restrict, TwoClocksLeaveOtherEntriesAloneThreeClocksPropagate)
{
    Matrix two = zoneOf(2, {{1, 0, le(5)}});
    const Matrix before = two;
    ASSERT_TRUE(dbm_restrict(two.data(), 2, 0, 1, le(-2)));
    // Index 1 is entry (0, 1), the one restricted. With two clocks there is no third one to route
    // a path through, so nothing else may move.
    for (size_t x = 0; x < two.size(); ++x)
        if (x != 1) { EXPECT_EQ(two[x], before[x]); }

    // With x2 <= x1, the new x2 >= 2 must reach x1 >= 2.
    Matrix three = zoneOf(3, {{1, 2, le(1)}, {2, 0, le(3)}, {2, 1, le(0)}});
    ASSERT_TRUE(dbm_restrict(three.data(), 3, 0, 2, le(-2)));
    EXPECT_EQ(three[0 * 3 + 1], le(-2));
}

// The marked restriction only writes the entry and marks its two clocks; the closure is a separate
// step that the caller runs afterwards with the same marks.
TEST(Restrict, MarkedTightensWithoutClosing)
{
    Matrix m = zoneOf(3, {{1, 0, le(5)}, {2, 0, le(5)}});
    dbm::clockBits marks[1] = {0};
    ASSERT_TRUE(dbm_restrictMarked(m.data(), 3, 1, 2, le(-1), marks));
    EXPECT_EQ(marks[0], 0b110u);
    EXPECT_EQ(m[1 * 3 + 2], le(-1));
    EXPECT_EQ(m[0 * 3 + 2], le(0));  // not yet closed
    ASSERT_TRUE(dbm_shortestPathsMarked(m.data(), 3, marks));
    EXPECT_EQ(m[0 * 3 + 2], le(-1));  // x2 >= x1 + 1 >= 1

    dbm::clockBits none[1] = {0};
    EXPECT_TRUE(dbm_restrictMarked(m.data(), 3, 1, 0, le(7), none));  // not tighter
    EXPECT_EQ(none[0], 0u);
    const entry_t keep = m[0];
    // x2 < 1 contradicts x2 >= 1, a bound that entry (0, 2) holds only since the closure above.
    // Unlike dbm_restrict, the marked form reports this by its result alone.
    EXPECT_FALSE(dbm_restrictMarked(m.data(), 3, 2, 0, ls(1), none));
    EXPECT_EQ(m[0], keep);  // no marker
}

TEST(Restrict, AllMatchesOneByOne)
{
    std::mt19937 rng(4);
    for (int round = 0; round < 300; ++round) {
        const uint32_t n = 1 + uint32_t(round % 7);
        Matrix m = randomZone(rng, n);
        std::vector<difference_t> cs;
        const int count = int(rng() % 4);
        for (int c = 0; c < count; ++c) {
            const uint32_t i = rng() % n, j = rng() % n;
            if (i == j) continue;
            // Bounds run from -3 to 5. With n = 1 each draw is diagonal, so the list stays empty
            // and the calls get a count of 0.
            cs.push_back({i, j, le(int32_t(rng() % 9) - 3)});
        }
        Matrix one = m;
        bool refNonEmpty = true;
        for (const auto& c : cs) {
            if (!dbm_restrict(one.data(), n, c.i, c.j, c.bound)) {
                refNonEmpty = false;
                break;
            }
        }
        // The order of the constraints cannot matter, as a non-empty zone has just one closed
        // matrix.
        Matrix all = m;
        ASSERT_EQ(dbm_restrictAll(all.data(), n, cs.data(), uint32_t(cs.size())), refNonEmpty);
        if (refNonEmpty) { ASSERT_EQ(all, one); }

        // The mapped form with a reversing table on reversed clock numbers.
        std::vector<uint32_t> table(n);
        // The table leads from a constraint's clock number to the matrix's. With n = 4, clock 1 is
        // renamed to 2 below, and table[2] = 1 leads back to it.
        for (uint32_t k = 0; k < n; ++k) table[k] = n - 1 - k;
        std::vector<difference_t> renamed = cs;
        for (auto& c : renamed) c = {n - 1 - c.i, n - 1 - c.j, c.bound};
        Matrix mapped = m;
        ASSERT_EQ(dbm_restrictAllMapped(mapped.data(), n, table.data(), renamed.data(),
                                        uint32_t(renamed.size())),
                  refNonEmpty);
        if (refNonEmpty) { ASSERT_EQ(mapped, one); }
    }
}

TEST(Restrict, ClockValue)
{
    struct Case {
        int32_t v;
        bool nonEmpty;
    };
    // 1 <= x1 <= 4, x2 - x1 == 2.
    const Case cases[] = {{0, false}, {1, true}, {3, true}, {4, true}, {5, false}};
    for (const Case& c : cases) {
        Matrix m = zoneOf(3, {{0, 1, le(-1)}, {1, 0, le(4)}, {2, 1, le(2)}, {1, 2, le(-2)}});
        ASSERT_EQ(dbm_restrictClockValue(m.data(), 3, 1, c.v), c.nonEmpty) << c.v;
        if (c.nonEmpty) {
            // Fixing x1 also fixes x2 through their difference: v = 3 gives x2 = 5, with both
            // bounds on each.
            EXPECT_EQ(m, zoneOf(3, {{1, 0, le(c.v)}, {0, 1, le(-c.v)}, {2, 0, le(c.v + 2)}, {0, 2, le(-c.v - 2)},
                                    {2, 1, le(2)}, {1, 2, le(-2)}}))
                << c.v;
        } else {
            EXPECT_EQ(m[0], -1) << c.v;
            // Besides entry 0, the diagonal entry of the restricted clock carries the marker here.
            EXPECT_EQ(m[1 * 3 + 1], -1) << c.v;
        }
    }
    // The clock already has the one value asked for, so the call must succeed and change nothing.
    Matrix fixed = zoneOf(2, {{0, 1, le(-2)}, {1, 0, le(2)}});
    const Matrix before = fixed;
    EXPECT_TRUE(dbm_restrictClockValue(fixed.data(), 2, 1, 2));
    EXPECT_EQ(fixed, before);
}

TEST(Intersect, MatchesClosureOfEntrywiseMinimum)
{
    std::mt19937 rng(5);
    int empties = 0;
    for (int round = 0; round < 400; ++round) {
        const uint32_t n = 1 + uint32_t(round % 7);
        const Matrix a = randomZone(rng, n);
        const Matrix b = randomZone(rng, n);
        Matrix ref(a.size());
        // The entrywise minimum describes the intersection but is seldom closed, so it is closed
        // before the comparison.
        for (size_t x = 0; x < a.size(); ++x) ref[x] = std::min(a[x], b[x]);
        const bool refNonEmpty = referenceClose(ref, n);
        Matrix dst = a;
        ASSERT_EQ(dbm_intersect(dst.data(), b.data(), n), refNonEmpty) << show(a, n) << show(b, n);
        if (refNonEmpty) { ASSERT_EQ(dst, ref); }
        empties += !refNonEmpty;
        EXPECT_EQ(dbm_overlaps(a.data(), b.data(), n), refNonEmpty);

        Matrix relaxed(a.size());
        // Relaxing makes strict bounds non-strict, so zones that merely touch can meet. The
        // minimum is taken after relaxing both sides.
        for (size_t x = 0; x < a.size(); ++x)
            relaxed[x] = std::min(dbm::relaxBound(a[x]), dbm::relaxBound(b[x]));
        const bool relaxedNonEmpty = referenceClose(relaxed, n);
        // The filler differs from a fresh result, so an entry the function fails to write shows up
        // in the comparison.
        Matrix out(a.size(), 12345);
        ASSERT_EQ(dbm_intersectRelaxed(out.data(), a.data(), b.data(), n), relaxedNonEmpty);
        if (relaxedNonEmpty) { ASSERT_EQ(out, relaxed); }
        // The destination may be one of the operands.
        Matrix inPlace = b;
        ASSERT_EQ(dbm_intersectRelaxed(inPlace.data(), a.data(), inPlace.data(), n), relaxedNonEmpty);
        if (relaxedNonEmpty) { ASSERT_EQ(inPlace, relaxed); }
        inPlace = a;
        ASSERT_EQ(dbm_intersectRelaxed(inPlace.data(), inPlace.data(), b.data(), n), relaxedNonEmpty);
        if (relaxedNonEmpty) { ASSERT_EQ(inPlace, relaxed); }
    }
    EXPECT_GT(empties, 20);
}

TEST(Intersect, TouchingStrictBoundsBecomeNonEmptyWhenRelaxed)
{
    const Matrix below = zoneOf(2, {{1, 0, ls(2)}});    // x < 2
    const Matrix above = zoneOf(2, {{0, 1, ls(-2)}});   // x > 2
    Matrix dst = below;
    EXPECT_FALSE(dbm_intersect(dst.data(), above.data(), 2));
    EXPECT_EQ(dst[0], -1);
    // The relaxed bounds x <= 2 and x >= 2 leave the single point x = 2.
    Matrix out(4);
    ASSERT_TRUE(dbm_intersectRelaxed(out.data(), below.data(), above.data(), 2));
    EXPECT_EQ(out, zoneOf(2, {{1, 0, le(2)}, {0, 1, le(-2)}}));
}

}  // namespace
