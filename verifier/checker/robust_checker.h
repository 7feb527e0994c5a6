// The robust reachability search (A[]* and E<>*): depth first, with every
// extrapolation in drift mode. Its path stack accelerates the cycles it
// closes; a state whose zone a cycle's limit enlarged is explored again once
// the path is empty. Each explored state's copy goes to the query, and the
// first copy that satisfies it reaches the output.
#ifndef KORVEN_VERIFIER_CHECKER_ROBUST_CHECKER_H
#define KORVEN_VERIFIER_CHECKER_ROBUST_CHECKER_H

#include "base/pipeline.h"
#include "verifier/system/stop_token.h"
#include "verifier/checker/target_listener.h"
#include "verifier/checker/robust_stages.h"
#include "verifier/system/successor.h"

class Extrapolator;
class FilterConfiguration;
struct StageSetup;
class PassedList;
class QueryFilter;
class RobustDFSStack;
class SuccessorToSymbolicStateFilter;
class SymbolicState;

class RobustReachabilityChecker : public pipeline::CompoundFilter<Successor, Successor>,
                                  public TargetListener
{
public:
    // Takes "passed-list", "successor-filter", "tracestore-filter",
    // "transition-filter", "delay-filter", "query-filter" and
    // "extrapolation-filter" from the registry, made for the setup (a stage
    // of another type than the search needs is a Bug); the trace store
    // stage, the query and the extrapolation may be missing. The setup's
    // trace store puts the trace store stage into the chain.
    RobustReachabilityChecker(FilterConfiguration* configuration, const StageSetup& setup);
    RobustReachabilityChecker(const RobustReachabilityChecker&) = delete;
    RobustReachabilityChecker& operator=(const RobustReachabilityChecker&) = delete;

    // Its sink kept a state: the search ends at the next expansion.
    void targetFound(SymbolicState* state) override;
    // The state predicate the search looks for, taken by the query stage.
    void setTarget(ExpressionRef target);
    // Wires the stages and starts them. Bug without a result sink or a
    // required stage.
    void start() override;
    // Searches from the initial successor, whose state it takes; true in
    // every case. Afterwards both stacks and the path are empty; unless the
    // search was stopped, the passed list holds every explored state. On an
    // error every state goes back to its pool before the error passes on.
    bool put(Successor* initial) override;
    // Empties the path and the stack, and forgets the explored states.
    void finish() override;

    const RWaitingStack& getStack() const { return *stack_; }
    const RWaitingStack& getRestartStack() const { return *restartStack_; }
    const RobustDFSStack& getPath() const { return *dfsStack_; }

private:
    // Gives every state of the stacks and of the path back to its pool.
    void drop();

    const StopToken& stopToken_;
    // The sink kept what the query looks for.
    bool found_ = false;
    const bool tracing_;
    RWaitingStack* stack_ = nullptr;
    RWaitingStack* restartStack_ = nullptr;
    RobustDFSStack* dfsStack_ = nullptr;
    PassedList* passedList_ = nullptr;
    // Explores the states of the path in place: the path owns them, and the
    // transition stage only borrows each one it is given.
    pipeline::Filter<SymbolicState, Successor>* transitionStage_ = nullptr;
    SuccessorToSymbolicStateFilter* toSymbolic_ = nullptr;
    pipeline::Filter<Successor, Successor>* successorStage_ = nullptr;
    Extrapolator* extrapolation_ = nullptr;
    pipeline::Filter<Successor, Successor>* extrapolationStage_ = nullptr; // extrapolation_'s
    pipeline::Filter<Successor, Successor>* traceStage_ = nullptr;
    pipeline::Filter<Successor, Successor>* delayStage_ = nullptr;
    StateDuplicator* duplicator_ = nullptr;
    QueryFilter* queryStage_ = nullptr;
    pipeline::While<Successor>* fanOut_ = nullptr;
};

RobustReachabilityChecker* createRobustReachabilityChecker(FilterConfiguration* configuration,
                                                           const StageSetup& setup);

#endif
