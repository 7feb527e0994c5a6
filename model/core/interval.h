#pragma once

#include <cstdint>

namespace ZEPH
{
    // Closed integer range [lower, upper]; empty when upper < lower. The
    // default range [INT_MAX, INT_MIN] is the neutral element of join.
    struct interval_t
    {
        int32_t lower;
        int32_t upper;

        interval_t() : lower(2147483647), upper(-2147483647 - 1) {}
        interval_t(int32_t v) : lower(v), upper(v) {}
        interval_t(int32_t l, int32_t u) : lower(l), upper(u) {}

        bool operator==(const interval_t& o) const { return lower == o.lower && upper == o.upper; }
        bool operator!=(const interval_t& o) const { return !(*this == o); }

        interval_t join(const interval_t& o) const;
        interval_t intersect(const interval_t& o) const;
        interval_t operator|(const interval_t& o) const { return join(o); }
        interval_t operator&(const interval_t& o) const { return intersect(o); }

        bool contains(int32_t v) const { return lower <= v && v <= upper; }
        bool isEmpty() const { return upper < lower; }

        // Number of values; 64 bits wide, since the full 32-bit range holds
        // 2^32 of them.
        int64_t size() const;

        // Compares the lower bounds only.
        bool startsNotAfter(const interval_t& o) const { return lower <= o.lower; }
    };
}
