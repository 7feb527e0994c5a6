#ifndef KORVEN_VERIFIER_COMPILER_COMPILE_DUMP_H
#define KORVEN_VERIFIER_COMPILER_COMPILE_DUMP_H

#include <cstdint>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "verifier/system/expression.h"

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

} // namespace compile_dump

#endif
