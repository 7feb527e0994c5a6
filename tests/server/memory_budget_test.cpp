/*
 * Hands server::memoryBudget a budget text together with a host of fixed size, then checks the
 * byte count it returns and the warning it writes. Each BudgetCase is one run of the single test.
 * A refused text has to give both the default budget and one warning line that quotes the text.
 */
#include "server/memory_budget.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "../case_name.h"

namespace {

struct BudgetCase
{
    const char* name;
    // Null means that no text was given and takes the default silently; an empty text is refused
    // with a warning.
    const char* text;
    uint64_t bytes;
    const char* warning; // what follows the quoted text, or null for no warning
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
    // A case that expects a warning needs a non-null text, because the text is joined into the
    // expected line here.
    if (c.warning)
        EXPECT_EQ(warnings.str(), std::string("KORVEN_MEMORY_BUDGET: \"") + c.text + "\" " +
                                      c.warning + "; the default budget applies.\n");
    else
        EXPECT_EQ(warnings.str(), "");
}

constexpr uint64_t MiB = uint64_t(1) << 20;
constexpr const char* notWhole = "is not a whole number of MiB";
constexpr const char* tooLarge = "is too large a number of MiB";

// The default of 12288 MiB is three quarters of the 16 GiB host, yet a given number may exceed the
// host: 1048576 MiB is 1 TiB. The largest accepted count is 2^44 - 1, whose bytes come to 2^64 -
// 2^20; one more would need 2^64 and no longer fits uint64_t. A text that is both too large and
// not all digits is reported as not whole.
INSTANTIATE_TEST_SUITE_P(
    Texts, MemoryBudgetVariable,
    ::testing::Values(BudgetCase{"unset", nullptr, 12288 * MiB, nullptr},
                      BudgetCase{"mebibytes", "64", 64 * MiB, nullptr},
                      BudgetCase{"none", "0", 0, nullptr},
                      BudgetCase{"large", "1048576", 1048576 * MiB, nullptr},
                      BudgetCase{"leadingZeros", "000000000000000000000064", 64 * MiB, nullptr},
                      BudgetCase{"mostBytesCanCount", "17592186044415", 17592186044415 * MiB,
                                 nullptr},
                      BudgetCase{"empty", "", 12288 * MiB, notWhole},
                      BudgetCase{"unit", "64M", 12288 * MiB, notWhole},
                      BudgetCase{"negative", "-5", 12288 * MiB, notWhole},
                      BudgetCase{"blank", " 64", 12288 * MiB, notWhole},
                      BudgetCase{"tooLargeThenNotADigit", "99999999999999999999x", 12288 * MiB,
                                 notWhole},
                      BudgetCase{"oneMiBPastBytes", "17592186044416", 12288 * MiB, tooLarge},
                      BudgetCase{"pastSixtyFourBits", "99999999999999999999", 12288 * MiB,
                                 tooLarge}),
    korven_test::namedBy<BudgetCase>(&BudgetCase::name));

} // namespace
