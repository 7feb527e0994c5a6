// The delay of a step of a random run: how long the run waits and who moves
// then, the timing of constraints under clock rates, cuts at the predicate,
// the stop condition and the time bound, small steps, remembered delays.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "../../case_name.h"
#include "base/exceptions.h"
#include "smc_fixture.h"
#include "verifier/system/exceptions.h"
#include "verifier/system/location.h"

namespace {

using smc_testing::SmcStep;

// Used for a time that never comes: the end of a condition that goes on holding, the open top of
// an exponential window and the delay reported when a run is stuck.
constexpr double infinity = std::numeric_limits<double>::infinity();

// ------------------------------------------------------- constraint timing

struct TimingCase
{
    // Parsed as the condition under test and also used to name the case.
    const char* predicate;
    double x, y;          // clock values
    double rateX, rateY;  // clock rates
    bool holds;
    // Delay after which the condition starts to hold. It is -1 when no start lies ahead, either
    // because the condition holds already or because the rates never bring it about. x >= 0 at x =
    // 0 is the exception: it holds and still gives 0.
    double earliest;
    // Delay after which the condition stops holding. It is infinity when no end lies ahead, but
    // also when a clock stands on its bound and is about to leave it, so it has to be read
    // together with boundary.
    double latest;
    // True when the condition holds now and stops as soon as time passes, as x <= 10 does at x =
    // 10 with rate 1, or x >= 4 at x = 4 with rate -1.
    bool boundary;
};

class ConstraintTiming : public ::testing::TestWithParam<TimingCase>
{
};

TEST_P(ConstraintTiming, TellsWhenAConditionStartsAndStopsHolding)
{
    const TimingCase& c = GetParam();
    SmcStep step("clock x, y; process P() { state A; init A; } system P;");
    auto state = step.initial();
    state->getClockValues()->values[step.clock("x")] = c.x;
    state->getClockValues()->values[step.clock("y")] = c.y;
    // Rates are indexed by clock number. The numbers of declared clocks start at 1, so two clocks
    // need three entries, and entry 0 keeps the rate 1.
    std::vector<double> rates(3, 1.0);
    rates[std::size_t(step.clock("x"))] = c.rateX;
    rates[std::size_t(step.clock("y"))] = c.rateY;
    CSDecorator decorator(state.get(), rates.data());
    decorator.clear();
    // The return value says only whether the condition holds now. The timing is left in the fields
    // of the decorator, so this call has to come before they are read below.
    EXPECT_EQ(decorator.evaluateTimed(*step.predicate(c.predicate)) != 0, c.holds);
    // The comparison allows a few units in the last place, far less than the 1e-9 by which a
    // strict bound is shifted, so x > 4 and x >= 4 are still told apart.
    EXPECT_DOUBLE_EQ(decorator.earliest, c.earliest);
    EXPECT_DOUBLE_EQ(decorator.latest, c.latest);
    EXPECT_EQ(decorator.boundary, c.boundary);
}

// A bound is reached after its distance divided by the rate: x <= 10 from 12 at rate -1 starts to
// hold after 2. For x - y the rates are subtracted, so with rates 2 and 1 the difference grows by
// 1 per time unit and x - y <= 2 ends after 2. Strict bounds on a single clock are shifted by
// 1e-9, while x - y > 2 is expected at 2 exactly. A conjunction takes the later start and the
// sooner end, even if that leaves no window: x >= 4 && y <= 3 gives 4 and 3.
INSTANTIATE_TEST_SUITE_P(
    Constraints, ConstraintTiming,
    ::testing::Values(
        TimingCase{"x >= 4", 0, 0, 1, 1, false, 4, infinity, false},
        TimingCase{"x > 4", 0, 0, 1, 1, false, 4 + 1e-9, infinity, false},
        // On a strict lower bound the state does not hold it yet, however
        // soon it will: holding it here would let a guard x > 0 fire at
        // x = 0 again and again without time passing.
        TimingCase{"x > 0", 0, 0, 1, 1, false, 1e-9, infinity, false},
        TimingCase{"x >= 0", 0, 0, 1, 1, true, 0, infinity, false},
        TimingCase{"x <= 10", 0, 0, 1, 1, true, -1, 10, false},
        TimingCase{"x < 10", 0, 0, 1, 1, true, -1, 10 - 1e-9, false},
        TimingCase{"x <= 10", 10, 0, 1, 1, true, -1, infinity, true},
        TimingCase{"x <= 10", 12, 0, 1, 1, false, -1, infinity, false},
        TimingCase{"x <= 10", 12, 0, -1, 1, false, 2, infinity, false},
        TimingCase{"x <= 10", 12, 0, 0, 1, false, -1, infinity, false},
        TimingCase{"x <= 10", 5, 0, 0, 1, true, -1, infinity, false},
        TimingCase{"x >= 4", 5, 0, -1, 1, true, -1, 1, false},
        TimingCase{"x >= 4", 4, 0, -1, 1, true, -1, infinity, true},
        TimingCase{"x - y <= 2", 0, 0, 2, 1, true, -1, 2, false},
        TimingCase{"x - y > 2", 0, 0, 2, 1, false, 2, infinity, false},
        TimingCase{"x - y > 2", 0, 0, 1, 1, false, -1, infinity, false},
        TimingCase{"x >= 4 && y <= 3", 0, 0, 1, 1, false, 4, 3, false},
        // A disjunction waits for its sooner side only.
        TimingCase{"x > 3 || y > 5", 0, 0, 1, 1, false, 3 + 1e-9, infinity, false},
        TimingCase{"y > 5 || x > 3", 0, 0, 1, 1, false, 3 + 1e-9, infinity, false},
        TimingCase{"x > 3 || y < 0", 0, 0, 1, 1, false, 3 + 1e-9, infinity, false},
        TimingCase{"x < 0 || y < 0", 0, 0, 1, 1, false, -1, infinity, false}),
    korven_test::namedBy<TimingCase>(&TimingCase::predicate));

// ------------------------------------------------------------ drawn delays

struct DelayCase
{
    const char* name;
    const char* model;
    int32_t draws;
    // Bounds and mean are readings of clock x when the delay ends. They equal the delay only where
    // x runs at rate 1.
    double low;
    double high;  // excluded, unless equal to low
    // Midpoint of a uniform window, or the guard bound plus 1 / rate for an exponential one: 3 + 1
    // / 2 = 3.5 for rate 2.
    double mean;
    // Has to leave room for the spread of the sample mean. 1000 uniform draws over a width of 6
    // have a standard error of about 0.055, so 0.2 is over three times that. Fewer draws need a
    // wider tolerance. Windows of a single point use 0.
    double tolerance;
};

class DrawnDelay : public ::testing::TestWithParam<DelayCase>
{
};

TEST_P(DrawnDelay, FallsInTheWindowOfTheProcess)
{
    const DelayCase& c = GetParam();
    SmcStep step(c.model);
    auto start = step.initial();
    const int32_t x = step.clock("x");
    double sum = 0;
    for (int32_t k = 0; k < c.draws; ++k)
        step.delayFromStart(*start);
    ASSERT_EQ(step.successors.records.size(), std::size_t(c.draws));
    for (const auto& record : step.successors.records) {
        // This is the value of x and not the time passed. In clockRunningAtTwice the delay lies
        // between 2 and 5, and x between 4 and 10.
        const double delay = record.clocks[std::size_t(x)];
        sum += delay;
        EXPECT_EQ(record.process, 0);
        // A process whose delay was drawn is free to fire or not. That holds for the urgent sends
        // too, since here they become enabled only after time has passed.
        EXPECT_FALSE(record.mustFire);
        EXPECT_GE(delay, c.low);
        // Equal bounds stand for a window of one point, where the delay has to be met exactly and
        // a strict upper comparison could not succeed.
        if (c.high == c.low) {
            EXPECT_EQ(delay, c.high);
        } else {
            EXPECT_LT(delay, c.high);
        }
    }
    // The window checks alone would also pass if the draws bunched at one end, so the mean is what
    // tests the shape of the distribution.
    EXPECT_NEAR(sum / c.draws, c.mean, c.tolerance);
    EXPECT_FALSE(step.aborted);
    EXPECT_FALSE(step.stuck);
}

// The window opens at the soonest guard among the edges a process can take by itself and closes at
// its invariant. Guards 8 and 6 under x <= 10 give 6 to 10 with mean 8. With the guard 2 on a
// receiving edge, only the guard 8 counts, giving 8 to 10 with mean 9. An urgent send leaves no
// choice: it ends the delay at 3 although the invariant would allow 5.
INSTANTIATE_TEST_SUITE_P(
    Windows, DrawnDelay,
    ::testing::Values(
        DelayCase{"uniformBetweenGuardAndInvariant",
                  "clock x; process P() { state A {x <= 10}, B; init A; "
                  "trans A -> B { guard x >= 4; }; } system P;",
                  1000, 4, 10, 7, 0.2},
        DelayCase{"exponentialPastTheGuard",
                  "clock x; process P() { state A [2], B; init A; "
                  "trans A -> B { guard x >= 3; }; } system P;",
                  4000, 3, infinity, 3.5, 0.05},
        DelayCase{"soonestEdgeCounts",
                  "clock x; process P() { state A {x <= 10}, B; init A; "
                  "trans A -> B { guard x >= 8; }, A -> B { guard x >= 6; }; } system P;",
                  1000, 6, 10, 8, 0.2},
        DelayCase{"receivingEdgesDoNotCount",
                  "clock x; chan c; process P() { state A {x <= 10}, B; init A; "
                  "trans A -> B { guard x >= 8; }, A -> B { guard x >= 2; sync c?; }; } "
                  "system P;",
                  1000, 8, 10, 9, 0.2},
        DelayCase{"urgentSendAsSoonAsEnabled",
                  "clock x; urgent chan c; process P() { state A {x <= 5}, B; init A; "
                  "trans A -> B { guard x >= 3; sync c!; }; } system P;",
                  50, 3, 3, 3, 0},
        DelayCase{"urgentSendWithoutInvariant",
                  "clock x; urgent chan c; process P() { state A, B; init A; "
                  "trans A -> B { guard x >= 3; sync c!; }; } system P;",
                  50, 3, 3, 3, 0},
        DelayCase{"guardAtTheInvariantBound",
                  "clock x; process P() { state A {x <= 4}, B; init A; "
                  "trans A -> B { guard x >= 4; }; } system P;",
                  50, 4, 4, 4, 0},
        DelayCase{"clockRunningAtTwice",
                  "clock x; process P() { state A {x <= 10 && x' == 2}, B; init A; "
                  "trans A -> B { guard x >= 4; }; } system P;",
                  1000, 4, 10, 7, 0.2}),
    korven_test::namedBy<DelayCase>(&DelayCase::name));

struct RateErrorCase
{
    const char* name;
    const char* model;
};

class UnboundedDelay : public ::testing::TestWithParam<RateErrorCase>
{
};

// Without an invariant nothing ends the stay in A, so the delay has to be drawn from a rate. A
// rate of 0 and a missing rate have to fail alike.
TEST_P(UnboundedDelay, NeedsAPositiveRate)
{
    SmcStep step(GetParam().model);
    auto state = step.initial();
    // Caught by hand because the message is checked too: it has to name the process and the
    // location.
    try {
        step.delay.put(state.get());
        FAIL() << "no exception";
    } catch (const SystemException& e) {
        EXPECT_STREQ(e.what(), "Location P.A has unbounded delay but no positive rate.");
    }
    // The error has to come before a successor is handed on, so no half-finished step is left
    // behind.
    EXPECT_TRUE(step.successors.records.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Rates, UnboundedDelay,
    ::testing::Values(RateErrorCase{"zero", "clock x; process P() { state A [0], B; init A; "
                                            "trans A -> B { guard x >= 3; }; } system P;"},
                      RateErrorCase{"none", "clock x; process P() { state A, B; init A; "
                                            "trans A -> B { guard x >= 3; }; } system P;"}),
    korven_test::namedBy<RateErrorCase>(&RateErrorCase::name));

// Neither process has an edge, an invariant or a rate, so both delays are infinite and tie. Unlike
// in UnboundedDelay, where A has an edge to take, this is no error: the run is reported as stuck.
TEST(DrawnDelay, TiesAreBrokenUniformly)
{
    SmcStep step("clock x; process P() { state A; init A; } Q = P(); R = P(); system Q, R;");
    auto start = step.initial();
    for (int32_t k = 0; k < 4000; ++k)
        step.delayFromStart(*start);
    // Reading a process that was never chosen yields 0, so a one-sided choice shows up as a failed
    // expectation below.
    std::map<int32_t, int32_t> chosen;
    for (const auto& record : step.successors.records) {
        ++chosen[record.process];
        EXPECT_EQ(record.clocks[1], 0.0); // an infinite delay changes no clock
    }
    // The share of 4000 even choices has a standard error of about 0.008, so 0.03 is nearly four
    // times that.
    EXPECT_NEAR(chosen[0] / 4000.0, 0.5, 0.03);
    EXPECT_NEAR(chosen[1] / 4000.0, 0.5, 0.03);
    EXPECT_TRUE(step.stuck);
}

// ------------------------------------------------------------ forced moves

struct ForcedCase
{
    const char* name;
    const char* model;
    // Name of the process that has to move. It is turned into a number for each model, because the
    // mover's place in the system line differs between the cases.
    const char* mover;
};

class ForcedMove : public ::testing::TestWithParam<ForcedCase>
{
};

// The draw is repeated from the same state, so that a mover picked only some of the time would
// show up among the 200 records.
TEST_P(ForcedMove, PassesNoTimeAndMustFire)
{
    const ForcedCase& c = GetParam();
    SmcStep step(c.model);
    auto start = step.initial();
    // A value that no delay can have. A forced move does not write to the sink, so it is still
    // there after all the draws.
    double delay = -1;
    step.delay.setDelaySink(&delay);
    for (int32_t k = 0; k < 200; ++k)
        step.delayFromStart(*start);
    ASSERT_EQ(step.successors.records.size(), 200u);
    for (const auto& record : step.successors.records) {
        EXPECT_EQ(record.process, step.process(c.mover));
        // This sets a forced move apart from a drawn one: the process was picked because time may
        // not pass, so it has to take an edge now.
        EXPECT_TRUE(record.mustFire);
        EXPECT_EQ(record.clocks[1], 0.0);
    }
    EXPECT_EQ(delay, -1.0);
    EXPECT_FALSE(step.aborted);
}

const char* const slowProcess = "process S() { state A {x <= 10}, B; init A; "
                                "trans A -> B { guard x >= 4; }; } ";

// The bystanders S and N, and P in the first case, cannot leave A before x = 4. Choosing one of
// them would mean letting time pass, which the other process forbids. Some cases list the
// bystander first, so simply taking the first process of the system would fail.
INSTANTIATE_TEST_SUITE_P(
    Urgency, ForcedMove,
    ::testing::Values(
        ForcedCase{"committedWithAnEnabledEdge",
                   "clock x; process P() { state A {x <= 10}, B; init A; "
                   "trans A -> B { guard x >= 4; }; } "
                   "process C() { state A, B; commit A; init A; trans A -> B {}; } system P, C;",
                   "C"},
        ForcedCase{"urgentLocation",
                   "clock x; process P() { state A, B; urgent A; init A; trans A -> B {}; } "
                   "process S() { state A {x <= 10}, B; init A; "
                   "trans A -> B { guard x >= 4; }; } system S, P;",
                   "P"},
        ForcedCase{"urgentSendEnabled",
                   "clock x; urgent chan c; process P() { state A, B; init A; "
                   "trans A -> B { sync c!; }; } "
                   "process S() { state A {x <= 10}, B; init A; "
                   "trans A -> B { guard x >= 4; }; } system S, P;",
                   "P"},
        ForcedCase{"invariantAtItsBound",
                   "clock x; process P() { state A {x <= 0}, B; init A; "
                   "trans A -> B {}; } "
                   "process S() { state A {x <= 10}, B; init A; "
                   "trans A -> B { guard x >= 4; }; } system S, P;",
                   "P"},
        // A committed receiver cannot move on its own: only the committed
        // sender is forced, and the receiver joins it.
        ForcedCase{"committedSenderNotItsReceiver",
                   "clock x; chan c; process R() { state A, B; commit A; init A; "
                   "trans A -> B { sync c?; }; } "
                   "process T() { state A, B; commit A; init A; trans A -> B { sync c!; }; } "
                   "system R, T;",
                   "T"},
        // Where the process that keeps time from passing can only receive,
        // a process that can send now moves: a committed receiver is taken
        // along by a sender outside committed locations, and an urgent one
        // or one at its invariant's bound by any sender.
        ForcedCase{"committedReceiverTakenAlong",
                   "clock x; broadcast chan c; process R() { state A, B; commit A; init A; "
                   "trans A -> B { sync c?; }; } "
                   "process N() { state A {x <= 10}, B; init A; trans A -> B { guard x >= 4; }; } "
                   "process T() { state A {x <= 10}, B; init A; trans A -> B { sync c!; }; } "
                   "system R, N, T;",
                   "T"},
        ForcedCase{"urgentReceiverLetsTheSenderMove",
                   "clock x; broadcast chan c; process R() { state A, B; urgent A; init A; "
                   "trans A -> B { sync c?; }; } "
                   "process N() { state A {x <= 10}, B; init A; trans A -> B { guard x >= 4; }; } "
                   "process T() { state A {x <= 10}, B; init A; trans A -> B { sync c!; }; } "
                   "system N, R, T;",
                   "T"},
        ForcedCase{"receiverAtItsBoundLetsTheSenderMove",
                   "clock x; broadcast chan c; process R() { state A {x <= 0}, B; init A; "
                   "trans A -> B { sync c?; }; } "
                   "process T() { state A {x <= 10}, B; init A; trans A -> B { sync c!; }; } "
                   "system R, T;",
                   "T"}),
    korven_test::namedBy<ForcedCase>(&ForcedCase::name));

// ------------------------------------------------------------------ cuts

struct CutCase
{
    const char* name;
    const char* condition;
    // Chooses how the condition is installed: true as the stop condition of the run, false as the
    // predicate of the query. Both can cut a delay, but only the stop condition is expected to
    // report the run as stopped.
    bool stopCondition;
    double cutAt;  // -1: no cut, the edge's delay of 4 is taken
    bool stopped;
};

class DelayCut : public ::testing::TestWithParam<CutCase>
{
};

// A cut delay hands its state to the query and produces no successor, while an uncut one produces
// a successor and leaves the query without a state. Each case checks both sides.
TEST_P(DelayCut, EndsTheDelayWhereTheConditionStartsToHold)
{
    const CutCase& c = GetParam();
    // Guard and invariant meet at 4, so without a cut the delay is exactly 4 and nothing depends
    // on the random draw.
    SmcStep step("clock x, y; process P() { state A {x <= 4}, B; init A; "
                 "trans A -> B { guard x >= 4; }; } system P;");
    // The delay stage is given only the raw pointer, so this reference has to stay alive until put
    // has returned.
    const ExpressionRef condition = step.predicate(c.condition);
    if (c.stopCondition)
        step.delay.setStopCondition(condition.get());
    else
        step.delay.setPredicate(condition.get());
    auto state = step.initial();
    const int32_t x = step.clock("x");
    // The head start keeps the two clocks apart: y >= 3 is reached after 2.5, so a cut that
    // mistook the bound for the delay would leave x at 3 and fail.
    state->getClockValues()->values[step.clock("y")] = 0.5;
    step.delay.put(state.get());
    if (c.cutAt < 0) {
        EXPECT_TRUE(step.query.states.empty());
        ASSERT_EQ(step.successors.records.size(), 1u);
        EXPECT_EQ(step.successors.records[0].clocks[std::size_t(x)], 4.0);
    } else {
        EXPECT_TRUE(step.successors.records.empty());
        ASSERT_EQ(step.query.states.size(), 1u);
        // The tolerance covers the 1e-9 added for strict bounds: x > 3 is cut slightly past 3.
        EXPECT_NEAR(step.query.states[0]->getClockValues()->values[x], c.cutAt, 1e-8);
        // The state passed in has to stand at the cut as well, so a caller that goes on with it
        // sees the same time as the query.
        EXPECT_EQ(state->getClockValues()->values[x],
                  step.query.states[0]->getClockValues()->values[x]);
    }
    EXPECT_EQ(step.stopped, c.stopped);
}

// With y starting at 0.5, y >= 5 would need 4.5 and y >= 7 would need 6.5, both beyond the delay
// of 4, so neither cuts. In the conjunction x >= 1 is met after 1 and y >= 3 after 2.5, and the
// later one counts. A stop condition that holds from the start does not shorten the delay: all 4
// units pass, and then the state goes to the query.
INSTANTIATE_TEST_SUITE_P(
    Conditions, DelayCut,
    ::testing::Values(CutCase{"predicateMidDelay", "y >= 3", false, 2.5, false},
                      CutCase{"predicateBeyondDelay", "y >= 5", false, -1, false},
                      CutCase{"disjunctionAtItsSoonerSide", "x > 3 || y > 5", false, 3, false},
                      CutCase{"conjunctionAtItsLaterSide", "x >= 1 && y >= 3", false, 2.5,
                              false},
                      CutCase{"stopConditionMidDelay", "y >= 3", true, 2.5, true},
                      // Holding already: the run stops after this delay.
                      CutCase{"stopConditionHoldingAlready", "y >= 0", true, 4, true},
                      CutCase{"stopConditionNever", "y >= 7", true, -1, false}),
    korven_test::namedBy<CutCase>(&CutCase::name));

struct BoundCase
{
    const char* name;
    const char* model;
    const char* boundClock;  // empty: the last clock
    // Expected clock values after the step, with x at index 0 and y at index 1. These are
    // positions in this vector and not clock numbers.
    std::vector<double> after;  // x, y
    bool stuck;
};

class TimeBound : public ::testing::TestWithParam<BoundCase>
{
};

// A has neither an edge nor an invariant, so its delay is infinite and only the time bound can end
// it. The bound clock is run to 10.1, just past the bound of 10, so that a later check against the
// bound sees it exceeded.
TEST_P(TimeBound, EndsAnEndlessDelayJustPastTheBound)
{
    const BoundCase& c = GetParam();
    SmcStep step(c.model);
    // Stays null when no clock is named, which selects the last clock. It is declared outside the
    // condition because put still needs the expression.
    ExpressionRef clock;
    if (*c.boundClock != '\0')
        clock = step.expression(c.boundClock);
    step.delay.setBoundClock(clock.get());
    step.delay.setTimeBound(10);
    double delay = -1;
    step.delay.setDelaySink(&delay);
    auto state = step.initial();
    state->getClockValues()->values[step.clock("y")] = 3;
    // A stuck run also counts as a completed step: put returns true and one successor is recorded.
    EXPECT_TRUE(step.delay.put(state.get()));
    ASSERT_EQ(step.successors.records.size(), 1u);
    EXPECT_EQ(step.successors.records[0].process, 0);
    const double* values = state->getClockValues()->values;
    EXPECT_DOUBLE_EQ(values[step.clock("x")], c.after[0]);
    EXPECT_DOUBLE_EQ(values[step.clock("y")], c.after[1]);
    EXPECT_EQ(step.stuck, c.stuck);
    // When the run is stuck the sink receives infinity, although the clocks have not moved.
    EXPECT_EQ(delay, c.stuck ? infinity : c.after[0]); // x starts at 0, at rate 1
}

// From y = 3 the last clock needs 7.1 to reach 10.1, so x ends at 7.1. With y at twice the speed
// it needs 3.55. If x is the bound clock it needs 10.1, which takes y to 13.1.
INSTANTIATE_TEST_SUITE_P(
    Bounds, TimeBound,
    ::testing::Values(
        BoundCase{"lastClock", "clock x, y; process P() { state A; init A; } system P;", "",
                  {7.1, 10.1}, false},
        BoundCase{"namedClock", "clock x, y; process P() { state A; init A; } system P;", "x",
                  {10.1, 13.1}, false},
        BoundCase{"boundClockAtTwiceTheSpeed",
                  "clock x, y; process P() { state A {y' == 2}; init A; } system P;", "",
                  {3.55, 10.1}, false},
        // A stopped bound clock never reaches the bound: the run is stuck and
        // its clocks stay as they were.
        BoundCase{"stoppedClock",
                  "clock x, y; process P() { state A {y' == 0}; init A; } system P;", "",
                  {0, 3}, true}),
    korven_test::namedBy<BoundCase>(&BoundCase::name));

// ---------------------------------------------------------- stepped mode

struct SteppedCase
{
    const char* name;
    const char* rate;  // the rate condition of clock z, or empty
    // Tells the delay stage that the query records functions over real values. This calls for
    // small steps even if all rates are constant.
    bool realFunctions;
    bool stepped;
};

class SteppedMode : public ::testing::TestWithParam<SteppedCase>
{
};

// A step that only lets time pass is recorded with process -1, and the loop goes on until a
// process is due. Guard and invariant meet at x = 1, so the total time is the same in either mode
// and only the number of records differs.
TEST_P(SteppedMode, TakesSmallStepsUntilAProcessIsDue)
{
    const SteppedCase& c = GetParam();
    SmcStep step(std::string("clock x, z; process P() { state A {x <= 1") +
                 (*c.rate ? std::string(" && ") + c.rate : "") +
                 "}, B; init A; trans A -> B { guard x >= 1; }; } system P;");
    step.delay.setRecordsRealFunctions(c.realFunctions);
    double delay = 0;
    step.delay.setDelaySink(&delay);
    auto state = step.initial();
    double largest = 0;
    // The limit of 200 is twice the number of steps needed, so a run in which no process ever
    // becomes due ends in a failed check and not in an endless loop.
    for (int32_t k = 0; k < 200 && step.successors.records.size() < 200; ++k) {
        ASSERT_TRUE(step.delay.put(state.get()));
        largest = std::max(largest, delay);
        if (step.successors.records.back().process >= 0)
            break;
    }
    const auto& records = step.successors.records;
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.back().process, 0);
    // Compared exactly, although 0.01 has no exact binary form and a sum of such steps may drift.
    // The Advance cases below show why this works: a clock within 1e-10 of an integer is set to
    // it.
    EXPECT_EQ(state->getClockValues()->values[step.clock("x")], 1.0);
    for (std::size_t k = 0; k + 1 < records.size(); ++k)
        EXPECT_EQ(records[k].process, -1) << k;
    if (c.stepped) {
        // One time unit in steps of at most 0.01 takes 100 steps. One more is allowed, since
        // rounding can leave a tiny remainder.
        EXPECT_LE(largest, 0.01);
        EXPECT_GE(records.size(), 100u);
        EXPECT_LE(records.size(), 101u);
    } else {
        EXPECT_EQ(records.size(), 1u);
    }
}

// A constant rate of 2 can be covered in a single delay. A rate drawn from random(2) can change
// along the way and has to be evaluated again step by step.
INSTANTIATE_TEST_SUITE_P(
    Modes, SteppedMode,
    ::testing::Values(SteppedCase{"constantRates", "z' == 2", false, false},
                      SteppedCase{"varyingRate", "z' == random(2)", false, true},
                      SteppedCase{"realFunctionsInTheQuery", "", true, true}),
    korven_test::namedBy<SteppedCase>(&SteppedCase::name));

TEST(SteppedMode, DeltaTimeSetsTheStep)
{
    // The last argument is the step length. Quarters are exact in binary, so the clock values
    // below can be compared for equality: 0.25, 0.5 and 0.75 only pass time, and at 1.0 P is due.
    SmcStep step("clock x; process P() { state A {x <= 1}, B; init A; "
                 "trans A -> B { guard x >= 1; }; } system P;",
                 false, 4711, 0.25);
    step.delay.setRecordsRealFunctions(true);
    auto state = step.initial();
    for (int32_t k = 0; k < 4; ++k)
        step.delay.put(state.get());
    ASSERT_EQ(step.successors.records.size(), 4u);
    EXPECT_EQ(step.successors.records[2].process, -1);
    EXPECT_EQ(step.successors.records[2].clocks[1], 0.75);
    EXPECT_EQ(step.successors.records[3].process, 0);
    EXPECT_EQ(step.successors.records[3].clocks[1], 1.0);
}

// -------------------------------------------------------- remembered delays

struct RememberCase
{
    const char* name;
    // Declarations put in front of the processes. One global variable or clock is enough to switch
    // remembering off, even if no process uses it.
    const char* globals;
    // Whether the stage is reset between the two steps, which drops the remembered delays although
    // all clocks are local.
    bool reset;
    double secondDelay;
};

class RememberedDelay : public ::testing::TestWithParam<RememberCase>
{
};

// P is due at 6, Q at 1. After Q has moved, the clock of P is moved back
// behind the stage's back: a remembered delay does not see it, a delay
// drawn anew does. Delays are remembered only while every clock and
// variable is local to its process: a global one lets one process change
// when another is due.
TEST_P(RememberedDelay, CountsDownUntilItsProcessMoves)
{
    const RememberCase& c = GetParam();
    SmcStep step(std::string(c.globals) +
                 "process P() { clock x; state A {x <= 6}, B; init A; "
                 "trans A -> B { guard x >= 6; }; } "
                 "process Q() { clock y; state A {y <= 1}, B; init A; "
                 "trans A -> B { guard y >= 1; }; } system P, Q;");
    Variable* clock = step.system().findVariable("P.x");
    ASSERT_NE(clock, nullptr);
    // Evaluating a clock variable gives its number, which indexes the clock values. It is looked
    // up because the globalClock case declares a further clock.
    const int32_t x = clock->evaluate(step.initial().get());
    double delay = 0;
    step.delay.setDelaySink(&delay);
    // With the transition stage connected, put also carries out the move of the chosen process.
    // This is why Q is already in B after the first call.
    step.delay.connect(&step.trans);
    auto state = step.initial();
    step.delay.reset();
    ASSERT_TRUE(step.delay.put(state.get()));
    EXPECT_EQ(delay, 1.0);
    EXPECT_EQ(step.location(*state, "Q"), "B");
    // Q has moved, so the delay drawn for its old location no longer applies and is marked
    // invalid.
    EXPECT_EQ(step.delay.getCandidateValid()[step.process("Q")], 0);
    // One time unit has passed, so P.x stood at 1. The remembered delay still has 6 - 1 = 5 to go,
    // while a new draw from 0.5 gives 6 - 0.5 = 5.5.
    state->getClockValues()->values[x] = 0.5;
    if (c.reset)
        step.delay.reset();
    // Q has nothing left to do in B, so P is chosen. With the remembered delay its clock only
    // reaches 5.5, short of the guard x >= 6, and the step still has to succeed.
    ASSERT_TRUE(step.delay.put(state.get()));
    EXPECT_EQ(delay, c.secondDelay);
    // Due or not, the chosen process draws anew next time.
    EXPECT_EQ(step.delay.getCandidateValid()[step.process("P")], 0);
}

INSTANTIATE_TEST_SUITE_P(
    Candidates, RememberedDelay,
    ::testing::Values(RememberCase{"remembered", "", false, 5},
                      RememberCase{"afterReset", "", true, 5.5},
                      RememberCase{"globalVariable", "int g; ", false, 5.5},
                      RememberCase{"globalClock", "clock g; ", false, 5.5}),
    korven_test::namedBy<RememberCase>(&RememberCase::name));

// ---------------------------------------------------------------- advance

struct AdvanceCase
{
    double start;
    double delay;
    double rate;
    double after;
};

class Advance : public ::testing::TestWithParam<AdvanceCase>
{
};

// Calls advance directly, without drawing a delay, so that clock arithmetic, rounding and
// bookkeeping can be checked on exact numbers.
TEST_P(Advance, RunsTheClocksAtTheirRates)
{
    const AdvanceCase& c = GetParam();
    SmcStep step("clock x; process P() { state A; init A; } system P;", true);
    auto state = step.initial();
    state->getClockValues()->values[1] = c.start;
    double delay = 0;
    step.delay.setDelaySink(&delay);
    const double rates[2] = {1, c.rate};
    step.delay.advance(*state, c.delay, rates);
    EXPECT_EQ(state->getClockValues()->values[1], c.after);
    // The sink receives the delay as given. Rounding a clock to an integer must not change the
    // reported time.
    EXPECT_EQ(delay, c.delay);
    // An infinite delay is reported to the sink but adds nothing to the time spent in the
    // location. The time spent is also independent of the clock's rate: 0.25 at rate 2 counts as
    // 0.25.
    const double spent = std::isinf(c.delay) ? 0 : c.delay;
    EXPECT_EQ(state->getLocation(0)->getTimeSpent(), spent);
}

// 2.5 plus 0.5 - 5e-11 ends 5e-11 below 3 and becomes 3, while 0.5 - 5e-10 ends too far away and
// is kept. The last case matters because infinity times a rate of 0 is not a number, and it must
// not reach the clock.
INSTANTIATE_TEST_SUITE_P(
    Delays, Advance,
    ::testing::Values(AdvanceCase{0.5, 0.25, 1, 0.75},
                      AdvanceCase{0.5, 0.25, 2, 1.0},
                      // Within 1e-10 of an integer: the integer.
                      AdvanceCase{0.3, 0.7, 1, 1.0},
                      AdvanceCase{2.5, 0.5 - 5e-11, 1, 3.0},
                      AdvanceCase{2.5, 0.5 + 5e-11, 1, 3.0},
                      AdvanceCase{2.5, 0.5 - 5e-10, 1, 3 - 5e-10},
                      AdvanceCase{1.0, 0.5, 0, 1.0},
                      // Running for ever leaves the clocks and the time spent.
                      AdvanceCase{1.5, infinity, 1, 1.5},
                      AdvanceCase{1.5, infinity, 0, 1.5}),
    korven_test::namedBy<AdvanceCase>([](const AdvanceCase& c) {
        // The cases have no name field, so the name is put together from the start value, the
        // delay and the rate.
        return std::to_string(c.start) + "_by_" + std::to_string(c.delay) + "_at_" +
               std::to_string(c.rate);
    }));

// A wrong model is reported as a SystemException, as in UnboundedDelay. A state that already
// violates its invariant should never reach this stage, so it is reported as a Bug, both by put
// and by the explicit check.
TEST(Invariants, AStateOutsideItsInvariantIsAnInternalError)
{
    SmcStep step("clock x; process P() { state A {x <= 5}, B; init A; "
                 "trans A -> B { guard x >= 1; }; } system P;");
    auto state = step.initial();
    state->getClockValues()->values[1] = 6;
    EXPECT_THROW(step.delay.put(state.get()), Bug);
    EXPECT_THROW(step.delay.checkInvariants(*state), Bug);
    // The bound itself still belongs to the invariant x <= 5, so the check has to accept it.
    state->getClockValues()->values[1] = 5;
    EXPECT_NO_THROW(step.delay.checkInvariants(*state));
}

} // namespace
