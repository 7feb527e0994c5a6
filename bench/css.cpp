// Cost of the waiting orders of the passed/waiting lists: one push and one
// pop while range(0) elements wait, as a search queues a new state for each
// one it takes out.
#include "verifier/lists/state_order.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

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
    order.configure(keys::PRIORITYFUNCTION, costFunctionValue(priorityOf));
    pushPop(state, order);
}
BENCHMARK(BM_PriorityPushPop)
    ->Args({1000, 1})
    ->Args({1000, 16})
    ->Args({100000, 16})
    ->Args({100000, 1024});

} // namespace
