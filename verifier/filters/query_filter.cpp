/*
 * Offers three small steps on a successor: narrowing its state by a predicate, canonising its
 * zone, and unwrapping it to the bare state.
 */
#include "verifier/filters/query_filter.h"

#include "verifier/system/exceptions.h"
#include "verifier/system/symbolic_state.h"

bool QueryFilter::put(Successor* successor)
{
    if (!predicate)
        throw Bug("Query stage used without a predicate");
    if (predicate->evaluate(successor->state.get()) == 0)
        return false;
    return next->put(successor);
}

bool CanonizeZoneFilter::put(Successor* successor)
{
    successor->state->canonize();
    return next->put(successor);
}

bool SuccessorToSymbolicStateFilter::put(Successor* successor)
{
    // The next stage is lent the pointer; the successor still owns the state during the call.
    return next->put(successor->state.get());
}

pipeline::Connectable* createQueryFilter(FilterConfiguration*, const char*, const StageSetup&)
{
    // The stage starts without a predicate, so setPredicate() must come before the first
    // successor.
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
