/*
 * Emits short instruction sequences through the optimiser and compares what is left in the program
 * with the expected code. A table lists rewrites together with near misses that must stay as they
 * are, and a further test runs the plain code in the interpreter and demands the same result from
 * the folded code. The other tests look at what a rewrite does besides: the recorded positions,
 * the stack bound and the error raised while compiling. Code and expectation are both lists of
 * Instr, in which a boundary entry starts a new block that rewrites do not cross.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "verifier/compiler/program.h"
#include "vm_fixture.h"

namespace {

using namespace vm_testing;

constexpr int32_t smallest = std::numeric_limits<int32_t>::min();
constexpr int32_t largest = std::numeric_limits<int32_t>::max();

Instr push(int32_t v) { return {Opcode::push, v}; }
Instr op(Opcode opcode, int32_t a = 0, int32_t b = 0, int32_t c = 0) { return {opcode, a, b, c}; }
Instr lid(int32_t k) { return {Opcode::lid, k}; }
// Occupies no code: it tells the emitting helper that a new block starts, as at a jump target, and
// has to be filtered out before a sequence is compared with decoded code.
const Instr next{boundary};

struct RewriteCase
{
    // Becomes the suffix of the test name, so it must be unique in the table and made of letters,
    // digits and underscores only.
    std::string name;
    Code emitted;
    // Empty: the code stays as emitted.
    Code expected = {};
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// RewriteCase; without it a failing case would be printed as raw bytes.
void PrintTo(const RewriteCase& c, std::ostream* os) { *os << c.name; }

class Rewrites : public ::testing::TestWithParam<RewriteCase>
{
};

TEST_P(Rewrites, TurnTheEmittedCodeIntoTheExpected)
{
    const RewriteCase& c = GetParam();
    Machine machine;
    emitOptimised(*machine.program, c.emitted);
    // The reference for cases without an expected list is the emitted code minus its boundaries.
    // Because an empty list has this meaning, a rewrite that leaves no code at all cannot be
    // expressed here.
    Code unchanged;
    for (const Instr& instr : c.emitted)
        if (instr.opcode != boundary)
            unchanged.push_back(instr);
    EXPECT_EQ(decode(*machine.program), c.expected.empty() ? unchanged : c.expected);
}

const int32_t a = Machine::a;
const int32_t b = Machine::b;

// In array 3 4 the index must be below 3 and an element has 4 cells, so base 5 and index 2 give 5
// + 2 * 4 = 13, while indices 3 and -1 stay in the code. A constant clock bound is stored doubled,
// plus 1 when not strict: 5 becomes 11 and strict -3 becomes -6. A double negation turns 4 into 1,
// so it is dropped only behind an instruction that yields 0 or 1, such as lt or not.
INSTANTIATE_TEST_SUITE_P(
    Window, Rewrites,
    ::testing::Values(
        RewriteCase{"FoldsASum", {push(2), push(3), op(Opcode::plus)}, {push(5)}},
        RewriteCase{"FoldsAgainAfterAFold",
                    {push(1), push(2), push(3), op(Opcode::plus), op(Opcode::plus)}, {push(6)}},
        RewriteCase{"FoldsANegatedOperand",
                    {push(2), push(3), op(Opcode::uminus), op(Opcode::plus)}, {push(-1)}},
        RewriteCase{"NeverFoldsADivision", {push(4), push(0), op(Opcode::div)}},
        RewriteCase{"NeverFoldsADivisionThatWouldWork", {push(4), push(2), op(Opcode::div)}},
        RewriteCase{"NeverFoldsARemainder", {push(4), push(3), op(Opcode::mod)}},
        RewriteCase{"NeverFoldsALeftShift", {push(1), push(3), op(Opcode::blsh)}},
        RewriteCase{"NeverFoldsARightShift", {push(8), push(3), op(Opcode::brsh)}},
        RewriteCase{"FoldsAConstantIndex", {push(5), push(2), op(Opcode::array, 3, 4)},
                    {push(13)}},
        RewriteCase{"LeavesAnIndexPastTheEnd", {push(5), push(3), op(Opcode::array, 3, 4)}},
        RewriteCase{"LeavesANegativeIndex", {push(5), push(-1), op(Opcode::array, 3, 4)}},
        RewriteCase{"TurnsAConstantIndexIntoAnOffset", {lid(a), push(2), op(Opcode::array, 3, 4)},
                    {lid(a), push(8), op(Opcode::plus)}},
        RewriteCase{"DropsADoubleNegationOfAComparison",
                    {op(Opcode::lt), op(Opcode::not_), op(Opcode::not_)}, {op(Opcode::lt)}},
        RewriteCase{"DropsADoubleNegationOfANegation",
                    {op(Opcode::not_), op(Opcode::not_), op(Opcode::not_)}, {op(Opcode::not_)}},
        RewriteCase{"KeepsADoubleNegationOfAnInteger",
                    {op(Opcode::plus), op(Opcode::not_), op(Opcode::not_)}},
        RewriteCase{"MakesAConstantClockConstraint",
                    {push(1), push(0), push(5), op(Opcode::cexpr, 0)},
                    {op(Opcode::cexpri, 1, 0, 11)}},
        RewriteCase{"MakesAConstantStrictClockConstraint",
                    {push(0), push(1), push(-3), op(Opcode::cexpr, 1)},
                    {op(Opcode::cexpri, 0, 1, -6)}},
        RewriteCase{"LeavesAClockConstraintOfAVariableBound",
                    {push(1), push(0), lid(a), op(Opcode::cexpr, 0)}},
        RewriteCase{"MakesAConstantFraction",
                    {push(1), push(4), op(Opcode::opRational2Double)}, {doublePush(0.25)}},
        RewriteCase{"ExchangesTwoLoadsInsteadOfSwapping", {lid(a), push(1), op(Opcode::swap)},
                    {push(1), lid(a)}},
        RewriteCase{"ExchangesTwoConstantsInsteadOfSwapping",
                    {push(1), push(2), op(Opcode::swap)}, {push(2), push(1)}},
        RewriteCase{"StoresAConstantImmediately", {push(a), push(9), op(Opcode::store)},
                    {op(Opcode::storeI, a, 9)}},
        RewriteCase{"StoresWithoutAResult",
                    {push(a), push(9), op(Opcode::store), op(Opcode::pop)},
                    {op(Opcode::storeIPop, a, 9)}},
        RewriteCase{"LoadsAConstantAddressDirectly", {push(a), op(Opcode::load)}, {lid(a)}},
        RewriteCase{"LoadsAConstantVariableAsItsValue",
                    {push(Machine::seven), op(Opcode::load)}, {push(7)}},
        RewriteCase{"LoadsAClockAsItsIndex", {lid(Machine::clockX)}, {push(1)}},
        RewriteCase{"NegatesAConstant", {push(3), op(Opcode::uminus)}, {push(-3)}},
        RewriteCase{"NegatesTheSmallestConstant", {push(smallest), op(Opcode::uminus)},
                    {push(smallest)}},
        RewriteCase{"NotOfZero", {push(0), op(Opcode::not_)}, {push(1)}},
        RewriteCase{"NotOfNonZero", {push(4), op(Opcode::not_)}, {push(0)}},
        RewriteCase{"DropsAddingZero", {lid(a), push(0), op(Opcode::plus)}, {lid(a)}},
        RewriteCase{"KeepsAddingOne", {lid(a), push(1), op(Opcode::plus)}},
        RewriteCase{"DropsMultiplyingByOne", {lid(a), push(1), op(Opcode::mult)}, {lid(a)}},
        RewriteCase{"KeepsMultiplyingByZero", {lid(a), push(0), op(Opcode::mult)}},
        RewriteCase{"CopiesAConstantByPushingItAgain", {push(4), op(Opcode::copy)},
                    {push(4), push(4)}},
        RewriteCase{"AssignsThroughAComputedAddress",
                    {push(a), lid(b), op(Opcode::load), op(Opcode::store)},
                    {push(a), lid(b), op(Opcode::assignN, 1)}},
        RewriteCase{"AssignsABlock",
                    {push(a), push(b), op(Opcode::loadN, 2), op(Opcode::storeN, 2)},
                    {push(a), push(b), op(Opcode::assignN, 2)}},
        RewriteCase{"KeepsBlocksOfDifferentSizes",
                    {push(a), push(b), op(Opcode::loadN, 2), op(Opcode::storeN, 1)},
                    {push(a), push(b), op(Opcode::loadN, 2), op(Opcode::store)}},
        RewriteCase{"LoadsAOneCellBlockAsAVariable", {push(a), op(Opcode::loadN, 1)}, {lid(a)}},
        RewriteCase{"StoresAOneCellBlockAsAVariable",
                    {push(a), push(9), op(Opcode::storeN, 1)}, {op(Opcode::storeI, a, 9)}},
        RewriteCase{"MakesAConstantDouble", {push(7), op(Opcode::opInt2Double)},
                    {doublePush(7.0)}},
        RewriteCase{"LeavesAStateVariable", {lid(a)}},
        RewriteCase{"DoesNotFoldAcrossABlock", {push(2), next, push(3), op(Opcode::plus)}},
        RewriteCase{"DoesNotFoldIntoAJumpTarget", {push(2), push(3), next, op(Opcode::plus)}},
        RewriteCase{"DoesNotMergeAfterHalt",
                    {push(2), op(Opcode::halt), push(3), op(Opcode::plus)}},
        RewriteCase{"DoesNotMergeAfterReturn",
                    {op(Opcode::lt), op(Opcode::return_), op(Opcode::not_), op(Opcode::not_)}}),
    [](const ::testing::TestParamInfo<RewriteCase>& info) { return info.param.name; });

// Folded code must compute exactly what the interpreter computes on the same
// operands, at the edges of the 32-bit range too.
TEST(Folding, AgreesWithTheInterpreter)
{
    const std::vector<Opcode> folded = {Opcode::plus, Opcode::mult, Opcode::band,
                                        Opcode::bor,  Opcode::bxor, Opcode::and_,
                                        Opcode::lt,   Opcode::le,   Opcode::eq,
                                        Opcode::min,  Opcode::max};
    // Besides the ends of the range, these values make sums and products leave 32 bits: largest +
    // 1, or 65536 * 65536 = 2^32.
    const std::vector<int32_t> values = {smallest, -65537, -1, 0, 1, 2, 65536, largest};
    for (Opcode opcode : folded)
        for (int32_t x : values)
            for (int32_t y : values) {
                Machine machine;
                Program& program = *machine.program;
                // Emitted without rewrites, so the operation is really executed. halt ends the
                // run, execute returns the stack index of the result, and the state may be null
                // because the code reads no variable.
                const int32_t plain =
                    emitPlain(program, {push(x), push(y), op(opcode), op(Opcode::halt)});
                const int32_t top = program.execute(nullptr, plain);
                const int32_t expected = program.getIntegerStack()[top];
                const int32_t entry =
                    emitOptimised(program, {push(x), push(y), op(opcode), op(Opcode::halt)});
                // Comparing code instead of a second result proves two things at once: the folding
                // took place, and its constant is the interpreted value.
                EXPECT_EQ(decode(program, entry), (Code{push(expected), op(Opcode::halt)}))
                    << int32_t(opcode) << " " << x << " " << y;
            }
    for (int32_t x : values) {
        Machine machine;
        Program& program = *machine.program;
        for (Opcode opcode : {Opcode::uminus, Opcode::not_}) {
            const int32_t plain = emitPlain(program, {push(x), op(opcode), op(Opcode::halt)});
            const int32_t top = program.execute(nullptr, plain);
            const int32_t expected = program.getIntegerStack()[top];
            const int32_t entry = emitOptimised(program, {push(x), op(opcode), op(Opcode::halt)});
            EXPECT_EQ(decode(program, entry), (Code{push(expected), op(Opcode::halt)})) << x;
        }
    }
}

TEST(Folding, AConstantFractionByZeroFailsWhileCompiling)
{
    Machine machine;
    try {
        // The exception leaves the emitting helper, before anything is executed, and carries the
        // position of the first push, where the pattern begins.
        emitOptimised(*machine.program, {push(1), push(0), op(Opcode::opRational2Double)});
        ADD_FAILURE() << "the fraction was accepted";
    } catch (const CannotEvaluateExpression& e) {
        EXPECT_STREQ(e.what(), "Division by zero");
        EXPECT_EQ(e.getPosition(), positionOf(0));
    }
}

// Rewritten and re-emitted code keeps the position of the first instruction
// of the pattern, so run-time errors point at the whole expression.
TEST(Folding, KeepsThePositionOfThePatternsFirstInstruction)
{
    // The leading lid takes no part in the rewrite, so the pattern starts at instruction 1. Had a
    // rule taken the position of its last instruction, or of the code before the pattern, the
    // result would differ from positionOf(1).
    const std::vector<Code> cases = {
        {lid(a), push(2), push(3), op(Opcode::plus)},
        {lid(a), push(1), push(0), push(5), op(Opcode::cexpr, 0)},
        {lid(a), push(a), push(9), op(Opcode::store)},
        {lid(a), push(5), push(2), op(Opcode::array, 3, 4)},
    };
    for (const Code& code : cases) {
        Machine machine;
        emitOptimised(*machine.program, code);
        const std::vector<TextRange>& positions = machine.program->getPositions();
        ASSERT_GT(positions.size(), 2u);
        EXPECT_EQ(positions[0], positionOf(0));
        // Positions are kept per code cell. Cells 0 and 1 belong to the lid, so the rewritten code
        // begins at 2, and the size check above makes sure that the loop runs.
        for (std::size_t k = 2; k < positions.size(); ++k)
            EXPECT_EQ(positions[k], positionOf(1)) << code.back();
    }
}

TEST(Folding, NeverLowersTheDepthBounds)
{
    Machine machine;
    // The rewritten code is a single push of 13, but removing instructions does not take back the
    // depth counted when they were emitted.
    emitOptimised(*machine.program, {push(5), push(2), op(Opcode::array, 3, 4)});
    // Two pushes emitted, then the offset's push emitted again by the rule.
    EXPECT_EQ(machine.program->getIntegerBound(), 1 + 2 + 1);
}

// Whether code that every rule would rewrite stays exactly as emitted.
bool keepsTheCodeAsEmitted(bool optimise)
{
    Machine machine;
    machine.program = new Program(machine.system, machine.seeds, optimise);
    // Four rewrites are possible here: 2 + 3 to push 5, a load from a constant address to lid, the
    // constant variable to push 7, and a one-cell loadN to lid. The list must not hold next, as it
    // is compared unfiltered.
    const Code code = {push(2), push(3), op(Opcode::plus), push(a), op(Opcode::load),
                       lid(Machine::seven), push(a), op(Opcode::loadN, 1)};
    emitOptimised(*machine.program, code);
    return decode(*machine.program) == code;
}

TEST(OptimiserSwitch, OffLeavesTheCodeAsEmitted)
{
    // The run with the optimiser on is the control: it shows that the sequence does get rewritten,
    // without which the second check would prove nothing.
    EXPECT_FALSE(keepsTheCodeAsEmitted(true));
    EXPECT_TRUE(keepsTheCodeAsEmitted(false));
}

} // namespace
