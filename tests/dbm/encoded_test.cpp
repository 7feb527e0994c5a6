#include "base/page_blocks.h"
#include "dbm/encoded.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <vector>

#include "base/data_allocator.h"
#include "base/exceptions.h"
#include "dbm/dbm.h"
#include "zone_test_support.h"

using dbm::entry_t;
using zonetest::le;
using zonetest::ls;
using zonetest::Matrix;
using zonetest::zoneOf;

namespace {

// Allocation callback over a vector of blocks, recording each request.
struct Store
{
    std::vector<std::vector<uint32_t>> blocks;
    std::vector<uint32_t> requested;

    static uint32_t* allocate(uint32_t words, void* self)
    {
        auto* store = static_cast<Store*>(self);
        store->requested.push_back(words);
        // Fill with a marker so that words the writer forgets show up.
        store->blocks.emplace_back(words, 0xdeadbeef);
        return store->blocks.back().data();
    }
    static void release(uint32_t*, uint32_t, void*) { ADD_FAILURE() << "the writer released memory"; }
};

constexpr uint32_t OFFSET = 3;

// Encodes m and returns the encoded words (without the caller's offset).
std::vector<uint32_t> encode(const Matrix& m, uint32_t n, bool minimal, bool allow16)
{
    Store store;
    uint32_t* memory = dbm_writeEncoded(m.data(), n, minimal, allow16, &store, &Store::allocate,
                                        &Store::release, OFFSET);
    EXPECT_EQ(store.requested.size(), 1u);
    EXPECT_EQ(memory, store.blocks.back().data());
    const uint32_t total = store.requested.back();
    const uint32_t* z = memory + OFFSET;
    EXPECT_EQ(dbm_encodedSize(z) + OFFSET, total) << "header " << std::hex << z[0];
    return std::vector<uint32_t>(z, z + (total - OFFSET));
}

Matrix decode(const std::vector<uint32_t>& z, uint32_t n)
{
    Matrix m(size_t(n) * n, 0x55);
    dbm_decodeEncoded(m.data(), z.data());
    return m;
}

// Random closed zones over 1..10 clocks, with small constants (16-bit
// entries) and large ones (32-bit entries).
std::vector<std::pair<uint32_t, Matrix>> sampleZones()
{
    std::mt19937 rng(4242);
    std::vector<std::pair<uint32_t, Matrix>> zones;
    for (uint32_t n = 1; n <= 10; ++n) {
        for (int k = 0; k < 12; ++k)
            zones.emplace_back(n, zonetest::randomZone(rng, n, k % 3 == 0 ? 40000 : 9));
        zones.emplace_back(n, zonetest::unconstrained(n));
        zones.emplace_back(n, Matrix(size_t(n) * n, dbm::LE_ZERO));
    }
    return zones;
}

TEST(EncodedZone, RoundTripsEveryLayout)
{
    uint32_t kindsSeen = 0;
    for (const auto& [n, m] : sampleZones()) {
        for (bool minimal : {false, true}) {
            for (bool allow16 : {false, true}) {
                const std::vector<uint32_t> z = encode(m, n, minimal, allow16);
                SCOPED_TRACE(testing::Message() << "n " << n << " minimal " << minimal << " 16-bit "
                                                << allow16 << " header " << std::hex << z[0]);
                kindsSeen |= 1u << ((z[0] >> 16) & 7);
                EXPECT_EQ(dbm_encodedDimension(z.data()), n);
                ASSERT_EQ(decode(z, n), m);
                EXPECT_TRUE(dbm_equalsEncoded(m.data(), n, z.data()));
                Matrix scratch(size_t(n) * n);
                EXPECT_TRUE(dbm_equalsEncodedByDecoding(m.data(), n, z.data(), scratch.data()));
                EXPECT_EQ(dbm_compareEncoded(m.data(), n, z.data(), scratch.data()), dbm::EQUAL);
                EXPECT_EQ(dbm_compareEncoded(m.data(), n, z.data(), nullptr), dbm::SUBSET);
                EXPECT_EQ(dbm_compareEncodedSubset(m.data(), n, z.data(), scratch.data()), dbm::SUBSET);
                EXPECT_EQ(dbm_encodedLowerBoundsZero(z.data()), dbm_lowerBoundsZero(m.data(), n));

                // 16-bit entries whenever they are allowed and fit.
                if (n >= 3 && allow16 && z.size() > 1 && dbm_magnitudeBits(m.data(), n) < 32766) {
                    EXPECT_NE(z[0] & dbm::ENCODED_16BIT, 0u);
                }
                if (n >= 3 && !allow16) {
                    EXPECT_EQ(z[0] & dbm::ENCODED_16BIT, 0u);
                }
                if (n >= 3 && !minimal) {
                    EXPECT_EQ(z[0] & dbm::ENCODED_MINIMAL, 0u);
                }
            }
        }
    }
    // Full, bit-matrix and pair layouts, each in both widths.
    EXPECT_EQ(kindsSeen, 0xf3u);
}

// The passed lists write through the pooled allocator's callbacks, keep 3
// words of their own in front, and give back the encoded size plus those.
TEST(EncodedZone, WrittenThroughThePooledAllocator)
{
    base::DataAllocator allocator{base::processPageBlocks()};
    struct Stored {
        uint32_t n;
        Matrix m;
        uint32_t* memory;
    };
    std::vector<Stored> stored;
    for (const auto& [n, m] : sampleZones()) {
        for (bool minimal : {false, true}) {
            uint32_t* memory = dbm_writeEncoded(m.data(), n, minimal, true, &allocator,
                                                &base::DataAllocator::allocFunction,
                                                &base::DataAllocator::freeFunction, OFFSET);
            memory[0] = memory[1] = memory[2] = 0xabcdef;  // the caller's words
            stored.push_back({n, m, memory});
        }
    }
    for (const Stored& s : stored) {
        const uint32_t* z = s.memory + OFFSET;
        EXPECT_EQ(dbm_encodedDimension(z), s.n);
        EXPECT_TRUE(dbm_equalsEncoded(s.m.data(), s.n, z));
        EXPECT_EQ(decode(std::vector<uint32_t>(z, z + dbm_encodedSize(z)), s.n), s.m);
        EXPECT_EQ(s.memory[0], 0xabcdefu);
    }
    for (const Stored& s : stored)
        allocator.deallocate(s.memory, dbm_encodedSize(s.memory + OFFSET) + OFFSET);
}

TEST(EncodedZone, RelationsAgreeWithTheRawTests)
{
    const auto zones = sampleZones();
    std::mt19937 rng(99);
    int withPoint = 0;
    int with16 = 0;
    int compared = 0;
    for (int k = 0; k < 3000; ++k) {
        const auto& [n, a] = zones[rng() % zones.size()];
        // Mostly pairs of one dimension, related ones often enough.
        Matrix b = zones[rng() % zones.size()].second;
        if (b.size() != a.size() || rng() % 3 == 0) {
            b = a;
            if (n > 1) {
                const uint32_t i = uint32_t(rng() % n), j = (i + 1) % n;
                if (rng() % 2)
                    dbm_restrict(b.data(), n, i, j, dbm::addBounds(b[i * n + j], -2));
                else
                    dbm_delay(b.data(), n);
            }
            if (b[0] < dbm::LE_ZERO)
                continue;
        }
        for (bool minimal : {false, true}) {
            const std::vector<uint32_t> z = encode(b, n, minimal, rng() % 2);
            SCOPED_TRACE(testing::Message() << "n " << n << " header " << std::hex << z[0]);
            Matrix scratch(size_t(n) * n, 0);
            const dbm::relation_t relation = dbm_compare(a.data(), b.data(), n);
            const bool included = dbm_includedIn(a.data(), b.data(), n);
            EXPECT_EQ(dbm_compareEncoded(a.data(), n, z.data(), scratch.data()), relation);
            // Stores keep a stored zone that the relation decoded: the scratch
            // then holds it whole, its entry (0, 0) being (0, "<=").
            if (scratch[0] != 0) {
                EXPECT_EQ(scratch, b);
            }
            if ((z[0] & dbm::ENCODED_MINIMAL) && relation == dbm::EQUAL) {
                EXPECT_EQ(scratch[0], dbm::LE_ZERO);
            }
            if (!(z[0] & dbm::ENCODED_MINIMAL)) {
                EXPECT_EQ(scratch[0], 0);
            }
            // A point of the stored zone changes no answer, only the work.
            std::vector<int32_t> point(n);
            uint32_t shift;
            ++compared;
            if (dbm_scaledPoint(b.data(), n, point.data(), &shift)) {
                ++withPoint;
                // As a storage keeps it: 16-bit coordinates of clocks 1 to n - 1.
                std::vector<int16_t> point16;
                for (uint32_t i = 1; i < n; ++i)
                    if (point[i] == int16_t(point[i]))
                        point16.push_back(int16_t(point[i]));
                if (point16.size() + 1 == n || n == 1) {
                    Matrix pointScratch(size_t(n) * n, 0);
                    EXPECT_EQ(dbm_compareEncodedWithPoint(a.data(), n, z.data(), pointScratch.data(),
                                                          point16.data(), shift),
                              relation);
                    ++with16;
                }
            }
            EXPECT_EQ(dbm_compareEncoded(a.data(), n, z.data(), nullptr), included ? dbm::SUBSET : dbm::DIFFERENT);
            EXPECT_EQ(dbm_compareEncodedSubset(a.data(), n, z.data(), scratch.data()),
                      included ? dbm::SUBSET : relation);
            EXPECT_EQ(dbm_equalsEncoded(a.data(), n, z.data()), relation == dbm::EQUAL);

            Matrix hull = a;
            dbm_hullWithEncoded(hull.data(), n, z.data(), scratch.data());
            Matrix expected = a;
            dbm_hullInto(expected.data(), b.data(), n);
            if (n >= 2) {
                EXPECT_EQ(hull, expected);
            }
        }
    }
    // Every sampled zone has a point, and most points fit in 16 bits.
    EXPECT_EQ(withPoint, compared);
    EXPECT_GT(with16, compared / 2);
}

// Zones of many clocks, most of them unbounded and unrelated (as clocks
// that wait for a reset are) or all of them related, with strict bounds and
// with clocks equal to one another: the minimal form decodes to the zone,
// and the relation told from it, with and without the stored zone's point,
// is the one of the whole matrices.
TEST(EncodedZone, WideZonesDecodeAndRelateAsTheirMatrices)
{
    std::mt19937 rng(7);
    const auto sparseZone = [&](uint32_t n, int steps) {
        Matrix z = zonetest::unconstrained(n);
        for (int s = 0; s < steps; ++s) {
            const uint32_t i = uint32_t(rng() % n);
            const uint32_t j = (i + 1 + uint32_t(rng() % (n - 1))) % n;
            const int32_t v = int32_t(rng() % 9) - (i == 0 ? 8 : 2);
            Matrix keep = z;
            if (!dbm_restrict(z.data(), n, i, j, rng() % 2 ? le(v) : ls(v)))
                z = keep;
        }
        return z;
    };
    int related = 0;
    for (uint32_t n : {12u, 24u, 41u, 64u, 65u, 70u}) {
        for (int round = 0; round < 16; ++round) {
            const int kind = round % 4;
            Matrix a = kind == 0   ? sparseZone(n, int(n / 3))
                       : kind == 1 ? sparseZone(n, int(2 * n))
                       : kind == 2 ? zonetest::randomZone(rng, n, 40)
                                   : sparseZone(n, int(n / 2));
            if (kind == 3) {
                for (uint32_t k = 3; k < n; k += 4) {
                    Matrix keep = a;
                    if (!dbm_restrict(a.data(), n, k, k - 2, le(0)) || !dbm_restrict(a.data(), n, k - 2, k, le(0)))
                        a = keep;
                }
            }
            // A zone near a: wider by a delay, narrower by a bound, or
            // another one.
            Matrix b = a;
            switch (rng() % 3) {
            case 0:
                dbm_delay(b.data(), n);
                break;
            case 1: {
                const uint32_t i = 1 + uint32_t(rng() % (n - 1));
                if (!dbm_restrict(b.data(), n, i, 0, ls(int32_t(rng() % 6))))
                    b = a;
                break;
            }
            default:
                b = sparseZone(n, int(n / 3));
            }
            for (const auto& [x, y] : {std::pair<const Matrix*, const Matrix*>{&a, &b}, {&b, &a}}) {
                for (bool allow16 : {false, true}) {
                    SCOPED_TRACE(testing::Message() << "n " << n << " round " << round << " 16-bit " << allow16);
                    const std::vector<uint32_t> z = encode(*y, n, true, allow16);
                    ASSERT_EQ(decode(z, n), *y) << rawtest::show(*y, n);
                    const dbm::relation_t relation = dbm_compare(x->data(), y->data(), n);
                    related += relation != dbm::DIFFERENT;
                    Matrix scratch(size_t(n) * n, 0);
                    EXPECT_EQ(dbm_compareEncoded(x->data(), n, z.data(), scratch.data()), relation);
                    EXPECT_EQ(dbm_compareEncodedSubset(x->data(), n, z.data(), scratch.data()),
                              relation == dbm::EQUAL ? dbm::SUBSET : relation);
                    std::vector<int32_t> point(n);
                    uint32_t shift;
                    if (dbm_scaledPoint(y->data(), n, point.data(), &shift) &&
                        std::all_of(point.begin() + 1, point.end(), [](int32_t v) { return v == int16_t(v); })) {
                        const std::vector<int16_t> point16(point.begin() + 1, point.end());
                        EXPECT_EQ(dbm_compareEncodedWithPoint(x->data(), n, z.data(), scratch.data(),
                                                              point16.data(), shift),
                                  relation);
                        EXPECT_EQ(dbm_compareEncodedSubsetWithPoint(x->data(), n, z.data(), scratch.data(),
                                                                    point16.data(), shift),
                                  relation == dbm::EQUAL ? dbm::SUBSET : relation);
                    }
                }
            }
        }
    }
    EXPECT_GT(related, 60);
}

// The graph of each matrix, counted.
struct CountingGraphs final : dbm::MatrixGraphSource
{
    std::vector<dbm::clockBits> bits;
    int asked = 0;
    const dbm::clockBits* graphOf(const entry_t* m, uint32_t n) override
    {
        ++asked;
        bits.assign(dbm::bitWords(n * n), 0);
        dbm_findNeededConstraints(m, n, bits.data());
        return bits.data();
    }
};

// A stored zone and a zone that differ only in whether one bound is strict:
// the one with the strict bound lies inside the other, and not the other
// way, whatever form the stored zone takes and whether it is decoded; the
// entries differ only in their lowest bit.
TEST(EncodedZone, RelationsTellBoundsThatDifferOnlyInStrictness)
{
    std::mt19937 rng(7);
    int flipped = 0;
    for (const auto& [n, a] : sampleZones()) {
        if (n < 2 || a[0] < dbm::LE_ZERO)
            continue;
        for (uint32_t i = 0; i < n; ++i)
            for (uint32_t j = 0; j < n; ++j) {
                const entry_t e = a[i * n + j];
                if (i == j || !dbm::isFinite(e) || (e & 1) == 0 || rng() % 4 != 0)
                    continue;
                // The same bound made strict: a zone inside a.
                Matrix b = a;
                if (!dbm_restrict(b.data(), n, i, j, e & ~1) || b == a)
                    continue;
                ++flipped;
                const Matrix* sides[2][2] = {{&a, &b}, {&b, &a}};
                for (const auto& [inner, outer] : sides)
                    for (bool minimal : {false, true})
                        for (bool allow16 : {false, true}) {
                            const std::vector<uint32_t> z = encode(*outer, n, minimal, allow16);
                            SCOPED_TRACE(testing::Message() << "n " << n << " bound (" << i << ", " << j << ") header "
                                                            << std::hex << z[0]);
                            Matrix scratch(size_t(n) * n, 0);
                            const dbm::relation_t relation = dbm_compare(inner->data(), outer->data(), n);
                            const bool included = dbm_includedIn(inner->data(), outer->data(), n);
                            EXPECT_EQ(dbm_compareEncoded(inner->data(), n, z.data(), scratch.data()), relation);
                            EXPECT_EQ(dbm_compareEncoded(inner->data(), n, z.data(), nullptr),
                                      included ? dbm::SUBSET : dbm::DIFFERENT);
                            EXPECT_EQ(dbm_compareEncodedSubset(inner->data(), n, z.data(), scratch.data()),
                                      included ? dbm::SUBSET : relation);
                            CountingGraphs graphs;
                            EXPECT_EQ(dbm_compareEncodedByGraph(inner->data(), n, z.data(), scratch.data(), nullptr, 0,
                                                                false, graphs),
                                      relation);
                        }
            }
    }
    EXPECT_GT(flipped, 50);
}


// A minimal encoded zone that may lie inside a matrix is tried against the
// matrix's graph before it is decoded; the relation is the one of the whole
// matrices whether the graph settles it or the decoding does. Zones inside
// and around one another come from delays, resets and tightened bounds,
// strict and not, with infinite bounds among them.
TEST(EncodedZone, RelationByGraphAgreesWithTheDecodedOne)
{
    std::mt19937 rng(12);
    int inside = 0;
    int notInside = 0;
    for (int round = 0; round < 1500; ++round) {
        const uint32_t n = 2 + uint32_t(round % 12);
        const Matrix a = zonetest::randomZone(rng, n, round % 5 == 0 ? 40000 : 9);
        Matrix b = a;
        for (int step = 0; step < 1 + int(rng() % 3); ++step) {
            Matrix keep = b;
            const uint32_t i = uint32_t(rng() % n), j = (i + 1) % n;
            switch (rng() % 4) {
            case 0:
                dbm_delay(b.data(), n);
                break;
            case 1:
                if (!dbm_restrict(b.data(), n, i, j, rng() % 2 ? dbm::addBounds(b[i * n + j], -2) : ls(1)))
                    b = keep;
                break;
            case 2:
                if (n > 1)
                    dbm_assignClock(b.data(), n, 1 + uint32_t(rng() % (n - 1)), 0);
                break;
            default:
                dbm_delay(b.data(), n);
                if (!dbm_restrict(b.data(), n, i, j, b[i * n + j] == dbm::INF ? le(3) : b[i * n + j]))
                    b = keep;
            }
        }
        for (const auto& [x, y] : {std::pair<const Matrix*, const Matrix*>{&a, &b}, {&b, &a}}) {
            for (bool subsetOnly : {false, true}) {
                const std::vector<uint32_t> z = encode(*y, n, true, rng() % 2);
                SCOPED_TRACE(testing::Message() << "round " << round << " n " << n << " header " << std::hex << z[0]);
                dbm::relation_t expected = dbm_compare(x->data(), y->data(), n);
                if (subsetOnly && expected == dbm::EQUAL)
                    expected = dbm::SUBSET;
                CountingGraphs graphs;
                Matrix scratch(size_t(n) * n, 0);
                ASSERT_EQ(dbm_compareEncodedByGraph(x->data(), n, z.data(), scratch.data(), nullptr, 0, subsetOnly,
                                                    graphs),
                          expected)
                    << rawtest::show(*x, n) << rawtest::show(*y, n);
                if (scratch[0] == dbm::LE_ZERO) {
                    EXPECT_EQ(scratch, *y);
                } else if (graphs.asked) {
                    ++((expected & dbm::SUPERSET) ? inside : notInside);
                }
            }
        }
    }
    // The graph tells both answers without decoding.
    EXPECT_GT(inside, 100);
    EXPECT_GT(notInside, 20);

    // A chain x13 < x12 < ... < x1 whose stored constraints a search meets
    // one a round, fewer than x13 - x1 needs: the decoding tells.
    const uint32_t n = 14;
    Matrix y = zonetest::unconstrained(n);
    for (uint32_t k = 1; k + 1 < n; ++k)
        ASSERT_TRUE(dbm_restrict(y.data(), n, k + 1, k, le(-1)));
    const struct
    {
        const char* name;
        entry_t bound;  // on x13 - x1
        dbm::relation_t relation;
    } cases[] = {{"holding the chain", le(-5), dbm::SUPERSET}, {"tighter than the chain", le(-20), dbm::DIFFERENT}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Matrix x = zonetest::unconstrained(n);
        ASSERT_TRUE(dbm_restrict(x.data(), n, n - 1, 1, c.bound));
        const std::vector<uint32_t> z = encode(y, n, true, true);
        CountingGraphs graphs;
        Matrix scratch(size_t(n) * n, 0);
        EXPECT_EQ(dbm_compareEncodedByGraph(x.data(), n, z.data(), scratch.data(), nullptr, 0, false, graphs),
                  c.relation);
        EXPECT_EQ(graphs.asked, 1);
        EXPECT_EQ(scratch, y);
    }
}

TEST(EncodedZone, BufferedEqualityReusesOneAnalysis)
{
    std::mt19937 rng(7);
    for (uint32_t n = 3; n <= 8; ++n) {
        const Matrix a = zonetest::randomZone(rng, n);
        const Matrix other = zonetest::randomZone(rng, n);
        std::vector<dbm::clockBits> bits(dbm::bitWords(n * n));
        uint32_t count = dbm_findNeededConstraints(a.data(), n, bits.data());
        for (int round = 0; round < 2; ++round) {
            EXPECT_TRUE(dbm_equalsEncodedBuffered(a.data(), n, bits.data(), &count,
                                                  encode(a, n, true, true).data()));
            EXPECT_TRUE(dbm_equalsEncodedBuffered(a.data(), n, bits.data(), &count,
                                                  encode(a, n, false, false).data()));
            EXPECT_EQ(dbm_equalsEncodedBuffered(a.data(), n, bits.data(), &count,
                                                encode(other, n, true, false).data()),
                      a == other);
        }
    }
}

TEST(EncodedZone, WritingFromACallersGraph)
{
    std::mt19937 rng(11);
    for (uint32_t n = 3; n <= 9; ++n) {
        const Matrix m = zonetest::randomZone(rng, n);
        std::vector<dbm::clockBits> bits(dbm::bitWords(n * n));
        const uint32_t count = dbm_findNeededConstraints(m.data(), n, bits.data());
        Store store;
        const uint32_t* memory = dbm_writeEncodedFromGraph(m.data(), n, bits.data(), count, true, &store,
                                                           &Store::allocate, &Store::release, OFFSET);
        const std::vector<uint32_t> fromGraph(memory + OFFSET, memory + store.requested.back());
        EXPECT_EQ(fromGraph, encode(m, n, true, true));
    }
}

TEST(EncodedZone, NeededConstraintsMatchTheMatrixAnalysis)
{
    for (const auto& [n, m] : sampleZones()) {
        if (n < 2)
            continue;
        std::vector<dbm::clockBits> expected(dbm::bitWords(n * n));
        const uint32_t expectedCount = dbm_findNeededConstraints(m.data(), n, expected.data());
        for (bool minimal : {false, true}) {
            const std::vector<uint32_t> z = encode(m, n, minimal, true);
            SCOPED_TRACE(testing::Message() << "n " << n << " header " << std::hex << z[0]);
            std::vector<dbm::clockBits> bits(dbm::bitWords(n * n), 0xffffffff);
            Matrix decoded(size_t(n) * n);
            EXPECT_EQ(dbm_encodedNeededConstraints(bits.data(), z.data(), false, decoded.data()),
                      expectedCount);
            EXPECT_EQ(decoded, m);
            EXPECT_EQ(bits, expected);
            std::vector<dbm::clockBits> again(dbm::bitWords(n * n));
            EXPECT_EQ(dbm_encodedNeededConstraints(again.data(), z.data(), true, decoded.data()),
                      expectedCount);
        }
    }
}

TEST(EncodedZone, SmallAndSpecialForms)
{
    // Dimension 1: the single word 1, equal to the raw matrix {1}.
    const Matrix one = {dbm::LE_ZERO};
    const std::vector<uint32_t> z1 = encode(one, 1, true, true);
    EXPECT_EQ(z1, std::vector<uint32_t>{1});
    entry_t scratch1[1];
    EXPECT_EQ(dbm_compareEncoded(one.data(), 1, z1.data(), scratch1), dbm::EQUAL);
    EXPECT_EQ(dbm_compareEncoded(one.data(), 1, z1.data(), nullptr), dbm::SUBSET);
    EXPECT_TRUE(dbm_equalsEncoded(one.data(), 1, z1.data()));
    EXPECT_EQ(dbm_encodedFormat(z1.data()), 0u);

    // All valuations of dimension 4 with the minimal flag: one word.
    const Matrix all4 = zonetest::unconstrained(4);
    const std::vector<uint32_t> zAll = encode(all4, 4, true, false);
    EXPECT_EQ(zAll, std::vector<uint32_t>{0x60004});
    EXPECT_EQ(decode(zAll, 4), all4);
    Matrix scratch4(16);
    EXPECT_EQ(dbm_compareEncoded(all4.data(), 4, zAll.data(), scratch4.data()), dbm::EQUAL);

    // Dimension 2: full form even with the minimal flag, 16-bit even when
    // not allowed; all valuations is the special header.
    const Matrix x5 = zoneOf(2, {{1, 0, le(5)}});
    const std::vector<uint32_t> z2 = encode(x5, 2, true, false);
    ASSERT_EQ(z2.size(), 2u);
    EXPECT_EQ(z2[0], 0x10002u);
    EXPECT_EQ(z2[1], uint32_t(dbm::LE_ZERO) | (uint32_t(le(5)) << 16));
    EXPECT_EQ(encode(zonetest::unconstrained(2), 2, false, false), std::vector<uint32_t>{0x60002});
    const Matrix big2 = zoneOf(2, {{1, 0, le(20000)}});
    const std::vector<uint32_t> zBig2 = encode(big2, 2, false, true);
    EXPECT_EQ(zBig2, (std::vector<uint32_t>{2, uint32_t(dbm::LE_ZERO), uint32_t(le(20000))}));

    // An entry of 32767 does not fit 16 bits: 32766 means infinity there.
    const Matrix edge = zoneOf(3, {{1, 0, le(16383)}});
    ASSERT_EQ(edge[3], 32767);
    EXPECT_EQ(encode(edge, 3, false, true)[0] & dbm::ENCODED_16BIT, 0u);
    const Matrix fits = zoneOf(3, {{1, 0, ls(16382)}});
    const std::vector<uint32_t> zFits = encode(fits, 3, false, true);
    EXPECT_NE(zFits[0] & dbm::ENCODED_16BIT, 0u);
    EXPECT_EQ(decode(zFits, 3), fits);

    // Formats: full 1, bit matrix 2, pairs 3, plus 3 for 16-bit.
    const uint32_t headers[] = {3, 0x10003, 0x40003, 0x50003, 0x60003, 0x70003, 0x20003};
    const uint32_t formats[] = {1, 4, 2, 5, 3, 6, 7};
    for (size_t k = 0; k < std::size(headers); ++k)
        EXPECT_EQ(dbm_encodedFormat(&headers[k]), formats[k]);
}

// The entries a minimal form stores are 16-bit when they fit, even where a
// bound they imply does not: the closure gives that one back in full. A
// full form, smallest for a graph of many entries, holds every bound.
TEST(EncodedZone, GraphEntriesFitSixteenBitsWhateverTheyImply)
{
    struct Case {
        const char* name;
        uint32_t n;
        Matrix zone;
        uint32_t format;  // dbm_encodedFormat with 16-bit entries allowed
        uint32_t words;   // at most; the 32-bit writing takes more
    };
    const Case cases[] = {
        // x1 <= 20005 and x1 - x3 <= 20000 are implied.
        {"chain of three", 4, zoneOf(4, {{1, 2, le(10000)}, {2, 3, le(10000)}, {3, 0, le(5)}}), 5, 4},
        // x1 <= 20000 implied; three entries cost what the full form costs.
        {"bits beside a wide full form", 3, zoneOf(3, {{0, 1, le(-1)}, {1, 2, le(10000)}, {2, 0, le(10000)}}), 5, 4},
        // Every bound fits: the full form with 16-bit entries is smallest.
        {"small full", 3, zoneOf(3, {{0, 1, le(-1)}, {1, 2, le(10)}, {2, 0, le(10)}}), 4, 4},
        // A stored entry of 32767 does not fit.
        {"wide entry", 4, zoneOf(4, {{1, 2, le(16383)}, {2, 3, le(10)}, {3, 0, le(5)}}), 2, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint32_t> z = encode(c.zone, c.n, true, true);
        EXPECT_EQ(dbm_encodedFormat(z.data()), c.format) << std::hex << z[0];
        EXPECT_LE(z.size(), c.words);
        EXPECT_LE(z.size(), encode(c.zone, c.n, true, false).size());
        ASSERT_EQ(decode(z, c.n), c.zone);
        EXPECT_TRUE(dbm_equalsEncoded(c.zone.data(), c.n, z.data()));
        Matrix scratch(size_t(c.n) * c.n);
        EXPECT_EQ(dbm_compareEncoded(c.zone.data(), c.n, z.data(), scratch.data()), dbm::EQUAL);
    }
}

TEST(EncodedZone, LowerBoundsZeroWithoutClocks)
{
    // A model without clocks: every (absent) clock may be 0, as for the raw
    // matrix.
    const uint32_t zero = 0, one = 1;
    EXPECT_TRUE(dbm_encodedLowerBoundsZero(&zero));
    EXPECT_TRUE(dbm_encodedLowerBoundsZero(&one));
    const Matrix m = {dbm::LE_ZERO};
    EXPECT_TRUE(dbm_lowerBoundsZero(m.data(), 1));
}

// A zone over n clocks with many needed constraints: every clock bounded by
// 15 and a third of the differences by 10 to 12 (none implied by another).
Matrix manyNeeded(uint32_t n)
{
    Matrix m = zonetest::unconstrained(n);
    for (uint32_t i = 1; i < n; ++i) {
        m[i * n] = le(15);
        for (uint32_t j = 1; j < n; ++j)
            if (i != j && (i + j) % 3 == 0)
                m[i * n + j] = le(10 + int32_t((i * 7 + j * 3) % 3));
    }
    EXPECT_TRUE(dbm_shortestPaths(m.data(), n));
    return m;
}

TEST(EncodedZone, LargeCountsAndIndexWidths)
{
    // More than 1023 needed constraints: the count moves to word 2.
    const uint32_t n = 64;
    const Matrix m = manyNeeded(n);
    std::vector<dbm::clockBits> bits(dbm::bitWords(n * n));
    uint32_t count = dbm_findNeededConstraints(m.data(), n, bits.data());
    count = dbm_dropImpliedLowerBounds(m.data(), n, bits.data(), count);
    ASSERT_GE(count, 1024u);
    const std::vector<uint32_t> z = encode(m, n, true, true);
    ASSERT_NE(z[0] & dbm::ENCODED_MINIMAL, 0u);
    EXPECT_NE(z[0] & dbm::ENCODED_COUNT_WORD, 0u);
    EXPECT_EQ(z[0] >> 22, 0u);
    EXPECT_EQ(z[1], count);
    EXPECT_EQ(z.size(), 2 + (count + 1) / 2 + dbm::bitWords(n * n));
    EXPECT_EQ(decode(z, n), m);
    EXPECT_TRUE(dbm_equalsEncoded(m.data(), n, z.data()));

    // Index widths of the pair layout: few constraints over many clocks.
    struct Case
    {
        uint32_t n;
        uint32_t widthCode;
    } cases[] = {{16, 0}, {17, 1}, {256, 1}, {257, 2}};
    for (const Case& c : cases) {
        Matrix sparse = zonetest::unconstrained(c.n);
        sparse[1 * c.n] = le(5);
        sparse[(c.n - 1) * c.n + 1] = le(3);  // x_last - x_1 <= 3
        ASSERT_TRUE(dbm_shortestPaths(sparse.data(), c.n));
        const std::vector<uint32_t> zs = encode(sparse, c.n, true, true);
        SCOPED_TRACE(c.n);
        ASSERT_EQ((zs[0] >> 16) & 7, 7u);
        EXPECT_EQ((zs[0] >> 19) & 3, c.widthCode);
        EXPECT_EQ(decode(zs, c.n), sparse);
        EXPECT_TRUE(dbm_equalsEncoded(sparse.data(), c.n, zs.data()));
        Matrix scratch(size_t(c.n) * c.n);
        EXPECT_EQ(dbm_compareEncoded(sparse.data(), c.n, zs.data(), scratch.data()), dbm::EQUAL);
    }
}

TEST(EncodedZone, BitsToPairs)
{
    const uint32_t n = 3;
    const dbm::clockBits bits[1] = {(1u << 1) | (1u << 3) | (1u << 7)};  // (0,1) (1,0) (2,1)
    uint32_t pairs[3] = {};
    dbm_bitsToPairs(bits, 2, pairs, n);
    EXPECT_EQ(pairs[0], 0u | (1u << 16));
    EXPECT_EQ(pairs[1], 1u);
    EXPECT_EQ(pairs[2], 0u);
    dbm_bitsToPairs(bits, 3, pairs, n);
    EXPECT_EQ(pairs[2], 2u | (1u << 16));
}

TEST(EncodedZone, InvalidKindIsABug)
{
    const uint32_t broken[4] = {0x20003, 0, 0, 0};
    Matrix m = zonetest::unconstrained(3);
    Matrix scratch(9);
    struct Case
    {
        std::function<void()> call;
        const char* message;
    } cases[] = {
        {[&] { dbm_equalsEncoded(m.data(), 3, broken); }, "invalid encoded DBM to compare with"},
        {[&] { dbm_decodeEncoded(m.data(), broken); }, "invalid encoded DBM to read"},
        {[&] { dbm_encodedLowerBoundsZero(broken); }, "invalid encoded DBM to test"},
        {[&] { dbm_compareEncoded(m.data(), 3, broken, scratch.data()); },
         "invalid encoded DBM to compute relation with"},
    };
    for (const Case& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << "accepted, to " << c.message;
        } catch (const Bug& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

}  // namespace
