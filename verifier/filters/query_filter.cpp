#include "verifier/filters/query_filter.h"

#include "verifier/checker/common/keys.h"
#include "verifier/system/exceptions.h"
#include "verifier/system/symbolic_state.h"

void QueryFilter::configure(const char* key, const void* value)
{
    if (key == keys::EXPRESSION)
        predicate = static_cast<Expression*>(const_cast<void*>(value));
}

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

pipeline::Connectable* createQueryFilter(FilterConfiguration*, const char*)
{
    return new QueryFilter;
}

pipeline::Connectable* createCanonizeZoneFilter(FilterConfiguration*, const char*)
{
    return new CanonizeZoneFilter;
}

pipeline::Connectable* createSuccessorToSymbolicStateFilter(FilterConfiguration*, const char*)
{
    return new SuccessorToSymbolicStateFilter;
}
