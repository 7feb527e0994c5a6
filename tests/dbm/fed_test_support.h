// Small builders shared by the federation tests.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "dbm/dbm.h"
#include "dbm/fed.h"

namespace fedtest {

using dbm::difference_t;
using dbm::entry_t;
using dbm::fed_t;
using dbm::zone_t;

inline entry_t le(int32_t v) { return dbm::boundLE(v); }
inline entry_t lt(int32_t v) { return dbm::boundLS(v); }

// The zone of all non-negative valuations of dimension n cut by constraints.
inline zone_t zoneOf(uint32_t n, std::initializer_list<difference_t> cs)
{
    zone_t z(n);
    z.setUnconstrained();
    for (const difference_t& c : cs) z.restrictEntry(c.i, c.j, c.bound);
    return z;
}

// One clock: lo (<= or <) x (<= or <) hi; hi < 0 means no upper bound.
inline zone_t interval(int32_t lo, bool loStrict, int32_t hi, bool hiStrict)
{
    zone_t z(2);
    z.setUnconstrained();
    z.restrictEntry(0, 1, loStrict ? lt(-lo) : le(-lo));
    if (hi >= 0) z.restrictEntry(1, 0, hiStrict ? lt(hi) : le(hi));
    return z;
}

// A federation with exactly these members in this order (no reduction).
inline fed_t fedOf(uint32_t n, std::initializer_list<zone_t> zones)
{
    fed_t f(n);
    std::vector<zone_t> v(zones);
    for (auto it = v.rbegin(); it != v.rend(); ++it) {
        dbm::fed_node_t* node = fed_t::allocateNode(nullptr);
        node->zone = *it;
        f.pushNode(node);
    }
    return f;
}

inline std::vector<zone_t> members(const fed_t& f)
{
    return std::vector<zone_t>(f.begin(), f.end());
}

class NamedClocks : public dbm::ClockAccessor {
public:
    std::string getClockName(uint32_t clock) const override
    {
        static const char* names[] = {"t(0)", "x", "y", "z", "w"};
        return names[clock];
    }
};

}  // namespace fedtest
