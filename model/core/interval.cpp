/*
 * Combines closed integer ranges by comparing their bounds, and counts the values they hold.
 */
#include "model/core/interval.h"

#include <algorithm>

namespace ZEPH
{
    interval_t interval_t::join(const interval_t& o) const
    {
        return interval_t(std::min(lower, o.lower), std::max(upper, o.upper));
    }

    interval_t interval_t::intersect(const interval_t& o) const
    {
        // Disjoint inputs give crossed bounds, which read as empty: [1, 3] and [5, 9] yield [5,
        // 3].
        return interval_t(std::max(lower, o.lower), std::min(upper, o.upper));
    }

    int64_t interval_t::size() const
    {
        if (isEmpty())
            return 0;
        return static_cast<int64_t>(upper) - static_cast<int64_t>(lower) + 1;
    }
}
