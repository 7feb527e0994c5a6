// The stages that take a transition: guards, target locations, updates and
// the keep flag, and the trace replay stage that lets one transition through.
#ifndef KORVEN_VERIFIER_FILTERS_SUCCESSOR_FILTER_H
#define KORVEN_VERIFIER_FILTERS_SUCCESSOR_FILTER_H

#include <cstdint>
#include <vector>

#include "base/object.h"
#include "base/pipeline.h"
#include "dbm/fed.h"
#include "verifier/checker/common/options.h"
#include "verifier/system/successor.h"
#include "verifier/system/symbolic_state.h"

class Edge;
class FilterConfiguration;
struct StageSetup;
class System;

class SuccessorFilter : public pipeline::AbstractFilter<Successor, Successor>
{
public:
    // The reduction says how eagerly the successors may be forgotten once
    // explored: it sets their keep flag.
    explicit SuccessorFilter(Reduction reduction) : reductionLevel(reduction) {}
    SuccessorFilter(const SuccessorFilter&) = delete;
    SuccessorFilter& operator=(const SuccessorFilter&) = delete;

    // Where every guarded source state goes from now on; null: nowhere.
    void setRecordSource(SymbolicState* source) { recordSource = source; }
    // Whether the successor of the transition from the source may be one
    // that the reduction lets be forgotten once explored, as far as it
    // tells before the guards: not where the emitting edge, which always
    // takes part, enters a loop entry, nor, at the conservative level, where
    // no process would be in a committed location. A marker may be.
    static bool mayBeForgotten(Reduction reduction, SymbolicState& source, Transition transition);
    // Null: true, nothing forwarded. A false guard drops the successor and
    // answers false; otherwise the downstream answer.
    bool put(Successor* successor) override;

protected:
    // From the guarded source to the successor: records the source, moves
    // the processes, runs the updates, sets the keep flag and forwards.
    bool computeSuccessor(Successor* successor);
    // The guards of every edge in order; false at the first that fails.
    static bool applyGuards(Successor* successor);

    // Receives every guarded source state when set; its zone is shared.
    SymbolicState* recordSource = nullptr;
    const Reduction reductionLevel;
};

// Evaluates the successor's condition first: liveness searches of models
// whose transitions carry one (priorities, guarded broadcast receivers).
class BlockingSuccessorFilter : public SuccessorFilter
{
public:
    using SuccessorFilter::SuccessorFilter;
    bool put(Successor* successor) override;
};

// One candidate successor of a broadcast transition: the receivers whose
// guard holds on its part of the source zone.
class BroadcastHelper : public base::Object
{
public:
    explicit BroadcastHelper(int32_t capacity) : edges(std::size_t(capacity), nullptr) {}

    // Where the candidate applies; a placeholder of dimension 1 until a zone
    // is swapped in.
    dbm::fed_t zone;
    // The participating edges, emitter first, then null.
    std::vector<Edge*> edges;
    int32_t edgeCount = 0;
    // The negated guards of the receivers that stay out; empty when none do.
    ExpressionRef condition;

    void append(Edge* edge) { edges[std::size_t(edgeCount++)] = edge; }
};

// Replaces the successor stage when broadcast receivers have clock guards: a
// receiver takes part exactly where its guard holds, which splits the source
// zone into one successor per set of receivers. Broadcast transitions are
// buffered until the end of the state's successors and then resolved
// against the other transitions of the same emitting edge.
class SuccessorFilterBroadcast : public SuccessorFilter
{
public:
    // A transition of the system lists at most one edge per process.
    SuccessorFilterBroadcast(const System& system, Reduction reduction);
    // Drops what an interrupted run left buffered.
    void start() override;
    // Null or the end-of-state marker: emits the buffered candidates and
    // answers false. A broadcast with receivers is buffered (true).
    bool put(Successor* successor) override;

private:
    using Group = std::vector<base::ObjectRef<BroadcastHelper>>;

    bool flush();
    void resolve();
    // Gives the buffered states back to the pool and forgets the groups.
    void drop();
    base::ObjectRef<BroadcastHelper> newHelper() const;

    std::vector<Group> groups;
    std::vector<PooledState> sourceStates;
    // The emitting edge of each group: only transitions of the same emitting
    // edge cover each other's receivers.
    std::vector<const Edge*> groupEmitters;
    const int32_t transitionCapacity;
};

// Lets through only the successor of one transition, dropping the others;
// trace replay sets the transition of each step.
class FilterSuccessorByTransition : public pipeline::AbstractFilter<Successor, Successor>
{
public:
    // The array is not copied: it must outlive its use here.
    explicit FilterSuccessorByTransition(Transition transition);
    FilterSuccessorByTransition();

    void setTransition(Transition transition) { transition_ = transition; }
    Transition getTransition() const { return transition_; }
    // Null: false.
    bool put(Successor* successor) override;

private:
    Transition transition_;
};

pipeline::Connectable* createSuccessorFilter(FilterConfiguration* configuration, const char* name,
                                             const StageSetup& setup);
pipeline::Connectable* createSuccessorFilterBroadcast(FilterConfiguration* configuration,
                                                      const char* name, const StageSetup& setup);
pipeline::Connectable* createBlockingSuccessorFilter(FilterConfiguration* configuration,
                                                     const char* name, const StageSetup& setup);

#endif
