// Refuses the program's heap allocations on demand, as an address-space
// limit would: from a chosen allocation on, every later one (or every later
// one of at least a size) fails. The program is linked with malloc, calloc,
// realloc, free, mmap and munmap wrapped, and operator new and delete go
// through malloc and free, so the engine's own pools and tables are counted
// alike with the standard library's containers. The hook also counts the
// blocks given back.
#pragma once

#include <cstddef>
#include <cstdint>

namespace allocation_hook {

struct Plan
{
    // Allocations are counted only while armed.
    bool armed = false;
    // Only allocations of at least this many bytes count and fail.
    std::size_t smallest = 0;
    // The first counted allocation that fails (0: none); all later ones fail too.
    uint64_t failFrom = 0;
    // Nor do allocations of more than this many bytes.
    std::size_t largest = SIZE_MAX;
};

// What the hook saw since the plan was set.
struct Seen
{
    uint64_t counted = 0;
    uint64_t refused = 0;
    // Allocations asked for while an exception was thrown or handled: of
    // any size, refused or not.
    uint64_t unwinding = 0;
    // Blocks freed and mappings unmapped, of any size.
    uint64_t freed = 0;
};

void set(const Plan& plan);
// Disarms, and answers what was seen while armed.
Seen disarm();

} // namespace allocation_hook
