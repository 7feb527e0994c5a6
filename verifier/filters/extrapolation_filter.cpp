#include "verifier/filters/extrapolation_filter.h"

#include <algorithm>
#include <cstring>

#include "base/exceptions.h"
#include "dbm/dbm.h"
#include "dbm/zone.h"
#include "verifier/checker/common/filter_configuration.h"
#include "verifier/filters/extrapolation_bounds.h"
#include "verifier/system/exceptions.h"
#include "verifier/system/location.h"
#include "verifier/system/symbolic_state.h"

namespace {

using extrapolation::minusInfinity;

// Under drift a zone that has a member unbounded above also gets the region
// beyond every bound of the array (and beyond the members' lower bounds):
// clocks that drift apart may reach any valuation there.
void driftStep(bool drift, dbm::fed_t& zone, const int32_t* bounds)
{
    if (!drift || !zone.hasUnboundedMember())
        return;
    const dbm::zone_t beyond = zone.lowerBoundsZone(bounds);
    zone.uniteWithZone(beyond);
}

// The zone library's extrapolations write every member, so a block that
// another zone shares (an edge that neither cuts nor resets leaves the
// successor sharing its source's zone) would be copied even where nothing
// changes. When every member is shared the stage first tries each on its own
// matrix; true when none would change, and the zone is then left alone. A
// private member is changed in place, so the trial is not worth it then.
// widen(trial, original) widens the copy, or answers false when it cannot
// tell without changing the member.
template <typename Widen>
bool sharedAndUnchanged(const dbm::fed_t& zone, dbm::entry_t* trial, Widen widen)
{
    const uint32_t n = zone.dimension();
    for (const dbm::zone_t& member : zone) {
        if (member.isEmpty())
            return false;
        const dbm::zone_rep_t* block = member.representation();
        if (block->count == 1 && !block->isInterned())
            return false;
    }
    const std::size_t bytes = std::size_t(n) * n * sizeof(dbm::entry_t);
    for (const dbm::zone_t& member : zone) {
        std::memcpy(trial, member.matrix(), bytes);
        if (!widen(trial, member.matrix()) || std::memcmp(trial, member.matrix(), bytes) != 0)
            return false;
    }
    return true;
}

// The merged bounds of a location: properties first, then the location's own.
ExtrapolationInfo locationInfo(const QueryBounds& bounds, const Location& location)
{
    ExtrapolationInfo info = bounds.at(location);
    if (!info.getDifferenceConstraints().empty())
        throw RuntimeException("$Local_extrapolation_is_used_with_diagonal_constraints");
    return info;
}

// An entry raises the starting value of a per-state array only above it: 0
// for the reference clock, minus infinity for the others.
bool raisesStart(uint32_t clock, int32_t bound)
{
    return clock == 0 ? bound > 0 : bound > minusInfinity;
}

System* startedSystem(const SystemRef& system)
{
    if (!system)
        throw Bug("extrapolation started without a system");
    return system.get();
}

template <typename Entry>
void resetBounds(LocationBounds<Entry>& bounds, const System& system)
{
    bounds.entries.clear();
    bounds.ranges.assign(std::size_t(locationCount(system.getLocationTable())), {0, 0});
}

} // namespace

// ---- difference extrapolation -------------------------------------------------------

void ExtrapolationFilter::start()
{
    System* system = &startedSystem();
    const QueryBounds locations(*system, getGlobalInfo());
    startWith(locations);
    const uint32_t clockCount = getClockCount();
    ExtrapolationInfo info(getGlobalInfo());
    system->accept(info);
    // A clock copied into a compared clock is compared too, through the copy:
    // only the locations' information, which the analysis carries across
    // copies (the query's bounds too), says so. Without it the copied clock
    // would be abstracted while it still decides a comparison ahead.
    const LocationTable& table = system->getLocationTable();
    for (int32_t n = 0, count = locationCount(table); n < count; ++n)
        info.merge(locations.at(locationAt(table, n)));
    extrapolation::checkConstraints(info, clockCount);
    maxBounds.resize(clockCount);
    for (uint32_t c = 0; c < clockCount; ++c)
        maxBounds[c] = extrapolation::largestBound(info, c);
    const ExtrapolationInfo::ConstraintSet& kept = info.getDifferenceConstraints();
    constraints.assign(kept.begin(), kept.end());
    timeClock = system->getTauClock() > 0 && uint32_t(system->getTauClock()) < clockCount
                    ? system->getTauClock() : -1;
    trial.assign(std::size_t(clockCount) * clockCount, 0);
}

void ExtrapolationFilter::extrapolate(SymbolicState*, dbm::fed_t& zone)
{
    const uint32_t n = zone.dimension();
    if (n != maxBounds.size())
        throw Bug("zone and system differ in their clocks");
    const dbm::difference_t* first = constraints.data();
    const dbm::difference_t* last = first + constraints.size();
    // A member on one side of every kept constraint is not split, so the
    // kernel would only widen it and impose the sides it already meets.
    const bool unchanged = sharedAndUnchanged(
        zone, trial.data(), [&](dbm::entry_t* m, const dbm::entry_t* original) {
            for (const dbm::difference_t* c = first; c != last; ++c)
                if (c->bound < original[c->i * n + c->j]
                    && 1 - c->bound < original[c->j * n + c->i])
                    return false;
            dbm_extrapolateMax(m, n, maxBounds.data());
            if (timeClock != -1)
                dbm_unboundAbove(m, n, uint32_t(timeClock));
            return true;
        });
    if (!unchanged) {
        zone.extrapolateKeepingConstraints(first, last, maxBounds.data());
        if (timeClock != -1)
            zone.unboundAbove(uint32_t(timeClock));
    }
    driftStep(drift, zone, maxBounds.data());
}

bool ExtrapolationFilter::put(Successor* successor)
{
    SymbolicState* state = successor->state.get();
    extrapolate(state, state->getZone());
    return ActiveClockReductionFilter::put(successor);
}

// ---- local extrapolation ------------------------------------------------------------

LocalExtrapolationFilter::LocalExtrapolationFilter(System* system)
    : system(system), clockCount(system ? uint32_t(system->getClockCount()) : 0)
{
}

void LocalExtrapolationFilter::start()
{
    System* s = startedSystem(system);
    clockCount = uint32_t(s->getClockCount());
    maxima.assign(clockCount, minusInfinity);
    trial.assign(std::size_t(clockCount) * clockCount, 0);
    resetBounds(bounds, *s);
    QueryBounds(*s, globalInfo).walk(*s, *this, walking);
}

void LocalExtrapolationFilter::visitLocation(Location& location)
{
    const ExtrapolationInfo info = locationInfo(*walking, location);
    const uint32_t begin = uint32_t(bounds.entries.size());
    for (uint32_t c = 0; c < clockCount; ++c) {
        const int32_t m = extrapolation::largestBound(info, c);
        if (raisesStart(c, m))
            bounds.entries.push_back({c, m});
    }
    bounds.ranges[std::size_t(location.getNumber())] = {begin, uint32_t(bounds.entries.size())};
}

void LocalExtrapolationFilter::extrapolate(SymbolicState* state, dbm::fed_t& zone)
{
    if (zone.dimension() != clockCount)
        throw Bug("zone and system differ in their clocks");
    int32_t* m = maxima.data();
    m[0] = 0;
    std::fill(m + 1, m + clockCount, minusInfinity);
    const int32_t processes = system->getProcessCount();
    const Entry* all = bounds.entries.data();
    for (int32_t p = 0; p < processes; ++p) {
        const auto [begin, end] = bounds.ranges[std::size_t(state->getLocation(p)->getNumber())];
        for (uint32_t k = begin; k < end; ++k)
            m[all[k].clock] = std::max(m[all[k].clock], all[k].bound);
    }
    const uint32_t n = clockCount;
    if (!sharedAndUnchanged(zone, trial.data(), [&](dbm::entry_t* t, const dbm::entry_t*) {
            dbm_extrapolateMaxDiagonal(t, n, m);
            return true;
        }))
        zone.extrapolateByMax(m);
    driftStep(drift, zone, m);
}

bool LocalExtrapolationFilter::put(Successor* successor)
{
    SymbolicState* state = successor->state.get();
    extrapolate(state, state->getZone());
    return next->put(successor);
}

// ---- lower and upper bounds -----------------------------------------------------------

LULocalExtrapolationFilter::LULocalExtrapolationFilter(System* system)
    : system(system), clockCount(system ? uint32_t(system->getClockCount()) : 0),
      processCount(system ? uint32_t(system->getProcessCount()) : 0)
{
}

void LULocalExtrapolationFilter::start()
{
    System* s = startedSystem(system);
    clockCount = uint32_t(s->getClockCount());
    processCount = uint32_t(s->getProcessCount());
    maxima.assign(2 * std::size_t(clockCount), minusInfinity);
    trial.assign(std::size_t(clockCount) * clockCount, 0);
    resetBounds(bounds, *s);
    QueryBounds(*s, globalInfo).walk(*s, *this, walking);
    if (separateLowerUpper)
        return;
    for (Entry& e : bounds.entries) {
        if (int32_t(e.clock) == s->getTauClock())
            continue;
        e.lower = e.upper = std::max(e.lower, e.upper);
    }
}

void LULocalExtrapolationFilter::visitLocation(Location& location)
{
    const ExtrapolationInfo info = locationInfo(*walking, location);
    const uint32_t begin = uint32_t(bounds.entries.size());
    for (uint32_t c = 0; c < clockCount; ++c) {
        const int32_t lower = extrapolation::lowerBound(info, c);
        const int32_t upper = extrapolation::upperBound(info, c);
        if (raisesStart(c, std::max(lower, upper)))
            bounds.entries.push_back({c, lower, upper});
    }
    bounds.ranges[std::size_t(location.getNumber())] = {begin, uint32_t(bounds.entries.size())};
}

void LULocalExtrapolationFilter::extrapolate(SymbolicState* state, dbm::fed_t& zone)
{
    if (zone.dimension() != clockCount)
        throw Bug("zone and system differ in their clocks");
    int32_t* lower = maxima.data();
    int32_t* upper = lower + clockCount;
    lower[0] = upper[0] = 0;
    std::fill(lower + 1, lower + clockCount, minusInfinity);
    std::fill(upper + 1, upper + clockCount, minusInfinity);
    const Entry* all = bounds.entries.data();
    for (uint32_t p = 0; p < processCount; ++p) {
        const auto [begin, end] =
            bounds.ranges[std::size_t(state->getLocation(int32_t(p))->getNumber())];
        for (uint32_t k = begin; k < end; ++k) {
            const Entry& e = all[k];
            lower[e.clock] = std::max(lower[e.clock], e.lower);
            upper[e.clock] = std::max(upper[e.clock], e.upper);
        }
    }
    const uint32_t n = clockCount;
    if (!sharedAndUnchanged(zone, trial.data(), [&](dbm::entry_t* t, const dbm::entry_t*) {
            dbm_extrapolateLowerUpperDiagonal(t, n, lower, upper);
            return true;
        }))
        zone.extrapolateByLowerUpper(lower, upper);
    driftStep(drift, zone, upper);
}

bool LULocalExtrapolationFilter::put(Successor* successor)
{
    SymbolicState* state = successor->state.get();
    extrapolate(state, state->getZone());
    return next->put(successor);
}

// ---- the fastest trace's clock alone -----------------------------------------------

void TimeClockFilter::start()
{
    const System* s = startedSystem(system);
    const int32_t tau = s->getTauClock();
    timeClock = tau > 0 && tau < s->getClockCount() ? tau : -1;
}

void TimeClockFilter::extrapolate(SymbolicState*, dbm::fed_t& zone)
{
    if (timeClock != -1)
        zone.unboundAbove(uint32_t(timeClock));
}

bool TimeClockFilter::put(Successor* successor)
{
    SymbolicState* state = successor->state.get();
    extrapolate(state, state->getZone());
    return next->put(successor);
}

pipeline::Connectable* createTimeClockFilter(FilterConfiguration*, const char*,
                                             const StageSetup& setup)
{
    return new TimeClockFilter(setup.system);
}

namespace {

// The clock bounds of the search context's queries, when it has them.
template <typename Stage>
Stage* withBounds(Stage* stage, FilterConfiguration* configuration)
{
    if (configuration && configuration->context().bounds)
        stage->setBounds(*configuration->context().bounds);
    return stage;
}

} // namespace

pipeline::Connectable* createExtrapolationFilter(FilterConfiguration* configuration, const char*,
                                                 const StageSetup& setup)
{
    return withBounds(new ExtrapolationFilter(setup.system), configuration);
}

pipeline::Connectable* createLocalExtrapolationFilter(FilterConfiguration* configuration,
                                                      const char*, const StageSetup& setup)
{
    return withBounds(new LocalExtrapolationFilter(setup.system), configuration);
}

pipeline::Connectable* createLULocalExtrapolationFilter(FilterConfiguration* configuration,
                                                        const char*, const StageSetup& setup)
{
    auto* stage = withBounds(new LULocalExtrapolationFilter(setup.system), configuration);
    if (configuration)
        stage->setLowerUpper(configuration->context().lowerUpper);
    return stage;
}
