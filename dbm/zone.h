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
// Returns the blocks kept in the free lists to the system.
void releaseZonePools() noexcept;
// The same for a free-list table given by its heads and size.
void releasePoolTable(zone_rep_t** heads, uint32_t size) noexcept;

// Number of blocks currently interned, and the bucket count of the table.
uint32_t internedZoneCount();
uint32_t zoneTableBuckets();
// Number of free blocks kept for dimension n.
uint32_t freeZoneReps(uint32_t n);

// Copies n words: a word loop for small matrices, a block copy from 180 words.
inline void memcopyWords(uint32_t* dst, const uint32_t* src, uint32_t n)
{
    std::memcpy(dst, src, size_t(n) * sizeof(uint32_t));
}
void copyMatrixWords(entry_t* dst, const entry_t* src, uint32_t words);

class fed_t;

class zone_t
{
public:
    // The empty zone of dimension n.
    explicit zone_t(uint32_t n = 1) noexcept : word_((uintptr_t(n) << 1) | 1) {}
    zone_t(const entry_t* m, uint32_t n);
    zone_t(const zone_t& other) noexcept : word_(other.word_)
    {
        if (!(word_ & 1))
            ++rep()->count;
    }
    zone_t(zone_t&& other) noexcept : word_(other.word_) { other.word_ = emptyWord(dimension()); }
    zone_t& operator=(const zone_t& other) noexcept;
    zone_t& operator=(zone_t&& other) noexcept;
    ~zone_t()
    {
        if (!(word_ & 1) && --rep()->count == 0)
            destroyZoneRep(rep());
    }

    // ---- representation -------------------------------------------------
    bool isEmpty() const { return (word_ & 1) != 0; }
    uint32_t dimension() const
    {
        return isEmpty() ? uint32_t(word_ >> 1) : rep()->dimension();
    }
    // The matrix of a non-empty zone.
    const entry_t* matrix() const { return rep()->matrix(); }
    entry_t at(uint32_t i, uint32_t j) const { return matrix()[i * dimension() + j]; }
    // The block of a non-empty zone (for code that walks shared blocks).
    zone_rep_t* representation() const { return rep(); }
    // True when both hold the same word: the same block or the same empty zone.
    bool sameRepresentation(const zone_t& other) const { return word_ == other.word_; }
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
    void assignMatrix(const entry_t* m, uint32_t n);
    void copyMatrixTo(entry_t* dst, uint32_t n) const;
    void setOrigin();
    void setUnconstrained();
    void setStrictlyAbove(const int32_t* values);

    // ---- relations --------------------------------------------------------
    bool operator==(const zone_t& other) const;
    bool operator!=(const zone_t& other) const { return !(*this == other); }
    bool equalsMatrix(const entry_t* m) const;
    relation_t compare(const zone_t& other) const;
    relation_t compareMatrix(const entry_t* m, uint32_t n) const;
    bool includedIn(const zone_t& other) const;
    bool isStrictSubsetOfMatrix(const entry_t* m) const;
    bool isStrictSupersetOfMatrix(const entry_t* m) const;
    bool overlaps(const zone_t& other) const;
    bool overlapsMatrix(const entry_t* m, uint32_t n) const;

    // ---- tests ------------------------------------------------------------
    bool lowerBoundsZero() const;
    bool noClockFixed() const;
    bool exceedsEntry(uint32_t i, uint32_t j, entry_t bound) const;
    int32_t maxRowDifference(uint32_t k) const;
    bool containsIntPoint(const int32_t* point) const;
    bool containsIntPointOfDim(const int32_t* point, uint32_t n) const;
    bool containsRealPoint(const double* point) const;
    bool containsRealPointOfDim(const double* point, uint32_t n) const;

    // ---- convex union and intersection --------------------------------------
    void hullWith(const zone_t& other);
    void hullWithMatrix(const entry_t* m);
    void hullWithMatrixOfDim(const entry_t* m, uint32_t n);
    // Non-empty zones only. True only when this block is shared and contains
    // m: then nothing changed and the caller puts m in place of this zone.
    bool intersectMatrix(const entry_t* m, uint32_t n);
    void intersectWith(const zone_t& other);
    void intersectWithMatrix(const entry_t* m);

    // ---- constraining (non-empty zones; false when the zone became empty) ----
    bool restrictEntry(uint32_t i, uint32_t j, entry_t bound);
    bool restrictClockValue(uint32_t k, int32_t value);
    bool restrictAll(const difference_t* constraints, uint32_t count);
    bool restrictAllMapped(const uint32_t* table, const difference_t* constraints,
                           uint32_t count);
    bool restrictOthersToZero(uint32_t k);

    // ---- time and clock updates (non-empty zones) ----------------------------
    void delay();
    void delayWithStopped(const clockBits* stopped);
    void past();
    void pastWithStopped(const clockBits* stopped);
    void assignClock(uint32_t k, int32_t value);
    void copyClock(uint32_t i, uint32_t j);
    void assignClockOffset(uint32_t i, uint32_t j, int32_t d);
    void updateClock(uint32_t i, uint32_t j, int32_t d);
    void exchangeClocks(uint32_t i, uint32_t j);
    void unconstrainClock(uint32_t k);
    void unboundAbove(uint32_t k);
    void unboundBelow(uint32_t k);
    void unboundAllAbove();
    void unboundAllBelow();
    void relaxAll();
    void relaxColumn(uint32_t k);
    void relaxRow(uint32_t k);
    bool strictLowerBounds();
    bool strictUpperBounds();
    void makeStrict();

    // ---- clock sets ----------------------------------------------------------
    void changeClocks(const int32_t* map, uint32_t newDim);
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
    bool delayToEnter(const double* point, uint32_t n, double* delay,
                      double* boundValue = nullptr, bool* strict = nullptr,
                      const clockBits* stopped = nullptr) const;
    bool maxDelayFromPoint(const double* point, uint32_t n, double* delay,
                           double* boundValue = nullptr, bool* strict = nullptr,
                           const clockBits* stopped = nullptr) const;
    bool maxPastDelayFromPoint(const double* point, uint32_t n, double* delay,
                               double limit) const;

    // ---- federations (defined with the federation code) -------------------------
    bool overlapsFederation(const fed_t& f) const;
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
