// Generated networks of 3 to 6 processes, each written twice: its clock
// updates on the edges, and the same updates through user functions
// (reference parameters, parameters passed on in another order, nested
// calls, indexed and select-bound arguments, local constants, an index
// passed as an integer, a function of no parameters). Every query kind,
// under every extrapolation and every state representation, answers the
// same letter, the same refusal and the same bounds in both forms, and the
// function form's search takes at most twice the states of the edge form's.
//
// A failure names the seed; KORVEN_GENERATED_MODELS and
// KORVEN_GENERATED_FIRST run more or other networks.
#include "model_text.h"
#include "query_letters.h"

#include "base/exceptions.h"
#include "base/page_blocks.h"
#include "bench/models.h"
#include "model/typecheck/entry_points.h"
#include "server/model_check_text.h"
#include "tests/generated_model.h"
#include "tests/model_count.h"
#include "verifier/checker/model_checker.h"
#include "verifier/checker/property_builder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using korven_test::automaton;
using korven_test::document;
using korven_test::Draw;
using korven_test::Place;
using korven_test::Step;

// Both forms declare every function, so that their variables are the same.
const char* const functions =
    "clock c[4]; int[0,3] ix; chan h;\n"
    "void rs(clock &r) { r = 0; }\n"
    "void st(clock &r) { const int v = 2; r = v; }\n"
    "void sv(clock &r, int v) { r = v; }\n"
    "void cp(clock &a, clock &b) { a = b; }\n"
    "void sw(clock &b, clock &a) { cp(a, b); }\n"
    "void ad(clock &a, clock &b) { const int d = 1; a = b + d; }\n"
    "void tk(clock &a, clock &b) { a = b - 1; }\n"
    "void ct(clock &a, clock &b) { rs(a); ad(b, a); }\n"
    "void at(int i, int j) { c[i] = c[j] + 2; }\n"
    "void g3() { c[3] = 3; }\n";

// Declared besides in the networks whose calls loop and branch.
const char* const loopsAndBranches =
    "meta int[0,3] m;\n"
    "void zr(int lo, int hi) { int k; for (k = lo; k <= hi; k++) c[k] = 0; }\n"
    "void up(int j) { for (k : int[1,2]) c[k] = c[j] + k; }\n"
    "void wc(int i, int j) { int k = 0; while (k < 2) { c[i] = c[j] + k; k++; } }\n"
    "void bz(clock &a, clock &b, int v) { if (v > 1) a = b; else a = 0; }\n"
    "void bs(clock &a, int v) { if (v > 1) a = 0; else a = 2; }\n"
    "void ms(clock &a, int v) { m = v; a = m; }\n"
    "void wm(meta int[0,3] &r, int v) { r = v; }\n";

struct Written
{
    std::string onEdge;
    std::string throughFunctions;
    std::vector<std::string> queries;
};

struct Update
{
    std::string guard;
    std::string onEdge;
    std::string called;
};

// One update of clocks, in both forms; a and b are elements of c (indexed
// by a literal, by ix or by the select's s), i and j their indices. With
// loops, also calls that loop, branch, and write the meta scratch variable
// m, directly or through a reference.
Update update(Draw& draw, const std::string& i, const std::string& j, bool loops)
{
    const std::string a = "c[" + i + "]", b = "c[" + j + "]";
    switch (draw.below(loops ? 17 : 10)) {
    case 0: return {"", a + " = 0", "rs(" + a + ")"};
    case 1: return {"", a + " = 2", "st(" + a + ")"};
    case 2: return {"", a + " = 1", "sv(" + a + ", 1)"};
    case 3: return {"", a + " = " + b, "cp(" + a + ", " + b + ")"};
    case 4: return {"", a + " = " + b, "sw(" + b + ", " + a + ")"};
    case 5: return {"", a + " = " + b + " + 1", "ad(" + a + ", " + b + ")"};
    case 6: return {b + " >= 1", a + " = " + b + " - 1", "tk(" + a + ", " + b + ")"};
    case 7: return {"", a + " = 0, " + b + " = " + a + " + 1", "ct(" + a + ", " + b + ")"};
    case 8: return {"", a + " = " + b + " + 2", "at(" + i + ", " + j + ")"};
    case 9: return {"", "c[3] = 3", "g3()"};
    case 10: return {"", a + " = 0", "zr(" + i + ", " + i + ")"};
    case 11: return {"", "c[1] = " + b + " + 1, c[2] = " + b + " + 2", "up(" + j + ")"};
    case 12: return {"", a + " = " + b + ", " + a + " = " + b + " + 1", "wc(" + i + ", " + j + ")"};
    case 13: {
        const int v = draw.below(4);
        return {"", a + (v > 1 ? " = " + b : " = 0"), "bz(" + a + ", " + b + ", " + std::to_string(v) + ")"};
    }
    case 14: return {"", a + " = (" + j + " > 1 ? 0 : 2)", "bs(" + a + ", " + j + ")"};
    case 15: return {"", "m = " + j + ", " + a + " = m", "ms(" + a + ", " + j + ")"};
    default: return {"", "m = " + j + ", " + a + " = m", "wm(m, " + j + "), " + a + " = m"};
    }
}

// 2 to 5 processes of three locations whose edges reset, set and copy the
// clocks, now and then in a synchronisation over h; a last one bounds
// every clock, so that a search without extrapolation ends too. Queries of
// every kind over their locations and clocks.
Written generated(uint64_t seed, bool loops)
{
    Draw draw(seed * 0x9e3779b97f4a7c15ULL + 7);
    Written w;
    std::string edgeTemplates, functionTemplates, system;
    const int processes = draw.between(2, 5);
    const auto index = [&](bool selected) -> std::string {
        const int k = draw.below(selected ? 6 : 5);
        return k < 4 ? std::to_string(k) : k == 4 ? "ix" : "s";
    };
    const auto literal = [&](int lo, int hi) { return std::to_string(draw.between(lo, hi)); };
    for (int p = 0; p < processes; ++p) {
        std::vector<std::vector<std::string>> labels;
        const int edges = draw.between(3, 4);
        for (int e = 0; e < edges; ++e) {
            const bool selected = draw.chance(30);
            const std::string i = index(selected), j = index(selected);
            Update u = update(draw, i, j, loops);
            std::string guard = u.guard;
            if (guard.empty() && draw.chance(40))
                guard = "c[" + literal(0, 3) + "] " + (draw.chance(50) ? ">= " : "< ") + literal(1, 3);
            if (draw.chance(30)) {
                u.onEdge += ", ix = (ix + 1) % 4";
                u.called += ", ix = (ix + 1) % 4";
            }
            const std::string sync = draw.chance(20) ? (draw.chance(50) ? "h!" : "h?") : "";
            labels.push_back({"L" + literal(0, 2), "L" + literal(0, 2), guard, u.onEdge, u.called, sync,
                              selected ? "s : int[0,3]" : ""});
        }
        std::vector<Step> edgeSteps, functionSteps;
        for (const auto& l : labels) {
            edgeSteps.push_back({l[0].c_str(), l[1].c_str(), l[2].c_str(), l[3].c_str(), l[5].c_str(), "",
                                 l[6].c_str()});
            functionSteps.push_back({l[0].c_str(), l[1].c_str(), l[2].c_str(), l[4].c_str(), l[5].c_str(),
                                     "", l[6].c_str()});
        }
        const std::string bound = "c[" + literal(0, 3) + "] <= " + literal(3, 6);
        const std::vector<Place> places = {{"L0", bound.c_str()}, {"L1"}, {"L2"}};
        const std::string name = "T" + std::to_string(p);
        edgeTemplates += automaton(name, "", "", places, edgeSteps);
        functionTemplates += automaton(name, "", "", places, functionSteps);
        system += "P" + std::to_string(p) + " = " + name + "();\n";
    }
    const std::string watch =
        automaton("W", "", "", {{"L0", "c[0] <= 7 && c[1] <= 7 && c[2] <= 7 && c[3] <= 7"}}, {});
    system += "system ";
    for (int p = 0; p < processes; ++p)
        system += "P" + std::to_string(p) + ", ";
    system += "W;";
    const std::string declarations = std::string(functions) + (loops ? loopsAndBranches : "");
    w.onEdge = document(declarations, edgeTemplates + watch, system);
    w.throughFunctions = document(declarations, functionTemplates + watch, system);

    const auto location = [&] {
        return "P" + std::to_string(draw.below(std::size_t(processes))) + ".L" + literal(0, 2);
    };
    const auto clock = [&] { return "c[" + literal(0, 3) + "]"; };
    const auto difference = [&] {
        const std::string x = clock(), y = clock();
        return x + " - " + y + (draw.chance(50) ? " > " : " <= ") + literal(-2, 4);
    };
    std::vector<std::string>& q = w.queries;
    q.push_back("E<> " + location() + " && " + difference());
    q.push_back("E<> " + location() + " && " + clock() + " > " + literal(1, 6));
    q.push_back("A[] " + difference());
    q.push_back("A[] " + location() + " imply " + clock() + " <= " + literal(1, 6));
    q.push_back("E[] not " + location());
    q.push_back("E[] " + clock() + " <= " + literal(2, 7));
    q.push_back("A<> " + location());
    q.push_back("A<> " + clock() + " >= " + literal(1, 5));
    q.push_back(location() + " --> " + location());
    q.push_back(draw.chance(50) ? "E<> deadlock" : "A[] not deadlock");
    q.push_back("sup: " + clock() + ", ix");
    q.push_back("sup{" + location() + "}: " + clock());
    q.push_back("inf{" + location() + "}: " + clock());
    return w;
}

struct Setting
{
    int extrapolation;
    int representation;
    SearchOrder order = SearchOrder::breadthFirst;
};

std::string settingName(const Setting& s)
{
    return "extrapolation " + std::to_string(s.extrapolation) + ", representation " +
           std::to_string(s.representation);
}

// What a query answers and what its search costs.
struct Outcome
{
    // The letter and the answer text (the bounds), or the refusal.
    std::string answer;
    // The states the search took; -1 for a query refused.
    int64_t explored = -1;
};

// Each query checked as a client's check runs it under the setting, but
// without its trace.
std::vector<Outcome> outcomes(const std::string& model, const Setting& setting,
                              const std::vector<std::string>& queries)
{
    ZEPH::TimedAutomataSystem system;
    if (buildSystemFromXmlBuffer(model, &system, true) != 0 || system.hasErrors())
        return {};
    Options options;
    options.extrapolation = Extrapolation(setting.extrapolation);
    options.representation = Representation(setting.representation);
    options.order = setting.order;
    options.progressEnabled = true;
    const ModelCheckerRef checker = new ModelChecker(&system, options, base::processPageBlocks());
    std::vector<Outcome> found;
    for (const std::string& query : queries) {
        Outcome& outcome = found.emplace_back();
        try {
            const PropertyBuilderRef builder = checker->createPropertyBuilder();
            builder->parse(query.c_str());
            if (system.hasErrors()) {
                outcome.answer = "refused: " + system.getErrors().front().message;
                system.clearErrors();
                system.clearWarnings();
                continue;
            }
            const base::ObjectRef<bench_support::CountingJob> job =
                new bench_support::CountingJob(builder->getProperties().front());
            checker->check(job.get());
            outcome.answer = std::string(server::resultLetter(job->getResult())) + "\n" + checker->getText();
            outcome.explored = job->ticks;
        } catch (const KorvenException& e) {
            outcome.answer = std::string("refused: ") + e.what();
        } catch (const std::runtime_error& e) {
            outcome.answer = std::string("refused: ") + e.what();
        }
        system.clearErrors();
        system.clearWarnings();
    }
    return found;
}

// An integer parameter that indexes the clocks stands for what its call
// passes: at(3, 0) copies c[0] plus 2 into c[3] alone, as c[3] = c[0] + 2
// on the edge does, where every element of c copying every other with an
// offset would refuse the queries that compare clocks.
TEST(ClockFunctionTable, IndexPassedByValueNamesTheElementsOfItsCall)
{
    const auto model = [](const char* update) {
        const char* bounds = "c[0] <= 7 && c[1] <= 7 && c[2] <= 7 && c[3] <= 7";
        return "newXMLSystem3\n" +
               document(functions,
                        automaton("T0", "", "", {{"L0", "c[0] <= 5"}}, {{"L0", "L0", "", update}}) +
                            automaton("W", "", "", {{"L0", bounds}}, {}),
                        "P0 = T0(); system P0, W;") +
               ".\n";
    };
    const std::vector<std::string> queries = {"A[] c[2] - c[3] > 3", "E<> c[3] - c[0] == 2",
                                              "A[] c[3] - c[0] <= 2", "sup: c[3]"};
    const std::vector<std::string> letters = {"N", "M", "T", "T"};
    EXPECT_EQ(korven_test::queryLetters(model("c[3] = c[0] + 2, ix = (ix + 1) % 4"), queries), letters);
    EXPECT_EQ(korven_test::queryLetters(model("at(3, 0), ix = (ix + 1) % 4"), queries), letters);
}

// Copies with offsets on edges a run takes once, and a query that compares
// two clocks: the difference is kept at every value the copies may move it
// to, a hundred and more on each pair of clocks. A zone that lay across
// them all was split at each before its extrapolation, into more pieces
// than any search can hold, though the extrapolation left it as it was:
// the first step never ended. It answers at once, in either form.
TEST(ClockFunctionTable, AnswersWhereCopiesMoveAComparedDifferenceFar)
{
    const auto model = [](const std::vector<const char*>& updates) {
        const auto process = [](const char* name, const char* invariant, std::vector<Step> steps) {
            return automaton(name, "", "", {{"L0", invariant}, {"L1"}, {"L2"}}, steps);
        };
        return "newXMLSystem3\n" +
               document(functions,
                        process("T0", "c[1] <= 20", {{"L0", "L2", "c[ix] >= 1", updates[0]}}) +
                            process("T1", "c[2] <= 12", {}) +
                            process("T2", "c[2] <= 20",
                                    {{"L0", "L1", "", updates[1]}, {"L1", "L0", "", updates[2]}}) +
                            process("T3", "c[0] <= 12",
                                    {{"L0", "L1", "", updates[3]},
                                     {"L1", "L1", "", updates[4], "", "", "s : int[0,3]"}}) +
                            process("T4", "c[2] <= 20", {{"L0", "L2", "", updates[5]}}) +
                            automaton("W", "", "", {{"L0"}}, {}),
                        "P0 = T0(); P1 = T1(); P2 = T2(); P3 = T3(); P4 = T4();\n"
                        "system P0, P1, P2, P3, P4, W;") +
               ".\n";
    };
    const std::vector<std::string> query = {"E<> P0.L1 && c[3] - c[1] <= 1"};
    const std::vector<const char*> onEdges = {"c[2] = c[ix] - 1, ix = (ix + 1) % 4",
                                              "c[0] = c[3] + 2, ix = (ix + 1) % 4",
                                              "c[0] = c[ix]",
                                              "c[1] = c[2] + 2",
                                              "c[3] = 3",
                                              "c[3] = c[0]"};
    const std::vector<const char*> called = {"tk(c[2], c[ix]), ix = (ix + 1) % 4",
                                             "at(0, 3), ix = (ix + 1) % 4",
                                             "cp(c[0], c[ix])",
                                             "at(1, 2)",
                                             "g3()",
                                             "sw(c[0], c[3])"};
    EXPECT_EQ(korven_test::queryLetters(model(onEdges), query), std::vector<std::string>{"F"});
    EXPECT_EQ(korven_test::queryLetters(model(called), query), std::vector<std::string>{"F"});
}

// One model whose updates are made on its edges and the same model whose
// updates go through calls: what a call reads and writes is taken in the
// order its body runs, a loop whose turns its call fixes turn by turn and
// a branch its call decides as the one taken. Each form answers as the
// edges do and takes at most twice their states.
struct CallCase
{
    const char* name;
    std::string onEdge;
    std::vector<std::string> called;
    std::vector<std::string> queries;
    Setting setting{0, 1};
};

// A meta variable every step writes before it reads it, inside the
// function as on the edge, holds a value of each of hundreds of selects:
// kept in the states, it would multiply them.
std::string scratchModel(const char* update)
{
    return document("clock x; meta int[0,300] s; int[0,1] v;\n"
                    "void f(int[0,300] k) { s = k; v = s % 2; }\n"
                    "void wref(meta int[0,300] &r, int k) { r = k; }\n"
                    "void g(int[0,300] k) { if (k > 150) s = k; else s = 300 - k; v = s % 2; }\n"
                    "void h(int n, int[0,300] k) { int i; for (i = 0; i < n; i++) s = k; v = s % 2; }\n",
                    automaton("P", "", "", {{"L0"}, {"L1"}, {"L2"}},
                              {{"L0", "L1", "", update, "", "", "i : int[0,300]"},
                               {"L1", "L0", "x > 1", "x = 0"}}),
                    "system P;");
}

// A copy with an offset after a guard that keeps it in range: made in a
// loop of one turn, it copies one clock into one other, as on the edge,
// where every clock copying every other would refuse the queries.
std::string copyModel(const char* update)
{
    return document("clock c[2]; int[0,1] n;\n"
                    "void ci(int i, int j) { c[i] = c[j] - 2; }\n"
                    "void sh(int lo, int hi) { int i; for (i = hi; i > lo; i--) c[i] = c[i - 1] - 2; }\n"
                    "void fr(int j) { for (i : int[1,1]) c[i] = c[j] - 2; }\n"
                    "void wh(int j) { int i = 1; while (i <= 1) { c[i] = c[j] - 2; i++; } }\n"
                    "void dw(int j) { int i = 1; do { c[i] = c[j] - 2; i++; } while (i < 2); }\n"
                    "void bn(int j) { if (n == 0) c[1] = c[j] - 2; else c[1] = c[j] - 2; n = 1 - n; }\n",
                    automaton("P", "", "", {{"L0", "c[0] <= 5"}, {"L1"}},
                              {{"L0", "L1", "c[0] >= 2", update}, {"L1", "L0", "", "c[0] = 0"}}),
                    "system P;");
}

// A reset in a loop then a copy in a branch on the state: the reset is
// sure, so the copy takes its value, as the edge form's does.
std::string resetThenCopyModel(const std::vector<Step>& steps)
{
    return document("clock c[3]; int[0,2] ix;\n"
                    "void lcp0(clock &a, clock &b) { const int d = 0; a = b + d; }\n"
                    "void fr0(int lo, int hi) { int i; for (i = lo; i <= hi; i++) c[i] = 0; }\n"
                    "void ifixn1e(int v, clock &a, clock &b, clock &w) { if (ix == v) a = b - 1; else a = w; }\n"
                    "void fep2(int j) { for (i : int[0,2]) if (i == ix) c[i] = c[j] + 2; }\n",
                    automaton("TP0", "", "", {{"L0"}, {"L1"}, {"L2"}, {"L3"}},
                              {{"L0", "L1", "", "lcp0(c[ix], c[2])"}}) +
                        automaton("TP1", "", "", {{"L0"}, {"L1"}, {"L2"}, {"L3"}}, steps),
                    "P0 = TP0(); P1 = TP1(); system P0, P1;");
}

TEST(ClockFunctionTable, CallsAnswerAndCostAsTheirEdgeForms)
{
    const Setting depthFirst{1, 3, SearchOrder::depthFirst};
    const CallCase cases[] = {
        {"scratch",
         scratchModel("s = i, v = s % 2"),
         {scratchModel("f(i)"), scratchModel("wref(s, i), v = s % 2"), scratchModel("g(i)"),
          scratchModel("h(1, i)")},
         {"E<> P.L2", "E<> P.L1 && v == 1", "sup: v"}},
        {"copies",
         copyModel("c[1] = c[0] - 2"),
         {copyModel("ci(1, 0)"), copyModel("sh(0, 1)"), copyModel("fr(0)"), copyModel("wh(0)"),
          copyModel("dw(0)"), copyModel("bn(0)")},
         {"E<> P.L1 && c[1] >= 3", "sup{P.L1}: c[0]", "A[] c[1] <= 3"}},
        {"reset then copy",
         resetThenCopyModel({{"L2", "L3", "ix == 2", "c[2] = 0, c[ix] = c[2] - 1"},
                             {"L2", "L3", "ix != 2", "c[2] = 0, c[ix] = c[ix]"}}),
         {resetThenCopyModel({{"L2", "L3", "", "fr0(2, 2), ifixn1e(2, c[ix], c[2], c[ix])"}})},
         {"sup{P1.L0}: c[1]"},
         depthFirst},
    };
    for (const CallCase& c : cases) {
        const std::vector<Outcome> onEdge = outcomes(c.onEdge, c.setting, c.queries);
        ASSERT_EQ(onEdge.size(), c.queries.size()) << c.name;
        for (std::size_t form = 0; form < c.called.size(); ++form) {
            const std::vector<Outcome> called = outcomes(c.called[form], c.setting, c.queries);
            ASSERT_EQ(called.size(), c.queries.size()) << c.name << " " << form;
            for (std::size_t k = 0; k < c.queries.size(); ++k) {
                EXPECT_EQ(called[k].answer, onEdge[k].answer) << c.name << " " << form << ": " << c.queries[k];
                if (onEdge[k].explored >= 0) {
                    EXPECT_LE(called[k].explored, 2 * onEdge[k].explored)
                        << c.name << " " << form << ": " << c.queries[k];
                }
            }
        }
    }
}

#if defined(__SANITIZE_ADDRESS__) || !defined(NDEBUG)
constexpr uint64_t defaultModels = 2;
#else
constexpr uint64_t defaultModels = 16;
#endif

// A network of five or six processes may have a state space of hundreds of
// thousands of states (that of seed 38 holds 358,512, some 25 seconds a
// search): the size of the product, no fault, and the table checks each
// query forty times. Such networks are left out.
constexpr int64_t largestSpace = 3000;

void expectSameAnswersAndCosts(bool loops)
{
    const uint64_t first = fromEnvironment("KORVEN_GENERATED_FIRST", 1);
    const uint64_t count = fromEnvironment("KORVEN_GENERATED_MODELS", defaultModels);
    for (uint64_t seed = first; seed < first + count; ++seed) {
        const Written w = generated(seed, loops);
        const std::vector<Outcome> whole = outcomes(w.onEdge, {0, 1}, {"A[] true"});
        ASSERT_EQ(whole.size(), 1u) << "seed " << seed << "\n" << w.onEdge;
        if (whole.front().explored > largestSpace)
            continue;
        bool failed = false;
        for (int extrapolation = 0; extrapolation <= 4; ++extrapolation)
            for (int representation = 0; representation <= 3; ++representation) {
                const Setting setting{extrapolation, representation};
                const std::vector<Outcome> onEdge = outcomes(w.onEdge, setting, w.queries);
                const std::vector<Outcome> called = outcomes(w.throughFunctions, setting, w.queries);
                ASSERT_EQ(onEdge.size(), w.queries.size()) << "seed " << seed << "\n" << w.onEdge;
                ASSERT_EQ(called.size(), w.queries.size()) << "seed " << seed << "\n" << w.throughFunctions;
                for (std::size_t k = 0; k < w.queries.size(); ++k) {
                    const Outcome& e = onEdge[k];
                    const Outcome& c = called[k];
                    EXPECT_EQ(c.answer, e.answer)
                        << "seed " << seed << ", " << settingName(setting) << ": " << w.queries[k];
                    // A search of the function form takes about the states of
                    // the edge form's: its constants are the same.
                    if (e.explored >= 0 && c.explored >= 0) {
                        EXPECT_LE(c.explored, 2 * e.explored)
                            << "seed " << seed << ", " << settingName(setting) << ": " << w.queries[k];
                    }
                    failed |= c.answer != e.answer || (e.explored >= 0 && c.explored > 2 * e.explored);
                }
            }
        if (failed)
            ADD_FAILURE() << "seed " << seed << ", on the edges:\n" << w.onEdge;
    }
}

TEST(ClockFunctionTable, AnswersAndCostsAsTheUpdatesOnTheEdge)
{
    expectSameAnswersAndCosts(false);
}

// Calls that loop a known number of turns, branch on an integer or on the
// select value, and write a meta variable that the step reads after.
TEST(ClockFunctionTable, AnswersAndCostsAsTheUpdatesOnTheEdgeThroughLoopsAndBranches)
{
    expectSameAnswersAndCosts(true);
}

}  // namespace
