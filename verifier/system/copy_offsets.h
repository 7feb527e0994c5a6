#ifndef KORVEN_VERIFIER_SYSTEM_COPY_OFFSETS_H
#define KORVEN_VERIFIER_SYSTEM_COPY_OFFSETS_H

#include <algorithm>
#include <cstdint>

#include "verifier/system/expression.h"

// What a clock copy adds to the clock it reads: c for x = y + c, every
// value of its range for an offset that is an expression. The range always
// holds 0, the plain copy.
struct CopyOffsets
{
    int32_t lowest = 0;
    int32_t highest = 0;

    void add(int32_t low, int32_t high)
    {
        lowest = std::min(lowest, low);
        highest = std::max(highest, high);
    }
    void add(const CopyOffsets& other) { add(other.lowest, other.highest); }
    // How far one copy may move a bound, either way.
    int64_t span() const { return std::max(-int64_t(lowest), int64_t(highest)); }
    bool operator==(const CopyOffsets&) const = default;
};

// One copy of an update that adds to the clock it reads: one of the target
// cells takes the clock of one of the source cells plus an offset of the
// range. Where the copy lies inside a called function, every clock the
// update writes is a target and every one it reads a source.
struct OffsetCopy
{
    VariableSet targets;
    VariableSet sources;
    CopyOffsets offsets;
};

#endif
