// Minimal constraint graphs and changes of clock sets.
#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <functional>
#include <random>
#include <utility>
#include <vector>

#include "dbm/dbm.h"
#include "dbm/fed.h"
#include "dbm/zone.h"
#include "tests/dbm/raw_support.h"

namespace {

using namespace rawtest;
using Bits = std::vector<dbm::clockBits>;
using Pairs = std::vector<std::pair<uint32_t, uint32_t>>;

// Room for n * n bits plus one guard word at the end. The pattern fills all words, so a function
// that forgets to clear its bits or writes past the matrix is noticed. For n = 4 that is one word
// for 16 bits and one guard.
Bits bitMatrixFor(uint32_t n) { return Bits(dbm::bitWords(n * n) + 1, 0xdeadbeef); }

// Bit i * n + j stands for the entry (i, j). The pairs come out by row and then column, so the
// expected lists must be sorted the same way to compare equal.
Pairs pairsOf(const Bits& bits, uint32_t n)
{
    Pairs out;
    for (uint32_t i = 0; i < n; ++i)
        for (uint32_t j = 0; j < n; ++j)
            if (dbm::testBit(bits.data(), i * n + j)) out.emplace_back(i, j);
    return out;
}

// Closure of the matrix that keeps only the marked entries.
Matrix rebuild(const Matrix& m, uint32_t n, const Bits& bits)
{
    // The call only supplies a matrix of the right size. All entries are then set to INF,
    // including the bounds x >= 0, so a lower bound that is not marked has to follow from the
    // marked entries or be missing from the result.
    Matrix g = unconstrained(n);
    std::fill(g.begin(), g.end(), INF);
    for (uint32_t i = 0; i < n; ++i) g[i * n + i] = dbm::LE_ZERO;
    for (uint32_t i = 0; i < n; ++i)
        for (uint32_t j = 0; j < n; ++j)
            if (dbm::testBit(bits.data(), i * n + j)) g[i * n + j] = m[i * n + j];
    // Closing derives the implied bounds again. If the result equals m, the marked entries are
    // enough to describe the zone.
    referenceClose(g, n);
    return g;
}

// The needed edges are checked first, then those left once the marks for x >= 0 are dropped. A
// lower bound above 0 must stay, as in the case 1 <= x <= 3.
TEST(MinimalGraph, Cases)
{
    struct Case {
        const char* name;
        uint32_t n;
        Matrix zone;
        Pairs needed;
        Pairs withoutImpliedLower;
    };
    // In x1 == x2 == 3 all indices form one class, so three edges in a ring, 0 to 1 to 2 and back
    // to 0, describe it. Its edge (0, 1) means x1 >= 3 and survives the drop, whereas in the
    // origin the same edge means x1 >= 0 and goes.
    const Case cases[] = {
        {"one clock fewer than two", 1, {1}, {}, {}},
        {"x >= 0 alone", 2, zoneOf(2, {}), {{0, 1}}, {}},
        {"1 <= x <= 3", 2, zoneOf(2, {{0, 1, le(-1)}, {1, 0, le(3)}}), {{0, 1}, {1, 0}}, {{0, 1}, {1, 0}}},
        {"x <= 3", 2, zoneOf(2, {{1, 0, le(3)}}), {{0, 1}, {1, 0}}, {{1, 0}}},
        {"all valuations", 3, unconstrained(3), {{0, 1}, {0, 2}}, {}},
        {"x1 == x2 == 3", 3, zoneOf(3, {{1, 0, le(3)}, {0, 1, le(-3)}, {2, 1, le(0)}, {1, 2, le(0)}}),
         {{0, 1}, {1, 2}, {2, 0}}, {{0, 1}, {1, 2}, {2, 0}}},
        {"x1 == x2, x1 <= 4", 3, zoneOf(3, {{1, 0, le(4)}, {2, 1, le(0)}, {1, 2, le(0)}}),
         {{0, 1}, {1, 0}, {1, 2}, {2, 1}}, {{1, 0}, {1, 2}, {2, 1}}},
        {"x1 <= x2 <= 5: x1 <= 5 implied", 3, zoneOf(3, {{1, 2, le(0)}, {2, 0, le(5)}, {1, 0, le(5)}}),
         {{0, 1}, {1, 2}, {2, 0}}, {{1, 2}, {2, 0}}},
        {"origin", 4, origin(4), {{0, 1}, {1, 2}, {2, 3}, {3, 0}}, {{1, 2}, {2, 3}, {3, 0}}},
    };
    for (const Case& c : cases) {
        Bits bits = bitMatrixFor(c.n);
        const uint32_t count = dbm_findNeededConstraints(c.zone.data(), c.n, bits.data());
        // Below two clocks only the count is checked; the bits are not read.
        if (c.n < 2) {
            EXPECT_EQ(count, 0u) << c.name;
            continue;
        }
        EXPECT_EQ(pairsOf(bits, c.n), c.needed) << c.name;
        EXPECT_EQ(count, c.needed.size()) << c.name;
        // The drop edits the same bits in place and takes the old count as its starting value, so
        // the needed edges had to be compared before this call.
        const uint32_t reduced = dbm_dropImpliedLowerBounds(c.zone.data(), c.n, bits.data(), count);
        EXPECT_EQ(pairsOf(bits, c.n), c.withoutImpliedLower) << c.name;
        EXPECT_EQ(reduced, c.withoutImpliedLower.size()) << c.name;
    }
}

TEST(MinimalGraph, RebuildsEveryRandomZoneAndEachEdgeIsNeeded)
{
    // The fixed seed makes every run see the same zones, so a failure can be repeated.
    std::mt19937 rng(40);
    for (int round = 0; round < 400; ++round) {
        // n runs from 2 to 10, and n = 8 fills its last word exactly with 64 bits.
        const uint32_t n = 2 + uint32_t(round % 9);
        const Matrix z = randomZone(rng, n, 6, int(3 * n));
        Bits bits = bitMatrixFor(n);
        const uint32_t count = dbm_findNeededConstraints(z.data(), n, bits.data());
        const Pairs needed = pairsOf(bits, n);
        ASSERT_EQ(count, needed.size());
        ASSERT_EQ(rebuild(z, n, bits), z) << show(z, n);
        if (n >= 3) {
            for (const auto& [i, j] : needed) {
                // Minimality is tested one edge at a time: with a single mark removed, the closure
                // must no longer give back the zone.
                Bits fewer = bits;
                dbm::clearBit(fewer.data(), i * n + j);
                ASSERT_NE(rebuild(z, n, fewer), z) << "(" << i << "," << j << ") is redundant in\n" << show(z, n);
            }
        }
        // A bit in the last word beyond n * n is never touched.
        if ((n * n) % 32 != 0) {
            // The spare upper bits of the last used word must read 0 although the vector was
            // filled with a pattern. For n = 3 those are the bits from 9 up. When n * n is a
            // multiple of 32 there are no spare bits, and a shift by 0 would wrongly test real
            // marks.
            EXPECT_EQ(bits[dbm::bitWords(n * n) - 1] >> ((n * n) % 32), 0u);
        }
        // The guard word must still hold its pattern, so nothing was written beyond the matrix.
        EXPECT_EQ(bits.back(), 0xdeadbeefu);
    }
}

// The needed edges by their definition: between representatives of the
// zero-cycle classes, those that no third representative makes redundant,
// and a cycle through each class.
Pairs neededByDefinition(const Matrix& m, uint32_t n)
{
    std::vector<int32_t> next(n);
    std::vector<uint32_t> reps(n);
    // reps receives the lowest index of each class in its first count entries, and next links the
    // members of a class upwards until -1.
    const uint32_t count = dbm::zeroCycleClasses(m.data(), n, next.data(), reps.data());
    std::vector<std::vector<bool>> needed(n, std::vector<bool>(n, false));
    for (uint32_t a = 0; a < count; ++a) {
        for (uint32_t b = 0; b < count; ++b) {
            const uint32_t i = reps[a], j = reps[b];
            // No edge leads from a class to itself here, and an INF entry is no constraint that
            // could be needed.
            if (i == j || m[i * n + j] == INF) continue;
            bool redundant = false;
            for (uint32_t c = 0; c < count; ++c) {
                const uint32_t k = reps[c];
                // An edge is redundant if a detour over k is at least as tight. With x1 <= x2 <=
                // 5, the path from 1 over 2 to 0 gives 0 + 5, so x1 <= 5 is not needed. Using
                // representatives only is what makes ties harmless: within a class two edges could
                // each make the other redundant and both would vanish. INF is ruled out before
                // addFinite sees it.
                if (k != i && k != j && m[i * n + k] != INF && m[k * n + j] != INF &&
                    dbm::addFinite(m[i * n + k], m[k * n + j]) <= m[i * n + j])
                    redundant = true;
            }
            needed[i][j] = !redundant;
        }
        // The chain links each member to the next higher one and finally back to the
        // representative: class {1, 3} gives (1, 3) and (3, 1).
        uint32_t from = reps[a];
        for (int32_t v = next[reps[a]]; v >= 0; v = next[uint32_t(v)]) {
            needed[from][uint32_t(v)] = true;
            from = uint32_t(v);
        }
        // A class with one member never moves from, and without this check it would get an edge to
        // itself.
        if (from != reps[a]) needed[from][reps[a]] = true;
    }
    Pairs out;
    // The same order as pairsOf, so both lists can be compared directly.
    for (uint32_t i = 0; i < n; ++i)
        for (uint32_t j = 0; j < n; ++j)
            if (needed[i][j]) out.emplace_back(i, j);
    return out;
}

// A zone of many processes' clocks: every third one bounded above, the
// bounded ones tied to their neighbours, the others only bounded below and
// some of those tied in pairs, which leaves them unbounded; now and then a
// clock that is 0 or equal to the one before.
Matrix fewBoundedAbove(std::mt19937& rng, uint32_t n)
{
    Matrix z = unconstrained(n);
    // A constraint that would empty the zone is undone from the copy, so z stays non-empty
    // whatever the random values are.
    const auto restrict = [&](uint32_t i, uint32_t j, entry_t b) {
        Matrix keep = z;
        if (!dbm_restrict(z.data(), n, i, j, b)) z = keep;
    };
    for (uint32_t k = 1; k < n; ++k) {
        const int32_t c = int32_t(rng() % 9);
        // The lower bound is between 0 and 8, strict or not. With c = 0 the strict form gives x >
        // 0, which is not the implied bound x >= 0.
        restrict(0, k, rng() % 2 ? le(-c) : ls(-c));
        if (k % 3 == 1) {
            restrict(k, 0, le(c + int32_t(rng() % 12)));
            // k - 3 is the previous clock of the bounded group 1, 4, 7 and so on, so the ties form
            // a chain among bounded clocks. The bound lies between -2 and 2.
            if (k > 3) restrict(k, k - 3, rng() % 2 ? le(int32_t(rng() % 5) - 2) : ls(int32_t(rng() % 5) - 2));
        } else if (k % 3 == 0 && rng() % 2) {
            // k - 1 belongs to the group with k % 3 == 2, which gets no upper bound in this branch
            // either. The two bounds limit the difference of the pair but leave both clocks
            // unbounded.
            restrict(k, k - 1, le(int32_t(rng() % 4)));
            restrict(k - 1, k, le(int32_t(rng() % 4) - 1));
        }
        // This pins the clock to 0, but takes effect only where its lower bound allows 0;
        // otherwise restrict undoes it.
        if (rng() % 16 == 0) restrict(k, 0, le(0));
        if (k > 1 && rng() % 16 == 0) {
            restrict(k, k - 1, le(0));
            restrict(k - 1, k, le(0));
        }
    }
    return z;
}

// Zones with few finite bounds (most clocks unbounded and unrelated) and
// dense ones, up to more clocks than a word of masks holds, zones with many
// clocks equal and zones with most clocks unbounded above: each gives the
// edges of the definition, and the few-clock ones rebuild the zone from them.
TEST(MinimalGraph, WideAndSparseZonesGiveTheEdgesOfTheDefinition)
{
    struct Case {
        const char* name;
        uint32_t smallest, largest;
        int steps;  // 0: dense
        bool equalClocks;
        bool fewBounded = false;
    };
    const Case cases[] = {
        {"sparse", 3, 20, 4, false},
        {"dense", 3, 20, 0, false},
        {"wide sparse", 40, 70, 12, false},
        {"wide dense", 60, 70, 0, false},
        {"equal clocks", 4, 66, 6, true},
        {"few bounded above", 3, 67, 0, false, true},
    };
    std::mt19937 rng(41);
    for (const Case& c : cases) {
        // The stride grows with the range so that a few sizes cover it: 3 to 20 goes in steps of
        // 3, and 60 to 70 in steps of 2.
        for (uint32_t n = c.smallest; n <= c.largest; n += 1 + (c.largest - c.smallest) / 8) {
            for (int round = 0; round < 6; ++round) {
                // fewBounded has to be tested first, because its case also has steps == 0 and
                // would otherwise count as dense.
                Matrix z = c.fewBounded ? fewBoundedAbove(rng, n)
                           : c.steps    ? unconstrained(n)
                                        : randomZone(rng, n, 6, int(3 * n));
                for (int s = 0; s < c.steps; ++s) {
                    const uint32_t i = uint32_t(rng() % n);
                    // Adding 1 to n - 1 modulo n reaches each index other than i, so j never
                    // equals i and no diagonal entry is restricted.
                    const uint32_t j = (i + 1 + uint32_t(rng() % (n - 1))) % n;
                    // Values are 0 to 6 in general. In row 0 they are shifted to -6 to 0, which
                    // reads as a lower bound x >= 0 to x >= 6; a positive value there would say
                    // nothing beyond x >= 0.
                    const int32_t v = int32_t(rng() % 7) - (i == 0 ? 6 : 0);
                    Matrix keep = z;
                    if (!dbm_restrict(z.data(), n, i, j, rng() % 2 ? le(v) : ls(v))) z = keep;
                }
                if (c.equalClocks) {
                    for (uint32_t k = 2; k < n; k += 3) {
                        // Equality needs both directions, so one copy covers the pair: if either
                        // restriction fails, both are taken back and no half-made equality is
                        // left.
                        Matrix keep = z;
                        if (!dbm_restrict(z.data(), n, k, k - 1, le(0)) ||
                            !dbm_restrict(z.data(), n, k - 1, k, le(0)))
                            z = keep;
                    }
                }
                SCOPED_TRACE(testing::Message() << c.name << " n " << n << " round " << round);
                Bits bits = bitMatrixFor(n);
                const uint32_t count = dbm_findNeededConstraints(z.data(), n, bits.data());
                const Pairs needed = pairsOf(bits, n);
                // The lists must match edge for edge. That is stricter than rebuilding the zone,
                // which another choice of edges could do too.
                ASSERT_EQ(needed, neededByDefinition(z, n)) << show(z, n);
                ASSERT_EQ(count, needed.size());
                if (n <= 20) {
                    ASSERT_EQ(rebuild(z, n, bits), z) << show(z, n);
                }
                EXPECT_EQ(bits.back(), 0xdeadbeefu);
            }
        }
    }
}

// Only the marks of lower bounds x >= 0 go, whatever else is marked, up to
// 70 clocks: against the plain rule on random zones and random marks.
TEST(MinimalGraph, DropsExactlyTheImpliedLowerBounds)
{
    std::mt19937 rng(41);
    for (int round = 0; round < 300; ++round) {
        // n runs from 2 to 70, so row 0 also spans more than two 32-bit words.
        const uint32_t n = 2 + uint32_t(round % 69);
        const Matrix z = randomZone(rng, n, 6, int(n));
        Bits bits = bitMatrixFor(n);
        uint32_t count = 0;
        // Each bit is explicitly set or cleared, since the vector starts with a pattern. About two
        // in three are set, the diagonal included, so the marks need not form a sensible graph.
        for (uint32_t p = 0; p < n * n; ++p) {
            const bool set = rng() % 3 != 0;
            if (set) dbm::setBit(bits.data(), p); else dbm::clearBit(bits.data(), p);
            count += set;
        }
        // The plain rule: z[i] is the entry (0, i), and a positive encoded bound there means x_i
        // >= 0. For x_i > 0 or a higher lower bound the encoded value is at most 0 and the mark
        // stays. The loop starts at 1 to leave the diagonal bit alone.
        Bits expected = bits;
        uint32_t expectedCount = count;
        for (uint32_t i = 1; i < n; ++i)
            if (z[i] > 0 && dbm::testBit(expected.data(), i)) {
                dbm::clearBit(expected.data(), i);
                --expectedCount;
            }
        ASSERT_EQ(dbm_dropImpliedLowerBounds(z.data(), n, bits.data(), count), expectedCount) << n;
        // Whole vectors are compared, so a changed bit in another row, in the spare bits or in the
        // guard word fails too.
        ASSERT_EQ(bits, expected) << n;
    }
}

// The reduced graph is the minimal graph less what the drop clears, for
// zones with clocks fixed at 0 or at another value, unbounded ones and
// dense ones, from no clock to more than a word of masks holds.
TEST(MinimalGraph, ReducedGraphIsTheNeededOneLessItsImpliedLowerBounds)
{
    std::mt19937 rng(43);
    for (int round = 0; round < 420; ++round) {
        // n runs from 0 to 69 within each block of 70 rounds, and the switch below picks one kind
        // of zone per block. The kinds in cases 2 and 3 and in the default branch get two blocks
        // each.
        const uint32_t n = uint32_t(round % 70);
        Matrix z;
        switch (round / 70) {
        case 0: z = origin(n); break;
        case 1: z = unconstrained(n); break;
        case 2:
        case 3: z = fewBoundedAbove(rng, n); break;
        default: z = randomZone(rng, n, 6, int(2 * n)); break;
        }
        if (n >= 3 && round % 2) {
            // x1 fixed at a value: the class of the reference clock starts
            // with a lower bound that stays.
            Matrix keep = z;
            // Both bounds hold or neither does. In the origin x1 <= 2 succeeds but x1 >= 2 does
            // not, so the zone is restored.
            if (!dbm_restrict(z.data(), n, 1, 0, le(2)) || !dbm_restrict(z.data(), n, 0, 1, le(-2))) z = keep;
        }
        SCOPED_TRACE(testing::Message() << "n " << n << " round " << round << "\n" << show(z, n));
        Bits expected = bitMatrixFor(n);
        const uint32_t needed = dbm_findNeededConstraints(z.data(), n, expected.data());
        // The two-step result is the reference for the single call below. Under two clocks the
        // drop is skipped and the count is 0.
        const uint32_t expectedCount = n < 2 ? 0 : dbm_dropImpliedLowerBounds(z.data(), n, expected.data(), needed);
        Bits bits = bitMatrixFor(n);
        ASSERT_EQ(dbm_findReducedConstraints(z.data(), n, bits.data()), expectedCount);
        // As in the cases above, the bits say nothing for fewer than two clocks; only the count
        // and the guard word are checked then.
        if (n >= 2) {
            ASSERT_EQ(pairsOf(bits, n), pairsOf(expected, n));
        }
        EXPECT_EQ(bits.back(), 0xdeadbeefu);
    }
}

TEST(MinimalGraph, ZeroCycleClassesChainInIndexOrder)
{
    // x1 == x3 + 1 and x2 == x4: classes {0}, {1, 3}, {2, 4}.
    const Matrix z = zoneOf(5, {{1, 3, le(1)}, {3, 1, le(-1)}, {2, 4, le(0)}, {4, 2, le(0)}, {1, 0, le(6)}});
    std::vector<int32_t> next(5);
    std::vector<uint32_t> reps(5);
    // Two clocks share a class when the bounds in both directions add up to zero: 1 and -1 for x1
    // and x3, 0 and 0 for x2 and x4. The upper bound on x1 has no such counterpart, so index 0
    // stays alone.
    const uint32_t count = dbm::zeroCycleClasses(z.data(), 5, next.data(), reps.data());
    ASSERT_EQ(count, 3u);
    // Only the first count entries of reps are meaningful, so the other two are not compared.
    EXPECT_EQ(std::vector<uint32_t>(reps.begin(), reps.begin() + 3), (std::vector<uint32_t>{0, 1, 2}));
    // 1 links to 3 and 2 links to 4; -1 marks the end of a chain, and also a class of one such as
    // {0}.
    EXPECT_EQ(next, (std::vector<int32_t>{-1, 3, 4, -1, -1}));
}

// Two maps come out: positions takes a bit position to the new index, indexMap takes a new index
// to the old one, or to -1 for an added clock. An index is the number of set bits below the
// position.
TEST(ClockSets, MapClocks)
{
    struct Case {
        const char* name;
        Bits oldSet, newSet;
        std::vector<int32_t> indexMap;
        std::vector<std::pair<uint32_t, uint32_t>> positions;  // position -> new index
    };
    // In the drop-and-add case the sets are {0, 1, 2, 3} and {0, 2, 4}: position 2 keeps old index
    // 2 but becomes index 1, and position 4 is new, hence -1. Across words, position 33 is bit 1
    // of the second word and has index 2 in both sets.
    const Case cases[] = {
        {"same set", {0b1011}, {0b1011}, {0, 1, 2}, {{0, 0}, {1, 1}, {3, 2}}},
        {"drop and add", {0b1111}, {0b10101}, {0, 2, -1}, {{0, 0}, {2, 1}, {4, 2}}},
        {"across words", {0x80000001u, 0b10}, {0x00000001u, 0b11}, {0, -1, 2}, {{0, 0}, {32, 1}, {33, 2}}},
        {"new clocks only", {0b1, 0}, {0b1, 0b101}, {0, -1, -1}, {{0, 0}, {32, 1}, {34, 2}}},
    };
    for (const Case& c : cases) {
        const uint32_t words = uint32_t(c.oldSet.size());
        std::vector<uint32_t> positions(32 * words, 999);
        std::vector<int32_t> indexMap(32 * words, 999);
        const uint32_t count = dbm_mapClocks(c.oldSet.data(), c.newSet.data(), words, positions.data(), indexMap.data());
        ASSERT_EQ(count, c.indexMap.size()) << c.name;
        EXPECT_EQ(std::vector<int32_t>(indexMap.begin(), indexMap.begin() + count), c.indexMap) << c.name;
        for (const auto& [pos, idx] : c.positions) EXPECT_EQ(positions[pos], idx) << c.name << " position " << pos;
    }
}

TEST(ClockSets, ChangeClocks)
{
    // 1 <= x1 <= 3, x2 - x1 == 2, x3 >= 4.
    const Matrix z = zoneOf(4, {{0, 1, le(-1)}, {1, 0, le(3)}, {2, 1, le(2)}, {1, 2, le(-2)}, {0, 3, le(-4)}});
    struct Case {
        const char* name;
        std::vector<int32_t> indexMap;
        Matrix expected;
    };
    // Dropping x1 must not lose what it implied: x2 = x1 + 2 with x1 in [1, 3] leaves x2 in [3,
    // 5]. In the reordering, new clock 1 is old x3 and new clock 2 is old x1.
    const Case cases[] = {
        {"identity copies", {0, 1, 2, 3}, z},
        {"drop x1", {0, 2, 3}, zoneOf(3, {{0, 1, le(-3)}, {1, 0, le(5)}, {0, 2, le(-4)}})},
        {"reorder", {0, 3, 1}, zoneOf(3, {{0, 1, le(-4)}, {0, 2, le(-1)}, {2, 0, le(3)}})},
        {"add a clock", {0, 1, -1}, zoneOf(3, {{0, 1, le(-1)}, {1, 0, le(3)}})},
        {"reference clock only", {0}, Matrix{1}},
    };
    for (const Case& c : cases) {
        const uint32_t n = uint32_t(c.indexMap.size());
        // The filler makes an entry that is never written show up in the comparison.
        Matrix out(size_t(n) * n, 12345);
        dbm_changeClocks(out.data(), z.data(), n, 4, c.indexMap.data());
        EXPECT_EQ(out, c.expected) << c.name << "\n" << show(out, n);
        EXPECT_TRUE(dbm_isValid(out.data(), n)) << c.name;
    }
}

TEST(ClockSets, ChangeByBitsKeepsSharedClocksOnRandomZones)
{
    std::mt19937 rng(41);
    for (int round = 0; round < 100; ++round) {
        const uint32_t oldN = 2 + uint32_t(round % 6);
        const Matrix z = randomZone(rng, oldN);
        // Old clocks at random positions below 40; new set keeps some, adds some.
        Bits oldSet(2, 0), newSet(2, 0);
        // Position 0 is the reference clock and belongs to both sets.
        std::vector<uint32_t> oldPos = {0};
        dbm::setBit(oldSet.data(), 0);
        dbm::setBit(newSet.data(), 0);
        while (oldPos.size() < oldN) {
            const uint32_t p = 1 + uint32_t(rng() % 39);
            // A position drawn twice is skipped. The loop ends because at most 6 of the 39
            // positions are wanted.
            if (dbm::testBit(oldSet.data(), p)) continue;
            dbm::setBit(oldSet.data(), p);
            oldPos.push_back(p);
        }
        // Old indices follow the order of the bit positions, so after sorting oldPos[a] is the
        // position of old index a.
        std::sort(oldPos.begin(), oldPos.end());
        for (uint32_t p = 1; p < 40; ++p)
            if (rng() % 3 == 0) dbm::setBit(newSet.data(), p);
        std::vector<uint32_t> positions(64, 999);
        Matrix out(64 * 64);
        const uint32_t newN = dbm_changeClocksByBits(z.data(), out.data(), oldN, oldSet.data(), newSet.data(), 2,
                                                     positions.data());
        // The matrix is written packed with row length newN at the front of the buffer, so cutting
        // off the tail leaves exactly the result. At most 40 clocks are possible, well within 64 *
        // 64.
        out.resize(size_t(newN) * newN);
        ASSERT_TRUE(dbm_isValid(out.data(), newN));
        for (uint32_t a = 0; a < oldN; ++a)
            for (uint32_t b = 0; b < oldN; ++b) {
                const uint32_t pa = oldPos[a], pb = oldPos[b];
                if (!dbm::testBit(newSet.data(), pa) || !dbm::testBit(newSet.data(), pb)) continue;
                // The bound between two kept clocks must be the same number as before, found
                // through their new indices.
                ASSERT_EQ(out[positions[pa] * newN + positions[pb]], z[a * oldN + b]);
            }
        for (uint32_t p = 1; p < 40; ++p) {
            // What remains are the clocks that are only in the new set; these must start without
            // constraints of their own.
            if (!dbm::testBit(newSet.data(), p) || dbm::testBit(oldSet.data(), p)) continue;
            const uint32_t k = positions[p];
            EXPECT_EQ(out[k], dbm::LE_ZERO);             // x >= 0
            EXPECT_EQ(out[k * newN], INF);               // no upper bound
        }
    }
}

// Runs work on a thread whose stack is far smaller than the scratch that the
// work's input sizes call for.
void onSmallStack(const std::function<void()>& work)
{
    pthread_attr_t attr;
    // A failed ASSERT only returns from this helper. The caller's result then stays empty and
    // fails its own comparison.
    ASSERT_EQ(pthread_attr_init(&attr), 0);
    // The size has to be in the attributes before the thread is created, as it cannot be changed
    // afterwards.
    ASSERT_EQ(pthread_attr_setstacksize(&attr, 512 * 1024), 0);
    pthread_t thread;
    // pthread_create takes a plain function pointer, so the lambda captures nothing and gets the
    // work through its argument.
    auto run = [](void* arg) -> void* {
        (*static_cast<const std::function<void()>*>(arg))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attr, run, const_cast<std::function<void()>*>(&work)), 0);
    // Joining before returning keeps work, and what it refers to, alive while the thread uses it.
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
}

TEST(ClockSets, WideClockSetsDoNotOverflowTheStack)
{
    // Clock sets of 2^20 bit positions (4 MiB of map for a stack of 512 KiB):
    // x1 is dropped, x2 kept and a clock at the last position added.
    constexpr uint32_t words = 1u << 15;
    constexpr uint32_t last = 32 * words - 1;
    Bits oldSet(words, 0), newSet(words, 0);
    for (uint32_t p : {0u, 1u, 2u}) dbm::setBit(oldSet.data(), p);
    for (uint32_t p : {0u, 2u, last}) dbm::setBit(newSet.data(), p);
    // 1 <= x1 <= 3, x2 - x1 == 2.
    const Matrix z = zoneOf(3, {{0, 1, le(-1)}, {1, 0, le(3)}, {2, 1, le(2)}, {1, 2, le(-2)}});
    // x2 becomes clock 1 with the range [3, 5] it had through x1, and the added clock 2 has no
    // bound besides x >= 0.
    const Matrix expected = zoneOf(3, {{0, 1, le(-3)}, {1, 0, le(5)}});

    struct Case {
        const char* name;
        // A std::function, as these lambdas capture the clock sets and the zone and cannot become
        // plain function pointers.
        std::function<Matrix(uint32_t*)> change;  // the matrix over the new clocks
    };
    const Case cases[] = {
        {"raw matrix",
         [&](uint32_t* positions) {
             Matrix out(9);
             const uint32_t n = dbm_changeClocksByBits(z.data(), out.data(), 3, oldSet.data(), newSet.data(),
                                                       words, positions);
             // A wrong dimension is turned into an empty matrix, which fails the comparison; in
             // the other two cases this also avoids reading nine entries from a smaller matrix.
             return n == 3 ? out : Matrix{};
         }},
        {"zone",
         [&](uint32_t* positions) {
             dbm::zone_t zone(z.data(), 3);
             zone.changeClocksByBits(oldSet.data(), newSet.data(), words, positions);
             return zone.dimension() == 3 ? Matrix(zone.matrix(), zone.matrix() + 9) : Matrix{};
         }},
        {"federation",
         [&](uint32_t* positions) {
             dbm::fed_t fed(dbm::zone_t(z.data(), 3));
             fed.changeClocksByBits(oldSet.data(), newSet.data(), words, positions);
             if (fed.dimension() != 3 || fed.size() != 1) return Matrix{};
             return Matrix(fed.front().matrix(), fed.front().matrix() + 9);
         }},
    };
    for (const Case& c : cases) {
        // The position map holds one entry for each of the 2^20 bit positions and lives on the
        // heap, so the small stack has to cope only with what the call itself needs.
        std::vector<uint32_t> positions(32 * size_t(words), 999);
        Matrix result;
        // Only the change runs on the small stack. The thread has ended when this returns, so
        // result and positions can be read without locking.
        onSmallStack([&] { result = c.change(positions.data()); });
        EXPECT_EQ(result, expected) << c.name;
        EXPECT_EQ(positions[0], 0u) << c.name;
        EXPECT_EQ(positions[2], 1u) << c.name;
        // The last position is the far end of the map, so a scan that stops early would leave the
        // filler 999 here.
        EXPECT_EQ(positions[last], 2u) << c.name;
    }
}

}  // namespace
