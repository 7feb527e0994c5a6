// Cost of recording steps in the trace store on a search's hot path, of
// reading traces back at growing depths, and the memory a step takes.
#include "verifier/checker/common/trace_store.h"

#include "verifier/checker/common/filter_configuration.h"
#include "verifier/system/symbolic_state.h"
#include "verifier/system/system.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <malloc.h>
#include <memory>
#include <vector>

namespace {

// Distinct transitions the store only points at.
struct Transitions
{
    std::vector<Edge*> words;

    explicit Transitions(std::size_t n) : words(n, nullptr) {}
    Transition operator[](std::size_t i) const { return words.data() + i % words.size(); }
};

// One add and one removeLast, as for a successor refused downstream; the
// store holds range(0) steps, so the pair falls inside a block (1000) or on
// a block boundary (a multiple of the block size).
void BM_AddRemoveLastPair(benchmark::State& state)
{
    Transitions ts(64);
    MemoryTraceStore store;
    store.add(nullptr, -1);
    while (store.stepCount() < state.range(0))
        store.add(ts[std::size_t(store.stepCount())], store.stepCount() - 1);
    const int32_t parent = store.stepCount() - 1;
    std::size_t k = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(store.add(ts[k++], parent));
        store.removeLast();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AddRemoveLastPair)->Arg(1000)->Arg(MemoryTraceStore::blockSize * 4);

// Steps added one after another, as a search records its successors, up to
// range(0) steps; reports the heap bytes per step. With range(1) = 1 every
// round fills a new store, whose blocks are fresh memory the kernel has to
// map; with 0 one store is emptied and filled again, which is the store's own
// cost.
void BM_Add(benchmark::State& state)
{
    Transitions ts(64);
    const int32_t n = int32_t(state.range(0));
    const bool fresh = state.range(1) != 0;
    const std::size_t before = mallinfo2().uordblks;
    auto store = std::make_unique<MemoryTraceStore>();
    double bytes = 0;
    for (auto _ : state) {
        store->add(nullptr, -1);
        for (int32_t i = 1; i < n; ++i)
            store->add(ts[std::size_t(i)], (i - 1) / 3);
        state.PauseTiming();
        bytes = double(mallinfo2().uordblks - before) / double(n);
        if (fresh) {
            store = std::make_unique<MemoryTraceStore>();
        } else {
            while (store->stepCount() > 0)
                store->removeLast();
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["bytes_per_step"] = bytes;
}
BENCHMARK(BM_Add)->ArgNames({"steps", "fresh"})->ArgsProduct({{1000, 1000000}, {0, 1}});

// getTrace of a step at depth range(0). The store holds eight chains added
// in turn, so a step's parent lies eight steps back, as the steps of one
// path are spread among those of others in a search.
void BM_GetTrace(benchmark::State& state)
{
    Transitions ts(64);
    const int32_t depth = int32_t(state.range(0));
    const int32_t chains = 8;
    MemoryTraceStore store;
    for (int32_t c = 0; c < chains; ++c)
        store.add(nullptr, -1);
    for (int32_t d = 1; d <= depth; ++d) {
        for (int32_t c = 0; c < chains; ++c)
            store.add(ts[std::size_t(d)], store.stepCount() - chains);
    }
    const int32_t deepest = store.stepCount() - 1;
    for (auto _ : state) {
        TraceRef trace = store.getTrace(deepest);
        benchmark::DoNotOptimize(trace->current());
    }
    state.SetItemsProcessed(state.iterations() * depth);
}
BENCHMARK(BM_GetTrace)->Arg(10)->Arg(1000)->Arg(100000);

// Successors through the trace store stage, one step each, as a search
// records them: eight transitions taken in turn from the stage before's
// buffer (interned on first sight), every other successor refused further
// down and its step taken back.
void BM_TraceStoreFilterPut(benchmark::State& state)
{
    struct Next : pipeline::Sink<Successor>
    {
        uint32_t k = 0;
        bool put(Successor*) override { return (++k & 1) != 0; }
    } next;
    System system;
    system.addClock("t(0)");
    system.addClock("x");
    base::ObjectRef<MemoryTraceStore> store(new MemoryTraceStore);
    store->add(nullptr, -1);
    TraceStoreFilter filter(store.get());
    filter.connect(&next);
    SymbolicState* s = SymbolicState::allocate(&system);
    Edge* edges[8];
    Edge* buffer[2] = {nullptr, nullptr};
    Successor successor{PooledState::lend(s), buffer, {}};
    std::size_t k = 0;
    for (auto _ : state) {
        buffer[0] = reinterpret_cast<Edge*>(&edges[k++ & 7]);
        s->setTraceIndex(0);
        benchmark::DoNotOptimize(filter.put(&successor));
    }
    SymbolicState::recycle(s);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TraceStoreFilterPut);

} // namespace
