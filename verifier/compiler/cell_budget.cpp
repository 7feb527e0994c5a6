/*
 * Derives a byte limit from the caller's budget and the host's memory, and charges reservations of
 * bytes and clocks against a limit. Sums and products stick at the largest value instead of
 * wrapping, so a huge request cannot pass as a small one.
 */
#include "verifier/compiler/cell_budget.h"

#include <limits>
#include <new>

#include "base/data_allocator.h"
#include "base/host_statistics.h"

namespace {

constexpr uint64_t unlimited = std::numeric_limits<uint64_t>::max();

uint64_t saturatingAdd(uint64_t a, uint64_t b) { return a > unlimited - b ? unlimited : a + b; }

uint64_t saturatingMultiply(uint64_t a, uint64_t b)
{
    return a != 0 && b > unlimited / a ? unlimited : a * b;
}

// The first pools of a search's state and zone storage.
static_assert(CellBudget::checkBytes - (uint64_t(25) << 20) == 2 * uint64_t(base::DataAllocator::poolBytes));

} // namespace

uint64_t CellBudget::hostBytes()
{
    base::HostMemoryInfo memory;
    base::getHostMemory(memory);
    // The host gives KiB.
    uint64_t limit = memory.totalPageFile;
    // A zero figure counts as absent, so the smaller nonzero one wins.
    if (memory.totalVirtual != 0 && (limit == 0 || memory.totalVirtual < limit))
        limit = memory.totalVirtual;
    return limit == 0 ? unlimited : saturatingMultiply(limit, 1024);
}

uint64_t CellBudget::within(uint64_t budget)
{
    const uint64_t host = hostBytes();
    const uint64_t bytes = budget != 0 && budget < host ? budget : host;
    return bytes > checkBytes ? bytes - checkBytes : 0;
}

void CellBudget::reserve(uint64_t bytes, uint64_t clocks)
{
    const uint64_t used = saturatingAdd(used_, bytes);
    const uint64_t allClocks = saturatingAdd(clocks_, clocks);
    const uint64_t dimension = saturatingAdd(allClocks, 1);
    // The zone cost is quadratic in the clock total, so it is recomputed each time: going from 3
    // clocks to 4 raises it from 16 entries to 25.
    const uint64_t zones =
        saturatingMultiply(saturatingMultiply(dimension, dimension), zoneEntryBytes);
    if (saturatingAdd(used, zones) > bytes_)
        throw std::bad_alloc();
    // Stored only after the check, so a refused reservation leaves both totals unchanged.
    used_ = used;
    clocks_ = allClocks;
}
