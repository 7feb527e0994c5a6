#include "server/client_watch.h"
#include "base/address_sanitizer.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <new>
#include <vector>

#include "base/page_blocks.h"
#include "verifier/system/stop_token.h"

namespace {

[[maybe_unused]] int openDescriptors()
{
    int count = 0;
    DIR* listing = ::opendir("/proc/self/fd");
    if (listing == nullptr) return -1;
    while (::readdir(listing) != nullptr) ++count;
    ::closedir(listing);
    return count;
}

// The address space the process holds, in bytes.
[[maybe_unused]] rlim_t addressSpace()
{
    unsigned long pages = 0;
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr) return 0;
    if (std::fscanf(statm, "%lu", &pages) != 1) pages = 0;
    std::fclose(statm);
    return rlim_t(pages) * rlim_t(::sysconf(_SC_PAGESIZE));
}

// A check under a budget that leaves no room for a thread's stack answers
// $memory_exhausted, and each such check leaves no descriptor behind.
TEST(ClientWatch, WithoutRoomForItsThreadRunsOutOfMemoryAndClosesItsPipe)
{
#ifdef KORVEN_ADDRESS_SANITIZER
    GTEST_SKIP() << "the sanitizer reserves address space of its own";
#else
    StopToken stop;
    base::PageBlockStore store;
    const int descriptors = openDescriptors();
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_AS, &before), 0);
    std::vector<std::unique_ptr<server::StopWhenClientGoes>> watches;
    watches.reserve(64);
    int exhausted = 0;
    bool otherFault = false;
    rlimit tight = before;
    // Room for a pipe, not for a stack; stacks the threads of earlier
    // tests left for reuse are taken first.
    tight.rlim_cur = addressSpace() + (rlim_t(1) << 20);
    ASSERT_EQ(::setrlimit(RLIMIT_AS, &tight), 0);
    while (watches.size() < 64 && exhausted < 3) {
        try {
            watches.push_back(std::make_unique<server::StopWhenClientGoes>(stop, store));
        } catch (const std::bad_alloc&) {
            ++exhausted;
        } catch (...) {
            otherFault = true;
            break;
        }
    }
    ::setrlimit(RLIMIT_AS, &before);
    watches.clear();
    EXPECT_FALSE(otherFault);
    EXPECT_EQ(exhausted, 3);
    EXPECT_EQ(openDescriptors(), descriptors);
#endif
}

// The page blocks kept for the next search are the engine's own idle
// reservation: a watch whose thread finds no room for its stack takes it
// from them before the check answers $memory_exhausted.
TEST(ClientWatch, TakesTheRoomForItsThreadFromTheBlocksKeptForSearches)
{
#ifdef KORVEN_ADDRESS_SANITIZER
    GTEST_SKIP() << "the sanitizer reserves address space of its own";
#else
    constexpr std::size_t block = std::size_t(16) << 20;
    base::PageBlockStore store;
    std::vector<void*> blocks;
    for (int i = 0; i < 3; ++i)
        blocks.push_back(store.take(block));
    for (void* b : blocks)
        store.give(b, block, 0);
    ASSERT_EQ(store.keptCount(), 3u);

    StopToken stop;
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_AS, &before), 0);
    std::vector<std::unique_ptr<server::StopWhenClientGoes>> watches;
    watches.reserve(64);
    rlimit tight = before;
    tight.rlim_cur = addressSpace() + (rlim_t(1) << 20);
    ASSERT_EQ(::setrlimit(RLIMIT_AS, &tight), 0);
    bool exhausted = false;
    while (watches.size() < 64 && !exhausted) {
        try {
            watches.push_back(std::make_unique<server::StopWhenClientGoes>(stop, store));
        } catch (const std::bad_alloc&) {
            exhausted = true;
        }
    }
    ::setrlimit(RLIMIT_AS, &before);
    const std::size_t started = watches.size();
    watches.clear();
    EXPECT_EQ(store.keptCount(), 0u);
    // Three blocks hold the stacks of several threads.
    EXPECT_GE(started, 4u);
#endif
}

} // namespace
