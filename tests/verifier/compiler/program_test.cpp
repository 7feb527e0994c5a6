/*
 * Checks how a Program builds its code and runs it. Instructions enter through emit, which may
 * fold them with those in the window, a list of the addresses of recent instructions; results are
 * read as raw words, positions, window entries or decoded instructions. Ending a block, reserving
 * words or setting a mark closes the window, so later code cannot merge with what stands before
 * it. Depth bounds grow along with the code and size the stacks used by execute. Tests without
 * variables use Bare, the others a Machine.
 */
#include "verifier/compiler/program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "vm_fixture.h"

namespace {

using namespace vm_testing;

// A program over a system without variables, so that no lid is turned into a
// push of a constant.
struct Bare
{
    Bare() : system(new System), program(new Program(system, seeds)) {}
    // The order of these members matters: seeds and system must be built before the program, whose
    // constructor takes both.
    base::SeedSequence seeds;
    SystemRef system;
    ProgramRef program;
};

TEST(OperandCounts, FollowTheInstructionSet)
{
    const std::vector<Opcode> one = {Opcode::push,    Opcode::loadN,      Opcode::lid,
                                     Opcode::storeN,  Opcode::assignN,    Opcode::compareN,
                                     Opcode::clockCopyN, Opcode::cexpr,   Opcode::jmp,
                                     Opcode::jmpz};
    const std::vector<Opcode> two = {Opcode::storeI, Opcode::storeIPop, Opcode::array,
                                     Opcode::opDoublePush};
    // Goes through the whole set, so an opcode missing from the lists above is expected to take no
    // operand. Giving one an operand means adding it to a list here.
    for (int32_t k = 0; k < Program::opcodeCount; ++k) {
        const auto opcode = Opcode(k);
        int32_t expected = 0;
        if (std::find(one.begin(), one.end(), opcode) != one.end())
            expected = 1;
        if (std::find(two.begin(), two.end(), opcode) != two.end())
            expected = 2;
        if (opcode == Opcode::cexpri)
            expected = 3;
        EXPECT_EQ(Program::getOperandCount(opcode), expected) << "opcode " << k;
    }
}

TEST(OperandCounts, RefuseOpcodesOutsideTheSet)
{
    // 61 and 62 lie past the end of the set; -1 checks the lower end of the range as well.
    for (int32_t k : {61, 62, -1}) {
        try {
            Program::getOperandCount(Opcode(k));
            ADD_FAILURE() << "opcode " << k << " accepted";
        } catch (const Bug& e) {
            EXPECT_STREQ(e.what(), "Unsupported operation");
        }
    }
}

TEST(Emit, RefusesAnUnknownOpcodeBeforeAppending)
{
    Bare bare;
    bare.program->emit(noText, Opcode::push, 1);
    EXPECT_THROW(bare.program->emit(noText, Opcode(61), 1), Bug);
    // The size is that of the first push alone, its opcode word and its operand. The refused
    // opcode must leave neither a word nor a window entry behind.
    EXPECT_EQ(bare.program->getCodeSize(), 2);
    EXPECT_EQ(bare.program->getWindow().size(), 1u);
}

TEST(Emit, GivesEveryWordThePositionOfItsInstruction)
{
    Bare bare;
    Program& program = *bare.program;
    program.emit({3, 9}, Opcode::pop);
    // The pop is word 0 and cexpri takes words 1 to 4, so its operands stand at 2, 3 and 4.
    // Positions run parallel to the code, which is why the second range appears four times.
    program.emit({10, 20}, Opcode::cexpri, 1, 0, 7);
    EXPECT_EQ(program.getCodeSize(), 5);
    EXPECT_EQ(program.getPositions(), (std::vector<TextRange>{{3, 9}, {10, 20}, {10, 20},
                                                              {10, 20}, {10, 20}}));
    EXPECT_EQ(program.getCode()[2], 1);
    EXPECT_EQ(program.getCode()[3], 0);
    EXPECT_EQ(program.getCode()[4], 7);
}

TEST(Emit, HandlerWordsDecodeToTheirOpcodes)
{
    Bare bare;
    Program& program = *bare.program;
    Code written;
    for (int32_t k = 0; k < Program::opcodeCount; ++k)
        written.push_back({Opcode(k), 7, 8, 9});
    emitPlain(program, written);
    // Holds only if no instruction of the list was folded on the way in.
    EXPECT_EQ(decode(program), written);
    // A word that is no handler word.
    program.emit(noText, Opcode::push, 2000000000);
    // The last word is the operand of that push, read here as if an instruction started there.
    EXPECT_THROW(program.getOpcode(program.getCodeSize() - 1), Bug);
}

// One instruction with the amounts by which it must raise the integer and double bounds. Both
// bounds start at 1 in an empty program.
struct DepthCase
{
    Instr instr;
    int32_t integers;
    int32_t doubles;
};

TEST(Emit, RaisesTheDepthBoundsByWhatInstructionsPush)
{
    // The bounds add up pushes and ignore what is taken off: pop and plus count 0, not less. loadN
    // counts its operand, but a negative one counts as 0, so a bound never falls.
    const std::vector<DepthCase> cases = {
        {{Opcode::push, 1}, 1, 0},         {{Opcode::lid, 0}, 1, 0},
        {{Opcode::storeI, 0, 1}, 1, 0},    {{Opcode::copy}, 1, 0},
        {{Opcode::cexpri, 1, 0, 1}, 1, 0}, {{Opcode::call}, 1, 0},
        {{Opcode::loadN, 3}, 3, 0},        {{Opcode::loadN, 0}, 0, 0},
        {{Opcode::loadN, -2}, 0, 0},       {{Opcode::opDoublePush, 0, 0}, 0, 1},
        {{Opcode::opDoubleLoad}, 0, 1},    {{Opcode::opInt2Double}, 0, 1},
        {{Opcode::opRational2Double}, 0, 0}, {{Opcode::load}, 0, 0},
        {{Opcode::pop}, 0, 0},             {{Opcode::plus}, 0, 0},
        {{Opcode::halt}, 0, 0},
    };
    for (const DepthCase& c : cases) {
        // A fresh program for each case, since bounds accumulate over instructions.
        Bare bare;
        emitPlain(*bare.program, {c.instr});
        EXPECT_EQ(bare.program->getIntegerBound(), 1 + c.integers) << c.instr;
        EXPECT_EQ(bare.program->getDoubleBound(), 1 + c.doubles) << c.instr;
    }
}

TEST(Emit, GrowsTheStacksWithTheBounds)
{
    Bare bare;
    Program& program = *bare.program;
    EXPECT_EQ(program.getIntegerCapacity(), 1024u);
    EXPECT_EQ(program.getDoubleCapacity(), 512u);
    Code code;
    // 3000 integers exceed the initial 1024 slots. The 300 doubles would still fit into 512, but
    // their bound of 301 asks for at least 602, so that stack has to grow too.
    for (int32_t k = 0; k < 3000; ++k)
        code.push_back({Opcode::push, k});
    for (int32_t k = 0; k < 300; ++k)
        code.push_back(doublePush(k));
    code.push_back({Opcode::halt});
    const int32_t entry = emitPlain(program, code);
    EXPECT_GE(program.getIntegerCapacity(), 2u * uint32_t(program.getIntegerBound()));
    EXPECT_GE(program.getDoubleCapacity(), 2u * uint32_t(program.getDoubleBound()));
    // execute returns the index of the top integer. The first value lands in slot 1, so the
    // 3000th, which is 2999, is in slot 3000. Doubles start at slot 0, so the last of 300 is in
    // slot 299.
    EXPECT_EQ(program.execute(nullptr, entry), 3000);
    EXPECT_EQ(program.getIntegerStack()[3000], 2999);
    EXPECT_EQ(program.getDoubleStack()[299], 299.0);
}

TEST(Emit, HaltAndReturnEndTheWindow)
{
    for (Opcode end : {Opcode::halt, Opcode::return_}) {
        Bare bare;
        Program& program = *bare.program;
        program.emit(noText, Opcode::push, 2);
        program.emit(noText, end);
        EXPECT_TRUE(program.getWindow().empty());
        // What follows does not reach back past the end.
        program.emit(noText, Opcode::push, 3);
        // If the window reached past the end, 2 and 3 would fold into a push of 5 and the end
        // instruction between them would be lost.
        program.emit(noText, Opcode::plus);
        EXPECT_EQ(decode(program), (Code{{Opcode::push, 2}, {end}, {Opcode::push, 3},
                                         {Opcode::plus}}));
    }
}

TEST(BeginBlock, ReturnsTheNextAddressAndEndsTheWindow)
{
    Bare bare;
    Program& program = *bare.program;
    program.emit(noText, Opcode::push, 2);
    // The push fills words 0 and 1, so the block starts at 2. The window has to close here, or
    // folding could rewrite code across an address that jumps may target.
    EXPECT_EQ(program.beginBlock(), 2);
    EXPECT_TRUE(program.getWindow().empty());
}

TEST(Reserve, OfNothingAppendsNothing)
{
    Bare bare;
    Program& program = *bare.program;
    program.emit(noText, Opcode::push, 2);
    // Even with no words to add, the call returns the next address and closes the window.
    EXPECT_EQ(program.reserve({1, 2}, 0), 2);
    EXPECT_EQ(program.getCodeSize(), 2);
    EXPECT_TRUE(program.getWindow().empty());
}

TEST(Reserve, AppendsOneWordNopsToPatchLater)
{
    Machine machine;
    Program& program = *machine.program;
    // c ? a : b, with the choice patched in: lid c, jmpz, then a's load and a
    // jump over b's.
    program.emit(noText, Opcode::lid, Machine::c);
    // Two words, for jmpz and its target. lid c fills words 0 and 1, so they are 2 and 3.
    const int32_t test = program.reserve({5, 6}, 2);
    // Pushes the index of a, not its value; the load patched in at skip turns it into the value.
    program.emit(noText, Opcode::push, Machine::a);
    // Three words, 6 to 8: the load, the jmp and its target.
    const int32_t skip = program.reserve({5, 6}, 3);
    EXPECT_EQ(test, 2);
    EXPECT_EQ(skip, 6);
    EXPECT_EQ(program.getPositions()[skip + 2], (TextRange{5, 6}));
    EXPECT_EQ(decode(program, skip), (Code{{Opcode::nop}, {Opcode::nop}, {Opcode::nop}}));
    // The address is 9, where the jmpz lands. The target is known only now, which is why the words
    // were reserved first and filled later.
    const int32_t otherwise = program.beginBlock();
    program.emit(noText, Opcode::lid, Machine::b);
    // The address is 11, just past the lid of b, where both branches meet at the halt.
    const int32_t end = program.beginBlock();
    program.emit(noText, Opcode::halt);
    // patchOpcode takes an opcode for an instruction word, while patch writes a plain operand such
    // as a jump target.
    program.patchOpcode(test, Opcode::jmpz);
    program.patch(test + 1, otherwise);
    program.patchOpcode(skip, Opcode::load);
    program.patchOpcode(skip + 1, Opcode::jmp);
    program.patch(skip + 2, end);

    VmState state(machine.system.get());
    // c is 1, so jmpz falls through, a's 4 is loaded and the jmp skips to the halt. With c at 0
    // below, control goes to word 9 and b's 5 is left.
    state.values = {4, 5, 1};
    int32_t top = program.execute(&state, 0);
    EXPECT_EQ(leftValues(program, top), (std::vector<int32_t>{4}));
    state.values = {4, 5, 0};
    top = program.execute(&state, 0);
    EXPECT_EQ(leftValues(program, top), (std::vector<int32_t>{5}));
}

TEST(Marks, RewindRestoresCodePositionsAndWindowButNotTheBounds)
{
    Bare bare;
    Program& program = *bare.program;
    program.emit({1, 2}, Opcode::push, 2);
    program.emit({3, 4}, Opcode::push, 3);
    const std::vector<int32_t> code = program.getCode();
    const std::vector<TextRange> positions = program.getPositions();
    const std::vector<uint32_t> window = program.getWindow();

    // The two pushes fill words 0 to 3, so the mark is 4. The window is put aside for rewind and
    // starts empty, which keeps the trial code from folding into the code before it.
    const int32_t mark = program.mark();
    EXPECT_EQ(mark, 4);
    EXPECT_TRUE(program.getWindow().empty());
    program.emit({5, 6}, Opcode::loadN, 40);
    program.emit({5, 6}, Opcode::opDoublePush, 0, 0);
    program.emit({5, 6}, Opcode::halt);
    program.emit({5, 6}, Opcode::push, 9);
    program.rewind(mark);

    EXPECT_EQ(program.getCode(), code);
    EXPECT_EQ(program.getPositions(), positions);
    EXPECT_EQ(program.getWindow(), window);
    // The initial 1, the two pushes that stay, the 40 of the loadN and the push of 9. The rewound
    // instructions still count, as they do in the double bound.
    EXPECT_EQ(program.getIntegerBound(), 1 + 2 + 40 + 1);
    EXPECT_EQ(program.getDoubleBound(), 2);
    // The restored window still folds with what comes next.
    program.emit({7, 8}, Opcode::plus);
    EXPECT_EQ(decode(program), (Code{{Opcode::push, 5}}));
}

TEST(Marks, NestAndRewindInTurn)
{
    Bare bare;
    Program& program = *bare.program;
    program.emit(noText, Opcode::push, 1);
    const int32_t outer = program.mark();
    program.emit(noText, Opcode::push, 2);
    program.emit(noText, Opcode::push, 3);
    const std::vector<uint32_t> middle = program.getWindow();
    // The inner mark is at word 6, after three pushes. It is rewound before the outer one, and
    // each rewind brings back the window as it was when its own mark was set.
    const int32_t inner = program.mark();
    program.emit(noText, Opcode::push, 4);
    program.rewind(inner);
    EXPECT_EQ(program.getCodeSize(), 6);
    EXPECT_EQ(program.getWindow(), middle);
    program.rewind(outer);
    EXPECT_EQ(program.getCodeSize(), 2);
    // The one entry is the address of the first push.
    EXPECT_EQ(program.getWindow(), (std::vector<uint32_t>{0}));
}

TEST(Marks, CarryACompileTimeEvaluation)
{
    // What the compiler does for a constant: mark, emit, halt, run without a
    // state, read the result, rewind. The code keeps nothing of it.
    Machine machine;
    Program& program = *machine.program;
    // Stands for code already under construction, which the evaluation must leave untouched.
    program.emit(noText, Opcode::lid, Machine::a);
    const std::vector<int32_t> before = program.getCode();
    const int32_t mark = program.mark();
    program.emit(noText, Opcode::lid, Machine::seven);
    program.emit(noText, Opcode::push, 6);
    program.emit(noText, Opcode::mult);
    program.emit(noText, Opcode::halt);
    // Running without a state works because the marked code reads only a constant variable: 7 * 6
    // gives 42. The mark doubles as the entry address.
    const int32_t top = program.execute(nullptr, mark);
    EXPECT_EQ(program.getIntegerStack()[top], 42);
    program.rewind(mark);
    EXPECT_EQ(program.getCode(), before);
}

TEST(Truncate, DropsTheWindowEntriesItCuts)
{
    Bare bare;
    Program& program = *bare.program;
    program.emit(noText, Opcode::pop);
    program.emit(noText, Opcode::push, 2);
    // Cuts at word 1, where the push begins. Its window entry must go too, or a later fold would
    // look at an address past the end of the code; the pop at 0 stays.
    program.truncate(1);
    EXPECT_EQ(program.getCodeSize(), 1);
    EXPECT_EQ(program.getPositions().size(), 1u);
    EXPECT_EQ(program.getWindow(), (std::vector<uint32_t>{0}));
}

} // namespace
