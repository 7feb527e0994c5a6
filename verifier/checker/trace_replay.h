// Rebuilding the states of a diagnostic trace. The trace store keeps
// transitions only; to show a trace, its transitions are applied again from
// the initial state through the search's own successor and delay stages
// (taken from the registry by name, without extrapolation, so the zones are
// exact), and every symbolic state reached becomes a step linked to the one
// it came from.
#ifndef KORVEN_VERIFIER_CHECKER_TRACE_REPLAY_H
#define KORVEN_VERIFIER_CHECKER_TRACE_REPLAY_H

#include <list>

#include "base/object.h"
#include "verifier/checker/common/trace_store.h"
#include "verifier/system/successor.h"
#include "verifier/system/symbolic_state.h"
#include "verifier/system/expression.h"
#include "verifier/system/transition.h"

class FilterConfiguration;
class SymbolicState;
class Path;

using PathRef = base::ObjectRef<Path>;

// One step of a replayed trace. A chain is held from its last step: each
// step holds the one before it, so releasing the last releases them all.
class Path : public base::Object
{
public:
    // Takes the state; every other field as the engine builds steps.
    Path(PathRef prev, Transition transition, PooledState state);
    Path(const Path&) = delete;
    Path& operator=(const Path&) = delete;
    // Releases the steps before it, one after the
    // other rather than nested, so a chain of any length needs no deep
    // stack.
    ~Path() override;

    // None for a first step.
    PathRef prev;
    // None until linkTraceSteps; never owns.
    Path* next = nullptr;
    // The empty transition for a first step.
    Transition transition;
    // An extra predicate for backward refinement; none in every step built
    // here.
    ExpressionRef constraint;
    // Its federation holds one zone.
    PooledState state;
    // A concrete delay before the step; 0 in every step built here.
    double delay = 0.0;
};

// The steps of a layer of the replay, in order. An entry without a step
// marks where a layer being expanded ends.
using PathList = std::list<PathRef>;

// The last stage of a replay: turns each successor into steps at the back of
// the list, one per zone of its federation, whose predecessor is the step at
// the front of the list. The zones after the first get copies of the
// successor's discrete part; the first stays with the successor's own state,
// which comes last. A successor without any zone adds nothing (its state
// stays with the caller). Always answers true.
struct append
{
    PathList* frontier; // not owned

    bool operator()(Successor* successor) const;
};

// Replays the trace from a copy of the start state and answers the last
// step of the chain, or none. Without a target the first step of the final
// layer is the answer; with one, the first whose state satisfies it.
//
// When the layer after some transition is empty and l1 is given, the
// replay retries that transition once from the discrete parts of the steps
// in l1 with every clock valuation, and ends with no answer either way: l1
// then holds the layer expanded last before the retry (or the last layer
// when none was needed), and l2, when given, the final layer after a
// successful retry. Without l1 an empty layer ends the replay with no
// answer. The lists belong to the caller and are emptied first. A replay
// that the registry's stop token asks to end has no answer either.
PathRef replayTrace(FilterConfiguration* registry, const SymbolicState* start, TraceRef trace,
                    const ExpressionRef& target, PathList* l1 = nullptr, PathList* l2 = nullptr);

// Sets next along the chain that ends in last and answers its first step
// (last itself when it has no predecessor).
PathRef linkTraceSteps(const PathRef& last);

#endif
