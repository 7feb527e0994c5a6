/*
 * Collects environment variables into one Environment value. Switches look at presence, weights
 * are parsed and range-checked, and an out-of-range weight ends the whole read with an exception,
 * so no partly filled result is returned.
 */
#include "server/environment.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace server {

namespace {

bool present(const char* name)
{
    // A variable set to an empty value still counts as present.
    return std::getenv(name) != nullptr;
}

// A number as strtoll reads it; the default when the variable is absent. A
// value beyond 32 bits cannot be honoured.
int32_t weight(const char* name, int32_t absent)
{
    const char* text = std::getenv(name);
    if (!text) return absent;
    // strtoll sets errno only on failure, so a stale ERANGE would reject a good value.
    errno = 0;
    const long long value = std::strtoll(text, nullptr, 10);
    // 3000000000 fits long long but exceeds 2147483647, so the bounds reject it; ERANGE catches
    // what long long cannot hold.
    if (errno == ERANGE || value > INT32_MAX || value < INT32_MIN)
        throw std::invalid_argument(std::string("Error reading \"") + name + "\" variable");
    return int32_t(value);
}

}  // namespace

Environment readEnvironment()
{
    Environment e;
    e.oldSyntax = present("KORVEN_OLD_SYNTAX");
    EnvironmentSwitches& s = e.search;
    s.dumpState = present("KORVEN_DUMP_STATE");
    s.sweeplineDisabled = present("KORVEN_DISABLE_SWEEPLINE");
    s.symmetryDisabled = present("KORVEN_DISABLE_SYMMETRY");
    s.compileListing = present("KORVEN_COMPILE_ONLY");
    s.compileDebugPrint = present("KORVEN_DEBUG_VM");
    s.optimiserDisabled = present("KORVEN_DISABLE_OPTIMISER");
    s.fullPriorityOrder = present("KORVEN_FORCE_FULL_PRIORITY_ORDER");
    DistanceWeights& d = s.distance;
    // Each weight is its own fallback, so an absent variable keeps the default it was constructed
    // with.
    d.edge = weight("KORVEN_DIST_EDGE", d.edge);
    d.process = weight("KORVEN_DIST_PROC", d.process);
    d.location = weight("KORVEN_DIST_PROCL", d.location);
    d.edgeCount = weight("KORVEN_DIST_PROCE", d.edgeCount);
    d.clocks = present("KORVEN_DIST_CLOCKS");
    d.cost = weight("KORVEN_DIST_COST", d.cost);
    d.crossCost = weight("KORVEN_DIST_XCOST", d.crossCost);
    if (const char* map = std::getenv("KORVEN_DIST_MAP")) d.mapFile = map;
    return e;
}

}  // namespace server
