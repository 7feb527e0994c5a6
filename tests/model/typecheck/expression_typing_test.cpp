/*
 * Reads a fixed set of declarations, then parses single expressions against them and checks the
 * kind given to the root node or the exact errors drawn. The declarations must be read first;
 * expression() then replaces the stored model text, so errors() slices the expression and not the
 * declarations. One table covers expressions that type and another mostly those that fail. The
 * remaining tests hand nodes directly to a TypeChecker or go to the builder's nesting limit.
 */
#include "checked_model.h"

#include "model/parser/expression_builder.h"

#include <string>
#include <vector>

using namespace ZEPH;

namespace
{
    // Supplies the operands of both tables: two clocks so that differences can be formed, an int,
    // a bool and a constant for mixed operands, and a channel, which arithmetic refuses.
    const char* const declarations =
        "clock x, y;\n"
        "int i;\n"
        "bool b;\n"
        "chan c;\n"
        "const int N = 3;\n"
        "process P() { state s; init s; }\n"
        "system P;\n";

    // An expression that must type without errors, and the kind expected at its root.
    struct TypedCase
    {
        const char* expression;
        node_kind_t type;
    };

    // Shows the expression when a row fails, since the test's name carries only an index.
    void PrintTo(const TypedCase& c, std::ostream* out)
    {
        *out << c.expression;
    }

    class OperatorTyping : public CheckedModel, public ::testing::WithParamInterface<TypedCase>
    {
    };

    // Expressions contain characters that test names may not have, so rows are numbered. Inserting
    // a row renumbers those after it.
    std::string caseName(const ::testing::TestParamInfo<TypedCase>& info)
    {
        return "case" + std::to_string(info.index);
    }
}

TEST_P(OperatorTyping, givesTheResultKind)
{
    read(declarations);
    expr_t e = expression(GetParam().expression);
    // Must be fatal: the lines below ask the expression for its type.
    ASSERT_FALSE(e.empty());
    // The kind is not enough, because an expression could carry the right one and still have drawn
    // an error.
    EXPECT_TRUE(errors().empty()) << ::testing::PrintToString(errors());
    EXPECT_EQ(GetParam().type, e.getType().getKind()) << GetParam().expression;
}

// Operand order and side matter. "x - 1" stays a clock but "1 - x" is a plain number, and "x - y"
// is a DIFF that survives adding 3 but not adding y. An upper limit such as "x < 5" or "5 >= x" is
// an INVARIANT, a lower one such as "x >= 2" a GUARD. Joining "x < 5" by || with a bool keeps
// INVARIANT, while joining it with "y < 3" weakens it to CONSTRAINT.
INSTANTIATE_TEST_SUITE_P(
    Table, OperatorTyping,
    ::testing::Values(
        // clock arithmetic
        TypedCase{"x + 1", CLOCK}, TypedCase{"1 + x", CLOCK}, TypedCase{"x - 1", CLOCK},
        TypedCase{"1 - x", DOUBLE_VALUE}, TypedCase{"x + y", DOUBLE_VALUE}, TypedCase{"x - y", DIFF},
        TypedCase{"(x - y) + 3", DIFF}, TypedCase{"(x - y) - 3", DIFF}, TypedCase{"3 - (x - y)", DIFF},
        TypedCase{"true + x", DOUBLE_VALUE}, TypedCase{"x * 2", DOUBLE_VALUE},
        TypedCase{"1.5 * i", DOUBLE_VALUE}, TypedCase{"-x", DOUBLE_VALUE}, TypedCase{"-1.5", DOUBLE_VALUE},
        // a difference of clocks in arithmetic is a number like a clock
        TypedCase{"(x - y) + y", DOUBLE_VALUE}, TypedCase{"x - (x - y)", DOUBLE_VALUE},
        TypedCase{"2 * (x - y)", DOUBLE_VALUE}, TypedCase{"-(x - y)", DOUBLE_VALUE},
        TypedCase{"(x - y) / 2", DOUBLE_VALUE}, TypedCase{"(x - y) - (y - x)", DOUBLE_VALUE},
        // integers and booleans
        TypedCase{"true + 1", INT}, TypedCase{"true & false", INT}, TypedCase{"i % 3", INT},
        TypedCase{"i << 2", INT}, TypedCase{"-i", INT}, TypedCase{"!i", BOOL}, TypedCase{"i < 3", BOOL},
        TypedCase{"i == b", BOOL}, TypedCase{"b && i", BOOL}, TypedCase{"b || i > 2", BOOL},
        TypedCase{"c == c", BOOL},
        // clock conditions
        TypedCase{"x < 5", INVARIANT}, TypedCase{"x <= N", INVARIANT}, TypedCase{"x < y", INVARIANT},
        TypedCase{"x - y <= 2", INVARIANT}, TypedCase{"5 >= x", INVARIANT}, TypedCase{"5 == x", GUARD},
        TypedCase{"x == y", GUARD}, TypedCase{"x != 5", CONSTRAINT}, TypedCase{"x - y != 2", CONSTRAINT},
        TypedCase{"x < 5 || b", INVARIANT}, TypedCase{"x < 5 || y < 3", CONSTRAINT},
        TypedCase{"!(x < 5)", CONSTRAINT}, TypedCase{"x < 5 && y == 3", GUARD},
        TypedCase{"x < 5 && b", INVARIANT}, TypedCase{"x == 1 || b", GUARD},
        // a constant below a clock and two differing clocks
        TypedCase{"x >= 2", GUARD}, TypedCase{"2 < x", GUARD}, TypedCase{"2 <= x", GUARD},
        TypedCase{"x > N", GUARD}, TypedCase{"x != y", CONSTRAINT},
        // rates
        TypedCase{"x' == 2", INVARIANT_WITH_RATE}, TypedCase{"2 == x'", INVARIANT_WITH_RATE},
        TypedCase{"x' == 1.5", INVARIANT_WITH_RATE}, TypedCase{"x < 5 && x' == 0", INVARIANT_WITH_RATE},
        TypedCase{"x' == 0 || b", INVARIANT_WITH_RATE},
        // numeric functions
        TypedCase{"sqrt(2)", DOUBLE_VALUE}, TypedCase{"sqrt(x)", DOUBLE_VALUE},
        TypedCase{"exp(1.5)", DOUBLE_VALUE}),
    caseName);

namespace
{
    // An expression and its errors in order. An empty list marks one that must pass, as the nested
    // disjunctions of clock conditions do.
    struct FailingCase
    {
        const char* expression;
        std::vector<std::string> errors;
    };

    void PrintTo(const FailingCase& c, std::ostream* out)
    {
        *out << c.expression;
    }

    class OperatorErrors : public CheckedModel, public ::testing::WithParamInterface<FailingCase>
    {
    };

    // Numbered for the same reason as the rows of the other table.
    std::string failingName(const ::testing::TestParamInfo<FailingCase>& info)
    {
        return "case" + std::to_string(info.index);
    }
}

TEST_P(OperatorErrors, reportWhereTheyHappenAndOnce)
{
    read(declarations);
    expr_t e = expression(GetParam().expression);
    // A type error does not discard the tree: the expression comes back even if it is ill-typed.
    ASSERT_FALSE(e.empty());
    EXPECT_EQ(GetParam().errors, errors()) << GetParam().expression;
}

// An error is reported at the innermost failing node and not repeated by its parents. "sqrt(c) +
// 1" yields one error, and "(c + 1) * (c + 1)" yields two, one for each factor and none for the
// product. Messages print the expression from the tree, so 1.5 reads 1.500000 there, while the
// slice after the @ keeps the source spelling.
INSTANTIATE_TEST_SUITE_P(
    Table, OperatorErrors,
    ::testing::Values(
        FailingCase{"sqrt(c)", {"$Number_expected @ c"}},
        FailingCase{"sqrt(c) + 1", {"$Number_expected @ c"}},
        FailingCase{"1.5 < 2", {"$Type_error @ 1.5 < 2"}},
        FailingCase{"1.5 == 1.5", {"$Type_error @ 1.5 == 1.5"}},
        FailingCase{"(c + 1) * (c + 1)", {"$Type_error @ c + 1", "$Type_error @ c + 1"}},
        FailingCase{"i' == 1", {"$Type_error @ i'"}},
        FailingCase{"x % 2", {"$Type_error @ x % 2"}},
        FailingCase{"x < 1.5", {"$Type_error: clocks are compared with integers only, not in x < 1.500000 @ x < 1.5"}},
        FailingCase{"2.5 == x", {"$Type_error: clocks are compared with integers only, not in 2.500000 == x @ 2.5 == x"}},
        FailingCase{"x - y >= 0.5", {"$Type_error: clocks are compared with integers only, not in x - y >= 0.500000 @ x - y >= 0.5"}},
        FailingCase{"x - y == y - x", {"$Type_error @ x - y == y - x"}},
        FailingCase{"x - y - y <= 2", {"$Type_error @ x - y - y <= 2"}},
        // a choice between a clock and an integer has a value in no guard
        FailingCase{"b ? x : 1", {"$Incompatible_arguments_to_inline_if @ b ? x : 1"}},
        FailingCase{"b ? x - y : x", {"$Incompatible_arguments_to_inline_if @ b ? x - y : x"}},
        FailingCase{"-c", {"$Type_error @ -c"}},
        FailingCase{"!c", {"$Type_error @ !c"}},
        FailingCase{"b && c", {"$Type_error @ b && c"}},
        FailingCase{"x < 5 || (x < 1 || y < 3)", {}},
        FailingCase{"(x < 5 || y < 1) || x != 2", {}},
        FailingCase{"(c < 1) + (c < 2)", {"$Type_error @ c < 1", "$Type_error @ c < 2"}}),
    failingName);

TEST_F(CheckedModel, aFailedOperandLeavesTheEnclosingNodeAsItWas)
{
    read(declarations);
    expr_t e = expression("(c + 1) * (c + 1)");
    ASSERT_EQ(MULT, e.getKind());
    // With both factors failed the product gets no type of its own, although its node and kind
    // remain intact.
    EXPECT_TRUE(e.getType().isUnknown());
}

// No model is read here: an empty expression is accepted and leaves no error behind.
TEST_F(CheckedModel, anEmptyExpressionPasses)
{
    TypeChecker checker(&system);
    EXPECT_TRUE(checker.checkExpression(expr_t()));
    EXPECT_FALSE(system.hasErrors());
}

TEST_F(CheckedModel, aCostVariableHasARate)
{
    // The cost variable is added straight to the globals, and the rate below refers to it through
    // the uid of the returned record.
    varrec_t* w = system.addVariable(system.getGlobals(), type_t::createPrimitive(COST), "w", expr_t());
    expr_t rate = expr_t::createUnary(RATE, expr_t::createIdentifier(w->uid));
    TypeChecker checker(&system);
    EXPECT_TRUE(checker.checkExpression(rate));
    // RATE names both the operator of the node and the kind of its type.
    EXPECT_EQ(RATE, rate.getType().getKind());
}

TEST_F(CheckedModel, aLeftDeepSumAtTheNestingLimitIsTyped)
{
    read(declarations);
    // n operands nest n levels deep: the builder's limit exactly.
    std::string sum = "i";
    // Counting starts at 1 because the sum already has one operand. With a limit of 3 the loop
    // would run twice and give "i + i + i", three operands.
    for (uint32_t k = 1; k < ExpressionBuilder::FragmentStack::maxDepth; ++k)
        sum += " + i";
    expr_t e = expression(sum);
    ASSERT_TRUE(errors().empty()) << ::testing::PrintToString(errors());
    EXPECT_EQ(INT, e.getType().getKind());

    // One operand more is refused by the builder, and nothing is typed.
    TimedAutomataSystem other;
    // A second system keeps the refusal apart from the first expression, so its error list must
    // hold exactly the one message about nesting.
    std::string deeper = sum + " + i";
    ASSERT_TRUE(buildSystemFromTextBuffer(declarations, &other, true));
    expr_t refused = buildExpressionFromText(deeper.c_str(), &other, true);
    EXPECT_EQ(std::vector<std::string>{"$Expression_is_nested_too_deeply"},
              checked::messages(other.getErrors()));
}

TEST_F(CheckedModel, aDeepClockSumFailsOnceAtItsDeepestFault)
{
    read(declarations);
    // c + 1 fails at the bottom; the 1999 sums above it stay silent.
    std::string sum = "c";
    // Addition groups to the left, as in ((c + 1) + 1) + 1, so the channel sits in the deepest
    // node and the failure has to pass through every sum above it.
    for (uint32_t k = 1; k < ExpressionBuilder::FragmentStack::maxDepth; ++k)
        sum += " + 1";
    expression(sum);
    // The slice is the innermost sum. A parent that reported too would add an entry with a longer
    // slice.
    EXPECT_EQ(std::vector<std::string>{"$Type_error @ c + 1"}, errors());
}
