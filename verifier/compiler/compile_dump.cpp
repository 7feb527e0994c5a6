/*
 * Formats a program expression as one line of text, its read and write sets joined by commas
 * between colons, so that an empty set leaves nothing between its colons.
 */
#include "verifier/compiler/compile_dump.h"

namespace compile_dump {

namespace {

void writeSet(std::ostream& out, const VariableSet& cells)
{
    const char* separator = "";
    for (int32_t cell : cells) {
        out << separator << cell;
        separator = ",";
    }
}

} // namespace

void writeExpressionLine(std::ostream& out, int32_t entry, const VariableSet& reads,
                         const VariableSet& writes, const std::string& text)
{
    out << entry << ':';
    writeSet(out, reads);
    out << ':';
    writeSet(out, writes);
    out << ':' << text << '\n';
}

} // namespace compile_dump
