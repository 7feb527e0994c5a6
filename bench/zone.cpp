// Zone values and stored zones: interning, copy-on-write, and the encoded
// form's relation tests; memory per stored zone as counters.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <random>
#include <vector>

#include "dbm/dbm.h"
#include "dbm/encoded.h"
#include "dbm/zone.h"
#include "random_zone.h"

namespace {

using dbm::entry_t;
using Matrix = std::vector<entry_t>;

using bench_support::randomZone;

std::vector<Matrix> zones(uint32_t n, size_t count, uint32_t seed = 1)
{
    std::mt19937 rng(seed + n);
    std::vector<Matrix> out;
    for (size_t k = 0; k < count; ++k)
        out.push_back(randomZone(rng, n));
    return out;
}

uint32_t* allocateWords(uint32_t words, void* store)
{
    auto* blocks = static_cast<std::vector<std::vector<uint32_t>>*>(store);
    blocks->emplace_back(words);
    return blocks->back().data();
}

std::vector<uint32_t> encode(const Matrix& m, uint32_t n, bool minimal)
{
    std::vector<std::vector<uint32_t>> blocks;
    dbm_writeEncoded(m.data(), n, minimal, true, &blocks, allocateWords, nullptr, 0);
    return blocks.back();
}

// ---- interning ------------------------------------------------------------------

// A new block equal to an interned one: copy, hash, find, release.
void BM_InternHit(benchmark::State& state)
{
    const uint32_t n = uint32_t(state.range(0));
    const Matrix m = zones(n, 1)[0];
    dbm::zone_t kept(m.data(), n);
    kept.intern();
    for (auto _ : state) {
        dbm::zone_t z(m.data(), n);
        z.intern();
        benchmark::DoNotOptimize(z.word());
    }
}
BENCHMARK(BM_InternHit)->Arg(3)->Arg(10)->Arg(20);

// A block that no interned zone equals: copy, hash, insert, and the unlink
// when it is released.
void BM_InternMiss(benchmark::State& state)
{
    const uint32_t n = uint32_t(state.range(0));
    const std::vector<Matrix> ms = zones(n, 256);
    size_t k = 0;
    for (auto _ : state) {
        dbm::zone_t z(ms[k++ & 255].data(), n);
        z.intern();
        benchmark::DoNotOptimize(z.word());
    }
}
BENCHMARK(BM_InternMiss)->Arg(3)->Arg(10)->Arg(20);

// ---- copy-on-write ----------------------------------------------------------------

void BM_ZoneCopy(benchmark::State& state)
{
    const uint32_t n = uint32_t(state.range(0));
    const dbm::zone_t z(zones(n, 1)[0].data(), n);
    for (auto _ : state) {
        dbm::zone_t copy = z;
        benchmark::DoNotOptimize(copy.word());
    }
}
BENCHMARK(BM_ZoneCopy)->Arg(3)->Arg(20);

// Tightens the upper bound of clock 1, from before to bound, in a copy of a
// shared zone.
void sharedRestrict(benchmark::State& state, entry_t before, entry_t bound)
{
    const uint32_t n = uint32_t(state.range(0));
    Matrix m(size_t(n) * n);
    dbm_setUnconstrained(m.data(), n);
    m[n] = before;
    const dbm::zone_t z(m.data(), n);
    for (auto _ : state) {
        dbm::zone_t copy = z;
        copy.restrictEntry(1, 0, bound);
        benchmark::DoNotOptimize(copy.word());
    }
}

// Tightening a shared zone: the block is copied, then the entry propagated.
void BM_SharedRestrictCopies(benchmark::State& state) { sharedRestrict(state, dbm::INF, dbm::boundLE(5)); }
BENCHMARK(BM_SharedRestrictCopies)->Arg(3)->Arg(10)->Arg(20);

// The same operation when it changes nothing: no copy at all.
void BM_SharedRestrictNoChange(benchmark::State& state)
{
    sharedRestrict(state, dbm::boundLE(5), dbm::boundLE(7));
}
BENCHMARK(BM_SharedRestrictNoChange)->Arg(3)->Arg(10)->Arg(20);

// A guard of several constraints on a shared zone: one copy, then one
// closure through the touched clocks.
void BM_SharedRestrictAll(benchmark::State& state)
{
    const uint32_t n = uint32_t(state.range(0));
    Matrix m(size_t(n) * n);
    dbm_setUnconstrained(m.data(), n);
    const dbm::zone_t z(m.data(), n);
    const dbm::difference_t guard[] = {
        {1, 0, dbm::boundLE(5)}, {0, 2, dbm::boundLS(-1)}, {2, 1, dbm::boundLE(3)}};
    for (auto _ : state) {
        dbm::zone_t copy = z;
        copy.restrictAll(guard, 3);
        benchmark::DoNotOptimize(copy.word());
    }
}
BENCHMARK(BM_SharedRestrictAll)->Arg(3)->Arg(10)->Arg(20);

// Delay of a shared zone: copy plus the operation.
void BM_SharedDelay(benchmark::State& state)
{
    const uint32_t n = uint32_t(state.range(0));
    const std::vector<Matrix> ms = zones(n, 64);
    std::vector<dbm::zone_t> zs;
    for (const Matrix& m : ms)
        zs.emplace_back(m.data(), n);
    size_t k = 0;
    for (auto _ : state) {
        dbm::zone_t copy = zs[k++ & 63];
        copy.delay();
        benchmark::DoNotOptimize(copy.word());
    }
}
BENCHMARK(BM_SharedDelay)->Arg(3)->Arg(10)->Arg(20);

// ---- encoded form -------------------------------------------------------------------

// Relation of a matrix to stored zones, with scratch (exact relation) and
// without (inclusion only); range(1) selects the minimal-graph form.
void BM_EncodedCompare(benchmark::State& state)
{
    const uint32_t n = uint32_t(state.range(0));
    const bool minimal = state.range(1) != 0;
    const bool exact = state.range(2) != 0;
    const std::vector<Matrix> ms = zones(n, 64);
    std::vector<std::vector<uint32_t>> stored;
    for (const Matrix& m : ms)
        stored.push_back(encode(m, n, minimal));
    Matrix scratch(size_t(n) * n);
    size_t k = 0;
    for (auto _ : state) {
        const Matrix& a = ms[k & 63];
        const auto& z = stored[(k * 7 + 3) & 63];
        ++k;
        benchmark::DoNotOptimize(dbm_compareEncoded(a.data(), n, z.data(), exact ? scratch.data() : nullptr));
    }
}
BENCHMARK(BM_EncodedCompare)->ArgsProduct({{3, 10, 20}, {0, 1}, {0, 1}})->ArgNames({"n", "minimal", "exact"});

// Inclusion of a matrix in an equal stored zone (the worst case: every
// stored entry is read).
void BM_EncodedIncluded(benchmark::State& state)
{
    const uint32_t n = uint32_t(state.range(0));
    const bool minimal = state.range(1) != 0;
    const std::vector<Matrix> ms = zones(n, 64);
    std::vector<std::vector<uint32_t>> stored;
    for (const Matrix& m : ms)
        stored.push_back(encode(m, n, minimal));
    size_t k = 0;
    for (auto _ : state) {
        const size_t i = k++ & 63;
        benchmark::DoNotOptimize(dbm_compareEncodedSubset(ms[i].data(), n, stored[i].data(), nullptr));
    }
}
BENCHMARK(BM_EncodedIncluded)->ArgsProduct({{3, 10, 20}, {0, 1}})->ArgNames({"n", "minimal"});

void BM_EncodedEquals(benchmark::State& state)
{
    const uint32_t n = uint32_t(state.range(0));
    const bool minimal = state.range(1) != 0;
    const std::vector<Matrix> ms = zones(n, 64);
    std::vector<std::vector<uint32_t>> stored;
    for (const Matrix& m : ms)
        stored.push_back(encode(m, n, minimal));
    size_t k = 0;
    for (auto _ : state) {
        const size_t i = k++ & 63;
        benchmark::DoNotOptimize(dbm_equalsEncoded(ms[i].data(), n, stored[i].data()));
    }
}
BENCHMARK(BM_EncodedEquals)->ArgsProduct({{3, 10, 20}, {0, 1}})->ArgNames({"n", "minimal"});

void BM_EncodedWrite(benchmark::State& state)
{
    const uint32_t n = uint32_t(state.range(0));
    const bool minimal = state.range(1) != 0;
    const std::vector<Matrix> ms = zones(n, 64);
    std::vector<uint32_t> arena(size_t(n) * n + 8);
    auto intoArena = [](uint32_t, void* p) { return static_cast<uint32_t*>(p); };
    size_t k = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            dbm_writeEncoded(ms[k++ & 63].data(), n, minimal, true, arena.data(), intoArena, nullptr, 0));
}
BENCHMARK(BM_EncodedWrite)->ArgsProduct({{3, 10, 20}, {0, 1}})->ArgNames({"n", "minimal"});

// ---- memory per stored zone ------------------------------------------------------------

// Bytes per stored zone: a zone value in its own block (heap bytes measured
// over many zones, plus the value word), and the encoded
// forms a passed list keeps (full and minimal graph, 16-bit entries allowed).
void BM_MemoryPerStoredZone(benchmark::State& state)
{
    const uint32_t n = uint32_t(state.range(0));
    const size_t count = 4000;
    const std::vector<Matrix> ms = zones(n, count, 7);
    double fullWords = 0, minimalWords = 0;
    for (const Matrix& m : ms) {
        fullWords += double(encode(m, n, false).size());
        minimalWords += double(encode(m, n, true).size());
    }
    double blockBytes = 0;
    for (auto _ : state) {
        dbm::releaseZonePools();
        const size_t before = mallinfo2().uordblks;
        std::vector<dbm::zone_t> stored;
        stored.reserve(count);
        const size_t reserved = mallinfo2().uordblks;
        for (const Matrix& m : ms) {
            stored.emplace_back(m.data(), n);
        }
        const size_t after = mallinfo2().uordblks;
        blockBytes = double(after - reserved) / double(count);
        benchmark::DoNotOptimize(before);
    }
    state.counters["zone_value_B"] = blockBytes + double(sizeof(dbm::zone_t));
    state.counters["encoded_full_B"] = 4 * fullWords / double(count);
    state.counters["encoded_minimal_B"] = 4 * minimalWords / double(count);
}
BENCHMARK(BM_MemoryPerStoredZone)->Arg(3)->Arg(10)->Arg(20)->Iterations(1);

}  // namespace
