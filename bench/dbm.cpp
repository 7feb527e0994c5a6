// Raw matrix operations on random closed zones of the kind a search meets
// (delays, guards and resets from the origin). Every iteration copies one
// zone of a small pool into a work matrix and runs the operation on it; the
// copy alone is measured as "Copy" so that it can be taken off.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "dbm/dbm.h"

namespace {

using dbm::entry_t;
using Matrix = std::vector<entry_t>;

constexpr size_t POOL = 32;

Matrix randomClosedZone(std::mt19937& rng, uint32_t n)
{
    Matrix m(size_t(n) * n, dbm::LE_ZERO);  // the origin
    if (n < 2) return m;
    auto clock = [&] { return 1 + uint32_t(rng() % (n - 1)); };
    const int steps = int(3 * n);
    for (int s = 0; s < steps; ++s) {
        Matrix keep = m;
        switch (rng() % 4) {
        case 0:
            dbm_delay(m.data(), n);
            break;
        case 1: {  // guard on one clock
            const uint32_t k = clock();
            const int32_t c = int32_t(rng() % 20);
            const bool ok = rng() % 2 ? dbm_restrict(m.data(), n, k, 0, dbm::boundLE(c))
                                      : dbm_restrict(m.data(), n, 0, k, dbm::boundLE(-c / 2));
            if (!ok) m = keep;
            break;
        }
        case 2: {  // guard on a difference
            const uint32_t i = clock(), j = clock();
            if (i != j && !dbm_restrict(m.data(), n, i, j, dbm::boundLS(int32_t(rng() % 10) - 3))) m = keep;
            break;
        }
        default:
            dbm_assignClock(m.data(), n, clock(), 0);
            break;
        }
    }
    // Leave the zone bounded above now and then, as after an invariant.
    if (rng() % 2) {
        Matrix keep = m;
        if (!dbm_restrict(m.data(), n, clock(), 0, dbm::boundLE(30))) m = keep;
    }
    return m;
}

struct Pool {
    uint32_t n;
    std::vector<Matrix> zones;
    Matrix work;

    explicit Pool(uint32_t dim, uint32_t seed = 7) : n(dim), work(size_t(dim) * dim)
    {
        std::mt19937 rng(seed + dim);
        for (size_t k = 0; k < POOL; ++k) zones.push_back(randomClosedZone(rng, n));
    }
    entry_t* load(size_t k)
    {
        std::memcpy(work.data(), zones[k % POOL].data(), work.size() * sizeof(entry_t));
        return work.data();
    }
};

// Runs op on a fresh copy of the next pool zone at every iteration and keeps
// its result from being optimised away.
template <typename Op>
void onEachLoaded(benchmark::State& state, Pool& pool, Op op)
{
    size_t k = 0;
    for (auto _ : state) {
        entry_t* m = pool.load(k++);
        op(m);
        benchmark::DoNotOptimize(m);
        benchmark::ClobberMemory();
    }
}

void Copy(benchmark::State& state)
{
    Pool pool(uint32_t(state.range(0)));
    size_t k = 0;
    for (auto _ : state) benchmark::DoNotOptimize(pool.load(k++));
}

void Closure(benchmark::State& state)
{
    Pool pool(uint32_t(state.range(0)));
    size_t k = 0;
    for (auto _ : state) {
        entry_t* m = pool.load(k++);
        benchmark::DoNotOptimize(dbm_shortestPaths(m, pool.n));
    }
}

// The textbook triple loop with the same infinity handling, to compare the
// closure against.
void ReferenceFloydWarshall(benchmark::State& state)
{
    Pool pool(uint32_t(state.range(0)));
    const uint32_t n = pool.n;
    onEachLoaded(state, pool, [n](entry_t* m) {
        for (uint32_t p = 0; p < n; ++p)
            for (uint32_t i = 0; i < n; ++i)
                for (uint32_t j = 0; j < n; ++j) {
                    const entry_t a = m[i * n + p], b = m[p * n + j];
                    if (a <= dbm::MAX_FINITE && b <= dbm::MAX_FINITE) {
                        const entry_t s = dbm::addFinite(a, b);
                        if (s < m[i * n + j]) m[i * n + j] = s;
                    }
                }
    });
}

// One tightened entry restored by propagation (a guard on a closed zone).
void IncrementalClosure(benchmark::State& state)
{
    Pool pool(uint32_t(state.range(0)));
    const uint32_t n = pool.n;
    struct Step {
        uint32_t i, j;
        entry_t bound;
    };
    std::vector<Step> steps;
    std::mt19937 rng(3);
    for (size_t z = 0; z < POOL; ++z) {
        // A tightening that keeps the zone non-empty: halfway between the
        // entry and the negation of its reverse.
        Step s{0, 0, 0};
        for (int tries = 0; tries < 100; ++tries) {
            const uint32_t i = rng() % n, j = rng() % n;
            if (i == j) continue;
            const entry_t cur = pool.zones[z][i * n + j];
            const entry_t rev = pool.zones[z][j * n + i];
            const entry_t floor = dbm::isFinite(rev) ? 2 - rev : cur - 40;
            const entry_t hi = dbm::isFinite(cur) ? cur : floor + 40;
            if (hi - floor < 2) continue;
            s = {i, j, floor + (hi - floor) / 2};
            break;
        }
        steps.push_back(s);
    }
    size_t k = 0;
    for (auto _ : state) {
        const Step& s = steps[k % POOL];
        entry_t* m = pool.load(k++);
        benchmark::DoNotOptimize(dbm_restrict(m, n, s.i, s.j, s.bound));
    }
}

// A guard of two constraints applied together, then closed.
void ConstrainAndClose(benchmark::State& state)
{
    Pool pool(uint32_t(state.range(0)));
    const uint32_t n = pool.n;
    std::vector<std::vector<dbm::difference_t>> guards;
    std::mt19937 rng(4);
    for (size_t z = 0; z < POOL; ++z) {
        const uint32_t a = 1 + rng() % (n - 1), b = 1 + rng() % (n - 1);
        guards.push_back({{a, 0, dbm::boundLE(int32_t(10 + rng() % 10))},
                          {0, b, dbm::boundLE(-int32_t(rng() % 3))}});
    }
    size_t k = 0;
    for (auto _ : state) {
        const auto& g = guards[k % POOL];
        entry_t* m = pool.load(k++);
        benchmark::DoNotOptimize(dbm_restrictAll(m, n, g.data(), uint32_t(g.size())));
    }
}

void Delay(benchmark::State& state)
{
    Pool pool(uint32_t(state.range(0)));
    onEachLoaded(state, pool, [&](entry_t* m) { dbm_delay(m, pool.n); });
}

void Reset(benchmark::State& state)
{
    Pool pool(uint32_t(state.range(0)));
    size_t k = 0;
    for (auto _ : state) {
        entry_t* m = pool.load(k);
        dbm_assignClock(m, pool.n, 1 + uint32_t(k % (pool.n - 1)), 0);
        ++k;
        benchmark::DoNotOptimize(m);
        benchmark::ClobberMemory();
    }
}

// Inclusion between a zone and its delayed form (included, the full scan) and
// between two unrelated zones (usually decided early).
void Inclusion(benchmark::State& state)
{
    Pool pool(uint32_t(state.range(0)));
    const uint32_t n = pool.n;
    std::vector<Matrix> delayed = pool.zones;
    for (auto& m : delayed) dbm_delay(m.data(), n);
    size_t k = 0;
    for (auto _ : state) {
        const size_t z = k++ % POOL;
        benchmark::DoNotOptimize(dbm_includedIn(pool.zones[z].data(), delayed[z].data(), n));
        benchmark::DoNotOptimize(dbm_includedIn(pool.zones[z].data(), pool.zones[(z + 1) % POOL].data(), n));
    }
}

void Compare(benchmark::State& state)
{
    Pool pool(uint32_t(state.range(0)));
    const uint32_t n = pool.n;
    std::vector<Matrix> delayed = pool.zones;
    for (auto& m : delayed) dbm_delay(m.data(), n);
    size_t k = 0;
    for (auto _ : state) {
        const size_t z = k++ % POOL;
        benchmark::DoNotOptimize(dbm_compare(delayed[z].data(), pool.zones[z].data(), n));
    }
}

// Overlap of pairs that do overlap, which the pairwise test cannot settle:
// a zone's future with its past (both tighter somewhere), and a zone with
// its future (one inside the other).
void Overlaps(benchmark::State& state)
{
    Pool pool(uint32_t(state.range(0)));
    const uint32_t n = pool.n;
    std::vector<Matrix> future = pool.zones, past = pool.zones;
    for (auto& m : future) dbm_delay(m.data(), n);
    for (auto& m : past) dbm_past(m.data(), n);
    size_t k = 0;
    for (auto _ : state) {
        const size_t z = k++ % POOL;
        benchmark::DoNotOptimize(dbm_overlaps(future[z].data(), past[z].data(), n));
        benchmark::DoNotOptimize(dbm_overlaps(pool.zones[z].data(), future[z].data(), n));
    }
}

// Pairs of unrelated zones, mostly told apart by one pair of bounds.
void OverlapsUnrelated(benchmark::State& state)
{
    Pool pool(uint32_t(state.range(0)));
    size_t k = 0;
    for (auto _ : state) {
        const size_t z = k++ % POOL;
        benchmark::DoNotOptimize(dbm_overlaps(pool.zones[z].data(), pool.zones[(z + 1) % POOL].data(), pool.n));
    }
}

std::vector<int32_t> constants(uint32_t n, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::vector<int32_t> c(n, 0);
    for (uint32_t k = 1; k < n; ++k) c[k] = int32_t(rng() % 12);
    return c;
}

void ExtrapolateMax(benchmark::State& state)
{
    Pool pool(uint32_t(state.range(0)));
    const std::vector<int32_t> max = constants(pool.n, 5);
    onEachLoaded(state, pool, [&](entry_t* m) { dbm_extrapolateMax(m, pool.n, max.data()); });
}

void ExtrapolateLowerUpper(benchmark::State& state)
{
    Pool pool(uint32_t(state.range(0)));
    const std::vector<int32_t> lower = constants(pool.n, 6), upper = constants(pool.n, 7);
    onEachLoaded(state, pool,
                 [&](entry_t* m) { dbm_extrapolateLowerUpperDiagonal(m, pool.n, lower.data(), upper.data()); });
}

void ExtrapolateMaxDiagonal(benchmark::State& state)
{
    Pool pool(uint32_t(state.range(0)));
    const std::vector<int32_t> max = constants(pool.n, 5);
    onEachLoaded(state, pool, [&](entry_t* m) { dbm_extrapolateMaxDiagonal(m, pool.n, max.data()); });
}

// The lower/upper form without the diagonal widening (the benchmark above
// measures the diagonal one).
void ExtrapolateLowerUpperPlain(benchmark::State& state)
{
    Pool pool(uint32_t(state.range(0)));
    const std::vector<int32_t> lower = constants(pool.n, 6), upper = constants(pool.n, 7);
    onEachLoaded(state, pool,
                 [&](entry_t* m) { dbm_extrapolateLowerUpper(m, pool.n, lower.data(), upper.data()); });
}

void MinimalGraph(benchmark::State& state)
{
    Pool pool(uint32_t(state.range(0)));
    const uint32_t n = pool.n;
    std::vector<dbm::clockBits> bits(dbm::bitWords(n * n));
    size_t k = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(dbm_findNeededConstraints(pool.zones[k++ % POOL].data(), n, bits.data()));
    }
}

void Dimensions(benchmark::internal::Benchmark* b)
{
    for (int n : {3, 5, 10, 20, 40}) b->Arg(n);
}

}  // namespace

BENCHMARK(Copy)->Apply(Dimensions);
BENCHMARK(Closure)->Apply(Dimensions);
BENCHMARK(ReferenceFloydWarshall)->Arg(10);
BENCHMARK(IncrementalClosure)->Apply(Dimensions);
BENCHMARK(ConstrainAndClose)->Apply(Dimensions);
BENCHMARK(Delay)->Apply(Dimensions);
BENCHMARK(Reset)->Apply(Dimensions);
BENCHMARK(Inclusion)->Apply(Dimensions);
BENCHMARK(Compare)->Apply(Dimensions);
BENCHMARK(Overlaps)->Apply(Dimensions);
BENCHMARK(OverlapsUnrelated)->Apply(Dimensions);
BENCHMARK(ExtrapolateMax)->Apply(Dimensions);
BENCHMARK(ExtrapolateLowerUpper)->Apply(Dimensions);
BENCHMARK(ExtrapolateMaxDiagonal)->Apply(Dimensions);
BENCHMARK(ExtrapolateLowerUpperPlain)->Apply(Dimensions);
BENCHMARK(MinimalGraph)->Apply(Dimensions);
