// The bookkeeping around the runs of a simulation: run slots, and the two
// text files written beside it.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "verifier/smc/simulation_runs.h"

namespace {

namespace fs = std::filesystem;

// A directory of its own per test, removed with everything in it.
class Scratch
{
public:
    Scratch()
    {
        // mkdtemp overwrites the six X in place with a unique suffix, so it needs a writable
        // string, not a literal.
        std::string pattern = (fs::temp_directory_path() / "korven-runs-XXXXXX").string();
        dir_ = ::mkdtemp(pattern.data());
    }
    ~Scratch()
    {
        // With an error code remove_all reports a failure there instead of throwing, and an
        // exception leaving a destructor would end the test program.
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    // A copy would remove the directory on its own destruction while the original still used it.
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    std::string path(const std::string& name) const { return (fs::path(dir_) / name).string(); }

    // A missing file reads as an empty string, just like an empty file, so a test that expects no
    // text must check separately that the file was opened.
    std::string read(const std::string& name) const
    {
        std::ifstream in(path(name), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    void write(const std::string& name, const std::string& text) const
    {
        // The temporary stream is destroyed at the end of this statement, which flushes the text
        // before the caller goes on.
        std::ofstream(path(name), std::ios::binary) << text;
    }

private:
    std::string dir_;
};

// ---- opening the log files -------------------------------------------------

TEST(OpenLogFile, TruncatesAFileButNeverWritesThroughALink)
{
    Scratch scratch;
    scratch.write("plain", "old contents\n");
    std::FILE* file = openLogFile(scratch.path("plain").c_str());
    ASSERT_NE(file, nullptr);
    std::fputs("new\n", file);
    // The text may sit in the stdio buffer until the file is closed, so the read has to come after
    // this.
    std::fclose(file);
    EXPECT_EQ(scratch.read("plain"), "new\n");

    scratch.write("target", "keep me\n");
    fs::create_symlink(scratch.path("target"), scratch.path("link"));
    // The refusal must come before any truncation: the target's contents are checked as well as
    // the null result.
    EXPECT_EQ(openLogFile(scratch.path("link").c_str()), nullptr);
    EXPECT_EQ(scratch.read("target"), "keep me\n");
    EXPECT_TRUE(fs::is_symlink(scratch.path("link")));

    // A link to nothing is a case of its own, as opening it for writing in the ordinary way would
    // create the file it points to.
    fs::create_symlink(scratch.path("nowhere"), scratch.path("dangling"));
    EXPECT_EQ(openLogFile(scratch.path("dangling").c_str()), nullptr);
    EXPECT_FALSE(fs::exists(scratch.path("nowhere")));

    // Missing parent directories are not created; the open fails.
    EXPECT_EQ(openLogFile(scratch.path("missing/dir/file").c_str()), nullptr);
}

// ---- sampling.log ----------------------------------------------------------

struct Step
{
    double t;
    std::vector<double> values;
};

struct SamplingCase
{
    std::string name;
    double step;
    // The step starts of each run.
    std::vector<std::vector<Step>> runs;
    // The whole expected file: one row per sampling instant, the time first and then each value.
    std::string rows;
};

TEST(SamplingLog, ResamplesTheStepStartsOfEveryRun)
{
    // Values between two step starts lie on the line through them. In the first case the instant
    // 0.5 falls between (0, 0) and (1.2, 6), giving 6 * 0.5 / 1.2 = 2.5. In the second, 0.5 falls
    // between (0.4, 2) and (1.1, 9), giving 2 + 7 * 0.1 / 0.7 = 3, and there is no row for 1.5
    // because the run ends at 1.1.
    const std::vector<SamplingCase> cases = {
        {"interpolated between step starts", 0.5, {{{0, {0}}, {1.2, {6}}, {2.0, {10}}}},
         "0 0\n0.5 2.5\n1 5\n1.5 7.5\n2 10\n"},
        {"each instant between its two neighbouring steps", 0.5,
         {{{0, {0}}, {0.2, {1}}, {0.4, {2}}, {1.1, {9}}}}, "0 0\n0.5 3\n1 8\n"},
        {"runs follow each other, two values per row", 1,
         {{{0, {0, 10}}, {2, {4, 0}}}, {{0, {1, 1}}, {1.5, {4, 4}}}},
         "0 0 10\n1 2 5\n2 4 0\n0 1 1\n1 3 3\n"},
        {"zero delays at the start leave the last values at time 0", 0.5,
         {{{0, {0}}, {0, {5}}, {1, {7}}}}, "0 5\n0.5 6\n1 7\n"},
        {"a run of one step writes nothing", 0.5, {{{0, {3}}}, {{0, {3}}}}, ""},
        {"numbers as %g", 1e6, {{{0, {1234567}}, {2e6, {3e6}}}, {{0, {1.2345e-5}}, {1e6, {1.2345e-5}}}},
         "0 1.23457e+06\n1e+06 2.11728e+06\n2e+06 3e+06\n0 1.2345e-05\n1e+06 1.2345e-05\n"},
    };
    for (const SamplingCase& c : cases) {
        Scratch scratch;
        {
            // The number of values per row comes from the first step of the first run, so each
            // case needs at least one run with one step. The log lives in an inner block so that
            // it is destroyed before the file is read.
            SamplingLog log(scratch.path("sampling.log").c_str(), c.step,
                            c.runs.front().front().values.size());
            ASSERT_TRUE(log.isOpen()) << c.name;
            for (const std::vector<Step>& run : c.runs) {
                // Sampling restarts at time 0 with each run; without this call the second run's
                // steps would seem to go back in time.
                log.startRun();
                for (const Step& s : run)
                    log.addStep(s.t, s.values);
            }
        }
        EXPECT_EQ(scratch.read("sampling.log"), c.rows) << c.name;
    }
}

TEST(SamplingLog, OnlyAPositiveFiniteStepOpensTheFile)
{
    // NaN needs its own row because it compares false with everything, so a test for step <= 0
    // would let it pass.
    for (double step : {0.0, -0.5, std::numeric_limits<double>::quiet_NaN(),
                        std::numeric_limits<double>::infinity()}) {
        Scratch scratch;
        SamplingLog log(scratch.path("sampling.log").c_str(), step, 1);
        EXPECT_FALSE(log.isOpen()) << step;
        // Calls on a log that did not open must be harmless. Two steps are given because a run of
        // one step writes no row in any case.
        log.startRun();
        log.addStep(0, {1});
        log.addStep(1, {2});
        EXPECT_FALSE(fs::exists(scratch.path("sampling.log"))) << step;
    }
}

// ---- simulation_tail.log ---------------------------------------------------

TEST(TailLog, WritesOneLinePerRunWithTheLastSamples)
{
    Scratch scratch;
    {
        TailLog log(scratch.path("simulation_tail.log").c_str(), true);
        // Each sample is written as a space, the time, a space and the value; endRun adds the line
        // break. Two samples at time 4 thus give " 4 3 4 0.5".
        log.writeSample(4, 3);
        log.writeSample(4, 0.5);
        log.endRun();
        log.writeSample(2.25, 1e7);
        log.writeSample(2.25, -1);
        log.endRun();
        log.close();
        // After close the calls are ignored, so neither the sample nor another line break reaches
        // the file.
        log.writeSample(9, 9);
        log.endRun();
    }
    EXPECT_EQ(scratch.read("simulation_tail.log"), " 4 3 4 0.5\n 2.25 1e+07 2.25 -1\n");

    // Switched off, the log does not even create an empty file.
    TailLog off(scratch.path("off.log").c_str(), false);
    off.writeSample(1, 1);
    off.endRun();
    EXPECT_FALSE(fs::exists(scratch.path("off.log")));
}

// ---- run slots -------------------------------------------------------------

// One scripted run: the points it recorded into its slot (the same for
// each series, the second series' values negated), and whether it was
// accepted.
struct ScriptedRun
{
    StatisticalResult::Run points;
    bool accepted;
};

struct SlotCase
{
    std::string name;
    int32_t runs;
    // The number of accepted runs at which the check is done; 0 sets no such limit, and then only
    // the number of runs ends it.
    int32_t wanted;
    std::vector<ScriptedRun> script;
    // Whether another run follows each scripted one.
    std::vector<bool> goesOn;
    // The first series' slots at the end.
    std::vector<StatisticalResult::Run> slots;
    int32_t accepted;
};

// Works on its own copy and leaves the times alone. Opposite signs in the second series reveal
// points stored under the wrong series.
StatisticalResult::Run negated(StatisticalResult::Run run)
{
    for (StatisticalResult::Point& p : run)
        p.second = -p.second;
    return run;
}

TEST(RunSlots, KeepsTheAcceptedRunsInOrder)
{
    const StatisticalResult::Run a{{0, 1}, {1, 2}};
    const StatisticalResult::Run b{{0, 5}};
    const StatisticalResult::Run c{{0, 7}, {2, 8}};
    // In the second case a is rejected, so b takes over its slot; c is rejected as the last of
    // three runs, and only b remains. In the last case ten runs are allowed, but the one wanted
    // run is accepted second, so endRun returns false there.
    const std::vector<SlotCase> cases = {
        {"every run kept", 2, 0, {{a, true}, {b, true}}, {true, false}, {a, b}, 2},
        {"a rejected run leaves its slot to the next", 3, 0, {{a, false}, {b, true}, {c, false}},
         {true, true, false}, {b}, 1},
        {"no run accepted", 2, 0, {{a, false}, {b, false}}, {true, false}, {}, 0},
        {"stops at the wanted count", 10, 2, {{a, true}, {b, true}}, {true, false}, {a, b}, 2},
        {"the wanted count after rejections", 10, 1, {{a, false}, {c, true}}, {true, false}, {c},
         1},
    };
    for (const SlotCase& sc : cases) {
        StatisticalResult::Simulation record;
        record.series.resize(2);
        // Points left over from an earlier check are dropped.
        record.series[1].resize(size_t(sc.runs) + 5, StatisticalResult::Run{{9, 9}});
        RunSlots slots(record, 2, sc.runs, sc.wanted);
        // Whatever the record held before, each series starts with exactly one empty slot, ready
        // for the first run.
        for (const std::vector<StatisticalResult::Run>& s : record.series)
            ASSERT_EQ(s, std::vector<StatisticalResult::Run>(1)) << sc.name;
        for (size_t r = 0; r < sc.script.size(); ++r) {
            const ScriptedRun& run = sc.script[r];
            // The slot is asked for anew before each run, since it moves on only when the run
            // before was accepted.
            const size_t slot = size_t(slots.slot());
            record.series[0][slot] = run.points;
            record.series[1][slot] = negated(run.points);
            EXPECT_EQ(slots.endRun(run.accepted), sc.goesOn[r]) << sc.name << " run " << r;
        }
        // The spare slot is gone once endRun has returned false: the series holds the accepted
        // runs and nothing after them.
        EXPECT_EQ(record.series[0], sc.slots) << sc.name;
        std::vector<StatisticalResult::Run> second;
        for (const StatisticalResult::Run& run : sc.slots)
            second.push_back(negated(run));
        EXPECT_EQ(record.series[1], second) << sc.name;
        EXPECT_EQ(slots.accepted(), sc.accepted) << sc.name;
        // Rejected runs count here too, unlike in accepted().
        EXPECT_EQ(slots.runsDone(), int32_t(sc.script.size())) << sc.name;
    }
}

// The slots follow the runs made: a query may allow ten million runs and be
// done after the first, or reject most of the runs it makes.
TEST(RunSlots, MakesSlotsAsRunsAreAccepted)
{
    const int32_t allowed = 10000000;
    StatisticalResult::Simulation record;
    record.series.resize(2);
    // Clearing a vector keeps its capacity, so these thousand old slots would still show in the
    // capacity check below if they were merely cleared.
    record.series[0].resize(1000);
    RunSlots slots(record, 2, allowed, 0);
    for (const std::vector<StatisticalResult::Run>& s : record.series)
        EXPECT_LE(s.capacity(), 16u);
    for (int32_t r = 0; r < 100; ++r) {
        record.series[0][size_t(slots.slot())] = {{0, double(r)}};
        record.series[1][size_t(slots.slot())] = {{0, double(-r)}};
        // Runs 0, 4, 8 up to 96 are accepted. The result stays true throughout, as a hundred runs
        // are far from the ten million allowed and no wanted count is set.
        ASSERT_TRUE(slots.endRun(r % 4 == 0));
    }
    // 25 accepted runs and the slot of the next.
    for (const std::vector<StatisticalResult::Run>& s : record.series) {
        EXPECT_EQ(s.size(), 26u);
        EXPECT_LE(s.capacity(), 64u);
        // Runs 97 to 99 wrote their points into this slot and were rejected, so it is empty only
        // if a rejection clears it.
        EXPECT_TRUE(s.back().empty());
    }
    EXPECT_EQ(record.series[0][1], StatisticalResult::Run({{0, 4}}));
    // Slot 24 holds the 25th accepted run, which is run 24 * 4 = 96.
    EXPECT_EQ(record.series[1][24], StatisticalResult::Run({{0, -96}}));
}

// A check cut short keeps what was recorded, the run in progress included,
// and drops the slots no run reached.
TEST(RunSlots, AnAbandonedCheckKeepsTheSlotsThatHoldPoints)
{
    struct Case
    {
        std::string name;
        // Accepted runs before the cut, and the points of the run in progress
        // in each series.
        int32_t accepted;
        StatisticalResult::Run firstInProgress;
        StatisticalResult::Run secondInProgress;
        // The slots left in each series: the accepted runs, plus one if the run in progress
        // recorded a point in at least one series.
        size_t kept;
    };
    const std::vector<Case> cases = {
        {"cut in the first run", 0, {{0, 0}}, {{0, 1}}, 1},
        {"cut after two runs, the third begun", 2, {{0, 0}}, {}, 3},
        {"only a later series recorded", 1, {}, {{0, 2}}, 2},
        {"cut before the third run recorded anything", 2, {}, {}, 2},
        {"cut before anything", 0, {}, {}, 0},
    };
    for (const Case& c : cases) {
        StatisticalResult::Simulation record;
        record.series.resize(2);
        RunSlots slots(record, 2, 10, 0);
        for (int32_t r = 0; r < c.accepted; ++r) {
            record.series[0][size_t(slots.slot())] = {{0, double(r)}};
            record.series[1][size_t(slots.slot())] = {{0, double(r)}};
            slots.endRun(true);
        }
        // The run in progress gets its points but no endRun, which is the state a check is in when
        // it is cut short.
        record.series[0][size_t(slots.slot())] = c.firstInProgress;
        record.series[1][size_t(slots.slot())] = c.secondInProgress;
        slots.abandon();
        EXPECT_EQ(record.series[0].size(), c.kept) << c.name;
        // Both series keep the same length even when just one recorded a point, so an index means
        // the same run in each.
        EXPECT_EQ(record.series[1].size(), c.kept) << c.name;
        // Without a kept run in progress, back() would be an accepted run, or be called on an
        // empty vector in the last case.
        if (c.kept > size_t(c.accepted)) {
            EXPECT_EQ(record.series[0].back(), c.firstInProgress) << c.name;
            EXPECT_EQ(record.series[1].back(), c.secondInProgress) << c.name;
        }
    }
}

} // namespace
