// Random zones for the benchmarks, shaped the way a search shapes them.
#pragma once

#include <random>
#include <vector>

#include "dbm/dbm.h"

namespace bench_support {

using Matrix = std::vector<dbm::entry_t>;

// A random closed zone built the way a search builds them: guards, delays
// and resets over constants up to 20.
inline Matrix randomZone(std::mt19937& rng, uint32_t n)
{
    Matrix m(size_t(n) * n);
    dbm_setUnconstrained(m.data(), n);
    for (uint32_t s = 0; s < 3 * n; ++s) {
        Matrix keep = m;
        const uint32_t i = uint32_t(rng() % n), j = uint32_t(rng() % n);
        switch (rng() % 4) {
        case 0:
            dbm_delay(m.data(), n);
            break;
        case 1:
            if (i != 0)
                dbm_assignClock(m.data(), n, i, int32_t(rng() % 5));
            break;
        default:
            if (i != j) {
                int32_t c = int32_t(rng() % 21);
                if (i == 0)
                    c = -c;
                else if (j != 0)
                    c -= 10;
                if (!dbm_restrict(m.data(), n, i, j, dbm::boundLE(c)))
                    m = keep;
            }
            break;
        }
    }
    return m;
}

}  // namespace bench_support
