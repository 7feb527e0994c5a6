/*
 * Feeds small models to the type checker and compares the diagnostics it leaves with expected
 * lists. The table-driven tests join a snippet to a shared head and tail to get a whole model,
 * then match errors and warnings separately and in order. An expected entry is the message, an @,
 * and the piece of source it points at. Further tests examine the sets of changed and read symbols
 * kept for a function, and how calls and constant initialisers are judged by them. The last ones
 * hand the checker updates, or a function body, without going through a full model text.
 */
#include "checked_model.h"

#include "model/parser/expression_builder.h"
#include "model/parser/parser.h"

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace ZEPH;

namespace
{
    // Declares the variable, clock and channel that the snippets refer to, so it has to come
    // before them in the text.
    const char* const head = "int g; clock x; chan c;\n";
    const char* const tail = "\nprocess P() { state l; init l; }\nsystem P;\n";

    // One row of a table. The two lists are compared element by element, so a row with several
    // diagnostics also fixes their order.
    struct BodyCase
    {
        const char* name;
        const char* functions;
        std::vector<std::string> errors;
        std::vector<std::string> warnings;
    };

    // GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
    // BodyCase. A failing row then shows its source text instead of a dump of the struct.
    void PrintTo(const BodyCase& c, std::ostream* out)
    {
        *out << c.functions;
    }

    // The name becomes part of the test's name, so it must be unique within its table and hold
    // only letters, digits and underscores.
    std::string bodyName(const ::testing::TestParamInfo<BodyCase>& info)
    {
        return info.param.name;
    }

    class Functions : public CheckedModel, public ::testing::WithParamInterface<BodyCase>
    {
    };

    // Kept apart from Functions although both take the same rows: GoogleTest binds a table to a
    // suite by class, so one shared class would run each table through both tests.
    class Statements : public CheckedModel, public ::testing::WithParamInterface<BodyCase>
    {
    };
}

TEST_P(Functions, checkTheirReturnTypeAndValues)
{
    // The conversion to std::string is needed because two plain character pointers cannot be
    // added.
    readAll(std::string(head) + GetParam().functions + tail);
    EXPECT_EQ(GetParam().errors, errors());
    EXPECT_EQ(GetParam().warnings, warnings());
}

// A bad return type is reported at the type and brings no second error for the returned value:
// "clock f() { return x; }" gives one entry. With a valid return type the error points at the
// value instead, as for c returned from an int function.
INSTANTIATE_TEST_SUITE_P(
    Table, Functions,
    ::testing::Values(
        BodyCase{"returnsClock", "clock f() { return x; }", {"$Invalid_return_type @ clock"}, {}},
        BodyCase{"returnsChannel", "chan f() { return c; }", {"$Invalid_return_type @ chan"}, {}},
        BodyCase{"returnsVoid", "void f() { g = 1; return; }", {}, {}},
        BodyCase{"returnsBoundedInt", "int[0,3] f() { return 2; }", {}, {}},
        BodyCase{"returnsBool", "bool f() { return g > 1; }", {}, {}},
        BodyCase{"returnsChannelFromInt", "int f() { return c; }", {"$Incompatible_argument @ c"}, {}},
        BodyCase{"returnsClockCondition", "bool f() { return x < 2; }", {"$Incompatible_argument @ x < 2"},
                 {}}),
    bodyName);

TEST_P(Statements, checkConditionsUpdatesAndLocals)
{
    readAll(std::string(head) + GetParam().functions + tail);
    EXPECT_EQ(GetParam().errors, errors());
    EXPECT_EQ(GetParam().warnings, warnings());
}

// Errors and warnings of one body land in different lists, so forParts expects its warning on g
// apart from the errors on the condition and the step. Both operands of a comma are judged on
// their own: "g = 1, g == 1" and "g == 1, g = 1" give the same warning. A local constant is
// refused as an array size while a global one is accepted.
INSTANTIATE_TEST_SUITE_P(
    Table, Statements,
    ::testing::Values(
        // expression statements
        BodyCase{"assignment", "void f() { g = 1; g++; }", {}, {}},
        BodyCase{"valueOnly", "void f() { g == 1; }", {}, {"$Expression_does_not_have_any_effect @ g == 1"}},
        BodyCase{"valueLast", "void f() { g = 1, g == 1; }", {},
                 {"$Expression_does_not_have_any_effect @ g == 1"}},
        BodyCase{"valueFirst", "void f() { g == 1, g = 1; }", {},
                 {"$Expression_does_not_have_any_effect @ g == 1"}},
        BodyCase{"channelValue", "void f() { c; }", {"$Invalid_assignment_expression @ c"}, {}},
        BodyCase{"failedExpression", "void f() { c + 1; }", {"$Type_error @ c + 1"}, {}},
        BodyCase{"callOfVoid", "void h() { g = 2; } void f() { h(); }", {}, {}},
        // assertions
        BodyCase{"assertionAssigns", "void f() { assert (g = 1); }",
                 {"$Assertion_must_be_side-effect_free @ g = 1"}, {}},
        BodyCase{"assertionOfInteger", "void f() { assert g; }", {}, {}},
        // conditions; a failed one still has its body checked
        BodyCase{"ifOnClock", "void f() { if (x < 3) g = 1; }", {"$Boolean_expected @ x < 3"}, {}},
        BodyCase{"elseChecked", "void f() { if (g) g = 1; else g == 2; }", {},
                 {"$Expression_does_not_have_any_effect @ g == 2"}},
        BodyCase{"whileOnClock", "void f() { while (x < 3) { g == 2; } }", {"$Boolean_expected @ x < 3"},
                 {"$Expression_does_not_have_any_effect @ g == 2"}},
        BodyCase{"doWhileOnChannel", "void f() { do g++; while (c); }", {"$Boolean_expected @ c"}, {}},
        BodyCase{"forParts", "void f() { for (g; x < 1; c) { } }",
                 {"$Boolean_expected @ x < 1", "$Invalid_assignment_expression @ c"},
                 {"$Expression_does_not_have_any_effect @ g"}},
        BodyCase{"failedCondition", "void f() { if (c + 1) g = 1; }", {"$Type_error @ c + 1"}, {}},
        // iterations
        BodyCase{"iterationOverRange", "void f() { for (k : int[0,3]) g += k; }", {}, {}},
        BodyCase{"iterationOverConstInt", "void f() { for (k : const int) g += k; }",
                 {"$Range_expected @ const int"}, {}},
        BodyCase{"iterationOverBool", "void f() { for (k : const bool) g += k; }",
                 {"$Scalar_set_or_integer_expected @ const bool"}, {}},
        // local declarations
        BodyCase{"localFromGlobal", "void f() { int l = g; g = l; }", {}, {}},
        BodyCase{"localWithEffect", "void f() { int l = (g = 1); g = l; }",
                 {"$Initialiser_must_be_side-effect_free @ g = 1"}, {}},
        BodyCase{"nestedLocalWithEffect", "void f() { if (g) { int l = g++; g = l; } }",
                 {"$Initialiser_must_be_side-effect_free @ g++"}, {}},
        BodyCase{"localSizedByLocalConstant", "void f() { const int N = 3; int a2[N]; a2[0] = N; }",
                 {"$Must_be_computable_at_compile_time @ [N]"}, {}},
        BodyCase{"localSizedByGlobalConstant", "const int M = 2; void f() { int a2[M]; a2[0] = 1; }", {}, {}},
        BodyCase{"localInitialiserList", "void f() { int l = {1}; g = l; }",
                 {"$Too_many_elements_in_initialiser @ 1"}, {}}),
    bodyName);

namespace
{
    // Searches the global functions only, so a template's function is not found here. The result
    // points into the system's own list and stays owned by it. It is null when no name matches,
    // which callers must check before use.
    funrec_t* findFunction(TimedAutomataSystem& system, const std::string& name)
    {
        for (funrec_t& f : system.getGlobals().functions)
            if (f.uid.getName() == name)
                return &f;
        return nullptr;
    }

    // The set is ordered by symbol, not by name, so the names are sorted to give a list that can
    // be compared with a literal one. Two symbols of the same name would both stay in the result.
    std::vector<std::string> names(const std::set<sym_t>& symbols)
    {
        std::vector<std::string> all;
        for (const sym_t& s : symbols)
            all.push_back(s.getName());
        std::sort(all.begin(), all.end());
        return all;
    }

    // Declares g itself, so it is joined with the tail only; adding the head would declare g
    // twice. The functions differ in what they touch: a global written, only their own frame, a
    // global read through a local's initialiser, and a reference parameter.
    const char* const setAndPure =
        "int g, h;\n"
        "int setg() { g = 1; return 1; }\n"
        "int pure(int p) { int l; l = p; p = 2; return l; }\n"
        "int readh() { int l = h; return l; }\n"
        "void bump(int &r) { r++; }\n";
}

TEST_F(CheckedModel, aFunctionsSetsHoldWhatItTouchesOutsideItsFrame)
{
    read(std::string(setAndPure) + tail);
    funrec_t* setg = findFunction(system, "setg");
    funrec_t* pure = findFunction(system, "pure");
    funrec_t* readh = findFunction(system, "readh");
    funrec_t* bump = findFunction(system, "bump");
    // Stops the test here if a lookup failed, since the pointers are dereferenced below.
    ASSERT_TRUE(setg && pure && readh && bump);
    EXPECT_EQ(std::vector<std::string>{"g"}, names(setg->changes));
    // The function only assigns g, yet g is expected among the symbols it reads as well.
    EXPECT_EQ(std::vector<std::string>{"g"}, names(setg->depends));
    EXPECT_TRUE(pure->changes.empty());
    EXPECT_TRUE(pure->depends.empty());
    EXPECT_TRUE(readh->changes.empty());
    // The local l is left out because it belongs to the function's frame; h enters through the
    // initialiser of l.
    EXPECT_EQ(std::vector<std::string>{"h"}, names(readh->depends));
    // A reference parameter is written through the argument of each call,
    // not by the function itself.
    EXPECT_TRUE(bump->changes.empty());
}

TEST_F(CheckedModel, aCallCountsAsWhatItsFunctionDoes)
{
    read(std::string(setAndPure) + "const int A = pure(3);\n" + tail);
    EXPECT_TRUE(expression("setg()").hasSideEffect());
    EXPECT_FALSE(expression("pure(1)").hasSideEffect());
    // The set of changes of bump is empty, so this effect can only come from h being bound to the
    // reference parameter.
    EXPECT_TRUE(expression("bump(h)").hasSideEffect());
    // This local hides the fixture's read() from here on, so the model has to be read before it.
    std::set<sym_t> read;
    expression("readh()").collectReadSymbols(read);
    // The function's own name is collected along with h, which comes from what its body reads.
    EXPECT_EQ((std::vector<std::string>{"h", "readh"}), names(read));
}

TEST_F(CheckedModel, aConstantMayCallOnlyFunctionsThatReadNoVariable)
{
    readAll(std::string(setAndPure) + "const int A = pure(3);\nconst int B = setg();\nconst int C = readh();\n" +
            tail);
    // A passes because both sets of pure are empty, although it writes its parameter and a local.
    // B fails because writing g also counts as reading it, and C because h is read.
    EXPECT_EQ((std::vector<std::string>{"$Must_be_computable_at_compile_time @ setg()",
                                        "$Must_be_computable_at_compile_time @ readh()"}),
              errors());
}

TEST_F(CheckedModel, aTemplateFunctionsSetsAreFilledToo)
{
    read("int g;\nprocess P() { int own; void f() { g = own; } state l; init l; }\nsystem P;\n");
    ASSERT_EQ(1u, system.getTemplates().size());
    // The process declares a single function, so the first one is f. Its variable own lies outside
    // the frame of f and therefore shows up in the set below, though it is local to the process.
    funrec_t& f = system.getTemplates().front().functions.front();
    EXPECT_EQ(std::vector<std::string>{"g"}, names(f.changes));
    // A place written is read too: its indices may be any expression.
    EXPECT_EQ((std::vector<std::string>{"g", "own"}), names(f.depends));
}

namespace
{
    // The result is kept apart from the diagnostics because a warning does not make an update
    // fail: "2" passes and still warns.
    struct UpdateCase
    {
        const char* name;
        const char* update;
        bool result;
        std::vector<std::string> errors;
        std::vector<std::string> warnings;
    };

    void PrintTo(const UpdateCase& c, std::ostream* out)
    {
        *out << c.update;
    }

    std::string updateName(const ::testing::TestParamInfo<UpdateCase>& info)
    {
        return info.param.name;
    }

    class Updates : public CheckedModel, public ::testing::WithParamInterface<UpdateCase>
    {
    };
}

// The update check on expressions as the edges hand them over: parsed
// without typing, then checked once.
TEST_P(Updates, passStorableValuesAndWarnOfUselessOnes)
{
    read(std::string(head) + "int setg() { g = 1; return 1; }\n" + tail);
    const UpdateCase& c = GetParam();
    // The expected texts are pieces of the update, not of the model read above, so the fixture's
    // text is switched before errors() and warnings() are called.
    model = c.update;
    ExpressionBuilder builder(&system);
    // A failed parse must end the test here, because the first fragment is taken on the next line.
    ASSERT_EQ(0, parseTextPart(c.update, &builder, true, 12, ""));
    expr_t e = builder.getFragments()[0];
    TypeChecker checker(&system);
    EXPECT_EQ(c.result, checker.checkAssignmentExpression(e));
    EXPECT_EQ(c.errors, errors());
    EXPECT_EQ(c.warnings, warnings());
}

// The constant 1 passes silently while 2 draws a warning. A lone channel and an ill-typed
// assignment both return false, but with different errors.
INSTANTIATE_TEST_SUITE_P(
    Table, Updates,
    ::testing::Values(UpdateCase{"assignment", "g = 2", true, {}, {}},
                      UpdateCase{"theConstantOne", "1", true, {}, {}},
                      UpdateCase{"anotherConstant", "2", true, {}, {"$Expression_does_not_have_any_effect @ 2"}},
                      UpdateCase{"callWithEffect", "setg()", true, {}, {}},
                      UpdateCase{"clockReset", "x = 0", true, {}, {}},
                      UpdateCase{"channel", "c", false, {"$Invalid_assignment_expression @ c"}, {}},
                      UpdateCase{"failed", "c = 1", false, {"$Incompatible_types @ c = 1"}, {}}),
    updateName);

TEST_F(CheckedModel, anEmptyUpdatePassesWithoutDiagnostics)
{
    read(std::string(head) + tail);
    TypeChecker checker(&system);
    // A default-constructed expression stands for an absent update.
    EXPECT_TRUE(checker.checkAssignmentExpression(expr_t()));
    EXPECT_TRUE(system.getErrors().empty());
    EXPECT_TRUE(system.getWarnings().empty());
}

// The builders never leave a condition or an update empty; a body built by
// hand may, and the checker must read no type from it.
TEST_F(CheckedModel, emptyConditionsAndUpdatesOfAHandBuiltBodyPass)
{
    read(std::string(head) + tail);
    funrec_t* f = nullptr;
    type_t type = type_t::createFunction(type_t::createPrimitive(VOID_TYPE), {}, {}, position_t());
    // The call sets f to the new function's record, through which the body is attached below.
    system.addFunction(system.getGlobals(), type, "f", f);
    auto body = std::make_unique<BlockStatement>(scope_t());
    // Makes a new statement at each call, since the enclosing statement takes ownership of the one
    // it is given.
    auto empty = [] { return std::make_unique<EmptyStatement>(); };
    body->push(std::make_unique<ExprStatement>(expr_t()));
    body->push(std::make_unique<AssertStatement>(expr_t()));
    body->push(std::make_unique<WhileStatement>(expr_t(), empty()));
    body->push(std::make_unique<DoWhileStatement>(empty(), expr_t()));
    body->push(std::make_unique<IfStatement>(expr_t(), empty()));
    body->push(std::make_unique<ForStatement>(expr_t(), expr_t(), expr_t(), empty()));
    body->push(std::make_unique<ReturnStatement>());
    // The body must be in place before the system is visited, or the checker would have nothing to
    // walk. The local pointer is null afterwards.
    f->body = std::move(body);
    TypeChecker checker(&system);
    system.accept(checker);
    EXPECT_TRUE(system.getErrors().empty()) << ::testing::PrintToString(errors());
    EXPECT_TRUE(system.getWarnings().empty()) << ::testing::PrintToString(warnings());
}
