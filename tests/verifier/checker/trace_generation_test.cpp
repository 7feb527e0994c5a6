#include "base/page_blocks.h"
#include "verifier/checker/model_checker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dbm/constraints.h"
#include "model/typecheck/entry_points.h"
#include "verifier/system/constraint_expression.h"
#include "verifier/system/edge.h"
#include "verifier/system/location.h"
#include "verifier/system/process.h"
#include "verifier/system/symbolic_state.h"

namespace {

// b holds x <= 4 and is entered with x reset; c is reached from b no
// earlier than x = 2, or straight from a after x = 5; the way back from b
// needs more time than b allows.
const char* const model = "clock x;\n"
                          "process P() { state a, b { x <= 4 }, c; init a;\n"
                          "  trans a -> b { guard x >= 1; assign x := 0; },\n"
                          "        b -> c { guard x >= 2; },\n"
                          "        a -> c { guard x > 5; },\n"
                          "        b -> a { guard x > 4; }; }\n"
                          "system P;\n";

// Q's move always goes before P's.
const char* const prioritised = "process P() { state a, b; init a; trans a -> b { }; }\n"
                                "process Q() { state a, b; init a; trans a -> b { }; }\n"
                                "system P < Q;\n";

struct GenerateTrace : ::testing::Test
{
    ZEPH::TimedAutomataSystem parsed;
    ModelCheckerRef checker;
    SystemRef system;
    SymbolicState* start = nullptr;

    void SetUp() override { prepare(model); }
    void TearDown() override
    {
        if (start)
            SymbolicState::recycle(start);
    }

    // The checker's registry is left as its compilation chose it.
    void prepare(const char* text)
    {
        const bool clean = buildSystemFromTextBuffer(text, &parsed, true);
        ASSERT_TRUE(clean && !parsed.hasErrors());
        checker = new ModelChecker(&parsed, Options{}, base::processPageBlocks());
        system = checker->getCompiledSystem();
        ASSERT_NE(system, nullptr);
        start = system->createInitialState();
    }

    // Edges by number in the text, of process 0, one transition each.
    TraceRef trace(const std::vector<std::size_t>& edges) const
    {
        std::vector<std::pair<int32_t, std::size_t>> moves;
        for (std::size_t k : edges)
            moves.emplace_back(0, k);
        return movesOf(moves);
    }
    // (process, edge) pairs.
    TraceRef movesOf(const std::vector<std::pair<int32_t, std::size_t>>& moves) const
    {
        std::vector<Transition> ts;
        for (const auto& [process, k] : moves) {
            Edge* one[] = {system->getProcess(process)->getEdges()[k].get(), nullptr};
            ts.push_back(system->internTransition(one));
        }
        return TraceRef(new MTSTrace(ts));
    }

    std::string location(const Path* step) const
    {
        return step->state->getLocation(0)->getName();
    }

    // A bound on x, the model's one clock.
    static ExpressionRef atMost(int32_t value)
    {
        return new SimpleConstraintExpr({1, 0, dbm::makeBound(value, false)});
    }
    static ExpressionRef atLeast(int32_t value)
    {
        return new SimpleConstraintExpr({0, 1, dbm::makeBound(-value, false)});
    }
};

TEST_F(GenerateTrace, ReplaysTheTraceWithTheCheckersStages)
{
    const PathRef last = checker->generateTrace(start, trace({0, 1}), nullptr);
    ASSERT_TRUE(last);
    std::vector<Path*> steps;
    for (Path* p = linkTraceSteps(last).get(); p; p = p->next)
        steps.push_back(p);
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_EQ(location(steps[0]), "a");
    EXPECT_EQ(steps[0]->transition, emptyTransition());
    EXPECT_EQ(location(steps[1]), "b");
    EXPECT_EQ(location(steps[2]), "c");
    EXPECT_EQ(steps[2]->transition, trace({1})->current());
    // The zones are exact: b is left no earlier than x = 2.
    ExpressionRef below = atMost(1);
    SymbolicState* copy = steps[2]->state->clone();
    EXPECT_EQ(below->evaluate(copy), 0);
    SymbolicState::recycle(copy);
    // The start state is copied, never taken.
    EXPECT_EQ(start->getLocation(0)->getName(), "a");
}

TEST_F(GenerateTrace, TargetsAndTransitionsDecideWhetherThereIsATrace)
{
    struct Case
    {
        const char* name;
        std::vector<std::size_t> edges;
        ExpressionRef target;
        const char* end; // null: no trace
    };
    const Case cases[] = {
        {"a target the last state meets", {0, 1}, atLeast(3), "c"},
        {"a target it cannot meet", {0, 1}, atMost(1), nullptr},
        {"a transition the state does not enable", {0, 3}, nullptr, nullptr},
        {"an empty trace", {}, atMost(0), "a"},
        {"the direct edge", {2}, atLeast(6), "c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PathRef last = checker->generateTrace(start, trace(c.edges), c.target);
        if (!c.end) {
            EXPECT_FALSE(last);
            continue;
        }
        ASSERT_TRUE(last);
        EXPECT_EQ(location(last.get()), c.end);
    }
}

struct GenerateTraceWithPriorities : GenerateTrace
{
    void SetUp() override { prepare(prioritised); }
};

TEST_F(GenerateTraceWithPriorities, TheRegistrysPriorityStageDecides)
{
    // Replayed without the priorities, P's move would be taken at once.
    EXPECT_FALSE(checker->generateTrace(start, movesOf({{0, 0}}), nullptr));
    const PathRef last = checker->generateTrace(start, movesOf({{1, 0}, {0, 0}}), nullptr);
    ASSERT_TRUE(last);
    ASSERT_TRUE(last->prev && last->prev->prev);
    EXPECT_EQ(last->state->getLocation(0)->getName(), "b");
    EXPECT_EQ(last->prev->state->getLocation(0)->getName(), "a");
    EXPECT_EQ(last->prev->state->getLocation(1)->getName(), "b");
}

} // namespace
