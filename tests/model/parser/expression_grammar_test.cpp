/*
 * Runs parseTextPart on short expression texts and compares the grouping the parser found with one
 * expected string. Operands push their text on a stack, and the call for an operator replaces its
 * operands with a single bracketed text. For a + b << c the stack goes from a, b to (a + b), then
 * to (a + b), c, and ends as ((a + b) << c). A case passes when the parse returns 0, no error or
 * warning came in and the stack holds just the expected text.
 */
#include "model/parser/builder.h"
#include "model/parser/parser.h"
#include "tests/case_name.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace ZEPH;

namespace
{
    // Builds the text of each expression with every operation bracketed,
    // so that a case shows how the parser grouped the operators and which
    // kind it passed for each.
    class BracketingBuilder : public AbstractBuilder
    {
    public:
        // Texts of the operands not yet used, newest last. A call that takes n operands relies on
        // them being the last n entries, and a complete expression leaves exactly one entry.
        std::vector<std::string> stack;
        // Warnings go into the same list as errors, so a case that expects an empty list fails on
        // either.
        std::vector<std::string> errors;

        void addPosition(uint32_t, uint32_t, uint32_t, std::string) override {}
        void handleError(std::string message) override { errors.push_back(message); }
        void handleWarning(std::string message) override { errors.push_back(message); }
        void exprProbaQuantitative(int32_t, node_kind_t, bool) override {}
        void exprSimulate(int32_t, int32_t, uint32_t, bool, int32_t) override {}

        void exprFalse() override { stack.push_back("false"); }
        void exprTrue() override { stack.push_back("true"); }
        // The literal arrives as a value, so 007 is shown as 7.
        void exprNar(int32_t value) override { stack.push_back(std::to_string(value)); }
        // A fixed word replaces the value: 2.5 becomes double, and a case checks the kind of
        // literal but not its number.
        void exprDouble(double) override { stack.push_back("double"); }
        void exprId(const char* name) override { stack.push_back(name); }
        void exprDeadlock() override { stack.push_back("deadlock"); }
        // Opens the bracket on the callee's own entry. The arguments are then pushed above it, and
        // exprCallEnd closes the same entry once they are gone.
        void exprCallBegin() override { stack.back() += "("; }

        // n counts the arguments lying above the callee. For f(a = 1, b, g()) the stack is f(, (a
        // = 1), b, g() when the outer call ends with n = 3, and it becomes f((a = 1), b, g()).
        // With n = 0 nothing is taken and just the closing parenthesis is added.
        void exprCallEnd(uint32_t n) override
        {
            std::string arguments;
            for (const std::string& argument : take(n))
                arguments += (arguments.empty() ? "" : ", ") + argument;
            // Has to follow take, because only then is the callee's entry on top again.
            stack.back() += arguments + ")";
        }

        void exprArray() override
        {
            // The indexed expression was pushed before the index, so it is operands[0]. In f(x)[i]
            // the two are f(x) and i.
            auto operands = take(2);
            stack.push_back("(" + operands[0] + "[" + operands[1] + "])");
        }

        void exprDot(const char* name) override
        {
            // The member name comes with the call and is not pushed, so the object's entry is
            // rewritten in place.
            stack.back() = "(" + stack.back() + "." + name + ")";
        }

        // These four rewrite the top entry, and the side of the sign tells the forms apart: !x--
        // gives (!(x--)), while --x' gives (--(x')).
        void exprPostIncrement() override { stack.back() = "(" + stack.back() + "++)"; }
        void exprPreIncrement() override { stack.back() = "(++" + stack.back() + ")"; }
        void exprPostDecrement() override { stack.back() = "(" + stack.back() + "--)"; }
        void exprPreDecrement() override { stack.back() = "(--" + stack.back() + ")"; }

        // Rewrites the top entry, so the call must come while the operand is still the newest one.
        // That is how a imply b ends as ((!a) || b): the negation arrives before b is pushed, and
        // an OR then joins the two.
        void exprUnary(node_kind_t kind) override
        {
            // RATE is written behind its operand and has no entry in the table of text().
            if (kind == RATE)
                stack.back() = "(" + stack.back() + "')";
            else
                stack.back() = "(" + text(kind) + stack.back() + ")";
        }

        // Binary operators and assignments share join, so the brackets alone show the direction of
        // grouping: x += y = z gives (x += (y = z)).
        void exprBinary(node_kind_t kind) override { join(kind); }
        void exprAssignment(node_kind_t kind) override { join(kind); }

        void exprInlineIf() override
        {
            // The operands come back as condition, value if true and value if false, the order in
            // which they were pushed.
            auto operands = take(3);
            stack.push_back("(" + operands[0] + " ? " + operands[1] + " : " + operands[2] + ")");
        }

        void exprBuiltinFunction1(node_kind_t kind) override
        {
            // Written like a call and without outer brackets: cos(a), not (cos(a)).
            stack.back() = text(kind) + "(" + stack.back() + ")";
        }

        // The bound's type is not shown: bounded ranges take their two
        // limits from the expressions.
        void typeInt(int32_t) override {}
        // For int[0,3] the entries 0 and 3 have to go, or they would stay below the body and the
        // stack would end with three entries instead of one.
        void typeBoundedInt(int32_t) override { take(2); }
        void exprForAllBegin(const char*) override {}
        void exprExistsBegin(const char*) override {}
        void exprSumBegin(const char*) override {}
        // The quantifier is added at the end call, when its finished body is the top entry. The
        // begin calls therefore have nothing to record.
        void exprForAllEnd(const char* name) override { bind("forall", name); }
        void exprExistsEnd(const char* name) override { bind("exists", name); }
        void exprSumEnd(const char* name) override { bind("sum", name); }

    private:
        // Removes the newest n entries and returns them in the order they were pushed, so
        // operands[0] is the leftmost in the source. The stack must hold at least n entries; n = 0
        // gives an empty result and changes nothing.
        std::vector<std::string> take(uint32_t n)
        {
            // Copied before the resize, which destroys the originals.
            std::vector<std::string> operands(stack.end() - n, stack.end());
            stack.resize(stack.size() - n);
            return operands;
        }

        // Takes two entries and pushes one, so the stack shrinks by one. With a, b, c on it, MULT
        // leaves a, (b * c).
        void join(node_kind_t kind)
        {
            auto operands = take(2);
            stack.push_back("(" + operands[0] + " " + text(kind) + " " + operands[1] + ")");
        }

        void bind(const std::string& binder, const char* name)
        {
            // The body stays inside the brackets, which shows how far the quantifier reaches: in
            // exists (i : int[0,3]) a[i] || b the whole disjunction belongs to it.
            stack.back() = "(" + binder + " " + name + ": " + stack.back() + ")";
        }

        // Shows the kind, not the token that was read, so "and" appears as && and := as =. One
        // entry serves both uses of a sign, as in (-a) and (a - b).
        static std::string text(node_kind_t kind)
        {
            static const std::map<node_kind_t, std::string> texts = {
                {PLUS, "+"},          {MINUS, "-"},          {MULT, "*"},
                {DIV, "/"},           {MOD, "%"},            {BIT_AND, "&"},
                {BIT_OR, "|"},        {BIT_XOR, "^"},        {BIT_LSHIFT, "<<"},
                {BIT_RSHIFT, ">>"},   {AND, "&&"},           {OR, "||"},
                {MIN, "<?"},          {MAX, ">?"},           {LT, "<"},
                {LE, "<="},           {EQ, "=="},            {NEQ, "!="},
                {GE, ">="},           {GT, ">"},             {NOT, "!"},
                {ASSIGN, "="},        {ASSIGN_PLUS, "+="},   {ASSIGN_MINUS, "-="},
                {ASSIGN_DIV, "/="},   {ASSIGN_MOD, "%="},    {ASSIGN_MULT, "*="},
                {ASSIGN_AND, "&="},   {ASSIGN_OR, "|="},     {ASSIGN_XOR, "^="},
                {ASSIGN_LSHIFT, "<<="}, {ASSIGN_RSHIFT, ">>="}, {COS, "cos"},
                {SIN, "sin"},         {EXP, "exp"},          {LOG, "log"},
                {SQRT, "sqrt"},       {RANDOM, "random"},
            };
            auto it = texts.find(kind);
            // A kind without an entry still gives a text, the word kind and its number, so a
            // failed comparison tells which kind arrived.
            return it == texts.end() ? "kind" + std::to_string(kind) : it->second;
        }
    };

    struct GroupingCase
    {
        const char* text;
        const char* grouped;
    };

    class GroupingTest : public ::testing::TestWithParam<GroupingCase>
    {
    };

    TEST_P(GroupingTest, groupsAndNamesTheOperators)
    {
        const GroupingCase& c = GetParam();
        BracketingBuilder builder;
        // Stops the case on a failed parse, whose leftover stack would say nothing about grouping.
        ASSERT_EQ(parseTextPart(c.text, &builder, true, S_EXPRESSION, ""), 0) << c.text;
        EXPECT_EQ(builder.errors, std::vector<std::string>{});
        // Comparing the whole stack rather than its top also catches an operand that no call
        // consumed.
        EXPECT_EQ(builder.stack, std::vector<std::string>{c.grouped});
    }

    // Each operator token with the kind it stands for.
    INSTANTIATE_TEST_SUITE_P(
        Kinds, GroupingTest,
        ::testing::Values(
            GroupingCase{"a + b", "(a + b)"}, GroupingCase{"a - b", "(a - b)"},
            GroupingCase{"a * b", "(a * b)"}, GroupingCase{"a / b", "(a / b)"},
            GroupingCase{"a % b", "(a % b)"}, GroupingCase{"a & b", "(a & b)"},
            GroupingCase{"a | b", "(a | b)"}, GroupingCase{"a ^ b", "(a ^ b)"},
            GroupingCase{"a << b", "(a << b)"}, GroupingCase{"a >> b", "(a >> b)"},
            GroupingCase{"a && b", "(a && b)"}, GroupingCase{"a and b", "(a && b)"},
            GroupingCase{"a || b", "(a || b)"}, GroupingCase{"a or b", "(a || b)"},
            GroupingCase{"a <? b", "(a <? b)"}, GroupingCase{"a >? b", "(a >? b)"},
            GroupingCase{"a < b", "(a < b)"}, GroupingCase{"a <= b", "(a <= b)"},
            GroupingCase{"a == b", "(a == b)"}, GroupingCase{"a != b", "(a != b)"},
            GroupingCase{"a >= b", "(a >= b)"}, GroupingCase{"a > b", "(a > b)"},
            GroupingCase{"a imply b", "((!a) || b)"},
            GroupingCase{"a = b", "(a = b)"}, GroupingCase{"a := b", "(a = b)"},
            GroupingCase{"a += b", "(a += b)"}, GroupingCase{"a -= b", "(a -= b)"},
            GroupingCase{"a *= b", "(a *= b)"}, GroupingCase{"a /= b", "(a /= b)"},
            GroupingCase{"a %= b", "(a %= b)"}, GroupingCase{"a &= b", "(a &= b)"},
            GroupingCase{"a |= b", "(a |= b)"}, GroupingCase{"a ^= b", "(a ^= b)"},
            GroupingCase{"a <<= b", "(a <<= b)"}, GroupingCase{"a >>= b", "(a >>= b)"},
            GroupingCase{"-a", "(-a)"}, GroupingCase{"+a", "(+a)"},
            GroupingCase{"!a", "(!a)"}, GroupingCase{"not a", "(!a)"},
            GroupingCase{"cos(a)", "cos(a)"}, GroupingCase{"sin(a)", "sin(a)"},
            GroupingCase{"exp(a)", "exp(a)"}, GroupingCase{"log(a)", "log(a)"},
            GroupingCase{"sqrt(a)", "sqrt(a)"}, GroupingCase{"random(a)", "random(a)"},
            GroupingCase{"true", "true"}, GroupingCase{"false", "false"},
            GroupingCase{"2.5", "double"}, GroupingCase{"007", "7"}),
        korven_test::namedBy(&GroupingCase::text));

    // Neighbouring levels of binding, tightest first, and the direction in
    // which each level groups.
    INSTANTIATE_TEST_SUITE_P(
        Levels, GroupingTest,
        ::testing::Values(
            GroupingCase{"f(x)[i]", "(f(x)[i])"},
            GroupingCase{"a.b[c].d", "(((a.b)[c]).d)"},
            GroupingCase{"x'++", "((x')++)"},
            GroupingCase{"- - x", "(-(-x))"},
            GroupingCase{"!x--", "(!(x--))"},
            GroupingCase{"--x'", "(--(x'))"},
            GroupingCase{"-a * b", "((-a) * b)"},
            GroupingCase{"a / b * c % d", "(((a / b) * c) % d)"},
            GroupingCase{"a * b - c", "((a * b) - c)"},
            GroupingCase{"a - b + c", "((a - b) + c)"},
            GroupingCase{"a + b << c", "((a + b) << c)"},
            GroupingCase{"a << b >> c", "((a << b) >> c)"},
            GroupingCase{"a << b <? c", "((a << b) <? c)"},
            GroupingCase{"a >? b <? c", "((a >? b) <? c)"},
            GroupingCase{"a <? b < c", "((a <? b) < c)"},
            GroupingCase{"a <= b >= c", "((a <= b) >= c)"},
            GroupingCase{"a < b == c", "((a < b) == c)"},
            GroupingCase{"a == b != c", "((a == b) != c)"},
            GroupingCase{"a == b & c", "((a == b) & c)"},
            GroupingCase{"a & b ^ c", "((a & b) ^ c)"},
            GroupingCase{"a ^ b | c", "((a ^ b) | c)"},
            GroupingCase{"a | b && c", "((a | b) && c)"},
            GroupingCase{"a && b and c", "((a && b) && c)"},
            GroupingCase{"a && b || c", "((a && b) || c)"},
            GroupingCase{"a || b && c", "(a || (b && c))"},
            GroupingCase{"a or b imply c", "((!(a || b)) || c)"},
            GroupingCase{"a imply b || c", "(((!a) || b) || c)"},
            GroupingCase{"not a && b", "((!a) && b)"},
            GroupingCase{"a || b ? c : d", "((a || b) ? c : d)"},
            GroupingCase{"c ? a = 1 : b", "(c ? (a = 1) : b)"},
            GroupingCase{"x += y = z", "(x += (y = z))"},
            GroupingCase{"x = y ? 1 : 2", "(x = (y ? 1 : 2))"},
            GroupingCase{"exists (i : int[0,3]) a[i] || b", "(exists i: ((a[i]) || b))"},
            GroupingCase{"forall (i : int) a = b", "(forall i: (a = b))"},
            GroupingCase{"sum (i : int) i + 1", "(sum i: (i + 1))"},
            GroupingCase{"(a + b) * c", "((a + b) * c)"},
            GroupingCase{"f(a = 1, b, g())", "f((a = 1), b, g())"}),
        korven_test::namedBy(&GroupingCase::text));
}
