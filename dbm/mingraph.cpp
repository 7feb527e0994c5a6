// Minimal constraint graph of a closed matrix, and moving a matrix between
// clock sets.
#include <algorithm>
#include <cstring>

#include "base/words.h"
#include "dbm/dbm.h"
#include "dbm/dbm_internal.h"
#include "dbm/scratch.h"

using dbm::clockBits;
using dbm::entry_t;
using dbm::INF;
using dbm::LE_ZERO;
using dbm::MAX_FINITE;

namespace {

inline entry_t at(const entry_t* m, uint32_t n, uint32_t i, uint32_t j) { return m[size_t(i) * n + j]; }

}  // namespace

uint32_t dbm::zeroCycleClasses(const entry_t* m, uint32_t n, int32_t* next, uint32_t* reps)
{
    // next[v] == -2 marks a clock not placed yet.
    std::fill(next, next + n, -2);
    uint32_t count = 0;
    for (uint32_t i = 0; i < n; ++i) {
        if (next[i] != -2) continue;
        reps[count++] = i;
        next[i] = -1;
        uint32_t tail = i;
        const entry_t* ri = m + size_t(i) * n;
        for (uint32_t v = i + 1; v < n; ++v) {
            if (next[v] != -2) continue;
            const entry_t iv = ri[v];
            const entry_t vi = at(m, n, v, i);
            if (iv > MAX_FINITE || vi > MAX_FINITE) continue;
            if (dbm::boundValue(iv) + dbm::boundValue(vi) == 0) {
                next[tail] = int32_t(v);
                next[v] = -1;
                tail = v;
            }
        }
    }
    return count;
}

namespace {

// The minimal graph of a zone of at most 64 clocks. The zero-cycle classes
// come out as dbm::zeroCycleClasses gives them. An edge between
// representatives is needed unless a third representative k has
// m_ik + m_kj <= m_ij; only a k with both bounds finite can, and masks of the
// finite bounds name those, so a zone with few finite bounds costs little,
// and the search for a k stops at the first: in a closed zone most edges
// have one early.
// Inside a class a cycle through all members fixes every difference.
uint32_t markClassCycles(const int32_t* next, const uint32_t* reps, uint32_t nreps, uint32_t n,
                         clockBits* bitMatrix)
{
    uint32_t count = 0;
    for (uint32_t a = 0; a < nreps; ++a) {
        const uint32_t r = reps[a];
        if (next[r] < 0) continue;
        uint32_t from = r;
        for (int32_t v = next[r]; v >= 0; v = next[v]) {
            dbm::setBit(bitMatrix, from * n + uint32_t(v));
            from = uint32_t(v);
            ++count;
        }
        dbm::setBit(bitMatrix, from * n + r);
        ++count;
    }
    return count;
}

// Bit j set when m_i0 + m_0j > m_ij: entry (i, j) of a row with a finite
// m_i0 is not implied through the reference clock. Four entries at a time
// where the row has four.
uint64_t aboveThroughZero(const entry_t* ri, const entry_t* r0, uint32_t n)
{
    const entry_t i0 = ri[0];
#if defined(__SSE2__)
    if (n >= 4) {
        const __m128i vi0 = _mm_set1_epi32(i0);
        const __m128i one = _mm_set1_epi32(1);
        const auto group = [&](uint32_t j) {
            const __m128i zj = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r0 + j));
            const __m128i ij = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ri + j));
            // addFinite per lane.
            const __m128i sum =
                _mm_sub_epi32(_mm_add_epi32(vi0, zj), _mm_and_si128(_mm_or_si128(vi0, zj), one));
            return uint64_t(uint32_t(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(sum, ij))))) << j;
        };
        const uint32_t last = n - 4;
        uint64_t above = group(last);
        for (uint32_t j = 0; j < last; j += 4) above |= group(j);
        return above;
    }
#endif
    uint64_t above = 0;
    for (uint32_t j = 0; j < n; ++j) above |= uint64_t(dbm::addFinite(i0, r0[j]) > ri[j]) << j;
    return above;
}

// Without the lower bounds x >= 0 (reduced), whose marks are not worked
// out at all.
uint32_t analyseByMasks(const entry_t* m, uint32_t n, clockBits* bitMatrix, bool reduced)
{
    // rows[i]: the clocks j != i with m_ij finite; columns[j]: the clocks
    // i != j with m_ij finite. In a closed zone m_ij <= m_i0 + m_0j, and
    // every m_0j is finite, so the row of a clock with an upper bound is
    // finite throughout; and a clock without one has no finite bound to
    // one that has (m_i0 <= m_ij + m_j0). Only the rows of the clocks
    // without an upper bound are read for their masks: in most zones of
    // many clocks the larger part, each with few finite entries.
    uint64_t rows[64];
    uint64_t columns[64];
    const uint64_t all = n == 64 ? ~uint64_t(0) : (uint64_t(1) << n) - 1;
    uint64_t bounded = 1;
    for (uint32_t i = 1; i < n; ++i) bounded |= uint64_t(m[size_t(i) * n] <= MAX_FINITE) << i;
    const uint64_t unbounded = all & ~bounded;
    for (uint64_t b = bounded; b; b &= b - 1) {
        const uint32_t j = uint32_t(__builtin_ctzll(b));
        rows[j] = all & ~(uint64_t(1) << j);
        columns[j] = bounded & ~(uint64_t(1) << j);
    }
    for (uint64_t u = unbounded; u; u &= u - 1) columns[__builtin_ctzll(u)] = bounded;
    // Clocks bound to no other clock: each is a class of its own with no
    // edge out, which the walks below need not visit.
    uint64_t isolated = 0;
    for (uint64_t u = unbounded; u; u &= u - 1) {
        const uint32_t i = uint32_t(__builtin_ctzll(u));
        const uint64_t row = dbm::detail::finiteMask(m + size_t(i) * n, n) & ~(uint64_t(1) << i);
        rows[i] = row;
        isolated |= uint64_t(row == 0) << i;
        for (uint64_t bits = row; bits; bits &= bits - 1)
            columns[__builtin_ctzll(bits)] |= uint64_t(1) << i;
    }

    // The representatives other than the isolated clocks, in index order.
    int32_t next[64];
    uint32_t reps[64];
    uint32_t nreps = 0;
    uint64_t placed = isolated;
    uint64_t members = 0;
    for (uint64_t left = all & ~isolated; left; left &= left - 1) {
        const uint32_t i = uint32_t(__builtin_ctzll(left));
        const uint64_t bit = uint64_t(1) << i;
        if (placed & bit) continue;
        placed |= bit;
        reps[nreps++] = i;
        next[i] = -1;
        uint32_t tail = i;
        const uint64_t later = i == 63 ? 0 : ~uint64_t(0) << (i + 1);
        for (uint64_t v = rows[i] & columns[i] & later & ~placed; v; v &= v - 1) {
            const uint32_t c = uint32_t(__builtin_ctzll(v));
            if (dbm::boundValue(m[size_t(i) * n + c]) + dbm::boundValue(m[size_t(c) * n + i]) == 0) {
                next[tail] = int32_t(c);
                next[c] = -1;
                tail = c;
                placed |= uint64_t(1) << c;
                members |= uint64_t(1) << c;
            }
        }
    }
    // Every clock but the later members of a class represents itself.
    const uint64_t repMask = ~members;

    uint32_t count = 0;
    for (uint32_t a = 0; a < nreps; ++a) {
        const uint32_t i = reps[a];
        const entry_t* ri = m + size_t(i) * n;
        const uint64_t row = rows[i] & repMask;
        // Through the reference clock most edges of a row with an upper
        // bound are implied: those are told for the whole row at once.
        uint64_t open = row;
        if (n >= 4 && unbounded && i != 0 && (row & 1))
            open &= aboveThroughZero(ri, m, n) | 1;
        else if (i == 0 && reduced)
            open &= ~dbm::detail::aboveMask(ri, n, 0);
        for (uint64_t targets = open; targets; targets &= targets - 1) {
            const uint32_t j = uint32_t(__builtin_ctzll(targets));
            const entry_t ij = ri[j];
            bool redundant = false;
            for (uint64_t via = row & columns[j]; via && !redundant; via &= via - 1) {
                const uint32_t k = uint32_t(__builtin_ctzll(via));
                redundant = dbm::addFinite(ri[k], m[size_t(k) * n + j]) <= ij;
            }
            if (!redundant) {
                dbm::setBit(bitMatrix, i * n + j);
                ++count;
            }
        }
    }

    count += markClassCycles(next, reps, nreps, n, bitMatrix);
    // The cycle of the clocks fixed at a value starts with their lower bound.
    if (reduced && next[0] >= 0 && m[next[0]] > 0) {
        dbm::clearBit(bitMatrix, uint32_t(next[0]));
        --count;
    }
    return count;
}

}  // namespace

uint32_t dbm_analyseMinimalGraph(const entry_t* m, uint32_t n, clockBits* bitMatrix)
{
    const uint32_t words = dbm::bitWords(n * n);
    std::memset(bitMatrix, 0, sizeof(clockBits) * words);
    if (n <= 64) return analyseByMasks(m, n, bitMatrix, false);

    // One block for the three arrays keeps them together in the cache.
    dbm::scratch_t<uint32_t, 3 * 256> scratch(3 * size_t(n));
    int32_t* next = reinterpret_cast<int32_t*>(scratch.get());
    uint32_t* reps = scratch.get() + n;
    entry_t* best = reinterpret_cast<entry_t*>(scratch.get() + 2 * n);
    const uint32_t nreps = dbm::zeroCycleClasses(m, n, next, reps);

    // An edge between representatives is needed unless a path through a
    // third representative is at least as tight. Zero cycles are confined to
    // classes, so two edges can never make each other redundant. For each
    // row, best[j] collects the tightest two-edge path to every column at
    // once, a whole row of the pivot at a time.
    uint32_t count = 0;
    for (uint32_t a = 0; a < nreps; ++a) {
        const uint32_t i = reps[a];
        const entry_t* ri = m + size_t(i) * n;
        std::fill(best, best + n, INF);
        for (uint32_t c = 0; c < nreps; ++c) {
            const uint32_t k = reps[c];
            const entry_t ik = ri[k];
            if (k == i || ik > MAX_FINITE) continue;
            // The path i -> k -> k is no path through a third clock.
            const entry_t keep = best[k];
            dbm::detail::relaxRowThrough(best, m + size_t(k) * n, ik, n);
            best[k] = keep;
        }
        for (uint32_t b = 0; b < nreps; ++b) {
            const uint32_t j = reps[b];
            const entry_t ij = ri[j];
            if (j != i && ij <= MAX_FINITE && best[j] > ij) {
                dbm::setBit(bitMatrix, i * n + j);
                ++count;
            }
        }
    }

    return count + markClassCycles(next, reps, nreps, n, bitMatrix);
}

uint32_t dbm_findNeededConstraints(const entry_t* m, uint32_t n, clockBits* bitMatrix)
{
    if (n < 2) return 0;
    if (n == 2) {
        bitMatrix[0] = 0;
        dbm::setBit(bitMatrix, 1);  // (0, 1)
        if (m[2] <= MAX_FINITE) {
            dbm::setBit(bitMatrix, 2);  // (1, 0)
            return 2;
        }
        return 1;
    }
    return dbm_analyseMinimalGraph(m, n, bitMatrix);
}

uint32_t dbm_findReducedConstraints(const entry_t* m, uint32_t n, clockBits* bitMatrix)
{
    if (n < 2) return 0;
    if (n == 2 || n > 64)
        return dbm_dropImpliedLowerBounds(m, n, bitMatrix, dbm_findNeededConstraints(m, n, bitMatrix));
    std::memset(bitMatrix, 0, sizeof(clockBits) * dbm::bitWords(n * n));
    return analyseByMasks(m, n, bitMatrix, true);
}

uint32_t dbm_dropImpliedLowerBounds(const entry_t* m, uint32_t n, clockBits* bitMatrix,
                                    uint32_t count)
{
    if (n <= 64) {
        // The lower bounds are bits 1 to n - 1 of the first two words; few
        // are marked, none in a graph that was reduced already.
        uint64_t marked = bitMatrix[0] | (n > 32 ? uint64_t(bitMatrix[1]) << 32 : 0);
        marked &= (n == 64 ? ~uint64_t(0) : (uint64_t(1) << n) - 1) & ~uint64_t(1);
        for (; marked; marked &= marked - 1) {
            const uint32_t i = uint32_t(__builtin_ctzll(marked));
            if (m[i] > 0) {
                dbm::clearBit(bitMatrix, i);
                --count;
            }
        }
        return count;
    }
    for (uint32_t i = 1; i < n; ++i) {
        if (m[i] > 0 && dbm::testBit(bitMatrix, i)) {
            dbm::clearBit(bitMatrix, i);
            --count;
        }
    }
    return count;
}

uint32_t dbm_mapClocks(const clockBits* oldClocks, const clockBits* newClocks, uint32_t words,
                       uint32_t* positions, int32_t* indexMap)
{
    uint32_t oldPassed = 0;
    uint32_t newCount = 0;
    for (uint32_t w = 0; w < words; ++w) {
        const uint32_t o = oldClocks[w];
        const uint32_t nw = newClocks[w];
        for (uint32_t b = 0; b < 32; ++b) {
            const bool inOld = (o >> b) & 1;
            if ((nw >> b) & 1) {
                positions[(w << 5) + b] = newCount;
                indexMap[newCount++] = inOld ? int32_t(oldPassed) : -1;
            }
            oldPassed += inOld;
        }
    }
    return newCount;
}

void dbm_changeClocks(entry_t* dst, const entry_t* src, uint32_t newN, uint32_t oldN,
                      const int32_t* indexMap)
{
    dst[0] = LE_ZERO;
    if (newN < 2) return;
    for (uint32_t i = 1; i < newN; ++i) {
        dst[i] = indexMap[i] >= 0 ? src[indexMap[i]] : LE_ZERO;
    }
    for (uint32_t i = 1; i < newN; ++i) {
        entry_t* ri = dst + size_t(i) * newN;
        const int32_t oi = indexMap[i];
        if (oi < 0) {
            std::fill(ri, ri + newN, INF);
        } else {
            const entry_t* so = src + size_t(oi) * oldN;
            ri[0] = so[0];
            for (uint32_t j = 1; j < newN; ++j) {
                const int32_t oj = indexMap[j];
                ri[j] = oj >= 0 ? so[oj] : so[0];
            }
        }
        ri[i] = LE_ZERO;
    }
}

uint32_t dbm_changeClocksByBits(const entry_t* src, entry_t* dst, uint32_t oldN,
                                const clockBits* oldClocks, const clockBits* newClocks,
                                uint32_t words, uint32_t* positions)
{
    // One map entry per clock of the new set, however wide the sets are.
    size_t newClockCount = 0;
    for (uint32_t w = 0; w < words; ++w) newClockCount += base::bitCount(newClocks[w]);
    dbm::scratch_t<int32_t, 256> indexMap(newClockCount);
    const uint32_t newN = dbm_mapClocks(oldClocks, newClocks, words, positions, indexMap.get());
    dbm_changeClocks(dst, src, newN, oldN, indexMap.get());
    return newN;
}
