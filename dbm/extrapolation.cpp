// Widening of zones by maximal clock constants, so that the symbolic state
// space stays finite.
#include <algorithm>
#include <climits>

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
    if (n >= 8 && dbm::detail::shortestPathsActiveWide(m, n, first, second)) return;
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

namespace {

// A plain constant times 2 as an encoded-bound threshold, clamped to the
// entry range so that no constant can overflow it.
inline entry_t clampedEntry(int64_t v)
{
    return entry_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// Row 0: lower bounds beyond their clock's constant are widened. True when
// the closure is needed for that.
bool widenLowerBounds(entry_t* m, uint32_t n, const int32_t* upper)
{
    bool close = false;
    for (uint32_t i = 1; i < n; ++i) {
        if (dbm::boundValue(m[i]) < -upper[i]) {
            m[i] = widenedLowerBound(upper[i]);
            close |= upper[i] > UNUSED_CLOCK;
        }
    }
    return close;
}

// Row i >= 1: a column j of an unused clock takes (i, 0); otherwise a finite
// entry above the row's constant (entry > 2 lower[i] + 1) goes to infinity,
// and otherwise one below -upper[j] (entry < -2 upper[j]) becomes
// (-upper[j], "<"). Column 0 comes first, since unused columns copy (i, 0)
// as its own rule leaves it; the others are compared and selected over whole
// vectors, the diagonal masked out. Returns whether some entry took the
// lower rule, and in `raised` whether some took the upper one.
inline bool widenRow(entry_t* ri, uint32_t n, uint32_t i, const int32_t* upper, int32_t rowConstant,
                     bool& raised)
{
    using dbm::detail::uvec4;
    using dbm::detail::vec4;
    const entry_t limit = clampedEntry(2 * int64_t(rowConstant) + 1);
    auto lowOf = [](int32_t u) { return entry_t(0u - (uint32_t(u) << 1)); };  // the unused mark gives INF
    bool anyLow = false, anyUp = false;
    auto scalar = [&](uint32_t j) {
        const entry_t e = ri[j];
        if (upper[j] == UNUSED_CLOCK) {
            ri[j] = ri[0];
        } else if (e <= MAX_FINITE && e > limit) {
            ri[j] = INF;
            anyUp = true;
        } else if (e < lowOf(upper[j])) {
            ri[j] = lowOf(upper[j]);
            anyLow = true;
        }
    };
    scalar(0);
    uint32_t j = 1;
    if (n >= 5) {
        const entry_t i0 = ri[0];
        const vec4 lim = {limit, limit, limit, limit};
        const vec4 maxFinite = {MAX_FINITE, MAX_FINITE, MAX_FINITE, MAX_FINITE};
        const vec4 unusedMark = {UNUSED_CLOCK, UNUSED_CLOCK, UNUSED_CLOCK, UNUSED_CLOCK};
        const vec4 inf = {INF, INF, INF, INF};
        const vec4 first = {i0, i0, i0, i0};
        const vec4 diagonal = {entry_t(i), entry_t(i), entry_t(i), entry_t(i)};
        vec4 index = {1, 2, 3, 4};
        const vec4 four = {4, 4, 4, 4};
        vec4 lowered = {0, 0, 0, 0}, up = {0, 0, 0, 0};
        for (; j + 4 <= n; j += 4, index += four) {
            const vec4 e = dbm::detail::loadVec(ri + j);
            const vec4 u = dbm::detail::loadVec(upper + j);
            const vec4 keep = (u == unusedMark) | (index == diagonal);
            const vec4 low = vec4(uvec4{0, 0, 0, 0} - (uvec4(u) << 1));
            const vec4 takeUp = (e <= maxFinite) & (e > lim) & ~keep;
            const vec4 takeLow = (e < low) & ~takeUp & ~keep;
            const vec4 unused = (u == unusedMark) & (index != diagonal);
            vec4 r = (low & takeLow) | (e & ~takeLow);
            r = (inf & takeUp) | (r & ~takeUp);
            r = (first & unused) | (r & ~unused);
            dbm::detail::storeVec(ri + j, r);
            lowered |= takeLow;
            up |= takeUp;
        }
        anyLow |= (lowered[0] | lowered[1] | lowered[2] | lowered[3]) != 0;
        anyUp |= (up[0] | up[1] | up[2] | up[3]) != 0;
    }
    for (; j < n; ++j) {
        if (j != i) scalar(j);
    }
    raised = anyUp;
    return anyLow;
}

// Rows 1 .. n-1 of the extrapolation by `lower` (rows) and `upper` (columns);
// true when the closure is needed.
bool widenRows(entry_t* m, uint32_t n, const int32_t* lower, const int32_t* upper)
{
    bool close = false;
    if (n < 5) {
        // Too short for vectors: the rules one entry at a time.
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
        return close;
    }
    for (uint32_t i = 1; i < n; ++i) {
        bool raised;
        close |= widenRow(m + size_t(i) * n, n, i, upper, lower[i], raised);
        close |= raised && lower[i] > UNUSED_CLOCK;
    }
    return close;
}

}  // namespace

void dbm_extrapolateMax(entry_t* m, uint32_t n, const int32_t* max)
{
    if (n < 2) return;
    bool close = widenLowerBounds(m, n, max);
    close |= widenRows(m, n, max, max);
    if (close) dbm_shortestPathsActive(m, n, max, max);
}

void dbm_extrapolateLowerUpper(entry_t* m, uint32_t n, const int32_t* lower, const int32_t* upper)
{
    if (n < 2) return;
    bool close = widenLowerBounds(m, n, upper);
    close |= widenRows(m, n, lower, upper);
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
