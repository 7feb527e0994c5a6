// The code of program expressions as emitted: values, doubles and updates,
// each ended by a halt.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "emitted_fixture.h"
#include "verifier/compiler/program_expression.h"

namespace {

using namespace compiler_testing;
using vm_testing::doublePush;
using ZEPH::expr_t;

using EmittedProgramExpressions = EmittedCode;

// Compiles program expressions, updates and a clock constraint, and compares the emitted
// instructions with hand-written listings. The tests note the code size before building and decode
// from there, so a listing covers just what that build appended. Whether a double is asked for
// decides the ending: a plain value stops at the halt, a double first goes through opDoubleRet.
struct ProgramCase
{
    const char* text;
    bool asDouble;
    Code code;
};

TEST_F(EmittedProgramExpressions, AValueIsLoadedAndADoubleReturnedOnTheDoubleStack)
{
    const Code n = value(m.at("n"));
    const Code x = value(m.at("x"));
    const Code halt = {op(Opcode::halt)};
    const Code doubleRet = {op(Opcode::opDoubleRet), op(Opcode::halt)};
    const std::vector<ProgramCase> cases = {
        {"n", false, n + halt},
        {"n + 1", false, n + Code{push(1), op(Opcode::plus)} + halt},
        {"i = n", false, Code{push(m.at("i"))} + n + Code{op(Opcode::store), op(Opcode::loadN, 1)} +
                             halt},
        {"n", true, n + Code{op(Opcode::opInt2Double)} + doubleRet},
        {"flag", true, value(m.at("flag")) + Code{op(Opcode::opInt2Double)} + doubleRet},
        {"x", true, x + Code{op(Opcode::opDoubleLoad)} + doubleRet},
        // Clock arithmetic computes on the double stack already.
        {"x * 2", true,
         x + Code{op(Opcode::opDoubleLoad), push(2), op(Opcode::opInt2Double),
                  op(Opcode::opDoubleMul)} +
             doubleRet},
    };
    // The cases share one program that keeps growing, so the entry must be taken afresh before
    // each build.
    for (const ProgramCase& c : cases) {
        const int32_t entry = m.program->getCodeSize();
        m.compiler->buildProgramExpression(m.parse(c.text), c.asDouble);
        EXPECT_EQ(vm_testing::decode(*m.program, entry), c.code) << c.text;
    }
}

TEST_F(EmittedProgramExpressions, LiteralsAndFractionsBecomeDoubles)
{
    using namespace ZEPH;
    const expr_t literal = expr_t::createDouble(2.5);
    // The literal is made by hand rather than parsed, so its type has to be set here.
    literal.setType(type_t::createPrimitive(DOUBLE));
    // Set beforehand so that the check after the build can tell a cleared flag from one that was
    // never set.
    m.system->setSymbolic(true);
    int32_t entry = m.program->getCodeSize();
    m.compiler->buildProgramExpression(literal, true);
    EXPECT_EQ(vm_testing::decode(*m.program, entry),
              (Code{doublePush(2.5), op(Opcode::opDoubleRet), op(Opcode::halt)}));
    EXPECT_FALSE(m.system->isSymbolic());

    const expr_t fraction = expr_t::createBinary(FRACTION, m.parse("n"), m.parse("3"),
                                                 position_t(), type_t::createPrimitive(FRACTION));
    entry = m.program->getCodeSize();
    m.compiler->buildProgramExpression(fraction, true);
    // Numerator and denominator stay two integers, n and 3, until opRational2Double turns the pair
    // into one double.
    const Code rational = {push(3), op(Opcode::opRational2Double), op(Opcode::opDoubleRet),
                           op(Opcode::halt)};
    EXPECT_EQ(vm_testing::decode(*m.program, entry), value(m.at("n")) + rational);
}

TEST_F(EmittedProgramExpressions, AnUpdateLeavesItsTargetUnloaded)
{
    const int32_t entry = m.program->getCodeSize();
    const ExpressionRef update = m.compiler->buildUpdateExpression(m.parse("i = n"));
    // As a value, the same assignment ends with a loadN after the store; an update has no use for
    // the value and halts at once.
    const Code store = {op(Opcode::store), op(Opcode::halt)};
    EXPECT_EQ(vm_testing::decode(*m.program, entry),
              Code{push(m.at("i"))} + value(m.at("n")) + store);
    // The type is confirmed first because the static_cast below does not check it.
    ASSERT_NE(dynamic_cast<ProgramExpression*>(update.get()), nullptr);
    EXPECT_EQ(static_cast<ProgramExpression&>(*update).getEntry(), entry);
}

TEST_F(EmittedProgramExpressions, AConstraintCompilesItsFirstClockSecondClockAndBoundInOrder)
{
    // x >= 5 is 0 - x <= -5: the constant 0, the clock, the negated bound.
    const int32_t entry = m.program->getCodeSize();
    m.compiler->buildPredicate(m.parse("x >= 5"), nullptr);
    // The three parts are separate programs laid out one after another, and the decoding runs on
    // past the halts between them. Their order in the listing is thus the order of compilation.
    const Code code = vm_testing::decode(*m.program, entry);
    const Code zero = {push(0), op(Opcode::halt)};
    // The bound is negated by code, not folded: 5 is pushed and uminus makes it -5.
    const Code bound = {push(5), op(Opcode::uminus), op(Opcode::halt)};
    EXPECT_EQ(code, zero + value(m.at("x")) + Code{op(Opcode::halt)} + bound);
}

} // namespace
