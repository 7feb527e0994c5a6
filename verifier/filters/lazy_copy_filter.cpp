/*
 * Runs one step behind its input: a transition waits in held until the next put shows whether
 * another follows, and only then is a copy made. For transitions t1, t2, t3 and then the marker, a
 * successor whose transition is empty, t1 and t2 go out on copies and t3 with the marker's own
 * state. Both put variants run through forward.
 */
#include "verifier/filters/lazy_copy_filter.h"

#include <utility>

#include "verifier/system/symbolic_state.h"

void LazyCopyFilter::start() { held = emptyTransition(); }

bool LazyCopyFilter::put(Successor* successor) { return forward(successor, false); }

bool ReducingLazyCopyFilter::put(Successor* successor) { return forward(successor, true); }

bool LazyCopyFilter::forward(Successor* successor, bool reducing)
{
    // A null leaves held untouched, so a waiting transition still goes out on a later put.
    if (!successor) {
        next->put(nullptr);
        return true;
    }
    // Nothing is held while the next stage runs: an exception it raises
    // leaves no transition of the run it cuts short.
    if (successor->transition[0]) {
        if (held[0]) {
            const Transition transition = std::exchange(held, emptyTransition());
            SymbolicState* state = successor->state.get();
            Successor copy{PooledState(reducing ? state->duplicate() : state->clone()), transition,
                           {}};
            next->put(&copy);
        }
        if (reducing)
            next->put(nullptr);
        held = successor->state->DiscreteState::getSystem()->internTransition(
            successor->transition);
        return true;
    }
    // A marker without successors: its state goes back with the marker.
    if (!held[0])
        return true;
    // Has to come before the move below, which takes the state out of successor.
    if (reducing)
        successor->state->canonize();
    Successor last{std::move(successor->state), std::exchange(held, emptyTransition()), {}};
    next->put(&last);
    next->put(nullptr);
    return true;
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
