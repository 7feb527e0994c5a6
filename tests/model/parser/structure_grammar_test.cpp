/*
 * Runs the parser over short texts and compares the return value, the error messages and the list
 * of builder calls with a table. A RecordingBuilder takes the calls, so no system is built and a
 * row may use names it never declares. All three tables share one test body. Since calls are
 * compared in order, a row shows both how far the parser got before an error and where it resumed.
 */
#include "model/parser/parser.h"
#include "recording_builder.h"
#include "tests/case_name.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// What the grammar reports, and where it resumes, for statements, templates
// and the sections after the system line that are written wrongly or in an
// order the language does not allow.
namespace
{
    using Calls = std::vector<std::string>;

    // One table row: the first three fields go into parseTextPart, the last three are what must
    // come out.
    struct StructureCase
    {
        const char* text;
        // Selects the part of the language the text is read as: "int a, bool b" is a complete text
        // for S_PARAMETERS, "L" for S_INSTANCELINE.
        int32_t part;
        // With false, a template may leave out its parameter list, as in "process P { state s;
        // init s; }"; "process Q()" is accepted too.
        bool newSyntax;
        // 0 does not mean free of errors: "while () x;" reports one and still gives 0, because the
        // parser resumed. In the -1 rows no call follows the error.
        int result;
        std::vector<std::string> errors;
        // The complete list, so a call too many, too few or out of order fails the row.
        Calls calls;
    };

    // Holds no state; it only ties the row type to the test so that several tables can use it.
    class StructureTest : public ::testing::TestWithParam<StructureCase>
    {
    };

    TEST_P(StructureTest, reportsAndResumesAsTheGrammarSays)
    {
        const StructureCase& c = GetParam();
        RecordingBuilder builder;
        // EXPECT rather than ASSERT lets a failing row show all three differences at once.
        EXPECT_EQ(parseTextPart(c.text, &builder, c.newSyntax, c.part, ""), c.result);
        EXPECT_EQ(builder.errors, c.errors);
        EXPECT_EQ(builder.calls, c.calls);
    }

    // An error can fall before or after the call that opens a construct. In "while () x;" it comes
    // first, so there is no whileBegin() and x is a plain statement. In "while (x + ) y;"
    // whileBegin() and exprId(x) are already out and no closing call follows. Likewise the second
    // typeInt(0) of "void f(int a, int)" gets no declParameter().
    INSTANTIATE_TEST_SUITE_P(
        Statements, StructureTest,
        ::testing::Values(
            // A loop begins only once its condition can start.
            StructureCase{"void f() { while () x; }", ZEPH::S_DECLARATION, true, 0,
                          {"$syntax_error: $unexpected ')'"},
                          {"typeVoid()", "declFuncBegin(f)", "exprId(x)", "exprStatement()",
                           "declFuncEnd()"}},
            StructureCase{"void f() { while (x + ) y; }", ZEPH::S_DECLARATION, true, 0,
                          {"$syntax_error: $unexpected ')'"},
                          {"typeVoid()", "declFuncBegin(f)", "whileBegin()", "exprId(x)",
                           "exprId(y)", "exprStatement()", "declFuncEnd()"}},
            // Declarations come before the statements of a block.
            StructureCase{"void f() { { x = 1; int y; } }", ZEPH::S_DECLARATION, true, 0,
                          {"$syntax_error: $unexpected 'int'"},
                          {"typeVoid()", "declFuncBegin(f)", "blockBegin()", "exprId(x)",
                           "exprNar(1)", "exprAssignment(ASSIGN)", "exprStatement()", "blockEnd()",
                           "declFuncEnd()"}},
            // A broken parameter list keeps what it declared; the function is
            // still read.
            StructureCase{"void f(int a, int) { } int y;", ZEPH::S_DECLARATION, true, 0,
                          {"$syntax_error: $unexpected ')'"},
                          {"typeVoid()", "typeInt(0)", "declParameter(a, false)", "typeInt(0)",
                           "declFuncBegin(f)", "declFuncEnd()", "typeInt(0)", "typeDuplicate()",
                           "declVar(y, false)", "typePop()"}},
            // A broken struct is an empty one without its prefix.
            StructureCase{"const struct { int a; clock } s; int y;", ZEPH::S_DECLARATION, true, 0,
                          {"$syntax_error: $unexpected '}'"},
                          {"typeInt(0)", "typeDuplicate()", "structField(a)", "typePop()",
                           "typeClock()", "typeStruct(0, 0)", "typeDuplicate()",
                           "declVar(s, false)", "typePop()", "typeInt(0)", "typeDuplicate()",
                           "declVar(y, false)", "typePop()"}},
            StructureCase{"", ZEPH::S_PARAMETERS, true, -1, {"$syntax_error: $unexpected end of text"}, {}},
            StructureCase{"int a, bool b", ZEPH::S_PARAMETERS, true, 0, {},
                          {"typeInt(0)", "declParameter(a, false)", "typeBool(0)",
                           "declParameter(b, false)"}}),
        korven_test::namedBy(&StructureCase::text));

    // A misplaced "branch" stops the parse: both rows return -1 and procEnd() never follows
    // procBegin(), though earlier calls such as procStateCommit(a) stand. An error in the header
    // is milder: "process (x)" reports '(' once, declares no parameter and still yields a template
    // with its procEnd().
    INSTANTIATE_TEST_SUITE_P(
        Templates, StructureTest,
        ::testing::Values(
            // Branchpoints come right after the locations.
            StructureCase{"process P() { state a; commit a; branch b; init a; }",
                          ZEPH::S_DECLARATION, true, -1,
                          {"$syntax_error: $unexpected 'branch', $expecting 'urgent' $or "
                           "'commit' $or 'init'"},
                          {"procBegin(P, true, , )", "procState(a, false, false)",
                           "procStateCommit(a)"}},
            StructureCase{"process P { state s; branch b; init s; }", ZEPH::S_DECLARATION, false,
                          -1,
                          {"$syntax_error: $unexpected 'branch', $expecting 'urgent' $or "
                           "'commit' $or 'init'"},
                          {"procBegin(P, true, , )", "procState(s, false, false)"}},
            StructureCase{"process P { state s; init s; } process Q() { state s; init s; }",
                          ZEPH::S_DECLARATION, false, 0, {},
                          {"procBegin(P, true, , )", "procState(s, false, false)",
                           "procStateInit(s)", "procEnd()", "procBegin(Q, true, , )",
                           "procState(s, false, false)", "procStateInit(s)", "procEnd()"}},
            // A template without a name still opens, as "_".
            StructureCase{"process (x) { state s; init s; }", ZEPH::S_DECLARATION, false, 0,
                          {"$syntax_error: $unexpected '('"},
                          {"procBegin(_, true, , )", "procState(s, false, false)",
                           "procStateInit(s)", "procEnd()"}}),
        korven_test::namedBy(&StructureCase::text));

    // Progress may precede gantt after the system line, but not follow it. The counts can be read
    // off the text: "IO Q(int i, int j) { d[i]? }" has two parameters and one entry, hence
    // declIO(Q, 2, 1). "L" is a single instanceName() call, while "L(1, 2)" becomes a begin and an
    // end call, the latter with the argument count 2.
    INSTANTIATE_TEST_SUITE_P(
        SystemSections, StructureTest,
        ::testing::Values(
            // A system part declares what it likes before its system line and
            // is no whole model: it does not end one.
            StructureCase{"int x; void f() { } process P() { } Q = P(); system Q;",
                          ZEPH::S_SYSTEM, true, 0, {},
                          {"typeInt(0)", "typeDuplicate()", "declVar(x, false)", "typePop()",
                           "typeVoid()", "declFuncBegin(f)", "declFuncEnd()",
                           "procBegin(P, true, , )", "procEnd()", "instantiationBegin(Q, 0, P)",
                           "instantiationEnd(Q, 0, P, 0)", "process(Q)"}},
            StructureCase{"system P; progress { x; } gantt { }", ZEPH::S_SYSTEM, true, 0, {},
                          {"process(P)", "exprId(x)", "declProgress(false)"}},
            StructureCase{"system P; gantt { } progress { x; }", ZEPH::S_SYSTEM, true, -1,
                          {"$syntax_error: $unexpected 'progress', $expecting end of text"},
                          {"process(P)"}},
            StructureCase{"progress { x; } system P;", ZEPH::S_SYSTEM, true, -1,
                          {"$syntax_error: $unexpected 'progress'"}, {}},
            StructureCase{"IO P { a! } system P;", ZEPH::S_SYSTEM, true, -1,
                          {"$syntax_error: $unexpected 'IO'"}, {}},
            StructureCase{"system P; IO P { a } IO Q(int i, int j) { d[i]? }", ZEPH::S_SYSTEM,
                          true, 0, {},
                          {"process(P)", "exprId(a)", "exprSync(2)", "declIO(P, 0, 1)",
                           "typeInt(0)", "declParameter(i, false)", "typeInt(0)",
                           "declParameter(j, false)", "exprId(d)", "exprId(i)", "exprArray()",
                           "exprSync(0)", "declIO(Q, 2, 1)"}},
            StructureCase{"L", ZEPH::S_INSTANCELINE, true, 0, {}, {"instanceName(L, false)"}},
            StructureCase{"L(1, 2)", ZEPH::S_INSTANCELINE, true, 0, {},
                          {"instanceNameBegin(L)", "exprNar(1)", "exprNar(2)",
                           "instancNameEnd(L, 2)"}}),
        korven_test::namedBy(&StructureCase::text));
}
