// Storages of stored states: interning of discrete vectors and of zones,
// their look-ups and retrievals, and the memory each stored state takes.
#include <benchmark/benchmark.h>

#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/data_allocator.h"
#include "base/hash.h"
#include "base/page_blocks.h"
#include "dbm/dbm.h"
#include "dbm/zone.h"
#include "verifier/lists/storage/discrete_storage.h"
#include "verifier/lists/storage/zone_storage.h"

#include "random_zone.h"

namespace {

using dbm::entry_t;
using Ints = std::vector<int32_t>;
using Matrix = std::vector<entry_t>;

// Bytes the allocator has handed out and not taken back.
double allocatedBytes(const base::DataAllocator& a)
{
    std::ostringstream os;
    a.printStats(os);
    const std::string text = os.str();
    const std::string label = "Memory allocated";
    const size_t at = text.find(':', text.find(label));
    return std::stod(text.substr(at + 1));
}

// ---- discrete vectors ---------------------------------------------------------------

// A state's discrete part: a few locations of small index, then variables of
// small range, as models have them; vector k differs from the others in its
// variables.
Ints discreteVector(uint32_t n, uint32_t k)
{
    Ints v(n);
    const uint32_t locations = n < 8 ? n / 2 : n / 8;
    for (uint32_t i = 0; i < n; ++i) {
        if (i < locations)
            v[i] = int32_t((k / (i + 1) + i) % 12);
        else
            v[i] = int32_t(((k >> (i % 16)) ^ (i * 5)) % 5);
    }
    // Make every vector distinct whatever n: the last two values count k.
    v[n - 1] = int32_t(k % 97);
    if (n > 1)
        v[n - 2] = int32_t(k / 97 % 97);
    return v;
}

struct Vectors
{
    std::vector<Ints> values;
    std::vector<uint32_t> hashes;
    Vectors(uint32_t n, uint32_t count)
    {
        for (uint32_t k = 0; k < count; ++k) {
            values.push_back(discreteVector(n, k));
            hashes.push_back(base::hashBytes(values.back().data(), n * 4, 0));
        }
    }
};

constexpr uint32_t VECTOR_SET = 4096;

// range(0): the vector length; range(1): the kind (0 copy, 1 compress).
void BM_DiscreteStoreHit(benchmark::State& state)
{
    const uint32_t n = uint32_t(state.range(0));
    const Vectors vs(n, VECTOR_SET);
    auto s = storage::createDiscreteStorage(base::processPageBlocks(), 0, int(state.range(1)));
    for (uint32_t k = 0; k < VECTOR_SET; ++k)
        s->store(vs.values[k].data(), n, vs.hashes[k]);
    uint32_t k = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(s->store(vs.values[k].data(), n, vs.hashes[k]));
        k = (k + 1) & (VECTOR_SET - 1);
    }
}

base::ObjectRef<storage::CopyIntStorage> discreteStorage(int kind, base::DataAllocator* allocator)
{
    if (kind == 1)
        return new storage::CompressIntStorage(*allocator, 0);
    return new storage::CopyIntStorage(*allocator, 0);
}

// Each store adds a vector. Every 8192 stores the storage is cleared and its
// allocator reset, so the stores write to memory already touched: the figure
// leaves out the operating system's first touch of fresh pool pages.
void BM_DiscreteStoreMiss(benchmark::State& state)
{
    const uint32_t n = uint32_t(state.range(0));
    constexpr uint32_t batch = 8192;
    const Vectors vs(n, batch);
    base::ObjectRef<base::DataAllocator> allocator{new base::DataAllocator(base::processPageBlocks())};
    auto s = discreteStorage(int(state.range(1)), allocator.get());
    uint32_t k = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(s->store(vs.values[k].data(), n, vs.hashes[k]));
        if (++k == batch) {
            state.PauseTiming();
            s->clear();
            allocator->reset();
            k = 0;
            state.ResumeTiming();
        }
    }
}

void BM_DiscreteEquals(benchmark::State& state)
{
    const uint32_t n = uint32_t(state.range(0));
    const Vectors vs(n, VECTOR_SET);
    auto s = storage::createDiscreteStorage(base::processPageBlocks(), 0, int(state.range(1)));
    std::vector<uint32_t> handles;
    for (uint32_t k = 0; k < VECTOR_SET; ++k)
        handles.push_back(s->store(vs.values[k].data(), n, vs.hashes[k]));
    uint32_t k = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(s->equals(vs.values[k].data(), n, handles[k]));
        k = (k + 1) & (VECTOR_SET - 1);
    }
}

void BM_DiscreteRetrieve(benchmark::State& state)
{
    const uint32_t n = uint32_t(state.range(0));
    const Vectors vs(n, VECTOR_SET);
    auto s = storage::createDiscreteStorage(base::processPageBlocks(), 0, int(state.range(1)));
    std::vector<uint32_t> handles;
    for (uint32_t k = 0; k < VECTOR_SET; ++k)
        handles.push_back(s->store(vs.values[k].data(), n, vs.hashes[k]));
    Ints out(n);
    uint32_t k = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(s->retrieve(out.data(), handles[k]));
        benchmark::ClobberMemory();
        k = (k + 1) & (VECTOR_SET - 1);
    }
}

void discreteArgs(benchmark::internal::Benchmark* b)
{
    for (int kind : {0, 1})
        for (int n : {4, 32, 200})
            b->Args({n, kind});
}
BENCHMARK(BM_DiscreteStoreHit)->Apply(discreteArgs);
BENCHMARK(BM_DiscreteStoreMiss)->Apply(discreteArgs);
BENCHMARK(BM_DiscreteEquals)->Apply(discreteArgs);
BENCHMARK(BM_DiscreteRetrieve)->Apply(discreteArgs);

// Memory per distinct vector (entry words only; the bucket array adds 4
// bytes per bucket, 65536 buckets to start). range(0): 0 location vectors
// (6 processes, 12 locations each), 1 variable vectors (20 variables of
// range 0..3), 2 the mixed vectors above of 32 values.
void BM_DiscreteBytesPerVector(benchmark::State& state)
{
    constexpr uint32_t count = 20000;
    std::vector<Ints> vectors;
    std::mt19937 rng(7);
    std::set<Ints> seen;
    while (vectors.size() < count) {
        Ints v;
        if (state.range(0) == 0)
            for (int i = 0; i < 6; ++i)
                v.push_back(int32_t(rng() % 12));
        else if (state.range(0) == 1)
            for (int i = 0; i < 20; ++i)
                v.push_back(int32_t(rng() % 4));
        else
            v = discreteVector(32, uint32_t(vectors.size()));
        if (seen.insert(v).second)
            vectors.push_back(v);
    }
    for (auto _ : state) {
        for (int kind : {0, 1}) {
            auto s = storage::createDiscreteStorage(base::processPageBlocks(), 0, kind);
            for (const Ints& v : vectors)
                s->store(v.data(), uint32_t(v.size()), base::hashBytes(v.data(), uint32_t(v.size() * 4), 0));
            state.counters[kind ? "compress_B" : "copy_B"] = allocatedBytes(s->allocator()) / count;
        }
    }
}
BENCHMARK(BM_DiscreteBytesPerVector)->Arg(0)->Arg(1)->Arg(2)->Iterations(1);

// ---- zones ------------------------------------------------------------------------------

using bench_support::randomZone;

struct Zones
{
    std::vector<dbm::zone_t> zones;
    std::vector<uint32_t> hashes;
    Zones(uint32_t n, uint32_t count, uint32_t seed = 1)
    {
        std::mt19937 rng(seed + n);
        std::set<Matrix> seen;
        while (zones.size() < count) {
            Matrix m = randomZone(rng, n);
            if (!seen.insert(m).second)
                continue;
            zones.emplace_back(m.data(), n);
            hashes.push_back(zones.back().hash(0));
        }
    }
};

constexpr uint32_t ZONE_SET = 1024;
// Enough zones that two of them share a cache slot however many slots the
// cache has.
constexpr uint32_t SLOT_SHARING_SET = 2 * storage::DBMStorage::mostCacheSlots;

base::ObjectRef<storage::DBMStorage> zoneStorage(int kind)
{
    return static_cast<storage::DBMStorage*>(storage::createZoneStorage(base::processPageBlocks(), 0, kind).get());
}

// range(0): the dimension (clocks + 1); range(1): the kind (1 full 16-bit, 3 minimal 16-bit).
void BM_ZoneStoreHit(benchmark::State& state)
{
    const uint32_t n = uint32_t(state.range(0));
    const Zones zs(n, ZONE_SET);
    auto s = zoneStorage(int(state.range(1)));
    for (uint32_t k = 0; k < ZONE_SET; ++k)
        s->store(&zs.zones[k], zs.hashes[k]);
    uint32_t k = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(s->store(&zs.zones[k], zs.hashes[k]));
        k = (k + 1) & (ZONE_SET - 1);
    }
}

// A new zone each time, released again so the storage stays small: write,
// link, cache, then the unlink and free of release.
void BM_ZoneStoreMissAndRelease(benchmark::State& state)
{
    const uint32_t n = uint32_t(state.range(0));
    const Zones zs(n, ZONE_SET);
    auto s = zoneStorage(int(state.range(1)));
    uint32_t k = 0;
    for (auto _ : state) {
        s->release(s->store(&zs.zones[k], zs.hashes[k]));
        k = (k + 1) & (ZONE_SET - 1);
    }
}

// Two stored zones whose handles share one cache slot.
std::pair<uint32_t, uint32_t> slotSharingPair(storage::DBMStorage& s, const Zones& zs, uint32_t* first,
                                              uint32_t* second)
{
    std::map<uint32_t, uint32_t> bySlot;
    for (uint32_t k = 0; k < zs.zones.size(); ++k) {
        const uint32_t h = s.store(&zs.zones[k], zs.hashes[k]);
        auto [it, added] = bySlot.emplace(s.cacheSlotOf(h), k);
        if (!added) {
            *first = it->second;
            *second = k;
            return {s.store(&zs.zones[it->second], zs.hashes[it->second]), h};
        }
    }
    return {0, 0};
}

// Relation of a zone to its stored copy (every bound compared); range(2)
// selects a cache hit (1) or a miss (0: two zones of one slot in turn).
void BM_ZoneRelation(benchmark::State& state)
{
    const uint32_t n = uint32_t(state.range(0));
    const bool hit = state.range(2) != 0;
    const Zones zs(n, SLOT_SHARING_SET);
    auto s = zoneStorage(int(state.range(1)));
    uint32_t a = 0, b = 0;
    auto [ha, hb] = slotSharingPair(*s, zs, &a, &b);
    if (ha == 0) {
        state.SkipWithError("no two zones share a cache slot");
        return;
    }
    if (hit)
        hb = ha, b = a;
    const dbm::zone_t* z[2] = {&zs.zones[a], &zs.zones[b]};
    const uint32_t h[2] = {ha, hb};
    uint32_t k = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(s->relation(z[k], h[k]));
        k ^= 1;
    }
}

void BM_ZoneRetrieve(benchmark::State& state)
{
    const uint32_t n = uint32_t(state.range(0));
    const bool hit = state.range(2) != 0;
    const Zones zs(n, SLOT_SHARING_SET);
    auto s = zoneStorage(int(state.range(1)));
    uint32_t a = 0, b = 0;
    auto [ha, hb] = slotSharingPair(*s, zs, &a, &b);
    if (ha == 0) {
        state.SkipWithError("no two zones share a cache slot");
        return;
    }
    if (hit)
        hb = ha;
    const uint32_t h[2] = {ha, hb};
    dbm::zone_t out[2] = {dbm::zone_t(n), dbm::zone_t(n)};
    uint32_t k = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(s->retrieve(&out[k], h[k]));
        k ^= 1;
    }
}

void zoneArgs(benchmark::internal::Benchmark* b)
{
    for (int kind : {1, 3})
        for (int n : {3, 10, 20})
            b->Args({n, kind});
}
void zoneCacheArgs(benchmark::internal::Benchmark* b)
{
    for (int kind : {1, 3})
        for (int n : {3, 10, 20})
            for (int hit : {1, 0})
                b->Args({n, kind, hit});
}
BENCHMARK(BM_ZoneStoreHit)->Apply(zoneArgs);
BENCHMARK(BM_ZoneStoreMissAndRelease)->Apply(zoneArgs);
BENCHMARK(BM_ZoneRelation)->Apply(zoneCacheArgs);
BENCHMARK(BM_ZoneRetrieve)->Apply(zoneCacheArgs);

// Bytes per stored zone, the three entry words included (the bucket array
// adds 4 bytes per bucket).
void BM_ZoneBytesPerZone(benchmark::State& state)
{
    const uint32_t n = uint32_t(state.range(0));
    constexpr uint32_t count = 4096;
    const Zones zs(n, count);
    for (auto _ : state) {
        auto s = zoneStorage(int(state.range(1)));
        for (uint32_t k = 0; k < count; ++k)
            s->store(&zs.zones[k], zs.hashes[k]);
        state.counters["bytes"] = allocatedBytes(s->allocator()) / count;
    }
}
BENCHMARK(BM_ZoneBytesPerZone)->Apply(zoneArgs)->Iterations(1);

// Share of relations answered from the cache when a search looks up stored
// zones at random among range(2) of them.
void BM_ZoneCacheHitRate(benchmark::State& state)
{
    const uint32_t n = uint32_t(state.range(0));
    const uint32_t count = uint32_t(state.range(2));
    const Zones zs(n, count);
    auto s = zoneStorage(int(state.range(1)));
    std::vector<uint32_t> handles;
    for (uint32_t k = 0; k < count; ++k)
        handles.push_back(s->store(&zs.zones[k], zs.hashes[k]));
    std::mt19937 rng(3);
    uint64_t hits = 0, calls = 0;
    for (auto _ : state) {
        const uint32_t k = uint32_t(rng() % count);
        hits += s->isCached(handles[k]);
        ++calls;
        benchmark::DoNotOptimize(s->relation(&zs.zones[k], handles[k]));
    }
    state.counters["hit_rate"] = double(hits) / double(calls);
}
void cacheRateArgs(benchmark::internal::Benchmark* b)
{
    for (int kind : {1, 3})
        for (int n : {3, 10, 20})
            for (int count : {100, 1000})
                b->Args({n, kind, count});
}
BENCHMARK(BM_ZoneCacheHitRate)->Apply(cacheRateArgs);

} // namespace
