/*
 * Prints small hand-made programs and compares the text exactly, tabs and line ends included. The
 * tests emit instructions into a fresh program, then read either the whole listing through
 * operator<< or a single instruction through disassemble. A printed line holds the address, the
 * raw code cells in decimal and then the name with its operands. Since the text is made from the
 * cells as they are when printing, later patches show up in it too.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "verifier/compiler/program.h"
#include "vm_fixture.h"

namespace {

using namespace vm_testing;

std::string listing(const Program& program)
{
    std::ostringstream out;
    out << program;
    return out.str();
}

// The address is that of the instruction's first cell, not its ordinal: behind one push, which
// fills two cells, the next instruction is at 2.
std::string line(const Program& program, int32_t address)
{
    std::ostringstream out;
    program.disassemble(out, address);
    return out.str();
}

struct Bare
{
    Bare() : system(new System), program(new Program(system, seeds)) {}
    // The program is built from the two other members, and members are initialised in the order of
    // their declaration, so seeds and system must stay declared above program.
    base::SeedSequence seeds;
    SystemRef system;
    ProgramRef program;
};

TEST(Listing, PutsTheTextInColumn24)
{
    Bare bare;
    Program& program = *bare.program;
    // The prefix "0: 0 5 " is 7 characters long, so three tabs with stops at 8, 16 and 24 carry
    // the text to its column.
    emitPlain(program, {{Opcode::push, 5}});
    EXPECT_EQ(listing(program), "0: 0 5 \t\t\tpush 5\n");
}

TEST(Listing, WritesADoubleOperandAsTwoWordsAndAsItsValue)
{
    Bare bare;
    Program& program = *bare.program;
    // Twelve one-cell instructions put the double at address 12. The prefix is then 20 characters
    // long and needs a single tab.
    for (int k = 0; k < 6; ++k)
        emitPlain(program, {{Opcode::pop}, {Opcode::nop}});
    // In IEEE 754 the value 1.5 is 0x3FF8000000000000: the low word 0 comes first, then the high
    // word 0x3FF80000, which is 1073217536.
    emitPlain(program, {doublePush(1.5)});
    EXPECT_EQ(line(program, 12), "12: 42 0 1073217536 \topDoublePush 1.5\n");
}

TEST(Listing, GoesOnANewLineAfterALongPrefix)
{
    Bare bare;
    Program& program = *bare.program;
    // Prefixes of 24 and of exactly 23 characters.
    emitPlain(program, {{Opcode::cexpri, 1000, 2000, 3000001}});
    // At 24 characters the prefix already fills the column, so the text moves to a new line behind
    // three tabs; with one digit less a single tab still does.
    EXPECT_EQ(line(program, 0), "0: 34 1000 2000 3000001 \n\t\t\tcexpri 1000 2000 3000001\n");
    program.truncate(0);
    emitPlain(program, {{Opcode::cexpri, 1000, 2000, 300001}});
    EXPECT_EQ(line(program, 0), "0: 34 1000 2000 300001 \tcexpri 1000 2000 300001\n");
}

TEST(Listing, OfAnEmptyProgramIsEmpty)
{
    Bare bare;
    EXPECT_EQ(listing(*bare.program), "");
}

// The text after the tabs, for every instruction.
TEST(Listing, NamesEveryInstruction)
{
    const std::vector<std::pair<Instr, std::string>> cases = {
        {{Opcode::push, -5}, "push -5"},
        {{Opcode::load}, "load"},
        {{Opcode::loadN, 3}, "loadN 3"},
        {{Opcode::lid, 4}, "lid 4"},
        {{Opcode::plus}, "plus"},
        {{Opcode::mult}, "mult"},
        {{Opcode::div}, "div"},
        {{Opcode::mod}, "mod"},
        {{Opcode::band}, "band"},
        {{Opcode::bor}, "bor"},
        {{Opcode::bxor}, "bxor"},
        {{Opcode::blsh}, "blsh"},
        {{Opcode::brsh}, "brsh"},
        {{Opcode::and_}, "and"},
        {{Opcode::lt}, "lt"},
        {{Opcode::le}, "le"},
        {{Opcode::eq}, "eq"},
        {{Opcode::min}, "min"},
        {{Opcode::max}, "max"},
        {{Opcode::store}, "store"},
        {{Opcode::storeN, 2}, "storeN 2"},
        {{Opcode::storeI, 3, 9}, "storeI 3 9"},
        {{Opcode::storeIPop, 3, 9}, "storeIPop 3 9"},
        {{Opcode::assignN, 2}, "assignN 2"},
        {{Opcode::increment}, "increment"},
        {{Opcode::compareN, 2}, "compareN 2"},
        {{Opcode::uminus}, "uminus"},
        {{Opcode::not_}, "not"},
        {{Opcode::copy}, "copy"},
        {{Opcode::pop}, "pop"},
        {{Opcode::swap}, "swap"},
        {{Opcode::clockCopy}, "clockCopy"},
        {{Opcode::clockCopyN, 2}, "clockCopyN2"},
        {{Opcode::cexpr, 1}, "cexpr 1"},
        {{Opcode::cexpri, 1, 0, 7}, "cexpri 1 0 7"},
        {{Opcode::array, 3, 4}, "array 3 4"},
        {{Opcode::jmp, 10}, "jmp 10"},
        {{Opcode::jmpz, 10}, "jmpz 10"},
        {{Opcode::halt}, "halt"},
        {{Opcode::call}, "call "},
        {{Opcode::return_}, "return"},
        {{Opcode::assert}, "assert"},
        {doublePush(-0.125), "opDoublePush -0.125"},
        {{Opcode::opDoubleStore}, "opDoubleStore"},
        {{Opcode::opDoublePlus}, "opDoublePlus"},
        {{Opcode::opDoubleMinus}, "opDoubleMinus"},
        {{Opcode::opDoubleMul}, "opDoubleMul"},
        {{Opcode::opDoubleDiv}, "opDoubleDiv"},
        {{Opcode::opDoubleNeg}, "opDoubleNeg"},
        {{Opcode::opDoubleLoad}, "opDoubleLoad"},
        {{Opcode::opInt2Double}, "opInt2Double"},
        {{Opcode::opDoubleRet}, "opDoubleRet"},
        {{Opcode::opRational2Double}, "opRational2Double"},
        // The floating-point functions get names too, so that the dump of a
        // model that uses them does not end the engine.
        {{Opcode::opDoubleCos}, "opDoubleCos"},
        {{Opcode::opDoubleSin}, "opDoubleSin"},
        {{Opcode::opDoubleExp}, "opDoubleExp"},
        {{Opcode::opDoubleLog}, "opDoubleLog"},
        {{Opcode::opDoubleSqrt}, "opDoubleSqrt"},
        {{Opcode::opDoubleRandom}, "opDoubleRandom"},
        {{Opcode::clockCopyOffset}, "clockCopyOffset"},
        {{Opcode::nop}, "nop"},
    };
    // An opcode added without a case above makes the counts differ and stops the test here.
    ASSERT_EQ(cases.size(), std::size_t(Program::opcodeCount));
    for (const auto& [instr, text] : cases) {
        Bare bare;
        emitPlain(*bare.program, {instr});
        const std::string written = line(*bare.program, 0);
        EXPECT_EQ(written.substr(written.rfind('\t') + 1), text + "\n") << instr;
    }
}

TEST(Listing, FollowsPatchedCode)
{
    Bare bare;
    Program& program = *bare.program;
    emitPlain(program, {{Opcode::push, 1}});
    // The push fills cells 0 and 1, so the three reserved cells are 2 to 4 and halt lands at 5.
    // Patching makes two instructions of them: load in cell 2, and jmp in cell 3 with its operand
    // 5 in cell 4.
    const int32_t reserved = program.reserve(noText, 3);
    emitPlain(program, {{Opcode::halt}});
    program.patchOpcode(reserved, Opcode::load);
    program.patchOpcode(reserved + 1, Opcode::jmp);
    program.patch(reserved + 2, 5);
    EXPECT_EQ(listing(program), "0: 0 1 \t\t\tpush 1\n"
                                "2: 1 \t\t\tload\n"
                                "3: 36 5 \t\tjmp 5\n"
                                "5: 38 \t\t\thalt\n");
}

} // namespace
