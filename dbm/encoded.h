// The packed form in which passed lists keep their zones.
//
// An encoded zone is an array of 32-bit words: a header, then either every
// off-diagonal entry of the closed matrix or only the entries of its minimal
// constraint graph, with 16-bit entries whenever the values fit.
//
// Header word:
//   bits 0-15   dimension n
//   bit 16      16-bit entries (else 32-bit)
//   bit 17      minimal-graph entries located by index pairs (else by an
//               n*n bit matrix)
//   bit 18      minimal graph (else every off-diagonal entry, row-major)
//   bits 19-20  index width code w of the pair layout: 2^(w+2) bits per index
//   bit 21      the constraint count is in the second word (count >= 1024)
//   bits 22-31  the constraint count otherwise
// The kind is bits 16-18; kinds 2 and 3 do not exist. The single word 1 is
// the zone of dimension 1, and n | 0x60000 is the zone of all valuations.
//
// A stored kind that does not exist means that a store was corrupted: the
// readers that check the kind throw `Bug`, an internal fault, since no
// answer drawn from such a store could be trusted.
#pragma once

#include <cstdint>

#include "dbm/constraints.h"

namespace dbm {

using encoded_zone_t = uint32_t;

// Memory for the writer: room for `words` words from `allocator`.
using allocate_words_t = uint32_t* (*)(uint32_t words, void* allocator);
using free_words_t = void (*)(uint32_t* block, uint32_t words, void* allocator);

constexpr uint32_t ENCODED_16BIT = 1u << 16;
constexpr uint32_t ENCODED_PAIRS = 1u << 17;
constexpr uint32_t ENCODED_MINIMAL = 1u << 18;
constexpr uint32_t ENCODED_COUNT_WORD = 1u << 21;
// 16-bit stand-in for an infinite entry.
constexpr int32_t ENCODED_INF16 = 32766;

// The minimal graph of a matrix as dbm_findNeededConstraints gives it, or
// without the lower bounds x >= 0 (dbm_findReducedConstraints), which the
// comparisons below ask for only when it may spare a decoding; a caller that
// compares one matrix with many encoded zones keeps it from one comparison
// to the next.
class MatrixGraphSource
{
public:
    virtual const clockBits* graphOf(const entry_t* m, uint32_t n) = 0;

protected:
    ~MatrixGraphSource() = default;
};

}  // namespace dbm

// OR over all finite entries of the entry, negative entries complemented: a
// conservative measure of the magnitude of the matrix's entries.
uint32_t dbm_magnitudeBits(const dbm::entry_t* m, uint32_t n);

// Writes a closed non-empty matrix, with only its minimal graph when
// `minimal` is set and with 16-bit entries when `allow16` is set and the
// entries fit. The memory comes from allocate(offset + size, allocator); the
// encoded zone starts `offset` words into it, the words before it belong to
// the caller. Returns the start of the memory. The release callback is never
// called.
uint32_t* dbm_writeEncoded(const dbm::entry_t* m, uint32_t n, bool minimal, bool allow16,
                           void* allocator, dbm::allocate_words_t allocate, dbm::free_words_t release,
                           uint32_t offset);
// The minimal form from a bit matrix the caller computed with
// dbm_findNeededConstraints (its trivial lower bounds are cleared here) or
// dbm_findReducedConstraints.
uint32_t* dbm_writeEncodedFromGraph(const dbm::entry_t* m, uint32_t n, dbm::clockBits* bitMatrix,
                                    uint32_t count, bool allow16, void* allocator,
                                    dbm::allocate_words_t allocate, dbm::free_words_t release,
                                    uint32_t offset);

uint32_t dbm_encodedDimension(const dbm::encoded_zone_t* z);
uint32_t dbm_encodedSize(const dbm::encoded_zone_t* z);
// 0 for the dimension-1 zone; otherwise 1 full, 2 bit matrix, 3 index pairs,
// plus 3 for 16-bit entries; 7 for a kind that does not exist.
uint32_t dbm_encodedFormat(const dbm::encoded_zone_t* z);

// Rebuilds the closed matrix (n * n entries of caller memory).
void dbm_decodeEncoded(dbm::entry_t* m, const dbm::encoded_zone_t* z);

// True when the matrix and the encoded zone are the same zone.
bool dbm_equalsEncoded(const dbm::entry_t* m, uint32_t n, const dbm::encoded_zone_t* z);
// The same with the matrix's minimal graph computed once by the caller
// (dbm_findNeededConstraints, or dbm_findReducedConstraints); *count is
// reduced by the trivial lower bounds on the first call and stays so on
// later ones.
bool dbm_equalsEncodedBuffered(const dbm::entry_t* m, uint32_t n, dbm::clockBits* bitMatrix,
                               uint32_t* count, const dbm::encoded_zone_t* z);
// The same by decoding minimal forms into the scratch matrix.
bool dbm_equalsEncodedByDecoding(const dbm::entry_t* m, uint32_t n, const dbm::encoded_zone_t* z,
                                 dbm::entry_t* scratch);

// Relation of the matrix to the encoded zone. Without a scratch matrix only
// inclusion is decided (SUBSET or DIFFERENT). When the encoded zone had to be
// decoded, the scratch holds it afterwards.
dbm::relation_t dbm_compareEncoded(const dbm::entry_t* m, uint32_t n, const dbm::encoded_zone_t* z,
                                   dbm::entry_t* scratch);
// The same, with a point of the encoded zone (dbm_scaledPoint, the
// coordinates of clocks 1 to n - 1 as 16-bit values, which are only read
// when needed) that refuses most zones not inside the matrix before the
// encoded zone is decoded.
dbm::relation_t dbm_compareEncodedWithPoint(const dbm::entry_t* m, uint32_t n,
                                            const dbm::encoded_zone_t* z, dbm::entry_t* scratch,
                                            const int16_t* point, uint32_t shift);
// As dbm_compareEncoded, but an inclusion is SUBSET without the equality test.
dbm::relation_t dbm_compareEncodedSubset(const dbm::entry_t* m, uint32_t n,
                                         const dbm::encoded_zone_t* z, dbm::entry_t* scratch);
// Both: no equality test, and the point's refusal before any decoding.
dbm::relation_t dbm_compareEncodedSubsetWithPoint(const dbm::entry_t* m, uint32_t n,
                                                  const dbm::encoded_zone_t* z, dbm::entry_t* scratch,
                                                  const int16_t* point, uint32_t shift);
// As dbm_compareEncodedWithPoint (no point when null; up to equality when
// subsetOnly), where a minimal encoded zone that may lie inside m is first
// tried against m's minimal graph: when every constraint of that graph is
// one the encoded zone stores, or x >= 0, the encoded zone meets all of them
// and so lies inside m, which needs no decoding.
dbm::relation_t dbm_compareEncodedByGraph(const dbm::entry_t* m, uint32_t n, const dbm::encoded_zone_t* z,
                                          dbm::entry_t* scratch, const int16_t* point, uint32_t shift,
                                          bool subsetOnly, dbm::MatrixGraphSource& graph);

// True when every clock of the encoded zone may be 0.
bool dbm_encodedLowerBoundsZero(const dbm::encoded_zone_t* z);

// m := convex union of m and the encoded zone.
void dbm_hullWithEncoded(dbm::entry_t* m, uint32_t n, const dbm::encoded_zone_t* z,
                         dbm::entry_t* scratch);

// The minimal-graph bit matrix of the encoded zone, as
// dbm_findNeededConstraints gives it, and its count. The zone is decoded
// into m unless `decoded` says m already holds it.
uint32_t dbm_encodedNeededConstraints(dbm::clockBits* bitMatrix, const dbm::encoded_zone_t* z,
                                      bool decoded, dbm::entry_t* m);
// Adds back the trivial lower bounds that the minimal graph needs; returns
// the new count.
uint32_t dbm_restoreImpliedLowerBounds(dbm::clockBits* bitMatrix, const dbm::entry_t* m, uint32_t n,
                                       uint32_t count);
// The first `count` set bits of the bit matrix as i | (j << 16), row-major.
void dbm_bitsToPairs(const dbm::clockBits* bitMatrix, uint32_t count, uint32_t* pairs, uint32_t n);
