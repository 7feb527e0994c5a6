// Compiled expressions run on states, with the optimiser on as in the engine:
// what the code does rather than its shape.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler_fixture.h"
#include "verifier/system/exceptions.h"
#include "verifier/system/variable.h"

namespace {

using namespace compiler_testing;
using ZEPH::expr_t;

// Members are constructed in declaration order, so m has to stay above state, whose initialiser
// asks the finished model how many cells it needs. GoogleTest builds a new fixture for each test,
// so writes never carry over from one test to the next, only between the runs inside one.
class Compiled : public ::testing::Test
{
protected:
    CompiledModel m;
    vm_testing::VmState state = m.state();

    // Goes through m.cell, which gives the slot of a state variable, and not through m.at, which
    // gives its layout address; the two need not be equal. For an array or record it is the first
    // cell, and later cells are reached by adding to the slot.
    int32_t& at(const std::string& name) { return state.values[std::size_t(m.cell(name))]; }
};

struct ShortCircuitCase
{
    const char* text;
    int32_t result;
    int32_t i;
};

TEST_F(Compiled, TheSecondOperandOfADecidedConditionDoesNotRun)
{
    // The second operand writes i, so i shows whether it ran: "1 || (i = 1)" gives 1 and leaves i
    // at 0, while "0 || (i = 2)" gives 1 and leaves 2.
    const std::vector<ShortCircuitCase> cases = {
        {"0 && (i = 1)", 0, 0},
        {"1 || (i = 1)", 1, 0},
        {"1 && (i = 1)", 1, 1},
        {"0 || (i = 2)", 1, 2},
        {"1 && (i = 0)", 0, 0},
        {"0 || (i = 0)", 0, 0},
        // Any non-zero operand counts as true and the result is 0 or 1.
        {"(i = 7) && 5", 1, 7},
    };
    for (const ShortCircuitCase& c : cases) {
        // The rows share one state, so a value left by the row before would look like a second
        // operand that ran.
        at("i") = 0;
        EXPECT_EQ(m.run(c.text, state), c.result) << c.text;
        EXPECT_EQ(at("i"), c.i) << c.text;
    }
}

TEST_F(Compiled, ABoolTakesZeroOrOne)
{
    // A bool's cell has the range 0..1, yet 5 is not refused as out of range: it is reduced to 1
    // before the store.
    m.run("flag = 5", state);
    EXPECT_EQ(at("flag"), 1);
    at("c") = 0;
    m.run("flag &= c", state);
    EXPECT_EQ(at("flag"), 0);
}

TEST_F(Compiled, AssignmentsAndStepsChangeTheirCells)
{
    // Each line starts from the cell the line before left, so the order matters. The value of a
    // goes 3, 4, 5, 4, 3, -7, 21, 1, 16, and the last line gives 16 - 3 * 2 = 10.
    EXPECT_EQ(m.run("a = b = 3", state), 3);
    EXPECT_EQ(at("a"), 3);
    EXPECT_EQ(at("b"), 3);
    EXPECT_EQ(m.run("a++", state), 3);
    EXPECT_EQ(at("a"), 4);
    EXPECT_EQ(m.run("++a", state), 5);
    // The postfix step answers the old 5 but leaves 4, which is why the prefix step on the next
    // line answers 3.
    EXPECT_EQ(m.run("a--", state), 5);
    EXPECT_EQ(m.run("--a", state), 3);
    EXPECT_EQ(m.run("a -= 10", state), -7);
    EXPECT_EQ(m.run("a *= -3", state), 21);
    EXPECT_EQ(m.run("a %= 4", state), 1);
    EXPECT_EQ(m.run("a <<= 4", state), 16);
    EXPECT_EQ(m.run("a - b * 2", state), 10);
}

TEST_F(Compiled, RangesAreCheckedWhenTheCodeRuns)
{
    // a and b range over -100..100 and n over 0..5. All start at 0, so b - 101 is -101 and n--
    // would store -1.
    for (const char* text : {"a = 101", "a += 101", "a = b - 101", "n = -1", "n--"}) {
        try {
            m.run(text, state);
            ADD_FAILURE() << text;
        } catch (const CannotEvaluateExpression& error) {
            EXPECT_STREQ(error.what(), "Assignment is out of range") << text;
        }
        // The check comes before the store, so a refused assignment leaves the cell as it was. The
        // later rows also count on these zeros.
        EXPECT_EQ(at("a"), 0) << text;
        EXPECT_EQ(at("n"), 0) << text;
    }
}

TEST_F(Compiled, ASubscriptOutsideTheArrayFailsWhenRun)
{
    // The index type of arr is 3..5, so arr[4] is the cell at offset 4 - 3 = 1.
    state.values[std::size_t(m.cell("arr") + 1)] = 9;
    EXPECT_EQ(m.run("arr[4]", state), 9);
    at("n") = 2;
    m.run("arr[n + 3] = 6", state);
    EXPECT_EQ(state.values[std::size_t(m.cell("arr") + 2)], 6);
    // n is still 2 here, so n + 4 is 6, one above the upper bound; 2 is one below the lower bound.
    for (const char* text : {"arr[6]", "arr[2]", "arr[n + 4]"}) {
        try {
            m.run(text, state);
            ADD_FAILURE() << text;
        } catch (const CannotEvaluateExpression& error) {
            EXPECT_STREQ(error.what(), "Index out of range") << text;
        }
    }
}

TEST_F(Compiled, InlineIfsTakeOneBranch)
{
    // b is never set and stays 0, which is what "c ? a : b" must give when c is 0.
    at("a") = 11;
    for (int32_t condition : {0, 1}) {
        at("c") = condition;
        EXPECT_EQ(m.run("c ? a : 5", state), condition ? 11 : 5);
        EXPECT_EQ(m.run("c ? 5 : a", state), condition ? 5 : 11);
        EXPECT_EQ(m.run("c ? a : b", state), condition ? 11 : 0);
    }
    at("c") = 1;
    // Both branches are storage, so the choice yields an address and can be assigned to; with c at
    // 1 that is the cell of a.
    m.run("(c ? a : b) = 4", state);
    EXPECT_EQ(at("a"), 4);
}

TEST_F(Compiled, WholeArraysAndRecordsCompareAndCopy)
{
    EXPECT_EQ(m.run("p == q", state), 1);
    // Offset 3 is the last of the four cells, so a comparison that stopped early would still
    // answer equal.
    state.values[std::size_t(m.cell("q") + 3)] = 1;
    EXPECT_EQ(m.run("p == q", state), 0);
    EXPECT_EQ(m.run("p != q", state), 1);
    m.run("p = q", state);
    EXPECT_EQ(m.run("p == q", state), 1);

    at("s") = 8;
    // The field f lies in the first cell of s and g in the second; setting both shows that the
    // copy covers the whole record.
    state.values[std::size_t(m.cell("s") + 1)] = 1;
    m.run("r = s", state);
    EXPECT_EQ(at("r"), 8);
    EXPECT_EQ(m.run("r.g", state), 1);
    EXPECT_EQ(m.run("r == s", state), 1);
}

TEST_F(Compiled, ClockAssignmentsGoThroughTheState)
{
    const auto clock = [&](const char* name) {
        // A clock is no StateVariable, so m.cell would report a failure for it; the layout address
        // is used instead. The cast is unchecked, so name must be a clock or an array of clocks,
        // which gives its first element.
        return uint32_t(static_cast<ClockVariable*>(m.system->getVariable(m.at(name)))
                            ->getClockIndex());
    };
    m.run("x = y", state);
    // Fatal, because the next line reads element 0. The three lists keep growing on the same
    // state, and each expects one entry since each kind of write happens once.
    ASSERT_EQ(state.copies.size(), 1u);
    EXPECT_EQ(state.copies[0], std::make_pair(clock("x"), clock("y")));
    m.run("x = 3", state);
    ASSERT_EQ(state.resets.size(), 1u);
    EXPECT_EQ(state.resets[0], std::make_pair(clock("x"), 3));
    m.run("x = 1.5", state);
    ASSERT_EQ(state.written.size(), 1u);
    EXPECT_EQ(state.written[0], std::make_pair(clock("x"), 1.5));
}

// A choice between clocks names a clock: as a number it is that clock's
// value, and copied it is a copy of that clock. A choice that is no clock
// (a clock against arithmetic) is computed as a number on either path.
TEST_F(Compiled, ValuesOverClocksAreTheirNumbers)
{
    const auto clock = [&](const char* name) {
        return uint32_t(static_cast<ClockVariable*>(m.system->getVariable(m.at(name)))
                            ->getClockIndex());
    };
    state.clockValues[clock("x")] = 2.5;
    state.clockValues[clock("y")] = 7;
    // The layout adds the clocks of an array one after another, so xs[1] has the index xs0 + 1.
    const uint32_t xs0 = clock("xs");
    state.clockValues[xs0] = 1;
    state.clockValues[xs0 + 1] = 4;
    const struct
    {
        const char* text;
        double whenC;
        double otherwise;
    } rows[] = {
        {"c ? x : y", 2.5, 7},
        {"(c ? x : y) + 1", 3.5, 8},
        {"1 - (c ? x : y)", -1.5, -6},
        {"-(c ? x : y)", -2.5, -7},
        {"c ? x : y + 2", 2.5, 9},
        {"c ? x + 1 : y", 3.5, 7},
        {"c ? x + 1 : y + 2", 3.5, 9},
        {"(c ? x : y) - (c ? y : x)", -4.5, 4.5},
        {"c ? xs[0] : xs[a]", 1, 4},
        {"(c ? x : xs[1]) * 2", 5, 8},
        {"2 * (x - y)", -9, -9},
        {"(x - y) + y", 2.5, 2.5},
        {"sqrt(c ? y - 3 : xs[1])", 2, 2},
        {"sum (k : int[0,1]) (c ? xs[k] : x)", 5, 5},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.text);
        // Built once and evaluated for both values of c, so the choice has to be made when the
        // code runs.
        const ExpressionRef value = m.compiler->buildProgramExpression(m.parse(r.text), true);
        for (int32_t condition : {1, 0}) {
            at("c") = condition;
            at("a") = 1;
            // A value no row expects, so an evaluation that stores nothing cannot pass on the
            // result of the one before, as it could in the sqrt row, where both answers are 2.
            state.doubleResult = -1000;
            value->evaluate(&state);
            EXPECT_DOUBLE_EQ(state.doubleResult, condition ? r.whenC : r.otherwise);
        }
    }

    at("c") = 0;
    // Set by hand so that the two assignments below show which of them clears it: the copy keeps
    // it, the sum does not.
    m.system->setSymbolic(true);
    m.run("x = c ? y : xs[1]", state);
    ASSERT_EQ(state.copies.size(), 1u);
    EXPECT_EQ(state.copies[0], std::make_pair(clock("x"), xs0 + 1));
    EXPECT_TRUE(m.system->isSymbolic());
    m.run("x = c ? y : y + 1", state);
    ASSERT_EQ(state.written.size(), 1u);
    EXPECT_EQ(state.written[0], std::make_pair(clock("x"), 8.0));
    EXPECT_FALSE(m.system->isSymbolic());
}

// A bound is kept on clocks: a choice that is no clock has none to bound,
// in a guard as in a query.
TEST_F(Compiled, AChoiceThatIsNoClockTakesNoBound)
{
    for (const char* text : {"(c ? x : y + 1) <= 5", "x - (c ? x + 1 : y) < 3", "(c ? x : y - 1) >= 2"}) {
        SCOPED_TRACE(text);
        const expr_t e = m.parse(text);
        try {
            m.compiler->compileExpression(e);
            ADD_FAILURE() << "compiled";
        } catch (const CompileError& error) {
            EXPECT_EQ(std::string(error.what()), "Cannot normalise " + e.toString(true));
        }
        // Building a predicate refuses the same expression, so the error does not depend on the
        // entry point.
        EXPECT_THROW(m.compiler->buildPredicate(e, nullptr), CompileError);
    }
    // A choice between clocks is one.
    EXPECT_NO_THROW(m.compiler->buildPredicate(m.parse("(c ? x : y) - xs[1] <= 5"), nullptr));
}

// Every construct of this part of the language, as a checked model holds
// it, compiles without meeting an internal error.
TEST(CompiledModels, CheckedExpressionsMeetNoInternalError)
{
    for (const char* text :
         {"a + b * (i - n) / 3 % 2", "a << 2 | b >> 1 & 7 ^ i", "-a <? b >? i", "!flag && c",
          "r.f += 2", "p[n % 4] = q[1]", "R.v[1] + R.u", "c ? r.f : a", "arr[3] == arr[5]",
          "i + 0.5", "x * 2.5 - y", "m = m + 1", "x = y + 1", "r == s || p != q"}) {
        SCOPED_TRACE(text);
        CompiledModel m;
        const expr_t e = m.parse(text);
        const int32_t entry = m.program->beginBlock();
        EXPECT_NO_THROW(m.compiler->compileExpression(e));
        // Code that compiles without throwing but emits nothing would leave the size at entry.
        EXPECT_GT(m.program->getCodeSize(), entry);
    }
}

} // namespace
