// Steps of random runs checked against a timed formula, per second: the
// delay, the transition and the rewriting of the formula of one step, on a
// model whose single process ticks once per time unit. The formula nests
// untils to the given depth, (n >= 0) U[0;5] (... U[0;5] (n >= goal)).
// With a goal of 3 every run is decided at time 3; with no goal (-1, the
// atom n < 0) every level keeps obligations pending until its window
// closes, and as nothing folds one obligation into another the residual
// grows with the number of distinct pending windows, a power of the depth
// (no goal is measured at depth 16). Counters: "nodes" is the heap allocations the
// rewriting makes per step (the new formula nodes), "allocs" those of the
// whole step, "residual" the largest residual formula seen, in nodes.
#include "model/core/system.h"
#include "model/typecheck/entry_points.h"
#include "verifier/compiler/compiler.h"
#include "verifier/smc/concrete_delay.h"
#include "verifier/smc/concrete_trans.h"
#include "verifier/smc/mitl_query.h"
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

int64_t size(const MitlExpr& formula)
{
    if (auto* binary = dynamic_cast<const MitlBinary*>(&formula))
        return 1 + size(*binary->getLeft()) + size(*binary->getRight());
    if (auto* next = dynamic_cast<const MitlNext*>(&formula))
        return 1 + size(*next->getOperand());
    return 1;
}

// Counts what the query allocates, apart from the rest of the step.
class CountingQuery : public pipeline::Sink<ConcreteState>
{
public:
    explicit CountingQuery(ConcreteMitlQuery& query) : query_(query) {}

    bool put(ConcreteState* state) override
    {
        const uint64_t before = allocations;
        const bool verdict = query_.put(state);
        nodes += allocations - before;
        largest = std::max(largest, size(*query_.getFormula()));
        return verdict;
    }

    uint64_t nodes = 0;
    int64_t largest = 0;

private:
    ConcreteMitlQuery& query_;
};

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
    bool decided = false;
    bool verdict = false;
    double delayCell = 0;
    int32_t steps = 0;
    StatisticalResult result;
    const RunSettings settings{&result, false};
    base::SeedSequence seeds;
    ConcreteDelay delay(*system, settings, seeds);
    ConcreteTrans trans(*system, settings, seeds);
    ConcreteMitlQuery query;
    CountingQuery counting(query);
    delay.setDelaySink(&delayCell);
    delay.setAborted(&aborted);
    delay.setStuckFlag(&stuck);
    delay.connect(&trans);
    trans.setAborted(&aborted);
    trans.setStepCounter(&steps);
    trans.setCandidateValid(delay.getCandidateValid());
    trans.connect(&counting);
    trans.start();
    query.setDecidedFlag(&decided);
    query.setVerdictFlag(&verdict);
    query.setDelaySource(&delayCell);

    const std::unique_ptr<ConcreteState> initial =
        ConcreteState::createInitialState(system.get(), ConcreteState::GlobalTime::kept);
    ConcreteState state(*initial);
    auto restart = [&] {
        initial->copyInto(state);
        decided = false;
        steps = 0;
        delay.reset();
        query.setFormula(formula);
        query.setPreviousState(state);
    };
    restart();
    int64_t runs = 0;
    const uint64_t before = allocations;
    for (auto _ : bench) {
        // A run ends when the formula is decided, and before the counter
        // leaves its range.
        if (decided || steps >= 95) {
            restart();
            ++runs;
        }
        delayCell = 0;
        delay.put(&state);
    }
    const uint64_t made = allocations - before;
    if (aborted || stuck)
        bench.SkipWithError(result.runs.c_str());
    const double n = double(bench.iterations());
    bench.counters["nodes"] = double(counting.nodes) / n;
    bench.counters["allocs"] = double(made) / n;
    bench.counters["residual"] = double(counting.largest);
    bench.counters["runs"] = double(runs);
    bench.SetItemsProcessed(bench.iterations());
}
BENCHMARK(BM_MitlStep)
    ->ArgNames({"depth", "goal"})
    ->Args({1, 3})
    ->Args({4, 3})
    ->Args({16, 3})
    ->Args({1, -1})
    ->Args({4, -1});

} // namespace
