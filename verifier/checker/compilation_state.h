#ifndef KORVEN_VERIFIER_CHECKER_COMPILATION_STATE_H
#define KORVEN_VERIFIER_CHECKER_COMPILATION_STATE_H

// What the model checker's last compilation leaves for the stage factories
// and cost functions, which are handed only the registry and a stage name.
// Only the model checker that compiled last agrees with it; the engine has
// at most one. The clock index of "#tau", tauClockIndex, lives with the
// symbolic states, whose writer leaves that clock out.

#include <cstdint>

#include "verifier/checker/common/options.h"
#include "verifier/system/system.h"

class SymbolicState;
class Variable;

extern Variable* depthVariable;       // "#depth" of the active system, or null
extern Variable* distVariable;        // "#dist" of the active system, or null
extern Options activeOptions; // the options of the model checker that compiled last
extern SystemRef activeSystem;        // the System compiled last, or null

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

// The same assignments as a compilation makes, for whoever prepares a
// search by other means. The system gains a reference here and the one it
// replaces loses one; the variables are plain pointers into it.
void setActiveOptions(const Options& options);
void setActiveSystem(System* system);
void setDepthVariable(Variable* variable);
void setDistVariable(Variable* variable);

#endif
