// A search that ends early, by a fault of the model met half-way or by a
// stop, leaves the model checker as ready for the next query as a fresh one,
// whatever kind of search it was.
#include <gtest/gtest.h>

#include <string>

#include "verifier/checker/job.h"
#include "verifier/checker/model_checker.h"
#include "verifier/system/system.h"
#include "smc_query.h"

namespace {

using smc_testing::SmcQuery;

// Three processes; the counter's fourth step writes past the end of a, one
// time unit per step.
const char* const faulty = "clock x;\nint[0,100] n;\nint a[3];\nint[0,1] b;\n"
                           "process P() { state A { x <= 1 }; init A;\n"
                           "  trans A -> A { guard x >= 1; assign a[n] = 1, n = n + 1, x = 0; }; }\n"
                           "process Q() { clock z; state C { z <= 3 }, D { z <= 3 }; init C;\n"
                           "  trans C -> D { guard z >= 1; assign b = 1, z = 0; }, D -> C { guard z >= 1; assign b = 0, z = 0; }; }\n"
                           "process R() { clock y; state E { y <= 2 }; init E; trans E -> E { guard y >= 2; assign y = 0; }; }\n"
                           "system P, Q, R;\n";

// Stops the model checker at its second progress tick, from inside the
// search.
class StoppingJob : public AbstractJob
{
public:
    StoppingJob(const PropertyRecord& property, ModelChecker& checker)
        : AbstractJob(property), checker_(checker)
    {
    }
    void tick() override
    {
        if (++ticks == 2)
            checker_.stop();
    }
    void reportError(const std::string&) override {}
    int32_t ticks = 0;

private:
    ModelChecker& checker_;
};

struct Answer
{
    int32_t result;
    std::string text;
};

Answer answer(SmcQuery& q, const char* query)
{
    const base::ObjectRef<smc_testing::ProbeJob> job = q.check(query);
    return {job->getResult(), q.checker->getText()};
}

TEST(SearchAfterFailure, EveryKindLeavesTheCheckerReadyForTheNextQuery)
{
    const char* const failing[] = {
        "E<> n == 5",
        "A[] n < 5",
        "sup: n",
        "E[] n < 5",
        "A<> n == 5",
        "n == 1 --> n == 5",
        "E<>* n == 5",
        "A[]* n < 5",
        "Pr[<=10](<> n >= 5)",
        "Pr[<=10](<> n >= 5) >= 0.5",
        "Pr[<=10](<> n >= 5) >= Pr[<=10](<> n >= 6)",
        "E[<=10; 100](max: n)",
        "simulate 10 [<=10] {n}",
        "MITL ((n >= 0) U[0;10] (n >= 5))",
    };
    // None reaches the fault: the search finds n == 2 before it expands a
    // state with n == 3, the liveness search keeps to n <= 1, and no run
    // lasts beyond the counter's second step.
    const char* const next[] = {"E<> n == 2", "E[] n <= 1", "Pr[<=2](<> n >= 1)"};

    Options options = smc_testing::statisticalOptions();
    options.progressEnabled = true;
    for (const bool stop : {false, true}) {
        for (const char* query : failing) {
            SCOPED_TRACE(std::string(query) + (stop ? " (stopped)" : " (fault)"));
            SmcQuery q(faulty, options);
            const int32_t clocks = q.checker->getCompiledSystem()->getClockCount();
            const base::ObjectRef<smc_testing::ProbeJob> job = q.job(query);
            if (stop) {
                const base::ObjectRef<StoppingJob> stopping = new StoppingJob(job->getProperty(), *q.checker);
                // The liveness searches tick no progress: they end by the
                // fault instead.
                q.checker->check(stopping.get());
            } else {
                q.checker->check(job.get());
                EXPECT_EQ(job->getResult(), JobResult::ERROR);
            }
            EXPECT_EQ(q.checker->getRunningStage(), nullptr);
            ASSERT_TRUE(q.checker->getCompiledSystem());
            EXPECT_EQ(q.checker->getCompiledSystem()->getClockCount(), clocks);
            q.model.clearErrors();

            for (const char* then : next) {
                SmcQuery fresh(faulty, options);
                const Answer expected = answer(fresh, then);
                const Answer after = answer(q, then);
                EXPECT_EQ(after.result, expected.result) << then;
                EXPECT_EQ(after.text, expected.text) << then;
                EXPECT_FALSE(q.model.hasErrors()) << then;
            }
        }
    }
}

} // namespace
