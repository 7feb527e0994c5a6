// Cost of the colour state set that stores the states of a search, and of
// the waiting orders of the passed/waiting lists.
#include "base/page_blocks.h"
#include "verifier/lists/css.h"
#include "verifier/lists/state_order.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "random_zone.h"
#include "tests/verifier/system/state_model.h"
#include "verifier/system/symbolic_state.h"

namespace {

// ---- colour state set -------------------------------------------------------------------

// Bytes the allocator has handed out and not taken back.
double allocatedBytes(const base::DataAllocator& a)
{
    std::ostringstream os;
    a.printStats(os);
    const std::string text = os.str();
    const std::size_t at = text.find(':', text.find("Memory allocated"));
    return std::stod(text.substr(at + 1));
}

// Six processes of eight locations, twelve variables of 0..20 and two meta
// variables, over `clocks` clocks besides the reference clock. States are
// drawn at random: distinct discrete parts, and zones shaped as a search
// shapes them.
struct Model
{
    testing_support::StateModel model;
    std::mt19937 rng{7};
    std::vector<SymbolicState*> states;

    explicit Model(int64_t clocks) : model(std::vector<int32_t>(6, 8), testing_support::clockNames(clocks))
    {
        for (int k = 0; k < 12; ++k)
            model.system->addStateVariable("v" + std::to_string(k), 0, 20, 0);
        model.system->addMetaVariable("m0", 0, 20, 0);
        model.system->addMetaVariable("m1", 0, 20, 0);
        model.finish();
    }
    ~Model()
    {
        for (SymbolicState* s : states)
            SymbolicState::recycle(s);
    }

    uint32_t dimension() const { return uint32_t(model.system->getClockCount()); }

    SymbolicState* randomState()
    {
        SymbolicState* s = SymbolicState::allocate(model.system.get());
        for (int32_t p = 0; p < 6; ++p)
            s->setLocation(p, model.at(p, int32_t(rng() % 8)));
        for (int k = 0; k < 12; ++k)
            s->getVariables()[k] = int32_t(rng() % 21);
        s->getMetaVariables()[0] = int32_t(rng() % 3);
        s->getMetaVariables()[1] = 0;
        s->getZone().assignZone(randomZone());
        states.push_back(s);
        return s;
    }

    dbm::zone_t randomZone()
    {
        const uint32_t n = dimension();
        return dbm::zone_t(bench_support::randomZone(rng, n).data(), n);
    }
};

// Stores a state's one zone under the colour; the set alone holds the node.
CSS::Node* keep(CSS& css, SymbolicState* s, const dbm::zone_t& zone, uint32_t colour)
{
    CSS::Node* node = css.allocateNode(8);
    CSS::DiscreteKey key = css.makeKey(s);
    css.storeState(key, &zone, colour, node);
    css.endHold(node);
    return node;
}

// Storing new states; the set is renewed every 100000 states.
void BM_StoreState(benchmark::State& state)
{
    Model m(state.range(0));
    std::vector<SymbolicState*> pool;
    for (int k = 0; k < 4096; ++k)
        pool.push_back(m.randomState());
    base::ObjectRef<CSS> css(new CSS(m.model.system.get(), false, base::processPageBlocks()));
    uint32_t colour = css->newColour();
    std::size_t k = 0;
    for (auto _ : state) {
        SymbolicState* s = pool[k++ & 4095];
        keep(*css, s, s->getZone().front(), colour);
        if (css->nodeCount() == 100000) {
            state.PauseTiming();
            css = new CSS(m.model.system.get(), false, base::processPageBlocks());
            colour = css->newColour();
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StoreState)->Arg(3)->Arg(10)->Arg(20);

// find among 10000 stored states, of a stored discrete state (range(1) = 1)
// or of one not stored; keys are made beforehand, as a list makes one key
// per state for all its calls.
void BM_Find(benchmark::State& state)
{
    Model m(state.range(0));
    base::ObjectRef<CSS> css(new CSS(m.model.system.get(), false, base::processPageBlocks()));
    const uint32_t colour = css->newColour();
    std::vector<CSS::DiscreteKey> keys;
    for (int k = 0; k < 10000; ++k) {
        SymbolicState* s = m.randomState();
        if (state.range(1))
            keep(*css, s, s->getZone().front(), colour);
        keys.push_back(css->makeKey(s));
    }
    if (!state.range(1)) {
        for (int k = 0; k < 10000; ++k) {
            SymbolicState* s = m.randomState();
            keep(*css, s, s->getZone().front(), colour);
        }
    }
    const CSS::ColourSet search{colour};
    std::size_t k = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(css->find(keys[k++ % keys.size()], search));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Find)->ArgNames({"clocks", "hit"})->ArgsProduct({{3, 10, 20}, {0, 1}});

// relateBucket of a one-zone federation against range(1) stored zones of the
// same discrete state; nothing stored is removed, so every round relates with
// all of them unless the federation empties first.
void BM_RelateBucket(benchmark::State& state)
{
    Model m(state.range(0));
    base::ObjectRef<CSS> css(new CSS(m.model.system.get(), false, base::processPageBlocks()));
    const uint32_t colour = css->newColour();
    SymbolicState* s = m.randomState();
    for (int64_t k = 0; k < state.range(1); ++k)
        keep(*css, s, m.randomZone(), colour);
    CSS::DiscreteKey key = css->makeKey(s);
    std::vector<dbm::fed_t> feds;
    for (int k = 0; k < 64; ++k)
        feds.emplace_back(m.randomZone());
    const CSS::ColourSet relate{colour};
    const CSS::ColourSet none;
    std::size_t k = 0;
    for (auto _ : state) {
        dbm::fed_t f = feds[k++ & 63];
        benchmark::DoNotOptimize(css->relateBucket(key, &f, none, relate, relate));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RelateBucket)
    ->ArgNames({"clocks", "nodes"})
    ->ArgsProduct({{3, 10, 20}, {1, 4, 16}});

// recolour of range(0) nodes from one colour to another and back.
void BM_Recolour(benchmark::State& state)
{
    Model m(3);
    base::ObjectRef<CSS> css(new CSS(m.model.system.get(), false, base::processPageBlocks()));
    const uint32_t a = css->newColour();
    const uint32_t b = css->newColour();
    SymbolicState* s = m.randomState();
    for (int64_t k = 0; k < state.range(0); ++k) {
        s->getVariables()[0] = int32_t(k);
        s->getVariables()[1] = int32_t(k >> 16);
        keep(*css, s, s->getZone().front(), a);
    }
    const CSS::ColourSet fromA{a};
    const CSS::ColourSet fromB{b};
    bool atA = true;
    for (auto _ : state) {
        css->recolour(atA ? fromA : fromB, atA ? b : a);
        atA = !atA;
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Recolour)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// Memory of 100000 stored states drawn as a search draws them: 2000 discrete
// parts with 50 zones each. Node bytes (with a list's 8-byte payload), the
// share of the stored vectors and the stored zone, full (range(1) = 0) and
// compact.
void BM_BytesPerState(benchmark::State& state)
{
    Model m(state.range(0));
    const bool compact = state.range(1) != 0;
    for (auto _ : state) {
        base::ObjectRef<CSS> css(new CSS(m.model.system.get(), compact, base::processPageBlocks()));
        const uint32_t colour = css->newColour();
        for (int d = 0; d < 2000; ++d) {
            SymbolicState* s = m.randomState();
            for (int z = 0; z < 50; ++z)
                keep(*css, s, m.randomZone(), colour);
        }
        const double n = css->nodeCount();
        state.counters["node_B"] = double(sizeof(CSS::Node) + 8);
        state.counters["vectors_B"] = allocatedBytes(css->discreteStorage().allocator()) / n;
        state.counters["zone_B"] =
            allocatedBytes(static_cast<storage::AbstractZoneStorage&>(css->zoneStorage()).allocator()) / n;
        state.counters["stored"] = n;
    }
}
BENCHMARK(BM_BytesPerState)
    ->ArgNames({"clocks", "compact"})
    ->ArgsProduct({{3, 10, 20}, {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// ---- waiting orders ---------------------------------------------------------------------

int32_t priorityOf(const SymbolicState* state) { return *reinterpret_cast<const int32_t*>(state); }

// Elements are pointers, as the lists queue the addresses of their nodes.
// Priorities cycle through range(1) values.
template <typename Order>
void pushPop(benchmark::State& state, Order& order)
{
    const int32_t waiting = int32_t(state.range(0));
    const int32_t values = int32_t(std::max<int64_t>(state.range(1), 1));
    std::vector<int32_t> priorities(4096);
    for (std::size_t k = 0; k < priorities.size(); ++k)
        priorities[k] = int32_t((k * 2654435761u) % uint32_t(values));
    auto stateAt = [&](std::size_t k) {
        return reinterpret_cast<SymbolicState*>(&priorities[k & 4095]);
    };
    std::size_t k = 0;
    for (int32_t i = 0; i < waiting; ++i, ++k)
        order.push(stateAt(k), reinterpret_cast<void*>(k));
    void* out = nullptr;
    for (auto _ : state) {
        order.push(stateAt(k), reinterpret_cast<void*>(k));
        ++k;
        order.pop(&out);
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_QueuePushPop(benchmark::State& state)
{
    QueueOrder<void*> order;
    pushPop(state, order);
}
BENCHMARK(BM_QueuePushPop)->Args({1000, 0})->Args({100000, 0});

void BM_StackPushPop(benchmark::State& state)
{
    StackOrder<void*> order;
    pushPop(state, order);
}
BENCHMARK(BM_StackPushPop)->Args({1000, 0})->Args({100000, 0});

// range(1) distinct priority values among the waiting elements.
void BM_PriorityPushPop(benchmark::State& state)
{
    PriorityOrder<void*> order;
    order.setPriority(priorityOf);
    pushPop(state, order);
}
BENCHMARK(BM_PriorityPushPop)
    ->Args({1000, 1})
    ->Args({1000, 16})
    ->Args({100000, 16})
    ->Args({100000, 1024});

} // namespace
