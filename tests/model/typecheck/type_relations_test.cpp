/*
 * Pins down the relations between types that the checker offers, and a few free functions that
 * classify types and expressions. One fixture declares variables in pairs that differ in a single
 * respect and fetches their types by name; the tests then compare them for equivalence, equality,
 * assignment and inline-if use. Types that the declarations do not supply are built directly. A
 * second fixture declares clocks, an integer and a process instance, so that guards and lists can
 * be examined by shape.
 */
#include "checked_model.h"

#include <string>
#include <vector>

using namespace ZEPH;

namespace
{
    // Types of the variables of a model read from text, by name.
    class DeclaredTypes : public CheckedModel
    {
    protected:
        // Runs before each test, so every test gets a freshly read model. The near-twins matter:
        // r03 and r03sum have the same bounds written differently, ab1 and ba the same fields in
        // another order, and S and T are separate scalar sets of equal size.
        void SetUp() override
        {
            read("int[0,5] r05, r05b;\n"
                 "int[0,4] r04;\n"
                 "int[0,3] r03;\n"
                 "int[0,2+1] r03sum;\n"
                 "const int ci = 1;\n"
                 "int plain;\n"
                 "bool flag;\n"
                 "clock x;\n"
                 "chan c;\n"
                 "urgent chan uc;\n"
                 "broadcast chan bc;\n"
                 "urgent broadcast chan ubc;\n"
                 "struct { int a; bool b; } ab1;\n"
                 "struct { int a; bool b; } ab2;\n"
                 "struct { bool b; int a; } ba;\n"
                 "int arr[4], arr2[4];\n"
                 "int arr5[5];\n"
                 "bool barr[4];\n"
                 "typedef scalar[3] S;\n"
                 "typedef scalar[3] T;\n"
                 "S s1, s2;\n"
                 "T t1;\n"
                 "int byS[S];\n"
                 "int byT[T];\n"
                 "process P() { state l; init l; }\n"
                 "system P;\n");
        }

        // Uses EXPECT because a fatal ASSERT cannot stand in a function that returns a value. An
        // unknown name is therefore reported but does not stop the test at this point.
        type_t typeOf(const std::string& name)
        {
            sym_t symbol;
            EXPECT_TRUE(system.getGlobals().frame.resolve(name, symbol)) << name;
            return symbol.getType();
        }

        // Builds a checker for each call, so no comparison can depend on an earlier one.
        bool equivalent(const std::string& a, const std::string& b)
        {
            TypeChecker checker(&system);
            return checker.isEquivalentType(typeOf(a), typeOf(b));
        }
    };
}

TEST_F(DeclaredTypes, equivalenceComparesRangesAsWritten)
{
    struct Case
    {
        const char* a;
        const char* b;
        bool equivalent;
    };
    // Bounds are compared as expressions, not by value: 3 and 2+1 differ. An int without a range
    // matches a ranged one, so r05 and ci are equivalent in both orders. Adding broadcast to an
    // urgent channel makes no difference, yet a plain broadcast channel and a plain channel
    // differ. Arrays need an equal size and element type, and one indexed by a scalar set matches
    // neither another set nor an integer size.
    const Case cases[] = {
        {"r05", "r05b", true},    {"r05", "r04", false},   {"r03", "r03sum", false},
        {"r05", "ci", true},      {"ci", "r05", true},     {"plain", "plain", true},
        {"flag", "flag", true},   {"flag", "r05", false},  {"x", "x", true},
        {"x", "r05", false},      {"ab1", "ab2", true},    {"ab1", "ba", false},
        {"bc", "c", false},       {"c", "bc", false},      {"ubc", "uc", true},
        {"uc", "c", false},       {"c", "c", true},        {"arr", "arr2", true},
        {"arr", "arr5", false},   {"arr", "barr", false},  {"s1", "s2", true},
        {"s1", "t1", false},      {"byS", "byS", true},    {"byS", "byT", false},
        {"byS", "arr", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.equivalent, equivalent(c.a, c.b)) << c.a << " ~ " << c.b;
}

TEST_F(DeclaredTypes, doublesProcessesAndUnknownsAreEquivalentToNothing)
{
    TypeChecker checker(&system);
    type_t d = type_t::createPrimitive(DOUBLE);
    // The relation is not reflexive: a type can fail against itself, so a caller cannot use it as
    // an identity test.
    EXPECT_FALSE(checker.isEquivalentType(d, d));
    EXPECT_FALSE(checker.isEqualityCompatible(d, d));
    EXPECT_FALSE(checker.isEquivalentType(type_t(), type_t()));
    type_t cost = type_t::createPrimitive(COST);
    EXPECT_FALSE(checker.isEquivalentType(cost, cost));
    EXPECT_FALSE(checker.isEquivalentType(typeOf("P"), typeOf("P")));
}

TEST_F(DeclaredTypes, compatibilityAcceptsIntegersAndBooleansTogether)
{
    TypeChecker checker(&system);
    EXPECT_TRUE(checker.isInlineIfCompatible(typeOf("flag"), typeOf("r05")));
    // These ranges were not equivalent above, so equality asks for less than equivalence does.
    EXPECT_TRUE(checker.isEqualityCompatible(typeOf("r04"), typeOf("r05")));
    EXPECT_FALSE(checker.isEqualityCompatible(typeOf("c"), typeOf("r05")));
    EXPECT_TRUE(checker.isEqualityCompatible(typeOf("ab1"), typeOf("ab2")));
}

TEST_F(DeclaredTypes, assignmentTakesThePlaceFirst)
{
    TypeChecker checker(&system);
    // A double comes in two kinds, one for literals and one for computed values, and a clock must
    // accept both.
    type_t literal = type_t::createPrimitive(DOUBLE);
    type_t computed = type_t::createPrimitive(DOUBLE_VALUE);
    // The order of target and value matters: a clock takes an int, but an int does not take a
    // clock.
    struct Case
    {
        type_t target;
        type_t value;
        bool compatible;
        const char* what;
    };
    // Assigning r05 to r04 is compatible though 5 lies outside [0,4]; the type check leaves the
    // bounds alone.
    const Case cases[] = {
        {typeOf("plain"), typeOf("flag"), true, "int from bool"},
        {typeOf("flag"), typeOf("r05"), true, "bool from ranged int"},
        {typeOf("r04"), typeOf("r05"), true, "ranges are not compared"},
        {typeOf("x"), typeOf("plain"), true, "clock from int"},
        {typeOf("x"), literal, true, "clock from a literal"},
        {typeOf("x"), computed, true, "clock from a computed double"},
        {typeOf("x"), typeOf("x"), true, "clock from clock"},
        {typeOf("plain"), literal, false, "int from a literal"},
        {typeOf("plain"), typeOf("x"), false, "int from clock"},
        {typeOf("ab1"), typeOf("ab2"), true, "records alike"},
        {typeOf("ab1"), typeOf("ba"), false, "fields in another order"},
        {typeOf("c"), typeOf("c"), true, "channels alike"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.compatible, checker.isAssignmentCompatible(c.target, c.value)) << c.what;
}

TEST_F(DeclaredTypes, scalarSetsAreTheSameOnlyAsThemselves)
{
    type_t s = typeOf("s1");
    // The prefixed types are tried on either side and against each other, because const and
    // reference must not hide that the set underneath is the same.
    type_t constS = type_t::createPrefix(s, CONSTANT);
    type_t refS = type_t::createPrefix(s, REF);
    EXPECT_TRUE(isSameScalarType(refS, s));
    EXPECT_TRUE(isSameScalarType(s, refS));
    EXPECT_TRUE(isSameScalarType(constS, refS));
    EXPECT_FALSE(isSameScalarType(s, typeOf("t1")));
    EXPECT_FALSE(isSameScalarType(s, typeOf("r03")));
    // An integer range is no scalar set, not even the same one.
    EXPECT_FALSE(isSameScalarType(typeOf("r03"), typeOf("r03")));
    EXPECT_FALSE(isSameScalarType(type_t(), type_t()));
}

TEST_F(DeclaredTypes, assignableAndReturnTypesByShape)
{
    // A record type, used below both as a place to assign to and as a return type.
    type_t field = typeOf("ab1");
    EXPECT_TRUE(isAssignableType(typeOf("x")));
    // Only the shape counts here, so a constant passes; the same type is refused as a return type
    // further down.
    EXPECT_TRUE(isAssignableType(typeOf("ci")));
    EXPECT_TRUE(isAssignableType(typeOf("arr")));
    EXPECT_TRUE(isAssignableType(field));
    EXPECT_TRUE(isAssignableType(typeOf("s1")));
    EXPECT_TRUE(isAssignableType(type_t::createPrimitive(COST)));
    // A record without fields has nothing that could be refused, so it passes.
    EXPECT_TRUE(isAssignableType(type_t::createRecord({}, {}, position_t())));
    EXPECT_FALSE(isAssignableType(typeOf("c")));
    EXPECT_FALSE(isAssignableType(type_t::createPrimitive(DOUBLE)));
    EXPECT_FALSE(isAssignableType(type_t::createPrimitive(VOID_TYPE)));
    EXPECT_FALSE(isAssignableType(type_t()));

    EXPECT_TRUE(isValidReturnType(typeOf("plain")));
    EXPECT_TRUE(isValidReturnType(typeOf("flag")));
    EXPECT_TRUE(isValidReturnType(field));
    EXPECT_TRUE(isValidReturnType(typeOf("s1")));
    EXPECT_FALSE(isValidReturnType(typeOf("ci")));
    EXPECT_FALSE(isValidReturnType(typeOf("x")));
    // Arrays and clocks can be assigned to but not returned, so the two checks cannot stand in for
    // each other.
    EXPECT_FALSE(isValidReturnType(typeOf("arr")));
    EXPECT_FALSE(isValidReturnType(type_t::createPrimitive(DOUBLE)));
    // The plain int was accepted above; the reference prefix alone makes it invalid.
    EXPECT_FALSE(isValidReturnType(type_t::createPrefix(typeOf("plain"), REF)));
    EXPECT_FALSE(isValidReturnType(type_t()));
}

namespace
{
    class ExpressionShapes : public CheckedModel
    {
    protected:
        void SetUp() override
        {
            // Q is an instance of P, which gives the list test a name that denotes a process.
            read("clock x, y;\nint i;\nprocess P() { state l; init l; }\nQ = P();\nsystem Q;\n");
        }
    };
}

TEST_F(ExpressionShapes, strictLowerClockBounds)
{
    struct Case
    {
        const char* guard;
        bool strict;
    };
    // The bound may be written from either side, so "2 < x" counts like "x > 2", and one such
    // conjunct is enough for the whole guard. Non-strict bounds, upper bounds, clock differences
    // and integer comparisons do not count.
    const Case cases[] = {
        {"x > 2", true},       {"2 < x", true},         {"y <= 3 && x > 2", true},
        {"x >= 2", false},     {"2 <= x", false},       {"x == 2", false},
        {"x - y > 2", false},  {"x < 2", false},        {"i > 2", false},
    };
    for (const Case& c : cases)
    {
        expr_t e = expression(c.guard);
        // Each guard must pass the checker first, so that the answer below is about its shape and
        // not about a failed expression.
        ASSERT_TRUE(errors().empty()) << c.guard;
        EXPECT_EQ(c.strict, containsStrictClockLowerBound(e)) << c.guard;
    }
}

TEST_F(ExpressionShapes, processListsAndLiterals)
{
    sym_t q;
    ASSERT_TRUE(system.getGlobals().frame.resolve("Q", q));
    sym_t i;
    ASSERT_TRUE(system.getGlobals().frame.resolve("i", i));
    // The identifiers are made by hand because the LIST nodes below are assembled directly from
    // them rather than parsed.
    expr_t process = expr_t::createIdentifier(q);
    expr_t integer = expr_t::createIdentifier(i);
    EXPECT_TRUE(isProcessIdentifier(process));
    EXPECT_FALSE(isProcessIdentifier(integer));
    // An empty list counts as a process list, so a caller that needs at least one process must
    // check the size itself.
    EXPECT_TRUE(isProcessList(expr_t::createNary(LIST, {})));
    EXPECT_TRUE(isProcessList(expr_t::createNary(LIST, {process, process})));
    EXPECT_FALSE(isProcessList(expr_t::createNary(LIST, {integer})));
    // A single process outside a list is not taken for a list of one.
    EXPECT_FALSE(isProcessList(process));

    EXPECT_TRUE(isIntegerLiteral(expression("5")));
    // The literal true is a constant too, but it does not count as an integer.
    EXPECT_FALSE(isIntegerLiteral(expression("true")));
    EXPECT_FALSE(isIntegerLiteral(expression("i")));
}
