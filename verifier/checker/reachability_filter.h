// The forward exploration of the symbolic state space that answers E<> and
// A[] properties and computes the bounds of sup and inf queries. The model
// checker builds one per compilation and keeps it, with the states its list
// stored, for every later query on that compilation: a query that a stored
// state already answers is settled before anything new is explored.
#ifndef KORVEN_VERIFIER_CHECKER_REACHABILITY_FILTER_H
#define KORVEN_VERIFIER_CHECKER_REACHABILITY_FILTER_H

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "base/pipeline.h"
#include "dbm/constraints.h"
#include "verifier/checker/common/search_context.h"
#include "verifier/checker/common/stop_token.h"
#include "verifier/checker/job.h"
#include "verifier/checker/result_text.h"
#include "verifier/checker/target_listener.h"
#include "verifier/checker/trace_replay.h"
#include "verifier/system/successor.h"
#include "verifier/system/expression.h"
#include "verifier/system/extrapolation_info.h"
#include "verifier/system/system.h"

class DistanceFilter;
class ExpansionFilter;
class FilterConfiguration;
struct StageSetup;
class PassedWaitingList;
class QueryFilter;
class SortingFilter;
class SymbolicStateReference;
class SymbolicState;
class TraceStore;

// Reports every state that passes to the job, which decides when to write a
// progress record.
template <typename T>
class JobProgressFilter : public pipeline::AbstractFilter<T, T>
{
public:
    JobProgressFilter() = default;
    // Made for one job's search.
    explicit JobProgressFilter(AbstractJob* job) : job_(job) {}
    // The job of the search about to start.
    void setJob(AbstractJob* job) { job_ = job; }
    bool put(T* element) override
    {
        // The state is passed on first: a report that raises (memory may run
        // out while it samples) must not lose it.
        const bool taken = this->next->put(element);
        job_->tick();
        return taken;
    }

private:
    AbstractJob* job_ = nullptr; // not owned
};

// The registry's factory of "progress-filter".
pipeline::Connectable* createJobProgressFilter(FilterConfiguration* configuration,
                                               const char* name, const StageSetup& setup);

// Passes on a state that meets the query's condition once it has settled
// every bound of a sup query: each bounded expression has reached the top
// of its range, so no later state can raise it. Every state that meets the
// condition raises the bounds it beats.
class ReachabilitySup : public pipeline::AbstractFilter<Successor, Successor>
{
public:
    explicit ReachabilitySup(const SearchContext& context) : context_(context) {}
    // Takes the job's expressions and bound records for the search about to
    // run.
    void start() override;
    bool put(Successor* successor) override;

protected:
    // Whether the condition holds; a state that fails it is recycled.
    bool meetsCondition(Successor* successor);
    // Passes the successor on when every record is settled; otherwise
    // recycles its state. False when it was not passed on.
    bool passWhenSettled(Successor* successor, bool settled);
    // Records the state's values in the feedback, raising the lower ends
    // (sup) or lowering the upper ends (inf); settled stays true while every
    // bound is met at both ends. The state goes back to the pool when a
    // value cannot be evaluated.
    void evaluateBounds(Successor* successor, bool& settled, bool upper);

    struct Bounded
    {
        ExpressionRef expression;
        // A clock's value is an encoded bound, not a number.
        bool clock;
    };

    const SearchContext& context_;
    BoundRecord* feedback_ = nullptr; // not owned
    AbstractJob* job_ = nullptr;      // not owned
    ExpressionRef condition_;
    std::vector<Bounded> bounded_;
};

// The same for the lowest values of an inf query.
class ReachabilityInf : public ReachabilitySup
{
public:
    using ReachabilitySup::ReachabilitySup;
    bool put(Successor* successor) override;
};

// Finds the queried clocks of a sup or inf query that grow for ever. The
// query keeps its clocks exact (extrapolation never abstracts them), so a
// cycle that lets one grow without a reset gives a new state every round and
// the search would not end. A state's abstraction is its discrete part and
// its zone extrapolated with the constants of the model and the query's
// condition, which no round changes. Along each path the search remembers
// one earlier state, its anchor (moved at depths that are powers of two, so
// a recurrence of any period meets it); a stored state whose abstraction
// equals its anchor's while a queried clock's upper bound grew beyond it
// counts one growing round on its path, and becomes the anchor. Once a path
// counted `rounds` of them, its next states lose the upper bounds of each
// queried clock beyond its constants, and the clock's supremum is unbounded.
// Should other clocks grow instead (nothing abstracts them when the options
// ask for no extrapolation), a path whose abstraction recurred twice as
// often stores its states with those clocks abstracted.
//
// Recurrences across different branches never count: many sibling states
// with one abstraction and different exact bounds are an ordinary bounded
// answer. Even along one path the rounds may stop growing later, so the
// widening is not a proof: a search that widened tells it (widened()), and
// its answer is given as approximate.
class BoundDrift
{
public:
    static constexpr uint32_t rounds = 16;

    // Watches the queried clocks (none: inactive) against the constants of
    // the model and of the query's own bounds, leaving out the bounds that
    // keep the queried clocks exact.
    void prepare(System& system, const ExtrapolationInfo* queryBounds,
                 const std::vector<uint32_t>& queried);
    bool active() const { return !queried_.empty(); }
    // Whether a state of the last search lost a bound.
    bool widened() const { return widened_; }
    // The successors that follow descend from this stored state, or from
    // none (the initial state).
    void expanding(const SymbolicState* state);
    // A state about to be offered to the list: widened once its path grew
    // often enough. Remembers its path for stored().
    void widen(SymbolicState* state);
    // The state widen() saw last was stored, as this one.
    void stored(const SymbolicState& state);
    // Lets go of what the paths of the last search held.
    void finish();

private:
    static constexpr uint32_t none = ~0u;
    struct Path
    {
        uint32_t anchor = none; // index of its first bound in anchorUppers_ and anchorLowers_
        uint32_t depth = 0;
        uint32_t growth = 0;
        // Rounds of growth that are certain to go on for ever: see widen().
        uint32_t proven = 0;
        uint32_t recurrences = 0; // with no queried clock grown
        // No lower bound of a queried clock fell since the anchor: none was
        // reset on the way.
        bool monotone = true;
    };

    uint64_t identity(const SymbolicState& state);

    std::vector<uint32_t> queried_;
    std::vector<int32_t> constants_; // per clock; the reference clock's is 0
    std::vector<int32_t> keptConstants_; // the same, the queried clocks never abstracted
    // Per anchor: its abstraction, then the upper bound of each queried clock.
    std::vector<uint64_t> anchorKeys_;
    std::vector<dbm::entry_t> anchorUppers_;
    std::vector<dbm::entry_t> anchorLowers_; // the entries (0, clock)
    // Per stored state, by its discrete part and exact zone.
    std::unordered_map<uint64_t, Path> paths_;
    std::vector<int32_t> locations_;
    Path parent_;
    bool hasParent_ = false;
    Path pending_;
    bool anchorPending_ = false;
    uint64_t pendingKey_ = 0;
    std::vector<dbm::entry_t> pendingUppers_;
    std::vector<dbm::entry_t> pendingLowers_;
    std::vector<dbm::entry_t> parentLowers_;
    // Without constraints between clocks a recurring abstraction can be
    // followed again from where it recurs, which widen() relies on.
    bool recurrencesRepeat_ = false;
    bool widened_ = false;
};

// Runs a state through a BoundDrift before the list, or tells it the list
// stored the state.
class BoundDriftStage : public pipeline::AbstractFilter<Successor, Successor>
{
public:
    BoundDriftStage(BoundDrift& drift, bool beforeList) : drift_(drift), beforeList_(beforeList) {}
    bool put(Successor* successor) override
    {
        if (successor && beforeList_)
            drift_.widen(successor->state);
        else if (successor)
            drift_.stored(*successor->state);
        return next->put(successor);
    }

private:
    BoundDrift& drift_;
    bool beforeList_;
};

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
    // context, then starts the members. Bug without a transition stage, a delay stage or
    // a list.
    void start() override;
    // Runs the whole search from the initial successor, whose state it
    // takes; always true. What it found is in the sink.
    bool put(Successor* initial) override;
    // Whether the last sup or inf search gave up a queried clock's upper
    // bound to end, which makes its answer approximate.
    bool boundsWidened() const { return drift_.active() && drift_.widened(); }

    // Whether the last search stopped on a state that the trace check
    // reached again by exact steps. Only then does an over-approximating
    // list's find hold for the model.
    bool foundConfirmed() const { return confirmed_; }
    // False once a trace check has taken back a spurious trace: the states
    // it dropped or narrowed may have stood for states the model reaches,
    // whose successors the list then never makes, so a search that finds
    // nothing no longer shows that nothing is there. It stays false for as
    // long as the list keeps its states.
    bool coversReachable() const { return !refined_; }

private:
    // The stop stands unless the kept state's trace proves spurious; then
    // the over-approximating list is refined and the search goes on. While
    // the stored states are walked the list must not change under the walk.
    void checkTrace(bool mayRefine);
    // Takes back a spurious find: the find leaves the list, the exact
    // states of the replay (l1) stand in for the hulls they were merged
    // into, and the states of the replay's last layer (l2) leave it.
    void refine(SymbolicState* reached, const PathList& l1, const PathList& l2);
    // Whether an earlier refinement of this search already took back a
    // find that covers the state.
    bool refutedBefore(const SymbolicState* state) const;
    void forgetRefuted();
    // Puts a stored state into `into`; false when the list has none.
    bool takeState(pipeline::Source<SymbolicStateReference*>& source,
                   pipeline::Sink<SymbolicState>* into, bool fromReuse);

    PassedWaitingList* list_ = nullptr;
    SystemRef system_;
    bool silent_ = true;
    bool sup_ = false;
    bool inf_ = false;
    pipeline::Sink<SymbolicState>* entry_ = nullptr;
    const SearchContext& context_;
    const StopToken& stopToken_;
    // The sink kept a state that meets the query.
    bool found_ = false;
    JobProgressFilter<SymbolicState>* progress_ = nullptr;
    pipeline::Filter<Successor, Successor>* successor_ = nullptr;
    pipeline::Filter<Successor, Successor>* traceStoreStage_ = nullptr;
    pipeline::Filter<Successor, Successor>* delay_ = nullptr;
    QueryFilter* query_ = nullptr;
    pipeline::Filter<Successor, Successor>* extrapolation_ = nullptr;
    pipeline::Filter<Successor, Successor>* copy_ = nullptr;
    pipeline::Filter<Successor, Successor>* canonize_ = nullptr;
    ReachabilitySup* supStage_ = nullptr;
    ReachabilityInf* infStage_ = nullptr;
    BoundDrift drift_;
    BoundDriftStage* driftWiden_ = nullptr;
    BoundDriftStage* driftCount_ = nullptr;
    ExpansionFilter* expansion_ = nullptr;
    pipeline::Filter<SymbolicState, Successor>* transition_ = nullptr;
    pipeline::ObservableFilter<SymbolicState>* observer_ = nullptr;
    pipeline::Filter<Successor, Successor>* symmetry_ = nullptr;
    DistanceFilter* distance_ = nullptr;
    bool hasTraceStore_ = false;
    bool targetOrder_ = false;
    AbstractJob* job_ = nullptr; // not owned
    SortingFilter* sorting_ = nullptr;
    bool checkTrace_ = false;
    bool confirmed_ = false;
    bool refined_ = false;
    // The finds whose traces this search refuted, copies of the list's
    // hulls. A refinement reopens states whose hulls can widen back into
    // the same spurious find, so each is refined once only.
    std::vector<SymbolicState*> refuted_;
    // Whether a state stored by an earlier query led to a spurious find.
    bool spuriousStored_ = false;
    SymbolicState* reached_ = nullptr; // the sink's
    TraceStore* traceStore_ = nullptr; // not owned
    FilterConfiguration* configuration_;
    ExpressionRef target_;
};

#endif
