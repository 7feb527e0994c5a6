// Steps of random runs checked against a timed formula, per second: the
// delay, the transition and the recording of the step in the run's signal,
// with its judgement as the checker makes it after every step (the test
// whether the run is long enough and, now and then, whether what it did
// decides the formula), on a model whose single process ticks once per
// time unit. The formula nests untils to the given depth,
// (n >= 0) U[0;5] (... U[0;5] (n >= goal)); with a goal a run is decided
// once n reaches it, with no goal (-1, the atom n < 0) it never holds and
// lasts 5 times the depth. Counters: "judge" is the heap allocations of
// the judgements per step, "allocs" those of the whole step, "runs" the
// runs judged.
#include "model/core/system.h"
#include "model/typecheck/entry_points.h"
#include "verifier/compiler/compiler.h"
#include "verifier/smc/concrete_delay.h"
#include "verifier/smc/concrete_trans.h"
#include "verifier/smc/mitl_signal.h"
#include "verifier/smc/statistical_checker.h"
#include "verifier/system/channel.h"
#include "verifier/system/system.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>

#include "bench/allocation_count.h"

using bench_support::allocations;

namespace {

const char* const ticks = "clock x; int[0,100] n; "
                          "process A() { state L {x <= 1}; init L; "
                          "trans L -> L { guard x >= 1; assign n = n + 1, x = 0; }; } "
                          "system A;";

void BM_MitlStep(benchmark::State& bench)
{
    const int64_t depth = bench.range(0);
    const int64_t goal = bench.range(1);
    ZEPH::TimedAutomataSystem model;
    if (!buildSystemFromTextBuffer(ticks, &model, true) || model.hasErrors()) {
        bench.SkipWithError("model does not compile");
        return;
    }
    CompilerRef compiler = new Compiler(&model);
    SystemRef system = compiler->compile();
    system->analyseProcesses();

    auto atom = [&](const char* text) -> MitlExprRef {
        const ZEPH::expr_t source = buildExpressionFromText(text, &model, true);
        return new MitlAtom(compiler->buildPredicate(source, ExpressionRef()), source);
    };
    const MitlExprRef always = atom("n >= 0");
    const std::string target = goal < 0 ? "n < 0" : "n >= " + std::to_string(goal);
    MitlExprRef formula = atom(target.c_str());
    for (int64_t level = 0; level < depth; ++level)
        formula = new MitlUntil(always, formula, 0, 5, 0);

    bool aborted = false;
    bool stuck = false;
    double delayCell = 0;
    int32_t steps = 0;
    StatisticalResult result;
    const RunSettings settings{&result, false};
    base::SeedSequence seeds;
    ConcreteDelay delay(*system, settings, seeds);
    ConcreteTrans trans(*system, settings, seeds);
    SMCDummySink end;
    MitlSignal signal(formula);
    delay.setDelaySink(&delayCell);
    delay.setAborted(&aborted);
    delay.setStuckFlag(&stuck);
    delay.connect(&trans);
    trans.setAborted(&aborted);
    trans.setStepCounter(&steps);
    trans.setCandidateValid(delay.getCandidateValid());
    trans.connect(&end);
    trans.start();

    const std::unique_ptr<ConcreteState> initial =
        ConcreteState::createInitialState(system.get(), ConcreteState::GlobalTime::kept);
    ConcreteState state(*initial);
    auto restart = [&] {
        initial->copyInto(state);
        steps = 0;
        delay.reset();
        signal.restart();
    };
    restart();
    int64_t runs = 0;
    int64_t holding = 0;
    uint64_t judging = 0;
    const uint64_t before = allocations;
    for (auto _ : bench) {
        signal.observe(state);
        delayCell = 0;
        const int32_t taken = steps;
        delay.put(&state);
        signal.addDelay(delay.getRates(), delayCell,
                        state.getClockValues()->values[state.getClockValues()->count - 1]);
        if (steps != taken)
            signal.addTransition();
        const uint64_t start = allocations;
        const MitlSignal::Verdict verdict = signal.judge();
        judging += allocations - start;
        if (verdict != MitlSignal::Verdict::open) {
            holding += verdict == MitlSignal::Verdict::holds;
            restart();
            ++runs;
        }
    }
    const uint64_t made = allocations - before;
    if (aborted || stuck)
        bench.SkipWithError(result.runs.c_str());
    const double n = double(bench.iterations());
    bench.counters["judge"] = double(judging) / n;
    bench.counters["allocs"] = double(made) / n;
    bench.counters["runs"] = double(runs);
    bench.counters["holding"] = double(holding);
    bench.SetItemsProcessed(bench.iterations());
}
BENCHMARK(BM_MitlStep)
    ->ArgNames({"depth", "goal"})
    ->Args({1, 3})
    ->Args({4, 3})
    ->Args({16, 3})
    ->Args({1, -1})
    ->Args({4, -1})
    ->Args({16, -1});

} // namespace
