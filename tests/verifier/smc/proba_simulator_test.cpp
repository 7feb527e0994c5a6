// Simulation runs through the model checker: what the runs leave in the
// check's result, the verdict and the text, and the files written
// beside a simulation.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "verifier/checker/job.h"
#include "verifier/smc/proba_simulator.h"
#include "verifier/system/system.h"
#include "smc_query.h"

namespace {

using smc_testing::SmcQuery;
using smc_testing::ticks;
using Runs = std::vector<StatisticalResult::Run>;

// Ticks with a second clock that is never reset, to bound runs on.
const char* const ticksWithWatch = "clock x, y;\nint[0,100] n;\n"
                                   "process P() { state A { x <= 1 }; init A;\n"
                                   "  trans A -> A { guard x >= 1; assign n = n + 1, x = 0; }; }\n"
                                   "system P;\n";

// The staircase of n on Ticks up to the step that starts at `end`: a point
// at each step start and after each delay.
StatisticalResult::Run staircase(int end)
{
    StatisticalResult::Run run{{0, 0}};
    for (int t = 1; t <= end; ++t) {
        run.emplace_back(t, t - 1);
        run.emplace_back(t, t);
    }
    return run;
}

struct SimulationCase
{
    const char* model;
    const char* query;
    int32_t result;
    // The runs of each series.
    std::vector<Runs> series;
    int32_t tried;
    int32_t accepted;
    std::string text;
};

TEST(ProbaSimulator, RecordsTheRunsItKeeps)
{
    // A run ends at its bound: the step after the move at the bound lasts
    // no time, and its point repeats the last one.
    StatisticalResult::Run toBound = staircase(3);
    toBound.emplace_back(3, 3);
    StatisticalResult::Run toClockBound = staircase(2);
    toClockBound.emplace_back(2, 2);
    const std::vector<SimulationCase> cases = {
        {ticks, "simulate 2 [<=3] {n}", JobResult::HOLDS, {{toBound, toBound}}, 2, 2, ""},
        {ticks, "simulate 3 [#<=0] {n, x}", JobResult::HOLDS,
         {{{{0, 0}}, {{0, 0}}, {{0, 0}}}, {{{0, 0}}, {{0, 0}}, {{0, 0}}}}, 3, 3, ""},
        {ticks, "simulate 1 [#<=3] {n}", JobResult::HOLDS, {{{{0, 0}, {0, 0}, {3, 3}}}}, 1, 1, ""},
        // Nothing ever happens: the delay's repeat of the first point was
        // absorbed, and the run ends on it.
        {"int[0,100] n;\nprocess P() { state A; init A; }\nsystem P;\n", "simulate 1 [#<=3] {n}",
         JobResult::HOLDS, {{{{0, 0}, {0, 0}}}}, 1, 1, ""},
        {ticksWithWatch, "simulate 1 [y<=2] {n}", JobResult::HOLDS, {{toClockBound}}, 1, 1, ""},
        {ticks, "simulate 3 [<=3] {n} : n >= 100", JobResult::DOES_NOT_HOLD, {{}}, 3, 0,
         "Tried 3 runs in total and found 0 accepting runs."},
        {ticks, "simulate 10 [<=3] {n} : 2 : n >= 2", JobResult::HOLDS,
         {{staircase(2), staircase(2)}}, 2, 2, "Tried 2 runs in total and found 2 accepting runs."},
        {ticks, "simulate 2 [<=3] {n} : n >= 3", JobResult::HOLDS, {{staircase(3), staircase(3)}},
         2, 2, "Tried 2 runs in total and found 2 accepting runs."},
    };
    for (const SimulationCase& c : cases) {
        SmcQuery q(c.model);
        const base::ObjectRef<smc_testing::ProbeJob> job = q.check(c.query);
        EXPECT_EQ(job->getResult(), c.result) << c.query;
        const StatisticalResult::Simulation& record = q.result().simulation;
        ASSERT_EQ(record.series.size(), c.series.size()) << c.query;
        for (size_t i = 0; i < c.series.size(); ++i)
            EXPECT_EQ(record.series[i], c.series[i]) << c.query << " series " << i;
        EXPECT_EQ(record.tried, c.tried) << c.query;
        EXPECT_EQ(record.accepted, c.accepted) << c.query;
        EXPECT_EQ(q.checker->getText(), c.text) << c.query;
        EXPECT_EQ(q.model.getErrors().size(), 0u) << c.query;
    }
}

// Each step draws its delay in [0, 20); y is never reset.
const char* const longDelays = "clock x, y;\nint[0,100] n;\n"
                               "process P() { state A { x <= 20 }; init A;\n"
                               "  trans A -> A { assign n = (n + 1) % 3, x = 0; }; }\n"
                               "system P;\n";
// Three processes that move at random in [1, 6) and count in n; y is never
// reset.
const char* const threeMovers =
    "clock y;\nint[0,100] n;\n"
    "process P1() { clock x; state A { x <= 6 }; init A;\n"
    "  trans A -> A { guard x >= 1; assign n = (n + 1) % 5, x = 0; }; }\n"
    "process P2() { clock x; state A { x <= 6 }; init A;\n"
    "  trans A -> A { guard x >= 1; assign n = (n + 2) % 5, x = 0; }; }\n"
    "process P3() { clock x; state A { x <= 6 }; init A;\n"
    "  trans A -> A { guard x >= 1; assign n = (n + 3) % 5, x = 0; }; }\n"
    "system P1, P2, P3;\n";
// Time stops at 20: nothing moves before.
const char* const lateGuard = "clock x;\nint[0,100] n;\n"
                              "process P() { state A { x <= 20 }, B; init A;\n"
                              "  trans A -> B { guard x > 20; assign n = 1; }; }\n"
                              "system P;\n";

// A trajectory ends at the bound with the values held there, however far
// beyond it the step that crosses it was drawn to end.
TEST(ProbaSimulator, TrajectoriesEndAtTheBound)
{
    const struct
    {
        const char* model;
        const char* query;
        double bound;
        // The series of a clock that runs with the bound's clock from 0,
        // which ends on the bound; -1 for none.
        int boundSeries;
    } cases[] = {
        {longDelays, "simulate 20 [<=10] {n, x, y}", 10, 2},
        {longDelays, "simulate 20 [y<=10] {n, x, y}", 10, 2},
        {longDelays, "simulate 20 [x<=10] {n, x}", 10, -1},
        {longDelays, "simulate 20 [<=10] {n} : 5 : n == 2", 10, -1},
        {threeMovers, "simulate 20 [<=7] {n, y}", 7, 1},
        {lateGuard, "simulate 3 [<=10] {n, x}", 10, 1},
    };
    for (const auto& c : cases) {
        SmcQuery q(c.model);
        const base::ObjectRef<smc_testing::ProbeJob> job = q.check(c.query);
        ASSERT_EQ(job->getResult(), JobResult::HOLDS) << c.query << "\n" << q.checker->getText();
        const StatisticalResult::Simulation& record = q.result().simulation;
        const bool stopped = job->simulation.hasStopPredicate;
        for (size_t i = 0; i < record.series.size(); ++i) {
            ASSERT_FALSE(record.series[i].empty()) << c.query;
            for (const StatisticalResult::Run& run : record.series[i]) {
                ASSERT_FALSE(run.empty()) << c.query;
                for (const StatisticalResult::Point& point : run)
                    EXPECT_LE(point.first, c.bound) << c.query << " series " << i;
                // A run that met its stop predicate ends where it met it.
                if (!stopped) {
                    EXPECT_EQ(run.back().first, c.bound) << c.query << " series " << i;
                }
                if (int(i) == c.boundSeries) {
                    EXPECT_EQ(run.back().second, c.bound) << c.query;
                }
            }
        }
    }
}

// A clock plus or minus an integer is plotted at its real value: on Ticks
// x + n is the time at every point, and beside three movers y + 0 and
// y - 20 follow y point for point.
TEST(ProbaSimulator, AClockPlusAnIntegerIsRecordedAtItsValue)
{
    SmcQuery ticking(ticks);
    ticking.check("simulate 3 [<=5] {x + n}");
    const StatisticalResult::Simulation& timeline = ticking.result().simulation;
    ASSERT_EQ(timeline.series.size(), 1u);
    for (const StatisticalResult::Run& run : timeline.series[0]) {
        ASSERT_FALSE(run.empty());
        EXPECT_EQ(run.back(), StatisticalResult::Point(5, 5));
        for (const StatisticalResult::Point& point : run)
            EXPECT_EQ(point.second, point.first);
    }

    SmcQuery movers(threeMovers);
    const base::ObjectRef<smc_testing::ProbeJob> job =
        movers.check("simulate 5 [<=7] {y, y + 0, y - 20, y + n}");
    ASSERT_EQ(job->getResult(), JobResult::HOLDS) << movers.checker->getText();
    const StatisticalResult::Simulation& record = movers.result().simulation;
    ASSERT_EQ(record.series.size(), 4u);
    EXPECT_EQ(record.series[1], record.series[0]);
    for (size_t r = 0; r < record.series[0].size(); ++r) {
        const StatisticalResult::Run& y = record.series[0][r];
        const StatisticalResult::Run& shifted = record.series[2][r];
        ASSERT_EQ(shifted.size(), y.size());
        for (size_t k = 0; k < y.size(); ++k)
            EXPECT_EQ(shifted[k], StatisticalResult::Point(y[k].first, y[k].second - 20));
        // n stays within [0, 4].
        for (const StatisticalResult::Point& point : record.series[3][r]) {
            EXPECT_GE(point.second, point.first);
            EXPECT_LE(point.second, point.first + 4);
        }
    }
}

// Every value over clocks is plotted at its value, choices between clocks
// as much as arithmetic: beside three movers each series follows y point
// for point, as the same number or as its negation.
TEST(ProbaSimulator, AValueOverClocksIsRecordedAtItsValue)
{
    SmcQuery movers(threeMovers);
    const base::ObjectRef<smc_testing::ProbeJob> job = movers.check(
        "simulate 5 [<=7] {y, (true ? y : P1.x), (n >= 0 ? y : P2.x + 1), n < 5 ? y : 0, -y, "
        "0 - y}");
    ASSERT_EQ(job->getResult(), JobResult::HOLDS) << movers.checker->getText();
    const StatisticalResult::Simulation& record = movers.result().simulation;
    ASSERT_EQ(record.series.size(), 6u);
    const double sign[] = {1, 1, 1, 1, -1, -1};
    for (size_t s = 1; s < record.series.size(); ++s) {
        SCOPED_TRACE(s);
        ASSERT_EQ(record.series[s].size(), record.series[0].size());
        for (size_t r = 0; r < record.series[0].size(); ++r) {
            const StatisticalResult::Run& y = record.series[0][r];
            const StatisticalResult::Run& image = record.series[s][r];
            ASSERT_EQ(image.size(), y.size());
            for (size_t k = 0; k < y.size(); ++k)
                EXPECT_EQ(image[k], StatisticalResult::Point(y[k].first, sign[s] * y[k].second));
        }
    }
}

// A fault of the model ends the check with the report as the only text and
// no verdict; the series keep the run that was cut short.
TEST(ProbaSimulator, AFaultOfTheModelKeepsTheRecordedPoints)
{
    const struct
    {
        const char* model;
        const char* query;
        const char* text;
        Runs runs;
    } cases[] = {
        {"clock x;\nint[0,100] n;\nprocess P() { state A { x <= 5 }; init A; }\nsystem P;\n",
         "simulate 2 [<=10] {n} : n >= 1", "Location P.A\n[ x=5 #time=5 ]\nn=0 \nis time-locked.\n",
         {{{0, 0}, {5, 0}}}},
        {"int[0,100] n;\nprocess P() { state A; urgent A; init A;\n"
         "  trans A -> A { assign n = (n + 1) % 100; }; }\nsystem P;\n",
         "simulate 2 [<=3] {n}", "Run exceeds 1000000 steps: probably Zeno behavior.\n", {}},
    };
    for (const auto& c : cases) {
        SmcQuery q(c.model);
        const base::ObjectRef<smc_testing::ProbeJob> job = q.check(c.query);
        EXPECT_EQ(job->getResult(), JobResult::ERROR) << c.query;
        EXPECT_EQ(q.checker->getText(), c.text) << c.query;
        const StatisticalResult::Simulation& record = q.result().simulation;
        ASSERT_EQ(record.series.size(), 1u);
        if (!c.runs.empty()) {
            EXPECT_EQ(record.series[0], c.runs) << c.query;
        } else {
            // The Zeno run recorded its first points at time 0 only.
            ASSERT_EQ(record.series[0].size(), 1u) << c.query;
            for (const StatisticalResult::Point& p : record.series[0][0])
                EXPECT_EQ(p.first, 0.0) << c.query;
        }
        EXPECT_EQ(record.tried, 0) << c.query;
        EXPECT_EQ(record.accepted, 0) << c.query;
    }
}

// The value overflows at the first step start after time 0; the points of
// the run before it stay, the slots of the runs never made go.
TEST(ProbaSimulator, AValueThatIsNotFiniteIsAnErrorOfTheQuery)
{
    SmcQuery q(ticks);
    const base::ObjectRef<smc_testing::ProbeJob> job = q.check("simulate 3 [<=3] {exp(1000.0 * n)}");
    EXPECT_EQ(job->getResult(), JobResult::ERROR);
    ASSERT_EQ(q.model.getErrors().size(), 1u);
    EXPECT_EQ(q.model.getErrors().front().message, "Overflow on observed variable");
    ASSERT_EQ(q.result().simulation.series.size(), 1u);
    EXPECT_EQ(q.result().simulation.series[0], (Runs{{{0, 1}, {1, 1}}}));
}

TEST(ProbaSimulator, ProgressTicksOncePerStepUnlessSilent)
{
    for (bool progress : {false, true}) {
        Options options = smc_testing::statisticalOptions();
        options.progressEnabled = progress;
        SmcQuery q(ticks, options);
        const base::ObjectRef<smc_testing::ProbeJob> job = q.check("simulate 2 [<=3] {n}");
        // Each run takes the steps that start at 0 to 3.
        EXPECT_EQ(job->ticks, progress ? 8 : 0) << progress;
    }
}

// The files are written into the working directory: each case runs in a
// directory of its own.
class InScratchDirectory : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "korven-simulate-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_);
    }
    void TearDown() override
    {
        std::filesystem::current_path(previous_);
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    static std::string read(const char* name)
    {
        std::ifstream in(name, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    std::filesystem::path dir_;
    std::filesystem::path previous_;
};

TEST_F(InScratchDirectory, SamplingRowsComeFromTheStepStarts)
{
    Options options = smc_testing::statisticalOptions();
    options.samplingTime = 0.5;
    SmcQuery q(ticks, options);
    q.check("simulate 2 [<=2] {n, 2 * n}");
    EXPECT_EQ(read(ProbaSimulator::samplingLogName),
              "0 0 0\n0.5 0.5 1\n1 1 2\n1.5 1.5 3\n2 2 4\n"
              "0 0 0\n0.5 0.5 1\n1 1 2\n1.5 1.5 3\n2 2 4\n");
    EXPECT_FALSE(std::filesystem::exists(ProbaSimulator::tailLogName));
}

TEST_F(InScratchDirectory, TheTailHoldsTheLastSampleOfEveryRun)
{
    Options options = smc_testing::statisticalOptions();
    options.environment.dumpState = true;
    SmcQuery q(ticks, options);
    // Rejected runs write their line as well; a later simulation rewrites
    // the file.
    q.check("simulate 3 [<=3] {n} : n >= 100");
    EXPECT_EQ(read(ProbaSimulator::tailLogName), " 3 3\n 3 3\n 3 3\n");
    q.check("simulate 1 [<=2] {n, x}");
    // x was reset by the move at the bound.
    EXPECT_EQ(read(ProbaSimulator::tailLogName), " 2 2 2 0\n");
    EXPECT_FALSE(std::filesystem::exists(ProbaSimulator::samplingLogName));
}

} // namespace
