// The transition stage of liveness searches on models with priorities or
// with broadcast receivers that carry clock guards. There the plain
// transition stage cannot tell which transitions are really enabled: a
// transition of lower priority is blocked where a higher one is enabled, and
// a guarded broadcast splits into transitions with different receivers. This
// stage works that out on a copy of the state and hands on, for every
// transition that survives, a successor holding the source state itself,
// the transition and the condition under which it is taken; the blocking
// successor stage applies both later.
#ifndef KORVEN_VERIFIER_FILTERS_LIVENESS_TRANSITION_FILTER_H
#define KORVEN_VERIFIER_FILTERS_LIVENESS_TRANSITION_FILTER_H

#include "base/pipeline.h"
#include "verifier/system/successor.h"

class FilterConfiguration;
struct StageSetup;
class LazyCopyFilter;
class PriorityFilter;
class SuccessorFilterBroadcast;
class SymbolicState;

// Remembers each state it is given and passes a full copy on.
class CopySource : public pipeline::AbstractFilter<SymbolicState, SymbolicState>
{
public:
    bool put(SymbolicState* state) override;

    // The state of the last put; only meaningful during it. Not owned.
    SymbolicState* source = nullptr;
};

// Gives each successor's state back to the pool and lends the state the copy
// source remembers in its place. Null successors end here.
class RestoreSource : public pipeline::AbstractFilter<Successor, Successor>
{
public:
    explicit RestoreSource(const CopySource* copySource) : copySource(copySource) {}

    // Null: true, nothing passed on.
    bool put(Successor* successor) override;

private:
    const CopySource* copySource; // not owned
};

class SpecialLivenessTransitionFilter : public pipeline::CompoundFilter<SymbolicState, Successor>
{
public:
    // Takes the transition stage from the registry under "transition-filter";
    // makes the others itself. All are made for the setup.
    SpecialLivenessTransitionFilter(bool priorities, bool broadcast,
                                    FilterConfiguration* configuration, const StageSetup& setup);

    // Wires the members, then starts them. Bug when the registry gave no
    // transition stage.
    void start() override;
    // Every successor emitted holds the given state, which stays the
    // caller's: whoever changes it copies it first. Answers the transition
    // stage's answer.
    bool put(SymbolicState* state) override;

private:
    // Makes the member the collection's and answers it.
    template <typename T>
    T* adopt(T* member)
    {
        members.add(member);
        return member;
    }

    CopySource* copySource;
    pipeline::Filter<SymbolicState, Successor>* transition = nullptr;
    LazyCopyFilter* lazyCopy;
    PriorityFilter* priority = nullptr;
    SuccessorFilterBroadcast* broadcast = nullptr;
    RestoreSource* restore;
};

pipeline::Connectable* createLivenessTransitionFilterPriorityBroadcast(
    FilterConfiguration* configuration, const char* name, const StageSetup& setup);
pipeline::Connectable* createLivenessTransitionFilterPriority(
    FilterConfiguration* configuration, const char* name, const StageSetup& setup);
pipeline::Connectable* createLivenessTransitionFilterBroadcast(
    FilterConfiguration* configuration, const char* name, const StageSetup& setup);

#endif
