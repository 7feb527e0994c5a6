// Time-locks that the delay of a step finds, and the text that describes the
// state to the user.
#include <gtest/gtest.h>

#include <string>

#include "../../case_name.h"
#include "smc_fixture.h"

namespace {

using smc_testing::SmcStep;

struct TimeLockCase
{
    const char* name;
    const char* processes;
    double x;
    const char* feedback;
};

class TimeLock : public ::testing::TestWithParam<TimeLockCase>
{
};

TEST_P(TimeLock, IsReportedWithTheState)
{
    const TimeLockCase& c = GetParam();
    SmcStep step(std::string("clock x; int[0,3] n; ") + c.processes);
    auto state = step.initial();
    state->getClockValues()->values[step.clock("x")] = c.x;
    EXPECT_FALSE(step.delay.put(state.get()));
    EXPECT_TRUE(step.aborted);
    EXPECT_EQ(step.feedback, c.feedback);
    EXPECT_TRUE(step.successors.records.empty());
    EXPECT_FALSE(step.stuck);
}

INSTANTIATE_TEST_SUITE_P(
    Models, TimeLock,
    ::testing::Values(
        TimeLockCase{"boundedInvariantWithoutEdges",
                     "process P() { state A {x <= 5}; init A; } system P;", 0,
                     "Location P.A\n[ x=0 ]\nn=0 \nis time-locked.\n"},
        TimeLockCase{"edgeEnabledOnlyPastTheInvariant",
                     "process P() { state A {x <= 5}, B; init A; "
                     "trans A -> B { guard n > 0; }; } system P;",
                     0, "Location P.A\n[ x=0 ]\nn=0 \nis time-locked.\n"},
        // Clock values are written so that they read back exactly.
        TimeLockCase{"fractionalClock", "process P() { state A {x <= 5}; init A; } system P;",
                     0.1, "Location P.A\n[ x=0.10000000000000000555111512312578 ]\nn=0 \n"
                          "is time-locked.\n"},
        TimeLockCase{"shortFraction", "process P() { state A {x <= 5}; init A; } system P;",
                     2.5, "Location P.A\n[ x=2.5 ]\nn=0 \nis time-locked.\n"},
        TimeLockCase{"committedWithoutEnabledEdge",
                     "process P() { state A, B; commit A; init A; "
                     "trans A -> B { guard n > 0; }; } system P;",
                     0, "State\n( P.A )\n[ x=0 ]\nn=0 \nis time-locked.\n"},
        TimeLockCase{"committedReceiverWithoutSender",
                     "chan c; process P() { state A, B; commit A; init A; "
                     "trans A -> B { sync c?; }; } "
                     "process Q() { state A {x <= 3}, B; init A; trans A -> B {}; } system P, Q;",
                     0, "State\n( P.A Q.A )\n[ x=0 ]\nn=0 \nis time-locked.\n"}),
    korven_test::namedBy<TimeLockCase>(&TimeLockCase::name));

TEST(TimeLock, WithoutFeedbackOnlyTheFlagIsSet)
{
    SmcStep step("clock x; process P() { state A {x <= 5}; init A; } system P;");
    step.delay.configure(keys::FEEDBACK, nullptr);
    step.feedback = "untouched";
    auto state = step.initial();
    EXPECT_FALSE(step.delay.put(state.get()));
    EXPECT_TRUE(step.aborted);
    EXPECT_EQ(step.feedback, "untouched");
}

TEST(TimeLock, AForcedMoveWithoutEdgeIsReportedByTheTransition)
{
    SmcStep step("clock x; int[0,3] n; process P() { state A, B; urgent A; init A; "
                 "trans A -> B { guard n > 0; }; } system P;");
    step.delay.connect(&step.trans);
    auto state = step.initial();
    EXPECT_FALSE(step.delay.put(state.get()));
    EXPECT_TRUE(step.aborted);
    EXPECT_EQ(step.feedback, "State\n( P.A )\n[ x=0 ]\nn=0 \nis time-locked.\n");
}

} // namespace
