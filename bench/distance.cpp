// Cost of the distance stage of a target-directed search: one put, which
// reads two minima over the transition's edges and writes "#dist", for
// transitions of 1, 2 and 4 edges; and one start, which analyses the model,
// for 4, 16 and 64 processes of 20 locations whose edges read a variable
// that the next process writes. Counter "allocs": heap allocations per put
// (0 expected).
#include "verifier/filters/distance_filter.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/allocation_count.h"
#include "tests/verifier/filters/distance_model.h"
#include "verifier/system/symbolic_state.h"

using bench_support::allocations;
using distance_support::DistanceSettings;
using distance_support::Model;
using distance_support::Property;

namespace {

struct Discard : pipeline::Sink<Successor>
{
    bool put(Successor*) override { return true; }
};

// Processes P0..P(n-1), each a chain of 20 locations; every edge of Pi reads
// vi, which every edge of P(i+1) writes.
std::vector<std::string> chains(int32_t n, std::string& variables)
{
    std::vector<std::string> lines;
    for (int32_t p = 0; p < n; ++p) {
        variables += " v" + std::to_string(p);
        std::string line = "P" + std::to_string(p) + ":";
        for (int32_t l = 0; l < 19; ++l) {
            line += " " + std::to_string(l) + ">" + std::to_string(l + 1) + "/g:v" +
                    std::to_string(p);
            if (p > 0)
                line += "/w:v" + std::to_string(p - 1);
        }
        lines.push_back(line);
    }
    return lines;
}

void BM_DistancePut(benchmark::State& state)
{
    const int32_t edges = int32_t(state.range(0));
    DistanceSettings settings;
    std::string variables;
    const std::vector<std::string> lines = chains(4, variables);
    Model chain("", variables, lines);
    chain.system->getDistVariable();
    ExpressionRef property(new Property(chain.reads("P0.19"), Property::None));
    DistanceFilter filter;
    Discard sink;
    filter.setSystem(chain.system.get());
    filter.setProperty(property);
    filter.setTargetOrder();
    filter.connect(&sink);
    filter.start();
    std::vector<Edge*> transition;
    for (int32_t e = 0; e < edges; ++e)
        transition.push_back(chain.edge("P" + std::to_string(e), 5));
    transition.push_back(nullptr);
    Variable* distance = chain.system->findVariable("#dist");
    SymbolicState* s = SymbolicState::allocate(chain.system.get());
    Successor successor{PooledState::lend(s), transition.data(), {}};
    const uint64_t before = allocations;
    for (auto _ : state) {
        distance->setValue(s, 0);
        benchmark::DoNotOptimize(filter.put(&successor));
    }
    state.counters["allocs"] =
        benchmark::Counter(double(allocations - before) / double(state.iterations()));
    SymbolicState::recycle(s);
}
BENCHMARK(BM_DistancePut)->Arg(1)->Arg(2)->Arg(4);

void BM_DistanceStart(benchmark::State& state)
{
    DistanceSettings settings;
    std::string variables;
    const std::vector<std::string> lines = chains(int32_t(state.range(0)), variables);
    Model chain("", variables, lines);
    chain.system->getDistVariable();
    ExpressionRef property(new Property(chain.reads("P0.19"), Property::None));
    DistanceFilter filter;
    filter.setSystem(chain.system.get());
    filter.setProperty(property);
    filter.setTargetOrder();
    for (auto _ : state)
        filter.start();
}
BENCHMARK(BM_DistanceStart)->Arg(4)->Arg(16)->Arg(64)->Unit(benchmark::kMicrosecond);

} // namespace
