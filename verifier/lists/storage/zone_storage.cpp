#include "verifier/lists/storage/zone_storage.h"

#include "base/words.h"
#include "dbm/dbm.h"
#include "dbm/encoded.h"
#include "dbm/fed.h"
#include "verifier/system/exceptions.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace storage {

using dbm::entry_t;
using dbm::relation_t;

namespace {

constexpr uint32_t HASH_BITS = 0xFFFF0000u;
constexpr uint32_t COUNT_BITS = 0xFFFFu;
// Words of an entry in front of the encoded zone: next, back, hash and count.
constexpr uint32_t ENTRY_HEAD = 3;

// A storage that keeps points has one more word in front of the head: the
// shift of the zone's point, NO_POINT when it has none, PENDING until a
// zone that may hold it first does not, SEEN after that. The
// 16-bit coordinates of clocks 1 to n - 1 come before it, in n / 2 words.
constexpr uint32_t NO_POINT = 0xFF;
constexpr uint32_t PENDING = 0xFE;
constexpr uint32_t SEEN = 0xFD;

uint32_t pointWords(uint32_t n) { return n / 2; }

relation_t swapSides(relation_t r)
{
    return r == dbm::SUPERSET ? dbm::SUBSET : r == dbm::SUBSET ? dbm::SUPERSET : r;
}

// Any valuation of the hull h that lies in neither a nor b breaks a bound
// on which a is tighter than b and one on which b is tighter than a; the
// hull holds such a valuation exactly when adding the two broken bounds to
// it closes no negative cycle, and in a closed matrix the only cycle to try
// runs through both added bounds. So the union is convex exactly when no
// pair passes this test.
bool unionMayBeConvex(const entry_t* a, const entry_t* b, const entry_t* h, uint32_t n)
{
    for (uint32_t i = 0; i < n; ++i) {
        for (uint32_t j = 0; j < n; ++j) {
            if (i == j || a[i * n + j] >= b[i * n + j])
                continue;
            const entry_t outsideA = dbm::negateBound(a[i * n + j]);
            for (uint32_t k = 0; k < n; ++k) {
                for (uint32_t l = 0; l < n; ++l) {
                    if (k == l || b[k * n + l] >= a[k * n + l])
                        continue;
                    const entry_t cycle =
                        dbm::addBounds(dbm::addBounds(outsideA, h[i * n + l]),
                                       dbm::addBounds(dbm::negateBound(b[k * n + l]), h[k * n + j]));
                    if (cycle >= dbm::LE_ZERO)
                        return false;
                }
            }
        }
    }
    return true;
}

} // namespace

// ---- GraphMemo -------------------------------------------------------------------------

namespace detail {

bool GraphMemo::holds(const entry_t* m, uint32_t n) const
{
    return n == n_ && std::memcmp(matrix_.data(), m, sizeof(entry_t) * n * n) == 0;
}

const dbm::clockBits* GraphMemo::graphOf(const entry_t* m, uint32_t n)
{
    asked_ = true;
    if (!holds(m, n)) {
        matrix_.assign(m, m + size_t(n) * n);
        bits_.resize(dbm::bitWords(n * n));
        count_ = dbm_findReducedConstraints(m, n, bits_.data());
        n_ = n;
    }
    return bits_.data();
}

const dbm::clockBits* GraphMemo::kept(const entry_t* m, uint32_t n)
{
    asked_ = true;
    return holds(m, n) ? bits_.data() : nullptr;
}

bool GraphMemo::take(const entry_t* m, uint32_t n, dbm::clockBits* bits, uint32_t* count) const
{
    if (!holds(m, n))
        return false;
    std::copy(bits_.begin(), bits_.end(), bits);
    *count = count_;
    return true;
}

} // namespace detail

// ---- AbstractZoneStorage -------------------------------------------------------------

AbstractZoneStorage::AbstractZoneStorage(base::DataAllocator& allocator, uint32_t shift)
    : allocator_(&allocator), table_(allocator.pageBlocks(), shift)
{
}

AbstractZoneStorage::~AbstractZoneStorage() = default;

// ---- DBMStorage ------------------------------------------------------------------------

DBMStorage::DBMStorage(base::DataAllocator& allocator, uint32_t shift, bool int16)
    : AbstractZoneStorage(allocator, shift),
      int16_(int16),
      scratch_(new entry_t[initialScratchCapacity * initialScratchCapacity])
{
    cache_.assign(fewestCacheSlots, nullptr);
    slotMagic_ = ~uint64_t(0) / fewestCacheSlots + 1;
}

DBMStorage::~DBMStorage() { freeCache(); }

void DBMStorage::setExactRelation(bool exact)
{
    exact_ = exact;
}

const entry_t* DBMStorage::matrixOf(const dbm::zone_t* zone)
{
    if (!zone->isEmpty())
        return zone->matrix();
    if (zone->dimension() > 1)
        throw Bug("An empty zone was given to a zone storage");
    return nullptr;
}

template <typename Equal, typename Write>
uint32_t DBMStorage::intern(const entry_t* m, uint32_t n, uint32_t hash, Equal equal, Write write)
{
    const uint32_t hashBits = hash & HASH_BITS;
    for (uint32_t key = table_.head(hash); key;) {
        uint32_t* z = allocator_->atIndex(key);
        if ((z[-1] & HASH_BITS) == hashBits && equal(key, z)) {
            cacheQuietly(key, m, n);
            if ((z[-1] & COUNT_BITS) != saturatedCount)
                ++z[-1];
            return key;
        }
        key = z[detail::DoublyLinked::next];
    }
    uint32_t head = ENTRY_HEAD;
    uint32_t* entry = write(head);
    entry[head - 1] = hashBits | 1;
    const uint32_t key = allocator_->indexOf(entry + head);
    try {
        table_.link<detail::DoublyLinked>(*allocator_, key, hash);
    } catch (...) {
        allocator_->deallocate(entry, dbm_encodedSize(entry + head) + head);
        throw;
    }
    cacheQuietly(key, m, n);
    return key;
}

void DBMStorage::cacheQuietly(uint32_t handle, const entry_t* m, uint32_t n) noexcept
{
    // The cache only spares decoding: a zone stored without it is stored.
    try {
        cacheMatrix(handle, m, n);
    } catch (const std::bad_alloc&) {
    }
}

uint32_t DBMStorage::store(const dbm::zone_t* zone, uint32_t hash)
{
    const uint32_t n = zone->dimension();
    if (n == 1)
        return 0;
    const entry_t* m = matrixOf(zone);
    return intern(
        m, n, hash, [m, n](uint32_t, const uint32_t* z) { return dbm_equalsEncoded(m, n, z); },
        [this, m, n](uint32_t& head) {
            return dbm_writeEncoded(m, n, false, int16_, allocator_.get(), &base::DataAllocator::allocFunction,
                                    &base::DataAllocator::freeFunction, head);
        });
}

uint32_t DBMStorage::retrieve(dbm::zone_t* zone, uint32_t handle)
{
    if (!handle) {
        *zone = dbm::zone_t::dimensionOne();
        return 1;
    }
    const entry_t* c = cached(handle);
    const uint32_t n = c ? cachedDimension(handle) : dbm_encodedDimension(encoded(handle));
    if (zone->dimension() != n)
        zone->setEmpty(n);
    entry_t* m = zone->getMutableMatrix();
    if (c) {
        dbm::copyMatrixWords(m, c, n * n);
    } else {
        dbm_decodeEncoded(m, encoded(handle));
        cacheMatrix(handle, m, n);
    }
    return n;
}

bool DBMStorage::hasZeroLowerBounds(uint32_t handle) const
{
    if (!handle)
        return true;
    if (const entry_t* c = cached(handle))
        return dbm_lowerBoundsZero(c, cachedDimension(handle));
    return dbm_encodedLowerBoundsZero(encoded(handle));
}

void DBMStorage::release(uint32_t handle)
{
    if (!handle)
        return;
    uint32_t* z = allocator_->atIndex(handle);
    const uint32_t count = z[-1] & COUNT_BITS;
    assert(count > 0 && "a stored zone released more often than stored");
    if (count == saturatedCount)
        return;
    if (count > 1) {
        --z[-1];
        return;
    }
    table_.unlink(*allocator_, handle);
    uncache(handle);
    const uint32_t head = headWords(z);
    allocator_->deallocate(z - head, dbm_encodedSize(z) + head);
}

void DBMStorage::clear()
{
    table_.clear();
    freeCache();
}

uint32_t DBMStorage::dimension(uint32_t handle) const
{
    return handle ? dbm_encodedDimension(encoded(handle)) : 1;
}

uint32_t DBMStorage::referenceCount(uint32_t handle) const { return encoded(handle)[-1] & COUNT_BITS; }

relation_t DBMStorage::compareCached(const entry_t* a, const entry_t* b, uint32_t n) const
{
    if (exact_)
        return dbm_compare(a, b, n);
    return dbm_includedIn(a, b, n) ? dbm::SUBSET : dbm::DIFFERENT;
}

uint32_t DBMStorage::headWords(const uint32_t* z) const
{
    if (!points_)
        return ENTRY_HEAD;
    return ENTRY_HEAD + 1 + pointWords(dbm_encodedDimension(z));
}

relation_t DBMStorage::compareEncoded(const entry_t* a, uint32_t n, uint32_t b, entry_t* s, bool equality)
{
    const uint32_t* z = encoded(b);
    if (!points_)
        return equality ? dbm_compareEncoded(a, n, z, s) : dbm_compareEncodedSubset(a, n, z, s);
    uint32_t* word = allocator_->atIndex(b) - ENTRY_HEAD - 1;
    uint32_t* coordinates = word - pointWords(n);
    if (*word < SEEN)
        return dbm_compareEncodedByGraph(a, n, z, s, reinterpret_cast<const int16_t*>(coordinates), *word,
                                         !equality, graphs_);
    // A point refuses only zones that do not hold the stored one, and costs a
    // decoding: it is made the second time a zone that may hold the stored
    // one does not, where most new zones hold the stored ones they may hold.
    // That second time the decoding, which the point needs anyway, tells
    // rather than a graph made for the new zone, unless its graph is kept.
    graphs_.clearAsked();
    detail::KeptGraph kept(graphs_);
    dbm::MatrixGraphSource& graph = *word == SEEN ? static_cast<dbm::MatrixGraphSource&>(kept) : graphs_;
    s[0] = 0;
    const relation_t r = dbm_compareEncodedByGraph(a, n, z, s, nullptr, 0, !equality, graph);
    const bool decoded = s[0] == dbm::LE_ZERO;
    if (*word == NO_POINT || (r & dbm::SUPERSET) || !(decoded || graphs_.asked()))
        return r;
    if (*word == PENDING) {
        *word = SEEN;
        return r;
    }
    if (!decoded)
        dbm_decodeEncoded(s, z);
    if (point_.size() < n)
        point_.resize(n);
    uint32_t shift;
    const bool fits = dbm_scaledPoint(s, n, point_.data(), &shift) &&
                      std::all_of(point_.begin() + 1, point_.begin() + n,
                                  [](int32_t v) { return v >= INT16_MIN && v <= INT16_MAX; });
    *word = fits ? shift : NO_POINT;
    auto* halves = reinterpret_cast<unsigned char*>(coordinates);
    for (uint32_t i = 1; fits && i < n; ++i) {
        const int16_t v = int16_t(point_[i]);
        std::memcpy(halves + 2 * (i - 1), &v, sizeof v);
    }
    return r;
}

relation_t DBMStorage::compareWithStored(const entry_t* a, uint32_t n, uint32_t b, bool equality)
{
    if (!exact_)
        return dbm_compareEncoded(a, n, encoded(b), nullptr);
    // The zone library leaves a decoded zone in the scratch, whose entry
    // (0, 0) is then (0, <=): worth caching.
    entry_t* s = scratch(n);
    s[0] = 0;
    const relation_t r = compareEncoded(a, n, b, s, equality);
    if (s[0] == dbm::LE_ZERO)
        cacheMatrix(b, s, n);
    return r;
}

relation_t DBMStorage::relation(const dbm::zone_t* zone, uint32_t handle)
{
    const entry_t* m = matrixOf(zone);
    if (!handle)
        return exact_ ? dbm::EQUAL : dbm::SUBSET;
    if (!m)
        return dbm::DIFFERENT;
    const uint32_t n = zone->dimension();
    assert(n == dimension(handle) && "zones of different dimensions");
    if (const entry_t* c = cached(handle))
        return compareCached(m, c, n);
    return compareWithStored(m, n, handle);
}

relation_t DBMStorage::relationUpToEquality(const dbm::zone_t* zone, uint32_t handle)
{
    const entry_t* m = matrixOf(zone);
    if (!handle)
        return dbm::SUBSET;
    if (!m)
        return dbm::DIFFERENT;
    const uint32_t n = zone->dimension();
    assert(n == dimension(handle) && "zones of different dimensions");
    if (const entry_t* c = cached(handle)) {
        if (dbm_includedIn(m, c, n))
            return dbm::SUBSET;
        return exact_ && dbm_includedIn(c, m, n) ? dbm::SUPERSET : dbm::DIFFERENT;
    }
    return compareWithStored(m, n, handle, false);
}

bool DBMStorage::includes(const dbm::zone_t* zone, uint32_t handle)
{
    const entry_t* m = matrixOf(zone);
    if (!handle)
        return true;
    if (!m)
        return false;
    const uint32_t n = zone->dimension();
    assert(n == dimension(handle) && "zones of different dimensions");
    if (const entry_t* c = cached(handle))
        return dbm_includedIn(m, c, n);
    return dbm_compareEncoded(m, n, encoded(handle), nullptr) == dbm::SUBSET;
}

// A cache slot may serve either zone, so every comparison below is made
// before the cache is written.
relation_t DBMStorage::relationStored(uint32_t a, uint32_t b)
{
    if (!a)
        return b || !exact_ ? dbm::SUBSET : dbm::EQUAL;
    if (!b)
        return exact_ ? dbm::SUPERSET : dbm::DIFFERENT;
    const entry_t* ca = cached(a);
    const entry_t* cb = cached(b);
    const uint32_t n = ca ? cachedDimension(a) : dbm_encodedDimension(encoded(a));
    assert(n == dimension(b) && "zones of different dimensions");
    if (ca && cb)
        return compareCached(ca, cb, n);
    if (ca)
        return compareWithStored(ca, n, b);
    entry_t* s = scratch(n);
    if (cb) {
        if (exact_) {
            s[0] = 0;
            const relation_t r = swapSides(compareEncoded(cb, n, a, s));
            if (s[0] == dbm::LE_ZERO)
                cacheMatrix(a, s, n);
            return r;
        }
        dbm_decodeEncoded(s, encoded(a));
        const relation_t r = compareCached(s, cb, n);
        cacheMatrix(a, s, n);
        return r;
    }
    entry_t* ma = cacheBlock(a, n);
    dbm_decodeEncoded(ma, encoded(a));
    dbm_decodeEncoded(s, encoded(b));
    const relation_t r = compareCached(ma, s, n);
    cacheMatrix(b, s, n);
    return r;
}

void DBMStorage::convexUnion(dbm::zone_t* zone, uint32_t handle)
{
    const entry_t* given = matrixOf(zone);
    if (!handle)
        return;
    if (!given)
        throw Bug("A zone of dimension 1 was joined with a stored zone");
    const uint32_t n = zone->dimension();
    assert(n == dimension(handle) && "zones of different dimensions");
    entry_t* m = zone->getMutableMatrix();
    if (const entry_t* c = cached(handle))
        dbm_hullInto(m, c, n);
    else
        dbm_hullWithEncoded(m, n, encoded(handle), scratch(n));
}

bool DBMStorage::mergeIfConvex(dbm::zone_t* zone, uint32_t handle)
{
    const entry_t* a = matrixOf(zone);
    if (!handle)
        return false;
    if (!a)
        throw Bug("A zone of dimension 1 was merged with a stored zone");
    const uint32_t n = zone->dimension();
    assert(n == dimension(handle) && "zones of different dimensions");
    const entry_t* b = bounds(handle, n);
    hull_.assign(a, a + size_t(n) * n);
    dbm_hullInto(hull_.data(), b, n);
    if (!unionMayBeConvex(a, b, hull_.data(), n))
        return false;
    // What the hull adds to the zone must lie in the stored zone.
    if (!dbm::subtractMatrices(hull_.data(), a, n).includedInMatrix(b, n))
        return false;
    dbm::copyMatrixWords(zone->getMutableMatrix(), hull_.data(), n * n);
    return true;
}

const entry_t* DBMStorage::bounds(uint32_t handle, uint32_t n)
{
    if (const entry_t* c = cached(handle))
        return c;
    entry_t* s = scratch(n);
    dbm_decodeEncoded(s, encoded(handle));
    cacheMatrix(handle, s, n);
    return s;
}

uint32_t DBMStorage::cachedDimension(uint32_t handle) const { return cache_[cacheSlotOf(handle)][1]; }

// A slot holds one block of n x n bounds and its head. Small zones get many
// slots: in a search of few clocks most relations then find the stored zone
// cached and need not read its encoding.
void DBMStorage::sizeCache(uint32_t n)
{
    static constexpr uint32_t primes[] = {mostCacheSlots, 2039, 1021, fewestCacheSlots};
    const std::size_t block = (std::size_t(n) * n + blockHead) * sizeof(uint32_t);
    uint32_t slots = fewestCacheSlots;
    for (uint32_t p : primes) {
        if (p * block <= cacheBudget_) {
            slots = p;
            break;
        }
    }
    if (slots != cache_.size()) {
        cache_.assign(slots, nullptr);
        slotMagic_ = ~uint64_t(0) / slots + 1;
    }
    cacheSized_ = true;
}

entry_t* DBMStorage::cacheBlock(uint32_t handle, uint32_t n)
{
    // Only an empty cache may change its slots: a block left in a slot its
    // handle no longer maps to could outlive the zone.
    if (!cacheSized_)
        sizeCache(n);
    uint32_t*& slot = cache_[cacheSlotOf(handle)];
    if (!slot || slot[2] < n) {
        slot = cacheMemory(std::size_t(n) * n + blockHead);
        slot[2] = n;
    }
    slot[0] = handle;
    slot[1] = n;
    return reinterpret_cast<entry_t*>(slot + blockHead);
}

uint32_t* DBMStorage::cacheMemory(std::size_t words)
{
    if (cacheLeft_ < words) {
        const std::size_t chunk = std::max(cacheChunkWords, words);
        cacheChunks_.reserve(cacheChunks_.size() + 1);
        cacheChunks_.emplace_back(new uint32_t[chunk]);
        cacheNext_ = cacheChunks_.back().get();
        cacheLeft_ = chunk;
    }
    uint32_t* block = cacheNext_;
    cacheNext_ += words;
    cacheLeft_ -= words;
    return block;
}

void DBMStorage::cacheMatrix(uint32_t handle, const entry_t* m, uint32_t n)
{
    const uint32_t* slot = cache_[cacheSlotOf(handle)];
    if (slot && slot[0] == handle)
        return;
    dbm::copyMatrixWords(cacheBlock(handle, n), m, n * n);
}

void DBMStorage::uncache(uint32_t handle)
{
    uint32_t* slot = cache_[cacheSlotOf(handle)];
    if (slot && slot[0] == handle)
        slot[0] = 0;
}

void DBMStorage::freeCache()
{
    std::fill(cache_.begin(), cache_.end(), nullptr);
    cacheChunks_.clear();
    cacheNext_ = nullptr;
    cacheLeft_ = 0;
    cacheSized_ = false;
}

entry_t* DBMStorage::scratch(uint32_t n)
{
    if (n > scratchCapacity_) {
        const uint32_t capacity = n + 2;
        scratch_.reset(new entry_t[size_t(capacity) * capacity]);
        scratchCapacity_ = capacity;
    }
    return scratch_.get();
}

// ---- MinDBMStorage -----------------------------------------------------------------------

MinDBMStorage::MinDBMStorage(base::DataAllocator& allocator, uint32_t shift, bool int16)
    : DBMStorage(allocator, shift, int16)
{
    points_ = true;
}

MinDBMStorage::~MinDBMStorage() = default;

uint32_t MinDBMStorage::store(const dbm::zone_t* zone, uint32_t hash)
{
    const uint32_t n = zone->dimension();
    if (n == 1)
        return 0;
    const entry_t* m = matrixOf(zone);
    if (graph_.size() < dbm::bitWords(n * n))
        graph_.resize(dbm::bitWords(n * n));
    dbm::clockBits* graph = graph_.data();
    uint32_t count = 0;
    const auto write = [this, m, n, graph, &count](uint32_t& head) {
        head = ENTRY_HEAD + 1 + pointWords(n);
        uint32_t* entry = dbm_writeEncodedFromGraph(m, n, graph, count, int16_, allocator_.get(),
                                                    &base::DataAllocator::allocFunction,
                                                    &base::DataAllocator::freeFunction, head);
        std::fill_n(entry, pointWords(n), 0);
        entry[pointWords(n)] = PENDING;
        return entry;
    };
    // A stored zone whose bounds are cached is told equal or not by them.
    const auto cachedEqual = [this, m, n](uint32_t key, bool* equal) {
        const entry_t* c = cachedBounds(key, n);
        if (c)
            *equal = base::equalWords(reinterpret_cast<const uint32_t*>(c), reinterpret_cast<const uint32_t*>(m), n * n);
        return c != nullptr;
    };
    // A zone stored after it was compared has its graph already. Another one
    // is often stored already for another discrete state, and decoding the
    // stored zone to tell costs less than the new zone's graph: that graph is
    // then made only when the zone is written.
    if (graphs_.take(m, n, graph, &count))
        return intern(
            m, n, hash,
            [m, n, graph, &count, &cachedEqual](uint32_t key, const uint32_t* z) {
                bool equal;
                return cachedEqual(key, &equal) ? equal : dbm_equalsEncodedBuffered(m, n, graph, &count, z);
            },
            write);
    if (decoded_.size() < size_t(n) * n)
        decoded_.resize(size_t(n) * n);
    return intern(
        m, n, hash,
        [this, m, n, &cachedEqual](uint32_t key, const uint32_t* z) {
            bool equal;
            return cachedEqual(key, &equal) ? equal : dbm_equalsEncodedByDecoding(m, n, z, decoded_.data());
        },
        [m, n, graph, &count, &write](uint32_t& head) {
            count = dbm_findReducedConstraints(m, n, graph);
            return write(head);
        });
}

// ---- hashing ---------------------------------------------------------------------------

uint32_t zoneHash(const dbm::zone_t& zone)
{
    if (zone.isEmpty())
        return uint32_t(zone.word());
    constexpr uint64_t k = 0x9E3779B97F4A7C15ull;
    const uint32_t count = zone.dimension() * zone.dimension();
    const entry_t* m = zone.matrix();
    // Two lanes, so that one multiply need not wait for the other.
    uint64_t a = count;
    uint64_t b = ~uint64_t(count);
    uint32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        uint64_t x;
        uint64_t y;
        std::memcpy(&x, m + i, sizeof x);
        std::memcpy(&y, m + i + 2, sizeof y);
        a = (a ^ x) * k;
        b = (b ^ y) * k;
    }
    for (; i < count; ++i)
        a = (a ^ uint32_t(m[i])) * k;
    uint64_t h = a ^ (b >> 29) ^ (b << 35);
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 33;
    return uint32_t(h);
}

// ---- factory -------------------------------------------------------------------------------

base::ObjectRef<ZoneStorage> createZoneStorage(base::PageBlockStore& pageBlocks, uint32_t shift, int kind)
{
    const base::ObjectRef<base::DataAllocator> allocator{new base::DataAllocator(pageBlocks)};
    return createZoneStorage(*allocator, shift, kind);
}

base::ObjectRef<ZoneStorage> createZoneStorage(base::DataAllocator& allocator, uint32_t shift, int kind)
{
    switch (kind) {
    case 0: return new DBMStorage(allocator, shift, false);
    case 2: return new MinDBMStorage(allocator, shift, false);
    case 3: return new MinDBMStorage(allocator, shift, true);
    default: return new DBMStorage(allocator, shift, true);
    }
}

const char* zoneStorageName(int kind)
{
    switch (kind) {
    case 0: return "DBM copy without diagonal";
    case 2: return "DBM minimal graph reduction";
    case 3: return "DBM minimal graph reduction on int16";
    default: return "DBM copy on int16 without diagonal";
    }
}

int zoneStorageKind(int level)
{
    static constexpr int kinds[3] = {0, 1, 3};
    return kinds[level < 0 ? 0 : level > 2 ? 2 : level];
}

} // namespace storage
