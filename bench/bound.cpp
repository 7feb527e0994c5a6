// A bound query beside the safety check of the same model and options:
// the bound search should cost about what "A[] true" costs.
//
// Bound/F/Q: F the model (0 Fischer with 7 processes, 1 the critical region
// with 3 cells, 2 CSMA/CD with 6 stations searched depth first, 3 the train
// gate with 5 trains), Q 0 "A[] true" and Q 1 the sup of the first
// process's clock where its condition holds (the clock stays bounded
// there). Counter "explored": the states taken from the waiting list over
// every search the query made, a count a loaded machine does not change.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <stdexcept>
#include <string>

#include "bench/models.h"
#include "model/typecheck/entry_points.h"
#include "verifier/checker/model_checker.h"
#include "verifier/checker/property_builder.h"

using bench_support::CountingJob;

namespace {

struct Row
{
    std::string model;
    const char* sup;
    SearchOrder order;
};

Row row(int64_t f)
{
    switch (f) {
    case 0: return {bench_support::fischer(7), "sup{P(1).req}: P(1).x", SearchOrder::breadthFirst};
    case 1:
        return {bench_support::criticalRegion(3), "sup{prodcell(1).critical}: prodcell(1).x",
                SearchOrder::breadthFirst};
    case 2: return {bench_support::csma(6), "sup{Station(1).start}: Station(1).x", SearchOrder::depthFirst};
    default: return {bench_support::trainGate(5), "sup{Train(1).Appr}: Train(1).x", SearchOrder::breadthFirst};
    }
}

void Bound(benchmark::State& state)
{
    const Row r = row(state.range(0));
    Options options;
    options.order = r.order;
    options.progressEnabled = true;
    ZEPH::TimedAutomataSystem model;
    if (!buildSystemFromTextBuffer(r.model.c_str(), &model, true) || model.hasErrors()) {
        state.SkipWithError("model refused");
        return;
    }
    const ModelCheckerRef checker = new ModelChecker(&model, options);
    const char* query = state.range(1) ? r.sup : "A[] true";
    int64_t explored = 0;
    for (auto _ : state) {
        const PropertyBuilderRef builder = checker->createPropertyBuilder();
        builder->parse(query);
        if (model.hasErrors() || builder->getProperties().size() != 1) {
            state.SkipWithError("query refused");
            return;
        }
        const base::ObjectRef<CountingJob> job = new CountingJob(builder->getProperties().front());
        checker->check(job.get());
        if (job->getResult() != JobResult::HOLDS) {
            state.SkipWithError("no definite answer");
            return;
        }
        explored += job->ticks;
    }
    state.counters["explored"] = double(explored) / double(state.iterations());
}
BENCHMARK(Bound)->ArgsProduct({{0, 1, 2, 3}, {0, 1}})->ArgNames({"F", "Q"})->Unit(benchmark::kMillisecond);

} // namespace
