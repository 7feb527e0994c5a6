/*
 * Checks what a reply tells after the result text of a statistical check: the estimate or its
 * interval, then the plots. Each table case gives a property kind, an estimate and an optional
 * function that fills the job and the result. The parameterised test hands these to
 * server::appendStatistics, and outline() cuts the reply down to its "R" lines and plot titles,
 * which must equal the case's list in order. Dots are doubled in the reply, so 0.45 is expected as
 * 0..45.
 */
#include "server/model_check.h"

#include "server/options.h"
#include "server/session.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/case_name.h"

namespace {

// Inherits the constructors of AbstractJob, so a job is made straight from a PropertyRecord. The
// two callbacks are empty because no search runs here.
class SilentJob : public AbstractJob
{
public:
    using AbstractJob::AbstractJob;
    void tick() override {}
    void reportError(const std::string&) override {}
};

// The samples 2, 2, 2, 2, 2, 3, 4, 5 of 8 runs.
void fillHistogram(StatisticalResult& result)
{
    buildHistogram(result.histogram, false, 0, {}, {2, 2, 2, 2, 2, 3, 4, 5}, 8, "run length in steps");
}

void fillComparison(StatisticalResult& result)
{
    result.comparison.values = {0, 0.5, 1};
    result.comparison.step = 1;
}

// One series of two runs.
void fillRuns(AbstractJob& job, StatisticalResult& result)
{
    // The job describes the series and the result holds their points, so the two lists must match
    // entry for entry. The first run has two points and the second has one; the plot title counts
    // the runs, hence "Simulations (2)".
    job.boundKind = RunBoundKind::time;
    job.simulation.series = {{"x", true, nullptr}};
    result.simulation.series = {{{{0, 0}, {1, 1}}, {{0, 0}}}};
}

// What a check of the kind left in its result.
struct SectionCase
{
    const char* name;
    int32_t kind;
    // Becomes the result's estimate; -1 stands for no estimate, and the MITL case with it expects
    // no "R" line.
    double value;
    // May be null: the result then keeps its initial state apart from the estimate.
    void (*fill)(AbstractJob&, StatisticalResult&);
    // The "R" lines and the plot titles after the result text line, in order.
    std::vector<std::string> lines;
};

class StatisticsSection : public ::testing::TestWithParam<SectionCase>
{
protected:
    void SetUp() override
    {
        // The expected numbers in the table depend on these two values: epsilon is the half width
        // of the interval around an estimate, and alpha sets the limits worked out from counted
        // accepting runs.
        options.alpha = 0.05;
        options.epsilon = 0.05;
    }

    server::Options options = server::Session().options;
};

// The "R" lines whole and the titles of the "P" records.
std::vector<std::string> outline(const std::string& section)
{
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < section.size()) {
        std::size_t end = section.find('\n', at);
        // A last line without a newline is still taken; the position then moves past the size and
        // ends the loop.
        if (end == std::string::npos)
            end = section.size();
        const std::string line = section.substr(at, end - at);
        // Searching backwards from position 0 can match only at the start of the line, so this is
        // a prefix test.
        if (line.rfind("R ", 0) == 0)
            lines.push_back(line);
        else if (line.rfind("P '", 0) == 0)
            lines.push_back(line.substr(3, line.find('\'', 3) - 3));
        at = end + 1;
    }
    return lines;
}

TEST_P(StatisticsSection, FollowsTheResultTextWithWhatTheJobHolds)
{
    const SectionCase& c = GetParam();
    PropertyRecord property;
    property.kind = c.kind;
    property.expression = ZEPH::expr_t::createConstant(1);
    base::ObjectRef<SilentJob> job = new SilentJob(property);
    StatisticalResult result;
    result.estimate = c.value;
    if (c.fill)
        c.fill(*job, result);

    std::string reply = "ok\n";
    server::appendStatistics(reply, *job, result, "Done.", options);
    // The check is fatal because the substr at the end of the test would throw on a reply shorter
    // than four characters. It also shows that the text is appended after what the reply already
    // held.
    ASSERT_EQ(reply.rfind("ok\nM Done..\\\n", 0), 0u) << reply;
    EXPECT_EQ(outline(reply), c.lines) << reply;
    // Whatever was written last, its record ends in a backslash and a newline, and a single dot on
    // its own line closes the reply.
    EXPECT_EQ(reply.substr(reply.size() - 4), "\\\n.\n");
}

// Expected for PROBA_DIAMOND and PROBA_BOX with a histogram. The order matters, as the lists are
// compared element by element.
const std::vector<std::string> allPlots = {
    "Probability Density Distribution",  "Probability Density Confidence Intervals",
    "Probability Distribution",          "Probability Confidence Intervals",
    "Cumulative Probability Distribution", "Cumulative Probability Confidence Intervals",
    "Frequency Histogram"};
// PROBA_EXP and MITL go without the confidence intervals of the density and of the probability,
// but keep the cumulative ones.
const std::vector<std::string> fivePlots = {
    "Probability Density Distribution",    "Probability Distribution",
    "Cumulative Probability Distribution", "Cumulative Probability Confidence Intervals",
    "Frequency Histogram"};

// Takes the head by value, so the shared title lists stay unchanged and calls can be nested: one
// "R" line, seven titles and the comparison title make nine lines.
std::vector<std::string> join(std::vector<std::string> head, const std::vector<std::string>& tail)
{
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// The interval is the estimate plus and minus 0.05, cut to the range 0 to 1: 0.5 gives 0.45 and
// 0.55, 0.98 gives 0.93 and 1, and 0 gives 0 and 0.05. An expected value is told as the number
// itself.
INSTANTIATE_TEST_SUITE_P(
    Jobs, StatisticsSection,
    ::testing::Values(
        SectionCase{"estimate with histogram", PropertyKind::PROBA_DIAMOND, 0.5,
                    [](AbstractJob&, StatisticalResult& r) { fillHistogram(r); },
                    join({"R [0..45,0..55]\\"}, allPlots)},
        SectionCase{"estimate of always with histogram", PropertyKind::PROBA_BOX, 0.98,
                    [](AbstractJob&, StatisticalResult& r) { fillHistogram(r); },
                    join({"R [0..93,1]\\"}, allPlots)},
        SectionCase{"expected value", PropertyKind::PROBA_EXP, 10,
                    [](AbstractJob&, StatisticalResult& r) { fillHistogram(r); }, join({"R 10\\"}, fivePlots)},
        SectionCase{"MITL with histogram", PropertyKind::MITL, 0.5,
                    [](AbstractJob&, StatisticalResult& r) { fillHistogram(r); },
                    join({"R [0..45,0..55]\\"}, fivePlots)},
        // No satisfying run: no histogram, yet the estimate 0 is told.
        SectionCase{"MITL estimate 0", PropertyKind::MITL, 0, nullptr, {"R [0,0..05]\\"}},
        SectionCase{"MITL not estimated", PropertyKind::MITL, -1, nullptr, {}},
        SectionCase{"estimate without histogram", PropertyKind::PROBA_DIAMOND, 0.5, nullptr,
                    {"R [0..45,0..55]\\"}},
        SectionCase{"simulation", PropertyKind::SIMULATE, -1,
                    [](AbstractJob& j, StatisticalResult& r) { fillRuns(j, r); }, {"Simulations (2)"}},
        SectionCase{"simulation with accepting runs", PropertyKind::SIMULATE_REACH, -1,
                    [](AbstractJob& j, StatisticalResult& r) {
                        fillRuns(j, r);
                        j.simulation.hasStopPredicate = true;
                        // The estimate is -1 here, so the interval comes from these counts. With
                        // none of 10 runs accepted the lower limit is 0 and the upper is 1 - (0.05
                        // / 2)^(1/10) = 0.308497.
                        r.simulation.accepted = 0;
                        r.simulation.tried = 10;
                    },
                    {"R [0,0..308497]\\", "Simulations (2)"}},
        // A histogram or comparison left in a simulation's result is not drawn.
        SectionCase{"simulation ignores histograms", PropertyKind::SIMULATE, -1,
                    [](AbstractJob& j, StatisticalResult& r) {
                        fillRuns(j, r);
                        fillHistogram(r);
                        fillComparison(r);
                    },
                    {"Simulations (2)"}},
        SectionCase{"comparison after the histogram plots", PropertyKind::PROBA_DIAMOND, 0.5,
                    [](AbstractJob&, StatisticalResult& r) {
                        fillHistogram(r);
                        fillComparison(r);
                    },
                    join(join({"R [0..45,0..55]\\"}, allPlots), {"Probability comparison"})},
        SectionCase{"comparison alone", PropertyKind::PROBA_CMP, -1,
                    [](AbstractJob&, StatisticalResult& r) { fillComparison(r); }, {"Probability comparison"}}),
    korven_test::namedBy(&SectionCase::name));

// The plots reach the client dot-doubled, the statistical parameters too.
TEST_F(StatisticsSection, DoublesTheDotsOfThePlots)
{
    // A TEST_F on this fixture has the options from SetUp but no parameter, so GetParam() must not
    // be called and the case is built by hand.
    PropertyRecord property;
    property.kind = PropertyKind::PROBA_DIAMOND;
    property.expression = ZEPH::expr_t::createConstant(1);
    base::ObjectRef<SilentJob> job = new SilentJob(property);
    StatisticalResult result;
    result.estimate = 0.5;
    fillHistogram(result);

    std::string reply;
    server::appendStatistics(reply, *job, result, "", options);
    // With an empty result text no "M" line is written, and the "R" line comes first.
    EXPECT_EQ(reply.rfind("R [0..45,0..55]\\\nP 'Probability Density Distribution'", 0), 0u)
        << reply;
    // The sentence's own full stop is doubled like the decimal points. Three buckets of width 1
    // cover the samples from 2 to 5.
    EXPECT_NE(reply.find("C Parameters: α=0..05, ε=0..05, bucket width=1, bucket count=3..\\\n"),
              std::string::npos);
    // The average is 22 / 8 = 2.75, drawn as an upright line through two points, from height 0 to
    // 0.625, which is 5 / 8, the share of the runs at 2.
    EXPECT_NE(reply.find("D 'average' pl 0x00DD00 2 2..75 0 2..75 0..625 \\\n"),
              std::string::npos);
    EXPECT_EQ(reply.substr(reply.size() - 2), ".\n");
}

}  // namespace
