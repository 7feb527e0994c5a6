// Loops shared by the raw matrix sources. Not for use outside dbm/*.cpp.
#pragma once

#include <alloca.h>

#include <cstdint>
#include <cstring>

#include "dbm/constraints.h"

// A zeroed word array on the caller's stack frame. Never use it in a loop.
#define DBM_STACK_WORDS(name, count)                                                   \
    uint32_t* name = static_cast<uint32_t*>(alloca(sizeof(uint32_t) * ((count) + 1))); \
    std::memset(name, 0, sizeof(uint32_t) * (count))

namespace dbm::detail {

// ri[j] := min(ri[j], ik + rk[j]) for every j whose rk[j] is finite; ik is
// finite. The rows must be distinct. Written without branches so that the
// compiler turns it into compare-and-select over whole vectors.
inline void relaxRowThrough(entry_t* __restrict ri, const entry_t* __restrict rk, entry_t ik,
                            uint32_t n)
{
    const uint32_t uik = uint32_t(ik);
    const uint32_t ikLowBit = uint32_t(ik) & 1;
    for (uint32_t j = 0; j < n; ++j) {
        const entry_t kj = rk[j];
        // Adding the low bits and taking their OR away leaves their AND: the
        // sum is non-strict only when both sides are.
        const entry_t sum = entry_t(uik + uint32_t(kj) - ((ikLowBit | uint32_t(kj)) & 1));
        const entry_t cur = ri[j];
        ri[j] = (kj <= MAX_FINITE && sum < cur) ? sum : cur;
    }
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

}  // namespace dbm::detail
