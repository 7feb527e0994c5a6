#include "verifier/checker/liveness_checker.h"

#include "verifier/checker/common/filter_configuration.h"
#include "verifier/checker/dfs_stack.h"
#include "verifier/checker/liveness_delay.h"
#include "verifier/checker/path_end_detectors.h"
#include "verifier/filters/query_filter.h"
#include "verifier/lists/passed_list.h"
#include "verifier/system/exceptions.h"
#include "verifier/system/expression.h"
#include "verifier/system/symbolic_state.h"
#include "verifier/system/transition.h"

bool WaitingStack::put(Successor* successor)
{
    if (successor->transition == nullptr || successor->transition[0] == nullptr)
        return true;
    // The condition stays: a transition stage that splits transitions by
    // priority or by receivers attaches the part of the source state where
    // the transition is taken, and the successor stage needs it then.
    const Transition transition =
        successor->state->DiscreteState::getSystem()->internTransition(successor->transition);
    records_.push_back(Successor{successor->state.take(), transition, successor->condition});
    return true;
}

void WaitingStack::push(SymbolicState* state, Transition transition)
{
    records_.push_back(Successor{PooledState::lend(state), transition, {}});
}

bool WaitingStack::get(Successor* out)
{
    if (records_.empty())
        return false;
    *out = std::move(records_.back());
    records_.pop_back();
    return true;
}

void WaitingStack::discard(const SymbolicState* state)
{
    while (!records_.empty() && records_.back().state.get() == state)
        records_.pop_back();
}

bool LivenessChecker::CycleRelay::put(Pair* pair)
{
    checker->cycleReported_ = true;
    return checker->next->put(pair);
}

bool LivenessChecker::ChainEnd::put(Successor* successor)
{
    LivenessChecker& c = *checker;
    // The abstraction may have widened the zone beyond where the expression
    // holds; the valuations it added there were never on a path the search
    // looks for. The zone keeps what it held before the abstraction.
    if (c.lowerUpper_ && c.clocked_ && c.clocked_->evaluate(successor->state.get()) == 0)
        return false;
    // A state that closed a cycle was kept by no stage: it goes back with
    // the caller's record, and the records of its transitions go now.
    c.cycleReported_ = false;
    const bool answer = c.fanOut_->put(successor);
    if (c.cycleReported_) {
        c.cycleReported_ = false;
        c.waiting_->discard(successor->state.get());
    }
    return answer;
}

bool LivenessChecker::Expand::put(Successor* successor)
{
    LivenessChecker& c = *checker;
    SymbolicState* state = successor->state.get();
    if (c.shareTransitions_) {
        if (const std::vector<Transition>* found = c.deadlock_->transitionsOf(state)) {
            for (const Transition t : *found)
                c.waiting_->push(state, t);
            return true;
        }
    }
    return c.extractor_->put(successor);
}

LivenessChecker::LivenessChecker(FilterConfiguration* configuration, const StageSetup& setup)
    : stopToken_(configuration->context().stop), traceStore_(setup.traceStore != nullptr)
{
    relay_.checker = this;
    end_.checker = this;
    expand_.checker = this;
    // Stages from one factory enumerate a discrete state's transitions
    // alike: the deadlock test's list serves the search too.
    const FilterConfiguration::Factory transitions =
        configuration->getFactory(stages::TRANSITION_FILTER_LIVENESS);
    shareTransitions_ =
        transitions != nullptr && transitions == configuration->getFactory(stages::TRANSITION_FILTER);
    members.add(configuration->create(passed_, stages::PASSED_LIST, setup));
    members.add(configuration->create(successor_, stages::SUCCESSOR_FILTER_LIVENESS, setup));
    members.add(configuration->create(traceStoreStage_, stages::TRACESTORE_FILTER, setup));
    members.add(configuration->create(extrapolation_, stages::EXTRAPOLATION_FILTER, setup));
    StageSetup lent = setup;
    lent.lending = true;
    members.add(configuration->create(transition_, stages::TRANSITION_FILTER_LIVENESS, lent));
    members.add(extractor_ = new SuccessorToSymbolicStateFilter);
    members.add(waiting_ = new WaitingStack);
    members.add(restricted_ = new RestrictedDelayFilter);
    members.add(convex_ = new ConvexDelayFilter);
    members.add(stack_ = new DFSStack(passed_));
    members.add(deadlock_ = new DeadlockDetector(configuration, setup));
    members.add(unbounded_ = new UnboundednessDetector);
    members.add(fanOut_ = new pipeline::While<Successor>);
}

LivenessChecker::~LivenessChecker()
{
    // Records name states of the depth-first stack, which the members'
    // deletion gives back; nothing else is held.
    waiting_->clear();
}

void LivenessChecker::setProperty(const ExpressionRef& expression)
{
    if (!expression)
        throw Bug("The liveness search was given no expression");
    convex_->setExpression(expression);
    restricted_->setExpression(expression);
    if (expression->isTrivial())
        delay_ = convex_;
    else
        delay_ = restricted_;
    clocked_ = expression->isTrivial() ? ExpressionRef() : expression;
}

void LivenessChecker::targetFound(SymbolicState*) { found_ = true; }

void LivenessChecker::start()
{
    if (next == nullptr)
        throw Bug("The liveness search has no result sink");
    if (passed_ == nullptr || successor_ == nullptr || transition_ == nullptr)
        throw Bug("The liveness search lacks its passed list, successor or transition stage");
    fanOut_->clear();

    pipeline::Filter<Successor, Successor>* last = successor_;
    auto append = [&last](pipeline::Filter<Successor, Successor>* stage) {
        last->connect(stage);
        last = stage;
    };
    if (traceStore_ && traceStoreStage_)
        append(traceStoreStage_);
    if (delay_)
        append(delay_);
    if (extrapolation_)
        append(extrapolation_);
    last->connect(&end_);

    fanOut_->connect(passed_);
    fanOut_->connect(deadlock_);
    fanOut_->connect(unbounded_);
    fanOut_->connect(&expand_);
    passed_->connect(stack_);
    stack_->connect(&relay_);
    extractor_->connect(transition_);
    transition_->connect(waiting_);
    unbounded_->connect(next);
    deadlock_->connect(next);
    members.start();
}

bool LivenessChecker::put(Successor* initial)
{
    if (delay_ == nullptr)
        throw Bug("The liveness search was started before an expression chose its delay stage");
    found_ = false;
    Successor current{nullptr, emptyTransition(), {}};
    try {
        delay_->put(initial);
        while (!found_ && !stopToken_.requested()) {
            if (!waiting_->get(&current)) {
                while (!stack_->empty())
                    stack_->pop();
                return true;
            }
            while (stack_->empty() || stack_->top() != current.state.get()) {
                if (stack_->empty())
                    throw Bug("A waiting transition of the liveness search leaves no state of "
                              "its path");
                stack_->pop();
            }
            current.state = PooledState(current.state->clone());
            successor_->put(&current);
        }
    } catch (...) {
        // The states on the path go back to the pool; the records that
        // name them go with them.
        waiting_->clear();
        stack_->clear();
        throw;
    }
    stack_->clear();
    waiting_->clear();
    return true;
}

void LivenessChecker::setLowerUpperZones(bool on)
{
    lowerUpper_ = on;
    deadlock_->setLowerUpperZones(on);
    unbounded_->setLowerUpperZones(on);
}

bool LivenessChecker::deadlockNoted() const { return deadlock_->deadlockNoted(); }

void LivenessChecker::finish()
{
    stack_->clear();
    waiting_->clear();
    passed_->clear();
}

LivenessChecker* createLivenessChecker(FilterConfiguration* configuration, const StageSetup& setup)
{
    return new LivenessChecker(configuration, setup);
}
