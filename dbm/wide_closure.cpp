// The closure over the pivots in use, eight bounds at a time where the
// processor has AVX2. The rows of the widest zones are most of a large
// search's time, and the build targets every x86-64, so the wide form is
// chosen when the program runs.
#include <cstring>

#include "dbm/dbm_internal.h"

using dbm::entry_t;
using dbm::MAX_FINITE;
using dbm::UNUSED_CLOCK;

#if defined(__x86_64__) && defined(__GNUC__)
namespace {

using vec8 = int32_t __attribute__((vector_size(32)));
using uvec8 = uint32_t __attribute__((vector_size(32)));

[[gnu::target("avx2"), gnu::always_inline]] inline vec8 load8(const entry_t* p)
{
    vec8 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

[[gnu::target("avx2"), gnu::always_inline]] inline void store8(entry_t* p, vec8 v) { std::memcpy(p, &v, sizeof v); }

// min(cur, ik + rk[j..j+7]) where rk's entry is finite: relaxRowThrough's
// lanes, eight of them.
[[gnu::target("avx2"), gnu::always_inline]] inline vec8 relaxed8(const entry_t* rk, uint32_t j, uvec8 vik,
                                                                   vec8 cur)
{
    const vec8 maxFinite = {MAX_FINITE, MAX_FINITE, MAX_FINITE, MAX_FINITE,
                            MAX_FINITE, MAX_FINITE, MAX_FINITE, MAX_FINITE};
    const vec8 kj = load8(rk + j);
    const uvec8 ukj = uvec8(kj);
    const vec8 sum = vec8(vik + ukj - ((vik | ukj) & 1u));
    const vec8 take = (kj <= maxFinite) & (sum < cur);
    return (sum & take) | (cur & ~take);
}

// As in relaxRowThrough, the last group of eight is read before the row is
// written when it overlaps the one before.
[[gnu::target("avx2")]] void closeActiveByEights(entry_t* m, uint32_t n, const int32_t* first,
                                                 const int32_t* second)
{
    const uint32_t last = n - 8;
    for (uint32_t k = 0; k < n; ++k) {
        if (first[k] == UNUSED_CLOCK && second[k] == UNUSED_CLOCK) continue;
        const entry_t* rk = m + size_t(k) * n;
        entry_t* ri = m;
        for (uint32_t i = 0; i < n; ++i, ri += n) {
            const entry_t ik = ri[k];
            if (i == k || ik > MAX_FINITE) continue;
            const uint32_t u = uint32_t(ik);
            const uvec8 vik = {u, u, u, u, u, u, u, u};
            const vec8 tail = load8(ri + last);
            for (uint32_t j = 0; j < last; j += 8) store8(ri + j, relaxed8(rk, j, vik, load8(ri + j)));
            store8(ri + last, relaxed8(rk, last, vik, (n & 7) == 0 ? load8(ri + last) : tail));
        }
    }
}

}  // namespace

bool dbm::detail::shortestPathsActiveWide(entry_t* m, uint32_t n, const int32_t* first, const int32_t* second)
{
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (!avx2 || n < 8) return false;
    closeActiveByEights(m, n, first, second);
    return true;
}
#else
bool dbm::detail::shortestPathsActiveWide(entry_t*, uint32_t, const int32_t*, const int32_t*) { return false; }
#endif
