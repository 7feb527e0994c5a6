/*
 * Runs a depth-first search over symbolic states through one wired loop. A waiting transition
 * becomes a successor, passes delay and extrapolation, and reaches the path if the passed list
 * lets it through. From the path a fan-out feeds both the transition stage, which refills the
 * waiting stack, and a copy for the query. The stages must be wired by start before put runs the
 * loop, and found_ carries the sink's answer back into it.
 */
#include "verifier/checker/robust_checker.h"

#include "verifier/checker/common/filter_configuration.h"
#include "verifier/checker/robust_dfs_stack.h"
#include "verifier/filters/query_filter.h"
#include "verifier/filters/extrapolation_filter.h"
#include "verifier/lists/passed_list.h"
#include "verifier/system/exceptions.h"
#include "verifier/system/symbolic_state.h"
#include "verifier/system/transition.h"

// An optional or required stage the registry lacks leaves its pointer null here; start rejects the
// required ones.
RobustReachabilityChecker::RobustReachabilityChecker(FilterConfiguration* configuration,
                                                     const StageSetup& setup)
    : stopToken_(configuration->context().stop), tracing_(setup.traceStore != nullptr)
{
    members.add(configuration->create(passedList_, stages::PASSED_LIST, setup));
    members.add(configuration->create(successorStage_, stages::SUCCESSOR_FILTER, setup));
    members.add(configuration->create(traceStage_, stages::TRACESTORE_FILTER, setup));
    // Lending is switched on in a copy of the setup, so that no other stage is made with it.
    StageSetup lent = setup;
    lent.lending = true;
    members.add(configuration->create(transitionStage_, stages::TRANSITION_FILTER, lent));
    members.add(configuration->create(delayStage_, stages::DELAY_FILTER, setup));
    members.add(configuration->create(queryStage_, stages::QUERY_FILTER, setup));
    if (configuration->create(extrapolation_, stages::EXTRAPOLATION_FILTER, setup)) {
        members.add(&extrapolation_->stage());
        extrapolationStage_ = &extrapolation_->stage();
    }
    members.add(toSymbolic_ = new SuccessorToSymbolicStateFilter);
    members.add(stack_ = new RWaitingStack);
    // Enlarged states belong to no path entry: this stack owns them.
    members.add(restartStack_ = new RWaitingStack);
    members.add(dfsStack_ =
                    new RobustDFSStack(passedList_, stack_, restartStack_, configuration, setup));
    members.add(fanOut_ = new pipeline::While<Successor>);
    members.add(duplicator_ = new StateDuplicator);
}

void RobustReachabilityChecker::targetFound(SymbolicState*) { found_ = true; }

void RobustReachabilityChecker::setTarget(ExpressionRef target)
{
    // Without a query stage the target is dropped, and start sends the copy of each explored state
    // straight to the sink.
    if (queryStage_)
        queryStage_->setPredicate(std::move(target));
}

void RobustReachabilityChecker::start()
{
    if (next == nullptr)
        throw Bug("The robust reachability search has no result sink");
    if (!passedList_ || !successorStage_ || !transitionStage_ || !delayStage_ || !toSymbolic_)
        throw Bug("The robust reachability search lacks its passed list, successor, transition "
                  "or delay stage");
    // The fan-out holds several outputs, so those of an earlier start must go before the two below
    // are connected.
    fanOut_->clear();

    pipeline::Filter<Successor, Successor>* last = successorStage_;
    auto append = [&last](pipeline::Filter<Successor, Successor>* stage) {
        last->connect(stage);
        last = stage;
    };
    if (tracing_ && traceStage_)
        append(traceStage_);
    append(delayStage_);
    if (extrapolationStage_)
        append(extrapolationStage_);
    last->connect(passedList_);
    passedList_->connect(dfsStack_);
    dfsStack_->connect(fanOut_);

    fanOut_->connect(toSymbolic_);
    fanOut_->connect(duplicator_);
    toSymbolic_->connect(transitionStage_);
    transitionStage_->connect(stack_);
    if (queryStage_) {
        duplicator_->connect(queryStage_);
        queryStage_->connect(next);
    } else {
        duplicator_->connect(next);
    }

    if (extrapolation_)
        extrapolation_->setDrift(true);
    members.start();
}

bool RobustReachabilityChecker::put(Successor* initial)
{
    // Reset before the first put below, because the initial state itself may already meet the
    // query.
    found_ = false;
    RSuccessor current;
    current.state = std::move(initial->state);
    current.transition = initial->transition
                             ? current.state->DiscreteState::getSystem()->internTransition(initial->transition)
                             : emptyTransition();
    if (!delayStage_)
        throw Bug("The robust reachability search has no delay stage");
    try {
        // The initial state enters at the delay stage, since no transition has to be fired to
        // reach it.
        delayStage_->put(&current);
        // Each round empties the waiting stack, unwinds the path and then restarts from one
        // enlarged state, until none is left.
        for (;;) {
            while (!found_ && !stopToken_.requested() && stack_->get(&current)) {
                // Back to the state the transition leaves from.
                while (dfsStack_->empty() || dfsStack_->top() != current.state.get()) {
                    // Waiting transitions are taken deepest first. With a path A, B, C and the
                    // next transition leaving A, C and B are popped and A stays on top. An empty
                    // path here means that this order was broken.
                    if (dfsStack_->empty())
                        throw Bug("A waiting transition of the robust search leaves no state of "
                                  "its path");
                    dfsStack_->pop();
                }
                // The state still belongs to the path and the stages work in place, so the
                // successor is built on a clone.
                current.state = PooledState(current.state->clone());
                successorStage_->put(&current);
            }
            // A restarted state must begin a new path, where it is compared with no entry of the
            // old one. The pops also hand the remaining states to the passed list, even after a
            // find or a stop.
            while (!dfsStack_->empty())
                dfsStack_->pop();
            if (found_ || stopToken_.requested() || !restartStack_->get(&current))
                break;
            // Delay and extrapolation made the enlarged zone already; the
            // passed list decides whether anything of it is new.
            passedList_->put(&current);
        }
    } catch (...) {
        // Unlike the pops above, this passes none of the path's states to the passed list.
        drop();
        throw;
    }
    stack_->clear();
    restartStack_->clear();
    return true;
}

void RobustReachabilityChecker::finish()
{
    drop();
    if (passedList_)
        passedList_->clear();
}

void RobustReachabilityChecker::drop()
{
    stack_->clear();
    restartStack_->clear();
    dfsStack_->clear();
}

RobustReachabilityChecker* createRobustReachabilityChecker(FilterConfiguration* configuration,
                                                           const StageSetup& setup)
{
    return new RobustReachabilityChecker(configuration, setup);
}
