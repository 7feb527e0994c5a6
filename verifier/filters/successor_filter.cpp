#include "verifier/filters/successor_filter.h"

#include "verifier/checker/common/keys.h"
#include "verifier/filters/state_guard.h"
#include "verifier/system/edge.h"
#include "verifier/system/location.h"
#include "verifier/system/symbolic_state.h"
#include "verifier/system/system.h"

void SuccessorFilter::configure(const char* key, const void* value)
{
    if (key == keys::SPACEOPT)
        reductionLevel = *static_cast<const int32_t*>(value);
    else if (key == keys::RECORD_SOURCE)
        recordSource = static_cast<SymbolicState*>(const_cast<void*>(value));
}

bool SuccessorFilter::applyGuards(Successor* successor)
{
    SymbolicState* state = successor->state;
    for (Transition t = successor->transition; *t; ++t) {
        if (!(*t)->evaluateGuard(state))
            return false;
    }
    return true;
}

bool SuccessorFilter::put(Successor* successor)
{
    if (!successor)
        return true;
    StateGuard guard(successor->state);
    if (!applyGuards(successor)) {
        guard.drop();
        return false;
    }
    guard.release();
    return computeSuccessor(successor);
}

bool SuccessorFilter::computeSuccessor(Successor* successor)
{
    SymbolicState* state = successor->state;
    StateGuard guard(state);
    if (recordSource) {
        state->copyDiscreteTo(*recordSource);
        recordSource->setZone(state->getZone());
    }
    const Transition transition = successor->transition;
    for (Transition t = transition; *t; ++t)
        state->setLocation((*t)->getSource()->getProcessIndex(), (*t)->getTarget());
    state->getSystem()->applyUpdates(state, transition);

    // A successor that is never entered again through a loop entry may be
    // forgotten once explored; the level says how eagerly.
    int32_t keep = 1;
    switch (reductionLevel) {
    case 0:
        break;
    case 1:
        if (state->inCommittedLocation(-1))
            keep = state->leavesNoLoopEntry(transition) ? 0 : 1;
        break;
    case 3:
        keep = 0;
        break;
    default:
        keep = state->leavesNoLoopEntry(transition) ? 0 : 1;
        break;
    }
    state->setTraceFlag(keep);
    guard.release();
    return next->put(successor);
}

bool BlockingSuccessorFilter::put(Successor* successor)
{
    if (!successor)
        return true;
    StateGuard guard(successor->state);
    if ((successor->condition && successor->condition->evaluate(successor->state) == 0)
        || !applyGuards(successor)) {
        guard.drop();
        return false;
    }
    guard.release();
    return computeSuccessor(successor);
}

FilterSuccessorByTransition::FilterSuccessorByTransition(Transition transition)
    : transition_(transition)
{
}

FilterSuccessorByTransition::FilterSuccessorByTransition()
    : transition_(emptyTransition())
{
}

bool FilterSuccessorByTransition::put(Successor* successor)
{
    if (!successor)
        return false;
    if (equalTransitions(successor->transition, transition_))
        return next->put(successor);
    SymbolicState::recycle(successor->state);
    return false;
}

pipeline::Connectable* createSuccessorFilter(FilterConfiguration*, const char*)
{
    return new SuccessorFilter;
}

pipeline::Connectable* createBlockingSuccessorFilter(FilterConfiguration*, const char*)
{
    return new BlockingSuccessorFilter;
}
