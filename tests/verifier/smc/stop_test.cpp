// The model checker's stop ends a statistical check at its next run, for
// every kind of check: a client that has gone must not leave a check of a
// million runs behind.
#include <gtest/gtest.h>

#include <string>

#include "verifier/checker/job.h"
#include "verifier/checker/model_checker.h"
#include "smc_query.h"

namespace {

using smc_testing::SmcQuery;
using smc_testing::ticks;

// Stops the model checker at its hundredth step, from inside the search,
// as the engine does when it finds its client gone.
class StoppingJob : public AbstractJob
{
public:
    StoppingJob(const PropertyRecord& property, ModelChecker& checker)
        : AbstractJob(property), checker_(checker)
    {
    }
    void tick() override
    {
        if (++ticks == 100)
            checker_.stop();
    }
    void reportError(const std::string&) override {}
    int32_t ticks = 0;

private:
    ModelChecker& checker_;
};

TEST(StatisticalStop, EndsTheCheckAtItsNextRun)
{
    // Each would make far more than a thousand steps: runs of ten steps,
    // hundreds of thousands of them.
    const char* const queries[] = {
        "simulate 100000 [<=10] {n}",
        "simulate 100000 [<=10] {n} : n >= 100",
        "Pr[<=10](<> n >= 100)",
        "Pr[<=10](<> n >= 5) >= 0.5",
        "E[<=10; 100000](max: n)",
        "Pr[<=10](<> n >= 5) >= Pr[<=10](<> n >= 5)",
        "MITL ((n >= 0) U[0;10] (n >= 100))",
    };
    Options options = smc_testing::statisticalOptions();
    options.progressEnabled = true;
    options.epsilon = 0.001;
    options.deltaMinus = options.deltaPlus = 0.0001;
    for (const char* query : queries) {
        SmcQuery q(ticks, options);
        const PropertyBuilderRef builder = q.checker->createPropertyBuilder();
        builder->parse(query);
        ASSERT_EQ(builder->getProperties().size(), 1u) << query;
        const base::ObjectRef<StoppingJob> job =
            new StoppingJob(builder->getProperties().front(), *q.checker);
        q.checker->check(job.get());
        // The run under way when the stop came ends; a comparison's pair
        // ends with its second run.
        EXPECT_GE(job->ticks, 100) << query;
        EXPECT_LE(job->ticks, 100 + 2 * 12) << query;
        q.checker->setCurrentJob(nullptr);
    }
}

// A stopped simulation keeps the runs it completed, without the slot it
// would have filled next.
TEST(StatisticalStop, AStoppedSimulationKeepsItsCompletedRuns)
{
    Options options = smc_testing::statisticalOptions();
    options.progressEnabled = true;
    SmcQuery q(ticks, options);
    const PropertyBuilderRef builder = q.checker->createPropertyBuilder();
    builder->parse("simulate 100000 [<=10] {n, x}");
    const base::ObjectRef<StoppingJob> job =
        new StoppingJob(builder->getProperties().front(), *q.checker);
    q.checker->check(job.get());
    const StatisticalResult::Simulation& record = q.result().simulation;
    ASSERT_GT(record.tried, 0);
    EXPECT_LT(record.tried, 100);
    EXPECT_EQ(record.accepted, record.tried);
    ASSERT_EQ(record.series.size(), job->simulation.series.size());
    for (std::size_t s = 0; s < record.series.size(); ++s) {
        const std::string& text = job->simulation.series[s].text;
        EXPECT_EQ(record.series[s].size(), size_t(record.tried)) << text;
        for (const StatisticalResult::Run& run : record.series[s])
            EXPECT_FALSE(run.empty()) << text;
    }
    q.checker->setCurrentJob(nullptr);
}

} // namespace
