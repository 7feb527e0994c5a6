/*
 * Folds the input into a running state four bytes at a time, then the tail, then a final mix.
 */
#include "base/hash.h"

#include <bit>
#include <cstring>

namespace base {

namespace {
constexpr uint32_t m = 0x5bd1e995;

inline uint32_t loadLittleEndian(const unsigned char* p)
{
    uint32_t k;
    // Copied bytewise because p may be unaligned.
    std::memcpy(&k, p, 4);
    if constexpr (std::endian::native == std::endian::big)
        k = __builtin_bswap32(k);
    return k;
}
} // namespace

uint32_t hashBytes(const void* data, uint32_t n, uint32_t seed)
{
    const unsigned char* p = static_cast<const unsigned char*>(data);
    uint32_t h = seed ^ n;
    uint32_t left = n;
    for (; left >= 4; left -= 4, p += 4) {
        uint32_t k = loadLittleEndian(p);
        k *= m;
        k ^= k >> 24;
        k *= m;
        h = (h * m) ^ k;
    }
    if (left) {
        // With n = 7, three bytes remain and fill the low 24 bits of t.
        uint32_t t = p[0];
        if (left > 1)
            t |= uint32_t(p[1]) << 8;
        if (left > 2)
            t |= uint32_t(p[2]) << 16;
        h = (h * m) ^ t;
    }
    // Multiplication carries bits only upward; these shifts bring high bits down into the low
    // ones.
    h ^= h >> 13;
    h *= m;
    h ^= h >> 15;
    return h;
}

} // namespace base
