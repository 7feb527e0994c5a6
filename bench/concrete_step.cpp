// Steps of random runs per second: the delay and the transition of one step
// on generated networks of N processes, each cycling through two locations
// with bounded invariants and a broadcast that every other process may
// receive. Variants: stepped (small steps, as when a query uses real
// functions) or not, and with a global clock of the model, which turns off
// the remembering of drawn delays, or with local clocks only. The "allocs"
// counter is the number of heap allocations per step.
#include "model/core/system.h"
#include "model/typecheck/entry_points.h"
#include "verifier/compiler/compiler.h"
#include "verifier/smc/concrete_delay.h"
#include "verifier/smc/concrete_trans.h"
#include "verifier/system/channel.h"
#include "verifier/system/system.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "bench/allocation_count.h"

using bench_support::allocations;

namespace {

std::string networkText(int64_t n, bool globalClock)
{
    std::string text = globalClock ? "clock g; " : "";
    text += "broadcast chan c; "
            "process P() { clock x; state A {x <= 10}, B {x <= 5}; init A; "
            "trans A -> B { guard x >= 4; assign x = 0; }, "
            "B -> A { guard x >= 2; sync c!; assign x = 0; }, "
            "B -> A { sync c?; assign x = 0; }; } ";
    std::string system = "system ";
    for (int64_t p = 0; p < n; ++p) {
        text += "P" + std::to_string(p) + " = P(); ";
        system += (p ? ", P" : "P") + std::to_string(p);
    }
    return text + system + ";";
}

class Counter : public pipeline::Sink<ConcreteState>
{
public:
    bool put(ConcreteState*) override { return true; }
};

void BM_ConcreteStep(benchmark::State& bench)
{
    const int64_t n = bench.range(0);
    const bool stepped = bench.range(1) != 0;
    const bool globalClock = bench.range(2) != 0;
    ZEPH::TimedAutomataSystem model;
    if (!buildSystemFromTextBuffer(networkText(n, globalClock).c_str(), &model, true) ||
        model.hasErrors()) {
        bench.SkipWithError("model does not compile");
        return;
    }
    CompilerRef compiler = new Compiler(&model);
    SystemRef system = compiler->compile();
    system->analyseProcesses();

    bool aborted = false;
    bool stuck = false;
    int32_t steps = 0;
    StatisticalResult result;
    const RunSettings settings{&result, false};
    base::SeedSequence seeds;
    ConcreteDelay delay(*system, settings, seeds);
    delay.setRecordsRealFunctions(stepped);
    ConcreteTrans trans(*system, settings, seeds);
    Counter end;
    delay.setAborted(&aborted);
    delay.setStuckFlag(&stuck);
    delay.connect(&trans);
    trans.setAborted(&aborted);
    trans.setStepCounter(&steps);
    trans.setCandidateValid(delay.getCandidateValid());
    trans.connect(&end);
    trans.start();

    std::unique_ptr<ConcreteState> state = ConcreteState::createInitialState(system.get());
    delay.reset();
    const uint64_t before = allocations;
    for (auto _ : bench) {
        delay.put(state.get());
        benchmark::DoNotOptimize(state->getClockValues()->values);
    }
    const uint64_t made = allocations - before;
    if (aborted || stuck)
        bench.SkipWithError(result.runs.c_str());
    bench.counters["allocs"] = double(made) / double(bench.iterations());
    bench.counters["transitions"] = double(steps) / double(bench.iterations());
    bench.SetItemsProcessed(bench.iterations());
}
BENCHMARK(BM_ConcreteStep)
    ->ArgNames({"n", "stepped", "globalClock"})
    ->ArgsProduct({{2, 10, 50}, {0, 1}, {0, 1}});

} // namespace
