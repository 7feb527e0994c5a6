#include "base/host_statistics.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/sysinfo.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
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

// A "Name:  value kB" line of /proc/self/status.
uint64_t statusKiB(const char* name)
{
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f)
        return 0;
    char line[256];
    unsigned long long value = 0;
    const std::size_t length = std::strlen(name);
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, name, length) == 0 && line[length] == ':') {
            std::sscanf(line + length + 1, "%llu", &value);
            break;
        }
    std::fclose(f);
    return value;
}

// The figures are KiB of the system's own counts: not pages, not bytes.
TEST(HostMemory, FiguresAreKiBOfTheSystemsCounts)
{
    struct sysinfo si;
    ASSERT_EQ(sysinfo(&si), 0);
    const uint64_t unit = si.mem_unit ? si.mem_unit : 1;
    base::HostMemoryInfo info;
    base::getHostMemory(info);
    EXPECT_EQ(info.totalPhysical, uint64_t(si.totalram) * unit / 1024);
    EXPECT_EQ(info.totalPageFile, (uint64_t(si.totalram) + si.totalswap) * unit / 1024);
}

TEST(ProcessUsage, MemoryFiguresAreKiBOfTheProcess)
{
    base::initProcessHandle();
    struct Sample { uint64_t rss, data; };
    auto sample = [] { return Sample{statusKiB("VmRSS"), statusKiB("VmData") + statusKiB("VmStk")}; };
    const Sample before = sample();
    base::ProcessUsage usage;
    base::getProcessUsage(usage);
    const Sample after = sample();
    ASSERT_GT(before.rss, 0u);
    // The process may move a little between the readings.
    const uint64_t slack = 512;
    EXPECT_GE(usage.workingSet + slack, std::min(before.rss, after.rss));
    EXPECT_LE(usage.workingSet, std::max(before.rss, after.rss) + slack);
    EXPECT_GE(usage.pageFile + slack, std::min(before.data, after.data));
    EXPECT_LE(usage.pageFile, std::max(before.data, after.data) + slack);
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
