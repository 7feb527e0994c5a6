// What one search stage hands the next: a state and the transition that
// leads from it. The lists and the filters both pass it, so it sits below
// both.
#ifndef KORVEN_VERIFIER_SYSTEM_SUCCESSOR_H
#define KORVEN_VERIFIER_SYSTEM_SUCCESSOR_H

#include "verifier/system/expression.h"
#include "verifier/system/transition.h"

class SymbolicState;

struct Successor
{
    // The state the transition leaves from, or after the successor stages
    // the state it leads to. The stage that receives the successor owns the
    // state: it passes it on, or gives it back to its system's pool.
    SymbolicState* state = nullptr;
    // The producer's buffer, valid only during the put: a stage that keeps a
    // transition interns it. An empty transition ends a state's successors.
    Transition transition = nullptr;
    // A further constraint the source state must meet for the transition,
    // empty unless a stage sets it.
    ExpressionRef condition;
};

#endif
