/*
 * Compares the plot text written for a simulation with text spelled out by hand. A job carries the
 * query, that is the names of the expressions, the run count and the kind of bound, while a
 * separate record carries the points of the runs. writeSimulationPlot joins the two by position,
 * so every test that adds or removes a series does so in both. The output is a header that names
 * the axes, then one line per run.
 */
#include "verifier/smc/plot.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/case_name.h"

namespace {

using ZEPH::expr_t;

// Both callbacks do nothing because no check is run here: the job just carries the query to the
// plot writer.
class SilentJob : public AbstractJob
{
public:
    using AbstractJob::AbstractJob;
    void tick() override {}
    void reportError(const std::string&) override {}
};

// A simulation query of two expressions and the clock that bounds the
// runs; recordedRuns are three runs of each.
base::ObjectRef<SilentJob> simulationJob(RunBoundKind boundKind)
{
    PropertyRecord property;
    property.kind = PropertyKind::SIMULATE;
    property.expression = expr_t::createConstant(1);
    base::ObjectRef<SilentJob> job = new SilentJob(property);
    job->boundKind = boundKind;
    // The symbol's name becomes the label of the time axis when a clock bounds the runs, hence "y"
    // in the third AxisCase.
    const ZEPH::sym_t clock =
        ZEPH::scope_t::create().addSymbol("y", ZEPH::type_t::createPrimitive(ZEPH::CLOCK));
    job->addExpression(expr_t::createIdentifier(clock), new Constant(0));

    AbstractJob::Simulation& query = job->simulation;
    query.runs = 3;
    query.series = {{"x", true, nullptr}, {"n + 1", false, nullptr}};
    return job;
}

StatisticalResult::Simulation recordedRuns()
{
    StatisticalResult::Simulation record;
    // Indexed by series, then run, then point, a point being a time and a value. The runs differ
    // in length, so the point count printed before the points is tested too.
    record.series = {
        {{{0, 0}, {1.5, 1.5}}, {{0, 0}, {2, 2}}, {{0, 0}}},
        {{{0, 1}, {1.5, 2}}, {{0, 1}}, {{0, 1}, {0.25, 3}}},
    };
    return record;
}

struct AxisCase
{
    RunBoundKind boundKind;
    const char* label;
};

class SimulationPlot : public ::testing::TestWithParam<AxisCase>
{
};

// Only the first run of a series names it; the runs of series 0 are drawn at
// hue 0, those of series 1 at hue 180, each scaled to the length 255.
TEST_P(SimulationPlot, DrawsEveryRunOfEverySeries)
{
    base::ObjectRef<SilentJob> job = simulationJob(GetParam().boundKind);
    std::ostringstream out;
    writeSimulationPlot(recordedRuns(), out, *job);
    // Hue 180 mixes green and blue equally: 180 (0xb4) in each gives a length of about 255, as 180
    // * 1.414 is 254.6.
    EXPECT_EQ(out.str(), "P 'Simulations (3)' '" + std::string(GetParam().label) +
                             "' 'value'\\\n"
                             "D 'x' l 0xff0000 2 0 0 1.5 1.5 \\\n"
                             "D '' l 0xff0000 2 0 0 2 2 \\\n"
                             "D '' l 0xff0000 1 0 0 \\\n"
                             "D 'n + 1' l 0x00b4b4 2 0 1 1.5 2 \\\n"
                             "D '' l 0x00b4b4 1 0 1 \\\n"
                             "D '' l 0x00b4b4 2 0 1 0.25 3 \\\n");
}

INSTANTIATE_TEST_SUITE_P(BoundKinds, SimulationPlot,
                         ::testing::Values(AxisCase{RunBoundKind::steps, "steps"},
                                           AxisCase{RunBoundKind::time, "time"},
                                           AxisCase{RunBoundKind::clock, "y"}),
                         korven_test::namedBy(&AxisCase::label));

TEST(SimulationPlot, AFirstSeriesWithoutRunsDrawsNothing)
{
    base::ObjectRef<SilentJob> job = simulationJob(RunBoundKind::time);
    StatisticalResult::Simulation record = recordedRuns();
    // The second series still has its three runs, so the empty first one alone must suppress the
    // header as well.
    record.series[0].clear();
    std::ostringstream out;
    writeSimulationPlot(record, out, *job);
    EXPECT_EQ(out.str(), "");

    // The stream is reused, so the text stays empty only if this second call writes nothing
    // either.
    job->simulation.series.clear();
    record.series.clear();
    writeSimulationPlot(record, out, *job);
    EXPECT_EQ(out.str(), "");
}

// A later series without runs draws nothing but keeps its hue: the third of
// three series is at 240, blue.
TEST(SimulationPlot, AnEmptyLaterSeriesKeepsItsShareOfTheHues)
{
    base::ObjectRef<SilentJob> job = simulationJob(RunBoundKind::time);
    StatisticalResult::Simulation record = recordedRuns();
    record.series[1].clear();
    job->simulation.series.push_back({"z", false, nullptr});
    record.series.push_back({{{1, 1}}});
    std::ostringstream out;
    writeSimulationPlot(record, out, *job);
    const std::string text = out.str();
    EXPECT_EQ(text.find("'n + 1'"), std::string::npos);
    // The hue is 360 * 2 / 3 = 240. Were the empty series left out of the count, z would be the
    // second of two and land on 180.
    EXPECT_NE(text.find("D 'z' l 0x0000ff 1 1 1 \\\n"), std::string::npos) << text;
}

}  // namespace
