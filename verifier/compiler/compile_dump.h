#ifndef KORVEN_VERIFIER_COMPILER_COMPILE_DUMP_H
#define KORVEN_VERIFIER_COMPILER_COMPILE_DUMP_H

#include <cstdint>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "verifier/system/expression.h"

class Compiler;

// The texts the compile steps collect while they run, for the listing that
// KORVEN_COMPILE_ONLY asks for. Nothing is collected unless it was asked
// for: the buffers grow with every compilation and are never emptied.
namespace compile_dump {

// Whether KORVEN_COMPILE_ONLY was present at start-up; tests switch it.
bool isRequested();
void setRequested(bool on);

// The lines of the "expressions" section, one per program expression.
std::ostringstream& expressions();
// Per compiled process, the index of its initial location's variable.
std::vector<int32_t>& processes();
// "location:process:invariant" lines: the location's variable, its
// process and the address of the invariant compiled once more for the dump.
std::ostringstream& locations();
// "process:source:target:guard:sync:update" lines: the variables of the
// edge's locations and the addresses of its programs.
std::ostringstream& edges();

// "entry:reads:writes:text" and a newline, each set as its members in
// increasing order joined by ",".
void writeExpressionLine(std::ostream& out, int32_t entry, const VariableSet& reads,
                         const VariableSet& writes, const std::string& text);

// Whether KORVEN_DEBUG_VM was present at start-up; tests switch it. The
// debugging print it asks for is written after every compilation, and
// compilation goes on.
bool isDebugPrintRequested();
void setDebugPrintRequested(bool on);

// The layout table from the root, the variables and the code.
void writeDebugPrint(std::ostream& out, const Compiler& compiler);
// The six sections of the listing of a compiled model: layout,
// instructions, processes, locations, edges and expressions.
void writeListing(std::ostream& out, const Compiler& compiler);
// At the end of a compilation: the debugging print, to standard error since
// standard output carries the protocol, when it was asked for; otherwise,
// when the listing was asked for, the listing on standard output and the
// end of the engine with status 0.
void writeRequested(const Compiler& compiler);

} // namespace compile_dump

#endif
