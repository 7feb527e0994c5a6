// Helpers for the raw matrix tests: building zones, a reference closure and
// random closed zones.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

#include "dbm/dbm.h"

namespace rawtest {

using dbm::entry_t;
using Matrix = std::vector<entry_t>;

constexpr entry_t INF = dbm::INF;
inline entry_t le(int32_t v) { return dbm::boundLE(v); }
inline entry_t ls(int32_t v) { return dbm::boundLS(v); }

inline Matrix unconstrained(uint32_t n)
{
    Matrix m(size_t(n) * n);
    dbm_setUnconstrained(m.data(), n);
    return m;
}

// The zone where every clock is 0.
inline Matrix origin(uint32_t n) { return Matrix(size_t(n) * n, dbm::LE_ZERO); }

// Unconstrained zone tightened by the given constraints and closed; the
// caller expects it non-empty.
inline Matrix zoneOf(uint32_t n, std::initializer_list<dbm::difference_t> cs)
{
    Matrix m = unconstrained(n);
    for (const auto& c : cs) {
        entry_t& e = m[c.i * n + c.j];
        if (c.bound < e) e = c.bound;
    }
    dbm_shortestPaths(m.data(), n);
    return m;
}

// Textbook Floyd-Warshall used as the reference closure: false when a
// diagonal entry ends below (0, "<=").
inline bool referenceClose(Matrix& m, uint32_t n)
{
    for (uint32_t k = 0; k < n; ++k)
        for (uint32_t i = 0; i < n; ++i)
            for (uint32_t j = 0; j < n; ++j) {
                const entry_t s = dbm::addBounds(m[i * n + k], m[k * n + j]);
                if (s < m[i * n + j]) m[i * n + j] = s;
            }
    for (uint32_t i = 0; i < n; ++i)
        if (m[i * n + i] < dbm::LE_ZERO) return false;
    return true;
}

inline std::string show(const Matrix& m, uint32_t n)
{
    std::string s;
    for (uint32_t i = 0; i < n; ++i) {
        for (uint32_t j = 0; j < n; ++j) {
            const entry_t e = m[i * n + j];
            if (dbm::isInfinite(e)) {
                s += " <INF";
            } else {
                s += std::string(" ") + (dbm::isStrict(e) ? "<" : "<=") + std::to_string(dbm::boundValue(e));
            }
        }
        s += "\n";
    }
    return s;
}

// A random non-empty closed zone over n clocks with constants in 0..maxConst,
// made by the operations a search performs: delays, guards, resets and
// copies (the copies give zero cycles).
inline Matrix randomZone(std::mt19937& rng, uint32_t n, int32_t maxConst = 6, int steps = 0)
{
    Matrix m = rng() % 4 == 0 ? unconstrained(n) : origin(n);
    if (n < 2) return m;
    if (steps == 0) steps = int(2 * n + 2);
    std::uniform_int_distribution<int32_t> cst(0, maxConst);
    auto clock = [&] { return uint32_t(rng() % n); };
    for (int s = 0; s < steps; ++s) {
        Matrix keep = m;
        switch (rng() % 6) {
        case 0:
            dbm_delay(m.data(), n);
            break;
        case 1:
        case 2: {
            const uint32_t i = clock();
            uint32_t j = clock();
            if (i == j) j = (j + 1) % n;
            int32_t c = cst(rng);
            if (j != 0 && i != 0) c -= maxConst / 2;
            if (i == 0) c = -c;
            const entry_t b = rng() % 2 ? le(c) : ls(c);
            if (!dbm_restrict(m.data(), n, i, j, b)) m = keep;
            break;
        }
        case 3:
            dbm_assignClock(m.data(), n, 1 + uint32_t(rng() % (n - 1)), cst(rng) / 2);
            break;
        case 4:
            if (n > 2) {
                const uint32_t i = 1 + uint32_t(rng() % (n - 1));
                const uint32_t j = 1 + uint32_t(rng() % (n - 1));
                dbm_copyClock(m.data(), n, i, j);
            }
            break;
        default:
            dbm_delay(m.data(), n);
            {
                const uint32_t k = 1 + uint32_t(rng() % (n - 1));
                if (!dbm_restrict(m.data(), n, k, 0, le(cst(rng) + 1))) m = keep;
            }
            break;
        }
    }
    return m;
}

}  // namespace rawtest
