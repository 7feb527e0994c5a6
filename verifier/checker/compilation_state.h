#ifndef KORVEN_VERIFIER_CHECKER_COMPILATION_STATE_H
#define KORVEN_VERIFIER_CHECKER_COMPILATION_STATE_H

// The cost functions of the trace criteria. Each reads what it needs from
// the system of the state it ranks: the hidden trace clock "#tau" and the
// meta variables "#depth" and "#dist", which a compilation adds for the
// criterion or the search order that asks for them.

#include <cstdint>

class SymbolicState;

// The earliest moment at which the state can be reached: the smallest lower
// bound of "#tau" over the zones of its federation; 1073741823 when it has
// none. Ranks states for the fastest trace.
int32_t earliestTimeCost(const SymbolicState* state);
// The number of transitions taken to reach the state ("#depth"). Ranks
// states for the shortest trace.
int32_t depthCost(const SymbolicState* state);
// The distance to the target that the distance stage keeps in "#dist": the
// priority of the distance-guided order, smaller first.
int32_t distancePriority(const SymbolicState* state);

#endif
