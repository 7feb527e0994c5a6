// Probability estimates and hypothesis tests, run as a query is run: the
// model checker's check hands them to buildProbaSearch.
#include "verifier/smc/proba_checker.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "../../case_name.h"
#include "base/exceptions.h"
#include "smc_query.h"
#include "verifier/smc/statistical_search.h"
#include "verifier/system/system.h"

namespace {

using smc_testing::SmcQuery;
using smc_testing::ticks;

struct CheckCase
{
    const char* query;
    double epsilon;
    int32_t result;
    const char* text;
    double value;
    // Histogram: samples and runs without one; 0 samples is no histogram.
    uint32_t samples;
    uint32_t remaining;
    const char* label;
};

class ProbabilityCheck : public ::testing::TestWithParam<CheckCase>
{
};

// Outcomes that do not vary from run to run (probability 0 or 1) fix the
// number of runs, the verdict and the texts.
TEST_P(ProbabilityCheck, GivesItsVerdictTextAndFindings)
{
    const CheckCase& c = GetParam();
    Options options = smc_testing::statisticalOptions();
    options.epsilon = c.epsilon;
    SmcQuery q(ticks, options);
    const base::ObjectRef<smc_testing::ProbeJob> job = q.check(c.query);
    EXPECT_EQ(job->getResult(), c.result);
    EXPECT_EQ(q.checker->getText(), c.text);
    // A hypothesis test states the threshold it was asked, an estimation
    // its estimate.
    const bool test = job->getKind() == PropertyKind::PROBA_BOX_GE ||
                      job->getKind() == PropertyKind::PROBA_DIAMOND_GE;
    // Looking for the two >= kinds suffices because a <= query is turned round: Pr(<> true) <=
    // 0.25 becomes Pr([] ...) >= 0.75 on the negated formula, so its row expects 0.75 and a text
    // with [].
    EXPECT_DOUBLE_EQ(test ? job->threshold : q.result().estimate, c.value);
    const PlotHistogram& h = q.result().histogram;
    // Runs that gave no sample are counted in remaining, so the difference is the number of
    // samples.
    EXPECT_EQ(h.runs - h.remaining, c.samples);
    // A row without a histogram leaves remaining and label unchecked; its 0 and empty string are
    // only fillers.
    if (c.samples != 0) {
        EXPECT_EQ(h.remaining, c.remaining);
        EXPECT_EQ(h.label, c.label);
    }
}

// An estimation rounds ln(2 / 0.05) / (2 epsilon^2) up to whole runs: 737.8 gives 738 at 0.05,
// 184.4 gives 185 at 0.1. Its interval is the estimate plus and minus epsilon, cut to [0, 1]. A
// test stops once the logarithm of its likelihood ratio passes ln(0.95 / 0.05) = 2.944 either way,
// with 0.01 on both sides of the threshold: at 0.9 a success counts ln(0.91 / 0.89) = 0.0222, so
// 133 runs are needed, and a failure ln(0.11 / 0.09) = 0.2007, so 15.
INSTANTIATE_TEST_SUITE_P(
    Ticks, ProbabilityCheck,
    ::testing::Values(
        CheckCase{"Pr[<=10](<> n >= 5)", 0.05, JobResult::HOLDS,
                  "(738 runs) Pr(<> ...) in [0.95,1]\nwith confidence 0.95.\n", 1, 738, 0,
                  "run duration in time"},
        CheckCase{"Pr[<=4](<> n >= 5)", 0.05, JobResult::HOLDS,
                  "(738 runs) Pr(<> ...) in [0,0.05]\nwith confidence 0.95.\n", 0, 0, 0, ""},
        CheckCase{"Pr[#<=5](<> n >= 5)", 0.1, JobResult::HOLDS,
                  "(185 runs) Pr(<> ...) in [0.9,1]\nwith confidence 0.95.\n", 1, 185, 0,
                  "run length in steps"},
        CheckCase{"Pr[<=10]([] n <= 20)", 0.05, JobResult::HOLDS,
                  "(738 runs) Pr([] ...) in [0.95,1]\nwith confidence 0.95.\n", 1, 0, 0, ""},
        // An always query's samples say when the formula was first broken.
        CheckCase{"Pr[<=10]([] n <= 3)", 0.1, JobResult::HOLDS,
                  "(185 runs) Pr([] ...) in [0,0.1]\nwith confidence 0.95.\n", 0, 185, 0,
                  "run duration in time"},
        CheckCase{"Pr[<=10](n < 3 U n >= 5)", 0.1, JobResult::HOLDS,
                  "(185 runs) Pr(<> ...) in [0,0.1]\nwith confidence 0.95.\n", 0, 0, 0, ""},
        CheckCase{"Pr[<=10](<> n >= 5) >= 0.5", 0.05, JobResult::HOLDS,
                  "(74 runs) H0: Pr(<> ...) >= 0.51\nwith confidence 0.95.\n", 0.5, 0, 0, ""},
        CheckCase{"Pr[<=3](<> n >= 5) >= 0.5", 0.05, JobResult::DOES_NOT_HOLD,
                  "(74 runs) H1: Pr(<> ...) <= 0.49\nwith confidence 0.95.\n", 0.5, 0, 0, ""},
        CheckCase{"Pr[<=10](<> n >= 5) >= 0.9", 0.05, JobResult::HOLDS,
                  "(133 runs) H0: Pr(<> ...) >= 0.91\nwith confidence 0.95.\n", 0.9, 0, 0, ""},
        CheckCase{"Pr[<=3](<> n >= 5) >= 0.9", 0.05, JobResult::DOES_NOT_HOLD,
                  "(15 runs) H1: Pr(<> ...) <= 0.89\nwith confidence 0.95.\n", 0.9, 0, 0, ""},
        CheckCase{"Pr[<=10](<> true) <= 0.25", 0.05, JobResult::DOES_NOT_HOLD,
                  "(37 runs) H1: Pr([] ...) <= 0.74\nwith confidence 0.95.\n", 0.75, 0, 0, ""},
        // A threshold of 0 holds for certain; the estimate run for it is
        // not the threshold the text states.
        CheckCase{"Pr[<=4](<> n >= 5) >= 0.0", 0.05, JobResult::HOLDS,
                  "(738 runs) H0: Pr(<> ...) >= 0\nwith confidence 0.95.\n", 0, 0, 0, ""},
        CheckCase{"Pr[<=10](<> n >= 5) <= 1.0", 0.05, JobResult::HOLDS,
                  "(738 runs) H0: Pr([] ...) >= 0\nwith confidence 0.95.\n", 0, 738, 0,
                  "run duration in time"}),
    korven_test::namedBy(&CheckCase::query));

struct ErrorCase
{
    const char* name;
    const char* model;
    const char* query;
    double epsilon;
    const char* message;
};

class ProbabilityError : public ::testing::TestWithParam<ErrorCase>
{
};

// Refused parameters and unbounded delays are errors of the query: the
// System keeps its clocks and the next query runs.
TEST_P(ProbabilityError, LeavesTheModelCheckerReady)
{
    const ErrorCase& c = GetParam();
    Options options = smc_testing::statisticalOptions();
    options.epsilon = c.epsilon;
    SmcQuery q(c.model, options);
    try {
        q.check(c.query);
        ADD_FAILURE() << c.query;
    } catch (const KorvenException& e) {
        EXPECT_STREQ(e.what(), c.message);
    }
    const SystemRef system = q.checker->getCompiledSystem();
    // No variable of this name may stay behind on the system after a refused query.
    EXPECT_EQ(system->findVariable("#time"), nullptr);
    // A stage left registered here would be taken for one still running.
    EXPECT_EQ(q.checker->getRunningStage(), nullptr);
    // Taken after the refused query, so the comparison below shows that a successful one adds no
    // clock for good.
    const int32_t clocks = system->getClockCount();
    // This formula holds in the initial state and the bound allows no step, so no delay is needed.
    // That lets the same query run on the model whose location has no rate.
    const base::ObjectRef<smc_testing::ProbeJob> next = q.check("Pr[#<=0](<> true) >= 0.5");
    EXPECT_EQ(next->getResult(), JobResult::HOLDS);
    EXPECT_EQ(q.checker->getCompiledSystem()->getClockCount(), clocks);
}

// The first row needs 3.6889 / (2 * 1e-5^2) = 1.84444e+10 runs, more than a 32-bit count holds. A
// test works with the threshold plus and minus 0.01, and both must stay between 0 and 1: 0.995 +
// 0.01 = 1.005 and 0.005 - 0.01 = -0.005 do not. In the last model A has no invariant to limit its
// delay and no rate to draw one from.
INSTANTIATE_TEST_SUITE_P(
    Refused, ProbabilityError,
    ::testing::Values(
        ErrorCase{"overflow", ticks, "Pr[<=10](<> n >= 5)", 1e-5,
                  "Overflow in the number of runs: 1.84444e+10"},
        ErrorCase{"thetaPlusDelta", ticks, "Pr[<=10](<> n >= 5) >= 0.995", 0.05,
                  "Invalid theta+delta = 1.005"
         ": a test's bound must lie above deltaMinus (0.01) and below 1 - deltaPlus (0.99) for >=, above deltaPlus and below 1 - deltaMinus for <=; deltaMinus and deltaPlus are the first two statistical values"},
        ErrorCase{"thetaMinusDelta", ticks, "Pr[<=10](<> n >= 5) >= 0.005", 0.05,
                  "Invalid theta-delta = -0.005"
         ": a test's bound must lie above deltaMinus (0.01) and below 1 - deltaPlus (0.99) for >=, above deltaPlus and below 1 - deltaMinus for <=; deltaMinus and deltaPlus are the first two statistical values"},
        ErrorCase{"noRate",
                  "clock x;\nint[0,100] n;\nprocess P() { state A, B; init A;\n"
                  "  trans A -> B { guard x >= 1; }; }\nsystem P;\n",
                  "Pr[<=10](<> n >= 5)", 0.05,
                  "Location P.A has unbounded delay but no positive rate."}),
    korven_test::namedBy(&ErrorCase::name));

TEST(ProbabilityChecker, RepresentationAndExtrapolationLeaveTheVerdict)
{
    struct Row
    {
        int32_t representation;
        int32_t extrapolation;
    };
    for (const Row r : {Row{3, 0}, Row{2, 4}}) {
        Options options = smc_testing::statisticalOptions();
        options.representation = Representation(r.representation);
        options.extrapolation = Extrapolation(r.extrapolation);
        options.epsilon = 0.1;
        // A difference constraint makes lower/upper extrapolation inexact.
        SmcQuery q("clock x, y;\nint[0,100] n;\n"
                   "process P() { state A { x <= 1 }; init A;\n"
                   "  trans A -> A { guard x >= 1 && x - y <= 5; assign n = n + 1, x = 0; }; }\n"
                   "system P;\n",
                   options);
        // The invariant and the guard let A step only at x = 1, so n is 5 at time 5: within the
        // bound of 10 and beyond the bound of 3. Since y is never reset, x - y stays at or below 0
        // and the difference constraint never blocks a step.
        const base::ObjectRef<smc_testing::ProbeJob> held = q.check("Pr[<=10](<> n >= 5)");
        EXPECT_EQ(held->getResult(), JobResult::HOLDS) << r.representation;
        EXPECT_TRUE(held->errors.empty()) << held->errors;
        const base::ObjectRef<smc_testing::ProbeJob> broken = q.check("Pr[<=3](<> n >= 5) >= 0.5");
        EXPECT_EQ(broken->getResult(), JobResult::DOES_NOT_HOLD) << r.representation;
    }
}

TEST(ProbabilityChecker, AFaultOfTheModelIsAnErrorWithItsReportAlone)
{
    // A has an invariant but no transition, so time cannot pass x = 5 and no run gets to its bound
    // of 10.
    SmcQuery q("clock x;\nint[0,100] n;\nprocess P() { state A { x <= 5 }; init A; }\nsystem P;\n");
    for (const char* query : {"Pr[<=10](<> n >= 5) >= 0.5", "Pr[<=10](<> n >= 5)"}) {
        const base::ObjectRef<smc_testing::ProbeJob> job = q.check(query);
        EXPECT_EQ(job->getResult(), JobResult::ERROR) << query;
        // A run cut short must not be counted as a failing one, which could let the test accept
        // H1.
        EXPECT_EQ(q.checker->getText().find("H1"), std::string::npos) << query;
        EXPECT_EQ(q.checker->getText().find("runs"), std::string::npos) << query;
        EXPECT_LT(q.result().estimate, 1) << query;
        EXPECT_TRUE(q.result().histogram.counts.empty()) << query;
    }
}

// The count of the runs still to make, as a progress record reads it.
class StatisticJob : public smc_testing::ProbeJob
{
public:
    // Only a reference is kept, so the checker has to outlive the job.
    StatisticJob(const PropertyRecord& record, ModelChecker& checker)
        : ProbeJob(record), checker_(checker)
    {
    }
    void tick() override
    {
        // Gives null both when no stage is running and when the stage publishes no statistics;
        // such ticks are neither read nor counted.
        auto* provider = dynamic_cast<StatisticsProvider*>(checker_.getRunningStage());
        // The counter is an inherited member, which hides the model text of the same name. Reading
        // at its values 0, 5, 10 and so on gives one reading per run of five steps.
        if (provider && ticks++ % 5 == 0)
            remaining.push_back(provider->getStatistic(3));
    }
    std::vector<int32_t> remaining;

private:
    ModelChecker& checker_;
};

TEST(ProbabilityChecker, PublishesTheRunsStillToMake)
{
    Options options = smc_testing::statisticalOptions();
    options.progressEnabled = true;
    options.epsilon = 0.5;
    SmcQuery q(ticks, options);
    // The job is built by hand because this test needs its own job type in place of the ProbeJob
    // that q.check hands back.
    const PropertyBuilderRef builder = q.checker->createPropertyBuilder();
    builder->parse("Pr[<=10](<> n >= 5)");
    const base::ObjectRef<StatisticJob> job =
        new StatisticJob(builder->getProperties().front(), *q.checker);
    q.checker->check(job.get());
    // ln(40) / 0.5 = 7.4: 8 runs of 5 steps each.
    EXPECT_EQ(job->remaining, (std::vector<int32_t>{8, 7, 6, 5, 4, 3, 2, 1}));
}

TEST(ProbabilityChecker, AStopBeforeTheFirstRunSendsFalseAfterNoRun)
{
    SmcQuery q(ticks);
    const base::ObjectRef<smc_testing::ProbeJob> job = q.prepare("Pr[<=10](<> n >= 5)");
    const ExpressionRef predicate = job->getExpression(0);
    ProbaChecker::Parameters parameters;
    parameters.theta = -1;
    // Stopped before the search starts, so the search has to notice it ahead of the first run.
    q.checker->stop();
    const ModelChecker::SearchResult found = runStatisticalSearch(
        *q.checker,
        std::make_unique<ProbaChecker>(q.checker->getSearchContext(), predicate.get(),
                                       parameters),
        true);
    EXPECT_FALSE(found.outcome);
    // Neither an interval nor a confidence may follow when no run backs them.
    EXPECT_EQ(q.checker->getText(), "(0 runs) ");
    // -1 lies outside the probabilities, so a missing estimate cannot be mistaken for an estimate
    // of 0.
    EXPECT_DOUBLE_EQ(q.result().estimate, -1);
}

// ---- what a check writes besides its reply ------------------------------------

struct TemporaryDirectory
{
    TemporaryDirectory()
    {
        // mkdtemp writes the chosen name over the X's, so the pattern has to be a writable array.
        char pattern[] = "/tmp/korven-smc-XXXXXX";
        path = ::mkdtemp(pattern);
    }
    ~TemporaryDirectory() { std::filesystem::remove_all(path); }
    std::string file(const char* name) const { return path + "/" + name; }
    std::string path;
};

// A file that cannot be opened reads as empty text, so the comparison fails instead of the
// reading.
std::string contents(const std::string& name)
{
    std::ifstream in(name);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class SampleLog : public ::testing::Test
{
protected:
    // Runs a test that accepts after 15 failing runs.
    std::string check(const char* name)
    {
        Options options = smc_testing::statisticalOptions();
        options.sampleLog = true;
        const std::string path = name ? directory.file(name) : std::string();
        // The option holds a bare pointer into path, which therefore has to live until the check
        // is over.
        options.sampleLogFile = name ? path.c_str() : nullptr;
        SmcQuery q(ticks, options);
        // Each capture started here has to be fetched before the next one begins, because gtest
        // allows a single active capture per stream.
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const base::ObjectRef<smc_testing::ProbeJob> job = q.check("Pr[<=3](<> n >= 5) >= 0.9");
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(job->getResult(), JobResult::DOES_NOT_HOLD);
        return testing::internal::GetCapturedStderr();
    }

    // gtest builds a new fixture for every test, so each starts with an empty directory of its
    // own.
    TemporaryDirectory directory;
    const std::string fifteen = std::string(15, '0');
};

TEST_F(SampleLog, HoldsOneCharacterPerRun)
{
    // The temporary stream closes the file at the end of the statement, before the check runs. The
    // old text is longer than 15 characters, so a tail that was not cut off would show.
    std::ofstream(directory.file("log")) << "earlier content, longer than the log";
    EXPECT_EQ(check("log"), "Simulations log: [" + fifteen + "]\n");
    EXPECT_EQ(contents(directory.file("log")), fifteen);
}

TEST_F(SampleLog, WithoutANameOnlyTheTextIsWritten)
{
    EXPECT_EQ(check(nullptr), "Simulations log: [" + fifteen + "]\n");
    EXPECT_TRUE(std::filesystem::is_empty(directory.path));
}

TEST_F(SampleLog, IsNeverWrittenThroughALink)
{
    std::ofstream(directory.file("target")) << "kept";
    std::filesystem::create_symlink(directory.file("target"), directory.file("log"));
    // The link costs only the file: the log still appears on standard error.
    EXPECT_EQ(check("log"), "Simulations log: [" + fifteen + "]\n");
    EXPECT_EQ(contents(directory.file("target")), "kept");
}

TEST(StateDump, WritesOneLinePerRunOnStandardErrorOnly)
{
    Options options = smc_testing::statisticalOptions();
    options.environment.dumpState = true;
    SmcQuery q(ticks, options);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    q.check("Pr[<=3](<> n >= 5) >= 0.9");
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, "");
    std::string expected;
    // Each run ends on its bound, after its third step.
    for (int i = 0; i < 15; ++i)
        expected += "0 ( P.A ) n=3 \n";
    // Comparing the whole text also rules out dumps of the steps within a run.
    EXPECT_EQ(err, expected);
}

} // namespace
