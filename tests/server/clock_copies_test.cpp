// Models that copy one clock into another (x = y), where nothing but the
// query, or another process, compares the clock copied into: the clock read
// by the copy decides what the copy holds, so it must keep its value and its
// constants up to the copy, whatever extrapolation and representation the
// client chooses. Each row is a query with the answer the model really has;
// every model is checked through the command loop as a client checks it.
#include "model_text.h"
#include "query_letters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using korven_test::automaton;
using korven_test::document;

// ---- the models ---------------------------------------------------------------------

// z runs to 5, then x takes y's value (5) in a committed location.
const std::string copy = document(
    "clock x, y, z;",
    automaton("P", "", "",
              {{"A", "z <= 5"}, {"B", "", true}, {"C", ""}},
              {{"A", "B", "z >= 5", "x = y"}, {"B", "C", "", ""}}),
    "system P;");

// y starts again at 2, so the copy at 5 holds 3: the copy is y's value, not
// the time that passed.
const std::string offset = document(
    "clock x, y, z;",
    automaton("P", "", "",
              {{"A", "z <= 2"}, {"A1", "z <= 5"}, {"B", "", true}, {"C", ""}},
              {{"A", "A1", "z >= 2", "y = 0"}, {"A1", "B", "z >= 5", "x = y"}, {"B", "C", "", ""}}),
    "system P;");

// y into w at 5, and w into x two time units later: x is 7 at C.
const std::string chain = document(
    "clock x, y, w, z;",
    automaton("P", "", "",
              {{"A", "z <= 5"}, {"B", "z <= 2"}, {"C", ""}},
              {{"A", "B", "z >= 5", "w = y, z = 0"}, {"B", "C", "z >= 2", "x = w"}}),
    "system P;");

// Four processes, each with clocks of its own, copy at their own time (id
// + 3); the query names one of them.
const std::string instances = document(
    "typedef int[1,4] id_t;",
    automaton("P", "const id_t id", "clock x, y, z;",
              {{"A", "z <= id + 3"}, {"B", "", true}, {"C", ""}},
              {{"A", "B", "z >= id + 3", "x = y"}, {"B", "C", "", ""}}),
    "system P;");

// Copier copies the shared y into the shared x at 5 and says so; Watcher
// compares x only after that, and never sees it below 5. Three busy
// processes, each with a clock of its own, share the model.
const std::string acrossProcesses = document(
    "clock x, y; bool copied;",
    automaton("Copier", "", "clock z;",
              {{"A", "z <= 5"}, {"B", ""}},
              {{"A", "B", "z >= 5", "x = y, copied = true"}}) +
        automaton("Watcher", "", "",
                  {{"W", ""}, {"Low", ""}, {"High", ""}},
                  {{"W", "Low", "copied && x < 4", ""}, {"W", "High", "copied && x >= 5", ""}}) +
        automaton("Busy", "const int[1,3] k", "clock u;",
                  {{"I", "u <= k"}, {"J", "u <= 2"}, {"K", ""}},
                  {{"I", "J", "u >= k", "u = 0"}, {"J", "K", "u >= 1", ""}}),
    "B1 = Busy(1); B2 = Busy(2); B3 = Busy(3); system Copier, Watcher, B1, B2, B3;");

// A chain through two processes: First copies y into the shared w at 5,
// Second copies w into x at 7; only the query compares x.
const std::string chainAcrossProcesses = document(
    "clock x, y, w; int[0,2] stage;",
    automaton("First", "", "clock z;",
              {{"A", "z <= 5"}, {"B", ""}},
              {{"A", "B", "z >= 5", "w = y, stage = 1"}}) +
        automaton("Second", "", "clock z;",
                  {{"A", "z <= 7"}, {"B", ""}},
                  {{"A", "B", "z >= 7 && stage == 1", "x = w, stage = 2"}}),
    "system First, Second;");

// ---- the rows -----------------------------------------------------------------------

struct Row
{
    const std::string* model;
    const char* query;
    bool holds;
};

const std::vector<Row> rows = {
    {&copy, "E<> P.B && x < 4", false},
    {&copy, "E<> P.B && x > 5", false},
    {&copy, "E<> P.B && x == 5", true},
    {&copy, "A[] P.B imply x == 5", true},
    {&copy, "A[] P.C imply x >= 5", true},
    {&copy, "E<> P.C && x > 9", true},
    // Liveness searches extrapolate and free clocks as reachability does.
    {&copy, "A<> P.B && x == 5", true},
    {&copy, "E[] !(P.B && x == 5)", false},
    {&copy, "P.A --> (P.B && x == 5)", true},
    {&offset, "E<> P.B && x < 3", false},
    {&offset, "A[] P.B imply x == 3", true},
    {&offset, "E<> P.B && x == 3", true},
    {&chain, "E<> P.C && x < 7", false},
    {&chain, "A[] P.C imply x >= 7", true},
    {&chain, "E<> P.B && w < 5", false},
    {&chain, "E<> P.C && x == 7", true},
    {&instances, "E<> P(2).B && P(2).x < 5", false},
    {&instances, "A[] P(3).B imply P(3).x == 6", true},
    {&instances, "A[] P(4).C imply P(4).x >= 7", true},
    {&instances, "E<> P(1).B && P(1).x == 4", true},
    {&acrossProcesses, "E<> Watcher.Low", false},
    {&acrossProcesses, "E<> Watcher.High", true},
    {&acrossProcesses, "A[] copied imply x >= 5", true},
    {&chainAcrossProcesses, "E<> stage == 2 && x < 7", false},
    {&chainAcrossProcesses, "A[] stage == 2 imply x >= 7", true},
    {&chainAcrossProcesses, "E<> stage == 2 && x == 7", true},
};

// ---- checking -----------------------------------------------------------------------

struct Setting
{
    int extrapolation;
    int representation;
};

// Whether a query's letter is one the engine may give where the query has
// the given truth. A search that looks for a witness finds one exactly when
// an existential query holds. Lower and upper bounds (4) answer E<> and A[]
// without deadlock exactly; for the other kinds they may add states, so
// that a find is uncertain (M, or N for a universal kind) and may be one
// where the model has none. Bit-state hashing (2) answers a miss as such,
// and refuses where the abstraction may add states.
bool allowed(const std::string& letter, const char* query, bool holds, const Setting& s)
{
    const std::string text = query;
    const bool liveness = text.rfind("E[]", 0) == 0 || text.rfind("A<>", 0) == 0 ||
                          text.find("-->") != std::string::npos;
    const bool inexact =
        s.extrapolation == 4 && (liveness || text.find("deadlock") != std::string::npos);
    if (inexact && s.representation == 2)
        return letter == "error $Cannot_use_under-approximation_with_lower/upper_extrapolation_for_"
                         "E[],_A<>,_leads-to,_deadlock,_sup_or_inf_queries.";
    // The universal kinds look for a counter-example.
    const bool universal = (liveness && text.rfind("E[]", 0) != 0) || text.rfind("A[]", 0) == 0;
    const bool found = universal != holds;
    const std::string uncertain = universal ? "N" : "M";
    if (inexact && letter == uncertain)
        return true;
    const bool missed = s.representation == 2;
    const std::string witness = found ? (inexact ? "M" : "T") : (missed ? "N" : "F");
    if (!universal)
        return letter == witness;
    return letter == (witness == "T" ? "F" : witness == "F" ? "T" : witness == "M" ? "N" : "M");
}

// The first line of each query's reply.
std::vector<std::string> letters(const std::string& model, const std::vector<std::string>& queries,
                                 const Setting& s)
{
    return korven_test::queryLetters("setOptions\nextrapolation " + std::to_string(s.extrapolation) +
                                         "\nrepresentation " + std::to_string(s.representation) +
                                         "\n.\nnewXMLSystem3\n" + model + ".\n",
                                     queries);
}

class ClockCopies : public ::testing::TestWithParam<Setting>
{
};

TEST_P(ClockCopies, AnswerEveryQueryExactly)
{
    const Setting s = GetParam();
    for (const std::string* model :
         {&copy, &offset, &chain, &instances, &acrossProcesses, &chainAcrossProcesses}) {
        std::vector<std::string> queries;
        std::vector<bool> holds;
        for (const Row& r : rows)
            if (r.model == model) {
                queries.push_back(r.query);
                holds.push_back(r.holds);
            }
        const std::vector<std::string> found = letters(*model, queries, s);
        ASSERT_EQ(found.size(), queries.size()) << *model;
        for (std::size_t q = 0; q < queries.size(); ++q)
            EXPECT_TRUE(allowed(found[q], queries[q].c_str(), holds[q], s))
                << queries[q] << " answers " << found[q] << "\n" << *model;
    }
}

std::vector<Setting> settings()
{
    std::vector<Setting> all;
    for (int extrapolation : {0, 1, 2, 3, 4})
        for (int representation : {0, 1, 2})
            all.push_back({extrapolation, representation});
    return all;
}

INSTANTIATE_TEST_SUITE_P(Settings, ClockCopies, ::testing::ValuesIn(settings()),
                         [](const ::testing::TestParamInfo<Setting>& info) {
                             return "extrapolation" + std::to_string(info.param.extrapolation) +
                                    "_representation" + std::to_string(info.param.representation);
                         });

}  // namespace
