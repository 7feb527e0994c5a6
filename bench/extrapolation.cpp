// Cost of the extrapolation stages per successor: a put of each variant on a
// generated model of n processes (2, 10) and c clocks (3, 10, 20).
// Process p compares clock x_(p mod c) in L0 (invariant <= 10, guard >= 1 on
// the edge to L1) and resets it on the way back, so the clock is active in
// L0 only; the state has the even processes in L0 and the odd ones in L1.
// The zone is one member in which the clocks were reset one after the other
// and time passed between, so its differences exceed the bounds and every
// put has work to do. Before each put the zone is restored by copying its
// matrix into the state's private block; "Restore" measures that alone, to be
// subtracted. Counter "allocs": heap allocations per put (0 expected).
#include "base/pipeline.h"
#include "dbm/fed.h"
#include "verifier/checker/common/filter_configuration.h"
#include "verifier/filters/active_clock_reduction_filter.h"
#include "verifier/filters/extrapolation_filter.h"
#include "verifier/system/successor.h"
#include "verifier/system/clock_expression.h"
#include "verifier/system/constraint_expression.h"
#include "verifier/system/edge.h"
#include "verifier/system/extrapolation_info.h"
#include "verifier/system/location.h"
#include "verifier/system/process.h"
#include "verifier/system/symbolic_state.h"
#include "verifier/system/system.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/allocation_count.h"

using bench_support::allocations;

namespace {

class ResetClock : public TrivialExpression
{
public:
    explicit ResetClock(int32_t variable) { writes_.insert(variable); }
    void accept(ExpressionVisitor&) override {}
    int32_t evaluate(PublicState*) override { return 1; }
};

struct KeepingSink : pipeline::Sink<Successor>
{
    bool put(Successor*) override { return true; }
};

struct Model
{
    // With diagonal, process 0's guard also compares x1 - x2 < 3, which the
    // difference stage keeps exact.
    Model(int32_t n, int32_t clocks, bool diagonal) : system(new System)
    {
        system->addClock("t(0)");
        std::vector<int32_t> variables;
        for (int32_t c = 1; c <= clocks; ++c)
            variables.push_back(system->addClock("x" + std::to_string(c))->getIndex());
        system->setNumberOfLocations(uint32_t(2 * n));
        for (int32_t p = 0; p < n; ++p) {
            const uint32_t clock = uint32_t(p % clocks + 1);
            ProcessRef process(new Process(2, "P" + std::to_string(p)));
            Location* l[2];
            for (int32_t t = 0; t < 2; ++t) {
                l[t] = appendLocation(system->getLocationTable(), p, t, "L" + std::to_string(t),
                                      false, false);
                process->setLocation(t, l[t]);
            }
            l[0]->setInvariant(new SimpleConstraintExpr({clock, 0, dbm::boundLE(10)}), "");
            process->setInitialLocation(l[0]);
            EdgeRef there(new Edge), back(new Edge);
            there->setSource(l[0]);
            there->setTarget(l[1]);
            ExpressionRef guard(new SimpleConstraintExpr({0, clock, dbm::boundLE(-1)}));
            if (diagonal && p == 0)
                guard = new AndExpr(guard, new SimpleConstraintExpr({1, 2, dbm::boundLS(3)}));
            there->setGuard(new Constant(1), guard, "");
            there->setSync(new Constant(0), {}, "");
            back->setSource(l[1]);
            back->setTarget(l[0]);
            back->setGuard(new Constant(1), new Constant(1), "");
            back->setSync(new Constant(0), {}, "");
            back->setAssignment(new ResetClock(variables[clock - 1]), "");
            process->setEdges({there, back});
            system->addProcess(process);
        }
        system->analyseProcesses();

        state = SymbolicState::allocate(system.get());
        for (int32_t p = 0; p < n; ++p)
            state->setLocation(p, system->getProcess(p)->getLocation(p % 2));
        dbm::fed_t& zone = state->getZone();
        zone.setOrigin();
        for (int32_t c = 2; c <= clocks; ++c) {
            zone.delay();
            zone.restrictEntry(1, 0, dbm::boundLE(4 * c));
            zone.assignClock(uint32_t(c), 0);
        }
        zone.delay();
        const uint32_t dim = zone.dimension();
        original.resize(std::size_t(dim) * dim);
        zone.front().copyMatrixTo(original.data(), dim);
    }
    ~Model() { SymbolicState::recycle(state); }

    void restore() { state->getZone().assignMatrix(original.data()); }

    base::ObjectRef<System> system;
    SymbolicState* state;
    std::vector<dbm::entry_t> original;
};

enum Variant {
    difference,
    differenceWithoutActive,
    differenceDiagonal,
    local,
    lowerUpper,
    activeOnly,
    restoreOnly
};

void run(benchmark::State& bench, Variant variant)
{
    Model model(int32_t(bench.range(0)), int32_t(bench.range(1)), variant == differenceDiagonal);
    std::unique_ptr<pipeline::AbstractFilter<Successor, Successor>> stage;
    Extrapolator* extrapolator = nullptr;
    switch (variant) {
    case difference:
    case differenceWithoutActive:
    case differenceDiagonal: {
        auto* s = new ExtrapolationFilter(model.system.get());
        extrapolator = s;
        stage.reset(s);
        break;
    }
    case local: stage.reset(new LocalExtrapolationFilter(model.system.get())); break;
    case lowerUpper: stage.reset(new LULocalExtrapolationFilter(model.system.get())); break;
    case activeOnly:
    case restoreOnly: stage.reset(new ActiveClockReductionFilter(model.system.get())); break;
    }
    KeepingSink sink;
    stage->connect(&sink);
    stage->start();
    Successor successor{PooledState::lend(model.state), emptyTransition(), {}};
    for (int i = 0; i < 100; ++i) {
        model.restore();
        stage->put(&successor);
    }
    const uint64_t before = allocations;
    for (auto _ : bench) {
        model.restore();
        if (variant == restoreOnly)
            benchmark::DoNotOptimize(model.state->getZone().header());
        else if (variant == differenceWithoutActive)
            extrapolator->extrapolate(model.state, model.state->getZone());
        else
            stage->put(&successor);
    }
    bench.counters["allocs"] =
        benchmark::Counter(double(allocations - before) / double(bench.iterations()));
}

void Difference(benchmark::State& s) { run(s, difference); }
void DifferenceWithoutActiveClocks(benchmark::State& s) { run(s, differenceWithoutActive); }
void DifferenceKeepingAConstraint(benchmark::State& s) { run(s, differenceDiagonal); }
void Local(benchmark::State& s) { run(s, local); }
void LowerUpper(benchmark::State& s) { run(s, lowerUpper); }
void ActiveClocksOnly(benchmark::State& s) { run(s, activeOnly); }
void Restore(benchmark::State& s) { run(s, restoreOnly); }

void arguments(benchmark::internal::Benchmark* b)
{
    for (int64_t n : {2, 10})
        for (int64_t c : {3, 10, 20})
            b->Args({n, c});
    b->ArgNames({"processes", "clocks"});
}

BENCHMARK(Difference)->Apply(arguments);
BENCHMARK(DifferenceWithoutActiveClocks)->Apply(arguments);
BENCHMARK(DifferenceKeepingAConstraint)->Apply(arguments);
BENCHMARK(Local)->Apply(arguments);
BENCHMARK(LowerUpper)->Apply(arguments);
BENCHMARK(ActiveClocksOnly)->Apply(arguments);
BENCHMARK(Restore)->Apply(arguments);

} // namespace
