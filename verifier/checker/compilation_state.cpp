#include "verifier/checker/compilation_state.h"

#include "dbm/zone.h"
#include "verifier/system/symbolic_state.h"
#include "verifier/system/variable.h"

int32_t earliestTimeCost(const SymbolicState* state)
{
    int32_t earliest = 1073741823;
    const auto tau = uint32_t(state->getSystem()->getTauClock());
    for (const dbm::zone_t& zone : state->getZone()) {
        // The bound on 0 - #tau is minus the lower bound of #tau.
        const int32_t lower = -(zone.at(0, tau) >> 1);
        if (lower < earliest)
            earliest = lower;
    }
    return earliest;
}

int32_t depthCost(const SymbolicState* state)
{
    // Reading a variable leaves the state as it was.
    return state->getSystem()->depthVariable()->evaluate(const_cast<SymbolicState*>(state));
}

int32_t distancePriority(const SymbolicState* state)
{
    return state->getSystem()->distVariable()->evaluate(const_cast<SymbolicState*>(state));
}
