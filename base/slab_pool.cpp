/*
 * Hands out records from a free list threaded through the free records themselves, and turns to
 * the kernel by mmap only when that list runs dry. Small records lie in aligned slabs kept on a
 * second list, with the slab's header at its start. Large ones are each a mapping, so for them the
 * slab list stays empty. Going back, a slab can be unmapped only once its records have left the
 * free list, because the links are stored inside them.
 */
#include "base/slab_pool.h"

#include <sys/mman.h>

#include <cstdint>
#include <new>

#include "base/address_sanitizer.h"
#ifdef KORVEN_ADDRESS_SANITIZER
#include <sanitizer/lsan_interface.h>
#endif

namespace base {

SlabPool::SlabPool(SlabPool&& other) noexcept
    : free_(other.free_),
      slabs_(other.slabs_),
      inUse_(other.inUse_),
      mapped_(other.mapped_),
      recordBytes_(other.recordBytes_),
      single_(other.single_)
{
    // The source is left empty, so its destructor unmaps nothing. It keeps its record size.
    other.free_ = nullptr;
    other.slabs_ = nullptr;
    other.inUse_ = 0;
    other.mapped_ = 0;
}

std::size_t SlabPool::freeRecords() const noexcept
{
    std::size_t n = 0;
    for (const Free* r = free_; r != nullptr; r = r->next) ++n;
    return n;
}

namespace {

constexpr std::size_t pageBytes = 4096;

} // namespace

SlabPool::Slab* SlabPool::slabOf(const void* record) noexcept
{
    // Works only for slab records, whose slab starts at a multiple of 256 KiB: 0x45678 gives
    // 0x40000.
    return reinterpret_cast<Slab*>(reinterpret_cast<uintptr_t>(record) & ~uintptr_t(slabBytes - 1));
}

std::size_t SlabPool::mappingBytes() const noexcept
{
    // A record of 20000 bytes takes five pages, 20480 bytes.
    return single_ ? (recordBytes_ + pageBytes - 1) & ~(pageBytes - 1) : slabBytes;
}

void SlabPool::releaseUnused() noexcept
{
    if (single_) {
        while (free_ != nullptr) {
            // The link lies in the mapping about to go, so it is read first.
            Free* next = free_->next;
            unmap(free_, mappingBytes());
            --mapped_;
            free_ = next;
        }
        return;
    }
    // One pass over the free list counts each slab's free records.
    for (Slab* s = slabs_; s != nullptr; s = s->link) s->free = 0;
    for (Free* r = free_; r != nullptr; r = r->next) ++slabOf(r)->free;
    bool any = false;
    for (Slab* s = slabs_; s != nullptr; s = s->link) any = any || s->free == s->carved;
    if (!any) return;
    Free** link = &free_;
    // Relinks the records of the slabs that stay, in their old order. This comes before any
    // unmapping, since the walk reads links inside the slabs that go.
    for (Free* r = free_; r != nullptr; r = r->next) {
        const Slab* s = slabOf(r);
        if (s->free != s->carved) {
            *link = r;
            link = &r->next;
        }
    }
    *link = nullptr;
    Slab** at = &slabs_;
    while (*at != nullptr) {
        Slab* s = *at;
        if (s->free == s->carved) {
            *at = s->link;
            unmapSlab(s);
        } else {
            at = &s->link;
        }
    }
}

void SlabPool::release() noexcept
{
    if (inUse_ != 0) return;
    if (single_) {
        releaseUnused();
        return;
    }
    while (slabs_ != nullptr) {
        Slab* next = slabs_->link;
        unmapSlab(slabs_);
        slabs_ = next;
    }
    free_ = nullptr;
}

void SlabPool::refill()
{
    if (single_) {
        Free* r = static_cast<Free*>(map(mappingBytes(), false));
        ++mapped_;
        r->next = nullptr;
        free_ = r;
        return;
    }
    // Only the head slab can have uncarved room: a new one is put in front only when the head is
    // full. With records of 48 bytes a slab holds 5460, carved as ten batches of 512 and one of
    // 340.
    if (slabs_ == nullptr || slabs_->carved == perSlab()) mapSlab();
    Slab* s = slabs_;
    const std::size_t left = perSlab() - s->carved;
    const std::size_t n = left < carving ? left : carving;
    char* first = records(s) + s->carved * recordBytes_;
    for (std::size_t i = 0; i + 1 < n; ++i)
        reinterpret_cast<Free*>(first + i * recordBytes_)->next = reinterpret_cast<Free*>(first + (i + 1) * recordBytes_);
    reinterpret_cast<Free*>(first + (n - 1) * recordBytes_)->next = free_;
    free_ = reinterpret_cast<Free*>(first);
    s->carved += n;
}

void SlabPool::mapSlab()
{
    // If the mapping throws, neither the list nor the count has changed.
    Slab* s = static_cast<Slab*>(map(slabBytes, true));
    s->link = slabs_;
    s->carved = 0;
    slabs_ = s;
    ++mapped_;
}

void SlabPool::unmapSlab(Slab* s) noexcept
{
    unmap(s, slabBytes);
    --mapped_;
}

void* SlabPool::map(std::size_t bytes, bool aligned)
{
    // Aligned: twice the size, then what lies outside the aligned part goes
    // back.
    const std::size_t span = aligned ? 2 * bytes : bytes;
    void* p;
    for (;;) {
        p = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p != MAP_FAILED) break;
        // As for the heap: the new handler may give back room, or throws.
        const std::new_handler handler = std::get_new_handler();
        if (handler == nullptr) throw std::bad_alloc();
        handler();
    }
    uintptr_t at = reinterpret_cast<uintptr_t>(p);
    if (aligned) {
        // Rounding up needs a power of two. For 0x40000 bytes and a mapping at 0x50000, start is
        // 0x80000; 0x30000 bytes before it and 0x10000 after it go back.
        const uintptr_t start = (at + bytes - 1) & ~uintptr_t(bytes - 1);
        if (start > at) munmap(p, start - at);
        if (at + span > start + bytes) munmap(reinterpret_cast<void*>(start + bytes), at + span - start - bytes);
        at = start;
    }
#ifdef KORVEN_ADDRESS_SANITIZER
    // Records hold pointers to blocks of the heap: the leak check must see
    // them.
    __lsan_register_root_region(reinterpret_cast<void*>(at), bytes);
#endif
    return reinterpret_cast<void*>(at);
}

void SlabPool::unmap(void* at, std::size_t bytes) noexcept
{
#ifdef KORVEN_ADDRESS_SANITIZER
    // Comes before the unmapping, so that the leak check does not read memory that is gone.
    __lsan_unregister_root_region(at, bytes);
#endif
    munmap(at, bytes);
}

} // namespace base
