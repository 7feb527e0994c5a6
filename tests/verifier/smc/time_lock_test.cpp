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
    // Time may first run to the bound of an invariant, where the next step
    // finds that nobody can move.
    int32_t steps = 0;
    while (steps < 3 && step.delay.put(state.get()))
        ++steps;
    EXPECT_LT(steps, 2);
    EXPECT_TRUE(step.aborted);
    EXPECT_EQ(step.result.runs, c.feedback);
    for (const smc_testing::SuccessorRecord& record : step.successors.records)
        EXPECT_EQ(record.process, -1);
    EXPECT_FALSE(step.stuck);
}

INSTANTIATE_TEST_SUITE_P(
    Models, TimeLock,
    ::testing::Values(
        // A location without edges is time-locked only once time has run
        // to its invariant's bound; the report names it.
        TimeLockCase{"boundedInvariantWithoutEdges",
                     "process P() { state A {x <= 5}; init A; } system P;", 0,
                     "Location P.A\n[ x=5 ]\nn=0 \nis time-locked.\n"},
        // Another process might set n: time stops only at the invariant's
        // bound, where nobody can move.
        TimeLockCase{"edgeEnabledOnlyPastTheInvariant",
                     "process P() { state A {x <= 5}, B; init A; "
                     "trans A -> B { guard n > 0; }; } system P;",
                     0, "State\n( P.A )\n[ x=5 ]\nn=0 \nis time-locked.\n"},
        // Clock values are written so that they read back exactly.
        TimeLockCase{"fractionalClock",
                     "process P() { clock y; state A {y <= 5}; init A; } system P;", 0.1,
                     "Location P.A\n[ x=5.0999999999999996447286321199499 P.y=5 ]\nn=0 \n"
                     "is time-locked.\n"},
        TimeLockCase{"shortFraction",
                     "process P() { clock y; state A {y <= 5}; init A; } system P;", 2.5,
                     "Location P.A\n[ x=7.5 P.y=5 ]\nn=0 \nis time-locked.\n"},
        TimeLockCase{"committedWithoutEnabledEdge",
                     "process P() { state A, B; commit A; init A; "
                     "trans A -> B { guard n > 0; }; } system P;",
                     0, "State\n( P.A )\n[ x=0 ]\nn=0 \nis time-locked.\n"},
        TimeLockCase{"committedReceiverWithoutSender",
                     "chan c; process P() { state A, B; commit A; init A; "
                     "trans A -> B { sync c?; }; } "
                     "process Q() { state A {x <= 3}, B; init A; trans A -> B {}; } system P, Q;",
                     0, "State\n( P.A Q.A )\n[ x=0 ]\nn=0 \nis time-locked.\n"},
        // An edge enabled just past the invariant offers no delay: time
        // stops at the invariant's bound, where the state is shown.
        TimeLockCase{"clockGuardJustPastTheInvariant",
                     "process P() { state A {x <= 5}, B; init A; "
                     "trans A -> B { guard x > 5; }; } system P;",
                     0, "State\n( P.A )\n[ x=5 ]\nn=0 \nis time-locked.\n"},
        TimeLockCase{"clockGuardLaterThanTheInvariant",
                     "process P() { state A {x <= 5}, B; init A; "
                     "trans A -> B { guard x >= 7; }; } system P;",
                     1.5, "State\n( P.A )\n[ x=5 ]\nn=0 \nis time-locked.\n"},
        // Q is due only after P's invariant has ended the delay.
        TimeLockCase{"anotherProcessDueTooLate",
                     "process P() { state A {x <= 5}, B; init A; "
                     "trans A -> B { guard x > 5; }; } "
                     "process Q() { state A {x <= 8}, B; init A; "
                     "trans A -> B { guard x >= 7; }; } system P, Q;",
                     0, "State\n( P.A Q.A )\n[ x=5 ]\nn=0 \nis time-locked.\n"}),
    korven_test::namedBy<TimeLockCase>(&TimeLockCase::name));

// P's delay is remembered from the first step, in which Q moves; in the
// second Q has nothing left to do and P's invariant still ends the time
// that may pass.
TEST(TimeLock, ARememberedDelayStillMeetsItsInvariant)
{
    SmcStep step("clock x; int[0,3] n; process P() { state A {x <= 5}, B; init A; "
                 "trans A -> B { guard x > 5; }; } "
                 "process Q() { state A {x <= 2}, B; init A; trans A -> B { guard x >= 1; }; } "
                 "system P, Q;");
    step.delay.connect(&step.trans);
    step.delay.setTimeBound(10);
    auto state = step.initial();
    step.delay.reset();
    ASSERT_TRUE(step.delay.put(state.get()));
    ASSERT_EQ(step.location(*state, "Q"), "B");
    EXPECT_NE(step.delay.getCandidateValid()[step.process("P")], 0);
    // Time runs to P's bound, where nobody can move.
    EXPECT_TRUE(step.delay.put(state.get()));
    EXPECT_FALSE(step.delay.put(state.get()));
    EXPECT_TRUE(step.aborted);
    EXPECT_EQ(step.result.runs, "State\n( P.A Q.B )\n[ x=5 ]\nn=0 \nis time-locked.\n");
}

// Where delays are timed for one short step only, a step ends at the
// invariant's bound; the next one forces the process there, and having
// nothing to take it is time-locked. A strict bound cannot be reached:
// the run stops just before it.
TEST(TimeLock, ASteppedRunStopsAtTheInvariant)
{
    SmcStep step("clock x; int[0,3] n; process P() { state A {x <= 5}, B; init A; "
                 "trans A -> B { guard x > 5; }; } system P;");
    step.delay.setRecordsRealFunctions(true);
    auto state = step.initial();
    state->getClockValues()->values[1] = 4.995;
    ASSERT_TRUE(step.delay.put(state.get()));
    ASSERT_EQ(step.successors.records.size(), 1u);
    EXPECT_EQ(step.successors.records[0].process, -1);
    EXPECT_EQ(state->getClockValues()->values[1], 5.0);

    step.delay.connect(&step.trans);
    EXPECT_FALSE(step.delay.put(state.get()));
    EXPECT_TRUE(step.aborted);
    EXPECT_EQ(step.result.runs, "State\n( P.A )\n[ x=5 ]\nn=0 \nis time-locked.\n");

    SmcStep strict("clock x; int[0,3] n; process P() { state A {x < 5}, B; init A; "
                   "trans A -> B { guard x > 5; }; } system P;");
    strict.delay.setRecordsRealFunctions(true);
    strict.delay.connect(&strict.trans);
    auto run = strict.initial();
    run->getClockValues()->values[1] = 4.995;
    int32_t steps = 0;
    while (steps < 10 && strict.delay.put(run.get()))
        ++steps;
    EXPECT_LT(steps, 10);
    EXPECT_TRUE(strict.aborted);
    EXPECT_LT(run->getClockValues()->values[1], 5.0);
    EXPECT_GT(run->getClockValues()->values[1], 5.0 - 1e-8);
}

TEST(TimeLock, WithoutFeedbackOnlyTheFlagIsSet)
{
    SmcStep step("clock x; process P() { state A {x <= 5}; init A; } system P;");
    ConcreteDelay quiet(step.system(), RunSettings{}, step.seeds);
    quiet.setAborted(&step.aborted);
    quiet.connect(&step.successors);
    step.result.runs = "untouched";
    auto state = step.initial();
    // Time runs to the invariant's bound first.
    EXPECT_TRUE(quiet.put(state.get()));
    EXPECT_FALSE(quiet.put(state.get()));
    EXPECT_TRUE(step.aborted);
    EXPECT_EQ(step.result.runs, "untouched");
}

TEST(TimeLock, AForcedMoveWithoutEdgeIsReportedByTheTransition)
{
    SmcStep step("clock x; int[0,3] n; process P() { state A, B; urgent A; init A; "
                 "trans A -> B { guard n > 0; }; } system P;");
    step.delay.connect(&step.trans);
    auto state = step.initial();
    EXPECT_FALSE(step.delay.put(state.get()));
    EXPECT_TRUE(step.aborted);
    EXPECT_EQ(step.result.runs, "State\n( P.A )\n[ x=0 ]\nn=0 \nis time-locked.\n");
}

} // namespace
