// Whole searches over the model families that zone-based checkers are
// usually compared on, through the model checker, one core.
//
// Explore/M/N/R: one full breadth-first exploration ("A[] true") of family M
// (0 Fischer, 1 CSMA/CD, 2 FDDI, 3 dining philosophers, 4 train gate, 5
// critical region) with N processes under representation R (0 full
// matrices, 1 compact). Counters: "stored" states the list holds at the
// end, "explored" states taken from the waiting list; both are counts,
// which a loaded machine does not change. Train gate 5 and 6 and critical
// region 4 and 5 end in milliseconds, mostly compiling; the larger sizes
// show the search itself.
//
// Liveness/Q/N: Q 0 is "A<> P(1).x > 2" and Q 1 "P(1).req --> P(1).wait"
// on Fischer with N processes, default options; both hold. Leads-to and
// "A[] true" also run for 9 and 10 processes, where the inner searches of
// leads-to outgrow the reachability search. For comparison
// with a reachability search over the same abstraction, Q 2 is "A[] true"
// with the default (lower/upper) extrapolation, which both liveness queries
// use, and Q 3 the same under the local extrapolation ("extrapolation 3").
// Counters:
// "states" the liveness searches let through their passed list, "reached"
// states of the reachability search of leads-to, "capped" 1 when the query
// was stopped after capSeconds of processor time (its time is then the cap,
// not an answer; processor time, because a shared machine stretches the
// other).
//
// Each iteration compiles afresh; the compilation is small beside the
// search.
#include <benchmark/benchmark.h>

#include <ctime>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "base/page_blocks.h"
#include "bench/models.h"
#include "model/typecheck/entry_points.h"
#include "verifier/checker/common/filter_configuration.h"
#include "verifier/checker/job.h"
#include "verifier/checker/list_choice.h"
#include "verifier/checker/model_checker.h"
#include "verifier/checker/property_builder.h"
#include "verifier/lists/passed_list.h"

using bench_support::CountingJob;

namespace {

constexpr double capSeconds = 30;

double processorSeconds() { return double(std::clock()) / CLOCKS_PER_SEC; }

std::string family(int64_t m, int32_t n)
{
    switch (m) {
    case 0: return bench_support::fischer(n);
    case 1: return bench_support::csma(n);
    case 2: return bench_support::fddi(n);
    case 3: return bench_support::philosophers(n);
    case 4: return bench_support::trainGate(n);
    default: return bench_support::criticalRegion(n);
    }
}

// The liveness searches' passed list, counting what it lets through and
// stopping the query once it has run past the cap.
struct Cap
{
    ModelChecker* checker = nullptr;
    double deadline = 0;
    int64_t states = 0;
    bool stopped = false;

    // The processor clock is a system call: it is read once every 1024
    // counts, or it would weigh on the rows it caps.
    void check(int64_t count)
    {
        if (!stopped && (count & 1023) == 0 && processorSeconds() > deadline) {
            stopped = true;
            checker->stop();
        }
    }
};
Cap cap;

class CappedPassedList : public CSSPassedList
{
public:
    bool put(Successor* successor) override
    {
        const bool passed = CSSPassedList::put(successor);
        if (passed) {
            ++cap.states;
            cap.check(cap.states);
        }
        return passed;
    }
};

class CappedJob : public CountingJob
{
public:
    using CountingJob::CountingJob;
    void tick() override
    {
        CountingJob::tick();
        cap.check(ticks);
    }
};

class BenchChecker : public ModelChecker
{
public:
    using ModelChecker::ModelChecker;
    void configurePipeline(Extrapolation extrapolationKind) override
    {
        ModelChecker::configurePipeline(extrapolationKind);
        getFilterConfiguration().set(
            stages::PASSED_LIST,
            [](FilterConfiguration* configuration, const char*,
               const StageSetup&) -> pipeline::Connectable* {
                auto* list = new CappedPassedList;
                setUpList(*list, configuration->context());
                return list;
            });
    }
};

struct Bench
{
    Bench(const std::string& text, const Options& options)
    {
        if (!buildSystemFromTextBuffer(text.c_str(), &model, true) || model.hasErrors())
            throw std::runtime_error("model refused: " + model.getErrors().front().message);
        checker = new BenchChecker(&model, options, base::processPageBlocks());
    }

    base::ObjectRef<CappedJob> job(const char* query)
    {
        const PropertyBuilderRef builder = checker->createPropertyBuilder();
        builder->parse(query);
        if (model.hasErrors() || builder->getProperties().size() != 1)
            throw std::runtime_error(std::string("query refused: ") + query);
        return new CappedJob(builder->getProperties().front());
    }

    static int32_t stored(const AbstractJob& j)
    {
        const StatisticRecord* size = j.getStatistics()->find("Size");
        return size && size->provider ? size->provider->getStatistic(size->id) : 0;
    }

    ZEPH::TimedAutomataSystem model;
    base::ObjectRef<BenchChecker> checker;
};

void Explore(benchmark::State& state)
{
    Options options;
    options.representation = Representation(int32_t(state.range(2)));
    options.progressEnabled = true;
    Bench b(family(state.range(0), int32_t(state.range(1))), options);
    int64_t explored = 0;
    int64_t stored = 0;
    for (auto _ : state) {
        base::ObjectRef<CappedJob> job = b.job("A[] true");
        cap = Cap{b.checker.get(), processorSeconds() + 3600};
        b.checker->check(job.get());
        if (job->getResult() != JobResult::HOLDS) {
            state.SkipWithError("A[] true did not hold");
            return;
        }
        explored += job->ticks;
        stored += Bench::stored(*job);
    }
    state.counters["explored"] = double(explored) / double(state.iterations());
    state.counters["stored"] = double(stored) / double(state.iterations());
}
BENCHMARK(Explore)
    ->ArgsProduct({{0}, {6, 8, 10}, {0, 1}})
    ->ArgsProduct({{1}, {8, 10, 11}, {0, 1}})
    ->ArgsProduct({{2}, {8, 10, 12, 13}, {0, 1}})
    ->ArgsProduct({{3}, {5, 6, 7}, {0, 1}})
    ->ArgsProduct({{4}, {5, 6, 8, 10}, {0, 1}})
    ->ArgsProduct({{5}, {4, 5, 6, 7}, {0, 1}})
    ->ArgNames({"M", "N", "R"})
    ->Unit(benchmark::kMillisecond);

const char* const livenessQueries[] = {"A<> P(1).x > 2", "P(1).req --> P(1).wait", "A[] true",
                                       "A[] true"};

void Liveness(benchmark::State& state)
{
    Options options;
    options.progressEnabled = true; // the reachability search of leads-to counts its states
    Bench b(bench_support::fischer(int32_t(state.range(1))), options);
    const char* query = livenessQueries[state.range(0)];
    int64_t reached = 0;
    int64_t states = 0;
    bool capped = false;
    for (auto _ : state) {
        base::ObjectRef<CappedJob> job = b.job(query);
        cap = Cap{b.checker.get(), processorSeconds() + capSeconds};
        b.checker->check(job.get());
        capped = capped || cap.stopped;
        if (!cap.stopped && job->getResult() != JobResult::HOLDS) {
            state.SkipWithError("the property does not hold");
            return;
        }
        reached += job->ticks;
        states += cap.states;
    }
    state.counters["states"] = double(states) / double(state.iterations());
    state.counters["reached"] = double(reached) / double(state.iterations());
    state.counters["capped"] = capped ? 1 : 0;
}
BENCHMARK(Liveness)
    ->ArgsProduct({{0, 1, 2, 3}, {5, 6, 7, 8}})
    ->ArgsProduct({{1, 2}, {9, 10}})
    ->ArgNames({"Q", "N"})
    ->Unit(benchmark::kMillisecond);

} // namespace
