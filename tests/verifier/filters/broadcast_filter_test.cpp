/*
 * Feeds transitions over a channel to the broadcast stage and checks how it splits the zone by the
 * receivers' guards. Network builds the model and supplies pooled states, the stage buffers what
 * it is given, and Recorder, connected downstream, keeps the successors handed on. Nothing is
 * expected downstream until a null or a marker with an empty transition flushes the buffer. The
 * parameterised test covers the splitting itself; the fixture tests cover who owns a state when a
 * put is refused, throws or is followed by a restart.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "network.h"
#include "verifier/checker/common/filter_configuration.h"
#include "verifier/filters/successor_filter.h"
#include "verifier/system/constraint_expression.h"

namespace {

using testing_support::Network;
using testing_support::Recorder;

// The bound is written raw as twice the value plus one for a non-strict comparison: c = 3 gives
// -5, read as 0 - x <= -3, that is x >= 3.
ExpressionRef atLeast(int32_t c) { return new SimpleConstraintExpr({0, 1, -c * 2 + 1}); }

// The expected lists run in parallel: entry k of seen, zones and conditions describes the k-th
// successor handed on, so order counts as well as content.
struct BroadcastCase
{
    const char* name;
    const char* channels;
    std::vector<std::string> processes;
    // Clock guards x >= value by edge name.
    std::vector<std::pair<std::string, int32_t>> guards;
    // Each put's transition, as edge names.
    std::vector<std::vector<std::string>> transitions;
    // Per successor: its edges, its zone as text and, when it carries a
    // condition, the zone the condition leaves of 0 <= x <= 5 ("" for none).
    std::vector<std::string> seen;
    std::vector<std::string> zones;
    std::vector<std::string> conditions;
};

class Broadcast : public ::testing::TestWithParam<BroadcastCase>
{
};

TEST_P(Broadcast, SplitsTheZoneByReceiverGuards)
{
    const BroadcastCase& c = GetParam();
    Network net(c.channels, c.processes);
    // The integer half of the guard is constantly true, so only the clock bound can decide whether
    // a receiver takes part.
    for (const auto& [edge, bound] : c.guards)
        net.edge(edge)->setGuard(new Constant(1), atLeast(bound), "");
    Recorder recorder(net);
    std::vector<std::string> conditions;
    // Runs while the stage is handing a successor on, and adds an entry even without a condition
    // to keep the list aligned with seen.
    recorder.onPut = [&](Successor* s) {
        if (!s->condition) {
            conditions.push_back("");
            return;
        }
        // A fresh state is used because the successor's own zone is already cut. In the committed
        // receiver case that zone is x>=3, x<4, while the condition alone leaves x<4.
        SymbolicState* probe = net.state(0, 5);
        s->condition->evaluate(probe);
        conditions.push_back(Network::zone(probe));
        SymbolicState::recycle(probe);
    };
    const StageSetup setup{net.system.get(), nullptr, Reduction::conservative};
    std::unique_ptr<SuccessorFilter> stage(dynamic_cast<SuccessorFilter*>(
        createSuccessorFilterBroadcast(nullptr, "successor-filter", setup)));
    stage->connect(&recorder);
    stage->start();

    // The edge array is null-terminated and dies after each pass, before the flush, so the stage
    // cannot rely on the pointer it was given.
    for (const std::vector<std::string>& names : c.transitions) {
        std::vector<Edge*> t;
        for (const std::string& name : names)
            t.push_back(net.edge(name));
        t.push_back(nullptr);
        Successor s{PooledState(net.state(0, 5)), t.data(), {}};
        stage->put(&s);
    }
    // The marker ends the batch and triggers the flush, so the recorder may only be compared after
    // this put.
    Successor marker{PooledState(net.state()), emptyTransition(), {}};
    EXPECT_FALSE(stage->put(&marker));
    EXPECT_TRUE(marker.state.owns()); // the marker's state is not the stage's

    EXPECT_EQ(recorder.seen, c.seen);
    std::vector<std::string> zones;
    for (SymbolicState* s : recorder.states)
        zones.push_back(Network::zone(s));
    EXPECT_EQ(zones, c.zones);
    EXPECT_EQ(conditions, c.conditions);
    // States handed on belong to the recorder: none may be back in the pool yet, and the test must
    // recycle them itself.
    for (SymbolicState* s : recorder.states) {
        EXPECT_EQ(net.pooled(s), 0);
        SymbolicState::recycle(s);
    }
}

// Zone texts as the zone printer writes them.
const std::string all = "x<=5";
const std::string below3 = "x<3";
const std::string from3 = "x>=3, x<=5";
const std::string from4 = "x>=4, x<=5";

// In the first case r needs x >= 3, so 0 <= x <= 5 gives s alone on x<3, with a condition saying
// so, and s with r on x>=3. A guard of x >= 0 leaves nothing for s alone, hence one successor.
// With r1 at 3 and r2 at 4, s alone would arise as x<3 and as x<4; a single one remains, with zone
// x<3 and condition x<4.
INSTANTIATE_TEST_SUITE_P(
    Models, Broadcast,
    ::testing::Values(
        BroadcastCase{"ReceiverGuardSplitsTheZone", "*b", {"s!1", "r?1"}, {{"r", 3}},
                      {{"s", "r"}}, {"s", "s r"}, {below3, from3}, {below3, ""}},
        BroadcastCase{"GuardHoldingEverywhereKeepsOneSuccessor", "*b", {"s!1", "r?1"},
                      {{"r", 0}}, {{"s", "r"}}, {"s r"}, {all}, {""}},
        BroadcastCase{"EmitterAlone", "*b", {"s!1", "r?1"}, {{"r", 3}}, {{"s"}}, {"s"}, {all},
                      {""}},
        BroadcastCase{"NotABroadcastIsOrdinary", "c", {"s!1", "r?1"}, {{"r", 3}},
                      {{"s", "r"}}, {"s r"}, {from3}, {""}},
        BroadcastCase{"ProcessLeftOutOnceWhereNoEdgeHolds", "*b", {"s!1", "r1?1 r2?1"},
                      {{"r1", 3}, {"r2", 4}}, {{"s", "r1"}, {"s", "r2"}},
                      // The survivor is the second transition's, with its
                      // condition, cut to where r1's guard fails too.
                      {"s r1", "s", "s r2"}, {from3, below3, from4}, {"", "x<4", ""}},
        // From a committed state an emitter that is not committed needs a
        // committed receiver; one that is committed may go alone.
        BroadcastCase{"CommittedStateNeedsACommittedReceiver", "*b", {"s!1", "r?1 C", "q?1"},
                      {{"r", 3}, {"q", 4}}, {{"s", "r", "q"}}, {"s r", "s r q"},
                      {"x>=3, x<4", from4}, {"x<4", ""}},
        BroadcastCase{"CommittedEmitterGoesAlone", "*b", {"s!1 C", "r?1 C"}, {{"r", 3}},
                      {{"s", "r"}}, {"s", "s r"}, {below3, from3}, {below3, ""}},
        // Two emitters on one channel do not cover each other's receivers.
        BroadcastCase{"EmittersResolvedApart", "*b", {"a!1", "e!1", "r?1"}, {{"r", 3}},
                      {{"a", "r"}, {"e", "r"}}, {"a", "a r", "e", "e r"},
                      {below3, from3, below3, from3}, {below3, "", below3, ""}}),
    [](const ::testing::TestParamInfo<BroadcastCase>& info) {
        // The name becomes part of the test's name, so it must be unique and made of letters,
        // digits or underscores.
        return std::string(info.param.name);
    });

// Holds the stage by its concrete type so that a test can put, flush and restart it step by step.
// Edge r needs x >= 3, and a transition through e makes put throw CannotEvaluateExpression.
class BroadcastStage : public ::testing::Test
{
protected:
    BroadcastStage()
        : net("*b", {"a!1", "e!1~", "r?1"}), recorder(net),
          stage(*net.system, Reduction::conservative)
    {
        net.edge("r")->setGuard(new Constant(1), atLeast(3), "");
        stage.connect(&recorder);
        stage.start();
    }

    // The local successor owns the state until the stage takes it, so a state that is not taken
    // returns to the pool when this helper returns or throws.
    bool put(SymbolicState* state, const std::vector<std::string>& names)
    {
        std::vector<Edge*> t;
        for (const std::string& name : names)
            t.push_back(net.edge(name));
        t.push_back(nullptr);
        Successor s{PooledState(state), t.data(), {}};
        return stage.put(&s);
    }

    // Declaration order matters: the recorder and the stage are built from the network, so it must
    // come first and be destroyed last.
    Network net;
    Recorder recorder;
    SuccessorFilterBroadcast stage;
};

TEST_F(BroadcastStage, NullOrMarkerWithNothingBufferedAnswersFalse)
{
    EXPECT_FALSE(stage.put(nullptr));
    SymbolicState* state = net.state();
    Successor marker{PooledState(state), emptyTransition(), {}};
    EXPECT_FALSE(stage.put(&marker));
    EXPECT_TRUE(recorder.seen.empty());
    EXPECT_TRUE(marker.state.owns());
}

TEST_F(BroadcastStage, NullFlushesTheBuffer)
{
    // True means the state was taken into the buffer, not that anything went downstream, as the
    // still empty recorder shows.
    EXPECT_TRUE(put(net.state(0, 5), {"a", "r"}));
    EXPECT_TRUE(recorder.seen.empty());
    EXPECT_FALSE(stage.put(nullptr));
    EXPECT_EQ(recorder.seen, (std::vector<std::string>{"a", "a r"}));
    for (SymbolicState* s : recorder.states)
        SymbolicState::recycle(s);
}

TEST_F(BroadcastStage, FalseConditionDropsTheState)
{
    SymbolicState* state = net.state(0, 5);
    // The inner scope ends the successor's life before the pool is checked, so the state must be
    // back whether the stage or the successor released it.
    Edge* t[] = {net.edge("a"), net.edge("r"), nullptr};
    {
        Successor s{PooledState(state), t, new Constant(0)};
        EXPECT_FALSE(stage.put(&s));
    }
    EXPECT_EQ(net.pooled(state), 1);
}

// The failing put must release the state buffered earlier as well as its own, and the later flush
// must find nothing left.
TEST_F(BroadcastStage, ExceptionDropsTheBufferedStates)
{
    SymbolicState* first = net.state(0, 5);
    SymbolicState* second = net.state(0, 5);
    EXPECT_TRUE(put(first, {"a", "r"}));
    EXPECT_THROW(put(second, {"e", "r"}), CannotEvaluateExpression);
    EXPECT_EQ(net.pooled(first), 1);
    EXPECT_EQ(net.pooled(second), 1);
    EXPECT_FALSE(stage.put(nullptr));
    EXPECT_TRUE(recorder.seen.empty());
}

TEST_F(BroadcastStage, StartDropsTheBufferedStates)
{
    SymbolicState* first = net.state(0, 5);
    EXPECT_TRUE(put(first, {"a", "r"}));
    // A restart discards the buffer without handing it on: the state returns to the pool at once
    // and the next flush yields nothing.
    stage.start();
    EXPECT_EQ(net.pooled(first), 1);
    EXPECT_FALSE(stage.put(nullptr));
    EXPECT_TRUE(recorder.seen.empty());
}

TEST_F(BroadcastStage, DownstreamExceptionInFlushLeavesNoStateBehind)
{
    SymbolicState* first = net.state(0, 5);
    EXPECT_TRUE(put(first, {"a", "r"}));
    // The recorder throws on the first successor, having already kept its state, while the second
    // of the two is still to come.
    recorder.raiseAt = 1;
    EXPECT_THROW(stage.put(nullptr), std::runtime_error);
    // The copy that raised is the recorder's; the source, not yet handed on,
    // went back to the pool.
    ASSERT_EQ(recorder.states.size(), 1u);
    // The first piece travels in a copy because the source zone is still needed for the remaining
    // piece.
    EXPECT_NE(recorder.states[0], first);
    EXPECT_EQ(net.pooled(first), 1);
    EXPECT_EQ(net.pooled(recorder.states[0]), 0);
    SymbolicState::recycle(recorder.states[0]);
    // The buffer must be empty after the throw, or this flush would hand on a state already
    // released.
    EXPECT_FALSE(stage.put(nullptr));
}

} // namespace
