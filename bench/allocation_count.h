// Counts every heap allocation of the benchmark program, so that a hot loop
// can show it made none. Include it from exactly one file of a program: it
// replaces the global allocation functions.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <new>

namespace bench_support {

inline uint64_t allocations = 0;

} // namespace bench_support

#if defined(__GNUC__) && !defined(__clang__)
// The replacements below pair malloc with free, which the warning cannot see.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void* operator new(std::size_t size)
{
    ++bench_support::allocations;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
