// Cost of the robust search's cycle acceleration.
//
// Accelerate/K: one put of a state that closes a cycle of K steps (a ring of
// K locations, each bounding x by 5 and left through x >= 1 with x reset)
// with the bottom entry of a path of K entries: the clock and time tests,
// both fixpoints and the forward steps run, and the limit lies inside the
// state, which is pushed as covered and popped again. "backward/put" and
// "forward/put" are the passes of the two fixpoints per acceleration;
// "allocs" the heap allocations per put after warm-up.
//
// Search/N/F/T: A[]* of mutual exclusion on Fischer's protocol with N
// processes, through the model checker (compilation included, reuse off):
// with F 0 it holds and the search explores everything; with F 1 the guard
// into cs is x >= 2, mutual exclusion fails and the search stops at the
// first counter-example. T 3 asks for the fastest trace, whose time clock
// is never abstracted. "states" the states a full search explores (counted
// once beforehand by the same search with a query every state satisfies),
// "states/s" those per second of the timed searches, "allocs" heap
// allocations per explored state, the compilation's included; of the
// counting search, "cycles/state" the cycles whose fixpoints ran per
// explored state, "steps/cycle" their length, "backward/cycle" and
// "forward/cycle" the passes of the fixpoints.
//
// Plain/N/F: the same query as A[], the exact search, to compare with.
#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "base/page_blocks.h"
#include "bench/allocation_count.h"
#include "bench/models.h"
#include "model/core/system.h"
#include "model/typecheck/entry_points.h"
#include "verifier/checker/common/filter_configuration.h"
#include "verifier/checker/job.h"
#include "verifier/checker/list_choice.h"
#include "verifier/checker/model_checker.h"
#include "verifier/checker/property_builder.h"
#include "verifier/checker/robust_checker.h"
#include "verifier/checker/robust_dfs_stack.h"
#include "verifier/system/expression.h"
#include "verifier/compiler/compiler.h"
#include "verifier/filters/delay_filter.h"
#include "verifier/filters/extrapolation_filter.h"
#include "verifier/filters/successor_filter.h"
#include "verifier/lists/passed_list.h"
#include "verifier/system/channel.h"
#include "verifier/system/edge.h"
#include "verifier/system/location.h"
#include "verifier/system/process.h"
#include "verifier/system/symbolic_state.h"

using bench_support::allocations;
using bench_support::CountingJob;
using bench_support::fischer;

namespace {

// A passed list that files nothing, so that popping costs only the stack's
// own work.
struct NoPassedList : PassedList
{
    bool put(Successor*) override { return true; }
    void clear() override {}
    void add(SymbolicState*) override {}
};

struct Accept : pipeline::Sink<Successor>
{
    bool put(Successor*) override { return true; }
};

void Accelerate(benchmark::State& state)
{
    const int32_t length = int32_t(state.range(0));
    std::string text = "clock x;\nprocess P() { state ";
    for (int32_t i = 0; i < length; ++i)
        text += (i ? ", L" : "L") + std::to_string(i) + " { x <= 5 }";
    text += "; init L0; trans ";
    for (int32_t i = 0; i < length; ++i)
        text += std::string(i ? ", " : "") + "L" + std::to_string(i) + " -> L" +
                std::to_string((i + 1) % length) + " { guard x >= 1; assign x := 0; }";
    text += "; }\nsystem P;\n";

    ZEPH::TimedAutomataSystem model;
    if (!buildSystemFromTextBuffer(text.c_str(), &model, true) || model.hasErrors())
        throw std::runtime_error("the bench model does not compile");
    CompilerRef compiler = new Compiler(&model);
    SystemRef system = compiler->compile();
    system->analyseProcesses();
    Process* process = system->getProcess(0);

    FilterConfiguration registry{base::processPageBlocks()};
    registry.set(stages::SUCCESSOR_FILTER, createSuccessorFilter);
    registry.set(stages::DELAY_FILTER, createDelayFilter);
    registry.set(stages::EXTRAPOLATION_FILTER, createExtrapolationFilter);
    NoPassedList passed;
    RWaitingStack stack;
    RWaitingStack restart;
    Accept after;
    {
        RobustDFSStack dfs(&passed, &stack, &restart, &registry,
                           StageSetup{system.get(), nullptr, Reduction::conservative});
        dfs.connect(&after);
        dfs.start();

        auto element = [&](int32_t location, int32_t edge) {
            RSuccessor r;
            r.state = PooledState(system->createInitialState());
            r.state->setLocation(0, process->getLocation(location));
            r.state->getZone().setUnconstrained();
            system->checkInvariants(r.state.get());
            if (edge < 0) {
                r.transition = emptyTransition();
            } else {
                Edge* const edges[2] = {process->getEdges()[std::size_t(edge)].get(), nullptr};
                r.transition = system->internTransition(edges);
            }
            return r;
        };
        for (int32_t i = 0; i < length; ++i) {
            RSuccessor r = element(i, i - 1);
            dfs.put(&r);
        }
        const RSuccessor closing = element(0, length - 1);
        auto once = [&] {
            RSuccessor r;
            r.state = PooledState(closing.state->clone());
            r.transition = closing.transition;
            r.siblings = closing.siblings;
            r.revisitBound = closing.revisitBound;
            r.parentOnCycle = closing.parentOnCycle;
            dfs.put(&r);
            if (restart.size() != 0)
                throw std::runtime_error("the bench cycle enlarged its state");
            dfs.pop();
        };
        once();
        const uint64_t backward = dfs.backwardPasses();
        const uint64_t forward = dfs.forwardPasses();
        const uint64_t before = allocations;
        for (auto _ : state)
            once();
        const double puts = double(state.iterations());
        state.counters["allocs"] = double(allocations - before) / puts;
        state.counters["backward/put"] = double(dfs.backwardPasses() - backward) / puts;
        state.counters["forward/put"] = double(dfs.forwardPasses() - forward) / puts;
        state.counters["accelerations/s"] =
            benchmark::Counter(puts, benchmark::Counter::kIsRate);
    }
    system = nullptr;
    compiler = nullptr;
}
BENCHMARK(Accelerate)->Arg(1)->Arg(10);

// No two processes in cs at once.
std::string mutualExclusion(int32_t n)
{
    std::string query = "A[]* true";
    for (int32_t i = 1; i <= n; ++i)
        for (int32_t j = i + 1; j <= n; ++j)
            query += " && !(P(" + std::to_string(i) + ").cs && P(" + std::to_string(j) + ").cs)";
    return query;
}

struct Count : pipeline::Sink<Successor>
{
    bool put(Successor*) override
    {
        ++states;
        return true;
    }
    int64_t states = 0;
};

// The states the robust search explores on the checker's compilation: each
// explored state's copy satisfies the constant true and reaches the count.
int64_t exploredStates(ModelChecker& checker, benchmark::State& state)
{
    std::optional<SearchColourStates> colours(std::in_place, checker.getSearchContext());
    const std::unique_ptr<RobustReachabilityChecker> search(
        createRobustReachabilityChecker(&checker.getFilterConfiguration(),
                                        searchSetup(checker.getSearchContext())));
    colours.reset();
    Count count;
    search->connect(&count);
    const ExpressionRef always = new Constant(1);
    search->setTarget(always);
    search->start();
    Successor initial{PooledState(checker.getCompiledSystem()->createInitialState()), emptyTransition(), {}};
    initial.state->setTraceIndex(-1);
    search->put(&initial);
    search->finish();
    const RobustDFSStack& path = search->getPath();
    const double cycles = double(path.accelerations());
    state.counters["cycles/state"] = cycles / double(count.states);
    state.counters["steps/cycle"] = cycles > 0 ? double(path.cycleSteps()) / cycles : 0;
    state.counters["backward/cycle"] = cycles > 0 ? double(path.backwardPasses()) / cycles : 0;
    state.counters["forward/cycle"] = cycles > 0 ? double(path.forwardPasses()) / cycles : 0;
    return count.states;
}

std::unique_ptr<ZEPH::TimedAutomataSystem> compiledModel(int32_t n, bool faulty)
{
    auto model = std::make_unique<ZEPH::TimedAutomataSystem>();
    if (!buildSystemFromTextBuffer(fischer(n, faulty ? "x >= 2" : "x > 2").c_str(), model.get(),
                                   true) ||
        model->hasErrors())
        throw std::runtime_error("the bench model does not compile");
    return model;
}

base::ObjectRef<CountingJob> makeJob(ModelChecker& checker, ZEPH::TimedAutomataSystem& model,
                                     const std::string& query)
{
    const PropertyBuilderRef builder = checker.createPropertyBuilder();
    builder->parse(query.c_str());
    if (model.hasErrors() || builder->getProperties().size() != 1)
        throw std::runtime_error("the bench query does not parse");
    return base::ObjectRef<CountingJob>(new CountingJob(builder->getProperties().front()));
}

void Search(benchmark::State& state)
{
    const int32_t n = int32_t(state.range(0));
    const bool faulty = state.range(1) != 0;
    const auto model = compiledModel(n, faulty);
    Options options;
    if (state.range(2) == 3) {
        options.traceKind = TraceKind::optimal;
        options.traceCriterion = TraceCriterion::fastest;
    }
    const ModelCheckerRef checker = new ModelChecker(model.get(), options, base::processPageBlocks());
    const std::string query = mutualExclusion(n);
    checker->check(makeJob(*checker, *model, query).get());
    const int64_t explored = exploredStates(*checker, state);
    const int32_t expected = faulty ? JobResult::DOES_NOT_HOLD : JobResult::HOLDS;
    const uint64_t before = allocations;
    for (auto _ : state) {
        const base::ObjectRef<CountingJob> j = makeJob(*checker, *model, query);
        checker->check(j.get());
        if (j->getResult() != expected)
            throw std::runtime_error("the robust search answers the wrong verdict");
    }
    const double searches = double(state.iterations());
    state.counters["states"] = double(explored);
    state.counters["states/s"] =
        benchmark::Counter(double(explored) * searches, benchmark::Counter::kIsRate);
    state.counters["allocs"] = double(allocations - before) / (double(explored) * searches);
}
BENCHMARK(Search)
    ->ArgsProduct({{3, 4}, {0, 1}, {0, 3}})
    ->ArgNames({"N", "F", "T"})
    ->Unit(benchmark::kMillisecond);

void Plain(benchmark::State& state)
{
    const int32_t n = int32_t(state.range(0));
    const bool faulty = state.range(1) != 0;
    const auto model = compiledModel(n, faulty);
    const ModelCheckerRef checker = new ModelChecker(model.get(), Options{}, base::processPageBlocks());
    const std::string query = mutualExclusion(n).substr(std::string("A[]* ").size());
    for (auto _ : state) {
        const base::ObjectRef<CountingJob> j = makeJob(*checker, *model, "A[] " + query);
        checker->check(j.get());
        benchmark::DoNotOptimize(j->getResult());
    }
}
BENCHMARK(Plain)
    ->ArgsProduct({{3, 4}, {0, 1}})
    ->ArgNames({"N", "F"})
    ->Unit(benchmark::kMillisecond);

} // namespace
