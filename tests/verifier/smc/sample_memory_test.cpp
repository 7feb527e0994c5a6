// A check may be asked for as many runs as an int counts; what it keeps of
// them must not grow with their number, or the engine runs out of memory
// long before the check ends.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "smc_query.h"
#include "verifier/checker/job.h"
#include "verifier/checker/model_checker.h"

// Replaces the allocation functions of this test program, to count the
// bytes it holds.
#include "bench/heap_bytes.h"

namespace {

using smc_testing::SmcQuery;
using smc_testing::ticks;

// Notes the heap held at two steps of the check, then stops it, as the
// engine does when its client goes.
class MeasuringJob : public AbstractJob
{
public:
    MeasuringJob(const PropertyRecord& property, ModelChecker& checker)
        : AbstractJob(property), checker_(checker)
    {
    }
    void tick() override
    {
        ++ticks;
        if (ticks == early)
            heldEarly = bench_support::heapBytes;
        if (ticks == late) {
            heldLate = bench_support::heapBytes;
            checker_.stop();
        }
    }
    void reportError(const std::string&) override {}

    // Runs of Ticks take ten steps each.
    static constexpr int32_t early = 20000;
    static constexpr int32_t late = 220000;
    int32_t ticks = 0;
    int64_t heldEarly = -1;
    int64_t heldLate = -1;

private:
    ModelChecker& checker_;
};

TEST(SampleMemory, ARunCountOfTheLargestIntegerKeepsNothingPerRun)
{
    const char* const queries[] = {
        "E[<=10; 2147483647](max: n)",
        "E[<=10; 2147483647](min: n)",
        // About 1.8e8 runs for this half-width.
        "Pr[<=10](<> n >= 5)",
    };
    Options options = smc_testing::statisticalOptions();
    options.progressEnabled = true;
    options.epsilon = 0.0001;
    for (const char* query : queries) {
        SmcQuery q(ticks, options);
        const PropertyBuilderRef builder = q.checker->createPropertyBuilder();
        builder->parse(query);
        ASSERT_EQ(builder->getProperties().size(), 1u) << query;
        const base::ObjectRef<MeasuringJob> job =
            new MeasuringJob(builder->getProperties().front(), *q.checker);
        q.checker->check(job.get());
        ASSERT_GE(job->heldEarly, 0) << query;
        ASSERT_GE(job->heldLate, 0) << query;
        // Twenty thousand runs more than at the first look: a double per
        // run would be 160 kB.
        EXPECT_LT(job->heldLate - job->heldEarly, 4096) << query;
        q.checker->setCurrentJob(nullptr);
    }
}

} // namespace
