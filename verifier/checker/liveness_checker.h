// The liveness search: a depth-first search for a maximal path along which
// the property expression holds in every state. A path found is reported as
// a pair of trace indices (where its loop starts, where it ends): a cycle
// closed on the current path, or a state where the path can only end in a
// deadlock or wait for ever. E[] searches for its formula, A<> for the
// negation; the leads-to search runs one inside its reachability search.
#ifndef KORVEN_VERIFIER_CHECKER_LIVENESS_CHECKER_H
#define KORVEN_VERIFIER_CHECKER_LIVENESS_CHECKER_H

#include <cstdint>
#include <deque>
#include <utility>

#include "base/pipeline.h"
#include "base/slab_pool.h"
#include "verifier/system/stop_token.h"
#include "verifier/checker/target_listener.h"
#include "verifier/system/expression.h"
#include "verifier/system/successor.h"

class ConvexDelayFilter;
class DFSStack;
class DeadlockDetector;
class FilterConfiguration;
struct StageSetup;
class PassedList;
class RestrictedDelayFilter;
class SuccessorToSymbolicStateFilter;
class SymbolicState;
class UnboundednessDetector;

// The transitions still to explore, newest on top. A record names the
// source state of its transition, a state on the depth-first stack that the
// record does not own, so memory holds one state per step of the path and
// not one per pending transition.
class WaitingStack : public pipeline::Buffer<Successor, Successor>
{
public:
    // The end-of-state marker (empty transition) is accepted and ignored;
    // any other successor is recorded with its transition interned and its
    // condition kept. Always true.
    bool put(Successor* successor) override;
    // False when empty; otherwise moves the newest record into out.
    bool get(Successor* out) override;
    uint32_t size() const override { return uint32_t(records_.size()); }
    void clear() { records_.clear(); }
    // Records the transition, already interned, from the state.
    void push(SymbolicState* state, Transition transition);
    // Removes the newest records that name the state.
    void discard(const SymbolicState* state);

private:
    // The queue's blocks, apart from the heap and given back with the stack.
    base::SlabPool blocks_{512};
    std::deque<Successor, base::SlabAllocator<Successor>> records_{base::SlabAllocator<Successor>(blocks_)};
};

class LivenessChecker : public pipeline::CompoundFilter<Successor, std::pair<int32_t, int32_t>>,
                        public TargetListener
{
public:
    using Pair = std::pair<int32_t, int32_t>;

    // Takes its stages from the registry: "passed-list",
    // "successor-filter-liveness", "tracestore-filter", "extrapolation-filter"
    // and "transition-filter-liveness"; the last two but one may be missing.
    // The stages are made for the setup; its trace store puts the trace
    // store stage into the chain.
    LivenessChecker(FilterConfiguration* configuration, const StageSetup& setup);
    LivenessChecker(const LivenessChecker&) = delete;
    LivenessChecker& operator=(const LivenessChecker&) = delete;
    ~LivenessChecker() override;

    // Its sink kept a path: the search ends at its next step.
    void targetFound(SymbolicState* state) override;
    // The expression the paths keep to, which chooses the delay stage (the
    // convex one for an expression without clock constraints). Bug for none.
    void setProperty(const ExpressionRef& expression);
    // Wires the stages, then starts them. Bug without a result sink or
    // without one of the required stages.
    void start() override;
    // Searches from the initial successor, whose state the search owns; true
    // in every case. Afterwards both stacks are empty and the passed list
    // holds every fully explored state, unless the search was stopped. Bug
    // when no expression chose a delay stage.
    bool put(Successor* initial) override;
    // Empties both stacks and the passed list.
    void finish() override;

    const WaitingStack& getWaitingStack() const { return *waiting_; }
    const DFSStack& getStack() const { return *stack_; }
    // The search's zones come from the lower/upper abstraction, which keeps
    // every cycle but may widen a zone beyond its invariants and beyond
    // where the expression holds, and add valuations that deadlock: each new
    // zone is cut by a clock-constrained expression again, the path-end
    // detectors look at what the invariants allow, and a deadlock is only
    // noted, for a search under another abstraction to confirm. Off until
    // set.
    void setLowerUpperZones(bool on);
    // A deadlock was noted since start.
    bool deadlockNoted() const;

private:
    // Between the depth-first stack and the result sink: notes that the
    // successor on its way closed a cycle, so the stack did not take it.
    struct CycleRelay : pipeline::Sink<Pair>
    {
        bool put(Pair* pair) override;
        LivenessChecker* checker;
    };
    // The end of the chain of new successors: the fan-out, then the records
    // of the transitions of a successor that closed a cycle go, since no
    // stage kept its state; the caller's record gives that back.
    struct ChainEnd : pipeline::Sink<Successor>
    {
        bool put(Successor* successor) override;
        LivenessChecker* checker;
    };
    // The fan-out's last sink: the records of the new state's transitions,
    // from the deadlock test's enumeration when it made one with the stage
    // the search would use, else from the search's transition stage.
    struct Expand : pipeline::Sink<Successor>
    {
        bool put(Successor* successor) override;
        LivenessChecker* checker;
    };

    const StopToken& stopToken_;
    // The sink kept what the query looks for.
    bool found_ = false;
    const bool traceStore_;
    bool lowerUpper_ = false;
    // The expression, when it has clock constraints.
    ExpressionRef clocked_;
    bool cycleReported_ = false;
    // The deadlock test enumerates transitions with a stage from the same
    // factory as the search's transition stage.
    bool shareTransitions_ = false;
    WaitingStack* waiting_ = nullptr;
    DFSStack* stack_ = nullptr;
    PassedList* passed_ = nullptr;
    // Explores the states of the depth-first stack in place: the stack owns
    // them, and the transition stage only borrows each one it is given.
    pipeline::Filter<SymbolicState, Successor>* transition_ = nullptr;
    SuccessorToSymbolicStateFilter* extractor_ = nullptr;
    pipeline::Filter<Successor, Successor>* successor_ = nullptr;
    pipeline::Filter<Successor, Successor>* traceStoreStage_ = nullptr;
    pipeline::Filter<Successor, Successor>* extrapolation_ = nullptr;
    DeadlockDetector* deadlock_ = nullptr;
    UnboundednessDetector* unbounded_ = nullptr;
    pipeline::While<Successor>* fanOut_ = nullptr;
    pipeline::Filter<Successor, Successor>* delay_ = nullptr;
    RestrictedDelayFilter* restricted_ = nullptr;
    ConvexDelayFilter* convex_ = nullptr;
    CycleRelay relay_;
    ChainEnd end_;
    Expand expand_;
};

LivenessChecker* createLivenessChecker(FilterConfiguration* configuration, const StageSetup& setup);

#endif
