// Small stages around the successor stages: a predicate on the state, the
// zone's canonical form, and the way back from a successor to a state.
#ifndef KORVEN_VERIFIER_FILTERS_QUERY_FILTER_H
#define KORVEN_VERIFIER_FILTERS_QUERY_FILTER_H

#include <utility>

#include "base/pipeline.h"
#include "verifier/system/successor.h"

class FilterConfiguration;
struct StageSetup;
class SymbolicState;

// Keeps the successors whose state satisfies the predicate, narrowed to
// where it holds.
class QueryFilter : public pipeline::AbstractFilter<Successor, Successor>
{
public:
    // The predicate of the search about to start.
    void setPredicate(ExpressionRef expression) { predicate = std::move(expression); }
    // False, the state back in its pool, when the predicate fails. Bug when
    // no predicate was set.
    bool put(Successor* successor) override;

private:
    ExpressionRef predicate;
};

class CanonizeZoneFilter : public pipeline::AbstractFilter<Successor, Successor>
{
public:
    bool put(Successor* successor) override;
};

// Passes the very state on; transition and condition are dropped.
class SuccessorToSymbolicStateFilter : public pipeline::AbstractFilter<Successor, SymbolicState>
{
public:
    bool put(Successor* successor) override;
};

pipeline::Connectable* createQueryFilter(FilterConfiguration* configuration, const char* name,
                                         const StageSetup& setup);
pipeline::Connectable* createCanonizeZoneFilter(FilterConfiguration* configuration,
                                                const char* name, const StageSetup& setup);
pipeline::Connectable* createSuccessorToSymbolicStateFilter(
    FilterConfiguration* configuration, const char* name, const StageSetup& setup);

#endif
