// What one search stage hands the next: a state and the transition that
// leads from it. The lists and the filters both pass it, so it sits below
// both.
#ifndef KORVEN_VERIFIER_SYSTEM_SUCCESSOR_H
#define KORVEN_VERIFIER_SYSTEM_SUCCESSOR_H

#include "verifier/system/expression.h"
#include "verifier/system/symbolic_state.h"
#include "verifier/system/transition.h"

struct Successor
{
    // The state the transition leaves from, or after the successor stages
    // the state it leads to. A stage that keeps the state takes it out of
    // the handle; one that drops it just returns, and the producer's record
    // gives an owned state back when it is overwritten or goes. Before the
    // copy stage the successors only lend their source state.
    PooledState state;
    // The producer's buffer, valid only during the put: a stage that keeps a
    // transition interns it. An empty transition ends a state's successors.
    Transition transition = nullptr;
    // A further constraint the source state must meet for the transition,
    // empty unless a stage sets it.
    ExpressionRef condition;
};

#endif
