#ifndef KORVEN_VERIFIER_SYSTEM_COPY_OFFSETS_H
#define KORVEN_VERIFIER_SYSTEM_COPY_OFFSETS_H

#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

#include "verifier/system/expression.h"

// What a clock copy adds to the clock it reads: c for x = y + c, every
// value of its range for an offset that is an expression; 0 for a plain
// copy.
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
    // The offsets of a copy of a copy: these, then the next.
    CopyOffsets then(const CopyOffsets& next) const
    {
        const auto sum = [](int64_t a, int64_t b) {
            return int32_t(std::clamp<int64_t>(a + b, INT32_MIN, INT32_MAX));
        };
        return {sum(lowest, next.lowest), sum(highest, next.highest)};
    }
    // How far one copy may move a bound, either way.
    int64_t span() const { return std::max(-int64_t(lowest), int64_t(highest)); }
    bool operator==(const CopyOffsets&) const = default;
};

// What the bounds analysis may make of the constants copies carry: by
// clock, the largest constant a run can need there; and the differences of
// clocks the model and its query compare, each of which copies may move by
// no more than drift along any run. A difference no run needs is left out.
struct CopyLimits
{
    std::vector<int32_t> ceilings;
    // Sorted, each value once.
    std::vector<int32_t> differences;
    int64_t drift = 0;

    int64_t ceiling(uint32_t clock) const;
};

// One assignment to clocks an update makes, on its edge or inside a
// function it calls: one of the target cells takes the value of one of the
// source cells plus an offset of the range (a copy), or, without sources, a
// value that depends on no clock. An update's effects are kept in the order
// it makes them.
struct ClockEffect
{
    VariableSet targets;
    VariableSet sources;
    CopyOffsets offsets;
    // Made whichever way the update goes, into its one target: the
    // target's value before no longer counts.
    bool certain = false;

    bool isCopy() const { return !sources.empty(); }
    bool operator==(const ClockEffect&) const = default;
};

// Where a clock's value after an update comes from: a clock's value before
// it plus an offset of the range.
struct CopyOrigin
{
    int32_t clock = 0;
    CopyOffsets offsets;
    bool operator==(const CopyOrigin&) const = default;
};

// A clock an update may write, by clock index, with every origin its value
// may have after the update: itself unmoved where the update may leave it,
// none where it surely sets a value of no clock.
struct WrittenClock
{
    int32_t clock = 0;
    std::vector<CopyOrigin> origins;
};

#endif
