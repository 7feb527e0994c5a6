#include "base/page_blocks.h"

#include <gtest/gtest.h>

#include <sys/mman.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <future>
#include <thread>
#include <vector>

namespace {

using namespace base;

constexpr std::size_t kib = std::size_t(1) << 10;
constexpr std::size_t mib = std::size_t(1) << 20;

// Each test has a store of its own, whose releasing thread runs.
class PageBlocks : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(store.startReleasing()); }

    PageBlockStore store;
};

TEST_F(PageBlocks, AGivenBlockServesTheNextRequestOfItsSize)
{
    void* block = store.take(64 * kib);
    static_cast<char*>(block)[0] = 1;
    store.give(block, 64 * kib, 4 * kib);
    EXPECT_EQ(store.keptCount(), 1u);
    EXPECT_EQ(store.keptBytes(), 64 * kib);

    void* other = store.take(128 * kib);
    EXPECT_NE(other, block);
    EXPECT_EQ(store.takeKept(128 * kib), nullptr);
    void* again = store.take(64 * kib);
    EXPECT_EQ(again, block);
    EXPECT_EQ(store.keptCount(), 0u);
    store.give(other, 128 * kib, 0);
    store.give(again, 64 * kib, 0);
    EXPECT_TRUE(store.drop());
    EXPECT_EQ(store.keptCount(), 0u);
    EXPECT_FALSE(store.drop());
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
            blocks.push_back(store.take(bytes));
        for (std::size_t i = 0; i < blocks.size(); ++i)
            store.give(blocks[i], c.given[i], c.given[i]);
        EXPECT_EQ(store.keptCount(), c.keptCount);
        EXPECT_EQ(store.keptBytes(), c.keptBytes);
        store.drop();
    }
}

// Only the start of a kept block stays resident; the rest reads as the
// system's fresh pages.
TEST_F(PageBlocks, AKeptBlockKeepsOnlyItsStart)
{
    const std::size_t bytes = 4 * mib;
    auto* block = static_cast<unsigned char*>(store.take(bytes));
    std::memset(block, 0xAB, bytes);
    store.give(block, bytes, bytes);
    auto* again = static_cast<unsigned char*>(store.take(bytes));
    ASSERT_EQ(again, block);
    EXPECT_EQ(again[page_blocks::keptResident - 1], 0xAB);
    EXPECT_EQ(again[page_blocks::keptResident], 0);
    EXPECT_EQ(again[bytes - 1], 0);
    store.give(again, bytes, bytes);
}

// While release is deferred, a block with many touched pages waits; one
// with few is kept at once.
TEST_F(PageBlocks, DeferredReleaseWaitsForItsTurn)
{
    store.defer(true);
    void* large = store.take(16 * mib);
    void* small = store.take(64 * kib);
    store.give(large, 16 * mib, 16 * mib);
    store.give(small, 64 * kib, 64 * kib);
    EXPECT_EQ(store.keptCount(), 1u);
    EXPECT_TRUE(store.releaseDeferred());
    EXPECT_EQ(store.keptCount(), 2u);
    EXPECT_FALSE(store.releaseDeferred());

    // Dropping the kept blocks releases the deferred ones first.
    void* another = store.take(8 * mib);
    store.give(another, 8 * mib, 8 * mib);
    EXPECT_TRUE(store.drop());
    EXPECT_EQ(store.keptCount(), 0u);
}

// A block waiting for its release serves the next request of its size as
// it is; a table's array taken from a block given back, waiting or kept,
// reads as zeros all the same.
TEST_F(PageBlocks, ABlockGivenBackServesAgainAndATableReadsAsZeros)
{
    const std::size_t bytes = 2 * mib;
    for (const bool deferred : {true, false}) {
        SCOPED_TRACE(deferred ? "waiting for its release" : "kept");
        store.defer(deferred);
        auto* block = static_cast<unsigned char*>(store.take(bytes));
        std::memset(block, 0xAB, bytes);
        store.give(block, bytes, bytes);
        EXPECT_EQ(store.keptCount(), deferred ? 0u : 1u);
        auto* again = static_cast<unsigned char*>(store.take(bytes));
        ASSERT_EQ(again, block);
        if (deferred) {
            EXPECT_EQ(again[bytes - 1], 0xAB) << "a waiting block keeps its pages";
        }
        store.give(again, bytes, bytes);

        auto* table = static_cast<unsigned char*>(store.takeTableArray(bytes));
        ASSERT_EQ(table, block);
        std::size_t nonZero = 0;
        for (std::size_t i = 0; i < bytes; ++i)
            nonZero += table[i] != 0;
        EXPECT_EQ(nonZero, 0u);
        store.giveTableArray(table, bytes, true);
        EXPECT_EQ(store.releaseDeferred(), deferred);
        store.drop();
    }
}

// Whoever takes a block learns how far an earlier owner may have written
// into it: nothing in a fresh one, only the resident start of a kept one,
// all it was told of in one that waited for its release.
TEST_F(PageBlocks, TakingSaysHowFarTheBlockWasTouched)
{
    const std::size_t bytes = 2 * mib;
    const struct
    {
        const char* name;
        bool deferred;
        std::size_t used;
        std::size_t touched;
    } cases[] = {
        {"kept, little used", false, 8 * kib, 8 * kib},
        {"kept, used past its resident start", false, bytes, page_blocks::keptResident},
        {"waiting for its release", true, bytes, bytes},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        store.defer(c.deferred);
        std::size_t touched = 1;
        void* block = store.take(bytes, touched);
        EXPECT_EQ(touched, 0u) << "a fresh block";
        std::memset(block, 0xAB, c.used);
        store.give(block, bytes, c.used);
        void* again = store.take(bytes, touched);
        ASSERT_EQ(again, block);
        EXPECT_EQ(touched, c.touched);
        store.give(again, bytes, touched, false);
        store.drop();
    }
}

// Released aside, the deferred blocks end as a release here would leave
// them; whoever releases meanwhile waits for them.
TEST_F(PageBlocks, BlocksReleasedAsideEndAsIfReleasedHere)
{
    store.defer(true);
    std::vector<void*> blocks;
    for (std::size_t i = 0; i < 3; ++i) {
        blocks.push_back(store.take(4 * mib));
        std::memset(blocks.back(), 1, 4 * mib);
    }
    for (void* block : blocks)
        store.give(block, 4 * mib, 4 * mib);
    EXPECT_EQ(store.keptCount(), 0u);
    store.releaseDeferredAside();
    store.releaseDeferred();
    EXPECT_EQ(store.keptCount(), 3u);
    EXPECT_FALSE(store.releaseDeferred());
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
        store.defer(true);
        store.hold(true);
        std::vector<unsigned char*> blocks;
        for (std::size_t i = 0; i < 2; ++i) {
            blocks.push_back(static_cast<unsigned char*>(store.take(bytes)));
            std::memset(blocks.back(), 1, bytes);
        }
        for (unsigned char* block : blocks)
            store.give(block, bytes, bytes);
        store.releaseDeferredAside();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        for (unsigned char* block : blocks) {
            EXPECT_TRUE(mapped(block));
            EXPECT_TRUE(mapped(block + bytes - 4 * kib));
        }
        if (roomNeeded) {
            EXPECT_TRUE(store.releaseDeferred());
        } else {
            store.hold(false);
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
        EXPECT_EQ(store.keptCount(), 0u);
        store.hold(false);
        store.releaseDeferred();
    }
}

// Stops the releasing thread after the first piece of a block it gives
// back: releases are held there and, meanwhile, blocks of another size are
// given back to wait, as many as may wait, as the next command that drops a
// search would. What the hold leaves of the block waits again.
class FillWhileReleasing final : public PageBlockReleaseObserver
{
public:
    static constexpr std::size_t other = mib;

    void pieceReleased(std::size_t) noexcept override
    {
        if (filled_)
            return;
        filled_ = true;
        store->hold(true);
        std::vector<void*> blocks;
        for (std::size_t i = 0; i < page_blocks::deferredBlocks; ++i)
            blocks.push_back(store->take(other));
        for (void* block : blocks)
            store->give(block, other, other);
        waiting.set_value(store->deferredCount());
    }

    PageBlockStore* store = nullptr;
    // The blocks waiting once the others were given back, the one being
    // released counted in.
    std::promise<std::size_t> waiting;

private:
    bool filled_ = false;
};

// A hold in the middle of a block leaves its rest a place among the blocks
// that wait: one given back while the array of those is full goes at once.
TEST(PageBlockStore, AHoldInTheMiddleOfABlockLeavesItsRestAPlace)
{
    FillWhileReleasing fill;
    PageBlockStore store(&fill);
    fill.store = &store;
    ASSERT_TRUE(store.startReleasing());
    store.defer(true);
    // Too large to keep: the releasing thread gives it back piece by piece.
    const std::size_t large = page_blocks::keptBytes + 16 * mib;
    auto* block = static_cast<unsigned char*>(store.take(large));
    store.give(block, large, large);
    ASSERT_EQ(store.deferredCount(), 1u);
    std::future<std::size_t> waiting = fill.waiting.get_future();
    store.releaseDeferredAside();
    ASSERT_EQ(waiting.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_EQ(waiting.get(), page_blocks::deferredBlocks);
    // The one given back beyond is kept at once.
    EXPECT_EQ(store.keptCount(), 1u);

    EXPECT_TRUE(store.releaseDeferred());
    EXPECT_EQ(store.deferredCount(), 0u);
    EXPECT_EQ(store.keptCount(), page_blocks::keptBlocks);
    EXPECT_EQ(store.keptBytes(), page_blocks::keptBlocks * FillWhileReleasing::other);
    // Its end may hold the blocks mapped since.
    EXPECT_FALSE(mapped(block));
    store.hold(false);
}

} // namespace
