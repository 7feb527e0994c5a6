
#include <gtest/gtest.h>

#include <string>

#include "../../case_name.h"
#include "bench/models.h"
#include "model/typecheck/entry_points.h"
#include "tests/verifier/checker/bound_answer.h"
#include "tests/verifier/checker/liveness_model.h"
#include "verifier/checker/bound_cycles.h"
#include "verifier/checker/job.h"
#include "verifier/checker/model_checker.h"
#include "verifier/checker/property_builder.h"

namespace {

// A bound query on a clock that grows for ever by rounds costs a small
// multiple of the safety check of the same model, in either order: a search
// with t abstracted finds it beyond every constant, then one that records
// its graph proves the growth by a cycle of rounds, which no single state
// shows. With a second, bounded clock the search cannot stop at the first
// unbounded t.
TEST(BoundQueryCost, StaysNearTheSafetyCheckInEveryOrder)
{
    struct Query
    {
        const char* text;
        const char* bounds;
    };
    const Query queries[] = {{"sup: t", "t < inf\n"}, {"sup: t, P0.y", "t < inf\nP0.y <= 2\n"}};
    for (int32_t n = 3; n <= 6; ++n) {
        for (int32_t order : {0, 1}) {
            const std::string model = bench_support::rounds(n);
            const int64_t safety = korven_test::answerBoundQuery(model, "A[] true", order).explored;
            for (const Query& q : queries) {
                SCOPED_TRACE(std::to_string(n) + " processes, order " + std::to_string(order) + ", " +
                             q.text);
                const korven_test::BoundAnswer answer = korven_test::answerBoundQuery(model, q.text, order);
                EXPECT_EQ(answer.result, JobResult::HOLDS);
                EXPECT_EQ(answer.bounds, q.bounds);
                EXPECT_LE(answer.explored, 12 * safety) << "A[] true explored " << safety;
            }
        }
    }
}

// Models whose answer once depended on the order of the search.
struct LetterCase
{
    const char* name;
    std::string model;
    const char* query;
    int32_t result;
    const char* bounds;
};

std::ostream& operator<<(std::ostream& os, const LetterCase& c) { return os << c.name; }

// Forty-one siblings enter D with y at each of 0..40; in D, z grows for ever
// in rounds that reset y, which keeps y bounded.
const char* const siblingsBesideGrowth =
    "clock x, y, z;\n"
    "process P() { state A { x <= 40 }, D { x <= 1 }; init A;\n"
    "  trans A -> D { select k : int[0,40]; guard x == k; assign x = 0; },\n"
    "        D -> D { guard x == 1; assign x = 0, y = 0; }; }\n"
    "system P;\n";

// R resets x3 on one of its two rounds and not on the other; every process
// forces time to pass.
const char* const resetOnOneRound =
    "clock x3;\n"
    "process P() { clock y; state A { y <= 2 }; init A;\n"
    "  trans A -> A { guard y >= 1; assign y = 0; }; }\n"
    "process R() { clock w; state A { w <= 2 }; init A;\n"
    "  trans A -> A { guard w >= 1; assign w = 0, x3 = 0; }, A -> A { guard w >= 1; assign w = 0; }; }\n"
    "P0 = P(); P1 = P(); R0 = R();\n"
    "system P0, P1, R0;\n";

// Each grows a clock by rounds that take a time unit each, which a cycle of
// the search's states proves.
const LetterCase letterCases[] = {
    // P0.y is reset every round, t never.
    {"GrowingBesideAResetClock", bench_support::rounds(3), "sup: t, P0.y", JobResult::HOLDS, "t < inf\nP0.y <= 2\n"},
    {"GrowingBesideAResetClockInf", bench_support::rounds(3), "inf{P0.y >= 1}: t, P0.y", JobResult::HOLDS,
     "t >= 1\nP0.y >= 1\n"},
    // States of one abstraction with different exact y: proving that z
    // grows in D proves nothing about y.
    {"SiblingsBesideAProvenGrowth", siblingsBesideGrowth, "sup: y, z", JobResult::HOLDS,
     "y <= 41\nz < inf\n"},
    {"SiblingsBesideAProvenGrowthInD", siblingsBesideGrowth, "sup{P.D}: y", JobResult::HOLDS, "y <= 41\n"},
    {"ResetOnOneRoundOnly", resetOnOneRound, "sup: x3", JobResult::HOLDS, "x3 < inf\n"},
    {"ResetOnOneRoundOnlyBesideBounded", resetOnOneRound, "sup: x3, R0.w", JobResult::HOLDS,
     "x3 < inf\nR0.w <= 2\n"},
};

class BoundLetter : public ::testing::TestWithParam<LetterCase>
{
};

TEST_P(BoundLetter, IsTheSameInEveryOrder)
{
    const LetterCase& c = GetParam();
    for (int32_t order : {0, 1, 2}) {
        SCOPED_TRACE("order " + std::to_string(order));
        const korven_test::BoundAnswer answer = korven_test::answerBoundQuery(c.model, c.query, order);
        EXPECT_EQ(answer.result, c.result);
        EXPECT_EQ(answer.bounds, c.bounds);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, BoundLetter, ::testing::ValuesIn(letterCases),
                         korven_test::namedBy(&LetterCase::name));

// Every state hashes alike here, so only comparing the states themselves
// tells nodes apart.
uint64_t oneHash(const SymbolicState&, std::vector<int32_t>&) { return 0; }

// x is reset every time unit; y never.
const char* const forcedLoop = "clock x, y;\n"
                               "process P() { state L { x <= 1 }; init L;\n"
                               "  trans L -> L { guard x == 1; assign x = 0; }; }\n"
                               "system P;\n";

// A step into a state that only shares a hash with its source closes no
// cycle; a step back into the state itself does, and its guard x == 1
// after the reset of x makes every round take a time unit.
TEST(GrowthCyclePaths, CloseOnTheStateNotItsHash)
{
    liveness_testing::LivenessModel m(forcedLoop);
    ASSERT_TRUE(m.system);
    const int32_t y = 2;
    GrowthCycles cycles(oneHash);
    cycles.prepare(*m.system, {{y}}, {1}, m.predicate("true"));

    auto offer = [&](const char* zone, Transition transition) {
        PooledState state(m.state({"L"}, zone));
        return cycles.offered(Successor{PooledState::lend(state.get()), transition, {}});
    };
    EXPECT_TRUE(offer("x <= 1 && y - x == 0", emptyTransition()));
    PooledState first = cycles.next();
    ASSERT_TRUE(first);
    // One round later y - x is 1, and then larger still: new states.
    EXPECT_TRUE(offer("x <= 1 && y - x == 1", m.edge(0)));
    PooledState second = cycles.next();
    ASSERT_TRUE(second);
    EXPECT_TRUE(offer("x <= 1 && y - x >= 1", m.edge(0)));
    EXPECT_EQ(cycles.proven(), std::vector<uint8_t>{0});

    PooledState third = cycles.next();
    ASSERT_TRUE(third);
    EXPECT_FALSE(offer("x <= 1 && y - x >= 1", m.edge(0)));
    EXPECT_EQ(cycles.proven(), std::vector<uint8_t>{1});
    EXPECT_FALSE(cycles.next());
    cycles.finish();
}

// The same loop without its guard may go round without time passing: no
// proof, though the cycle is there.
TEST(GrowthCyclePaths, NeedATimeUnitEachRound)
{
    liveness_testing::LivenessModel m("clock x, y;\n"
                                      "process P() { state L { x <= 1 }; init L;\n"
                                      "  trans L -> L { assign x = 0; }; }\n"
                                      "system P;\n");
    ASSERT_TRUE(m.system);
    GrowthCycles cycles;
    cycles.prepare(*m.system, {{2}}, {1}, m.predicate("true"));
    auto offer = [&](const char* zone, Transition transition) {
        PooledState state(m.state({"L"}, zone));
        return cycles.offered(Successor{PooledState::lend(state.get()), transition, {}});
    };
    EXPECT_TRUE(offer("x <= 1 && y - x >= 0", emptyTransition()));
    PooledState first = cycles.next();
    EXPECT_FALSE(offer("x <= 1 && y - x >= 0", m.edge(0)));
    EXPECT_EQ(cycles.proven(), std::vector<uint8_t>{0});
    cycles.finish();
}

} // namespace
