// Simulation queries: simulated steps per second, recording 1 or 10
// expressions on N independent Ticks processes (each waits 1 and counts
// every step in a shared n), and the points a run keeps against the steps
// it takes at the coarsest and a fine resolution. One iteration is one
// whole "simulate 1 [<=B] {...}" check with B chosen for about 20000 steps.
#include "base/page_blocks.h"
#include "model/core/system.h"
#include "model/typecheck/entry_points.h"
#include "verifier/checker/common/options.h"
#include "verifier/checker/job.h"
#include "verifier/checker/model_checker.h"
#include "verifier/checker/property_builder.h"
#include "verifier/system/channel.h"
#include "verifier/smc/statistical_searches.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

class QuietJob : public AbstractJob
{
public:
    using AbstractJob::AbstractJob;
    void tick() override {}
    void reportError(const std::string&) override {}
};

std::string ticksText(int64_t n)
{
    std::string text = "int[0,1000000] n;\n"
                       "process P() { clock x; state A { x <= 1 }; init A;\n"
                       "  trans A -> A { guard x >= 1; assign n = n + 1, x = 0; }; }\n";
    std::string system = "system ";
    for (int64_t p = 0; p < n; ++p) {
        text += "P" + std::to_string(p) + " = P();\n";
        system += (p ? ", P" : "P") + std::to_string(p);
    }
    return text + system + ";\n";
}

std::string queryText(int64_t n, int64_t expressions)
{
    std::string query = "simulate 1 [<=" + std::to_string(20000 / n) + "] {n";
    for (int64_t k = 1; k < expressions; ++k)
        query += ", n + " + std::to_string(k);
    return query + "}";
}

void BM_Simulate(benchmark::State& bench)
{
    const int64_t n = bench.range(0);
    const int64_t expressions = bench.range(1);
    ZEPH::TimedAutomataSystem model;
    if (!buildSystemFromTextBuffer(ticksText(n).c_str(), &model, true) || model.hasErrors()) {
        bench.SkipWithError("model does not compile");
        return;
    }
    Options options;
    options.dt = 0.01;
    options.resolution = int32_t(bench.range(2));
    ModelCheckerRef checker = new ModelChecker(&model, options, base::processPageBlocks());
    installStatisticalSearches(*checker);
    const PropertyBuilderRef builder = checker->createPropertyBuilder();
    builder->parse(queryText(n, expressions).c_str());
    if (model.hasErrors() || builder->getProperties().size() != 1) {
        bench.SkipWithError("query does not parse");
        return;
    }

    double steps = 0;
    double points = 0;
    for (auto _ : bench) {
        base::ObjectRef<QuietJob> job = new QuietJob(builder->getProperties().front());
        checker->check(job.get());
        const StatisticalResult::Simulation& record = checker->getStatisticalResult().simulation;
        if (job->getResult() != JobResult::HOLDS || record.series.empty() ||
            record.series[0].size() != 1) {
            bench.SkipWithError("the simulation failed");
            break;
        }
        // n counts the steps of all processes; the run's last point holds
        // its final value.
        steps += record.series[0][0].back().second;
        for (const std::vector<StatisticalResult::Run>& runs : record.series)
            points += double(runs[0].size());
    }
    bench.counters["steps/s"] = benchmark::Counter(steps, benchmark::Counter::kIsRate);
    bench.counters["points/run"] = points / double(expressions) / double(bench.iterations());
    bench.counters["steps/run"] = steps / double(bench.iterations());
    checker = nullptr;
}
BENCHMARK(BM_Simulate)
    ->ArgNames({"n", "expressions", "resolution"})
    ->ArgsProduct({{2, 10}, {1, 10}, {256, 4000}})
    ->Unit(benchmark::kMillisecond);

} // namespace
