#ifndef KORVEN_VERIFIER_COMPILER_ARITHMETIC_H
#define KORVEN_VERIFIER_COMPILER_ARITHMETIC_H

#include <cstdint>
#include <limits>

// The integer arithmetic of the byte code, shared by the interpreter and the
// optimiser's constant folding so that folded code computes exactly what the
// unfolded code would. Everything wraps around at 32 bits; the sums and
// products go through unsigned words, where wrapping is defined.
namespace arithmetic {

inline int32_t plus(int32_t x, int32_t y) { return int32_t(uint32_t(x) + uint32_t(y)); }
inline int32_t mult(int32_t x, int32_t y) { return int32_t(uint32_t(x) * uint32_t(y)); }
inline int32_t negate(int32_t x) { return int32_t(0u - uint32_t(x)); }

// The quotient truncated toward zero; the divisor is not 0. The one quotient
// that does not fit, the smallest integer by -1, wraps to itself like a
// product would, where the hardware would trap.
inline int32_t div(int32_t x, int32_t y)
{
    return y == -1 ? negate(x) : x / y;
}

// The remainder with the sign of x; the divisor is not 0. Anything modulo -1
// is 0, the smallest integer included.
inline int32_t mod(int32_t x, int32_t y) { return y == -1 ? 0 : x % y; }

// Shifts by the count modulo 32; the count is not negative. The right shift
// copies the sign bit.
inline int32_t leftShift(int32_t x, int32_t y) { return int32_t(uint32_t(x) << (y & 31)); }
inline int32_t rightShift(int32_t x, int32_t y) { return x >> (y & 31); }

inline int32_t logicalAnd(int32_t x, int32_t y) { return x != 0 && y != 0 ? 1 : 0; }
inline int32_t minimum(int32_t x, int32_t y) { return x < y ? x : y; }
inline int32_t maximum(int32_t x, int32_t y) { return x < y ? y : x; }

// A clock bound in the zone library's encoding: (value << 1) | 1 when the
// bound is not strict.
inline int32_t encodeBound(int32_t value, bool strict)
{
    return int32_t((uint32_t(value) << 1) | (strict ? 0u : 1u));
}

// Doubles this close to 0 count as 0 when they divide.
constexpr double divisionEpsilon = std::numeric_limits<double>::epsilon();

} // namespace arithmetic

#endif
