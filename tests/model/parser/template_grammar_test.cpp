/*
 * Feeds pieces of model text to the parser with a RecordingBuilder, which logs builder calls as
 * strings, and compares that log with the expected sequence. The order of entries matters:
 * operands are reported before the operation that uses them, and a type before the name declared
 * with it. The boolean passed to the parser selects the newer or the older syntax, and the part
 * argument selects the piece of grammar the text is matched against. Where expressions would only
 * clutter the comparison, the log first goes through structural.
 */
#include "model/parser/parser.h"
#include "recording_builder.h"
#include "tests/case_name.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
    using Calls = std::vector<std::string>;

    // The calls that are not about expressions.
    Calls structural(const Calls& calls)
    {
        Calls kept;
        // rfind with position 0 can match only at the very start, so this is a prefix test:
        // exprId(x) is dropped, while procGuard() stays.
        std::copy_if(calls.begin(), calls.end(), std::back_inserter(kept), [](const auto& call) {
            return call.rfind("expr", 0) != 0;
        });
        return kept;
    }

    // The parameter is reported before procBegin. For a variable, typeDuplicate precedes the
    // declared name and a single typePop follows the last one, so one written type can serve a
    // whole list of names. The second edge names no source and takes over s0 from the edge before
    // it, hence procEdgeBegin(s0, s0, true, ).
    TEST(TemplateGrammar, processDeclarationCallSequence)
    {
        RecordingBuilder builder;
        const char* text =
            "process P(int a) { clock x; state s0 {x <= 5}, s1; commit s1; urgent s0; init s0; "
            "trans s0 -> s1 { select i : int[0,3]; guard x > 2; sync c!; assign x = 0; }, "
            "-> s0 { }; }";
        ASSERT_EQ(parseTextPart(text, &builder, true, 1, ""), 0);
        EXPECT_EQ(builder.errors, std::vector<std::string>{});
        EXPECT_EQ(structural(builder.calls),
                  (Calls{"typeInt(0)", "declParameter(a, false)", "procBegin(P, true, , )",
                         "typeClock()", "typeDuplicate()", "declVar(x, false)", "typePop()",
                         "procState(s0, true, false)", "procState(s1, false, false)",
                         "procStateCommit(s1)", "procStateUrgent(s0)", "procStateInit(s0)",
                         "procEdgeBegin(s0, s1, true, )", "typeBoundedInt(0)", "procSelect(i)",
                         "procGuard()", "procSync(1)", "procUpdate()", "procEdgeEnd(s0, s1)",
                         "procEdgeBegin(s0, s0, true, )", "procEdgeEnd(s0, s0)", "procEnd()"}));
    }

    // The expected calls are those left after structural, so an expression shows only through the
    // call that uses it: x <= 5 appears as the first flag in procState(s0, true, false).
    struct TemplateCase
    {
        const char* text;
        bool newSyntax;
        Calls calls;
    };

    class TemplateCallTest : public ::testing::TestWithParam<TemplateCase>
    {
    };

    TEST_P(TemplateCallTest, reportsTheStructuralCalls)
    {
        const TemplateCase& c = GetParam();
        RecordingBuilder builder;
        EXPECT_EQ(parseTextPart(c.text, &builder, c.newSyntax, 1, ""), 0);
        EXPECT_EQ(builder.errors, std::vector<std::string>{});
        EXPECT_EQ(structural(builder.calls), c.calls);
    }

    // In procState the first flag tells of an invariant in braces, the second of brackets after
    // the name. In procEdgeBegin true stands for -> and false for -u->. A sync gives 1 for c!, 0
    // for c? and 2 for a bare c. The edge -> e after c -> d [2] starts in a, not c: the edge with
    // brackets leaves the remembered source unchanged. Channel priorities pass the separator as a
    // character code, 44 for the comma and 60 for <. In the older syntax a and b share one type,
    // but c and d each get their own typeInt(1).
    INSTANTIATE_TEST_SUITE_P(
        Templates, TemplateCallTest,
        ::testing::Values(
            TemplateCase{"process P() { }", true, {"procBegin(P, true, , )", "procEnd()"}},
            TemplateCase{"process P() { state s0 {x <= 5}, s1 [2 : 3]; init s0; }", true,
                         {"procBegin(P, true, , )", "procState(s0, true, false)",
                          "procState(s1, false, true)", "procStateInit(s0)", "procEnd()"}},
            TemplateCase{"process P() { state a, b, c, d, e; init a; "
                         "trans a -> b {}, c -> d [2], -> e {}; }",
                         true,
                         {"procBegin(P, true, , )", "procState(a, false, false)",
                          "procState(b, false, false)", "procState(c, false, false)",
                          "procState(d, false, false)", "procState(e, false, false)",
                          "procStateInit(a)", "procEdgeBegin(a, b, true, )", "procEdgeEnd(a, b)",
                          "procEdgeBegin(c, d, true, )", "procProb()", "procEdgeEnd(c, d)",
                          "procEdgeBegin(a, e, true, )", "procEdgeEnd(a, e)", "procEnd()"}},
            TemplateCase{"process P() { state a, b; branch q; init a; "
                         "trans a -u-> b { sync c; }, -u-> q { sync c?; }; }",
                         true,
                         {"procBegin(P, true, , )", "procState(a, false, false)",
                          "procState(b, false, false)", "procBranchpoint(q)", "procStateInit(a)",
                          "procEdgeBegin(a, b, false, )", "procSync(2)", "procEdgeEnd(a, b)",
                          "procEdgeBegin(a, q, false, )", "procSync(0)", "procEdgeEnd(a, q)",
                          "procEnd()"}},
            TemplateCase{"P1 = T(1, x); Q(int i) = T(i);", true,
                         {"instantiationBegin(P1, 0, T)", "instantiationEnd(P1, 0, T, 2)",
                          "typeInt(0)", "declParameter(i, false)", "instantiationBegin(Q, 1, T)",
                          "instantiationEnd(Q, 1, T, 1)"}},
            TemplateCase{"chan priority a, b < default < c;", true,
                         {"beginChanPriority()", "addChanPriority(44)", "defaultChanPriority()",
                          "addChanPriority(60)", "addChanPriority(60)"}},
            TemplateCase{"chan priority default < a;", true,
                         {"defaultChanPriority()", "beginChanPriority()", "addChanPriority(60)"}},
            TemplateCase{"const N 5, M[2] {1, 2};", false,
                         {"typeInt(1)", "typeDuplicate()", "declVar(N, true)", "typeDuplicate()",
                          "typeArrayOfSize(0)", "declFieldInit()", "declFieldInit()",
                          "declInitialieserList(2)", "declVar(M, true)", "typePop()"}},
            TemplateCase{"process P(int a, b; const c, d) { state s0 {x < 5, y < 3}, s1; init s0; "
                         "trans s0 -> s1 { guard x > 1, y > 2; }, -> s0 {}; }",
                         false,
                         {"typeInt(0)", "typeDuplicate()", "declParameter(a, true)",
                          "typeDuplicate()", "declParameter(b, true)", "typePop()", "typeInt(1)",
                          "declParameter(c, false)", "typeInt(1)", "declParameter(d, false)",
                          "procBegin(P, true, , )", "procState(s0, true, false)",
                          "procState(s1, false, false)", "procStateInit(s0)",
                          "procEdgeBegin(s0, s1, true, )", "procGuard()", "procEdgeEnd(s0, s1)",
                          "procEdgeBegin(s0, s0, true, )", "procEdgeEnd(s0, s0)", "procEnd()"}},
            TemplateCase{"process P { state s; init s; } int forall, sum, struct;", false,
                         {"procBegin(P, true, , )", "procState(s, false, false)",
                          "procStateInit(s)", "procEnd()", "typeInt(0)", "typeDuplicate()",
                          "declVar(forall, false)", "typeDuplicate()", "declVar(sum, false)",
                          "typeDuplicate()", "declVar(struct, false)", "typePop()"}}),
        korven_test::namedBy(&TemplateCase::text));

    // Commas fold to the left: x < 5 and y < 3 join first, then the result joins z < 1, so the
    // second AND comes after z has been compared. The log stays unfiltered because the expression
    // calls are the subject here.
    TEST(TemplateGrammar, olderInvariantsAndGuardsJoinWithAnd)
    {
        RecordingBuilder builder;
        ASSERT_EQ(parseTextPart("x < 5, y < 3, z < 1", &builder, false, ZEPH::S_INVARIANT, ""), 0);
        EXPECT_EQ(builder.calls,
                  (Calls{"exprId(x)", "exprNar(5)", "exprBinary(LT)", "exprId(y)", "exprNar(3)",
                         "exprBinary(LT)", "exprBinary(AND)", "exprId(z)", "exprNar(1)",
                         "exprBinary(LT)", "exprBinary(AND)"}));
    }

    // The older syntax writes const N 5, so the equals sign is an error. The parser recovers and
    // still returns 0; the recorded error alone shows that something went wrong.
    TEST(TemplateGrammar, olderConstantNeedsNoEqualsSign)
    {
        RecordingBuilder builder;
        EXPECT_EQ(parseTextPart("const N = 5;", &builder, false, 1, ""), 0);
        // Stops the test unless there is exactly one error, as the next line indexes the list.
        ASSERT_EQ(builder.errors.size(), 1u);
        EXPECT_EQ(builder.errors[0].rfind("$syntax_error: $unexpected '='", 0), 0u);
    }

    // The < between P2 and P3 becomes incProcPriority. declIO(P, 1, 3) carries the number of
    // parameters and of entries: a!, b[i]? and c. declProgress is true for x : y, where two
    // expressions were reported, and false for z alone. A gantt entry without for reports
    // ganttStart after its expressions, just before ganttEntryEnd; an entry with for reports it
    // first, ahead of the range of j.
    TEST(TemplateGrammar, systemSections)
    {
        RecordingBuilder builder;
        const char* text = "system P1, P2 < P3; IO P(int i) { a!, b[i]?, c } "
                           "progress { x : y; z; } "
                           "gantt { G(i : int[0,2]) : a -> 1, for (j : int[0,1]) b == j -> 2; }";
        ASSERT_EQ(parseTextPart(text, &builder, true, ZEPH::S_SYSTEM, ""), 0);
        EXPECT_EQ(builder.errors, std::vector<std::string>{});
        EXPECT_EQ(builder.calls,
                  (Calls{"process(P1)", "process(P2)", "incProcPriority()", "process(P3)",
                         "typeInt(0)", "declParameter(i, false)", "exprId(a)", "exprSync(1)",
                         "exprId(b)", "exprId(i)", "exprArray()", "exprSync(0)", "exprId(c)",
                         "exprSync(2)", "declIO(P, 1, 3)", "exprId(x)", "exprId(y)",
                         "declProgress(true)", "exprId(z)", "declProgress(false)",
                         "ganttDeclStart(G)", "exprNar(0)", "exprNar(2)", "typeBoundedInt(0)",
                         "ganttDeclSelect(i)", "exprId(a)", "exprNar(1)", "ganttStart()",
                         "ganttEntryEnd()", "ganttStart()", "exprNar(0)", "exprNar(1)",
                         "typeBoundedInt(0)", "ganttEntrySelect(j)", "exprId(b)", "exprId(j)",
                         "exprBinary(EQ)", "exprNar(2)", "ganttEntryEnd()", "ganttDeclEnd()"}));
    }

    // A model without a system line fails at the end of the text. Text after the system line fails
    // as well, yet endOfModel has been recorded by then, so a builder can have seen the end of the
    // model even though the parser returns -1.
    TEST(TemplateGrammar, wholeModelEndsWithEndOfModel)
    {
        RecordingBuilder builder;
        ASSERT_EQ(parseModelText("int x; system P;", &builder, true), 0);
        EXPECT_EQ(builder.calls.back(), "endOfModel()");

        RecordingBuilder failing;
        EXPECT_EQ(parseModelText("int x;", &failing, true), -1);
        EXPECT_EQ(failing.errors, std::vector<std::string>{"$syntax_error: $unexpected end of text"});

        RecordingBuilder trailing;
        EXPECT_EQ(parseModelText("system P; int x;", &trailing, true), -1);
        EXPECT_EQ(trailing.calls.back(), "endOfModel()");

        RecordingBuilder older;
        EXPECT_EQ(parseModelText("const N 1; process P { state s; init s; } Q = P(); system Q;",
                                 &older, false),
                  0);
        EXPECT_EQ(older.errors, std::vector<std::string>{});
        EXPECT_EQ(older.calls.back(), "endOfModel()");
    }

    // The error sits inside P, and the parse goes on behind it and returns 0. No procEnd is
    // recorded, yet process(P) and endOfModel still arrive, so a builder must cope with a
    // process(P) whose procEnd never came.
    TEST(TemplateGrammar, errorInATemplateOfAWholeModel)
    {
        RecordingBuilder builder;
        ASSERT_EQ(parseModelText("process P() { int x y; state s; init s; } int z; system P;",
                                 &builder, true),
                  0);
        EXPECT_EQ(builder.errors.size(), 1u);
        Calls calls = structural(builder.calls);
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "procEnd()"), 0);
        EXPECT_EQ(calls.back(), "endOfModel()");
        EXPECT_EQ(calls[calls.size() - 2], "process(P)");
    }
}
