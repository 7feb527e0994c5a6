// Models whose updates copy a clock plus or minus an integer (x = y + c,
// x = c + y, x = y - c): a zone takes such a copy as it takes a plain one,
// and the searches keep the constants of the clock copied into, moved by c,
// on the clock it reads. Each row is a query with the answer the model
// really has, worked out by hand; every model is checked through the
// command loop, as a client checks it, under every extrapolation and
// representation.
#include "model_text.h"
#include "query_letters.h"
#include "search_settings.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using korven_test::automaton;
using korven_test::document;

// ---- the models ---------------------------------------------------------------------

// Four processes copy at 3 the y they reset at 1, plus their own k: x is 2 +
// k on entering L2 and 4 + k on leaving it. Only the queries compare x.
const std::string family = document(
    "",
    automaton("P", "const int[-1,2] k", "clock x, y, z;",
              {{"L0", "z <= 1"}, {"L1", "z <= 3"}, {"L2", "z <= 5"}, {"L3", ""}},
              {{"L0", "L1", "z >= 1", "y = 0"},
               {"L1", "L2", "z >= 3", "x = y + k"},
               {"L2", "L3", "z >= 5", ""}}),
    "Pm = P(-1); P0 = P(0); P1 = P(1); P2 = P(2); system Pm, P0, P1, P2;");

// The receiver of a synchronisation at 4 takes v - 1 into w, whose
// invariant then holds it to 4 for one time unit; a watcher reads w as soon
// as it is set.
const std::string onSync = document(
    "clock v, w; bool got; chan go;",
    automaton("Sender", "", "clock z;", {{"S0", "z <= 4"}, {"S1", ""}},
              {{"S0", "S1", "z >= 4", "", "go!"}}) +
        automaton("Receiver", "", "", {{"R0", ""}, {"R1", "w <= 4"}, {"R2", ""}},
                  {{"R0", "R1", "", "w = v - 1, got = true", "go?"}, {"R1", "R2", "w >= 4", ""}}) +
        automaton("Watcher", "", "", {{"W0", ""}, {"Early", ""}, {"Exact", ""}},
                  {{"W0", "Early", "got && w < 3", ""}, {"W0", "Exact", "got && w >= 3 && w <= 3", ""}}),
    "system Sender, Receiver, Watcher;");

// Three processes take 3 from a clock that has run to their own t: x is t -
// 3, below what any constant compares y with, so that only the constants
// carried back through the copy keep y exact up to t.
const std::string late = document(
    "",
    automaton("P", "const int[5,7] t", "clock x, y, z;", {{"A", "z <= t"}, {"B", ""}},
              {{"A", "B", "z >= t", "x = y - 3"}}),
    "P5 = P(5); P6 = P(6); P7 = P(7); system P5, P6, P7;");

// Each round of one time unit puts 2 + y into x: x - y stays 2 from the
// first round on, while both grow for ever.
const std::string rounds = document(
    "clock x, y, z; int[0,1] n;",
    automaton("P", "", "", {{"A", "z <= 1"}},
              {{"A", "A", "z >= 1", "z = 0, x = 2 + y, n = 1"}}),
    "system P;");

// The copy takes 2 from a clock that is 1: a clock is never negative, so
// the update is out of range, as a reset to -1 is.
const std::string negative = document(
    "clock x, z;",
    automaton("P", "", "", {{"A", "z <= 1"}, {"B", ""}}, {{"A", "B", "z >= 1", "x = z - 2"}}),
    "system P;");

// A copy that takes 1 from the clock it writes, on a loop: each round needs
// a constant one larger, so no zone search ends; random runs need none.
const std::string down = document(
    "clock x, z;",
    automaton("P", "", "", {{"A", "z <= 1"}},
              {{"A", "A", "z >= 1 && x >= 1", "z = 0, x = x - 1"}, {"A", "A", "z >= 1", "z = 0"}}),
    "system P;");

// x = x + 1 on a loop: x alone is bounded by its constants, a difference
// with another clock moves by one each round.
const std::string up = document(
    "clock x, z;",
    automaton("P", "", "", {{"A", "z <= 1"}}, {{"A", "A", "z >= 1", "z = 0, x = x + 1"}}),
    "system P;");

// The same, where the model itself compares the difference.
const std::string upCompared = document(
    "clock x, z;",
    automaton("P", "", "", {{"A", "z <= 1"}, {"B", ""}},
              {{"A", "A", "z >= 1", "z = 0, x = x + 1"}, {"A", "B", "x - z > 3", ""}}),
    "system P;");

// A copy inside a function, through reference parameters.
const std::string inFunction = document(
    "clock x, y, z; void take(clock &to, clock &from, int d) { to = from - d; }",
    automaton("P", "", "", {{"A", "z <= 5"}, {"B", ""}}, {{"A", "B", "z >= 5", "take(x, y, 3)"}}),
    "system P;");

// y copied into z with 1 taken, and z into y, once each in two processes:
// no loop, and y and z compared nowhere but by the copy.
const std::string apart = document(
    "clock x, y, z;",
    automaton("S", "", "", {{"A", "x <= 2"}, {"C", ""}, {"D", ""}},
              {{"A", "C", "x >= 1", "x = 0"}, {"C", "D", "", "z = y - 1"}}) +
        automaton("R", "", "", {{"A", ""}, {"B", ""}}, {{"A", "B", "", "y = z"}}),
    "system S, R;");

// The same edges in one process.
const std::string together = document(
    "clock x, y, z;",
    automaton("P", "", "", {{"A", "x <= 2"}, {"C", ""}, {"D", ""}, {"B", ""}},
              {{"A", "C", "x >= 1", "x = 0"}, {"C", "D", "", "z = y - 1"}, {"D", "B", "", "y = z"}}),
    "system P;");

// One broadcast at 1 or 2 copies x plus 2 into y, y less 3 into z and z
// plus 1 into y again: y ends as x.
const std::string acrossBroadcast = document(
    "clock x, y, z; broadcast chan b;",
    automaton("S", "", "", {{"A", "x <= 2"}, {"B", ""}}, {{"A", "B", "x >= 1", "y = x + 2", "b!"}}) +
        automaton("R1", "", "", {{"A", ""}, {"B", ""}}, {{"A", "B", "", "z = y - 3", "b?"}}) +
        automaton("R2", "", "", {{"A", ""}, {"B", ""}}, {{"A", "B", "", "y = z + 1", "b?"}}),
    "system S, R1, R2;");

// Each process of a ring copies its own clock less 1 into the next one's,
// once.
const std::string ring = document(
    "const int N = 3; typedef int[0,N-1] id_t; clock t[N];",
    automaton("P", "const id_t me", "const id_t o = (me + 1) % N;", {{"A", "t[me] <= 5"}, {"B", ""}},
              {{"A", "B", "t[me] >= 1", "t[o] = t[me] - 1"}}),
    "system P;");

// A copy through reference parameters that takes 2 from y, which has run to
// 4 since z was reset: x is 2, though y is compared with nothing above 2.
const std::string throughFunction = document(
    "clock x, y, z; void take(clock &a, clock &b) { a = b - 2; }",
    automaton("P", "", "", {{"A", "z <= 4"}, {"B", "z <= 0"}, {"C", ""}},
              {{"A", "B", "z >= 4", "z = 0"}, {"B", "C", "", "take(x, y)"}}),
    "system P;");

// Through a function that passes its parameters on in the other order: x
// is y less 2 again.
const std::string passedOn = document(
    "clock x, y, z; void take(clock &a, clock &b) { a = b - 2; } "
    "void takeFrom(clock &b, clock &a) { take(a, b); }",
    automaton("P", "", "", {{"A", "z <= 4"}, {"B", "z <= 0"}, {"C", ""}},
              {{"A", "B", "z >= 4", "z = 0"}, {"B", "C", "", "takeFrom(y, x)"}}),
    "system P;");

// Functions that take from the clock passed second, called on a loop: each
// writes the clock passed first, from c[0], which nothing writes, so no
// copy follows another round after round. c[2] is c[0] less 1 in L1.
const std::string calledOnALoop = document(
    "clock c[4]; void cp_n1(clock &a, clock &b) { a = b - 1; } "
    "void cp_n2(clock &a, clock &b) { a = b - 2; }",
    automaton("TP0", "", "", {{"L0", ""}, {"L1", ""}, {"L2", ""}, {"L3", ""}},
              {{"L0", "L1", "", "c[3] = c[1] + 2"}, {"L2", "L3", "", "cp_n2(c[3], c[0])"}}) +
        automaton("TP1", "", "", {{"L0", ""}, {"L1", ""}},
                  {{"L0", "L1", "c[0] >= 2", "cp_n1(c[2], c[0])"}, {"L1", "L0", "", "c[1] = c[0]"}}),
    "P0 = TP0(); P1 = TP1(); system P0, P1;");

// The same functions, called so that c[0] takes c[2] less 2 on the way
// back: each round takes 3 from c[0].
const std::string takenOnALoop = document(
    "clock c[4]; void cp_n1(clock &a, clock &b) { a = b - 1; } "
    "void cp_n2(clock &a, clock &b) { a = b - 2; }",
    automaton("TP1", "", "", {{"L0", "c[0] <= 3"}, {"L1", "c[2] <= 3"}},
              {{"L0", "L1", "c[0] >= 2", "cp_n1(c[2], c[0])"},
               {"L1", "L0", "c[2] >= 2", "cp_n2(c[0], c[2])"}}),
    "P1 = TP1(); system P1;");

// ---- the rows -----------------------------------------------------------------------

struct Row
{
    const std::string* model;
    std::string query;
    // The letter a search owes: "T" or "F", or the error's message.
    std::string answer;
    // For sup and inf, the bound's line.
    std::string bound = "";
};

std::vector<Row> familyRows()
{
    std::vector<Row> rows;
    for (int k = -1; k <= 2; ++k) {
        const std::string p = k < 0 ? "Pm" : "P" + std::to_string(k);
        const std::string x = p + ".x";
        const auto at = [&](int c) { return std::to_string(c + k); };
        for (Row r : std::vector<Row>{
                 {&family, "E<> " + p + ".L2 && " + x + " < " + at(2), "F"},
                 {&family, "E<> " + p + ".L2 && " + x + " == " + at(2), "T"},
                 {&family, "E<> " + p + ".L2 && " + x + " > " + at(4), "F"},
                 {&family, "A[] " + p + ".L2 imply " + x + " - " + p + ".y == " + std::to_string(k), "T"},
                 {&family, "A[] " + p + ".L3 imply " + x + " >= " + at(4), "T"},
                 {&family, "E<> " + p + ".L3 && " + x + " == " + at(4), "T"},
                 {&family, "sup{" + p + ".L2}: " + x, "T", x + " <= " + at(4)},
                 {&family, "inf{" + p + ".L2}: " + x, "T", x + " >= " + at(2)},
                 {&family, p + ".L1 --> (" + p + ".L2 && " + x + " >= " + at(3) + ")", "T"},
                 {&family, "A<> " + p + ".L3 && " + x + " >= " + at(4), "T"},
             })
            rows.push_back(r);
    }
    return rows;
}

const std::vector<Row> otherRows = {
    {&late, "E<> P5.B && P5.x < 2", "F"},
    {&late, "E<> P6.B && P6.x == 3", "T"},
    {&late, "E<> P7.B && P7.x < 4", "F"},
    {&late, "A[] P6.B imply P6.x >= 3", "T"},
    {&late, "inf{P7.B}: P7.x", "T", "P7.x >= 4"},
    {&late, "sup{P5.A}: P5.y", "T", "P5.y <= 5"},
    {&onSync, "E<> Receiver.R1 && w > 4", "F"},
    {&onSync, "E<> Receiver.R1 && v > 5", "F"},
    {&onSync, "E<> Receiver.R1 && v == 5", "T"},
    {&onSync, "E<> Watcher.Early", "F"},
    {&onSync, "E<> Watcher.Exact", "T"},
    {&onSync, "A[] Receiver.R2 imply v >= 5", "T"},
    {&onSync, "sup{Receiver.R1}: v", "T", "v <= 5"},
    {&onSync, "inf{Receiver.R1}: w", "T", "w >= 3"},
    {&onSync, "Receiver.R1 --> (Receiver.R2 && v >= 5)", "T"},
    {&rounds, "A[] n == 1 imply x - y == 2", "T"},
    {&rounds, "E<> n == 1 && x < 3", "F"},
    {&rounds, "E<> n == 1 && x == 3", "T"},
    {&rounds, "E<> x > 100", "T"},
    {&rounds, "inf{n == 1}: x", "T", "x >= 3"},
    {&inFunction, "E<> P.B && x < 2", "F"},
    {&inFunction, "E<> P.B && x == 2", "T"},
    {&inFunction, "inf{P.B}: x", "T", "x >= 2"},
    {&apart, "E<> R.B", "T"},
    {&apart, "E<> S.D", "T"},
    {&apart, "E<> S.A", "T"},
    {&apart, "A[] true", "T"},
    {&together, "E<> P.B", "T"},
    {&acrossBroadcast, "E<> R2.B", "T"},
    {&acrossBroadcast, "E<> R2.B && y < 1", "F"},
    {&acrossBroadcast, "A[] R2.B imply y >= 1", "T"},
    {&ring, "E<> P(0).B && P(1).B && P(2).B", "T"},
    {&ring, "A[] true", "T"},
    {&ring, "E<> P(0).B && P(1).A && t[1] > 5", "F"},
    {&throughFunction, "E<> P.C && x < 2", "F"},
    {&throughFunction, "E<> P.C && x == 2", "T"},
    {&throughFunction, "E<> P.C && y - x == 2", "T"},
    {&passedOn, "E<> P.C && x < 2", "F"},
    {&passedOn, "E<> P.C && x == 2", "T"},
    {&passedOn, "E<> P.C && y - x == 2", "T"},
    {&calledOnALoop, "A[] true", "T"},
    {&calledOnALoop, "E<> P1.L0 && c[2] - c[0] <= 0", "T"},
    {&calledOnALoop, "E<> P1.L1 && c[2] < 1", "F"},
    {&calledOnALoop, "E<> P1.L1 && c[2] == 1", "T"},
    {&calledOnALoop, "A[] P1.L1 imply c[0] - c[2] == 1", "T"},
    {&negative, "E<> P.A", "T"},
    {&negative, "E<> P.B", "E"},
    {&negative, "A[] true", "E"},
};

// ---- checking -----------------------------------------------------------------------

using Setting = korven_test::SearchSetting;

struct Reply
{
    std::string letter;
    std::string bound;
};

// The letter and, for a bound, the line after its title, of each reply.
std::vector<Reply> replies(const std::string& model, const std::vector<std::string>& queries,
                           const Setting& s)
{
    const std::string prelude = "setOptions\nextrapolation " + std::to_string(s.extrapolation) +
                                "\nrepresentation " + std::to_string(s.representation) +
                                "\n.\nnewXMLSystem3\n" + model + ".\n";
    const std::string head = korven_test::session(prelude);
    std::string input = prelude;
    for (const std::string& q : queries)
        input += "modelCheck\n" + q + "\n.\n";
    const std::string output = korven_test::session(input);
    std::istringstream in(output.substr(head.size()));
    std::vector<Reply> found;
    for (std::string line; std::getline(in, line);) {
        Reply r;
        if (line == "error") {
            std::getline(in, r.letter);
            r.letter = "error " + r.letter;
            found.push_back(r);
            continue;
        }
        if (line != "ok" || !std::getline(in, r.letter))
            break;
        bool title = false;
        while (std::getline(in, line) && line != ".") {
            if (title && r.bound.empty())
                for (std::size_t at = 0; at < line.size(); ++at)
                    // The reply doubles every dot of its body.
                    if (line[at] != '.' || at == 0 || line[at - 1] != '.' || r.bound.back() != '.')
                        r.bound += line[at];
            title = line.rfind("M sup", 0) == 0 || line.rfind("M inf", 0) == 0;
        }
        std::getline(in, line); // the trace line
        found.push_back(r);
    }
    return found;
}

// The letter the engine owes a row under the setting: a search that looks
// for a witness finds one exactly when an existential query holds; lower and
// upper bounds forced on a copying model (4) make a find uncertain,
// bit-state hashing (2) a miss, and both together are refused. A difference
// of clocks in the query is refused by bit-state hashing where a copy sets a
// clock to another value than 0, and by local extrapolation (3, and 4 on a
// copying model); elsewhere it makes a find uncertain, since the zones of
// such a model may hold valuations no run reaches (every model here sets a
// clock to another value than 0).
std::string owed(const Row& r, const Setting& s)
{
    const std::string& text = r.query;
    const bool bound = text.rfind("sup", 0) == 0 || text.rfind("inf", 0) == 0;
    const bool liveness = text.rfind("E[]", 0) == 0 || text.rfind("A<>", 0) == 0 ||
                          text.find("-->") != std::string::npos;
    const bool difference = text.find(" - ") != std::string::npos;
    if (difference && s.representation == 2)
        return "error $Cannot_use_under-approximation_for_system_with_expressions_over_clock_"
               "differences_and_non-zero_assignments_to_clocks.";
    if (s.extrapolation == 4 && s.representation == 2)
        return liveness || bound
                   ? "error $Cannot_use_under-approximation_with_lower/upper_extrapolation_for_"
                     "E[],_A<>,_leads-to,_deadlock,_sup_or_inf_queries."
                   : "error $Cannot_use_under-approximation_with_lower/upper_extrapolation_for_"
                     "models_with_priorities,_guarded_broadcast_receivers_or_clock_copies.";
    if (r.answer == "E" || bound)
        return r.answer;
    if (difference && s.extrapolation >= 3)
        return "error $Local_extrapolation_is_used_with_diagonal_constraints.";
    const bool holds = r.answer == "T";
    // The universal kinds look for a counter-example.
    const bool universal = (liveness && text.rfind("E[]", 0) != 0) || text.rfind("A[]", 0) == 0;
    const bool found = universal != holds;
    const std::string witness = found ? (s.extrapolation == 4 || difference ? "M" : "T")
                                      : (s.representation == 2 ? "N" : "F");
    if (!universal)
        return witness;
    return witness == "T" ? "F" : witness == "F" ? "T" : witness == "M" ? "N" : "M";
}

class ClockOffsets : public ::testing::TestWithParam<Setting>
{
};

TEST_P(ClockOffsets, AnswerEveryQueryExactly)
{
    const Setting s = GetParam();
    std::vector<Row> rows = familyRows();
    rows.insert(rows.end(), otherRows.begin(), otherRows.end());
    for (const std::string* model : {&family, &late, &onSync, &rounds, &inFunction, &negative, &apart,
                                     &together, &acrossBroadcast, &ring, &throughFunction, &passedOn,
                                     &calledOnALoop}) {
        // Without extrapolation, clocks that grow for ever keep a search
        // from ending.
        if (model == &rounds && s.extrapolation == 1)
            continue;
        std::vector<std::string> queries;
        std::vector<const Row*> asked;
        for (const Row& r : rows)
            if (r.model == model) {
                queries.push_back(r.query);
                asked.push_back(&r);
            }
        const std::vector<Reply> found = replies(*model, queries, s);
        ASSERT_EQ(found.size(), queries.size()) << *model;
        for (std::size_t q = 0; q < queries.size(); ++q) {
            EXPECT_EQ(found[q].letter, owed(*asked[q], s)) << queries[q];
            EXPECT_EQ(found[q].bound, found[q].letter == "T" ? asked[q]->bound : "") << queries[q];
        }
    }
}

// Where copies would need ever larger constants the symbolic searches are
// refused, from the load on where the model needs them, for the query where
// only it does; random runs go on.
TEST(ClockOffsetsWithoutBound, LeaveOnlyRandomRuns)
{
    const std::string refused = "error $Property_cannot_be_checked_on_this_system.";
    const std::vector<std::string> downLetters =
        korven_test::queryLetters("newXMLSystem3\n" + down + ".\n",
                                  {"E<> true", "A[] x >= 0", "Pr[<=5](<> x >= 3)"});
    EXPECT_EQ(downLetters, (std::vector<std::string>{refused, refused, "T"}));
    const std::vector<std::string> upLetters = korven_test::queryLetters(
        "newXMLSystem3\n" + up + ".\n", {"E<> x > 7", "E<> x - z > 3", "A[] x <= 3"});
    EXPECT_EQ(upLetters, (std::vector<std::string>{"T", refused, "F"}));
    const std::vector<std::string> comparedLetters = korven_test::queryLetters(
        "newXMLSystem3\n" + upCompared + ".\n", {"E<> P.B", "Pr[<=10](<> P.B)"});
    EXPECT_EQ(comparedLetters, (std::vector<std::string>{refused, "T"}));
    const std::vector<std::string> takenLetters = korven_test::queryLetters(
        "newXMLSystem3\n" + takenOnALoop + ".\n",
        {"A[] true", "E<> P1.L0 && c[2] - c[0] <= 0", "Pr[<=10](<> P1.L1)"});
    EXPECT_EQ(takenLetters, (std::vector<std::string>{refused, refused, "T"}));
}

std::vector<Setting> settings()
{
    return korven_test::everySearchSetting();
}

INSTANTIATE_TEST_SUITE_P(Settings, ClockOffsets, ::testing::ValuesIn(settings()),
                         korven_test::searchSettingName);

}  // namespace
