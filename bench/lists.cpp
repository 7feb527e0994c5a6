// Cost of the passed/waiting lists and of the passed lists on a stream of
// states shaped as a search makes them: 100000 distinct discrete states with
// one to four zones each. The lists are those of the state representations:
// 0 full zones, 1 compact storage, 2 bit-state hashing, 3 convex hull.
// Then the sweep-line list against the full-zone list on a search whose
// states grow in one progress measure.
#include "base/page_blocks.h"
#include "verifier/lists/bit_state_passed_waiting_list.h"
#include "verifier/lists/ch_passed_waiting_list.h"
#include "verifier/lists/css_passed_waiting_list.h"
#include "verifier/lists/passed_list.h"
#include "verifier/lists/sweep_line_passed_waiting_list.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstdint>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "allocation_count.h"
#include "random_zone.h"
#include "tests/verifier/system/state_model.h"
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

int32_t zeroCost(const SymbolicState*) { return 0; }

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

// What follows the list: it keeps nothing, so the states go back to the
// pool.
struct Recycler : pipeline::Sink<Successor>
{
    bool put(Successor*) override
    {
        return true;
    }
};

// The bit table of the bit-state lists: the default hash size.
constexpr int32_t bitExponent = 27;

// Breadth first over the set, as a search sets a list up.
template <typename List>
List* breadthFirst(List* list, CSS* css, System* system)
{
    list->setWaitingOrder(WaitingOrder::queue);
    list->setColourStates(css);
    list->setSystem(system);
    return list;
}

PassedWaitingList* makeList(int64_t representation, CSS* css, System* system)
{
    switch (representation) {
    case 2: {
        auto* list = CSSBitStateHashingPassedWaitingList::create(base::processPageBlocks());
        list->setWaitingOrder(WaitingOrder::queue);
        list->setColourStates(css);
        list->setPassedSize(bitExponent);
        return list;
    }
    case 3:
        return breadthFirst(CHPassedWaitingList::create(), css, system);
    default:
        return breadthFirst(CSSPassedWaitingList::create(), css, system);
    }
}

// A breadth-first list of the representation over a new set of its own.
struct Bench
{
    Stream& stream;
    Recycler recycler;
    base::ObjectRef<CSS> css;
    std::unique_ptr<PassedWaitingList> list;

    explicit Bench(Stream& s, int64_t representation = 0) : stream(s)
    {
        css = new CSS(stream.system(), representation == 1, base::processPageBlocks());
        list.reset(makeList(representation, css.get(), stream.system()));
        list->connect(&recycler);
        list->start();
    }

    void putAll(const std::vector<SymbolicState*>& states)
    {
        for (SymbolicState* s : states) {
            Successor successor{PooledState(s), nullptr, {}};
            list->put(&successor);
        }
    }
};

// Arguments: clocks, then the representation.
void byClocksAndRepresentation(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"clocks", "rep"})->ArgsProduct({{3, 10, 20}, {0, 1, 2, 3}});
}

void BM_PutNew(benchmark::State& state)
{
    Stream stream(state.range(0));
    std::vector<SymbolicState*> states;
    int32_t stored = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto bench = std::make_unique<Bench>(stream, state.range(1));
        stream.buildAll(states);
        state.ResumeTiming();
        bench->putAll(states);
        state.PauseTiming();
        stored = bench->css->nodeCount();
        bench.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * streamLength);
    state.counters["nodes"] = stored;
}
BENCHMARK(BM_PutNew)->Apply(byClocksAndRepresentation)->Iterations(3)->Unit(benchmark::kMillisecond);

// Every state of the stream put again: each is equal to stored ones.
void BM_PutCovered(benchmark::State& state)
{
    Stream stream(state.range(0));
    std::vector<SymbolicState*> states;
    Bench bench(stream, state.range(1));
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
BENCHMARK(BM_PutCovered)->Apply(byClocksAndRepresentation)->Iterations(3)->Unit(benchmark::kMillisecond);

// get, getState and release of every node, as the search loop drives it.
void BM_GetRelease(benchmark::State& state)
{
    Stream stream(state.range(0));
    std::vector<SymbolicState*> states;
    SymbolicState* out = SymbolicState::allocate(stream.system());
    int64_t taken = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto bench = std::make_unique<Bench>(stream, state.range(1));
        stream.buildAll(states);
        bench->putAll(states);
        state.ResumeTiming();
        SymbolicStateReference* ref;
        while (bench->list->get(&ref)) {
            ref->getState(out);
            ref->release(out->getTraceFlag() == 0);
            ++taken;
        }
        state.PauseTiming();
        bench.reset();
        state.ResumeTiming();
    }
    SymbolicState::recycle(out);
    state.SetItemsProcessed(taken);
}
BENCHMARK(BM_GetRelease)->Apply(byClocksAndRepresentation)->Iterations(3)->Unit(benchmark::kMillisecond);

// Bytes the set's allocators have handed out for vectors and zones.
double pooledBytes(const CSS& css)
{
    const base::DataAllocator& vectors = css.discreteStorage().allocator();
    const base::DataAllocator& zones =
        static_cast<storage::AbstractZoneStorage&>(css.zoneStorage()).allocator();
    double pooled = allocatedBytes(vectors);
    if (&zones != &vectors)
        pooled += allocatedBytes(zones);
    return pooled;
}

// A node as the set's pool keeps it.
double nodeBytes(std::size_t payload) { return double(CSS::nodeBytes(payload)); }

// Memory of the stored stream: nodes, vectors and zones from the set's
// pools. The bit-state list keeps the stream as waiting
// states; once they are explored only its table is left, whose bytes per
// explored state are given too.
void BM_BytesPerState(benchmark::State& state)
{
    Stream stream(state.range(0));
    std::vector<SymbolicState*> states;
    const bool bitState = state.range(1) == 2;
    for (auto _ : state) {
        Bench bench(stream, state.range(1));
        stream.buildAll(states);
        bench.putAll(states);
        const double pooled = pooledBytes(*bench.css);
        const double node = nodeBytes(bitState ? 0 : sizeof(CSSPassedWaitingList::key_t));
        const int32_t nodes = bench.css->nodeCount();
        const double total = pooled + node * nodes;
        state.counters["node_B"] = node;
        state.counters["pooled_per_node_B"] = pooled / nodes;
        state.counters["per_node_B"] = total / nodes;
        state.counters["per_state_B"] = total / streamLength;
        state.counters["nodes"] = nodes;
        if (bitState) {
            SymbolicState* out = SymbolicState::allocate(stream.system());
            SymbolicStateReference* ref;
            int32_t explored = 0;
            while (bench.list->get(&ref)) {
                ref->getState(out);
                ref->release(false);
                ++explored;
            }
            SymbolicState::recycle(out);
            const double table = double(uint64_t(1) << (bitExponent - 3));
            state.counters["explored"] = explored;
            state.counters["left_nodes"] = bench.css->nodeCount();
            state.counters["table_per_explored_B"] = table / explored;
        }
    }
}
BENCHMARK(BM_BytesPerState)->Apply(byClocksAndRepresentation)->Iterations(1);

// One pass of the cost prune over 100000 stored nodes, none of which goes.
void BM_PruneByCost(benchmark::State& state)
{
    Stream stream(state.range(0));
    Bench bench(stream);
    const int32_t best = 5;
    static_cast<CSSPassedWaitingList&>(*bench.list).setPruning(zeroCost);
    bench.list->setCostBound(best);
    for (int32_t k = 0; bench.css->nodeCount() < 100000; ++k) {
        Successor successor{PooledState(stream.build(k)), nullptr, {}};
        bench.list->put(&successor);
    }
    for (auto _ : state)
        static_cast<CSSPassedWaitingList&>(*bench.list).pruneByCost();
    state.SetItemsProcessed(state.iterations() * bench.css->nodeCount());
    state.counters["nodes"] = bench.css->nodeCount();
}
BENCHMARK(BM_PruneByCost)->ArgName("clocks")->Arg(3)->Arg(10)->Arg(20)->Unit(benchmark::kMillisecond);

// ---- bit-state hashing -------------------------------------------------------------------

// What the bit-state lists hash per state: the location numbers, the
// integer variables and each zone's matrix. A warm set of 1024 states gives
// the cost of the hashing; the whole stream adds the misses of reading
// states that are not in the cache, as a search meets them.
void BM_BitStateHash(benchmark::State& state)
{
    Stream stream(state.range(0));
    std::vector<SymbolicState*> states;
    stream.buildAll(states);
    const std::size_t used = state.range(1) != 0 ? 1024 : states.size();
    for (std::size_t k = used; k < states.size(); ++k)
        SymbolicState::recycle(states[k]);
    states.resize(used);
    std::vector<int32_t> scratch;
    uint32_t sum = 0;
    for (auto _ : state) {
        for (SymbolicState* s : states) {
            const uint32_t h = bitstate::discreteHash(s, bitstate::locationsHash(s, scratch));
            for (const dbm::zone_t& zone : s->getZone())
                sum += bitstate::zoneHash(zone, h);
        }
    }
    benchmark::DoNotOptimize(sum);
    for (SymbolicState* s : states)
        SymbolicState::recycle(s);
    state.SetItemsProcessed(state.iterations() * int64_t(used));
}
BENCHMARK(BM_BitStateHash)->ArgNames({"clocks", "warm"})->ArgsProduct({{3, 10, 20}, {1, 0}});

// ---- passed lists ---------------------------------------------------------------------------

PassedList* makePassedList(int64_t representation, CSS* css)
{
    CSSPassedList* list = nullptr;
    switch (representation) {
    case 2: {
        BitStatePassedList* table = BitStatePassedList::create(base::processPageBlocks());
        table->setPassedSize(bitExponent);
        return table;
    }
    case 3:
        list = CHPassedList::create();
        break;
    default:
        list = CSSPassedList::create();
        break;
    }
    list->setColourStates(css);
    return list;
}

struct PassedBench
{
    Recycler recycler;
    base::ObjectRef<CSS> css;
    std::unique_ptr<PassedList> list;

    PassedBench(Stream& stream, int64_t representation)
    {
        css = new CSS(stream.system(), representation == 1, base::processPageBlocks());
        list.reset(makePassedList(representation, css.get()));
        list->connect(&recycler);
        list->start();
    }

    void addAll(std::vector<SymbolicState*>& states)
    {
        for (SymbolicState* s : states)
            list->add(s);
    }

    void putAll(const std::vector<SymbolicState*>& states)
    {
        for (SymbolicState* s : states) {
            Successor successor{PooledState(s), nullptr, {}};
            list->put(&successor);
        }
    }
};

void recycleAll(std::vector<SymbolicState*>& states)
{
    for (SymbolicState* s : states)
        SymbolicState::recycle(s);
    states.clear();
}

// add of every state of the stream into an empty list, as a checker stores
// what it explored; allocations counts the C++ allocations per add (the
// nodes of the set come from the C heap one by one).
void BM_PassedListAdd(benchmark::State& state)
{
    Stream stream(state.range(0));
    std::vector<SymbolicState*> states;
    uint64_t allocations = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto bench = std::make_unique<PassedBench>(stream, state.range(1));
        stream.buildAll(states);
        const uint64_t before = bench_support::allocations;
        state.ResumeTiming();
        bench->addAll(states);
        state.PauseTiming();
        allocations += bench_support::allocations - before;
        if (state.range(1) != 2) {
            const int32_t nodes = bench->css->nodeCount();
            const double node = nodeBytes(0);
            state.counters["nodes"] = nodes;
            state.counters["per_state_B"] = (pooledBytes(*bench->css) + node * nodes) / streamLength;
        }
        recycleAll(states);
        bench.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * streamLength);
    state.counters["allocations"] = double(allocations) / double(state.iterations() * streamLength);
}
BENCHMARK(BM_PassedListAdd)->Apply(byClocksAndRepresentation)->Iterations(3)->Unit(benchmark::kMillisecond);

// put of every state of the stream into an empty list: all of it goes on.
void BM_PassedListPutNew(benchmark::State& state)
{
    Stream stream(state.range(0));
    std::vector<SymbolicState*> states;
    uint64_t allocations = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto bench = std::make_unique<PassedBench>(stream, state.range(1));
        stream.buildAll(states);
        const uint64_t before = bench_support::allocations;
        state.ResumeTiming();
        bench->putAll(states);
        state.PauseTiming();
        allocations += bench_support::allocations - before;
        bench.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * streamLength);
    state.counters["allocations"] = double(allocations) / double(state.iterations() * streamLength);
}
BENCHMARK(BM_PassedListPutNew)->Apply(byClocksAndRepresentation)->Iterations(3)->Unit(benchmark::kMillisecond);

// put of every state of the stream after all of it was added: all covered.
void BM_PassedListPutCovered(benchmark::State& state)
{
    Stream stream(state.range(0));
    std::vector<SymbolicState*> states;
    PassedBench bench(stream, state.range(1));
    stream.buildAll(states);
    bench.addAll(states);
    recycleAll(states);
    uint64_t allocations = 0;
    for (auto _ : state) {
        state.PauseTiming();
        stream.buildAll(states);
        const uint64_t before = bench_support::allocations;
        state.ResumeTiming();
        bench.putAll(states);
        state.PauseTiming();
        allocations += bench_support::allocations - before;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * streamLength);
    state.counters["allocations"] = double(allocations) / double(state.iterations() * streamLength);
}
BENCHMARK(BM_PassedListPutCovered)->Apply(byClocksAndRepresentation)->Iterations(3)->Unit(benchmark::kMillisecond);

// ---- sweep line ---------------------------------------------------------------------------

// A search of `depth` layers of `width` states. State (l, j) has l in its
// first variable, which is the model's one progress measure, and j in the
// second; its successors are (l + 1, j) and (l + 1, j + 1 mod width), so
// every state but the first layer's is reached twice and stored once. The
// other variables, the locations and the one zone (out of 512 random ones)
// are fixed by j.
struct Layers
{
    static constexpr int32_t width = 1000;
    static constexpr int32_t depth = 100;

    struct Shape
    {
        std::array<int32_t, 6> locations;
        std::array<int32_t, 10> variables;
        int32_t zone;
    };

    testing_support::StateModel model;
    std::vector<dbm::zone_t> zones;
    std::vector<Shape> shapes;

    explicit Layers(int64_t clocks) : model(std::vector<int32_t>(6, 8), testing_support::clockNames(clocks))
    {
        Variable* layer = model.system->addStateVariable("l", 0, 1 << 20, 0);
        model.system->addStateVariable("j", 0, 1 << 20, 0);
        for (int k = 0; k < 10; ++k)
            model.system->addStateVariable("v" + std::to_string(k), 0, 20, 0);
        model.system->addMetaVariable("m", 0, 20, 0);
        model.system->addProgressMeasure({}, layer);
        model.finish();
        std::mt19937 rng(5);
        const uint32_t n = uint32_t(model.system->getClockCount());
        for (int k = 0; k < 512; ++k)
            zones.emplace_back(bench_support::randomZone(rng, n).data(), n);
        shapes.resize(width);
        for (Shape& shape : shapes) {
            for (int32_t& l : shape.locations)
                l = int32_t(rng() % 8);
            for (int32_t& v : shape.variables)
                v = int32_t(rng() % 21);
            shape.zone = int32_t(rng() % 512);
        }
    }

    System* system() { return model.system.get(); }

    SymbolicState* build(int32_t l, int32_t j)
    {
        const Shape& shape = shapes[std::size_t(j)];
        SymbolicState* s = SymbolicState::allocate(system());
        for (int32_t p = 0; p < 6; ++p)
            s->setLocation(p, model.at(p, shape.locations[std::size_t(p)]));
        s->getVariables()[0] = l;
        s->getVariables()[1] = j;
        for (int v = 0; v < 10; ++v)
            s->getVariables()[2 + v] = shape.variables[std::size_t(v)];
        s->getMetaVariables()[0] = 0;
        s->setTraceFlag(1);
        s->setTraceIndex(-1);
        s->getZone().assignZone(zones[std::size_t(shape.zone)]);
        return s;
    }
};

// Either list over a new set of its own, breadth first.
struct LayerSearch
{
    Layers& layers;
    Recycler recycler;
    base::ObjectRef<CSS> css;
    std::unique_ptr<PassedWaitingList> list;
    SymbolicState* out;
    double nodeBytes;
    int32_t peakNodes = 0;
    double peakBytes = 0;

    LayerSearch(Layers& l, bool sweep) : layers(l), css(new CSS(l.system(), false, base::processPageBlocks()))
    {
        if (sweep)
            list.reset(breadthFirst(CSSSweepLinePassedWaitingList::create(), css.get(), l.system()));
        else
            list.reset(breadthFirst(CSSPassedWaitingList::create(), css.get(), l.system()));
        list->connect(&recycler);
        list->start();
        out = SymbolicState::allocate(l.system());
        nodeBytes = double(CSS::nodeBytes(sizeof(CSSPassedWaitingList::key_t)));
    }
    ~LayerSearch() { SymbolicState::recycle(out); }

    void put(int32_t l, int32_t j)
    {
        Successor successor{PooledState(layers.build(l, j)), nullptr, {}};
        list->put(&successor);
    }

    // Nodes and bytes the set holds now: nodes, vectors and zones from the
    // set's pools.
    void sample()
    {
        const base::DataAllocator& vectors = css->discreteStorage().allocator();
        const base::DataAllocator& zoneMemory =
            static_cast<storage::AbstractZoneStorage&>(css->zoneStorage()).allocator();
        double bytes = allocatedBytes(vectors) + nodeBytes * css->nodeCount();
        if (&zoneMemory != &vectors)
            bytes += allocatedBytes(zoneMemory);
        peakNodes = std::max(peakNodes, css->nodeCount());
        peakBytes = std::max(peakBytes, bytes);
    }

    // States handed out; every 1024th get the memory is sampled, off the
    // clock.
    int64_t run(benchmark::State& state)
    {
        for (int32_t j = 0; j < Layers::width; ++j)
            put(0, j);
        int64_t handed = 0;
        SymbolicStateReference* ref;
        while (list->get(&ref)) {
            ref->getState(out);
            ref->release(false);
            const int32_t l = out->getVariables()[0];
            const int32_t j = out->getVariables()[1];
            if (l + 1 < Layers::depth) {
                put(l + 1, j);
                put(l + 1, (j + 1) % Layers::width);
            }
            if (++handed % 1024 == 0) {
                state.PauseTiming();
                sample();
                state.ResumeTiming();
            }
        }
        return handed;
    }
};

// The whole search, list by list: states handed out per second, and the
// most nodes and bytes the set held at once.
void BM_LayerSearch(benchmark::State& state)
{
    Layers layers(state.range(1));
    int64_t handed = 0;
    int32_t peakNodes = 0;
    double peakBytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto search = std::make_unique<LayerSearch>(layers, state.range(0) != 0);
        state.ResumeTiming();
        handed += search->run(state);
        state.PauseTiming();
        peakNodes = search->peakNodes;
        peakBytes = search->peakBytes;
        search.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(handed);
    state.counters["peak_nodes"] = peakNodes;
    state.counters["peak_MB"] = peakBytes / 1e6;
}
BENCHMARK(BM_LayerSearch)
    ->ArgNames({"sweep", "clocks"})
    ->ArgsProduct({{0, 1}, {3, 10}})
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

// Heap allocations (operator new) of put, sweep-line list against the
// full-zone list: puts of new states into levels that exist, each stored and
// forwarded. Nodes come from the set's pool.
void BM_PutAllocations(benchmark::State& state)
{
    Layers layers(10);
    uint64_t made = 0;
    int64_t puts = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto search = std::make_unique<LayerSearch>(layers, state.range(0) != 0);
        // As in a sweep: two levels' worth of states stored and dropped
        // again, so the storages have grown and their memory is free.
        for (int32_t l = 1; l <= 2; ++l)
            for (int32_t j = 0; j < Layers::width; ++j)
                search->put(l, j);
        SymbolicStateReference* ref;
        while (search->list->get(&ref))
            ref->release(true);
        // The next two levels exist before the clock runs; their orders
        // still grow (a handful of doublings) while it runs.
        search->put(3, 0);
        search->put(4, 0);
        std::vector<SymbolicState*> states;
        for (int32_t l = 3; l <= 4; ++l)
            for (int32_t j = 1; j < Layers::width; ++j)
                states.push_back(layers.build(l, j));
        state.ResumeTiming();
        const uint64_t before = bench_support::allocations;
        for (SymbolicState* s : states) {
            Successor successor{PooledState(s), nullptr, {}};
            search->list->put(&successor);
        }
        made += bench_support::allocations - before;
        puts += int64_t(states.size());
        state.PauseTiming();
        search.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(puts);
    state.counters["allocations/put"] = double(made) / double(puts);
}
BENCHMARK(BM_PutAllocations)->ArgName("sweep")->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond);

// The cost of closing a level while the set holds `nodes` nodes of another
// list (the recolour passes walk the whole set whatever the colours); only
// the get that closes is timed. dropped = 1: the level the get leaves has no
// persistent state and is dropped, two passes. dropped = 0: the list holds
// only its first level, which is kept: the get finds it empty, closes it,
// restarts there and closes it again before it answers false, so one pass
// twice.
void BM_SweepLineCloseLevel(benchmark::State& state)
{
    Layers layers(3);
    LayerSearch other(layers, false);
    for (int32_t k = 0; other.css->nodeCount() < state.range(0); ++k)
        other.put(k / Layers::width, k % Layers::width);
    std::unique_ptr<CSSSweepLinePassedWaitingList> list(CSSSweepLinePassedWaitingList::create());
    const int32_t queue = 0;
    list->setWaitingOrder(WaitingOrder(queue));
    list->setColourStates(other.css.get());
    list->setSystem(layers.system());
    list->connect(&other.recycler);
    list->start();
    const bool dropped = state.range(1) != 0;
    SymbolicStateReference* ref;
    const auto put = [&](int32_t l, int32_t j) {
        Successor successor{PooledState(layers.build(l, j)), nullptr, {}};
        list->put(&successor);
    };
    int32_t next = 1 << 10;
    if (dropped) {
        // Leaves the first level behind for good.
        put(next++, 0);
        list->get(&ref);
        ref->release(true);
    }
    int32_t j = 0;
    for (auto _ : state) {
        state.PauseTiming();
        j = (j + 1) % Layers::width;
        if (dropped) {
            put(next++, j);
        } else {
            put(ProgressVector::bottom, j);
            list->get(&ref);
            ref->release(true);
        }
        state.ResumeTiming();
        const bool got = list->get(&ref);
        state.PauseTiming();
        if (got)
            ref->release(true);
        state.ResumeTiming();
    }
    state.counters["nodes"] = other.css->nodeCount();
    state.counters["passes"] = 2;
}
BENCHMARK(BM_SweepLineCloseLevel)
    ->ArgNames({"nodes", "dropped"})
    ->ArgsProduct({{10000, 100000}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

} // namespace
