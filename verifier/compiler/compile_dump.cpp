#include "verifier/compiler/compile_dump.h"

#include <cstdlib>

namespace compile_dump {

namespace {

bool requested = std::getenv("KORVEN_COMPILE_ONLY") != nullptr;

void writeSet(std::ostream& out, const VariableSet& cells)
{
    const char* separator = "";
    for (int32_t cell : cells) {
        out << separator << cell;
        separator = ",";
    }
}

} // namespace

bool isRequested() { return requested; }

void setRequested(bool on) { requested = on; }

std::ostringstream& expressions()
{
    static std::ostringstream buffer;
    return buffer;
}

std::vector<int32_t>& processes()
{
    static std::vector<int32_t> list;
    return list;
}

std::ostringstream& locations()
{
    static std::ostringstream buffer;
    return buffer;
}

std::ostringstream& edges()
{
    static std::ostringstream buffer;
    return buffer;
}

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
