// Substitution of constants for names, the unrolling of select scopes and
// the type tests on clock expressions.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler_fixture.h"
#include "verifier/system/exceptions.h"

namespace {

using namespace compiler_testing;
using namespace ZEPH;

// Checks the substituted tree from three sides: its text, the kind and position of its nodes, and
// the value it gives when compiled and run.
TEST(Substitution, PutsTheConstantWhereEachIdentifierWas)
{
    CompiledModel m;
    const expr_t e = m.parse("p[i] + i");
    const std::string before = e.toString();
    const expr_t copy = substituteSymbol(e, m.global("i"), 3);
    EXPECT_EQ(copy.toString(), "p[3] + 3");
    // Child 0 of the sum is p[i], whose own child 1 is the index, so inner and outer are the two
    // places where i stood.
    const expr_t& inner = copy.getChild(0).getChild(1);
    const expr_t& outer = copy.getChild(1);
    EXPECT_EQ(inner.getKind(), CONSTANT);
    // A constant takes over the position of the identifier it replaces. The two constants are
    // equal in value but must differ in position, or a message about one would point at the other.
    EXPECT_EQ(inner.getPosition(), e.getChild(0).getChild(1).getPosition());
    EXPECT_EQ(outer.getPosition(), e.getChild(1).getPosition());
    EXPECT_NE(inner.getPosition(), outer.getPosition());
    EXPECT_TRUE(inner.getType().isIntegral());
    // The argument is untouched; the name p is the same leaf in both.
    EXPECT_EQ(e.toString(), before);
    EXPECT_EQ(e.getChild(1).getKind(), IDENTIFIER);
    EXPECT_TRUE(copy.getChild(0).getChild(0) == e.getChild(0).getChild(0));
    // The substituted copy compiles and runs like the text it reads as.
    vm_testing::VmState state = m.state();
    // With p[3] set to 4, p[3] + 3 comes to 7. Had i been left in place, the result would depend
    // on the value of i in the state.
    state.values[std::size_t(m.cell("p") + 3)] = 4;
    // The entry has to be taken before any code is emitted, since execution starts from it; the
    // halt emitted last ends the run.
    const int32_t entry = m.program->beginBlock();
    m.compiler->compileValue(copy);
    m.program->emit(vm_testing::noText, Opcode::halt);
    // execute returns an index into the integer stack, not the value itself.
    EXPECT_EQ(m.program->getIntegerStack()[m.program->execute(&state, entry)], 7);
}

// Fixes what a substitution shares with its argument: inner nodes are new even if the name does
// not occur, while leaves that are not replaced are the same nodes.
TEST(Substitution, CopiesInnerNodesEvenWhenNothingChanges)
{
    CompiledModel m;
    const expr_t e = m.parse("a + b * 2");
    const expr_t copy = substituteSymbol(e, m.global("i"), 1);
    // equal compares structure, whereas == here tells whether both handles hold the same node.
    // That is why the first holds and the second does not.
    EXPECT_TRUE(copy.equal(e));
    EXPECT_FALSE(copy == e);
    EXPECT_FALSE(copy.getChild(1) == e.getChild(1));
    EXPECT_TRUE(copy.getChild(0) == e.getChild(0));
    EXPECT_TRUE(copy.getChild(1).getChild(1) == e.getChild(1).getChild(1));
    EXPECT_TRUE(substituteSymbol(expr_t(), m.global("i"), 1).empty());
    // The analyser's call-back gives the same.
    CompilerServices& services = *m.compiler;
    // Called through the CompilerServices base, so this covers the virtual interface as well as
    // the free function used above.
    EXPECT_EQ(services.substituteSymbol(m.parse("i * i"), m.global("i"), 5).toString(), "5 * 5");
}

// Edge 0 selects over two names, edge 1 has no select, and edge 2 has a range that ends at N. N is
// not declared here, so a user has to put its declaration in front of this text.
const char* const selectModel =
    "int[0,10] g;\n"
    "chan go[3];\n"
    "process T() {\n"
    "  state A, B;\n"
    "  init A;\n"
    "  trans A -> B { select i : int[0,1], j : int[0,2]; guard g == i + j;\n"
    "                 sync go[j]!; assign g = i * 10 + j; },\n"
    "        B -> A { guard g > 0; assign g = 0; },\n"
    "        A -> A { select k : int[0,N]; assign g = k; };\n"
    "}\n"
    "system T;\n";

// The model is read with the size of the third edge's select range given.
std::vector<edgerec_t> expand(const char* constant, int edge)
{
    // The constant must come before the model text, as the range of k refers to it.
    const std::string text = std::string("const int N = ") + constant + ";\n" + selectModel;
    CompiledModel m(text.c_str());
    const automaton_t& templ = m.model.getTemplates().front();
    std::vector<edgerec_t> edges;
    m.compiler->expandSelect(templ.edges[std::size_t(edge)], edges);
    return edges;
}

TEST(SelectExpansion, TurnsTheFirstNameFastest)
{
    // Two values of i and three of j make 2 * 3 = 6 copies. The value of N plays no part for edge
    // 0 but is needed for the model to be read.
    CompiledModel m((std::string("const int N = 2;\n") + selectModel).c_str());
    const edgerec_t& edge = m.model.getTemplates().front().edges[0];
    std::vector<edgerec_t> edges;
    m.compiler->expandSelect(edge, edges);
    std::vector<std::string> texts;
    for (const edgerec_t& copy : edges) {
        texts.push_back(copy.guard.toString() + "; " + copy.sync.toString() + "; " +
                        copy.assign.toString());
        // The copies keep the select frame with both names and the number of the model edge, so a
        // copy can still be traced back to where it came from.
        EXPECT_EQ(copy.select.getSize(), 2u);
        EXPECT_EQ(copy.nr, edge.nr);
    }
    // i runs through 0 and 1 before j moves on, so the second entry is i = 1, j = 0 rather than i
    // = 0, j = 1. The order of the edges in a process rests on this.
    EXPECT_EQ(texts, (std::vector<std::string>{
                         "g == 0 + 0; go[0]!; g = 0 * 10 + 0",
                         "g == 1 + 0; go[0]!; g = 1 * 10 + 0",
                         "g == 0 + 1; go[1]!; g = 0 * 10 + 1",
                         "g == 1 + 1; go[1]!; g = 1 * 10 + 1",
                         "g == 0 + 2; go[2]!; g = 0 * 10 + 2",
                         "g == 1 + 2; go[2]!; g = 1 * 10 + 2",
                     }));
    // The record expanded is as it was.
    EXPECT_EQ(edge.guard.toString(), "g == i + j");
}

TEST(SelectExpansion, PassesAnEdgeWithoutSelectOnUnchanged)
{
    CompiledModel m((std::string("const int N = 2;\n") + selectModel).c_str());
    const edgerec_t& edge = m.model.getTemplates().front().edges[1];
    std::vector<edgerec_t> edges;
    m.compiler->expandSelect(edge, edges);
    ASSERT_EQ(edges.size(), 1u);
    // These compare node identity: without a select there is nothing to substitute, and the
    // expressions are passed on without being copied.
    EXPECT_TRUE(edges[0].guard == edge.guard);
    EXPECT_TRUE(edges[0].assign == edge.assign);
}

TEST(SelectExpansion, AnEmptyRangeMakesNoEdge)
{
    std::vector<std::string> values;
    // Child 1 of the assignment g = k is its right side, which holds the substituted value. With N
    // = 2 the range int[0,2] gives three edges.
    for (const edgerec_t& copy : expand("2", 2))
        values.push_back(copy.assign.getChild(1).toString());
    EXPECT_EQ(values, (std::vector<std::string>{"0", "1", "2"}));
    // With N = 0 the range int[0,0] still has one value, so one edge remains.
    EXPECT_EQ(expand("0", 2).size(), 1u);
    // select k : int[0,-1] has no value at all.
    EXPECT_TRUE(expand("-1", 2).empty());
}

struct ResetCase
{
    const char* text;
    bool nonZero;
};

// A clock set to zero or to a plain copy of another clock is not counted, nor is an assignment to
// an integer. The rows N - 3 and N - 2 sit on either side of the limit: the first cannot exceed
// zero, the second can. Subtracting a term that is zero leaves a plain copy, and a <? 0 is a
// minimum that cannot rise above 0.
TEST(ClockResets, OnlyAValueThatMayBeAboveZeroCounts)
{
    CompiledModel m;
    const std::vector<ResetCase> cases = {
        {"x = 0", false},      {"x = y", false},    {"x = n", true},
        {"x = N - 3", false},  {"x = N - 2", true}, {"x = 1.5", true},
        {"x = y + 1", true},   {"x = y - 1", true}, {"x = y - (N - 3)", false}, {"x = 0 + y", false}, {"a = 5", false},    {"xs[1] = ys[0]", false},
        {"xs[n % 2] = n", true}, {"x = -a", true},  {"x = a <? 0", false},
        // Values the range analysis has no range for count as non-zero.
        {"x = cs[1] == ch", true}, {"x = (forall (k : int[0,2]) p[k] > 0)", true},
    };
    for (const ResetCase& c : cases)
        EXPECT_EQ(containsNonZeroClockReset(*m.compiler, m.parse(c.text)), c.nonZero) << c.text;
}

TEST(ClockResets, AreFoundInsideCommasAndCallArguments)
{
    CompiledModel m;
    const expr_t plain = m.parse("a = 1");
    const expr_t reset = m.parse("x = n");
    const expr_t zero = m.parse("x = 0");
    const type_t integer = type_t::createPrimitive(INT);
    // The comma takes the type of its second operand, as that operand gives its value.
    auto comma = [&](const expr_t& first, const expr_t& second) {
        return expr_t::createBinary(COMMA, first, second, {}, second.getType());
    };
    // The first child of a call is the function's name and the arguments follow it, so a search
    // has to go on past child 0.
    auto call = [&](const expr_t& argument) {
        return expr_t::createNary(FUNCALL, {m.parse("f"), argument}, {}, integer);
    };
    EXPECT_TRUE(containsNonZeroClockReset(*m.compiler, comma(plain, reset)));
    EXPECT_TRUE(containsNonZeroClockReset(*m.compiler, comma(reset, plain)));
    EXPECT_FALSE(containsNonZeroClockReset(*m.compiler, comma(plain, zero)));
    // The reset lies two levels down, as second operand of a comma inside an argument, so the
    // search must recurse through both kinds of node.
    EXPECT_TRUE(containsNonZeroClockReset(*m.compiler, call(comma(zero, reset))));
    EXPECT_FALSE(containsNonZeroClockReset(*m.compiler, call(zero)));
    EXPECT_FALSE(containsNonZeroClockReset(*m.compiler, expr_t()));
}

TEST(ClockTests, TellClockReferencesFromClockArithmetic)
{
    CompiledModel m;
    struct Case
    {
        const char* text;
        bool reference;
        bool arithmetic;
    };
    // In these rows no expression is both a reference and arithmetic, and the integer a is
    // neither. i + 0.5 counts as arithmetic although no clock occurs in it, and one arithmetic
    // branch is enough to make a choice arithmetic.
    for (const Case& c : std::vector<Case>{{"x", true, false},
                                           {"xs[1]", true, false},
                                           {"x + 1", false, true},
                                           {"x * 2.5", false, true},
                                           {"i + 0.5", false, true},
                                           {"a", false, false},
                                           // a difference is a number too
                                           {"x - y", false, true},
                                           // a choice between clocks is one
                                           {"c ? x : y", true, false},
                                           {"c ? x : y + 1", false, true}}) {
        const expr_t e = m.parse(c.text);
        EXPECT_EQ(isClockReference(e), c.reference) << c.text;
        EXPECT_EQ(isClockArithmetic(e), c.arithmetic) << c.text;
    }
    // A comma ends with what its second operand is.
    const expr_t x = m.parse("x");
    const expr_t comma = expr_t::createBinary(COMMA, m.parse("a = 1"), x, {}, x.getType());
    EXPECT_TRUE(isClockReference(comma));
    EXPECT_FALSE(isClockArithmetic(comma));
    EXPECT_TRUE(isClockType(m.parse("xs[0]").getType()));
    EXPECT_FALSE(isClockType(m.parse("a").getType()));
    EXPECT_TRUE(isDoubleType(expr_t::createDouble(1.5).getType()));
    // Adding a double to a clock gives a type that is not the double type, so isDoubleType alone
    // does not find such values; isClockArithmetic does.
    EXPECT_FALSE(isDoubleType(m.parse("x + 0.5").getType()));
}

} // namespace
