#include "verifier/filters/query_filter.h"

#include "verifier/system/exceptions.h"
#include "verifier/system/symbolic_state.h"

bool QueryFilter::put(Successor* successor)
{
    if (!predicate)
        throw Bug("Query stage used without a predicate");
    int32_t holds;
    try {
        holds = predicate->evaluate(successor->state);
    } catch (...) {
        // The state was handed to this stage, which is where it ends.
        if (successor->state)
            SymbolicState::recycle(successor->state);
        throw;
    }
    if (holds != 0)
        return next->put(successor);
    if (successor->state)
        SymbolicState::recycle(successor->state);
    return false;
}

bool CanonizeZoneFilter::put(Successor* successor)
{
    successor->state->canonize();
    return next->put(successor);
}

bool SuccessorToSymbolicStateFilter::put(Successor* successor)
{
    return next->put(successor->state);
}

pipeline::Connectable* createQueryFilter(FilterConfiguration*, const char*, const StageSetup&)
{
    return new QueryFilter;
}

pipeline::Connectable* createCanonizeZoneFilter(FilterConfiguration*, const char*,
                                                const StageSetup&)
{
    return new CanonizeZoneFilter;
}

pipeline::Connectable* createSuccessorToSymbolicStateFilter(FilterConfiguration*, const char*,
                                                            const StageSetup&)
{
    return new SuccessorToSymbolicStateFilter;
}
