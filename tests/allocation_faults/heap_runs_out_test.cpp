// When the heap runs out, its new handler gives back the page blocks the
// process's store keeps and defers, and throws std::bad_alloc once there
// is nothing left to give: it never needs the heap itself, not even the
// first time the store is used. Each case runs in a newly started copy of
// the test program (a death test in the "threadsafe" style), so the store
// is as fresh as in an engine whose first search meets the limit.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "allocation_hook.h"
#include "base/host_statistics.h"
#include "base/page_blocks.h"

namespace {

constexpr std::size_t mib = std::size_t(1) << 20;

// Gives the store a block of each kind it holds between searches: one
// kept, one deferred.
void fillStore(base::PageBlockStore& store)
{
    void* kept = store.take(mib);
    void* deferred = store.take(4 * mib);
    store.defer(true);
    store.give(kept, mib, mib / 2);
    store.give(deferred, 4 * mib, 4 * mib);
}

TEST(HeapRunsOut, TheNewHandlerGivesBackThePageBlocksAndGivesUp)
{
    const struct
    {
        const char* name;
        bool filled;
    } cases[] = {
        {"store never used", false},
        {"blocks kept and deferred", true},
    };
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(
            {
                // A new handler that waits for ever fails the case.
                alarm(20);
                if (c.filled) {
                    base::setUpProcessHeap(base::processPageBlocks());
                    fillStore(base::processPageBlocks());
                }
                allocation_hook::set({true, 0, 1});
                // Set up with no room at all: the store is first used here.
                if (!c.filled)
                    base::setUpProcessHeap(base::processPageBlocks());
                base::PageBlockStore& store = base::processPageBlocks();
                bool exhausted = false;
                try {
                    std::string text(4096, 'x');
                } catch (const std::bad_alloc&) {
                    exhausted = true;
                }
                const allocation_hook::Seen seen = allocation_hook::disarm();
                std::fprintf(stderr, "exhausted %d refused %d kept %zu deferred %zu\n", int(exhausted),
                             int(seen.refused > 0), store.keptCount(), store.deferredCount());
                std::fflush(stderr);
                std::_Exit(0);
            },
            ::testing::ExitedWithCode(0), "exhausted 1 refused 1 kept 0 deferred 0");
    }
    GTEST_FLAG_SET(death_test_style, style);
}

} // namespace
