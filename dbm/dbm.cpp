#include "dbm/dbm.h"

#include <algorithm>
#include <cstring>

#include "base/words.h"
#include "dbm/dbm_internal.h"
#include "dbm/scratch.h"

using dbm::clockBits;
using dbm::difference_t;
using dbm::entry_t;
using dbm::relation_t;
using dbm::INF;
using dbm::LE_ZERO;
using dbm::MAX_FINITE;
using dbm::detail::closeThroughPivot;
using dbm::detail::relaxRowThrough;

namespace {

// Largest matrix the exact overlap test copies onto the stack (64 KiB);
// larger ones are copied to the heap.
constexpr size_t MAX_STACK_ENTRIES = 128 * 128;

inline entry_t& at(entry_t* m, uint32_t n, uint32_t i, uint32_t j) { return m[size_t(i) * n + j]; }
inline entry_t at(const entry_t* m, uint32_t n, uint32_t i, uint32_t j) { return m[size_t(i) * n + j]; }

// Collects several tightenings of a closed matrix and then restores closure
// the cheapest way: nothing, one propagation, or a pass per touched clock.
struct Tightening {
    clockBits* touched;
    uint32_t count = 0;
    uint32_t lastI = 0;
    uint32_t lastJ = 0;

    explicit Tightening(clockBits* bits) : touched(bits) {}

    // Writes b into (i, j) when tighter. False (and -1 in (0, 0)) when the new
    // bound contradicts `reverse`, the bound on x_j - x_i.
    bool apply(entry_t* m, uint32_t n, uint32_t i, uint32_t j, entry_t b, entry_t reverse)
    {
        entry_t& e = at(m, n, i, j);
        if (b >= e) return true;
        e = b;
        if (dbm::isFinite(reverse) && dbm::contradicts(b, reverse)) {
            m[0] = -1;
            return false;
        }
        dbm::setBit(touched, i);
        dbm::setBit(touched, j);
        ++count;
        lastI = i;
        lastJ = j;
        return true;
    }

    bool close(entry_t* m, uint32_t n) const
    {
        if (count == 0) return true;
        if (count == 1) {
            dbm_closeEntry(m, n, lastI, lastJ);
            return true;
        }
        return dbm_shortestPathsMarked(m, n, touched);
    }
};

#if defined(__SSE2__)
// Lanes where a[x..x+3] is above b[x..x+3].
inline __m128i aboveLanes(const entry_t* a, const entry_t* b, size_t x)
{
    return _mm_cmpgt_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + x)),
                           _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + x)));
}

// Any lane set.
inline bool anyLane(__m128i v) { return _mm_movemask_epi8(v) != 0; }
#endif

// True when a[x] <= b[x] for every x in [from, to). Scans in blocks without
// branches inside a block, leaving early between blocks. Four entries a
// step where the range has four; the last group of four may overlap the one
// before, which a test of every entry allows.
inline bool allAtMost(const entry_t* a, const entry_t* b, size_t from, size_t to)
{
    constexpr size_t block = 16;
#if defined(__SSE2__)
    if (to - from >= 4) {
        size_t x = from;
        for (; x + block <= to; x += block) {
            const __m128i bad = _mm_or_si128(_mm_or_si128(aboveLanes(a, b, x), aboveLanes(a, b, x + 4)),
                                             _mm_or_si128(aboveLanes(a, b, x + 8), aboveLanes(a, b, x + 12)));
            if (anyLane(bad)) return false;
        }
        __m128i bad = _mm_setzero_si128();
        for (; x + 4 <= to; x += 4) bad = _mm_or_si128(bad, aboveLanes(a, b, x));
        if (x < to) bad = _mm_or_si128(bad, aboveLanes(a, b, to - 4));
        return !anyLane(bad);
    }
#endif
    size_t x = from;
    for (; x + block <= to; x += block) {
        int bad = 0;
        for (size_t y = 0; y < block; ++y) bad |= a[x + y] > b[x + y];
        if (bad) return false;
    }
    int bad = 0;
    for (; x < to; ++x) bad |= a[x] > b[x];
    return !bad;
}

}  // namespace

// ---- Closure -------------------------------------------------------------

bool dbm_shortestPaths(entry_t* m, uint32_t n)
{
    for (uint32_t k = 0; k < n; ++k) {
        if (!closeThroughPivot(m, n, k)) {
            m[0] = -1;
            return false;
        }
    }
    return true;
}

bool dbm_shortestPathsMarked(entry_t* m, uint32_t n, const clockBits* pivots)
{
    if (n <= 1) return true;
    const uint32_t words = dbm::bitWords(n);
    for (uint32_t w = 0; w < words; ++w) {
        for (uint32_t bits = pivots[w]; bits != 0; bits &= bits - 1) {
            const uint32_t k = (w << 5) + uint32_t(__builtin_ctz(bits));
            if (!closeThroughPivot(m, n, k)) return false;
        }
    }
    return true;
}

// A pivot's row with few finite entries is added entry by entry to the rows
// that reach the pivot; a fuller one whole, four entries at a time, after
// which the finite entries the row gained are read off it.
void dbm_closeByMasks(entry_t* m, uint32_t n, uint64_t pivots, uint64_t* rows, uint64_t* columns)
{
    for (; pivots; pivots &= pivots - 1) {
        const uint32_t k = uint32_t(__builtin_ctzll(pivots));
        const entry_t* rk = m + size_t(k) * n;
        const uint64_t through = rows[k];
        const bool sparse = 2 * base::bitCount(through) < n;
        for (uint64_t from = columns[k]; from; from &= from - 1) {
            const uint32_t i = uint32_t(__builtin_ctzll(from));
            entry_t* ri = m + size_t(i) * n;
            const entry_t ik = ri[k];
            uint64_t gained;
            if (sparse) {
                gained = 0;
                for (uint64_t to = through & ~(uint64_t(1) << i); to; to &= to - 1) {
                    const uint32_t j = uint32_t(__builtin_ctzll(to));
                    const entry_t s = dbm::addFinite(ik, rk[j]);
                    if (s < ri[j]) {
                        gained |= uint64_t(ri[j] > MAX_FINITE) << j;
                        ri[j] = s;
                    }
                }
            } else {
                relaxRowThrough(ri, rk, ik, n);
                gained = dbm::detail::finiteMask(ri, n) & ~rows[i] & ~(uint64_t(1) << i);
            }
            rows[i] |= gained;
            for (; gained; gained &= gained - 1) columns[__builtin_ctzll(gained)] |= uint64_t(1) << i;
        }
    }
}

bool dbm_shortestPathsThrough(entry_t* m, uint32_t n, uint32_t k)
{
    if (!closeThroughPivot(m, n, k)) {
        m[0] = -1;
        return false;
    }
    return true;
}

namespace {

// The closure of a matrix that was closed before (i, j) went down to t:
// row i through row j, then every row r that reaches j through (i, j).
// Each relaxation writes the lowered (r, j), (i, j) included, itself, as
// (j, j) is (0, "<="). Written first, that entry would be read back inside
// a vector and wait for the write to reach the cache.
[[gnu::always_inline]] inline void propagate(entry_t* m, uint32_t n, uint32_t i, uint32_t j, entry_t t)
{
    const entry_t* rj = m + size_t(j) * n;
    relaxRowThrough(m + size_t(i) * n, rj, t, n);
    entry_t* rr = m;
    for (uint32_t r = 0; r < n; ++r, rr += n) {
        const entry_t ri = rr[i];
        if (r == j || ri > MAX_FINITE) continue;
        const entry_t s = dbm::addFinite(ri, t);
        if (s < rr[j]) relaxRowThrough(rr, rj, s, n);
    }
}

}  // namespace

void dbm::detail::tightenEntry(entry_t* m, uint32_t n, uint32_t i, uint32_t j, entry_t t)
{
    // Below three clocks, and for a diagonal entry (which means empty),
    // there is nothing to restore.
    if (n < 3 || i == j) {
        at(m, n, i, j) = t;
        return;
    }
    propagate(m, n, i, j, t);
}

void dbm_propagateEntry(entry_t* m, uint32_t n, uint32_t i, uint32_t j)
{
    if (i == j) return;  // a tightened diagonal entry means empty: nothing to restore
    propagate(m, n, i, j, at(m, n, i, j));
}

void dbm_closeEntry(entry_t* m, uint32_t n, uint32_t i, uint32_t j)
{
    if (n >= 3) dbm_propagateEntry(m, n, i, j);
}

bool dbm_isClosed(const entry_t* m, uint32_t n)
{
    for (uint32_t k = 0; k < n; ++k) {
        const entry_t* rk = m + size_t(k) * n;
        for (uint32_t i = 0; i < n; ++i) {
            const entry_t* ri = m + size_t(i) * n;
            const entry_t ik = ri[k];
            if (ik > MAX_FINITE) continue;
            int bad = 0;
            for (uint32_t j = 0; j < n; ++j) {
                const entry_t kj = rk[j];
                bad |= (kj <= MAX_FINITE) & (dbm::addFinite(ik, kj) < ri[j]);
            }
            if (bad) return false;
        }
    }
    return true;
}

// ---- Tightening and intersection ----------------------------------------

bool dbm_restrict(entry_t* m, uint32_t n, uint32_t i, uint32_t j, entry_t bound)
{
    entry_t& e = at(m, n, i, j);
    if (bound >= e) return true;
    const entry_t reverse = at(m, n, j, i);
    if (dbm::isFinite(reverse) && dbm::contradicts(bound, reverse)) {
        m[0] = -1;
        return false;
    }
    dbm::detail::tightenEntry(m, n, i, j, bound);
    return true;
}

bool dbm_restrictMarked(entry_t* m, uint32_t n, uint32_t i, uint32_t j, entry_t bound,
                        clockBits* touched)
{
    entry_t& e = at(m, n, i, j);
    if (bound >= e) return true;
    const entry_t reverse = at(m, n, j, i);
    if (dbm::isFinite(reverse) && dbm::contradicts(bound, reverse)) return false;
    e = bound;
    dbm::setBit(touched, i);
    dbm::setBit(touched, j);
    return true;
}

bool dbm_restrictAll(entry_t* m, uint32_t n, const difference_t* constraints, uint32_t count)
{
    dbm::bit_scratch_t touched(n);
    Tightening t(touched.get());
    for (uint32_t c = 0; c < count; ++c) {
        const difference_t& d = constraints[c];
        if (!t.apply(m, n, d.i, d.j, d.bound, at(m, n, d.j, d.i))) return false;
    }
    return t.close(m, n);
}

bool dbm_restrictAllMapped(entry_t* m, uint32_t n, const uint32_t* table,
                           const difference_t* constraints, uint32_t count)
{
    dbm::bit_scratch_t touched(n);
    Tightening t(touched.get());
    for (uint32_t c = 0; c < count; ++c) {
        const uint32_t i = table[constraints[c].i];
        const uint32_t j = table[constraints[c].j];
        if (!t.apply(m, n, i, j, constraints[c].bound, at(m, n, j, i))) return false;
    }
    return t.close(m, n);
}

bool dbm_restrictClockValue(entry_t* m, uint32_t n, uint32_t k, int32_t v)
{
    const entry_t upper = dbm::boundLE(v);
    const entry_t lower = dbm::boundLE(-v);
    entry_t& up = at(m, n, k, 0);
    entry_t& low = at(m, n, 0, k);
    bool changed = false;
    if (upper < up) {
        if (dbm::contradicts(upper, low)) {
            m[0] = -1;
            at(m, n, k, k) = -1;
            return false;
        }
        up = upper;
        changed = true;
    }
    if (lower < low) {
        if (dbm::isFinite(up) && dbm::contradicts(lower, up)) {
            m[0] = -1;
            at(m, n, k, k) = -1;
            return false;
        }
        low = lower;
        changed = true;
    }
    if (!changed) return true;
    return dbm_shortestPathsThrough(m, n, 0) && dbm_shortestPathsThrough(m, n, k);
}

bool dbm_intersect(entry_t* dst, const entry_t* src, uint32_t n)
{
    if (n <= 1) return true;
    dbm::bit_scratch_t touched(n);
    Tightening t(touched.get());
    for (uint32_t i = 0; i < n; ++i) {
        const entry_t* srow = src + size_t(i) * n;
        entry_t* drow = dst + size_t(i) * n;
        for (uint32_t j = 0; j < n; ++j) {
            if (srow[j] < drow[j] && !t.apply(dst, n, i, j, srow[j], at(dst, n, j, i))) return false;
        }
    }
    return t.close(dst, n);
}

bool dbm_intersectRelaxed(entry_t* dst, const entry_t* a, const entry_t* b, uint32_t n)
{
    dbm::bit_scratch_t touched(n);
    Tightening t(touched.get());
    for (uint32_t i = 0; i < n; ++i) {
        for (uint32_t j = 0; j < n; ++j) {
            const size_t x = size_t(i) * n + j;
            const entry_t rb = dbm::relaxBound(b[x]);  // read before dst may overwrite it
            dst[x] = dbm::relaxBound(a[x]);
            if (!t.apply(dst, n, i, j, rb, dbm::relaxBound(at(a, n, j, i)))) return false;
        }
    }
    return t.close(dst, n);
}

// ---- Time ----------------------------------------------------------------

void dbm_delay(entry_t* m, uint32_t n)
{
    for (uint32_t i = 1; i < n; ++i) at(m, n, i, 0) = INF;
}

void dbm_delayWithStopped(entry_t* m, uint32_t n, const clockBits* stopped)
{
    for (uint32_t i = 1; i < n; ++i) {
        if (!dbm::testBit(stopped, i)) {
            at(m, n, i, 0) = INF;
        } else {
            // A stopped clock falls behind every running one.
            for (uint32_t j = 1; j < n; ++j) {
                if (j != i && !dbm::testBit(stopped, j)) at(m, n, j, i) = INF;
            }
        }
    }
}

void dbm_past(entry_t* m, uint32_t n, uint32_t first)
{
    for (uint32_t a = first; a < n; ++a) {
        if (m[a] >= LE_ZERO) continue;
        entry_t low = LE_ZERO;
        for (uint32_t i = 1; i < n; ++i) low = std::min(low, at(m, n, i, a));
        m[a] = low;
    }
}

void dbm_pastWithStopped(entry_t* m, uint32_t n, const clockBits* stopped)
{
    for (uint32_t i = 1; i < n; ++i) {
        if (dbm::testBit(stopped, i)) continue;
        if (m[i] < LE_ZERO) {
            entry_t low = LE_ZERO;
            for (uint32_t j = 1; j < n; ++j) {
                if (!dbm::testBit(stopped, j)) low = std::min(low, at(m, n, j, i));
            }
            m[i] = low;
        }
        // Going back, x_i shrinks while a stopped x_k stays: x_k - x_i is then
        // bounded only through x_i's new lower bound. This holds also when x_i
        // could already be 0, where a tighter old bound would wrongly survive.
        const entry_t low = m[i];
        for (uint32_t k = 1; k < n; ++k) {
            if (!dbm::testBit(stopped, k)) continue;
            const entry_t k0 = at(m, n, k, 0);
            at(m, n, k, i) = dbm::isInfinite(k0) ? INF : dbm::addFinite(k0, low);
        }
    }
}

// ---- Clock updates ---------------------------------------------------------

void dbm_assignClock(entry_t* m, uint32_t n, uint32_t k, int32_t v)
{
    entry_t* rk = m + size_t(k) * n;
    const entry_t up = dbm::boundLE(v);
    const entry_t low = dbm::boundLE(-v);
    rk[0] = up;
    m[k] = low;
    for (uint32_t i = 1; i < n; ++i) {
        const entry_t oi = m[i];
        rk[i] = dbm::isInfinite(oi) ? INF : dbm::addFinite(up, oi);
    }
    entry_t* ri = m + n;
    for (uint32_t i = 1; i < n; ++i, ri += n) {
        const entry_t i0 = ri[0];
        ri[k] = dbm::isInfinite(i0) ? INF : dbm::addFinite(i0, low);
    }
}

void dbm_copyClock(entry_t* m, uint32_t n, uint32_t i, uint32_t j)
{
    if (i == j || n == 0) return;
    entry_t* ri = m + size_t(i) * n;
    const entry_t* rj = m + size_t(j) * n;
    for (uint32_t x = 0; x < n; ++x) {
        if (x != i) ri[x] = rj[x];
    }
    for (uint32_t x = 0; x < n; ++x) {
        if (x != i) at(m, n, x, i) = at(m, n, x, j);
    }
}

void dbm_shiftClock(entry_t* m, uint32_t n, uint32_t k, int32_t d)
{
    if (d == 0 || n == 0) return;
    const uint32_t twice = uint32_t(d) << 1;
    entry_t* rk = m + size_t(k) * n;
    for (uint32_t x = 0; x < n; ++x) {
        if (dbm::isFinite(rk[x])) rk[x] = entry_t(uint32_t(rk[x]) + twice);
    }
    for (uint32_t x = 0; x < n; ++x) {
        entry_t& e = at(m, n, x, k);
        if (dbm::isFinite(e)) e = entry_t(uint32_t(e) - twice);
    }
}

void dbm_assignClockOffset(entry_t* m, uint32_t n, uint32_t i, uint32_t j, int32_t d)
{
    if (i == j) {
        dbm_shiftClock(m, n, i, d);
        return;
    }
    if (d == 0) {
        dbm_copyClock(m, n, i, j);
        return;
    }
    const uint32_t twice = uint32_t(d) << 1;
    entry_t* ri = m + size_t(i) * n;
    const entry_t* rj = m + size_t(j) * n;
    for (uint32_t x = 0; x < n; ++x) {
        ri[x] = dbm::isInfinite(rj[x]) ? INF : entry_t(uint32_t(rj[x]) + twice);
    }
    for (uint32_t x = 0; x < n; ++x) {
        const entry_t e = at(m, n, x, j);
        at(m, n, x, i) = dbm::isInfinite(e) ? INF : entry_t(uint32_t(e) - twice);
    }
    ri[i] = LE_ZERO;
}

void dbm_exchangeClocks(entry_t* m, uint32_t n, uint32_t i, uint32_t j)
{
    if (i == j) return;  // swapping a row with itself would overlap the ranges
    for (uint32_t x = 0; x < n; ++x) std::swap(at(m, n, x, i), at(m, n, x, j));
    std::swap_ranges(m + size_t(i) * n, m + size_t(i) * n + n, m + size_t(j) * n);
}

void dbm_unconstrainClock(entry_t* m, uint32_t n, uint32_t k)
{
    for (uint32_t x = 0; x < n; ++x) {
        if (x == k) continue;
        at(m, n, k, x) = INF;
        at(m, n, x, k) = at(m, n, x, 0);
    }
}

void dbm_unboundAbove(entry_t* m, uint32_t n, uint32_t k)
{
    entry_t* rk = m + size_t(k) * n;
    for (uint32_t x = 0; x < n; ++x) {
        if (x != k) rk[x] = INF;
    }
}

void dbm_unboundAllAbove(entry_t* m, uint32_t n)
{
    std::fill(m + n, m + size_t(n) * n, INF);
    for (uint32_t i = 1; i < n; ++i) at(m, n, i, i) = LE_ZERO;
}

void dbm_unboundBelow(entry_t* m, uint32_t n, uint32_t k)
{
    for (uint32_t x = 0; x < n; ++x) {
        if (x != k) at(m, n, x, k) = at(m, n, x, 0);
    }
}

void dbm_unboundAllBelow(entry_t* m, uint32_t n)
{
    entry_t* ri = m;
    for (uint32_t i = 0; i < n; ++i, ri += n) {
        const entry_t up = ri[0];
        for (uint32_t j = 1; j < n; ++j) {
            if (j != i) ri[j] = up;
        }
    }
}

// ---- Relaxation and strictness -------------------------------------------

void dbm_relaxAll(entry_t* m, uint32_t n)
{
    const size_t size = size_t(n) * n;
    for (size_t x = 1; x < size; ++x) {
        const entry_t e = m[x];
        m[x] = e <= MAX_FINITE ? (e | 1) : e;
    }
}

void dbm_relaxColumn(entry_t* m, uint32_t n, uint32_t k)
{
    for (uint32_t i = 0; i < n; ++i) {
        entry_t& e = at(m, n, i, k);
        if (dbm::isInfinite(e) || dbm::isNonStrict(e)) continue;
        const entry_t relaxed = e | 1;
        // The bound stays strict when it comes from a strict bound on another
        // difference rather than from itself.
        bool inherited = false;
        for (uint32_t x = 0; x < n && !inherited; ++x) {
            if (x == i || x == k) continue;
            const entry_t ix = at(m, n, i, x);
            const entry_t xk = at(m, n, x, k);
            inherited = dbm::isFinite(ix) && dbm::isFinite(xk) &&
                        dbm::addFinite(ix, xk | 1) < relaxed;
        }
        if (!inherited) e = relaxed;
    }
}

void dbm_relaxRow(entry_t* m, uint32_t n, uint32_t k)
{
    entry_t* rk = m + size_t(k) * n;
    for (uint32_t i = 0; i < n; ++i) {
        entry_t& e = rk[i];
        if (dbm::isInfinite(e) || dbm::isNonStrict(e)) continue;
        const entry_t relaxed = e | 1;
        bool inherited = false;
        for (uint32_t x = 0; x < n && !inherited; ++x) {
            if (x == i || x == k) continue;
            const entry_t kx = rk[x];
            const entry_t xi = at(m, n, x, i);
            inherited = dbm::isFinite(kx) && dbm::isFinite(xi) &&
                        dbm::addFinite(kx | 1, xi) < relaxed;
        }
        if (!inherited) e = relaxed;
    }
}

bool dbm_strictLowerBounds(entry_t* m, uint32_t n)
{
    if (n <= 1) return true;
    dbm::bit_scratch_t touched(n);
    Tightening t(touched.get());
    for (uint32_t j = 1; j < n; ++j) {
        const entry_t e = m[j];
        if (dbm::isNonStrict(e) && !t.apply(m, n, 0, j, dbm::strictBound(e), at(m, n, j, 0))) {
            return false;
        }
    }
    if (t.count >= 2) dbm::setBit(touched.get(), 0);
    return t.close(m, n);
}

bool dbm_strictUpperBounds(entry_t* m, uint32_t n)
{
    if (n <= 1) return true;
    dbm::bit_scratch_t touched(n);
    Tightening t(touched.get());
    for (uint32_t j = 1; j < n; ++j) {
        const entry_t e = at(m, n, j, 0);
        if (dbm::isNonStrict(e) && !t.apply(m, n, j, 0, dbm::strictBound(e), m[j])) return false;
    }
    if (t.count >= 2) dbm::setBit(touched.get(), 0);
    return t.close(m, n);
}

// ---- Construction, tests and comparison ----------------------------------

void dbm_setUnconstrained(entry_t* m, uint32_t n)
{
    std::fill(m, m + n, LE_ZERO);
    // Four entries a store: the fill of a large matrix is worth it.
    const dbm::detail::vec4 inf = {INF, INF, INF, INF};
    const size_t size = size_t(n) * n;
    size_t x = n;
    for (; x + 4 <= size; x += 4) dbm::detail::storeVec(m + x, inf);
    std::fill(m + x, m + size, INF);
    for (uint32_t i = 1; i < n; ++i) at(m, n, i, i) = LE_ZERO;
}

bool dbm_isUnconstrained(const entry_t* m, uint32_t n)
{
    if (n <= 64) {
        // Row 0 all (0, "<="); every other row infinite but its diagonal.
        const uint64_t all = n == 64 ? ~uint64_t(0) : (uint64_t(1) << n) - 1;
        if (dbm::detail::equalMask(m, n, LE_ZERO) != all) return false;
        for (uint32_t i = 1; i < n; ++i) {
            const entry_t* ri = m + size_t(i) * n;
            if (ri[i] != LE_ZERO || dbm::detail::equalMask(ri, n, INF) != (all & ~(uint64_t(1) << i)))
                return false;
        }
        return true;
    }
    for (uint32_t j = 0; j < n; ++j) {
        if (m[j] != LE_ZERO) return false;
    }
    return dbm_isUnboundedAllAbove(m, n);
}

bool dbm_isUnboundedAllAbove(const entry_t* m, uint32_t n)
{
    if (m[0] != LE_ZERO) return false;
    for (uint32_t i = 1; i < n; ++i) {
        const entry_t* ri = m + size_t(i) * n;
        int bad = ri[i] != LE_ZERO;
        for (uint32_t j = 0; j < n; ++j) bad |= (j != i) & (ri[j] != INF);
        if (bad) return false;
    }
    return true;
}

uint32_t dbm_findBoundBelow(const entry_t* m, uint32_t n)
{
    const entry_t* ri = m;
    for (uint32_t i = 0; i < n; ++i, ri += n) {
        for (uint32_t j = 1; j < n; ++j) {
            if (j != i && ri[j] != ri[0]) return i | (j << 16);
        }
    }
    return 0;
}

bool dbm_lowerBoundsZero(const entry_t* m, uint32_t n)
{
    int bad = 0;
    for (uint32_t i = 1; i < n; ++i) bad |= m[i] <= 0;
    return !bad;
}

bool dbm_allUpperUnbounded(const entry_t* m, uint32_t n)
{
    for (uint32_t i = 1; i < n; ++i) {
        if (at(m, n, i, 0) <= MAX_FINITE) return false;
    }
    return true;
}

bool dbm_hasNegativeDiagonal(const entry_t* m, uint32_t n)
{
    for (uint32_t i = 0; i < n; ++i) {
        if (at(m, n, i, i) <= 0) return true;
    }
    return false;
}

bool dbm_diagonalAtMostZero(const entry_t* m, uint32_t n)
{
    for (uint32_t i = 0; i < n; ++i) {
        if (at(m, n, i, i) > LE_ZERO) return false;
    }
    return true;
}

bool dbm_isValid(const entry_t* m, uint32_t n)
{
    if (!dbm_isClosed(m, n)) return false;
    for (uint32_t i = 0; i < n; ++i) {
        if (at(m, n, i, i) <= 0 || m[i] > LE_ZERO) return false;
    }
    return true;
}

bool dbm_overlaps(const entry_t* a, const entry_t* b, uint32_t n)
{
    // A contradicting pair of opposite bounds settles most disjoint cases in
    // O(n^2). It is not enough on its own: the two zones can also be split by
    // a longer cycle alternating between them (x1 == 0 and x2 <= x3 + 2 in
    // one, x3 == x1 and x2 >= 3 in the other), so an intersection of copies
    // decides what the pairs leave open.
    if (dbm::detail::oppositeBoundsContradict(a, b, n)) return false;
    // Over at most three nodes a longer alternating cycle repeats a node and
    // splits into pairs.
    if (n <= 3) return true;
    const size_t size = size_t(n) * n;
    dbm::scratch_t<entry_t, MAX_STACK_ENTRIES> scratch(size);
    std::memcpy(scratch.get(), a, sizeof(entry_t) * size);
    return dbm_intersect(scratch.get(), b, n);
}

bool dbm_includedIn(const entry_t* a, const entry_t* b, uint32_t n)
{
    if (n <= 1 || a == b) return true;
    return allAtMost(a, b, 1, size_t(n) * n - 1);
}

relation_t dbm_compare(const entry_t* a, const entry_t* b, uint32_t n)
{
    if (n < 2 || a == b) return dbm::EQUAL;
    // Scanning for the first difference and then checking that no later
    // entry goes the other way is the same as collecting both directions over
    // the whole range, which runs in blocks without branches.
    const size_t last = size_t(n) * n - 1;
    constexpr size_t block = 16;
    size_t x = 1;
#if defined(__SSE2__)
    if (last - x >= 4) {
        __m128i less = _mm_setzero_si128(), greater = _mm_setzero_si128();
        for (; x + block <= last; x += block) {
            for (size_t y = x; y < x + block; y += 4) {
                less = _mm_or_si128(less, aboveLanes(b, a, y));
                greater = _mm_or_si128(greater, aboveLanes(a, b, y));
            }
            if (anyLane(less) && anyLane(greater)) return dbm::DIFFERENT;
        }
        for (; x + 4 <= last; x += 4) {
            less = _mm_or_si128(less, aboveLanes(b, a, x));
            greater = _mm_or_si128(greater, aboveLanes(a, b, x));
        }
        if (x < last) {
            less = _mm_or_si128(less, aboveLanes(b, a, last - 4));
            greater = _mm_or_si128(greater, aboveLanes(a, b, last - 4));
        }
        return (anyLane(less) ? 0 : dbm::SUPERSET) | (anyLane(greater) ? 0 : dbm::SUBSET);
    }
#endif
    int less = 0, greater = 0;
    for (; x + block <= last; x += block) {
        for (size_t y = 0; y < block; ++y) {
            less |= a[x + y] < b[x + y];
            greater |= a[x + y] > b[x + y];
        }
        if (less & greater) return dbm::DIFFERENT;
    }
    for (; x < last; ++x) {
        less |= a[x] < b[x];
        greater |= a[x] > b[x];
    }
    return (less ? 0 : dbm::SUPERSET) | (greater ? 0 : dbm::SUBSET);
}

bool dbm_containsIntPoint(const int32_t* point, const entry_t* m, uint32_t n)
{
    const entry_t* ri = m;
    for (uint32_t i = 0; i < n; ++i, ri += n) {
        int bad = 0;
        for (uint32_t j = 0; j < n; ++j) {
            const int64_t needed = 2 * (int64_t(point[i]) - int64_t(point[j])) + 1;
            bad |= int64_t(ri[j]) < needed;
        }
        if (bad) return false;
    }
    return true;
}

bool dbm_containsRealPoint(const double* point, const entry_t* m, uint32_t n)
{
    constexpr double tolerance = 1e-14;
    const entry_t* ri = m;
    for (uint32_t i = 0; i < n; ++i, ri += n) {
        for (uint32_t j = 0; j < n; ++j) {
            const entry_t e = ri[j];
            if (dbm::isInfinite(e)) continue;
            const double limit = point[j] + double(dbm::boundValue(e));
            if (dbm::isNonStrict(e) ? point[i] - limit >= tolerance : limit - point[i] <= tolerance) {
                return false;
            }
        }
    }
    return true;
}

namespace {

// The scale at which points are chosen: halving an interval of whole units
// at most this often stays exact.
constexpr uint32_t pointShift = 20;

// A value strictly between low and high (low < high, both at the scale): the
// middle, on the coarsest grid of halved units that has a value inside, so
// that coordinates keep few fraction bits. When none does, the middle.
int64_t roundMiddle(int64_t low, int64_t high)
{
    const int64_t middle = low + ((high - low) >> 1);
    for (uint32_t bits = pointShift; bits > 0; --bits) {
        const int64_t step = int64_t(1) << bits;
        const int64_t candidate = ((middle + (step >> 1)) >> bits) << bits;
        if (low < candidate && candidate < high)
            return candidate;
    }
    return middle;
}

}  // namespace

bool dbm_scaledPoint(const entry_t* m, uint32_t n, int32_t* point, uint32_t* shift)
{
    dbm::scratch_t<int64_t, 64> p(n);
    p[0] = 0;
    const int64_t unit = int64_t(1) << pointShift;
    // Each clock's values, given those chosen before it, form an interval
    // that is not empty in a closed non-empty zone; the bound that decides an
    // end is strict when any bound meeting it there is.
    for (uint32_t i = 1; i < n; ++i) {
        int64_t low = INT64_MIN;
        int64_t high = INT64_MAX;
        bool lowStrict = false;
        bool highStrict = false;
        const entry_t* row = m + size_t(i) * n;
        const entry_t* column = m + i;
        for (uint32_t j = 0; j < i; ++j, column += n) {
            const entry_t above = row[j];
            if (!dbm::isInfinite(above)) {
                const int64_t v = p[j] + (int64_t(dbm::boundValue(above)) << pointShift);
                if (v < high || (v == high && dbm::isStrict(above))) {
                    highStrict = dbm::isStrict(above) || (v == high && highStrict);
                    high = v;
                }
            }
            const entry_t below = *column;
            if (!dbm::isInfinite(below)) {
                const int64_t v = p[j] - (int64_t(dbm::boundValue(below)) << pointShift);
                if (v > low || (v == low && dbm::isStrict(below))) {
                    lowStrict = dbm::isStrict(below) || (v == low && lowStrict);
                    low = v;
                }
            }
        }
        int64_t v;
        if (low == INT64_MIN && high == INT64_MAX)
            v = 0;
        else if (low == INT64_MIN)
            v = high - unit;
        else if (high == INT64_MAX)
            v = low - (low & (unit - 1)) + unit; // the next whole value above
        else if (low >= high)
            v = low;
        else
            v = roundMiddle(low, high);
        // Strict bounds closer than the scale can tell, and matrices that are
        // not closed, may leave no value inside.
        if (v < low || v > high || (v == low && lowStrict) || (v == high && highStrict))
            return false;
        p[i] = v;
    }
    // The coarsest scale that still holds every coordinate exactly.
    uint32_t drop = pointShift;
    for (uint32_t i = 1; i < n; ++i) {
        if (p[i] != 0)
            drop = std::min(drop, uint32_t(__builtin_ctzll(uint64_t(p[i]))));
    }
    point[0] = 0;
    for (uint32_t i = 1; i < n; ++i) {
        const int64_t v = p[i] >> drop;
        if (v > INT32_MAX || v < INT32_MIN)
            return false;
        point[i] = int32_t(v);
    }
    *shift = pointShift - drop;
    return true;
}

namespace {

// With every coordinate within 2^29 a difference fits 32 bits, and
// c * 2^shift >= d + strict becomes c >= ceil((d + strict) / 2^shift), the
// ceiling an arithmetic shift of the negated sum: no 64-bit product, four
// entries at a time, and the same answer for every entry, infinite ones
// included.
bool containsSmallPoint(const int32_t* point, uint32_t shift, const entry_t* m, uint32_t n)
{
    using dbm::detail::loadVec;
    using dbm::detail::vec4;
    const entry_t* ri = m;
    for (uint32_t i = 0; i < n; ++i, ri += n) {
        const int32_t pi = point[i];
        const vec4 vpi = {pi, pi, pi, pi};
        const vec4 one = {1, 1, 1, 1};
        vec4 bad = {0, 0, 0, 0};
        const auto group = [&](uint32_t j) {
            const vec4 e = loadVec(ri + j);
            const vec4 pj = loadVec(point + j);
            const vec4 need = -((pj - vpi - (~e & one)) >> int(shift));
            bad |= (e >> 1) < need;
        };
        uint32_t j = 0;
        for (; j + 4 <= n; j += 4) group(j);
        if (j < n) group(n - 4);
        if ((bad[0] | bad[1]) | (bad[2] | bad[3])) return false;
    }
    return true;
}

}  // namespace

bool dbm_containsScaledPoint(const int32_t* point, uint32_t shift, const entry_t* m, uint32_t n)
{
    if (n >= 4) {
        int32_t low = 0, high = 0;
        for (uint32_t i = 0; i < n; ++i) {
            low = std::min(low, point[i]);
            high = std::max(high, point[i]);
        }
        constexpr int32_t limit = int32_t(1) << 29;
        if (low >= -limit && high <= limit) return containsSmallPoint(point, shift, m, n);
    }
    if (shift == 0)
        return dbm_containsIntPoint(point, m, n);
    // x_i - x_j <= c needs c * 2^shift - (x_i - x_j) * 2^shift >= 0, x_i - x_j < c
    // needs it >= 1, both sides whole numbers at the scale; an infinite
    // entry's c keeps the difference far above either.
    const entry_t* ri = m;
    for (uint32_t i = 0; i < n; ++i, ri += n) {
        const int64_t pi = point[i];
        int bad = 0;
        for (uint32_t j = 0; j < n; ++j) {
            const entry_t e = ri[j];
            const int64_t room = (int64_t(dbm::boundValue(e)) << shift) - (pi - point[j]);
            bad |= room < int64_t(~e & 1);
        }
        if (bad) return false;
    }
    return true;
}

bool dbm_containsScaledPoint16(const int16_t* coordinates, uint32_t shift, const entry_t* m, uint32_t n)
{
    dbm::scratch_t<int32_t, 64> p(n);
    p[0] = 0;
    for (uint32_t i = 1; i < n; ++i) {
        int16_t v;
        std::memcpy(&v, coordinates + (i - 1), sizeof v);
        p[i] = v;
    }
    // 16-bit coordinates lie far inside the range of the four-lane test.
    return n >= 4 ? containsSmallPoint(p.get(), shift, m, n) : dbm_containsScaledPoint(p.get(), shift, m, n);
}

void dbm_hullInto(entry_t* dst, const entry_t* src, uint32_t n)
{
    if (n <= 1) return;
    const size_t last = size_t(n) * n - 1;
    size_t x = 1;
    for (; x + 4 <= last; x += 4) {
        const dbm::detail::vec4 d = dbm::detail::loadVec(dst + x);
        const dbm::detail::vec4 s = dbm::detail::loadVec(src + x);
        const dbm::detail::vec4 take = s > d;
        dbm::detail::storeVec(dst + x, (s & take) | (d & ~take));
    }
    for (; x < last; ++x) dst[x] = std::max(dst[x], src[x]);
}
