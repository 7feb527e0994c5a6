// Widening of zones by maximal clock constants, so that the symbolic state
// space stays finite.
#include "dbm/dbm.h"
#include "dbm/dbm_internal.h"

using dbm::entry_t;
using dbm::INF;
using dbm::INF_VALUE;
using dbm::MAX_FINITE;
using dbm::UNUSED_CLOCK;

namespace {

inline int32_t valueAt(const entry_t* m, uint32_t n, uint32_t i, uint32_t j)
{
    return dbm::boundValue(m[size_t(i) * n + j]);
}

// x > c for a constant c, or just x >= 0 when the clock has no positive constant.
inline entry_t widenedLowerBound(int32_t c) { return c < 0 ? dbm::LE_ZERO : -2 * c; }

}  // namespace

void dbm_shortestPathsActive(entry_t* m, uint32_t n, const int32_t* first, const int32_t* second)
{
    for (uint32_t k = 0; k < n; ++k) {
        if (first[k] == UNUSED_CLOCK && second[k] == UNUSED_CLOCK) continue;
        const entry_t* rk = m + size_t(k) * n;
        entry_t* ri = m;
        for (uint32_t i = 0; i < n; ++i, ri += n) {
            const entry_t ik = ri[k];
            if (i != k && ik <= MAX_FINITE) dbm::detail::relaxRowThrough(ri, rk, ik, n);
        }
    }
}

void dbm_extrapolateMax(entry_t* m, uint32_t n, const int32_t* max)
{
    if (n < 2) return;
    bool close = false;
    for (uint32_t i = 1; i < n; ++i) {
        if (dbm::boundValue(m[i]) < -max[i]) {
            m[i] = widenedLowerBound(max[i]);
            close |= max[i] > UNUSED_CLOCK;
        }
    }
    for (uint32_t i = 1; i < n; ++i) {
        entry_t* ri = m + size_t(i) * n;
        const int32_t mi = max[i];
        for (uint32_t j = 0; j < n; ++j) {
            if (j == i) continue;
            const int32_t v = dbm::boundValue(ri[j]);
            if (max[j] == UNUSED_CLOCK) {
                ri[j] = ri[0];
            } else if (v != INF_VALUE && v > mi) {
                ri[j] = INF;
                close |= mi > UNUSED_CLOCK;
            } else if (v < -max[j]) {
                ri[j] = -2 * max[j];
                close = true;
            }
        }
    }
    if (close) dbm_shortestPathsActive(m, n, max, max);
}

void dbm_extrapolateLowerUpper(entry_t* m, uint32_t n, const int32_t* lower, const int32_t* upper)
{
    if (n < 2) return;
    bool close = false;
    for (uint32_t i = 1; i < n; ++i) {
        if (dbm::boundValue(m[i]) < -upper[i]) {
            m[i] = widenedLowerBound(upper[i]);
            close |= upper[i] > UNUSED_CLOCK;
        }
    }
    for (uint32_t i = 1; i < n; ++i) {
        entry_t* ri = m + size_t(i) * n;
        const int32_t li = lower[i];
        for (uint32_t j = 0; j < n; ++j) {
            if (j == i) continue;
            const int32_t v = dbm::boundValue(ri[j]);
            if (upper[j] == UNUSED_CLOCK) {
                ri[j] = ri[0];
            } else if (v != INF_VALUE && v > li) {
                ri[j] = INF;
                close |= li > UNUSED_CLOCK;
            } else if (v < -upper[j]) {
                ri[j] = -2 * upper[j];
                close = true;
            }
        }
    }
    if (close) dbm_shortestPathsActive(m, n, lower, upper);
}

void dbm_extrapolateMaxDiagonal(entry_t* m, uint32_t n, const int32_t* max)
{
    if (n < 2) return;
    bool close = false;
    for (uint32_t i = 1; i < n; ++i) {
        entry_t* ri = m + size_t(i) * n;
        if (dbm::boundValue(m[i]) < -max[i]) {
            // x_i is beyond its constant: every bound involving it except its
            // widened lower bound goes.
            ri[0] = INF;
            m[i] = widenedLowerBound(max[i]);
            for (uint32_t j = 1; j < n; ++j) {
                if (j == i) continue;
                ri[j] = INF;
                entry_t& ji = m[size_t(j) * n + i];
                close |= ji <= MAX_FINITE;
                ji = INF;
            }
        } else {
            const int32_t mi = max[i];
            for (uint32_t j = 0; j < n; ++j) {
                if (j != i && ri[j] <= MAX_FINITE && dbm::boundValue(ri[j]) > mi) {
                    ri[j] = INF;
                    close = true;
                }
            }
        }
    }
    if (close) dbm_shortestPathsActive(m, n, max, max);
}

void dbm_extrapolateLowerUpperDiagonal(entry_t* m, uint32_t n, const int32_t* lower,
                                       const int32_t* upper)
{
    if (n < 2) return;
    bool close = false;
    // Row 0 is read as it was on entry; it changes only after the rows below.
    for (uint32_t i = 1; i < n; ++i) {
        entry_t* ri = m + size_t(i) * n;
        if (dbm::boundValue(m[i]) < -lower[i]) {
            for (uint32_t j = 0; j < n; ++j) {
                if (j != i) ri[j] = INF;
            }
        } else {
            const int32_t li = lower[i];
            for (uint32_t j = 0; j < n; ++j) {
                if (j == i) continue;
                if (dbm::boundValue(ri[j]) > li || valueAt(m, n, 0, j) < -upper[j]) {
                    close |= ri[j] <= MAX_FINITE;
                    ri[j] = INF;
                }
            }
        }
    }
    for (uint32_t j = 1; j < n; ++j) {
        if (dbm::boundValue(m[j]) < -upper[j]) m[j] = widenedLowerBound(upper[j]);
    }
    if (close) dbm_shortestPathsActive(m, n, lower, upper);
}
