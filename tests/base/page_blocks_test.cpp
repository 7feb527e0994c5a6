#include "base/page_blocks.h"

#include <gtest/gtest.h>

#include <sys/mman.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

namespace {

using namespace base;

constexpr std::size_t kib = std::size_t(1) << 10;
constexpr std::size_t mib = std::size_t(1) << 20;

// The blocks kept are the process's: each test starts and ends without.
class PageBlocks : public ::testing::Test
{
protected:
    void SetUp() override { dropKeptPageBlocks(); }
    void TearDown() override
    {
        deferPageBlockRelease(false);
        dropKeptPageBlocks();
    }
};

TEST_F(PageBlocks, AGivenBlockServesTheNextRequestOfItsSize)
{
    void* block = takePageBlock(64 * kib);
    static_cast<char*>(block)[0] = 1;
    givePageBlock(block, 64 * kib, 4 * kib);
    EXPECT_EQ(keptPageBlockCount(), 1u);
    EXPECT_EQ(keptPageBlockBytes(), 64 * kib);

    void* other = takePageBlock(128 * kib);
    EXPECT_NE(other, block);
    EXPECT_EQ(takeKeptPageBlock(128 * kib), nullptr);
    void* again = takePageBlock(64 * kib);
    EXPECT_EQ(again, block);
    EXPECT_EQ(keptPageBlockCount(), 0u);
    givePageBlock(other, 128 * kib, 0);
    givePageBlock(again, 64 * kib, 0);
    EXPECT_TRUE(dropKeptPageBlocks());
    EXPECT_EQ(keptPageBlockCount(), 0u);
    EXPECT_FALSE(dropKeptPageBlocks());
}

// The bounds push out the largest blocks first, the one given included.
TEST_F(PageBlocks, KeepsAFewBlocksOfBoundedSize)
{
    const struct
    {
        const char* name;
        std::vector<std::size_t> given;
        std::size_t keptCount;
        std::size_t keptBytes;
    } cases[] = {
        {"more blocks than kept", std::vector<std::size_t>(page_blocks::keptBlocks + 2, 64 * kib),
         page_blocks::keptBlocks, page_blocks::keptBlocks * 64 * kib},
        {"more bytes than kept", {16 * mib, 64 * kib, 16 * mib, 16 * mib, 16 * mib}, 3, 32 * mib + 64 * kib},
        {"one block beyond the bytes kept", {page_blocks::keptBytes + 4 * kib}, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<void*> blocks;
        for (std::size_t bytes : c.given)
            blocks.push_back(takePageBlock(bytes));
        for (std::size_t i = 0; i < blocks.size(); ++i)
            givePageBlock(blocks[i], c.given[i], c.given[i]);
        EXPECT_EQ(keptPageBlockCount(), c.keptCount);
        EXPECT_EQ(keptPageBlockBytes(), c.keptBytes);
        dropKeptPageBlocks();
    }
}

// Only the start of a kept block stays resident; the rest reads as the
// system's fresh pages.
TEST_F(PageBlocks, AKeptBlockKeepsOnlyItsStart)
{
    const std::size_t bytes = 4 * mib;
    auto* block = static_cast<unsigned char*>(takePageBlock(bytes));
    std::memset(block, 0xAB, bytes);
    givePageBlock(block, bytes, bytes);
    auto* again = static_cast<unsigned char*>(takePageBlock(bytes));
    ASSERT_EQ(again, block);
    EXPECT_EQ(again[page_blocks::keptResident - 1], 0xAB);
    EXPECT_EQ(again[page_blocks::keptResident], 0);
    EXPECT_EQ(again[bytes - 1], 0);
    givePageBlock(again, bytes, bytes);
}

// While release is deferred, a block with many touched pages waits; one
// with few is kept at once.
TEST_F(PageBlocks, DeferredReleaseWaitsForItsTurn)
{
    deferPageBlockRelease(true);
    void* large = takePageBlock(16 * mib);
    void* small = takePageBlock(64 * kib);
    givePageBlock(large, 16 * mib, 16 * mib);
    givePageBlock(small, 64 * kib, 64 * kib);
    EXPECT_EQ(keptPageBlockCount(), 1u);
    EXPECT_TRUE(releaseDeferredPageBlocks());
    EXPECT_EQ(keptPageBlockCount(), 2u);
    EXPECT_FALSE(releaseDeferredPageBlocks());

    // Dropping the kept blocks releases the deferred ones first.
    void* another = takePageBlock(8 * mib);
    givePageBlock(another, 8 * mib, 8 * mib);
    EXPECT_TRUE(dropKeptPageBlocks());
    EXPECT_EQ(keptPageBlockCount(), 0u);
}

// A block waiting for its release serves the next request of its size as
// it is; a table's array taken from a block given back, waiting or kept,
// reads as zeros all the same.
TEST_F(PageBlocks, ABlockGivenBackServesAgainAndATableReadsAsZeros)
{
    const std::size_t bytes = 2 * mib;
    for (const bool deferred : {true, false}) {
        SCOPED_TRACE(deferred ? "waiting for its release" : "kept");
        deferPageBlockRelease(deferred);
        auto* block = static_cast<unsigned char*>(takePageBlock(bytes));
        std::memset(block, 0xAB, bytes);
        givePageBlock(block, bytes, bytes);
        EXPECT_EQ(keptPageBlockCount(), deferred ? 0u : 1u);
        auto* again = static_cast<unsigned char*>(takePageBlock(bytes));
        ASSERT_EQ(again, block);
        if (deferred) {
            EXPECT_EQ(again[bytes - 1], 0xAB) << "a waiting block keeps its pages";
        }
        givePageBlock(again, bytes, bytes);

        auto* table = static_cast<unsigned char*>(takeTableArray(bytes));
        ASSERT_EQ(table, block);
        std::size_t nonZero = 0;
        for (std::size_t i = 0; i < bytes; ++i)
            nonZero += table[i] != 0;
        EXPECT_EQ(nonZero, 0u);
        giveTableArray(table, bytes, true);
        EXPECT_EQ(releaseDeferredPageBlocks(), deferred);
        dropKeptPageBlocks();
    }
}

// Released aside, the deferred blocks end as a release here would leave
// them; whoever releases meanwhile waits for them.
TEST_F(PageBlocks, BlocksReleasedAsideEndAsIfReleasedHere)
{
    deferPageBlockRelease(true);
    std::vector<void*> blocks;
    for (std::size_t i = 0; i < 3; ++i) {
        blocks.push_back(takePageBlock(4 * mib));
        std::memset(blocks.back(), 1, 4 * mib);
    }
    for (void* block : blocks)
        givePageBlock(block, 4 * mib, 4 * mib);
    EXPECT_EQ(keptPageBlockCount(), 0u);
    releaseDeferredPageBlocksAside();
    releaseDeferredPageBlocks();
    EXPECT_EQ(keptPageBlockCount(), 3u);
    EXPECT_FALSE(releaseDeferredPageBlocks());
    for (void* block : blocks)
        EXPECT_EQ(static_cast<unsigned char*>(block)[page_blocks::keptResident], 0) << "trimmed when kept";
}

// Whether the page at the address is mapped.
bool mapped(const void* at)
{
    unsigned char resident;
    return mincore(const_cast<void*>(at), 4 * kib, &resident) == 0;
}

// Blocks too large to keep, given back while a command runs and released
// aside: the releasing thread stays off them while releases are held and
// unmaps them once the hold ends; whoever needs the room meanwhile gets it
// at once, hold or not.
TEST_F(PageBlocks, AHoldKeepsTheReleasingThreadOffTheDeferredBlocks)
{
    const std::size_t bytes = 64 * mib;
    for (const bool roomNeeded : {false, true}) {
        SCOPED_TRACE(roomNeeded ? "room needed during the hold" : "the hold ends");
        deferPageBlockRelease(true);
        holdPageBlockReleases(true);
        std::vector<unsigned char*> blocks;
        for (std::size_t i = 0; i < 2; ++i) {
            blocks.push_back(static_cast<unsigned char*>(takePageBlock(bytes)));
            std::memset(blocks.back(), 1, bytes);
        }
        for (unsigned char* block : blocks)
            givePageBlock(block, bytes, bytes);
        releaseDeferredPageBlocksAside();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        for (unsigned char* block : blocks) {
            EXPECT_TRUE(mapped(block));
            EXPECT_TRUE(mapped(block + bytes - 4 * kib));
        }
        if (roomNeeded) {
            EXPECT_TRUE(releaseDeferredPageBlocks());
        } else {
            holdPageBlockReleases(false);
            const auto anyMapped = [&] {
                for (unsigned char* block : blocks)
                    if (mapped(block) || mapped(block + bytes - 4 * kib))
                        return true;
                return false;
            };
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (anyMapped() && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        for (unsigned char* block : blocks) {
            EXPECT_FALSE(mapped(block));
            EXPECT_FALSE(mapped(block + bytes - 4 * kib));
        }
        EXPECT_EQ(keptPageBlockCount(), 0u);
        holdPageBlockReleases(false);
        releaseDeferredPageBlocks();
    }
}

} // namespace
