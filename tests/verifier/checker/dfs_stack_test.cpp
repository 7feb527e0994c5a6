/*
 * Tests the stack on which a depth-first search for endless runs keeps its path. Each put compares
 * a successor with the entries that have the same locations and integers: if a cycle closes, the
 * pair of trace indices goes to the connected sink, otherwise the state is pushed. Where the
 * successor does not cover an entry, the loop is followed backwards before a cycle is reported.
 * pop files the top in the passed list, while clear and the destructor file nothing. States come
 * from a pool of sixteen, and the number of free ones shows whether each was given back.
 */
#include "base/page_blocks.h"
#include "verifier/checker/dfs_stack.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/verifier/checker/liveness_model.h"
#include "verifier/checker/common/filter_configuration.h"
#include "verifier/lists/css.h"
#include "verifier/lists/passed_list.h"
#include "verifier/system/exceptions.h"

namespace {

using namespace liveness_testing;

// One location, a self-loop, time bounded by 5.
const char* const boundedLoop =
    "clock x;\n"
    "process P() { state L0 { x <= 5 }; init L0; trans L0 -> L0 { }; }\n"
    "system P;\n";
// Each round L1 -> L0 needs a time unit that x, never reset, cannot give
// for ever.
const char* const runningOutOfTime =
    "clock x, y;\n"
    "process P() { state L0 { x <= 4 }, L1 { x <= 4 };\n"
    "  init L0; trans L0 -> L1 { assign y := 0; }, L1 -> L0 { guard y >= 1; }; }\n"
    "system P;\n";
// No time passes in L0 and the loop resets nothing, so a state with x = 3 can repeat the edge for
// ever while one with x = 2 never takes it.
const char* const urgentLoop =
    "clock x;\n"
    "process P() { state L0; urgent L0; init L0; trans L0 -> L0 { guard x >= 3; }; }\n"
    "system P;\n";
// Wait in L0, step through the urgent L1 with x reset, and again.
const char* const waitThenUrgent =
    "clock x;\n"
    "process P() { state L0 { x <= 5 }, L1; urgent L1; init L0;\n"
    "  trans L0 -> L1 { guard x >= 3; assign x := 0; }, L1 -> L0 { }; }\n"
    "system P;\n";
// P idles; Q goes round M0 -> M1 -> M0, leaving M0 only late and with a
// reset.
const char* const twoProcesses =
    "clock x;\n"
    "process P() { state L0; init L0; }\n"
    "process Q() { state M0 { x <= 3 }, M1;\n"
    "  init M0; trans M0 -> M1 { guard x >= 2; assign x := 0; }, M1 -> M0 { }; }\n"
    "system P, Q;\n";

// A state on the path or the new successor: locations, zone, the edge that
// produced it (-1 none) of the process given, and an extra constraint.
struct Step
{
    // One name per process, in the order of the model's system line.
    std::vector<std::string> locations;
    const char* zone;
    // Counts within one process: in twoProcesses, edge 1 of process 1 is M1 -> M0.
    int32_t edge = -1;
    int32_t process = 0;
    const char* constraint = nullptr;
};

// The path is put entry by entry and must close nothing itself; only the last successor is judged.
struct CycleCase
{
    const char* name;
    const char* model;
    std::vector<Step> path; // bottom first, trace indices 10, 11, ...
    Step successor;         // trace index 99
    int32_t closesWith;     // the trace index of the entry reported, -1 pushed
};

std::ostream& operator<<(std::ostream& os, const CycleCase& c) { return os << c.name; }

// In runningOutOfTime y is reset on entering L1 and must reach 1 before the way back, so each
// round uses at least one of the 4 units x has, and no start lasts for ever. In urgentLoop 3 <= x
// <= 4 does not cover the entry's x <= 4, but that smaller zone leads back to itself. The
// constraint x < 3 contradicts a successor with x >= 3, so nothing survives. A successor with x <=
// 5 covers both entries of its path, and the later one, 11, is reported.
const CycleCase cycleCases[] = {
    {"ASuccessorCoveringTheEntryClosesAtOnce", boundedLoop, {{{"L0"}, "x <= 5"}},
     {{"L0"}, "x <= 5", 0}, 10},
    {"DisjointZonesArePushed", boundedLoop, {{{"L0"}, "x <= 1"}},
     {{"L0"}, "x >= 2 && x <= 3", 0}, -1},
    {"ARefinementThatEmptiesAZoneIsNoCycle", runningOutOfTime,
     {{{"L0"}, "x - y == 0 && x <= 4"}, {{"L1"}, "x - y >= 0 && x - y <= 4 && x <= 4", 0}},
     {{"L0"}, "y >= 1 && x - y >= 0 && x <= 4", 1}, -1},
    {"AOneStepLoopIsRefinedAgainstItself", urgentLoop, {{{"L0"}, "x <= 4"}},
     {{"L0"}, "x >= 3 && x <= 4", 0}, 10},
    {"AnExtraConstraintTheLoopCannotMeetBreaksIt", boundedLoop, {{{"L0"}, "x <= 5"}},
     {{"L0"}, "x >= 3 && x <= 5", 0, 0, "x < 3"}, -1},
    {"WithoutTheConstraintTheSameLoopCloses", boundedLoop, {{{"L0"}, "x <= 5"}},
     {{"L0"}, "x >= 3 && x <= 5", 0}, 10},
    {"TheNewerOfTwoClosingEntriesIsReported", boundedLoop,
     {{{"L0"}, "x <= 1"}, {{"L0"}, "x >= 2 && x <= 3", 0}}, {{"L0"}, "x <= 5", 0}, 11},
    {"ACycleOfAnotherProcessClosesAfterRefinement", twoProcesses,
     {{{"L0", "M0"}, "x <= 3"}, {{"L0", "M1"}, "true", 0, 1}},
     {{"L0", "M0"}, "x >= 1 && x <= 3", 1, 1}, 10},
    // The way back reaches L1 only through the time L0 lets pass.
    {"AWaitBeforeAnUrgentStepIsFollowedBack", waitThenUrgent,
     {{{"L0"}, "x <= 5"}, {{"L1"}, "x == 0", 0}}, {{"L0"}, "x >= 1 && x <= 5", 1}, 10},
    {"ADifferentLocationOfAnotherProcessIsPushed", twoProcesses, {{{"L0", "M0"}, "x <= 3"}},
     {{"L0", "M1"}, "true", 0, 1}, -1},
};

class CycleTest : public ::testing::TestWithParam<CycleCase>
{
};

TEST_P(CycleTest, ReportsTheCycleOrPushesTheSuccessor)
{
    const CycleCase& c = GetParam();
    LivenessModel m(c.model);
    ASSERT_NE(m.system, nullptr);
    PairSink sink;
    // Declared outside the block, so these references outlive the stack and the expressions last
    // as long as any entry that refers to them.
    std::vector<ExpressionRef> constraints;
    auto successorOf = [&](const Step& step, int32_t traceIndex) {
        // The record owns the state until the stack takes it; a state that is not pushed returns
        // to the pool with its record.
        Successor s{PooledState(m.state(step.locations, step.zone, traceIndex)),
                    m.edge(step.edge, step.process), {}};
        if (step.constraint) {
            s.condition = m.predicate(step.constraint);
            constraints.push_back(s.condition);
        }
        return s;
    };
    {
        DFSStack stack(nullptr);
        stack.connect(&sink);
        for (std::size_t i = 0; i < c.path.size(); ++i) {
            Successor s = successorOf(c.path[i], int32_t(10 + i));
            ASSERT_TRUE(stack.put(&s));
            // An entry that closed a cycle by itself would leave the top unchanged and a stray
            // pair in the sink. The record still knows the state's address after the push.
            ASSERT_EQ(stack.top(), s.state.get()) << "path entry " << i << " was not pushed";
        }
        Successor s = successorOf(c.successor, 99);
        // True comes back whether the successor is pushed or reported, so only the top and the
        // sink tell the two apart.
        EXPECT_TRUE(stack.put(&s));
        // Zero although entries lie on the stack: this is not the stack's depth but what the cycle
        // test builds up while it runs and has to release.
        EXPECT_EQ(stack.pathLength(), 0u);
        if (c.closesWith >= 0) {
            // Comparing the whole list also rules out a second report when several entries could
            // close.
            EXPECT_EQ(sink.pairs, (std::vector<Pair>{{c.closesWith, 99}}));
            if (stack.top() == s.state.get())
                ADD_FAILURE() << "the successor was pushed";
        } else {
            EXPECT_TRUE(sink.pairs.empty());
            ASSERT_EQ(stack.top(), s.state.get());
            DFSStack::Entry* top = stack.topEntry();
            // Entries of one discrete state share the hash, and so the
            // chain the next successor walks.
            for (DFSStack::Entry* e = top->below; e; e = e->below)
                EXPECT_EQ(e->hash == top->hash, e->state->equalDiscrete(*s.state));
            // The entry keeps the edge and the constraint that led to its state, because a later
            // way back through it has to undo that step.
            EXPECT_EQ(top->transition, s.transition);
            EXPECT_EQ(top->constraint, s.condition);
        }
    }
    // Checked after the block, once the stack and the records have been destroyed.
    EXPECT_EQ(m.freeStates(), 16u) << "every state back in the pool";
}

INSTANTIATE_TEST_SUITE_P(Cases, CycleTest, ::testing::ValuesIn(cycleCases),
                         [](const auto& info) { return std::string(info.param.name); });

const char* const counter =
    "clock x;\nint[0,3] n;\n"
    "process P() { state L0, L1; init L0; trans L0 -> L0 { }; }\n"
    "system P;\n";

TEST(DFSStackHash, LocationsAndIntegersCountAndTheDepthDoesNot)
{
    LivenessModel m(counter, true);
    ASSERT_NE(m.system, nullptr);
    // The depth row below writes cell 0, so the cell has to exist.
    ASSERT_EQ(m.system->getMetaCellCount(), 1);
    DFSStack stack(nullptr);
    SymbolicState* a = m.state({"L0"}, "true");
    const uint32_t hash = stack.discreteHash(*a);

    const struct
    {
        const char* name;
        void (*change)(SymbolicState*, LivenessModel&);
        bool sameHash;
    } cases[] = {
        {"depth", [](SymbolicState* s, LivenessModel&) { s->getMetaVariables()[0] += 7; }, true},
        {"zone", [](SymbolicState* s, LivenessModel& m) { s->getZone() = m.zone("x == 2"); },
         true},
        {"integer", [](SymbolicState* s, LivenessModel&) { s->getVariables()[0] = 2; }, false},
        {"location",
         [](SymbolicState* s, LivenessModel& m) { s->setLocation(0, m.location(0, "L1")); },
         false},
    };
    for (const auto& c : cases) {
        // Each change is made to a fresh clone, so the rows do not add up and the original keeps
        // the hash taken above.
        SymbolicState* b = a->clone();
        c.change(b, m);
        // The rows with false show that these particular values do not collide. Unequal states may
        // share a hash in general, so it cannot replace comparing them.
        EXPECT_EQ(stack.discreteHash(*b) == hash, c.sameHash) << c.name;
        SymbolicState::recycle(b);
    }

    // Equal apart from the depth: the same state to the cycle test.
    PairSink sink;
    stack.connect(&sink);
    // From here a belongs to a record and then to the stack, so unlike the clones it is not
    // recycled by hand.
    a->setTraceIndex(1);
    Successor first{PooledState(a), emptyTransition(), {}};
    stack.put(&first);
    Successor again{PooledState(m.state({"L0"}, "true", 2)), m.edge(0), {}};
    // If the depth counted, a state met again deeper in the search would never equal its earlier
    // self and no cycle would close.
    again.state->getMetaVariables()[0] = 5;
    stack.put(&again);
    EXPECT_EQ(sink.pairs, (std::vector<Pair>{{1, 2}}));
}

class DFSStackRemoval : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without a
        // model.
        ASSERT_NE(m.system, nullptr);
        css = new CSS(m.system.get(), false, base::processPageBlocks());
        passed->setColourStates(css.get());
    }

    // Two states of one discrete part, disjoint zones.
    void pushTwo(DFSStack& stack)
    {
        // No sink is connected to the stacks that use this, so neither put may report a cycle. The
        // zones do not meet, which gets both states pushed.
        for (const char* zone : {"x <= 1", "x >= 2 && x <= 3"}) {
            Successor s{PooledState(m.state({"L0"}, zone)), m.edge(0), {}};
            stack.put(&s);
        }
    }

    // Whether the passed list lets a state with the zone through.
    bool passes(const char* zone)
    {
        StateSink after;
        passed->connect(&after);
        // Borrows a state from the pool only for this call, so the free counts in the tests are
        // not disturbed.
        Successor s{PooledState(m.state({"L0"}, zone)), m.edge(0), {}};
        return passed->put(&s);
    }

    // Members are destroyed in reverse order: first the passed list, then the colour states it was
    // given, and last the model they were built from.
    LivenessModel m{boundedLoop};
    base::ObjectRef<CSS> css;
    std::unique_ptr<CSSPassedList> passed{CSSPassedList::create()};
};

TEST_F(DFSStackRemoval, PopFilesTheTopAsPassedAndRecyclesIt)
{
    DFSStack stack(passed.get());
    pushTwo(stack);
    EXPECT_EQ(m.freeStates(), 14u);
    stack.pop();
    // The state is free again although the list now has one element, so what was filed does not
    // keep the pooled state.
    EXPECT_EQ(m.freeStates(), 15u);
    EXPECT_EQ(passed->size(), 1);
    EXPECT_FALSE(passes("x >= 2 && x <= 3"));
    // The entry still on the stack has not been filed, so its zone gets through.
    EXPECT_TRUE(passes("x <= 1"));
    ASSERT_FALSE(stack.empty());
    EXPECT_TRUE(m.same(stack.top()->getZone(), "x <= 1"));
    // The table has to lose the entry together with the stack, or a later successor would be
    // compared with a recycled state.
    EXPECT_EQ(stack.getTable().getCount(), 1);
    stack.pop();
    EXPECT_TRUE(stack.empty());
    EXPECT_EQ(stack.getTable().getCount(), 0);
    EXPECT_EQ(m.freeStates(), 16u);
    // Popping an empty stack is an error and not a no-op, so a caller has to check empty first.
    EXPECT_THROW(stack.pop(), Bug);
}

TEST_F(DFSStackRemoval, ClearAndTheDestructorOnlyRecycle)
{
    {
        DFSStack stack(passed.get());
        pushTwo(stack);
        stack.clear();
        EXPECT_TRUE(stack.empty());
        EXPECT_EQ(stack.getTable().getCount(), 0);
        EXPECT_EQ(m.freeStates(), 16u);
        // The entries are used again.
        pushTwo(stack);
        // Entries used a second time must be linked into the table afresh, or a successor would
        // not find them.
        EXPECT_EQ(stack.getTable().getCount(), 2);
    }
    EXPECT_EQ(m.freeStates(), 16u);
    // Four states were pushed and none was filed. A state whose search was cut short must not
    // count as passed, or a later search would skip it.
    EXPECT_EQ(passed->size(), 0);
}

const char* const loopWithCounter =
    "clock x;\nint n = 0;\n"
    "process P() { state L0 { x <= 5 }; init L0; trans L0 -> L0 { guard x >= 3; }; }\n"
    "system P;\n";

TEST(DFSStackFailure, AnErrorOfTheCycleTestReleasesThePathAndTheSuccessor)
{
    LivenessModel m(loopWithCounter);
    ASSERT_NE(m.system, nullptr);
    PairSink sink;
    DFSStack stack(nullptr);
    stack.connect(&sink);
    Successor entry{PooledState(m.state({"L0"}, "x <= 5")), emptyTransition(), {}};
    stack.put(&entry);
    {
        // Stepping back applies the constraint, which divides by zero.
        Successor s{PooledState(m.state({"L0"}, "x >= 3 && x <= 5")), m.edge(0),
                    m.predicate("10 / n > 0")};
        // The zone 3 <= x <= 5 does not cover the entry's x <= 5, so the test cannot settle for
        // containment and has to evaluate 10 / n with n = 0.
        EXPECT_THROW(stack.put(&s), CannotEvaluateExpression);
        EXPECT_TRUE(s.state.owns()) << "the state stays with its record";
    }
    EXPECT_EQ(stack.pathLength(), 0u);
    // The failed put left the entry in place, so the stack can still be used and cleared.
    EXPECT_EQ(stack.top(), entry.state.get());
    // The failed successor went back to the pool with its record at the end of the block; only the
    // entry is still out.
    EXPECT_EQ(m.freeStates(), 15u);
    EXPECT_TRUE(sink.pairs.empty());
    stack.clear();
    EXPECT_EQ(m.freeStates(), 16u);
}

} // namespace
