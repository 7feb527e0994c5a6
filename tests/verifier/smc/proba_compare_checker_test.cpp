// Comparisons of two probabilities, run as a query is run: the model
// checker's check hands them to buildProbaCompareSearch.
#include "verifier/smc/proba_compare_checker.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../../case_name.h"
#include "base/exceptions.h"
#include "smc_query.h"
#include "verifier/smc/statistical_search.h"
#include "verifier/system/system.h"

namespace {

using smc_testing::SmcQuery;
using smc_testing::ticks;

const char* const greater = "(60 runs) Odds ratio of Pr(..) to Pr(..) >= 1.1 with confidence 0.95.\n";
const char* const less = "(60 runs) Odds ratio of Pr(..) to Pr(..) <= 0.9 with confidence 0.95.\n";

// A run of n copies of v.
std::vector<double> repeat(size_t n, double v)
{
    return std::vector<double>(n, v);
}

std::vector<double> join(std::vector<double> a, const std::vector<double>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct CompareCase
{
    const char* name;
    const char* model;
    const char* query;
    bool overTime;
    // As a client writes it.
    const char* bucketWidth;
    int32_t result;
    const char* text;
    // The value of the last bucket, and the curve: empty for one bucket.
    double value;
    std::vector<double> curve;
    const char* label;
    double step;
};

class Comparison : public ::testing::TestWithParam<CompareCase>
{
};

// Outcomes that do not vary from run to run fix the pairs each bucket
// needs: 291 agreeing pairs, or 30 disagreeing ones all one way.
TEST_P(Comparison, DecidesEveryPrefixOfTheBound)
{
    const CompareCase& c = GetParam();
    Options options = smc_testing::statisticalOptions();
    options.smcparametric = c.overTime;
    options.bucketWidth = base::Decimal::parse(c.bucketWidth).value();
    SmcQuery q(c.model, options);
    const base::ObjectRef<smc_testing::ProbeJob> job = q.check(c.query);
    EXPECT_EQ(job->getResult(), c.result);
    EXPECT_EQ(q.checker->getText(), c.text);
    EXPECT_EQ(q.result().estimate, c.value);
    EXPECT_EQ(q.result().comparison.values, c.curve);
    if (!c.curve.empty()) {
        EXPECT_EQ(q.result().comparison.label, c.label);
        EXPECT_EQ(q.result().comparison.first, 0);
        EXPECT_DOUBLE_EQ(q.result().comparison.step, c.step);
    }
    EXPECT_EQ(q.checker->getCompiledSystem()->findVariable("#time"), nullptr);
}

// Each step waits 2: n counts the steps, and is half the time.
const char* const slowTicks = "clock x;\nint[0,100] n;\n"
                              "process P() { state A { x <= 2 }; init A;\n"
                              "  trans A -> A { guard x >= 2; assign n = n + 1, x = 0; }; }\n"
                              "system P;\n";

// z is reset at every step, y never.
const char* const twoClocks = "clock x, y, z;\nint[0,100] n;\n"
                              "process P() { state A { x <= 1 }; init A;\n"
                              "  trans A -> A { guard x >= 1; assign n = n + 1, x = 0, z = 0; }; }\n"
                              "system P;\n";

// n becomes 1 at 40, then nothing can happen: the run is stuck.
const char* const stuckAt40 = "clock x;\nint[0,100] n;\n"
                              "process P() { state A { x <= 40 }, B; init A;\n"
                              "  trans A -> B { guard x >= 40; assign n = 1; }; }\n"
                              "system P;\n";

const char* const alike =
    "(582 runs) Pr(..) and Pr(..) are indistinguishable with confidence 0.95.\n";

// Three processes move once each, at 20, 30 and 60, and then have nothing
// left to do while time passes: every run is over after its third step.
const std::string onceTemplate =
    "clock t;\nint[0,3] done;\n"
    "process Once(const int at) { clock x; state A { x <= at }, B; init A;\n"
    "  trans A -> B { guard x >= at; assign done = done + 1; }; }\n";
const std::string movesOnceText = onceTemplate + "P = Once(20); Q = Once(30); R = Once(60);\n"
                                                 "system P, Q, R;\n";
const char* const movesOnce = movesOnceText.c_str();

// x reaches 5 in the middle of the delay before the step to B, which comes
// at 15 at the earliest: only the delay can tell when x >= 5 starts to hold.
const char* const lateStep = "clock x;\n"
                             "process P() { state A { x <= 20 }, B; init A;\n"
                             "  trans A -> B { guard x >= 15; }; }\n"
                             "system P;\n";

INSTANTIATE_TEST_SUITE_P(
    Pairs, Comparison,
    ::testing::Values(
        CompareCase{"oneBucket", ticks, "Pr[<=10](<> n >= 5) >= Pr[<=10](<> n >= 20)", false, "0",
                    JobResult::HOLDS, greater, 1, {}, "", 0},
        CompareCase{"swapped", ticks, "Pr[<=10](<> n >= 20) >= Pr[<=10](<> n >= 5)", false, "0",
                    JobResult::DOES_NOT_HOLD, less, 0, {}, "", 0},
        CompareCase{"same", ticks, "Pr[<=10](<> n >= 5) >= Pr[<=10](<> n >= 5)", false, "0",
                    JobResult::HOLDS, alike, 0.5, {}, "", 0},
        // Below 5 neither side holds yet.
        CompareCase{"overTime", ticks, "Pr[<=10](<> n >= 5) >= Pr[<=10](<> n >= 20)", true, "0",
                    JobResult::HOLDS,
                    "(582 runs) Odds ratio of Pr(..) to Pr(..) >= 1.1 with confidence 0.95.\n", 1,
                    join(repeat(99, 0.5), repeat(101, 1)), "time", 0.05},
        // Never violated: the first side holds over the whole bound.
        CompareCase{"always", ticks, "Pr[<=10]([] n <= 20) >= Pr[<=10]([] n <= 3)", true, "0",
                    JobResult::HOLDS, greater, 1, repeat(200, 1), "time", 0.05},
        CompareCase{"unlikeBounds", ticks, "Pr[<=10](<> n >= 5) >= Pr[<=20](<> n >= 30)", true, "0",
                    JobResult::HOLDS, greater, 1, {}, "", 0},
        CompareCase{"stepsAndTime", ticks, "Pr[<=10](<> n >= 5) >= Pr[#<=10](<> n >= 20)", true,
                    "0", JobResult::HOLDS, greater, 1, {}, "", 0},
        // Prefixes of a step bound are judged by the steps a run took,
        // not by its duration, which is twice as long.
        CompareCase{"steps", slowTicks, "Pr[#<=10](<> n >= 5) >= Pr[#<=10](<> n >= 20)", true, "0",
                    JobResult::HOLDS,
                    "(582 runs) Odds ratio of Pr(..) to Pr(..) >= 1.1 with confidence 0.95.\n", 1,
                    join(repeat(99, 0.5), repeat(101, 1)), "steps", 0.05},
        // The first side is measured on z, which never reaches its bound,
        // the second on y.
        CompareCase{"clocks", twoClocks, "Pr[z<=10](<> n >= 20) >= Pr[y<=10](<> n >= 20)", false,
                    "0", JobResult::HOLDS, greater, 1, {}, "", 0},
        CompareCase{"clocksSwapped", twoClocks, "Pr[y<=10](<> n >= 20) >= Pr[z<=10](<> n >= 20)",
                    false, "0", JobResult::DOES_NOT_HOLD, less, 0, {}, "", 0},
        // T = 10, 20, ..., 110: a run with nothing left to do after 40
        // never violated the formula, up to its bound and so in every
        // bucket, the last of which is judged at the bound.
        CompareCase{"stuck", stuckAt40, "Pr[<=100]([] n <= 5) >= Pr[<=100](<> n >= 50)", true,
                    "10", JobResult::HOLDS, greater, 1, repeat(11, 1), "time", 10},
        // Runs that have nothing left to do after 60 hold their always
        // side up to the bound, as a single estimate judges them.
        CompareCase{"idleAlways", movesOnce,
                    "Pr[<=100]([] true) >= Pr[<=100](<> done == 3 && t < 10)", true, "0",
                    JobResult::HOLDS, greater, 1, repeat(200, 1), "time", 0.5},
        CompareCase{"idleAlwaysSwapped", movesOnce,
                    "Pr[<=100](<> done == 3 && t < 10) >= Pr[<=100]([] true)", true, "0",
                    JobResult::DOES_NOT_HOLD, less, 0, repeat(200, 0), "time", 0.5},
        // The first side is violated at 50, the second never.
        CompareCase{"idleBothAlways", movesOnce,
                    "Pr[<=100]([] done <= 1 || t < 50) >= Pr[<=100]([] done <= 3)", true, "0",
                    JobResult::DOES_NOT_HOLD, less, 0, repeat(200, 0), "time", 0.5},
        CompareCase{"idleOneBucket", movesOnce,
                    "Pr[<=100]([] true) >= Pr[<=100](<> done == 3 && t < 10)", false, "0",
                    JobResult::HOLDS, greater, 1, {}, "", 0},
        // Three steps, and nothing left for the other two.
        CompareCase{"idleSteps", movesOnce,
                    "Pr[#<=5]([] true) >= Pr[#<=5](<> done == 3 && t < 10)", true, "0",
                    JobResult::HOLDS, greater, 1, repeat(200, 1), "steps", 0.025},
        CompareCase{"idleStepsSwapped", movesOnce,
                    "Pr[#<=5](<> done == 3 && t < 10) >= Pr[#<=5]([] true)", true, "0",
                    JobResult::DOES_NOT_HOLD, less, 0, repeat(200, 0), "steps", 0.025},
        // T = 30, 60, 90, 120: a run that ticks up to its bound holds its
        // always side in the last bucket too, which reaches past the bound.
        CompareCase{"alwaysPastTheBound", ticks,
                    "Pr[<=100]([] n <= 1000) >= Pr[<=100](<> n >= 1000)", true, "30",
                    JobResult::HOLDS, greater, 1, repeat(4, 1), "time", 30},
        CompareCase{"clockInADelay", lateStep, "Pr[<=9](<> x >= 5) >= Pr[<=9](<> P.B)", false, "0",
                    JobResult::HOLDS, greater, 1, {}, "", 0},
        CompareCase{"clockInADelaySwapped", lateStep, "Pr[<=9](<> P.B) >= Pr[<=9](<> x >= 5)",
                    false, "0", JobResult::DOES_NOT_HOLD, less, 0, {}, "", 0},
        CompareCase{"clockInADelayAlways", lateStep, "Pr[<=9]([] x < 5) >= Pr[<=9]([] P.A)", false,
                    "0", JobResult::DOES_NOT_HOLD, less, 0, {}, "", 0},
        // Up to 5 neither side holds; from 5 on the first does, at the
        // very time x reaches it.
        CompareCase{"clockInADelayOverTime", lateStep, "Pr[<=10](<> x >= 5) >= Pr[<=10](<> P.B)",
                    true, "0", JobResult::HOLDS,
                    "(582 runs) Odds ratio of Pr(..) to Pr(..) >= 1.1 with confidence 0.95.\n", 1,
                    join(repeat(99, 0.5), repeat(101, 1)), "time", 0.05}),
    korven_test::namedBy(&CompareCase::name));

struct RefusedCase
{
    const char* name;
    Options options;
    const char* message;
};

Options with(void (*change)(Options&))
{
    Options o = smc_testing::statisticalOptions();
    change(o);
    return o;
}

class RefusedComparison : public ::testing::TestWithParam<RefusedCase>
{
};

TEST_P(RefusedComparison, LeavesTheModelCheckerReady)
{
    const RefusedCase& c = GetParam();
    SmcQuery q(ticks, c.options);
    try {
        q.check("Pr[<=100](<> n >= 5) >= Pr[<=100](<> n >= 20)");
        ADD_FAILURE() << c.name;
    } catch (const RuntimeException& e) {
        EXPECT_STREQ(e.what(), c.message);
    }
    EXPECT_EQ(q.checker->getCompiledSystem()->findVariable("#time"), nullptr);
    EXPECT_EQ(q.checker->getRunningStage(), nullptr);
    const base::ObjectRef<smc_testing::ProbeJob> next = q.check("E[<=10; 1](max: n)");
    EXPECT_EQ(next->getResult(), JobResult::HOLDS);
}

INSTANTIATE_TEST_SUITE_P(
    Options, RefusedComparison,
    ::testing::Values(
        RefusedCase{"ratios", with([](Options& o) { o.u0 = 1.1; }),
                    "u0 and u1 must respect u0 < u1"},
        RefusedCase{"deltas", with([](Options& o) {
                        o.deltaMinus = 0.5;
                        o.deltaPlus = 0.6;
                    }),
                    "Invalid theta-delta = -0.1"},
        // The parameters are judged before the buckets.
        RefusedCase{"deltasAndWidth", with([](Options& o) {
                        o.deltaPlus = 1;
                        o.bucketWidth = base::Decimal::parse("1e-9").value();
                    }),
                    "Invalid theta+delta = 0"},
        RefusedCase{"width", with([](Options& o) { o.bucketWidth = base::Decimal::parse("1e-9").value(); }),
                    "Too many comparison buckets: 100000000001"}),
    korven_test::namedBy(&RefusedCase::name));

TEST(ProbabilityComparison, AFaultOfTheModelLeavesNoVerdict)
{
    SmcQuery q("clock x;\nint[0,100] n;\nprocess P() { state A { x <= 5 }; init A; }\nsystem P;\n");
    const base::ObjectRef<smc_testing::ProbeJob> job =
        q.check("Pr[<=10](<> n >= 5) >= Pr[<=10](<> n >= 20)");
    EXPECT_EQ(job->getResult(), JobResult::ERROR);
    const std::string text = q.checker->getText();
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(text.find("Pr(..)"), std::string::npos);
    EXPECT_EQ(text.find("runs"), std::string::npos);
    EXPECT_TRUE(q.result().comparison.values.empty());
}

// Each process moves once, at a time drawn in [0, 100], and then has
// nothing left to do. [] true holds with probability 1, the eventually side
// with about 0.1, and [] n == 1 || t < 50 with 0.5.
TEST(ProbabilityComparison, RunsOutOfMovesHoldTheirAlwaysSideToTheBound)
{
    const char* const drawnOnce = "clock t;\nint[0,1] n, m, k;\n"
                                  "process P() { state A { t <= 100 }, B; init A; trans A -> B { assign n = 1; }; }\n"
                                  "process Q() { state A { t <= 100 }, B; init A; trans A -> B { assign m = 1; }; }\n"
                                  "process R() { state A { t <= 100 }, B; init A; trans A -> B { assign k = 1; }; }\n"
                                  "system P, Q, R;\n";
    const struct
    {
        const char* query;
        int32_t result;
        // 1 greater, 0.5 alike, 0 less.
        double value;
    } cases[] = {
        {"Pr[<=100]([] true) >= Pr[<=100](<> m == 1 && t < 10)", JobResult::HOLDS, 1},
        {"Pr[<=100](<> m == 1 && t < 10) >= Pr[<=100]([] true)", JobResult::DOES_NOT_HOLD, 0},
        {"Pr[<=100]([] n == 1 || t < 50) >= Pr[<=100]([] n <= 1)", JobResult::DOES_NOT_HOLD, 0},
        {"Pr[<=100]([] n <= 1) >= Pr[<=100]([] n == 1 || t < 50)", JobResult::HOLDS, 1},
        {"Pr[#<=5]([] true) >= Pr[#<=5](<> m == 1 && t < 10)", JobResult::HOLDS, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        SmcQuery q(drawnOnce);
        const base::ObjectRef<smc_testing::ProbeJob> job = q.check(c.query);
        EXPECT_EQ(job->getResult(), c.result);
        EXPECT_EQ(q.result().estimate, c.value);
    }
}

// Unlike a run with nothing left to do, a run in which time cannot pass and
// nobody moves before the bound is a fault of the model, also on an always
// side that was never violated: it does not count as lasting to the bound.
TEST(ProbabilityComparison, ATimeLockBeforeTheBoundIsNoRunThatLastsToIt)
{
    // Q is held at 40 with nothing to take; P and R still have moves left.
    const std::string lockedAt40 = onceTemplate +
                                   "process Lock() { clock x; state A { x <= 40 }; init A; }\n"
                                   "P = Once(20); Q = Lock(); R = Once(60);\n"
                                   "system P, Q, R;\n";
    const struct
    {
        const char* query;
        bool overTime;
    } cases[] = {
        {"Pr[<=100]([] true) >= Pr[<=100](<> done == 3)", true},
        {"Pr[<=100]([] true) >= Pr[<=100](<> done == 3)", false},
        {"Pr[<=100](<> done == 3) >= Pr[<=100]([] true)", true},
        {"Pr[#<=5]([] true) >= Pr[#<=5](<> done == 3)", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        Options options = smc_testing::statisticalOptions();
        options.smcparametric = c.overTime;
        SmcQuery q(lockedAt40.c_str(), options);
        const base::ObjectRef<smc_testing::ProbeJob> job = q.check(c.query);
        EXPECT_EQ(job->getResult(), JobResult::ERROR);
        EXPECT_NE(q.checker->getText().find("Q.A"), std::string::npos) << q.checker->getText();
        EXPECT_TRUE(q.result().comparison.values.empty());
    }
}

TEST(ProbabilityComparison, AStopBeforeTheFirstPairGivesFalse)
{
    SmcQuery q(ticks);
    const base::ObjectRef<smc_testing::ProbeJob> job =
        q.prepare("Pr[<=10](<> n >= 5) >= Pr[<=10](<> n >= 20)");
    const PairComparison::Parameters parameters{0.01, 0.01, 0.001, 0.001, 0.9, 1.1};
    q.checker->stop();
    const ModelChecker::SearchResult found = runStatisticalSearch(
        *q.checker,
        std::make_unique<ProbaCompareChecker>(q.checker->getSearchContext(), parameters, true),
        true);
    EXPECT_FALSE(found.outcome);
    EXPECT_EQ(q.checker->getText(), "(0 runs) ");
    EXPECT_TRUE(q.result().comparison.values.empty());
    EXPECT_EQ(q.result().estimate, -1);
}

} // namespace
