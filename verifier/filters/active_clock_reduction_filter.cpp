/*
 * Works out at start which clocks each location still needs, and on each put frees the others in
 * the successor's zone. startWith walks the system, and visitLocation appends one sorted run per
 * location to a shared array. put unites the runs of the current locations into flags and
 * unconstrains each clock left unflagged. start must come before put, which indexes the ranges and
 * flags built there.
 */
#include "verifier/filters/active_clock_reduction_filter.h"

#include <algorithm>
#include <cstring>
#include <iostream>

#include "verifier/filters/extrapolation_bounds.h"
#include "verifier/system/exceptions.h"
#include "verifier/system/location.h"
#include "verifier/system/symbolic_state.h"

ActiveClockReductionFilter::ActiveClockReductionFilter(System* system)
    : system(system), clockCount(system ? uint32_t(system->getClockCount()) : 0)
{
}

System& ActiveClockReductionFilter::startedSystem() const
{
    if (!system)
        throw Bug("active clock reduction started without a system");
    return *system;
}

void ActiveClockReductionFilter::start()
{
    startWith(QueryBounds(startedSystem(), globalInfo));
}

void ActiveClockReductionFilter::startWith(const QueryBounds& bounds)
{
    System& s = startedSystem();
    // The system may have gained clocks since the stage was made.
    clockCount = uint32_t(s.getClockCount());
    clocks.clear();
    // A location that the walk does not visit keeps the range {0, 0}, which reads as no active
    // clocks.
    ranges.assign(std::size_t(locationCount(s.getLocationTable())), {0, 0});
    flags.assign(clockCount, 0);
    bounds.walk(s, *this, walking);
}

void ActiveClockReductionFilter::visitLocation(Location& location)
{
    const ExtrapolationInfo info = walking->at(location);
    const uint32_t begin = uint32_t(clocks.size());
    // Clock 0 is the reference clock and has no bound of its own to test; collectActiveClocks
    // flags it regardless.
    for (uint32_t c = 1; c < clockCount; ++c)
        if (extrapolation::largestBound(info, c) > extrapolation::minusInfinity)
            clocks.push_back(c);
    for (const dbm::difference_t& constraint : info.getDifferenceConstraints()) {
        // Both clocks are checked before they are stored, because collectActiveClocks later uses
        // them as indexes into the flags without a test.
        extrapolation::checkClock(constraint.i, clockCount);
        extrapolation::checkClock(constraint.j, clockCount);
        clocks.push_back(constraint.i);
        clocks.push_back(constraint.j);
    }
    // A set: ascending, each clock once.
    const auto first = clocks.begin() + begin;
    std::sort(first, clocks.end());
    // Sorting from begin leaves the runs of earlier locations untouched. A run collected as 3, 1,
    // 3 becomes 1, 3.
    clocks.erase(std::unique(first, clocks.end()), clocks.end());
    ranges[std::size_t(location.getNumber())] = {begin, uint32_t(clocks.size())};
}

std::span<const uint32_t> ActiveClockReductionFilter::getActiveClocks(int32_t location) const
{
    if (location < 0 || std::size_t(location) >= ranges.size())
        return {};
    const auto [begin, end] = ranges[std::size_t(location)];
    // The span points into the shared array, so the next start invalidates it.
    return {clocks.data() + begin, end - begin};
}

// A clock is active when at least one process needs it. With six clocks and runs {1, 3} and {3,
// 4}, clocks 2 and 5 stay unflagged unless one is "#tau". The output must have room for clockCount
// bytes.
void ActiveClockReductionFilter::collectActiveClocks(const SymbolicState* state,
                                                     uint8_t* out) const
{
    std::memset(out, 0, clockCount);
    out[0] = 1;
    const int32_t tau = system->getTauClock();
    if (tau >= 0 && uint32_t(tau) < clockCount)
        out[tau] = 1;
    const int32_t processes = system->getProcessCount();
    const uint32_t* all = clocks.data();
    for (int32_t p = 0; p < processes; ++p) {
        const auto [begin, end] = ranges[std::size_t(state->getLocation(p)->getNumber())];
        for (uint32_t k = begin; k < end; ++k)
            out[all[k]] = 1;
    }
}

bool ActiveClockReductionFilter::put(Successor* successor)
{
    SymbolicState* state = successor->state.get();
    dbm::fed_t& zone = state->getZone();
    // The flags were sized at start, so a zone of another dimension would not match them clock by
    // clock.
    if (zone.dimension() != clockCount)
        throw Bug("zone and system differ in their clocks");
    collectActiveClocks(state, flags.data());
    for (uint32_t c = 1; c < clockCount; ++c)
        if (!flags[c])
            zone.unconstrainClock(c);
    return next->put(successor);
}

void ActiveClockReductionFilter::printActiveClocks() const
{
    const LocationTable& table = system->getLocationTable();
    const int32_t count = locationCount(table);
    for (int32_t n = 0; n < count; ++n) {
        std::cerr << locationAt(table, n).getName() << ':';
        for (uint32_t c : getActiveClocks(n))
            std::cerr << '\t' << system->getVariable(system->getClockList()[c])->getName();
        std::cerr << '\n';
    }
    std::cerr.flush();
}
