/*
 * Checks zone_t as a handle on reference-counted matrix blocks that are copied on write, recycled
 * through per-dimension pools and merged by interning. A test builds a Matrix with zoneOf or
 * randomZone, wraps it in a zone_t, changes one holder and looks at both the result and the other
 * holders. sameRepresentation and the holder count tell sharing from mere equality, and matrixOf
 * gives contents to compare. The pools and the intern table are shared by the whole process and
 * already hold the zones made at start-up, so their counters are compared with values read earlier
 * in the same test, not with fixed numbers.
 */
#include "dbm/zone.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "dbm/dbm.h"
#include "zone_test_support.h"

using dbm::zone_t;
using zonetest::le;
using zonetest::ls;
using zonetest::Matrix;
using zonetest::zoneOf;
using dbm::entry_t;

namespace {

// Shadows dbm::INF under a short name, so that the expected entries below read like the other
// matrix entries.
constexpr dbm::entry_t INF = dbm::INF;

// Supplies the names that the Describe test expects in its text. The table covers indices 0 to 3,
// so a zone printed through it may have dimension 4 at most.
class Names : public dbm::ClockAccessor
{
public:
    std::string getClockName(uint32_t clock) const override
    {
        static const char* names[] = {"t0", "x", "y", "z"};
        return names[clock];
    }
};

// Number of holders of the block. The zone must be non-empty, since an empty zone keeps its
// dimension in its word and has no block to count.
uint32_t countOf(const zone_t& z) { return z.representation()->count; }

// Zones made during static initialisation and released during exit, as the
// engine's long-lived objects do: the pools must be up before and still up
// after (the sanitizer build reports a use after free otherwise).
zone_t internedAtStart()
{
    // Dimension 4 with no constraint; ZonesMadeBeforeMainAreValid rebuilds exactly this matrix to
    // find the block again.
    zone_t z(4);
    z.setUnconstrained();
    z.intern();
    return z;
}
// These two holders live as long as the program, so their blocks stay in the intern table through
// every test and are part of each count read there.
const zone_t heldUntilExit = internedAtStart();
const zone_t oneHeldUntilExit = zone_t::dimensionOne();

// Copies the n * n entries out, row by row, so the result stays valid after the zone changes or
// lets go of its block. The zone must be non-empty.
Matrix matrixOf(const zone_t& z)
{
    const uint32_t n = z.dimension();
    return Matrix(z.matrix(), z.matrix() + n * n);
}

// ---- sharing, pools and interning -------------------------------------------

TEST(ZoneValue, CopyingSharesTheBlockAndReleasingGivesItBack)
{
    const Matrix m = zoneOf(3, {{1, 0, le(5)}});
    zone_t a(m.data(), 3);
    EXPECT_EQ(countOf(a), 1u);
    {
        zone_t b = a;
        EXPECT_TRUE(b.sameRepresentation(a));
        EXPECT_EQ(countOf(a), 2u);
        // c starts empty and holds no block, so the assignment below makes it the third holder
        // without releasing anything.
        zone_t c(3);
        c = b;
        EXPECT_EQ(countOf(a), 3u);
    }
    // b and c went out of scope, and each gave back its share.
    EXPECT_EQ(countOf(a), 1u);

    // Read while a is still the sole holder: emptying a must then put exactly one block into the
    // pool of dimension 3, and the next zone of that dimension must take it out again.
    const uint32_t freeBefore = dbm::freeZoneReps(3);
    a.setEmpty();
    EXPECT_TRUE(a.isEmpty());
    EXPECT_EQ(a.dimension(), 3u);
    EXPECT_EQ(dbm::freeZoneReps(3), freeBefore + 1);
    // The next block of that dimension is the recycled one.
    zone_t d(m.data(), 3);
    EXPECT_EQ(dbm::freeZoneReps(3), freeBefore);
}

TEST(ZoneValue, ZonesMadeBeforeMainAreValid)
{
    ASSERT_FALSE(heldUntilExit.isEmpty());
    EXPECT_TRUE(heldUntilExit.representation()->isInterned());
    EXPECT_TRUE(dbm_isUnconstrained(heldUntilExit.matrix(), 4));
    // An equal matrix interned now must resolve to the block entered before main, which shows that
    // the table was not set up afresh in between.
    zone_t again(4);
    again.setUnconstrained();
    again.intern();
    EXPECT_TRUE(again.sameRepresentation(heldUntilExit));
    EXPECT_TRUE(oneHeldUntilExit.sameRepresentation(zone_t::dimensionOne()));
}

TEST(ZoneValue, EmptyZoneWords)
{
    // An empty zone packs its dimension into one odd word, 2 * n + 1: dimension 1, the default,
    // gives 3 and dimension 5 gives 11.
    EXPECT_EQ(zone_t().word(), 3u);
    EXPECT_EQ(zone_t(5).word(), 11u);
    EXPECT_EQ(zone_t(5).dimension(), 5u);
    // The temporary matrix dies at the end of this statement, so the zone has to own a copy of the
    // entries.
    zone_t moved(Matrix(zoneOf(2, {})).data(), 2);
    zone_t target(std::move(moved));
    EXPECT_FALSE(target.isEmpty());
    // Moving leaves the source empty but still of its old dimension, so it can be queried and
    // reused.
    EXPECT_TRUE(moved.isEmpty());
    EXPECT_EQ(moved.dimension(), 2u);
}

TEST(ZoneValue, InterningEqualMatricesLeavesOneBlock)
{
    const Matrix m = zoneOf(4, {{1, 0, le(7)}, {2, 3, ls(2)}, {0, 3, le(-1)}});
    zone_t a(m.data(), 4), b(m.data(), 4);
    // Equal contents alone do not share: before interning, each zone has its own block.
    ASSERT_FALSE(a.sameRepresentation(b));
    const uint32_t interned = dbm::internedZoneCount();
    const uint32_t freeBefore = dbm::freeZoneReps(4);
    // a's block enters the table. b then finds it there, joins it and gives its own block back to
    // the pool, hence one more interned block, one more free block and two holders.
    a.intern();
    b.intern();
    EXPECT_TRUE(a.sameRepresentation(b));
    EXPECT_EQ(countOf(a), 2u);
    EXPECT_TRUE(a.representation()->isInterned());
    EXPECT_EQ(dbm::internedZoneCount(), interned + 1);
    EXPECT_EQ(dbm::freeZoneReps(4), freeBefore + 1);

    // Changing one holder copies; the interned block stays for the other.
    ASSERT_TRUE(b.restrictEntry(1, 0, le(6)));
    EXPECT_FALSE(b.representation()->isInterned());
    EXPECT_TRUE(a.representation()->isInterned());
    EXPECT_EQ(dbm::internedZoneCount(), interned + 1);

    // A private interned block is taken out of the table before it changes.
    b.setEmpty();
    // b left the shared block when it copied, so a is its sole holder by now. Changing the matrix
    // under its table entry would leave it filed under the wrong contents, so the entry goes and
    // the count falls back.
    ASSERT_TRUE(a.restrictEntry(1, 0, le(6)));
    EXPECT_EQ(dbm::internedZoneCount(), interned);
    EXPECT_FALSE(a.representation()->isInterned());

    // Releasing the last holder of an interned block unlinks it.
    zone_t c(m.data(), 4);
    c.intern();
    EXPECT_EQ(dbm::internedZoneCount(), interned + 1);
    c.setEmpty();
    EXPECT_EQ(dbm::internedZoneCount(), interned);
}

TEST(ZoneValue, InterningTableDoublesAndKeepsEveryBlockFindable)
{
    // Distinct matrices of dimension 2: x <= k for k = 0, 1, 2, ...
    const uint32_t start = dbm::internedZoneCount();
    const uint32_t buckets = dbm::zoneTableBuckets();
    ASSERT_GE(buckets, 0x8000u);
    // The table grows when its count exceeds the mask.
    const uint32_t wanted = buckets + 10 - start;
    std::vector<zone_t> zones;
    zones.reserve(wanted);
    Matrix m = zoneOf(2, {});
    for (uint32_t k = 0; k < wanted; ++k) {
        // Entry 2 is row 1, column 0, the upper bound of x. The values start at 1000, so k = 0
        // gives x <= 1000, and each k gives a different matrix.
        m[2] = le(int32_t(k) + 1000);
        zones.emplace_back(m.data(), 2);
        zones.back().intern();
    }
    EXPECT_EQ(dbm::zoneTableBuckets(), 2 * buckets);
    // After the doubling, blocks entered before and after it must be found by their contents;
    // every 97th is tried to keep the loop short.
    for (uint32_t k = 0; k < wanted; k += 97) {
        m[2] = le(int32_t(k) + 1000);
        zone_t again(m.data(), 2);
        again.intern();
        EXPECT_TRUE(again.sameRepresentation(zones[k])) << k;
    }
    // Each zone was the last holder of its block, so clearing the vector must unlink them all.
    zones.clear();
    EXPECT_EQ(dbm::internedZoneCount(), start);
}

TEST(ZoneValue, DimensionOneZonesShareOneInternedBlock)
{
    zone_t a(1), b(1), c(3);
    const zone_t one = zone_t::dimensionOne();
    // Counts one and the static holder as well, so only the increase by a and b is checked.
    const uint32_t count = countOf(one);
    // With the reference clock alone there is a single possible matrix, its diagonal entry, so the
    // origin and the unconstrained zone coincide.
    a.setOrigin();
    b.setUnconstrained();
    EXPECT_TRUE(a.sameRepresentation(one));
    EXPECT_TRUE(b.sameRepresentation(one));
    EXPECT_EQ(countOf(one), count + 2);
    EXPECT_TRUE(one.representation()->isInterned());
    EXPECT_EQ(one.matrix()[0], dbm::LE_ZERO);

    // A clock-set change that leaves no clock gives the same block.
    c.setUnconstrained();
    // The map keeps just the reference clock, which takes the zone from dimension 3 down to 1.
    const int32_t map[1] = {0};
    c.changeClocks(map, 1);
    EXPECT_TRUE(c.sameRepresentation(one));
}

TEST(ZoneValue, HashOfEmptyZoneIsFixedPerDimension)
{
    // An empty zone has no entries to hash, so its dimension must tell it apart: 3 and 4 give
    // different values for the same seed.
    EXPECT_EQ(zone_t(3).hash(9), zone_t(3).hash(9));
    EXPECT_NE(zone_t(3).hash(9), zone_t(4).hash(9));
    const Matrix m = zoneOf(3, {{1, 0, le(2)}});
    // Two separate blocks with equal entries must hash alike, so the hash may depend on the
    // contents but not on the block's address.
    EXPECT_EQ(zone_t(m.data(), 3).hash(9), zone_t(m.data(), 3).hash(9));
}

TEST(ZoneValue, WritableMatrixAndAssignmentInEverySharingState)
{
    const Matrix m = zoneOf(3, {{1, 0, le(5)}, {0, 2, le(-1)}});
    const Matrix other = zoneOf(3, {{1, 0, le(2)}});

    // An empty zone gets a private block of its own dimension.
    zone_t empty(3);
    // The test fills all nine entries before anything reads the zone as a matrix.
    entry_t* w = empty.getMutableMatrix();
    std::copy(m.begin(), m.end(), w);
    EXPECT_EQ(empty.dimension(), 3u);
    EXPECT_EQ(countOf(empty), 1u);
    EXPECT_EQ(matrixOf(empty), m);

    // A shared block is copied; the other holder keeps its matrix.
    zone_t a(m.data(), 3);
    zone_t holder = a;
    // The copy has to be made before the pointer is handed out, or the write would show through
    // holder.
    a.getMutableMatrix()[1 * 3 + 0] = le(4);
    EXPECT_FALSE(a.sameRepresentation(holder));
    EXPECT_EQ(countOf(holder), 1u);
    EXPECT_EQ(matrixOf(holder), m);

    // A private interned block leaves the table and is written in place.
    zone_t b(m.data(), 3);
    b.intern();
    // Read after interning, so b's block is included and its removal shows as one less.
    const uint32_t interned = dbm::internedZoneCount();
    const dbm::zone_rep_t* block = b.representation();
    // Nothing is written here, yet the block must leave the table: the caller may write through
    // the pointer later, when the zone no longer gets a chance to unlink it.
    b.getMutableMatrix();
    EXPECT_EQ(b.representation(), block);
    EXPECT_FALSE(b.representation()->isInterned());
    EXPECT_EQ(dbm::internedZoneCount(), interned - 1);

    // Assigning the matrix a shared zone already holds copies nothing;
    // another matrix gives this holder alone a new block.
    zone_t c = holder;
    // m.data() is not the block's own storage, so the match has to be found by comparing entries.
    c.assignMatrix(m.data(), 3);
    EXPECT_TRUE(c.sameRepresentation(holder));
    c.assignMatrix(other.data(), 3);
    EXPECT_FALSE(c.sameRepresentation(holder));
    EXPECT_EQ(matrixOf(c), other);
    EXPECT_EQ(matrixOf(holder), m);
    const Matrix two = zoneOf(2, {{1, 0, le(1)}});
    // Assignment may also change the dimension; the zone then needs a block of the new size.
    c.assignMatrix(two.data(), 2);
    EXPECT_EQ(c.dimension(), 2u);
    EXPECT_EQ(matrixOf(c), two);

    // Reading back, and the empty zone's answers.
    Matrix out(9, 0x55);
    holder.copyMatrixTo(out.data(), 3);
    EXPECT_EQ(out, m);
    // An empty zone has no matrix to copy and marks the output with -1 in the first entry.
    zone_t(3).copyMatrixTo(out.data(), 3);
    EXPECT_EQ(out[0], -1);
    EXPECT_TRUE(holder.equalsMatrix(m.data()));
    EXPECT_FALSE(holder.equalsMatrix(other.data()));
    EXPECT_FALSE(zone_t(3).equalsMatrix(m.data()));
    EXPECT_TRUE(holder.overlapsMatrix(other.data(), 3));
    EXPECT_FALSE(zone_t(3).overlapsMatrix(other.data(), 3));
    // x >= 6 against holder's x <= 5 leaves no common point.
    const Matrix far = zoneOf(3, {{0, 1, le(-6)}});
    EXPECT_FALSE(holder.overlapsMatrix(far.data(), 3));
}

// ---- relations ----------------------------------------------------------------------

TEST(ZoneValue, RelationsWithEmptyAndNonEmptyZones)
{
    const Matrix small = zoneOf(3, {{1, 0, le(2)}});
    const Matrix big = zoneOf(3, {{1, 0, le(5)}});
    const zone_t empty3(3), otherEmpty3(3), empty4(4);
    const zone_t s(small.data(), 3), b(big.data(), 3), bAgain(big.data(), 3);
    struct Case
    {
        const zone_t* a;
        const zone_t* b;
        dbm::relation_t relation;
        bool included;
    } cases[] = {
        {&empty3, &otherEmpty3, dbm::EQUAL, true},
        {&empty3, &s, dbm::SUBSET, true},
        {&s, &empty3, dbm::SUPERSET, false},
        {&empty3, &empty4, dbm::DIFFERENT, false},
        {&s, &b, dbm::SUBSET, true},
        {&b, &s, dbm::SUPERSET, false},
        {&b, &bAgain, dbm::EQUAL, true},
    };
    // includedIn must hold exactly where compare gives EQUAL or SUBSET.
    for (const Case& c : cases) {
        EXPECT_EQ(c.a->compare(*c.b), c.relation);
        EXPECT_EQ(c.a->includedIn(*c.b), c.included);
    }
    EXPECT_TRUE(b == bAgain);
    EXPECT_FALSE(empty3 == s);
    // A raw matrix does not carry its dimension, so it is passed along and checked against the
    // zone's.
    EXPECT_EQ(empty3.compareMatrix(small.data(), 3), dbm::SUBSET);
    EXPECT_EQ(empty4.compareMatrix(small.data(), 3), dbm::DIFFERENT);
    EXPECT_TRUE(s.isStrictSubsetOfMatrix(big.data()));
    EXPECT_TRUE(b.isStrictSupersetOfMatrix(small.data()));
    EXPECT_FALSE(empty3.overlaps(s));
    EXPECT_TRUE(s.overlaps(b));
    // An empty zone has no lower bounds, and the answer for it is false.
    EXPECT_FALSE(empty3.lowerBoundsZero());
    EXPECT_TRUE(s.lowerBoundsZero());
}

TEST(ZoneValue, PointTestsAndBoundQueries)
{
    // The zone is 1 < x <= 4 with y == 3.
    const Matrix m = zoneOf(3, {{1, 0, le(4)}, {0, 1, ls(-1)}, {2, 0, le(3)}, {0, 2, le(-3)}});
    const zone_t z(m.data(), 3);
    // Index 0 is the reference clock and holds 0. The second point has x = 1, which lies on the
    // strict bound and is therefore outside.
    const int32_t in[3] = {0, 2, 3}, out[3] = {0, 1, 3};
    EXPECT_TRUE(z.containsIntPoint(in));
    EXPECT_FALSE(z.containsIntPoint(out));
    const double real[3] = {0, 1.5, 3};
    EXPECT_TRUE(z.containsRealPoint(real));
    EXPECT_FALSE(zone_t(3).containsRealPoint(real));
    // y is fixed to 3.
    EXPECT_FALSE(z.noClockFixed());
    const Matrix free = zoneOf(3, {{1, 0, le(4)}});
    EXPECT_TRUE(zone_t(free.data(), 3).noClockFixed());
    // The test is strict: the zone's x <= 4 goes beyond x <= 3, but not beyond an equal bound.
    EXPECT_TRUE(z.exceedsEntry(1, 0, le(3)));
    EXPECT_FALSE(z.exceedsEntry(1, 0, le(4)));
    EXPECT_FALSE(zone_t(3).exceedsEntry(1, 0, le(3)));
    // The maximum over no points is minus infinity, while an unconstrained x can run away from the
    // other clocks without limit.
    EXPECT_EQ(zone_t(3).maxRowDifference(1), -dbm::INF_VALUE);
    EXPECT_EQ(zone_t(zoneOf(3, {}).data(), 3).maxRowDifference(1), dbm::INF_VALUE);
}

// ---- operations against the raw matrix operations -------------------------------------

struct Operation
{
    const char* name;
    std::function<bool(zone_t&)> onZone;            // false: the zone became empty
    std::function<bool(Matrix&, uint32_t)> onRaw;   // false: the matrix is empty
};

// Builds the table for dimension 3: the entries name clocks 1 and 2 directly, so they cannot be
// run on smaller zones.
std::vector<Operation> operations()
{
    using dbm::difference_t;
    return {
        {"delay", [](zone_t& z) { z.delay(); return true; },
         [](Matrix& m, uint32_t n) { dbm_delay(m.data(), n); return true; }},
        {"past", [](zone_t& z) { z.past(); return true; },
         [](Matrix& m, uint32_t n) { dbm_past(m.data(), n, 1); return true; }},
        {"restrictEntry", [](zone_t& z) { return z.restrictEntry(1, 0, le(3)); },
         [](Matrix& m, uint32_t n) { return dbm_restrict(m.data(), n, 1, 0, le(3)); }},
        {"restrictDiagonal", [](zone_t& z) { return z.restrictEntry(2, 1, ls(0)); },
         [](Matrix& m, uint32_t n) { return dbm_restrict(m.data(), n, 2, 1, ls(0)); }},
        {"restrictClockValue", [](zone_t& z) { return z.restrictClockValue(2, 2); },
         [](Matrix& m, uint32_t n) { return dbm_restrictClockValue(m.data(), n, 2, 2); }},
        {"restrictAll",
         [](zone_t& z) {
             const difference_t cs[] = {{1, 0, le(6)}, {0, 2, ls(-1)}, {2, 1, le(1)}};
             return z.restrictAll(cs, 3);
         },
         [](Matrix& m, uint32_t n) {
             const difference_t cs[] = {{1, 0, le(6)}, {0, 2, ls(-1)}, {2, 1, le(1)}};
             return dbm_restrictAll(m.data(), n, cs, 3);
         }},
        {"restrictAllMapped",
         [](zone_t& z) {
             // The table swaps clocks 1 and 2, so the constraints written as x <= 4 and y >= 2 act
             // as y <= 4 and x >= 2.
             const uint32_t table[] = {0, 2, 1};
             const difference_t cs[] = {{1, 0, le(4)}, {0, 2, le(-2)}};
             return z.restrictAllMapped(table, cs, 2);
         },
         [](Matrix& m, uint32_t n) {
             const uint32_t table[] = {0, 2, 1};
             const difference_t cs[] = {{1, 0, le(4)}, {0, 2, le(-2)}};
             return dbm_restrictAllMapped(m.data(), n, table, cs, 2);
         }},
        {"delayWithStopped",
         [](zone_t& z) {
             // Bit c stands for clock c, so this stops clock 2 and lets clock 1 run.
             const dbm::clockBits stopped[1] = {0b100};
             z.delayWithStopped(stopped);
             return true;
         },
         [](Matrix& m, uint32_t n) {
             const dbm::clockBits stopped[1] = {0b100};
             dbm_delayWithStopped(m.data(), n, stopped);
             return true;
         }},
        {"delayWithNoneStopped",
         [](zone_t& z) {
             // With no bit set, the result must be that of the plain delay, which is what the raw
             // form calls.
             const dbm::clockBits none[1] = {0};
             z.delayWithStopped(none);
             return true;
         },
         [](Matrix& m, uint32_t n) { dbm_delay(m.data(), n); return true; }},
        {"pastWithStopped",
         [](zone_t& z) {
             const dbm::clockBits stopped[1] = {0b010};
             z.pastWithStopped(stopped);
             return true;
         },
         [](Matrix& m, uint32_t n) {
             const dbm::clockBits stopped[1] = {0b010};
             dbm_pastWithStopped(m.data(), n, stopped);
             return true;
         }},
        {"assignClock", [](zone_t& z) { z.assignClock(1, 2); return true; },
         [](Matrix& m, uint32_t n) { dbm_assignClock(m.data(), n, 1, 2); return true; }},
        {"assignClockZero", [](zone_t& z) { z.assignClock(2, 0); return true; },
         [](Matrix& m, uint32_t n) { dbm_assignClock(m.data(), n, 2, 0); return true; }},
        {"copyClock", [](zone_t& z) { z.copyClock(1, 2); return true; },
         [](Matrix& m, uint32_t n) { dbm_copyClock(m.data(), n, 1, 2); return true; }},
        {"assignClockOffset", [](zone_t& z) { z.assignClockOffset(1, 2, 3); return true; },
         [](Matrix& m, uint32_t n) { dbm_assignClockOffset(m.data(), n, 1, 2, 3); return true; }},
        {"updateClockShift", [](zone_t& z) { z.updateClock(2, 2, 1); return true; },
         [](Matrix& m, uint32_t n) { dbm_shiftClock(m.data(), n, 2, 1); return true; }},
        {"exchangeClocks", [](zone_t& z) { z.exchangeClocks(1, 2); return true; },
         [](Matrix& m, uint32_t n) { dbm_exchangeClocks(m.data(), n, 1, 2); return true; }},
        {"unconstrainClock", [](zone_t& z) { z.unconstrainClock(1); return true; },
         [](Matrix& m, uint32_t n) { dbm_unconstrainClock(m.data(), n, 1); return true; }},
        {"unboundAbove", [](zone_t& z) { z.unboundAbove(2); return true; },
         [](Matrix& m, uint32_t n) { dbm_unboundAbove(m.data(), n, 2); return true; }},
        {"unboundBelow", [](zone_t& z) { z.unboundBelow(1); return true; },
         [](Matrix& m, uint32_t n) { dbm_unboundBelow(m.data(), n, 1); return true; }},
        {"unboundAllAbove", [](zone_t& z) { z.unboundAllAbove(); return true; },
         [](Matrix& m, uint32_t n) { dbm_unboundAllAbove(m.data(), n); return true; }},
        {"unboundAllBelow", [](zone_t& z) { z.unboundAllBelow(); return true; },
         [](Matrix& m, uint32_t n) { dbm_unboundAllBelow(m.data(), n); return true; }},
        {"relaxAll", [](zone_t& z) { z.relaxAll(); return true; },
         [](Matrix& m, uint32_t n) { dbm_relaxAll(m.data(), n); return true; }},
        {"relaxColumn", [](zone_t& z) { z.relaxColumn(1); return true; },
         [](Matrix& m, uint32_t n) { dbm_relaxColumn(m.data(), n, 1); return true; }},
        {"relaxRow", [](zone_t& z) { z.relaxRow(2); return true; },
         [](Matrix& m, uint32_t n) { dbm_relaxRow(m.data(), n, 2); return true; }},
        {"strictLowerBounds", [](zone_t& z) { return z.strictLowerBounds(); },
         [](Matrix& m, uint32_t n) { return dbm_strictLowerBounds(m.data(), n); }},
        {"strictUpperBounds", [](zone_t& z) { return z.strictUpperBounds(); },
         [](Matrix& m, uint32_t n) { return dbm_strictUpperBounds(m.data(), n); }},
        {"setOrigin", [](zone_t& z) { z.setOrigin(); return true; },
         [](Matrix& m, uint32_t) { std::fill(m.begin(), m.end(), dbm::LE_ZERO); return true; }},
        {"setUnconstrained", [](zone_t& z) { z.setUnconstrained(); return true; },
         [](Matrix& m, uint32_t n) { dbm_setUnconstrained(m.data(), n); return true; }},
        {"intersectWithMatrix",
         [](zone_t& z) {
             const Matrix other = zoneOf(3, {{1, 0, le(4)}, {0, 2, le(-1)}});
             z.intersectWithMatrix(other.data());
             // The result is read from the zone itself, as emptiness is how a failed intersection
             // shows.
             return !z.isEmpty();
         },
         [](Matrix& m, uint32_t n) {
             const Matrix other = zoneOf(3, {{1, 0, le(4)}, {0, 2, le(-1)}});
             return dbm_intersect(m.data(), other.data(), n);
         }},
        {"hullWithMatrix",
         [](zone_t& z) {
             const Matrix other = zoneOf(3, {{1, 0, le(4)}, {0, 2, le(-1)}});
             z.hullWithMatrix(other.data());
             // The hull contains both operands, so it cannot be empty when they are not.
             return true;
         },
         [](Matrix& m, uint32_t n) {
             const Matrix other = zoneOf(3, {{1, 0, le(4)}, {0, 2, le(-1)}});
             dbm_hullInto(m.data(), other.data(), n);
             return true;
         }},
    };
}

// Every mutator must give the raw operation's result, leave the other holders
// of a shared block untouched, and copy nothing when nothing changes.
TEST(ZoneValue, OperationsAgreeWithRawMatricesInEverySharingState)
{
    // A fixed seed gives the same zones on every run, so a failure can be repeated.
    std::mt19937 rng(20261214);
    const uint32_t n = 3;
    std::vector<Matrix> inputs;
    for (int k = 0; k < 60; ++k)
        inputs.push_back(zonetest::randomZone(rng, n, 6));
    // Zones on which many operations change nothing.
    inputs.push_back(Matrix(9, dbm::LE_ZERO));
    // On the unconstrained zone, operations such as unboundAllAbove leave the matrix as it is,
    // which exercises the path that must not copy.
    inputs.push_back(zoneOf(n, {}));

    enum Sharing { PRIVATE, SHARED, INTERNED };
    for (const Operation& op : operations()) {
        for (const Matrix& input : inputs) {
            Matrix expected = input;
            const bool nonEmpty = op.onRaw(expected, n);
            // Once the raw operation reports an empty result, its entries mean nothing, so
            // emptiness counts as a change without comparing them.
            const bool changes = !nonEmpty || expected != input;
            for (Sharing sharing : {PRIVATE, SHARED, INTERNED}) {
                zone_t z(input.data(), n);
                // Stays empty in the private case; otherwise it becomes the second holder, so z
                // must not write into the block. Interning comes before this sharing, so both then
                // hold the interned block.
                zone_t other(n);
                if (sharing == INTERNED)
                    z.intern();
                if (sharing != PRIVATE)
                    other = z;
                const bool result = op.onZone(z);
                // Names the operation and the sharing state in the failures reported from here to
                // the end of the iteration.
                SCOPED_TRACE(std::string(op.name) + " sharing " + std::to_string(sharing));
                ASSERT_EQ(result, nonEmpty);
                ASSERT_EQ(z.isEmpty(), !nonEmpty);
                EXPECT_EQ(z.dimension(), n);
                if (nonEmpty) {
                    EXPECT_EQ(matrixOf(z), expected);
                }
                if (sharing != PRIVATE) {
                    EXPECT_EQ(matrixOf(other), input);
                    // Checks both directions: a change must part the holders, and an operation
                    // without effect must keep them on one block.
                    EXPECT_EQ(z.sameRepresentation(other), !changes);
                }
                if (nonEmpty && changes) {
                    // A changed matrix must not be left in the table, even if z was the interned
                    // block's holder before.
                    EXPECT_FALSE(z.representation()->isInterned());
                }
            }
        }
    }
}

TEST(ZoneValue, RestrictOnSharedZoneChangesOnlyTheCaller)
{
    const Matrix m = zoneOf(3, {{1, 0, le(5)}});
    zone_t a(m.data(), 3);
    zone_t b = a;
    EXPECT_TRUE(b.restrictEntry(1, 0, le(5)));   // not tighter: still shared
    EXPECT_TRUE(b.sameRepresentation(a));
    EXPECT_FALSE(b.restrictEntry(0, 1, le(-6)));  // x >= 6 contradicts x <= 5
    EXPECT_TRUE(b.isEmpty());
    EXPECT_EQ(b.dimension(), 3u);
    EXPECT_EQ(matrixOf(a), m);
    // b gave up its share on becoming empty, leaving a as the sole holder.
    EXPECT_EQ(countOf(a), 1u);
}

TEST(ZoneValue, RestrictOthersToZeroPinsTheOtherClocks)
{
    const Matrix m = zoneOf(4, {{1, 0, le(5)}, {2, 0, le(4)}});
    zone_t z(m.data(), 4);
    zone_t keep = z;
    // Clocks 1 and 2 are pinned to 0 and clock 3 stays free, so the point with 7 in the last place
    // is accepted and the one with x = 1 is not.
    ASSERT_TRUE(z.restrictOthersToZero(3));
    const double zero[4] = {0, 0, 0, 7};
    const double moved[4] = {0, 1, 0, 7};
    EXPECT_TRUE(z.containsRealPoint(zero));
    EXPECT_FALSE(z.containsRealPoint(moved));
    EXPECT_EQ(matrixOf(keep), m);

    // x >= 2 cannot be met by x == 0, so keeping just clock 2 free empties the zone.
    const Matrix above = zoneOf(3, {{0, 1, le(-2)}});
    zone_t w(above.data(), 3);
    EXPECT_FALSE(w.restrictOthersToZero(2));
    EXPECT_TRUE(w.isEmpty());
    EXPECT_FALSE(zone_t(3).restrictOthersToZero(1));
}

TEST(ZoneValue, IntersectionWithZonesSharesOrEmpties)
{
    const Matrix small = zoneOf(3, {{1, 0, le(2)}});
    const Matrix big = zoneOf(3, {{1, 0, le(5)}});
    // x >= 7 has no point in common with x <= 2.
    const Matrix apart = zoneOf(3, {{0, 1, le(-7)}});
    const zone_t s(small.data(), 3);

    zone_t a(big.data(), 3);
    zone_t holder = a;
    a.intersectWith(s);  // a contains s: a now shares s's block
    EXPECT_TRUE(a.sameRepresentation(s));
    EXPECT_EQ(matrixOf(holder), big);

    zone_t b(apart.data(), 3);
    zone_t holder2 = b;
    b.intersectWith(s);
    EXPECT_TRUE(b.isEmpty());
    EXPECT_FALSE(holder2.isEmpty());

    zone_t c(small.data(), 3);
    c.intersectWith(zone_t(3));
    EXPECT_TRUE(c.isEmpty());

    zone_t d(big.data(), 3);
    zone_t holder3 = d;
    // A bare matrix has no block that could be joined, unlike the zone operand used for a above.
    d.intersectWithMatrix(small.data());  // fresh copy of the smaller matrix
    EXPECT_EQ(matrixOf(d), small);
    EXPECT_FALSE(d.sameRepresentation(holder3));
}

TEST(ZoneValue, HullOfEmptyZoneTakesTheOther)
{
    const Matrix m = zoneOf(3, {{1, 0, le(2)}});
    const zone_t s(m.data(), 3);
    zone_t e(3);
    // The hull with an empty zone is the other operand itself, so its block can be shared; from a
    // raw matrix the entries have to be copied instead.
    e.hullWith(s);
    EXPECT_TRUE(e.sameRepresentation(s));
    zone_t f(3);
    f.hullWithMatrix(m.data());
    EXPECT_EQ(matrixOf(f), m);
    zone_t g = s;
    g.hullWith(zone_t(3));
    EXPECT_TRUE(g.sameRepresentation(s));
}

TEST(ZoneValue, MakeStrictAndSetStrictlyAbove)
{
    // The zone is 1 <= x <= 4 with x - y <= 2.
    const Matrix m = zoneOf(3, {{1, 0, le(4)}, {0, 1, le(-1)}, {1, 2, le(2)}});
    zone_t z(m.data(), 3);
    const zone_t holder = z;
    z.makeStrict();
    EXPECT_EQ(matrixOf(holder), m);
    // A lower bound turns strict at its own value, x >= 1 into x > 1, while the other bounds move
    // up by one: x <= 4 becomes x < 5 and x - y <= 2 becomes x - y < 3. The diagonal must stay at
    // zero or the zone would be empty.
    EXPECT_EQ(z.at(0, 1), ls(-1));
    EXPECT_EQ(z.at(1, 0), ls(5));
    EXPECT_EQ(z.at(1, 2), ls(3));
    EXPECT_EQ(z.at(1, 1), dbm::LE_ZERO);

    zone_t a(3);
    // x gets the strict lower bound 4; the clock marked unused keeps the ordinary bound y >= 0.
    const int32_t values[3] = {0, 4, dbm::UNUSED_CLOCK};
    a.setStrictlyAbove(values);
    EXPECT_EQ(a.at(0, 1), ls(-4));
    EXPECT_EQ(a.at(0, 2), dbm::LE_ZERO);
    EXPECT_EQ(a.at(1, 0), INF);
    EXPECT_EQ(a.at(2, 2), dbm::LE_ZERO);

    // This zone had x <= 4, which contradicts x > 4. Equality with a shows that the old bounds are
    // replaced, not intersected.
    zone_t shared = holder;
    shared.setStrictlyAbove(values);
    EXPECT_TRUE(shared == a);
    EXPECT_EQ(matrixOf(holder), m);
}

TEST(ZoneValue, ChangeOfClockSets)
{
    const Matrix m = zoneOf(3, {{1, 0, le(4)}, {2, 1, le(1)}});
    zone_t z(m.data(), 3);
    const int32_t keepAll[3] = {0, 1, 2};
    zone_t same = z;
    same.changeClocks(keepAll, 3);
    EXPECT_EQ(matrixOf(same), m);

    // Drop clock 1 (bit 1): the set {0, 1, 2} becomes {0, 2}.
    const uint32_t oldBits[1] = {0x7}, newBits[1] = {0x5};
    // The filler makes written entries stand out. Old clock 0 maps to 0 and old clock 2 moves down
    // to 1; the entry of the dropped clock is not checked.
    uint32_t table[3] = {99, 99, 99};
    zone_t drop = z;
    drop.changeClocksByBits(oldBits, newBits, 1, table);
    EXPECT_EQ(drop.dimension(), 2u);
    EXPECT_EQ(table[0], 0u);
    EXPECT_EQ(table[2], 1u);
    // y had no bound of its own: y <= x + 1 and x <= 4 give y <= 5, and that derived bound must
    // survive the removal of x.
    EXPECT_EQ(drop.at(1, 0), le(5));

    zone_t unchanged = z;
    unchanged.changeClocksByBits(oldBits, oldBits, 1, table);
    EXPECT_TRUE(unchanged.sameRepresentation(z));

    zone_t empty(3);
    // Without a matrix to convert, the new dimension still follows from the new set, which has two
    // bits.
    empty.changeClocksByBits(oldBits, newBits, 1, table);
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_EQ(empty.dimension(), 2u);
}

// ---- valuations and delays ------------------------------------------------------------

TEST(ZoneValue, PickValuation)
{
    // Each case fixes the exact choice, not just membership: a closed upper end is taken as it is,
    // an open interval such as 1 < x < 2 gives its midpoint 1.5, and x >= 3 gives 3.
    struct Case
    {
        Matrix zone;
        std::vector<double> expected;
    } cases[] = {
        {zoneOf(2, {{0, 1, ls(-1)}, {1, 0, le(2)}}), {0, 2}},          // 1 < x <= 2
        {zoneOf(2, {{0, 1, ls(-1)}, {1, 0, ls(2)}}), {0, 1.5}},        // 1 < x < 2
        {zoneOf(2, {{0, 1, le(-3)}}), {0, 3}},                         // x >= 3
        {zoneOf(3, {{0, 1, le(-1)}, {2, 1, ls(0)}}), {0, 1, 0}},       // y < x
        {zoneOf(3, {{0, 2, le(-2)}, {1, 2, le(-2)}}), {0, 0, 2}},      // x <= y - 2
    };
    for (const Case& c : cases) {
        const uint32_t n = uint32_t(c.expected.size());
        const zone_t z(c.zone.data(), n);
        // The filler -1 is never a valid clock value, so the expected 0 in front shows that the
        // reference clock is written too.
        std::vector<double> out(n, -1);
        EXPECT_EQ(z.pickValuation(out.data()), out.data());
        EXPECT_EQ(out, c.expected);
    }

    // Every non-empty zone has a valuation, found clock by clock.
    std::mt19937 rng(5);
    for (int k = 0; k < 300; ++k) {
        const uint32_t n = 2 + uint32_t(k % 5);
        const Matrix m = zonetest::randomZone(rng, n, 7);
        const zone_t z(m.data(), n);
        std::vector<double> point(n);
        // The choice for one clock limits the next, so a poor order or a missed bound would end in
        // an exception or a point outside the zone.
        EXPECT_NO_THROW(z.pickValuation(point.data())) << k;
        EXPECT_TRUE(z.containsRealPoint(point.data())) << k;
    }

    // Given values stay; the free clock is fitted to them.
    const Matrix diff = zoneOf(3, {{1, 2, le(-1)}, {2, 1, le(1)}});  // y == x + 1
    const zone_t d(diff.data(), 3);
    // y = 5 is given and only x is marked free, so x has to become 4.
    double out[3] = {0, 0, 5};
    const bool freeClocks[3] = {false, true, false};
    d.pickValuation(out, freeClocks);
    EXPECT_EQ(out[1], 4.0);
    EXPECT_EQ(out[2], 5.0);

    // Catching by hand, since the message is checked along with the type.
    try {
        zone_t(2).pickValuation(out);
        FAIL() << "expected out_of_range";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "No clock valuation for empty DBMs");
    }
    // A given value outside the zone leaves no valuation.
    double outside[3] = {0, 0, 0};
    const bool onlyX[3] = {false, true, false};
    // y >= 1 is violated by the given y = 0, and no value of the free clock x can repair that.
    const Matrix above = zoneOf(3, {{0, 2, le(-1)}});
    EXPECT_THROW(zone_t(above.data(), 3).pickValuation(outside, onlyX), std::out_of_range);
}

TEST(ZoneValue, DelaysFromAPoint)
{
    // 2 <= x <= 5, y free.
    const Matrix m = zoneOf(3, {{0, 1, le(-2)}, {1, 0, le(5)}});
    const zone_t z(m.data(), 3);
    // x = 0.5 reaches the closed bound 2 after 1.5, and the bound itself may be used.
    const double before[3] = {0, 0.5, 0};
    double delay, bound;
    bool strict;
    EXPECT_TRUE(z.delayToEnter(before, 3, &delay, &bound, &strict));
    EXPECT_DOUBLE_EQ(delay, 1.5);
    EXPECT_FALSE(strict);
    const double inside[3] = {0, 3, 1};
    // The bound and strictness outputs can be left out. A point already inside needs no delay.
    EXPECT_TRUE(z.delayToEnter(inside, 3, &delay));
    EXPECT_EQ(delay, 0.0);
    EXPECT_FALSE(zone_t(3).delayToEnter(inside, 3, &delay, &bound, &strict));
    EXPECT_TRUE(std::isinf(delay));

    // A strict lower bound: entered just after it.
    const Matrix open = zoneOf(2, {{0, 1, ls(-2)}, {1, 0, le(5)}});
    const double at1[2] = {0, 1};
    EXPECT_TRUE(zone_t(open.data(), 2).delayToEnter(at1, 2, &delay, &bound, &strict));
    // x goes from 1 towards the excluded value 2, so a delay of exactly 1 is not enough; it has to
    // be a small step more.
    EXPECT_GT(delay, 1.0);
    EXPECT_LT(delay, 1.0 + 1e-5);
    EXPECT_TRUE(strict);
    // x > 2 with x <= y while y is stopped just above 2: the first probe past
    // the strict bound overshoots, and smaller steps must still find the entry.
    const Matrix below = zoneOf(3, {{0, 1, ls(-2)}, {1, 2, le(0)}});
    // Bit 2 of stopped holds y at 2.000001, so x may enter only between 2, excluded, and 2.000001.
    // The delay must lie above 1 and not above 1.000001, while the reported bound remains the
    // limit 1.
    const double start[3] = {0, 1, 2.000001};
    const uint32_t stopped[1] = {0x4};
    EXPECT_TRUE(zone_t(below.data(), 3).delayToEnter(start, 3, &delay, &bound, &strict, stopped));
    EXPECT_GT(delay, 1.0);
    EXPECT_LE(delay, 1.000001);
    EXPECT_DOUBLE_EQ(bound, 1.0);

    // From x = 3 the upper bound 5 allows 2 more.
    EXPECT_TRUE(z.maxDelayFromPoint(inside, 3, &delay, &bound, &strict));
    EXPECT_DOUBLE_EQ(delay, 2.0);
    EXPECT_DOUBLE_EQ(bound, 2.0);
    // x = 6 is already past the upper bound 5, and waiting only takes it further away.
    const double late[3] = {0, 6, 0};
    EXPECT_FALSE(z.maxDelayFromPoint(late, 3, &delay));

    // Whenever a delay is found, the point moved by it lies in the zone.
    std::mt19937 rng(17);
    std::uniform_real_distribution<double> coordinate(0, 9);
    int entered = 0;
    for (int k = 0; k < 300; ++k) {
        const uint32_t n = 2 + uint32_t(k % 3);
        const Matrix zm = zonetest::randomZone(rng, n, 8);
        const zone_t zz(zm.data(), n);
        std::vector<double> p(n, 0.0);
        for (uint32_t i = 1; i < n; ++i)
            p[i] = coordinate(rng);
        // A random point may have passed the zone already or miss it on its way, so a false answer
        // is allowed here and skipped.
        if (!zz.delayToEnter(p.data(), n, &delay))
            continue;
        ++entered;
        for (uint32_t i = 1; i < n; ++i)
            p[i] += delay;
        EXPECT_TRUE(zz.containsRealPoint(p.data())) << k;
    }
    // Keeps the loop from passing without having checked enough points.
    EXPECT_GT(entered, 50);

    // Back in time from x = 3: down to the lower bound 2.
    EXPECT_TRUE(z.maxPastDelayFromPoint(inside, 3, &delay, 100));
    EXPECT_DOUBLE_EQ(delay, 1.0);
    EXPECT_TRUE(z.maxPastDelayFromPoint(inside, 3, &delay, 0.25));
    EXPECT_DOUBLE_EQ(delay, 0.25);
    EXPECT_FALSE(zone_t(3).maxPastDelayFromPoint(inside, 3, &delay, 1));
}

// ---- text ---------------------------------------------------------------------------------

TEST(ZoneValue, Describe)
{
    const Names names;
    // n is given apart from the matrix because the zone constructor needs it. The cases cover
    // merging two bounds into ==, writing a zero difference as x<y or x==y, and the text for a
    // zone without constraints.
    struct Case
    {
        uint32_t n;
        Matrix zone;
        // When set, the lower bound 0<=x is printed as well; otherwise it goes without saying and
        // an unconstrained zone reads true.
        bool full;
        const char* text;
    } cases[] = {
        {2, zoneOf(2, {{0, 1, ls(-1)}, {1, 0, le(2)}}), false, "(1<x && x<=2)"},
        {2, zoneOf(2, {{0, 1, le(-2)}, {1, 0, le(2)}}), false, "(x==2)"},
        {2, zoneOf(2, {}), false, "true"},
        {1, zoneOf(1, {}), false, "true"},
        {3, zoneOf(3, {{1, 2, ls(3)}}), false, "(x-y<3)"},
        {3, zoneOf(3, {{1, 2, ls(0)}}), false, "(x<y)"},
        {3, zoneOf(3, {{1, 2, le(2)}, {2, 1, le(-2)}}), false, "(2<=x && x-y==2)"},
        {3, zoneOf(3, {{1, 2, le(0)}, {2, 1, le(0)}}), false, "(x==y)"},
        {2, zoneOf(2, {{1, 0, le(4)}}), true, "(0<=x && x<=4)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zone_t(c.zone.data(), c.n).describe(names, c.full), c.text);
    // An empty zone has no bounds to print and reads as the constraint nothing satisfies.
    EXPECT_EQ(zone_t(2).describe(names, false), "false");
}

}  // namespace
