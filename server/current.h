#ifndef KORVEN_SERVER_CURRENT_H
#define KORVEN_SERVER_CURRENT_H

// The current system (the model received last) and the current model
// checker built from it on demand. Both are process-wide and owned here.

namespace server {

// True when KORVEN_OLD_SYNTAX was present at start-up: received models are
// then read in the older syntax.
bool oldSyntax();

// Makes sure the current model checker exists, building it from the current
// system and a copy of the options block. Throws ProtocolError
// "No system received" when there is no current system.
void getModelChecker();

// Releases the current model checker, so the next command that needs one
// builds it afresh from the options block.
void dropModelChecker();

// Registered with atexit by the process entry.
void releaseModelCheckerAtExit();

}  // namespace server

#endif
