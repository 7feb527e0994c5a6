// Storages of the zones of stored states, in the zone library's encoded form,
// interned and reference counted: storing a zone equal to a stored one gives
// the stored copy's handle and one more reference.
//
// A handle is the pool index (base::DataAllocator::indexOf) of the encoded
// zone's header; the entry's three words in front of it are the chain link,
// the back link and the word of hash bits 16-31 and reference count. 0 is
// the zone of dimension 1, which is never stored.
//
// Decoding a minimal graph costs a closure, so each storage keeps the full
// matrices of recently stored or decoded zones in a small cache; relations,
// convex unions and retrievals of those need no decoding.
#ifndef KORVEN_VERIFIER_LISTS_STORAGE_ZONE_STORAGE_H
#define KORVEN_VERIFIER_LISTS_STORAGE_ZONE_STORAGE_H

#include "base/data_allocator.h"
#include "base/object.h"
#include "dbm/constraints.h"
#include "dbm/encoded.h"
#include "dbm/zone.h"
#include "verifier/lists/storage/bucket_table.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace storage {

class ZoneStorage : public base::Object
{
public:
    using base::Object::release;

    // Whether relations between zones are computed exactly; a storage that
    // has only exact relations ignores it.
    virtual void setExactRelation(bool exact) { (void)exact; }

    // Rebuilds the stored zone into *zone; answers its dimension.
    virtual uint32_t retrieve(dbm::zone_t* zone, uint32_t handle) = 0;
    // Whether every clock of the stored zone may be 0.
    virtual bool hasZeroLowerBounds(uint32_t handle) const = 0;
    // The zone (non-empty unless of dimension 1) hashed by the caller.
    virtual uint32_t store(const dbm::zone_t* zone, uint32_t hash) = 0;
    // Drops one reference; the last one frees the entry.
    virtual void release(uint32_t handle) = 0;
    // Forgets every stored zone; their words stay in the allocator. A large
    // table goes back whole, and the next zone starts it anew.
    virtual void clear() = 0;
    // Relation of the zone to the stored one (dbm::relation_t): 3 equal, 1
    // the zone contains it, 2 the zone is contained in it, 0 neither. Without
    // the exact setting only 2 and 0 are told apart.
    virtual dbm::relation_t relation(const dbm::zone_t* zone, uint32_t handle) = 0;
    // As relation, but a zone inside the stored one is 2 whether or not the
    // two are equal: for a caller to whom both are alike, which spares the
    // decoding that telling them apart may cost.
    virtual dbm::relation_t relationUpToEquality(const dbm::zone_t* zone, uint32_t handle) = 0;
    // The same between two stored zones a and b.
    virtual dbm::relation_t relationStored(uint32_t a, uint32_t b) = 0;
    // Whether the stored zone holds the zone (relation 2 or 3), told without
    // the other direction whatever the exact setting.
    virtual bool includes(const dbm::zone_t* zone, uint32_t handle) = 0;
    // When the union of the zone and the stored zone is convex, the zone
    // becomes that union.
    virtual bool mergeIfConvex(dbm::zone_t* zone, uint32_t handle) = 0;
    virtual bool isExact() const = 0;
    // The zone becomes the convex hull of itself and the stored zone.
    virtual void convexUnion(dbm::zone_t* zone, uint32_t handle) = 0;
    virtual uint32_t dimension(uint32_t handle) const = 0;
};

class AbstractZoneStorage : public ZoneStorage
{
public:
    // The storage keeps a reference to the allocator, which may serve other
    // storages too. The table doubles while its entry count exceeds
    // buckets >> shift; its arrays come from the allocator's page-block
    // store.
    AbstractZoneStorage(base::DataAllocator& allocator, uint32_t shift);
    ~AbstractZoneStorage() override;

    uint32_t entryCount() const { return table_.count(); }
    uint32_t bucketCount() const { return table_.bucketCount(); }
    base::DataAllocator& allocator() const { return *allocator_; }

protected:
    base::ObjectRef<base::DataAllocator> allocator_;
    detail::BucketTable table_;
};

namespace detail {

// The minimal graph of the last matrix asked for, less its lower bounds
// x >= 0 as a minimal encoded zone keeps it, kept while the same matrix (by
// its bounds) is compared with one stored zone after another and then
// stored.
class GraphMemo final : public dbm::MatrixGraphSource
{
public:
    const dbm::clockBits* graphOf(const dbm::entry_t* m, uint32_t n) override;
    // Copies the graph and its count when it is the matrix's.
    bool take(const dbm::entry_t* m, uint32_t n, dbm::clockBits* bits, uint32_t* count) const;
    // The graph when it is the matrix's, else null; counts as asked.
    const dbm::clockBits* kept(const dbm::entry_t* m, uint32_t n);
    // Whether a graph was asked for since clearAsked.
    bool asked() const { return asked_; }
    void clearAsked() { asked_ = false; }

private:
    bool holds(const dbm::entry_t* m, uint32_t n) const;

    uint32_t n_ = 0;
    uint32_t count_ = 0;
    bool asked_ = false;
    std::vector<dbm::entry_t> matrix_;
    std::vector<dbm::clockBits> bits_;
};

// A memo's graph of a matrix only when it holds it: without one the zone
// library decodes the stored zone rather than analyse the matrix.
class KeptGraph final : public dbm::MatrixGraphSource
{
public:
    explicit KeptGraph(GraphMemo& memo) : memo_(memo) {}
    const dbm::clockBits* graphOf(const dbm::entry_t* m, uint32_t n) override { return memo_.kept(m, n); }

private:
    GraphMemo& memo_;
};

} // namespace detail

// Every off-diagonal bound of each zone, 16-bit where the zone allows and
// the storage was asked to.
class DBMStorage : public AbstractZoneStorage
{
public:
    // The cache of full matrices has as many slots as blocks of the first
    // zone it takes fit a budget, a prime between the fewest and the most.
    static constexpr uint32_t fewestCacheSlots = 373;
    static constexpr uint32_t mostCacheSlots = 4093;
    static constexpr std::size_t cacheBudgetBytes = std::size_t(1) << 20;
    static constexpr uint32_t initialScratchCapacity = 13;
    // A reference count that stays for good.
    static constexpr uint32_t saturatedCount = 0xFFFF;

    DBMStorage(base::DataAllocator& allocator, uint32_t shift, bool int16);
    ~DBMStorage() override;

    void setExactRelation(bool exact) override;
    // The bytes the cache's blocks may take, from when it is next empty.
    void setCacheBudget(std::size_t bytes) { cacheBudget_ = bytes; }
    uint32_t retrieve(dbm::zone_t* zone, uint32_t handle) override;
    bool hasZeroLowerBounds(uint32_t handle) const override;
    uint32_t store(const dbm::zone_t* zone, uint32_t hash) override;
    using ZoneStorage::release;
    void release(uint32_t handle) override;
    void clear() override;
    dbm::relation_t relation(const dbm::zone_t* zone, uint32_t handle) override;
    dbm::relation_t relationUpToEquality(const dbm::zone_t* zone, uint32_t handle) override;
    dbm::relation_t relationStored(uint32_t a, uint32_t b) override;
    bool includes(const dbm::zone_t* zone, uint32_t handle) override;
    bool mergeIfConvex(dbm::zone_t* zone, uint32_t handle) override;
    bool isExact() const override { return exact_; }
    void convexUnion(dbm::zone_t* zone, uint32_t handle) override;
    uint32_t dimension(uint32_t handle) const override;

    // Inspection: the reference count of a stored zone, whether its matrix
    // is cached, and the largest dimension the scratch matrix holds.
    uint32_t referenceCount(uint32_t handle) const;
    bool isCached(uint32_t handle) const { return cached(handle) != nullptr; }
    uint32_t scratchCapacity() const { return scratchCapacity_; }
    // The cache slot of a handle, and the slots there are.
    uint32_t cacheSlotOf(uint32_t handle) const
    {
        // handle % slots by multiplying: the slot is read for every relation.
        const uint64_t fraction = slotMagic_ * handle;
        return uint32_t((static_cast<unsigned __int128>(fraction) * cache_.size()) >> 64);
    }
    uint32_t cacheSlotCount() const { return uint32_t(cache_.size()); }

protected:
    const uint32_t* encoded(uint32_t handle) const { return allocator_->atIndex(handle); }
    // The stored entry equal to the zone's matrix (equal(handle, z)
    // decides), or a new one written by write(head), which sets head to the
    // words it left in front of the encoded zone; then the counting and
    // caching of a store.
    template <typename Equal, typename Write>
    uint32_t intern(const dbm::entry_t* m, uint32_t n, uint32_t hash, Equal equal, Write write);
    // The matrix of a non-empty zone of dimension above 1; raises Bug for an
    // empty one.
    static const dbm::entry_t* matrixOf(const dbm::zone_t* zone);
    // Words of an entry in front of its encoded zone z: the chain link, the
    // back link and the word of hash bits and count, and before them the
    // zone's point when the storage keeps points.
    uint32_t headWords(const uint32_t* z) const;
    // The cached bounds of a handle's zone of dimension n, or null.
    const dbm::entry_t* cachedBounds(uint32_t handle, uint32_t n) const
    {
        const dbm::entry_t* c = cached(handle);
        return c && cachedDimension(handle) == n ? c : nullptr;
    }

    bool int16_;
    // Each stored zone keeps room for a point of itself (dbm_scaledPoint) in
    // front of the entry's head, made when first needed.
    bool points_ = false;

private:
    // The cached bounds of a handle, or null.
    const dbm::entry_t* cached(uint32_t handle) const
    {
        const uint32_t* block = cache_[cacheSlotOf(handle)];
        return block && block[0] == handle ? reinterpret_cast<const dbm::entry_t*>(block + blockHead) : nullptr;
    }
    uint32_t cachedDimension(uint32_t handle) const;
    // The slot's block made ready to hold the handle's n x n bounds.
    dbm::entry_t* cacheBlock(uint32_t handle, uint32_t n);
    void cacheMatrix(uint32_t handle, const dbm::entry_t* m, uint32_t n);
    // The same, leaving the zone uncached when the cache cannot grow.
    void cacheQuietly(uint32_t handle, const dbm::entry_t* m, uint32_t n) noexcept;
    void uncache(uint32_t handle);
    void freeCache();
    // Sizes the empty cache for zones of dimension n.
    void sizeCache(uint32_t n);
    // Words for a block, from the cache's chunks.
    uint32_t* cacheMemory(std::size_t words);
    // Scratch for n x n bounds; grows, dropping its contents.
    dbm::entry_t* scratch(uint32_t n);
    // The stored bounds, from the cache or decoded into it.
    const dbm::entry_t* bounds(uint32_t handle, uint32_t n);
    dbm::relation_t compareCached(const dbm::entry_t* a, const dbm::entry_t* b, uint32_t n) const;
    // Relation of bounds a to the stored zone b, with the scratch and the
    // caching of b when exact; without equality, an inclusion is SUBSET.
    dbm::relation_t compareWithStored(const dbm::entry_t* a, uint32_t n, uint32_t b, bool equality = true);
    // The zone library's relation of bounds a to the stored zone b, given b's
    // point when it has one.
    dbm::relation_t compareEncoded(const dbm::entry_t* a, uint32_t n, uint32_t b, dbm::entry_t* s,
                                   bool equality = true);

    bool exact_ = true;
    uint32_t scratchCapacity_ = initialScratchCapacity;
    std::unique_ptr<dbm::entry_t[]> scratch_;
    // A slot's block: the handle (0: none), the dimension, the dimension it
    // has room for, then the bounds. Blocks are cut from chunks that go only
    // with the whole cache, and a slot keeps its block for the zones after.
    static constexpr uint32_t blockHead = 3;
    static constexpr std::size_t cacheChunkWords = std::size_t(16) << 10;
    std::vector<uint32_t*> cache_;
    std::vector<std::unique_ptr<uint32_t[]>> cacheChunks_;
    uint32_t* cacheNext_ = nullptr;
    std::size_t cacheLeft_ = 0;
    // 2^64 / slots, rounded up.
    uint64_t slotMagic_ = 0;
    std::size_t cacheBudget_ = cacheBudgetBytes;
    // Whether a block was made since the cache was last freed.
    bool cacheSized_ = false;
    std::vector<dbm::entry_t> hull_;

protected:
    // A point's coordinates, reference clock first.
    std::vector<int32_t> point_;
    detail::GraphMemo graphs_;
};

// Only the constraints of each zone's minimal graph, and a point of the zone:
// a new zone that does not hold the point cannot hold the stored zone, which
// then needs no decoding to be compared (a new zone inside a stored one is
// told by the graph's constraints alone). The point is made from the decoded
// zone the second time a new zone that may hold the stored one does not.
//
// Most zones a search stores are stored already, under another discrete
// state. A stored zone of the new zone's hash whose bounds are cached is
// told equal or not by them, without decoding it.
class MinDBMStorage : public DBMStorage
{
public:
    MinDBMStorage(base::DataAllocator& allocator, uint32_t shift, bool int16);
    ~MinDBMStorage() override;

    uint32_t store(const dbm::zone_t* zone, uint32_t hash) override;

private:
    std::vector<dbm::clockBits> graph_;
    // A stored zone decoded to tell it from the new one.
    std::vector<dbm::entry_t> decoded_;
};

// The hash the storages' callers store a zone under. A zone of 40 clocks
// has 1681 bounds: it takes them eight bytes a step, one multiply each, and
// mixes the result, where a byte-wise hash cost a tenth of a search.
uint32_t zoneHash(const dbm::zone_t& zone);

// Kinds 0 and 1 give DBMStorage, 2 and 3 MinDBMStorage, the odd ones with
// 16-bit bounds where possible; any other kind gives kind 1. On the given
// allocator, or on one of its own on the store.
base::ObjectRef<ZoneStorage> createZoneStorage(base::DataAllocator& allocator, uint32_t shift, int kind);
base::ObjectRef<ZoneStorage> createZoneStorage(base::PageBlockStore& pageBlocks, uint32_t shift, int kind);
const char* zoneStorageName(int kind);
// The kind for a reduction level 0, 1 or 2 (0, 1, 3).
int zoneStorageKind(int level);

} // namespace storage

#endif
