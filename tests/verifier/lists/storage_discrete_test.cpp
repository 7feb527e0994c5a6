/*
 * Checks the two storages that intern integer vectors, where storing a vector yields a 32-bit
 * handle and storing an equal one yields the same handle. Parameterized tests send values through
 * store and then compare them by retrieve, length and equals, so both storages answer to the same
 * expectations. Plain tests cover what differs between them: the entry header, the load-factor
 * shift, the range of a compressed handle and the factory. Tests about memory also watch a page
 * block store, whose kept counts rise only when a table or pool is given back.
 */
#include "verifier/lists/storage/discrete_storage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "base/hash.h"
#include "base/page_blocks.h"

using storage::CompressIntStorage;
using storage::CopyIntStorage;

namespace {

using Ints = std::vector<int32_t>;

// Hashes the raw bytes, four to a value, so equal vectors get equal hashes. That is needed for
// sharing: a vector filed under another hash would not be found again.
uint32_t hashOf(const Ints& v) { return base::hashBytes(v.data(), uint32_t(v.size() * 4), 0); }

// Both storages must keep the same contract; the fixture runs every test on
// each of them.
struct Discrete : ::testing::TestWithParam<int>
{
    // Declared before the storage because members are initialized in declaration order and the
    // storage's initializer dereferences this one.
    base::ObjectRef<base::DataAllocator> allocator{new base::DataAllocator(base::processPageBlocks())};
    base::ObjectRef<CopyIntStorage> s{GetParam() == 1 ? new CompressIntStorage(*allocator, 0)
                                                      : new CopyIntStorage(*allocator, 0)};
    uint32_t store(const Ints& v) { return s->store(v.data(), uint32_t(v.size()), hashOf(v)); }
    Ints retrieve(uint32_t handle)
    {
        // The length sizes the buffer before anything is written to it; the count that retrieve
        // returns must then agree with it.
        Ints out(s->length(handle));
        EXPECT_EQ(s->retrieve(out.data(), handle), out.size());
        return out;
    }
};

// Becomes the suffix of each test's name, where GoogleTest accepts only letters, digits and
// underscores.
std::string kindName(const ::testing::TestParamInfo<int>& info) { return info.param == 1 ? "Compress" : "Copy"; }

INSTANTIATE_TEST_SUITE_P(Storages, Discrete, ::testing::Values(0, 1), kindName);

// Vectors large enough to need an entry in both storages.
Ints wide(uint32_t n, int32_t seed)
{
    // From three values on, no field narrower than 32 bits fits: the values at 0 and 2 differ by
    // 81006, while a signed 16-bit field spans only 65535. With seed 0, for example, the vector
    // starts 0, 40503, 81006. The arithmetic is unsigned, so it wraps instead of overflowing. The
    // seed's multiplier is odd, so different seeds give different first values.
    Ints v(n);
    for (uint32_t i = 0; i < n; ++i)
        v[i] = int32_t(i * 40503u + uint32_t(seed) * 2654435761u);
    return v;
}

TEST_P(Discrete, EqualVectorsShareOneEntry)
{
    const Ints a = wide(5, 1);
    const uint32_t h = store(a);
    EXPECT_NE(h, 0u);
    EXPECT_EQ(s->entryCount(), 1u);
    EXPECT_EQ(store(a), h);
    EXPECT_EQ(s->entryCount(), 1u);
    const Ints b = wide(5, 2);
    const uint32_t hb = store(b);
    EXPECT_NE(hb, h);
    EXPECT_EQ(retrieve(h), a);
    EXPECT_EQ(retrieve(hb), b);
    EXPECT_TRUE(s->equals(a.data(), 5, h));
    EXPECT_FALSE(s->equals(b.data(), 5, h));
    // The four values are a prefix of the stored five, so only the length can tell them apart.
    EXPECT_FALSE(s->equals(a.data(), 4, h));
}

// Vectors of one hash that differ only in their values or length land in one
// chain and are still told apart.
TEST_P(Discrete, OneChainHoldsVectorsOfEqualHash)
{
    // The third vector begins with all the values of the first, and the last with all those of the
    // fourth, so a comparison that ignored length would merge them. The two long ones also exceed
    // 32767 values, the most that a header holds in its length bits.
    std::vector<Ints> vectors = {wide(5, 1), wide(5, 2), wide(6, 1), wide(40000, 3), wide(40001, 3)};
    std::vector<uint32_t> handles;
    for (const Ints& v : vectors)
        handles.push_back(s->store(v.data(), uint32_t(v.size()), 0xABCD0001u));
    // Runs after all the vectors are in, so each search has to pass over the other entries of the
    // chain rather than meet only its own.
    for (size_t i = 0; i < vectors.size(); ++i) {
        EXPECT_EQ(s->store(vectors[i].data(), uint32_t(vectors[i].size()), 0xABCD0001u), handles[i]) << i;
        EXPECT_EQ(retrieve(handles[i]), vectors[i]) << i;
    }
    EXPECT_EQ(s->entryCount(), vectors.size());
}

TEST_P(Discrete, TheEmptyVectorIsTheNullHandle)
{
    const int32_t v[1] = {0};
    EXPECT_EQ(s->store(v, 0, 0), 0u);
    EXPECT_EQ(s->entryCount(), 0u);
    // The arguments are values, count and handle: zero values equal handle 0, and one value does
    // not, even though that value is 0.
    EXPECT_TRUE(s->equals(v, 0, 0));
    EXPECT_FALSE(s->equals(v, 1, 0));
    EXPECT_EQ(s->length(0), 0u);
    // The 42 must survive, which shows that retrieving the null handle writes nothing.
    int32_t out[1] = {42};
    EXPECT_EQ(s->retrieve(out, 0), 0u);
    EXPECT_EQ(out[0], 42);
}

TEST_P(Discrete, LongVectorsKeepTheirLengthInAWordOfTheirOwn)
{
    // 32767 is the last length that fits the header's low 15 bits and 32768 the first that needs
    // the extra word.
    for (uint32_t n : {32767u, 32768u, 100000u}) {
        const Ints v = wide(n, int32_t(n));
        const uint32_t h = store(v);
        EXPECT_EQ(s->length(h), n);
        EXPECT_EQ(retrieve(h), v);
        EXPECT_EQ(store(v), h);
        // For n = 32768 the shortened vector has 32767 values, so this comparison also crosses
        // from the long form to the short one.
        Ints shorter(v.begin(), v.end() - 1);
        EXPECT_FALSE(s->equals(shorter.data(), n - 1, h));
    }
}

TEST(CopyIntStorage, HeaderMarksLongVectors)
{
    base::ObjectRef<base::DataAllocator> allocator{new base::DataAllocator(base::processPageBlocks())};
    base::ObjectRef<CopyIntStorage> s{new CopyIntStorage(*allocator, 0)};
    for (uint32_t n : {32767u, 32768u}) {
        const Ints v = wide(n, 7);
        // The hash has a zero low half because the header keeps only the upper half of the hash
        // and uses the lower one for the length.
        const uint32_t h = s->store(v.data(), n, 0xFEDC0000u);
        const uint32_t* header = s->allocator().atIndex(h);
        // Expected are 0xFEDC7FFF for 32767 and 0xFEDC8000 for 32768. In the second, 0x8000 is the
        // mark of a long vector and merely happens to equal n, so the next word has to be checked
        // for the real length.
        EXPECT_EQ(header[0], 0xFEDC0000u | (n == 32768 ? 0x8000u : n));
        if (n == 32768) {
            EXPECT_EQ(header[1], n);
        }
    }
}

// The 65536th entry doubles the table; every vector is found afterwards,
// by store and by handle.
TEST_P(Discrete, TableDoublesAndKeepsEveryVector)
{
    std::vector<uint32_t> handles;
    for (int32_t k = 0; k < 65536; ++k) {
        handles.push_back(store(wide(3, k)));
        // After k = 65534 the table holds 65535 entries and is still at its first size; k = 65535
        // adds the 65536th and doubles it.
        EXPECT_EQ(s->bucketCount(), k < 65535 ? 65536u : 131072u) << k;
    }
    for (int32_t k = 0; k < 65536; ++k) {
        // Storing again must find the entry in the doubled table. A miss would add a duplicate,
        // which the entry count at the end would show as well.
        ASSERT_EQ(store(wide(3, k)), handles[size_t(k)]) << k;
        ASSERT_EQ(retrieve(handles[size_t(k)]), wide(3, k)) << k;
    }
    EXPECT_EQ(s->entryCount(), 65536u);
}

// A load-factor shift doubles the table earlier: at 65536 >> shift entries.
TEST(CopyIntStorage, ShiftDoublesEarlier)
{
    base::ObjectRef<base::DataAllocator> allocator{new base::DataAllocator(base::processPageBlocks())};
    base::ObjectRef<CopyIntStorage> s{new CopyIntStorage(*allocator, 4)};
    // With a shift of 4 the limit is 65536 >> 4 = 4096, so the last round, k = 4095, is the one
    // that doubles the table.
    for (int32_t k = 0; k < 4096; ++k) {
        const Ints v = wide(3, k);
        s->store(v.data(), 3, hashOf(v));
    }
    EXPECT_EQ(s->bucketCount(), 131072u);
}

// A table grown past the size of a page block takes its array from the
// store of its allocator, and emptying it gives the array back there; the
// pool follows with the allocator. The process's store sees none of it.
TEST(CopyIntStorage, LargeTablesAndPoolsAreBlocksOfTheAllocatorsStore)
{
    base::PageBlockStore& process = base::processPageBlocks();
    // The process's store is shared with other tests and may already keep blocks, so its figures
    // are compared with these instead of with zero.
    const std::size_t processCount = process.keptCount();
    const std::size_t processBytes = process.keptBytes();
    // Lives outside the inner scope because it must outlast the allocator and because it is
    // inspected after both objects are gone.
    base::PageBlockStore own;
    {
        base::ObjectRef<base::DataAllocator> allocator{new base::DataAllocator(own)};
        base::ObjectRef<CopyIntStorage> s{new CopyIntStorage(*allocator, 4)};
        // From here the storage's own reference keeps the allocator alive, so the end of the
        // storage is also the end of the allocator and its pool.
        allocator = nullptr;
        for (int32_t k = 0; k <= 8192; ++k) {
            const Ints v = wide(3, k);
            s->store(v.data(), 3, hashOf(v));
        }
        ASSERT_EQ(std::size_t(s->bucketCount()) * 4, base::page_blocks::tableBlocksFrom);
        // The large table is in use at this point, and kept blocks are those given back, so the
        // count is still zero.
        EXPECT_EQ(own.keptCount(), 0u);
        s->clear();
        EXPECT_EQ(own.keptCount(), 1u);
        EXPECT_EQ(own.keptBytes(), base::page_blocks::tableBlocksFrom);
    }
    // One block is the table returned by clear, the other the allocator's first pool, returned
    // when the scope ended.
    EXPECT_EQ(own.keptCount(), 2u);
    EXPECT_EQ(own.keptBytes(), base::page_blocks::tableBlocksFrom + base::DataAllocator::firstPoolWords * 4);
    EXPECT_EQ(process.keptCount(), processCount);
    EXPECT_EQ(process.keptBytes(), processBytes);
}

TEST_P(Discrete, ClearForgetsStoredVectors)
{
    const Ints a = wide(5, 1);
    const uint32_t h = store(a);
    s->clear();
    EXPECT_EQ(s->entryCount(), 0u);
    const uint32_t again = store(a);
    // Clearing empties the table but does not hand the old entry's words out again, so the new
    // entry lies elsewhere. Handles from before a clear must not be used afterwards.
    EXPECT_NE(again, h);
    EXPECT_EQ(retrieve(again), a);
    EXPECT_EQ(s->entryCount(), 1u);
}

// A table grown large goes back whole when cleared, without a store into
// its buckets, and the next vector starts it again at its first size.
TEST_P(Discrete, ClearGivesALargeTableBack)
{
    int32_t k = 0;
    // Grows the table by storing distinct vectors until its array reaches the size at which it is
    // taken as a page block.
    while (s->bucketCount() * sizeof(uint32_t) < base::page_blocks::tableBlocksFrom)
        store(wide(3, k++));
    s->clear();
    EXPECT_EQ(s->entryCount(), 0u);
    EXPECT_LT(s->bucketCount(), 65536u);
    const uint32_t h = store(wide(3, 1));
    EXPECT_EQ(s->bucketCount(), 65536u);
    EXPECT_EQ(store(wide(3, 1)), h);
    EXPECT_EQ(retrieve(h), wide(3, 1));
    EXPECT_EQ(s->entryCount(), 1u);
}

TEST_P(Discrete, ReleaseKeepsTheVector)
{
    const Ints a = wide(5, 1);
    const uint32_t h = store(a);
    // One release after one store would free a counted entry. These storages keep the entry, so
    // the handle stays valid and is found again.
    s->release(h);
    EXPECT_EQ(retrieve(h), a);
    EXPECT_EQ(store(a), h);
}

TEST_P(Discrete, MaskedVectorsKeepOnlyTheSelectedValues)
{
    struct Case
    {
        const char* name;
        Ints values;
        std::vector<uint32_t> mask;
        Ints selected;
        Ints read;
    };
    // Bit i % 32 of mask word i / 32 selects value i. So 0b101 picks positions 0 and 2, and 0x80
    // in the second word picks position 32 + 7 = 39, the last of the forty.
    const Case cases[] = {
        {"two of three", {7, 5, 9}, {0b101}, {7, 9}, {7, 0, 9}},
        {"none", {7, 5, 9}, {0}, {}, {0, 0, 0}},
        {"second word", Ints(40, 3), {0, 0x80}, {3}, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const uint32_t n = uint32_t(k.values.size());
        const uint32_t words = uint32_t(k.mask.size());
        const uint32_t h = s->storeMasked(k.values.data(), n, k.mask.data(), words, 99);
        // Both calls pass the hash 99. A masked store must give the handle of the plain vector of
        // selected values, and with nothing selected that is the empty vector.
        EXPECT_EQ(h, s->store(k.selected.data(), uint32_t(k.selected.size()), 99)) << "one vector, one handle";
        EXPECT_EQ(s->length(h), k.selected.size());
        EXPECT_TRUE(s->equalsMasked(k.values.data(), n, h, k.mask.data(), words));
        Ints changed = k.values;
        changed[1] += 1;
        EXPECT_TRUE(s->equalsMasked(changed.data(), n, h, k.mask.data(), words)) << "position 1 is not selected";
        if (!k.read.empty()) {
            // Filled with -5 so that the zeros expected at unselected positions prove that they
            // were written, not skipped.
            Ints out(k.read.size(), -5);
            EXPECT_EQ(s->retrieveMasked(out.data(), n, h, k.mask.data()), n);
            EXPECT_EQ(out, k.read);
        }
    }
    const Ints v = {7, 5, 9};
    const uint32_t mask = 0b101;
    const uint32_t h = s->storeMasked(v.data(), 3, &mask, 1, 99);
    // Differs at position 2, which the mask selects, unlike the change made in the loop above.
    const Ints other = {7, 5, 8};
    EXPECT_FALSE(s->equalsMasked(other.data(), 3, h, &mask, 1));
}

TEST_P(Discrete, LocationsReadBackAsTheSameAddresses)
{
    struct Location
    {
        double a, b;
    };
    std::vector<Location> all(300);
    // Covers a rising list, a falling one, a single last record, a list with a repeated index, and
    // the empty list.
    for (const std::vector<uint32_t>& indices :
         std::vector<std::vector<uint32_t>>{{0, 1, 2}, {2, 1}, {299}, {5, 200, 17, 17, 0}, {}}) {
        std::vector<const void*> p;
        for (uint32_t i : indices)
            p.push_back(&all[i]);
        const uint32_t n = uint32_t(p.size());
        // Passing the array's start and the record size lets a location be kept as an index;
        // reading back needs the same two values to rebuild the addresses.
        const uint32_t h = s->storeLocations(p.data(), n, 77, all.data(), sizeof(Location));
        std::vector<const void*> out(n);
        EXPECT_EQ(s->retrieveLocations(out.data(), h, all.data(), sizeof(Location)), n);
        EXPECT_EQ(out, p);
        EXPECT_TRUE(s->equalsLocations(p.data(), n, all.data(), sizeof(Location), h));
        EXPECT_EQ(s->storeLocations(p.data(), n, 77, all.data(), sizeof(Location)), h);
        if (n > 0) {
            // Picks a record other than the first one stored: {0, 1, 2} becomes {1, 1, 2} and {2,
            // 1} becomes {0, 1}.
            p[0] = &all[indices[0] == 0 ? 1 : 0];
            EXPECT_FALSE(s->equalsLocations(p.data(), n, all.data(), sizeof(Location), h));
        }
    }
}

// Each stored index starts a chain of records; every record of every chain
// is filed at its own table slot, and slots of other chains stay untouched.
TEST_P(Discrete, LinkRecordsFilesEveryRecordOfEachChain)
{
    using storage::ChainRecord;
    ChainRecord records[6] = {};
    records[0] = {0, &records[4]};
    records[4] = {4, &records[5]};
    records[5] = {5, nullptr};
    records[2] = {2, nullptr};
    records[1] = {1, nullptr};
    records[3] = {3, nullptr};
    const ChainRecord* table[6] = {};
    // Only records 0 and 2 are stored. Record 0 leads on to 4 and 5, while 1 and 3 belong to no
    // stored chain, so their slots must remain null.
    std::vector<const void*> locations = {&records[0], &records[2]};
    const uint32_t h = s->storeLocations(locations.data(), 2, 5, records, sizeof(ChainRecord));
    s->linkRecords(table, records, h);
    EXPECT_EQ(table[0], &records[0]);
    EXPECT_EQ(table[4], &records[4]);
    EXPECT_EQ(table[5], &records[5]);
    EXPECT_EQ(table[2], &records[2]);
    EXPECT_EQ(table[1], nullptr);
    EXPECT_EQ(table[3], nullptr);
}

// A compressed handle keeps the pool index of its entry shifted left by 2,
// so an entry beyond the first 4 GiB of pools cannot be named: the store
// fails and gives its words back rather than hand out a wrong handle. The
// pools in front are allocated but never touched.
TEST(CompressIntStorage, EntryBeyondTheHandleRangeIsRefused)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "4 GiB of pools are too much for the sanitizer's shadow memory";
#endif
    base::ObjectRef<base::DataAllocator> allocator{new base::DataAllocator(base::processPageBlocks())};
    // These pools use up the word indices below 2^30. An entry at 2^30 shifted left by 2 would be
    // 2^32, which does not fit a 32-bit handle.
    for (uint32_t pool = 0; pool < 256; ++pool)
        allocator->allocate(base::DataAllocator::poolWords);
    base::ObjectRef<CompressIntStorage> ints{new CompressIntStorage(*allocator, 0)};
    const Ints v = wide(5, 1);
    EXPECT_THROW(ints->store(v.data(), 5, 0), std::bad_alloc);
    EXPECT_EQ(ints->entryCount(), 0u);
    EXPECT_EQ(ints->store(v.data(), 0, 0), 0u);
    const Ints small = {1, 2, 3};
    // Three 4-bit fields fit into the handle itself: 0x321 << 7, the count 3 << 4 and the tag 0xA
    // add up to 0x190BA. No pool index is involved.
    EXPECT_EQ(ints->store(small.data(), 3, 0), 0x190BAu) << "handles that need no entry still work";

    base::ObjectRef<CopyIntStorage> copies{new CopyIntStorage(*allocator, 0)};
    const uint32_t h = copies->store(v.data(), 5, 0);
    EXPECT_GE(h, 1u << 30) << "a plain pool index reaches further";
    EXPECT_TRUE(copies->equals(v.data(), 5, h));
}

TEST(DiscreteStorageFactory, KindsAndNames)
{
    struct Case
    {
        int kind;
        bool compresses;
        const char* name;
    };
    // Only kind 1 compresses; the unlisted kinds 2 and 7 fall back to copying.
    for (const Case& k : {Case{0, false, "Copy integers"}, Case{1, true, "Compress integers"},
                          Case{2, false, "Copy integers"}, Case{7, false, "Copy integers"}}) {
        base::ObjectRef<storage::DiscreteStorage> s = storage::createDiscreteStorage(base::processPageBlocks(), 0, k.kind);
        EXPECT_EQ(dynamic_cast<CompressIntStorage*>(s.get()) != nullptr, k.compresses) << k.kind;
        // Holds for the compressing storage too, because it derives from the copying one.
        EXPECT_NE(dynamic_cast<CopyIntStorage*>(s.get()), nullptr) << k.kind;
        EXPECT_EQ(s->references(), 1);
        EXPECT_STREQ(storage::discreteStorageName(k.kind), k.name);
    }
    EXPECT_EQ(storage::discreteStorageKind(0), 0);
    EXPECT_EQ(storage::discreteStorageKind(1), 0);
    EXPECT_EQ(storage::discreteStorageKind(2), 1);
}

TEST(DiscreteStorageFactory, EachStorageHasItsOwnAllocator)
{
    auto a = storage::createDiscreteStorage(base::processPageBlocks(), 0, 1);
    auto b = storage::createDiscreteStorage(base::processPageBlocks(), 0, 1);
    EXPECT_NE(&a->allocator(), &b->allocator());
}

} // namespace
