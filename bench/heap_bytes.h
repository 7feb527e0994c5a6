// Counts the heap bytes a benchmark program holds, and the most it held, so
// that a benchmark can show how memory grows with the size of its input.
// Include it from exactly one file of a program: it replaces the global
// allocation functions (and so cannot be combined with allocation_count.h).
#pragma once

#include <malloc.h>

#include <cstdint>
#include <cstdlib>
#include <new>

namespace bench_support {

inline int64_t heapBytes = 0;
inline int64_t heapPeak = 0;

// Starts a measurement: the peak from here on is taken over the bytes held
// now.
inline int64_t resetHeapPeak()
{
    heapPeak = heapBytes;
    return heapBytes;
}

} // namespace bench_support

#if defined(__GNUC__) && !defined(__clang__)
// The replacements below pair malloc with free, which the warning cannot see.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void* operator new(std::size_t size)
{
    void* p = std::malloc(size ? size : 1);
    if (!p)
        throw std::bad_alloc();
    bench_support::heapBytes += int64_t(malloc_usable_size(p));
    if (bench_support::heapBytes > bench_support::heapPeak)
        bench_support::heapPeak = bench_support::heapBytes;
    return p;
}
void operator delete(void* p) noexcept
{
    if (p)
        bench_support::heapBytes -= int64_t(malloc_usable_size(p));
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
