// Nothing past a run's bound changes a statistical answer: a transition
// that lies past the bound is not taken, a delay ends on the bound, and a
// run that is complete on its bound is not time-locked there. Every kind
// of statistical query, bounded in global time, on a clock or in steps.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "../../case_name.h"
#include "smc_query.h"

namespace {

using smc_testing::SmcQuery;

// n counts the steps of P, one every 2: it would leave its range only at
// time 8. t is never reset.
const char* const outOfRangeAt8 = "clock t;\nint[0,3] n;\n"
                                  "process P() { clock x; state A { x <= 2 }; init A;\n"
                                  "  trans A -> A { guard x >= 2; assign n = n + 1, x = 0; }; }\n"
                                  "system P;\n";

// Time stops at 10: P can neither leave A nor stay in it.
const char* const lockedAt10 = "clock t;\nint[0,3] n;\n"
                               "process P() { clock x; state A { x <= 10 }; init A; }\n"
                               "system P;\n";

// Two processes that move at random times beside one that fails just past
// the bound: P counts n out of its range at 8, L is time-locked at 10.
const std::string network(const char* failing)
{
    return std::string("clock t;\nint[0,3] n;\nint[0,1000] m;\n") + failing +
           "process Q(const int p) { clock y; state A { y <= p }; init A;\n"
           "  trans A -> A { guard y >= 1; assign y = 0, m = m + 1; }; }\n"
           "Q1 = Q(2); Q2 = Q(3);\n";
}
const std::string networkOutOfRange =
    network("process P() { clock x; state A { x <= 2 }; init A;\n"
            "  trans A -> A { guard x >= 2; assign n = n + 1, x = 0; }; }\n") +
    "system P, Q1, Q2;\n";
const std::string networkLocked =
    network("process L() { clock x; state A { x <= 10 }; init A; }\n") + "system Q1, L, Q2;\n";

constexpr double none = std::numeric_limits<double>::quiet_NaN();

struct BoundCase
{
    const std::string* model;
    const char* query;
    int32_t result;
    // The estimate or the mean; none when the query has neither.
    double value;
};

const std::string outOfRange = outOfRangeAt8;
const std::string locked = lockedAt10;

class RunBound : public ::testing::TestWithParam<BoundCase>
{
};

TEST_P(RunBound, NothingPastTheBoundChangesTheAnswer)
{
    const BoundCase& c = GetParam();
    SmcQuery q(c.model->c_str());
    const base::ObjectRef<smc_testing::ProbeJob> job = q.check(c.query);
    EXPECT_EQ(job->getResult(), c.result) << job->errors << q.checker->getText();
    if (!std::isnan(c.value)) {
        EXPECT_DOUBLE_EQ(q.result().estimate, c.value);
    }
    // A trajectory ends where its run did: on the bound.
    for (const auto& series : q.result().simulation.series) {
        for (const auto& run : series) {
            ASSERT_FALSE(run.empty());
            EXPECT_LE(run.back().first, 10.0);
        }
    }
}

constexpr int32_t holds = JobResult::HOLDS;
constexpr int32_t fails = JobResult::DOES_NOT_HOLD;

INSTANTIATE_TEST_SUITE_P(
    Queries, RunBound,
    ::testing::Values(
        BoundCase{&outOfRange, "Pr[<=7]([] true)", holds, 1},
        BoundCase{&outOfRange, "Pr[<=7](<> n == 5)", holds, 0},
        BoundCase{&outOfRange, "Pr[<=7](n <= 3 U n == 5)", holds, 0},
        BoundCase{&outOfRange, "Pr[<=7](<> n == 5) >= 0.5", fails, none},
        BoundCase{&outOfRange, "Pr[<=7](<> n == 5) <= 0.5", holds, none},
        BoundCase{&outOfRange, "Pr[<=7]([] n <= 3) >= 0.5", holds, none},
        BoundCase{&outOfRange, "Pr[<=7](<> n == 5) >= Pr[<=7]([] true)", fails, none},
        BoundCase{&outOfRange, "E[<=7; 10](max: n)", holds, 3},
        BoundCase{&outOfRange, "E[<=7; 10](min: n)", holds, 0},
        BoundCase{&outOfRange, "E[<=7; 10](max: t)", holds, 7},
        BoundCase{&outOfRange, "simulate 2 [<=7] {n, t}", holds, none},
        BoundCase{&outOfRange, "simulate 2 [<=7] {n} : n == 5", fails, none},
        BoundCase{&outOfRange, "MITL ((true) U[0;6] (n == 3))", holds, 1},
        BoundCase{&outOfRange, "MITL ((false) R[0;7] (n <= 3))", holds, 1},
        // On a clock, here one that runs with the global time.
        BoundCase{&outOfRange, "Pr[t<=7]([] true)", holds, 1},
        BoundCase{&outOfRange, "Pr[t<=7](<> n == 5) >= 0.5", fails, none},
        BoundCase{&outOfRange, "Pr[t<=7](<> n == 3) >= Pr[<=7](<> n == 5)", holds, none},
        BoundCase{&outOfRange, "E[t<=7; 10](min: n)", holds, 0},
        BoundCase{&outOfRange, "simulate 2 [t<=7] {n}", holds, none},
        // In steps: the fourth step is past the bound of three.
        BoundCase{&outOfRange, "Pr[#<=3]([] true)", holds, 1},
        BoundCase{&outOfRange, "E[#<=3; 10](max: n)", holds, 3},
        BoundCase{&outOfRange, "simulate 2 [#<=3] {n}", holds, none},
        // Complete on the bound, where time stops.
        BoundCase{&locked, "Pr[<=10]([] P.x <= 10)", holds, 1},
        BoundCase{&locked, "Pr[<=10](<> P.x > 10)", holds, 0},
        BoundCase{&locked, "Pr[<=10](<> t >= 10) >= 0.5", holds, none},
        BoundCase{&locked, "Pr[<=10]([] P.x <= 10) >= Pr[<=10](<> P.x > 10)", holds, none},
        BoundCase{&locked, "E[<=10; 10](max: P.x)", holds, 10},
        BoundCase{&locked, "E[<=10; 10](min: P.x)", holds, 0},
        BoundCase{&locked, "simulate 1 [<=10] {P.x}", holds, none},
        BoundCase{&locked, "Pr[t<=10]([] P.x <= 10)", holds, 1},
        BoundCase{&locked, "E[t<=10; 10](max: t)", holds, 10},
        BoundCase{&locked, "MITL ((true) U[0;10] (P.x >= 10))", holds, 1},
        // A network of three, bounded just before the fault.
        BoundCase{&networkOutOfRange, "Pr[<=7]([] n <= 3)", holds, 1},
        BoundCase{&networkOutOfRange, "Pr[<=7](<> m >= 100)", holds, 0},
        BoundCase{&networkOutOfRange, "Pr[<=7](<> n == 3) >= 0.5", holds, none},
        BoundCase{&networkOutOfRange, "Pr[<=7](<> n == 3) >= Pr[<=7](<> m >= 100)", holds, none},
        BoundCase{&networkLocked, "Pr[<=10]([] L.x <= 10) >= Pr[<=10](<> m >= 100)", holds, none},
        BoundCase{&networkOutOfRange, "E[<=7; 20](min: n)", holds, 0},
        BoundCase{&networkOutOfRange, "E[<=7; 20](max: n)", holds, 3},
        BoundCase{&networkOutOfRange, "simulate 5 [<=7] {n, m}", holds, none},
        BoundCase{&networkOutOfRange, "MITL ((true) U[0;6] (n == 3))", holds, 1},
        BoundCase{&networkOutOfRange, "MITL ((false) R[0;7] (n <= 3))", holds, 1},
        BoundCase{&networkLocked, "Pr[<=10]([] L.x <= 10)", holds, 1},
        BoundCase{&networkLocked, "Pr[<=10](<> t >= 10) >= 0.5", holds, none},
        BoundCase{&networkLocked, "E[<=10; 20](max: L.x)", holds, 10},
        BoundCase{&networkLocked, "E[<=10; 20](min: t)", holds, 0},
        BoundCase{&networkLocked, "simulate 5 [<=10] {m}", holds, none},
        BoundCase{&networkLocked, "MITL ((false) R[0;10] (L.x <= 10))", holds, 1}),
    [](const ::testing::TestParamInfo<BoundCase>& info) {
        return korven_test::caseName(info.index, info.param.query);
    });

// Before the bound a fault of the model is still one: the answer is the
// report, on every kind of query.
TEST(RunBound, AFaultWithinTheBoundIsReported)
{
    const struct
    {
        const std::string* model;
        const char* query;
    } rows[] = {
        {&outOfRange, "Pr[<=8]([] true)"},
        {&outOfRange, "E[<=8; 10](max: n)"},
        {&outOfRange, "simulate 1 [<=8] {n}"},
        {&outOfRange, "Pr[#<=4]([] true)"},
        {&outOfRange, "MITL ((true) U[0;8] (n == 5))"},
        {&locked, "Pr[<=11]([] P.x <= 10)"},
        {&locked, "E[<=11; 10](max: P.x)"},
        {&networkLocked, "simulate 5 [<=11] {m}"},
    };
    for (const auto& row : rows) {
        SmcQuery q(row.model->c_str());
        const base::ObjectRef<smc_testing::ProbeJob> job = q.check(row.query);
        EXPECT_EQ(job->getResult(), JobResult::ERROR) << row.query;
    }
}

} // namespace
