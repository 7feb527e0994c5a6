#ifndef KORVEN_SERVER_CURRENT_H
#define KORVEN_SERVER_CURRENT_H

// The current system (the model received last) and the current model
// checker built from it on demand. Both are process-wide and owned here.

#include <memory>

#include "model/core/system.h"
#include "verifier/checker/model_checker.h"

namespace server {

// True when KORVEN_OLD_SYNTAX was present at start-up: received models are
// then read in the older syntax.
bool oldSyntax();

// The current system, or null.
ZEPH::TimedAutomataSystem* currentSystem();
// Makes the system current, destroying the previous one, with the model
// checker built from it (or none). The previous model checker must have been
// dropped.
void installSystem(std::unique_ptr<ZEPH::TimedAutomataSystem> system,
                   ModelCheckerRef checker = nullptr);
// Drops the model checker and destroys the current system: no system is
// current afterwards.
void discardSystem();

// A model checker for the system, from a copy of the block; what its
// constructor throws passes through. Only one model checker may live at a
// time: the current one must have been dropped.
ModelCheckerRef buildModelChecker(ZEPH::TimedAutomataSystem& model, const Options& block);

// Makes sure the current model checker exists, building it from the current
// system and a copy of the options block. Throws ProtocolError
// "No system received" when there is no current system; what the model
// checker's constructor throws passes through, leaving none.
void getModelChecker();
// The current model checker; only after getModelChecker.
ModelChecker& currentModelChecker();

// getModelChecker, then the model checker's compiled system, compiling the
// model again when a failed query left the checker without one.
SystemRef currentCompiledSystem();

// Releases the current model checker, so the next command that needs one
// builds it afresh from the options block.
void dropModelChecker();

// Registered with atexit by the process entry.
void releaseModelCheckerAtExit();

}  // namespace server

#endif
