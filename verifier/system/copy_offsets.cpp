/*
 * Looks up a clock's ceiling; clocks past the vector's end get neverAbstracted - 1.
 */
#include "verifier/system/copy_offsets.h"

#include "verifier/system/extrapolation_info.h"

int64_t CopyLimits::ceiling(uint32_t clock) const
{
    return clock < ceilings.size() ? ceilings[clock] : int64_t(ExtrapolationInfo::neverAbstracted) - 1;
}
