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

// A free parameter of plain int ranges over every int, -32767 to 32767: the
// system line makes one worker per value, beside a starter and three
// loggers of a small range, and the client waits for none of the work that
// grows with the square of the number of processes (ctest stops this file
// if it does). The workers copy a clock, which takes the analysis of the
// clock bounds across all processes.
TEST(PartialInstantiationWide, PlainIntMakesAProcessPerValueAndAnswersAtOnce)
{
    const std::string templates =
        automaton("Starter", "", "", {{"Idle"}, {"Running"}}, {{"Idle", "Running", "", "x = 0", "go!"}}) +
        automaton("Worker", "int id", "", {{"Idle"}, {"Busy", "x <= 5"}},
                  {{"Idle", "Busy", "id >= 0", "", "go?"},
                   {"Busy", "Idle", "x >= 1 && done < 3", "done++, y = x + 1"}}) +
        automaton("Logger", "const int[1,3] id", "", {{"Wait"}, {"Seen"}}, {{"Wait", "Seen", "done == id"}});
    const std::string load =
        "newXMLSystem3\n" +
        document("clock x, y; broadcast chan go; int[0,3] done;", templates, "system Starter, Worker, Logger;") +
        ".\n";
    const std::string reply = korven_test::session(
        load + "modelCheck\nE<> Starter.Idle && Worker(-32767).Idle && Logger(3).Wait\n.\n" +
        "modelCheck\nA[] Worker(0).Busy\n.\n");
    ASSERT_EQ(reply.substr(0, 7), "ok\n.\n1\n") << reply.substr(0, 200);
    for (const char* name : {"Worker(-32767)", "Worker(0)", "Worker(32767)", "Logger(1)", "Logger(3)"})
        EXPECT_NE(reply.find("\n" + std::string(name) + "\n"), std::string::npos) << name;
    EXPECT_EQ(reply.find("(-32768)"), std::string::npos);
    const std::size_t last = reply.find("\nLogger(3)\n");
    ASSERT_NE(last, std::string::npos);
    const std::size_t answers = reply.find("\nok\n", last);
    ASSERT_NE(answers, std::string::npos) << reply.substr(last);
    EXPECT_EQ(korven_test::replyLetters(reply.substr(answers + 1)), (std::vector<std::string>{"T", "F"}));
}


// ---- every kind of template parameter, bound fully and partly --------------------

// T(const int[0,2] id, <parameter>) and T2(<parameter>, const int[0,2] id)
// take one step A -> B that uses the parameter; R receives on every
// channel. Every system line makes the three processes with ids 0, 1 and 2
// and R, by full instantiations, partial ones, partial ones of partial
// ones, or both, so the answers about the globals are the same for each.
struct ParameterKind
{
    const char* name;
    const char* parameter;
    const char* argument;
    const char* invariant;
    const char* guard;
    const char* update;
    const char* sync;
    std::vector<std::pair<const char*, const char*>> answers; // query, letter
};

void PrintTo(const ParameterKind& kind, std::ostream* out) { *out << kind.name; }

const char* const kindGlobals =
    "clock x; chan ch; urgent chan uc; broadcast chan bc; int v; int[0,63] n; int[0,20] got; "
    "bool bb; int arr[3]; typedef int[0,5] small; small sv; "
    "typedef struct { int a; bool b; } S; S st; const S cs = {2, true};";

const std::vector<ParameterKind> kinds = {
    {"IntReference", "int &p", "v", "", "", "p = p + id + 1", "",
     {{"E<> v == 6", "T"}, {"E<> v == 2", "T"}, {"E<> v == 7", "F"}, {"A[] v <= 6", "T"}}},
    {"BoundedIntReference", "int[0,63] &p", "n", "", "", "p = p + (id + 1) * (id + 1)", "",
     {{"E<> n == 14", "T"}, {"E<> n == 13", "T"}, {"E<> n == 12", "F"}, {"A[] n <= 14", "T"}}},
    {"BoundedConstInt", "const int[1,3] p", "2", "", "", "n = n + p * (id + 1)", "",
     {{"E<> n == 12", "T"}, {"E<> n == 8", "T"}, {"E<> n == 3", "F"}, {"A[] n <= 12", "T"}}},
    {"ConstInt", "const int p", "5", "", "", "n = n + p + id", "",
     {{"E<> n == 18", "T"}, {"E<> n == 11", "T"}, {"E<> n == 10", "F"}, {"A[] n <= 18", "T"}}},
    {"ConstBool", "const bool p", "true", "", "p == (id != 1)", "n = n + id + 1", "",
     {{"E<> n == 4", "T"}, {"E<> n == 2", "F"}, {"A[] n <= 4", "T"}}},
    {"BoolReference", "bool &p", "bb", "", "!p", "p = true, n = n + id + 1", "",
     {{"E<> n == 3", "T"}, {"E<> n == 4", "F"}, {"E<> bb && n == 0", "F"}, {"A[] n <= 3", "T"}}},
    // Each process must leave at x == id + 1 exactly, so the order is fixed.
    {"ClockReference", "clock &p", "x", "p <= id + 1", "p >= id + 1", "n = n * 4 + id + 1", "",
     {{"E<> n == 27", "T"}, {"E<> n == 2", "F"}, {"E<> n == 1 && x > 2", "F"}, {"E<> n == 6 && x > 2", "T"},
      {"A[] n <= 27", "T"}}},
    {"ChannelReference", "chan &p", "ch", "", "", "n = n + id + 1", "p!",
     {{"E<> n == 6 && got == 3", "T"}, {"E<> got == 3 && n != 6", "F"}, {"A[] got <= n", "T"}}},
    // Time waits for every urgent synchronisation R is ready for.
    {"UrgentChannelReference", "urgent chan &p", "uc", "", "", "n = n + id + 1", "p!",
     {{"E<> x > 0 && got < 3", "F"}, {"E<> x > 0 && n == 6", "T"}, {"A[] got <= n", "T"}}},
    {"BroadcastChannelReference", "broadcast chan &p", "bc", "", "", "n = n + id + 1", "p!",
     {{"E<> n == 6 && got == 3", "T"}, {"E<> got == 3 && n != 6", "F"}, {"A[] got <= n", "T"}}},
    {"ArrayReference", "int &p[3]", "arr", "", "", "p[id] = id + 1", "",
     {{"E<> arr[0] == 1 && arr[1] == 2 && arr[2] == 3", "T"}, {"E<> arr[0] == 2", "F"},
      {"A[] arr[2] == 0 || arr[2] == 3", "T"}}},
    {"TypedefConstInt", "const small p", "4", "", "", "n = n + p - id", "",
     {{"E<> n == 9", "T"}, {"E<> n == 5", "T"}, {"E<> n == 8", "F"}}},
    {"TypedefReference", "small &p", "sv", "", "", "p = id + 3", "",
     {{"E<> sv == 5", "T"}, {"E<> sv == 2", "F"}, {"A[] sv == 0 || sv >= 3", "T"}}},
    {"StructReference", "S &p", "st", "", "", "p.a = p.a + id + 1, p.b = true", "",
     {{"E<> st.a == 6 && st.b", "T"}, {"E<> st.a == 1 && !st.b", "F"}, {"A[] st.b == (st.a > 0)", "T"}}},
    {"ConstStruct", "const S p", "cs", "", "p.b", "n = n + p.a * (id + 1)", "",
     {{"E<> n == 12", "T"}, {"E<> n == 10", "T"}, {"E<> n == 5", "F"}}},
};

std::string kindModel(const ParameterKind& kind, const std::string& system)
{
    const std::vector<korven_test::Place> places = {{"A", kind.invariant}, {"B"}};
    const std::vector<korven_test::Step> step = {{"A", "B", kind.guard, kind.update, kind.sync}};
    const std::string receiver =
        automaton("R", "", "", {{"A"}},
                  {{"A", "A", "", "got++", "ch?"}, {"A", "A", "", "got++", "uc?"}, {"A", "A", "", "got++", "bc?"}});
    return document(kindGlobals,
                    automaton("T", std::string("const int[0,2] id, ") + kind.parameter, "", places, step) +
                        automaton("T2", std::string(kind.parameter) + ", const int[0,2] id", "", places, step) +
                        receiver,
                    system);
}

// The system lines, with @ for the argument.
const char* const kindLines[] = {
    "C(const int[0,2] i) = T(i, @); system C, R;",
    "P0 = T(0, @); P1 = T(1, @); P2 = T(2, @); system P0, P1, P2, R;",
    "C(const int[0,1] i) = T(i, @); P = T2(@, 2); system C, P, R;",
    "C(const int[0,2] i) = T2(@, i); system R, C;",
    "C(const int[0,2] i) = T(i, @); D(const int[0,1] j) = C(j); P = C(2); system D, P, R;",
};

class PartialInstantiationKinds : public ::testing::TestWithParam<ParameterKind>
{
};

TEST_P(PartialInstantiationKinds, LoadAndAnswerAlikeOnEverySystemLine)
{
    const ParameterKind& kind = GetParam();
    std::vector<std::string> queries;
    std::vector<std::string> expected;
    for (const auto& [query, letter] : kind.answers) {
        queries.push_back(query);
        expected.push_back(letter);
    }
    for (std::string line : kindLines) {
        for (std::size_t at = line.find('@'); at != std::string::npos; at = line.find('@'))
            line.replace(at, 1, kind.argument);
        const std::string load = "newXMLSystem3\n" + kindModel(kind, line) + ".\n";
        const std::string reply = korven_test::session(load);
        ASSERT_EQ(reply.substr(0, 7), "ok\n.\n1\n") << line << "\n" << reply;
        EXPECT_EQ(korven_test::queryLetters(load, queries), expected) << line;
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, PartialInstantiationKinds, ::testing::ValuesIn(kinds),
                         korven_test::namedBy(&ParameterKind::name));

}  // namespace
