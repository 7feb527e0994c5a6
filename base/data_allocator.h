#ifndef KORVEN_BASE_DATA_ALLOCATOR_H
#define KORVEN_BASE_DATA_ALLOCATOR_H

#include "base/object.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <utility>
#include <vector>

namespace base {

class PageBlockStore;

// Pooled allocator of 32-bit words for the many small records of the passed
// and waiting lists (packed states, encoded zones). Blocks come from pools
// with a bump pointer; freed blocks go on one free list per exact size. The
// first pool is mapped by the first request, 1 MiB or the request's size,
// and each next one twice the last up to 16 MiB: a search that stores little
// takes little of the address space (and of the memory budget), one that
// stores much few pools.
// Blocks carry no header, so the caller gives the size back on release.
//
// Addresses on 64-bit hosts: a free block keeps the link to the next free
// block of its size in its first word, and that link stays one 32-bit word,
// a pool index: (pool number << 22) | word offset in the pool, pool numbers
// counting from the oldest pool, 0xFFFFFFFF ending a list. So every block,
// down to one word, keeps its exact size and no per-block memory is added.
// The pools themselves are held by ordinary pointers. The index limits an
// allocator to 1023 pools (almost 16 GiB); beyond that, and for a request
// larger than a pool, allocate throws std::bad_alloc. Blocks are aligned to
// 4 bytes only: a caller that keeps pointers inside its blocks must not rely
// on 8-byte alignment.
class DataAllocator : public Object
{
public:
    static constexpr uint32_t poolWords = 1u << 22; // 16 MiB of storage, the largest pool
    static constexpr uint32_t poolBytes = poolWords * 4;
    static constexpr uint32_t firstPoolWords = 1u << 18;
    static constexpr uint32_t initialTableSize = 145;
    static constexpr uint32_t maxPools = 1023;

    // Its pools are page blocks of the store, which outlives it.
    explicit DataAllocator(PageBlockStore& pageBlocks);
    ~DataAllocator() override;
    DataAllocator(const DataAllocator&) = delete;
    DataAllocator& operator=(const DataAllocator&) = delete;

    // Room for n words; null for n = 0.
    uint32_t* allocate(uint32_t n)
    {
        if (n == 0)
            return nullptr;
        if (n < heads_.size()) {
            if (heads_[n] != endOfList)
                return popFree(n);
        } else {
            // Every size handed out has its free list already, so that
            // giving the block back never allocates.
            growHeads(n);
        }
        if (n <= uint32_t(end_ - bump_)) {
            uint32_t* block = bump_;
            bump_ += n;
            return block;
        }
        return allocateInNewPool(n);
    }

    // Gives back a block of n words taken from this allocator.
    void deallocate(uint32_t* block, uint32_t n)
    {
        if (n == 0)
            return;
        if (block + n == bump_ && block >= currentStart()) {
            // The pages above stay touched.
            if (bump_ > top_)
                top_ = bump_;
            bump_ = block;
        } else
            pushFree(block, n);
    }

    // Drops every block: starts again on one empty pool and gives the
    // others back.
    void reset();

    // Whether the block is in use from this allocator: in the used part of the
    // current pool or in an older pool, and not on the free list of size n.
    bool owns(const uint32_t* block, uint32_t n) const;

    // The statistics text (pools, memory in use, free, per-size free lists).
    std::ostream& printStats(std::ostream& os) const;
    void printStats(std::FILE* file) const;

    // Callbacks for the encoded-zone writer: allocator passed as context.
    static uint32_t* allocFunction(uint32_t n, void* allocator);
    static void freeFunction(uint32_t* block, uint32_t n, void* allocator);

    // The same pair on the general heap, for writers used without a pool.
    static uint32_t* heapAllocFunction(uint32_t n, void* unused);
    static void heapFreeFunction(uint32_t* block, uint32_t n, void* unused);

    uint32_t poolCount() const { return uint32_t(pools_.size()); }
    PageBlockStore& pageBlocks() const { return pageBlocks_; }
    uint32_t freeListTableSize() const { return uint32_t(heads_.size()); }

    // The pool index of a word and back: (pool number << 22) | offset, a
    // 32-bit name for any word of the allocator's memory, so that records
    // in the pools can link to each other, and callers can hand out handles,
    // in one word on every host. Index 0xFFFFFFFF names no word.
    static constexpr uint32_t offsetBits = 22;
    uint32_t* atIndex(uint32_t index) const
    {
        return pools_[index >> offsetBits] + (index & (poolWords - 1));
    }
    // The block must lie in one of this allocator's pools.
    uint32_t indexOf(const uint32_t* block) const;

private:
    static constexpr uint32_t endOfList = 0xFFFFFFFFu;

    uint32_t* currentStart() const { return pools_.back(); }
    // Words of the current pool that may have been touched.
    std::size_t currentTouched() const;

    uint32_t* popFree(uint32_t n)
    {
        uint32_t* block = atIndex(heads_[n]);
        heads_[n] = block[0];
        return block;
    }
    void pushFree(uint32_t* block, uint32_t n) noexcept;
    // Free lists up to size n.
    void growHeads(uint32_t n);
    uint32_t* allocateInNewPool(uint32_t n);
    // Pools are page blocks, not taken from the heap: a pool given back to
    // the heap would stay with the process, and the next search would fill
    // pages a fresh engine never touched. The store keeps a few pools for
    // the next search and gives the rest back to the system.
    // `touched`: the words from its start that an earlier owner may have
    // written, which are this one's to account for.
    uint32_t* newPool(uint32_t words, std::size_t& touched);
    // `used`: the words from the start of the pool that may have been
    // touched.
    void dropPool(uint32_t* pool, uint32_t words, std::size_t used) noexcept;
    uint64_t freeListWords(uint32_t size) const;

    PageBlockStore& pageBlocks_;
    std::vector<uint32_t> heads_;      // per size: index of the first free block
    std::vector<uint32_t*> pools_;     // storage of every pool, oldest first
    std::vector<uint32_t> sizes_;      // words of every pool, oldest first
    std::vector<std::pair<uint32_t*, uint32_t>> byAddress_; // (storage, number) in address order
    uint32_t* bump_;
    uint32_t* end_;
    // The highest the bump pointer has been in the current pool.
    uint32_t* top_;
    uint32_t nextPoolWords_;
};

} // namespace base

#endif
