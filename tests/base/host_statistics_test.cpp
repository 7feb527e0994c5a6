#include "base/host_statistics.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cerrno>
#include <chrono>
#include <thread>

namespace {

uint64_t nowSince1601Ms()
{
    using namespace std::chrono;
    return uint64_t(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count())
        + 11644473600000ull;
}

TEST(HostMemory, FiguresAreConsistent)
{
    base::HostMemoryInfo info;
    info.noSource = 99;
    base::getHostMemory(info);
    EXPECT_GT(info.totalPhysical, 0u);
    EXPECT_LE(info.freePhysical, info.totalPhysical);
    EXPECT_EQ(info.noSource, 0u);
    EXPECT_GE(info.totalPageFile, info.totalPhysical);
    EXPECT_LE(info.freePageFile, info.totalPageFile);
    EXPECT_GT(info.totalVirtual, 0u);
    EXPECT_LT(info.freeVirtual, info.totalVirtual);
    // A 64-bit user address space is a power of two of at least 2^39 bytes.
    rlimit limit;
    if (sizeof(void*) == 8 && getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur == RLIM_INFINITY) {
        EXPECT_EQ(info.totalVirtual & (info.totalVirtual - 1), 0u) << info.totalVirtual;
        EXPECT_GE(info.totalVirtual, uint64_t(1) << 29);
    }
}

// One test, so that nothing notes the process before its first half runs.
TEST(ProcessUsage, NothingButTheClockBeforeTheProcessIsNoted)
{
    base::ProcessUsage usage;
    usage.memory = usage.workingSet = usage.pageFile = 5;
    usage.userTime = 123;
    usage.kernelTime = 456;
    uint64_t before = nowSince1601Ms();
    base::getProcessUsage(usage);
    uint64_t after = nowSince1601Ms();
    EXPECT_EQ(usage.memory, 0u);
    EXPECT_EQ(usage.workingSet, 0u);
    EXPECT_EQ(usage.pageFile, 0u);
    EXPECT_EQ(usage.userTime, 123u);
    EXPECT_EQ(usage.kernelTime, 456u);
    EXPECT_GE(usage.wallClock, before);
    EXPECT_LE(usage.wallClock, after);

    base::initProcessHandle();
    base::getProcessUsage(usage);
    EXPECT_GT(usage.workingSet, 0u);
    EXPECT_GT(usage.pageFile, 0u);
    // memory is the byte sum divided once: at most one KiB above the KiB sum.
    EXPECT_GE(usage.memory, usage.workingSet + usage.pageFile);
    EXPECT_LE(usage.memory, usage.workingSet + usage.pageFile + 1);
    EXPECT_LT(usage.userTime, 123u + 3600 * 1000u);
}

TEST(ProcessUsage, ClockAndProcessorTimeAdvance)
{
    base::initProcessHandle();
    base::ProcessUsage first, second;
    base::getProcessUsage(first);
    double cpu = base::getProcessorTime();
    // Burn about 50 ms of processor time.
    volatile uint64_t sink = 0;
    auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(50))
        for (int i = 0; i < 1000; ++i)
            sink = sink + i;
    base::getProcessUsage(second);
    uint64_t elapsed = second.wallClock - first.wallClock;
    EXPECT_GE(elapsed, 45u);
    EXPECT_LT(elapsed, 5000u);
    EXPECT_GE(second.userTime + second.kernelTime, first.userTime + first.kernelTime + 20);
    EXPECT_GT(base::getProcessorTime(), cpu + 0.02);
}

TEST(ErrorMessage, SystemTextOrPlaceholder)
{
    EXPECT_EQ(base::getErrorMessage(ENOENT), "No such file or directory");
    EXPECT_EQ(base::getErrorMessage(123456), "(error message not available)");
    EXPECT_EQ(base::getErrorMessage(-1), "(error message not available)");
}

} // namespace
