// Cost of the liveness search's cycle test, its path stack and its deadlock
// detector.
//
// ClosesCycle/N/C/F: one cycle test over a path of N entries (the entry the
// successor returns to, and N - 1 above it) in a ring of N locations whose
// edges each test one of C clocks and reset all of them. F=0: the
// successor's zone covers the entry's, so the inclusion test answers. F=1:
// the successor is narrowed (x0 >= 5), so the test walks the path back and
// refines once around the ring before it answers.
//
// StackPut/E/H: a put on a stack of E entries of distinct discrete states
// (a counter), walking the one chain of the successor's hash. H=0: a new
// discrete state, pushed and then popped again (the search's own rhythm);
// H=1: the discrete state of an entry, whose zone the successor covers, so
// the cycle is reported.
//
// IsDeadlocked/T/C: one deadlock test of a state whose location has T edges
// enabled after a delay, edge k bounding clock (k mod C) from above, so
// that none covers the zone alone.
//
// "allocs" is the heap allocations per call after warm-up.
#include <benchmark/benchmark.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "base/page_blocks.h"
#include "bench/allocation_count.h"
#include "model/core/system.h"
#include "model/typecheck/entry_points.h"
#include "verifier/checker/common/filter_configuration.h"
#include "verifier/checker/dfs_stack.h"
#include "verifier/checker/path_end_detectors.h"
#include "verifier/compiler/compiler.h"
#include "verifier/filters/lazy_copy_filter.h"
#include "verifier/filters/successor_filter.h"
#include "verifier/filters/transition_filter.h"
#include "verifier/lists/passed_list.h"
#include "verifier/system/channel.h"
#include "verifier/system/edge.h"
#include "verifier/system/process.h"
#include "verifier/system/symbolic_state.h"

using bench_support::allocations;

namespace {

struct Model
{
    explicit Model(const std::string& text)
    {
        if (!buildSystemFromTextBuffer(text.c_str(), &model, true) || model.hasErrors())
            throw std::runtime_error("the bench model does not compile");
        compiler = new Compiler(&model);
        system = compiler->compile();
        system->analyseProcesses();
    }
    ~Model()
    {
        system = nullptr;
        compiler = nullptr;
    }

    Transition edge(int32_t k)
    {
        Edge* const edges[2] = {system->getProcess(0)->getEdges()[std::size_t(k)].get(), nullptr};
        return system->internTransition(edges);
    }

    // The successor over the transition, delayed: what the search's stages
    // make of it here (no invariants, no urgency).
    SymbolicState* successor(SymbolicState* from, Transition t)
    {
        SymbolicState* s = from->clone();
        for (Transition e = t; *e; ++e)
            (*e)->evaluateGuard(s);
        system->applyUpdates(s, t);
        for (Transition e = t; *e; ++e)
            s->setLocation((*e)->getProcess()->getIndex(), (*e)->getTarget());
        system->checkInvariants(s);
        s->delay();
        return s;
    }

    ZEPH::TimedAutomataSystem model;
    CompilerRef compiler;
    SystemRef system;
};

std::string clocks(int32_t count)
{
    std::string out = "clock ";
    for (int32_t c = 0; c < count; ++c)
        out += (c ? ", x" : "x") + std::to_string(c);
    return out + ";\n";
}

// A passed list that files nothing, so that popping costs only the stack's
// own work.
struct NoPassedList : PassedList
{
    bool put(Successor*) override { return true; }
    void clear() override {}
    void add(SymbolicState*) override {}
};

struct Reported : pipeline::Sink<std::pair<int32_t, int32_t>>
{
    bool put(std::pair<int32_t, int32_t>*) override
    {
        ++count;
        return true;
    }
    int64_t count = 0;
};

void ClosesCycle(benchmark::State& state)
{
    const int32_t length = int32_t(state.range(0));
    const int32_t clockCount = int32_t(state.range(1));
    const bool fixpoint = state.range(2) != 0;
    std::string resets;
    for (int32_t c = 0; c < clockCount; ++c)
        resets += (c ? ", x" : "x") + std::to_string(c) + " := 0";
    std::string text = clocks(clockCount) + "process P() { state ";
    for (int32_t i = 0; i < length; ++i)
        text += (i ? ", L" : "L") + std::to_string(i);
    text += "; init L0; trans ";
    for (int32_t i = 0; i < length; ++i)
        text += std::string(i ? ", " : "") + "L" + std::to_string(i) + " -> L" +
                std::to_string((i + 1) % length) + " { guard x" + std::to_string(i % clockCount) +
                " >= 1; assign " + resets + "; }";
    text += "; }\nsystem P;\n";
    Model m(text);

    DFSStack stack(nullptr);
    Reported reported;
    stack.connect(&reported);
    SymbolicState* entry = m.system->createInitialState();
    entry->delay();
    Successor first{PooledState(entry), emptyTransition(), {}};
    stack.put(&first);
    for (int32_t i = 0; i + 1 < length; ++i) {
        Successor next{PooledState(m.successor(stack.top(), m.edge(i))), m.edge(i), {}};
        stack.put(&next);
    }
    Successor back{PooledState(m.successor(stack.top(), m.edge(length - 1))), m.edge(length - 1),
                   {}};
    if (fixpoint) {
        // No longer covering the entry, but still a cycle.
        SymbolicState* probe = back.state->clone();
        probe->getZone().setUnconstrained();
        const dbm::difference_t late{0, 1, dbm::boundLE(-5)};
        probe->getZone().restrictAll(&late, 1);
        back.state->getZone().intersectWith(probe->getZone());
        SymbolicState::recycle(probe);
    }
    DFSStack::Entry* bottom = stack.topEntry();
    int32_t depth = 1;
    for (; bottom->below; ++depth)
        bottom = bottom->below;
    if (depth != length || !stack.closesCycle(bottom, &back) ||
        bottom->state->getZone().includedIn(back.state->getZone()) == fixpoint) {
        state.SkipWithError("the ring does not give the intended case");
        return;
    }
    for (int i = 0; i < 4; ++i)
        stack.closesCycle(bottom, &back);
    const uint64_t before = allocations;
    for (auto _ : state)
        benchmark::DoNotOptimize(stack.closesCycle(bottom, &back));
    state.counters["allocs"] = double(allocations - before) / double(state.iterations());
}
BENCHMARK(ClosesCycle)
    ->ArgsProduct({{1, 10, 100}, {3, 10}, {0, 1}})
    ->ArgNames({"N", "C", "F"});

void StackPut(benchmark::State& state)
{
    const int32_t entries = int32_t(state.range(0));
    const bool closing = state.range(1) != 0;
    Model m("clock x;\nint[0,1000000] n;\n"
            "process P() { state L0; init L0; trans L0 -> L0 { assign n := n + 1; }; }\n"
            "system P;\n");
    NoPassedList passed;
    DFSStack stack(&passed);
    Reported reported;
    stack.connect(&reported);
    const Transition loop = m.edge(0);
    SymbolicState* initial = m.system->createInitialState();
    initial->delay();
    for (int32_t n = 0; n < entries; ++n) {
        SymbolicState* s = initial->clone();
        s->getVariables()[0] = n;
        Successor next{PooledState(s), loop, {}};
        stack.put(&next);
    }
    SymbolicState* probe = initial->clone();
    probe->getVariables()[0] = closing ? entries / 2 : entries;
    // Warm the pool and the free entries.
    for (int i = 0; i < 4; ++i) {
        Successor next{PooledState(probe->clone()), loop, {}};
        stack.put(&next);
        if (!closing)
            stack.pop();
    }
    const uint64_t before = allocations;
    for (auto _ : state) {
        Successor next{PooledState(probe->clone()), loop, {}};
        stack.put(&next);
        if (!closing)
            stack.pop();
    }
    state.counters["allocs"] = double(allocations - before) / double(state.iterations());
    if (closing && reported.count == 0)
        state.SkipWithError("no cycle was reported");
    SymbolicState::recycle(probe);
    SymbolicState::recycle(initial);
}
BENCHMARK(StackPut)->Args({100000, 0})->Args({100000, 1})->ArgNames({"E", "H"});

void IsDeadlocked(benchmark::State& state)
{
    const int32_t transitions = int32_t(state.range(0));
    const int32_t clockCount = int32_t(state.range(1));
    std::string text = clocks(clockCount) + "process P() { state L0, L1; init L0; trans ";
    for (int32_t k = 0; k < transitions; ++k)
        text += std::string(k ? ", " : "") + "L0 -> L1 { guard x" +
                std::to_string(k % clockCount) + " <= " + std::to_string(k + 1) + "; }";
    text += "; }\nsystem P;\n";
    Model m(text);
    FilterConfiguration registry{base::processPageBlocks()};
    registry.set(stages::TRANSITION_FILTER, createTransitionFilter);
    registry.set(stages::SUCCESSOR_FILTER, createSuccessorFilter);
    registry.set(stages::COPY_FILTER, createLazyCopyFilter);
    DeadlockDetector detector(&registry, StageSetup{m.system.get(), nullptr, Reduction::none});
    detector.start();
    SymbolicState* s = m.system->createInitialState();
    s->delay();
    for (int i = 0; i < 4; ++i)
        detector.isDeadlocked(s);
    const uint64_t before = allocations;
    for (auto _ : state)
        benchmark::DoNotOptimize(detector.isDeadlocked(s));
    state.counters["allocs"] = double(allocations - before) / double(state.iterations());
    SymbolicState::recycle(s);
    detector.finish();
}
BENCHMARK(IsDeadlocked)->ArgsProduct({{1, 4, 16}, {3, 10}})->ArgNames({"T", "C"});

} // namespace
