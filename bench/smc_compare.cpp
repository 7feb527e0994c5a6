// Pairs of runs per second of a comparison of two probabilities, whole
// queries through the model checker: both sides "<> P0.n >= 5" within 10
// time units on N independent ticking processes (each step waits 1 and
// counts in n), so that every check makes the same 291 agreeing pairs.
//
// Compare/B/N: B buckets (1: "smcparametric 0", 200: the default prefixes
// of the bound), which sets the cost of feeding a pair to the tests of every
// bucket beside the cost of its two runs. "pairs" counts pairs per second;
// a run ends at time 5, after about 5 N steps.
#include "base/page_blocks.h"
#include "model/typecheck/entry_points.h"
#include "verifier/checker/job.h"
#include "verifier/checker/model_checker.h"
#include "verifier/checker/property_builder.h"
#include "verifier/system/channel.h"

#include <benchmark/benchmark.h>

#include <string>

#include "bench/models.h"
#include "verifier/smc/statistical_searches.h"

namespace {

std::string ticks(int64_t n)
{
    std::string text = "process P() { clock x; int[0,100] n; state A { x <= 1 }; init A; "
                       "trans A -> A { guard x >= 1; assign n = n + 1, x = 0; }; } ";
    std::string system = "system ";
    for (int64_t p = 0; p < n; ++p) {
        text += "P" + std::to_string(p) + " = P(); ";
        system += (p ? ", P" : "P") + std::to_string(p);
    }
    return text + system + ";";
}

void BM_Compare(benchmark::State& bench)
{
    const int64_t buckets = bench.range(0);
    const int64_t n = bench.range(1);
    ZEPH::TimedAutomataSystem model;
    if (!buildSystemFromTextBuffer(ticks(n).c_str(), &model, true) || model.hasErrors()) {
        bench.SkipWithError("model does not compile");
        return;
    }
    Options options;
    options.deltaMinus = 0.01;
    options.deltaPlus = 0.01;
    options.dt = 0.01;
    options.alpha = 0.05;
    options.beta = 0.05;
    options.epsilon = 0.05;
    options.u0 = 0.9;
    options.u1 = 1.1;
    options.resolution = 4000;
    options.smcparametric = buckets > 1;
    options.bucketCount = buckets > 1 ? int32_t(buckets) : 0;
    ModelCheckerRef checker = new ModelChecker(&model, options, base::processPageBlocks());
    installStatisticalSearches(*checker);
    const char* query = "Pr[<=10](<> P0.n >= 5) >= Pr[<=10](<> P0.n >= 5)";

    int64_t pairs = 0;
    for (auto _ : bench) {
        const PropertyBuilderRef builder = checker->createPropertyBuilder();
        builder->parse(query);
        base::ObjectRef<bench_support::CountingJob> job =
            new bench_support::CountingJob(builder->getProperties().front());
        checker->check(job.get());
        if (job->getResult() != JobResult::HOLDS) {
            bench.SkipWithError("the comparison did not hold");
            return;
        }
        pairs += 291;
    }
    bench.counters["pairs"] = benchmark::Counter(double(pairs), benchmark::Counter::kIsRate);
    checker = nullptr;
}

BENCHMARK(BM_Compare)
    ->ArgNames({"B", "N"})
    ->Args({1, 1})
    ->Args({200, 1})
    ->Args({1, 10})
    ->Args({200, 10})
    ->Unit(benchmark::kMillisecond);

} // namespace
