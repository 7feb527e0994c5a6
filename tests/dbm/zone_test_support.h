// Helpers for the zone value, encoded form and printer tests: the matrix
// builders of the raw matrix tests and random closed zones of their own kind.
#pragma once

#include <cstdint>
#include <random>

#include "dbm/dbm.h"
#include "raw_support.h"

namespace zonetest {

using rawtest::entry_t;
using rawtest::le;
using rawtest::ls;
using rawtest::Matrix;
using rawtest::unconstrained;
using rawtest::zoneOf;

// A random non-empty closed zone: delays, guards, resets and copies (the
// copies give clocks with fixed differences), with constants up to maxConst.
inline Matrix randomZone(std::mt19937& rng, uint32_t n, int32_t maxConst = 8)
{
    Matrix m = unconstrained(n);
    if (n < 2)
        return m;
    std::uniform_int_distribution<int32_t> cst(0, maxConst);
    const uint32_t steps = 2 * n + 2;
    for (uint32_t s = 0; s < steps; ++s) {
        Matrix keep = m;
        const uint32_t k = 1 + uint32_t(rng() % (n - 1));
        switch (rng() % 5) {
        case 0:
            dbm_delay(m.data(), n);
            break;
        case 1:
        case 2: {
            const uint32_t i = uint32_t(rng() % n);
            uint32_t j = uint32_t(rng() % n);
            if (i == j)
                j = (j + 1) % n;
            int32_t c = cst(rng);
            if (i != 0 && j != 0)
                c -= maxConst / 2;
            if (i == 0)
                c = -c;
            if (!dbm_restrict(m.data(), n, i, j, rng() % 2 ? le(c) : ls(c)))
                m = keep;
            break;
        }
        case 3:
            dbm_assignClock(m.data(), n, k, cst(rng) / 2);
            break;
        default:
            if (n > 2)
                dbm_copyClock(m.data(), n, k, 1 + uint32_t(rng() % (n - 1)));
            break;
        }
    }
    return m;
}

}  // namespace zonetest
