// A select on an edge into a branchpoint makes one move per selected value,
// each with its own guard, synchronisation and update; a random run picks
// one of these moves and only then draws a branch by weight. Each model is
// checked through the command loop: the statistical estimates with their
// intervals, the symbolic queries with their letters, and the moves the
// concrete simulator lists.
#include "../case_name.h"
#include "model_text.h"
#include "query_letters.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace {

using korven_test::automaton;
using korven_test::document;

// Estimates at level 0.999 from the session's fixed seed: an interval
// misses the probability only through a fault, not through the draw.
const std::string options = "setOptions\nstatistical 0.01 0.01 0.001 0.05 0.05 0.9 1.1 0 0 4000\n.\n";

struct Estimate
{
    const char* query;
    double probability;
};

struct Letter
{
    const char* query;
    const char* letter;
};

struct SelectModel
{
    const char* name;
    std::string text;
    std::vector<Estimate> estimates;
    std::vector<Letter> letters;
};

void PrintTo(const SelectModel& model, std::ostream* out) { *out << model.name; }

// The sender draws i, tells receiver R(i) on c[i] and keeps i in n.
std::string twoChannels()
{
    return document(
        "clock x; int[0,2] r; int[0,1] n; broadcast chan c[2];",
        automaton("P", "", "", {{"A", "x <= 1"}, {"B"}, {"bp", "", false, true}},
                  {{"A", "bp", "x >= 1", "n = i", "c[i]!", "", "i : int[0,1]"}, {"bp", "B"}}) +
            automaton("R", "const int[0,1] k", "", {{"A"}, {"B"}}, {{"A", "B", "", "r = k + 1", "c[k]?"}}),
        "system P, R;");
}

// Three channels, two receivers on each, and a receiver Q that selects the
// channel it listens on into a branchpoint of its own: eight processes.
std::string threeChannels()
{
    return document(
        "clock x; int[0,3] r; int[0,3] q; int[0,2] n; int[0,1] got[3]; broadcast chan c[3];",
        automaton("P", "", "", {{"A", "x <= 1"}, {"B"}, {"C"}, {"bp", "", false, true}},
                  {{"A", "bp", "x >= 1", "n = i", "c[i]!", "", "i : int[0,2]"},
                   {"bp", "B", "", "", "", "1"},
                   {"bp", "C", "", "", "", "3"}}) +
            automaton("R", "const int[0,2] k", "", {{"A"}, {"B"}}, {{"A", "B", "", "r = k + 1", "c[k]?"}}) +
            automaton("S", "const int[0,2] k", "", {{"A"}, {"B"}}, {{"A", "B", "", "got[k] = 1", "c[k]?"}}) +
            automaton("Q", "", "", {{"A"}, {"B"}, {"C"}, {"bp", "", false, true}},
                      {{"A", "bp", "", "q = j + 1", "c[j]?", "", "j : int[0,2]"}, {"bp", "B"}, {"bp", "C"}}),
        "system P, R, S, Q;");
}

const std::vector<SelectModel> models = {
    {"TwoChannels", twoChannels(),
     {{"Pr[<=2](<> n == 1 && r == 1)", 0},
      {"Pr[<=2](<> r == 2)", 0.5},
      {"Pr[<=2](<> n == 1 && r == 2)", 0.5},
      {"Pr[<=2](<> P.B && r == n + 1)", 1}},
     {{"E<> n == 1 && r == 1", "F"}, {"E<> r == 2", "T"}, {"A[] P.B imply r == n + 1", "T"}}},
    {"ThreeChannelsEightProcesses", threeChannels(),
     {{"Pr[<=2](<> r == 3)", 1.0 / 3},
      {"Pr[<=2](<> P.C)", 0.75},
      {"Pr[<=2](<> Q.C)", 0.5},
      {"Pr[<=2](<> n == 2 && q == 3 && P.C)", 0.25},
      {"Pr[<=2](<> (P.B || P.C) && (r != n + 1 || q != n + 1 || got[n] != 1 || "
       "got[0] + got[1] + got[2] != 1))",
       0}},
     {{"E<> q != 0 && q != r", "F"},
      {"E<> n == 1 && got[1] == 1 && Q.C && P.B", "T"},
      {"A[] (P.B || P.C) imply q == n + 1 && r == n + 1 && got[n] == 1", "T"}}},
};

// The interval of an estimate's reply, whose dots the reply doubles.
std::pair<double, double> interval(const std::string& reply)
{
    static const std::regex found(R"(Pr\(<> [.]*\) in \[([0-9.e-]+),([0-9.e-]+)\])");
    std::smatch match;
    if (!std::regex_search(reply, match, found))
        return {-1, -1};
    auto number = [](std::string text) {
        for (std::size_t at = text.find(".."); at != std::string::npos; at = text.find("..", at + 1))
            text.erase(at, 1);
        return std::stod(text);
    };
    return {number(match[1]), number(match[2])};
}

class SelectIntoBranchpoint : public ::testing::TestWithParam<SelectModel>
{
};

TEST_P(SelectIntoBranchpoint, DrawsEachValueAndSynchronisesOnIt)
{
    const SelectModel& model = GetParam();
    const std::string prelude = options + "newXMLSystem3\n" + model.text + ".\n";
    const std::string head = korven_test::session(prelude);
    ASSERT_NE(head.find("ok\n.\nok\n.\n1\n"), std::string::npos) << head;
    for (const Estimate& e : model.estimates) {
        const std::string reply =
            korven_test::session(prelude + "modelCheck\n" + e.query + "\n.\n").substr(head.size());
        const auto [low, high] = interval(reply);
        const std::string estimate = reply.substr(0, reply.find("\\\n"));
        EXPECT_LE(low, e.probability) << e.query << "\n" << estimate;
        EXPECT_GE(high, e.probability) << e.query << "\n" << estimate;
    }
    std::vector<std::string> queries;
    std::vector<std::string> letters;
    for (const Letter& l : model.letters) {
        queries.push_back(l.query);
        letters.push_back(l.letter);
    }
    EXPECT_EQ(korven_test::queryLetters(prelude, queries), letters);
}

INSTANTIATE_TEST_SUITE_P(Models, SelectIntoBranchpoint, ::testing::ValuesIn(models),
                         korven_test::namedBy(&SelectModel::name));

// The concrete simulator lists the two moves, each with the receiver of
// the channel its value names: P's compiled edges 0 (i = 0) and 1 (i = 1),
// R(0) and R(1) each with edge 0.
TEST(SelectIntoBranchpointSimulated, ListsEachValueWithItsReceiver)
{
    const std::string reply = korven_test::session("newXMLSystem3\n" + twoChannels() +
                                                   ".\nconcreteGetSuccessor\n0\n3 0 0 0\n4 0 0 0 1\n0\n.\n");
    const std::string moves = reply.substr(reply.rfind(" ok\n") + 4);
    EXPECT_NE(moves.find(" 0 2 0 0 1 0 "), std::string::npos) << moves;
    EXPECT_NE(moves.find(" 0 2 0 1 2 0 "), std::string::npos) << moves;
    EXPECT_EQ(moves.find(" 0 2 0 0 2 0 "), std::string::npos) << moves;
    EXPECT_EQ(moves.find(" 0 2 0 1 1 0 "), std::string::npos) << moves;
}

// A receiver whose select into a branchpoint gives two edges on the one
// channel sent could receive it twice over, as without the branchpoint:
// the run stops and names its location.
TEST(SelectIntoBranchpointSimulated, TwoValuesOnOneChannelViolateInputDeterminism)
{
    const std::string model = document(
        "clock x; int[0,2] q; broadcast chan b;",
        automaton("P", "", "", {{"A", "x <= 1"}, {"B"}}, {{"A", "B", "x >= 1", "", "b!"}}) +
            automaton("Q", "", "", {{"A"}, {"B"}, {"bp", "", false, true}},
                      {{"A", "bp", "", "q = j + 1", "b?", "", "j : int[0,1]"}, {"bp", "B"}}),
        "system P, Q;");
    const std::string reply =
        korven_test::session("newXMLSystem3\n" + model + ".\nmodelCheck\nPr[<=3](<> q == 2)\n.\n");
    EXPECT_NE(reply.find("ok\nE\nM Location Q..A\n"), std::string::npos) << reply;
    EXPECT_NE(reply.find("violates input determinism"), std::string::npos) << reply;
}

}  // namespace
