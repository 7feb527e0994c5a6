// Models that copy one clock into another (x = y), where nothing but the
// query, or another process, compares the clock copied into: the clock read
// by the copy decides what the copy holds, so it must keep its value and its
// constants up to the copy, whatever extrapolation and representation the
// client chooses. Each row is a query with the answer the model really has;
// every model is checked through the command loop as a client checks it.
#include "model_text.h"
#include "query_letters.h"
#include "search_settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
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

using Setting = korven_test::SearchSetting;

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
    return korven_test::everySearchSetting();
}

INSTANTIATE_TEST_SUITE_P(Settings, ClockCopies, ::testing::ValuesIn(settings()),
                         korven_test::searchSettingName);

// ---- every query kind, the copy written three ways -----------------------------------

namespace shapes {

// How a model writes the copy of c[to] from c[from]: as it is, through the
// reference parameters of a function, or through indices whose range holds
// every clock. Only the first names the clock it writes.
enum class Writing { plain, call, index };

std::string copied(Writing w, int to, int from)
{
    const std::string t = std::to_string(to), f = std::to_string(from);
    switch (w) {
    case Writing::plain: return "c[" + t + "] = c[" + f + "]";
    case Writing::call: return "copy(c[" + t + "], c[" + f + "])";
    case Writing::index: return "c[at[" + t + "]] = c[at[" + f + "]]";
    }
    return "";
}

std::string model(Writing w, const std::string& templates)
{
    return document(std::string("clock c[3]; int[0,2] at[3] = {0, 1, 2}; chan a;") +
                        (w == Writing::call ? " void copy(clock &to, clock &from) { to = from; }" : ""),
                    templates, "P0 = T0(); P1 = T1(); system P0, P1;");
}

// P0 leaves its urgent L0 only once c[0] reaches 5, which P1 copies from
// c[1]: time never passes, every clock stays 0.
std::string otherGuard(Writing w)
{
    return model(w, automaton("T0", "", "", {{"L0", "", false, false, true}, {"L1"}}, {{"L0", "L1", "c[0] >= 5"}}) +
                        automaton("T1", "", "", {{"L0"}, {"L1"}}, {{"L0", "L1", "", copied(w, 0, 1).c_str()}}));
}

// P0's invariant bounds c[1], which P1 copies from c[0]: time stops at 2,
// P1 moves before and then the network is deadlocked at 2.
std::string otherInvariant(Writing w)
{
    return model(w, automaton("T0", "", "", {{"L0", "c[1] <= 2"}}, {}) +
                        automaton("T1", "", "", {{"L0"}, {"L1"}}, {{"L0", "L1", "", copied(w, 1, 0).c_str()}}));
}

// Only the query compares the clocks: all three stay equal.
std::string queryAlone(Writing w)
{
    return model(w, automaton("T0", "", "", {{"L0"}}, {}) +
                        automaton("T1", "", "", {{"L0"}, {"L1"}}, {{"L0", "L1", "", copied(w, 1, 2).c_str()}}));
}

// c[1] takes c[2] after c[2] passed 2; only the query compares c[1].
std::string queryAfterGuard(Writing w)
{
    return model(w, automaton("T0", "", "", {{"L0"}, {"L1"}, {"L2"}, {"L3"}},
                              {{"L0", "L1"}, {"L1", "L2", "c[2] > 2"}, {"L2", "L3", "", copied(w, 1, 2).c_str()}}) +
                        automaton("T1", "", "", {{"L0"}}, {}));
}

// Through a committed location c[0] takes c[1] again and again beside its
// invariant: all clocks stay equal, so time stops at 4.
std::string committedLoop(Writing w)
{
    return model(w, automaton("T0", "", "", {{"L0", "c[0] <= 4"}, {"L1", "", true}},
                              {{"L0", "L1", "", copied(w, 0, 1).c_str()}, {"L1", "L0"}}) +
                        automaton("T1", "", "", {{"L0"}}, {}));
}

// The sender copies c[0] into c[1], which bounds the receiver's target.
std::string copyBySender(Writing w)
{
    return model(w, automaton("T0", "", "", {{"L0"}, {"L1"}}, {{"L0", "L1", "", copied(w, 1, 0).c_str(), "a!"}}) +
                        automaton("T1", "", "", {{"L0"}, {"L1", "c[1] <= 1"}}, {{"L0", "L1", "", "", "a?"}}));
}

// The receiver copies c[0] into c[1], which bounds the sender's target.
std::string copyByReceiver(Writing w)
{
    return model(w, automaton("T0", "", "", {{"L0"}, {"L1", "c[1] <= 1"}}, {{"L0", "L1", "", "", "a!"}}) +
                        automaton("T1", "", "", {{"L0"}, {"L1"}}, {{"L0", "L1", "", copied(w, 1, 0).c_str(), "a?"}}));
}

using Model = std::string (*)(Writing);

struct Row
{
    Model model;
    const char* query;
    bool holds;
    // A bound's lines, joined by "; ".
    const char* bounds = nullptr;
};

const std::vector<Row> rows = {
    {otherGuard, "E<> P0.L1", false},
    {otherGuard, "A[] P0.L0", true},
    {otherGuard, "A[] P1.L1 imply deadlock", true},
    {otherGuard, "sup: c[0], c[1], c[2]", true, "c[0] <= 0; c[1] <= 0; c[2] <= 0"},
    {otherInvariant, "A<> P1.L1", true},
    {otherInvariant, "E[] P1.L0", false},
    {otherInvariant, "P1.L0 --> P1.L1", true},
    {otherInvariant, "E<> deadlock && P1.L0", false},
    {otherInvariant, "A[] c[0] <= 2", true},
    {otherInvariant, "E<> c[2] > 2", false},
    {otherInvariant, "sup: c[0], c[2]", true, "c[0] <= 2; c[2] <= 2"},
    {otherInvariant, "E<> P1.L1 && c[2] - c[1] > 0", false},
    {queryAlone, "E<> c[1] - c[0] > 0", false},
    {queryAlone, "E<> P1.L1 && c[1] < c[0]", false},
    {queryAlone, "A[] c[1] - c[0] <= 0", true},
    {queryAfterGuard, "E<> P0.L3 && c[1] <= 2", false},
    {queryAfterGuard, "A[] P0.L3 imply c[1] > 2", true},
    {queryAfterGuard, "inf{P0.L3}: c[1]", true, "c[1] > 2"},
    {committedLoop, "A[] P0.L0 imply c[2] <= 6", true},
    {committedLoop, "E<> P0.L0 && c[2] > 4", false},
    {committedLoop, "sup{P0.L0}: c[2]", true, "c[2] <= 4"},
    {copyBySender, "E<> P1.L1 && c[2] > 1", false},
    {copyBySender, "A[] P1.L1 imply c[2] <= 1", true},
    {copyBySender, "sup{P1.L1}: c[2]", true, "c[2] <= 1"},
    {copyByReceiver, "E<> P0.L1 && c[2] > 1", false},
    {copyByReceiver, "A[] P0.L1 imply c[2] <= 1", true},
    {copyByReceiver, "E<> P0.L1 && c[2] == 1", true},
};

bool startsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

bool isBound(const Row& r) { return r.bounds != nullptr; }

// Constraints between clocks refuse the local extrapolations.
bool comparesClocks(const Row& r)
{
    const std::string q = r.query;
    return q.find(" - ") != std::string::npos || q.find("] < c[") != std::string::npos;
}

// Whether the engine may give the reply to a row: its letter, or the
// error, and for a bound its lines.
bool allowedReply(const std::string& reply, const Row& r, const Setting& s)
{
    return isBound(r) ? reply == std::string("T ") + r.bounds : allowed(reply, r.query, r.holds, s);
}

// Each reply: its letter (or "error " and the message), then for a bound
// its lines, each after a blank and joined by "; ".
std::vector<std::string> replies(const std::string& output)
{
    std::istringstream in(output);
    std::vector<std::string> found;
    for (std::string line; std::getline(in, line);) {
        if (line == "error") {
            std::getline(in, line);
            found.push_back("error " + line);
            continue;
        }
        std::string reply;
        if (line != "ok" || !std::getline(in, reply))
            break;
        bool bounds = false, first = true;
        while (std::getline(in, line) && line != ".") {
            if (line == "\\")
                bounds = false;
            else if (bounds) {
                reply += (first ? " " : "; ") + line;
                first = false;
            } else if (startsWith(line, "M sup{") || startsWith(line, "M inf{"))
                bounds = true;
        }
        std::getline(in, line); // the trace line
        found.push_back(reply);
    }
    return found;
}

struct Case
{
    Writing writing;
    Setting setting;
};

class CopyShapes : public ::testing::TestWithParam<Case>
{
};

TEST_P(CopyShapes, AnswerEveryQueryKindAsByHand)
{
    const Case c = GetParam();
    const Setting s = c.setting;
    std::vector<Model> models;
    for (const Row& r : rows)
        if (std::find(models.begin(), models.end(), r.model) == models.end())
            models.push_back(r.model);
    for (Model m : models) {
        const std::string prelude = "setOptions\nextrapolation " + std::to_string(s.extrapolation) +
                                    "\nrepresentation " + std::to_string(s.representation) +
                                    "\n.\nnewXMLSystem3\n" + m(c.writing) + ".\n";
        const std::string head = korven_test::session(prelude);
        std::vector<const Row*> asked;
        std::string input = prelude;
        for (const Row& r : rows) {
            // Where the query kind allows: the local extrapolations refuse
            // constraints between clocks, and a bound under bit-state
            // hashing is a guess.
            if (r.model != m || (comparesClocks(r) && s.extrapolation >= 3) ||
                (isBound(r) && s.representation == 2))
                continue;
            asked.push_back(&r);
            input += "modelCheck\n" + std::string(r.query) + "\n.\n";
        }
        const std::string output = korven_test::session(input);
        ASSERT_EQ(output.compare(0, head.size(), head), 0) << m(c.writing);
        const std::vector<std::string> found = replies(output.substr(head.size()));
        ASSERT_EQ(found.size(), asked.size()) << m(c.writing);
        for (std::size_t k = 0; k < asked.size(); ++k)
            EXPECT_TRUE(allowedReply(found[k], *asked[k], s))
                << asked[k]->query << " answers " << found[k] << "\n" << m(c.writing);
    }
}

std::vector<Case> cases()
{
    std::vector<Case> all;
    for (Writing w : {Writing::plain, Writing::call, Writing::index})
        for (const Setting& s : settings())
            all.push_back({w, s});
    return all;
}

std::string caseName(const ::testing::TestParamInfo<Case>& info)
{
    const Case& c = info.param;
    const std::string writing = c.writing == Writing::plain ? "plain"
                                : c.writing == Writing::call ? "call"
                                                             : "index";
    return writing + "_extrapolation" + std::to_string(c.setting.extrapolation) + "_representation" +
           std::to_string(c.setting.representation);
}

INSTANTIATE_TEST_SUITE_P(Writings, CopyShapes, ::testing::ValuesIn(cases()), caseName);

}  // namespace shapes

}  // namespace
