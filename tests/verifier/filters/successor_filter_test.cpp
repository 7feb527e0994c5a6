/*
 * Checks the stages that turn a state and a transition into the successor state. The tests put a
 * successor in, then look at the state's locations, clock zone and trace flag, and at whether it
 * was forwarded or went back to the pool. The order of work matters: the blocking variant applies
 * the successor's condition, guards cut the zone, processes move and updates run before the state
 * goes downstream. Until it is forwarded, a refused or raising successor returns its state to the
 * pool; afterwards the state belongs downstream.
 */
#include "verifier/filters/successor_filter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "network.h"
#include "verifier/checker/common/filter_configuration.h"
#include "verifier/system/constraint_expression.h"

namespace {

using testing_support::Network;
using testing_support::Recorder;

// x - 0 or 0 - x below a bound: clock guards on the fixture's clock.
ExpressionRef atMost(int32_t c) { return new SimpleConstraintExpr({1, 0, c * 2 + 1}); }
// A lower bound is written as 0 - x <= -c, in the same coding as above: atLeast(3) stores -5,
// atMost(3) stores 7.
ExpressionRef atLeast(int32_t c) { return new SimpleConstraintExpr({0, 1, -c * 2 + 1}); }

// Resets the clock x when run as an update.
class ResetClock : public TrivialExpression
{
public:
    void accept(ExpressionVisitor&) override {}
    int32_t evaluate(PublicState* state) override
    {
        // Index 1 is the clock that the guards above compare with index 0.
        state->updateValue(1, 0);
        return 1;
    }
};

// The first guard is constant true, so the clock guard alone decides whether the edge is enabled.
void setClockGuard(Network& net, const std::string& edge, const ExpressionRef& guard)
{
    net.edge(edge)->setGuard(new Constant(1), guard, "");
}

struct KeepCase
{
    const char* name;
    const char* process;  // one process; its edge "a" leads to L1
    // Cast to Reduction for the stage's setup; it may be a number without a named level, such as
    // 7.
    int32_t level;
    bool empty;           // the end-of-state marker instead of "a"
    // Trace flag expected on the state after the stage.
    int32_t keep;
};

class KeepFlag : public ::testing::TestWithParam<KeepCase>
{
};

TEST_P(KeepFlag, FollowsTheReductionLevel)
{
    const KeepCase& c = GetParam();
    Network net("", {c.process});
    Recorder recorder(net);
    // The level reaches the stage through the setup its factory is given.
    std::unique_ptr<SuccessorFilter> stage(dynamic_cast<SuccessorFilter*>(createSuccessorFilter(
        nullptr, "successor-filter", StageSetup{nullptr, nullptr, Reduction(c.level)})));
    stage->connect(&recorder);

    SymbolicState* state = net.state();
    // 7 is neither of the expected values, so a flag the stage failed to write would show.
    state->setTraceFlag(7);
    Edge* a[] = {net.edge("a"), nullptr};
    Successor s{PooledState(state), c.empty ? emptyTransition() : a, {}};
    EXPECT_TRUE(stage->put(&s));

    ASSERT_EQ(recorder.states, std::vector<SymbolicState*>{state});
    EXPECT_EQ(state->getTraceFlag(), c.keep);
    // The marker moves no process, so the state stays at location 0; edge a takes it to L1.
    EXPECT_EQ(state->getLocation(0), net.location(0, c.empty ? 0 : 1));
    SymbolicState::recycle(state);
}

// Level 0 keeps every state. Level 1 gives up a state at a committed location that is no loop
// entry. Level 2 keeps loop entries and the empty transition, and an unknown level behaves the
// same. Level 3 keeps loop entries but not the empty transition.
INSTANTIATE_TEST_SUITE_P(
    Levels, KeepFlag,
    ::testing::Values(KeepCase{"NoneKeepsAll", "a C1", 0, false, 1},
                      KeepCase{"ConservativeWithoutCommitted", "a", 1, false, 1},
                      KeepCase{"ConservativeCommittedNoLoopEntry", "a C1", 1, false, 0},
                      KeepCase{"ConservativeCommittedLoopEntry", "a C1 E1", 1, false, 1},
                      KeepCase{"AggressiveNoLoopEntry", "a", 2, false, 0},
                      KeepCase{"AggressiveLoopEntry", "a E1", 2, false, 1},
                      KeepCase{"UnknownLevelIsAggressive", "a", 7, false, 0},
                      KeepCase{"ExtremeKeepsLoopEntries", "a E1", 3, false, 1},
                      KeepCase{"ExtremeNoLoopEntry", "a", 3, false, 0},
                      KeepCase{"ExtremeCommittedNoLoopEntry", "a C1", 3, false, 0},
                      KeepCase{"EmptyTransitionConservative", "a C", 1, true, 1},
                      KeepCase{"EmptyTransitionAggressive", "a", 2, true, 1},
                      KeepCase{"EmptyTransitionExtreme", "a", 3, true, 0}),
    [](const ::testing::TestParamInfo<KeepCase>& info) { return std::string(info.param.name); });

// Two processes, so that one transition can take an edge from each. The guard on a asks for x >=
// 1, the one on c for x <= 3, and c then resets x. This lets a test tell the zone after the
// guards, 1 to 3, from the zone after the update, 0 to 0.
class SuccessorStage : public ::testing::Test
{
protected:
    SuccessorStage() : net("", {"a b", "c"}), recorder(net)
    {
        stage.connect(&recorder);
        setClockGuard(net, "a", atLeast(1));
        setClockGuard(net, "c", atMost(3));
        net.edge("c")->setAssignment(new ResetClock, "x = 0");
    }

    Network net;
    Recorder recorder;
    SuccessorFilter stage{Reduction::conservative};
};

TEST_F(SuccessorStage, AppliesGuardsMovesProcessesAndRunsUpdates)
{
    SymbolicState* state = net.state(0, 5);
    Edge* t[] = {net.edge("a"), net.edge("c"), nullptr};
    Successor s{PooledState(state), t, {}};
    EXPECT_TRUE(stage.put(&s));

    ASSERT_EQ(recorder.seen, std::vector<std::string>{"a c"});
    EXPECT_EQ(state->getLocation(0), net.location(0, 1));
    EXPECT_EQ(state->getLocation(1), net.location(1, 1));
    // Guards cut 1 <= x <= 3, the update then reset x.
    SymbolicState* expected = net.state(0, 0);
    EXPECT_EQ(Network::zone(state), Network::zone(expected));
    SymbolicState::recycle(expected);
    SymbolicState::recycle(state);
}

TEST_F(SuccessorStage, FalseSecondGuardDropsTheState)
{
    // The guard on a still holds for part of the zone, so the refusal comes from the second edge,
    // when the first guard has already been applied.
    net.edge("c")->setGuard(new Constant(1), new Constant(0), "");
    SymbolicState* state = net.state(0, 5);
    Edge* t[] = {net.edge("a"), net.edge("c"), nullptr};
    {
        // The successor is destroyed before the pool is checked, so the count holds whether the
        // stage or the successor gave the state back.
        Successor s{PooledState(state), t, {}};
        EXPECT_FALSE(stage.put(&s));
    }
    EXPECT_TRUE(recorder.seen.empty());
    EXPECT_EQ(net.pooled(state), 1);
}

TEST_F(SuccessorStage, RecordsTheGuardedSourceBeforeUpdates)
{
    SymbolicState* source = net.state();
    // The stage writes into this state, which stays the test's to recycle.
    stage.setRecordSource(source);
    SymbolicState* state = net.state(0, 5);
    Edge* t[] = {net.edge("a"), net.edge("c"), nullptr};
    Successor s{PooledState(state), t, {}};
    EXPECT_TRUE(stage.put(&s));

    EXPECT_EQ(source->getLocation(0), net.location(0, 0));
    EXPECT_EQ(source->getLocation(1), net.location(1, 0));
    // Recorded after both guards, hence 1 to 3, but before the moves and the reset: both processes
    // are still at location 0 and x is not yet 0.
    SymbolicState* expected = net.state(1, 3);
    EXPECT_EQ(Network::zone(source), Network::zone(expected));
    SymbolicState::recycle(expected);
    SymbolicState::recycle(source);
    SymbolicState::recycle(state);
}

TEST_F(SuccessorStage, NullIsAnsweredTrue)
{
    // A null is accepted but not forwarded, unlike in the lazy copy stage.
    EXPECT_TRUE(stage.put(nullptr));
    EXPECT_TRUE(recorder.seen.empty());
}

TEST_F(SuccessorStage, RaisingUpdateGivesTheStateBack)
{
    net.edge("c")->setAssignment(new testing_support::Raises, "x = 1/0");
    SymbolicState* state = net.state(0, 5);
    Edge* t[] = {net.edge("c"), nullptr};
    {
        Successor s{PooledState(state), t, {}};
        // The update runs before the state is forwarded, so the state is still owned on this side
        // when the exception passes.
        EXPECT_THROW(stage.put(&s), CannotEvaluateExpression);
    }
    EXPECT_EQ(net.pooled(state), 1);
}

TEST_F(SuccessorStage, DownstreamExceptionLeavesTheStateDownstream)
{
    // The recorder raises on the first successor it gets, after the state has been handed to it.
    // Returning the state to the pool here as well would give it back twice, so the count must be
    // 0 until the test recycles it.
    recorder.raiseAt = 1;
    SymbolicState* state = net.state(0, 5);
    Edge* t[] = {net.edge("b"), nullptr};
    Successor s{PooledState(state), t, {}};
    EXPECT_THROW(stage.put(&s), std::runtime_error);
    EXPECT_EQ(net.pooled(state), 0);
    SymbolicState::recycle(state);
}

struct BlockingCase
{
    const char* name;
    int32_t condition; // 0: none, 1: x >= 3, 2: constant false
    bool passes;
    // Not read when passes is false.
    int32_t lo;        // the successor's zone from lo to 5
};

class Blocking : public ::testing::TestWithParam<BlockingCase>
{
};

TEST_P(Blocking, EvaluatesTheConditionFirst)
{
    const BlockingCase& c = GetParam();
    Network net("", {"b"});
    Recorder recorder(net);
    std::unique_ptr<SuccessorFilter> stage(dynamic_cast<SuccessorFilter*>(
        createBlockingSuccessorFilter(
            nullptr, "successor-filter-liveness", StageSetup{nullptr, nullptr, Reduction::none})));
    stage->connect(&recorder);
    SymbolicState* state = net.state(0, 5);
    Edge* t[] = {net.edge("b"), nullptr};
    // An empty reference stands for no condition and leaves the zone at 0 to 5. x >= 3 cuts it to
    // 3 to 5, and the constant false makes the stage refuse the successor.
    ExpressionRef condition = c.condition == 1   ? atLeast(3)
                              : c.condition == 2 ? ExpressionRef(new Constant(0))
                                                 : ExpressionRef();
    bool passed = false;
    {
        Successor s{PooledState(state), t, condition};
        passed = stage->put(&s);
    }
    EXPECT_EQ(passed, c.passes);
    if (c.passes) {
        SymbolicState* expected = net.state(c.lo, 5);
        EXPECT_EQ(Network::zone(state), Network::zone(expected));
        SymbolicState::recycle(expected);
        SymbolicState::recycle(state);
    } else {
        EXPECT_TRUE(recorder.seen.empty());
        EXPECT_EQ(net.pooled(state), 1);
    }
    // A null is answered true even after a refused successor.
    EXPECT_TRUE(stage->put(nullptr));
}

INSTANTIATE_TEST_SUITE_P(Conditions, Blocking,
                         ::testing::Values(BlockingCase{"None", 0, true, 0},
                                           BlockingCase{"ClockCondition", 1, true, 3},
                                           BlockingCase{"FalseCondition", 2, false, 0}),
                         [](const ::testing::TestParamInfo<BlockingCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(FilterByTransition, LetsOnlyItsTransitionThrough)
{
    Network net("", {"a b"});
    Recorder recorder(net);
    Edge* a[] = {net.edge("a"), nullptr};
    Edge* b[] = {net.edge("b"), nullptr};
    FilterSuccessorByTransition stage;
    stage.connect(&recorder);

    SymbolicState* state = net.state();
    // From the start only the empty transition passes.
    Successor marker{PooledState::lend(state), emptyTransition(), {}};
    // The state is lent here because the next successor takes it over.
    EXPECT_TRUE(stage.put(&marker));

    stage.setTransition(net.system->internTransition(a));
    {
        Successor other{PooledState(state), b, {}};
        // A refused successor is answered false and its state goes back to the pool.
        EXPECT_FALSE(stage.put(&other));
    }
    EXPECT_EQ(net.pooled(state), 1);

    SymbolicState* next = net.state();
    // A second array with the same edge: the match must depend on the edges, not on the address of
    // the caller's array.
    Edge* aCopy[] = {net.edge("a"), nullptr};
    Successor match{PooledState(next), aCopy, {}};
    EXPECT_TRUE(stage.put(&match));
    // This stage answers false to a null, where the successor stage answers true, and does not
    // forward it. The recorder writes the empty transition as a dot.
    EXPECT_FALSE(stage.put(nullptr));
    EXPECT_EQ(recorder.seen, (std::vector<std::string>{".", "a"}));
    SymbolicState::recycle(next);
}

} // namespace
