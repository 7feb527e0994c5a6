// Federation representation: pools, sharing, node lists, hash and text.
#include "dbm/fed.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "base/address_sanitizer.h"
#include "base/hash.h"
#include "base/slab_pool.h"
#include "base/words.h"
#include "dbm/dbm.h"
#include "dbm/fed_impl.h"
#include "dbm/scratch.h"

namespace dbm {

using namespace fedimpl;

namespace {

// The federations' records, from slabs of their own (a large search holds
// many of them). Under the address sanitizer each record is a block of the
// heap of its own instead: a slab is one block to the sanitizer, so a record
// used after it went back, or given back twice, would pass unseen, and the
// leak check would not see a record that is never given back. Taking a
// record then is an allocation that fault injection can refuse.
template <typename T>
class record_pool_t {
public:
    static_assert(alignof(T) <= 8);
#ifdef KORVEN_ADDRESS_SANITIZER
    constexpr record_pool_t() = default;

    T* take() { return static_cast<T*>(::operator new(sizeof(T))); }
    void give(T* record) noexcept { ::operator delete(record); }
    void releaseUnused() noexcept {}
    std::size_t mappedBytes() const noexcept { return 0; }
#else
    constexpr record_pool_t() : slabs_(sizeof(T)) {}

    T* take() { return static_cast<T*>(slabs_.take()); }
    void give(T* record) noexcept { slabs_.give(record); }
    void releaseUnused() noexcept { slabs_.releaseUnused(); }
    std::size_t mappedBytes() const noexcept { return slabs_.mappedBytes(); }

private:
    base::SlabPool slabs_;
#endif
};

constinit record_pool_t<fed_node_t> nodePool;
constinit record_pool_t<fed_rep_t> headerPool;

}  // namespace

void releaseFederationPools() noexcept
{
    nodePool.releaseUnused();
    headerPool.releaseUnused();
}

std::size_t federationPoolBytes() noexcept { return nodePool.mappedBytes() + headerPool.mappedBytes(); }

namespace fedimpl {

fed_node_t* lastNode(fed_node_t* list)
{
    while (list->next != nullptr) list = list->next;
    return list;
}

zone_t holdMatrix(const fed_rep_t* rep, const entry_t* m)
{
    for (const fed_node_t* node = rep->first; node != nullptr; node = node->next) {
        if (!node->zone.isEmpty() && node->zone.matrix() == m) return node->zone;
    }
    return zone_t(rep->dim);
}

fed_node_t* joinShorterFirst(fed_node_t* a, uint32_t sizeA, fed_node_t* b, uint32_t sizeB)
{
    if (a == nullptr) return b;
    if (b == nullptr) return a;
    if (sizeB < sizeA) {
        lastNode(b)->next = a;
        return b;
    }
    lastNode(a)->next = b;
    return a;
}

}  // namespace fedimpl

// ---- pools ----------------------------------------------------------------

namespace {

// Making a federation private runs these on every copy-on-write: forced
// inline, as their clean-up would keep the compiler from inlining them.

// Puts a copy of every source node in front of destination; when memory
// runs out, the copies made so far go and destination stays the caller's.
[[gnu::always_inline]] inline fed_node_t* copyList(const fed_node_t* source, fed_node_t* destination)
{
    fed_node_t* head = destination;
    try {
        for (; source != nullptr; source = source->next) {
            fed_node_t* node = fed_t::allocateNode(head);
            node->zone = source->zone;
            head = node;
        }
    } catch (...) {
        while (head != destination) {
            fed_node_t* next = head->next;
            fed_t::freeNode(head);
            head = next;
        }
        throw;
    }
    return head;
}

// A header for the list; when none can be had, the list goes.
[[gnu::always_inline]] inline fed_rep_t* headerTaking(uint32_t dim, uint32_t size, fed_node_t* first)
{
    try {
        return fed_t::allocateHeader(dim, size, first);
    } catch (...) {
        fed_t::freeNodes(first);
        throw;
    }
}

}  // namespace

fed_rep_t* fed_t::allocateHeader(uint32_t dim, uint32_t size, fed_node_t* first)
{
    fed_rep_t* rep = headerPool.take();
    rep->size = size;
    rep->first = first;
    rep->shareCount = 1;
    rep->dim = dim;
    return rep;
}

fed_node_t* fed_t::allocateNode(fed_node_t* next)
{
    fed_node_t* node = nodePool.take();
    node->next = next;
    // A record from the pool holds no reference; give it a valid empty zone
    // so the caller can simply assign the member.
    new (&node->zone) zone_t(1);
    return node;
}

void fed_t::freeNode(fed_node_t* node)
{
    node->zone.~zone_t();
    nodePool.give(node);
}

void fed_t::freeNodes(fed_node_t* list)
{
    while (list != nullptr) {
        fed_node_t* next = list->next;
        freeNode(list);
        list = next;
    }
}

void fed_t::freeHeader(fed_rep_t* rep)
{
    freeNodes(rep->first);
    headerPool.give(rep);
}

fed_node_t* fed_t::copyNodes(const fed_node_t* source, fed_node_t* destination)
{
    return copyList(source, destination);
}

fed_node_t* fed_t::concatenateNodes(fed_node_t* a, fed_node_t* b)
{
    if (a == nullptr) return b;
    lastNode(a)->next = b;
    return a;
}

// ---- construction -----------------------------------------------------------

fed_t::fed_t(uint32_t dim) : rep_(allocateHeader(dim, 0, nullptr)) {}

// Delegating: once the header is ours, the destructor gives it back should
// the member's node not be had.
fed_t::fed_t(const zone_t& z) : fed_t(z.dimension())
{
    if (!z.isEmpty()) {
        rep_->first = allocateNode(nullptr);
        rep_->first->zone = z;
        rep_->size = 1;
    }
}

fed_t& fed_t::operator=(const fed_t& other)
{
    ++other.rep_->shareCount;
    release();
    rep_ = other.rep_;
    return *this;
}

fed_t& fed_t::operator=(fed_t&& other) noexcept
{
    if (this != &other) std::swap(rep_, other.rep_);
    return *this;
}

void fed_t::adoptHeader(fed_rep_t* rep)
{
    release();
    rep_ = rep;
}

// A share is given up only once what replaces it exists: when memory runs
// out on the way, the federation still holds its old header with its share,
// and nothing that was taken stays behind.

void fed_t::leaveSharedFor(fed_rep_t* rep) noexcept
{
    --rep_->shareCount;
    rep_ = rep;
}

void fed_t::unshare()
{
    // A private header stays: dropping its only share would lose it and its
    // members for good.
    if (rep_->shareCount == 1) return;
    leaveSharedFor(headerTaking(rep_->dim, rep_->size, copyList(rep_->first, nullptr)));
}

void fed_t::reset(uint32_t dim)
{
    if (rep_->shareCount != 1) {
        leaveSharedFor(allocateHeader(dim, 0, nullptr));
        return;
    }
    freeNodes(rep_->first);
    rep_->first = nullptr;
    rep_->size = 0;
    rep_->dim = dim;
}

void fed_t::clear()
{
    if (rep_->size != 0) reset(rep_->dim);
}

void fed_t::assignZone(const zone_t& z)
{
    if (z.isEmpty()) {
        reset(z.dimension());
        return;
    }
    // Link the new member first: z may be one of our own members, and is
    // read through the new node only once the old ones are gone.
    fed_node_t* node = allocateNode(nullptr);
    node->zone = z;
    if (rep_->shareCount != 1) {
        leaveSharedFor(headerTaking(node->zone.dimension(), 1, node));
        return;
    }
    freeNodes(rep_->first);
    rep_->first = node;
    rep_->size = 1;
    rep_->dim = node->zone.dimension();
}

void fed_t::assignMatrix(const entry_t* m)
{
    const uint32_t dim = rep_->dim;
    if (rep_->shareCount == 1 && rep_->size == 1) {
        rep_->first->zone = zone_t(m, dim);
        return;
    }
    // The copy of m is made before any member goes: m may be one of theirs.
    assignZone(zone_t(m, dim));
}

void fed_t::setOrigin()
{
    const uint32_t dim = rep_->dim;
    if (rep_->size == 1 && base::differsFromValue(reinterpret_cast<const uint32_t*>(rep_->first->zone.matrix()),
                                                  dim * dim, 1) == 0) {
        return;
    }
    zone_t z(dim);
    z.setOrigin();
    assignZone(z);
}

void fed_t::setUnconstrained()
{
    const uint32_t dim = rep_->dim;
    if (rep_->size == 1 && dbm_isUnconstrained(rep_->first->zone.matrix(), dim)) return;
    zone_t z(dim);
    z.setUnconstrained();
    assignZone(z);
}

// ---- node-level operations -----------------------------------------------------

void fed_t::pushNode(fed_node_t* node)
{
    ensureUnshared();
    node->next = rep_->first;
    rep_->first = node;
    ++rep_->size;
}

uint32_t fed_t::detachNodes(fed_node_t** out)
{
    ensureUnshared();
    uint32_t n = 0;
    for (fed_node_t* node = rep_->first; node != nullptr; node = node->next) out[n++] = node;
    rep_->first = nullptr;
    rep_->size = 0;
    return n;
}

void fed_t::attachNodes(fed_node_t* const* nodes, uint32_t count)
{
    ensureUnshared();
    freeNodes(rep_->first);
    for (uint32_t i = 0; i + 1 < count; ++i) nodes[i]->next = nodes[i + 1];
    nodes[count - 1]->next = nullptr;
    rep_->first = nodes[0];
    rep_->size = count;
}

void fed_t::memberMatrices(const entry_t** out) const
{
    for (const fed_node_t* node = rep_->first; node != nullptr; node = node->next) *out++ = node->zone.matrix();
}

bool fed_t::findMember(const zone_t& z, const fed_node_t** found) const
{
    for (const fed_node_t* node = rep_->first; node != nullptr; node = node->next) {
        if (node->zone.sameRepresentation(z)) {
            if (found != nullptr) *found = node;
            return true;
        }
    }
    return false;
}

bool fed_t::removeMember(const zone_t& z)
{
    ensureUnshared();
    for (fed_node_t** link = &rep_->first; *link != nullptr; link = &(*link)->next) {
        if ((*link)->zone.sameRepresentation(z)) {
            unlinkNode(link);
            --rep_->size;
            return true;
        }
    }
    return false;
}

// Moves other's members into this federation, the two lists linked by join
// (ours, our size, theirs, their size); other is left empty.
template <typename Join>
void fed_t::takeMembersJoined(fed_t& other, Join join)
{
    if (&other == this || other.rep_->size == 0) return;
    ensureUnshared();
    other.ensureUnshared();
    rep_->first = join(rep_->first, rep_->size, other.rep_->first, other.rep_->size);
    rep_->size += other.rep_->size;
    other.rep_->first = nullptr;
    other.rep_->size = 0;
}

void fed_t::takeMembers(fed_t& other) { takeMembersJoined(other, joinShorterFirst); }

void fed_t::takeMembersFront(fed_t& other)
{
    takeMembersJoined(other, [](fed_node_t* ours, uint32_t, fed_node_t* theirs, uint32_t) {
        return concatenateNodes(theirs, ours);
    });
}

void fed_t::takeMembersBack(fed_t& other)
{
    takeMembersJoined(other, [](fed_node_t* ours, uint32_t, fed_node_t* theirs, uint32_t) {
        return concatenateNodes(ours, theirs);
    });
}

void fed_t::internMembers()
{
    for (fed_node_t* node = rep_->first; node != nullptr; node = node->next) {
        if (!node->zone.isEmpty()) node->zone.intern();
    }
}

// ---- hash and text ---------------------------------------------------------------

uint32_t fed_t::hash(uint32_t seed) const
{
    const uint32_t size = rep_->size;
    const uint32_t words = rep_->dim * rep_->dim;
    scratch_t<uint32_t, 64> hashes(size);
    uint32_t n = 0;
    // The zone's own hash reads the matrix contents, and also serves a member
    // that an operation has emptied but not yet unlinked.
    for (const fed_node_t* node = rep_->first; node != nullptr; node = node->next) {
        hashes[n++] = node->zone.hash(words);
    }
    base::sortWords(hashes.get(), size);
    return base::hashBytes(hashes.get(), size * 4, seed);
}

std::string fed_t::describe(const ClockAccessor& clocks, bool full) const
{
    if (rep_->size == 0) return "false";
    std::string text;
    for (const fed_node_t* node = rep_->first; node != nullptr; node = node->next) {
        if (node != rep_->first) text += " || ";
        text += node->zone.describe(clocks, full);
    }
    return text;
}

}  // namespace dbm
