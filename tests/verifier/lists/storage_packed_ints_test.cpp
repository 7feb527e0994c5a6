/*
 * Checks how integers and record indices are packed into bit fields, first by calling the codecs
 * directly and then through the compressing storage. A width is given as c, meaning fields of 2^c
 * bits, from single bits at 0 to whole words at 5. The storage tests pin down which vectors fit
 * into the handle word itself and which need an entry, whose header then shows the chosen width.
 * Location vectors take the same route with unsigned indices, stored either as they are or as
 * differences. Spare guard elements behind several buffers reveal writes past the end.
 */
#include "verifier/lists/storage/packed_ints.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "base/page_blocks.h"
#include "verifier/lists/storage/discrete_storage.h"

using storage::CompressIntStorage;

namespace {

using Ints = std::vector<int32_t>;
using Indices = std::vector<uint32_t>;

// ---- field codecs ---------------------------------------------------------------

// Values at the edges of a signed field of 2^c bits.
Ints edgeValues(uint32_t c)
{
    // Listed by hand because the shift below would be by 31 for c = 5, and 2^31 does not fit
    // int32_t.
    if (c == 5)
        return {INT32_MIN, INT32_MIN + 1, -1, 0, 1, INT32_MAX - 1, INT32_MAX};
    // Half the range of the field: c = 3 means 8 bits, so 1 << 7 = 128 and values from -128 to
    // 127.
    const int32_t half = int32_t(1) << ((1 << c) - 1);
    Ints edges;
    // Narrow fields make these candidates repeat, so duplicates and values out of range are
    // dropped. For c = 0 only -1 and 0 remain, and for c = 1 the result is -2, -1, 0, 1.
    for (int32_t v : {-half, -half + 1, -1, 0, half - 2, half - 1})
        if (v >= -half && v < half && std::find(edges.begin(), edges.end(), v) == edges.end())
            edges.push_back(v);
    return edges;
}

// Every width, lengths across the word boundaries, every edge value at every
// position: what is packed reads back, compares equal, and a change of any
// one value to another edge value compares unequal.
TEST(PackedFields, SignedFieldsRoundTripAtEveryWidthAndLength)
{
    for (uint32_t c = 0; c <= 5; ++c) {
        const Ints edges = edgeValues(c);
        const uint32_t perWord = 32 >> c;
        for (uint32_t n : {1u, perWord - 1, perWord, perWord + 1, 2 * perWord, 2 * perWord + 3, 5 * perWord + 3}) {
            // Happens for c = 5, where a word holds one field and perWord - 1 is 0.
            if (n == 0)
                continue;
            Ints values(n);
            for (uint32_t i = 0; i < n; ++i)
                values[i] = edges[(i * 7 + c) % edges.size()];
            // One word more than the fields need; its pattern must survive the packing.
            std::vector<uint32_t> fields(storage::fieldWords(n, c) + 1, 0xA5A5A5A5u);
            storage::packInts(fields.data(), values.data(), n, c);
            EXPECT_EQ(fields.back(), 0xA5A5A5A5u) << "wrote past the fields, c " << c << " n " << n;
            Ints out(n, 12345);
            storage::unpackInts(out.data(), fields.data(), n, c);
            EXPECT_EQ(out, values) << "c " << c << " n " << n;
            EXPECT_TRUE(storage::equalsInts(values.data(), fields.data(), n, c));
            for (uint32_t i = 0; i < n; ++i) {
                Ints other = values;
                // The next edge in the list always differs from the packed one, since the edges
                // are distinct and there are at least two.
                other[i] = edges[(i * 7 + c + 1) % edges.size()];
                EXPECT_FALSE(storage::equalsInts(other.data(), fields.data(), n, c)) << "c " << c << " at " << i;
            }
        }
    }
}

TEST(PackedFields, ReadingSignExtends)
{
    struct Case
    {
        uint32_t c;
        uint32_t field;
        int32_t value;
    };
    // The top bit of a field is its sign: in four bits 8 reads as -8 while 7 stays 7, and a single
    // set bit reads as -1.
    for (const Case& k : {Case{0, 1, -1}, Case{1, 3, -1}, Case{1, 2, -2}, Case{2, 8, -8}, Case{2, 7, 7},
                          Case{3, 0x80, -128}, Case{4, 0x8000, -32768}, Case{4, 0x7FFF, 32767}}) {
        int32_t out = 0;
        storage::unpackInts(&out, &k.field, 1, k.c);
        EXPECT_EQ(out, k.value) << "c " << k.c << " field " << k.field;
    }
}

// A value the field cannot hold never compares equal to what the field holds.
TEST(PackedFields, ValuesOutsideTheFieldCompareUnequal)
{
    const uint32_t field = 1; // one 2-bit field holding 1
    // 5 and -3 both end in the bits 01, just like the stored 1. A comparison that cut the given
    // value down to two bits would wrongly accept them.
    for (int32_t v : {5, -3, 1 + 4, 1 - 4})
        EXPECT_FALSE(storage::equalsInts(&v, &field, 1, 1)) << v;
}

TEST(PackedFields, IndicesRoundTripAbsoluteAndAsDifferences)
{
    // The list falls in places, so some differences are negative: 3 after 7 gives -4, kept as
    // 0xFFFFFFFC. Unsigned addition wraps and still restores 3, provided the fields are 32 bits
    // wide.
    const Indices indices = {7, 3, 3, 65535, 0, 1, 2};
    for (bool deltas : {false, true}) {
        std::vector<uint32_t> fields(storage::fieldWords(indices.size(), 5));
        storage::packIndices(fields.data(), indices.data(), uint32_t(indices.size()), 5, deltas);
        Indices out(indices.size());
        storage::unpackIndices(out.data(), fields.data(), uint32_t(indices.size()), 5, deltas);
        EXPECT_EQ(out, indices) << deltas;
        EXPECT_TRUE(storage::equalsIndices(indices.data(), fields.data(), uint32_t(indices.size()), 5, deltas));
        Indices other = indices;
        other[4] = 9;
        EXPECT_FALSE(storage::equalsIndices(other.data(), fields.data(), uint32_t(indices.size()), 5, deltas));
    }
}

// ---- integer forms, through the compressing storage -----------------------------------

struct IntFixture : ::testing::Test
{
    base::ObjectRef<base::DataAllocator> allocator{new base::DataAllocator(base::processPageBlocks())};
    base::ObjectRef<CompressIntStorage> ints{new CompressIntStorage(*allocator, 0)};
    uint32_t store(const Ints& v, uint32_t hash = 0x12340000u)
    {
        return ints->store(v.data(), uint32_t(v.size()), hash);
    }
    Ints retrieve(uint32_t handle)
    {
        // Has one element more than the vector, so that the 77 at the end exposes a write too far.
        Ints out(ints->length(handle) + 1, 77);
        EXPECT_EQ(ints->retrieve(out.data(), handle), out.size() - 1);
        EXPECT_EQ(out.back(), 77) << "wrote past the vector";
        out.pop_back();
        return out;
    }
    // The header of an entry handle.
    uint32_t header(uint32_t handle) { return ints->entryHeader(handle)[0]; }
};

// Gives 0, -1, 0, -1 and so on: the two values a signed 1-bit field can hold, mixed so that the
// vector is not a run.
Ints alternating(uint32_t n)
{
    Ints v(n);
    for (uint32_t i = 0; i < n; ++i)
        v[i] = -int32_t(i & 1);
    return v;
}

// Vectors that their handle holds: the exact handle word, no entry.
TEST_F(IntFixture, HandleWordsHoldSmallVectors)
{
    struct Case
    {
        const char* name;
        Ints values;
        uint32_t handle;
    };
    // The two lowest bits tell the forms apart: 01 is a run, with its count from bit 2 and the top
    // bit set for -1; 10 is packed fields. For fields, bits 2 and 3 give c and the count starts at
    // bit 4. The count takes 5, 4, 3 or 2 bits as c goes from 0 to 3, and the fields follow. For
    // {0, -1, 0} that is 2 << 9 | 3 << 4 | 2 = 0x432. A single value has the tag 14, a count of 0
    // and 26 bits of its own, so 5 becomes 5 << 6 | 14 = 334.
    const Case cases[] = {
        {"run of 0", {0, 0, 0}, 13},
        {"run of -1", {-1, -1}, 0x80000009u},
        {"single -1 is a run", {-1}, 0x80000005u},
        {"single 0 is a run", {0}, 5},
        {"single 5", {5}, 334},
        {"single lowest", {-33554432}, 0x8000000Eu},
        {"single highest", {33554431}, (33554431u << 6) | 14},
        {"1-bit fields", {0, -1, 0}, 0x432},
        {"2-bit fields", {1, 0, -1}, 0x3136},
        {"4-bit fields", {1, 2, 3}, 0x190BA},
        {"8-bit fields", {127, -128, 5}, (3u << 4) | 0xE | ((0x7Fu | 0x80u << 8 | 5u << 16) << 6)},
        {"23 1-bit fields", alternating(23), (23u << 4) | 2 | (0x2AAAAAu << 9)},
        {"12 2-bit fields", Ints(12, 1), (12u << 4) | 6 | (0x555555u << 8)},
        {"6 4-bit fields", Ints(6, 7), (6u << 4) | 0xA | (0x777777u << 7)},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const uint32_t h = store(k.values);
        EXPECT_EQ(h, k.handle) << std::hex << h;
        EXPECT_EQ(ints->entryCount(), 0u);
        EXPECT_EQ(retrieve(h), k.values);
        EXPECT_EQ(ints->length(h), k.values.size());
        EXPECT_TRUE(ints->equals(k.values.data(), uint32_t(k.values.size()), h));
        Ints other = k.values;
        // Changes the last value by its lowest bit, so 5 becomes 4 and -1 becomes -2, while the
        // length stays the same.
        other.back() ^= 1;
        EXPECT_FALSE(ints->equals(other.data(), uint32_t(other.size()), h));
        other = k.values;
        // Repeats the last value, so a run stays a run and only the count differs.
        other.push_back(k.values.back());
        EXPECT_FALSE(ints->equals(other.data(), uint32_t(other.size()), h));
    }
}

// Vectors one past what a handle holds: an entry of the expected width.
TEST_F(IntFixture, VectorsPastTheHandleFormsGetEntriesOfTheNarrowestWidth)
{
    struct Case
    {
        const char* name;
        Ints values;
        uint32_t width;
    };
    // Each vector just misses a handle form. Thirteen 2-bit values are one more than the twelve
    // that fit, and four 8-bit values need 32 bits where 24 are free. 200 is above 127, so it
    // takes a signed 16-bit field.
    const Case cases[] = {
        {"single 2^25", {33554432}, 5},
        {"single below -2^25", {-33554433}, 5},
        {"24 values 0 and -1", alternating(24), 1},
        {"13 2-bit values", Ints(13, 1), 1},
        {"7 4-bit values", Ints(7, 7), 2},
        {"4 8-bit values", Ints(4, 100), 3},
        {"two values above 127", {200, 200}, 4},
        {"16-bit edges", {32767, -32768}, 4},
        {"past 16 bits", {32768, 0}, 5},
        {"long 8-bit vector", Ints(2048, -100), 3},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // The storage is shared by all the cases, so entries are counted relative to this. The
        // cases also share one hash, which makes each new vector pass the earlier ones in the
        // table.
        const uint32_t before = ints->entryCount();
        const uint32_t h = store(k.values);
        // Zero in the two lowest bits marks the handle of an entry; the value 0 itself is the
        // empty vector.
        EXPECT_EQ(h & 3, 0u);
        EXPECT_NE(h, 0u);
        EXPECT_EQ(ints->entryCount(), before + 1);
        EXPECT_EQ(header(h) & storage::HEADER_WIDTH, k.width);
        EXPECT_EQ((header(h) & storage::HEADER_LONG) != 0, k.values.size() > storage::SHORT_LIMIT);
        EXPECT_EQ(header(h) & storage::HEADER_HASH, 0x12340000u);
        EXPECT_EQ(retrieve(h), k.values);
        EXPECT_TRUE(ints->equals(k.values.data(), uint32_t(k.values.size()), h));
        EXPECT_EQ(store(k.values), h) << "stored twice";
        EXPECT_EQ(ints->entryCount(), before + 1);
    }
}

// ---- location vectors ----------------------------------------------------------------

// Location records of four bytes, enough of them for the largest index that
// a single-location handle holds and one more.
struct LocationFixture : IntFixture
{
    // Only the addresses of these records matter; their contents are never read by the tests.
    std::vector<int32_t> records = std::vector<int32_t>(storage::SINGLE_INDEX_LIMIT + 2);
    std::vector<const void*> at(const Indices& indices)
    {
        std::vector<const void*> out;
        for (uint32_t i : indices)
            out.push_back(&records[i]);
        return out;
    }
    uint32_t storeLocations(const Indices& indices)
    {
        auto p = at(indices);
        return ints->storeLocations(p.data(), uint32_t(p.size()), 0x55550000u, records.data(), sizeof(int32_t));
    }
};

Indices rising(uint32_t from, uint32_t n)
{
    Indices out;
    for (uint32_t i = 0; i < n; ++i)
        out.push_back(from + i);
    return out;
}

TEST_F(LocationFixture, LocationVectorsTakeTheSmallerOfAbsoluteAndDifferenceForms)
{
    struct Case
    {
        const char* name;
        Indices indices;
        uint32_t handle; // 0: an entry
        uint32_t width;
        bool deltas;
    };
    // A difference is taken from the index before, the first from 0. Differences are chosen only
    // if the OR of their values is smaller. {5, 10, 15, 20} gives 5 against 31, so 4-bit
    // differences win. {16, 17, 31} gives 31 both ways and stays absolute. Falling lists have
    // differences that wrap to huge numbers, so they stay absolute as well. Fields are unsigned
    // here, which is why 200 fits into 8 bits, and difference handles end in the bits 11.
    const Case cases[] = {
        {"rising by one: 1-bit differences", {0, 1, 2}, 0xC33, 0, true},
        {"falling: absolute 2-bit", {2, 1}, 0x626, 1, false},
        {"single index", {0x3FFFFF}, (0x3FFFFFu << 6) | 14, 0, false},
        {"single index zero", {0}, 14, 0, false},
        {"single index past the handle", {0x400000}, 0, 5, false},
        {"absolute 8-bit", {200, 100, 50}, 0x3E | ((200u | 100u << 8 | 50u << 16) << 6), 3, false},
        {"4-bit differences", {5, 10, 15, 20}, 0x4B | (0x5555u << 7), 2, true},
        {"equal ORs stay absolute", {16, 17, 31}, 0x3E | ((16u | 17u << 8 | 31u << 16) << 6), 3, false},
        {"24 rising: 1-bit difference entry", rising(0, 24), 0, 0, true},
        {"24 rising from 100: 8-bit difference entry", rising(100, 24), 0, 3, true},
        {"absolute 16-bit entry", {1000, 70, 3, 900}, 0, 4, false},
        {"past 16 bits", {1, 69999, 0, 5}, 0, 5, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const uint32_t h = storeLocations(k.indices);
        // For a handle form the exact word already fixes width and kind, so those two columns are
        // checked only for entries.
        if (k.handle) {
            EXPECT_EQ(h, k.handle) << std::hex << h;
        } else {
            // Asserted, because reading a header through a handle that names no entry would be
            // meaningless.
            ASSERT_EQ(h & 3, 0u);
            EXPECT_EQ(header(h) & storage::HEADER_WIDTH, k.width);
            EXPECT_EQ((header(h) & storage::HEADER_DELTAS) != 0, k.deltas);
        }
        std::vector<const void*> out(k.indices.size() + 1, nullptr);
        EXPECT_EQ(ints->retrieveLocations(out.data(), h, records.data(), sizeof(int32_t)), k.indices.size());
        EXPECT_EQ(out.back(), nullptr) << "wrote past the vector";
        out.pop_back();
        EXPECT_EQ(out, at(k.indices));
        auto p = at(k.indices);
        EXPECT_TRUE(ints->equalsLocations(p.data(), uint32_t(p.size()), records.data(), sizeof(int32_t), h));
        // Moves the last location on by one record, so the two vectors differ in a single index.
        p.back() = &records[k.indices.back() + 1];
        EXPECT_FALSE(ints->equalsLocations(p.data(), uint32_t(p.size()), records.data(), sizeof(int32_t), h));
        EXPECT_EQ(storeLocations(k.indices), h);
    }
}

} // namespace
