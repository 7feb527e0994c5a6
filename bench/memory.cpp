// Memory that grows with a number the client sends, per unit of what was
// asked for:
// - BM_SimulationSlots: "simulate N [<=10] {n} : 10 : P.B" on a model in
//   which every run reaches B, so ten runs are made whatever N allows; the
//   most heap the check holds above what it held before, per run made.
// - BM_ArrayReception: receiving a model that declares "T a[R][1000];" for
//   each kind T of cell, and "T a[R][i_t][100]" with i_t a scalar set of
//   10 (the XML document read, checked and compiled, and
//   its initial state made, as newXMLSystem2 does); the most heap held, and
//   the time taken, per cell of the array.
#include "base/page_blocks.h"
#include "model/core/system.h"
#include "model/typecheck/entry_points.h"
#include "verifier/checker/common/options.h"
#include "verifier/checker/job.h"
#include "verifier/checker/model_checker.h"
#include "verifier/checker/property_builder.h"
#include "verifier/system/channel.h"
#include "verifier/system/symbolic_state.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/heap_bytes.h"
#include "verifier/smc/statistical_searches.h"

using bench_support::heapPeak;
using bench_support::resetHeapPeak;

namespace {

class QuietJob : public AbstractJob
{
public:
    using AbstractJob::AbstractJob;
    void tick() override {}
    void reportError(const std::string&) override {}
};

void BM_SimulationSlots(benchmark::State& bench)
{
    const int64_t allowed = bench.range(0);
    ZEPH::TimedAutomataSystem model;
    const char* text = "int[0,100] n;\n"
                       "process P() { clock x; state A { x <= 1 }, B; init A;\n"
                       "  trans A -> B { guard x >= 1; assign n = n + 1; }; }\n"
                       "system P;\n";
    if (!buildSystemFromTextBuffer(text, &model, true) || model.hasErrors()) {
        bench.SkipWithError("model does not compile");
        return;
    }
    Options options;
    ModelCheckerRef checker = new ModelChecker(&model, options, base::processPageBlocks());
    installStatisticalSearches(*checker);
    const PropertyBuilderRef builder = checker->createPropertyBuilder();
    const std::string query = "simulate " + std::to_string(allowed) + " [<=10] {n} : 10 : P.B";
    builder->parse(query.c_str());
    if (model.hasErrors() || builder->getProperties().size() != 1) {
        bench.SkipWithError("query does not parse");
        return;
    }

    double bytes = 0;
    double runs = 0;
    for (auto _ : bench) {
        base::ObjectRef<QuietJob> job = new QuietJob(builder->getProperties().front());
        const int64_t before = resetHeapPeak();
        checker->check(job.get());
        bytes += double(heapPeak - before);
        const StatisticalResult::Simulation& record = checker->getStatisticalResult().simulation;
        runs += record.tried;
        if (job->getResult() != JobResult::HOLDS || record.accepted != 10) {
            bench.SkipWithError("the simulation failed");
            break;
        }
    }
    bench.counters["bytes/run"] = bytes / runs;
    bench.counters["runs"] = runs / double(bench.iterations());
    checker = nullptr;
}
BENCHMARK(BM_SimulationSlots)
    ->ArgName("allowed")
    ->Arg(10)
    ->Arg(1000000)
    ->Arg(100000000)
    ->Unit(benchmark::kMillisecond);

// The element kinds of the arrays received, by the benchmark's second
// argument. Constant arrays are initialised from a constant array of one
// row, so that the initialiser's text does not grow with the array.
struct ArrayKind
{
    const char* name;
    const char* declarations; // before the array, which is named a
    const char* element;
    bool constant = false;
    // The dimensions inside the rows: a thousand cells.
    const char* row = "[1000]";
};

const ArrayKind arrayKinds[] = {
    {"int", "", "int"},
    {"bool", "", "bool"},
    {"meta int", "", "meta int"},
    {"meta bool", "", "meta bool"},
    {"const int", "", "const int", true},
    {"scalar", "typedef scalar[4] s_t;", "s_t"},
    {"broadcast chan", "", "broadcast chan"},
    {"int by scalar", "typedef scalar[10] i_t;", "int[0,3]", false, "[i_t][100]"},
    {"scalar by scalar", "typedef scalar[10] i_t; typedef scalar[4] s_t;", "s_t", false,
     "[i_t][100]"},
};

std::string arrayDocument(const ArrayKind& kind, int64_t rows)
{
    std::string declarations = kind.declarations;
    std::string initialiser;
    if (kind.constant) {
        declarations += "const int r[1000] = {0";
        for (int k = 1; k < 1000; ++k)
            declarations += ",0";
        declarations += "};";
        initialiser = " = {r";
        for (int64_t k = 1; k < rows; ++k)
            initialiser += ",r";
        initialiser += "}";
    }
    return "<nta><declaration>" + declarations + kind.element + " a[" + std::to_string(rows) +
           "]" + kind.row + initialiser +
           ";</declaration>"
           "<template><name>P</name><location id=\"a\"><name>A</name></location>"
           "<init ref=\"a\"/></template><system>system P;</system></nta>";
}

void BM_ArrayReception(benchmark::State& bench)
{
    const int64_t rows = bench.range(0);
    const ArrayKind& kind = arrayKinds[bench.range(1)];
    bench.SetLabel(kind.name);
    const std::string document = arrayDocument(kind, rows);
    double bytes = 0;
    for (auto _ : bench) {
        const int64_t before = resetHeapPeak();
        {
            auto model = std::make_unique<ZEPH::TimedAutomataSystem>();
            buildSystemFromXmlBuffer(document.c_str(), model.get(), true);
            ModelCheckerRef checker = new ModelChecker(model.get(), Options(), base::processPageBlocks());
            installStatisticalSearches(*checker);
            if (model->hasErrors() || !checker->getCompiledSystem()) {
                bench.SkipWithError("model does not compile");
                break;
            }
            SymbolicState::recycle(checker->getCompiledSystem()->createInitialState());
        }
        bytes += double(heapPeak - before);
    }
    const double cells = double(rows) * 1000 * double(bench.iterations());
    bench.counters["bytes/cell"] = bytes / cells;
    bench.counters["cells/s"] = benchmark::Counter(cells, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ArrayReception)
    ->ArgNames({"rows", "kind"})
    ->ArgsProduct({{10, 1000}, {0, 1, 2, 3, 4, 5, 6, 7, 8}})
    ->Unit(benchmark::kMillisecond);

} // namespace
