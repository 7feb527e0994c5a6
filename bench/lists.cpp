// Cost of the full-zone passed/waiting list on a stream of states shaped as
// a search makes them: 100000 distinct discrete states with one to four
// zones each.
#include "verifier/lists/css_passed_waiting_list.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstdint>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "random_zone.h"
#include "tests/verifier/system/state_model.h"
#include "verifier/checker/common/keys.h"
#include "verifier/system/symbolic_state.h"

namespace {

constexpr int32_t streamLength = 100000;

// Bytes the allocator has handed out and not taken back.
double allocatedBytes(const base::DataAllocator& a)
{
    std::ostringstream os;
    a.printStats(os);
    const std::string text = os.str();
    const std::size_t at = text.find(':', text.find("Memory allocated"));
    return std::stod(text.substr(at + 1));
}

int32_t noCost(const SymbolicState*) { return 0; }

// Six processes of eight locations, twelve variables of 0..20 and a meta
// variable over `clocks` clocks. Entry k of the stream has its own discrete
// state (k written in base 21 in the first four variables) and one to four
// zones: distinct ones out of 512 random zones, each cut by an upper bound
// on one clock that depends on k, so that most stored zones differ.
struct Stream
{
    struct Entry
    {
        std::array<int32_t, 6> locations;
        std::array<int32_t, 12> variables;
        int32_t zoneCount;
        std::array<int32_t, 4> zones;
    };

    testing_support::StateModel model;
    std::vector<dbm::zone_t> zones;
    std::vector<Entry> entries;
    int32_t nodes = 0;
    std::vector<dbm::entry_t> cut;

    explicit Stream(int64_t clocks) : model(std::vector<int32_t>(6, 8), testing_support::clockNames(clocks))
    {
        for (int k = 0; k < 12; ++k)
            model.system->addStateVariable("v" + std::to_string(k), 0, 20, 0);
        model.system->addMetaVariable("m", 0, 20, 0);
        model.finish();
        std::mt19937 rng(11);
        const uint32_t n = uint32_t(model.system->getClockCount());
        for (int k = 0; k < 512; ++k)
            zones.emplace_back(bench_support::randomZone(rng, n).data(), n);
        entries.resize(streamLength);
        for (int32_t k = 0; k < streamLength; ++k) {
            Entry& e = entries[std::size_t(k)];
            for (int32_t& l : e.locations)
                l = int32_t(rng() % 8);
            int32_t rest = k;
            for (int v = 0; v < 12; ++v) {
                e.variables[std::size_t(v)] = v < 4 ? rest % 21 : int32_t(rng() % 21);
                if (v < 4)
                    rest /= 21;
            }
            e.zoneCount = 1 + int32_t(rng() % 4);
            for (int32_t z = 0; z < e.zoneCount; ++z) {
                int32_t pick;
                do
                    pick = int32_t(rng() % 512);
                while (std::find(e.zones.begin(), e.zones.begin() + z, pick) != e.zones.begin() + z);
                e.zones[std::size_t(z)] = pick;
            }
            nodes += e.zoneCount;
        }
    }

    System* system() { return model.system.get(); }

    SymbolicState* build(int32_t k)
    {
        const Entry& e = entries[std::size_t(k)];
        SymbolicState* s = SymbolicState::allocate(system());
        for (int32_t p = 0; p < 6; ++p)
            s->setLocation(p, model.at(p, e.locations[std::size_t(p)]));
        for (int v = 0; v < 12; ++v)
            s->getVariables()[v] = e.variables[std::size_t(v)];
        s->getMetaVariables()[0] = 0;
        s->setTraceFlag(1);
        s->setTraceIndex(-1);
        const uint32_t n = uint32_t(model.system->getClockCount());
        dbm::fed_t f(n);
        for (int32_t z = 0; z < e.zoneCount; ++z) {
            const dbm::zone_t& base = zones[std::size_t(e.zones[std::size_t(z)])];
            cut.assign(base.matrix(), base.matrix() + std::size_t(n) * n);
            const uint32_t clock = 1 + uint32_t(k + z) % (n - 1);
            if (!dbm_restrict(cut.data(), n, clock, 0, dbm::boundLE(40 + (k / 7 + z) % 200)))
                cut.assign(base.matrix(), base.matrix() + std::size_t(n) * n);
            dbm::fed_node_t* node = dbm::fed_t::allocateNode(nullptr);
            node->zone = dbm::zone_t(cut.data(), n);
            f.pushNode(node);
        }
        s->setZone(f);
        return s;
    }

    void buildAll(std::vector<SymbolicState*>& out)
    {
        out.clear();
        for (int32_t k = 0; k < streamLength; ++k)
            out.push_back(build(k));
    }
};

// What follows the list: the states come back to the pool.
struct Recycler : pipeline::Sink<Successor>
{
    bool put(Successor* successor) override
    {
        SymbolicState::recycle(successor->state);
        return true;
    }
};

// A breadth-first list over a new set of its own.
struct Bench
{
    Stream& stream;
    Recycler recycler;
    base::ObjectRef<CSS> css;
    std::unique_ptr<CSSPassedWaitingList> list;

    explicit Bench(Stream& s) : stream(s)
    {
        css = new CSS(stream.system(), false);
        list.reset(CSSPassedWaitingList::create());
        const int32_t queue = 0;
        list->configure(keys::STATE_ORDER, &queue);
        list->configure(keys::COLOR_STATE_SET, css.get());
        list->configure(keys::SYSTEM, stream.system());
        list->connect(&recycler);
    }

    void putAll(const std::vector<SymbolicState*>& states)
    {
        for (SymbolicState* s : states) {
            Successor successor{s, nullptr, {}};
            list->put(&successor);
        }
    }
};

void BM_PutNew(benchmark::State& state)
{
    Stream stream(state.range(0));
    std::vector<SymbolicState*> states;
    for (auto _ : state) {
        state.PauseTiming();
        auto bench = std::make_unique<Bench>(stream);
        stream.buildAll(states);
        state.ResumeTiming();
        bench->putAll(states);
        state.PauseTiming();
        bench.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * streamLength);
    state.counters["nodes"] = stream.nodes;
}
BENCHMARK(BM_PutNew)->ArgName("clocks")->Arg(3)->Arg(10)->Arg(20)->Iterations(3)->Unit(benchmark::kMillisecond);

// Every state of the stream put again: each is equal to stored ones.
void BM_PutCovered(benchmark::State& state)
{
    Stream stream(state.range(0));
    std::vector<SymbolicState*> states;
    Bench bench(stream);
    stream.buildAll(states);
    bench.putAll(states);
    for (auto _ : state) {
        state.PauseTiming();
        stream.buildAll(states);
        state.ResumeTiming();
        bench.putAll(states);
    }
    state.SetItemsProcessed(state.iterations() * streamLength);
}
BENCHMARK(BM_PutCovered)->ArgName("clocks")->Arg(3)->Arg(10)->Arg(20)->Iterations(3)->Unit(benchmark::kMillisecond);

// get, getState and release of every node, as the search loop drives it.
void BM_GetRelease(benchmark::State& state)
{
    Stream stream(state.range(0));
    std::vector<SymbolicState*> states;
    SymbolicState* out = SymbolicState::allocate(stream.system());
    for (auto _ : state) {
        state.PauseTiming();
        auto bench = std::make_unique<Bench>(stream);
        stream.buildAll(states);
        bench->putAll(states);
        state.ResumeTiming();
        SymbolicStateReference* ref;
        while (bench->list->get(&ref)) {
            ref->getState(out);
            ref->release(out->getTraceFlag() == 0);
        }
        state.PauseTiming();
        bench.reset();
        state.ResumeTiming();
    }
    SymbolicState::recycle(out);
    state.SetItemsProcessed(state.iterations() * stream.nodes);
}
BENCHMARK(BM_GetRelease)->ArgName("clocks")->Arg(3)->Arg(10)->Arg(20)->Iterations(3)->Unit(benchmark::kMillisecond);

// Memory of the stored stream: node words from the heap, vectors and zones
// from the set's allocators.
void BM_BytesPerState(benchmark::State& state)
{
    Stream stream(state.range(0));
    std::vector<SymbolicState*> states;
    for (auto _ : state) {
        Bench bench(stream);
        stream.buildAll(states);
        bench.putAll(states);
        const base::DataAllocator& vectors = bench.css->discreteStorage().allocator();
        const base::DataAllocator& zones =
            static_cast<storage::AbstractZoneStorage&>(bench.css->zoneStorage()).allocator();
        double pooled = allocatedBytes(vectors);
        if (&zones != &vectors)
            pooled += allocatedBytes(zones);
        // A node as the C heap keeps it: the usable block and its size word.
        CSS::Node* probe = CSS::allocateNode(sizeof(CSSPassedWaitingList::key_t));
        const double nodeBytes = double(malloc_usable_size(probe) + sizeof(std::size_t));
        std::free(probe);
        const double total = pooled + nodeBytes * stream.nodes;
        state.counters["node_B"] = nodeBytes;
        state.counters["pooled_per_node_B"] = pooled / stream.nodes;
        state.counters["per_node_B"] = total / stream.nodes;
        state.counters["per_state_B"] = total / streamLength;
        state.counters["nodes"] = stream.nodes;
    }
}
BENCHMARK(BM_BytesPerState)->ArgName("clocks")->Arg(3)->Arg(10)->Arg(20)->Iterations(1);

// One pass of the cost prune over 100000 stored nodes, none of which goes.
void BM_PruneByCost(benchmark::State& state)
{
    Stream stream(state.range(0));
    Bench bench(stream);
    const int32_t best = 5;
    bench.list->configure(keys::PRUNING, costFunctionValue(noCost));
    bench.list->configure(keys::MINCOST, &best);
    for (int32_t k = 0; bench.css->nodeCount() < 100000; ++k) {
        Successor successor{stream.build(k), nullptr, {}};
        bench.list->put(&successor);
    }
    for (auto _ : state)
        bench.list->pruneByCost();
    state.SetItemsProcessed(state.iterations() * bench.css->nodeCount());
    state.counters["nodes"] = bench.css->nodeCount();
}
BENCHMARK(BM_PruneByCost)->ArgName("clocks")->Arg(3)->Arg(10)->Arg(20)->Unit(benchmark::kMillisecond);

} // namespace
