// Functions that rank symbolic states: the costs of the stop sinks, the
// pruning bound of the lists and the sorting stage, and the priority of the
// priority order.
#ifndef KORVEN_VERIFIER_CHECKER_COMMON_COST_FUNCTION_H
#define KORVEN_VERIFIER_CHECKER_COMMON_COST_FUNCTION_H

#include <cstdint>

class SymbolicState;

// Reads the state only; null where states are not ranked.
using CostFunction = int32_t (*)(const SymbolicState*);

// Above every cost a state can have: the best cost while none is known.
inline constexpr int32_t noCost = 1073741823;

#endif
