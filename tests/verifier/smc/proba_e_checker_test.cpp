// Expected maxima and minima, run as a query is run: the model checker's
// check hands them to buildProbaExpectationSearch.
#include "verifier/smc/proba_e_checker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "../../case_name.h"
#include "smc_query.h"
#include "verifier/smc/statistical_search.h"

namespace {

using smc_testing::SmcQuery;
using smc_testing::ticks;

// Each step waits between 0 and 2; y is never reset.
const char* const drifting = "clock x, y;\nint[0,100] n;\n"
                             "process P() { state A { x <= 2 }; init A;\n"
                             "  trans A -> A { assign n = n + 1, x = 0; }; }\n"
                             "system P;\n";

struct ExtremeCase
{
    const char* query;
    const char* text;
    double value;
    const char* label;
};

class ExtremeValue : public ::testing::TestWithParam<ExtremeCase>
{
};

// On Ticks n is the time at every step start, so every run gives the same
// sample: the mean is that sample and the histogram one bucket of all runs.
TEST_P(ExtremeValue, FoldsTheStatesARunGoesOnFrom)
{
    const ExtremeCase& c = GetParam();
    SmcQuery q(ticks);
    const base::ObjectRef<smc_testing::ProbeJob> job = q.check(c.query);
    EXPECT_EQ(job->getResult(), JobResult::HOLDS);
    EXPECT_EQ(q.checker->getText(), c.text);
    EXPECT_DOUBLE_EQ(q.result().estimate, c.value);
    const PlotHistogram& h = q.result().histogram;
    EXPECT_EQ(h.label, c.label);
    EXPECT_EQ(h.remaining, 0u);
    EXPECT_EQ(h.runs, uint32_t(job->runCount));
    EXPECT_EQ(h.minimum, c.value);
    EXPECT_EQ(h.maximum, c.value);
}

INSTANTIATE_TEST_SUITE_P(
    Ticks, ExtremeValue,
    ::testing::Values(
        // The state at time 11 lies beyond the bound.
        ExtremeCase{"E[<=10; 5](max: n)", "(5 runs) E(max) = 10\n", 10, "max: n"},
        ExtremeCase{"E[<=10; 5](min: n)", "(5 runs) E(min) = 0\n", 0, "min: n"},
        // The state reached by the third step is the run's last.
        ExtremeCase{"E[#<=3; 4](max: n)", "(4 runs) E(max) = 3\n", 3, "max: n"},
        // No step: the initial value.
        ExtremeCase{"E[#<=0; 3](max: n + 7)", "(3 runs) E(max) = 7\n", 7, "max: n + 7"},
        // x is 0 at every step start but 1 where every delay ends.
        ExtremeCase{"E[<=10; 2](max: x)", "(2 runs) E(max) = 1\n", 1, "max: x"},
        ExtremeCase{"E[<=10; 2](min: x)", "(2 runs) E(min) = 0\n", 0, "min: x"}),
    korven_test::namedBy(&ExtremeCase::query));

// A growing integer keeps the value of the last step start within the
// bound, where a clock that grows with it reaches the bound itself.
TEST(ExpectedValue, AGrowingValueIsTakenAtTheLastStepStartWithinTheBound)
{
    SmcQuery q(drifting);
    const base::ObjectRef<smc_testing::ProbeJob> steps = q.check("E[<=10; 40](max: n)");
    ASSERT_EQ(steps->getResult(), JobResult::HOLDS);
    // A step waits at most 2: at least 5 steps start within 10.
    EXPECT_GE(q.result().histogram.minimum, 5.0);
    EXPECT_FALSE(q.result().histogram.realValued);

    const base::ObjectRef<smc_testing::ProbeJob> time = q.check("E[<=10; 40](max: y)");
    ASSERT_EQ(time->getResult(), JobResult::HOLDS);
    const PlotHistogram& h = q.result().histogram;
    EXPECT_EQ(h.minimum, 10.0);
    EXPECT_EQ(h.maximum, 10.0);
    EXPECT_DOUBLE_EQ(q.result().estimate, 10.0);
}

// x runs up to 5 and is reset there; t is never reset; a ticker of period
// p beside a process that moves at random, three of them in a network.
const char* const resetAtFive = "clock x, t;\nint n = 3;\n"
                                "process P() { state A { x <= 5 }; init A;\n"
                                "  trans A -> A { guard x >= 5; assign x = 0; }; }\n"
                                "system P;\n";
const char* const tickers = "clock t;\nint n = 3;\n"
                            "process K(const int p) { clock k; state A { k <= p }; init A;\n"
                            "  trans A -> A { guard k >= p; assign k = 0, n = 3 - n; }; }\n"
                            "process R() { state A [2]; init A; trans A -> A {}; }\n"
                            "K1 = K(2); K2 = K(3); K3 = K(5);\n"
                            "system K1, K2, K3, R;\n";

// The largest value of a clock, or of a clock plus an integer, lies where a
// delay ends or where the run reaches its bound, never where a step
// starts; each row's answer is exact on every run.
TEST(ExpectedValue, AClockValueCountsWhereItsDelayEndsAndAtTheBound)
{
    const struct
    {
        const char* model;
        const char* query;
        double value;
    } rows[] = {
        {resetAtFive, "E[<=20; 100](max: x)", 5},
        {resetAtFive, "E[<=12; 100](max: t)", 12},
        {resetAtFive, "E[<=3; 100](max: x)", 3},
        {resetAtFive, "E[<=10; 200](max: t + n)", 13},
        {resetAtFive, "E[<=10; 200](max: t + 0)", 10},
        {resetAtFive, "E[<=10; 200](max: x - 20)", -15},
        // The minimum is taken where steps start, as before.
        {resetAtFive, "E[<=10; 200](min: t - 20)", -20},
        {resetAtFive, "E[<=10; 200](min: x + n)", 3},
        {resetAtFive, "E[<=12; 100](max: n)", 3},
        {tickers, "E[<=20; 100](max: K3.k)", 5},
        {tickers, "E[<=4; 100](max: K3.k)", 4},
        {tickers, "E[<=20; 100](max: K1.k + 1)", 3},
        {tickers, "E[<=20; 100](min: K2.k)", 0},
        {tickers, "E[<=7; 100](max: t)", 7},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.query);
        SmcQuery q(r.model);
        const base::ObjectRef<smc_testing::ProbeJob> job = q.check(r.query);
        ASSERT_EQ(job->getResult(), JobResult::HOLDS) << q.checker->getText();
        EXPECT_EQ(q.result().histogram.minimum, r.value);
        EXPECT_EQ(q.result().histogram.maximum, r.value);
        EXPECT_DOUBLE_EQ(q.result().estimate, r.value);
    }
}

// P moves once, at a time drawn in [0, 10], and sets n; neither t nor P.x
// is ever reset.
const char* const movesOnce = "clock t;\nint[0,1] n;\n"
                              "process P() { clock x; state A { x <= 10 }, B; init A;\n"
                              "  trans A -> B { assign n = 1; }; }\n"
                              "system P;\n";

// Any value over clocks and integers, choices between clocks included, has
// its exact extreme on every run: it moves in one direction along a delay,
// so its extremes lie where steps start, where delays end or at the bound.
TEST(ExpectedValue, AnyValueOverClocksHasItsExtremeOnEveryRun)
{
    const struct
    {
        const char* model;
        const char* query;
        double value;
    } rows[] = {
        // A choice between clocks names a clock, whose value is read.
        {movesOnce, "E[<=10; 20](max: (true ? P.x : P.x))", 10},
        {movesOnce, "E[<=10; 20](max: (n == 0 ? P.x : P.x) + 1)", 11},
        {movesOnce, "E[<=10; 20](max: (n == 0 ? P.x : t))", 10},
        {movesOnce, "E[<=10; 20](min: (n == 0 ? P.x : t))", 0},
        {movesOnce, "E[<=10; 20](max: (n == 0 ? P.x + 1 : t + 2))", 12},
        {movesOnce, "E[<=10; 20](max: n == 0 ? P.x : t + 2)", 12},
        // A clock or an integer: a number in a query.
        {movesOnce, "E[<=10; 20](max: n == 0 ? P.x : 20)", 20},
        {movesOnce, "E[<=10; 20](min: n == 0 ? -P.x : -t)", -10},
        {movesOnce, "E[<=10; 20](max: t - P.x)", 0},
        {movesOnce, "E[<=10; 20](max: P.x + t)", 20},
        {movesOnce, "E[<=10; 20](max: 2 * t)", 20},
        {movesOnce, "E[<=10; 20](max: t * 2.5)", 25},
        {movesOnce, "E[<=10; 20](min: -t)", -10},
        {movesOnce, "E[<=10; 20](max: -t)", 0},
        // Three tickers beside a process that moves at random: K1.k runs
        // up to 2, K2.k up to 3.
        {tickers, "E[<=5; 100](max: K2.k - K1.k)", 2},
        {tickers, "E[<=5; 100](min: K2.k - K1.k)", -1},
        {tickers, "E[<=7; 100](max: t - K1.k)", 6},
        {tickers, "E[<=7; 100](max: -(K1.k - t))", 6},
        {tickers, "E[<=5; 100](max: t - K1.k + K2.k)", 6},
        // 2t - 3k falls along every delay and jumps up at each reset.
        {tickers, "E[<=7; 100](max: 2 * t - 3 * K1.k)", 12},
        {tickers, "E[<=7; 100](min: 2 * t - 3 * K1.k)", -2},
        {tickers, "E[<=7; 100](min: (K1.k - K2.k) * n)", -3},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.query);
        SmcQuery q(r.model);
        const base::ObjectRef<smc_testing::ProbeJob> job = q.check(r.query);
        ASSERT_EQ(job->getResult(), JobResult::HOLDS) << q.checker->getText();
        // Clocks advanced delay by delay differ from whole numbers by
        // rounding.
        EXPECT_NEAR(q.result().histogram.minimum, r.value, 1e-9);
        EXPECT_NEAR(q.result().histogram.maximum, r.value, 1e-9);
        EXPECT_NEAR(q.result().estimate, r.value, 1e-9);
        EXPECT_TRUE(q.result().histogram.realValued);
    }
}

TEST(ExpectedValue, OnlyAnIntegerExpressionGetsWholeBucketWidths)
{
    struct Row
    {
        const char* query;
        bool realValued;
    };
    for (const Row r : {Row{"E[<=20; 40](max: n)", false}, Row{"E[<=20; 40](max: y)", true}}) {
        SmcQuery q(drifting);
        const base::ObjectRef<smc_testing::ProbeJob> job = q.check(r.query);
        ASSERT_EQ(job->getResult(), JobResult::HOLDS) << r.query;
        const PlotHistogram& h = q.result().histogram;
        EXPECT_EQ(h.realValued, r.realValued) << r.query;
        if (!r.realValued && h.maximum > h.minimum) {
            EXPECT_EQ(h.width, std::round(h.width)) << r.query;
        }
    }
    SmcQuery q(drifting);
    const base::ObjectRef<smc_testing::ProbeJob> clock = q.check("E[<=20; 40](max: y - n)");
    // Spread in ceil(sqrt(40)) = 7 buckets.
    EXPECT_NE(q.result().histogram.width, std::round(q.result().histogram.width));
}

TEST(ExpectedValue, AFaultOfTheModelLeavesNoValue)
{
    SmcQuery q("clock x;\nint[0,100] n;\nprocess P() { state A { x <= 5 }; init A; }\nsystem P;\n");
    const base::ObjectRef<smc_testing::ProbeJob> job = q.check("E[<=10; 5](max: n)");
    EXPECT_EQ(job->getResult(), JobResult::ERROR);
    EXPECT_EQ(q.checker->getText().find("E(max)"), std::string::npos);
    EXPECT_EQ(q.checker->getText().find("runs"), std::string::npos);
    EXPECT_FALSE(q.checker->getText().empty());
    EXPECT_EQ(q.result().estimate, -1);
    EXPECT_TRUE(q.result().histogram.counts.empty());
}

// What the builder cannot send: no run asked for, or a stop before the
// first run. Either way nothing is estimated, yet the check holds.
TEST(ExpectedValue, NoRunGivesNoValue)
{
    struct Row
    {
        int32_t runs;
        bool stop;
    };
    for (const Row r : {Row{0, false}, Row{-3, false}, Row{5, true}}) {
        SmcQuery q(ticks);
        const base::ObjectRef<smc_testing::ProbeJob> job = q.prepare("E[<=10; 5](max: n)");
        const ExpressionRef expression = job->getExpression(0);
        if (r.stop)
            q.checker->stop();
        const ModelChecker::SearchResult found = runStatisticalSearch(
            *q.checker,
            std::make_unique<ProbaEChecker>(q.checker->getSearchContext(), expression.get(),
                                            r.runs),
            true);
        EXPECT_TRUE(found.outcome) << r.runs;
        EXPECT_EQ(q.checker->getText(), "(0 runs) ") << r.runs;
        EXPECT_EQ(q.result().estimate, -1) << r.runs;
        EXPECT_TRUE(q.result().histogram.counts.empty()) << r.runs;
    }
}

} // namespace
