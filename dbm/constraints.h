// Encoded clock bounds and the small types every zone operation shares.
//
// A bound (c, "<=") is stored as (c << 1) | 1 and (c, "<") as c << 1, so that
// comparing two encoded bounds as plain integers orders them by tightness:
// the smaller integer is the tighter bound, and (c, "<") is tighter than
// (c, "<="). Infinity is the strict bound of value 0x3fffffff.
#pragma once

#include <cstdint>

namespace dbm {

// One bound of a difference bound matrix.
using entry_t = int32_t;

// Relation of two zones or federations A and B. Bit 0: A contains B;
// bit 1: B contains A. Kept an integer so that callers can combine bits.
using relation_t = int32_t;
constexpr relation_t DIFFERENT = 0;
constexpr relation_t SUPERSET = 1;
constexpr relation_t SUBSET = 2;
constexpr relation_t EQUAL = 3;

// One constraint x_i - x_j bounded by `bound`.
struct difference_t {
    uint32_t i;
    uint32_t j;
    entry_t bound;
};

// One word of a clock bit set; clock i is bit (i % 32) of word i / 32.
using clockBits = uint32_t;

// Maximal constant marking a clock that no longer matters: extrapolation
// frees it and the closure after it does not pivot on it.
constexpr int32_t UNUSED_CLOCK = -0x3fffffff;

constexpr entry_t INF = 0x7ffffffe;   // no bound
constexpr entry_t LE_ZERO = 1;        // (0, "<=")
constexpr entry_t LS_ZERO = 0;        // (0, "<")
constexpr int32_t INF_VALUE = 0x3fffffff;

// Entries above this are infinite; valid matrices only ever hold INF itself.
constexpr entry_t MAX_FINITE = 0x7ffffffd;

constexpr entry_t boundLE(int32_t value) { return entry_t(uint32_t(value) << 1) | 1; }
constexpr entry_t boundLS(int32_t value) { return entry_t(uint32_t(value) << 1); }
constexpr entry_t makeBound(int32_t value, bool strict) { return boundLE(value) ^ entry_t(strict); }

constexpr int32_t boundValue(entry_t e) { return e >> 1; }
constexpr bool isStrict(entry_t e) { return (e & 1) == 0; }
constexpr bool isNonStrict(entry_t e) { return (e & 1) != 0; }
constexpr bool isInfinite(entry_t e) { return e > MAX_FINITE; }
constexpr bool isFinite(entry_t e) { return e <= MAX_FINITE; }

// Sum of two finite bounds: values add, non-strict only when both are.
// Computed in unsigned arithmetic so that a caller's out-of-range values wrap
// instead of being undefined.
constexpr entry_t addFinite(entry_t a, entry_t b)
{
    return entry_t(uint32_t(a) + uint32_t(b) - uint32_t((a | b) & 1));
}

// Sum where either side may be infinite (then the sum is infinite).
constexpr entry_t addBounds(entry_t a, entry_t b)
{
    return (isInfinite(a) || isInfinite(b)) ? INF : addFinite(a, b);
}

// The bound made non-strict; infinity stays infinity.
constexpr entry_t relaxBound(entry_t e) { return isInfinite(e) ? INF : (e | 1); }

// The bound made strict (used on finite bounds).
constexpr entry_t strictBound(entry_t e) { return e & ~entry_t(1); }

// The complement of x_i - x_j bounded by e: x_j - x_i bounded by 1 - e
// (for example the complement of x <= 3 is -x < -3).
constexpr entry_t negateBound(entry_t e) { return 1 - e; }

// True when a bound a on x_i - x_j and b on x_j - x_i leave no valuation.
// Both must be finite.
constexpr bool contradicts(entry_t a, entry_t b) { return 1 - a >= b; }

// Number of words of a bit set over `bits` bits.
constexpr uint32_t bitWords(uint32_t bits) { return (bits + 31) >> 5; }

inline void setBit(clockBits* set, uint32_t i) { set[i >> 5] |= 1u << (i & 31); }
inline void clearBit(clockBits* set, uint32_t i) { set[i >> 5] &= ~(1u << (i & 31)); }
inline bool testBit(const clockBits* set, uint32_t i) { return (set[i >> 5] >> (i & 31)) & 1; }

}  // namespace dbm
