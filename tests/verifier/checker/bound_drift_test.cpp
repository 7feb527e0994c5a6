#include "verifier/checker/bound_drift.h"

#include <gtest/gtest.h>

#include <string>

#include "../../case_name.h"
#include "model/typecheck/entry_points.h"
#include "tests/verifier/checker/bound_answer.h"
#include "tests/verifier/checker/liveness_model.h"
#include "verifier/checker/job.h"
#include "verifier/checker/model_checker.h"
#include "verifier/checker/property_builder.h"

namespace {

// n copies of a process that goes round once every one to two time units,
// each with its own clock y, beside a clock t that nothing resets: t grows
// for ever, and every interleaving of the rounds gives t other exact bounds.
std::string copies(int32_t n)
{
    std::string text = "clock t;\n"
                       "process P() { clock y; state A { y <= 2 }; init A;\n"
                       "  trans A -> A { guard y >= 1; assign y = 0; }; }\n";
    std::string system = "system ";
    for (int32_t i = 0; i < n; ++i) {
        text += "P" + std::to_string(i) + " = P();\n";
        system += (i ? ", P" : "P") + std::to_string(i);
    }
    return text + system + ";\n";
}

// A bound query on a clock that grows for ever by rounds costs a small
// multiple of the safety check of the same model, in either order: a search
// with t abstracted finds it beyond every constant, then one that keeps it
// exact widens it. No single state shows the growth, so the letter is
// approximate. With a second, bounded clock the search cannot stop at the
// first unbounded t.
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
            const std::string model = copies(n);
            const int64_t safety = korven_test::answerBoundQuery(model, "A[] true", order).explored;
            for (const Query& q : queries) {
                SCOPED_TRACE(std::to_string(n) + " processes, order " + std::to_string(order) + ", " +
                             q.text);
                const korven_test::BoundAnswer answer = korven_test::answerBoundQuery(model, q.text, order);
                EXPECT_EQ(answer.result, JobResult::MAY_HOLD);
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

// Each grows a clock by rounds, which leaves the letter approximate.
const LetterCase letterCases[] = {
    // P0.y is reset every round, t never.
    {"GrowingBesideAResetClock", copies(3), "sup: t, P0.y", JobResult::MAY_HOLD, "t < inf\nP0.y <= 2\n"},
    {"GrowingBesideAResetClockInf", copies(3), "inf{P0.y >= 1}: t, P0.y", JobResult::HOLDS,
     "t >= 1\nP0.y >= 1\n"},
    // States of one abstraction with different exact y: proving that z
    // grows in D proves nothing about y.
    {"SiblingsBesideAProvenGrowth", siblingsBesideGrowth, "sup: y, z", JobResult::MAY_HOLD,
     "y <= 41\nz < inf\n"},
    {"SiblingsBesideAProvenGrowthInD", siblingsBesideGrowth, "sup{P.D}: y", JobResult::HOLDS, "y <= 41\n"},
    {"ResetOnOneRoundOnly", resetOnOneRound, "sup: x3", JobResult::MAY_HOLD, "x3 < inf\n"},
    {"ResetOnOneRoundOnlyBesideBounded", resetOnOneRound, "sup: x3, R0.w", JobResult::MAY_HOLD,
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
// tells paths apart.
uint64_t oneHash(const SymbolicState&, const dbm::fed_t&, std::vector<int32_t>&) { return 0; }

// x is reset every time unit; y never: each round grows y by one.
const char* const forcedLoop = "clock x, y;\n"
                               "process P() { state L { x <= 1 }; init L;\n"
                               "  trans L -> L { guard x == 1; assign x = 0; }; }\n"
                               "system P;\n";

// The widening follows a state's own path, never that of another state with
// its hash: R's successor C has R's bounds of y, which is no growth, though
// the unrelated Q, stored last, had y far lower. R's successor D, one round
// on, does prove that y grows.
TEST(BoundDriftPaths, ComeFromTheStateNotItsHash)
{
    liveness_testing::LivenessModel m(forcedLoop);
    ASSERT_TRUE(m.system);
    const uint32_t y = 2;
    BoundDrift drift(oneHash);
    drift.prepare(*m.system, nullptr, {y}, true);

    auto offer = [&](const SymbolicState* parent, const char* zone) {
        PooledState state(m.state({"L"}, zone));
        drift.expanding(parent);
        drift.widen(state.get());
        drift.stored(*state);
        return state;
    };
    const PooledState r = offer(nullptr, "x <= 1 && y - x == 10");
    offer(nullptr, "x <= 1 && y - x == 0");
    const PooledState c = offer(r.get(), "x <= 1 && y <= 11 && y - x >= 10");
    EXPECT_EQ(c->getZone().largestUpperEntry(y), dbm::boundLE(11));
    EXPECT_FALSE(drift.widened());
    EXPECT_FALSE(drift.provenWidened());

    const PooledState d = offer(r.get(), "x <= 1 && y - x == 11");
    EXPECT_EQ(d->getZone().largestUpperEntry(y), dbm::INF);
    EXPECT_FALSE(drift.widened());
    EXPECT_TRUE(drift.provenWidened());
    drift.finish();
}

} // namespace
