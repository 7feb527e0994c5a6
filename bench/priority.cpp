// Cost per state of the priority and sorting stages. The model has n
// processes (2, 8, 32), each with one internal edge enabled in the source
// state; odd processes have level 1, even ones level 0, so half the
// transitions outrank the other half. With clocks the higher edges are
// guarded by x > 5 on a source zone 0 <= x <= 10, so the lower class fires
// where the higher one is disabled; without clocks the lower class is
// dropped. "pairwise:0" runs under a total channel order (no channel
// ranked), "pairwise:1" under a partial one (two unrelated channel pairs),
// which compares pair by pair.
// Counters: "states" per second, "copies" (state copies per state), and
// "allocs", heap allocations per state once the pool and caches are warm.

#include "base/pipeline.h"
#include "verifier/checker/common/filter_configuration.h"
#include "verifier/filters/priority_filter.h"
#include "verifier/filters/sorting_filter.h"
#include "verifier/system/successor.h"
#include "verifier/system/channel.h"
#include "verifier/system/constraint_expression.h"
#include "verifier/system/edge.h"
#include "verifier/system/location.h"
#include "verifier/system/process.h"
#include "verifier/system/symbolic_state.h"
#include "verifier/system/system.h"

#include <benchmark/benchmark.h>

#include <type_traits>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/allocation_count.h"

using bench_support::allocations;

namespace {

// Counts the successors, notes which carried the source itself, and gives
// their states back to the pool.
struct RecyclingSink : pipeline::Sink<Successor>
{
    bool put(Successor* successor) override
    {
        if (!successor)
            return true;
        ++successors;
        sources += successor->state.get() == source ? 1 : 0;
        if (!recycle)
            successor->state.keep();
        return true;
    }
    uint64_t successors = 0;
    uint64_t sources = 0;
    const SymbolicState* source = nullptr;
    bool recycle = true;
};

struct Model
{
    Model(int32_t n, bool clocks, bool partial) : system(new System)
    {
        for (const char* name : {"a", "b", "c", "d"})
            system->getChannels().add(false, false, name);
        system->addClock("t(0)");
        if (clocks)
            system->addClock("x");
        system->setNumberOfLocations(uint32_t(2 * n));
        for (int32_t p = 0; p < n; ++p) {
            ProcessRef process(new Process(2, "P" + std::to_string(p)));
            process->setPriority(p % 2);
            Location* l[2];
            for (int32_t t = 0; t < 2; ++t) {
                l[t] = appendLocation(system->getLocationTable(), p, t, "L" + std::to_string(t),
                                      false, false);
                process->setLocation(t, l[t]);
            }
            process->setInitialLocation(l[0]);
            EdgeRef e(new Edge);
            e->setSource(l[0]);
            e->setTarget(l[1]);
            ExpressionRef guard = clocks && p % 2 == 1
                                      ? ExpressionRef(new SimpleConstraintExpr({0, 1, -5 * 2}))
                                      : ExpressionRef(new Constant(1));
            e->setGuard(new Constant(1), guard, "");
            e->setSync(new Constant(0), ChannelValues{}, "");
            process->setEdges({e});
            system->addProcess(process);
            edges.push_back({e.get(), nullptr});
        }
        system->resizeChannelPriorities(4);
        if (partial) {
            system->addChannelPriority({1}, {2});
            system->addChannelPriority({3}, {4});
        }
        std::string error;
        system->checkChannelPriorities(error);
        if (system->hasTotalPriorityOrder() == partial)
            throw std::logic_error("unexpected channel order");
        system->analyseProcesses();
        state = SymbolicState::allocate(system.get());
        for (int32_t p = 0; p < n; ++p)
            state->setLocation(p, system->getProcess(p)->getLocation(0));
        state->getZone().setUnconstrained();
        if (clocks) {
            const dbm::difference_t bound{1, 0, 10 * 2 + 1};
            state->constrain(&bound, 1);
        }
    }
    ~Model()
    {
        SymbolicState::recycle(state);
    }

    base::ObjectRef<System> system;
    SymbolicState* state;
    std::vector<std::vector<Edge*>> edges;
};

void counters(benchmark::State& state, uint64_t allocs, uint64_t copies)
{
    const double n = double(state.iterations() == 0 ? 1 : state.iterations());
    state.counters["states"] = benchmark::Counter(n, benchmark::Counter::kIsRate);
    state.counters["allocs"] = double(allocs) / n;
    state.counters["copies"] = double(copies) / n;
}

// Arguments: transitions, clocks (0/1), partial order (0/1).
void BM_Priority(benchmark::State& state)
{
    Model model(int32_t(state.range(0)), state.range(1) != 0, state.range(2) != 0);
    PriorityFilter stage(*model.system);
    RecyclingSink sink;
    stage.connect(&sink);
    stage.start();
    const auto expand = [&] {
        SymbolicState* source = model.state->clone();
        sink.source = source;
        for (std::vector<Edge*>& t : model.edges) {
            Successor s{PooledState::lend(source), t.data(), {}};
            stage.put(&s);
        }
        Successor marker{PooledState(source), emptyTransition(), {}};
        stage.put(&marker);
    };
    for (int k = 0; k < 4; ++k)
        expand();
    sink.successors = sink.sources = 0;
    const uint64_t before = allocations;
    for (auto _ : state)
        expand();
    counters(state, allocations - before, sink.successors - sink.sources);
}

// Arguments: successors per state. Every successor carries the model's one
// state, which the sink keeps, and the estimate reads nothing, so the figure
// is the stage's own.
int32_t zeroCost(const SymbolicState*) { return 0; }

template <typename Stage>
void BM_Sorting(benchmark::State& state)
{
    Model model(int32_t(state.range(0)), true, false);
    base::SeedSequence seeds(1);
    Stage stage(seeds);
    RecyclingSink sink;
    sink.recycle = false;
    stage.connect(&sink);
    if constexpr (std::is_same_v<Stage, CostSortingFilter>)
        stage.setPruning(zeroCost);
    stage.start();
    const auto expand = [&] {
        stage.before(model.state);
        for (std::vector<Edge*>& t : model.edges) {
            Successor s{PooledState(model.state), t.data(), {}};
            stage.put(&s);
        }
        stage.after(true);
    };
    for (int k = 0; k < 4; ++k)
        expand();
    const uint64_t before = allocations;
    for (auto _ : state)
        expand();
    counters(state, allocations - before, 0);
}

} // namespace

BENCHMARK(BM_Priority)
    ->ArgNames({"transitions", "clocks", "pairwise"})
    ->ArgsProduct({{2, 8, 32}, {0, 1}, {0, 1}});
BENCHMARK_TEMPLATE(BM_Sorting, CostSortingFilter)->ArgName("successors")->Arg(2)->Arg(8)->Arg(32);
BENCHMARK_TEMPLATE(BM_Sorting, RandomSortingFilter)->ArgName("successors")->Arg(2)->Arg(8)->Arg(32);
