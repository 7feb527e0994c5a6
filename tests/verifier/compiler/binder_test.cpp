// Quantifiers, sums, built-in functions and clock comparisons run on states.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler_fixture.h"
#include "verifier/system/exceptions.h"

namespace {

using namespace compiler_testing;

class Binders : public ::testing::Test
{
protected:
    CompiledModel m;
    vm_testing::VmState state = m.state();

    void setP(std::vector<int32_t> values)
    {
        const int32_t first = m.cell("p");
        for (std::size_t k = 0; k < values.size(); ++k)
            state.values[std::size_t(first) + k] = values[k];
    }
};

struct BinderCase
{
    const char* text;
    std::vector<int32_t> p;
    int32_t result;
};

TEST_F(Binders, QuantifiersStopAtADecidingInstanceAndOtherwiseLeaveTheLastValue)
{
    const std::vector<BinderCase> cases = {
        // Not reduced to 0 or 1: the last instance's value is the result.
        {"forall (k : int[0,2]) p[k]", {1, 2, 7, 0}, 7},
        {"forall (k : int[0,2]) p[k]", {1, 0, 7, 0}, 0},
        {"forall (k : int[0,2]) p[k]", {0, 2, 7, 0}, 0},
        {"exists (k : int[0,2]) p[k]", {0, 0, 5, 0}, 5},
        {"exists (k : int[0,2]) p[k]", {0, 4, 0, 0}, 1},
        {"exists (k : int[0,2]) p[k]", {0, 0, 0, 9}, 0},
        {"forall (k : int[2,2]) p[k] == 3", {0, 0, 3, 0}, 1},
        {"sum (k : int[0,3]) p[k]", {1, 2, 3, 4}, 10},
        {"sum (k : int[1,2]) p[k] * k", {1, 2, 3, 4}, 8},
    };
    for (const BinderCase& c : cases) {
        setP(c.p);
        EXPECT_EQ(m.run(c.text, state), c.result) << c.text;
    }
}

TEST_F(Binders, ASquareRootOfANegativeValueFailsWhenRun)
{
    state.values[std::size_t(m.cell("a"))] = -4;
    const int32_t entry = m.entryOf("sqrt(a)");
    try {
        m.program->execute(&state, entry);
        FAIL() << "no failure";
    } catch (const CannotEvaluateExpression& e) {
        EXPECT_NE(std::string(e.what()).find("Sqrt of negative number"), std::string::npos)
            << e.what();
    }
    state.values[std::size_t(m.cell("a"))] = 9;
    m.program->execute(&state, entry);
    EXPECT_DOUBLE_EQ(m.program->getDoubleStack()[0], 3.0);
}

TEST_F(Binders, ClockComparisonsAskTheStateForTheirDifferenceBound)
{
    const uint32_t x = uint32_t(m.run("x", state));
    const uint32_t y = uint32_t(m.run("y", state));
    m.run("x - y <= 5 - 2", state);
    ASSERT_EQ(state.asked.size(), 1u);
    EXPECT_EQ(std::get<0>(state.asked[0]), x);
    EXPECT_EQ(std::get<1>(state.asked[0]), y);
    EXPECT_EQ(std::get<2>(state.asked[0]), (3 << 1) | 1);
    state.asked.clear();
    EXPECT_EQ(m.run("x == 3", state), 1);
    EXPECT_EQ(state.asked.size(), 2u);
}

TEST_F(Binders, AQuantifierOverClockBoundsTestsEachInstance)
{
    // The checker types this as a guard; it is unrolled all the same and
    // never taken for a single comparison.
    EXPECT_EQ(m.run("forall (k : int[0,1]) xs[k] <= 3", state), 1);
    EXPECT_EQ(state.asked.size(), 2u);
    state.asked.clear();
    state.answer = false;
    EXPECT_EQ(m.run("forall (k : int[0,1]) xs[k] <= 3", state), 0);
    EXPECT_EQ(state.asked.size(), 1u);
}

TEST_F(Binders, AClockInequalityCannotBeNormalised)
{
    try {
        // The checker types a clock inequality as an integer test; a guard
        // of that form can only be built by hand.
        const ZEPH::expr_t parsed = m.parse("x <= 3");
        const ZEPH::expr_t inequality = ZEPH::expr_t::createBinary(
            ZEPH::NEQ, parsed.getChild(0), parsed.getChild(1), parsed.getPosition(),
            parsed.getType());
        m.compiler->compileExpression(inequality);
        FAIL() << "compiled";
    } catch (const Bug& e) {
        EXPECT_NE(std::string(e.what()).find("Cannot normalise x != 3"), std::string::npos) << e.what();
    }
}

TEST_F(Binders, AClockInequalityOfAModelIsACompileErrorAtTheExpression)
{
    // Typed as a constraint, it reaches the equality rule, whose whole-object
    // comparison would fail internally on the constant: the model is at
    // fault, so the error names it and its place.
    for (const char* text : {"x != 3", "3 != x", "x - y != 2", "x != y"}) {
        const ZEPH::expr_t e = m.parse(text);
        try {
            m.compiler->compileExpression(e);
            ADD_FAILURE() << text << " compiled";
        } catch (const CompileError& error) {
            EXPECT_NE(std::string(error.what()).find("Cannot normalise"), std::string::npos)
                << error.what();
            EXPECT_EQ(error.getPosition().first, e.getPosition().start) << text;
            EXPECT_EQ(error.getPosition().second, e.getPosition().end) << text;
        }
    }
}

} // namespace
