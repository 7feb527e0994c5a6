// Full breadth-first explorations ("A[] true") of the families whose
// discrete states hold many zones each, where the inclusion checks of the
// passed/waiting list against the zones of the same discrete state are most
// of the work.
//
// Philosophers/N/R: the dining philosophers with timeouts, N of them, under
// representation R (0 full matrices, 1 compact, the default).
// FDDI/N: the FDDI token ring with N stations under representation 0.
//
// Counters, all counts that a loaded machine does not change: "stored"
// states the list holds at the end, "zones" zones put to the list (after
// the federation of a successor is split into its zones), "comparisons"
// zone relations asked per zone put.
#include <benchmark/benchmark.h>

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
#include "verifier/lists/css_passed_waiting_list.h"
#include "verifier/system/successor.h"
#include "verifier/system/symbolic_state.h"

using bench_support::CountingJob;

namespace {

struct Tally
{
    int64_t zones = 0;
    // The set of the search, kept for its count of comparisons.
    base::ObjectRef<CSS> css;
};
Tally tally;

// The default list, counting the zones put to it.
class CountingList : public CSSPassedWaitingList
{
public:
    bool put(Successor* successor) override
    {
        tally.zones += int64_t(successor->state->getZone().size());
        tally.css = css_;
        return CSSPassedWaitingList::put(successor);
    }
};

class CountingChecker : public ModelChecker
{
public:
    using ModelChecker::ModelChecker;
    void configurePipeline(Extrapolation extrapolationKind) override
    {
        ModelChecker::configurePipeline(extrapolationKind);
        getFilterConfiguration().set(
            stages::PASSED_WAITING_LIST,
            [](FilterConfiguration* configuration, const char*,
               const StageSetup&) -> pipeline::Connectable* {
                // Set up as the default list.
                auto* list = new CountingList;
                setUpList(*list, configuration->context());
                return list;
            });
    }
};

void explore(benchmark::State& state, const std::string& text, int32_t representation)
{
    Options options;
    options.representation = Representation(representation);
    options.progressEnabled = true;
    ZEPH::TimedAutomataSystem model;
    if (!buildSystemFromTextBuffer(text.c_str(), &model, true) || model.hasErrors())
        throw std::runtime_error("model refused");
    base::ObjectRef<CountingChecker> checker = new CountingChecker(&model, options, base::processPageBlocks());
    int64_t stored = 0;
    int64_t zones = 0;
    double comparisons = 0;
    for (auto _ : state) {
        const PropertyBuilderRef builder = checker->createPropertyBuilder();
        builder->parse("A[] true");
        base::ObjectRef<CountingJob> job = new CountingJob(builder->getProperties().front());
        tally = Tally{};
        checker->check(job.get());
        if (job->getResult() != JobResult::HOLDS) {
            state.SkipWithError("A[] true did not hold");
            return;
        }
        const StatisticRecord* size = job->getStatistics()->find("Size");
        stored += size && size->provider ? size->provider->getStatistic(size->id) : 0;
        zones += tally.zones;
        comparisons += tally.css ? double(tally.css->comparisonCount()) : 0;
        tally.css = nullptr;
    }
    state.counters["stored"] = double(stored) / double(state.iterations());
    state.counters["zones"] = double(zones) / double(state.iterations());
    state.counters["comparisons"] = zones ? comparisons / double(zones) : 0;
}

void Philosophers(benchmark::State& state)
{
    explore(state, bench_support::philosophers(int32_t(state.range(0))), int32_t(state.range(1)));
}
BENCHMARK(Philosophers)
    ->ArgsProduct({{6, 7, 8}, {0, 1}})
    ->ArgNames({"N", "R"})
    ->Unit(benchmark::kMillisecond);

void FDDI(benchmark::State& state)
{
    explore(state, bench_support::fddi(int32_t(state.range(0))), 0);
}
BENCHMARK(FDDI)->DenseRange(12, 14)->ArgName("N")->Unit(benchmark::kMillisecond);

} // namespace
