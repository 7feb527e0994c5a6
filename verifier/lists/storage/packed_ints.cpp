#include "verifier/lists/storage/packed_ints.h"

#include "base/words.h"

#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The loops over whole vectors are worth vectorising even where the build's
// optimisation level would not.
#define VECTORISE __attribute__((optimize("tree-vectorize", "vect-cost-model=dynamic")))

namespace storage {

namespace {

template <uint32_t C>
using Width = std::integral_constant<uint32_t, C>;

// Calls f with the width code as a compile-time constant, so that each
// width gets its own loop with constant shifts and masks.
template <typename F>
decltype(auto) withWidth(uint32_t c, F&& f)
{
    switch (c) {
    case 0: return f(Width<0>{});
    case 1: return f(Width<1>{});
    case 2: return f(Width<2>{});
    case 3: return f(Width<3>{});
    case 4: return f(Width<4>{});
    default: return f(Width<5>{});
    }
}

template <uint32_t C>
constexpr uint32_t fieldMask()
{
    return C == 5 ? ~0u : (1u << (1u << C)) - 1;
}

// Field i is get(i), cut to the width.
template <uint32_t C, typename Get>
void packWith(uint32_t* out, uint32_t n, Get get)
{
    constexpr uint32_t w = 1u << C;
    constexpr uint32_t per = 32 >> C;
    constexpr uint32_t mask = fieldMask<C>();
    uint32_t i = 0;
    for (; i + per <= n; i += per) {
        uint32_t word = 0;
#pragma GCC unroll 32
        for (uint32_t k = 0; k < per; ++k)
            word |= (get(i + k) & mask) << (k * w);
        *out++ = word;
    }
    if (i < n) {
        uint32_t word = 0;
        for (uint32_t k = 0; i < n; ++i, ++k)
            word |= (get(i) & mask) << (k * w);
        *out = word;
    }
}

// Calls visit(i, field) for each field in order until it answers false;
// answers whether every call answered true.
template <uint32_t C, typename Visit>
bool visitFields(const uint32_t* fields, uint32_t n, Visit visit)
{
    constexpr uint32_t w = 1u << C;
    constexpr uint32_t per = 32 >> C;
    constexpr uint32_t mask = fieldMask<C>();
    uint32_t i = 0;
    for (; i + per <= n; i += per) {
        const uint32_t word = *fields++;
#pragma GCC unroll 32
        for (uint32_t k = 0; k < per; ++k)
            if (!visit(i + k, (word >> (k * w)) & mask))
                return false;
    }
    if (i < n) {
        const uint32_t word = *fields;
        for (uint32_t k = 0; i < n; ++i, ++k)
            if (!visit(i, (word >> (k * w)) & mask))
                return false;
    }
    return true;
}

uint32_t inlineHandle(uint32_t fieldWord, uint32_t n, uint32_t a, uint32_t form)
{
    return (fieldWord << (9 - a)) | (n << 4) | (a << 2) | form;
}

} // namespace

VECTORISE IntMeasure measureInts(const int32_t* values, uint32_t n)
{
    uint32_t bits = 0;
    uint32_t orAll = 0;
    uint32_t andAll = ~0u;
    for (uint32_t i = 0; i < n; ++i) {
        const int32_t v = values[i];
        bits |= uint32_t(v ^ (v >> 31));
        orAll |= uint32_t(v);
        andAll &= uint32_t(v);
    }
    return {bits, orAll, andAll};
}

uint32_t intHandle(const int32_t* values, uint32_t n, const IntMeasure& m)
{
    if (m.orAll == m.andAll && m.bits == 0 && n < RUN_LIMIT)
        return (m.andAll ? RUN_NEGATIVE : 0) | (n << 2) | FORM_RUN;
    if (n > inlineCapacity(0))
        return 0;
    if (n == 1)
        return m.bits <= 0x1FFFFFF ? (uint32_t(values[0]) << 6) | 14 : 0;
    if (m.bits > 127)
        return 0;
    uint32_t a;
    if (m.bits == 0)
        a = 0;
    else if (n <= inlineCapacity(1) && m.bits < 2)
        a = 1;
    else if (n <= inlineCapacity(2) && m.bits < 8)
        a = 2;
    else if (n <= inlineCapacity(3))
        a = 3;
    else
        return 0;
    return makeInlineInts(values, n, a);
}

uint32_t intWidth(uint32_t bits)
{
    if (bits < 2)
        return 1;
    if (bits < 8)
        return 2;
    if (bits < 128)
        return 3;
    return bits <= 0x7FFF ? 4 : 5;
}

void packInts(uint32_t* fields, const int32_t* values, uint32_t n, uint32_t c)
{
    withWidth(c, [&](auto width) {
        packWith<decltype(width)::value>(fields, n, [values](uint32_t i) { return uint32_t(values[i]); });
    });
}

namespace {

#if defined(__SSE2__)
// Byte fields, the width of most location numbers, read as the bytes they
// are in little-endian words: byte k holds field k, so a step may start at
// any field. Each byte is doubled twice to fill its lane and shifted down
// with its sign. Vectors of 4 to 7 fields take two steps of four, longer
// ones steps of eight, the last of them overlapping the one before
// instead of leaving a scalar tail.
inline __m128i spreadFour(const uint8_t* bytes)
{
    uint32_t word;
    std::memcpy(&word, bytes, sizeof word);
    const __m128i b = _mm_cvtsi32_si128(int32_t(word));
    const __m128i doubled = _mm_unpacklo_epi8(b, b);
    return _mm_srai_epi32(_mm_unpacklo_epi16(doubled, doubled), 24);
}

inline void spreadEight(const uint8_t* bytes, __m128i& low, __m128i& high)
{
    const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes));
    const __m128i doubled = _mm_unpacklo_epi8(b, b);
    low = _mm_srai_epi32(_mm_unpacklo_epi16(doubled, doubled), 24);
    high = _mm_srai_epi32(_mm_unpackhi_epi16(doubled, doubled), 24);
}

// Calls four(k) or eight(k) for steps that cover fields 0 to n - 1, n >= 4.
template <typename Four, typename Eight>
inline void byteSteps(uint32_t n, Four four, Eight eight)
{
    if (n < 8) {
        four(0);
        four(n - 4);
        return;
    }
    uint32_t i = 0;
    for (; i + 8 <= n; i += 8)
        eight(i);
    if (i < n)
        eight(n - 8);
}
#endif

// Field k of a word sign-extended by two shifts: no mask and no branch, so
// that the loop over a word's fields unrolls and vectorises.
template <uint32_t C>
VECTORISE void unpackSigned(int32_t* out, const uint32_t* fields, uint32_t n)
{
    if constexpr (C == 5) {
        std::memcpy(out, fields, size_t(n) * sizeof(int32_t));
    } else {
#if defined(__SSE2__)
        if constexpr (C == 3) {
            if (n >= 4) {
                const uint8_t* bytes = reinterpret_cast<const uint8_t*>(fields);
                const auto four = [&](uint32_t k) {
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), spreadFour(bytes + k));
                };
                const auto eight = [&](uint32_t k) {
                    __m128i low, high;
                    spreadEight(bytes + k, low, high);
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), low);
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k + 4), high);
                };
                byteSteps(n, four, eight);
                return;
            }
        }
#endif
        constexpr uint32_t w = 1u << C;
        constexpr uint32_t per = 32 >> C;
        uint32_t i = 0;
        for (; i + per <= n; i += per) {
            const uint32_t word = *fields++;
#pragma GCC unroll 32
            for (uint32_t k = 0; k < per; ++k)
                out[i + k] = int32_t(word << (32 - w - k * w)) >> (32 - w);
        }
        if (i < n) {
            const uint32_t word = *fields;
            for (uint32_t k = 0; i < n; ++i, ++k)
                out[i] = int32_t(word << (32 - w - k * w)) >> (32 - w);
        }
    }
}

} // namespace

void unpackInts(int32_t* out, const uint32_t* fields, uint32_t n, uint32_t c)
{
    withWidth(c, [&](auto width) { unpackSigned<decltype(width)::value>(out, fields, n); });
}

namespace {

// Each field sign-extended as unpackSigned does and told from its value
// without being written anywhere; the differences of a word's fields are
// gathered and tested once per word. Lookups compare short vectors, for
// which a scratch block and a second pass over it cost more than the
// compare itself.
template <uint32_t C>
VECTORISE bool equalSigned(const int32_t* values, const uint32_t* fields, uint32_t n)
{
    if constexpr (C == 5) {
        return n < 180 ? base::equalWords(reinterpret_cast<const uint32_t*>(values), fields, n)
                       : std::memcmp(values, fields, size_t(n) * sizeof(int32_t)) == 0;
    } else {
#if defined(__SSE2__)
        if constexpr (C == 3) {
            if (n >= 4) {
                const uint8_t* bytes = reinterpret_cast<const uint8_t*>(fields);
                __m128i differ = _mm_setzero_si128();
                const auto at = [values](uint32_t k) {
                    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(values + k));
                };
                const auto four = [&](uint32_t k) {
                    differ = _mm_or_si128(differ, _mm_xor_si128(spreadFour(bytes + k), at(k)));
                };
                const auto eight = [&](uint32_t k) {
                    __m128i low, high;
                    spreadEight(bytes + k, low, high);
                    differ = _mm_or_si128(differ, _mm_xor_si128(low, at(k)));
                    differ = _mm_or_si128(differ, _mm_xor_si128(high, at(k + 4)));
                };
                byteSteps(n, four, eight);
                return _mm_movemask_epi8(_mm_cmpeq_epi32(differ, _mm_setzero_si128())) == 0xFFFF;
            }
        }
#endif
        constexpr uint32_t w = 1u << C;
        constexpr uint32_t per = 32 >> C;
        uint32_t i = 0;
        for (; i + per <= n; i += per) {
            const uint32_t word = *fields++;
            uint32_t differ = 0;
#pragma GCC unroll 32
            for (uint32_t k = 0; k < per; ++k)
                differ |= uint32_t(int32_t(word << (32 - w - k * w)) >> (32 - w)) ^ uint32_t(values[i + k]);
            if (differ)
                return false;
        }
        uint32_t differ = 0;
        if (i < n) {
            const uint32_t word = *fields;
            for (uint32_t k = 0; i < n; ++i, ++k)
                differ |= uint32_t(int32_t(word << (32 - w - k * w)) >> (32 - w)) ^ uint32_t(values[i]);
        }
        return differ == 0;
    }
}

} // namespace

bool equalsInts(const int32_t* values, const uint32_t* fields, uint32_t n, uint32_t c)
{
    return withWidth(c, [&](auto width) { return equalSigned<decltype(width)::value>(values, fields, n); });
}

uint32_t makeInlineInts(const int32_t* values, uint32_t n, uint32_t a)
{
    uint32_t word = 0;
    packInts(&word, values, n, a);
    return inlineHandle(word, n, a, FORM_INLINE);
}

IndexForm chooseIndexForm(const uint32_t* indices, uint32_t n)
{
    uint32_t abs = 0;
    uint32_t delta = 0;
    uint32_t previous = 0;
    for (uint32_t i = 0; i < n; ++i) {
        abs |= indices[i];
        delta |= indices[i] - previous;
        previous = indices[i];
    }
    const bool deltas = delta < abs;
    const uint32_t value = deltas ? delta : abs;
    if (n <= inlineCapacity(0)) {
        if (n == 1 && abs <= SINGLE_INDEX_LIMIT)
            return {(abs << 6) | 14, 0, false};
        if (value <= 255) {
            uint32_t a = 4;
            if (value < 2)
                a = 0;
            else if (n <= inlineCapacity(1) && value < 4)
                a = 1;
            else if (n <= inlineCapacity(2) && value < 16)
                a = 2;
            else if (n <= inlineCapacity(3))
                a = 3;
            if (a < 4)
                return {makeInlineIndices(indices, n, a, deltas), a, deltas};
        }
    }
    if (n == 1)
        return {0, 5, false};
    uint32_t c = 5;
    if (value <= 1)
        c = 0;
    else if (value <= 3)
        c = 1;
    else if (value <= 15)
        c = 2;
    else if (value <= 255)
        c = 3;
    else if (value < 65536)
        c = 4;
    return {0, c, deltas};
}

void packIndices(uint32_t* fields, const uint32_t* indices, uint32_t n, uint32_t c, bool deltas)
{
    withWidth(c, [&](auto width) {
        if (deltas)
            packWith<decltype(width)::value>(fields, n, [indices](uint32_t i) { return indices[i] - (i ? indices[i - 1] : 0); });
        else
            packWith<decltype(width)::value>(fields, n, [indices](uint32_t i) { return indices[i]; });
    });
}

void unpackIndices(uint32_t* out, const uint32_t* fields, uint32_t n, uint32_t c, bool deltas)
{
    withWidth(c, [&](auto width) {
        uint32_t sum = 0;
        visitFields<decltype(width)::value>(fields, n, [out, deltas, &sum](uint32_t i, uint32_t f) {
            sum = deltas ? sum + f : f;
            out[i] = sum;
            return true;
        });
    });
}

bool equalsIndices(const uint32_t* indices, const uint32_t* fields, uint32_t n, uint32_t c, bool deltas)
{
    return withWidth(c, [&](auto width) {
        uint32_t sum = 0;
        return visitFields<decltype(width)::value>(fields, n, [indices, deltas, &sum](uint32_t i, uint32_t f) {
            sum = deltas ? sum + f : f;
            return indices[i] == sum;
        });
    });
}

uint32_t makeInlineIndices(const uint32_t* indices, uint32_t n, uint32_t a, bool deltas)
{
    uint32_t word = 0;
    packIndices(&word, indices, n, a, deltas);
    return inlineHandle(word, n, a, deltas ? FORM_DELTAS : FORM_INLINE);
}

} // namespace storage
