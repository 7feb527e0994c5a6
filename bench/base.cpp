// Throughput of byte hashing and of the pooled word allocator (against the
// C heap), so that later changes to either can be compared.
#include "base/data_allocator.h"
#include "base/hash.h"
#include "base/object.h"
#include "base/page_blocks.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

namespace {

void BM_HashBytes(benchmark::State& state)
{
    const uint32_t n = uint32_t(state.range(0));
    std::vector<unsigned char> data(n + 1);
    for (uint32_t i = 0; i < n; ++i)
        data[i] = static_cast<unsigned char>(i * 131 + 7);
    uint32_t seed = 0;
    for (auto _ : state) {
        seed = base::hashBytes(data.data(), n, seed);
        benchmark::DoNotOptimize(seed);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * n);
}
// 3 bytes (tail only), a 4x4 and a 10x10 matrix of words, a packed state, large input.
BENCHMARK(BM_HashBytes)->Arg(3)->Arg(64)->Arg(400)->Arg(1024)->Arg(65536);

// Block sizes in words as the passed list sees them: small packed states and
// encoded zones of a few clocks.
std::vector<uint32_t> blockSizes(std::size_t count)
{
    std::vector<uint32_t> sizes(count);
    uint32_t x = 12345;
    for (auto& s : sizes) {
        x = x * 1103515245u + 12345u;
        s = 3 + (x >> 16) % 38; // 3..40 words
    }
    return sizes;
}

constexpr std::size_t batch = 1024;

// Allocate a batch, release it in allocation order, again: after the first
// round every request is served from an exact-size free list.
void BM_DataAllocator_Reuse(benchmark::State& state)
{
    base::ObjectRef<base::DataAllocator> alloc(new base::DataAllocator(base::processPageBlocks()));
    const std::vector<uint32_t> sizes = blockSizes(batch);
    std::vector<uint32_t*> blocks(batch);
    for (auto _ : state) {
        for (std::size_t i = 0; i < batch; ++i) {
            blocks[i] = alloc->allocate(sizes[i]);
            blocks[i][0] = uint32_t(i);
        }
        for (std::size_t i = 0; i < batch; ++i)
            alloc->deallocate(blocks[i], sizes[i]);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * batch);
}
BENCHMARK(BM_DataAllocator_Reuse);

void BM_Malloc_Reuse(benchmark::State& state)
{
    const std::vector<uint32_t> sizes = blockSizes(batch);
    std::vector<uint32_t*> blocks(batch);
    for (auto _ : state) {
        for (std::size_t i = 0; i < batch; ++i) {
            blocks[i] = static_cast<uint32_t*>(std::malloc(sizes[i] * 4));
            blocks[i][0] = uint32_t(i);
        }
        for (std::size_t i = 0; i < batch; ++i)
            std::free(blocks[i]);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * batch);
}
BENCHMARK(BM_Malloc_Reuse);

// Stores that are never released during a search: the allocator bumps, the
// heap keeps every block until the end.
void BM_DataAllocator_Grow(benchmark::State& state)
{
    const std::vector<uint32_t> sizes = blockSizes(batch);
    const std::size_t rounds = 256;
    for (auto _ : state) {
        base::ObjectRef<base::DataAllocator> alloc(new base::DataAllocator(base::processPageBlocks()));
        for (std::size_t r = 0; r < rounds; ++r)
            for (std::size_t i = 0; i < batch; ++i)
                alloc->allocate(sizes[i])[0] = uint32_t(i);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * batch * rounds);
}
BENCHMARK(BM_DataAllocator_Grow)->Unit(benchmark::kMillisecond);

void BM_Malloc_Grow(benchmark::State& state)
{
    const std::vector<uint32_t> sizes = blockSizes(batch);
    const std::size_t rounds = 256;
    std::vector<uint32_t*> blocks(batch * rounds);
    for (auto _ : state) {
        std::size_t k = 0;
        for (std::size_t r = 0; r < rounds; ++r)
            for (std::size_t i = 0; i < batch; ++i) {
                blocks[k] = static_cast<uint32_t*>(std::malloc(sizes[i] * 4));
                blocks[k++][0] = uint32_t(i);
            }
        for (uint32_t* b : blocks)
            std::free(b);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * batch * rounds);
}
BENCHMARK(BM_Malloc_Grow)->Unit(benchmark::kMillisecond);

} // namespace
