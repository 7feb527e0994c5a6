#include "verifier/filters/delay_filter.h"

#include "verifier/system/symbolic_state.h"
#include "verifier/system/system.h"

bool DelayFilter::put(Successor* successor)
{
    SymbolicState* state = successor->state.get();
    if (!state->inUrgentLocationMasked(activeProcesses)
        && !state->hasEnabledUrgentSync(-1, activeProcesses))
        state->delay();
    // Also without delay: the step may have entered a location whose
    // invariant the zone violates.
    if (!state->getSystem()->checkInvariants(state, activeProcesses))
        return false;
    return next->put(successor);
}

pipeline::Connectable* createDelayFilter(FilterConfiguration*, const char*, const StageSetup&)
{
    return new DelayFilter;
}
