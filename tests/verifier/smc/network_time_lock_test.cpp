// Whether a random run is time-locked is a question for the whole network:
// a process that waits under its invariant for a broadcast, or for another
// process, is not time-locked as long as some process can move before the
// invariant ends it. And a run ends at its bound: a time-lock on the bound
// or after it is none of the run's. Each model is checked with a probability, a
// simulation and an expected-value query, as "modelCheck" runs them.
#include <gtest/gtest.h>

#include <string>

#include "../../case_name.h"
#include "smc_query.h"

namespace {

using smc_testing::SmcQuery;

struct NetworkCase
{
    const char* name;
    const char* model;
    // The run bound of the three queries, as written between the brackets.
    const char* bound;
    // The goal of the probability query.
    const char* goal;
    // The beginning of the time-lock report of runs that go on to their
    // bound (the simulation and the expected value); null when they must
    // not be time-locked.
    const char* report;
    // The exact probability of the goal within the bound; negative when the
    // probability's runs meet the time-lock too, as they do unless the goal
    // ends each run before it.
    double probability;
    // The exact expected maximum of n; negative when not checked.
    double maximum = -1;
};

class NetworkTimeLock : public ::testing::TestWithParam<NetworkCase>
{
};

TEST_P(NetworkTimeLock, IsReportedOnlyWhenNoProcessCanMoveWithinTheBound)
{
    const NetworkCase& c = GetParam();
    const std::string queries[] = {
        std::string("Pr[") + c.bound + "](<> " + c.goal + ")",
        std::string("simulate 20 [") + c.bound + "] {n}",
        std::string("E[") + c.bound + "; 20](max: n)",
    };
    const double epsilon = smc_testing::statisticalOptions().epsilon;
    for (const std::string& query : queries) {
        SmcQuery q(c.model);
        const base::ObjectRef<smc_testing::ProbeJob> job = q.check(query.c_str());
        const std::string& text = q.checker->getText();
        const bool probability = query[0] == 'P';
        if (c.report && !(probability && c.probability >= 0)) {
            EXPECT_EQ(job->getResult(), JobResult::ERROR) << query;
            EXPECT_EQ(text.rfind(c.report, 0), 0u) << query << "\n" << text;
            EXPECT_NE(text.find("\nis time-locked.\n"), std::string::npos) << query << "\n" << text;
            continue;
        }
        EXPECT_NE(job->getResult(), JobResult::ERROR) << query << "\n" << text;
        EXPECT_EQ(text.find("time-locked"), std::string::npos) << query << "\n" << text;
        if (probability) {
            // The estimate lies within epsilon of the probability, and is
            // exact where every run has the same outcome.
            if (c.probability == 0 || c.probability == 1) {
                EXPECT_DOUBLE_EQ(q.result().estimate, c.probability) << query;
            } else {
                EXPECT_NEAR(q.result().estimate, c.probability, epsilon) << query;
            }
        }
        if (query[0] == 'E' && c.maximum >= 0) {
            EXPECT_DOUBLE_EQ(q.result().estimate, c.maximum) << query;
        }
    }
}

// Receivers wait under invariants for broadcasts; n counts the moves.
INSTANTIATE_TEST_SUITE_P(
    Receivers, NetworkTimeLock,
    ::testing::Values(
        // Q always sends at y in [1, 3], before P's invariant ends at 5.
        NetworkCase{"receiverUnderInvariant",
                    "broadcast chan c; int[0,100] n;\n"
                    "process P() { clock x; state A {x <= 5}, B; init A;\n"
                    "  trans A -> B { sync c?; assign n = n + 1; }; }\n"
                    "process Q() { clock y; state A {y <= 3}, B; init A;\n"
                    "  trans A -> B { guard y >= 1; sync c!; assign n = n + 1; }; }\n"
                    "system P, Q;\n",
                    "<=10", "P.B", nullptr, 1.0},
        // One of two senders comes too late alone; the other is in time.
        NetworkCase{"severalSenders",
                    "broadcast chan c; int[0,100] n;\n"
                    "process P() { clock x; state A {x <= 5}, B; init A;\n"
                    "  trans A -> B { sync c?; assign n = n + 1; }; }\n"
                    "process Late() { clock y; state A {y <= 8}, B; init A;\n"
                    "  trans A -> B { guard y >= 6; sync c!; }; }\n"
                    "process Early() { clock z; state A {z <= 4}, B; init A;\n"
                    "  trans A -> B { guard z >= 2; sync c!; }; }\n"
                    "system P, Late, Early;\n",
                    "<=10", "P.B", nullptr, 1.0},
        // The sender waits under its own invariant for a third process
        // before it sends in time for P.
        NetworkCase{"senderThatWaits",
                    "broadcast chan c, d; int[0,100] n;\n"
                    "process P() { clock x; state A {x <= 6}, B; init A;\n"
                    "  trans A -> B { sync c?; assign n = n + 1; }; }\n"
                    "process Q() { clock y; state A {y <= 4}, W {y <= 5}, D; init A;\n"
                    "  trans A -> W { sync d?; }, W -> D { sync c!; }; }\n"
                    "process R() { clock z; state A {z <= 2}, B; init A;\n"
                    "  trans A -> B { guard z >= 1; sync d!; }; }\n"
                    "system P, Q, R;\n",
                    "<=10", "P.B", nullptr, 1.0},
        // A receiver in a committed location is taken along by a sender
        // outside it, which must then send rather than move alone.
        NetworkCase{"committedReceiver",
                    "broadcast chan c; int[0,100] n;\n"
                    "process P() { state A, B; commit A; init A;\n"
                    "  trans A -> B { sync c?; assign n = n + 1; }; }\n"
                    "process Q() { state A, B, C; init A;\n"
                    "  trans A -> C {}, A -> B { sync c!; }; }\n"
                    "system P, Q;\n",
                    "<=10", "P.B", nullptr, 1.0},
        // An urgent location that only receives lets the sender move.
        NetworkCase{"urgentReceiver",
                    "broadcast chan c; int[0,100] n;\n"
                    "process P() { state A, B; urgent A; init A;\n"
                    "  trans A -> B { sync c?; assign n = n + 1; }; }\n"
                    "process Q() { clock y; state A {y <= 3}, B; init A;\n"
                    "  trans A -> B { sync c!; }; }\n"
                    "system P, Q;\n",
                    "<=10", "P.B", nullptr, 1.0},
        // Beside receivers served in time, one whose only sender comes too
        // late: time stops at its invariant.
        NetworkCase{"realTimeLockBeside",
                    "broadcast chan c, d; int[0,100] n;\n"
                    "process P() { clock x; state A {x <= 5}, B; init A;\n"
                    "  trans A -> B { sync c?; assign n = n + 1; }; }\n"
                    "process Q() { clock y; state A {y <= 3}, B; init A;\n"
                    "  trans A -> B { guard y >= 1; sync c!; }; }\n"
                    "process S() { clock u; state A {u <= 7}, B; init A;\n"
                    "  trans A -> B { sync d?; }; }\n"
                    "process T() { clock v; state A {v <= 9}, B; init A;\n"
                    "  trans A -> B { guard v >= 8; sync d!; }; }\n"
                    "system P, Q, S, T;\n",
                    "<=10", "S.B", "State\n( P.B Q.B S.A T.A )\n", -1},
        // Time cannot pass in the urgent location, and the sender may send
        // only later.
        NetworkCase{"urgentReceiverSenderLate",
                    "broadcast chan c; int[0,100] n;\n"
                    "process P() { state A, B; urgent A; init A;\n"
                    "  trans A -> B { sync c?; }; }\n"
                    "process Q() { clock y; state A {y <= 3}, B; init A;\n"
                    "  trans A -> B { guard y >= 1; sync c!; }; }\n"
                    "system P, Q;\n",
                    "<=10", "P.B", "State\n( P.A Q.A )\n", -1},
        // Nobody sends on the channel the committed location waits for.
        NetworkCase{"committedReceiverWithoutSender",
                    "broadcast chan c, d; int[0,100] n;\n"
                    "process P() { state A, B; commit A; init A;\n"
                    "  trans A -> B { sync c?; }; }\n"
                    "process Q() { state A, B; init A;\n"
                    "  trans A -> B { sync d!; }; }\n"
                    "system P, Q;\n",
                    "<=10", "P.B", "State\n( P.A Q.A )\n", -1},
        // A location without edges cannot be left: once the others are
        // done, time stops at its bound (4), after the goal (by 3).
        NetworkCase{"edgeLessBesideReceivers",
                    "broadcast chan c; int[0,100] n;\n"
                    "process P() { clock x; state A {x <= 5}, B; init A;\n"
                    "  trans A -> B { sync c?; assign n = n + 1; }; }\n"
                    "process Q() { clock y; state A {y <= 3}, B; init A;\n"
                    "  trans A -> B { guard y >= 1; sync c!; }; }\n"
                    "process R() { clock z; state A {z <= 4}; init A; }\n"
                    "system P, Q, R;\n",
                    "<=10", "P.B", "Location R.A\n[ P.x=4 Q.y=4 R.z=4 #time=4 ]", 1}),
    korven_test::namedBy<NetworkCase>(&NetworkCase::name));

// Time stops at 20 in each model; runs bounded before that end at their
// bound, those bounded after it meet the time-lock.
const char* const lateGuard = "int[0,100] n;\n"
                              "process P() { clock x; state A {x <= 20}, B; init A;\n"
                              "  trans A -> B { guard x > 20; assign n = 1; }; }\n"
                              "system P;\n";
const char* const withoutEdges = "int[0,100] n; clock x;\n"
                                 "process P() { state A {x <= 20}; init A; }\n"
                                 "system P;\n";
const char* const lateSender = "broadcast chan c; int[0,100] n; clock x;\n"
                               "process P() { state A {x <= 20}, B; init A;\n"
                               "  trans A -> B { sync c?; assign n = 1; }; }\n"
                               "process Q() { clock y; state A {y <= 30}, B; init A;\n"
                               "  trans A -> B { guard y >= 25; sync c!; }; }\n"
                               "system P, Q;\n";

INSTANTIATE_TEST_SUITE_P(
    Bounds, NetworkTimeLock,
    ::testing::Values(
        NetworkCase{"lateGuardTimeBefore", lateGuard, "<=10", "P.B", nullptr, 0},
        // A run bounded where time stops is complete there.
        NetworkCase{"lateGuardTimeAt", lateGuard, "<=20", "P.B", nullptr, 0, 0},
        NetworkCase{"lateGuardTimeAfter", lateGuard, "<=30", "P.B", "State\n( P.A )\n[ P.x=20 ", -1},
        // A time-lock always lies within a bound in steps: it happens in a
        // step the run takes.
        NetworkCase{"lateGuardSteps", lateGuard, "#<=5", "P.B", "State\n( P.A )\n[ P.x=20 ", -1},
        NetworkCase{"withoutEdgesTimeBefore", withoutEdges, "<=19", "n > 0", nullptr, 0},
        NetworkCase{"withoutEdgesTimeAfter", withoutEdges, "<=20", "n > 0", nullptr, 0, 0},
        NetworkCase{"withoutEdgesClockBefore", withoutEdges, "x<=10", "n > 0", nullptr, 0},
        NetworkCase{"withoutEdgesClockAfter", withoutEdges, "x<=25", "n > 0",
                    "Location P.A\n[ x=20 #time=20 ]", -1},
        NetworkCase{"lateSenderClockBefore", lateSender, "x<=15", "P.B", nullptr, 0},
        NetworkCase{"lateSenderTimeAfter", lateSender, "<=22", "P.B",
                    "State\n( P.A Q.A )\n[ x=20 ", -1}),
    korven_test::namedBy<NetworkCase>(&NetworkCase::name));

// Processes in locations without edges, under an invariant: such a location
// is time-locked only when time runs to its bound within the run's bound
// and nobody can move there. Until then the run may reach its goal or its
// bound, or another process may reset the clock.
// P moves to B at x in [4, 10); H stays under t <= 100.
const char* const goalBeforeLock = "int[0,100] n;\n"
                                   "process P() { clock x; state A {x <= 10}, B; init A;\n"
                                   "  trans A -> B { guard x >= 4; assign n = 1; }; }\n"
                                   "process H() { clock t; state H {t <= 100}; init H; }\n"
                                   "system P, H;\n";
// K resets t every 3 time units, before H's bound of 5 on it.
const char* const clockReset = "clock t; int[0,100] n;\n"
                               "process H() { state H {t <= 5}; init H; }\n"
                               "process K() { clock u; state K {u <= 3}; init K;\n"
                               "  trans K -> K { guard u >= 3; assign u = 0, t = 0, n = (n + 1) % 4; }; }\n"
                               "system H, K;\n";
// P would move at x in [8, 10), after H's bound of 5: a real time-lock.
const char* const lateMover = "int[0,100] n;\n"
                              "process P() { clock x; state A {x <= 10}, B; init A;\n"
                              "  trans A -> B { guard x >= 8; assign n = 1; }; }\n"
                              "process H() { clock t; state H {t <= 5}; init H; }\n"
                              "system P, H;\n";
// P would move at x in [2, 10): before 5 with probability 3/8.
const char* const race = "int[0,100] n;\n"
                         "process P() { clock x; state A {x <= 10}, B; init A;\n"
                         "  trans A -> B { guard x >= 2; assign n = 1; }; }\n"
                         "process H() { clock t; state H {t <= 6}; init H; }\n"
                         "system P, H;\n";
// Three workers reset t once each, by time 2; then t runs to H's bound of
// 10, reached at a time in [11, 12].
const char* const lastReset = "clock t; int[0,100] n;\n"
                              "process H() { state H {t <= 10}; init H; }\n"
                              "process W1() { clock u; state A {u <= 2}, B; init A;\n"
                              "  trans A -> B { guard u >= 1; assign t = 0, n = n + 1; }; }\n"
                              "process W2() { clock u; state A {u <= 2}, B; init A;\n"
                              "  trans A -> B { guard u >= 1; assign t = 0, n = n + 1; }; }\n"
                              "process W3() { clock u; state A {u <= 2}, B; init A;\n"
                              "  trans A -> B { guard u >= 1; assign t = 0, n = n + 1; }; }\n"
                              "system H, W1, W2, W3;\n";
// Four workers that reset t for ever keep H's bound away.
const char* const resetters = "clock t; int[0,100] n;\n"
                              "process H() { state H {t <= 10}; init H; }\n"
                              "process W1() { clock u; state A {u <= 3}; init A;\n"
                              "  trans A -> A { guard u >= 1; assign u = 0, t = 0, n = 1; }; }\n"
                              "process W2() { clock u; state A {u <= 4}; init A;\n"
                              "  trans A -> A { guard u >= 1; assign u = 0, t = 0, n = 2; }; }\n"
                              "process W3() { clock u; state A {u <= 5}; init A;\n"
                              "  trans A -> A { guard u >= 2; assign u = 0, t = 0, n = 3; }; }\n"
                              "process W4() { clock u; state A {u <= 6}; init A;\n"
                              "  trans A -> A { guard u >= 2; assign u = 0, t = 0, n = 4; }; }\n"
                              "system H, W1, W2, W3, W4;\n";

INSTANTIATE_TEST_SUITE_P(
    EdgelessLocations, NetworkTimeLock,
    ::testing::Values(
        // The one step ends the run.
        NetworkCase{"goalBeforeLockSteps", goalBeforeLock, "#<=1", "P.B", nullptr, 1, 1},
        // The second step never comes: time runs to H's bound.
        NetworkCase{"goalBeforeLockStepsAfter", goalBeforeLock, "#<=2", "P.B",
                    "Location H.H\n[ P.x=100 H.t=100 #time=100 ]", 1},
        NetworkCase{"goalBeforeLockTimeBefore", goalBeforeLock, "<=50", "P.B", nullptr, 1, 1},
        NetworkCase{"goalBeforeLockTimeAfter", goalBeforeLock, "<=200", "P.B",
                    "Location H.H\n[ P.x=100 H.t=100 #time=100 ]", 1},
        NetworkCase{"goalBeforeLockClockBefore", goalBeforeLock, "H.t<=99", "P.B", nullptr, 1, 1},
        NetworkCase{"goalBeforeLockClockAt", goalBeforeLock, "H.t<=100", "P.B", nullptr, 1, 1},
        // n counts to 3 and back to 0 at times 3, 6, ..., 18.
        NetworkCase{"clockResetTime", clockReset, "<=20", "n == 3", nullptr, 1, 3},
        NetworkCase{"clockResetSteps", clockReset, "#<=10", "n == 3", nullptr, 1, 3},
        NetworkCase{"clockResetStepsShort", clockReset, "#<=2", "n == 3", nullptr, 0, 2},
        NetworkCase{"clockResetLongTime", clockReset, "<=1000", "n == 3", nullptr, 1, 3},
        NetworkCase{"lateMoverTimeBefore", lateMover, "<=4", "P.B", nullptr, 0, 0},
        NetworkCase{"lateMoverTimeAt", lateMover, "<=5", "P.B", nullptr, 0, 0},
        NetworkCase{"lateMoverTimeAfter", lateMover, "<=20", "P.B",
                    "Location H.H\n[ P.x=5 H.t=5 #time=5 ]", -1},
        NetworkCase{"lateMoverSteps", lateMover, "#<=1", "P.B",
                    "Location H.H\n[ P.x=5 H.t=5 #time=5 ]", -1},
        NetworkCase{"lateMoverClockBefore", lateMover, "P.x<=4", "P.B", nullptr, 0, 0},
        NetworkCase{"lateMoverClockAfter", lateMover, "P.x<=6", "P.B",
                    "Location H.H\n[ P.x=5 H.t=5 #time=5 ]", -1},
        NetworkCase{"raceTimeBefore", race, "<=5", "P.B", nullptr, (5.0 - 2.0) / (10.0 - 2.0)},
        // At H's bound P must move, when it has not yet; after that
        // nobody can.
        NetworkCase{"raceTimeAfter", race, "<=8", "P.B", "Location H.H\n[ P.x=6 H.t=6 #time=6 ]",
                    1},
        NetworkCase{"lastResetTimeBefore", lastReset, "<=10", "n == 3", nullptr, 1, 3},
        NetworkCase{"lastResetTimeAfter", lastReset, "<=13", "n == 3", "Location H.H\n[ t=10 ",
                    1},
        NetworkCase{"lastResetSteps", lastReset, "#<=3", "n == 3", nullptr, 1, 3},
        NetworkCase{"lastResetStepsAfter", lastReset, "#<=4", "n == 3", "Location H.H\n[ t=10 ",
                    1},
        NetworkCase{"lastResetClockBefore", lastReset, "t<=9", "n == 3", nullptr, 1, 3},
        NetworkCase{"lastResetClockAt", lastReset, "t<=10", "n == 3", nullptr, 1, 3},
        NetworkCase{"resettersTime", resetters, "<=100", "t > 6", nullptr, 0},
        NetworkCase{"resettersSteps", resetters, "#<=200", "t > 6", nullptr, 0}),
    korven_test::namedBy<NetworkCase>(&NetworkCase::name));

} // namespace
