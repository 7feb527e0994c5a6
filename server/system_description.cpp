#include "server/system_description.h"

#include "server/protocol.h"

#include "verifier/system/process.h"
#include "verifier/system/symbolic_state.h"
#include "verifier/system/variable.h"

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <string>

namespace server {

namespace {

// The column of a running position on the line its entry starts: the first
// character is column 1. Positions are unsigned and may name the end of all
// text, so the sum is formed in 64 bits.
int64_t column(uint32_t position, const ZEPH::textpos_t& entry)
{
    return int64_t(position) - int64_t(entry.position) + 1;
}

}  // namespace

DiagnosticPlace placeOf(const ZEPH::diagnostic_t& d, uint32_t textEnd)
{
    // The start's entry is the last line that begins at or before it, or
    // the first line of all; the end's, the last line that begins at or
    // before it, which the end of all text is not before.
    const uint32_t start = std::min(std::max(d.startPosition, d.start.position),
                                    std::max(textEnd, d.start.position));
    const ZEPH::textpos_t* endLine = &d.end;
    uint32_t end = std::min(d.endPosition, std::max(textEnd, d.end.position));
    if (d.end.path != d.start.path || end < start) {
        endLine = &d.start;
        end = start;
    }
    return {d.start.line, column(start, d.start), endLine->line, column(end, *endLine)};
}

void writeDiagnostics(const char* word, const std::vector<ZEPH::diagnostic_t>& diagnostics,
                      uint32_t textEnd)
{
    for (const ZEPH::diagnostic_t& d : diagnostics) {
        std::cout << word << '\n';
        writeErrorBody(d.start.path);
        const DiagnosticPlace at = placeOf(d, textEnd);
        std::cout << at.startLine << ' ' << at.startColumn << ' ' << at.endLine << ' '
                  << at.endColumn << '\n';
        writeErrorBody(d.message);
    }
}

void writeSystemDescription(const System& system, int variant)
{
    std::ostream& out = std::cout;
    // Names are written as the model has them; only argument texts, which
    // may hold any text, are dot-doubled.
    for (int32_t index : system.getStateVariableList())
        out << system.variable(index).getName() << ' ';
    for (int32_t index : system.getMetaVariableList()) {
        const std::string name = system.variable(index).getName();
        if (name.empty() || name[0] != '#') out << name << ' ';
    }
    out << "\n.\n";

    const std::vector<int32_t>& clocks = system.getClockList();
    for (std::size_t c = 0; c < clocks.size(); ++c)
        if (int32_t(c) != system.getTauClock()) out << system.getVariable(clocks[c])->getName() << ' ';
    out << "\n.\n";

    for (const ProcessRef& process : system.getProcesses()) {
        out << process->getName() << '\n' << process->getTemplateName() << '\n';
        for (const auto& [name, text] : process->getParameters()) {
            out << name << '\n';
            writeErrorBody(text);
        }
        out << ".\n";
        if (variant == 3) out << ".\n";
    }
    out << ".\n";
}

}  // namespace server
