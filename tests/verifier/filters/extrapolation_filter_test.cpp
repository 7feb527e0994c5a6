/*
 * Exercises the stages that widen a zone by the constants its clocks are compared with, and the
 * one that frees clocks no longer compared. The tests build a small ClockModel from text,
 * configure a stage and call start, which builds the tables. They then either print those tables
 * as text or send a zone through the stage and compare valuations. Bounds and the lower/upper
 * choice must be set before start, while drift may follow it. States are changed in place and
 * given back by the tests with SymbolicState::recycle.
 */
#include "verifier/filters/extrapolation_filter.h"

#include <gtest/gtest.h>

#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/exceptions.h"
#include "tests/case_name.h"
#include "clock_model.h"
#include "verifier/checker/common/filter_configuration.h"
#include "verifier/filters/active_clock_reduction_filter.h"
#include "verifier/system/exceptions.h"

namespace {

using testing_support::ClockModel;
using testing_support::sameValuations;

// Marks a clock without a bound and equals -(2^30 - 1). It must match what the stages store, or
// boundText would print the number where the tables expect "-".
constexpr int32_t minusInfinity = -1073741823;

std::string clockName(const System& system, uint32_t clock)
{
    return system.getVariable(system.getClockList()[clock])->getName();
}

std::string boundText(int32_t bound)
{
    return bound == minusInfinity ? "-" : std::to_string(bound);
}

// Every location's list, locations joined by '|', entries by blanks.
template <typename Stage>
std::string localText(const System& system, const Stage& stage)
{
    std::string out;
    const int32_t count = locationCount(system.getLocationTable());
    for (int32_t n = 0; n < count; ++n) {
        std::string list;
        for (const auto& e : stage.getLocationBounds(n)) {
            list += (list.empty() ? "" : " ") + clockName(system, e.clock) + ":";
            // An entry with bound prints as "x:2", one with lower and upper as "x:2:-". The choice
            // is made at compile time for each Stage, so the branch for the absent members is not
            // compiled.
            if constexpr (requires { e.bound; })
                list += boundText(e.bound);
            else
                list += boundText(e.lower) + ":" + boundText(e.upper);
        }
        // The bar depends on n and not on out being empty, since the first lists may be empty
        // themselves: two locations without bounds must give "|", and a gap in the middle gives
        // "x:3||x:3".
        out += (n == 0 ? "" : "|") + list;
    }
    return out;
}

std::string activeText(const System& system, const ActiveClockReductionFilter& stage)
{
    std::string out;
    const int32_t count = locationCount(system.getLocationTable());
    for (int32_t n = 0; n < count; ++n) {
        std::string list;
        for (uint32_t c : stage.getActiveClocks(n))
            list += (list.empty() ? "" : " ") + clockName(system, c);
        out += (n == 0 ? "" : "|") + list;
    }
    return out;
}

// The position is the clock index, reference clock first: "0 5 3" for the clocks x y means 5 for x
// and 3 for y.
std::string maxText(std::span<const int32_t> bounds)
{
    std::string out;
    for (int32_t b : bounds)
        out += (out.empty() ? "" : " ") + boundText(b);
    return out;
}

std::string constraintText(const System& system, std::span<const dbm::difference_t> constraints)
{
    std::string out;
    for (const dbm::difference_t& c : constraints) {
        out += (out.empty() ? "" : ",") + clockName(system, c.i) + "-" + clockName(system, c.j)
            + (dbm::isStrict(c.bound) ? "<" : "<=") + std::to_string(dbm::boundValue(c.bound));
    }
    return out;
}

// Must run before start, which reads these settings. For a stage without setLowerUpper the second
// step vanishes at compile time, so separate has no effect on it.
template <typename Stage>
void configure(Stage& stage, const ExtrapolationInfo& property, bool separate = true)
{
    stage.setBounds(property);
    if constexpr (requires { stage.setLowerUpper(separate); })
        stage.setLowerUpper(separate);
}

// ---- the tables built in start -------------------------------------------------------

struct BoundsCase
{
    const char* name;
    const char* clocks;
    // One string per process, with its parts separated by blanks. In "@1:x<=5 0>1:y>3 1>0" the
    // invariant belongs to location 1, yet x:5 is expected at location 0 too, because nothing
    // resets x on the way there.
    std::vector<std::string> processes;
    // A bound from the query counts in every location: with y<=7 the second location, which has no
    // edge out, still expects y:7, while x:2 from the guard stays at the first.
    const char* property;
    // ClockModel takes these two flags the other way round, clockCopies before tau. Both are bool,
    // so a mix-up would compile.
    bool tau;
    // Decides whether x=y carries the bound of x back to y. For "0>1/x=y 1>2:x>4" the first
    // location gets y:4 with copies and nothing without.
    bool clockCopies;
    // Expected: the difference stage's array (reference clock first) and
    // kept constraints, the local lists ("throws" for a refused model), the
    // lower/upper lists kept apart and joined, and the active clocks.
    const char* maxBounds;
    // A difference also gives one of its clocks a bound: x-y<3 and x-y<=4 leave 4 for x, while
    // x-y<=-2 leaves 2 for y and none for x. Both constraints on one pair are kept, not just the
    // wider one.
    const char* constraints;
    // "throws" covers all three local stages; the lowerUpper and joined columns are then left
    // empty and not compared.
    const char* local;
    // The guards x<4 and x>=9 show the three forms: x:9 in the local list, the larger of the two;
    // x:9:4 kept apart, lower before upper; x:9:9 joined.
    const char* lowerUpper;
    // Joining leaves #tau alone: with #tau<=5 and #tau>3 it stays #tau:3:5, while x:2:- becomes
    // x:2:2.
    const char* joined;
    // A clock can be active without a bound: x-y<=-2 keeps x active although its maximum is "-".
    const char* active;
};

void PrintTo(const BoundsCase& c, std::ostream* os) { *os << c.name; }

class Bounds : public ::testing::TestWithParam<BoundsCase>
{
};

TEST_P(Bounds, StartBuildsTheTablesOfModelAndProperty)
{
    const BoundsCase& c = GetParam();
    ClockModel model(c.clocks, c.processes, c.clockCopies, c.tau);
    const ExtrapolationInfo property = model.info(c.property);

    ExtrapolationFilter difference(model.system.get());
    configure(difference, property);
    difference.start();
    EXPECT_EQ(maxText(difference.getMaxBounds()), c.maxBounds);
    EXPECT_EQ(constraintText(*model.system, difference.getConstraints()), c.constraints);
    EXPECT_EQ(activeText(*model.system, difference), c.active);

    LocalExtrapolationFilter local(model.system.get());
    configure(local, property);
    LULocalExtrapolationFilter apart(model.system.get());
    configure(apart, property, true);
    LULocalExtrapolationFilter joined(model.system.get());
    configure(joined, property, false);
    // std::string is needed because two const char* would compare as addresses. The difference
    // stage was checked above this point since it accepts clock differences and has expected
    // tables in these rows too.
    if (std::string(c.local) == "throws") {
        EXPECT_THROW(local.start(), RuntimeException);
        EXPECT_THROW(apart.start(), RuntimeException);
        EXPECT_THROW(joined.start(), RuntimeException);
        return;
    }
    local.start();
    apart.start();
    joined.start();
    EXPECT_EQ(localText(*model.system, local), c.local);
    EXPECT_EQ(localText(*model.system, apart), c.lowerUpper);
    EXPECT_EQ(localText(*model.system, joined), c.joined);
}

// ResetEndsWhatLiesBeyond shows how bounds travel backwards. x<3 is compared on leaving location
// 0, so it counts there and in location 2, which leads back to 0. The edge from 1 to 2 resets x,
// so the value x has in location 1 no longer matters and the middle list is empty: "x:3||x:3". The
// difference stage's array has no locations and simply keeps 3 for x.
INSTANTIATE_TEST_SUITE_P(
    Extrapolation, Bounds,
    ::testing::Values(
        BoundsCase{"NoComparisons", "x y", {"0>1"}, "", false, false,
                   "0 - -", "", "|", "|", "|", "|"},
        BoundsCase{"ComparedOnlyFromBelow", "x y", {"0>1:x>=2"}, "", false, false,
                   "0 2 -", "", "x:2|", "x:2:-|", "x:2:2|", "x|"},
        BoundsCase{"InvariantAheadCountsAtTheSource", "x y", {"@1:x<=5 0>1:y>3 1>0"}, "", false,
                   false, "0 5 3", "", "x:5 y:3|x:5 y:3", "x:-:5 y:3:-|x:-:5 y:3:-",
                   "x:5:5 y:3:3|x:5:5 y:3:3", "x y|x y"},
        BoundsCase{"ResetEndsWhatLiesBeyond", "x y", {"0>1:x<3 1>2/x 2>0"}, "", false, false,
                   "0 3 -", "", "x:3||x:3", "x:-:3||x:-:3", "x:3:3||x:3:3", "x||x"},
        BoundsCase{"PropertyBoundInEveryLocation", "x y", {"0>1:x>=2"}, "y<=7", false, false,
                   "0 2 7", "", "x:2 y:7|y:7", "x:2:- y:-:7|y:-:7", "x:2:2 y:7:7|y:7:7",
                   "x y|y"},
        BoundsCase{"LargerOfTwoGuards", "x", {"0>1:x<4 0>1:x>=9"}, "", false, false, "0 9", "",
                   "x:9|", "x:9:4|", "x:9:9|", "x|"},
        BoundsCase{"BothConstraintsOfOnePairKept", "x y", {"0>1:x-y<3 1>0:x-y<=4"}, "", false,
                   false, "0 4 -", "x-y<3,x-y<=4", "throws", "", "", "x y|x y"},
        BoundsCase{"ClockOnlyInAConstraintIsActive", "x y", {"0>1:x-y<=-2"}, "", false, false,
                   "0 - 2", "x-y<=-2", "throws", "", "", "x y|"},
        BoundsCase{"ConstraintOfThePropertyRefused", "x y", {"0>1:x<=1"}, "y-x<1", false, false,
                   "0 1 1", "y-x<1", "throws", "", "", "x y|x y"},
        BoundsCase{"TauKeepsItsPairWhenJoined", "x", {"0>1:x>=2,#tau<=5 1>0:#tau>3"}, "", true,
                   false, "0 2 5", "", "x:2 #tau:5|x:2 #tau:5", "x:2:- #tau:3:5|x:2:- #tau:3:5",
                   "x:2:2 #tau:3:5|x:2:2 #tau:3:5", "x #tau|x #tau"},
        BoundsCase{"ClockCopyKeepsTheSourceActive", "x y", {"0>1/x=y 1>2:x>4"}, "", false, true,
                   "0 4 4", "", "y:4|x:4|", "y:4:-|x:4:-|", "y:4:4|x:4:4|", "y|x|"},
        BoundsCase{"WithoutCopiesTheSourceIsFree", "x y", {"0>1/x=y 1>2:x>4"}, "", false, false,
                   "0 4 -", "", "|x:4|", "|x:4:-|", "|x:4:4|", "|x|"}),
    korven_test::namedBy(&BoundsCase::name));

// ---- what a put makes of a zone --------------------------------------------------------

enum class Variant { difference, local, lowerUpper, joined };

// Used as the front of the generated test names and as trace text. The return after the switch
// serves a value outside the enumerators.
const char* variantName(Variant v)
{
    switch (v) {
    case Variant::difference: return "Difference";
    case Variant::local: return "Local";
    case Variant::lowerUpper: return "LowerUpper";
    case Variant::joined: return "Joined";
    }
    return "";
}

struct ZoneCase
{
    const char* name;
    Variant variant;
    const char* clocks;
    std::vector<std::string> processes;
    // One location per process, numbered within that process. Guards x<5 and x<8 give the bound 8
    // at {0, 0}, so x>=9 becomes x>8. At {0, 1} the second process compares nothing ahead, and the
    // result is x>5.
    std::vector<int32_t> locations;
    const char* before;
    const char* after;
    // Adds the region beyond the bounds when the zone has an unbounded member. With 5 on both
    // clocks, x==y gains x>5,y>5, while x==y,x<=3 stays as it is.
    bool drift;
};

void PrintTo(const ZoneCase& c, std::ostream* os) { *os << c.name; }

class Zones : public ::testing::TestWithParam<ZoneCase>
{
};

std::unique_ptr<Extrapolator> startedStage(Variant variant, ClockModel& model, bool drift)
{
    const ExtrapolationInfo property;
    // Generic so that configure sees the concrete stage type, on which its check for setLowerUpper
    // depends. Ownership passes to the caller as an Extrapolator after start.
    auto start = [&](auto* stage, bool separate) {
        configure(*stage, property, separate);
        stage->setDrift(drift);
        stage->start();
        return std::unique_ptr<Extrapolator>(stage);
    };
    switch (variant) {
    case Variant::difference: return start(new ExtrapolationFilter(model.system.get()), true);
    case Variant::local: return start(new LocalExtrapolationFilter(model.system.get()), true);
    case Variant::lowerUpper: return start(new LULocalExtrapolationFilter(model.system.get()), true);
    case Variant::joined: return start(new LULocalExtrapolationFilter(model.system.get()), false);
    }
    return nullptr;
}

TEST_P(Zones, AbstractsTheZoneInPlace)
{
    const ZoneCase& c = GetParam();
    ClockModel model(c.clocks, c.processes);
    std::unique_ptr<Extrapolator> stage = startedStage(c.variant, model, c.drift);
    SymbolicState* state = model.state(c.locations, c.before);
    stage->extrapolate(state, state->getZone());
    const dbm::fed_t expected = model.zone(c.after);
    std::ostringstream got;
    state->printZone(got);
    EXPECT_TRUE(sameValuations(state->getZone(), expected)) << got.str();
    SymbolicState::recycle(state);
}

// Bounds 5 on x and y from both sides, for the drift rows.
const std::vector<std::string> fives{"0>1:x==5,y==5"};

// The guard x>=2 tells the variants apart. The zone from 3 to 4 lies above the bound 2, so the
// local, joined and difference stages leave x>2. Kept apart, x has a lower bound of 2 and no upper
// one, so x>=3 goes as well as x<=4 and every valuation is expected. x>=1,x<=2 reaches the bound
// without passing it and stays exact. DifferenceConstraintKeptExact widens x>=10 to x>3 but keeps
// x-y<3.
INSTANTIATE_TEST_SUITE_P(
    Extrapolation, Zones,
    ::testing::Values(
        ZoneCase{"GuardAheadLocal", Variant::local, "x", {"0>1:x>=2"}, {0}, "x>=3,x<=4", "x>2",
                 false},
        ZoneCase{"GuardAheadLowerUpper", Variant::lowerUpper, "x", {"0>1:x>=2"}, {0},
                 "x>=3,x<=4", "true", false},
        ZoneCase{"GuardAheadJoined", Variant::joined, "x", {"0>1:x>=2"}, {0}, "x>=3,x<=4",
                 "x>2", false},
        ZoneCase{"GuardAheadDifference", Variant::difference, "x", {"0>1:x>=2"}, {0},
                 "x>=3,x<=4", "x>2", false},
        ZoneCase{"BelowTheBoundUnchanged", Variant::local, "x", {"0>1:x>=2"}, {0}, "x>=1,x<=2",
                 "x>=1,x<=2", false},
        ZoneCase{"NoBoundHereLocal", Variant::local, "x", {"0>1:x>=2"}, {1}, "x>=3,x<=4", "true",
                 false},
        ZoneCase{"NoBoundHereLowerUpper", Variant::lowerUpper, "x", {"0>1:x>=2"}, {1},
                 "x>=3,x<=4", "true", false},
        ZoneCase{"LargerBoundOfTwoProcesses", Variant::local, "x", {"0>1:x<5", "0>1:x<8"},
                 {0, 0}, "x>=9", "x>8", false},
        ZoneCase{"LargerBoundOfTwoProcessesLowerUpper", Variant::lowerUpper, "x",
                 {"0>1:x==5", "0>1:x==8"}, {0, 0}, "x>=9,x<=10", "x>8", false},
        ZoneCase{"OtherProcessElsewhere", Variant::local, "x", {"0>1:x<5", "0>1:x<8"}, {0, 1},
                 "x>=9", "x>5", false},
        ZoneCase{"DifferenceConstraintKeptExact", Variant::difference, "x y", {"0>1:x-y<3"},
                 {0}, "x>=10,x-y<3", "x>3,x-y<3", false},
        ZoneCase{"DriftAddsTheRegionBeyond", Variant::difference, "x y", fives, {0}, "x==y",
                 "x==y|x>5,y>5", true},
        ZoneCase{"DriftAllValuationsUnchanged", Variant::difference, "x y", fives, {0}, "true",
                 "true", true},
        ZoneCase{"DriftNoUnboundedMember", Variant::difference, "x y", fives, {0},
                 "x==y,x<=3", "x==y,x<=3", true},
        ZoneCase{"WithoutDriftNothingAdded", Variant::difference, "x y", fives, {0}, "x==y",
                 "x==y", false},
        ZoneCase{"DriftLocal", Variant::local, "x y", fives, {0}, "x==y", "x==y|x>5,y>5", true},
        ZoneCase{"DriftLocalBoundedUnchanged", Variant::local, "x y", fives, {0}, "x==y,x<=3",
                 "x==y,x<=3", true},
        ZoneCase{"DriftLowerUpper", Variant::lowerUpper, "x y", fives, {0}, "x==y",
                 "x==y|x>5,y>5", true},
        ZoneCase{"WithoutDriftLowerUpper", Variant::lowerUpper, "x y", fives, {0}, "x==y",
                 "x==y", false}),
    korven_test::namedBy<ZoneCase>(
        [](const ZoneCase& c) { return std::string(variantName(c.variant)) + c.name; }));

// ---- active clocks -----------------------------------------------------------------------

struct ActiveCase
{
    const char* name;
    const char* clocks;
    std::vector<std::string> processes;
    const char* property;
    bool tau;
    // A clock stays if one process still compares it ahead: x<=5 in the first process keeps x at
    // {0, 0}, but at {1, 0} neither process compares x and it is freed.
    std::vector<int32_t> locations;
    const char* before;
    const char* after;
};

void PrintTo(const ActiveCase& c, std::ostream* os) { *os << c.name; }

class Active : public ::testing::TestWithParam<ActiveCase>
{
};

// Takes what a stage hands on.
class Collector : public pipeline::Sink<Successor>
{
public:
    // Keeps the address and not a copy, so a test can check that the very same Successor was
    // handed on. That object must outlive the use of seen.
    bool put(Successor* successor) override
    {
        seen.push_back(successor);
        return answer;
    }
    std::vector<Successor*> seen;
    bool answer = true;
};

TEST_P(Active, FreesTheClocksNothingAheadCompares)
{
    const ActiveCase& c = GetParam();
    ClockModel model(c.clocks, c.processes, false, c.tau);
    const ExtrapolationInfo property = model.info(c.property);
    ActiveClockReductionFilter stage(model.system.get());
    Collector collector;
    stage.connect(&collector);
    configure(stage, property);
    stage.start();
    SymbolicState* state = model.state(c.locations, c.before);
    // The state is on loan to the successor; the test keeps it and recycles it at the end.
    Successor s{PooledState::lend(state), emptyTransition(), {}};
    EXPECT_TRUE(stage.put(&s));
    ASSERT_EQ(collector.seen, std::vector<Successor*>{&s});
    EXPECT_EQ(s.state.get(), state);
    std::ostringstream got;
    state->printZone(got);
    EXPECT_TRUE(sameValuations(state->getZone(), model.zone(c.after))) << got.str();
    SymbolicState::recycle(state);
}

// Freeing a clock leaves behind what it implied for the others: x==#tau,x<=3 loses x but keeps
// #tau<=3. #tau stays although no guard compares it, and with nothing active and no #tau every
// valuation is left.
INSTANTIATE_TEST_SUITE_P(
    Extrapolation, Active,
    ::testing::Values(
        ActiveCase{"UncomparedClockFreed", "x y", {"0>1:x<=5"}, "", false, {0}, "x==y,x<=5",
                   "x<=5"},
        ActiveCase{"NothingActiveLeavesEveryValuation", "x y", {"0>1"}, "", false, {0},
                   "x==y,x<=5", "true"},
        ActiveCase{"TauNeverFreed", "x", {"0>1"}, "", true, {0}, "x==#tau,x<=3", "#tau<=3"},
        ActiveCase{"ActiveInAnyProcessStays", "x", {"0>1:x<=5", "0>1"}, "", false, {0, 0},
                   "x<=3", "x<=3"},
        ActiveCase{"InactiveInEveryProcessFreed", "x", {"0>1:x<=5", "0>1"}, "", false, {1, 0},
                   "x<=3", "true"},
        ActiveCase{"PropertyKeepsAClock", "x y", {"0>1"}, "y<=7", false, {1}, "y<=3,x<=3",
                   "y<=3"},
        ActiveCase{"ConstraintKeepsBothClocks", "x y", {"0>1:x-y<=-2"}, "", false, {0},
                   "y-x>=2,y<=10", "y-x>=2,y<=10"}),
    korven_test::namedBy(&ActiveCase::name));

TEST(ActiveClocks, ReferenceClockAndTauAlwaysFlagged)
{
    ClockModel model("x", {"0>1"}, false, true);
    ActiveClockReductionFilter stage(model.system.get());
    configure(stage, ExtrapolationInfo());
    stage.start();
    SymbolicState* state = model.state({0}, "true");
    // One slot each for the reference clock, x and #tau. The 7 exposes a slot that
    // collectActiveClocks does not write, including the one expected to be 0.
    uint8_t flags[3] = {7, 7, 7};
    stage.collectActiveClocks(state, flags);
    EXPECT_EQ(flags[0], 1);
    EXPECT_EQ(flags[1], 0);
    EXPECT_EQ(flags[2], 1);
    SymbolicState::recycle(state);
}

TEST(ActiveClocks, AZoneAlreadyFreeKeepsItsRepresentation)
{
    ClockModel model("x y", {"0>1:x<=5"});
    ActiveClockReductionFilter stage(model.system.get());
    Collector collector;
    stage.connect(&collector);
    configure(stage, ExtrapolationInfo());
    stage.start();
    SymbolicState* state = model.state({0}, "x<=3");
    // y has no limit here to begin with, so freeing it changes no valuation. Comparing the
    // representation is stricter than sameValuations: a zone rewritten in an equal form would
    // fail.
    const dbm::zone_t before = *state->getZone().begin();
    Successor s{PooledState::lend(state), emptyTransition(), {}};
    stage.put(&s);
    ASSERT_EQ(state->getZone().size(), 1u);
    EXPECT_TRUE(state->getZone().begin()->sameRepresentation(before));
    SymbolicState::recycle(state);
}

TEST(ActiveClocks, PrintedPerLocationToStandardError)
{
    // Nothing resets y before the edge from 1 to 2 compares it, so it is active in location 0 as
    // well. Location 2 has no edge out and prints an empty list.
    ClockModel model("x y", {"0>1:x<=5 1>2:x-y<=-2"});
    ActiveClockReductionFilter stage(model.system.get());
    configure(stage, ExtrapolationInfo());
    stage.start();
    std::ostringstream captured;
    std::streambuf* saved = std::cerr.rdbuf(captured.rdbuf());
    stage.printActiveClocks();
    // Restored before the check, because captured ends with the test and std::cerr must not keep
    // its buffer.
    std::cerr.rdbuf(saved);
    EXPECT_EQ(captured.str(), "L0:\tx\ty\nL1:\tx\ty\nL2:\n");
}

// ---- the stages as pipeline members --------------------------------------------------------

TEST(ExtrapolationStages, PutHandsOnTheSameSuccessorAndItsAnswer)
{
    // An equality gives a lower and an upper bound of 2, so the three stages agree on x>2. With
    // x>=2 alone, a stage keeping the bounds apart would leave every valuation.
    ClockModel model("x", {"0>1:x==2"});
    std::vector<std::unique_ptr<pipeline::AbstractFilter<Successor, Successor>>> stages;
    stages.emplace_back(new ExtrapolationFilter(model.system.get()));
    stages.emplace_back(new LocalExtrapolationFilter(model.system.get()));
    stages.emplace_back(new LULocalExtrapolationFilter(model.system.get()));
    for (auto& stage : stages) {
        Collector collector;
        collector.answer = false;
        stage->connect(&collector);
        // No bounds of queries: the stages' own default.
        stage->start();
        SymbolicState* state = model.state({0}, "x>=3,x<=4");
        Successor s{PooledState::lend(state), emptyTransition(), {}};
        EXPECT_FALSE(stage->put(&s));
        ASSERT_EQ(collector.seen, std::vector<Successor*>{&s});
        EXPECT_EQ(s.state.get(), state);
        EXPECT_TRUE(sameValuations(state->getZone(), model.zone("x>2")));
        SymbolicState::recycle(state);
    }
}

TEST(ExtrapolationStages, FactoriesMakeUnconfiguredStages)
{
    const StageSetup none{nullptr, nullptr, Reduction::none};
    std::unique_ptr<pipeline::Connectable> a(createExtrapolationFilter(nullptr, "x", none));
    std::unique_ptr<pipeline::Connectable> b(createLocalExtrapolationFilter(nullptr, "x", none));
    std::unique_ptr<pipeline::Connectable> c(createLULocalExtrapolationFilter(nullptr, "x", none));
    EXPECT_NE(dynamic_cast<ExtrapolationFilter*>(a.get()), nullptr);
    EXPECT_NE(dynamic_cast<LocalExtrapolationFilter*>(b.get()), nullptr);
    EXPECT_NE(dynamic_cast<LULocalExtrapolationFilter*>(c.get()), nullptr);
    EXPECT_THROW(a->start(), Bug);
    EXPECT_THROW(b->start(), Bug);
    EXPECT_THROW(c->start(), Bug);
}

TEST(ExtrapolationStages, LocalStagesRefuseDiagonalConstraints)
{
    // The first process's locations are walked before the refused one and
    // keep their lists.
    ClockModel model("x y", {"0>1:x<=5", "0>1:x-y<3"});
    const ExtrapolationInfo property;
    LocalExtrapolationFilter local(model.system.get());
    configure(local, property);
    try {
        local.start();
        FAIL() << "no exception";
    } catch (const RuntimeException& e) {
        EXPECT_STREQ(e.what(), "$Local_extrapolation_is_used_with_diagonal_constraints");
    }
    // Location numbers run on through the processes: 0 and 1 belong to the first, 2 and 3 to the
    // second. The throw leaves the finished list of location 0 and empty ones after it.
    EXPECT_EQ(localText(*model.system, local), "x:5|||");
    LULocalExtrapolationFilter lowerUpper(model.system.get());
    configure(lowerUpper, property);
    EXPECT_THROW(lowerUpper.start(), RuntimeException);
}

TEST(ExtrapolationStages, DifferenceStageIgnoresTheLowerUpperKey)
{
    ClockModel model("x y", {"0>1:x>=2,x-y<3"});
    const ExtrapolationInfo property;
    ExtrapolationFilter apart(model.system.get()), joined(model.system.get());
    configure(apart, property, true);
    configure(joined, property, false);
    apart.start();
    joined.start();
    // The stages are compared with each other rather than with fixed values; the expected results
    // themselves are in the Bounds and Zones rows.
    EXPECT_EQ(maxText(apart.getMaxBounds()), maxText(joined.getMaxBounds()));
    EXPECT_EQ(constraintText(*model.system, apart.getConstraints()),
              constraintText(*model.system, joined.getConstraints()));
    SymbolicState* a = model.state({0}, "x>=7,y<=1");
    SymbolicState* b = model.state({0}, "x>=7,y<=1");
    apart.extrapolate(a, a->getZone());
    joined.extrapolate(b, b->getZone());
    EXPECT_TRUE(sameValuations(a->getZone(), b->getZone()));
    SymbolicState::recycle(a);
    SymbolicState::recycle(b);
}

TEST(ExtrapolationStages, SecondStartRebuildsFromTheCurrentSettings)
{
    ClockModel second("x y", {"0>1:y>6", "0>1"});
    const ExtrapolationInfo none;
    const ExtrapolationInfo property = second.info("x<=9");

    // A stage is made for one system; its bounds and lower/upper choice may
    // change between two starts.
    ExtrapolationFilter difference(second.system.get());
    configure(difference, none);
    difference.start();
    EXPECT_EQ(maxText(difference.getMaxBounds()), "0 - 6");
    configure(difference, property);
    difference.start();
    EXPECT_EQ(maxText(difference.getMaxBounds()), "0 9 6");
    EXPECT_EQ(activeText(*second.system, difference), "x y|x|x|x");

    LocalExtrapolationFilter local(second.system.get());
    configure(local, none);
    local.start();
    EXPECT_EQ(localText(*second.system, local), "y:6|||");
    configure(local, property);
    // A rebuild must not append to the lists of the first start: y:6 is expected once, beside the
    // new x:9, which the query puts into all four locations.
    local.start();
    EXPECT_EQ(localText(*second.system, local), "x:9 y:6|x:9|x:9|x:9");

    LULocalExtrapolationFilter lowerUpper(second.system.get());
    configure(lowerUpper, none, true);
    lowerUpper.start();
    EXPECT_EQ(localText(*second.system, lowerUpper), "y:6:-|||");
    configure(lowerUpper, property, false);
    lowerUpper.start();
    EXPECT_EQ(localText(*second.system, lowerUpper), "x:9:9 y:6:6|x:9:9|x:9:9|x:9:9");
    // Location 0 of the first process gives 9 for x and 6 for y, location 1 of the second gives 9
    // for x. The zone lies above both bounds, so x>9,y>6 is left.
    SymbolicState* state = second.state({0, 1}, "x>=10,y>=10");
    lowerUpper.extrapolate(state, state->getZone());
    EXPECT_TRUE(sameValuations(state->getZone(), second.zone("x>9,y>6")));
    SymbolicState::recycle(state);
}

TEST(ExtrapolationStages, CopiedClockKeepsTheBoundOfItsCopy)
{
    // y is copied into x, which the guard ahead compares with 4: y's value
    // still decides that guard, so the difference stage must not free it.
    ClockModel model("x y", {"0>1/x=y 1>2:x>4"}, true);
    ExtrapolationFilter stage(model.system.get());
    Collector collector;
    stage.connect(&collector);
    configure(stage, ExtrapolationInfo());
    stage.start();
    SymbolicState* state = model.state({0}, "y>=5,y<=6");
    Successor s{PooledState::lend(state), emptyTransition(), {}};
    stage.put(&s);
    // With 4 as the bound of y, the values 5 to 6 lie above it and widen to y>4. The lambda after
    // << runs just when the check fails.
    EXPECT_TRUE(sameValuations(state->getZone(), model.zone("y>4"))) << [&] {
        std::ostringstream os;
        state->printZone(os);
        return os.str();
    }();
    SymbolicState::recycle(state);
}

TEST(ExtrapolationStages, ASharedZoneIsCopiedOnlyWhereItChanges)
{
    // unchanged lies within the bounds, changed goes beyond them, and after is what changed turns
    // into. In the difference row x-y<3 gives x the bound 3, more than the 2 of its guard, hence
    // x>3.
    struct Row
    {
        Variant variant;
        const char* clocks;
        const char* guard;
        const char* unchanged;
        const char* changed;
        const char* after;
    };
    // The difference row's member lies on one side of the kept constraint.
    const Row rows[] = {
        {Variant::difference, "x y", "0>1:x>=2,x-y<3", "x>=1,x<=2", "x>=5,x<=6", "x>3"},
        {Variant::local, "x", "0>1:x==2", "x>=1,x<=2", "x>=3,x<=4", "x>2"},
        {Variant::lowerUpper, "x", "0>1:x==2", "x>=1,x<=2", "x>=3,x<=4", "x>2"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(variantName(row.variant));
        ClockModel model(row.clocks, {row.guard});
        std::unique_ptr<Extrapolator> stage = startedStage(row.variant, model, false);

        SymbolicState* state = model.state({0}, row.unchanged);
        // A second reference to the same zone storage. When nothing is widened the state must go
        // on sharing it, which the equal header() shows; a needless copy would have another one.
        const dbm::fed_t holder = state->getZone();
        const dbm::zone_t before = state->getZone().front();
        stage->extrapolate(state, state->getZone());
        EXPECT_EQ(state->getZone().header(), holder.header());
        EXPECT_TRUE(state->getZone().front().sameRepresentation(before));

        state->getZone() = model.zone(row.changed);
        // Shares the new zone in the same way. This time extrapolate has to copy before it writes,
        // or original would change along with the state.
        const dbm::fed_t original = state->getZone();
        stage->extrapolate(state, state->getZone());
        EXPECT_TRUE(sameValuations(state->getZone(), model.zone(row.after)));
        EXPECT_TRUE(sameValuations(original, model.zone(row.changed)));
        SymbolicState::recycle(state);
    }
}

TEST(ExtrapolationStages, DriftIsReadAtEveryPut)
{
    ClockModel model("x y", {"0>1:x==5,y==5"});
    LocalExtrapolationFilter stage(model.system.get());
    configure(stage, ExtrapolationInfo());
    stage.start();
    const bool on = true;
    // Set after start with no further start, yet the next extrapolate adds x>5,y>5: drift is not
    // built into the tables.
    stage.setDrift(on);
    SymbolicState* state = model.state({0}, "x==y");
    stage.extrapolate(state, state->getZone());
    EXPECT_TRUE(sameValuations(state->getZone(), model.zone("x==y|x>5,y>5")));
    SymbolicState::recycle(state);
}

} // namespace
