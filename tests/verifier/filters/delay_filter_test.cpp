/*
 * Checks how a delay stage widens a successor's clock zone and when it drops the successor. Each
 * run builds a small network, connects a recorder behind the stage and pushes in one state whose
 * clock x lies between 0 and 2. A state that passes must reach the recorder with the expected
 * zone; one that is dropped must be back in the pool once its successor object is gone.
 */
#include "verifier/filters/delay_filter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "network.h"
#include "verifier/checker/common/filter_configuration.h"
#include "verifier/system/constraint_expression.h"

namespace {

using testing_support::Network;
using testing_support::Recorder;

struct DelayCase
{
    const char* name;
    const char* channels;
    std::vector<std::string> processes;
    const char* invariant; // of P0's L0: "" none, "x<=4", "false"
    // True hands the stage an all-zero mask, so neither the committed location nor the false
    // invariant of process a counts and x grows without bound.
    bool maskNothing;
    bool passes;
    int32_t hi;            // the successor's zone 0 <= x <= hi, -1 unbounded
};

class Delay : public ::testing::TestWithParam<DelayCase>
{
};

TEST_P(Delay, LetsTimePassWhereAllowedThenAppliesInvariants)
{
    const DelayCase& c = GetParam();
    Network net(c.channels, c.processes);
    const std::string invariant = c.invariant;
    if (invariant == "x<=4")
        net.location(0, 0)->setInvariant(new SimpleConstraintExpr({1, 0, 4 * 2 + 1}), invariant);
    else if (invariant == "false")
        net.location(0, 0)->setInvariant(new Constant(0), invariant);
    Recorder recorder(net);
    DelayFilter stage;
    stage.connect(&recorder);
    const std::vector<char> nothing(net.processes(), 0);
    if (c.maskNothing)
        stage.setActiveProcesses(nothing.data());

    SymbolicState* state = net.state(0, 2);
    bool passed = false;
    {
        // The block ends the successor's life before the checks below, so a state nobody kept is
        // already back in the pool when it is counted.
        Successor s{PooledState(state), emptyTransition(), {}};
        passed = stage.put(&s);
    }
    EXPECT_EQ(passed, c.passes);
    if (c.passes) {
        ASSERT_EQ(recorder.states, std::vector<SymbolicState*>{state});
        SymbolicState* expected = net.state(0, c.hi);
        EXPECT_EQ(Network::zone(state), Network::zone(expected));
        SymbolicState::recycle(expected);
        SymbolicState::recycle(state);
    } else {
        EXPECT_TRUE(recorder.seen.empty());
        EXPECT_EQ(net.pooled(state), 1);
    }
}

// Without a delay the upper bound stays 2, and x<=4 cuts nothing from it. With a delay it goes
// from 2 to unbounded, and the invariant brings it back to 4.
INSTANTIATE_TEST_SUITE_P(
    Successors, Delay,
    ::testing::Values(
        DelayCase{"Delays", "", {"a"}, "", false, true, -1},
        DelayCase{"InvariantBoundsTheDelay", "", {"a"}, "x<=4", false, true, 4},
        DelayCase{"CommittedKeepsBounds", "", {"a C"}, "", false, true, 2},
        DelayCase{"UrgentKeepsBounds", "", {"a", "b U"}, "", false, true, 2},
        DelayCase{"CommittedStillAppliesInvariants", "", {"a C"}, "x<=4", false, true, 2},
        DelayCase{"UrgentHandshakeStopsDelay", "+u", {"s!1", "r?1"}, "", false, true, 2},
        DelayCase{"UrgentChannelWithoutPartner", "+u", {"s!1", "x"}, "", false, true, -1},
        DelayCase{"MaskOfNothingDelaysWithoutInvariants", "", {"a C"}, "false", true, true, -1},
        DelayCase{"FalseInvariantDropsTheState", "", {"a"}, "false", false, false, 0},
        DelayCase{"FalseInvariantInCommittedDrops", "", {"a C"}, "false", false, false, 0}),
    [](const ::testing::TestParamInfo<DelayCase>& info) { return std::string(info.param.name); });

TEST(DelayStage, RaisingInvariantGivesTheStateBack)
{
    Network net("", {"a"});
    net.location(0, 0)->setInvariant(new testing_support::Raises, "1/0");
    Recorder recorder(net);
    DelayFilter stage;
    stage.connect(&recorder);
    SymbolicState* state = net.state(0, 2);
    {
        // put() throws while the successor still owns the state; leaving the block must return it
        // exactly once.
        Successor s{PooledState(state), emptyTransition(), {}};
        EXPECT_THROW(stage.put(&s), CannotEvaluateExpression);
    }
    EXPECT_EQ(net.pooled(state), 1);
}

} // namespace
