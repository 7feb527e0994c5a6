#include "verifier/filters/lazy_copy_filter.h"

#include "verifier/system/symbolic_state.h"

void LazyCopyFilter::start() { held = emptyTransition(); }

bool LazyCopyFilter::put(Successor* successor) { return forward(successor, false); }

bool ReducingLazyCopyFilter::put(Successor* successor) { return forward(successor, true); }

bool LazyCopyFilter::forward(Successor* successor, bool reducing)
{
    if (!successor) {
        next->put(nullptr);
        return true;
    }
    try {
        if (successor->transition[0]) {
            if (held[0]) {
                SymbolicState* state = successor->state;
                Successor copy{reducing ? state->duplicate() : state->clone(), held, {}};
                next->put(&copy);
            }
            held = successor->state->DiscreteState::getSystem()->internTransition(
                successor->transition);
            if (reducing)
                next->put(nullptr);
            return true;
        }
        if (!held[0]) {
            SymbolicState::recycle(successor->state);
            return true;
        }
        if (reducing)
            successor->state->canonize();
        Successor last{successor->state, held, {}};
        held = emptyTransition();
        next->put(&last);
        next->put(nullptr);
        return true;
    } catch (...) {
        // The source state stays with the stage in front; what we hold
        // belongs to a run that will not be finished.
        held = emptyTransition();
        throw;
    }
}

pipeline::Connectable* createLazyCopyFilter(FilterConfiguration*, const char*, const StageSetup&)
{
    return new LazyCopyFilter;
}

pipeline::Connectable* createReducingLazyCopyFilter(FilterConfiguration*, const char*,
                                                    const StageSetup&)
{
    return new ReducingLazyCopyFilter;
}
