// Loops shared by the raw matrix sources. Not for use outside dbm/*.cpp.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "dbm/constraints.h"

namespace dbm::detail {

// Four entries at a time in plain SSE2/NEON-width vectors, independent of
// the optimisation level the build picks.
using vec4 = int32_t __attribute__((vector_size(16)));
using uvec4 = uint32_t __attribute__((vector_size(16)));

inline vec4 loadVec(const entry_t* p)
{
    vec4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void storeVec(entry_t* p, vec4 v) { std::memcpy(p, &v, sizeof v); }

// ri[j] := min(ri[j], ik + rk[j]) for every j whose rk[j] is finite; ik is
// finite. The rows must be distinct. No branch inside: compare and select
// over whole vectors. A row of at least four entries ends with the group of
// its last four entries, which may overlap the one before, rather than with
// an entry at a time. When it overlaps the one before, it is read before
// anything is written, so their common entries get the same minimum from
// the same values: read after the write instead, they would wait for the
// written vector to reach the cache, which costs more than the group itself
// on every row whose length is not a multiple of four. When it does not, it
// is read in its turn, which is faster there. Inlined always, as the loops
// around it are the closure.
[[gnu::always_inline]] inline void relaxRowThrough(entry_t* __restrict ri, const entry_t* __restrict rk,
                                                   entry_t ik, uint32_t n)
{
    const uint32_t uik = uint32_t(ik);
    if (n >= 4) {
        const uvec4 vik = {uik, uik, uik, uik};
        const vec4 maxFinite = {MAX_FINITE, MAX_FINITE, MAX_FINITE, MAX_FINITE};
        const auto relaxed = [&](uint32_t j, vec4 cur) {
            const vec4 kj = loadVec(rk + j);
            const uvec4 ukj = uvec4(kj);
            const vec4 sum = vec4(vik + ukj - ((vik | ukj) & 1u));  // addFinite per lane
            const vec4 take = (kj <= maxFinite) & (sum < cur);
            return (sum & take) | (cur & ~take);
        };
        const uint32_t last = n - 4;
        if ((n & 3) == 0) {
            for (uint32_t j = 0; j < last; j += 4) storeVec(ri + j, relaxed(j, loadVec(ri + j)));
            storeVec(ri + last, relaxed(last, loadVec(ri + last)));
            return;
        }
        const vec4 tail = loadVec(ri + last);
        for (uint32_t j = 0; j < last; j += 4) storeVec(ri + j, relaxed(j, loadVec(ri + j)));
        storeVec(ri + last, relaxed(last, tail));
        return;
    }
    for (uint32_t j = 0; j < n; ++j) {
        const entry_t kj = rk[j];
        const entry_t sum = addFinite(ik, kj);
        const entry_t cur = ri[j];
        // Masks rather than a conditional, so that no branch is taken per entry.
        const uint32_t finite = 0u - uint32_t(kj <= MAX_FINITE);
        const entry_t candidate = entry_t((uint32_t(sum) & finite) | (uint32_t(cur) & ~finite));
        ri[j] = std::min(candidate, cur);
    }
}

// Bit j set when test(row[j]) holds, for up to 64 entries. With SSE2 (every
// x86-64) a compare and a sign-bit gather give four bits at once, and the
// group of the last four entries, which may overlap the one before, ends a
// row of at least four; vectorTest is the compare over four lanes,
// scalarTest the same for one.
template <typename VectorTest, typename ScalarTest>
inline uint64_t laneMask(const entry_t* row, uint32_t n, VectorTest vectorTest, ScalarTest scalarTest)
{
#if defined(__SSE2__)
    if (n >= 4) {
        const auto group = [&](uint32_t j) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + j));
            return uint64_t(uint32_t(_mm_movemask_ps(_mm_castsi128_ps(vectorTest(v))))) << j;
        };
        const uint32_t last = n - 4;
        uint64_t mask = group(last);
        for (uint32_t j = 0; j < last; j += 4) mask |= group(j);
        return mask;
    }
#else
    (void)vectorTest;
#endif
    uint64_t mask = 0;
    for (uint32_t j = 0; j < n; ++j) mask |= uint64_t(scalarTest(row[j])) << j;
    return mask;
}

// Bit j set when row[j] is finite.
inline uint64_t finiteMask(const entry_t* row, uint32_t n)
{
    const auto one = [](entry_t e) { return e <= MAX_FINITE; };
#if defined(__SSE2__)
    const __m128i inf = _mm_set1_epi32(INF);
    return laneMask(row, n, [inf](__m128i v) { return _mm_cmplt_epi32(v, inf); }, one);
#else
    return laneMask(row, n, nullptr, one);
#endif
}

// Bit j set when row[j] is the value.
inline uint64_t equalMask(const entry_t* row, uint32_t n, entry_t value)
{
    const auto one = [value](entry_t e) { return e == value; };
#if defined(__SSE2__)
    const __m128i w = _mm_set1_epi32(value);
    return laneMask(row, n, [w](__m128i v) { return _mm_cmpeq_epi32(v, w); }, one);
#else
    return laneMask(row, n, nullptr, one);
#endif
}

// Bit j set when row[j] is above the value.
inline uint64_t aboveMask(const entry_t* row, uint32_t n, entry_t value)
{
    const auto one = [value](entry_t e) { return e > value; };
#if defined(__SSE2__)
    const __m128i w = _mm_set1_epi32(value);
    return laneMask(row, n, [w](__m128i v) { return _mm_cmpgt_epi32(v, w); }, one);
#else
    return laneMask(row, n, nullptr, one);
#endif
}

// One Floyd-Warshall pass through pivot k. Returns false as soon as a
// diagonal entry drops below (0, "<=").
inline bool closeThroughPivot(entry_t* m, uint32_t n, uint32_t k)
{
    const entry_t* rk = m + size_t(k) * n;
    entry_t* ri = m;
    for (uint32_t i = 0; i < n; ++i, ri += n) {
        if (i == k) continue;
        const entry_t ik = ri[k];
        if (ik <= MAX_FINITE) relaxRowThrough(ri, rk, ik, n);
        if (ri[i] < LE_ZERO) return false;
    }
    return true;
}

// dbm_shortestPathsActive eight bounds at a time, for n >= 8 where the
// processor allows; false when it did nothing.
bool shortestPathsActiveWide(entry_t* m, uint32_t n, const int32_t* first, const int32_t* second);

// (i, j) := t, which must be below it and not contradict (j, i), and the
// closure of a matrix that was closed before. dbm_propagateEntry with the
// entry not yet written.
void tightenEntry(entry_t* m, uint32_t n, uint32_t i, uint32_t j, entry_t t);

// True when a bound of one closed matrix contradicts the opposite bound of
// the other: then they do not overlap. (The converse needs longer cycles.)
inline bool oppositeBoundsContradict(const entry_t* a, const entry_t* b, uint32_t n)
{
    for (uint32_t i = 1; i < n; ++i) {
        const entry_t* ai = a + size_t(i) * n;
        const entry_t* bi = b + size_t(i) * n;
        for (uint32_t j = 0; j < i; ++j) {
            const entry_t aij = ai[j];
            const entry_t bij = bi[j];
            if (isFinite(aij) && contradicts(aij, b[size_t(j) * n + i])) return true;
            if (isFinite(bij) && contradicts(bij, a[size_t(j) * n + i])) return true;
        }
    }
    return false;
}

}  // namespace dbm::detail
