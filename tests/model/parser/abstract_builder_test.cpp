/*
 * Checks how AbstractBuilder behaves when a derived class adds little more than the required
 * overrides. BareBuilder collects reported errors and warnings in two vectors and opens the token
 * range to the tests. A table of DefaultCase entries drives one parameterised test, which makes a
 * single call on a new builder and compares the text of the exception. The plain tests cover the
 * starting state, the formatting of reports and the two ways to construct a TypeException.
 */
#include "model/parser/builder.h"
#include "tests/case_name.h"

#include <gtest/gtest.h>

#include <boost/format.hpp>

#include <functional>
#include <string>
#include <vector>

using namespace ZEPH;

namespace
{
    // Implements only what the default builder leaves open.
    class BareBuilder : public AbstractBuilder
    {
    public:
        // Messages are kept in the order they arrive, apart from the warnings, so a test can
        // compare the whole vector.
        std::vector<std::string> errors;
        std::vector<std::string> warnings;

        void addPosition(uint32_t, uint32_t, uint32_t, std::string) override {}
        void handleError(std::string message) override { errors.push_back(message); }
        void handleWarning(std::string message) override { warnings.push_back(message); }
        // Overriding one overload hides the base class's others of the same name. The using
        // declarations below bring them back; without them the table's calls
        // exprProbaQuantitative(0, PATH_BOX) and exprSimulate(1, 0, 1) would not compile, as they
        // pass fewer arguments than these overrides take.
        void exprProbaQuantitative(int32_t, node_kind_t, bool) override {}
        void exprSimulate(int32_t, int32_t, uint32_t, bool, int32_t) override {}
        using AbstractBuilder::exprProbaQuantitative;
        using AbstractBuilder::exprSimulate;

        int32_t rangeStart() const { return start; }
        int32_t rangeEnd() const { return end; }
    };

    struct DefaultCase
    {
        // Appears in failure texts and is handed to namedBy for the test's name. Names within a
        // suite must differ, hence "exprMitlUntil" and "exprMitlUntil bounded" for two overloads.
        const char* operation;
        std::function<void(BareBuilder&)> call;
        // The full expected text, which need not name the called operation: blockBegin expects
        // "procBegin is not supported", and exprSync expects just "exprSync".
        const char* message;
    };

    // Empty because it only ties the suite to its parameter type; each test makes its own builder.
    class DefaultMessageTest : public ::testing::TestWithParam<DefaultCase>
    {
    };

    TEST_P(DefaultMessageTest, refusesWithItsMessage)
    {
        const DefaultCase& c = GetParam();
        BareBuilder builder;
        try
        {
            c.call(builder);
            // Reached only if the call returns normally. FAIL then leaves the test, so the check
            // after the catch is skipped. An exception of an unrelated type is not caught here,
            // and GoogleTest reports it as a failure.
            FAIL() << c.operation << " did not refuse";
        }
        catch (const NotSupportedException& e)
        {
            EXPECT_STREQ(e.what(), c.message) << c.operation;
        }
        // A refusal travels by exception alone; it must not be reported through handleError as
        // well.
        EXPECT_TRUE(builder.errors.empty());
    }

    // The ordinary form, and every operation whose message differs from it.
    INSTANTIATE_TEST_SUITE_P(
        Defaults, DefaultMessageTest,
        ::testing::Values(
            DefaultCase{"typeDuplicate", [](BareBuilder& b) { b.typeDuplicate(); },
                        "typeDuplicate is not supported"},
            DefaultCase{"declVar", [](BareBuilder& b) { b.declVar("x", false); },
                        "declVar is not supported"},
            DefaultCase{"procBegin", [](BareBuilder& b) { b.procBegin("P", true, "", ""); },
                        "procBegin is not supported"},
            DefaultCase{"exprCallBegin", [](BareBuilder& b) { b.exprCallBegin(); },
                        "exprCallBegin is not supported"},
            DefaultCase{"breakStatement", [](BareBuilder& b) { b.breakStatement(); },
                        "breakStatement is not supported"},
            DefaultCase{"defaultEnd", [](BareBuilder& b) { b.defaultEnd(); },
                        "defaultEnd is not supported"},
            DefaultCase{"scenario", [](BareBuilder& b) { b.scenario("s"); },
                        "scenario is not supported"},
            DefaultCase{"parse", [](BareBuilder& b) { b.parse("x"); }, "parse is not supported"},
            DefaultCase{"blockBegin", [](BareBuilder& b) { b.blockBegin(); },
                        "procBegin is not supported"},
            DefaultCase{"blockEnd", [](BareBuilder& b) { b.blockEnd(); },
                        "procEnd is not supported"},
            DefaultCase{"procMessage label", [](BareBuilder& b) { b.procMessage(0); },
                        "procMessage is not supported"},
            DefaultCase{"procCondition label", [](BareBuilder& b) { b.procCondition(); },
                        "procCondition is not supported"},
            DefaultCase{"procLscUpdate label", [](BareBuilder& b) { b.procLscUpdate(); },
                        "procLscUpdate is not supported"},
            DefaultCase{"exprMitlUntil", [](BareBuilder& b) { b.exprMitlUntil(); },
                        "exprMitlUntil is not supported"},
            DefaultCase{"exprMitlUntil bounded", [](BareBuilder& b) { b.exprMitlUntil(0, 1); },
                        "exprMitlUntil is not supported"},
            DefaultCase{"own exprProbaQuantitative",
                        [](BareBuilder& b) { b.exprProbaQuantitative(0, PATH_BOX); },
                        "exprProbaQuantitative is not supported"},
            DefaultCase{"own exprSimulate", [](BareBuilder& b) { b.exprSimulate(1, 0, 1); },
                        "exprSimulate is not supported"},
            DefaultCase{"exprSync", [](BareBuilder& b) { b.exprSync(0); }, "exprSync"},
            DefaultCase{"declIO", [](BareBuilder& b) { b.declIO("P", 0, 0); }, "declIO"},
            DefaultCase{"property", [](BareBuilder& b) { b.property(); }, "property"},
            DefaultCase{"beforeUpdate", [](BareBuilder& b) { b.beforeUpdate(); }, "beforeUpdate"},
            DefaultCase{"afterUpdate", [](BareBuilder& b) { b.afterUpdate(); }, "afterUpdate"},
            DefaultCase{"beginChanPriority", [](BareBuilder& b) { b.beginChanPriority(); },
                        "beginChanPriority"},
            DefaultCase{"addChanPriority", [](BareBuilder& b) { b.addChanPriority(','); },
                        "addChanPriority"},
            DefaultCase{"defaultChanPriority", [](BareBuilder& b) { b.defaultChanPriority(); },
                        "defaultChanPriority"},
            DefaultCase{"incProcPriority", [](BareBuilder& b) { b.incProcPriority(); },
                        "incProcPriority"},
            DefaultCase{"procPriority", [](BareBuilder& b) { b.procPriority("P"); },
                        "procPriority"}),
        korven_test::namedBy(&DefaultCase::operation));

    TEST(AbstractBuilder, freshBuilderHasNoPositionAndKnowsNoTypes)
    {
        BareBuilder builder;
        EXPECT_EQ(builder.rangeStart(), 0);
        // 2147483647 is the largest int32_t, so the range before any setTokenRange call runs from
        // 0 to that limit.
        EXPECT_EQ(builder.rangeEnd(), 2147483647);
        EXPECT_TRUE(builder.chartNames.empty());
        EXPECT_FALSE(builder.isTypeName("int"));
        // No expectation is needed: unlike the operations in the table, endOfModel must return
        // without throwing, and an exception would fail the test.
        builder.endOfModel();
        builder.setTokenRange(3, 9);
        EXPECT_EQ(builder.rangeStart(), 3);
        EXPECT_EQ(builder.rangeEnd(), 9);
    }

    TEST(AbstractBuilder, reportsAreCutAndFormatted)
    {
        BareBuilder builder;
        builder.reportError("%s $has_no_member_named %s", "r", "f");
        builder.reportWarning("%d", 42);
        // The 300 characters must arrive as 255, which pins the longest report. The temporary
        // string lives until the end of this statement, so the pointer stays valid during the
        // call.
        builder.reportError("%s", std::string(300, 'e').c_str());
        // Two errors in call order also show that the warning made between them went only to its
        // own list. The $ in the first text passes through unchanged, while each %s is replaced.
        EXPECT_EQ(builder.errors,
                  (std::vector<std::string>{"r $has_no_member_named f", std::string(255, 'e')}));
        EXPECT_EQ(builder.warnings, std::vector<std::string>{"42"});
    }

    TEST(AbstractBuilder, typeExceptionTakesAFilledFormat)
    {
        // The placeholder %1% is filled before the exception is built; by default boost::format
        // throws when it is turned into text with an argument still missing.
        TypeException fromFormat(boost::format("$Duplicate_definition_of %1%") % "x");
        EXPECT_STREQ(fromFormat.what(), "$Duplicate_definition_of x");
        TypeException fromText(std::string("$Overflow"));
        EXPECT_STREQ(fromText.what(), "$Overflow");
    }
}
