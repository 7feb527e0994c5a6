// Cost of computing successors: the transition, lazy copy, successor and
// delay stages on a generated model of n processes and c clocks (3, 10, 20).
// Process p has one edge each way between its two locations, guarded by
// x_(p mod c) >= 1 and resetting that clock; both locations bound it by 10.
// Each stage is also measured alone, so that a regression in any one shows.
// Counters: "successors" per second, "copies" per state, and "allocs", heap
// allocations per successor once the pool is warm (0: zones move by handle
// swaps and states come from the pool).
#include "base/pipeline.h"
#include "verifier/checker/common/filter_configuration.h"
#include "verifier/filters/delay_filter.h"
#include "verifier/filters/lazy_copy_filter.h"
#include "verifier/system/successor.h"
#include "verifier/filters/successor_filter.h"
#include "verifier/filters/transition_filter.h"
#include "verifier/system/channel.h"
#include "verifier/system/constraint_expression.h"
#include "verifier/system/edge.h"
#include "verifier/system/location.h"
#include "verifier/system/process.h"
#include "verifier/system/symbolic_state.h"
#include "verifier/system/system.h"

#include <memory>
#include <type_traits>
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/allocation_count.h"

using bench_support::allocations;

namespace {

class ResetClock : public TrivialExpression
{
public:
    explicit ResetClock(uint32_t clock) : clock_(clock) {}
    void accept(ExpressionVisitor&) override {}
    int32_t evaluate(PublicState* state) override
    {
        state->updateValue(clock_, 0);
        return 1;
    }

private:
    uint32_t clock_;
};

// Counts the successors and keeps none: their states go back to the pool.
struct RecyclingSink : pipeline::Sink<Successor>
{
    bool put(Successor* successor) override
    {
        if (!successor)
            return true;
        ++successors;
        return true;
    }
    uint64_t successors = 0;
};

struct Model
{
    Model(int32_t n, int32_t clocks) : system(new System)
    {
        system->addClock("t(0)");
        for (int32_t c = 1; c <= clocks; ++c)
            system->addClock("x" + std::to_string(c));
        system->setNumberOfLocations(uint32_t(2 * n));
        for (int32_t p = 0; p < n; ++p) {
            const uint32_t clock = uint32_t(p % clocks + 1);
            ProcessRef process(new Process(2, "P" + std::to_string(p)));
            Location* l[2];
            for (int32_t t = 0; t < 2; ++t) {
                l[t] = appendLocation(system->getLocationTable(), p, t, "L" + std::to_string(t),
                                      false, false);
                l[t]->setInvariant(new SimpleConstraintExpr({clock, 0, 10 * 2 + 1}), "");
                process->setLocation(t, l[t]);
            }
            process->setInitialLocation(l[0]);
            std::vector<EdgeRef> edges;
            for (int32_t t = 0; t < 2; ++t) {
                EdgeRef e(new Edge);
                e->setSource(l[t]);
                e->setTarget(l[1 - t]);
                e->setGuard(new Constant(1), new SimpleConstraintExpr({0, clock, -1 * 2 + 1}), "");
                e->setSync(new Constant(0), ChannelValues{}, "");
                e->setAssignment(new ResetClock(clock), "");
                edges.push_back(e);
            }
            process->setEdges(edges);
            system->addProcess(process);
        }
        system->analyseProcesses();
        state = SymbolicState::allocate(system.get());
        for (int32_t p = 0; p < n; ++p)
            state->setLocation(p, system->getProcess(p)->getLocation(0));
        state->getZone().setUnconstrained();
        const dbm::difference_t bound{1, 0, 10 * 2 + 1};
        state->constrain(&bound, 1);
        edge = firstEdge();
    }

    Edge* firstEdge() const
    {
        for (const EdgeRef& e : system->getProcess(0)->getEdges())
            return e.get();
        return nullptr;
    }

    base::ObjectRef<System> system;
    SymbolicState* state;
    Edge* edge;
};

void counters(benchmark::State& state, uint64_t successors, uint64_t allocs, uint64_t copies)
{
    const double puts = double(state.iterations() == 0 ? 1 : state.iterations());
    state.counters["successors"] =
        benchmark::Counter(double(successors), benchmark::Counter::kIsRate);
    state.counters["allocs"] = double(allocs) / double(successors == 0 ? 1 : successors);
    state.counters["copies"] = double(copies) / puts;
}

// The whole chain, one source state per iteration.
void BM_Chain(benchmark::State& state)
{
    Model model(int32_t(state.range(0)), int32_t(state.range(1)));
    TransitionFilter transitions(model.system.get());
    LazyCopyFilter copy;
    SuccessorFilter successors(Reduction::conservative);
    DelayFilter delay;
    RecyclingSink sink;
    transitions.connect(&copy);
    copy.connect(&successors);
    successors.connect(&delay);
    delay.connect(&sink);
    transitions.start();
    copy.start();
    // Warm the pool.
    transitions.put(model.state->clone());
    sink.successors = 0;
    const uint64_t before = allocations;
    for (auto _ : state)
        transitions.put(model.state->clone());
    // Every successor but the last of a state is a copy.
    const uint64_t copies = sink.successors - uint64_t(state.iterations());
    counters(state, sink.successors, allocations - before, copies);
    SymbolicState::recycle(model.state);
}

// One stage alone, fed one clone of the source state per iteration with the
// first process's edge.
template <typename Stage>
void BM_Stage(benchmark::State& state)
{
    Model model(int32_t(state.range(0)), int32_t(state.range(1)));
    std::unique_ptr<Stage> made;
    if constexpr (std::is_constructible_v<Stage, Reduction>)
        made = std::make_unique<Stage>(Reduction::conservative);
    else
        made = std::make_unique<Stage>();
    Stage& stage = *made;
    RecyclingSink sink;
    stage.connect(&sink);
    Edge* transition[] = {model.edge, nullptr};
    Successor warm{PooledState(model.state->clone()), transition, {}};
    stage.put(&warm);
    sink.successors = 0;
    const uint64_t before = allocations;
    for (auto _ : state) {
        Successor s{PooledState(model.state->clone()), transition, {}};
        stage.put(&s);
    }
    counters(state, sink.successors, allocations - before, 0);
    SymbolicState::recycle(model.state);
}

// The copy stage: every iteration one transition, so each one copies.
void BM_CopyStage(benchmark::State& state)
{
    Model model(int32_t(state.range(0)), int32_t(state.range(1)));
    LazyCopyFilter stage;
    RecyclingSink sink;
    stage.connect(&sink);
    Edge* transition[] = {model.edge, nullptr};
    Successor first{PooledState::lend(model.state), transition, {}};
    stage.put(&first);
    stage.put(&first);
    sink.successors = 0;
    const uint64_t before = allocations;
    for (auto _ : state) {
        Successor s{PooledState::lend(model.state), transition, {}};
        stage.put(&s);
    }
    counters(state, sink.successors, allocations - before, sink.successors);
    Successor marker{PooledState(model.state), emptyTransition(), {}};
    stage.put(&marker);
}

void sizes(benchmark::internal::Benchmark* b)
{
    for (int64_t clocks : {3, 10, 20})
        b->Args({20, clocks});
}

} // namespace

BENCHMARK(BM_Chain)->Apply(sizes);
BENCHMARK_TEMPLATE(BM_Stage, SuccessorFilter)->Apply(sizes);
BENCHMARK_TEMPLATE(BM_Stage, DelayFilter)->Apply(sizes);
BENCHMARK(BM_CopyStage)->Apply(sizes);
