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

    struct QueryCase
    {
        const char* text;
        Calls calls;
    };

    class QueryCallTest : public ::testing::TestWithParam<QueryCase>
    {
    };

    // Kinds: EF 50, AG 53, AF 52, AND 10, LEADS_TO 54, A_UNTIL 55, LIST 94,
    // SUP_VAR 82, INF_VAR 83, PATH_BOX 69, PATH_DIAMOND 70, GE 20, LE 17.
    TEST_P(QueryCallTest, reportsOneQueryPerLine)
    {
        const QueryCase& c = GetParam();
        RecordingBuilder builder;
        EXPECT_EQ(parsePropertyText(c.text, &builder), 0);
        EXPECT_EQ(builder.errors, std::vector<std::string>{});
        EXPECT_EQ(builder.calls, c.calls);
    }

    INSTANTIATE_TEST_SUITE_P(
        Queries, QueryCallTest,
        ::testing::Values(
            QueryCase{"", {}},
            QueryCase{"\n\n", {}},
            QueryCase{"E<> p\n\nA[] q",
                      {"exprId(p)", "exprUnary(50)", "property()", "exprId(q)", "exprUnary(53)",
                       "property()"}},
            QueryCase{"p --> x = 1",
                      {"exprId(p)", "exprId(x)", "exprNar(1)", "exprAssignment(39)",
                       "exprBinary(54)", "property()"}},
            QueryCase{"(A[x]) --> y",
                      {"exprId(A)", "exprId(x)", "exprArray()", "exprId(y)", "exprBinary(54)",
                       "property()"}},
            QueryCase{"E<> A[x]", {"exprId(A)", "exprId(x)", "exprArray()", "exprUnary(50)",
                                   "property()"}},
            QueryCase{"A[p U q]", {"exprId(p)", "exprId(q)", "exprBinary(55)", "property()"}},
            QueryCase{"A[] (p && A<> q)",
                      {"exprId(p)", "exprId(q)", "exprUnary(52)", "exprBinary(10)",
                       "exprUnary(53)", "property()"}},
            QueryCase{"A[] ((p || r) and A<> q)",
                      {"exprId(p)", "exprId(r)", "exprBinary(11)", "exprId(q)", "exprUnary(52)",
                       "exprBinary(10)", "exprUnary(53)", "property()"}},
            QueryCase{"A[] (p && q)",
                      {"exprId(p)", "exprId(q)", "exprBinary(10)", "exprUnary(53)",
                       "property()"}},
            QueryCase{"sup: x, y",
                      {"exprTrue()", "exprId(x)", "exprId(y)", "exprNary(94, 2)",
                       "exprBinary(82)", "property()"}},
            QueryCase{"inf{c}: x",
                      {"exprId(c)", "exprId(x)", "exprNary(94, 1)", "exprBinary(83)",
                       "property()"}},
            QueryCase{"Pr[# <= 5](<> p)",
                      {"exprNar(5)", "exprId(p)", "exprProbaQuantitative(0, 70, false)",
                       "property()"}},
            QueryCase{"Pr[<= 5]([] p)",
                      {"exprNar(5)", "exprId(p)", "exprProbaQuantitative(1, 69, false)",
                       "property()"}},
            QueryCase{"Pr[c <= 5](p U q)",
                      {"exprId(c)", "exprNar(5)", "exprId(p)", "exprId(q)",
                       "exprProbaQuantitative(2, 70, true)", "property()"}},
            QueryCase{"Pr[<=10](<> p) >= 0.5",
                      {"exprNar(10)", "exprId(p)", "exprProbaQualitative(1, 70, 20, 0.5)",
                       "property()"}},
            QueryCase{"Pr[<=10](<> p) >= Pr[<=10]([] q)",
                      {"exprNar(10)", "exprId(p)", "exprNar(10)", "exprId(q)",
                       "exprProbaCompare(1, 70, 1, 69)", "property()"}},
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
                      {"exprId(p)", "exprId(q)", "exprBinary(10)", "exprMitlAtom()",
                       "exprMitlUntil()", "property()"}},
            QueryCase{"A[]* p\nE<>* q\nPmax r",
                      {"exprId(p)", "exprUnary(57)", "property()", "exprId(q)", "exprUnary(58)",
                       "property()", "exprId(r)", "exprUnary(60)", "property()"}}),
        korven_test::namedBy(&QueryCase::text));

    struct BadQueryCase
    {
        const char* text;
        size_t properties;
        // An error inside brackets is recovered there and the query completed.
        int result = -1;
    };

    class BadQueryTest : public ::testing::TestWithParam<BadQueryCase>
    {
    };

    TEST_P(BadQueryTest, reportsOneSyntaxError)
    {
        const BadQueryCase& c = GetParam();
        RecordingBuilder builder;
        EXPECT_EQ(parsePropertyText(c.text, &builder), c.result);
        EXPECT_EQ(builder.errors.size(), 1u);
        EXPECT_EQ(std::count(builder.calls.begin(), builder.calls.end(), "property()"),
                  static_cast<long>(c.properties));
    }

    INSTANTIATE_TEST_SUITE_P(
        Queries, BadQueryTest,
        ::testing::Values(BadQueryCase{"x > 1", 0}, BadQueryCase{"A<> p --> q", 1},
                          BadQueryCase{"A[x] --> y", 0}, BadQueryCase{"sup:", 0},
                          BadQueryCase{"E<> p\nA[] (p || r && A<> q)", 2, 0},
                          BadQueryCase{"Pr[<=10](<> p) >= 1", 0},
                          BadQueryCase{"MITL (p /\\ q /\\ r)", 1, 0}, BadQueryCase{"A[]+ p", 0},
                          BadQueryCase{"E<> p\nE<>\np", 1}, BadQueryCase{"deadlock", 0},
                          BadQueryCase{"simulation: P <= Q", 0}),
        korven_test::namedBy(&BadQueryCase::text));

    TEST(PropertyGrammar, errorInsideBracketsSkipsLineBreaks)
    {
        RecordingBuilder builder;
        EXPECT_EQ(parsePropertyText("E<> f(1 +\n 2 +) \nA[] q", &builder), 0);
        EXPECT_EQ(builder.errors.size(), 1u);
        EXPECT_EQ(std::count(builder.calls.begin(), builder.calls.end(), "property()"), 2);
    }
}
