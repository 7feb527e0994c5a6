// The forward exploration of the symbolic state space that answers E<> and
// A[] properties and computes the bounds of sup and inf queries. The model
// checker builds one per compilation and keeps it, with the states its list
// stored, for every later query on that compilation: a query that a stored
// state already answers is settled before anything new is explored.
#ifndef KORVEN_VERIFIER_CHECKER_REACHABILITY_FILTER_H
#define KORVEN_VERIFIER_CHECKER_REACHABILITY_FILTER_H

#include <cstdint>

#include "base/pipeline.h"
#include "verifier/checker/bound_search.h"
#include "verifier/checker/common/search_context.h"
#include "verifier/system/stop_token.h"
#include "verifier/checker/job_progress_filter.h"
#include "verifier/checker/target_listener.h"
#include "verifier/checker/trace_check.h"
#include "verifier/system/successor.h"
#include "verifier/system/system.h"

class DistanceFilter;
class ExpansionFilter;
class FilterConfiguration;
class PassedWaitingList;
class QueryFilter;
class SortingFilter;
class SymbolicStateReference;
class SymbolicState;

class ReachabilityFilter : public pipeline::CompoundFilter<Successor, Successor>,
                           public TargetListener
{
public:
    // Takes its stages from the registry, which it keeps for the trace check,
    // made for the search setup of the registry's context as it is now; reads
    // the query from the context when it starts.
    explicit ReachabilityFilter(FilterConfiguration* configuration);
    ReachabilityFilter(const ReachabilityFilter&) = delete;
    ReachabilityFilter& operator=(const ReachabilityFilter&) = delete;
    ~ReachabilityFilter() override;

    // What its sink reports: the search ends at the next state it would
    // take (after the trace check, when one is asked for).
    void targetFound(SymbolicState* state) override;
    // Passed to the lists, which prune by it.
    void costImproved(const int32_t* best) override;
    // Whether a find is confirmed by replaying its trace, which an
    // over-approximating list needs.
    void setTraceCheck(bool on) { checkTrace_ = on; }
    // Wires the loop for the sink connected now and the query in the
    // context, then starts the members. Bug without a transition stage, a
    // delay stage or a list.
    void start() override;
    // Runs the whole search from the initial successor, whose state it
    // takes; always true. What it found is in the sink.
    bool put(Successor* initial) override;
    // Per bounded expression of the last sup search: proven to grow
    // without bound.
    const std::vector<uint8_t>& boundsUnbounded() const { return bounds_.unbounded(); }
    // The work (searchWork) the next sup or inf searches may do before they
    // end unfinished (INT64_MAX: none), and of the last one its work and
    // whether it ended so.
    void capBoundSearch(int64_t work) { bounds_.cap(work); }
    int64_t boundSearchWork() const { return bounds_.work(); }
    // The zones the list has compared since it was made.
    uint64_t listComparisons() const;
    bool boundSearchCapped() const { return bounds_.capped(); }
    // Whether the last search stopped on a state that the trace check
    // reached again by exact steps.
    bool foundConfirmed() const { return traceCheck_.confirmed(); }
    // Whether a search that finds nothing shows that nothing is there.
    bool coversReachable() const { return traceCheck_.coversReachable(); }

private:
    // Puts a stored state into `into`; false when the list has none. The
    // find it leads to is checked when the trace check is on.
    bool takeState(pipeline::Source<SymbolicStateReference*>& source,
                   pipeline::Sink<SymbolicState>* into, bool fromReuse);
    // Wires the loop from a waiting state to the list for the query.
    void wire(bool targetOrder, bool hasTraceStore);

    const SearchContext& context_;
    const StopToken& stopToken_;
    SystemRef system_;
    // The loop: where a waiting state enters it, and the stages the search
    // itself puts into or configures per query.
    pipeline::Sink<SymbolicState>* entry_ = nullptr;
    PassedWaitingList* list_ = nullptr;
    pipeline::Filter<SymbolicState, Successor>* transition_ = nullptr;
    pipeline::Filter<Successor, Successor>* delay_ = nullptr;
    ExpansionFilter* expansion_ = nullptr;
    JobProgressFilter<SymbolicState>* progress_ = nullptr;
    pipeline::ObservableFilter<SymbolicState>* observer_ = nullptr;
    QueryFilter* query_ = nullptr;
    DistanceFilter* distance_ = nullptr;
    SortingFilter* sorting_ = nullptr;
    // The stages between making a successor and the list, in the order of
    // the loop. The trace-store stage is in it only when the search records
    // steps, and the distance stage only under the target order.
    pipeline::Filter<Successor, Successor>* copy_ = nullptr;
    pipeline::Filter<Successor, Successor>* successor_ = nullptr;
    pipeline::Filter<Successor, Successor>* traceStoreStage_ = nullptr;
    pipeline::Filter<Successor, Successor>* canonize_ = nullptr;
    pipeline::Filter<Successor, Successor>* symmetry_ = nullptr;
    pipeline::Filter<Successor, Successor>* extrapolation_ = nullptr;

    BoundSearch bounds_;
    TraceCheck traceCheck_;
    bool checkTrace_ = false;
    // The sink kept a state that meets the query.
    bool found_ = false;
};

#endif
