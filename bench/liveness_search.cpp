// Whole liveness and leads-to searches through the model checker, on
// Fischer's mutual exclusion protocol with N processes.
//
// Search/Q/N: Q 0 is "A<> P(1).x > 2", which holds: the liveness search
// visits every reachable state in which P(1).x <= 2 can last and finds no
// path along which it lasts for ever. Q 1 is "P(1).req --> P(1).x > 2",
// which holds: the reachability search starts a liveness search from every
// state it reaches with P(1) in req. Each iteration compiles afresh (the
// compilation is small beside the search). Counters:
// - "states": new states of the liveness searches (those the passed list
//   lets through onto the depth-first stack), per second;
// - "reached": states the reachability search of leads-to took from its
//   waiting list, per second;
// - "inner": liveness searches started per query;
// - "list": share of the time spent in the passed list's inclusion test;
// - "cycle": share of the time spent in the depth-first stack (push and
//   cycle test);
// - "detectors": share of the time spent in the deadlock and unboundedness
//   detectors (from the passed list's answer to the transition stage);
// - "allocs": heap allocations per liveness state, compilation included.
// The time shares are taken with four clock readings per state, which the
// totals include.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "base/page_blocks.h"
#include "bench/allocation_count.h"
#include "bench/models.h"
#include "model/typecheck/entry_points.h"
#include "verifier/checker/common/filter_configuration.h"
#include "verifier/checker/job.h"
#include "verifier/checker/list_choice.h"
#include "verifier/checker/model_checker.h"
#include "verifier/checker/property_builder.h"
#include "verifier/filters/query_filter.h"
#include "verifier/filters/transition_filter.h"
#include "verifier/lists/passed_list.h"

using bench_support::allocations;
using bench_support::CountingJob;
using bench_support::fischer;

namespace {

using Clock = std::chrono::steady_clock;

struct Tally
{
    int64_t states = 0;
    int64_t inner = 0;
    Clock::duration list{};
    Clock::duration cycle{};
    Clock::duration detectors{};
    Clock::time_point listDone{};
    bool afterList = false;
};
Tally tally;

class TimedPassedList : public CSSPassedList
{
public:
    // The depth-first stack behind the list is timed on its own.
    void connect(pipeline::Sink<Successor>* sink) override
    {
        stack_.target = sink;
        CSSPassedList::connect(&stack_);
    }

    bool put(Successor* successor) override
    {
        const Clock::time_point start = Clock::now();
        const Clock::duration cycleBefore = tally.cycle;
        const bool passed = CSSPassedList::put(successor);
        const Clock::time_point done = Clock::now();
        tally.list += (done - start) - (tally.cycle - cycleBefore);
        if (passed) {
            ++tally.states;
            tally.listDone = done;
            tally.afterList = true;
        }
        return passed;
    }

private:
    struct TimedStack : pipeline::Sink<Successor>
    {
        bool put(Successor* successor) override
        {
            const Clock::time_point start = Clock::now();
            const bool answer = target->put(successor);
            tally.cycle += Clock::now() - start;
            return answer;
        }
        pipeline::Sink<Successor>* target = nullptr;
    };
    TimedStack stack_;
};

class TimedTransitions : public TransitionFilter
{
public:
    using TransitionFilter::TransitionFilter;
    bool put(SymbolicState* state) override
    {
        if (tally.afterList) {
            tally.detectors += Clock::now() - tally.listDone;
            tally.afterList = false;
        }
        return TransitionFilter::put(state);
    }
};

// The reachability search's target stage: what it lets through starts a
// liveness search.
class CountingQuery : public QueryFilter
{
public:
    bool put(Successor* successor) override
    {
        const bool passed = QueryFilter::put(successor);
        tally.inner += passed;
        return passed;
    }
};

class BenchChecker : public ModelChecker
{
public:
    using ModelChecker::ModelChecker;
    void configurePipeline(Extrapolation extrapolationKind) override
    {
        ModelChecker::configurePipeline(extrapolationKind);
        FilterConfiguration& registry = getFilterConfiguration();
        registry.set(stages::PASSED_LIST,
                     [](FilterConfiguration* configuration, const char*,
                        const StageSetup&) -> pipeline::Connectable* {
                         auto* list = new TimedPassedList;
                         setUpList(*list, configuration->context());
                         return list;
                     });
        registry.set(stages::TRANSITION_FILTER_LIVENESS,
                     [](FilterConfiguration*, const char*,
                        const StageSetup& setup) -> pipeline::Connectable* {
                         auto* stage = new TimedTransitions(setup.system);
                         stage->setLending(setup.lending);
                         return stage;
                     });
        registry.set(stages::QUERY_FILTER,
                     [](FilterConfiguration*, const char*,
                        const StageSetup&) -> pipeline::Connectable* {
                         return new CountingQuery;
                     });
    }
};

const char* const queries[] = {"A<> P(1).x > 2", "P(1).req --> P(1).x > 2"};

void Search(benchmark::State& state)
{
    const char* query = queries[state.range(0)];
    const std::string text = fischer(int32_t(state.range(1)));
    ZEPH::TimedAutomataSystem model;
    if (!buildSystemFromTextBuffer(text.c_str(), &model, true) || model.hasErrors())
        throw std::runtime_error("the bench model does not compile");
    Options options;
    options.reuse = false;
    options.progressEnabled = true; // the reachability search counts its states
    base::ObjectRef<BenchChecker> checker = new BenchChecker(&model, options, base::processPageBlocks());

    tally = Tally{};
    int64_t reached = 0;
    uint64_t allocated = 0;
    Clock::duration total{};
    for (auto _ : state) {
        const PropertyBuilderRef builder = checker->createPropertyBuilder();
        builder->parse(query);
        if (model.hasErrors() || builder->getProperties().size() != 1)
            throw std::runtime_error(std::string("query refused: ") + query);
        const base::ObjectRef<CountingJob> job = new CountingJob(builder->getProperties().front());
        const uint64_t before = allocations;
        const Clock::time_point start = Clock::now();
        checker->check(job.get());
        total += Clock::now() - start;
        allocated += allocations - before;
        if (job->getResult() != JobResult::HOLDS) {
            state.SkipWithError("the property does not hold");
            break;
        }
        reached += job->ticks;
    }
    const double seconds = std::chrono::duration<double>(total).count();
    const auto share = [&](Clock::duration d) {
        return seconds > 0 ? std::chrono::duration<double>(d).count() / seconds : 0;
    };
    state.counters["states"] = benchmark::Counter(double(tally.states), benchmark::Counter::kIsRate);
    state.counters["reached"] = benchmark::Counter(double(reached), benchmark::Counter::kIsRate);
    state.counters["inner"] = double(tally.inner) / double(state.iterations());
    state.counters["perQuery"] = double(tally.states) / double(state.iterations());
    state.counters["list"] = share(tally.list);
    state.counters["cycle"] = share(tally.cycle);
    state.counters["detectors"] = share(tally.detectors);
    state.counters["allocs"] = tally.states ? double(allocated) / double(tally.states) : 0;
    checker = nullptr;
}
BENCHMARK(Search)
    ->ArgsProduct({{0, 1}, {4, 5, 6, 7}})
    ->ArgNames({"Q", "N"})
    ->Unit(benchmark::kMillisecond);

} // namespace
