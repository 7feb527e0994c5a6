#ifndef KORVEN_VERIFIER_COMPILER_COMPILE_DUMP_H
#define KORVEN_VERIFIER_COMPILER_COMPILE_DUMP_H

#include <cstdint>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "verifier/system/expression.h"

class Compiler;

// The listing of a compiled model and the debugging print of a compilation,
// which whoever starts the compiler may ask for (CompilerSwitches).
namespace compile_dump {

// The texts the compile steps collect while they run, for the listing. A
// compiler holds one only when the listing is asked for.
struct Listing
{
    // The lines of the "expressions" section, one per program expression.
    std::ostringstream expressions;
    // Per compiled process, the index of its initial location's variable.
    std::vector<int32_t> processes;
    // "location:process:invariant" lines: the location's variable, its
    // process and the address of the invariant compiled once more for the
    // dump.
    std::ostringstream locations;
    // "process:source:target:guard:sync:update" lines: the variables of the
    // edge's locations and the addresses of its programs.
    std::ostringstream edges;
};

// Raised by a compilation once it has written the listing: the listing is
// all its starter asked for, and the engine ends. Not an error, so it
// derives from no exception class that error handlers catch.
struct ListingWritten
{
};

// "entry:reads:writes:text" and a newline, each set as its members in
// increasing order joined by ",".
void writeExpressionLine(std::ostream& out, int32_t entry, const VariableSet& reads,
                         const VariableSet& writes, const std::string& text);

// The layout table from the root, the variables and the code.
void writeDebugPrint(std::ostream& out, const Compiler& compiler);
// The six sections of the listing of a compiled model: layout,
// instructions, processes, locations, edges and expressions, from what the
// compiler collected.
void writeListing(std::ostream& out, const Compiler& compiler, const Listing& listing);

} // namespace compile_dump

#endif
