// Raw difference bound matrices: plain operations on an n x n row-major
// array of encoded bounds (dbm/constraints.h) in caller memory.
//
// Entry (i, j) at index i*n + j bounds x_i - x_j; clock 0 is the reference
// clock whose value is always 0, so row 0 holds the lower bounds and column 0
// the upper bounds. n counts the reference clock and is at least 1.
//
// Unless said otherwise an operation expects a closed (canonical), non-empty
// matrix and leaves it closed. Emptiness is reported by a false result; some
// operations also write -1 into entry (0, 0). After a false result the matrix
// only means "empty". Clock numbers and dimensions are trusted. Temporary
// memory (bit sets, maps, the exact overlap test's copy of a matrix) is taken
// from the stack for the sizes models have and from the heap beyond them
// (dbm/scratch.h), so that no dimension can overflow the stack.
#pragma once

#include <cstdint>

#include "dbm/constraints.h"

// ---- Closure -------------------------------------------------------------

// Full closure; false (and -1 in (0, 0)) when empty.
bool dbm_shortestPaths(dbm::entry_t* m, uint32_t n);
// Closure through the pivots marked in `pivots` only; false when empty
// (no marker written).
bool dbm_shortestPathsMarked(dbm::entry_t* m, uint32_t n, const dbm::clockBits* pivots);
// Closure of a consistent matrix of at most 64 clocks through the pivots
// (bit k for clock k), given the masks of its finite entries off the
// diagonal (bit j of rows[i] and bit i of columns[j] for a finite (i, j)),
// which it keeps up to date. No emptiness test.
void dbm_closeByMasks(dbm::entry_t* m, uint32_t n, uint64_t pivots, uint64_t* rows, uint64_t* columns);
// One closure pass through pivot k; false (and -1 in (0, 0)) when empty.
bool dbm_shortestPathsThrough(dbm::entry_t* m, uint32_t n, uint32_t k);
// Restores closure after (i, j) alone was tightened. No emptiness test: the
// caller checks the pair (i, j)/(j, i) first.
void dbm_propagateEntry(dbm::entry_t* m, uint32_t n, uint32_t i, uint32_t j);
// dbm_propagateEntry when n >= 3; with n <= 2 the matrix is already closed.
void dbm_closeEntry(dbm::entry_t* m, uint32_t n, uint32_t i, uint32_t j);
bool dbm_isClosed(const dbm::entry_t* m, uint32_t n);

// ---- Tightening and intersection ----------------------------------------

// (i, j) := min((i, j), bound), then closes; false (-1 in (0, 0)) when empty.
bool dbm_restrict(dbm::entry_t* m, uint32_t n, uint32_t i, uint32_t j, dbm::entry_t bound);
// Tightens (i, j) without closing and marks i and j in `touched`; false on
// contradiction (no marker written).
bool dbm_restrictMarked(dbm::entry_t* m, uint32_t n, uint32_t i, uint32_t j, dbm::entry_t bound,
                        dbm::clockBits* touched);
bool dbm_restrictAll(dbm::entry_t* m, uint32_t n, const dbm::difference_t* constraints, uint32_t count);
// As dbm_restrictAll with the clocks of each constraint renamed through table.
bool dbm_restrictAllMapped(dbm::entry_t* m, uint32_t n, const uint32_t* table,
                           const dbm::difference_t* constraints, uint32_t count);
// Intersects with x_k == v; false (-1 in (0, 0) and (k, k)) when empty.
bool dbm_restrictClockValue(dbm::entry_t* m, uint32_t n, uint32_t k, int32_t v);
// dst := dst intersected with src; false when empty.
bool dbm_intersect(dbm::entry_t* dst, const dbm::entry_t* src, uint32_t n);
// dst := relax(a) intersected with relax(b); false when empty.
bool dbm_intersectRelaxed(dbm::entry_t* dst, const dbm::entry_t* a, const dbm::entry_t* b, uint32_t n);

// ---- Time ----------------------------------------------------------------

void dbm_delay(dbm::entry_t* m, uint32_t n);
void dbm_delayWithStopped(dbm::entry_t* m, uint32_t n, const dbm::clockBits* stopped);
// Time predecessors over clocks first .. n-1 (a full pass starts at 1).
void dbm_past(dbm::entry_t* m, uint32_t n, uint32_t first = 1);
void dbm_pastWithStopped(dbm::entry_t* m, uint32_t n, const dbm::clockBits* stopped);

// ---- Clock updates ---------------------------------------------------------

void dbm_assignClock(dbm::entry_t* m, uint32_t n, uint32_t k, int32_t v);          // x_k := v
void dbm_copyClock(dbm::entry_t* m, uint32_t n, uint32_t i, uint32_t j);           // x_i := x_j
void dbm_shiftClock(dbm::entry_t* m, uint32_t n, uint32_t k, int32_t d);           // x_k += d
void dbm_assignClockOffset(dbm::entry_t* m, uint32_t n, uint32_t i, uint32_t j, int32_t d);  // x_i := x_j + d
void dbm_exchangeClocks(dbm::entry_t* m, uint32_t n, uint32_t i, uint32_t j);
void dbm_unconstrainClock(dbm::entry_t* m, uint32_t n, uint32_t k);
void dbm_unboundAbove(dbm::entry_t* m, uint32_t n, uint32_t k);
void dbm_unboundAllAbove(dbm::entry_t* m, uint32_t n);
void dbm_unboundBelow(dbm::entry_t* m, uint32_t n, uint32_t k);
void dbm_unboundAllBelow(dbm::entry_t* m, uint32_t n);

// ---- Relaxation and strictness -------------------------------------------

void dbm_relaxAll(dbm::entry_t* m, uint32_t n);
void dbm_relaxColumn(dbm::entry_t* m, uint32_t n, uint32_t k);
void dbm_relaxRow(dbm::entry_t* m, uint32_t n, uint32_t k);
bool dbm_strictLowerBounds(dbm::entry_t* m, uint32_t n);
bool dbm_strictUpperBounds(dbm::entry_t* m, uint32_t n);

// ---- Construction, tests and comparison ----------------------------------

void dbm_setUnconstrained(dbm::entry_t* m, uint32_t n);
bool dbm_isUnconstrained(const dbm::entry_t* m, uint32_t n);
bool dbm_isUnboundedAllAbove(const dbm::entry_t* m, uint32_t n);
// First (i, j), j >= 1, j != i, whose entry differs from (i, 0), as
// i | (j << 16); 0 when none.
uint32_t dbm_findBoundBelow(const dbm::entry_t* m, uint32_t n);
bool dbm_lowerBoundsZero(const dbm::entry_t* m, uint32_t n);
bool dbm_allUpperUnbounded(const dbm::entry_t* m, uint32_t n);
bool dbm_hasNegativeDiagonal(const dbm::entry_t* m, uint32_t n);
bool dbm_diagonalAtMostZero(const dbm::entry_t* m, uint32_t n);
bool dbm_isValid(const dbm::entry_t* m, uint32_t n);
bool dbm_overlaps(const dbm::entry_t* a, const dbm::entry_t* b, uint32_t n);
bool dbm_includedIn(const dbm::entry_t* a, const dbm::entry_t* b, uint32_t n);
dbm::relation_t dbm_compare(const dbm::entry_t* a, const dbm::entry_t* b, uint32_t n);
bool dbm_containsIntPoint(const int32_t* point, const dbm::entry_t* m, uint32_t n);
// Non-strict bounds may be exceeded by less than 1e-14; a point must stay
// more than 1e-14 inside a strict bound.
bool dbm_containsRealPoint(const double* point, const dbm::entry_t* m, uint32_t n);
// A point of the zone, each coordinate times 2^*shift (point[0], the
// reference clock, is 0): clock after clock, near the middle of the values
// that the clocks before it leave (on the coarsest grid of halved units that
// has a value strictly inside them), or the next whole value above the least
// of them where nothing bounds it above. It so lies inside the zone rather
// than on one of its faces, which makes it a good witness that another zone
// does not hold this one. False when no such point fits in 32-bit
// coordinates at a shift of at most 20.
bool dbm_scaledPoint(const dbm::entry_t* m, uint32_t n, int32_t* point, uint32_t* shift);
// Whether the zone (closed or not) holds the point, coordinates times
// 2^shift with shift at most 20.
bool dbm_containsScaledPoint(const int32_t* point, uint32_t shift, const dbm::entry_t* m,
                             uint32_t n);
// The same for a point whose coordinates of clocks 1 to n - 1 are 16-bit
// values, read from memory of any alignment.
bool dbm_containsScaledPoint16(const int16_t* coordinates, uint32_t shift, const dbm::entry_t* m,
                               uint32_t n);
// dst := entry-wise maximum of dst and src (the closed convex hull).
void dbm_hullInto(dbm::entry_t* dst, const dbm::entry_t* src, uint32_t n);

// ---- Extrapolation ---------------------------------------------------------
//
// Constant arrays hold one plain clock value per clock (index 0 for the
// reference clock); dbm::UNUSED_CLOCK frees a clock entirely.

void dbm_extrapolateMax(dbm::entry_t* m, uint32_t n, const int32_t* max);
void dbm_extrapolateMaxDiagonal(dbm::entry_t* m, uint32_t n, const int32_t* max);
void dbm_extrapolateLowerUpper(dbm::entry_t* m, uint32_t n, const int32_t* lower, const int32_t* upper);
void dbm_extrapolateLowerUpperDiagonal(dbm::entry_t* m, uint32_t n, const int32_t* lower,
                                       const int32_t* upper);
// Closure skipping every pivot k with first[k] and second[k] both
// dbm::UNUSED_CLOCK; no emptiness test.
void dbm_shortestPathsActive(dbm::entry_t* m, uint32_t n, const int32_t* first, const int32_t* second);

// ---- Minimal constraint graph ------------------------------------------------
//
// The bit matrix has n*n bits (dbm::bitWords(n * n) words); bit i*n + j marks
// entry (i, j). Closing the matrix that keeps only the marked entries (others
// infinite, diagonal (0, "<=")) gives back the original.

// Marks the minimal graph of a closed non-empty matrix; returns the number of
// marked entries.
uint32_t dbm_findNeededConstraints(const dbm::entry_t* m, uint32_t n, dbm::clockBits* bitMatrix);
// The work of dbm_findNeededConstraints for n >= 3.
uint32_t dbm_analyseMinimalGraph(const dbm::entry_t* m, uint32_t n, dbm::clockBits* bitMatrix);
// The marks dbm_findNeededConstraints and then dbm_dropImpliedLowerBounds
// leave, what a minimal encoded zone keeps, without working out the marks
// that the second drops.
uint32_t dbm_findReducedConstraints(const dbm::entry_t* m, uint32_t n, dbm::clockBits* bitMatrix);
// Clears the marks (0, i) whose entry is (0, "<=") and returns the count
// reduced accordingly.
uint32_t dbm_dropImpliedLowerBounds(const dbm::entry_t* m, uint32_t n, dbm::clockBits* bitMatrix,
                                    uint32_t count);

// ---- Change of clock sets ----------------------------------------------------

// Builds the index map (new index -> old index, -1 for a new clock) and the
// position table (clock position -> new index) from two clock sets of
// `words` words each; returns the number of clocks in the new set.
uint32_t dbm_mapClocks(const dbm::clockBits* oldClocks, const dbm::clockBits* newClocks, uint32_t words,
                       uint32_t* positions, int32_t* indexMap);
// Builds the matrix over the new clock set; new clocks get only x >= 0.
void dbm_changeClocks(dbm::entry_t* dst, const dbm::entry_t* src, uint32_t newN, uint32_t oldN,
                      const int32_t* indexMap);
// dbm_mapClocks followed by dbm_changeClocks; returns the new dimension.
uint32_t dbm_changeClocksByBits(const dbm::entry_t* src, dbm::entry_t* dst, uint32_t oldN,
                                const dbm::clockBits* oldClocks, const dbm::clockBits* newClocks,
                                uint32_t words, uint32_t* positions);

namespace dbm {

// Groups clocks whose difference is fixed (zero cycles) as the minimal graph
// does: next[v] chains each class in index order (-1 ends it) and reps
// receives the class representatives in index order. Returns the number of
// representatives. Both arrays hold n entries.
uint32_t zeroCycleClasses(const entry_t* m, uint32_t n, int32_t* next, uint32_t* reps);

}  // namespace dbm
