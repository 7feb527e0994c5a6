/*
 * Feeds small declarations and expressions to the model reader and compares what the type checker
 * reports, stores or accepts. The table cases put declarations between a record typedef and a
 * minimal process and expect an exact, ordered list of diagnostics, written as "message @ source
 * text"; a plain test looks at the initialiser lists as stored in the system. The tests on places,
 * arguments, conditions and effects read one fixed model first, parse expressions against it, and
 * hand the trees to a checker created on first use for that same system.
 */
#include "checked_model.h"

#include <string>
#include <vector>

using namespace ZEPH;

namespace
{
    // Goes after the declarations under test, because the process and the system line close the
    // model text.
    const char* const tail = "process P() { state l; init l; }\nsystem P;\n";

    struct InitialiserCase
    {
        // Becomes part of the test's name, so it has to be unique in the table and made of
        // letters, digits and underscores, as googletest demands.
        const char* name;
        const char* declarations;
        // Compared as a whole: a missing, extra or reordered diagnostic fails the case, and an
        // empty list means the declarations must be accepted.
        std::vector<std::string> errors;
    };

    // googletest finds this overload through the argument's namespace and shows the declarations
    // when a case fails, instead of the bytes of the struct.
    void PrintTo(const InitialiserCase& c, std::ostream* out)
    {
        *out << c.declarations;
    }

    class Initialisers : public CheckedModel, public ::testing::WithParamInterface<InitialiserCase>
    {
    };

    std::string initialiserName(const ::testing::TestParamInfo<InitialiserCase>& info)
    {
        return info.param.name;
    }

    // The field order a, b, c is what the expected results rest on: a positional element after "b:
    // 1" lands in c.
    const char* const abc = "typedef struct { int a; int b; int c; } ABC;\n";
}

TEST_P(Initialisers, reportAtTheOffendingElementOrTheWholeList)
{
    readAll(std::string(abc) + GetParam().declarations + "\n" + tail);
    EXPECT_EQ(GetParam().errors, errors());
}

// In "{1, a: 2}" the 1 takes field a by position, so "a: 2" is a second value for it; b and c stay
// unset, which adds the report on the whole list. An unknown field ends the reading of its list,
// so "{d: 1, a: 2, b: 3, c: 4}" counts as incomplete although a, b and c follow. Nested lists are
// judged at their own level: "{1, {c: 1}}" is reported at "{c: 1}", not at the outer braces.
INSTANTIATE_TEST_SUITE_P(
    Table, Initialisers,
    ::testing::Values(
        InitialiserCase{"namedAndPositional", "ABC r = {b: 1, 2, a: 0};", {}},
        InitialiserCase{"tooMany", "ABC r = {1, 2, 3, 4};", {"$Too_many_elements_in_initialiser @ 4"}},
        InitialiserCase{"twiceForOneField", "ABC r = {1, a: 2};",
                        {"$Multiple_initialisers_for_field @ 2",
                         "$Incomplete_initialiser @ {1, a: 2}"}},
        InitialiserCase{"unknownField", "ABC r = {a: 1, d: 2};",
                        {"$Unknown_field @ 2", "$Incomplete_initialiser @ {a: 1, d: 2}"}},
        InitialiserCase{"unknownFieldStopsTheList", "ABC r = {d: 1, a: 2, b: 3, c: 4};",
                        {"$Unknown_field @ 1", "$Incomplete_initialiser @ {d: 1, a: 2, b: 3, c: 4}"}},
        InitialiserCase{"fieldNameInArray", "int a[3] = {1, x: 2, 3};",
                        {"$Field_name_not_allowed_in_array_initialiser @ 2"}},
        InitialiserCase{"arraySizeNotCompared", "int a[3] = {1, 2}; int b[3] = {1, 2, 3, 4};", {}},
        InitialiserCase{"listForInteger", "int i = {1};", {"$Too_many_elements_in_initialiser @ 1"}},
        InitialiserCase{"recordForInteger", "const struct { int a; } r1 = {1}; int i = r1;",
                        {"$Invalid_initialiser @ r1"}},
        InitialiserCase{"otherRecord",
                        "const struct { int a; } r1 = {1}; struct { bool b; } r2 = r1;",
                        {"$Invalid_initialiser @ r1"}},
        InitialiserCase{"nestedLevels",
                        "struct { int a[2]; struct { int x; int y; } p[2]; } n = "
                        "{{1, 2}, {{1, 2}, {x: 3, y: 4, z: 5}}};",
                        {"$Unknown_field @ 5"}},
        InitialiserCase{"nestedIncomplete", "struct { int a; ABC r; } n = {1, {c: 1}};",
                        {"$Incomplete_initialiser @ {c: 1}"}}),
    initialiserName);

namespace
{
    // The value an element of a stored list holds, as text.
    std::string elementsOf(const expr_t& list)
    {
        std::string text;
        // A field without a value keeps its slot as "-", so positions stay readable: "{b: 1}" for
        // ABC gives "-,1,-".
        for (uint32_t i = 0; i < list.getSize(); ++i)
            text += (i > 0 ? "," : "") + (list.getChild(i).empty() ? "-" : list.getChild(i).toString());
        return text;
    }

    // Hands back the stored record itself, not a copy. An unknown name throws, which ends the test
    // before it can compare the wrong variable.
    varrec_t& variable(TimedAutomataSystem& system, const std::string& name)
    {
        for (varrec_t& v : system.getGlobals().variables)
            if (v.uid.getName() == name)
                return v;
        throw std::runtime_error("no variable " + name);
    }
}

// In "{b: 1, 2, a: 0}" b takes 1, the 2 goes on to c, and a takes 0, so the stored list reads
// 0,1,2 whatever the written order. The incomplete list is stored too, with gaps for a and c.
TEST_F(CheckedModel, listsAreRebuiltInFieldOrderWithTheDeclaredType)
{
    readAll(std::string(abc) +
            "ABC r = {b: 1, 2, a: 0};\n"
            "ABC partial = {b: 1};\n"
            "int arr[2] = {7, 8};\n"
            "ABC same = {a: 0, b: 1, c: 2};\n" +
            tail);
    varrec_t& r = variable(system, "r");
    EXPECT_EQ("0,1,2", elementsOf(r.expr));
    EXPECT_EQ(r.uid.getType(), r.expr.getType());
    EXPECT_EQ("-,1,-", elementsOf(variable(system, "partial").expr));
    varrec_t& arr = variable(system, "arr");
    EXPECT_EQ("7,8", elementsOf(arr.expr));
    EXPECT_EQ(arr.uid.getType(), arr.expr.getType());
    // Fields named and typed like the declared record: kept as written.
    varrec_t& same = variable(system, "same");
    EXPECT_NE(same.uid.getType(), same.expr.getType());
}

namespace
{
    class Places : public CheckedModel
    {
    protected:
        // The tables of the tests below use these names. K is the constant 1, and Q is an instance
        // of P, which makes "Q.v" an expression that can be written.
        void SetUp() override
        {
            read("const int K = 1;\n"
                 "int i, j;\n"
                 "int a[3];\n"
                 "bool b;\n"
                 "clock x, y;\n"
                 "chan c;\n"
                 "urgent chan uc;\n"
                 "broadcast chan bc;\n"
                 "struct { int f; } rec;\n"
                 "process P() { int v; state l; init l; }\n"
                 "Q = P();\n"
                 "system Q;\n");
        }

        TypeChecker& checker()
        {
            // Created on the first call, so that the checker is constructed over a system that has
            // already read the model; later calls in the same test share it.
            if (!owned)
                owned = std::make_unique<TypeChecker>(&system);
            return *owned;
        }

        type_t typeOf(const std::string& name)
        {
            sym_t symbol;
            // EXPECT is used because the ASSERT macros work only in functions that return void.
            EXPECT_TRUE(system.getGlobals().frame.resolve(name, symbol)) << name;
            return symbol.getType();
        }

        std::unique_ptr<TypeChecker> owned;
    };
}

TEST_F(Places, modifiablePlaces)
{
    struct Case
    {
        const char* expression;
        bool modifiable;
    };
    // A choice is a place only if both branches are places of one type: "b ? i : K" fails on the
    // constant, "b ? i : b" mixes int and bool. An assignment and "++i" stand for i itself, while
    // "i++" yields the old value.
    const Case cases[] = {
        {"i", true},          {"K", false},          {"a[i]", true},      {"rec.f", true},
        {"b ? i : j", true},  {"b ? i : K", false},  {"b ? i : b", false}, {"i = 1", true},       {"++i", true},       {"i++", false},
        {"i + 1", false},     {"5", false},          {"Q.v", false},
    };
    for (const Case& c : cases)
    {
        expr_t e = expression(c.expression);
        // Rules out ill-typed text first, so that a false answer below is about the expression and
        // not about a parse or type error.
        ASSERT_TRUE(errors().empty()) << c.expression << ::testing::PrintToString(errors());
        EXPECT_EQ(c.modifiable, checker().isModifiableLValue(e)) << c.expression;
    }
    // A comma expression stands only in statements: built here by hand.
    expr_t i = expression("i");
    expr_t k = expression("K");
    // The right operand decides: (K, i) is modifiable because of i, (i, K) is not because of K.
    EXPECT_TRUE(checker().isModifiableLValue(expr_t::createBinary(COMMA, k, i)));
    EXPECT_FALSE(checker().isModifiableLValue(expr_t::createBinary(COMMA, i, k)));
}

TEST_F(Places, fixedReferences)
{
    struct Case
    {
        const char* expression;
        bool fixed;
    };
    // Fixed means that the place is known without running the model. With K = 1, "a[K]" is element
    // 1 and "a[1 + K]" element 2, but "a[j]" moves with j and a choice moves with b. K itself is
    // fixed although it cannot be modified.
    const Case cases[] = {
        {"i", true},        {"a[K]", true},     {"a[1 + K]", true}, {"a[j]", false},
        {"b ? i : j", false}, {"rec.f", true},     {"i++", false},   {"a[K] = 2", true},
        {"K", true},
    };
    for (const Case& c : cases)
    {
        expr_t e = expression(c.expression);
        ASSERT_TRUE(errors().empty()) << c.expression;
        EXPECT_EQ(c.fixed, checker().isFixedReference(e)) << c.expression;
    }
    expr_t fixed = expression("a[K]");
    expr_t moving = expression("a[j]");
    EXPECT_TRUE(checker().isFixedReference(expr_t::createBinary(COMMA, moving, fixed)));
    EXPECT_FALSE(checker().isFixedReference(expr_t::createBinary(COMMA, fixed, moving)));
}

TEST_F(Places, argumentsForParameters)
{
    type_t intType = typeOf("i");
    type_t ref = type_t::createPrefix(intType, REF);
    // The constant prefix sits inside the reference. It is what lets K and "i + 1" pass here,
    // while the plain reference refuses both.
    type_t constRef = type_t::createPrefix(type_t::createPrefix(intType, CONSTANT), REF);
    type_t chanType = type_t::createPrimitive(CHANNEL);
    type_t urgentChan = type_t::createPrefix(chanType, URGENT);
    type_t broadcastChan = type_t::createPrefix(chanType, BROADCAST);
    type_t clockRef = type_t::createPrefix(type_t::createPrimitive(CLOCK), REF);
    struct Case
    {
        type_t parameter;
        const char* argument;
        bool compatible;
        const char* what;
    };
    // For channels the rows follow the order plain, broadcast, urgent: an argument passes if it
    // stands no later than the parameter. So bc fits an urgent parameter, but uc does not fit a
    // broadcast one.
    const Case cases[] = {
        {intType, "K", true, "a constant for a value"},
        {intType, "b", true, "a boolean for an integer value"},
        {intType, "c", false, "a channel for an integer"},
        {ref, "K", false, "a constant for a reference"},
        {ref, "i + 1", false, "a value for a reference"},
        {ref, "i", true, "a variable for a reference"},
        {ref, "b", false, "a boolean place for an integer reference"},
        {constRef, "K", true, "a constant for a constant reference"},
        {constRef, "i + 1", true, "a value for a constant reference"},
        {clockRef, "x", true, "a clock for a clock reference"},
        {chanType, "c", true, "plain for plain"},
        {chanType, "bc", false, "broadcast for plain"},
        {chanType, "uc", false, "urgent for plain"},
        {broadcastChan, "c", true, "plain for broadcast"},
        {broadcastChan, "uc", false, "urgent for broadcast"},
        {urgentChan, "c", true, "plain for urgent"},
        {urgentChan, "uc", true, "urgent for urgent"},
        {urgentChan, "bc", true, "broadcast for urgent"},
    };
    for (const Case& c : cases)
    {
        expr_t argument = expression(c.argument);
        ASSERT_TRUE(errors().empty()) << c.argument;
        EXPECT_EQ(c.compatible, checker().isParameterCompatible(c.parameter, argument)) << c.what;
    }

    expr_t bad = expression("c");
    // Here the refusal must also leave a diagnostic, placed at the argument.
    EXPECT_FALSE(checker().checkParameterCompatible(intType, bad));
    EXPECT_EQ(std::vector<std::string>{"$Incompatible_argument @ c"}, errors());
}

TEST_F(Places, conditionsAreIntegral)
{
    // Integers count as conditions along with booleans; a comparison on a clock, tested below,
    // does not.
    for (const char* accepted : {"1", "i > 2", "b"})
    {
        expr_t e = expression(accepted);
        EXPECT_TRUE(checker().expectBoolean(e)) << accepted;
    }
    expr_t clockCondition = expression("x < 2");
    EXPECT_FALSE(checker().expectBoolean(clockCondition));
    EXPECT_EQ(std::vector<std::string>{"$Boolean_expected @ x < 2"}, errors());
}

TEST_F(Places, expressionsWithoutEffectWarn)
{
    struct Case
    {
        const char* expression;
        std::vector<std::string> warnings;
    };
    const std::vector<Case> cases = {
        {"i == 1", {"$Expression_does_not_have_any_effect @ i == 1"}},
        {"i = 1", {}},
        {"i++", {}},
    };
    for (const Case& c : cases)
    {
        // Warnings pile up in the system, so they are cleared before each case to leave only those
        // of the expression at hand.
        system.clearWarnings();
        expr_t e = expression(c.expression);
        checker().warnIfNoEffect(e);
        EXPECT_EQ(c.warnings, warnings()) << c.expression;
    }

    // Of a comma expression only the right operand is looked at.
    expr_t assign = buildExpressionFromText("i = 1", &system, true);
    expr_t compare = buildExpressionFromText("j == 2", &system, true);
    system.clearWarnings();
    checker().warnIfNoEffect(expr_t::createBinary(COMMA, assign, compare));
    EXPECT_EQ(std::vector<std::string>{"$Expression_does_not_have_any_effect"},
              checked::messages(system.getWarnings()));
    // The comma node is built without a position of its own. The message is therefore compared
    // alone, and the place by its start, which must be that of the right operand.
    EXPECT_EQ(compare.getPosition().start, static_cast<int32_t>(system.getWarnings()[0].startPosition));
    system.clearWarnings();
    checker().warnIfNoEffect(expr_t::createBinary(COMMA, compare, assign));
    EXPECT_TRUE(system.getWarnings().empty());
}
