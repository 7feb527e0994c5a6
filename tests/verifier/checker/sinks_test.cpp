/*
 * Feeds hand-made states, trace pairs and verdicts to the sinks and checks what put returns, what
 * the sink still holds and what it told the recording listener. The fixture builds successors
 * whose cost is the lower bound of x, so a test picks its costs freely. A state's pool count tells
 * whether a sink has let go of it: 0 while held, 1 once recycled. A successor's pointer stays
 * readable after the sink has taken ownership, which is how the tests name a state that has moved.
 */
#include "verifier/checker/sinks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/verifier/filters/clock_model.h"
#include "tests/verifier/filters/network.h"
#include "verifier/system/symbolic_state.h"

namespace {

using testing_support::ClockModel;
using testing_support::Network;

// The checker stage a sink talks back to: records each call with the state
// it names or the cost it points at.
struct Checker : TargetListener
{
    struct Entry
    {
        std::string key; // "found" or "cost"
        const void* value;
        // Copied on arrival because value points at a number that later improvements overwrite;
        // reading it at the end would give the last best for each entry.
        int32_t cost; // *value for "cost", read when it arrived
    };

    void targetFound(SymbolicState* state) override { entries.push_back({"found", state, 0}); }
    void costImproved(const int32_t* best) override { entries.push_back({"cost", best, *best}); }

    std::vector<std::string> keyList() const
    {
        std::vector<std::string> out;
        for (const Entry& e : entries)
            out.push_back(e.key);
        return out;
    }

    std::vector<Entry> entries;
};

// The cost of a state of the network: the lower bound of its clock x.
int32_t lowerBoundOfX(const SymbolicState* s) { return -(s->getZone().front().at(0, 1) >> 1); }

struct Sinks : ::testing::Test
{
    Network net{"", {"a"}};
    Checker checker;

    Successor successorAt(int32_t x)
    {
        return Successor{PooledState(net.state(x, -1)), emptyTransition(), {}};
    }
};

TEST_F(Sinks, AStopSinkKeepsTheLastStateAndStopsOnEachOne)
{
    StopSink sink(&checker, lowerBoundOfX);
    EXPECT_EQ(sink.getState(), nullptr);
    Successor s1 = successorAt(4), s2 = successorAt(2);
    EXPECT_TRUE(sink.put(&s1));
    EXPECT_TRUE(sink.put(&s2));
    EXPECT_EQ(sink.getState(), s2.state.get());
    EXPECT_EQ(sink.getCost(), 2);
    EXPECT_EQ(net.pooled(s1.state.get()), 1);
    EXPECT_EQ(checker.keyList(), (std::vector<std::string>{"found", "found"}));
    EXPECT_EQ(checker.entries[0].value, s1.state.get());
    EXPECT_EQ(checker.entries[1].value, s2.state.get());

    // The checker withdraws what it reported.
    EXPECT_FALSE(sink.put(nullptr));
    // A null put drops the kept state and recycles it, without a third message to the listener.
    EXPECT_EQ(sink.getState(), nullptr);
    EXPECT_EQ(net.pooled(s2.state.get()), 1);
    EXPECT_EQ(checker.entries.size(), 2u);
}

TEST_F(Sinks, AStopSinkWithoutCostFunctionAndItsDestructorRecycleTheKeptState)
{
    // Declared outside the block so that the state's pointer can still be checked after the sink
    // is destroyed.
    Successor s = successorAt(1);
    {
        StopSink sink(&checker, nullptr);
        EXPECT_TRUE(sink.put(&s));
        EXPECT_EQ(sink.getState(), s.state.get());
        EXPECT_EQ(net.pooled(s.state.get()), 0);
    }
    EXPECT_EQ(net.pooled(s.state.get()), 1);
}

TEST_F(Sinks, AMinCostSinkPublishesEveryImprovementAndKeepsTheFirstCheapest)
{
    MinCostSink sink(&checker, lowerBoundOfX);
    // Published before any state arrives, as the address of the live best.
    ASSERT_EQ(checker.entries.size(), 1u);
    EXPECT_EQ(checker.entries[0].key, "cost");
    // The start value lies above the costs used here, so the first state counts as an improvement.
    EXPECT_EQ(checker.entries[0].cost, 1073741823);
    const void* live = checker.entries[0].value;

    std::vector<Successor> in;
    // 7 beats the start value and 5 beats 7; the second 5 is merely equal and 9 is dearer, so both
    // are left alone. With the opening message that makes three.
    for (int32_t cost : {7, 5, 5, 9})
        in.push_back(successorAt(cost));
    for (Successor& s : in)
        EXPECT_TRUE(sink.put(&s));

    EXPECT_EQ(sink.getState(), in[1].state.get());
    EXPECT_EQ(sink.getCost(), 5);
    EXPECT_EQ(checker.keyList(),
              (std::vector<std::string>{"cost", "cost", "cost"}));
    EXPECT_EQ(checker.entries[1].cost, 7);
    EXPECT_EQ(checker.entries[2].cost, 5);
    // Each message carries the same address, so a listener that keeps the pointer can read the
    // current best at any time.
    for (const Checker::Entry& e : checker.entries)
        EXPECT_EQ(e.value, live);
    EXPECT_EQ(*static_cast<const int32_t*>(live), 5);
    // The first state was kept until a cheaper one came; what the sink
    // never kept stays with its record.
    EXPECT_EQ(net.pooled(in[0].state.get()), 1);
    EXPECT_TRUE(in[2].state.owns() && in[3].state.owns());
    EXPECT_FALSE(in[1].state.owns());
    EXPECT_EQ(net.pooled(in[1].state.get()), 0);
}

TEST_F(Sinks, AMaxCostSinkKeepsTheFirstMostExpensiveAndSendsNothing)
{
    MaxCostSink sink(&checker, lowerBoundOfX);
    EXPECT_EQ(sink.getCost(), -1073741823);
    std::vector<Successor> in;
    // 3 beats the start value and 8 beats 3; the equal 8 and the 1 are refused, so in[1] stays and
    // in[0] is recycled.
    for (int32_t cost : {3, 8, 8, 1})
        in.push_back(successorAt(cost));
    for (Successor& s : in)
        EXPECT_TRUE(sink.put(&s));
    EXPECT_EQ(sink.getState(), in[1].state.get());
    EXPECT_EQ(sink.getCost(), 8);
    EXPECT_TRUE(checker.entries.empty());
    EXPECT_EQ(net.pooled(in[0].state.get()), 1);
    EXPECT_TRUE(in[2].state.owns() && in[3].state.owns());
    EXPECT_FALSE(in[1].state.owns());
}

TEST_F(Sinks, ATraceStopSinkKeepsThePairAndStops)
{
    TraceStopSink sink(&checker);
    EXPECT_FALSE(sink.isFound());
    EXPECT_EQ(sink.getFirst(), -1);
    EXPECT_EQ(sink.getSecond(), -1);
    EXPECT_TRUE(checker.entries.empty());

    TraceIndexPair pair{4, 9};
    EXPECT_TRUE(sink.put(&pair));
    EXPECT_TRUE(sink.isFound());
    EXPECT_EQ(sink.getFirst(), 4);
    EXPECT_EQ(sink.getSecond(), 9);
    EXPECT_EQ(checker.keyList(), std::vector<std::string>{"found"});
    // A trace pair has no symbolic state to name, so the listener gets null.
    EXPECT_EQ(checker.entries[0].value, nullptr);
}

TEST(SimpleStop, AnswersAndKeepsTheLastVerdict)
{
    SimpleStop sink;
    EXPECT_FALSE(sink.getVerdict());
    // Going back to false after true shows that the verdict is replaced, not latched.
    for (bool verdict : {true, false, true, false}) {
        bool v = verdict;
        EXPECT_EQ(sink.put(&v), verdict);
        EXPECT_EQ(sink.getVerdict(), verdict);
    }
}

TEST(CollectSuccessorSink, InternsTheTransitionAndDropsTheCondition)
{
    Network two{"", {"a b"}};
    std::vector<Successor> out;
    CollectSuccessorSink sink(&out);
    Edge* buffer[] = {two.edge("b"), nullptr};
    Successor s{PooledState(two.state()), buffer, ExpressionRef(new Constant(1))};
    EXPECT_TRUE(sink.put(&s));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].state.get(), s.state.get());
    EXPECT_EQ(out[0].transition, two.system->internTransition(buffer));
    // The stored transition must not be the local buffer, which dies with the test; interning
    // equal edges again yields the same pointer.
    EXPECT_NE(out[0].transition, static_cast<Transition>(buffer));
    EXPECT_FALSE(out[0].condition);
}

TEST(LatestTimeCost, IsTheLargestUpperBoundOfTheTraceClock)
{
    ClockModel model("x", {""}, false, true);
    struct Case
    {
        const char* zone;
        int32_t cost;
    };
    // The first two cases hold the same zones in both orders: 9 must win wherever it stands.
    // Without an upper bound the cost is 1073741823, and with no zone at all -1073741823.
    const Case cases[] = {
        {"x<=1,#tau<=7|x>=2,#tau<=9", 9},
        {"x>=2,#tau<=9|x<=1,#tau<=7", 9},
        // A strict bound counts with its value.
        {"#tau<4", 4},
        {"#tau>=3", 1073741823},
        {"false", -1073741823},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        SymbolicState* s = model.state({0}, c.zone);
        EXPECT_EQ(latestTimeCost(s), c.cost);
        // The model hands out a bare pointer, so each round gives its state back.
        SymbolicState::recycle(s);
    }
}

} // namespace
