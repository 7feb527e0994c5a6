// Whole probability checks per second: "Pr[<=100](<> false)" estimated over
// 8 runs (epsilon 0.5) on N independent processes, each waiting 1 and
// counting. Variants: stepped (a clock with a real rate, so delays are cut
// into steps of 0.01) or not, and silent or ticking the job's progress
// every step. Counters: runs and steps per second, heap allocations per
// run and per step, the checker's set-up included.
#include "base/page_blocks.h"
#include "model/core/system.h"
#include "model/typecheck/entry_points.h"
#include "verifier/checker/job.h"
#include "verifier/checker/model_checker.h"
#include "verifier/checker/property_builder.h"
#include "verifier/smc/statistical_search.h"
#include "verifier/system/channel.h"

#include <benchmark/benchmark.h>

#include <string>

#include "bench/allocation_count.h"
#include "verifier/smc/statistical_searches.h"

using bench_support::allocations;

namespace {

std::string ticksText(int64_t n, bool stepped)
{
    std::string text = "process P() { clock x, y; int[0,1000] n; state A { x <= 1";
    text += stepped ? " && y' == 0.25 + 0.25 }; " : " }; ";
    text += "init A; trans A -> A { guard x >= 1; assign n = n + 1, x = 0; }; } ";
    std::string system = "system ";
    for (int64_t p = 0; p < n; ++p) {
        text += "P" + std::to_string(p) + " = P(); ";
        system += (p ? ", P" : "P") + std::to_string(p);
    }
    return text + system + ";";
}

class CountingJob : public AbstractJob
{
public:
    using AbstractJob::AbstractJob;
    void tick() override { ++ticks; }
    void reportError(const std::string&) override {}
    int64_t ticks = 0;
};

struct Check
{
    Check(int64_t n, bool stepped, bool progress)
    {
        if (!buildSystemFromTextBuffer(ticksText(n, stepped).c_str(), &model, true) ||
            model.hasErrors())
            return;
        Options options;
        options.deltaMinus = options.deltaPlus = 0.01;
        options.alpha = options.beta = 0.05;
        options.epsilon = 0.5;
        options.dt = 0.01;
        options.u0 = 0.9;
        options.u1 = 1.1;
        options.resolution = 4000;
        options.progressEnabled = progress;
        checker = new ModelChecker(&model, options, base::processPageBlocks());
        installStatisticalSearches(*checker);
        const PropertyBuilderRef builder = checker->createPropertyBuilder();
        builder->parse("Pr[<=100](<> false)");
        if (model.hasErrors() || builder->getProperties().size() != 1)
            return;
        job = new CountingJob(builder->getProperties().front());
        checker->setCurrentJob(job.get());
        checker->compileSystem(ExtrapolationInfo(), false);
        checker->compileProperty(job.get());
    }
    ~Check()
    {
        if (checker)
            checker->setCurrentJob(nullptr);
        job = nullptr;
        checker = nullptr;
    }

    bool ready() const { return job.get() != nullptr; }

    ZEPH::TimedAutomataSystem model;
    ModelCheckerRef checker;
    base::ObjectRef<CountingJob> job;
};

constexpr int64_t runsPerCheck = 8; // ln(40) / (2 * 0.5^2) = 7.4

void BM_ProbabilityCheck(benchmark::State& bench)
{
    const int64_t n = bench.range(0);
    const bool stepped = bench.range(1) != 0;
    const bool progress = bench.range(2) != 0;
    // The runs are the same whatever the seed: the steps of one check,
    // counted by ticking.
    int64_t steps = 0;
    {
        Check counting(n, stepped, true);
        if (!counting.ready()) {
            bench.SkipWithError("model or query does not compile");
            return;
        }
        buildProbaSearch(*counting.checker);
        steps = counting.job->ticks;
    }
    Check check(n, stepped, progress);
    const uint64_t before = allocations;
    for (auto _ : bench)
        benchmark::DoNotOptimize(buildProbaSearch(*check.checker));
    const double made = double(allocations - before);
    const double checks = double(bench.iterations());
    bench.counters["runs"] = benchmark::Counter(checks * runsPerCheck, benchmark::Counter::kIsRate);
    bench.counters["steps"] = benchmark::Counter(checks * double(steps), benchmark::Counter::kIsRate);
    bench.counters["allocsPerRun"] = made / (checks * runsPerCheck);
    bench.counters["allocsPerStep"] = made / (checks * double(steps));
}
BENCHMARK(BM_ProbabilityCheck)
    ->ArgNames({"n", "stepped", "progress"})
    ->ArgsProduct({{2, 10, 50}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

} // namespace
