// The listing of a program, for the compiler's debugging dumps: one line per
// instruction with its address, its raw words and its mnemonic, the mnemonic
// starting in column 24 when tab stops are 8 wide.

#include <cstring>
#include <sstream>
#include <string>

#include "verifier/compiler/program.h"

namespace {

const char* const mnemonics[Program::opcodeCount] = {
    "push ",         "load",          "loadN ",        "lid ",          "plus",
    "mult",          "div",           "mod",           "band",          "bor",
    "bxor",          "blsh",          "brsh",          "and",           "lt",
    "le",            "eq",            "min",           "max",           "store",
    "storeN ",       "storeI ",       "storeIPop ",    "assignN ",      "increment",
    "compareN ",     "uminus",        "not",           "copy",          "pop",
    "swap",          "clockCopy",     "clockCopyN",    "cexpr ",        "cexpri ",
    "array ",        "jmp ",          "jmpz ",         "halt",          "call ",
    "return",        "assert",        "opDoublePush ", "opDoubleStore", "opDoublePlus",
    "opDoubleMinus", "opDoubleMul",   "opDoubleDiv",   "opDoubleNeg",   "opDoubleLoad",
    "opInt2Double",  "opDoubleRet",   "opRational2Double", "opDoubleCos", "opDoubleSin",
    "opDoubleExp",   "opDoubleLog",   "opDoubleSqrt",  "opDoubleRandom", "clockCopyOffset", "nop",
};

constexpr std::size_t textColumn = 23;

} // namespace

void Program::disassemble(std::ostream& out, int32_t address) const
{
    const Opcode opcode = getOpcode(address);
    const int32_t count = getOperandCount(opcode);
    // Only patched code could end inside an instruction.
    if (address + count >= getCodeSize())
        throw Bug("Internal error");
    const int32_t* operands = code_.data() + address + 1;

    // Built apart so that the floating-point text is the default format,
    // whatever the caller's stream was set to.
    std::ostringstream prefix;
    prefix << address << ": " << int32_t(opcode) << ' ';
    for (int32_t k = 0; k < count; ++k)
        prefix << operands[k] << ' ';
    const std::string head = prefix.str();
    out << head;
    if (head.size() > textColumn)
        out << "\n\t\t\t";
    else
        out << std::string((textColumn - head.size()) / 8 + 1, '\t');

    std::ostringstream text;
    text << mnemonics[int32_t(opcode)];
    switch (opcode) {
    case Opcode::storeI:
    case Opcode::storeIPop:
    case Opcode::array:
        text << operands[0] << ' ' << operands[1];
        break;
    case Opcode::cexpri:
        text << operands[0] << ' ' << operands[1] << ' ' << operands[2];
        break;
    case Opcode::opDoublePush: {
        const uint64_t bits =
            uint64_t(uint32_t(operands[0])) | uint64_t(uint32_t(operands[1])) << 32;
        double value;
        std::memcpy(&value, &bits, sizeof value);
        text << value;
        break;
    }
    default:
        if (count == 1)
            text << operands[0];
        break;
    }
    out << text.str() << '\n';
}

std::ostream& operator<<(std::ostream& out, const Program& program)
{
    for (int32_t address = 0; address < program.getCodeSize();
         address += 1 + Program::getOperandCount(program.getOpcode(address)))
        program.disassemble(out, address);
    return out;
}
