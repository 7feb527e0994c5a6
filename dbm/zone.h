// The value type of one zone: a closed, non-empty difference bound matrix of
// a fixed dimension, or the empty zone of that dimension.
//
// A zone_t is one pointer-sized word. A non-empty zone points to a counted
// block (zone_rep_t) that copies share; every change first makes the block
// private (copy-on-write), and an operation that would change nothing never
// copies. Freed blocks are kept on one free list per dimension, and blocks can
// be interned in a process-wide hash table so that equal zones of stored
// states share one block.
//
// The empty zone of dimension n is the odd word (n << 1) | 1; 3 is the empty
// zone of dimension 1.
//
// The pools and the interning table are process-wide, unlocked and immortal:
// they are never torn down, so zones held by objects that are destroyed during
// exit stay valid until the very end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "base/object.h"
#include "dbm/constraints.h"

namespace dbm {

// Gives names to clocks for the constraint text of zones and federations.
class ClockAccessor : public base::Object
{
public:
    virtual std::string getClockName(uint32_t clock) const = 0;
};

// One shared matrix block. The first three fields are the node layout of the
// doubly linked bucket tables (base/hash.h).
struct zone_rep_t
{
    zone_rep_t* next;    // bucket chain while interned, free list while free
    zone_rep_t** back;   // the word that points here in its chain (interned only)
    uint32_t hash;       // info word: bits 0-14 dimension, 15-30 matrix hash
                         // bits, 31 interned
    uint32_t count;      // number of zone_t values that point here

    static constexpr uint32_t DIM_MASK = 0x7fff;
    static constexpr uint32_t HASH_MASK = 0x7fff8000;
    static constexpr uint32_t INTERNED = 0x80000000;

    uint32_t dimension() const { return hash & DIM_MASK; }
    bool isInterned() const { return (hash & INTERNED) != 0; }
    entry_t* matrix() { return reinterpret_cast<entry_t*>(this + 1); }
    const entry_t* matrix() const { return reinterpret_cast<const entry_t*>(this + 1); }
};
static_assert(sizeof(zone_rep_t) % alignof(entry_t) == 0);

// Largest dimension a block can record (15 bits of the info word).
constexpr uint32_t MAX_DIMENSION = 0x7fff;

// A block for an n x n matrix, its header not set (callers set hash = n and
// count = 1). Recycles a freed block of the same dimension when there is one.
zone_rep_t* allocateZoneRep(uint32_t n);
// Puts a block on the free list of its dimension. Never allocates: the list
// table is grown when blocks are allocated.
void freeZoneRep(zone_rep_t* rep) noexcept;
// Called when a count reaches 0: unlinks an interned block, then frees it.
void destroyZoneRep(zone_rep_t* rep) noexcept;

// Sets up the pools (the table of free lists, the shared dimension-1 zone and
// the interning table). Runs during static initialisation; every pool also
// sets itself up on first use, so calling it again does nothing.
void initZonePools();
// Unmaps the slabs of the blocks, and of the federations' records, that
// hold nothing in use.
void releaseZonePools() noexcept;
// What the blocks' and the federations' pools have mapped.
std::size_t zonePoolBytes() noexcept;

// Number of blocks currently interned, and the bucket count of the table.
uint32_t internedZoneCount();
uint32_t zoneTableBuckets();
// Number of free blocks kept for dimension n.
uint32_t freeZoneReps(uint32_t n);

// A plain block copy of n words.
inline void memcopyWords(uint32_t* dst, const uint32_t* src, uint32_t n)
{
    std::memcpy(dst, src, size_t(n) * sizeof(uint32_t));
}
// Copies a matrix of `words` words: a word loop below 180 words, a block copy
// (memcopyWords) from 180 words on.
void copyMatrixWords(entry_t* dst, const entry_t* src, uint32_t words);

class fed_t;

class zone_t
{
public:
    // The empty zone of dimension n.
    explicit zone_t(uint32_t n = 1) noexcept : word_((uintptr_t(n) << 1) | 1) {}
    // A new block (count 1, not interned) holding a copy of the closed,
    // non-empty matrix m of dimension n.
    zone_t(const entry_t* m, uint32_t n);
    zone_t(const zone_t& other) noexcept : word_(other.word_)
    {
        if (!(word_ & 1))
            ++rep()->count;
    }
    // Leaves other the empty zone of its dimension.
    zone_t(zone_t&& other) noexcept : word_(other.word_) { other.word_ = emptyWord(dimension()); }
    zone_t& operator=(const zone_t& other) noexcept;
    zone_t& operator=(zone_t&& other) noexcept;
    ~zone_t()
    {
        if (!(word_ & 1) && --rep()->count == 0)
            destroyZoneRep(rep());
    }

    // ---- representation -------------------------------------------------
    // No valuation: the odd word of the empty zone.
    bool isEmpty() const { return (word_ & 1) != 0; }
    // Number of clocks, the reference clock included; known for empty zones too.
    uint32_t dimension() const
    {
        return isEmpty() ? uint32_t(word_ >> 1) : rep()->dimension();
    }
    // The matrix of a non-empty zone.
    const entry_t* matrix() const { return rep()->matrix(); }
    // Entry (i, j) of a non-empty zone: the bound on x_i - x_j.
    entry_t at(uint32_t i, uint32_t j) const { return matrix()[i * dimension() + j]; }
    // The block of a non-empty zone (for code that walks shared blocks).
    zone_rep_t* representation() const { return rep(); }
    // True when both hold the same word: the same block or the same empty zone.
    bool sameRepresentation(const zone_t& other) const { return word_ == other.word_; }
    // The block pointer, or the odd tag (n << 1) | 1 of the empty zone.
    uintptr_t word() const { return word_; }

    // A private, writable matrix: a shared block is copied, an interned one
    // taken out of the table; an empty zone gets a new block whose entries the
    // caller must write.
    entry_t* getMutableMatrix();
    // Drops the block (if any): the zone becomes empty of dimension n.
    void setEmpty(uint32_t n);
    void setEmpty() { setEmpty(dimension()); }

    // Hash of the zone, seeded; the empty zone of each dimension hashes to a
    // fixed value.
    uint32_t hash(uint32_t seed) const;
    // Makes equal interned zones share one block.
    void intern();

    // ---- construction ---------------------------------------------------
    // This := a copy of the closed, non-empty matrix m of dimension n; nothing
    // when it already holds an equal matrix of that dimension.
    void assignMatrix(const entry_t* m, uint32_t n);
    // Writes the n x n entries into dst; an empty zone writes only -1 into (0, 0).
    void copyMatrixTo(entry_t* dst, uint32_t n) const;
    // Every clock 0. Dimension 1 shares the one block of dimensionOne().
    void setOrigin();
    // Every valuation (each clock >= 0). Dimension 1 shares dimensionOne().
    void setUnconstrained();
    // x_i > values[i] for every clock i >= 1 (x_i >= 0 where values[i] is
    // UNUSED_CLOCK), with no upper bound and no bound between clocks.
    void setStrictlyAbove(const int32_t* values);

    // ---- relations --------------------------------------------------------
    // Matrices of this zone's dimension unless a dimension is passed. An empty
    // zone lies inside every zone of its own dimension.

    // The same word, or both non-empty of one dimension with equal matrices.
    bool operator==(const zone_t& other) const;
    bool operator!=(const zone_t& other) const { return !(*this == other); }
    // Non-empty and its matrix equals m.
    bool equalsMatrix(const entry_t* m) const;
    // Relation of this zone to other (SUPERSET: this contains other);
    // DIFFERENT across dimensions.
    relation_t compare(const zone_t& other) const;
    // The same against the matrix m of dimension n.
    relation_t compareMatrix(const entry_t* m, uint32_t n) const;
    // Every valuation of this zone lies in other; false across dimensions.
    bool includedIn(const zone_t& other) const;
    // Empty, or strictly inside m.
    bool isStrictSubsetOfMatrix(const entry_t* m) const;
    // Non-empty and strictly containing m.
    bool isStrictSupersetOfMatrix(const entry_t* m) const;
    // Both non-empty and sharing a valuation.
    bool overlaps(const zone_t& other) const;
    // Non-empty and sharing a valuation with m (dimension n).
    bool overlapsMatrix(const entry_t* m, uint32_t n) const;

    // ---- tests (false for the empty zone unless said otherwise) -------------
    // Every clock's lower bound is x_i >= 0, so that each may be 0.
    bool lowerBoundsZero() const;
    // No clock i >= 1 is pinned to a single value.
    bool noClockFixed() const;
    // Entry (i, j) is looser than bound.
    bool exceedsEntry(uint32_t i, uint32_t j, entry_t bound) const;
    // The largest value(i, 0) - value(i, k) over clocks i >= 1 with an upper
    // bound; INF_VALUE when none has one, -INF_VALUE for the empty zone.
    int32_t maxRowDifference(uint32_t k) const;
    // The valuation (index 0 the reference clock) lies in the zone; the OfDim
    // forms take the dimension from the caller.
    bool containsIntPoint(const int32_t* point) const;
    bool containsIntPointOfDim(const int32_t* point, uint32_t n) const;
    // The same for real values, with the tolerance of dbm_containsRealPoint.
    bool containsRealPoint(const double* point) const;
    bool containsRealPointOfDim(const double* point, uint32_t n) const;

    // ---- convex union and intersection --------------------------------------
    // This := the convex hull of both; an empty other adds nothing, an empty
    // this shares other's block.
    void hullWith(const zone_t& other);
    // The same with a matrix; an empty zone takes a copy of m.
    void hullWithMatrix(const entry_t* m);
    // The same for a non-empty zone with the dimension n given; nothing when n < 2.
    void hullWithMatrixOfDim(const entry_t* m, uint32_t n);
    // Non-empty zones only. True only when this block is shared and contains
    // m: then nothing changed and the caller puts m in place of this zone.
    bool intersectMatrix(const entry_t* m, uint32_t n);
    // This := this intersected with other; shares other's block when this
    // contains it, and is empty when either was.
    void intersectWith(const zone_t& other);
    // This := this intersected with m (the empty zone stays); takes a fresh
    // copy of m when this contains it.
    void intersectWithMatrix(const entry_t* m);

    // ---- constraining (non-empty zones; false when the zone became empty) ----
    // x_i - x_j within bound.
    bool restrictEntry(uint32_t i, uint32_t j, entry_t bound);
    // x_k == value.
    bool restrictClockValue(uint32_t k, int32_t value);
    // Every constraint at once, with one closure.
    bool restrictAll(const difference_t* constraints, uint32_t count);
    // The same with the clocks of each constraint renamed through table.
    bool restrictAllMapped(const uint32_t* table, const difference_t* constraints,
                           uint32_t count);
    // Pins every clock but x_k to 0; also false for a zone that was empty
    // already.
    bool restrictOthersToZero(uint32_t k);

    // ---- time and clock updates (non-empty zones) ----------------------------
    // Time successors: every valuation that a delay reaches.
    void delay();
    // The same with the clocks in stopped (may be null) not advancing.
    void delayWithStopped(const clockBits* stopped);
    // Time predecessors: every valuation from which a delay reaches the zone.
    void past();
    // The same with the clocks in stopped (may be null) not advancing.
    void pastWithStopped(const clockBits* stopped);
    // x_k := value.
    void assignClock(uint32_t k, int32_t value);
    // x_i := x_j.
    void copyClock(uint32_t i, uint32_t j);
    // x_i := x_j + d.
    void assignClockOffset(uint32_t i, uint32_t j, int32_t d);
    // x_i := x_j + d for any i, j and d (i == j shifts x_i); the empty zone stays.
    void updateClock(uint32_t i, uint32_t j, int32_t d);
    // Swaps the values of x_i and x_j.
    void exchangeClocks(uint32_t i, uint32_t j);
    // x_k takes any value >= 0, unrelated to the other clocks.
    void unconstrainClock(uint32_t k);
    // x_k loses every bound from above: row k becomes infinite.
    void unboundAbove(uint32_t k);
    // x_k loses every bound from below, down to 0 (column k copies column 0).
    void unboundBelow(uint32_t k);
    // unboundAbove for every clock.
    void unboundAllAbove();
    // unboundBelow for every clock.
    void unboundAllBelow();
    // Every strict finite bound becomes non-strict (the topological closure).
    void relaxAll();
    // The strict bounds of column k (on x_i - x_k) become non-strict, except
    // those that another strict bound implies.
    void relaxColumn(uint32_t k);
    // The same for row k (bounds on x_k - x_j).
    void relaxRow(uint32_t k);
    // Every non-strict lower bound becomes strict; false when that empties it.
    bool strictLowerBounds();
    // Every non-strict upper bound becomes strict; false when that empties it.
    bool strictUpperBounds();
    // Every bound strict: lower bounds (c, <=) become (c, <), others (c, <=)
    // become (c + 1, <); no closure.
    void makeStrict();

    // ---- clock sets ----------------------------------------------------------
    // Moves the zone to newDim clocks: map[new index] is the old index, or -1
    // for a new clock that only gets x >= 0. Fewer than two clocks give the
    // shared dimensionOne().
    void changeClocks(const int32_t* map, uint32_t newDim);
    // Moves the zone from the clock set oldBits to newBits (`words` words
    // each); table[p] receives the new index of the clock at bit position p.
    // Nothing when the sets are equal.
    void changeClocksByBits(const clockBits* oldBits, const clockBits* newBits,
                            uint32_t words, uint32_t* table);

    // ---- points ----------------------------------------------------------------
    // Fills the clocks whose free flag is set (all when flags is null) with a
    // valuation of the zone; the others keep their given values. Throws
    // std::out_of_range when there is none.
    double* pickValuation(double* out, const bool* freeClocks = nullptr) const;
    // The same for a zone known to be non-empty: the clock-by-clock fitting
    // and the final test ("Clock valuation" when the given values leave none).
    double* completeValuation(double* out, const bool* freeClocks = nullptr) const;
    // The smallest delay after which the point (its running clocks advanced)
    // lies in the zone, with the bound that decides it; false when none is finite.
    bool delayToEnter(const double* point, uint32_t n, double* delay,
                      double* boundValue = nullptr, bool* strict = nullptr,
                      const clockBits* stopped = nullptr) const;
    // The largest delay the point can take without passing an upper bound of
    // a running clock; false for the empty zone or a point above one already.
    bool maxDelayFromPoint(const double* point, uint32_t n, double* delay,
                           double* boundValue = nullptr, bool* strict = nullptr,
                           const clockBits* stopped = nullptr) const;
    // The largest step back in time, at most limit, after which the point
    // still lies in the zone; true when it is above 0.
    bool maxPastDelayFromPoint(const double* point, uint32_t n, double* delay,
                               double limit) const;

    // ---- federations (defined with the federation code) -------------------------
    // Non-empty and overlapping some member of f.
    bool overlapsFederation(const fed_t& f) const;
    // hullWith every member of f in turn.
    void hullWithFederation(const fed_t& f);
    // Exact: every valuation of this zone lies in the union of f's members.
    bool includedInFederation(const fed_t& f) const;

    // ---- text ------------------------------------------------------------------
    // The constraints as "(c1 && c2 ...)": the minimal set, or every finite
    // bound with full set; "true" and "false" for all and no valuations.
    std::string describe(const ClockAccessor& clocks, bool full) const;

    // The one block of dimension 1, shared by every non-empty zone of that
    // dimension made by setOrigin, setUnconstrained and clock-set changes.
    static zone_t dimensionOne();

private:
    static uintptr_t emptyWord(uint32_t n) { return (uintptr_t(n) << 1) | 1; }
    zone_rep_t* rep() const { return reinterpret_cast<zone_rep_t*>(word_); }
    void adopt(zone_rep_t* rep) { word_ = reinterpret_cast<uintptr_t>(rep); }
    void releaseRep() noexcept
    {
        if (!(word_ & 1) && --rep()->count == 0)
            destroyZoneRep(rep());
    }
    // Writable matrix of a non-empty zone whose change is certain.
    entry_t* prepareWrite();
    // The block is dropped and the zone becomes empty of its dimension.
    void becomeEmpty();
    void takeShared(zone_rep_t* rep);
    void hullIntoCopy(const entry_t* m, uint32_t n);
    // Makes the matrix what write gives unless holds says it already is.
    void setMatrix(bool (*holds)(const entry_t*, uint32_t), void (*write)(entry_t*, uint32_t));
    // Tightens one side of bounds (the first row at stride 1, the first column
    // at stride n) unless all of them are strict already.
    bool strictBounds(uint32_t stride, bool (*tighten)(entry_t*, uint32_t));
    bool restrictListShared(const uint32_t* table, const difference_t* constraints,
                            uint32_t count);

    uintptr_t word_;
};

}  // namespace dbm
