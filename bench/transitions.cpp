// Cost of enumerating the enabled transitions of a state, the first step of
// every exploration, on generated models of n processes of two locations:
// - internal: two edges without synchronisation from every location;
// - ring: process i emits on channel i + 1 and receives on channel i (the
//   last one wraps), so every channel has one handshake;
// - broadcast: process 0 emits on one broadcast channel that the next
//   min(8, n - 1) processes receive; every process also has an internal edge.
// Counters: "states" enumerated and "transitions" emitted per second, and
// "allocs", the heap allocations per put after start (the stage sizes its
// lists in start, so this must be 0).
#include "base/pipeline.h"
#include "verifier/checker/common/filter_configuration.h"
#include "verifier/system/successor.h"
#include "verifier/filters/transition_filter.h"
#include "verifier/system/channel.h"
#include "verifier/system/edge.h"
#include "verifier/system/location.h"
#include "verifier/system/process.h"
#include "verifier/system/symbolic_state.h"
#include "verifier/system/system.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "bench/allocation_count.h"

using bench_support::allocations;

namespace {

enum Shape { internal, ring, broadcast };

// Counts what reaches it and keeps the state the marker hands on.
struct CountingSink : pipeline::Sink<Successor>
{
    bool put(Successor* successor) override
    {
        transitions += successor->transition[0] ? 1 : 0;
        // The model's state goes round again.
        if (!successor->transition[0])
            successor->state.keep();
        return true;
    }
    uint64_t transitions = 0;
};

struct Model
{
    Model(Shape shape, int32_t n) : system(new System)
    {
        if (shape == ring)
            for (int32_t c = 1; c <= n; ++c)
                system->getChannels().add(false, false, "c" + std::to_string(c));
        if (shape == broadcast)
            system->getChannels().add(false, true, "b");
        system->addClock("t(0)");
        system->setNumberOfLocations(uint32_t(2 * n));
        const int32_t receivers = n - 1 < 8 ? n - 1 : 8;
        for (int32_t p = 0; p < n; ++p) {
            ProcessRef process(new Process(2, "P" + std::to_string(p)));
            Location* l[2];
            for (int32_t t = 0; t < 2; ++t) {
                l[t] = appendLocation(system->getLocationTable(), p, t, "L" + std::to_string(t),
                                      false, false);
                process->setLocation(t, l[t]);
            }
            process->setInitialLocation(l[0]);
            std::vector<EdgeRef> edges;
            for (int32_t t = 0; t < 2; ++t) {
                const auto add = [&](int32_t value) {
                    EdgeRef e(new Edge);
                    e->setSource(l[t]);
                    e->setTarget(l[1 - t]);
                    e->setGuard(new Constant(1), new Constant(1), "");
                    e->setSync(new Constant(value), value ? ChannelValues{value} : ChannelValues{},
                               "");
                    edges.push_back(e);
                };
                switch (shape) {
                case internal:
                    add(0);
                    add(0);
                    break;
                case ring:
                    add(p + 1);
                    add(-(p == 0 ? n : p));
                    break;
                case broadcast:
                    add(0);
                    if (p == 0)
                        add(1);
                    else if (p <= receivers)
                        add(-1);
                    break;
                }
            }
            process->setEdges(edges);
            system->addProcess(process);
        }
        system->analyseProcesses();
        state = SymbolicState::allocate(system.get());
        for (int32_t p = 0; p < n; ++p)
            state->setLocation(p, system->getProcess(p)->getLocation(0));
    }
    ~Model()
    {
        SymbolicState::recycle(state);
    }

    base::ObjectRef<System> system;
    SymbolicState* state;
};

void BM_Transitions(benchmark::State& state, Shape shape)
{
    Model model(shape, int32_t(state.range(0)));
    TransitionFilter stage(model.system.get());
    CountingSink sink;
    stage.connect(&sink);
    stage.start();
    const uint64_t before = allocations;
    for (auto _ : state)
        benchmark::DoNotOptimize(stage.put(model.state));
    const double puts = double(state.iterations() == 0 ? 1 : state.iterations());
    state.counters["allocs"] = double(allocations - before) / puts;
    state.counters["states"] = benchmark::Counter(double(state.iterations()),
                                                  benchmark::Counter::kIsRate);
    state.counters["transitions"] = benchmark::Counter(double(sink.transitions),
                                                       benchmark::Counter::kIsRate);
    state.counters["per_state"] = double(sink.transitions) / puts;
}

} // namespace

BENCHMARK_CAPTURE(BM_Transitions, internal, internal)->Arg(2)->Arg(10)->Arg(50);
BENCHMARK_CAPTURE(BM_Transitions, ring, ring)->Arg(2)->Arg(10)->Arg(50);
BENCHMARK_CAPTURE(BM_Transitions, broadcast, broadcast)->Arg(2)->Arg(10)->Arg(50);
