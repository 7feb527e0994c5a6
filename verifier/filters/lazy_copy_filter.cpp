#include "verifier/filters/lazy_copy_filter.h"

#include "verifier/system/symbolic_state.h"

void LazyCopyFilter::start() { held = emptyTransition(); }

bool LazyCopyFilter::put(Successor* successor)
{
    if (!successor) {
        next->put(nullptr);
        return true;
    }
    try {
        if (successor->transition[0]) {
            if (held[0]) {
                Successor copy{successor->state->clone(), held, {}};
                next->put(&copy);
            }
            held = internTransition(successor->transition);
            return true;
        }
        if (!held[0]) {
            SymbolicState::recycle(successor->state);
            return true;
        }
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

bool ReducingLazyCopyFilter::put(Successor* successor)
{
    if (!successor) {
        next->put(nullptr);
        return true;
    }
    try {
        if (successor->transition[0]) {
            if (held[0]) {
                Successor copy{successor->state->duplicate(), held, {}};
                next->put(&copy);
            }
            held = internTransition(successor->transition);
            next->put(nullptr);
            return true;
        }
        if (!held[0]) {
            SymbolicState::recycle(successor->state);
            return true;
        }
        successor->state->canonize();
        Successor last{successor->state, held, {}};
        held = emptyTransition();
        next->put(&last);
        next->put(nullptr);
        return true;
    } catch (...) {
        held = emptyTransition();
        throw;
    }
}

pipeline::Connectable* createLazyCopyFilter(FilterConfiguration*, const char*)
{
    return new LazyCopyFilter;
}

pipeline::Connectable* createReducingLazyCopyFilter(FilterConfiguration*, const char*)
{
    return new ReducingLazyCopyFilter;
}
