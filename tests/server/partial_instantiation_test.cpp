// Processes made from a template whose arguments are partly given by the
// instantiation (Q(const id_t me) = P(me, 4)): the model loads and its
// processes take the bound arguments, or it is refused with a positioned
// error; the engine goes on either way. Each system line is received and
// checked as a client sends it.
#include "../case_name.h"
#include "model_text.h"
#include "query_letters.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using korven_test::automaton;
using korven_test::document;

// P adds its k to the total once and then counts its own c up to k, a
// variable whose range k gives; Plain only moves from A to B.
std::string model(const std::string& system)
{
    return document("typedef int[0,2] id_t; int[0,40] total;",
                    automaton("P", "const id_t me, const int k", "int[0,k] c;", {{"A"}, {"B"}},
                              {{"A", "B", "", "total += k"}, {"B", "B", "c < k", "c++"}}) +
                        automaton("Plain", "const id_t me, const int k", "", {{"A"}, {"B"}},
                                  {{"A", "B"}}),
                    system);
}

struct Line
{
    const char* system;
    std::vector<std::pair<const char*, const char*>> answers; // query, letter
};

void PrintTo(const Line& line, std::ostream* out) { *out << line.system; }

const std::vector<Line> lines = {
    {"Q(const id_t me) = Plain(me, 4); system Q;", {{"E<> Q(1).B", "T"}, {"E<> Q(0).B && Q(2).B", "T"}}},
    {"Q(const id_t me) = P(me, 4); system Q;",
     {{"E<> total == 12", "T"}, {"E<> total == 13", "F"}, {"E<> Q(1).c == 4", "T"},
      {"A[] Q(0).c <= 4", "T"}}},
    {"Q(const id_t me) = P(me, 4); S(const id_t me) = P(me, 1); system Q, S;",
     {{"E<> total == 15", "T"}, {"E<> S(2).c == 1", "T"}, {"A[] total <= 15", "T"},
      {"E<> total == 14 && S(0).B && S(1).B && S(2).B", "F"}}},
    {"T(const id_t a, const int[0,1] b) = P(a, 2); system T;",
     {{"E<> total == 12", "T"}, {"A[] total <= 12", "T"}, {"E<> T(2,1).c == 2", "T"}}},
    {"Q(const id_t me) = P(me, 4); R = Q(1); U(const id_t me) = Plain(me, 3); system R, Q, U;",
     {{"E<> total == 16", "T"}, {"E<> R.c == 4 && Q(1).c == 4", "T"}, {"E<> U(2).B", "T"}}},
    {"Q(const id_t me, const int[1,2] k) = P(me, k); system Q;",
     {{"E<> total == 9", "T"}, {"E<> Q(0,2).c == 2", "T"}, {"E<> Q(0,1).c == 2", "F"}}},
};

class PartialInstantiation : public ::testing::TestWithParam<Line>
{
};

TEST_P(PartialInstantiation, LoadsWithTheBoundArguments)
{
    const Line& line = GetParam();
    std::vector<std::string> queries;
    std::vector<std::string> expected;
    for (const auto& [query, letter] : line.answers) {
        queries.push_back(query);
        expected.push_back(letter);
    }
    const std::string load = "newXMLSystem3\n" + model(line.system) + ".\n";
    const std::string reply = korven_test::session(load);
    ASSERT_EQ(reply.substr(0, 7), "ok\n.\n1\n") << reply;
    EXPECT_EQ(korven_test::queryLetters(load, queries), expected);
}

INSTANTIATE_TEST_SUITE_P(Lines, PartialInstantiation, ::testing::ValuesIn(lines),
                         korven_test::namedBy(&Line::system));

// A free parameter needs a range to say how many processes there are; a
// model without one is refused where the parameter is, and the engine takes
// the next model.
TEST(PartialInstantiationRefused, NamesTheUnboundedParameterAndGoesOn)
{
    const std::string refused = "Q(const int me) = P(me, 4); system Q;";
    const std::string reply = korven_test::session(
        "newXMLSystem3\n" + model(refused) + ".\nnewXMLSystem3\n" +
        model("Q(const id_t me) = P(me, 4); system Q;") + ".\nmodelCheck\nE<> total == 12\n.\n");
    const std::string refusal = "ok\nerror\n/nta/system.\n1 3 1 12\n"
                                "$Free_process_parameters_must_be_a_bounded_integer_or_a_scalar.\n.\n0\n";
    EXPECT_EQ(reply.substr(0, refusal.size()), refusal) << reply;
    const std::string answer = "ok\nT\n.\n-1 0 \n";
    ASSERT_GT(reply.size(), refusal.size() + answer.size()) << reply;
    EXPECT_EQ(reply.substr(reply.size() - answer.size()), answer) << reply;
}

}  // namespace
