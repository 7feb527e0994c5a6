// Federation algebra: union, subtraction, exact inclusion and reduction on
// federations of 1, 4 and 16 members over 2 and 9 clocks (dimensions 3, 10).
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "dbm/dbm.h"
#include "dbm/fed.h"

namespace {

using dbm::entry_t;
using dbm::fed_t;
using dbm::zone_t;

// A random zone of clocks that start within [0, 20] and run for 5 to 30,
// with a few difference constraints: members of one federation overlap,
// touch and contain each other the way reachable zones do.
zone_t randomZone(std::mt19937& rng, uint32_t n)
{
    for (;;) {
        zone_t z(n);
        z.setUnconstrained();
        bool ok = true;
        for (uint32_t i = 1; i < n && ok; ++i) {
            const int32_t lo = int32_t(rng() % 21);
            const int32_t hi = lo + 5 + int32_t(rng() % 26);
            ok = z.restrictEntry(0, i, dbm::boundLE(-lo)) && z.restrictEntry(i, 0, dbm::boundLE(hi));
        }
        for (uint32_t k = 0; k < n / 2 && ok; ++k) {
            const uint32_t i = 1 + uint32_t(rng() % (n - 1));
            const uint32_t j = 1 + uint32_t(rng() % (n - 1));
            if (i != j) ok = z.restrictEntry(i, j, dbm::boundLE(int32_t(rng() % 21) - 5));
        }
        if (ok && !z.isEmpty()) return z;
    }
}

// The zone moved up by one time unit on all clocks at once: it overlaps the
// original without containing it, as a delayed zone overlaps its source.
zone_t shifted(const zone_t& z)
{
    zone_t s = z;
    for (uint32_t i = 1; i < s.dimension(); ++i) s.updateClock(i, i, 1);
    return s;
}

// The part of z where some clock with room to move is in the upper half of
// its range.
zone_t upperHalf(std::mt19937& rng, const zone_t& z)
{
    const uint32_t n = z.dimension();
    uint32_t k = 1 + uint32_t(rng() % (n - 1));
    for (uint32_t tries = 0; tries < n; ++tries, k = 1 + k % (n - 1)) {
        if (dbm::boundValue(z.at(k, 0)) + dbm::boundValue(z.at(0, k)) >= 2) break;
    }
    const int32_t lo = -dbm::boundValue(z.at(0, k));
    const int32_t hi = dbm::boundValue(z.at(k, 0));
    zone_t half = z;
    half.restrictEntry(0, k, dbm::boundLE(-(lo + hi) / 2));
    return half;
}

fed_t shiftedFed(const fed_t& f)
{
    fed_t out(f.dimension());
    for (const zone_t& z : f) {
        dbm::fed_node_t* node = fed_t::allocateNode(nullptr);
        node->zone = shifted(z);
        out.pushNode(node);
    }
    return out;
}

fed_t randomFed(std::mt19937& rng, uint32_t n, int members)
{
    fed_t f(n);
    for (int k = 0; k < members; ++k) {
        dbm::fed_node_t* node = fed_t::allocateNode(nullptr);
        node->zone = randomZone(rng, n);
        f.pushNode(node);
    }
    return f;
}

// A federation that is one random zone cut into pieces: what a reduction
// should put back together.
fed_t splitFed(std::mt19937& rng, uint32_t n, int members)
{
    fed_t f(randomZone(rng, n));
    while (int(f.size()) < members) {
        fed_t piece = f;
        const zone_t cut = upperHalf(rng, f.front());
        piece.intersectZoneReduced(cut);
        if (piece.isEmpty()) continue;
        f.subtractZone(cut);
        f.takeMembersBack(piece);
    }
    return f;
}

void args(benchmark::internal::Benchmark* b)
{
    for (int dim : {3, 10})
        for (int members : {1, 4, 16}) b->Args({dim, members});
}

void BM_FedUnion(benchmark::State& state)
{
    const uint32_t n = uint32_t(state.range(0));
    std::mt19937 rng(7 + n);
    const fed_t a = randomFed(rng, n, int(state.range(1)));
    const fed_t b = randomFed(rng, n, int(state.range(1)));
    for (auto _ : state) {
        fed_t c = a;
        c.uniteWith(b);
        benchmark::DoNotOptimize(c.size());
    }
}
BENCHMARK(BM_FedUnion)->Apply(args);

void BM_FedSubtract(benchmark::State& state)
{
    const uint32_t n = uint32_t(state.range(0));
    std::mt19937 rng(11 + n);
    const fed_t a = randomFed(rng, n, int(state.range(1)));
    const fed_t b = shiftedFed(a);
    size_t pieces = 0;
    for (auto _ : state) {
        fed_t c = a;
        c.subtract(b);
        pieces = c.size();
        benchmark::DoNotOptimize(pieces);
    }
    state.counters["pieces"] = double(pieces);
}
BENCHMARK(BM_FedSubtract)->Apply(args);

// Exact inclusion that holds: every member of A is covered by the union of
// several members of B, so the member-wise shortcut does not answer it.
void BM_FedIncludedIn(benchmark::State& state)
{
    const uint32_t n = uint32_t(state.range(0));
    std::mt19937 rng(13 + n);
    const fed_t a = randomFed(rng, n, int(state.range(1)));
    fed_t b(n);
    for (const zone_t& z : a) {
        fed_t parts(z);
        const zone_t cut = upperHalf(rng, z);
        fed_t inside = parts;
        inside.intersectZoneReduced(cut);
        parts.subtractZone(cut);
        b.uniteWith(parts);
        b.uniteWith(inside);
    }
    bool included = false;
    for (auto _ : state) {
        included = a.includedIn(b);
        benchmark::DoNotOptimize(included);
    }
    if (!included) state.SkipWithError("inclusion does not hold");
}
BENCHMARK(BM_FedIncludedIn)->Apply(args);

void BM_FedReduce(benchmark::State& state)
{
    const uint32_t n = uint32_t(state.range(0));
    std::mt19937 rng(17 + n);
    const fed_t a = splitFed(rng, n, int(state.range(1)));
    size_t left = 0;
    for (auto _ : state) {
        fed_t c = a;
        c.unshare();
        c.reduce();
        left = c.size();
        benchmark::DoNotOptimize(left);
    }
    state.counters["members"] = double(a.size());
    state.counters["left"] = double(left);
}
BENCHMARK(BM_FedReduce)->Apply(args);

}  // namespace
