#ifndef KORVEN_SERVER_SYSTEM_DESCRIPTION_H
#define KORVEN_SERVER_SYSTEM_DESCRIPTION_H

// The reply forms of model reception, written to standard output.

#include <cstdint>
#include <vector>

#include "model/core/system.h"
#include "verifier/system/system.h"

namespace server {

// Where a diagnostic lies, as the client is told: lines from 1, and the
// first character of a line is column 1. The range is the text's: one that
// reaches outside the text, which ends at the running position textEnd (the
// range of something made without one, say), is cut to it, and one that
// would end in another text part than it starts in is shown as its start.
struct DiagnosticPlace {
    uint32_t startLine;
    int64_t startColumn;
    uint32_t endLine;
    int64_t endColumn;
};
DiagnosticPlace placeOf(const ZEPH::diagnostic_t& diagnostic, uint32_t textEnd);

// One item per diagnostic, in list order: the word, the element path, the
// start and end lines and columns (placeOf), the message.
void writeDiagnostics(const char* word, const std::vector<ZEPH::diagnostic_t>& diagnostics,
                      uint32_t textEnd);

// The variables (integer state variables, then meta variables not named
// "#..."), the clocks (all but the model checker's "#tau") and the processes
// with their template and parameter bindings; variant 3 ends each process
// with one more empty list.
void writeSystemDescription(const System& system, int variant);

}  // namespace server

#endif
