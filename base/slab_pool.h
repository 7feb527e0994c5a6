#pragma once

#include <cstddef>
#include <memory>

namespace base {

// A pool of records of one size, carved from slabs mapped on their own, not
// from the heap. A search makes records by the hundred thousand; from the
// heap, those it made last would lie at its top, and the allocator's cache
// of freed small blocks, which trimming does not reach, would keep one of
// them and all below it from going back once the search is over. A slab
// none of whose records is in use is unmapped as a whole.
//
// Records are aligned to 8 bytes. Small ones are carved from slabs aligned
// to their size, so that a record knows its slab; a record too large for a
// slab to hold many is mapped on its own. Taking a record may throw
// std::bad_alloc (after the new handler had its chance to give back room);
// giving one back never fails.
class SlabPool
{
public:
    // A pool whose size is set later (setRecordBytes), before the first take.
    constexpr SlabPool() = default;
    constexpr explicit SlabPool(std::size_t recordBytes) { setRecordBytes(recordBytes); }
    SlabPool(SlabPool&& other) noexcept;
    SlabPool(const SlabPool&) = delete;
    SlabPool& operator=(const SlabPool&) = delete;
    // Unmaps every slab, unless a record is still in use.
    ~SlabPool() { release(); }

    constexpr void setRecordBytes(std::size_t recordBytes)
    {
        recordBytes_ = recordBytes < sizeof(Free) ? sizeof(Free) : (recordBytes + 7) & ~std::size_t(7);
        single_ = recordsAtLeast * recordBytes_ + headerBytes > slabBytes;
    }

    void* take()
    {
        if (free_ == nullptr) refill();
        Free* r = free_;
        free_ = r->next;
        ++inUse_;
        return r;
    }

    void give(void* record) noexcept
    {
        Free* r = static_cast<Free*>(record);
        r->next = free_;
        free_ = r;
        --inUse_;
    }

    // Unmaps every slab whose carved records are all free. It allocates
    // nothing.
    void releaseUnused() noexcept;
    // Unmaps every slab when no record is in use; records still held keep
    // their slabs mapped rather than lose them.
    void release() noexcept;

    // Records on the free list, counted one by one.
    std::size_t freeRecords() const noexcept;
    std::size_t recordBytes() const noexcept { return recordBytes_; }
    std::size_t inUse() const noexcept { return inUse_; }
    std::size_t mappedBytes() const noexcept { return mapped_ * mappingBytes(); }

private:
    struct Free
    {
        Free* next;
    };
    struct Slab
    {
        Slab* link;
        // Records handed to the free list so far; the rest of the slab is
        // untouched.
        std::size_t carved;
        // Scratch of releaseUnused.
        std::size_t free;
    };

    static constexpr std::size_t slabBytes = std::size_t(256) << 10;
    static constexpr std::size_t recordsAtLeast = 16;
    static constexpr std::size_t headerBytes = (sizeof(Slab) + 7) & ~std::size_t(7);
    // Records carved at a time, so that a small search touches few pages.
    static constexpr std::size_t carving = 512;

    static Slab* slabOf(const void* record) noexcept;
    char* records(Slab* s) const noexcept { return reinterpret_cast<char*>(s) + headerBytes; }
    std::size_t perSlab() const noexcept { return (slabBytes - headerBytes) / recordBytes_; }
    // What one mapping takes: a slab, or a record of its own in whole pages.
    std::size_t mappingBytes() const noexcept;
    void refill();
    void mapSlab();
    void unmapSlab(Slab* s) noexcept;
    // A mapping of the given size, aligned to it when asked.
    static void* map(std::size_t bytes, bool aligned);
    static void unmap(void* at, std::size_t bytes) noexcept;

    Free* free_ = nullptr;
    Slab* slabs_ = nullptr;
    std::size_t inUse_ = 0;
    std::size_t mapped_ = 0;
    std::size_t recordBytes_ = sizeof(Free);
    // Each record is a mapping of its own.
    bool single_ = false;
};

// A container's allocator whose blocks of at most the pool's record size
// come from the pool, and larger ones from the heap: a queue's blocks then
// go back with the pool as a whole.
template <class T>
class SlabAllocator
{
public:
    static_assert(alignof(T) <= 8);
    using value_type = T;

    explicit SlabAllocator(SlabPool& pool) noexcept : pool_(&pool) {}
    template <class U>
    SlabAllocator(const SlabAllocator<U>& other) noexcept : pool_(other.pool())
    {
    }

    T* allocate(std::size_t n)
    {
        if (n * sizeof(T) <= pool_->recordBytes())
            return static_cast<T*>(pool_->take());
        return std::allocator<T>().allocate(n);
    }
    void deallocate(T* p, std::size_t n) noexcept
    {
        if (n * sizeof(T) <= pool_->recordBytes())
            pool_->give(p);
        else
            std::allocator<T>().deallocate(p, n);
    }

    SlabPool* pool() const noexcept { return pool_; }
    friend bool operator==(const SlabAllocator& a, const SlabAllocator& b) noexcept { return a.pool_ == b.pool_; }

private:
    SlabPool* pool_;
};

} // namespace base
