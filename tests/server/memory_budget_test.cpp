#include "server/memory_budget.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "../case_name.h"

namespace {

struct BudgetCase
{
    const char* name;
    const char* text;
    uint64_t bytes;
    bool warned;
};

class MemoryBudgetVariable : public ::testing::TestWithParam<BudgetCase>
{
};

TEST_P(MemoryBudgetVariable, GivesMiBOrTheDefaultShare)
{
    const BudgetCase& c = GetParam();
    base::HostMemoryInfo host;
    host.totalPhysical = 16u << 20; // KiB: 16 GiB
    std::ostringstream warnings;
    EXPECT_EQ(server::memoryBudget(c.text, host, warnings).bytes, c.bytes);
    if (c.warned)
        EXPECT_EQ(warnings.str(),
                  std::string("KORVEN_MEMORY_BUDGET: \"") + c.text +
                      "\" is not a whole number of MiB; the default budget applies.\n");
    else
        EXPECT_EQ(warnings.str(), "");
}

constexpr uint64_t MiB = uint64_t(1) << 20;

INSTANTIATE_TEST_SUITE_P(
    Texts, MemoryBudgetVariable,
    ::testing::Values(BudgetCase{"unset", nullptr, 12288 * MiB, false},
                      BudgetCase{"mebibytes", "64", 64 * MiB, false},
                      BudgetCase{"none", "0", 0, false},
                      BudgetCase{"large", "1048576", 1048576 * MiB, false},
                      BudgetCase{"empty", "", 12288 * MiB, true},
                      BudgetCase{"unit", "64M", 12288 * MiB, true},
                      BudgetCase{"negative", "-5", 12288 * MiB, true},
                      BudgetCase{"blank", " 64", 12288 * MiB, true},
                      BudgetCase{"pastSixtyFourBits", "99999999999999999999", 12288 * MiB, true}),
    korven_test::namedBy<BudgetCase>(&BudgetCase::name));

} // namespace
