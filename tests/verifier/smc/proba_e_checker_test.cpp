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
        // x is 0 at every step start, the only states observed.
        ExtremeCase{"E[<=10; 2](max: x)", "(2 runs) E(max) = 0\n", 0, "max: x"}),
    korven_test::namedBy(&ExtremeCase::query));

TEST(ExpectedValue, AGrowingValueIsTakenAtTheLastStepStartWithinTheBound)
{
    SmcQuery q(drifting);
    const base::ObjectRef<smc_testing::ProbeJob> job = q.check("E[<=10; 40](max: y)");
    ASSERT_EQ(job->getResult(), JobResult::HOLDS);
    const PlotHistogram& h = q.result().histogram;
    // A step waits at most 2, so the last step start within 10 is after 8.
    EXPECT_LE(h.maximum, 10.0);
    EXPECT_GT(h.minimum, 8.0);
    EXPECT_LT(h.minimum, h.maximum);
    EXPECT_DOUBLE_EQ(q.result().estimate, h.sum / 40);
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
    const base::ObjectRef<smc_testing::ProbeJob> clock = q.check("E[<=20; 40](max: y)");
    // Spread over (18, 20] in ceil(sqrt(40)) = 7 buckets.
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
