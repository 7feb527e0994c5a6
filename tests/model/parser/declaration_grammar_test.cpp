/*
 * Parses short declarations and statements into a builder that records calls as strings, and
 * compares the recorded list with the expected one, so both the choice and the order of calls are
 * fixed. Tables hold the texts and expectations; separate parameterized tests run the valid
 * declarations, the statement bodies and the texts with syntax errors. The builder's set of type
 * names decides whether a name is read as a type, so a name must be in the set before the parser
 * reaches its use.
 */
#include "model/parser/parser.h"
#include "recording_builder.h"
#include "tests/case_name.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    using Calls = std::vector<std::string>;

    struct DeclarationCase
    {
        const char* text;
        // An operand comes before the operation on it, so 'A + 1' gives exprId(A), exprNar(1),
        // exprBinary(PLUS).
        Calls calls;
    };

    class DeclarationCallTest : public ::testing::TestWithParam<DeclarationCase>
    {
    };

    // T names a type for these texts.
    TEST_P(DeclarationCallTest, reportsTheCallsInOrder)
    {
        const DeclarationCase& c = GetParam();
        RecordingBuilder builder;
        // Has to come before the parse, because the parser relies on the builder to tell type
        // names from other identifiers while it reads.
        builder.typeNames.insert("T");
        EXPECT_EQ(parseTextPart(c.text, &builder, true, 1, ""), 0);
        EXPECT_EQ(builder.calls, c.calls);
        // The return value alone is not enough, because a text with a recovered syntax error also
        // returns 0.
        EXPECT_EQ(builder.errors, std::vector<std::string>{});
    }

    // One base type serves a whole declaration: 'int x, y = 2;' has one typeInt, a typeDuplicate
    // for each variable and a closing typePop. Array dimensions are read left to right but applied
    // from the last to the first, so a[3][T][5] handles 5, then T, then 3. The numbers 1, 1 and 0
    // in those calls match the type dimensions: T stands before 5, T counts itself, and none
    // stands before 3.
    INSTANTIATE_TEST_SUITE_P(
        Declarations, DeclarationCallTest,
        ::testing::Values(
            DeclarationCase{"int x, y = 2;",
                            {"typeInt(0)", "typeDuplicate()", "declVar(x, false)", "typeDuplicate()",
                             "exprNar(2)", "declVar(y, true)", "typePop()"}},
            DeclarationCase{"int a[3][T][5];",
                            {"typeInt(0)", "typeDuplicate()", "exprNar(3)", "typeName(0, T)",
                             "exprNar(5)", "typeArrayOfSize(1)", "typeArrayOfType(1)",
                             "typeArrayOfSize(0)", "declVar(a, false)", "typePop()"}},
            DeclarationCase{"int a[T][struct { int b[2]; }];",
                            {"typeInt(0)", "typeDuplicate()", "typeName(0, T)", "typeInt(0)",
                             "typeDuplicate()", "exprNar(2)", "typeArrayOfSize(0)",
                             "structField(b)", "typePop()", "typeStruct(0, 1)",
                             "typeArrayOfType(2)", "typeArrayOfType(1)", "declVar(a, false)",
                             "typePop()"}},
            DeclarationCase{"int r = {1, x: 2};",
                            {"typeInt(0)", "typeDuplicate()", "exprNar(1)", "declFieldInit()",
                             "exprNar(2)", "declFieldInit(x)", "declInitialieserList(2)",
                             "declVar(r, true)", "typePop()"}},
            DeclarationCase{"int m = {{1, 2}, {3}};",
                            {"typeInt(0)", "typeDuplicate()", "exprNar(1)", "declFieldInit()",
                             "exprNar(2)", "declFieldInit()", "declInitialieserList(2)",
                             "declFieldInit()", "exprNar(3)", "declFieldInit()",
                             "declInitialieserList(1)", "declFieldInit()",
                             "declInitialieserList(2)", "declVar(m, true)", "typePop()"}},
            DeclarationCase{"typedef struct { int a, b; bool c; } S;",
                            {"typeInt(0)", "typeDuplicate()", "structField(a)", "typeDuplicate()",
                             "structField(b)", "typePop()", "typeBool(0)", "typeDuplicate()",
                             "structField(c)", "typePop()", "typeStruct(0, 3)", "typeDuplicate()",
                             "declTypeDef(S)", "typePop()"}},
            DeclarationCase{"void f() { }", {"typeVoid()", "declFuncBegin(f)", "declFuncEnd()"}},
            DeclarationCase{"int f(int &a[3], bool b) { return a[0]; }",
                            {"typeInt(0)", "typeInt(0)", "exprNar(3)", "typeArrayOfSize(0)",
                             "declParameter(a, true)", "typeBool(0)", "declParameter(b, false)",
                             "declFuncBegin(f)", "exprId(a)", "exprNar(0)", "exprArray()",
                             "returnStatement(true)", "declFuncEnd()"}},
            DeclarationCase{"urgent broadcast chan c;",
                            {"typeChannel(6)", "typeDuplicate()", "declVar(c, false)", "typePop()"}},
            DeclarationCase{"const int N = 1; meta int m; int[0,N] r; scalar[3] s; clock x;",
                            {"typeInt(1)", "typeDuplicate()", "exprNar(1)", "declVar(N, true)",
                             "typePop()", "typeInt(8)", "typeDuplicate()", "declVar(m, false)",
                             "typePop()", "exprNar(0)", "exprId(N)", "typeBoundedInt(0)",
                             "typeDuplicate()", "declVar(r, false)", "typePop()", "exprNar(3)",
                             "typeScalar(0)", "typeDuplicate()", "declVar(s, false)", "typePop()",
                             "typeClock()", "typeDuplicate()", "declVar(x, false)", "typePop()"}},
            DeclarationCase{"int A; int y = A + 1;",
                            {"typeInt(0)", "typeDuplicate()", "declVar(A, false)", "typePop()",
                             "typeInt(0)", "typeDuplicate()", "exprId(A)", "exprNar(1)",
                             "exprBinary(PLUS)", "declVar(y, true)", "typePop()"}},
            DeclarationCase{"int T;",
                            {"typeInt(0)", "typeDuplicate()", "declVar(T, false)", "typePop()"}},
            DeclarationCase{"T x;",
                            {"typeName(0, T)", "typeDuplicate()", "declVar(x, false)", "typePop()"}},
            DeclarationCase{"before_update { x = 1 } after_update { y }",
                            {"exprId(x)", "exprNar(1)", "exprAssignment(ASSIGN)", "beforeUpdate()",
                             "exprId(y)", "afterUpdate()"}}),
        korven_test::namedBy(&DeclarationCase::text));

    // Here the set of type names starts empty. The parser has to call declTypeDef(T) before it
    // reads the T in U's brackets; otherwise that T would be an ordinary identifier, reported as
    // an expression with typeArrayOfSize instead of typeArrayOfType.
    TEST(DeclarationGrammar, typeNameIsDeclaredBeforeTheNextNameIsRead)
    {
        // The builder learns the name at declTypeDef; "U"'s index then
        // arrives as a type name.
        class TypedefBuilder : public RecordingBuilder
        {
        public:
            void declTypeDef(const char* name) override
            {
                // The base call does the recording. Without it the override would hide the
                // declaration from the list compared below.
                RecordingBuilder::declTypeDef(name);
                typeNames.insert(name);
            }
        } builder;
        ASSERT_EQ(parseTextPart("typedef int T, U[T];", &builder, true, 1, ""), 0);
        EXPECT_EQ(builder.calls,
                  (Calls{"typeInt(0)", "typeDuplicate()", "declTypeDef(T)", "typeDuplicate()",
                         "typeName(0, T)", "typeArrayOfType(1)", "declTypeDef(U)", "typePop()"}));
    }

    struct StatementCase
    {
        // Placed between 'void f() { ' and ' }', so it must make sense inside a function body.
        const char* body;
        // Calls for the body alone, without those that open and close the function.
        Calls calls;
    };

    class StatementCallTest : public ::testing::TestWithParam<StatementCase>
    {
    };

    TEST_P(StatementCallTest, reportsTheCallsInOrder)
    {
        const StatementCase& c = GetParam();
        RecordingBuilder builder;
        // Keeps the text alive during the parse, which gets only a pointer into it.
        std::string text = std::string("void f() { ") + c.body + " }";
        EXPECT_EQ(parseTextPart(text.c_str(), &builder, true, 1, ""), 0);
        // Cuts typeVoid() and declFuncBegin(f) from the front and declFuncEnd() from the back. The
        // offsets fit a void function without parameters; a parameter in the wrapper would add
        // calls in front and shift them.
        Calls calls(builder.calls.begin() + 2, builder.calls.end() - 1);
        EXPECT_EQ(calls, c.calls);
    }

    // Loops differ in when they open: the for row reports all three header expressions before
    // forBegin, whileBegin comes before its condition, and the condition of a do loop follows its
    // body. In the nested if the else joins the inner one, so ifEnd(true) closes the inner and
    // ifEnd(false) the outer. The break row expects no call of its own but an identifier
    // expression, exprId(break).
    INSTANTIATE_TEST_SUITE_P(
        Statements, StatementCallTest,
        ::testing::Values(
            StatementCase{"if (a) if (b) x; else y;",
                          {"ifBegin()", "exprId(a)", "ifBegin()", "exprId(b)", "exprId(x)",
                           "exprStatement()", "ifElse()", "exprId(y)", "exprStatement()",
                           "ifEnd(true)", "ifEnd(false)"}},
            StatementCase{"for (i = 0; i < 5; i++) s = s + i;",
                          {"exprId(i)", "exprNar(0)", "exprAssignment(ASSIGN)", "exprId(i)",
                           "exprNar(5)", "exprBinary(LT)", "exprId(i)", "exprPostIncrement()",
                           "forBegin()", "exprId(s)", "exprId(s)", "exprId(i)", "exprBinary(PLUS)",
                           "exprAssignment(ASSIGN)", "exprStatement()", "forEnd()"}},
            StatementCase{"for (i : int[0,3]) x++;",
                          {"exprNar(0)", "exprNar(3)", "typeBoundedInt(0)", "iterationBegin(i)",
                           "exprId(x)", "exprPostIncrement()", "exprStatement()",
                           "iterationEnd(i)"}},
            StatementCase{"while (x) ;",
                          {"whileBegin()", "exprId(x)", "emptyStatement()", "whileEnd()"}},
            StatementCase{"do x++; while (x < 3);",
                          {"doWhileBegin()", "exprId(x)", "exprPostIncrement()", "exprStatement()",
                           "exprId(x)", "exprNar(3)", "exprBinary(LT)", "doWhileEnd()"}},
            StatementCase{"{ int y; y = 1; }",
                          {"blockBegin()", "typeInt(0)", "typeDuplicate()", "declVar(y, false)",
                           "typePop()", "exprId(y)", "exprNar(1)", "exprAssignment(ASSIGN)",
                           "exprStatement()", "blockEnd()"}},
            StatementCase{"x = 1, y = 2;",
                          {"exprId(x)", "exprNar(1)", "exprAssignment(ASSIGN)", "exprId(y)",
                           "exprNar(2)", "exprAssignment(ASSIGN)", "exprComma()", "exprStatement()"}},
            StatementCase{"return;", {"returnStatement(false)"}},
            StatementCase{"assert x;", {"exprId(x)", "assertStatement()"}},
            StatementCase{"break;", {"exprId(break)", "exprStatement()"}}),
        korven_test::namedBy(&StatementCase::body));

    struct RecoveryCase
    {
        const char* text;
        std::vector<std::string> errors;
        // Includes calls made before the error was met, since they are not taken back: 'typedef
        // int ;' leaves a typeInt(0) with no matching typePop().
        Calls calls;
    };

    class RecoveryTest : public ::testing::TestWithParam<RecoveryCase>
    {
    };

    TEST_P(RecoveryTest, recoversAsTheErrorProductionsSay)
    {
        const RecoveryCase& c = GetParam();
        RecordingBuilder builder;
        // Needed by the row 'void f(int T)', where T causes the error only because it is a type
        // name.
        builder.typeNames.insert("T");
        // Even a text whose remainder is lost returns 0, so the two lists below carry the real
        // check.
        EXPECT_EQ(parseTextPart(c.text, &builder, true, 1, ""), 0);
        EXPECT_EQ(builder.errors, c.errors);
        EXPECT_EQ(builder.calls, c.calls);
    }

    // How much is lost depends on where the error sits. After 'int x y;' parsing resumes at the
    // next declaration, and a missing typePop() shows that the broken one did not finish. 'const
    // clock x;' gives no calls, while 'void f { }' takes the following 'int y;' with it. In 'int
    // a[x +][2]' only the bad dimension goes: x has been reported, but the single
    // typeArrayOfSize(0) belongs to the 2. 'void f(int T)' loses its parameter, yet the function
    // still opens and closes.
    INSTANTIATE_TEST_SUITE_P(
        Declarations, RecoveryTest,
        ::testing::Values(
            RecoveryCase{"int x y; int z;",
                         {"$syntax_error: $unexpected identifier, $expecting ';' $or ','"},
                         {"typeInt(0)", "typeDuplicate()", "declVar(x, false)", "typeInt(0)",
                          "typeDuplicate()", "declVar(z, false)", "typePop()"}},
            RecoveryCase{"const clock x; int y;",
                         {"$syntax_error: $unexpected 'clock'"},
                         {"typeInt(0)", "typeDuplicate()", "declVar(y, false)", "typePop()"}},
            RecoveryCase{"broadcast urgent chan c; int y;",
                         {"$syntax_error: $unexpected 'urgent'"},
                         {"typeInt(0)", "typeDuplicate()", "declVar(y, false)", "typePop()"}},
            RecoveryCase{"void f { } int y;",
                         {"$syntax_error: $unexpected '{', $expecting ';' $or ','"},
                         {"typeVoid()", "typeDuplicate()", "declVar(f, false)"}},
            RecoveryCase{"void f() { x = 1; int y; }",
                         {"$syntax_error: $unexpected 'int'"},
                         {"typeVoid()", "declFuncBegin(f)", "exprId(x)", "exprNar(1)",
                          "exprAssignment(ASSIGN)", "exprStatement()", "declFuncEnd()"}},
            RecoveryCase{"void f() { for (;;) x; }",
                         {"$syntax_error: $unexpected ';'"},
                         {"typeVoid()", "declFuncBegin(f)", "exprId(x)", "exprStatement()",
                          "declFuncEnd()"}},
            RecoveryCase{"void f(int T) { } int y;",
                         {"$syntax_error: $unexpected type name"},
                         {"typeVoid()", "typeInt(0)", "declFuncBegin(f)", "declFuncEnd()",
                          "typeInt(0)", "typeDuplicate()", "declVar(y, false)", "typePop()"}},
            RecoveryCase{"int a[x +][2];",
                         {"$syntax_error: $unexpected ']'"},
                         {"typeInt(0)", "typeDuplicate()", "exprId(x)", "exprNar(2)",
                          "typeArrayOfSize(0)", "declVar(a, false)", "typePop()"}},
            RecoveryCase{"typedef int ; int y;",
                         {"$syntax_error: $unexpected ';'"},
                         {"typeInt(0)", "typeInt(0)", "typeDuplicate()", "declVar(y, false)",
                          "typePop()"}}),
        korven_test::namedBy(&RecoveryCase::text));
}
