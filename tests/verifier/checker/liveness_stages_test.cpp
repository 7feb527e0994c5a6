/*
 * Runs the two delay stages and the two path-end detectors on tiny models and compares the zones
 * and pairs that come out with expected ones. A test parses a model, wraps a symbolic state in a
 * Successor, puts it into a stage and looks at the sink connected behind it. The answer of put,
 * the content of the sink and the number of free states are checked together, so a state that is
 * passed on, refused or cut short by an exception is accounted for. Sinks are connected before the
 * first put; the detectors are also started before use and finished after their states are
 * released.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/verifier/checker/liveness_model.h"
#include "verifier/checker/common/filter_configuration.h"
#include "verifier/checker/liveness_delay.h"
#include "verifier/checker/path_end_detectors.h"
#include "verifier/system/exceptions.h"

namespace {

using namespace liveness_testing;

using DelayStage = pipeline::AbstractFilter<Successor, Successor>;

const char* const idle = "clock x;\nprocess P() { state L0; init L0; }\nsystem P;\n";
// The three locations share the invariant x <= 5, so rows that differ only in L0, U or C show the
// effect of urgency and commitment alone. With n at 2, n >= 2 holds and n <= 1 fails whatever the
// clocks are.
const char* const boundedIdle =
    "clock x, y;\nint n = 2;\n"
    "process P() { state L0 { x <= 5 }, U { x <= 5 }, C { x <= 5 }; urgent U; commit C;\n"
    "  init L0; }\n"
    "system P;\n";
// y stands still in L0.
const char* const stopwatch =
    "clock x, y;\n"
    "process P() { state L0 { y' == 0 }, L1; init L0;\n"
    "  trans L0 -> L1 { guard x >= 10 && y <= 5; }; }\n"
    "system P;\n";

enum class Stage { convex, restricted };

// One row: the zone put in at a location, the expression the stage has to respect and the zone
// that must come out. The name becomes part of the test's name, so it must be unique and hold only
// letters, digits or underscores.
struct DelayCase
{
    const char* name;
    Stage stage;
    const char* model;
    const char* location;
    const char* zone;
    const char* expression;
    const char* expected; // null: refused
};

// GoogleTest prints a parameter through this operator; without it a failure would show the raw
// bytes of the struct.
std::ostream& operator<<(std::ostream& os, const DelayCase& c) { return os << c.name; }

// From x == 0 && y == 0 under x <= 5, waiting moves both clocks together, which gives x <= 5 && x
// - y == 0. In U and C no time passes, so x <= 7 && y <= 1 is merely cut to x <= 5 && y <= 1. With
// x <= 1 || x >= 2 from x == 0, waiting would have to cross the gap between 1 and 2, so just x <=
// 1 is left.
const DelayCase delayCases[] = {
    {"ConvexRefusesAFalseExpression", Stage::convex, boundedIdle, "L0", "x == 0", "n <= 1",
     nullptr},
    {"ConvexDelaysUpToTheInvariant", Stage::convex, boundedIdle, "L0", "x == 0 && y == 0",
     "true", "x <= 5 && x - y == 0"},
    {"ConvexOnlyAppliesTheInvariantWhenUrgent", Stage::convex, boundedIdle, "U",
     "x <= 7 && y <= 1", "n >= 2", "x <= 5 && y <= 1"},
    {"ConvexOnlyAppliesTheInvariantWhenCommitted", Stage::convex, boundedIdle, "C",
     "x <= 7 && y <= 1", "true", "x <= 5 && y <= 1"},
    {"RestrictedStopsWhereTheExpressionEnds", Stage::restricted, idle, "L0", "x == 0",
     "x <= 3", "x <= 3"},
    {"RestrictedDropsWhatFollowsAGap", Stage::restricted, idle, "L0", "x == 0",
     "x <= 1 || x >= 2", "x <= 1"},
    {"RestrictedKeepsWhatHoldsFromTheStart", Stage::restricted, idle, "L0", "x <= 3",
     "x >= 2", "x >= 2"},
    {"RestrictedRefusesAStateWhereTheExpressionNeverHolds", Stage::restricted, idle, "L0",
     "x <= 3", "x > 3", nullptr},
    {"RestrictedRefusesWhatTheInvariantEmpties", Stage::restricted, boundedIdle, "L0",
     "x >= 6 && x <= 8", "x >= 6", nullptr},
    {"RestrictedOnlyAppliesTheInvariantWhenUrgent", Stage::restricted, boundedIdle, "U",
     "x <= 7 && y <= 1", "y <= 3", "x <= 5 && y <= 1"},
    // Time reaches (10, 7) from (0, 7), where y >= 5 holds all along: the
    // failing valuations' future holds y still too.
    {"RestrictedHoldsTheStoppedClocksInTheFailingFuture", Stage::restricted, stopwatch, "L0",
     "x == 0 && y <= 10", "x <= 2 || y >= 5", "x <= 2 && y <= 10 || y >= 5 && y <= 10"},
};

class DelayStages : public ::testing::TestWithParam<DelayCase>
{
};

TEST_P(DelayStages, KeepOnlyWhereTheExpressionHolds)
{
    const DelayCase& c = GetParam();
    LivenessModel m(c.model);
    ASSERT_NE(m.system, nullptr);
    StateSink after;
    ConvexDelayFilter convex;
    RestrictedDelayFilter restricted;
    // The two filters are different classes, so one branch is cast to the shared base to give the
    // conditional a common type; the other then converts to it without a copy.
    DelayStage& stage =
        c.stage == Stage::convex ? static_cast<DelayStage&>(convex) : restricted;
    stage.connect(&after);
    ExpressionRef expression = m.predicate(c.expression);
    // Both filters get the expression although a row runs one of them, which keeps the choice of
    // stage in a single place.
    convex.setExpression(expression);
    restricted.setExpression(expression);

    Successor s{PooledState(m.state({c.location}, c.zone)), m.edge(-1), {}};
    EXPECT_EQ(stage.put(&s), c.expected != nullptr);
    if (c.expected) {
        ASSERT_EQ(after.states.size(), 1u);
        EXPECT_TRUE(m.same(after.states[0]->getZone(), c.expected)) << text(after.states[0]);
        // One of the 16 states is now held by the sink. A count of 14 would mean that the stage
        // kept or leaked another one.
        EXPECT_EQ(m.freeStates(), 15u);
    } else {
        EXPECT_TRUE(after.states.empty());
        EXPECT_TRUE(s.state.owns()) << "the refused state stays with its record";
        // Giving the refused state back has to restore the full 16, which shows that the stage
        // took no state of its own.
        s.state.reset();
        EXPECT_EQ(m.freeStates(), 16u);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DelayStages, ::testing::ValuesIn(delayCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DelayStageAnswers, ThePassedStateGetsTheNextStagesAnswer)
{
    LivenessModel m(idle);
    ASSERT_NE(m.system, nullptr);
    StateSink after;
    // The sink now answers false to what it receives. Since both states still arrive there, as the
    // count of 2 at the end shows, the false that put returns is the sink's answer and not a
    // refusal by the stage.
    after.answer = false;
    ExpressionRef expression = m.predicate("x <= 3");
    ConvexDelayFilter convex;
    RestrictedDelayFilter restricted;
    convex.setExpression(expression);
    restricted.setExpression(expression);
    for (DelayStage* stage :
         {static_cast<DelayStage*>(&convex), static_cast<DelayStage*>(&restricted)}) {
        stage->connect(&after);
        Successor s{PooledState(m.state({"L0"}, "x == 0")), m.edge(-1), {}};
        EXPECT_FALSE(stage->put(&s));
    }
    EXPECT_EQ(after.states.size(), 2u);
}

// One row: a location for each process, in the order of the system line, a zone, and which of the
// two detectors must report it. The flags are independent, as all combinations of them occur.
struct DetectorCase
{
    const char* name;
    const char* model;
    std::vector<std::string> locations;
    const char* zone;
    bool deadlocked;
    bool unbounded;
};

std::ostream& operator<<(std::ostream& os, const DetectorCase& c) { return os << c.name; }

const char* const oneEdge =
    "clock x;\n"
    "process P() { state L0 { x <= 20 }, L1, U, C; urgent U; commit C; init L0;\n"
    "  trans L0 -> L1 { guard x >= 10; }, C -> L1 { guard x >= 10; }; }\n"
    "system P;\n";
const char* const urgentNeighbour =
    "clock x;\n"
    "process P() { state L0, L1; init L0; trans L0 -> L1 { guard x >= 10; }; }\n"
    "process Q() { state M0; urgent M0; init M0; }\n"
    "system P, Q;\n";
const char* const stoppedWhileIdle =
    "clock x, y;\nprocess P() { state L0 { y' == 0 }; init L0; }\nsystem P;\n";

// In C at x == 0 no time passes and x >= 10 fails, so the path ends without diverging. In L0 from
// x >= 5 && x <= 20, waiting reaches the guard at 10 before the invariant ends at 20, so neither
// detector reports. With y stopped at 0 and x free, time can grow for ever inside y == 0, which is
// divergence; bounding x by 3 takes that away.
const DetectorCase detectorCases[] = {
    {"NoEdgeNoInvariantIsBoth", idle, {"L0"}, "true", true, true},
    {"CommittedWithoutAnEnabledEdgeIsADeadlockOnly", oneEdge, {"C"}, "x == 0", true, false},
    {"UrgentWithoutEdgesIsADeadlockOnly", oneEdge, {"U"}, "true", true, false},
    {"AGuardReachedBeforeTheInvariantEndsIsNeither", oneEdge, {"L0"}, "x >= 5 && x <= 20",
     false, false},
    {"AZoneLeftByWaitingIsNeither", idle, {"L0"}, "x <= 3", false, false},
    {"AnUrgentNeighbourStopsTimeBeforeTheGuard", urgentNeighbour, {"L0", "M0"},
     "x >= 5 && x <= 7", true, false},
    {"AStoppedClockIsNoBoundOnDivergence", stopwatch, {"L0"}, "y == 0", false, true},
    {"AStoppedClockStaysWhileTheZoneIsLeft", stoppedWhileIdle, {"L0"}, "x <= 3 && y == 0",
     false, false},
    {"AStoppedClockAloneBoundedDiverges", stoppedWhileIdle, {"L0"}, "y == 0", true, true},
};

class Detectors : public ::testing::TestWithParam<DetectorCase>
{
};

TEST_P(Detectors, ReportTheEndsOfMaximalPaths)
{
    const DetectorCase& c = GetParam();
    LivenessModel m(c.model);
    ASSERT_NE(m.system, nullptr);
    PairSink deadlocks, divergences;
    DeadlockDetector deadlock(&m.registry, m.setup());
    UnboundednessDetector unbounded;
    deadlock.connect(&deadlocks);
    unbounded.connect(&divergences);
    for (pipeline::Connectable* stage : {static_cast<pipeline::Connectable*>(&deadlock),
                                         static_cast<pipeline::Connectable*>(&unbounded)}) {
        stage->start();
    }

    Successor s{PooledState(m.state(c.locations, c.zone, 7)), m.edge(-1), {}};
    // A copy taken before the puts, because the detectors work on a state that the record still
    // owns and must leave its zone as it was.
    const dbm::fed_t zone = s.state->getZone();
    EXPECT_TRUE(deadlock.put(&s));
    EXPECT_TRUE(unbounded.put(&s));
    // The state is created with 7, and a report is expected to carry that number in both halves of
    // the pair.
    const std::vector<Pair> reported{{7, 7}};
    EXPECT_EQ(deadlocks.pairs, c.deadlocked ? reported : std::vector<Pair>());
    EXPECT_EQ(divergences.pairs, c.unbounded ? reported : std::vector<Pair>());
    // Neither touches the state, and the detector's copy is back.
    EXPECT_TRUE(s.state->getZone().includedIn(zone) && zone.includedIn(s.state->getZone()));
    EXPECT_EQ(m.freeStates(), 15u);
    // The state goes back to the pool before finish, the order the other detector test with a
    // Successor keeps too.
    s.state.reset();
    deadlock.finish();
}

INSTANTIATE_TEST_SUITE_P(Cases, Detectors, ::testing::ValuesIn(detectorCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DeadlockDetectorRemaining, TheRemainingPartIsWhatIsStuck)
{
    // From [0, 20], x <= 20 ends the wait and only x >= 10 leaves: the
    // valuations past 20 do not exist, so none is stuck; under a guard that
    // ends at 15 those above 15 are.
    LivenessModel m("clock x;\n"
                    "process P() { state L0 { x <= 20 }, L1; init L0;\n"
                    "  trans L0 -> L1 { guard x <= 15; }; }\n"
                    "system P;\n");
    ASSERT_NE(m.system, nullptr);
    DeadlockDetector deadlock(&m.registry, m.setup());
    deadlock.start();
    // These are plain pointers without an owning PooledState, so the test has to recycle both
    // itself before finish.
    SymbolicState* s = m.state({"L0"}, "x <= 20");
    EXPECT_TRUE(deadlock.isDeadlocked(s));
    EXPECT_TRUE(m.same(deadlock.getRemaining(), "x > 15 && x <= 20"));
    // The whole zone x <= 15 satisfies the guard. The remaining part must now be empty, which
    // shows that each call replaces the result of the one before instead of adding to it.
    SymbolicState* early = m.state({"L0"}, "x <= 15");
    EXPECT_FALSE(deadlock.isDeadlocked(early));
    EXPECT_TRUE(deadlock.getRemaining().isEmpty());
    SymbolicState::recycle(s);
    SymbolicState::recycle(early);
    deadlock.finish();
}

// Division by zero in the expression or the guard.
const char* const failing =
    "clock x;\nint n = 0;\n"
    "process P() { state L0, L1; init L0; trans L0 -> L1 { guard 10 / n > 0; }; }\n"
    "system P;\n";

TEST(LivenessStageFailures, AnExpressionThatCannotBeEvaluatedReleasesEveryState)
{
    LivenessModel m(failing);
    ASSERT_NE(m.system, nullptr);
    StateSink after;
    // With n at 0 the division fails in both rows. The second puts a clock constraint in front of
    // it, so the restricted stage meets the failure in an expression that also depends on the
    // zone.
    const struct
    {
        const char* expression;
        bool restricted;
    } delays[] = {{"10 / n > 0", false}, {"x <= 3 && 10 / n > 0", true}};
    for (const auto& d : delays) {
        ConvexDelayFilter convex;
        RestrictedDelayFilter restricted;
        DelayStage& stage = d.restricted ? static_cast<DelayStage&>(restricted) : convex;
        stage.connect(&after);
        ExpressionRef expression = m.predicate(d.expression);
        convex.setExpression(expression);
        restricted.setExpression(expression);
        {
            // The inner block ends the record's life before the states are counted, so 16 is
            // expected here and not 15.
            Successor s{PooledState(m.state({"L0"}, "x == 0")), m.edge(-1), {}};
            EXPECT_THROW(stage.put(&s), CannotEvaluateExpression) << d.expression;
        }
        EXPECT_EQ(m.freeStates(), 16u) << d.expression;
    }

    PairSink pairs;
    DeadlockDetector deadlock(&m.registry, m.setup());
    deadlock.connect(&pairs);
    deadlock.start();
    Successor s{PooledState(m.state({"L0"}, "true", 3)), m.edge(-1), {}};
    // Here the division sits in the guard of the edge, so the failure comes up while the detector
    // works out what can leave the state.
    EXPECT_THROW(deadlock.put(&s), CannotEvaluateExpression);
    EXPECT_EQ(m.freeStates(), 15u) << "the copy is back; the state stays the caller's";
    EXPECT_TRUE(deadlock.getRemaining().isEmpty());
    EXPECT_TRUE(pairs.pairs.empty());
    s.state.reset();
    deadlock.finish();
    EXPECT_TRUE(after.states.empty());
}

} // namespace
