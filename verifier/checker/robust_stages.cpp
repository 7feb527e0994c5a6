/*
 * Gathers the transitions of one source state in pending_ and moves them to stack_ together at the
 * end marker, since only then is their number known; the duplicator forwards a clone and leaves
 * the original with its caller.
 */
#include "verifier/checker/robust_stages.h"

#include "verifier/system/exceptions.h"
#include "verifier/system/symbolic_state.h"
#include "verifier/system/transition.h"

bool RWaitingStack::put(Successor* successor)
{
    const Transition transition = successor->transition;
    if (transition && *transition) {
        RSuccessor element;
        element.transition =
            successor->state->DiscreteState::getSystem()->internTransition(transition);
        element.revisitBound = inheritedBound;
        element.state = successor->state.take();
        pending_.push_back(std::move(element));
        return true;
    }
    // The count includes the element itself: of three pending, each gets 3 and the third comes out
    // first.
    const uint32_t siblings = uint32_t(pending_.size());
    for (RSuccessor& element : pending_) {
        element.siblings = siblings;
        element.parentOnCycle = inheritedOnCycle;
        stack_.push_back(std::move(element));
    }
    pending_.clear();
    // Reset even when nothing was pending, so the inherited values serve a single batch.
    inheritedBound = 1;
    inheritedOnCycle = false;
    return true;
}

bool RWaitingStack::get(RSuccessor* out)
{
    if (stack_.empty())
        return false;
    *out = std::move(stack_.back());
    stack_.pop_back();
    return true;
}

void RWaitingStack::clear()
{
    stack_.clear();
    pending_.clear();
}

bool StateDuplicator::put(Successor* successor)
{
    if (!next)
        throw Bug("The state duplicator has no stage to hand its copy to");
    Successor copy{PooledState(successor->state->clone()), successor->transition,
                   successor->condition};
    return next->put(&copy);
}
