#pragma once

// Parsing followed by type checking. Each entry point fills a system the
// caller owns through a builder of its own and runs the type checker only
// when parsing left no error, so that the error list then holds the errors
// of both stages. Nothing is caught: an exception of the reader or parser
// leaves the entry point after its builder and checker are gone.

#include "model/core/expression.h"
#include "model/core/system.h"

#include <cstdio>
#include <string_view>

// The XML reader's result: 0, or -1 when no reader could be created.
// The whole buffer is the document, NUL bytes included.
int buildSystemFromXmlBuffer(std::string_view buffer, ZEPH::TimedAutomataSystem* system,
                             bool newSyntax);
int buildSystemFromXmlFile(const char* filename, ZEPH::TimedAutomataSystem* system, bool newSyntax);

// True when the system holds no error afterwards.
bool buildSystemFromTextBuffer(const char* text, ZEPH::TimedAutomataSystem* system, bool newSyntax);
bool buildSystemFromTextFile(FILE* file, ZEPH::TimedAutomataSystem* system, bool newSyntax);

// One expression whose names resolve in the system's global scope; typed
// when the system holds no error. Empty when the parse built nothing.
ZEPH::expr_t buildExpressionFromText(const char* text, ZEPH::TimedAutomataSystem* system,
                                     bool newSyntax);
