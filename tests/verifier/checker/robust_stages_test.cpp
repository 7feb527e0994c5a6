/*
 * Exercises two stages around the robust depth-first path with hand-made successors over a small
 * compiled model. The waiting stack holds back the transitions of one state until an end marker
 * arrives, then releases them together with their count and the bound and cycle flag set
 * beforehand. Its elements may borrow their state from the path or own it, and the free-state
 * count of the pool shows which ones are given back. The duplicator passes a copy of the state
 * downstream and returns the answer it gets from there.
 */
#include "verifier/checker/robust_stages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/verifier/checker/liveness_model.h"
#include "verifier/system/exceptions.h"

namespace {

using namespace liveness_testing;

const char* const threeLoops =
    "clock x;\n"
    "process P() { state L0 { x <= 5 }; init L0;\n"
    "  trans L0 -> L0 { guard x >= 1; }, L0 -> L0 { guard x >= 2; }, L0 -> L0 { }; }\n"
    "system P;\n";

struct WaitingCase
{
    const char* name;
    // Also the number of edges used, from index 0 up, so it may not exceed the three loops of the
    // model.
    int32_t transitions;
    uint32_t inheritedBound;
    bool inheritedOnCycle;
};

std::ostream& operator<<(std::ostream& os, const WaitingCase& c) { return os << c.name; }

const WaitingCase waitingCases[] = {
    {"ThreeTransitionsOnACycle", 3, 4, true},
    {"ThreeTransitionsOffACycle", 3, 2, false},
    {"OneTransition", 1, 1, false},
    {"NoTransitionAddsNothing", 0, 4, true},
};

class WaitingStack : public ::testing::TestWithParam<WaitingCase>
{
};

TEST_P(WaitingStack, ReleasesAStatesTransitionsAtItsEndMarker)
{
    const WaitingCase& c = GetParam();
    LivenessModel m(threeLoops);
    ASSERT_NE(m.system, nullptr);
    SymbolicState* source = m.state({"L0"}, "x <= 5");
    RWaitingStack stack;
    // On a real path, pushing a state sets these two fields. They have to be in place before the
    // end marker, which resets them to 1 and false.
    stack.inheritedBound = c.inheritedBound;
    stack.inheritedOnCycle = c.inheritedOnCycle;
    for (int32_t k = 0; k < c.transitions; ++k) {
        // The producer's buffer, as the transition stage hands it over.
        Edge* buffer[2] = {m.system->getProcess(0)->getEdges()[std::size_t(k)].get(), nullptr};
        Successor s{PooledState::lend(source), buffer, {}};
        EXPECT_TRUE(stack.put(&s));
        // Clearing the buffer right after the put shows that the stack kept the edge itself and
        // not a pointer into the producer's array.
        buffer[0] = nullptr;
        // Nothing is available before the marker, because the number of siblings is not known
        // until then.
        EXPECT_EQ(stack.size(), 0u);
    }
    // A list that starts with null is the end marker. With no transitions before it, the stack
    // stays empty but the inherited values are still reset.
    Edge* end[1] = {nullptr};
    Successor marker{PooledState::lend(source), end, {}};
    EXPECT_TRUE(stack.put(&marker));
    EXPECT_EQ(stack.size(), uint32_t(c.transitions));
    EXPECT_EQ(stack.inheritedBound, 1u);
    EXPECT_FALSE(stack.inheritedOnCycle);
    for (int32_t k = c.transitions - 1; k >= 0; --k) {
        RSuccessor out;
        ASSERT_TRUE(stack.get(&out));
        EXPECT_EQ(out.state.get(), source);
        EXPECT_EQ(out.transition, m.edge(k)) << "the last enumerated comes first";
        EXPECT_EQ(out.siblings, uint32_t(c.transitions));
        // The bound comes out as it was inherited, 4 with three siblings in the first case;
        // raising it by the siblings is left to the path.
        EXPECT_EQ(out.revisitBound, c.inheritedBound);
        EXPECT_EQ(out.parentOnCycle, c.inheritedOnCycle);
        EXPECT_FALSE(out.condition);
    }
    RSuccessor none;
    EXPECT_FALSE(stack.get(&none));
    SymbolicState::recycle(source);
}

INSTANTIATE_TEST_SUITE_P(Table, WaitingStack, ::testing::ValuesIn(waitingCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WaitingStackStates, OnlyTheRestartStackGivesItsStatesBack)
{
    LivenessModel m(threeLoops);
    ASSERT_NE(m.system, nullptr);
    // Counted before the path's state is made, so free - 1 below means that this state alone is
    // out.
    const std::size_t free = m.freeStates();
    SymbolicState* path = m.state({"L0"}, "x <= 5");
    {
        RWaitingStack stack;
        RWaitingStack restart;
        const auto element = [](PooledState state) {
            RSuccessor e;
            e.state = std::move(state);
            e.transition = emptyTransition();
            return e;
        };
        stack.push(element(PooledState::lend(path)));
        stack.push(element(PooledState::lend(path)));
        restart.push(element(PooledState(m.state({"L0"}, "x <= 5"))));
        restart.clear();
        stack.clear();
        EXPECT_EQ(m.freeStates(), free - 1) << "the path's state stays out";
        // The clear above emptied the restart stack, so its destructor needs a new owned state to
        // give back.
        restart.push(element(PooledState(m.state({"L0"}, "x <= 5"))));
    }
    EXPECT_EQ(m.freeStates(), free - 1) << "destruction gave the restarted state back";
    SymbolicState::recycle(path);
}

TEST(StateDuplicator, HandsOnACopyAndTheAnswer)
{
    LivenessModel m(threeLoops);
    ASSERT_NE(m.system, nullptr);
    StateDuplicator duplicator;
    Successor unconnected{nullptr, emptyTransition(), {}};
    EXPECT_THROW(duplicator.put(&unconnected), Bug);
    StateSink after;
    duplicator.connect(&after);
    SymbolicState* state = m.state({"L0"}, "x <= 5", 3);
    ExpressionRef condition = m.predicate("x >= 1");
    for (bool answer : {true, false}) {
        after.answer = answer;
        Successor s{PooledState::lend(state), m.edge(1), condition};
        EXPECT_EQ(duplicator.put(&s), answer);
        EXPECT_EQ(s.state.get(), state);
    }
    // The sink gathers over both rounds: a refused element was handed on as a copy too.
    ASSERT_EQ(after.states.size(), 2u);
    for (SymbolicState* copy : after.states) {
        EXPECT_NE(copy, state);
        EXPECT_TRUE(copy->equalDiscrete(*state));
        EXPECT_TRUE(m.same(copy->getZone(), "x <= 5"));
        EXPECT_EQ(copy->getTraceIndex(), 3);
    }
    EXPECT_TRUE(m.same(state->getZone(), "x <= 5"));
    SymbolicState::recycle(state);
}

} // namespace
