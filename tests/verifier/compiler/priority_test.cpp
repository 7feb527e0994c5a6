// Channel priorities: declarations into the System's relation, the default
// entry, and the switch that demands one total order.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "compiler_fixture.h"
#include "verifier/system/channel.h"
#include "verifier/system/exceptions.h"

namespace {

using compiler_testing::CompiledModel;
using Pairs = std::vector<std::pair<int32_t, int32_t>>;

// Channels a, b, c, d[0], d[1] are numbers 1 to 5; 0 is the default entry.
std::string modelWith(const std::string& priorities)
{
    const bool systemLine = priorities.rfind("system", 0) == 0;
    return "chan a, b, c;\nchan d[2];\n" + (systemLine ? "" : priorities) +
           "\nprocess P() { state l; init l; }\nprocess Q() { state l; init l; }\n" +
           (systemLine ? priorities : "system P, Q;");
}

struct PriorityModel
{
    explicit PriorityModel(const std::string& declarations)
        : text(modelWith(declarations)), model(text.c_str())
    {
        // The variables the fixture laid out name channels 1 to 5; the
        // system's table must hold as many.
        for (const char* name : {"a", "b", "c", "d[0]", "d[1]"})
            model.system->getChannels().add(false, false, name);
    }

    // Every pair (high, low) of the closed relation.
    Pairs relation() const
    {
        Pairs pairs;
        const System& system = *model.system;
        for (int32_t a = 0; a < system.getChannelPriorityEntries(); ++a)
            for (int32_t b = 0; b < system.getChannelPriorityEntries(); ++b)
                if (system.hasChannelPriority(a, b))
                    pairs.emplace_back(a, b);
        return pairs;
    }

    std::string text;
    CompiledModel model;
};

struct RelationCase
{
    const char* name;
    const char* declarations;
    bool forced;
    Pairs relation;
};

class Relations : public ::testing::TestWithParam<RelationCase>
{
};

TEST_P(Relations, AreBuiltAndClosed)
{
    const RelationCase& c = GetParam();
    PriorityModel m(c.declarations);
    ASSERT_TRUE(m.model.model.hasPriorityDeclaration());
    m.model.compiler->compilePriorities(c.forced);
    EXPECT_TRUE(m.model.system->hasPriorities());
    EXPECT_EQ(m.model.system->getChannelPriorityEntries(), 6);
    EXPECT_EQ(m.relation(), c.relation);
}

INSTANTIATE_TEST_SUITE_P(
    ChannelPriorities, Relations,
    ::testing::Values(
        RelationCase{"OneStepUp", "chan priority a < b;", false, {{2, 1}}},
        RelationCase{"AGroupBelowAChannel", "chan priority a, b < c;", false, {{3, 1}, {3, 2}}},
        RelationCase{"AGroupAlone", "chan priority a, b;", false, {}},
        RelationCase{"AnArrayIsAGroup", "chan priority d < c;", false, {{3, 4}, {3, 5}}},
        RelationCase{"TwoDeclarationsCombined", "chan priority a < b;\nchan priority b < c;",
                     false, {{2, 1}, {3, 1}, {3, 2}}},
        // The channels nobody names (b, d[0], d[1]) take the default's place.
        RelationCase{"TheDefaultIsAnEntry", "chan priority a < default < c;", false,
                     {{0, 1}, {2, 1}, {3, 0}, {3, 1}, {3, 2}, {3, 4}, {3, 5}, {4, 1}, {5, 1}}},
        // Forced: the default goes below the first group, and with it c
        // and the array.
        RelationCase{"ForcedDefaultBelowTheFirstGroup", "chan priority a < b;", true,
                     {{1, 0}, {1, 3}, {1, 4}, {1, 5}, {2, 0}, {2, 1}, {2, 3}, {2, 4}, {2, 5}}},
        // Process priorities alone: no declaration gives a first group.
        RelationCase{"ProcessPrioritiesAlone", "system P < Q;", false, {}},
        RelationCase{"ForcedProcessPrioritiesAlone", "system P < Q;", true, {}}),
    [](const auto& info) { return std::string(info.param.name); });

struct FailureCase
{
    const char* name;
    const char* declarations;
    bool forced;
    const char* message;
};

class Failures : public ::testing::TestWithParam<FailureCase>
{
};

TEST_P(Failures, AreCompileErrorsOfNoParticularText)
{
    const FailureCase& c = GetParam();
    PriorityModel m(c.declarations);
    try {
        m.model.compiler->compilePriorities(c.forced);
        FAIL() << "no error";
    } catch (const CompileError& e) {
        EXPECT_STREQ(e.what(), c.message);
        EXPECT_EQ(e.getPosition().first, 0);
        EXPECT_EQ(e.getPosition().second, 2147483647);
    }
}

INSTANTIATE_TEST_SUITE_P(
    ChannelPriorities, Failures,
    ::testing::Values(
        // Closing the relation puts a above itself before the pair is seen.
        FailureCase{"BothWays", "chan priority a < b;\nchan priority b < a;", false,
                    "$Inconsistent_priorities_for_channels 1 $and 1"},
        FailureCase{"BothWaysThroughAThird", "chan priority a < b < c;\nchan priority c < a;",
                    false, "$Inconsistent_priorities_for_channels 1 $and 1"},
        FailureCase{"ForcedTwoDeclarations", "chan priority a < b;\nchan priority b < c;", true,
                    "$Priority_declaration_must_be_on_single_line"},
        // Only the head goes above the default, so b stays unrelated to the
        // channels below a.
        FailureCase{"ForcedButNotTotal", "chan priority a, b;", true, "Priority-order not total"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
