// Re-derives, for a state kept from an earlier search with state-space
// reduction, the transient successors that the reduction dropped, and
// passes each of them and then the state itself to the next stage. A list
// of its own suppresses duplicates while they wait; it is empty again when
// put returns.
#ifndef KORVEN_VERIFIER_FILTERS_EXPANSION_FILTER_H
#define KORVEN_VERIFIER_FILTERS_EXPANSION_FILTER_H

#include <cstdint>

#include "base/object.h"
#include "base/pipeline.h"
#include "verifier/checker/common/options.h"
#include "verifier/system/successor.h"

class FilterConfiguration;
struct StageSetup;
class PassedWaitingList;
class StopToken;
class SymbolicState;
class System;

class ExpansionFilter : public pipeline::CompoundFilter<SymbolicState, Successor>
{
public:
    // Takes its inner stages and list from the registry: "transition-filter",
    // "copy-filter", "successor-filter", "delay-filter", "tracestore-filter"
    // and "passed-waiting-list", made for the setup. The setup's system is
    // held counted, its reduction says which successors were dropped, and
    // its trace store puts the trace store stage into the chain.
    ExpansionFilter(FilterConfiguration* configuration, const StageSetup& setup);
    ExpansionFilter(const ExpansionFilter&) = delete;
    ExpansionFilter& operator=(const ExpansionFilter&) = delete;
    ~ExpansionFilter() override;

    // Starts the members, then wires them. Bug without a transition stage, a
    // successor stage or a list.
    void start() override;
    // Passed to the inner list, which prunes by it as the search's list does.
    void setCostBound(int32_t best);
    // Passes on every transient state below the given one, then the state
    // itself as a successor without transition; answers the next stage's
    // answer for the state.
    bool put(SymbolicState* state) override;
    // Whether the successor is one the reduction forgets once explored, as
    // the successor stage marked it; false for a null one.
    static bool expandSuccessor(Successor* successor);

private:
    // Takes out and removes every state the inner list still holds.
    void drain();

    PassedWaitingList* list = nullptr;
    base::ObjectRef<System> system;
    const Reduction reductionLevel;
    const bool trace;
    // The query's, when made by a registry: a transient region may be
    // large, and the search must still end when asked to.
    const StopToken* stop = nullptr;
    pipeline::Filter<SymbolicState, Successor>* transition = nullptr;
    pipeline::Filter<Successor, Successor>* successor = nullptr;
    pipeline::Filter<Successor, Successor>* delay = nullptr;
    pipeline::Filter<Successor, Successor>* copy = nullptr;
    pipeline::Filter<Successor, Successor>* traceStore = nullptr;
};

pipeline::Connectable* createExpansionFilter(FilterConfiguration* configuration, const char* name,
                                             const StageSetup& setup);

#endif
