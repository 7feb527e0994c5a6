#ifndef KORVEN_BASE_HOST_STATISTICS_H
#define KORVEN_BASE_HOST_STATISTICS_H

#include <cstdint>
#include <string>

// Memory and time figures of the host and of this process, in fixed units
// (memory in KiB, bytes divided by 1024 with the remainder dropped; times in
// milliseconds), so that callers never see the platform's structures.
namespace base {

class PageBlockStore;

struct HostMemoryInfo
{
    uint64_t totalPhysical = 0;  // installed physical memory
    uint64_t freePhysical = 0;   // physical memory available
    uint64_t noSource = 0;       // a figure the platform does not give: always 0
    uint64_t totalPageFile = 0;  // commit limit: physical memory plus swap
    uint64_t freePageFile = 0;   // what of it is still available
    uint64_t totalVirtual = 0;   // size of the process's user address space
    uint64_t freeVirtual = 0;    // the part of it not mapped
};

struct ProcessUsage
{
    uint64_t memory = 0;      // KiB, working set plus private commit
    uint64_t workingSet = 0;  // KiB, resident memory
    uint64_t pageFile = 0;    // KiB, private commit (data and stack)
    uint64_t userTime = 0;    // ms in user mode
    uint64_t kernelTime = 0;  // ms in kernel mode
    uint64_t wallClock = 0;   // ms since 1 January 1601 UTC
};

void getHostMemory(HostMemoryInfo& info);

// The memory the engine may take for its work, beyond what it holds when
// the budget is applied.
struct MemoryBudget
{
    uint64_t bytes = 0;
};

// The share of the installed physical memory that the engine takes by
// default: three quarters, so that a search that would take it all fails
// as exhausted memory before the kernel ends the process. 0 bytes when the
// installed memory is unknown.
MemoryBudget defaultMemoryBudget(const HostMemoryInfo& host);

// Limits the process's address space to what it holds now plus the
// budget, so that an allocation past it fails as under any address-space
// limit: std::bad_alloc, which a command answers as exhausted memory. A
// tighter limit already set stays, and a budget of 0 bytes sets none.
// False when the limit could not be set.
bool applyMemoryBudget(MemoryBudget budget);

// Sets the process's heap up for a long session; the process entry calls
// it first, before any thread starts. Every thread allocates from the one
// heap, so that no thread leaves a reservation of its own behind that the
// memory budget would count against later commands. The heap keeps up to a
// few MiB that a command freed for the next one instead of giving its top
// back and touching the pages again command after command; a large search's
// leftovers go back through giveBackFreedMemory. And a heap that runs out
// of room first gives back the page blocks of the store, whose releasing
// thread it starts.
void setUpProcessHeap(PageBlockStore& pageBlocks) noexcept;

// Hands the heap's free pages back to the system. The allocator keeps what
// was freed below a block still in use, so after a command that ran out of
// memory the engine would otherwise hold its peak for the rest of the
// session.
void giveBackFreedMemory() noexcept;
// While deferred, giveBackFreedMemory and the page blocks of the lists only
// note what is to go back, and releaseDeferredMemory gives it back: the
// command loop defers while a command runs and releases once its reply is
// out, since giving back the pages of a large search costs as much as
// touching them did. Memory that runs short for the command is released
// at once.
void deferMemoryRelease(PageBlockStore& pageBlocks, bool on) noexcept;
void releaseDeferredMemory(PageBlockStore& pageBlocks) noexcept;
// The same, with the page blocks given back beside the next command, not
// ahead of it: the heap's pages here and now, the blocks by a thread of
// their own.
void releaseDeferredMemoryAside(PageBlockStore& pageBlocks) noexcept;
// How much more the heap holds free than after memory was last given
// back: what was freed since and may still be resident. 0 where the heap
// cannot tell. Takes a walk over the heap's free lists; a caller gives the
// memory back only when this is large, since giving back costs a system
// call for each free stretch of pages, whether given back before or not.
uint64_t freedSinceGivenBack() noexcept;

// Notes the current process for getProcessUsage; each check calls it.
void initProcessHandle();

// Fills the wall clock always. The memory figures are 0 and the two times
// keep the record's values until initProcessHandle has been called, and also
// when the system cannot answer.
void getProcessUsage(ProcessUsage& usage);

// Processor time of the process in seconds.
double getProcessorTime();

// The system's text for an error code, on one line;
// "(error message not available)" when it has none.
std::string getErrorMessage(int code);

} // namespace base

#endif
