// Cost of the state operations every search step makes: taking a state from
// the pool and giving it back, copying, relating, delaying, running the
// updates of a transition and checking invariants; and the memory a state
// takes. Each runs on a model of n processes (two locations each, invariant
// x_p <= 1000 in the first), n integer variables and min(n, 10) clocks
// besides the reference clock. The "allocs" counter is the number of heap
// allocations per call in the timed loop.
#include "verifier/system/channel.h"
#include "verifier/system/clock_expression.h"
#include "verifier/system/edge.h"
#include "verifier/system/location.h"
#include "verifier/system/process.h"
#include "verifier/system/symbolic_state.h"
#include "verifier/system/system.h"
#include "verifier/system/variable.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "bench/allocation_count.h"
#include "tests/verifier/system/state_model.h"

using bench_support::allocations;

namespace {

using testing_support::Assign;

ExpressionRef atMost(int32_t clock, int32_t bound)
{
    return new ClockExpr(ClockConstraint(new Constant(clock), new Constant(0),
                                         new Constant(bound), false, {clock}, {}, bound, bound,
                                         {}));
}

struct Model
{
    explicit Model(int32_t n) : system(new System)
    {
        const int32_t clocks = n < 10 ? n : 10;
        system->addClock("t(0)");
        for (int32_t c = 1; c <= clocks; ++c)
            system->addClock("x" + std::to_string(c));
        std::vector<Variable*> variables;
        for (int32_t v = 0; v < n; ++v)
            variables.push_back(system->addStateVariable("v" + std::to_string(v), 0, 100, v % 7));
        system->setNumberOfLocations(uint32_t(2 * n));
        for (int32_t p = 0; p < n; ++p) {
            ProcessRef process(new Process(2, "P" + std::to_string(p)));
            Location* l0 = appendLocation(system->getLocationTable(), p, 0, "L0", false, false);
            Location* l1 = appendLocation(system->getLocationTable(), p, 1, "L1", false, false);
            l0->setInvariant(atMost(1 + p % clocks, 1000), "");
            process->setLocation(0, l0);
            process->setLocation(1, l1);
            process->setInitialLocation(l0);
            EdgeRef edge(new Edge);
            edge->setSource(l0);
            edge->setTarget(l1);
            edge->setGuard(new Constant(1), atMost(1 + p % clocks, 500), "");
            edge->setSync(new Constant(0), {}, "");
            ExpressionRef reset = new Assign(system->getVariable(system->getClockList()[std::size_t(1 + p % clocks)]),
                                             new Constant(0));
            edge->setAssignment(new CommaExpression(new Assign(variables[std::size_t(p)], new Constant(3)),
                                                    reset),
                                "");
            process->setEdges({edge});
            system->addProcess(process);
            edges.push_back(edge);
        }
        // The first two processes move together.
        transition[0] = edges[0].get();
        transition[1] = edges[1].get();
        transition[2] = nullptr;
    }

    base::ObjectRef<System> system;
    std::vector<EdgeRef> edges;
    Edge* transition[3];
};

// Runs body per iteration and reports heap allocations per call.
template <typename Body>
void measure(benchmark::State& state, Body body)
{
    const uint64_t before = allocations;
    for (auto _ : state)
        body();
    state.counters["allocs"] =
        double(allocations - before) / double(state.iterations() == 0 ? 1 : state.iterations());
}

void BM_AllocateRecycle(benchmark::State& state)
{
    Model model(int32_t(state.range(0)));
    SymbolicState::recycle(SymbolicState::allocate(model.system.get()));
    measure(state, [&] {
        SymbolicState* s = SymbolicState::allocate(model.system.get());
        benchmark::DoNotOptimize(s);
        SymbolicState::recycle(s);
    });
}
BENCHMARK(BM_AllocateRecycle)->Arg(2)->Arg(10)->Arg(50);

void BM_Clone(benchmark::State& state)
{
    Model model(int32_t(state.range(0)));
    SymbolicState* initial = model.system->createInitialState();
    SymbolicState::recycle(initial->clone());
    measure(state, [&] {
        SymbolicState* copy = initial->clone();
        benchmark::DoNotOptimize(copy);
        SymbolicState::recycle(copy);
    });
    SymbolicState::recycle(initial);
}
BENCHMARK(BM_Clone)->Arg(2)->Arg(10)->Arg(50);

// Equal discrete parts and equal zones held in separate blocks, the case
// where every part has to be compared.
void BM_Relation(benchmark::State& state)
{
    Model model(int32_t(state.range(0)));
    SymbolicState* a = model.system->createInitialState();
    SymbolicState* b = model.system->createInitialState();
    a->delay();
    model.system->checkInvariants(a);
    b->delay();
    model.system->checkInvariants(b);
    measure(state, [&] { benchmark::DoNotOptimize(a->relation(*b)); });
    SymbolicState::recycle(a);
    SymbolicState::recycle(b);
}
BENCHMARK(BM_Relation)->Arg(2)->Arg(10)->Arg(50);

// Delay of a zone shared with the state's predecessor, as after a
// transition: the zone is copied, then its upper bounds dropped.
void delayBenchmark(benchmark::State& state, bool stopWatch)
{
    Model model(int32_t(state.range(0)));
    if (stopWatch) {
        model.system->getProcess(0)->getLocation(0)->addClockRate(new Constant(1),
                                                                  new DoubleConstant(0.0), false);
        model.system->setHasStopWatches(true);
    }
    SymbolicState* s = model.system->createInitialState();
    const dbm::fed_t origin = s->getZone();
    measure(state, [&] {
        s->setZone(origin);
        s->delay();
    });
    SymbolicState::recycle(s);
}
void BM_Delay(benchmark::State& state) { delayBenchmark(state, false); }
void BM_DelayStopWatch(benchmark::State& state) { delayBenchmark(state, true); }
BENCHMARK(BM_Delay)->Arg(2)->Arg(10)->Arg(50);
BENCHMARK(BM_DelayStopWatch)->Arg(2)->Arg(10)->Arg(50);

// Two edges, each assigning a variable and resetting a clock, on a zone
// shared with the predecessor.
void updatesBenchmark(benchmark::State& state, bool modest)
{
    Model model(int32_t(state.range(0)));
    model.system->setModest(modest);
    SymbolicState* s = model.system->createInitialState();
    s->delay();
    const dbm::fed_t delayed = s->getZone();
    model.system->applyUpdates(s, model.transition);
    measure(state, [&] {
        s->setZone(delayed);
        model.system->applyUpdates(s, model.transition);
    });
    SymbolicState::recycle(s);
}
void BM_ApplyUpdates(benchmark::State& state) { updatesBenchmark(state, false); }
void BM_ApplyUpdatesModest(benchmark::State& state) { updatesBenchmark(state, true); }
BENCHMARK(BM_ApplyUpdates)->Arg(2)->Arg(10)->Arg(50);
BENCHMARK(BM_ApplyUpdatesModest)->Arg(2)->Arg(10)->Arg(50);

// n invariants x_p <= 1000 on a zone that already lies inside them.
void BM_CheckInvariants(benchmark::State& state)
{
    Model model(int32_t(state.range(0)));
    SymbolicState* s = model.system->createInitialState();
    measure(state, [&] { benchmark::DoNotOptimize(model.system->checkInvariants(s)); });
    SymbolicState::recycle(s);
}
BENCHMARK(BM_CheckInvariants)->Arg(2)->Arg(10)->Arg(50);

// Backward step over the two-edge transition, with the system's scratch
// memory warm.
void BM_StepBack(benchmark::State& state)
{
    Model model(int32_t(state.range(0)));
    SymbolicState* s = model.system->createInitialState();
    dbm::fed_t target = s->getZone();
    target.delay();
    dbm::fed_t zone = target;
    model.system->stepBack(*s, model.transition, zone, nullptr, -1, nullptr);
    measure(state, [&] {
        zone = target;
        model.system->stepBack(*s, model.transition, zone, nullptr, -1, nullptr);
    });
    SymbolicState::recycle(s);
}
BENCHMARK(BM_StepBack)->Arg(2)->Arg(10)->Arg(50);

// Heap bytes per pooled state with an empty zone ("heap"), and the object
// plus its one block of locations and values ("discrete").
void BM_BytesPerState(benchmark::State& state)
{
    Model model(int32_t(state.range(0)));
    constexpr int count = 10000;
    std::vector<SymbolicState*> states;
    states.reserve(count);
    double bytes = 0;
    for (auto _ : state) {
        const std::size_t before = mallinfo2().uordblks;
        for (int k = 0; k < count; ++k)
            states.push_back(SymbolicState::allocate(model.system.get()));
        bytes = double(mallinfo2().uordblks - before) / count;
        state.PauseTiming();
        for (SymbolicState* s : states)
            SymbolicState::recycle(s);
        states.clear();
        // Empty the pool so that the next round allocates anew.
        for (SymbolicState* s : model.system->getFreeStates())
            delete s;
        model.system->getFreeStates().clear();
        state.ResumeTiming();
    }
    const int32_t n = int32_t(state.range(0));
    state.counters["heap"] = bytes;
    state.counters["discrete"] =
        double(sizeof(SymbolicState) + sizeof(Location*) * std::size_t(n) + sizeof(int32_t) * std::size_t(n));
}
BENCHMARK(BM_BytesPerState)->Arg(2)->Arg(10)->Arg(50)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
