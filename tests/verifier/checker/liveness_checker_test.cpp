#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/page_blocks.h"
#include "tests/verifier/checker/liveness_model.h"
#include "verifier/checker/common/filter_configuration.h"
#include "verifier/checker/dfs_stack.h"
#include "verifier/checker/liveness_checker.h"
#include "verifier/lists/css.h"
#include "verifier/lists/passed_list.h"
#include "verifier/system/exceptions.h"

namespace {

using namespace liveness_testing;

// M1: one step to L1, where time passes for ever.
const char* const oneStep = "clock x;\nint[0,3] n;\n"
                            "process P() { state L0 { x <= 5 }, L1; init L0;\n"
                            "  trans L0 -> L1 { guard x >= 2; assign n = n + 1; }; }\n"
                            "system P;\n";
// M1 with a loop on L0 that lets no time pass.
const char* const oneStepOrLoop = "clock x;\nint[0,3] n;\n"
                                  "process P() { state L0 { x <= 5 }, L1; init L0;\n"
                                  "  trans L0 -> L1 { guard x >= 2; assign n = n + 1; },\n"
                                  "        L0 -> L0 {}; }\n"
                                  "system P;\n";
// M3: a bounded ring of two locations.
const char* const ring = "clock x;\n"
                         "process Q() { state L0 { x <= 2 }, L1 { x <= 2 }; init L0;\n"
                         "  trans L0 -> L1 { guard x >= 1; assign x = 0; },\n"
                         "        L1 -> L0 { guard x >= 1; assign x = 0; }; }\n"
                         "system Q;\n";
// The first edge leads two steps to a dead end, the second one step to a
// state where time diverges: the order of exploration shows in the indices.
const char* const fork = "clock x;\n"
                         "process P() { state L0 { x <= 1 }, A { x <= 1 }, D, B; commit D;\n"
                         "  init L0;\n"
                         "  trans L0 -> A {}, L0 -> B {}, A -> D {}; }\n"
                         "system P;\n";
// A loop that lets no time pass, on a state where time diverges.
const char* const selfLoop = "clock x;\n"
                             "process P() { state L0; init L0; trans L0 -> L0 {}; }\n"
                             "system P;\n";

// Keeps the pairs; with stop set it ends the search at the first, as the
// result sink of a query does.
struct ResultSink : pipeline::Sink<Pair>
{
    bool put(Pair* pair) override
    {
        pairs.push_back(*pair);
        if (stop)
            checker->targetFound(nullptr);
        return true;
    }
    std::vector<Pair> pairs;
    LivenessChecker* checker = nullptr;
    bool stop = true;
};

struct Search
{
    explicit Search(const char* text, bool numbered = true) : m(text), numbered(numbered)
    {
        m.registry.set(stages::PASSED_LIST, liveness_testing::createPassedList);
        m.registry.set(stages::SUCCESSOR_FILTER_LIVENESS, createSuccessorFilter);
        m.registry.set(stages::TRANSITION_FILTER_LIVENESS, createTransitionFilter);
        m.registry.set(stages::TRACESTORE_FILTER, createNumbering);
        css = new CSS(m.system.get(), false, base::processPageBlocks());
        // The lists of every checker made share it.
        m.registry.context().colourStates = css.get();
        remake();
    }

    // A new checker from the registry as it is now.
    void remake()
    {
        checker.reset(createLivenessChecker(&m.registry, m.setup(numbered ? store.get() : nullptr)));
        sink.checker = checker.get();
        checker->connect(&sink);
        nextIndex = 1;
    }

    void start(const std::string& expression)
    {
        property = m.predicate(expression);
        checker->setProperty(property);
        checker->start();
    }

    // Searches from the initial state, which carries trace index 0.
    void run()
    {
        Successor initial{PooledState(m.state({"L0"}, "x == 0", 0)), emptyTransition(), {}};
        checker->put(&initial);
        EXPECT_EQ(checker->getWaitingStack().size(), 0u);
        EXPECT_TRUE(checker->getStack().empty());
    }

    LivenessModel m;
    bool numbered;
    base::ObjectRef<CSS> css;
    // Only told apart from none: the trace stage here numbers the states.
    base::ObjectRef<MemoryTraceStore> store{new MemoryTraceStore};
    ExpressionRef property;
    ResultSink sink;
    std::unique_ptr<LivenessChecker> checker;
};

struct SearchCase
{
    const char* name;
    const char* model;
    const char* expression;
    bool stop;     // the sink ends the search at the first pair
    bool numbered; // trace indices are given
    std::vector<Pair> pairs;
};

std::ostream& operator<<(std::ostream& os, const SearchCase& c) { return os << c.name; }

const SearchCase searchCases[] = {
    // L1 has neither an edge nor an invariant: both detectors report it,
    // the deadlock detector first.
    {"StepToDivergenceWhileTheExpressionHolds", oneStep, "n <= 1", true, true, {{1, 1}, {1, 1}}},
    {"NoPathWhereTheLocationStays", oneStep, "P.L0", true, true, {}},
    {"InitialStateViolatesTheExpression", oneStep, "n >= 1", true, true, {}},
    {"ClockExpressionCutsThePathShort", oneStep, "x <= 3", true, true, {}},
    {"ClockExpressionStillAllowsTheStep", oneStep, "x <= 3 || n == 1", true, true,
     {{1, 1}, {1, 1}}},
    {"RingClosesACycle", ring, "true", true, true, {{0, 2}}},
    {"RingLeftIsNoPath", ring, "Q.L0", true, true, {}},
    {"TransitionsInReverseOrder", fork, "true", true, true, {{1, 1}, {1, 1}}},
    {"EveryWitnessWhenNotStopped", fork, "true", false, true, {{1, 1}, {1, 1}, {3, 3}}},
    // The initial state diverges; its successor closes the loop and
    // diverges too: the cycle comes first.
    {"CycleBeforePathEnd", selfLoop, "true", false, true, {{0, 0}, {0, 1}, {1, 1}}},
    {"LoopWithoutTimeCounts", oneStepOrLoop, "P.L0", true, true, {{0, 1}}},
    {"WithoutTraceStoreEveryIndexIsTheInitial", ring, "true", true, false, {{0, 0}}},
};

class LivenessSearch : public ::testing::TestWithParam<SearchCase>
{
};

TEST_P(LivenessSearch, ReportsTheWitnessesAndGivesEveryStateBack)
{
    const SearchCase& c = GetParam();
    Search s(c.model, c.numbered);
    ASSERT_NE(s.m.system, nullptr);
    s.sink.stop = c.stop;
    const std::size_t free = s.m.freeStates();
    s.start(c.expression);
    s.run();
    EXPECT_EQ(s.sink.pairs, c.pairs);
    s.checker->finish();
    EXPECT_EQ(s.m.freeStates(), free);
}

INSTANTIATE_TEST_SUITE_P(Cases, LivenessSearch, ::testing::ValuesIn(searchCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LivenessSearchPassed, ExploredStatesPruneALaterSearchUntilFinish)
{
    Search s(oneStep);
    ASSERT_NE(s.m.system, nullptr);
    s.start("P.L0");
    s.run();
    const int32_t explored = nextIndex;
    EXPECT_GT(explored, 1);
    s.run(); // the initial state is covered now
    EXPECT_EQ(nextIndex, explored);
    s.checker->finish();
    s.run();
    EXPECT_GT(nextIndex, explored);
    EXPECT_TRUE(s.sink.pairs.empty());
}

TEST(LivenessSearchPassed, AStoppedSearchFilesNothing)
{
    Search s(ring);
    ASSERT_NE(s.m.system, nullptr);
    s.start("true");
    s.run();
    nextIndex = 1;
    s.run();
    EXPECT_EQ(s.sink.pairs, (std::vector<Pair>{{0, 2}, {0, 2}}));
}

// The way back from L1 divides by zero once n was raised.
const char* const badGuard = "clock x;\nint[0,3] n;\n"
                             "process P() { state L0 { x <= 5 }, L1; init L0;\n"
                             "  trans L0 -> L1 { guard x >= 2; assign n = n + 1; },\n"
                             "        L1 -> L0 { guard 10 / (n - 1) > 0; }; }\n"
                             "system P;\n";

// Fails on L1 as the transition stage does on an error: it gives the state
// back to the pool first unless the state is only lent to it.
struct FailingTransitions : TransitionFilter
{
    FailingTransitions(System* system, bool lent) : TransitionFilter(system), lent(lent)
    {
        setLending(lent);
    }
    bool put(SymbolicState* state) override
    {
        if (state->getLocation(0)->getName() == "L1") {
            if (!lent)
                SymbolicState::recycle(state);
            throw CannotEvaluateExpression("division by zero", 0, 0);
        }
        return TransitionFilter::put(state);
    }
    const bool lent;
};
pipeline::Connectable* createFailingTransitions(FilterConfiguration*, const char*,
                                                const StageSetup& setup)
{
    return new FailingTransitions(setup.system, setup.lending);
}

struct FailureCase
{
    const char* name;
    const char* model;
    const char* expression;
    bool failingTransitions;
};

std::ostream& operator<<(std::ostream& os, const FailureCase& c) { return os << c.name; }

const FailureCase failureCases[] = {
    {"InTheDelayStage", oneStep, "n == 0 || 10 / (n - 1) > 0", false},
    {"InTheDeadlockDetector", badGuard, "true", false},
    // The transition stage fails on a state the depth-first stack holds.
    {"InTheTransitionStage", oneStep, "true", true},
};

class LivenessSearchFailure : public ::testing::TestWithParam<FailureCase>
{
};

TEST_P(LivenessSearchFailure, ErrorsLeaveEveryStateInThePoolOnce)
{
    const FailureCase& c = GetParam();
    Search s(c.model);
    ASSERT_NE(s.m.system, nullptr);
    if (c.failingTransitions) {
        s.m.registry.set(stages::TRANSITION_FILTER_LIVENESS, createFailingTransitions);
        s.remake();
    }
    const std::size_t free = s.m.freeStates();
    s.start(c.expression);
    Successor initial{PooledState(s.m.state({"L0"}, "x == 0", 0)), emptyTransition(), {}};
    EXPECT_THROW(s.checker->put(&initial), CannotEvaluateExpression);
    EXPECT_EQ(s.checker->getWaitingStack().size(), 0u);
    EXPECT_TRUE(s.checker->getStack().empty());
    EXPECT_EQ(s.m.freeStates(), free);
}

INSTANTIATE_TEST_SUITE_P(Cases, LivenessSearchFailure, ::testing::ValuesIn(failureCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LivenessSearchMisuse, NoExpressionIsABug)
{
    Search s(oneStep);
    ASSERT_NE(s.m.system, nullptr);
    const std::size_t free = s.m.freeStates();
    s.checker->start();
    {
        Successor initial{PooledState(s.m.state({"L0"}, "x == 0", 0)), emptyTransition(), {}};
        EXPECT_THROW(s.checker->put(&initial), Bug);
    }
    EXPECT_EQ(s.m.freeStates(), free);
}

TEST(LivenessSearchMisuse, StartWithoutAResultSinkOrARequiredStageIsABug)
{
    LivenessModel m(oneStep);
    ASSERT_NE(m.system, nullptr);
    std::unique_ptr<LivenessChecker> bare(createLivenessChecker(&m.registry, m.setup()));
    PairSink sink;
    bare->connect(&sink);
    EXPECT_THROW(bare->start(), Bug); // no passed list, no liveness stages
    m.registry.set(stages::PASSED_LIST, liveness_testing::createPassedList);
    m.registry.set(stages::SUCCESSOR_FILTER_LIVENESS, createSuccessorFilter);
    m.registry.set(stages::TRANSITION_FILTER_LIVENESS, createTransitionFilter);
    std::unique_ptr<LivenessChecker> unconnected(createLivenessChecker(&m.registry, m.setup()));
    EXPECT_THROW(unconnected->start(), Bug);
}

TEST(WaitingStack, NewestFirstWithTheConditionAndTheTransitionKept)
{
    LivenessModel m(ring);
    ASSERT_NE(m.system, nullptr);
    SymbolicState* a = m.state({"L0"}, "x == 0");
    SymbolicState* b = m.state({"L1"}, "x == 0");
    ExpressionRef condition = m.predicate("x >= 1");
    WaitingStack stack;
    Edge* buffer[2] = {m.system->getProcess(0)->getEdges()[0].get(), nullptr};
    Successor first{PooledState::lend(a), buffer, condition};
    Successor marker{PooledState::lend(a), emptyTransition(), {}};
    EXPECT_TRUE(stack.put(&first));
    EXPECT_TRUE(stack.put(&marker));
    buffer[0] = m.system->getProcess(0)->getEdges()[1].get(); // the producer's buffer changes
    Successor second{PooledState::lend(b), buffer, {}};
    stack.put(&second);
    EXPECT_EQ(stack.size(), 2u);

    Successor out{nullptr, emptyTransition(), m.predicate("x <= 5")};
    ASSERT_TRUE(stack.get(&out));
    EXPECT_EQ(out.state.get(), b);
    EXPECT_EQ(out.transition, m.edge(1));
    EXPECT_EQ(out.condition.get(), nullptr);
    ASSERT_TRUE(stack.get(&out));
    EXPECT_EQ(out.state.get(), a);
    EXPECT_EQ(out.transition, m.edge(0));
    EXPECT_EQ(out.condition.get(), condition.get());
    EXPECT_FALSE(stack.get(&out));

    stack.put(&first);
    stack.put(&second);
    stack.discard(b);
    EXPECT_EQ(stack.size(), 1u);
    stack.clear();
    EXPECT_EQ(stack.size(), 0u);
    SymbolicState::recycle(a);
    SymbolicState::recycle(b);
}

} // namespace
