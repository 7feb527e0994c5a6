#include "verifier/compiler/cell_budget.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <new>

#include "base/host_statistics.h"

namespace {

constexpr uint64_t gib = uint64_t(1) << 30;

// The host gives its memory in KiB; the budget is in bytes.
TEST(CellBudget, TakesTheHostsMemoryInBytes)
{
    base::HostMemoryInfo memory;
    base::getHostMemory(memory);
    uint64_t kib = memory.totalPageFile;
    if (memory.totalVirtual != 0 && (kib == 0 || memory.totalVirtual < kib))
        kib = memory.totalVirtual;
    ASSERT_NE(kib, 0u);
    EXPECT_EQ(CellBudget::hostBytes(), kib * 1024);
}

// What fits in a machine of 23 GiB, by kind of cell. Before, the limit
// came out at 1.5 million cells of any kind there; a billion integers, which
// a check holds in two compilations, take about 36 GB to check.
TEST(CellBudget, RefusesOnlyWhatCouldNotBeHeld)
{
    struct Case
    {
        const char* what;
        uint64_t bytes;
        uint64_t clocks;
        bool fits;
    };
    const Case cases[] = {
        {"two million integers", 2000000 * CellBudget::integerCellBytes, 0, true},
        {"half a billion integers", 500000000 * CellBudget::integerCellBytes, 0, true},
        {"a billion integers", 1000000000 * CellBudget::integerCellBytes, 0, false},
        {"2^31 - 1 integers", 2147483647 * CellBudget::integerCellBytes, 0, false},
        {"half a billion booleans", 500000000 * CellBudget::bitCellBytes, 0, true},
        {"a billion and a half booleans", 1500000000 * CellBudget::bitCellBytes, 0, false},
        {"eighty million values of scalar sets", 80000000 * CellBudget::recordValueBytes, 0, true},
        {"two hundred million values of scalar sets", 200000000 * CellBudget::recordValueBytes, 0,
         false},
        {"a million channels", 1000000 * CellBudget::channelBytes, 0, true},
        {"twenty thousand clocks", 20000 * CellBudget::objectBytes, 20000, true},
        {"a hundred thousand clocks", 100000 * CellBudget::objectBytes, 100000, false},
        {"bytes beyond any count", ~uint64_t(0), 0, false},
        {"clocks beyond any count", 0, ~uint64_t(0), false},
    };
    for (const Case& c : cases) {
        CellBudget budget(23 * gib);
        if (c.fits)
            EXPECT_NO_THROW(budget.reserve(c.bytes, c.clocks)) << c.what;
        else
            EXPECT_THROW(budget.reserve(c.bytes, c.clocks), std::bad_alloc) << c.what;
    }
}

// The cells of all declarations count together; a refusal counts nothing.
TEST(CellBudget, CountsEveryDeclarationTogether)
{
    CellBudget budget(1000000);
    budget.reserve(600000, 0);
    EXPECT_THROW(budget.reserve(500000, 0), std::bad_alloc);
    EXPECT_EQ(budget.getBytes(), 600000u);
    budget.reserve(300000, 0);
    // 200 clocks and the reference clock: 201^2 entries of 4 bytes, seven
    // times.
    EXPECT_THROW(budget.reserve(0, 200), std::bad_alloc);
    budget.reserve(0, 25);
    budget.reserve(0, 25);
    EXPECT_EQ(budget.getClocks(), 50u);
    EXPECT_EQ(budget.getBytes(), 900000u);
    // The zones grow with the square of all clocks together: 71^2 * 28
    // bytes do not fit in the 100000 left.
    EXPECT_THROW(budget.reserve(0, 20), std::bad_alloc);
    EXPECT_EQ(budget.getClocks(), 50u);
}

} // namespace
