// A statistical query runs on the compilation at hand: it leaves the
// compiled system that the other queries and the simulator hold as it found
// it, and a symbolic query after it answers as on a fresh engine.
#include <gtest/gtest.h>

#include <string>

#include "base/page_blocks.h"
#include "verifier/checker/job.h"
#include "verifier/checker/model_checker.h"
#include "verifier/system/system.h"
#include "smc_query.h"

namespace {

using smc_testing::SmcQuery;

// Three processes: a counter that steps round 0 to 5 every time unit, a
// toggle and a process with a clock of its own.
const char* const network = "clock x;\nint[0,100] n;\nint[0,1] b;\n"
                            "process P() { state A { x <= 1 }; init A;\n"
                            "  trans A -> A { guard x >= 1; assign n = (n + 1) % 6, x = 0; }; }\n"
                            "process Q() { clock z; state C { z <= 3 }, D { z <= 3 }; init C;\n"
                            "  trans C -> D { guard z >= 1; assign b = 1, z = 0; }, D -> C { guard z >= 1; assign b = 0, z = 0; }; }\n"
                            "process R() { clock y; state E { y <= 2 }; init E; trans E -> E { guard y >= 2; assign y = 0; }; }\n"
                            "system P, Q, R;\n";

struct Layout
{
    const System* system;
    int32_t clocks;
    int32_t variables;
};

Layout layoutOf(const ModelChecker& checker)
{
    const SystemRef system = checker.getCompiledSystem();
    return {system.get(), system->getClockCount(), system->getVariableCount()};
}

TEST(StatisticalCompilation, AStatisticalQueryKeepsTheCompiledSystem)
{
    const char* const statistical[] = {
        "Pr[<=10](<> n >= 5)",
        "Pr[<=10](<> n >= 5) >= 0.5",
        "Pr[<=10](<> n >= 5) >= Pr[<=10](<> n >= 3)",
        "E[<=10; 100](max: n)",
        "simulate 10 [<=10] {n, x}",
        "MITL ((n >= 0) U[0;10] (n >= 5))",
    };
    const char* const symbolic[] = {"E<> n == 5 && b == 1", "sup: n", "A[] n <= 5", "E[] n <= 1"};
    Options options = smc_testing::statisticalOptions();
    options.traceKind = TraceKind::some;
    for (const char* query : statistical) {
        SCOPED_TRACE(query);
        SmcQuery q(network, options);
        // A symbolic query first, so that the statistical one finds the
        // compilation of another query.
        q.check("E<> n == 1");
        const Layout before = layoutOf(*q.checker);
        const base::ObjectRef<smc_testing::ProbeJob> job = q.check(query);
        EXPECT_NE(job->getResult(), JobResult::ERROR) << q.checker->getText();
        const Layout after = layoutOf(*q.checker);
        EXPECT_EQ(after.system, before.system);
        EXPECT_EQ(after.clocks, before.clocks);
        EXPECT_EQ(after.variables, before.variables);

        for (const char* then : symbolic) {
            SmcQuery fresh(network, options);
            const base::ObjectRef<smc_testing::ProbeJob> expected = fresh.check(then);
            const std::string expectedText = fresh.checker->getText();
            const base::ObjectRef<smc_testing::ProbeJob> answered = q.check(then);
            EXPECT_EQ(answered->getResult(), expected->getResult()) << then;
            EXPECT_EQ(q.checker->getText(), expectedText) << then;
            EXPECT_EQ(answered->getTrace() != nullptr, expected->getTrace() != nullptr) << then;
        }
    }
}

// Every compilation of the model draws a seed. A symbolic query refused for
// its property compiles nothing a later query sees, so the random runs
// after it are those of an engine that never had it; a symbolic query
// that ran compiled its own system and moves them on.
TEST(StatisticalCompilation, ARefusedPropertyLeavesLaterRunsAsTheyWere)
{
    const char* const estimate = "Pr[<=6](<> b == 1 && n == 3)";
    auto runAfter = [&](const char* before) {
        SmcQuery q(network);
        if (before)
            q.check(before);
        q.model.clearErrors();
        const base::ObjectRef<smc_testing::ProbeJob> job = q.check(estimate);
        EXPECT_EQ(job->getResult(), JobResult::HOLDS) << q.checker->getText();
        return q.result().estimate;
    };
    const double alone = runAfter(nullptr);
    ASSERT_GT(alone, 0.0);
    ASSERT_LT(alone, 1.0);
    EXPECT_EQ(runAfter("E<> x > 200000000"), alone);
    EXPECT_NE(runAfter("E<> n == 2"), alone);
}

// The statistical query compiles its property once, against the system at
// hand, whatever ran before it.
TEST(StatisticalCompilation, CompilesItsPropertyOnce)
{
    class Counting : public ModelChecker
    {
    public:
        using ModelChecker::ModelChecker;
        void compileProperty(AbstractJob* job) override
        {
            ModelChecker::compileProperty(job);
            ++compiled;
        }
        int32_t compiled = 0;
    };
    for (const char* before : {static_cast<const char*>(nullptr), "E<> n == 1", "E[] n <= 1"}) {
        SmcQuery q(network);
        const base::ObjectRef<Counting> checker =
            new Counting(&q.model, smc_testing::statisticalOptions(), base::processPageBlocks(), &q.seeds);
        installStatisticalSearches(*checker);
        q.checker = checker;
        if (before)
            q.check(before);
        const SystemRef system = checker->getCompiledSystem();
        checker->compiled = 0;
        const base::ObjectRef<smc_testing::ProbeJob> job = q.check("E[<=10; 20](max: n)");
        EXPECT_EQ(job->getResult(), JobResult::HOLDS) << (before ? before : "first");
        EXPECT_EQ(checker->compiled, 1) << (before ? before : "first");
        EXPECT_EQ(checker->getCompiledSystem(), system);
    }
}

} // namespace
