// Functions that rank symbolic states: the costs of the stop sinks, the
// pruning bound of the lists and the priority of the priority order. They
// travel to the stages as the value of a configuration key.
#ifndef KORVEN_VERIFIER_CHECKER_COMMON_COST_FUNCTION_H
#define KORVEN_VERIFIER_CHECKER_COMMON_COST_FUNCTION_H

#include <cstdint>

class SymbolicState;

// Reads the state only; null where states are not ranked.
using CostFunction = int32_t (*)(const SymbolicState*);

// The key value that carries the function, and the function a value carries.
inline const void* costFunctionValue(CostFunction f) { return reinterpret_cast<const void*>(f); }
// The const of the value is that of the key interface, not of any data.
inline CostFunction costFunctionOf(const void* value)
{
    return reinterpret_cast<CostFunction>(const_cast<void*>(value));
}

#endif
