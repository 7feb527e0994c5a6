// Cost of interning transitions (hit and miss) and of the intrusive table
// under the stored states of a search, at 10^4 to 10^6 entries.
#include "verifier/system/edge.h"
#include "verifier/system/intrusive_hash_table.h"
#include "verifier/system/transition.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <malloc.h>
#include <memory>
#include <vector>

namespace {

struct Record : IntrusiveEntry
{
    uint64_t key;
};

uint32_t mix(uint64_t k)
{
    k ^= k >> 33;
    k *= 0xff51afd7ed558ccdull;
    k ^= k >> 33;
    return uint32_t(k);
}

// Three-edge transitions over a pool of edges, all distinct.
std::vector<std::vector<Edge*>> makeTransitions(std::vector<Edge>& pool, int64_t n)
{
    std::vector<std::vector<Edge*>> out;
    out.reserve(std::size_t(n));
    std::size_t m = pool.size();
    for (int64_t k = 0; k < n; ++k) {
        std::size_t i = std::size_t(k);
        out.push_back({&pool[i % m], &pool[(i / m) % m], &pool[(i / m / m) % m], nullptr});
    }
    return out;
}

void BM_InternHit(benchmark::State& state)
{
    std::vector<Edge> pool(128);
    TransitionTable table;
    auto ts = makeTransitions(pool, state.range(0));
    for (auto& t : ts)
        table.intern(t.data());
    std::size_t k = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(table.intern(ts[k].data()));
        if (++k == ts.size())
            k = 0;
    }
}
BENCHMARK(BM_InternHit)->Arg(10000)->Arg(100000)->Arg(1000000);

// Each round interns n new transitions into an empty table, so the figure
// includes the allocation of the entries and the doublings.
void BM_InternMiss(benchmark::State& state)
{
    std::vector<Edge> pool(128);
    auto ts = makeTransitions(pool, state.range(0));
    std::size_t before = 0, after = 0;
    std::unique_ptr<TransitionTable> table;
    // The table's larger blocks may be mapped apart from the heap.
    const auto heldBytes = [] {
        const auto info = mallinfo2();
        return info.uordblks + info.hblkhd;
    };
    for (auto _ : state) {
        state.PauseTiming();
        table.reset();
        table = std::make_unique<TransitionTable>();
        before = heldBytes();
        state.ResumeTiming();
        for (auto& t : ts)
            benchmark::DoNotOptimize(table->intern(t.data()));
        state.PauseTiming();
        after = heldBytes();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
    // Entries and bucket growth, per transition of three edges.
    state.counters["bytes_per_transition"] = double(after - before) / double(state.range(0));
}
BENCHMARK(BM_InternMiss)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_TableInsert(benchmark::State& state)
{
    std::vector<Record> records(std::size_t(state.range(0)));
    for (std::size_t k = 0; k < records.size(); ++k) {
        records[k].key = k;
        records[k].hash = mix(k);
    }
    for (auto _ : state) {
        IntrusiveHashTable table;
        for (Record& r : records)
            table.insert(&r);
        benchmark::DoNotOptimize(table.getCount());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_TableInsert)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_TableLookup(benchmark::State& state)
{
    std::vector<Record> records(std::size_t(state.range(0)));
    IntrusiveHashTable table;
    for (std::size_t k = 0; k < records.size(); ++k) {
        records[k].key = k;
        records[k].hash = mix(k);
        table.insert(&records[k]);
    }
    uint64_t k = 0;
    for (auto _ : state) {
        // Half the keys are present, half are not.
        uint64_t key = (k * 7919) % (2 * records.size());
        uint32_t h = mix(key);
        IntrusiveEntry* found = nullptr;
        for (IntrusiveEntry* e = table.bucket(table.bucketOf(h)); e != nullptr; e = e->next) {
            if (e->hash == h && static_cast<Record*>(e)->key == key) {
                found = e;
                break;
            }
        }
        benchmark::DoNotOptimize(found);
        ++k;
    }
}
BENCHMARK(BM_TableLookup)->Arg(10000)->Arg(100000)->Arg(1000000);

} // namespace
