// The search path of the robust reachability search and the stage where it
// finds cycles. A new state that a path state of the same discrete part
// covers closes a cycle; when time can pass on the cycle and every clock it
// bounds from above is reset on it, the cycle is followed again and again
// (backwards, then forwards with drift) to its limit set, and a state that
// the limit enlarges goes to the restart stack to be explored again. Of the
// path states that cover a new state, only the deepest whose cycle can
// repeat is accelerated, and a new state that enters a covering state
// through that state's own transition is dropped: a round of a cycle is
// gone once. A revisit bound is still inherited along the path and handed
// to the waiting stack.
#ifndef KORVEN_VERIFIER_CHECKER_ROBUST_DFS_STACK_H
#define KORVEN_VERIFIER_CHECKER_ROBUST_DFS_STACK_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/pipeline.h"
#include "verifier/checker/entry_pool.h"
#include "verifier/checker/dfs_stack.h"
#include "verifier/checker/robust_stages.h"
#include "verifier/checker/time_passage.h"
#include "verifier/system/successor.h"
#include "verifier/system/intrusive_hash_table.h"
#include "verifier/system/state_decorators.h"
#include "verifier/system/system.h"

class Extrapolator;
class FilterConfiguration;
struct StageSetup;
class PassedList;
class SymbolicState;

// Marks the clocks an evaluation bounds from above and the clocks it sets
// to a value; variables change only in copies, the state not at all. A copy
// of one clock into another is not marked.
class StepRecorder : public SimulatingStateDecorator
{
public:
    // The two sets hold one bit per clock, reference clock included.
    StepRecorder(DiscreteState& state, int32_t* variables, int32_t* metaVariables,
                 uint32_t* resetClocks, uint32_t* upperClocks);

    // Marks clock i for every constraint on i minus the reference clock;
    // lower bounds and differences are ignored. Always true.
    bool constrain(const dbm::difference_t* constraints, uint32_t n) override;
    void updateValue(uint32_t clock, int32_t value) override;

private:
    uint32_t* resetClocks_;
    uint32_t* upperClocks_;
};

// Runs, on the state, the invariants of its current locations, the guards of
// the transition's edges and its updates through a StepRecorder, adding to
// the two sets. The state is the one the transition leaves from.
void recordStepClocks(System* system, SymbolicState* state, Transition transition,
                      uint32_t* resetClocks, uint32_t* upperClocks);

class RobustDFSStack : public pipeline::CompoundFilter<Successor, Successor>
{
public:
    struct Entry : IntrusiveEntry
    {
        SymbolicState* state;     // owned until the entry is removed
        Transition transition;    // interned; the empty one for a root
        ExpressionRef constraint; // the element's extra constraint
        Entry* below;
        uint32_t depth;           // 0 for the root
        // Depth of the deepest entry at or below this one whose state
        // allows delay; -1 when none does.
        int64_t delayDepth;
        // Whether the clock sets of the step into this entry are recorded.
        bool stepRecorded;
    };

    // Takes "successor-filter", "delay-filter" and "extrapolation-filter"
    // from the registry for the forward steps of an acceleration, and from
    // its context the clocks that the queries' bounds never abstract; the
    // stages are made for the checker's setup. The passed list and the two
    // stacks are the checker's.
    RobustDFSStack(PassedList* passedList, RWaitingStack* stack, RWaitingStack* restartStack,
                   FilterConfiguration* configuration, const StageSetup& setup);
    RobustDFSStack(const RobustDFSStack&) = delete;
    RobustDFSStack& operator=(const RobustDFSStack&) = delete;
    // Gives every state still on the path back to its pool.
    ~RobustDFSStack() override;

    // Wires the forward steps, puts the extrapolation into drift mode and
    // starts the members.
    void start() override;
    // Takes an RSuccessor (as a Successor): restarts it when the cycle of
    // the deepest covering path state that can repeat enlarges it, drops it
    // when a covering path state was reached through the same transition,
    // and otherwise pushes it and passes it on, answering the next stage's
    // answer. A state the stacks do not keep stays with the caller.
    bool put(Successor* successor) override;
    // Whether the cycle from the covering entry through the path above it,
    // closed by the element, enlarged the element's zone. The clock sets
    // must hold the cycle's steps (cycleHead leaves them so).
    bool accelerateCycle(Entry* entry, RSuccessor* element);

    bool empty() const { return top_ == nullptr; }
    // The state of the top entry; the path must not be empty.
    SymbolicState* top() const { return top_->state; }
    // Removes the top entry; its state goes to the passed list and back to
    // its pool.
    void pop();
    // Removes every entry; the states only go back to their pools.
    void clear();

    Entry* topEntry() const { return top_; }
    // Records of an acceleration: only ever non-empty during one.
    std::size_t pathLength() const { return path_.size(); }
    // Passes of the two fixpoints over the stack's life, to measure them.
    uint64_t backwardPasses() const { return backwardPasses_; }
    uint64_t forwardPasses() const { return forwardPasses_; }
    // Cycles whose fixpoints ran, and their steps together.
    uint64_t accelerations() const { return accelerations_; }
    uint64_t cycleSteps() const { return cycleSteps_; }

private:
    // Of the covering entries (in candidates_), the deepest whose cycle
    // lets time pass and resets every clock it bounds from above, with the
    // clock sets left holding that cycle's steps; null when none does.
    Entry* cycleHead(RSuccessor* element);
    // The clock sets of the step into the entry, recorded on first use.
    const uint32_t* stepClocks(Entry* entry, std::size_t words);
    bool backwardFixpoint();
    bool forwardFixpoint();
    // Frees the clocks that drift around the cycle being accelerated.
    void freeDrifting(dbm::fed_t& zone) const;

    pipeline::Filter<Successor, Successor>* successorStage_ = nullptr;
    pipeline::Filter<Successor, Successor>* delayStage_ = nullptr;
    Extrapolator* extrapolation_ = nullptr;
    pipeline::Filter<Successor, Successor>* extrapolationStage_ = nullptr; // extrapolation_'s
    DummySink* sink_;
    IntrusiveHashTable table_;
    Entry* top_ = nullptr;
    PassedList* passedList_;
    RWaitingStack* stack_;
    RWaitingStack* restartStack_;
    EntryPool<Entry> pool_;
    // Scratch of the hash and of an acceleration, kept at their largest.
    std::vector<int32_t> locations_;
    std::vector<PathStep> path_;
    std::vector<uint32_t> resetClocks_;
    std::vector<uint32_t> upperClocks_;
    // The clock sets of each entry's step by depth: reset, then upper.
    std::vector<uint32_t> stepClocks_;
    std::vector<Entry*> candidates_;
    StoppedClocks stopped_;
    // Clocks that extrapolation never abstracts (the time of a fastest
    // trace): one bit each, like the two clock sets.
    std::vector<uint32_t> unabstracted_;
    // Those of them that the cycle being accelerated does not reset.
    std::vector<uint32_t> drifting_;
    uint64_t backwardPasses_ = 0;
    uint64_t forwardPasses_ = 0;
    uint64_t accelerations_ = 0;
    uint64_t cycleSteps_ = 0;
};

#endif
