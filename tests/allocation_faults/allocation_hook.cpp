/*
 * Stands between the program and its allocator: the linker sends calls to malloc and the rest to
 * the __wrap_ functions, which ask one shared plan whether to fail and otherwise pass the call to
 * the __real_ ones. Operator new and delete go through malloc and free, so they meet the same plan
 * and counters. A test calls set, runs the code under test, then reads the counters from disarm.
 */
#include "allocation_hook.h"

#include <sys/mman.h>

#include <cerrno>
#include <cstdlib>
#include <exception>
#include <new>

namespace allocation_hook {
namespace {

Plan plan;
Seen seen;

// Whether an allocation of that size is to fail.
bool refuse(std::size_t bytes)
{
    if (!plan.armed)
        return false;
    // An exception on its way out, or one being handled: clean-up.
    if (std::uncaught_exceptions() > 0 || std::current_exception())
        ++seen.unwinding;
    // The size test comes after the unwinding count, so that count takes in every size, while
    // counted and failFrom see only sizes within both bounds.
    if (bytes < plan.smallest || bytes > plan.largest)
        return false;
    ++seen.counted;
    // With failFrom 3, the first two counted allocations pass, and the third and each later one is
    // refused until the plan changes.
    if (plan.failFrom == 0 || seen.counted < plan.failFrom)
        return false;
    ++seen.refused;
    return true;
}

void countFree()
{
    if (plan.armed)
        ++seen.freed;
}

} // namespace

void set(const Plan& p)
{
    plan = p;
    seen = Seen();
}

Seen disarm()
{
    plan.armed = false;
    return seen;
}

} // namespace allocation_hook

extern "C" {
void* __real_malloc(std::size_t bytes);
void* __real_calloc(std::size_t count, std::size_t bytes);
void* __real_realloc(void* p, std::size_t bytes);
void __real_free(void* p);
void* __real_mmap(void* address, std::size_t bytes, int protection, int flags, int fd, off_t offset);
int __real_munmap(void* address, std::size_t bytes);

void* __wrap_malloc(std::size_t bytes)
{
    return allocation_hook::refuse(bytes) ? nullptr : __real_malloc(bytes);
}

void* __wrap_calloc(std::size_t count, std::size_t bytes)
{
    return allocation_hook::refuse(count * bytes) ? nullptr : __real_calloc(count, bytes);
}

void* __wrap_realloc(void* p, std::size_t bytes)
{
    // A refusal leaves the old block untouched and still the caller's, as a failing realloc does.
    return allocation_hook::refuse(bytes) ? nullptr : __real_realloc(p, bytes);
}

void __wrap_free(void* p)
{
    // Freeing null gives no block back, so it is not counted.
    if (p)
        allocation_hook::countFree();
    __real_free(p);
}

// The engine maps its largest pools itself.
void* __wrap_mmap(void* address, std::size_t bytes, int protection, int flags, int fd, off_t offset)
{
    if (allocation_hook::refuse(bytes)) {
        errno = ENOMEM;
        return MAP_FAILED;
    }
    return __real_mmap(address, bytes, protection, flags, fd, offset);
}

int __wrap_munmap(void* address, std::size_t bytes)
{
    allocation_hook::countFree();
    return __real_munmap(address, bytes);
}
}

#if defined(__GNUC__) && !defined(__clang__)
// The replacements below pair malloc with free, which the warning cannot see.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

// As the library's: the new handler, when one is set, runs after each
// refusal until it throws.
void* operator new(std::size_t bytes)
{
    for (;;) {
        // Zero bytes become one, since malloc(0) may answer null, which would look like exhausted
        // memory here. Each turn of the loop counts as a new allocation.
        if (void* p = std::malloc(bytes ? bytes : 1))
            return p;
        const std::new_handler handler = std::get_new_handler();
        if (!handler)
            throw std::bad_alloc();
        handler();
    }
}
void* operator new[](std::size_t bytes) { return operator new(bytes); }
void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept { return std::malloc(bytes ? bytes : 1); }
void* operator new[](std::size_t bytes, const std::nothrow_t&) noexcept
{
    return std::malloc(bytes ? bytes : 1);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
