// Cost of the deadlock predicate and of rebuilding a diagnostic trace.
//
// DeadlockEvaluate/T/C: one evaluation of "deadlock" on a state of one
// process whose location has T edges, over C clocks. Edge k bounds clock
// (k mod C) from above, so no transition covers the zone and every one is
// stepped back; the state's zone is the delayed origin. An E<> deadlock query
// pays this once per explored state. "allocs" is the heap allocations per
// evaluation.
//
// ReplayTrace/N: replaying a trace of N transitions (a self-loop that resets
// one clock) from the initial state; the time is reported per step as well.
#include "base/page_blocks.h"
#include "verifier/checker/common/deadlock.h"
#include "verifier/checker/common/filter_configuration.h"
#include "verifier/checker/trace_replay.h"
#include "verifier/system/symbolic_state.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/allocation_count.h"
#include "tests/verifier/checker/timed_model.h"

using bench_support::allocations;
using testing_support::TimedModel;

namespace {

std::string clockNames(int32_t clocks)
{
    std::string out;
    for (int32_t c = 1; c <= clocks; ++c)
        out += "x" + std::to_string(c) + " ";
    return out;
}

void DeadlockEvaluate(benchmark::State& state)
{
    const int32_t transitions = int32_t(state.range(0));
    const int32_t clocks = int32_t(state.range(1));
    std::string plan;
    for (int32_t k = 0; k < transitions; ++k)
        plan += "0>1:x" + std::to_string(k % clocks + 1) + "<=" + std::to_string(k + 1) + " ";
    TimedModel model(clockNames(clocks), {plan});
    FilterConfiguration registry{base::processPageBlocks()};
    TimedModel::registerStages(registry);
    base::ObjectRef<DeadlockExpr> dead(new DeadlockExpr(&registry, model.system));

    SymbolicState* s = model.state({0}, "true");
    s->getZone().setOrigin();
    s->getZone().delay();
    const dbm::fed_t origin = s->getZone();
    // Warm the pools.
    for (int i = 0; i < 4; ++i) {
        s->getZone() = origin;
        dead->evaluate(s);
    }
    const uint64_t before = allocations;
    for (auto _ : state) {
        s->getZone() = origin;
        benchmark::DoNotOptimize(dead->evaluate(s));
    }
    state.counters["allocs"] = double(allocations - before) / double(state.iterations());
    state.counters["states"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    SymbolicState::recycle(s);
}
BENCHMARK(DeadlockEvaluate)->ArgsProduct({{1, 4, 16}, {3, 10}})->ArgNames({"T", "C"});

void ReplayTrace(benchmark::State& state)
{
    const int32_t length = int32_t(state.range(0));
    TimedModel model("x y", {"0>0:x>=1/x"});
    FilterConfiguration registry{base::processPageBlocks()};
    TimedModel::registerStages(registry);
    const Transition loop = model.transition({model.edge(0, 0)});
    const TraceRef trace(new MTSTrace(std::vector<Transition>(std::size_t(length), loop)));
    SymbolicState* start = model.state({0}, "x==0,y==0");
    for (auto _ : state) {
        PathRef last = replayTrace(&registry, start, trace, nullptr);
        benchmark::DoNotOptimize(last.get());
    }
    state.SetItemsProcessed(state.iterations() * length);
    state.counters["per_step"] = benchmark::Counter(
        double(state.iterations()) * length, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    SymbolicState::recycle(start);
}
BENCHMARK(ReplayTrace)->Arg(10)->Arg(100)->Arg(1000);

} // namespace
