// Whether a random run is time-locked is a question for the whole network:
// a process that waits under its invariant for a broadcast, or for another
// process, is not time-locked as long as some process can move before the
// invariant ends it. And a run ends at its bound: a time-lock after the
// bound is none of the run's. Each model is checked with a probability, a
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
    // The beginning of the time-lock report; null when the runs must not
    // be time-locked.
    const char* report;
    // The estimated probability of the goal when no time-lock is met.
    double probability;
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
    for (const std::string& query : queries) {
        SmcQuery q(c.model);
        const base::ObjectRef<smc_testing::ProbeJob> job = q.check(query.c_str());
        const std::string& text = q.checker->getText();
        if (c.report) {
            EXPECT_EQ(job->getResult(), JobResult::ERROR) << query;
            EXPECT_EQ(text.rfind(c.report, 0), 0u) << query << "\n" << text;
            EXPECT_NE(text.find("\nis time-locked.\n"), std::string::npos) << query << "\n" << text;
            continue;
        }
        EXPECT_NE(job->getResult(), JobResult::ERROR) << query << "\n" << text;
        EXPECT_EQ(text.find("time-locked"), std::string::npos) << query << "\n" << text;
        if (query[0] == 'P') {
            EXPECT_DOUBLE_EQ(job->value, c.probability) << query;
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
                    "<=10", "S.B", "State\n( P.B Q.B S.A T.A )\n", 0},
        // Time cannot pass in the urgent location, and the sender may send
        // only later.
        NetworkCase{"urgentReceiverSenderLate",
                    "broadcast chan c; int[0,100] n;\n"
                    "process P() { state A, B; urgent A; init A;\n"
                    "  trans A -> B { sync c?; }; }\n"
                    "process Q() { clock y; state A {y <= 3}, B; init A;\n"
                    "  trans A -> B { guard y >= 1; sync c!; }; }\n"
                    "system P, Q;\n",
                    "<=10", "P.B", "State\n( P.A Q.A )\n", 0},
        // Nobody sends on the channel the committed location waits for.
        NetworkCase{"committedReceiverWithoutSender",
                    "broadcast chan c, d; int[0,100] n;\n"
                    "process P() { state A, B; commit A; init A;\n"
                    "  trans A -> B { sync c?; }; }\n"
                    "process Q() { state A, B; init A;\n"
                    "  trans A -> B { sync d!; }; }\n"
                    "system P, Q;\n",
                    "<=10", "P.B", "State\n( P.A Q.A )\n", 0},
        // A location without edges cannot be left, whoever else moves.
        NetworkCase{"edgeLessBesideReceivers",
                    "broadcast chan c; int[0,100] n;\n"
                    "process P() { clock x; state A {x <= 5}, B; init A;\n"
                    "  trans A -> B { sync c?; assign n = n + 1; }; }\n"
                    "process Q() { clock y; state A {y <= 3}, B; init A;\n"
                    "  trans A -> B { guard y >= 1; sync c!; }; }\n"
                    "process R() { clock z; state A {z <= 4}; init A; }\n"
                    "system P, Q, R;\n",
                    "<=10", "P.B", "Location R.A\n[ ", 0}),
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
        NetworkCase{"lateGuardTimeAt", lateGuard, "<=20", "P.B", "State\n( P.A )\n[ P.x=20 ", 0},
        NetworkCase{"lateGuardTimeAfter", lateGuard, "<=30", "P.B", "State\n( P.A )\n[ P.x=20 ", 0},
        // A time-lock always lies within a bound in steps: it happens in a
        // step the run takes.
        NetworkCase{"lateGuardSteps", lateGuard, "#<=5", "P.B", "State\n( P.A )\n[ P.x=20 ", 0},
        NetworkCase{"withoutEdgesTimeBefore", withoutEdges, "<=19", "n > 0", nullptr, 0},
        NetworkCase{"withoutEdgesTimeAfter", withoutEdges, "<=20", "n > 0",
                    "Location P.A\n[ x=0 ", 0},
        NetworkCase{"withoutEdgesClockBefore", withoutEdges, "x<=10", "n > 0", nullptr, 0},
        NetworkCase{"withoutEdgesClockAfter", withoutEdges, "x<=25", "n > 0",
                    "Location P.A\n[ x=0 ", 0},
        NetworkCase{"lateSenderClockBefore", lateSender, "x<=15", "P.B", nullptr, 0},
        NetworkCase{"lateSenderTimeAfter", lateSender, "<=22", "P.B",
                    "State\n( P.A Q.A )\n[ x=20 ", 0}),
    korven_test::namedBy<NetworkCase>(&NetworkCase::name));

} // namespace
