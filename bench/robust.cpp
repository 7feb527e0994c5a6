// Cost of the robust search's cycle acceleration.
//
// Accelerate/K: one put of a state that closes a cycle of K steps (a ring of
// K locations, each bounding x by 5 and left through x >= 1 with x reset)
// with the bottom entry of a path of K entries: the clock and time tests,
// both fixpoints and the forward steps run, and the limit lies inside the
// state, which is pushed as covered and popped again. "backward/put" and
// "forward/put" are the passes of the two fixpoints per acceleration;
// "allocs" the heap allocations per put after warm-up.
#include <benchmark/benchmark.h>

#include <stdexcept>
#include <string>

#include "bench/allocation_count.h"
#include "model/core/system.h"
#include "model/typecheck/entry_points.h"
#include "verifier/checker/common/filter_configuration.h"
#include "verifier/checker/common/keys.h"
#include "verifier/checker/robust_dfs_stack.h"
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

    clearChannelTable();
    ZEPH::TimedAutomataSystem model;
    if (!buildSystemFromTextBuffer(text.c_str(), &model, true) || model.hasErrors())
        throw std::runtime_error("the bench model does not compile");
    CompilerRef compiler = new Compiler(&model);
    SystemRef system = compiler->compile();
    system->analyseProcesses();
    Process* process = system->getProcess(0);

    FilterConfiguration registry;
    registry.set(stages::SUCCESSOR_FILTER, createSuccessorFilter);
    registry.set(stages::DELAY_FILTER, createDelayFilter);
    registry.set(stages::EXTRAPOLATION_FILTER, createExtrapolationFilter);
    NoPassedList passed;
    RWaitingStack stack;
    RWaitingStack restart(true);
    Accept after;
    {
        RobustDFSStack dfs(&passed, &stack, &restart, &registry);
        dfs.connect(&after);
        dfs.configure(keys::SYSTEM, system.get());
        dfs.start();

        auto element = [&](int32_t location, int32_t edge) {
            RSuccessor r;
            r.state = system->createInitialState();
            r.state->setLocation(0, process->getLocation(location));
            r.state->getZone().setUnconstrained();
            system->checkInvariants(r.state);
            if (edge < 0) {
                r.transition = emptyTransition();
            } else {
                Edge* const edges[2] = {process->getEdges()[std::size_t(edge)].get(), nullptr};
                r.transition = internTransition(edges);
            }
            return r;
        };
        for (int32_t i = 0; i < length; ++i) {
            RSuccessor r = element(i, i - 1);
            dfs.put(&r);
        }
        const RSuccessor closing = element(0, length - 1);
        auto once = [&] {
            RSuccessor r = closing;
            r.state = closing.state->clone();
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
        SymbolicState::recycle(closing.state);
    }
    system = nullptr;
    compiler = nullptr;
    clearChannelTable();
}
BENCHMARK(Accelerate)->Arg(1)->Arg(10);

} // namespace
