/*
 * Prints a finished compilation as text, either in a plain form for debugging or in titled
 * sections for the listing. Variables, instructions and process names are read from the System and
 * the Program, whereas initial locations, invariants, edges and expressions come from what the
 * compile steps collected in the Listing.
 */
#include <ostream>

#include "verifier/compiler/compile_dump.h"
#include "verifier/compiler/compiler.h"
#include "verifier/system/process.h"

namespace compile_dump {

void writeDebugPrint(std::ostream& out, const Compiler& compiler)
{
    compiler.getRoot()->print(out, "");
    compiler.getSystem()->printVariableDescriptions(out);
    out << '\n' << *compiler.getProgram() << '\n';
    out.flush();
}

void writeListing(std::ostream& out, const Compiler& compiler, const Listing& listing)
{
    const System& system = *compiler.getSystem();
    out << "layout\n"
        << "#index:const:value\n"
        << "#index:clock:nr:name\n"
        << "#index:var:min:max:init:nr:name\n"
        << "#index:meta:min:max:init:nr:name\n"
        << "#index:cost\n"
        << "#index:location:flags:name\n"
        << "#index:static:min:max:name\n";
    system.printVariableDescriptions(out);
    out << '\n';

    out << "instructions\n"
        << "#address: opcode\n"
        << *compiler.getProgram() << '\n';

    out << "processes\n"
        << "#index:initial:name\n";
    const std::vector<int32_t>& initial = listing.processes;
    for (int32_t i = 0; i < system.getProcessCount(); ++i) {
        out << i << ':';
        // With fewer initial locations collected than there are processes, the field stays empty
        // and the line keeps its three columns, as in "2::P".
        if (std::size_t(i) < initial.size())
            out << initial[std::size_t(i)];
        out << ':' << system.getProcess(i)->getName() << '\n';
    }
    out << '\n';

    out << "locations\n"
        << "#index:process:invariant\n"
        << listing.locations.str() << '\n';
    out << "edges\n"
        << "#process:source:target:guard:sync:update\n"
        << listing.edges.str() << '\n';
    out << "expressions\n"
        << "#address:reads:writes:text\n"
        << listing.expressions.str();
    // compile raises ListingWritten right after this call, so the text is pushed out before the
    // engine ends.
    out.flush();
}

} // namespace compile_dump
