#include "base/host_statistics.h"
#include "base/address_sanitizer.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>
#include <string>
#include <vector>

namespace {

// From 1601-01-01 to 1970-01-01: 369 years, 89 of them leap years (every
// fourth but 1700, 1800 and 1900), so 369 * 365 + 89 = 134774 days.
constexpr uint64_t msFrom1601To1970 = 134774ull * 86400 * 1000;
static_assert(msFrom1601To1970 == 11644473600000ull);

uint64_t nowSince1601Ms()
{
    using namespace std::chrono;
    return uint64_t(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count())
        + msFrom1601To1970;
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

// Whether the process is noted is process-wide state that nothing unsets, so
// the figures before initProcessHandle are read in a fresh copy of the test
// program (a death test in the "threadsafe" style runs the statement in a
// newly started process), whatever ran before in this one. The child writes
// what it read; the parent compares.
TEST(ProcessUsage, NothingButTheClockBeforeTheProcessIsNoted)
{
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            base::ProcessUsage usage;
            usage.memory = usage.workingSet = usage.pageFile = 5;
            usage.userTime = 123;
            usage.kernelTime = 456;
            const uint64_t before = nowSince1601Ms();
            base::getProcessUsage(usage);
            const uint64_t after = nowSince1601Ms();
            std::fprintf(stderr, "memory %llu workingSet %llu pageFile %llu user %llu kernel %llu clock %s\n",
                         (unsigned long long)usage.memory, (unsigned long long)usage.workingSet,
                         (unsigned long long)usage.pageFile, (unsigned long long)usage.userTime,
                         (unsigned long long)usage.kernelTime,
                         before <= usage.wallClock && usage.wallClock <= after ? "now" : "wrong");
            std::fflush(stderr);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0),
        "memory 0 workingSet 0 pageFile 0 user 123 kernel 456 clock now");
    GTEST_FLAG_SET(death_test_style, style);
}

TEST(ProcessUsage, MemoryAndTimesOnceTheProcessIsNoted)
{
    base::initProcessHandle();
    base::ProcessUsage usage;
    usage.userTime = 123 + 3600 * 1000u;
    const uint64_t before = nowSince1601Ms();
    base::getProcessUsage(usage);
    const uint64_t after = nowSince1601Ms();
    EXPECT_GT(usage.workingSet, 0u);
    EXPECT_GT(usage.pageFile, 0u);
    // memory is the byte sum divided once: at most one KiB above the KiB sum.
    EXPECT_GE(usage.memory, usage.workingSet + usage.pageFile);
    EXPECT_LE(usage.memory, usage.workingSet + usage.pageFile + 1);
    // The times are the process's own, not what the record held.
    EXPECT_LT(usage.userTime, 3600 * 1000u);
    EXPECT_GE(usage.wallClock, before);
    EXPECT_LE(usage.wallClock, after);
}

// A "Name:  value kB" line of /proc/self/status or of another such file.
uint64_t statusKiB(const char* name, const char* path = "/proc/self/status")
{
    std::FILE* f = std::fopen(path, "r");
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

// The figures are KiB, as the kernel's own memory report gives them: not
// pages, not bytes.
TEST(HostMemory, FiguresAreKiBOfTheSystemsCounts)
{
    const uint64_t total = statusKiB("MemTotal", "/proc/meminfo");
    const uint64_t swap = statusKiB("SwapTotal", "/proc/meminfo");
    ASSERT_GT(total, 0u);
    base::HostMemoryInfo info;
    base::getHostMemory(info);
    EXPECT_EQ(info.totalPhysical, total);
    EXPECT_EQ(info.totalPageFile, total + swap);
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

// Processor time of the process in nanoseconds, read apart from the code
// under test.
uint64_t processorNs()
{
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return uint64_t(t.tv_sec) * 1000000000u + uint64_t(t.tv_nsec);
}

// The burn runs until the process has itself used the processor time, so a
// loaded machine only makes it take longer; the wall-clock bound only keeps a
// broken clock from hanging the test.
TEST(ProcessUsage, ClockAndProcessorTimeAdvance)
{
    base::initProcessHandle();
    base::ProcessUsage first, second;
    base::getProcessUsage(first);
    const double cpu = base::getProcessorTime();
    const uint64_t start = processorNs();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    const uint64_t burn = 100 * 1000000u;
    volatile uint64_t sink = 0;
    while (processorNs() - start < burn) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "no processor time in a minute";
        for (int i = 0; i < 10000; ++i)
            sink = sink + i;
    }
    base::getProcessUsage(second);

    // One thread cannot use more processor time than wall time passes; the
    // millisecond figures are truncated, hence the one millisecond of slack.
    EXPECT_GE(second.wallClock - first.wallClock, 99u);
    // User and kernel time are the scheduler's split of the same figure,
    // which it may round to its tick: half the burn must show.
    EXPECT_GE(second.userTime + second.kernelTime, first.userTime + first.kernelTime + 50);
    EXPECT_GE(base::getProcessorTime(), cpu + 0.099);
}

TEST(ErrorMessage, SystemTextOrPlaceholder)
{
    EXPECT_EQ(base::getErrorMessage(ENOENT), "No such file or directory");
    EXPECT_EQ(base::getErrorMessage(123456), "(error message not available)");
    EXPECT_EQ(base::getErrorMessage(-1), "(error message not available)");
}

} // namespace

namespace {

// The budget limits the process for good, so a child takes it: an
// allocation past it fails with std::bad_alloc, one within it succeeds, and
// the figures of the host see the limit.
TEST(MemoryBudget, AnAllocationPastTheBudgetFails)
{
#ifdef KORVEN_ADDRESS_SANITIZER
    GTEST_SKIP() << "AddressSanitizer reserves more address space than any budget";
#else
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int code = 0;
        if (!base::applyMemoryBudget(base::MemoryBudget{64u << 20}))
            code |= 1;
        try {
            std::vector<char> within(16u << 20, 1);
            const volatile char last = within.back();
            if (last != 1)
                code |= 2;
        } catch (const std::bad_alloc&) {
            code |= 4;
        }
        try {
            std::vector<char> past(256u << 20, 1);
            const volatile char last = past.back();
            code |= last == 1 ? 8 : 64;
        } catch (const std::bad_alloc&) {
        }
        base::HostMemoryInfo info;
        base::getHostMemory(info);
        if (info.freeVirtual > 64u << 10)
            code |= 16;
        // A budget of none leaves the limit as it is.
        if (!base::applyMemoryBudget(base::MemoryBudget{0}))
            code |= 32;
        std::_Exit(code);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
#endif
}

TEST(MemoryBudget, TheDefaultIsThreeQuartersOfPhysicalMemory)
{
    base::HostMemoryInfo host;
    host.totalPhysical = 8u << 20; // KiB
    EXPECT_EQ(base::defaultMemoryBudget(host).bytes, uint64_t(6) << 30);
    host.totalPhysical = 0;
    EXPECT_EQ(base::defaultMemoryBudget(host).bytes, 0u);
}

} // namespace
