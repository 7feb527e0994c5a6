#ifndef KORVEN_VERIFIER_COMPILER_COMPILE_DUMP_H
#define KORVEN_VERIFIER_COMPILER_COMPILE_DUMP_H

#include <cstdint>
#include <ostream>
#include <sstream>
#include <string>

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

// "entry:reads:writes:text" and a newline, each set as its members in
// increasing order joined by ",".
void writeExpressionLine(std::ostream& out, int32_t entry, const VariableSet& reads,
                         const VariableSet& writes, const std::string& text);

} // namespace compile_dump

#endif
