// A bound query beside the safety check of the same model and options:
// the bound search, with the exact queries that confirm its answer, should
// cost at most three times what "A[] true" costs.
//
// Bound/F/Q: F the model (0 Fischer with 7 processes, 1 the critical region
// with 3 cells, 2 CSMA/CD with 6 stations searched depth first, 3 the train
// gate with 5 trains), Q 0 "A[] true" and Q 1 the sup of the first
// process's clock where its condition holds (the clock stays bounded
// there). Counter "explored": the states taken from the waiting list over
// every search the query made, a count a loaded machine does not change.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/page_blocks.h"
#include "bench/models.h"
#include "model/typecheck/entry_points.h"
#include "verifier/checker/model_checker.h"
#include "verifier/checker/property_builder.h"

using bench_support::CountingJob;

namespace {

struct Row
{
    std::string model;
    const char* sup;
    SearchOrder order;
};

Row row(int64_t f)
{
    switch (f) {
    case 0: return {bench_support::fischer(7), "sup{P(1).req}: P(1).x", SearchOrder::breadthFirst};
    case 1:
        return {bench_support::criticalRegion(3), "sup{prodcell(1).critical}: prodcell(1).x",
                SearchOrder::breadthFirst};
    case 2: return {bench_support::csma(6), "sup{Station(1).start}: Station(1).x", SearchOrder::depthFirst};
    default: return {bench_support::trainGate(5), "sup{Train(1).Appr}: Train(1).x", SearchOrder::breadthFirst};
    }
}

void Bound(benchmark::State& state)
{
    const Row r = row(state.range(0));
    Options options;
    options.order = r.order;
    options.progressEnabled = true;
    ZEPH::TimedAutomataSystem model;
    if (!buildSystemFromTextBuffer(r.model.c_str(), &model, true) || model.hasErrors()) {
        state.SkipWithError("model refused");
        return;
    }
    const ModelCheckerRef checker = new ModelChecker(&model, options, base::processPageBlocks());
    const char* query = state.range(1) ? r.sup : "A[] true";
    int64_t explored = 0;
    for (auto _ : state) {
        const PropertyBuilderRef builder = checker->createPropertyBuilder();
        builder->parse(query);
        if (model.hasErrors() || builder->getProperties().size() != 1) {
            state.SkipWithError("query refused");
            return;
        }
        const base::ObjectRef<CountingJob> job = new CountingJob(builder->getProperties().front());
        checker->check(job.get());
        if (job->getResult() != JobResult::HOLDS) {
            state.SkipWithError("no definite answer");
            return;
        }
        explored += job->ticks;
    }
    state.counters["explored"] = double(explored) / double(state.iterations());
}
BENCHMARK(Bound)->ArgsProduct({{0, 1, 2, 3}, {0, 1}})->ArgNames({"F", "Q"})->Unit(benchmark::kMillisecond);

// Families/M/Q/O: M one of the models below, Q 1 its sup query, 2 its inf
// query, O the search order (0 breadth first, 1 depth first, 2 random depth
// first). Counter "ratio": the query's processor time over that of
// "A[] true" on the same model and options, each the median of three runs
// in the same process (the bound of the row is 3). Each query carries a
// condition and asks for the first process's clock.
struct Family
{
    std::string model;
    const char* sup;
    const char* inf;
};

Family family(int64_t m)
{
    using namespace bench_support;
    const char* fischerSup = "sup{P(1).req}: P(1).x";
    const char* fischerInf = "inf{P(1).cs}: P(1).x";
    const char* regionSup = "sup{prodcell(1).critical}: prodcell(1).x";
    const char* regionInf = "inf{prodcell(1).waiting}: prodcell(1).x";
    const char* csmaSup = "sup{Station(1).start}: Station(1).x";
    const char* csmaInf = "inf{Station(1).start}: Station(1).x";
    const char* trainSup = "sup{Train(1).Appr}: Train(1).x";
    const char* trainInf = "inf{Train(1).Stop}: Train(1).x";
    if (m < 4)
        return {fischer(int32_t(7 + m)), fischerSup, fischerInf};
    if (m < 6)
        return {criticalRegion(int32_t(m - 1)), regionSup, regionInf};
    if (m < 13)
        return {csma(int32_t(m)), csmaSup, csmaInf};
    return {trainGate(int32_t(m - 8)), trainSup, trainInf};
}

// The processor time of one check of the query, in seconds, and the job's
// result in `result`; negative where the query is not one property.
double timeQuery(ModelChecker& checker, ZEPH::TimedAutomataSystem& model, const char* query, int32_t& result)
{
    const PropertyBuilderRef builder = checker.createPropertyBuilder();
    builder->parse(query);
    if (model.hasErrors() || builder->getProperties().size() != 1)
        return -1;
    const base::ObjectRef<CountingJob> job = new CountingJob(builder->getProperties().front());
    const std::clock_t start = std::clock();
    checker.check(job.get());
    const std::clock_t end = std::clock();
    result = job->getResult();
    return double(end - start) / CLOCKS_PER_SEC;
}

// As above; negative also where the answer is not definite.
double timeQuery(ModelChecker& checker, ZEPH::TimedAutomataSystem& model, const char* query)
{
    int32_t result = 0;
    const double time = timeQuery(checker, model, query, result);
    return result == JobResult::HOLDS ? time : -1;
}

// The median of three checks, with the last one's result in `result`.
double medianOfThree(ModelChecker& checker, ZEPH::TimedAutomataSystem& model, const char* query, int32_t& result)
{
    std::vector<double> times;
    for (int i = 0; i < 3; ++i)
        times.push_back(timeQuery(checker, model, query, result));
    std::sort(times.begin(), times.end());
    return times.front() < 0 ? -1 : times[1];
}

double medianOfThree(ModelChecker& checker, ZEPH::TimedAutomataSystem& model, const char* query)
{
    int32_t result = 0;
    const double time = medianOfThree(checker, model, query, result);
    return result == JobResult::HOLDS ? time : -1;
}

void Families(benchmark::State& state)
{
    const Family f = family(state.range(0));
    const char* query = state.range(1) == 1 ? f.sup : f.inf;
    Options options;
    options.order = SearchOrder(state.range(2));
    options.progressEnabled = true;
    ZEPH::TimedAutomataSystem model;
    if (!buildSystemFromTextBuffer(f.model.c_str(), &model, true) || model.hasErrors()) {
        state.SkipWithError("model refused");
        return;
    }
    const ModelCheckerRef checker = new ModelChecker(&model, options, base::processPageBlocks());
    const double safety = medianOfThree(*checker, model, "A[] true");
    const double bound = medianOfThree(*checker, model, query);
    if (safety <= 0 || bound < 0) {
        state.SkipWithError("no definite answer");
        return;
    }
    for (auto _ : state)
        if (timeQuery(*checker, model, query) < 0) {
            state.SkipWithError("no definite answer");
            return;
        }
    state.counters["ratio"] = bound / safety;
}
BENCHMARK(Families)
    ->ArgsProduct({benchmark::CreateDenseRange(0, 14, 1), {1, 2}, {0, 1, 2}})
    ->ArgNames({"M", "Q", "O"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// Growth/G/O: a sup at infinity, which stands only on a proof that the
// clock grows for ever, O the search order. G 0: Fischer with 7 processes
// and P(1)'s clock while it waits, which a state where time passes for ever
// proves. G 1: the critical region with 7 cells and the clock of a tester
// that never moves, and G 2: rounds(6) and t, where only the rounds of the
// other processes make time pass. Counter "ratio": as in Families (bound
// 3).
void Growth(benchmark::State& state)
{
    struct Shape
    {
        std::string model;
        const char* sup;
    };
    const Shape shape = state.range(0) == 0   ? Shape{bench_support::fischer(7), "sup{P(1).wait}: P(1).x"}
                        : state.range(0) == 1 ? Shape{bench_support::criticalRegion(7), "sup: tester(0).t"}
                                              : Shape{bench_support::rounds(6), "sup: t"};
    Options options;
    options.order = SearchOrder(state.range(1));
    options.progressEnabled = true;
    ZEPH::TimedAutomataSystem model;
    if (!buildSystemFromTextBuffer(shape.model.c_str(), &model, true) || model.hasErrors()) {
        state.SkipWithError("model refused");
        return;
    }
    const ModelCheckerRef checker = new ModelChecker(&model, options, base::processPageBlocks());
    const double safety = medianOfThree(*checker, model, "A[] true");
    const double bound = medianOfThree(*checker, model, shape.sup);
    if (safety <= 0 || bound < 0) {
        state.SkipWithError("no definite answer");
        return;
    }
    for (auto _ : state)
        if (timeQuery(*checker, model, shape.sup) < 0) {
            state.SkipWithError("no definite answer");
            return;
        }
    state.counters["ratio"] = bound / safety;
}
BENCHMARK(Growth)
    ->ArgsProduct({{0, 1, 2}, {0, 1, 2}})
    ->ArgNames({"G", "O"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace

namespace {

// Cases/C/O: bound queries that once cost many times their model's safety
// check, O the search order. C 0: Fischer with 7 processes and K = 10, the
// inf of P(1)'s clock in cs, at the constant; 1: roundsModulo(5) and a
// clock that grows by rounds; 2: countedRounds(5) and t, bounded by the
// count, which only a search keeping t past the count or exact queries
// find; 3 and 4: 20 rounds beside 3 pairs of clocks, x alone and beside w2
// and y; 5: 20 rounds beside 5 pairs, w4. Counters: "ratio" as in
// Families, the bound of each row being 3 whatever the letter; "exact" 1
// where the letter is T, 0 where a bound stays M.
void Cases(benchmark::State& state)
{
    struct Case
    {
        std::string model;
        const char* query;
    };
    using namespace bench_support;
    const Case cases[] = {
        {fischerDelay(7, 10), "inf{P(1).cs}: P(1).x"},
        {roundsModulo(5), "sup{P(1).A}: P(1).x"},
        {countedRounds(5), "sup{P0.A}: t"},
        {roundsBesidePairs(20, 3), "sup{P.A}: x"},
        {roundsBesidePairs(20, 3), "sup{P.A}: x, w2, y"},
        {roundsBesidePairs(20, 5), "sup{P.A}: w4"},
    };
    const Case& c = cases[state.range(0)];
    Options options;
    options.order = SearchOrder(state.range(1));
    options.progressEnabled = true;
    ZEPH::TimedAutomataSystem model;
    if (!buildSystemFromTextBuffer(c.model.c_str(), &model, true) || model.hasErrors()) {
        state.SkipWithError("model refused");
        return;
    }
    const ModelCheckerRef checker = new ModelChecker(&model, options, base::processPageBlocks());
    int32_t result = 0;
    const double safety = medianOfThree(*checker, model, "A[] true", result);
    const double bound = medianOfThree(*checker, model, c.query, result);
    if (safety <= 0 || bound < 0 || (result != JobResult::HOLDS && result != JobResult::MAY_HOLD)) {
        state.SkipWithError("no answer");
        return;
    }
    for (auto _ : state) {
        int32_t again = 0;
        timeQuery(*checker, model, c.query, again);
    }
    state.counters["ratio"] = bound / safety;
    state.counters["exact"] = result == JobResult::HOLDS ? 1 : 0;
}
BENCHMARK(Cases)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5}, {0, 1, 2}})
    ->ArgNames({"C", "O"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace
