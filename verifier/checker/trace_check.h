// Confirms what a search over the convex-hull list found by rebuilding its
// trace with exact steps, and takes a spurious find back by refining the
// list, so that the search can go on.
#ifndef KORVEN_VERIFIER_CHECKER_TRACE_CHECK_H
#define KORVEN_VERIFIER_CHECKER_TRACE_CHECK_H

#include <vector>

#include "base/pipeline.h"
#include "verifier/checker/trace_replay.h"
#include "verifier/system/expression.h"
#include "verifier/system/successor.h"

class FilterConfiguration;
class PassedWaitingList;
class SymbolicState;
class System;
class TraceStore;

class TraceCheck
{
public:
    // Replays through the registry's stages.
    explicit TraceCheck(FilterConfiguration* configuration) : configuration_(configuration) {}
    TraceCheck(const TraceCheck&) = delete;
    TraceCheck& operator=(const TraceCheck&) = delete;

    // For the query about to run: whether its finds are checked, over which
    // list, traces and target.
    void prepare(bool on, PassedWaitingList* list, System* system, TraceStore* traces,
                 ExpressionRef target);
    bool on() const { return on_; }
    // A search begins: nothing is confirmed or refuted yet.
    void begin();
    // The state the sink kept, not owned; the next check() replays its
    // trace.
    void reached(SymbolicState* state) { reached_ = state; }

    // Replays the trace of the state reached last. The find stands unless
    // the trace proves spurious; then, when mayRefine, the list is refined
    // and the sink told to drop the state (a null element into sink).
    // While the stored states are walked the list must not change under
    // the walk: a spurious find there is only noted. Answers whether the
    // find stands.
    bool check(bool mayRefine, pipeline::Sink<Successor>* sink);

    // Whether the last search stopped on a state that a check reached again
    // by exact steps. Only then does an over-approximating list's find hold
    // for the model.
    bool confirmed() const { return confirmed_; }
    // False once a check has taken back a spurious trace: the states it
    // dropped or narrowed may have stood for states the model reaches, whose
    // successors the list then never makes, so a search that finds nothing
    // no longer shows that nothing is there. It stays false for as long as
    // the list keeps its states.
    bool coversReachable() const { return !refined_; }
    // Whether a state stored by an earlier query led to a spurious find.
    bool spuriousStored() const { return spuriousStored_; }
    // The list was emptied: what the refinements did to it is gone.
    void listCleared();

private:
    // Takes back a spurious find: the find leaves the list, the exact
    // states of the replay (l1) stand in for the hulls they were merged
    // into, and the states of the replay's last layer (l2) leave it.
    void refine(SymbolicState* reached, const PathList& l1, const PathList& l2);
    // Whether an earlier refinement of this search already took back a
    // find that covers the state.
    bool refutedBefore(const SymbolicState* state) const;
    void forgetRefuted();

    FilterConfiguration* configuration_; // not owned
    bool on_ = false;
    PassedWaitingList* list_ = nullptr; // not owned
    System* system_ = nullptr;          // not owned
    TraceStore* traces_ = nullptr;      // not owned
    ExpressionRef target_;
    SymbolicState* reached_ = nullptr; // the sink's
    bool confirmed_ = false;
    bool refined_ = false;
    bool spuriousStored_ = false;
    // The finds whose traces this search refuted, copies of the list's
    // hulls. A refinement reopens states whose hulls can widen back into
    // the same spurious find, so each is refined once only.
    std::vector<PooledState> refuted_;
};

#endif
