#include "verifier/checker/compilation_state.h"

#include "dbm/zone.h"
#include "verifier/system/symbolic_state.h"
#include "verifier/system/variable.h"

Variable* depthVariable = nullptr;
Variable* distVariable = nullptr;
Options activeOptions;
SystemRef activeSystem;

int32_t earliestTimeCost(const SymbolicState* state)
{
    int32_t earliest = 1073741823;
    for (const dbm::zone_t& zone : state->getZone()) {
        // The bound on 0 - #tau is minus the lower bound of #tau.
        const int32_t lower = -(zone.at(0, uint32_t(tauClockIndex)) >> 1);
        if (lower < earliest)
            earliest = lower;
    }
    return earliest;
}

int32_t depthCost(const SymbolicState* state)
{
    // Reading a variable leaves the state as it was.
    return depthVariable->evaluate(const_cast<SymbolicState*>(state));
}

int32_t distancePriority(const SymbolicState* state)
{
    return distVariable->evaluate(const_cast<SymbolicState*>(state));
}

void setActiveOptions(const Options& options) { activeOptions = options; }
void setActiveSystem(System* system) { activeSystem = system; }
void setDepthVariable(Variable* variable) { depthVariable = variable; }
void setDistVariable(Variable* variable) { distVariable = variable; }
