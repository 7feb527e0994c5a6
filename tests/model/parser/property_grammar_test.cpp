/*
 * Reads texts of queries with parsePropertyText and checks what reaches a RecordingBuilder. A
 * query ends at a line break outside brackets and is closed by a property() call, so counting
 * those calls tells how many queries were completed. Accepted texts are compared call by call; for
 * faulty ones the tests check the result, the number of errors and the number of completed
 * queries.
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

    // A text of zero or more queries and the calls of all of them in one list. Blank lines add
    // nothing: "\n\n" expects no calls.
    struct QueryCase
    {
        const char* text;
        Calls calls;
    };

    class QueryCallTest : public ::testing::TestWithParam<QueryCase>
    {
    };

    // Errors are compared as well as the result, since an error recovered inside brackets also
    // gives 0.
    TEST_P(QueryCallTest, reportsOneQueryPerLine)
    {
        const QueryCase& c = GetParam();
        RecordingBuilder builder;
        EXPECT_EQ(parsePropertyText(c.text, &builder), 0);
        EXPECT_EQ(builder.errors, std::vector<std::string>{});
        EXPECT_EQ(builder.calls, c.calls);
    }

    // In the Pr, E and simulate cases one argument tells the kind of bound: 0 for "#", 1 for a
    // bare "<=" and 2 for a named clock, whose exprId comes before the limit. It is the first
    // argument of the exprProba calls, repeated for the second path in exprProbaCompare, and the
    // second argument of exprSimulate. In exprSimulate the number of listed expressions, whether a
    // condition follows, and the number between the colons come next, with 0 if that number is
    // absent. "simulate 10 [<=100] {x} : 3 : p" thus gives (10, 1, 1, true, 3).
    INSTANTIATE_TEST_SUITE_P(
        Queries, QueryCallTest,
        ::testing::Values(
            QueryCase{"", {}},
            QueryCase{"\n\n", {}},
            QueryCase{"E<> p\n\nA[] q",
                      {"exprId(p)", "exprUnary(EF)", "property()", "exprId(q)", "exprUnary(AG)",
                       "property()"}},
            QueryCase{"p --> x = 1",
                      {"exprId(p)", "exprId(x)", "exprNar(1)", "exprAssignment(ASSIGN)",
                       "exprBinary(LEADS_TO)", "property()"}},
            QueryCase{"(A[x]) --> y",
                      {"exprId(A)", "exprId(x)", "exprArray()", "exprId(y)", "exprBinary(LEADS_TO)",
                       "property()"}},
            QueryCase{"E<> A[x]", {"exprId(A)", "exprId(x)", "exprArray()", "exprUnary(EF)",
                                   "property()"}},
            QueryCase{"A[p U q]", {"exprId(p)", "exprId(q)", "exprBinary(A_UNTIL)", "property()"}},
            QueryCase{"A[] (p && A<> q)",
                      {"exprId(p)", "exprId(q)", "exprUnary(AF)", "exprBinary(AND)",
                       "exprUnary(AG)", "property()"}},
            QueryCase{"A[] ((p || r) and A<> q)",
                      {"exprId(p)", "exprId(r)", "exprBinary(OR)", "exprId(q)", "exprUnary(AF)",
                       "exprBinary(AND)", "exprUnary(AG)", "property()"}},
            QueryCase{"A[] (p && q)",
                      {"exprId(p)", "exprId(q)", "exprBinary(AND)", "exprUnary(AG)",
                       "property()"}},
            QueryCase{"sup: x, y",
                      {"exprTrue()", "exprId(x)", "exprId(y)", "exprNary(LIST, 2)",
                       "exprBinary(SUP_VAR)", "property()"}},
            QueryCase{"inf{c}: x",
                      {"exprId(c)", "exprId(x)", "exprNary(LIST, 1)", "exprBinary(INF_VAR)",
                       "property()"}},
            QueryCase{"Pr[# <= 5](<> p)",
                      {"exprNar(5)", "exprId(p)", "exprProbaQuantitative(0, PATH_DIAMOND, false)",
                       "property()"}},
            QueryCase{"Pr[<= 5]([] p)",
                      {"exprNar(5)", "exprId(p)", "exprProbaQuantitative(1, PATH_BOX, false)",
                       "property()"}},
            QueryCase{"Pr[c <= 5](p U q)",
                      {"exprId(c)", "exprNar(5)", "exprId(p)", "exprId(q)",
                       "exprProbaQuantitative(2, PATH_DIAMOND, true)", "property()"}},
            QueryCase{"Pr[<=10](<> p) >= 0.5",
                      {"exprNar(10)", "exprId(p)", "exprProbaQualitative(1, PATH_DIAMOND, GE, 0.5)",
                       "property()"}},
            QueryCase{"Pr[<=10](<> p) >= Pr[<=10]([] q)",
                      {"exprNar(10)", "exprId(p)", "exprNar(10)", "exprId(q)",
                       "exprProbaCompare(1, PATH_DIAMOND, 1, PATH_BOX)", "property()"}},
            QueryCase{"E[<=10; 100](max: x)",
                      {"exprNar(10)", "exprNar(100)", "exprId(x)", "exprProbaExpected(1, max)",
                       "property()"}},
            QueryCase{"simulate 10 [<=100] {x} : 3 : p",
                      {"exprNar(100)", "exprId(x)", "exprId(p)", "exprSimulate(10, 1, 1, true, 3)",
                       "property()"}},
            QueryCase{"sat: Chart",
                      {"scenario(Chart)", "exprScenario(Chart)", "property()"}},
            QueryCase{"MITL (p U[2;5] (X q))",
                      {"exprId(p)", "exprMitlAtom()", "exprId(q)", "exprMitlAtom()",
                       "exprMitlNext()", "exprMitlUntil(2, 5)", "exprMitlUntil()", "property()"}},
            QueryCase{"MITL p && q",
                      {"exprId(p)", "exprId(q)", "exprBinary(AND)", "exprMitlAtom()",
                       "exprMitlUntil()", "property()"}},
            QueryCase{"E[] p", {"exprId(p)", "exprUnary(EG)", "property()"}},
            QueryCase{"A[p W q]", {"exprId(p)", "exprId(q)", "exprBinary(A_WEAK_UNTIL)", "property()"}},
            QueryCase{"A[] (p and A<> q)",
                      {"exprId(p)", "exprId(q)", "exprUnary(AF)", "exprBinary(AND)", "exprUnary(AG)",
                       "property()"}},
            QueryCase{"sup{c}: x",
                      {"exprId(c)", "exprId(x)", "exprNary(LIST, 1)", "exprBinary(SUP_VAR)",
                       "property()"}},
            QueryCase{"inf: x, y",
                      {"exprTrue()", "exprId(x)", "exprId(y)", "exprNary(LIST, 2)",
                       "exprBinary(INF_VAR)", "property()"}},
            QueryCase{"Pr[#<=3](<> p) <= 0.25",
                      {"exprNar(3)", "exprId(p)", "exprProbaQualitative(0, PATH_DIAMOND, LE, 0.25)",
                       "property()"}},
            QueryCase{"Pr[c<=3]([] p) >= Pr[#<=4](<> q)",
                      {"exprId(c)", "exprNar(3)", "exprId(p)", "exprNar(4)", "exprId(q)",
                       "exprProbaCompare(2, PATH_BOX, 0, PATH_DIAMOND)", "property()"}},
            QueryCase{"E[#<=10; 5](min: x + 1)",
                      {"exprNar(10)", "exprNar(5)", "exprId(x)", "exprNar(1)", "exprBinary(PLUS)",
                       "exprProbaExpected(0, min)", "property()"}},
            QueryCase{"simulate 3 [c<=5] {x, y}",
                      {"exprId(c)", "exprNar(5)", "exprId(x)", "exprId(y)",
                       "exprSimulate(3, 2, 2, false, 0)", "property()"}},
            QueryCase{"simulate 3 [#<=5] {x} : p",
                      {"exprNar(5)", "exprId(x)", "exprId(p)", "exprSimulate(3, 0, 1, true, 0)",
                       "property()"}},
            QueryCase{"MITL (p R[0;3] q)",
                      {"exprId(p)", "exprMitlAtom()", "exprId(q)", "exprMitlAtom()",
                       "exprMitlRelease(0, 3)", "exprMitlUntil()", "property()"}},
            QueryCase{"MITL ((p /\\ q) \\/ r)",
                      {"exprId(p)", "exprMitlAtom()", "exprId(q)", "exprMitlAtom()", "exprMitlConj()",
                       "exprId(r)", "exprMitlAtom()", "exprMitlDisj()", "exprMitlUntil()", "property()"}},
            // The words of the controller, refinement, consistency,
            // specification, implementation and simulation queries are names
            // in a query as in a model: the scanner never makes keywords of
            // them.
            QueryCase{"E<> control && control_t && simulation && refinement",
                      {"exprId(control)", "exprId(control_t)", "exprBinary(AND)", "exprId(simulation)",
                       "exprBinary(AND)", "exprId(refinement)", "exprBinary(AND)", "exprUnary(EF)",
                       "property()"}},
            QueryCase{"A[] consistency || specification || implementation",
                      {"exprId(consistency)", "exprId(specification)", "exprBinary(OR)",
                       "exprId(implementation)", "exprBinary(OR)", "exprUnary(AG)", "property()"}},
            QueryCase{"A[]* p\nE<>* q\nPmax r",
                      {"exprId(p)", "exprUnary(AG_STAR)", "property()", "exprId(q)", "exprUnary(EF_STAR)",
                       "property()", "exprId(r)", "exprUnary(PMAX)", "property()"}}),
        korven_test::namedBy(&QueryCase::text));

    // A text with exactly one syntax error. What varies is how many queries are completed despite
    // it and whether the parser recovers.
    struct BadQueryCase
    {
        const char* text;
        // Counts queries completed before the error as well as one completed by recovery. "E<>
        // p\nE<>\np" gives 1, because the line break ends the second query before it has an
        // operand.
        size_t properties;
        // An error inside brackets is recovered there and the query completed.
        int result = -1;
    };

    class BadQueryTest : public ::testing::TestWithParam<BadQueryCase>
    {
    };

    // The single error matters: a mistake must not set off further messages for the rest of the
    // text.
    TEST_P(BadQueryTest, reportsOneSyntaxError)
    {
        const BadQueryCase& c = GetParam();
        RecordingBuilder builder;
        EXPECT_EQ(parsePropertyText(c.text, &builder), c.result);
        EXPECT_EQ(builder.errors.size(), 1u);
        // Only property() is counted, because calls for the operands before the error are recorded
        // too. std::count returns a signed number, hence the cast of the unsigned expectation.
        EXPECT_EQ(std::count(builder.calls.begin(), builder.calls.end(), "property()"),
                  static_cast<long>(c.properties));
    }

    // Many of these differ little from accepted queries above. "A[x] --> y" fails, since "A[" at
    // the start opens an until query, while "(A[x]) --> y" reads A as an array. "A[] (p || r &&
    // A<> q)" fails, while the form with (p || r) in its own brackets passes. "Pr[<=10](<> p) >=
    // 1" fails where 0.5 is accepted. In "E<> control: A[] p" the name control completes a query,
    // so one is counted before the colon fails.
    INSTANTIATE_TEST_SUITE_P(
        Queries, BadQueryTest,
        ::testing::Values(BadQueryCase{"x > 1", 0}, BadQueryCase{"A<> p --> q", 1},
                          BadQueryCase{"A[x] --> y", 0}, BadQueryCase{"sup:", 0},
                          BadQueryCase{"E<> p\nA[] (p || r && A<> q)", 2, 0},
                          BadQueryCase{"Pr[<=10](<> p) >= 1", 0},
                          BadQueryCase{"MITL (p /\\ q /\\ r)", 1, 0}, BadQueryCase{"A[]+ p", 0},
                          BadQueryCase{"E<> p\nE<>\np", 1}, BadQueryCase{"deadlock", 0},
                          BadQueryCase{"simulation: P <= Q", 0},
                          // None of the query forms below the controller,
                          // refinement and timed I/O words can be reached.
                          BadQueryCase{"control: A<> p", 0}, BadQueryCase{"E<> control: A[] p", 1},
                          BadQueryCase{"{a, b} control: A<> p", 0},
                          BadQueryCase{"control_t*(5, 2): A<> p", 0},
                          BadQueryCase{"refinement: S <= T", 0}, BadQueryCase{"consistency: S", 0},
                          BadQueryCase{"specification: (S || T)", 0},
                          BadQueryCase{"implementation: S", 0}),
        korven_test::namedBy(&BadQueryCase::text));

    // Shows that line breaks within brackets do not end a query, even when the brackets hold an
    // error.
    TEST(PropertyGrammar, errorInsideBracketsSkipsLineBreaks)
    {
        RecordingBuilder builder;
        // The error is the ")" after "2 +", on the second line of the brackets. Recovery completes
        // the first query there, the next line break ends it, and "A[] q" is read normally, which
        // makes two queries, one error and a result of 0.
        EXPECT_EQ(parsePropertyText("E<> f(1 +\n 2 +) \nA[] q", &builder), 0);
        EXPECT_EQ(builder.errors.size(), 1u);
        EXPECT_EQ(std::count(builder.calls.begin(), builder.calls.end(), "property()"), 2);
    }
}
