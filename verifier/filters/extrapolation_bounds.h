// Reading the clock constants of an ExtrapolationInfo, for the stages that
// build their tables from it.
#ifndef KORVEN_VERIFIER_FILTERS_EXTRAPOLATION_BOUNDS_H
#define KORVEN_VERIFIER_FILTERS_EXTRAPOLATION_BOUNDS_H

#include <algorithm>
#include <cstdint>
#include <string>

#include "dbm/constraints.h"
#include "verifier/system/exceptions.h"
#include "verifier/system/extrapolation_info.h"

namespace extrapolation {

// What the zone library reads as "nothing compares this clock".
inline constexpr int32_t minusInfinity = dbm::UNUSED_CLOCK;

inline int32_t boundOf(const ExtrapolationInfo::BoundMap& bounds, uint32_t clock)
{
    const auto it = bounds.find(int32_t(clock));
    return it == bounds.end() ? minusInfinity : std::max(it->second, minusInfinity);
}

inline int32_t lowerBound(const ExtrapolationInfo& info, uint32_t clock)
{
    return boundOf(info.getLowerBounds(), clock);
}

inline int32_t upperBound(const ExtrapolationInfo& info, uint32_t clock)
{
    return boundOf(info.getUpperBounds(), clock);
}

inline int32_t largestBound(const ExtrapolationInfo& info, uint32_t clock)
{
    return std::max(lowerBound(info, clock), upperBound(info, clock));
}

// The tables are indexed by clock: a bound on a clock the system does not
// have is a fault of whoever gathered it.
inline void checkClock(uint32_t clock, uint32_t clockCount)
{
    if (clock >= clockCount)
        throw Bug("bound on clock " + std::to_string(clock) + " of a system with "
                  + std::to_string(clockCount) + " clocks");
}

// Every clock of a difference constraint must exist (bounds on single
// clocks are only read for the system's clocks).
inline void checkConstraints(const ExtrapolationInfo& info, uint32_t clockCount)
{
    for (const dbm::difference_t& c : info.getDifferenceConstraints()) {
        checkClock(c.i, clockCount);
        checkClock(c.j, clockCount);
    }
}

} // namespace extrapolation

#endif
