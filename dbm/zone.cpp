/*
 * Holds clock zones as copy-on-write values over reference-counted bound matrices, pooled by
 * dimension. A zone's word is either a block pointer or, when its low bit is set, an empty zone's
 * dimension. An operation typically scans the matrix first and calls prepareWrite once it knows an
 * entry must change, so sharing survives operations that change nothing; the dbm_ functions then
 * do the arithmetic and becomeEmpty replaces a contradictory result. Interning links equal blocks
 * through one hash table, and a block must leave that table before its matrix is written or its
 * memory is freed.
 */
#include "dbm/zone.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>
#include <stdexcept>
#include <utility>

#include "base/hash.h"
#include "base/slab_pool.h"
#include "base/words.h"
#include "dbm/dbm.h"
#include "dbm/dbm_internal.h"
#include "dbm/fed.h"
#include "dbm/scratch.h"

namespace dbm {

namespace {

// ---- pools ------------------------------------------------------------------

// The blocks of each dimension, from slabs of their own. The table only
// grows, and it grows when a block is allocated, so that giving a block back
// (which happens inside ~zone_t) never needs memory.
struct BlockPools
{
    // Indexed by dimension: pools[n] hands out blocks with room for n * n bounds.
    base::SlabPool* pools = nullptr;
    uint32_t size = 0;
};

// The interning table. Blocks remember hash bits 15-30, so the table starts
// at 2^15 buckets and doubling never rehashes a matrix.
struct ZoneTable
{
    // Linked blocks, not zones: several zones may share one interned block.
    uint32_t count = 0;
    uint32_t mask = 0x7fff;
    // The table grows once count exceeds mask >> shift. With shift 0 and mask 0x7fff, that is when
    // the 32768th block is linked.
    uint32_t shift = 0;
    bool grow = true;
    zone_rep_t** buckets = nullptr;
};

// Constant initialisation matters here: another static initialiser may make zones before this
// file's own set-up runs, and no later dynamic initialisation may wipe what it stored.
constinit BlockPools blockPools;
constinit ZoneTable zoneTable;
constinit zone_rep_t* sharedDimensionOne = nullptr;

constexpr uint32_t INITIAL_BLOCK_POOLS = 16;

// Expects n to be at or past the current size, or the size to be 0. The size becomes the larger of
// n + 8 and 16, so asking for dimension 20 gives 28 pools and a first call for dimension 3 gives
// 16.
void growBlockPools(uint32_t n)
{
    const uint32_t size = n + 8 > INITIAL_BLOCK_POOLS ? n + 8 : INITIAL_BLOCK_POOLS;
    auto* pools = static_cast<base::SlabPool*>(std::malloc(size * sizeof(base::SlabPool)));
    // Nothing has been moved yet, so a failed allocation leaves the old pools usable.
    if (!pools)
        throw std::bad_alloc();
    // The new array is raw memory, so each pool is move-constructed into it and the old one
    // destroyed by hand before the old array is freed.
    for (uint32_t i = 0; i < blockPools.size; ++i) {
        new (&pools[i]) base::SlabPool(std::move(blockPools.pools[i]));
        blockPools.pools[i].~SlabPool();
    }
    for (uint32_t i = blockPools.size; i < size; ++i)
        new (&pools[i]) base::SlabPool(sizeof(zone_rep_t) + std::size_t(i) * i * sizeof(entry_t));
    std::free(blockPools.pools);
    blockPools.pools = pools;
    blockPools.size = size;
}

// Allocates the buckets on first use, which lets zones be interned before PoolSetUp has run.
zone_rep_t** tableBuckets()
{
    if (!zoneTable.buckets)
        zoneTable.buckets = base::allocateBuckets<zone_rep_t>(zoneTable.mask + 1);
    return zoneTable.buckets;
}

// The back field points at whatever pointer leads to this block, either a bucket or the previous
// block's next. Removal therefore needs neither the hash nor a walk down the chain. Clearing the
// flag marks the block as free to edit; its count and matrix are untouched.
void unlink(zone_rep_t* rep) noexcept
{
    *rep->back = rep->next;
    if (rep->next)
        rep->next->back = rep->back;
    --zoneTable.count;
    rep->hash &= ~zone_rep_t::INTERNED;
}

// Writing n to hash records the dimension and clears both the hash bits and the INTERNED flag. The
// count of 1 is the reference that the caller passes to adopt, which does not count again. The
// next and back links stay unset until intern fills them, and the caller must fill the matrix.
zone_rep_t* newRep(uint32_t n)
{
    zone_rep_t* rep = allocateZoneRep(n);
    rep->hash = n;
    rep->count = 1;
    return rep;
}

// The copy gets a fresh header, so it is unshared and outside the table even when the source is
// interned.
zone_rep_t* copyRep(const zone_rep_t* from)
{
    const uint32_t n = from->dimension();
    zone_rep_t* rep = newRep(n);
    copyMatrixWords(rep->matrix(), from->matrix(), n * n);
    return rep;
}

// The one non-empty zone of dimension 1, built on first use. Because of the extra reference, a
// zone holding this block sees a count of at least 2, so prepareWrite copies the block and never
// edits it in place.
zone_rep_t* sharedOne()
{
    if (!sharedDimensionOne) {
        const entry_t origin = LE_ZERO;
        zone_t z(&origin, 1);
        z.intern();
        sharedDimensionOne = z.representation();
        ++sharedDimensionOne->count;  // the pools' own reference, never dropped
    }
    return sharedDimensionOne;
}

// ---- small helpers ------------------------------------------------------------

// The bound (i, j) would take after x_i := x_j + d, for m != i.
inline entry_t shifted(entry_t e, int32_t d2) { return isInfinite(e) ? INF : entry_t(uint32_t(e) + uint32_t(d2)); }

// One end of the interval a clock may take while completeValuation picks its value.
struct Bound
{
    double value;
    bool strict;
};

}  // namespace

// ---- memory -------------------------------------------------------------------

zone_rep_t* allocateZoneRep(uint32_t n)
{
    // Growing is confined to allocation: a block that exists already has its pool, which is what
    // lets freeZoneRep be noexcept.
    if (n >= blockPools.size)
        growBlockPools(n);
    return static_cast<zone_rep_t*>(blockPools.pools[n].take());
}

// The pool is found from the dimension kept in the block's hash field, so those bits must stay
// intact for the block's whole life.
void freeZoneRep(zone_rep_t* rep) noexcept { blockPools.pools[rep->dimension()].give(rep); }

// Unlinks first, since the table would otherwise keep a pointer into a block the pool may hand out
// again.
void destroyZoneRep(zone_rep_t* rep) noexcept
{
    if (rep->isInterned())
        unlink(rep);
    freeZoneRep(rep);
}

// Can be called repeatedly: each of the three parts is built only when it is not there yet.
void initZonePools()
{
    if (blockPools.size == 0)
        growBlockPools(0);
    tableBuckets();
    sharedOne();
}

// Neither the pool array nor the bucket table is freed here, so zones can still be made
// afterwards.
void releaseZonePools() noexcept
{
    releaseFederationPools();
    for (uint32_t i = 0; i < blockPools.size; ++i)
        blockPools.pools[i].releaseUnused();
}

uint32_t internedZoneCount() { return zoneTable.count; }
uint32_t zoneTableBuckets() { return zoneTable.mask + 1; }

// A dimension that has no pool yet has no free blocks, hence 0 and no growth.
uint32_t freeZoneReps(uint32_t n)
{
    return n < blockPools.size ? uint32_t(blockPools.pools[n].freeRecords()) : 0;
}

// Adds up the slabs of the federation and block pools; the array of pools and the hash buckets are
// not added here.
std::size_t zonePoolBytes() noexcept
{
    std::size_t bytes = federationPoolBytes();
    for (uint32_t i = 0; i < blockPools.size; ++i)
        bytes += blockPools.pools[i].mappedBytes();
    return bytes;
}

void copyMatrixWords(entry_t* dst, const entry_t* src, uint32_t words)
{
    // For whole matrices the switch falls between dimension 13, with 169 words, and dimension 14,
    // with 196.
    if (words < 180)
        base::copyWords(reinterpret_cast<uint32_t*>(dst), reinterpret_cast<const uint32_t*>(src),
                        words);
    else
        memcopyWords(reinterpret_cast<uint32_t*>(dst), reinterpret_cast<const uint32_t*>(src), words);
}

namespace {
// Static set-up before main; the pools also set themselves up on first use,
// for zones that other static initialisers make.
struct PoolSetUp
{
    // Later calls from here find whatever earlier static initialisers already built and leave it
    // alone.
    PoolSetUp() { initZonePools(); }
} poolSetUp;
}  // namespace

// ---- value semantics --------------------------------------------------------------

zone_t::zone_t(const entry_t* m, uint32_t n) : word_(emptyWord(n)) { assignMatrix(m, n); }

// The new block is counted before the old one is released. On self-assignment the count goes up
// and down again, and a sole block is not freed in between. An empty source has no block to count.
zone_t& zone_t::operator=(const zone_t& other) noexcept
{
    if (!(other.word_ & 1))
        ++other.rep()->count;
    releaseRep();
    word_ = other.word_;
    return *this;
}

// The source is left as an empty zone of the same dimension. By the time dimension() is read, this
// zone already holds the moved word, so it gives the source's former dimension. Without the self
// test, releaseRep could free the very block being moved.
zone_t& zone_t::operator=(zone_t&& other) noexcept
{
    if (this != &other) {
        releaseRep();
        word_ = other.word_;
        other.word_ = emptyWord(dimension());
    }
    return *this;
}

zone_t zone_t::dimensionOne()
{
    zone_t z;
    z.takeShared(sharedOne());
    return z;
}

// Counting before releasing keeps the block alive even if it is the one this zone is letting go.
void zone_t::takeShared(zone_rep_t* rep)
{
    ++rep->count;
    releaseRep();
    adopt(rep);
}

void zone_t::setEmpty(uint32_t n)
{
    releaseRep();
    word_ = emptyWord(n);
}

// For non-empty zones only. The dimension is read first because releasing may free the block that
// holds it.
void zone_t::becomeEmpty()
{
    const uint32_t n = rep()->dimension();
    releaseRep();
    word_ = emptyWord(n);
}

// Every in-place change goes through this step. Afterwards the block has one owner and is outside
// the intern table, so writing to it affects no other zone and leaves no stale hash. The zone must
// not be empty. Callers must write through the returned pointer, since one taken earlier from
// matrix() may still refer to the block shared with others.
entry_t* zone_t::prepareWrite()
{
    zone_rep_t* r = rep();
    if (r->count > 1) {
        // The copy is made before our reference is dropped, so if allocation throws, the zone is
        // unchanged.
        zone_rep_t* copy = copyRep(r);
        --r->count;
        adopt(copy);
        return copy->matrix();
    }
    if (r->isInterned())
        unlink(r);
    return r->matrix();
}

// An empty zone gets a new block whose entries mean nothing yet: the caller has to write the whole
// matrix, diagonal included.
entry_t* zone_t::getMutableMatrix()
{
    if (isEmpty()) {
        adopt(newRep(uint32_t(word_ >> 1)));
        return rep()->matrix();
    }
    return prepareWrite();
}

// Equal zones hash alike for the same seed, shared or not, because the bounds are hashed and not
// the pointer. An empty zone hashes its tagged word, which differs between dimensions.
uint32_t zone_t::hash(uint32_t seed) const
{
    if (isEmpty()) {
        const uint32_t tag = uint32_t(word_);
        return base::hashBytes(&tag, sizeof tag, seed);
    }
    const uint32_t n = dimension();
    return base::hashBytes(matrix(), n * n * sizeof(entry_t), seed);
}

// Makes zones with equal matrices share one block, after which operator== and compare settle on
// the word alone. Empty zones have no block and need none of this. A later write through
// prepareWrite takes the block out of the table or copies it.
void zone_t::intern()
{
    if (isEmpty())
        return;
    zone_rep_t* r = rep();
    if (r->isInterned())
        return;
    zone_rep_t** buckets = tableBuckets();
    const uint32_t n = r->dimension();
    const uint32_t h = base::hashBytes(r->matrix(), n * n * sizeof(entry_t), 0);
    // Replaces just the remembered hash bits and keeps the dimension. The flag is set before the
    // search so that the whole field can be compared with those of linked blocks.
    r->hash = (h & zone_rep_t::HASH_MASK) | (r->hash & ~zone_rep_t::HASH_MASK) | zone_rep_t::INTERNED;
    zone_rep_t** slot = &buckets[h & zoneTable.mask];
    for (zone_rep_t* other = *slot; other; other = other->next) {
        // Equal hash fields imply equal dimensions, so comparing n * n words stays inside both
        // matrices.
        if (other->hash == r->hash &&
            base::equalWords(reinterpret_cast<const uint32_t*>(other->matrix()),
                             reinterpret_cast<const uint32_t*>(r->matrix()), n * n)) {
            // Our block was never linked, so its flag must be cleared before the release;
            // otherwise destroying it would call unlink on unset links. Other zones that still
            // share it keep it as an ordinary block.
            ++other->count;
            r->hash &= ~zone_rep_t::INTERNED;
            releaseRep();
            adopt(other);
            return;
        }
    }
    // Inserts at the head of the chain. The old head's back must now point at our next field, or
    // unlinking it later would overwrite the bucket.
    r->next = *slot;
    r->back = slot;
    if (r->next)
        r->next->back = &r->next;
    *slot = r;
    ++zoneTable.count;
    if (zoneTable.count > (zoneTable.mask >> zoneTable.shift) && zoneTable.grow) {
        base::growDoublyLinkedTable(&zoneTable.buckets, &zoneTable.mask);
        // Growth stops once the mask reaches 0x3ffffff, which is 2^26 buckets; past that the
        // chains just get longer.
        zoneTable.grow = zoneTable.mask <= 0x3fffffe;
    }
}

// ---- construction -------------------------------------------------------------------

void zone_t::assignMatrix(const entry_t* m, uint32_t n)
{
    // An equal matrix leaves the block alone, with its sharing and interning. A sole owner of the
    // right dimension is overwritten in place. Anything else gets a new block.
    if (!isEmpty()) {
        zone_rep_t* r = rep();
        if (r->dimension() == n) {
            if (base::equalWords(reinterpret_cast<const uint32_t*>(r->matrix()),
                                 reinterpret_cast<const uint32_t*>(m), n * n))
                return;
            if (r->count == 1) {
                if (r->isInterned())
                    unlink(r);
                copyMatrixWords(r->matrix(), m, n * n);
                return;
            }
        }
    }
    // Filled before the old block is released, so a failed allocation leaves the zone as it was.
    // Dimension 1 takes this path too and not the shared block, because sharedOne builds its block
    // through here.
    zone_rep_t* fresh = newRep(n);
    copyMatrixWords(fresh->matrix(), m, n * n);
    releaseRep();
    adopt(fresh);
}

void zone_t::copyMatrixTo(entry_t* dst, uint32_t n) const
{
    // An empty zone writes only the first entry. A diagonal bound below LE_ZERO marks the matrix
    // as empty, and the rest of dst keeps its old contents.
    if (isEmpty()) {
        dst[0] = -1;
        return;
    }
    copyMatrixWords(dst, matrix(), n * n);
}

// Shared frame for setting a fixed matrix: holds tests whether the zone has it already, in which
// case nothing is copied or unlinked, and write must fill all n * n entries. An empty zone of
// dimension 1 takes the shared block, as there is only one non-empty zone of that size.
void zone_t::setMatrix(bool (*holds)(const entry_t*, uint32_t), void (*write)(entry_t*, uint32_t))
{
    const uint32_t n = dimension();
    if (isEmpty()) {
        if (n == 1) {
            takeShared(sharedOne());
            return;
        }
        adopt(newRep(n));
        write(rep()->matrix(), n);
        return;
    }
    if (!holds(matrix(), n))
        write(prepareWrite(), n);
}

// With every difference bounded by <= 0 in both directions, all clocks equal the reference and so
// are 0.
void zone_t::setOrigin()
{
    setMatrix(
        [](const entry_t* m, uint32_t n) {
            return base::differsFromValue(reinterpret_cast<const uint32_t*>(m), n * n, LE_ZERO) == 0;
        },
        [](entry_t* m, uint32_t n) { base::fillWords(reinterpret_cast<uint32_t*>(m), n * n, LE_ZERO); });
}

void zone_t::setUnconstrained() { setMatrix(dbm_isUnconstrained, dbm_setUnconstrained); }

// Gives x_i > values[i] for each clock, or x_i >= 0 where the value is UNUSED_CLOCK. A value of 3
// puts the strict bound -3, held as -6, in row 0. The other rows are infinite off the diagonal, so
// no path can tighten anything and no closure is needed.
void zone_t::setStrictlyAbove(const int32_t* values)
{
    const uint32_t n = dimension();
    if (!isEmpty() && rep()->count > 1) {
        // Every entry is rewritten: no need to copy the shared matrix. Our
        // share goes once the new block is had.
        zone_rep_t* fresh = newRep(n);
        --rep()->count;
        adopt(fresh);
    }
    entry_t* m = getMutableMatrix();
    m[0] = LE_ZERO;
    for (uint32_t i = 1; i < n; ++i)
        m[i] = values[i] == UNUSED_CLOCK ? LE_ZERO : boundLS(-values[i]);
    for (uint32_t i = 1; i < n; ++i) {
        base::fillWords(reinterpret_cast<uint32_t*>(m + i * n), n, uint32_t(INF));
        m[i * n + i] = LE_ZERO;
    }
}

// ---- relations ------------------------------------------------------------------------

bool zone_t::operator==(const zone_t& other) const
{
    // Equal words mean the same block, or two empty zones of the same dimension. Past this test an
    // empty zone cannot equal the other one.
    if (word_ == other.word_)
        return true;
    if (isEmpty() || other.isEmpty())
        return false;
    const uint32_t n = dimension();
    return n == other.dimension() &&
           base::equalWords(reinterpret_cast<const uint32_t*>(matrix()),
                            reinterpret_cast<const uint32_t*>(other.matrix()), n * n);
}

bool zone_t::equalsMatrix(const entry_t* m) const
{
    if (isEmpty())
        return false;
    const uint32_t n = dimension();
    return base::equalWords(reinterpret_cast<const uint32_t*>(matrix()),
                            reinterpret_cast<const uint32_t*>(m), n * n);
}

relation_t zone_t::compare(const zone_t& other) const
{
    // This also settles two empty zones of one dimension. If this zone is empty further down, the
    // other is therefore not, and the answer SUBSET is strict.
    if (word_ == other.word_)
        return EQUAL;
    const uint32_t n = dimension();
    if (n != other.dimension())
        return DIFFERENT;
    if (isEmpty())
        return SUBSET;
    if (other.isEmpty())
        return SUPERSET;
    return dbm_compare(matrix(), other.matrix(), n);
}

relation_t zone_t::compareMatrix(const entry_t* m, uint32_t n) const
{
    if (n != dimension())
        return DIFFERENT;
    // The matrix given is taken to be non-empty, so an empty zone is strictly inside it.
    if (isEmpty())
        return SUBSET;
    return dbm_compare(matrix(), m, n);
}

bool zone_t::includedIn(const zone_t& other) const
{
    if (word_ == other.word_)
        return true;
    const uint32_t n = dimension();
    // Different dimensions are never included, not even when this zone is empty.
    if (n != other.dimension())
        return false;
    if (isEmpty())
        return true;
    if (other.isEmpty())
        return false;
    return dbm_includedIn(matrix(), other.matrix(), n);
}

bool zone_t::isStrictSubsetOfMatrix(const entry_t* m) const
{
    return isEmpty() || dbm_compare(matrix(), m, dimension()) == SUBSET;
}

bool zone_t::isStrictSupersetOfMatrix(const entry_t* m) const
{
    return !isEmpty() && dbm_compare(matrix(), m, dimension()) == SUPERSET;
}

bool zone_t::overlaps(const zone_t& other) const
{
    // Both zones must have the same dimension: it is read from this one and used for both
    // matrices.
    return !isEmpty() && !other.isEmpty() && dbm_overlaps(matrix(), other.matrix(), dimension());
}

bool zone_t::overlapsMatrix(const entry_t* m, uint32_t n) const
{
    return !isEmpty() && dbm_overlaps(matrix(), m, n);
}

// ---- tests ------------------------------------------------------------------------------

bool zone_t::lowerBoundsZero() const
{
    return !isEmpty() && dbm_lowerBoundsZero(matrix(), dimension());
}

bool zone_t::noClockFixed() const
{
    if (isEmpty())
        return false;
    const uint32_t n = dimension();
    const entry_t* m = matrix();
    for (uint32_t i = 1; i < n; ++i) {
        // A clock is fixed when both bounds are weak and meet. For x = 5 the upper bound <= 5 is
        // 11 and the lower bound <= -5 is -9, and 2 - (-9) = 11.
        const entry_t up = m[i * n], low = m[i];
        if (isNonStrict(up) && isNonStrict(low) && up == 2 - low)
            return false;
    }
    return true;
}

bool zone_t::exceedsEntry(uint32_t i, uint32_t j, entry_t bound) const
{
    // Encoded bounds compare as plain integers, first by value and then strict below weak: < 5 is
    // 10 and <= 5 is 11.
    return !isEmpty() && matrix()[i * dimension() + j] > bound;
}

// The largest gap, over clocks with a finite upper bound, between that bound and the clock's bound
// against k. An upper bound of 7 and a difference bound of 3 give 4. Returns -INF_VALUE for an
// empty zone and INF_VALUE when no clock is bounded above.
int32_t zone_t::maxRowDifference(uint32_t k) const
{
    if (isEmpty())
        return -INF_VALUE;
    const uint32_t n = dimension();
    const entry_t* m = matrix();
    bool found = false;
    int32_t best = 0;
    for (uint32_t i = 1; i < n; ++i) {
        const entry_t up = m[i * n];
        if (isInfinite(up))
            continue;
        // No infinity test is needed on the second entry: in a closed matrix it is at most the
        // upper bound of i plus the lower bound entry of k, both finite.
        const int32_t d = boundValue(up) - boundValue(m[i * n + k]);
        // A separate flag is used because the gap may be negative, which the initial 0 would hide.
        if (!found || d > best) {
            best = d;
            found = true;
        }
    }
    return found ? best : INF_VALUE;
}

bool zone_t::containsIntPoint(const int32_t* point) const
{
    return !isEmpty() && dbm_containsIntPoint(point, matrix(), dimension());
}

bool zone_t::containsIntPointOfDim(const int32_t* point, uint32_t n) const
{
    return !isEmpty() && dbm_containsIntPoint(point, matrix(), n);
}

bool zone_t::containsRealPoint(const double* point) const
{
    return !isEmpty() && dbm_containsRealPoint(point, matrix(), dimension());
}

bool zone_t::containsRealPointOfDim(const double* point, uint32_t n) const
{
    return !isEmpty() && dbm_containsRealPoint(point, matrix(), n);
}

// ---- convex union and intersection --------------------------------------------------------

void zone_t::hullIntoCopy(const entry_t* m, uint32_t n)
{
    // Takes the larger bound at each position. The maximum of two closed matrices is closed again,
    // so no shortest-path pass follows. The scan skips the first and last entries, both on the
    // diagonal: for n = 3 it visits 1 to 7. When no bound of m is larger, the block stays shared.
    const entry_t* own = matrix();
    const uint32_t last = n * n - 1;
    uint32_t k = 1;
    while (k < last && m[k] <= own[k])
        ++k;
    if (k >= last)
        return;
    entry_t* dst = prepareWrite();
    // Entries before k were already found to be large enough, so the work resumes where the scan
    // stopped.
    for (; k < last; ++k)
        if (m[k] > dst[k])
            dst[k] = m[k];
}

void zone_t::hullWith(const zone_t& other)
{
    if (other.isEmpty() || word_ == other.word_)
        return;
    // An empty zone takes over the other's block and copies nothing.
    if (isEmpty()) {
        takeShared(other.rep());
        return;
    }
    hullIntoCopy(other.matrix(), dimension());
}

void zone_t::hullWithMatrix(const entry_t* m)
{
    if (isEmpty()) {
        assignMatrix(m, dimension());
        return;
    }
    hullIntoCopy(m, dimension());
}

void zone_t::hullWithMatrixOfDim(const entry_t* m, uint32_t n)
{
    // Dimension 1 has no bound off the diagonal to widen. For larger n the zone must not be empty,
    // because its matrix is read at once.
    if (n < 2)
        return;
    hullIntoCopy(m, n);
}

// Returns true when m lies strictly inside this zone: the zone is then unchanged and the caller
// must make m its value. On false the zone already holds the result, which may be empty. The zone
// must not be empty on entry.
bool zone_t::intersectMatrix(const entry_t* m, uint32_t n)
{
    zone_rep_t* r = rep();
    // The comparison is made only for a shared block, where it can save a copy; a sole owner
    // intersects in place straight away.
    if (r->count > 1) {
        switch (dbm_compare(r->matrix(), m, n)) {
        case SUPERSET:
            return true;
        case SUBSET:
        case EQUAL:
            return false;
        default:
            break;
        }
        // Disjoint by a pair of bounds: no copy. Otherwise the intersection
        // of the copy settles it, without testing the overlap exactly first.
        if (detail::oppositeBoundsContradict(r->matrix(), m, n)) {
            becomeEmpty();
            return false;
        }
    }
    if (!dbm_intersect(prepareWrite(), m, n))
        becomeEmpty();
    return false;
}

void zone_t::intersectWith(const zone_t& other)
{
    if (isEmpty() || word_ == other.word_)
        return;
    if (other.isEmpty()) {
        becomeEmpty();
        return;
    }
    // Here the result is the other zone itself, so its block is shared.
    if (intersectMatrix(other.matrix(), dimension()))
        takeShared(other.rep());
}

void zone_t::intersectWithMatrix(const entry_t* m)
{
    if (isEmpty())
        return;
    const uint32_t n = dimension();
    // A bare matrix has no block to share, so its bounds are copied into a new one.
    if (intersectMatrix(m, n)) {
        zone_rep_t* fresh = newRep(n);
        copyMatrixWords(fresh->matrix(), m, n * n);
        releaseRep();
        adopt(fresh);
    }
}

// ---- constraining ---------------------------------------------------------------------------

bool zone_t::restrictEntry(uint32_t i, uint32_t j, entry_t bound)
{
    const uint32_t n = dimension();
    const entry_t* m = matrix();
    // A bound that is no tighter changes nothing, and the block keeps its sharing.
    if (bound >= m[i * n + j])
        return true;
    // In a closed matrix one new bound empties the zone exactly when it contradicts the opposite
    // entry. For x <= 3 against x >= 5, the sum 3 - 5 is negative. With that ruled out here,
    // tightenEntry has no empty result to report.
    if (isFinite(m[j * n + i]) && contradicts(bound, m[j * n + i])) {
        becomeEmpty();
        return false;
    }
    dbm::detail::tightenEntry(prepareWrite(), n, i, j, bound);
    return true;
}

bool zone_t::restrictClockValue(uint32_t k, int32_t value)
{
    const uint32_t n = dimension();
    const entry_t* m = matrix();
    // The value is imposed as an upper and a lower bound: for 4 these are 9 in column 0 and -7 in
    // row 0.
    const entry_t up = boundLE(value), low = boundLE(-value);
    const bool tighterUp = up < m[k * n], tighterLow = low < m[k];
    if (!tighterUp && !tighterLow)
        return true;
    // Each new bound is tested against the opposite one already held, which finds an empty result
    // before any copy is made.
    if ((tighterUp && contradicts(up, m[k])) || (tighterLow && contradicts(low, m[k * n]))) {
        becomeEmpty();
        return false;
    }
    entry_t* w = prepareWrite();
    if (tighterUp)
        w[k * n] = up;
    if (tighterLow)
        w[k] = low;
    // The changed entries run between clock k and the reference, so any new shortest path passes
    // through one of the two. Using both as pivots restores the closure without a full pass.
    if (!dbm_shortestPathsThrough(w, n, 0) || !dbm_shortestPathsThrough(w, n, k)) {
        becomeEmpty();
        return false;
    }
    return true;
}

// The path for a shared block. With a table, constraint indices are translated to clocks through
// it; a null table means they are clocks already.
bool zone_t::restrictListShared(const uint32_t* table, const difference_t* constraints,
                                uint32_t count)
{
    const uint32_t n = dimension();
    const entry_t* m = matrix();
    auto clocksOf = [table](const difference_t& d) {
        return table ? std::pair(table[d.i], table[d.j]) : std::pair(d.i, d.j);
    };
    // First on the shared matrix: does any constraint tighten, and does one
    // of them contradict it already? Nothing is copied before that is known.
    uint32_t end = 0;
    for (uint32_t c = 0; c < count; ++c) {
        const auto [i, j] = clocksOf(constraints[c]);
        const entry_t b = constraints[c].bound;
        if (b >= m[i * n + j])
            continue;
        if (isFinite(m[j * n + i]) && contradicts(b, m[j * n + i])) {
            becomeEmpty();
            return false;
        }
        // One past the last constraint that tightens. If numbers 0 and 3 of six do, end is 4 and
        // the first four are applied. The skipped ones cannot matter later, as applying
        // constraints only lowers entries.
        end = c + 1;
    }
    if (end == 0)
        return true;
    // Constraints after the last tightening one change nothing.
    entry_t* w = prepareWrite();
    const bool nonEmpty = table ? dbm_restrictAllMapped(w, n, table, constraints, end)
                                : dbm_restrictAll(w, n, constraints, end);
    if (!nonEmpty) {
        becomeEmpty();
        return false;
    }
    return true;
}

bool zone_t::restrictAll(const difference_t* constraints, uint32_t count)
{
    // A sole owner skips the scan, as there is no copy to save. Its block leaves the intern table
    // even when no constraint tightens anything.
    if (rep()->count > 1)
        return restrictListShared(nullptr, constraints, count);
    if (!dbm_restrictAll(prepareWrite(), dimension(), constraints, count)) {
        becomeEmpty();
        return false;
    }
    return true;
}

bool zone_t::restrictAllMapped(const uint32_t* table, const difference_t* constraints,
                               uint32_t count)
{
    if (rep()->count > 1)
        return restrictListShared(table, constraints, count);
    if (!dbm_restrictAllMapped(prepareWrite(), dimension(), table, constraints, count)) {
        becomeEmpty();
        return false;
    }
    return true;
}

// Requires x_i - x_j <= 0 between all pairs other than k, the reference included, so for a real
// clock k the others become 0 while k keeps what that allows. Returns false if the result is
// empty.
bool zone_t::restrictOthersToZero(uint32_t k)
{
    if (isEmpty())
        return false;
    const uint32_t n = dimension();
    entry_t* m = prepareWrite();
    bit_scratch_t pivots(n);
    uint32_t changes = 0, ci = 0, cj = 0;
    for (uint32_t i = 0; i < n; ++i) {
        if (i == k)
            continue;
        for (uint32_t j = 0; j < n; ++j) {
            if (j == k || j == i || m[i * n + j] <= LE_ZERO)
                continue;
            // The opposite bound says x_i > x_j strictly, which x_i - x_j <= 0 contradicts.
            if (m[j * n + i] < LE_ZERO) {
                m[0] = -1;
                becomeEmpty();
                return false;
            }
            m[i * n + j] = LE_ZERO;
            // Only the clocks at the ends of lowered entries are needed as pivots to close the
            // matrix again.
            setBit(pivots.get(), i);
            setBit(pivots.get(), j);
            ci = i;
            cj = j;
            ++changes;
        }
    }
    // A single lowered entry was already checked against its opposite, so closing it cannot give
    // an empty zone. Several together can contradict one another through longer cycles, so that
    // call's result is tested.
    if (changes == 1) {
        dbm_closeEntry(m, n, ci, cj);
    } else if (changes > 1 && !dbm_shortestPathsMarked(m, n, pivots.get())) {
        becomeEmpty();
        return false;
    }
    return true;
}

// ---- time and clock updates ---------------------------------------------------------------

void zone_t::delay()
{
    const uint32_t n = dimension();
    // Delay removes the upper bounds. If they are all infinite already, a shared block can stay
    // shared.
    if (rep()->count > 1) {
        const entry_t* m = matrix();
        uint32_t i = 1;
        while (i < n && isInfinite(m[i * n]))
            ++i;
        if (i == n)
            return;
    }
    dbm_delay(prepareWrite(), n);
}

void zone_t::delayWithStopped(const clockBits* stopped)
{
    const uint32_t n = dimension();
    if (rep()->count > 1) {
        // Unchanged when every running clock is unbounded above and every
        // running clock is already unbounded against every stopped one.
        const entry_t* m = matrix();
        bool changes = false;
        for (uint32_t i = 1; i < n && !changes; ++i) {
            if (!testBit(stopped, i)) {
                changes = isFinite(m[i * n]);
                continue;
            }
            // Clock i is stopped here: x_j - x_i grows with time for a running j, so a finite
            // bound on it would have to go.
            for (uint32_t j = 1; j < n && !changes; ++j)
                changes = j != i && !testBit(stopped, j) && isFinite(m[j * n + i]);
        }
        if (!changes)
            return;
    }
    dbm_delayWithStopped(prepareWrite(), n, stopped);
}

void zone_t::past()
{
    const uint32_t n = dimension();
    const entry_t* m = matrix();
    // The first clock whose lower bound moves; clocks before it keep theirs.
    uint32_t first = 1;
    for (; first < n; ++first) {
        const entry_t low = m[first];
        if (low >= LE_ZERO)
            continue;
        // Going back in time stops when some clock reaches 0, so a lower bound falls only as far
        // as the differences allow. With x >= 3, y >= 5 and x - y <= -2, the bound of y goes from
        // -9 to -3, which is y >= 2.
        entry_t lowest = LE_ZERO;
        for (uint32_t j = 1; j < n; ++j)
            if (m[j * n + first] < lowest)
                lowest = m[j * n + first];
        if (lowest != low)
            break;
    }
    if (first == n)
        return;
    // Passing the first clock that moves spares dbm_past the ones already known to keep their
    // bound.
    dbm_past(prepareWrite(), n, first);
}

void zone_t::pastWithStopped(const clockBits* stopped)
{
    const uint32_t n = dimension();
    if (rep()->count > 1) {
        // The new lower bound of each running clock, and the bounds of the
        // stopped clocks against it, compared with what the matrix holds.
        const entry_t* m = matrix();
        bool changes = false;
        for (uint32_t i = 1; i < n && !changes; ++i) {
            if (testBit(stopped, i))
                continue;
            // Only running clocks j hold back the fall of x_i, since stopped ones do not approach
            // 0.
            entry_t low = m[i];
            if (low < LE_ZERO) {
                low = LE_ZERO;
                for (uint32_t j = 1; j < n; ++j)
                    if (!testBit(stopped, j) && m[j * n + i] < low)
                        low = m[j * n + i];
                changes = low != m[i];
            }
            // Clock k is stopped while x_i falls, so their difference ends up limited just by the
            // upper bound of k and the new lower bound of i.
            for (uint32_t k = 1; k < n && !changes; ++k)
                changes = testBit(stopped, k) && m[k * n + i] != addBounds(m[k * n], low);
        }
        if (!changes)
            return;
    }
    dbm_pastWithStopped(prepareWrite(), n, stopped);
}

void zone_t::assignClock(uint32_t k, int32_t value)
{
    const uint32_t n = dimension();
    const entry_t* m = matrix();
    const entry_t up = boundLE(value), low = boundLE(-value);
    // Compares the matrix with what the assignment would give: row k is the value plus row 0, and
    // column k is column 0 minus the value. For value 2 and x_i >= 1 the entry (k, i) is 5 + (-1)
    // - 1 = 3, that is <= 1.
    bool differs = m[k * n] != up || m[k] != low;
    for (uint32_t i = 1; i < n && !differs; ++i) {
        if (i == k)
            continue;
        differs = m[k * n + i] != addBounds(up, m[i]) || m[i * n + k] != addBounds(m[i * n], low);
    }
    if (differs)
        dbm_assignClock(prepareWrite(), n, k, value);
}

void zone_t::copyClock(uint32_t i, uint32_t j)
{
    if (i == j)
        return;
    const uint32_t n = dimension();
    const entry_t* m = matrix();
    // After the copy, row and column i repeat row and column j. At c = j this also checks that the
    // two clocks are equal. The diagonal entry of i is left out of the comparison.
    for (uint32_t c = 0; c < n; ++c) {
        if (c == i)
            continue;
        if (m[i * n + c] != m[j * n + c] || m[c * n + i] != m[c * n + j]) {
            dbm_copyClock(prepareWrite(), n, i, j);
            return;
        }
    }
}

void zone_t::assignClockOffset(uint32_t i, uint32_t j, int32_t d)
{
    if (d == 0) {
        copyClock(i, j);
        return;
    }
    const uint32_t n = dimension();
    if (i != j) {
        const entry_t* m = matrix();
        // Bounds hold their value doubled, so an offset is added doubled too and the strictness
        // bit survives: with d = 3, <= 4 held as 9 becomes 15, which is <= 7. The unsigned shift
        // keeps a negative d well defined.
        const int32_t d2 = int32_t(uint32_t(d) << 1);
        bool differs = false;
        for (uint32_t c = 0; c < n && !differs; ++c) {
            if (c == i)
                continue;
            differs = m[i * n + c] != shifted(m[j * n + c], d2) ||
                      m[c * n + i] != shifted(m[c * n + j], -d2);
        }
        if (!differs)
            return;
    }
    dbm_assignClockOffset(prepareWrite(), n, i, j, d);
}

// Computes x_i := x_j + d and picks the cheapest form. It accepts an empty zone, whereas copyClock
// and assignClockOffset may read the matrix straight away.
void zone_t::updateClock(uint32_t i, uint32_t j, int32_t d)
{
    if (isEmpty())
        return;
    if (i != j) {
        if (d != 0)
            assignClockOffset(i, j, d);
        else
            copyClock(i, j);
    } else if (d != 0) {
        dbm_shiftClock(prepareWrite(), dimension(), i, d);
    }
}

void zone_t::exchangeClocks(uint32_t i, uint32_t j)
{
    const uint32_t n = dimension();
    const entry_t* m = matrix();
    // The two clocks are always equal, so exchanging them changes nothing.
    if (m[i * n + j] == LE_ZERO && m[j * n + i] == LE_ZERO)
        return;
    // A zone symmetric in the two clocks stays as it is.
    auto swap = [&](uint32_t c) { return c == i ? j : c == j ? i : c; };
    for (uint32_t a = 0; a < n; ++a) {
        // This row looks the same with i and j exchanged, since its other entries map to
        // themselves.
        if (a != i && a != j && m[a * n + i] == m[a * n + j] && m[i * n + a] == m[j * n + a])
            continue;
        for (uint32_t b = 0; b < n; ++b) {
            if (m[a * n + b] != m[swap(a) * n + swap(b)]) {
                dbm_exchangeClocks(prepareWrite(), n, i, j);
                return;
            }
        }
    }
}

void zone_t::unconstrainClock(uint32_t k)
{
    const uint32_t n = dimension();
    const entry_t* m = matrix();
    for (uint32_t i = 0; i < n; ++i) {
        if (i == k)
            continue;
        // A free clock has an infinite row, and x_i - x_k is limited by nothing but the upper
        // bound of x_i, because x_k may be 0.
        if (isFinite(m[k * n + i]) || m[i * n + k] != m[i * n]) {
            dbm_unconstrainClock(prepareWrite(), n, k);
            return;
        }
    }
}

void zone_t::unboundAbove(uint32_t k)
{
    const uint32_t n = dimension();
    const entry_t* m = matrix();
    for (uint32_t i = 0; i < n; ++i) {
        if (i != k && isFinite(m[k * n + i])) {
            dbm_unboundAbove(prepareWrite(), n, k);
            return;
        }
    }
}

void zone_t::unboundBelow(uint32_t k)
{
    const uint32_t n = dimension();
    const entry_t* m = matrix();
    for (uint32_t i = 0; i < n; ++i) {
        // With no lower bound on x_k, its column must equal column 0. At i = 0 this compares the
        // lower bound of k with LE_ZERO.
        if (i != k && m[i * n + k] != m[i * n]) {
            dbm_unboundBelow(prepareWrite(), n, k);
            return;
        }
    }
}

void zone_t::unboundAllAbove()
{
    const uint32_t n = dimension();
    if (!dbm_isUnboundedAllAbove(matrix(), n))
        dbm_unboundAllAbove(prepareWrite(), n);
}

void zone_t::unboundAllBelow()
{
    const uint32_t n = dimension();
    if (dbm_findBoundBelow(matrix(), n) != 0)
        dbm_unboundAllBelow(prepareWrite(), n);
}

void zone_t::relaxAll()
{
    const uint32_t n = dimension();
    const entry_t* m = matrix();
    // One finite strict bound is enough to need the work; without any, the zone is already
    // relaxed.
    for (uint32_t k = 1; k < n * n; ++k) {
        if (isFinite(m[k]) && isStrict(m[k])) {
            dbm_relaxAll(prepareWrite(), n);
            return;
        }
    }
}

namespace {
// True when relaxing column k (or row k, with `row` set) changes an entry:
// some strict finite entry does not get its strictness from a path through
// a third clock.
bool relaxChanges(const entry_t* m, uint32_t n, uint32_t k, bool row)
{
    for (uint32_t i = 0; i < n; ++i) {
        if (i == k)
            continue;
        const entry_t e = row ? m[k * n + i] : m[i * n + k];
        if (isInfinite(e) || isNonStrict(e))
            continue;
        // Setting the low bit turns < c into <= c, for example 10 into 11.
        const entry_t relaxed = e | 1;
        bool kept = false;
        for (uint32_t c = 0; c < n && !kept; ++c) {
            if (c == i || c == k)
                continue;
            const entry_t a = row ? relaxBound(m[k * n + c]) : m[i * n + c];
            const entry_t b = row ? m[c * n + i] : relaxBound(m[c * n + k]);
            // In a closed matrix no path sums to less than e, so a sum below relaxed equals e and
            // would bring the strict bound back. For e = 10, legs 4 and 7 give 10 and keep it;
            // legs 5 and 7 give 11 and do not.
            kept = isFinite(a) && isFinite(b) && addFinite(a, b) < relaxed;
        }
        if (!kept)
            return true;
    }
    return false;
}
}  // namespace

void zone_t::relaxColumn(uint32_t k)
{
    const uint32_t n = dimension();
    if (relaxChanges(matrix(), n, k, false))
        dbm_relaxColumn(prepareWrite(), n, k);
}

void zone_t::relaxRow(uint32_t k)
{
    const uint32_t n = dimension();
    if (relaxChanges(matrix(), n, k, true))
        dbm_relaxRow(prepareWrite(), n, k);
}

// A stride of 1 walks row 0, the lower bounds, and a stride of n walks column 0, the upper bounds.
// Tightening can empty the zone, as when x = 3 becomes x > 3, and the result is then false.
bool zone_t::strictBounds(uint32_t stride, bool (*tighten)(entry_t*, uint32_t))
{
    const uint32_t n = dimension();
    const entry_t* m = matrix();
    uint32_t j = 1;
    while (j < n && isStrict(m[j * stride]))
        ++j;
    if (j == n)
        return true;
    if (!tighten(prepareWrite(), n)) {
        becomeEmpty();
        return false;
    }
    return true;
}

bool zone_t::strictLowerBounds() { return strictBounds(1, dbm_strictLowerBounds); }

bool zone_t::strictUpperBounds() { return strictBounds(dimension(), dbm_strictUpperBounds); }

void zone_t::makeStrict()
{
    const uint32_t n = dimension();
    entry_t* m = prepareWrite();
    // Clearing the low bit keeps the value and makes the bound strict: <= -3, held as -5, becomes
    // -6.
    for (uint32_t j = 1; j < n; ++j)
        m[j] &= ~entry_t(1);
    for (uint32_t i = 1; i < n; ++i)
        for (uint32_t j = 0; j < n; ++j)
            if (i != j && isNonStrict(m[i * n + j]))
                m[i * n + j] += 1;
}

// ---- clock sets --------------------------------------------------------------------------------

void zone_t::changeClocks(const int32_t* map, uint32_t newDim)
{
    // An empty zone has no bounds to move, so only the dimension in its word changes.
    if (isEmpty()) {
        word_ = emptyWord(newDim);
        return;
    }
    if (newDim < 2) {
        takeShared(sharedOne());
        return;
    }
    zone_rep_t* fresh = newRep(newDim);
    dbm_changeClocks(fresh->matrix(), matrix(), newDim, dimension(), map);
    // The old matrix is the source of the new one, so it is released only after the change is
    // written.
    releaseRep();
    adopt(fresh);
}

// Both sets have the given number of words. When they are equal the call returns at once and does
// not write table, so a caller cannot rely on its contents in that case.
void zone_t::changeClocksByBits(const clockBits* oldBits, const clockBits* newBits, uint32_t words,
                                uint32_t* table)
{
    if (base::equalWords(oldBits, newBits, words))
        return;
    if (isEmpty()) {
        word_ = emptyWord(base::numberSetBits(newBits, words, table));
        return;
    }
    // The new dimension is the number of set bits: a word 1011 in binary gives 3.
    uint32_t newDim = 0;
    for (uint32_t w = 0; w < words; ++w)
        newDim += base::bitCount(newBits[w]);
    if (newDim < 2) {
        takeShared(sharedOne());
        table[0] = 0;
        return;
    }
    zone_rep_t* fresh = newRep(newDim);
    dbm_changeClocksByBits(matrix(), fresh->matrix(), dimension(), oldBits, newBits, words, table);
    releaseRep();
    adopt(fresh);
}

// ---- points -------------------------------------------------------------------------------------

double* zone_t::pickValuation(double* out, const bool* freeClocks) const
{
    if (isEmpty())
        throw std::out_of_range("No clock valuation for empty DBMs");
    return completeValuation(out, freeClocks);
}

// Fixes the free clocks in index order, each within its own bounds narrowed by the clocks fixed
// before it. A null freeClocks frees them all; otherwise the others keep the values the caller put
// in out. The zone must not be empty, which pickValuation checks.
double* zone_t::completeValuation(double* out, const bool* freeClocks) const
{
    const uint32_t n = dimension();
    const entry_t* m = matrix();
    scratch_t<bool, 64> fixed(n);
    out[0] = 0.0;
    for (uint32_t i = 1; i < n; ++i) {
        const bool isFree = !freeClocks || freeClocks[i];
        fixed[i] = !isFree;
        if (isFree)
            out[i] = 0.0;
    }
    constexpr double inf = std::numeric_limits<double>::infinity();
    for (uint32_t i = 1; i < n; ++i) {
        if (fixed[i])
            continue;
        Bound low{-double(boundValue(m[i])), isStrict(m[i])};
        Bound up{isInfinite(m[i * n]) ? inf : double(boundValue(m[i * n])), isStrict(m[i * n])};
        for (uint32_t j = 1; j < n; ++j) {
            if (j == i || !fixed[j])
                continue;
            // x_j - x_i <= c gives x_i >= out[j] - c, and x_i - x_j <= c gives x_i <= out[j] + c.
            // When two limits have the same value the strict one wins.
            const entry_t ji = m[j * n + i], ij = m[i * n + j];
            if (isFinite(ji)) {
                const double v = out[j] - boundValue(ji);
                if (v > low.value || (v == low.value && isStrict(ji)))
                    low = {v, isStrict(ji)};
            }
            if (isFinite(ij)) {
                const double v = boundValue(ij) + out[j];
                if (v < up.value || (v == up.value && isStrict(ij)))
                    up = {v, isStrict(ij)};
            }
        }
        double value;
        // Prefers an integer: the lower end itself if allowed, else the next integer above it. If
        // that does not fit, it takes the upper end, or the midpoint when that end is strict.
        // Between > 2 and < 3, the integer 3 is excluded and 2.5 results.
        if (!low.strict && low.value == std::floor(low.value)) {
            value = low.value;
        } else {
            const double c = std::floor(low.value + 1);
            if ((up.value >= c && !up.strict) || up.value > c)
                value = c;
            else if (up.strict)
                value = (up.value + low.value) / 2;
            else
                value = up.value;
        }
        out[i] = value;
        fixed[i] = true;
    }
    // Values fixed by the caller may contradict the zone, and this is where it shows. By then the
    // free entries of out have been overwritten.
    if (!dbm_containsRealPoint(out, m, n))
        throw std::out_of_range("Clock valuation");
    return out;
}

// Finds the shortest delay after which the point lies in the zone, and returns false with an
// infinite delay if none is found. Clocks in stopped do not move. boundValue_ and strict are
// written only when both are given; they report the lower bound that sets the delay, before any
// nudge past a strict bound.
bool zone_t::delayToEnter(const double* point, uint32_t n, double* delay, double* boundValue_,
                          bool* strict, const clockBits* stopped) const
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    const bool outputs = boundValue_ && strict;
    if (isEmpty()) {
        *delay = inf;
        if (outputs) {
            *boundValue_ = inf;
            *strict = true;
        }
        return false;
    }
    const entry_t* m = matrix();
    if (dbm_containsRealPoint(point, m, n)) {
        *delay = 0.0;
        if (outputs) {
            *boundValue_ = 0.0;
            *strict = false;
        }
        return true;
    }
    *delay = inf;
    scratch_t<double, 64> moved(n);
    moved[0] = point[0];
    auto inside = [&](double by) {
        for (uint32_t k = 1; k < n; ++k)
            moved[k] = (stopped && testBit(stopped, k)) ? point[k] : point[k] + by;
        return dbm_containsRealPoint(moved.get(), m, n);
    };
    for (uint32_t i = 1; i < n; ++i) {
        // The time until clock i reaches its lower bound: from 1 to a bound of 4 it is (0 - 1) + 4
        // = 3. Entry can only happen at such a moment, so these are the candidates.
        const double d = (point[0] - point[i]) - boundValue(m[i]);
        if (!(d >= 0))
            continue;
        const bool strictBound = isStrict(m[i]);
        double t = strictBound ? base::nextAbove(d, 2e-6) : d;
        if (!(t < *delay))
            continue;
        // Probes very close to the bound first. If even that point is outside, some other bound is
        // not met at this moment and the candidate is dropped.
        if (!inside(strictBound ? base::nextAbove(d, 2e-12) : d))
            continue;
        double step = 2e-6;
        // For a strict bound the steps shrink from 2e-6 by tenths to about 2e-12 on the seventh
        // try, the distance the probe used. A weak bound gets one try.
        for (int attempt = 0; attempt < 7; ++attempt) {
            if (inside(t)) {
                *delay = t;
                if (outputs) {
                    *boundValue_ = d;
                    *strict = strictBound;
                }
                break;
            }
            if (!strictBound)
                break;
            // Overshot an upper bound: come closer to the lower bound.
            step *= 0.1;
            t = base::nextAbove(d, step);
        }
    }
    return *delay <= std::numeric_limits<double>::max();
}

// Looks at upper bounds alone, so the point is expected to satisfy the rest of the zone. With no
// finite bound the delay is infinite and the result true. A false result may leave outputs from
// clocks already visited.
bool zone_t::maxDelayFromPoint(const double* point, uint32_t n, double* delay, double* boundValue_,
                               bool* strict, const clockBits* stopped) const
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    const bool outputs = boundValue_ && strict;
    *delay = inf;
    if (outputs) {
        *boundValue_ = inf;
        *strict = true;
    }
    if (isEmpty())
        return false;
    const entry_t* m = matrix();
    for (uint32_t i = 1; i < n; ++i) {
        if (stopped && testBit(stopped, i))
            continue;
        const entry_t up = m[i * n];
        if (isInfinite(up))
            continue;
        const double c = boundValue(up) - (point[i] - point[0]);
        if (c < 0)
            return false;
        // A strict bound cannot be reached, so the delay stops just short: from 3 with x < 5 it is
        // slightly under 2, while boundValue_ still reports 2.
        const double d = isStrict(up) ? base::nextBelow(c, 2e-6) : c;
        if (d < *delay) {
            *delay = d;
            if (outputs) {
                *boundValue_ = c;
                *strict = isStrict(up);
            }
        }
    }
    return true;
}

bool zone_t::maxPastDelayFromPoint(const double* point, uint32_t n, double* delay, double limit) const
{
    if (isEmpty()) {
        *delay = std::numeric_limits<double>::infinity();
        return false;
    }
    if (n == 1) {
        *delay = limit;
        return true;
    }
    const entry_t* m = matrix();
    *delay = 0.0;
    scratch_t<double, 64> moved(n);
    for (uint32_t k = 0; k < n; ++k)
        moved[k] = point[k];
    for (uint32_t i = 1; i < n; ++i) {
        // How far clock i can go back before its lower bound: from 5 with x >= 2 it is 3.
        double d = (point[i] - point[0]) + boundValue(m[i]);
        if (!(d >= 0))
            continue;
        if (isStrict(m[i]))
            d = base::nextBelow(d, 2e-6);
        if (d > *delay) {
            // Raising the reference by d has the same effect on the differences as lowering all
            // the other clocks by d, and changes one entry.
            moved[0] = point[0] + d;
            // Keeps the largest candidate that is still inside. A zone is convex, so if the
            // starting point is inside too, the shorter delays are as well, and cutting to limit
            // afterwards is allowed.
            if (dbm_containsRealPoint(moved.get(), m, n))
                *delay = d;
        }
    }
    if (limit < *delay)
        *delay = limit;
    return *delay > 0;
}

// ---- text ---------------------------------------------------------------------------------------

std::string zone_t::describe(const ClockAccessor& clocks, bool full) const
{
    if (isEmpty())
        return "false";
    const uint32_t n = dimension();
    const entry_t* m = matrix();
    // One bit for each matrix entry, set while the bound is still to be printed.
    scratch_t<clockBits, 32> bits(bitWords(n * n));
    clockBits* b = bits.get();
    uint32_t count;
    if (full) {
        base::fillWords(b, bitWords(n * n), 0);
        for (uint32_t i = 0; i < n; ++i)
            for (uint32_t j = 0; j < n; ++j)
                if (i != j && isFinite(m[i * n + j]))
                    setBit(b, i * n + j);
        // An upper limit, since infinite entries have no bit. In this mode the count serves to
        // catch dimension 1, printed as true, and the index ranges end the loops.
        count = n * (n - 1);
    } else {
        count = dbm_findNeededConstraints(m, n, b);
        count = dbm_dropImpliedLowerBounds(m, n, b, count);
    }
    if (count == 0)
        return "true";

    std::string text = "(";
    bool first = true;
    auto separate = [&] {
        if (!first)
            text += " && ";
        first = false;
    };
    // Removes the opposite bound once an equality has covered both. It may not have been marked,
    // so the count drops only if it was.
    auto clearPair = [&](uint32_t pos) {
        if (testBit(b, pos)) {
            clearBit(b, pos);
            --count;
        }
    };
    for (uint32_t i = 0; i < n && count > 0; ++i) {
        for (uint32_t j = 0; j < n && count > 0; ++j) {
            const uint32_t pos = i * n + j;
            if (!testBit(b, pos))
                continue;
            clearBit(b, pos);
            --count;
            const entry_t e = m[pos];
            const entry_t back = m[j * n + i];
            // Two opposite bounds that sum to <= 0 form an equality: -9 and 11 for a clock fixed
            // at 5 give -9 + 11 - 1 = 1, printed once as ==5.
            const bool equality = isFinite(back) && addFinite(e, back) == LE_ZERO;
            separate();
            if (i == 0) {
                // Row 0 bounds 0 - x_j, so the sign is turned to print the constant on the left,
                // as in 3<=x.
                const int32_t c = -boundValue(e);
                if (equality) {
                    clearPair(j * n);
                    text += clocks.getClockName(j) + "==" + std::to_string(c);
                } else {
                    text += std::to_string(c) + (isStrict(e) ? "<" : "<=") + clocks.getClockName(j);
                }
                continue;
            }
            if (equality) {
                clearPair(j * n + i);
                if (j == 0 || e != LE_ZERO) {
                    text += clocks.getClockName(i);
                    if (j != 0)
                        text += "-" + clocks.getClockName(j);
                    text += "==" + std::to_string(boundValue(e));
                } else {
                    text += clocks.getClockName(i) + "==" + clocks.getClockName(j);
                }
            } else if (j == 0 || boundValue(e) != 0) {
                text += clocks.getClockName(i);
                if (j != 0)
                    text += "-" + clocks.getClockName(j);
                text += (isStrict(e) ? "<" : "<=") + std::to_string(boundValue(e));
            } else {
                text += clocks.getClockName(i) + (isStrict(e) ? "<" : "<=") + clocks.getClockName(j);
            }
        }
    }
    text += ")";
    return text;
}

}  // namespace dbm
