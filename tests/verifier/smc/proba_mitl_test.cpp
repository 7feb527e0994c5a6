// Timed formulas checked on random runs: the estimate over the runs the
// precision calls for, the durations of the satisfying runs, and the ends
// of a check on a fault of the model.
#include "verifier/smc/proba_mitl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/exceptions.h"
#include "smc_query.h"
#include "verifier/system/exceptions.h"
#include "verifier/system/system.h"

namespace {

using smc_testing::SmcQuery;
using smc_testing::ticks;

// A process that never moves: every run is stuck in its first step.
const char* const still = "int n;\nprocess P() { state A; init A; }\nsystem P;\n";

struct MitlCase
{
    const char* name;
    const char* model;
    const char* query;
    double estimate;
    // Durations of the satisfying runs: all equal; none when no run is.
    double duration;
};

// The one duration of all the samples.
double onlyDuration(const PlotHistogram& h)
{
    EXPECT_EQ(h.minimum, h.maximum);
    return h.minimum;
}

TEST(ProbaMitl, EstimatesTheFractionOfSatisfyingRuns)
{
    const MitlCase cases[] = {
        {"decided at the step starting at 3", ticks, "MITL ((n >= 0) U[0;5] (n >= 3))", 1, 3},
        {"window closes before the goal", ticks, "MITL ((n >= 0) U[0;2] (n >= 3))", 0, -1},
        {"next step's start", ticks, "MITL (X (n == 1))", 1, 1},
        {"release broken", ticks, "MITL ((n >= 9) R[0;3] (n <= 1))", 0, -1},
        {"atom at the start", ticks, "MITL (n == 0)", 1, 0},
        {"atom failing at the start", ticks, "MITL (n == 4)", 0, -1},
        {"stuck step closes the window", still, "MITL (true U[0;5] (n == 0))", 1, 0},
        {"stuck before the next step", still, "MITL (X (n == 0))", 0, -1},
    };
    for (const MitlCase& c : cases) {
        SCOPED_TRACE(c.name);
        SmcQuery q(c.model);
        const auto job = q.check(c.query);
        EXPECT_EQ(job->getResult(), JobResult::HOLDS);
        EXPECT_DOUBLE_EQ(job->value, c.estimate);
        EXPECT_EQ(q.checker->getText().rfind("(738 runs) ", 0), 0u) << q.checker->getText();
        if (c.duration < 0) {
            EXPECT_TRUE(job->histogram.counts.empty());
        } else {
            EXPECT_EQ(job->histogram.label, "run duration in time");
            EXPECT_NEAR(onlyDuration(job->histogram), c.duration, 1e-9);
            EXPECT_EQ(job->histogram.runs, 738u);
            EXPECT_EQ(job->histogram.remaining, 0u);
        }
    }
}

TEST(ProbaMitl, AFaultOfTheModelIsTheWholeAnswer)
{
    const struct
    {
        const char* name;
        const char* model;
        const char* text;
    } cases[] = {
        {"time-lock", "clock x;\nprocess P() { state A { x <= 5 }; init A; }\nsystem P;\n",
         "is time-locked."},
        {"time stops", "process P() { state A; urgent A; init A; trans A -> A {}; }\nsystem P;\n",
         "Run exceeds 1000000 steps: probably Zeno behavior.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SmcQuery q(c.model);
        const auto job = q.check("MITL (true U[0;5] false)");
        EXPECT_EQ(job->getResult(), JobResult::ERROR);
        EXPECT_NE(q.checker->getText().find(c.text), std::string::npos) << q.checker->getText();
        EXPECT_EQ(q.checker->getText().find("runs"), std::string::npos);
        // Neither estimate nor histogram.
        EXPECT_LT(job->value, 0);
        EXPECT_TRUE(job->histogram.counts.empty());
    }
}

TEST(ProbaMitl, RefusesWhatItCannotRun)
{
    smc_testing::SmcQuery tight(ticks, [] {
        Options o = smc_testing::statisticalOptions();
        o.epsilon = 1e-6;
        return o;
    }());
    try {
        tight.check("MITL (n == 0)");
        ADD_FAILURE() << "no overflow";
    } catch (const RuntimeException& e) {
        EXPECT_STREQ(e.what(), "Overflow in the number of runs: 1.84444e+12");
    }

    // An atom that cannot be evaluated leaves the check, and the System as
    // the check found it; the query reports it as an error of the model.
    SmcQuery q(ticks);
    const auto job = q.check("MITL ((10 / (3 - n) >= 0) U[0;9] (n >= 5))");
    EXPECT_EQ(job->getResult(), JobResult::ERROR);
    ASSERT_EQ(q.model.getErrors().size(), 1u);
    EXPECT_EQ(q.model.getErrors().front().message, "Division by zero");
    // The reference clock and x, without the global time.
    EXPECT_EQ(q.checker->getCompiledSystem()->getClockCount(), 2);
}

} // namespace
