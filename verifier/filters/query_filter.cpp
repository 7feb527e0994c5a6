#include "verifier/filters/query_filter.h"

#include "verifier/system/exceptions.h"
#include "verifier/system/symbolic_state.h"

bool QueryFilter::put(Successor* successor)
{
    if (!predicate)
        throw Bug("Query stage used without a predicate");
    // The state was handed to this stage, which is where it ends unless the
    // predicate holds.
    PooledState owner(successor->state);
    if (predicate->evaluate(successor->state) == 0)
        return false;
    owner.release();
    return next->put(successor);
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
