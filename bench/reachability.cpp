// Whole reachability searches through the model checker, on generated
// models: Fischer's mutual exclusion protocol with N processes and a
// CSMA-style bus with N stations.
//
// Explore/M/N/R/O: one full exploration ("E<> false": nothing stops it) of
// model M (0 Fischer, 1 CSMA) with N processes, representation R, order O
// (0 breadth, 1 depth first), with a trace asked for ("trace 1"). Each
// iteration builds the compilation afresh (reuse is off), so the figures
// include the compilation, which is small beside the search. Counters:
// "explored" states taken from the waiting list per second, "stored" states
// the list holds at the end per second, "bytes" resident memory the search
// left (difference of the working set before and after, the list kept) per
// stored state (measured in the first iteration; pools that an earlier case
// filled hide it, so run a case on its own for that figure), "allocs" heap
// allocations per explored state, the compilation's included.
//
// ReuseLatency/N: a second query under "reuse 1" that a stored state of the
// first answers, on Fischer with N processes.
//
// Deadlock/D/N: E<> deadlock (D 1) against E<> false (D 0) on Fischer.
//
// Progress/P/N: full exploration with progress records enabled (P 1, the
// progress stage in the loop; the job only counts) against silent (P 0).
//
// Reduction/L/N: A[] not deadlock on Fischer with N processes under
// reduction level L (0 none to 3 extreme), every level keeping the loop
// entries that end a search; "states" what the list holds at the end.
//
// Updates/F: "E<> x - y > 2" on two processes that set, reset and copy
// three clocks, the setting of z to n and the reset of x written on the
// edges (F 0) or through functions that take the clock by reference (F 1):
// the same search, which should cost the same. Default options.
//
// Successors/M/N: the successors that reach the list (after delay and
// invariants), per second, in a full breadth-first exploration with the
// compact representation; the search is assembled as the model checker
// does, with a counting stage in the place of the absent symmetry stage.
#include "base/page_blocks.h"
#include "verifier/checker/job.h"
#include "verifier/checker/list_choice.h"
#include "verifier/checker/model_checker.h"
#include "verifier/checker/property_builder.h"
#include "verifier/checker/common/statistics.h"
#include "verifier/checker/reachability_filter.h"
#include "verifier/checker/sinks.h"
#include "verifier/system/symbolic_state.h"

#include <benchmark/benchmark.h>

#include <map>
#include <optional>
#include <stdexcept>
#include <string>

#include "base/host_statistics.h"
#include "bench/allocation_count.h"
#include "bench/models.h"
#include "model/typecheck/entry_points.h"

using bench_support::allocations;
using bench_support::CountingJob;
using bench_support::csma;
using bench_support::fischer;

namespace {

struct Bench
{
    Bench(const std::string& text, const Options& options)
    {
        if (!buildSystemFromTextBuffer(text.c_str(), &model, true) || model.hasErrors())
            throw std::runtime_error("model refused: " + model.getErrors().front().message);
        checker = new ModelChecker(&model, options, base::processPageBlocks());
    }

    base::ObjectRef<CountingJob> job(const char* query)
    {
        const PropertyBuilderRef builder = checker->createPropertyBuilder();
        builder->parse(query);
        if (model.hasErrors() || builder->getProperties().size() != 1)
            throw std::runtime_error(std::string("query refused: ") + query);
        return new CountingJob(builder->getProperties().front());
    }

    int32_t stored(const CountingJob& j) const
    {
        const StatisticRecord* size = j.getStatistics()->find("Size");
        return size && size->provider ? size->provider->getStatistic(size->id) : 0;
    }

    ZEPH::TimedAutomataSystem model;
    ModelCheckerRef checker;
};

uint64_t residentBytes()
{
    base::initProcessHandle();
    base::ProcessUsage usage;
    base::getProcessUsage(usage);
    return usage.workingSet * 1024;
}

Options searchOptions(int32_t representation, int32_t order, bool progress)
{
    Options options;
    options.representation = Representation(representation);
    options.order = SearchOrder(order);
    options.traceKind = TraceKind::some;
    options.progressEnabled = progress;
    return options;
}

void run(benchmark::State& state, const std::string& text, const Options& options,
         const char* query)
{
    Bench b(text, options);
    int64_t explored = 0;
    int64_t stored = 0;
    uint64_t allocated = 0;
    // The framework calls a case more than once; only its first call finds
    // the pools empty.
    static std::map<std::string, double> measured;
    const std::string key = text + query + std::to_string(int32_t(options.representation)) + "/" +
                            std::to_string(int32_t(options.order));
    const bool first = measured.find(key) == measured.end();
    double& bytes = measured[key];
    bool once = first;
    for (auto _ : state) {
        base::ObjectRef<CountingJob> job = b.job(query);
        const uint64_t before = residentBytes();
        const uint64_t allocationsBefore = allocations;
        b.checker->check(job.get());
        allocated += allocations - allocationsBefore;
        const uint64_t after = residentBytes();
        explored += job->ticks;
        const int32_t size = b.stored(*job);
        stored += size;
        // Later iterations find the pools the first one filled.
        if (once && size > 0 && after > before)
            bytes = double(after - before) / size;
        once = false;
    }
    state.counters["explored"] = benchmark::Counter(double(explored), benchmark::Counter::kIsRate);
    state.counters["stored"] = benchmark::Counter(double(stored), benchmark::Counter::kIsRate);
    state.counters["states"] = double(stored) / double(state.iterations());
    state.counters["bytes"] = bytes;
    state.counters["allocs"] = explored ? double(allocated) / double(explored) : 0;
}

void Explore(benchmark::State& state)
{
    const int32_t n = int32_t(state.range(1));
    const std::string text = state.range(0) == 0 ? fischer(n) : csma(n);
    run(state, text, searchOptions(int32_t(state.range(2)), int32_t(state.range(3)), true),
        "E<> false");
}
BENCHMARK(Explore)
    ->ArgsProduct({{0}, {5, 6}, {0, 1, 2, 3}, {0, 1}})
    ->ArgsProduct({{1}, {3, 4}, {0, 1, 2, 3}, {0, 1}})
    ->ArgNames({"M", "N", "R", "O"})
    ->Unit(benchmark::kMillisecond);

void ReuseLatency(benchmark::State& state)
{
    Options options;
    options.reuse = true;
    Bench b(fischer(int32_t(state.range(0))), options);
    b.checker->check(b.job("A[] true").get());
    for (auto _ : state) {
        base::ObjectRef<CountingJob> job = b.job("E<> P(1).cs");
        b.checker->check(job.get());
        benchmark::DoNotOptimize(job->getResult());
    }
}
BENCHMARK(ReuseLatency)->Arg(5)->Arg(6)->ArgName("N")->Unit(benchmark::kMicrosecond);

void Deadlock(benchmark::State& state)
{
    run(state, fischer(int32_t(state.range(1))), searchOptions(1, 0, true),
        state.range(0) ? "E<> deadlock" : "E<> false");
}
BENCHMARK(Deadlock)
    ->ArgsProduct({{0, 1}, {5, 6}})
    ->ArgNames({"D", "N"})
    ->Unit(benchmark::kMillisecond);

void Progress(benchmark::State& state)
{
    Options options = searchOptions(1, 0, state.range(0) != 0);
    run(state, fischer(int32_t(state.range(1))), options, "E<> false");
}
BENCHMARK(Progress)
    ->ArgsProduct({{0, 1}, {5, 6}})
    ->ArgNames({"P", "N"})
    ->Unit(benchmark::kMillisecond);

void Reduction(benchmark::State& state)
{
    Options options = searchOptions(1, 0, true);
    options.traceKind = TraceKind::none;
    options.reduction = static_cast<enum Reduction>(state.range(0));
    run(state, fischer(int32_t(state.range(1))), options, "A[] not deadlock");
}
BENCHMARK(Reduction)
    ->ArgsProduct({{0, 2, 3}, {3, 4, 5}})
    ->ArgNames({"L", "N"})
    ->Unit(benchmark::kMillisecond);

// z set to n and x reset by the updates given, among copies of the clocks
// with and without offsets.
std::string clockUpdates(const char* setZ, const char* resetX)
{
    return std::string("clock x, y, z; int[0,4] n;\n"
                       "void setTo(clock &a) { a = n; }\n"
                       "void reset(clock &a) { a = 0; }\n"
                       "process P0() { state L0, L1, L2; init L0;\n"
                       "  trans L0 -> L2 { assign z = y + 2, z = n, n = (n + 1) % 5; },\n"
                       "        L0 -> L0 { assign x = y + 1, ") +
           setZ +
           ", n = (n + 1) % 5; },\n"
           "        L2 -> L1 { assign z = 4, z = 0; },\n"
           "        L2 -> L0 { assign x = 0; }; }\n"
           "process P1() { state L0, L1, L2 { y <= 4 }; init L0;\n"
           "  trans L1 -> L2 { assign x = z, x = z + 2; },\n"
           "        L1 -> L1 { assign x = z, x = 1; },\n"
           "        L1 -> L0 { guard z < 3 && n == 2; assign x = n, x = 3; },\n"
           "        L0 -> L2 { assign " +
           resetX +
           ", y = 0, n = (n + 1) % 5; }; }\n"
           "system P0, P1;\n";
}

void Updates(benchmark::State& state)
{
    const bool called = state.range(0) != 0;
    run(state, called ? clockUpdates("setTo(z)", "reset(x)") : clockUpdates("z = n", "x = 0"),
        searchOptions(1, 0, true), "E<> x - y > 2");
}
BENCHMARK(Updates)->Arg(0)->Arg(1)->ArgName("F")->Unit(benchmark::kMillisecond);

// Counts what passes; stands where the symmetry stage would.
class CountingStage : public pipeline::AbstractFilter<Successor, Successor>
{
public:
    static inline int64_t count = 0;
    bool put(Successor* successor) override
    {
        ++count;
        return next->put(successor);
    }
};

pipeline::Connectable* createCountingStage(FilterConfiguration*, const char*, const StageSetup&)
{
    return new CountingStage;
}

void Successors(benchmark::State& state)
{
    const int32_t n = int32_t(state.range(1));
    Bench b(state.range(0) == 0 ? fischer(n) : csma(n), Options{});
    base::ObjectRef<CountingJob> job = b.job("E<> false");
    b.checker->check(job.get());
    FilterConfiguration& registry = b.checker->getFilterConfiguration();
    registry.set(stages::SYMMETRY_FILTER, createCountingStage);
    const SystemRef system = b.checker->getCompiledSystem();
    CountingStage::count = 0;
    // The search reads its query from the checker's context, as under check.
    b.checker->setCurrentJob(job.get());
    for (auto _ : state) {
        std::optional<SearchColourStates> colours(std::in_place, b.checker->getSearchContext());
        ReachabilityFilter search(&registry);
        colours.reset();
        StopSink sink(&search, nullptr);
        search.connect(&sink);
        search.start();
        Successor initial{PooledState(system->createInitialState()), emptyTransition(), {}};
        search.put(&initial);
        search.finish();
    }
    b.checker->setCurrentJob(nullptr);
    state.counters["successors"] =
        benchmark::Counter(double(CountingStage::count), benchmark::Counter::kIsRate);
}
BENCHMARK(Successors)
    ->ArgsProduct({{0}, {5, 6}})
    ->ArgsProduct({{1}, {3, 4}})
    ->ArgNames({"M", "N"})
    ->Unit(benchmark::kMillisecond);

} // namespace
