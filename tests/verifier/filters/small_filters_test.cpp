/*
 * Runs pipeline stages on hand-made successors and checks what comes out at the far end and where
 * the states end up. A test builds a small Network, connects one stage or a short chain to a
 * recorder, puts successors in and compares the recorded transitions, state pointers or clock
 * zones. Ownership is part of what is checked: PooledState(state) hands the state over with the
 * successor, while PooledState::lend leaves it with the caller. For the copying stages a successor
 * with the empty transition marks the end of one state's successors and hands over the state that
 * the earlier ones were lent.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "network.h"
#include "verifier/checker/common/filter_configuration.h"
#include "verifier/filters/delay_filter.h"
#include "verifier/filters/lazy_copy_filter.h"
#include "verifier/filters/query_filter.h"
#include "verifier/filters/successor_filter.h"
#include "verifier/filters/transition_filter.h"
#include "verifier/system/constraint_expression.h"

namespace {

// For the stages that explore no system.
const StageSetup noSetup{nullptr, nullptr, Reduction::none};

using testing_support::Network;
using testing_support::Recorder;

// One process with three edges. The network is declared before the recorder because the recorder
// is constructed from it.
class LazyCopy : public ::testing::Test
{
protected:
    LazyCopy() : net("", {"t1 t2 t3"}), recorder(net) {}

    // Lends the state, so that several successors can share it until the marker hands it over.
    // Each call overwrites buffer, so a stage that holds a successor over to the next call cannot
    // rely on the caller's array for its edges. The condition is there to show whether the stage
    // forwards it.
    Successor of(SymbolicState* state, const char* edge)
    {
        buffer = {net.edge(edge), nullptr};
        return Successor{PooledState::lend(state), buffer.data(), new Constant(1)};
    }

    Network net;
    Recorder recorder;
    std::vector<Edge*> buffer;
};

TEST_F(LazyCopy, EachSuccessorLeavesWhenTheNextArrives)
{
    LazyCopyFilter stage;
    stage.connect(&recorder);
    SymbolicState* source = net.state();

    Successor s1 = of(source, "t1");
    EXPECT_TRUE(stage.put(&s1));
    EXPECT_TRUE(recorder.seen.empty());
    Successor s2 = of(source, "t2");
    EXPECT_TRUE(stage.put(&s2));
    EXPECT_EQ(recorder.seen, std::vector<std::string>{"t1"});
    recorder.answer = false; // a false answer does not reach the producer
    Successor s3 = of(source, "t3");
    EXPECT_TRUE(stage.put(&s3));
    // The marker owns the source. Its arrival releases t3, which is still held, and then a null is
    // passed on to end the expansion.
    Successor marker{PooledState(source), emptyTransition(), {}};
    EXPECT_TRUE(stage.put(&marker));

    EXPECT_EQ(recorder.seen, (std::vector<std::string>{"t1", "t2", "t3", "null"}));
    ASSERT_EQ(recorder.states.size(), 4u);
    // t1 and t2 leave while the source is still needed, so they travel with copies. Nothing needs
    // the source after t3, so the last successor gets the state itself.
    EXPECT_NE(recorder.states[0], source);
    EXPECT_NE(recorder.states[1], source);
    EXPECT_NE(recorder.states[0], recorder.states[1]);
    EXPECT_EQ(recorder.states[2], source);
    // All three successors went in with a condition, so a count of 0 means the stage dropped it.
    EXPECT_EQ(recorder.conditions, 0);
    // The fourth entry belongs to the null and has no state to give back.
    for (int i = 0; i < 3; ++i)
        SymbolicState::recycle(recorder.states[std::size_t(i)]);
}

TEST_F(LazyCopy, OneSuccessorIsNotCopied)
{
    LazyCopyFilter stage;
    stage.connect(&recorder);
    SymbolicState* source = net.state();
    // Counted after the source was taken, so an equal count at the end means that the expansion
    // left the pool as it was.
    const std::size_t free = net.system->getFreeStates().size();
    Successor s1 = of(source, "t1");
    EXPECT_TRUE(stage.put(&s1));
    Successor marker{PooledState(source), emptyTransition(), {}};
    EXPECT_TRUE(stage.put(&marker));
    EXPECT_EQ(recorder.seen, (std::vector<std::string>{"t1", "null"}));
    EXPECT_EQ(recorder.states[0], source);
    EXPECT_EQ(net.system->getFreeStates().size(), free);
    SymbolicState::recycle(source);
}

TEST_F(LazyCopy, NoSuccessorRecyclesTheStateAndPassesNothing)
{
    LazyCopyFilter stage;
    stage.connect(&recorder);
    SymbolicState* source = net.state();
    {
        // The marker leaves its scope before the pool is checked, so a state it still owned would
        // be back by then.
        Successor marker{PooledState(source), emptyTransition(), {}};
        EXPECT_TRUE(stage.put(&marker));
    }
    EXPECT_TRUE(recorder.seen.empty());
    EXPECT_EQ(net.pooled(source), 1);
}

TEST_F(LazyCopy, NullFromUpstreamIsPassedOn)
{
    LazyCopyFilter stage;
    stage.connect(&recorder);
    recorder.answer = false;
    // The recorder answers false, yet the producer is told true, as with ordinary successors.
    EXPECT_TRUE(stage.put(nullptr));
    EXPECT_EQ(recorder.seen, std::vector<std::string>{"null"});
}

TEST_F(LazyCopy, ReducingVariantSendsNullAroundEverySuccessor)
{
    ReducingLazyCopyFilter stage;
    stage.connect(&recorder);
    SymbolicState* source = net.state();
    // A null precedes every successor and one more follows at the marker, so three successors give
    // seven entries, with the successors at indexes 1, 3 and 5.
    for (const char* edge : {"t1", "t2", "t3"}) {
        Successor s = of(source, edge);
        EXPECT_TRUE(stage.put(&s));
    }
    Successor marker{PooledState(source), emptyTransition(), {}};
    EXPECT_TRUE(stage.put(&marker));
    EXPECT_EQ(recorder.seen,
              (std::vector<std::string>{"null", "t1", "null", "t2", "null", "t3", "null"}));
    EXPECT_EQ(recorder.states[5], source);
    EXPECT_EQ(recorder.conditions, 0);
    for (std::size_t i : {1u, 3u, 5u})
        SymbolicState::recycle(recorder.states[i]);

    // Alone it recycles a state without successors too.
    SymbolicState* lonely = net.state();
    recorder.seen.clear();
    {
        Successor end{PooledState(lonely), emptyTransition(), {}};
        EXPECT_TRUE(stage.put(&end));
    }
    EXPECT_TRUE(recorder.seen.empty());
    EXPECT_EQ(net.pooled(lonely), 1);
}

// The real chain, with an update that raises in the last successor of a
// state: the run is cut short before its marker is through.
TEST(CopyChain, ExceptionDropsWhatTheCopyStageHolds)
{
    Network net("", {"a b"});
    net.edge("b")->setAssignment(new testing_support::Raises, "a[i] = 1");
    Recorder recorder(net);
    std::unique_ptr<TransitionFilter> transitions(dynamic_cast<TransitionFilter*>(createTransitionFilter(
        nullptr, "transition-filter", StageSetup{net.system.get(), nullptr, Reduction::none})));
    LazyCopyFilter copy;
    SuccessorFilter successors(Reduction::conservative);
    DelayFilter delay;
    transitions->connect(&copy);
    copy.connect(&successors);
    successors.connect(&delay);
    delay.connect(&recorder);
    transitions->start();
    copy.start();

    SymbolicState* first = net.state(0, 1);
    // The arrival of b releases a, which reaches the recorder with a copy. b then leaves with the
    // source when the marker arrives, and its update raises before the recorder sees it.
    EXPECT_THROW(transitions->put(first), CannotEvaluateExpression);
    ASSERT_EQ(recorder.seen, std::vector<std::string>{"a"});
    SymbolicState::recycle(recorder.states[0]);
    // Exactly 1 rules out both a lost state and one returned twice.
    EXPECT_EQ(net.pooled(first), 1);
    EXPECT_EQ(net.pooled(recorder.states[0]), 1);

    // No stage is started again before the second run, so its result also shows that the exception
    // left nothing held in the chain.
    net.edge("b")->setAssignment(new Constant(1), "");
    recorder.seen.clear();
    recorder.states.clear();
    SymbolicState* second = net.state(0, 1);
    EXPECT_TRUE(transitions->put(second));
    EXPECT_EQ(recorder.seen, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(recorder.states[1], second);
    SymbolicState::recycle(recorder.states[0]);
    SymbolicState::recycle(second);
}

TEST(CopyChain, StartForgetsAHeldSuccessor)
{
    Network net("", {"a b"});
    Recorder recorder(net);
    LazyCopyFilter copy;
    copy.connect(&recorder);
    SymbolicState* state = net.state();
    Edge* a[] = {net.edge("a"), nullptr};
    Successor s{PooledState::lend(state), a, {}};
    copy.put(&s);
    // Starting drops the held successor. The marker that follows then finds a state without
    // successors and sends it back to the pool instead of forwarding it.
    copy.start();
    {
        Successor marker{PooledState(state), emptyTransition(), {}};
        EXPECT_TRUE(copy.put(&marker));
    }
    EXPECT_TRUE(recorder.seen.empty());
    EXPECT_EQ(net.pooled(state), 1);
}

struct QueryCase
{
    const char* name;
    int32_t predicate; // 0: false, 1: x <= 2, 2: true
    bool passes;
    // Upper clock bound expected after the stage; not read when passes is false.
    int32_t hi;
};

class Query : public ::testing::TestWithParam<QueryCase>
{
};

TEST_P(Query, KeepsWhereThePredicateHolds)
{
    const QueryCase& c = GetParam();
    Network net("", {"a"});
    Recorder recorder(net);
    // The factory returns a more general type, and setPredicate needs the concrete one.
    std::unique_ptr<QueryFilter> stage(
        dynamic_cast<QueryFilter*>(createQueryFilter(nullptr, "query-filter", noSetup)));
    stage->connect(&recorder);
    // The raw bound 5 is 2 * 2 + 1, a non-strict bound of 2 on x - 0. It cuts the zone 0 to 5 down
    // to 0 to 2.
    ExpressionRef predicate = c.predicate == 1 ? ExpressionRef(new SimpleConstraintExpr({1, 0, 5}))
                                               : ExpressionRef(new Constant(c.predicate == 2));
    stage->setPredicate(predicate);

    SymbolicState* state = net.state(0, 5);
    bool passed = false;
    {
        Successor s{PooledState(state), emptyTransition(), {}};
        passed = stage->put(&s);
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

INSTANTIATE_TEST_SUITE_P(Predicates, Query,
                         ::testing::Values(QueryCase{"False", 0, false, 0},
                                           QueryCase{"ClockCutsTheZone", 1, true, 2},
                                           QueryCase{"True", 2, true, 5}),
                         [](const ::testing::TestParamInfo<QueryCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(QueryStage, WithoutPredicateIsASetUpFault)
{
    Network net("", {"a"});
    Recorder recorder(net);
    QueryFilter stage;
    stage.connect(&recorder);
    SymbolicState* state = net.state();
    // The state is lent, so it is still the test's to recycle after the throw.
    Successor s{PooledState::lend(state), emptyTransition(), {}};
    EXPECT_THROW(stage.put(&s), Bug);
    SymbolicState::recycle(state);
}

TEST(CanonizeStage, PassesTheSuccessorUnchanged)
{
    Network net("", {"a"});
    Recorder recorder(net);
    std::unique_ptr<CanonizeZoneFilter> stage(
        dynamic_cast<CanonizeZoneFilter*>(
            createCanonizeZoneFilter(nullptr, "canonize-filter", noSetup)));
    stage->connect(&recorder);
    recorder.answer = false;
    SymbolicState* state = net.state(1, 3);
    // Kept as text because the state may be changed in place, and the same pointer comes out.
    const std::string before = Network::zone(state);
    Edge* a[] = {net.edge("a"), nullptr};
    Successor s{PooledState(state), a, {}};
    EXPECT_FALSE(stage->put(&s));
    EXPECT_EQ(recorder.seen, std::vector<std::string>{"a"});
    EXPECT_EQ(Network::zone(state), before);
    SymbolicState::recycle(state);
}

// Sink for the stage that yields plain states. It answers false so that a test can tell the sink's
// answer from a fixed true, and it keeps the pointers without owning them.
class StateRecorder : public pipeline::Sink<SymbolicState>
{
public:
    bool put(SymbolicState* state) override
    {
        states.push_back(state);
        return false;
    }
    std::vector<SymbolicState*> states;
};

TEST(ToStateStage, PassesTheVeryState)
{
    Network net("", {"a"});
    StateRecorder recorder;
    std::unique_ptr<SuccessorToSymbolicStateFilter> stage(
        dynamic_cast<SuccessorToSymbolicStateFilter*>(
            createSuccessorToSymbolicStateFilter(nullptr, "", noSetup)));
    stage->connect(&recorder);
    SymbolicState* state = net.state();
    Edge* a[] = {net.edge("a"), nullptr};
    Successor s{PooledState::lend(state), a, new Constant(1)};
    EXPECT_FALSE(stage->put(&s));
    // Pointer equality shows that the state was neither copied nor replaced on its way through.
    EXPECT_EQ(recorder.states, std::vector<SymbolicState*>{state});
    SymbolicState::recycle(state);
}

} // namespace
