/*
 * Runs hand-written instruction sequences on the stack machine and checks what each run leaves
 * behind: integers on the stack, cells, clock operations, the floating-point result, or an error
 * with its position. Single instructions are covered by one table of cases; clocks, blocks of
 * cells, reading order, random draws and function calls have tests of their own. The usual path is
 * to build a machine and a state, emit code without folding, execute it from the returned entry,
 * and then read the stack through the returned top. The state records what the instructions ask of
 * it, so whatever a test sets on it must be in place before the run.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "verifier/compiler/program.h"
#include "vm_fixture.h"

namespace {

using namespace vm_testing;

// The two ends of the 32-bit range are the operands of the wrapping cases. Dividing the smallest
// value by -1 gives 2147483648, one more than the largest, so the expected result wraps back to
// the smallest value.
constexpr int32_t smallest = std::numeric_limits<int32_t>::min();
constexpr int32_t largest = std::numeric_limits<int32_t>::max();

Instr push(int32_t v) { return {Opcode::push, v}; }
// Operands that an instruction does not use stay zero. Where there are several, they follow the
// opcode in order: op(Opcode::array, 3, 4) accepts the indices 0 to 2 and steps by 4.
Instr op(Opcode opcode, int32_t a = 0, int32_t b = 0, int32_t c = 0) { return {opcode, a, b, c}; }

// One run of code written plainly (nothing folded) and ended by halt, on a
// state whose cells a, b, c hold 4, 5, 6.
struct RunCase
{
    // Becomes the test name suffix through the generator at the end of the table, so it must be
    // unique there and hold only letters, digits and underscores.
    std::string name;
    // Jump operands in here count words, not instructions. In the jmpz cases the pushes start at 0
    // and 2, jmpz takes 4 and 5, the skipped push 6 and 7, and the appended halt sits at 8.
    Code code;
    // What the run leaves on the integer stack, bottom first.
    std::vector<int32_t> left;
    // The cells a, b, c after the run, when the case looks at them.
    std::vector<int32_t> cells = {};
    // The state's floating-point result, when the case looks at it.
    std::optional<double> result = std::nullopt;
    // The error and the index of the failing instruction, when it fails.
    const char* error = nullptr;
    // Counts instructions from zero, unlike jump operands. In a case of push, push, div the
    // failing division has index 2, although it starts at word 4.
    int32_t failing = -1;
};

// GoogleTest finds this by argument-dependent lookup when it reports a failing case, so it has to
// stay in the namespace of RunCase. Without it the report would fall back to a dump of the
// object's bytes.
void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }

// Carries no state of its own. Each case builds a new machine and state in the test body, so no
// case sees cells or code left by another.
class Runs : public ::testing::TestWithParam<RunCase>
{
};

TEST_P(Runs, LeaveTheirValuesOrFailAtTheirInstruction)
{
    // A non-null error selects the failing path, on which the expected stack is not looked at.
    // Cells and floating-point result are compared on both paths, but just when the case supplies
    // them.
    const RunCase& c = GetParam();
    Machine machine;
    VmState state(machine.system.get());
    state.values = {4, 5, 6};
    // No case expects -1, so a run that never stores its result is told apart from one that stores
    // 0.0, as the sine and the square root of zero do.
    state.doubleResult = -1.0;
    // The parameter is shared and const, so halt is appended to a copy. Being last, it is also the
    // landing place for jumps past the end of the case's own code.
    Code code = c.code;
    code.push_back(op(Opcode::halt));
    const int32_t entry = emitPlain(*machine.program, code);

    if (c.error) {
        try {
            // Reaching the next line means that nothing was thrown, which has to be reported by
            // hand. An exception of another type is not caught here and fails the test through
            // GoogleTest.
            machine.program->execute(&state, entry);
            ADD_FAILURE() << "the run did not fail";
        } catch (const CannotEvaluateExpression& e) {
            EXPECT_STREQ(e.what(), c.error);
            EXPECT_EQ(e.getPosition(), positionOf(c.failing));
        }
    } else {
        // The returned top is the number of integers left on the stack, and it tells leftValues
        // how much of the program's stack belongs to the result.
        const int32_t top = machine.program->execute(&state, entry);
        EXPECT_EQ(leftValues(*machine.program, top), c.left);
    }
    // An empty list means that the case does not look at the cells. The check also follows failing
    // runs, because a failure does not undo earlier writes: storeN with 1, 500, 3 leaves the cells
    // at 1, 5, 6, the 500 being refused and the 3 never written.
    if (!c.cells.empty()) {
        EXPECT_EQ(state.values, c.cells);
    }
    // The comparison allows a few units in the last place, which results such as the logarithm of
    // exp(2.0) may need.
    if (c.result) {
        EXPECT_DOUBLE_EQ(state.doubleResult, *c.result);
    }
}

// Some expected values need working out. Shift counts keep five bits: 33 acts as 1, so 1 becomes
// 2, and 40 acts as 8, so 256 becomes 1. The product 65536 * 65537 is 2^32 + 65536, of which 65536
// remains. Array indexing gives 10 + 2 * 4 = 18. The double chain runs 1.5 - 2 = -0.5, times 4 is
// -2, plus 0.25 is -1.75, negated 1.75. Adding 95 to c gives 101, which is refused just as a
// stored 101 is. Equal blocks are made by first setting a to 5, the value of b.
INSTANTIATE_TEST_SUITE_P(
    Instructions, Runs,
    ::testing::Values(
        RunCase{"PushLeavesItsValue", {push(5)}, {5}},
        RunCase{"HaltAloneLeavesNothing", {}, {}},
        RunCase{"LoadNLeavesTheBlockWithTheLastOnTop",
                {push(Machine::a), op(Opcode::loadN, 3)}, {4, 5, 6}},
        RunCase{"LoadNOfNothingOnlyPopsTheAddress",
                {push(1), push(Machine::a), op(Opcode::loadN, 0)}, {1}},
        RunCase{"LidReadsTheVariable", {op(Opcode::lid, Machine::b)}, {5}},
        RunCase{"LoadReplacesTheAddress", {push(Machine::c), op(Opcode::load)}, {6}},

        RunCase{"DivTruncatesTowardZero", {push(-7), push(2), op(Opcode::div)}, {-3}},
        RunCase{"ModHasTheSignOfTheDividend", {push(-7), push(2), op(Opcode::mod)}, {-1}},
        RunCase{"ModByANegativeDivisor", {push(7), push(-2), op(Opcode::mod)}, {1}},
        RunCase{"DivByZeroFails", {push(1), push(0), op(Opcode::div)}, {}, {}, {},
                "Division by zero", 2},
        RunCase{"ModByZeroFails", {push(1), push(0), op(Opcode::mod)}, {}, {}, {},
                "Division by zero", 2},
        RunCase{"DivOfTheSmallestByMinusOneWraps",
                {push(smallest), push(-1), op(Opcode::div)}, {smallest}},
        RunCase{"ModOfTheSmallestByMinusOneIsZero",
                {push(smallest), push(-1), op(Opcode::mod)}, {0}},
        RunCase{"PlusWraps", {push(largest), push(1), op(Opcode::plus)}, {smallest}},
        RunCase{"MultWraps", {push(65536), push(65537), op(Opcode::mult)}, {65536}},
        RunCase{"UminusOfTheSmallestWraps", {push(smallest), op(Opcode::uminus)}, {smallest}},
        RunCase{"UminusNegates", {push(3), op(Opcode::uminus)}, {-3}},
        RunCase{"BlshUsesTheFiveLowBitsOfTheCount", {push(1), push(33), op(Opcode::blsh)}, {2}},
        RunCase{"BlshIntoTheSignBit", {push(3), push(31), op(Opcode::blsh)}, {smallest}},
        RunCase{"BrshCopiesTheSignBit", {push(-8), push(1), op(Opcode::brsh)}, {-4}},
        RunCase{"BrshUsesTheFiveLowBitsOfTheCount",
                {push(256), push(40), op(Opcode::brsh)}, {1}},
        RunCase{"BlshByANegativeCountFails", {push(1), push(-1), op(Opcode::blsh)}, {}, {},
                {}, "Left shift count is negative", 2},
        RunCase{"BrshByANegativeCountFails", {push(1), push(-1), op(Opcode::brsh)}, {}, {},
                {}, "Right shift count is negative", 2},
        RunCase{"Band", {push(12), push(10), op(Opcode::band)}, {8}},
        RunCase{"Bor", {push(12), push(10), op(Opcode::bor)}, {14}},
        RunCase{"Bxor", {push(12), push(10), op(Opcode::bxor)}, {6}},
        RunCase{"AndOfNonZeroValuesIsOne", {push(2), push(-3), op(Opcode::and_)}, {1}},
        RunCase{"AndWithZeroIsZero", {push(0), push(3), op(Opcode::and_)}, {0}},
        RunCase{"LtHolds", {push(1), push(2), op(Opcode::lt)}, {1}},
        RunCase{"LtOfEqualValues", {push(2), push(2), op(Opcode::lt)}, {0}},
        RunCase{"LeOfEqualValues", {push(2), push(2), op(Opcode::le)}, {1}},
        RunCase{"LeFails", {push(3), push(2), op(Opcode::le)}, {0}},
        RunCase{"EqHolds", {push(3), push(3), op(Opcode::eq)}, {1}},
        RunCase{"EqFails", {push(3), push(4), op(Opcode::eq)}, {0}},
        RunCase{"Min", {push(-3), push(2), op(Opcode::min)}, {-3}},
        RunCase{"Max", {push(-3), push(2), op(Opcode::max)}, {2}},
        RunCase{"NotOfZero", {push(0), op(Opcode::not_)}, {1}},
        RunCase{"NotOfNonZero", {push(-5), op(Opcode::not_)}, {0}},
        RunCase{"CopyDuplicatesTheTop", {push(3), op(Opcode::copy)}, {3, 3}},
        RunCase{"PopDropsTheTop", {push(1), push(2), op(Opcode::pop)}, {1}},
        RunCase{"SwapExchangesTheTopTwo", {push(1), push(2), push(3), op(Opcode::swap)},
                {1, 3, 2}},
        RunCase{"NopDoesNothing", {push(1), op(Opcode::nop)}, {1}},

        // Addresses: each push takes two words, so the halt that ends the
        // code is at 8.
        RunCase{"JmpzPopsWhenItJumps",
                {push(9), push(0), op(Opcode::jmpz, 8), push(1)}, {9}},
        RunCase{"JmpzPopsWhenItGoesOn",
                {push(9), push(2), op(Opcode::jmpz, 8), push(1)}, {9, 1}},
        RunCase{"JmpSkipsAhead", {push(1), op(Opcode::jmp, 6), push(2)}, {1}},
        RunCase{"AssertPopsATrueValue", {push(3), push(1), op(Opcode::assert)}, {3}},
        RunCase{"AssertOfZeroFails", {push(3), push(0), op(Opcode::assert)}, {}, {}, {},
                "Assertion failure", 2},
        RunCase{"ArrayIndexesTheBase", {push(10), push(2), op(Opcode::array, 3, 4)}, {18}},
        RunCase{"ArrayIndexPastTheEndFails", {push(10), push(3), op(Opcode::array, 3, 4)}, {},
                {}, {}, "Index out of range", 2},
        RunCase{"ArrayNegativeIndexFails", {push(10), push(-1), op(Opcode::array, 3, 4)}, {},
                {}, {}, "Index out of range", 2},

        RunCase{"StoreWritesAndKeepsTheAddress",
                {push(Machine::a), push(9), op(Opcode::store)}, {Machine::a}, {9, 5, 6}},
        RunCase{"StoreOutOfRangeFailsAndWritesNothing",
                {push(Machine::a), push(101), op(Opcode::store)}, {}, {4, 5, 6}, {},
                "Assignment is out of range", 2},
        RunCase{"StoreNWritesInOrder",
                {push(Machine::a), push(1), push(2), push(3), op(Opcode::storeN, 3)},
                {Machine::a}, {1, 2, 3}},
        RunCase{"StoreNFailingHalfwayKeepsTheEarlierWrites",
                {push(Machine::a), push(1), push(500), push(3), op(Opcode::storeN, 3)}, {},
                {1, 5, 6}, {}, "Assignment is out of range", 4},
        RunCase{"StoreIPushesTheAddress", {op(Opcode::storeI, Machine::b, 8)}, {Machine::b},
                {4, 8, 6}},
        RunCase{"StoreIPopLeavesTheStack", {push(1), op(Opcode::storeIPop, Machine::b, 8)},
                {1}, {4, 8, 6}},
        RunCase{"AFailingStoreAfterAnEarlierOneKeepsTheEarlier",
                {op(Opcode::storeIPop, Machine::a, 9), op(Opcode::storeIPop, Machine::b, 200)},
                {}, {9, 5, 6}, {}, "Assignment is out of range", 1},
        RunCase{"AssignNCopiesVariables",
                {push(Machine::a), push(Machine::b), op(Opcode::assignN, 2)}, {Machine::a},
                {5, 6, 6}},
        RunCase{"IncrementAdds", {push(Machine::c), push(10), op(Opcode::increment)},
                {Machine::c}, {4, 5, 16}},
        RunCase{"IncrementOutOfRangeFails", {push(Machine::c), push(95), op(Opcode::increment)},
                {}, {4, 5, 6}, {}, "Assignment is out of range", 2},
        RunCase{"CompareNOfEqualBlocks",
                {op(Opcode::storeIPop, Machine::a, 5), push(Machine::a), push(Machine::b),
                 op(Opcode::compareN, 1)},
                {1}},
        RunCase{"CompareNOfDifferentBlocks",
                {push(Machine::a), push(Machine::b), op(Opcode::compareN, 2)}, {0}},
        RunCase{"CompareNOfNothingIsEqual",
                {push(Machine::a), push(Machine::b), op(Opcode::compareN, 0)}, {1}},

        RunCase{"DoubleArithmetic",
                {doublePush(1.5), doublePush(2.0), op(Opcode::opDoubleMinus), doublePush(4.0),
                 op(Opcode::opDoubleMul), doublePush(0.25), op(Opcode::opDoublePlus),
                 op(Opcode::opDoubleNeg), op(Opcode::opDoubleRet)},
                {}, {}, 1.75},
        RunCase{"DoubleDivByATinyDivisorFails",
                {doublePush(1.0), doublePush(1e-17), op(Opcode::opDoubleDiv)}, {}, {}, {},
                "Division by zero", 2},
        RunCase{"DoubleDivByANegativeTinyDivisorFails",
                {doublePush(1.0), doublePush(-2.2e-16), op(Opcode::opDoubleDiv)}, {}, {}, {},
                "Division by zero", 2},
        RunCase{"DoubleDivBySmallDivisorDivides",
                {doublePush(1.0), doublePush(1e-15), op(Opcode::opDoubleDiv),
                 op(Opcode::opDoubleRet)},
                {}, {}, 1e15},
        RunCase{"IntToDoubleMovesTheTop",
                {push(1), push(-3), op(Opcode::opInt2Double), op(Opcode::opDoubleRet)}, {1}, {},
                -3.0},
        RunCase{"RationalToDouble",
                {push(1), push(4), op(Opcode::opRational2Double), op(Opcode::opDoubleRet)}, {},
                {}, 0.25},
        RunCase{"RationalByZeroFails", {push(1), push(0), op(Opcode::opRational2Double)}, {},
                {}, {}, "Division by zero", 2},
        RunCase{"Cos", {doublePush(0.0), op(Opcode::opDoubleCos), op(Opcode::opDoubleRet)}, {},
                {}, 1.0},
        RunCase{"Sin", {doublePush(0.0), op(Opcode::opDoubleSin), op(Opcode::opDoubleRet)}, {},
                {}, 0.0},
        RunCase{"Exp", {doublePush(1.0), op(Opcode::opDoubleExp), op(Opcode::opDoubleRet)}, {},
                {}, std::exp(1.0)},
        RunCase{"Log", {doublePush(std::exp(2.0)), op(Opcode::opDoubleLog),
                        op(Opcode::opDoubleRet)},
                {}, {}, 2.0},
        RunCase{"LogOfZeroFails", {doublePush(0.0), op(Opcode::opDoubleLog)}, {}, {}, {},
                "Log of non-positive number", 1},
        RunCase{"LogOfANegativeNumberFails", {doublePush(-1.0), op(Opcode::opDoubleLog)}, {}, {},
                {}, "Log of non-positive number", 1},
        RunCase{"Sqrt", {doublePush(6.25), op(Opcode::opDoubleSqrt), op(Opcode::opDoubleRet)},
                {}, {}, 2.5},
        RunCase{"SqrtOfZero", {doublePush(0.0), op(Opcode::opDoubleSqrt),
                               op(Opcode::opDoubleRet)},
                {}, {}, 0.0},
        RunCase{"SqrtOfANegativeNumberFails", {doublePush(-0.5), op(Opcode::opDoubleSqrt)}, {},
                {}, {}, "Sqrt of negative number", 1}),
    [](const ::testing::TestParamInfo<RunCase>& info) { return info.param.name; });

// The clock instructions hand their clock indices and bounds to the state.
TEST(ClockInstructions, ReachTheStateWithTheirOperands)
{
    Machine machine;
    VmState state(machine.system.get());
    // The copy x := t0 in the code below is only recorded by the state and does not change this
    // value, so the later x + 1 still starts from 3.5 and writes 4.5.
    state.clockValues[1] = 3.5;
    // The operand of cexpr tells whether the comparison is strict: 0 stands for <= and 1 for <.
    // Clocks and bound come from the stack, in the order first clock, second clock, bound, while
    // cexpri carries all three as operands.
    const int32_t entry = emitPlain(
        *machine.program,
        {push(1), push(0), push(5), op(Opcode::cexpr, 0),     // x - t0 <= 5
         push(0), push(1), push(-2), op(Opcode::cexpr, 1),    // t0 - x < -2
         op(Opcode::cexpri, 1, 0, 7),                          // already encoded
         push(Machine::clockX), push(0), op(Opcode::clockCopy), // x := t0
         push(1), op(Opcode::opDoubleLoad), doublePush(1.0), op(Opcode::opDoublePlus),
         op(Opcode::opDoubleStore),                             // x := x + 1 (concrete)
         op(Opcode::halt)});
    const int32_t top = machine.program->execute(&state, entry);

    using Asked = std::vector<std::tuple<uint32_t, uint32_t, int32_t>>;
    // A bound b reaches the state as 2b + 1 for <= and as 2b for <. So x - t0 <= 5 arrives as 11
    // and t0 - x < -2 as -4, while the 7 of cexpri is passed on unchanged.
    EXPECT_EQ(state.asked, (Asked{{1, 0, 11}, {0, 1, -4}, {1, 0, 7}}));
    EXPECT_EQ(state.copies, (std::vector<std::pair<uint32_t, uint32_t>>{{1, 0}}));
    EXPECT_EQ(state.written, (std::vector<std::pair<uint32_t, double>>{{1, 4.5}}));
    // The three ones are the state's answers to the constraints. The last value is the target that
    // clockCopy leaves behind, and the concrete load and store add nothing that stays.
    EXPECT_EQ(leftValues(*machine.program, top), (std::vector<int32_t>{1, 1, 1, Machine::clockX}));
}

TEST(ClockInstructions, AnUnsatisfiableConstraintGivesZero)
{
    Machine machine;
    VmState state(machine.system.get());
    // Makes the state answer no to both constraints. An unsatisfied constraint is an ordinary
    // result that pushes 0, not an error, so the run goes on to halt with two zeros.
    state.answer = false;
    const int32_t entry = emitPlain(*machine.program, {push(1), push(0), push(5),
                                                       op(Opcode::cexpr, 0),
                                                       op(Opcode::cexpri, 0, 1, 1),
                                                       op(Opcode::halt)});
    const int32_t top = machine.program->execute(&state, entry);
    EXPECT_EQ(leftValues(*machine.program, top), (std::vector<int32_t>{0, 0}));
}

TEST(ClockInstructions, ClockCopyNCopiesEachClockOfTheBlock)
{
    // A system of its own is needed here, because the block copy takes two neighbouring clocks on
    // each side. The clocks are added in index order: t(0) is 0, x and y are 1 and 2, u and v are
    // 3 and 4.
    SystemRef system(new System);
    for (const char* name : {"t(0)", "x", "y", "u", "v"})
        system->addClock(name);
    base::SeedSequence seeds;
    ProgramRef program(new Program(system, seeds));
    VmState state(system.get());
    // x, y := u, v
    const int32_t entry = emitPlain(
        *program, {push(1), push(3), op(Opcode::clockCopyN, 2), op(Opcode::halt)});
    const int32_t top = program->execute(&state, entry);
    // The step k of the copy pairs clock 1 + k with clock 3 + k, for k of 0 and 1. Just the
    // target's address, 1, stays on the stack.
    EXPECT_EQ(state.copies, (std::vector<std::pair<uint32_t, uint32_t>>{{1, 3}, {2, 4}}));
    EXPECT_EQ(leftValues(*program, top), (std::vector<int32_t>{1}));
}

TEST(ClockInstructions, ClockCopyOffsetFailsWhereTheStateRefusesANegativeClock)
{
    Machine machine;
    VmState state(machine.system.get());
    // x := t0 + 3, then x := t0 - 1
    const int32_t entry = emitPlain(*machine.program,
                                    {push(Machine::clockX), push(0), push(3),
                                     op(Opcode::clockCopyOffset), op(Opcode::halt)});
    const int32_t top = machine.program->execute(&state, entry);
    EXPECT_EQ(leftValues(*machine.program, top), (std::vector<int32_t>{Machine::clockX}));
    // The refusal comes from this flag and not from the offset of -1 itself. It must be set after
    // the first run, which needs the state to accept.
    state.offsetAnswer = false;
    const int32_t refused = emitPlain(*machine.program,
                                      {push(Machine::clockX), push(0), push(-1),
                                       op(Opcode::clockCopyOffset), op(Opcode::halt)});
    try {
        machine.program->execute(&state, refused);
        ADD_FAILURE() << "the run did not fail";
    } catch (const CannotEvaluateExpression& e) {
        // A refused clock value is reported with the same text as an integer stored outside its
        // range.
        EXPECT_STREQ(e.what(), "Assignment is out of range");
    }
    using Asked = std::vector<std::tuple<uint32_t, uint32_t, int32_t>>;
    // The second entry shows that the state was asked before the run failed: the instruction
    // leaves the decision on the offset to the state.
    EXPECT_EQ(state.offsetCopies, (Asked{{1, 0, 3}, {1, 0, -1}}));
}

// The address on the stack names a clock, so the same store instruction that writes integers asks
// the state for a reset instead. It passes the clock's number, 1, and the stored value, 0.
TEST(ClockInstructions, StoreToAClockResetsIt)
{
    Machine machine;
    VmState state(machine.system.get());
    const int32_t entry = emitPlain(
        *machine.program, {push(Machine::clockX), push(0), op(Opcode::store), op(Opcode::halt)});
    machine.program->execute(&state, entry);
    EXPECT_EQ(state.resets, (std::vector<std::pair<uint32_t, int32_t>>{{1, 0}}));
}

TEST(MetaVariables, AreWrittenInTheMetaCellsWithinTheirRange)
{
    Machine machine;
    VmState state(machine.system.get());
    // Both sequences are emitted into one program before either runs, and each is started by its
    // own entry. They share the state, so the refused 11 must leave the 3 of the first run in
    // place.
    const int32_t good = emitPlain(
        *machine.program, {push(Machine::m), push(3), op(Opcode::store), op(Opcode::halt)});
    const int32_t bad = emitPlain(
        *machine.program, {push(Machine::m), push(11), op(Opcode::store), op(Opcode::halt)});
    machine.program->execute(&state, good);
    EXPECT_EQ(state.metas[0], 3);
    EXPECT_THROW(machine.program->execute(&state, bad), CannotEvaluateExpression);
    EXPECT_EQ(state.metas[0], 3);
}

// The cells of an array of integers have no objects of their own: code
// reaches them at computed indices in place, within the array's range, and
// an instruction that names one by its index gets it an object.
TEST(CellBlocks, AreReadAndWrittenInPlaceWithinTheirRange)
{
    Machine machine;
    // The block has four elements with values from 0 to 9. Its cells follow those of a, b and c,
    // so element k lives in cell 3 + k, while base + k is the variable index that the code uses.
    const int32_t base = machine.system->addCellBlock("v", {{0, 4}}, 0, 9, {}, 0);
    VmState state(machine.system.get());
    state.values = {4, 5, 6, 1, 2, 3, 8};
    ProgramRef& program = machine.program;
    // Takes the code by value so that halt can be appended. Each call emits a new sequence into
    // the same program and runs it on the same state, so later checks depend on the writes of
    // earlier ones.
    auto run = [&](Code code) {
        code.push_back(op(Opcode::halt));
        const int32_t top = program->execute(&state, emitPlain(*program, code));
        return leftValues(*program, top);
    };

    // The sum base + 2 is computed on the stack, so no instruction names the cell. It reads cell
    // 5, which holds 3.
    EXPECT_EQ(run({push(base), push(2), op(Opcode::plus), op(Opcode::load)}),
              std::vector<int32_t>{3});
    run({push(base + 1), push(7), op(Opcode::store), op(Opcode::pop)});
    EXPECT_EQ(state.values[4], 7);
    // Element 1 holds 7 from the store before, and 7 + 2 = 9 is the top of its range. The later
    // increment by 1 would give 10 and is refused.
    run({push(base + 1), push(2), op(Opcode::increment)});
    EXPECT_EQ(state.values[4], 9);
    EXPECT_THROW(run({push(base + 3), push(10), op(Opcode::store)}), CannotEvaluateExpression);
    EXPECT_THROW(run({push(base + 1), push(1), op(Opcode::increment)}), CannotEvaluateExpression);
    // Compares the whole vector, so that a refused write is seen to have changed neither its own
    // cell nor a neighbour.
    EXPECT_EQ(state.values, (std::vector<int32_t>{4, 5, 6, 1, 9, 3, 8}));

    Variable* block = machine.system->getVariables()[std::size_t(base) + 2].get();
    ASSERT_TRUE(block->isCellBlock());
    EXPECT_EQ(run({op(Opcode::lid, base + 2)}), std::vector<int32_t>{3});
    // Looks the entry up again rather than asking through block, because lid named the cell by its
    // index and the entry has had an object of its own since then.
    EXPECT_FALSE(machine.system->getVariables()[std::size_t(base) + 2]->isCellBlock());
    run({op(Opcode::storeIPop, base + 3, 4)});
    EXPECT_EQ(state.values[6], 4);
    // The immediate store checks the same range as the computed one: 12 lies above 9.
    EXPECT_THROW(run({op(Opcode::storeIPop, base, 12)}), CannotEvaluateExpression);
}

// The cells of the other kinds of blocks are reached through their block
// at computed indices: meta integers within their range, packed booleans
// row by row, constants read only; an instruction naming one by its index
// gets it an object, through which it is reached from then on.
TEST(CellBlocks, OfEveryKindAreReadAndWrittenThroughTheirBlock)
{
    Machine machine;
    // Meta cell 0 is m's.
    const int32_t meta = machine.system->addCellBlock("mv", {{0, 3}}, 0, 5, {1, 2, 3}, 0, true);
    // Integer cell 3 on: rows of 33 booleans, two cells each.
    std::vector<bool> initial(66, false);
    // Element 32 is the last of the first row. A cell holds 32 booleans, so this one is the lowest
    // bit of the row's second cell, cell 4, which is why the state's values below have a 1 there.
    initial[32] = true;
    const int32_t bits = machine.system->addBitBlock("b", {{0, 2}, {0, 33}}, initial, false);
    const int32_t constants = machine.system->addConstantBlock({{0, 3}}, {-4, 0, 9});
    const int32_t channels = machine.system->addChannelBlock({{0, 2}}, 5);
    VmState state(machine.system.get());
    state.metas = {0, 1, 2, 3};
    state.values = {0, 0, 0, 0, 1, 0, 0};
    ProgramRef& program = machine.program;
    // Appends halt, emits the code behind what the program already holds and runs it on the shared
    // state, so the order of the checks matters.
    auto run = [&](Code code) {
        code.push_back(op(Opcode::halt));
        const int32_t top = program->execute(&state, emitPlain(*program, code));
        return leftValues(*program, top);
    };
    // Computes the address at run time, so the element is reached through its block and not named
    // by an instruction.
    auto at = [](int32_t variable, int32_t k) {
        return Code{push(variable), push(k), op(Opcode::plus), op(Opcode::load)};
    };

    EXPECT_EQ(run(at(meta, 2)), std::vector<int32_t>{3});
    run({push(meta + 1), push(5), op(Opcode::store), op(Opcode::pop)});
    // Element 1 of the block is meta cell 2, since cell 0 belongs to m. The 5 is the top of the
    // range, so the increment that follows would reach 6 and is refused.
    EXPECT_EQ(state.metas, (std::vector<int32_t>{0, 1, 5, 3}));
    EXPECT_THROW(run({push(meta + 1), push(1), op(Opcode::increment)}), CannotEvaluateExpression);
    EXPECT_EQ(state.metas[2], 5);

    EXPECT_EQ(run(at(bits, 32)), std::vector<int32_t>{1});
    EXPECT_EQ(run(at(bits, 33)), std::vector<int32_t>{0});
    // Row 1, column 32 is element 65, the lowest bit of cell 6. The stored 7 becomes 1, as any
    // non-zero value counts as true. The next store sets column 0 of the same row, the lowest bit
    // of cell 5.
    run({push(bits + 33 + 32), push(7), op(Opcode::store), op(Opcode::pop)});
    run({push(bits + 33), push(1), op(Opcode::store), op(Opcode::pop)});
    EXPECT_EQ(state.values, (std::vector<int32_t>{0, 0, 0, 0, 1, 1, 1}));
    EXPECT_EQ(run(at(bits, 65)), std::vector<int32_t>{1});

    EXPECT_EQ(run(at(constants, 0)), std::vector<int32_t>{-4});
    EXPECT_EQ(run(at(constants, 2)), std::vector<int32_t>{9});
    // The channels are numbered on from 5, so element 1 reads as 6.
    EXPECT_EQ(run(at(channels, 1)), std::vector<int32_t>{6});

    ASSERT_TRUE(machine.system->getVariables()[std::size_t(bits) + 65]->isCellBlock());
    EXPECT_EQ(run({op(Opcode::lid, bits + 65)}), std::vector<int32_t>{1});
    EXPECT_FALSE(machine.system->getVariables()[std::size_t(bits) + 65]->isCellBlock());
    // Writes through the element's own object. The read at a computed index afterwards must see
    // the 0 as well, since both ways lead to the same bit of cell 6.
    run({op(Opcode::storeIPop, bits + 65, 0)});
    EXPECT_EQ(state.values[6], 0);
    EXPECT_EQ(run(at(bits, 65)), std::vector<int32_t>{0});
    EXPECT_EQ(run({op(Opcode::lid, meta + 1)}), std::vector<int32_t>{5});
    EXPECT_EQ(run(at(meta, 1)), std::vector<int32_t>{5});
}

// A variable that counts how often it is read.
class CountingVariable : public Variable
{
public:
    CountingVariable(int32_t value, int* reads)
        : Variable(false, value, value, value, "counted"), reads_(reads)
    {
    }
    // Returns the initial value and ignores the state, so the count depends only on how often the
    // instruction asks.
    int32_t getValue(PublicState*) override
    {
        ++*reads_;
        return getInitialValue();
    }

private:
    // Not owned: the counter belongs to the test and has to outlive the runs that read the
    // variable.
    int* reads_;
};

TEST(CompareN, StopsReadingAtTheFirstDifference)
{
    SystemRef system(new System);
    int reads = 0;
    // Blocks 0..2 and 3..5 differ at their second element.
    for (int32_t v : {1, 2, 3, 1, 9, 3})
        system->addVariable(new CountingVariable(v, &reads));
    base::SeedSequence seeds;
    ProgramRef program(new Program(system, seeds));
    VmState state(system.get());
    const int32_t entry =
        emitPlain(*program, {push(0), push(3), op(Opcode::compareN, 3), op(Opcode::halt)});
    const int32_t top = program->execute(&state, entry);
    EXPECT_EQ(leftValues(*program, top), (std::vector<int32_t>{0}));
    // Two reads for the equal pair 1 and 1, two for the differing pair 2 and 9. The last pair is
    // equal and would bring the count to 6 if it were read. The count also shows that emitting the
    // code and making the state read nothing.
    EXPECT_EQ(reads, 4);
}

TEST(Random, ScalesTheTopByAUniformDraw)
{
    Machine machine;
    VmState state(machine.system.get());
    const int32_t entry = emitPlain(
        *machine.program,
        {doublePush(10.0), op(Opcode::opDoubleRandom), op(Opcode::opDoubleRet), op(Opcode::halt)});
    std::vector<double> draws;
    // The same code runs each time, so differing results can come only from the generator moving
    // on between runs. The upper bound is exclusive: a draw never reaches the factor of 10.
    for (int k = 0; k < 20; ++k) {
        machine.program->execute(&state, entry);
        EXPECT_GE(state.doubleResult, 0.0);
        EXPECT_LT(state.doubleResult, 10.0);
        draws.push_back(state.doubleResult);
    }
    EXPECT_NE(draws.front(), draws.back());
}

TEST(StatelessRuns, ComputeOverConstants)
{
    Machine machine;
    const int32_t entry =
        emitPlain(*machine.program, {op(Opcode::lid, Machine::seven), push(3), op(Opcode::mult),
                                     push(2), op(Opcode::opRational2Double),
                                     op(Opcode::halt)});
    // A null state will do because the code touches constants and the stacks only. It computes 7 *
    // 3 = 21 and then 21 / 2 = 10.5. No integers are left, and the result is read from the double
    // stack, as opDoubleRet would need a state to put it in.
    EXPECT_EQ(machine.program->execute(nullptr, entry), 0);
    EXPECT_DOUBLE_EQ(machine.program->getDoubleStack()[0], 10.5);
}

// Functions: the entry address of a function is the value of a constant
// variable, which call reads from the top of the stack.
class Functions : public ::testing::Test
{
protected:
    // Adds the constant that holds the address of the next instruction.
    int32_t function()
    {
        // The address is taken before the body exists, so the body must be emitted directly after
        // this call. The returned index is what a caller pushes ahead of call, not the address
        // itself.
        const int32_t address = machine.program->beginBlock();
        return machine.system->addConstant(address)->getIndex();
    }

    // Must be declared before state, whose initializer uses the machine's system.
    Machine machine;
    VmState state{machine.system.get()};
};

TEST_F(Functions, ReturnToTheCallerWithItsStackRestored)
{
    Program& program = *machine.program;
    // g adds 3 to b; f sets b and calls g, leaving values of its own behind.
    const int32_t g = function();
    emitPlain(program, {push(Machine::b), push(3), op(Opcode::increment), op(Opcode::return_)});
    const int32_t f = function();
    emitPlain(program, {push(Machine::a), push(1), op(Opcode::storeIPop, Machine::b, 40),
                        push(g), op(Opcode::call), op(Opcode::return_)});
    const int32_t entry = emitPlain(program, {push(11), push(12), push(f), op(Opcode::call),
                                              op(Opcode::lid, Machine::b), op(Opcode::halt)});
    state.values = {0, 0, 0};
    const int32_t top = program.execute(&state, entry);
    // The leftovers of f and g are gone and the caller's 11 and 12 are untouched. The 43 is the 40
    // that f stored plus the 3 that g added.
    EXPECT_EQ(leftValues(program, top), (std::vector<int32_t>{11, 12, 43}));
}

TEST_F(Functions, RecursionWithinTheStacksRuns)
{
    Program& program = *machine.program;
    // r: if (a != 0) { a -= 1; c += 1; r(); }
    const int32_t r = function();
    // Nothing has been emitted since the address of r was taken, so this is the start of its body,
    // from which the operand to patch is counted.
    const int32_t head = program.beginBlock();
    emitPlain(program, {op(Opcode::lid, Machine::a), op(Opcode::jmpz, 0), push(Machine::a),
                        push(-1), op(Opcode::increment), op(Opcode::pop), push(Machine::c),
                        push(1), op(Opcode::increment), op(Opcode::pop), push(r),
                        op(Opcode::call)});
    const int32_t end = program.beginBlock();
    program.emit(noText, Opcode::return_);
    // Fills in the jump target, known only now that the body is complete. The lid instruction
    // takes words 0 and 1 and jmpz begins at word 2, so its operand is at head + 3.
    program.patch(head + 3, end);
    const int32_t entry =
        emitPlain(program, {push(5), push(r), op(Opcode::call), op(Opcode::halt)});
    // Fifty levels are run: a goes from 50 to 0 and c from 0 to 50. The call that finds a at zero
    // jumps straight to the return.
    state.values = {50, 0, 0};
    const int32_t top = program.execute(&state, entry);
    EXPECT_EQ(leftValues(program, top), (std::vector<int32_t>{5}));
    EXPECT_EQ(state.values, (std::vector<int32_t>{0, 0, 50}));
}

TEST_F(Functions, EndlessRecursionFailsAtTheCall)
{
    Program& program = *machine.program;
    const int32_t r = function();
    emitPlain(program, {push(1), push(r), op(Opcode::call), op(Opcode::return_)});
    const int32_t entry = emitPlain(program, {push(r), op(Opcode::call), op(Opcode::halt)});
    try {
        program.execute(&state, entry);
        ADD_FAILURE() << "the run did not fail";
    } catch (const CannotEvaluateExpression& e) {
        EXPECT_STREQ(e.what(), "Recursion too deep");
        // Index 2 is the call inside r, after its two pushes. The call in the entry code has index
        // 1, so the position shows that the failure arose in the recursion.
        EXPECT_EQ(e.getPosition(), positionOf(2));
    }
}

TEST_F(Functions, EndlessRecursionOnTheDoubleStackFailsAtTheCall)
{
    Program& program = *machine.program;
    const int32_t r = function();
    // Pushes a double per activation and nothing on the integer stack but
    // the frame, so only the double stack runs out.
    emitPlain(program, {doublePush(1.0), push(r), op(Opcode::call), op(Opcode::return_)});
    // These pushes are never executed, since r returns before them and the entry lies behind them.
    // Emitting them is enough to enlarge the integer stack.
    for (int k = 0; k < 2000; ++k) // deepens the integer stack only
        emitPlain(program, {push(k)});
    const int32_t entry = emitPlain(program, {push(r), op(Opcode::call), op(Opcode::halt)});
    // Guards the setup. With a smaller integer stack the recursion could exhaust that one first,
    // and the check below would still pass, since it looks only at the type of the exception.
    EXPECT_GT(program.getIntegerCapacity(), 2 * program.getDoubleCapacity());
    EXPECT_THROW(program.execute(&state, entry), CannotEvaluateExpression);
}

TEST_F(Functions, CallsWithoutRecursionPassTheDepthCheckInLargePrograms)
{
    Program& program = *machine.program;
    // A function that uses the stack deeply, called from a caller that has
    // filled the stack as deep as it can: the bound counts both.
    const int32_t f = function();
    Code deep;
    for (int k = 0; k < 700; ++k)
        deep.push_back(push(k));
    for (int k = 0; k < 700; ++k)
        deep.push_back(op(Opcode::pop));
    deep.push_back(op(Opcode::return_));
    emitPlain(program, deep);
    Code caller;
    for (int k = 0; k < 700; ++k)
        caller.push_back(push(k));
    caller.push_back(push(f));
    caller.push_back(op(Opcode::call));
    caller.push_back(op(Opcode::halt));
    const int32_t entry = emitPlain(program, caller);
    // At its deepest the run holds the caller's 700 values and the 700 of f, besides what the call
    // itself needs. Only the caller's 700 remain, the index of f having been used up by the call.
    EXPECT_EQ(program.execute(&state, entry), 700);
}

// A variable that refuses to be read, as a state or an exhausted allocator
// might refuse an operation.
template <typename Failure>
class FailingVariable : public Variable
{
public:
    FailingVariable() : Variable(false, 0, 0, 0, "failing") {}
    // Throws a default-constructed Failure, so any type used here needs a default constructor.
    int32_t getValue(PublicState*) override { throw Failure(); }
};

// Gives Bug a type of its own that can be made without arguments, so the test can tell that
// exactly this failure came through.
struct RefusedBug : Bug
{
    RefusedBug() : Bug("refused") {}
};

TEST(OtherFailures, PassThroughTheRunUnchanged)
{
    Machine machine;
    const int32_t bug = machine.system->addVariable(new FailingVariable<RefusedBug>)->getIndex();
    const int32_t memory =
        machine.system->addVariable(new FailingVariable<std::bad_alloc>)->getIndex();
    VmState state(machine.system.get());
    // Emitting lid must not read the variable: this line is outside any EXPECT_THROW, so a failure
    // thrown here would end the test.
    const int32_t first = emitPlain(*machine.program, {op(Opcode::lid, bug), op(Opcode::halt)});
    const int32_t second =
        emitPlain(*machine.program, {op(Opcode::lid, memory), op(Opcode::halt)});
    EXPECT_THROW(machine.program->execute(&state, first), RefusedBug);
    EXPECT_THROW(machine.program->execute(&state, second), std::bad_alloc);
    // The program runs on afterwards.
    const int32_t third = emitPlain(*machine.program, {push(4), op(Opcode::halt)});
    // The count of 1 shows that the stack starts empty again after two aborted runs.
    EXPECT_EQ(machine.program->execute(&state, third), 1);
}

} // namespace
