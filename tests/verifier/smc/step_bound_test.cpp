// A run bounded by k steps ends in the state its k-th step reaches, and
// every kind of statistical query judges that state as it judges the states
// before it.
#include <gtest/gtest.h>

#include <string>

#include "smc_query.h"

namespace {

using smc_testing::SmcQuery;

// `count` processes, each of which adds 1 to n in its one step, taken at a
// time in [4, 10): after k steps n is k, whatever the order.
std::string counters(int count)
{
    std::string model = "int[0,100] n;\n";
    std::string system = "system ";
    for (int i = 1; i <= count; ++i) {
        const std::string name = "P" + std::to_string(i);
        model += "process " + name +
                 "() { clock x; state A {x <= 10}, B; init A;\n"
                 "  trans A -> B { guard x >= 4; assign n = n + 1; }; }\n";
        system += (i > 1 ? ", " : "") + name;
    }
    return model + system + ";\n";
}

struct StepBoundCase
{
    int processes;
    const char* query;
    int32_t result;
    // The estimate or the expected value; negative when there is none.
    double value;
    // The last point of every trajectory: (steps, n); negative steps when
    // the query draws none.
    double lastStep;
    double lastValue;
};

TEST(StepBound, IncludesTheStateTheLastStepReaches)
{
    const int32_t holds = JobResult::HOLDS;
    const int32_t fails = JobResult::DOES_NOT_HOLD;
    const StepBoundCase cases[] = {
        {1, "E[#<=1; 100](max: n)", holds, 1, -1, 0},
        {1, "E[#<=1; 100](min: n)", holds, 0, -1, 0},
        {1, "E[#<=0; 100](max: n)", holds, 0, -1, 0},
        {1, "Pr[#<=1](<> n == 1)", holds, 1, -1, 0},
        {1, "Pr[#<=0](<> n == 1)", holds, 0, -1, 0},
        {1, "Pr[#<=1]([] n == 0)", holds, 0, -1, 0},
        {1, "simulate 5 [#<=1] {n}", holds, -1, 1, 1},
        {3, "E[#<=3; 50](max: n)", holds, 3, -1, 0},
        {3, "E[#<=2; 50](max: n)", holds, 2, -1, 0},
        {3, "E[#<=3; 50](min: n)", holds, 0, -1, 0},
        {3, "E[#<=3; 50](min: 3 - n)", holds, 0, -1, 0},
        {3, "Pr[#<=3](<> n == 3)", holds, 1, -1, 0},
        {3, "Pr[#<=2](<> n == 3)", holds, 0, -1, 0},
        {3, "Pr[#<=3]([] n < 3)", holds, 0, -1, 0},
        {3, "Pr[#<=3](<> n == 3) >= 0.5", holds, -1, -1, 0},
        {3, "Pr[#<=2](<> n == 3) >= 0.5", fails, -1, -1, 0},
        // No run reaches n == 3 by time 3; every run does in 3 steps.
        {3, "Pr[<=3](<> n == 3) >= Pr[#<=3](<> n == 3)", fails, -1, -1, 0},
        {3, "Pr[#<=3](<> n == 3) >= Pr[#<=2](<> n == 3)", holds, -1, -1, 0},
        // The next of the next of the next state: the one the third step
        // reaches.
        {3, "MITL (X (X (X (n == 3))))", holds, 1, -1, 0},
        {3, "simulate 5 [#<=3] {n}", holds, -1, 3, 3},
        {5, "E[#<=4; 20](max: n)", holds, 4, -1, 0},
        {5, "simulate 4 [#<=4] {n}", holds, -1, 4, 4},
    };
    for (const StepBoundCase& c : cases) {
        SmcQuery q(counters(c.processes).c_str());
        const base::ObjectRef<smc_testing::ProbeJob> job = q.check(c.query);
        EXPECT_EQ(job->getResult(), c.result) << c.query << "\n" << q.checker->getText();
        if (c.value >= 0) {
            EXPECT_DOUBLE_EQ(q.result().estimate, c.value) << c.query;
        }
        if (c.lastStep >= 0) {
            const StatisticalResult::Simulation& record = q.result().simulation;
            ASSERT_EQ(record.series.size(), 1u) << c.query;
            ASSERT_EQ(record.series[0].size(), size_t(job->simulation.runs)) << c.query;
            for (const StatisticalResult::Run& run : record.series[0]) {
                ASSERT_FALSE(run.empty()) << c.query;
                EXPECT_EQ(run.back(), StatisticalResult::Point(c.lastStep, c.lastValue)) << c.query;
            }
        }
    }
}

// Time passes in a run bounded in steps only in the delays before its
// moves: a run that nobody moves on any more ends at its last move. Every
// query kind reads it so; bounded in time, a run lasts to its bound.
TEST(StepBound, NoTimePassesAfterTheLastMove)
{
    // Nothing ever moves.
    const std::string idle = "clock t;\nint[0,1] n;\nprocess P() { state A; init A; }\nsystem P;\n";
    // P moves once, at a time drawn in [0, 50), and then never again; Q
    // waits for a broadcast nobody sends.
    const std::string once =
        "clock t;\nint[0,1] n, m;\nbroadcast chan go;\n"
        "process P() { clock x; state A {x <= 50}, B; init A;\n"
        "  trans A -> B { assign n = 1; }, B -> A { guard x <= 0; }; }\n"
        "process Q() { state A; init A; trans A -> A { sync go?; assign m = 1; }; }\n"
        "system P, Q;\n";
    const int32_t holds = JobResult::HOLDS;
    const int32_t fails = JobResult::DOES_NOT_HOLD;
    const struct
    {
        const std::string& model;
        const char* query;
        int32_t result;
        // The estimate or the expected value; negative when there is none.
        double value;
    } cases[] = {
        {idle, "Pr[#<=1](<> t > 50)", holds, 0},
        {idle, "Pr[#<=1]([] t < 50)", holds, 1},
        {idle, "E[#<=1; 10](max: t)", holds, 0},
        {idle, "Pr[#<=1](<> t > 50) >= 0.5", fails, -1},
        {idle, "Pr[#<=1]([] t < 50) >= Pr[#<=1](<> t > 50)", holds, -1},
        {idle, "Pr[#<=1](t < 50 U t > 50)", holds, 0},
        {idle, "simulate 5 [#<=1] {t} : t > 50", fails, -1},
        // Time passes in small steps where a real function is drawn; a
        // run that nobody moves on ends all the same, where it never did.
        {idle, "simulate 2 [#<=1] {sqrt(t)}", holds, -1},
        // Bounded in time, the run lasts to its bound.
        {idle, "Pr[<=100](<> t > 50)", holds, 1},
        {idle, "Pr[<=100]([] t < 50)", holds, 0},
        {idle, "E[<=100; 10](max: t)", holds, 100},
        {once, "Pr[#<=3](<> n == 1)", holds, 1},
        {once, "Pr[#<=3](<> t > 1000)", holds, 0},
        {once, "Pr[#<=3](<> t >= 50)", holds, 0},
        {once, "Pr[#<=3]([] t < 50)", holds, 1},
        {once, "Pr[#<=3](<> t >= 50) >= Pr[#<=3](<> n == 1)", fails, -1},
    };
    for (const auto& c : cases) {
        SmcQuery q(c.model.c_str());
        const base::ObjectRef<smc_testing::ProbeJob> job = q.check(c.query);
        EXPECT_EQ(job->getResult(), c.result) << c.query << "\n" << q.checker->getText();
        if (c.value >= 0) {
            EXPECT_DOUBLE_EQ(q.result().estimate, c.value) << c.query;
        }
    }
    // The largest t of a run is when P moved, below 50, as no run reaches
    // t >= 50 above.
    SmcQuery q(once.c_str());
    q.check("E[#<=3; 100](max: t)");
    EXPECT_GT(q.result().estimate, 0);
    EXPECT_LT(q.result().estimate, 50);
}

} // namespace
