// The hash table shared by the storages. Its records live in the pools of a
// base::DataAllocator and are named by their pool index (a 32-bit word on
// every host), so the bucket array and every chain link is one word. A
// record is named by the index of one of its words, its key word, never 0;
// its links and hash word sit at fixed distances from it (the Layout).
//
// The hash word of a record keeps bits 16-31 of its hash. The table starts
// with 65536 buckets, taking bucket = hash & mask, so when it doubles the bit
// that splits bucket i into i and i + old size is always in the hash word.
#ifndef KORVEN_VERIFIER_LISTS_STORAGE_BUCKET_TABLE_H
#define KORVEN_VERIFIER_LISTS_STORAGE_BUCKET_TABLE_H

#include "base/data_allocator.h"
#include "base/page_blocks.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace storage::detail {

// Next record of the chain only.
struct SinglyLinked
{
    static constexpr int next = -1;
    static constexpr int hash = 0;
    static constexpr bool doubly = false;
    static constexpr int back = 0;
};

// Next record and the back link: the key of the record whose next link
// names this one, or, at the head of a chain, the bucket number. The two
// are told apart by whether that bucket's head is this record: a record
// with a predecessor heads no chain.
struct DoublyLinked
{
    static constexpr int next = -3;
    static constexpr int back = -2;
    static constexpr int hash = -1;
    static constexpr bool doubly = true;
};

class BucketTable
{
public:
    static constexpr uint32_t initialMask = 0xFFFF;
    // The table stops doubling once its mask reaches this.
    static constexpr uint32_t growLimit = 0x3FFFFFF;

    // The table doubles when its record count exceeds mask >> shift. Its
    // large bucket arrays are page blocks of the store, which outlives it.
    BucketTable(base::PageBlockStore& pageBlocks, uint32_t shift)
        : pageBlocks_(pageBlocks),
          mask_(initialMask),
          shift_(shift < 31 ? shift : 31),
          buckets_(allocate(initialMask + 1))
    {
    }
    ~BucketTable()
    {
        if (buckets_ != noBuckets())
            release(buckets_, bucketCount(), true);
    }
    BucketTable(const BucketTable&) = delete;
    BucketTable& operator=(const BucketTable&) = delete;

    uint32_t head(uint32_t hash) const { return buckets_[hash & mask_]; }
    uint32_t count() const { return count_; }
    uint32_t bucketCount() const { return mask_ + 1; }

    // Puts the record at the head of its chain, counts it and doubles the
    // table when it is due. When the larger array cannot be had,
    // std::bad_alloc leaves the table as it was, without the record.
    template <typename Layout>
    void link(const base::DataAllocator& a, uint32_t key, uint32_t hash)
    {
        uint32_t* fresh = nullptr;
        if (count_ + 1 > (mask_ >> shift_) && grow_)
            fresh = makeRoom();
        push<Layout>(a, buckets_, hash & mask_, key);
        ++count_;
        if (fresh)
            grow<Layout>(a, fresh);
    }

    // Takes a record of a doubly linked table out of its chain.
    void unlink(const base::DataAllocator& a, uint32_t key)
    {
        using L = DoublyLinked;
        const uint32_t* w = a.atIndex(key);
        const uint32_t next = w[L::next];
        const uint32_t back = w[L::back];
        if (back <= mask_ && buckets_[back] == key)
            buckets_[back] = next;
        else
            a.atIndex(back)[L::next] = next;
        if (next)
            a.atIndex(next)[L::back] = back;
        --count_;
    }

    // Forgets every record, and never allocates. A large bucket array goes
    // back whole, its words left as they are, and the next record starts
    // the table from the first size again; a smaller one stays as grown.
    void clear() noexcept
    {
        count_ = 0;
        if (buckets_ == noBuckets())
            return;
        const size_t bytes = size_t(mask_ + 1) * sizeof(uint32_t);
        if (bytes < base::page_blocks::tableBlocksFrom) {
            std::memset(buckets_, 0, bytes);
            return;
        }
        release(buckets_, mask_ + 1, true);
        // Vacant: one bucket, which no record is linked into; the next
        // record takes an array.
        buckets_ = noBuckets();
        mask_ = 0;
        grow_ = true;
    }

private:
    static uint32_t* noBuckets()
    {
        static uint32_t none[1] = {0};
        return none;
    }

    uint32_t* allocate(size_t count)
    {
        return static_cast<uint32_t*>(pageBlocks_.takeTableArray(count * sizeof(uint32_t)));
    }
    void release(uint32_t* buckets, size_t count, bool mayWait) noexcept
    {
        pageBlocks_.giveTableArray(buckets, count * sizeof(uint32_t), mayWait);
    }

    // The array of twice the buckets for the record to come, or, in a
    // vacant table, the array of the first size, taken at once (null).
    [[gnu::noinline]] uint32_t* makeRoom()
    {
        if (buckets_ != noBuckets())
            return allocate(size_t(mask_ + 1) * 2);
        buckets_ = allocate(initialMask + 1);
        mask_ = initialMask;
        return nullptr;
    }

    template <typename Layout>
    static void push(const base::DataAllocator& a, uint32_t* buckets, uint32_t b, uint32_t key)
    {
        uint32_t* w = a.atIndex(key);
        const uint32_t first = buckets[b];
        w[Layout::next] = first;
        if constexpr (Layout::doubly) {
            if (first)
                a.atIndex(first)[Layout::back] = key;
            w[Layout::back] = b;
        }
        buckets[b] = key;
    }

    // One pass over the chains; each record moves to bucket i or i + old
    // size by the hash bit of value old size.
    template <typename Layout>
    void grow(const base::DataAllocator& a, uint32_t* table) noexcept
    {
        const uint32_t oldCount = mask_ + 1;
        for (uint32_t i = 0; i < oldCount; ++i) {
            uint32_t key = buckets_[i];
            while (key) {
                const uint32_t* w = a.atIndex(key);
                const uint32_t next = w[Layout::next];
                push<Layout>(a, table, i + (w[Layout::hash] & oldCount), key);
                key = next;
            }
        }
        // The search goes on: the old array goes back now, not after its
        // reply.
        release(buckets_, oldCount, false);
        buckets_ = table;
        mask_ = 2 * mask_ + 1;
        grow_ = mask_ < growLimit;
    }

    base::PageBlockStore& pageBlocks_;
    uint32_t count_ = 0;
    uint32_t mask_;
    uint32_t shift_;
    bool grow_ = true;
    uint32_t* buckets_;
};

} // namespace storage::detail

#endif
