#include "base/data_allocator.h"
#include "base/page_blocks.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <new>
#include <sstream>
#include <string>

namespace {

using base::DataAllocator;

std::string stats(const DataAllocator& a)
{
    std::ostringstream os;
    a.printStats(os);
    return os.str();
}

struct Fixture : ::testing::Test
{
    base::ObjectRef<DataAllocator> handle{new DataAllocator(base::processPageBlocks())};
    DataAllocator& alloc = *handle;
};

TEST_F(Fixture, ZeroWordsIsNullAndReleasingZeroDoesNothing)
{
    EXPECT_EQ(alloc.allocate(0), nullptr);
    uint32_t* a = alloc.allocate(4);
    alloc.deallocate(a, 0);
    EXPECT_TRUE(alloc.owns(a, 4));
    EXPECT_EQ(alloc.allocate(4), a + 4);
}

TEST_F(Fixture, LastBlockGoesBackToThePoolOthersToTheirFreeList)
{
    uint32_t* a = alloc.allocate(10);
    uint32_t* b = alloc.allocate(10);
    EXPECT_EQ(b, a + 10);
    alloc.deallocate(b, 10);           // ends at the bump pointer
    EXPECT_FALSE(alloc.owns(b, 10));
    EXPECT_EQ(alloc.allocate(10), b);  // from the pool again
    alloc.deallocate(a, 10);           // not at the end: free list 10
    EXPECT_FALSE(alloc.owns(a, 10));
    EXPECT_TRUE(alloc.owns(a, 7));     // not on the list of another size
    EXPECT_EQ(alloc.allocate(10), a);
    EXPECT_TRUE(alloc.owns(a, 10));
    EXPECT_EQ(alloc.allocate(10), b + 10);
}

TEST_F(Fixture, FreeListsAreLastInFirstOutAndExactSize)
{
    uint32_t* blocks[4];
    for (auto& p : blocks)
        p = alloc.allocate(1); // one-word blocks still carry their link
    uint32_t* guard = alloc.allocate(1);
    for (auto* p : blocks)
        alloc.deallocate(p, 1);
    EXPECT_EQ(alloc.allocate(2), guard + 1); // no other size is served from list 1
    for (int i = 3; i >= 0; --i)
        EXPECT_EQ(alloc.allocate(1), blocks[i]);
    EXPECT_EQ(alloc.allocate(1), guard + 3);
}

TEST_F(Fixture, FullPoolLeavesItsRestAsAFreeBlock)
{
    uint32_t* first = alloc.allocate(DataAllocator::poolWords - 2);
    first[0] = 1;
    uint32_t* b = alloc.allocate(3);
    EXPECT_EQ(alloc.poolCount(), 2u);
    EXPECT_FALSE(alloc.owns(first + DataAllocator::poolWords - 2, 2));
    EXPECT_TRUE(alloc.owns(first, DataAllocator::poolWords - 2));
    EXPECT_TRUE(alloc.owns(b, 3));
    EXPECT_EQ(alloc.allocate(2), first + DataAllocator::poolWords - 2);
    EXPECT_EQ(alloc.allocate(1), b + 3);

    // Blocks of the old pool go on free lists and come back from them.
    alloc.deallocate(first, 5);
    EXPECT_EQ(alloc.allocate(5), first);
}

TEST_F(Fixture, BlocksOfManyPoolsStayOnTheirFreeLists)
{
    std::vector<uint32_t*> blocks;
    for (int i = 0; i < 5; ++i) {
        blocks.push_back(alloc.allocate(3));
        alloc.allocate(DataAllocator::poolWords - 3); // fill the pool
    }
    // The small first pool holds the first block only; the others, each
    // at the end of a full pool, leave no room before the next one.
    EXPECT_EQ(alloc.poolCount(), 6u);
    for (uint32_t* p : blocks)
        alloc.deallocate(p, 3);
    for (auto it = blocks.rbegin(); it != blocks.rend(); ++it)
        EXPECT_EQ(alloc.allocate(3), *it);
}

// Every word has a 32-bit name, whichever pool it lies in: the pool's number
// (oldest first) above 22 bits of offset.
TEST_F(Fixture, PoolIndexNamesEveryWordInEveryPool)
{
    uint32_t* first = alloc.allocate(10);
    uint32_t* second = alloc.allocate(DataAllocator::poolWords); // a pool of its own
    uint32_t* third = alloc.allocate(3);            // and the next one
    ASSERT_EQ(alloc.poolCount(), 3u);
    struct Case
    {
        uint32_t* word;
        uint32_t index;
    };
    for (const Case& c : {Case{first, 0}, Case{first + 9, 9}, Case{second, 1u << 22},
                          Case{second + DataAllocator::poolWords - 1, (1u << 22) + DataAllocator::poolWords - 1},
                          Case{third, 2u << 22}, Case{third + 2, (2u << 22) + 2}}) {
        EXPECT_EQ(alloc.indexOf(c.word), c.index);
        EXPECT_EQ(alloc.atIndex(c.index), c.word);
    }
}

// Pools start at 1 MiB and double up to 16 MiB; a request larger than the
// next pool gets a pool it fits in.
TEST_F(Fixture, PoolsGrowFromASmallFirstOne)
{
    const auto totalMiB = [this] {
        const std::string text = stats(alloc);
        const std::size_t at = text.find("Total memory             : ");
        return std::stoull(text.substr(at + 27)) >> 20;
    };
    const struct
    {
        uint32_t words;
        uint64_t totalMiB;
    } steps[] = {
        {1, 1},
        {DataAllocator::firstPoolWords, 3},
        {DataAllocator::firstPoolWords + 1, 7},
        {3 * DataAllocator::firstPoolWords, 15},
        {1, 15},
        {DataAllocator::poolWords, 31},
        {1, 47},
    };
    for (const auto& step : steps) {
        alloc.allocate(step.words);
        EXPECT_EQ(totalMiB(), step.totalMiB) << "after " << step.words << " words";
    }
}

TEST_F(Fixture, WholePoolBlockIsServedAndLargerRequestThrows)
{
    EXPECT_THROW(alloc.allocate(DataAllocator::poolWords + 1), std::bad_alloc);
    // The first pool comes with the first block.
    EXPECT_EQ(alloc.poolCount(), 0u);
    uint32_t* a = alloc.allocate(1);
    uint32_t* whole = alloc.allocate(DataAllocator::poolWords);
    whole[DataAllocator::poolWords - 1] = 7;
    EXPECT_EQ(alloc.poolCount(), 2u);
    EXPECT_TRUE(alloc.owns(a, 1));
}

TEST_F(Fixture, FreeListTableGrowsForLargeSizes)
{
    EXPECT_EQ(alloc.freeListTableSize(), 145u);
    uint32_t* big = alloc.allocate(200);
    alloc.allocate(1);
    alloc.deallocate(big, 200);
    EXPECT_EQ(alloc.freeListTableSize(), 208u);
    EXPECT_EQ(alloc.allocate(200), big);
}

TEST_F(Fixture, ResetKeepsOnePoolAndForgetsFreeBlocks)
{
    uint32_t* a = alloc.allocate(DataAllocator::poolWords - 2);
    alloc.allocate(3);
    alloc.deallocate(a, 4);
    alloc.reset();
    EXPECT_EQ(alloc.poolCount(), 1u);
    EXPECT_EQ(stats(alloc),
              "DataAllocator stats: 1 pools allocated\n"
              "Total memory             : 16777216B\t= 16.0MB\n"
              "Memory allocated         : 0B\n"
              "Available in current pool: 16777216B\t= 16.0MB\n"
              "Deallocated available    : 0B\n"
              "Details of deallocated memory:\n");
    uint32_t* b = alloc.allocate(4);
    EXPECT_TRUE(alloc.owns(b, 4));
    alloc.deallocate(alloc.allocate(2), 2);
    EXPECT_EQ(alloc.allocate(4), b + 4);
}

TEST_F(Fixture, StatisticsText)
{
    uint32_t* a = alloc.allocate(DataAllocator::poolWords - 5000);
    alloc.allocate(5001); // 2 pools; the 5000 words left go on list 5000
    alloc.deallocate(a, 10);
    alloc.deallocate(a + 10, 10);
    alloc.deallocate(a + 20, 1);
    // Left in the new pool: 4194304 - 5001 words.
    EXPECT_EQ(stats(alloc),
              "DataAllocator stats: 2 pools allocated\n"
              "Total memory             : 33554432B\t= 32.0MB\n"
              "Memory allocated         : 16777136B\t= 16.0MB\n"
              "Available in current pool: 16757212B\t= 16.0MB\n"
              "Deallocated available    : 20084B\t= 19.6kB\n"
              "Details of deallocated memory: [1]=4B [10]=80B [5000]=19.5kB\n");
}

TEST_F(Fixture, SmallCountsHaveNoSizeText)
{
    alloc.allocate(DataAllocator::poolWords - 256);
    std::string text = stats(alloc);
    EXPECT_NE(text.find("Available in current pool: 1024B\n"), std::string::npos) << text;
    alloc.allocate(1);
    text = stats(alloc);
    EXPECT_NE(text.find("Available in current pool: 1020B\n"), std::string::npos) << text;
}

TEST_F(Fixture, CallbacksForwardToTheAllocator)
{
    uint32_t* a = DataAllocator::allocFunction(6, &alloc);
    EXPECT_TRUE(alloc.owns(a, 6));
    DataAllocator::freeFunction(a, 6, &alloc);
    EXPECT_FALSE(alloc.owns(a, 6));
    uint32_t* h = DataAllocator::heapAllocFunction(3, nullptr);
    h[2] = 1;
    DataAllocator::heapFreeFunction(h, 3, nullptr);
    DataAllocator::heapFreeFunction(nullptr, 0, nullptr);
}

TEST_F(Fixture, PrintStatsToFileWritesTheSameText)
{
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    alloc.allocate(7);
    alloc.printStats(f);
    std::rewind(f);
    std::string text;
    for (int c; (c = std::fgetc(f)) != EOF;)
        text.push_back(char(c));
    std::fclose(f);
    EXPECT_EQ(text, stats(alloc));
}

// A pool may be a block an earlier owner wrote into. Given back, it says
// so, however little the allocator itself stored: a hash table's array
// taken from the block next reads as zeros, as a fresh one does, whether
// the block was kept or waited for its release meanwhile.
TEST(DataAllocatorPools, APoolGivesBackWhatAnEarlierOwnerLeftInIt)
{
    const std::size_t bytes = std::size_t(DataAllocator::firstPoolWords) * 4;
    for (const bool deferred : {false, true}) {
        SCOPED_TRACE(deferred ? "waiting for its release" : "kept");
        base::PageBlockStore store;
        store.defer(deferred);
        void* block = store.take(bytes);
        std::memset(block, 0xAB, bytes);
        store.give(block, bytes, bytes);
        {
            base::ObjectRef<DataAllocator> allocator{new DataAllocator(store)};
            ASSERT_EQ(allocator->allocate(1), block);
        }
        auto* table = static_cast<unsigned char*>(store.takeTableArray(bytes));
        ASSERT_EQ(table, block);
        std::size_t nonZero = 0;
        for (std::size_t i = 0; i < bytes; ++i)
            nonZero += table[i] != 0;
        EXPECT_EQ(nonZero, 0u);
        store.giveTableArray(table, bytes, false);
    }
}

} // namespace
