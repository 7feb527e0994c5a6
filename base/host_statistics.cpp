#include "base/host_statistics.h"

#include "base/page_blocks.h"

#include <sys/resource.h>
#include <sys/sysinfo.h>
#include <unistd.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>

namespace base {

namespace {

// Milliseconds from 1601-01-01 to 1970-01-01 (UTC).
constexpr uint64_t epochOffsetMs = 11644473600000ull;

pid_t processHandle = 0;

uint64_t pageSize()
{
    static const uint64_t size = [] {
        long s = sysconf(_SC_PAGESIZE);
        return s > 0 ? uint64_t(s) : uint64_t(4096);
    }();
    return size;
}

// A "Name:  value kB" line of /proc/meminfo, in bytes; false when absent.
bool readMeminfo(const char* name, uint64_t& bytes)
{
    std::FILE* f = std::fopen("/proc/meminfo", "r");
    if (!f)
        return false;
    char line[256];
    const std::size_t length = std::strlen(name);
    bool found = false;
    while (std::fgets(line, sizeof line, f)) {
        unsigned long long kib;
        if (std::strncmp(line, name, length) == 0 && line[length] == ':'
            && std::sscanf(line + length + 1, "%llu", &kib) == 1) {
            bytes = kib * 1024;
            found = true;
            break;
        }
    }
    std::fclose(f);
    return found;
}

// Total and resident size and the data (private writable) size, in pages.
bool readStatm(uint64_t& size, uint64_t& resident, uint64_t& data)
{
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f)
        return false;
    unsigned long long s, r, shared, text, lib, d;
    bool ok = std::fscanf(f, "%llu %llu %llu %llu %llu %llu", &s, &r, &shared, &text, &lib, &d) == 6;
    std::fclose(f);
    if (ok) {
        size = s;
        resident = r;
        data = d;
    }
    return ok;
}

// The user address space ends just above the highest mapping (the stack), at
// a power of two: found once from the memory map.
uint64_t addressSpaceBytes()
{
    static const uint64_t bytes = [] {
        uint64_t top = 0;
        if (std::FILE* f = std::fopen("/proc/self/maps", "r")) {
            char line[512];
            while (std::fgets(line, sizeof line, f)) {
                unsigned long long from, to;
                // The vsyscall page lies in the kernel's half on some hosts.
                if (std::sscanf(line, "%llx-%llx", &from, &to) == 2
                    && !std::strstr(line, "[vsyscall]") && to > top)
                    top = to;
            }
            std::fclose(f);
        }
        if (top == 0)
            return uint64_t(1) << 47;
        uint64_t size = 1;
        while (size < top && size < (uint64_t(1) << 63))
            size <<= 1;
        return size;
    }();
    uint64_t space = bytes;
    rlimit limit;
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
        && uint64_t(limit.rlim_cur) < space)
        space = limit.rlim_cur;
    return space;
}

uint64_t toMs(const timeval& t) { return uint64_t(t.tv_sec) * 1000 + uint64_t(t.tv_usec) / 1000; }

// strerror_r comes in two forms; both end up as a text or null.
[[maybe_unused]] const char* errorText(int result, const char* buffer) { return result == 0 ? buffer : nullptr; }
[[maybe_unused]] const char* errorText(const char* result, const char*) { return result; }

} // namespace

void getHostMemory(HostMemoryInfo& info)
{
    info = HostMemoryInfo{};
    struct sysinfo si;
    if (sysinfo(&si) == 0) {
        const uint64_t unit = si.mem_unit ? si.mem_unit : 1;
        const uint64_t ram = uint64_t(si.totalram) * unit;
        uint64_t available;
        if (!readMeminfo("MemAvailable", available))
            available = (uint64_t(si.freeram) + uint64_t(si.bufferram)) * unit;
        const uint64_t swap = uint64_t(si.totalswap) * unit;
        const uint64_t freeSwap = uint64_t(si.freeswap) * unit;
        info.totalPhysical = ram / 1024;
        info.freePhysical = available / 1024;
        info.totalPageFile = (ram + swap) / 1024;
        info.freePageFile = (available + freeSwap) / 1024;
    }
    const uint64_t space = addressSpaceBytes();
    uint64_t size, resident, data;
    uint64_t used = readStatm(size, resident, data) ? size * pageSize() : 0;
    info.totalVirtual = space / 1024;
    info.freeVirtual = used < space ? (space - used) / 1024 : 0;
}

MemoryBudget defaultMemoryBudget(const HostMemoryInfo& host)
{
    return MemoryBudget{host.totalPhysical / 4 * 3 * 1024};
}

namespace {
// What the heap held free right after memory was last given back.
uint64_t freeWhenGivenBack = 0;
} // namespace

bool applyMemoryBudget(MemoryBudget budget)
{
    if (budget.bytes == 0)
        return true;
    uint64_t size, resident, data;
    const uint64_t held = readStatm(size, resident, data) ? size * pageSize() : 0;
    uint64_t wanted = held + budget.bytes;
    if (wanted < held)
        wanted = UINT64_MAX;
    rlimit limit;
    if (getrlimit(RLIMIT_AS, &limit) != 0)
        return false;
    if (limit.rlim_cur != RLIM_INFINITY && uint64_t(limit.rlim_cur) <= wanted)
        return true;
    if (limit.rlim_max != RLIM_INFINITY && uint64_t(limit.rlim_max) < wanted)
        wanted = limit.rlim_max;
    limit.rlim_cur = rlim_t(wanted);
    return setrlimit(RLIMIT_AS, &limit) == 0;
}

namespace {

// Blocks of the heap as large as this come from a mapping of their own;
// the heap keeps this much free at its top. What a large search leaves
// beyond goes back through giveBackFreedMemory.
constexpr int heapMappedFrom = 16 << 20;
constexpr int heapKeptAtTop = 32 << 20;

bool heapTrimDeferred = false;
bool heapTrimWanted = false;

void trimHeap() noexcept
{
#ifdef __GLIBC__
    malloc_trim(0);
    freeWhenGivenBack = mallinfo2().fordblks;
#endif
}

// The store whose blocks the heap may have when it runs out of room; set
// before the handler is installed.
constinit PageBlockStore* heapReserve = nullptr;

void whenTheHeapRunsOut()
{
    if (!heapReserve || !heapReserve->drop())
        throw std::bad_alloc();
}

} // namespace

void setUpProcessHeap(PageBlockStore& pageBlocks) noexcept
{
#ifdef __GLIBC__
    mallopt(M_ARENA_MAX, 1);
    mallopt(M_MMAP_THRESHOLD, heapMappedFrom);
    mallopt(M_TRIM_THRESHOLD, heapKeptAtTop);
#endif
    // Its stack is mapped before a budget counts it: started by the first
    // release instead, it would hold the room a search had in the budget
    // for the rest of the session.
    pageBlocks.startReleasing();
    heapReserve = &pageBlocks;
    std::set_new_handler(whenTheHeapRunsOut);
}

void giveBackFreedMemory() noexcept
{
    if (heapTrimDeferred)
        heapTrimWanted = true;
    else
        trimHeap();
}

void deferMemoryRelease(PageBlockStore& pageBlocks, bool on) noexcept
{
    heapTrimDeferred = on;
    pageBlocks.defer(on);
}

void releaseDeferredMemory(PageBlockStore& pageBlocks) noexcept
{
    pageBlocks.releaseDeferred();
    if (heapTrimWanted)
        trimHeap();
    heapTrimWanted = false;
}

void releaseDeferredMemoryAside(PageBlockStore& pageBlocks) noexcept
{
    pageBlocks.releaseDeferredAside();
    if (heapTrimWanted)
        trimHeap();
    heapTrimWanted = false;
}

uint64_t freedSinceGivenBack() noexcept
{
#ifdef __GLIBC__
    const uint64_t free = mallinfo2().fordblks;
    return free > freeWhenGivenBack ? free - freeWhenGivenBack : 0;
#else
    return 0;
#endif
}

void initProcessHandle()
{
    processHandle = getpid();
}

void getProcessUsage(ProcessUsage& usage)
{
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    usage.wallClock = uint64_t(now.tv_sec) * 1000 + uint64_t(now.tv_nsec) / 1000000 + epochOffsetMs;

    uint64_t size, resident, data;
    if (processHandle == 0 || !readStatm(size, resident, data)) {
        usage.memory = usage.workingSet = usage.pageFile = 0;
    } else {
        const uint64_t workingSet = resident * pageSize();
        const uint64_t pageFile = data * pageSize();
        usage.workingSet = workingSet / 1024;
        usage.pageFile = pageFile / 1024;
        usage.memory = (workingSet + pageFile) / 1024;
    }

    rusage ru;
    if (processHandle != 0 && getrusage(RUSAGE_SELF, &ru) == 0) {
        usage.userTime = toMs(ru.ru_utime);
        usage.kernelTime = toMs(ru.ru_stime);
    }
}

double getProcessorTime()
{
    return double(std::clock()) / CLOCKS_PER_SEC;
}

std::string getErrorMessage(int code)
{
    char buffer[512];
    buffer[0] = '\0';
    const char* text = errorText(strerror_r(code, buffer, sizeof buffer), buffer);
    if (!text || !*text || std::strncmp(text, "Unknown error", 13) == 0)
        return "(error message not available)";
    std::string message(text);
    while (!message.empty() && message.back() == '\n')
        message.pop_back();
    for (char& c : message)
        if (c == '\n')
            c = '.';
    return message;
}

} // namespace base
