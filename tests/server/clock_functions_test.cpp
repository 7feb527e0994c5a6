// Updates of clocks written through user functions (reference parameters,
// nested calls that pass them on in another order, indexed and
// select-bound arguments, local constants) are judged as the same updates
// written on the edge: the same answers, the same bounds, and the same
// constants for the extrapolation, so that a search costs what the edge
// form costs. Both forms of a model declare the same functions, so that
// their variables are the same too.
#include "model_text.h"
#include "query_letters.h"

#include "../verifier/compiled_model.h"
#include "base/page_blocks.h"
#include "model/typecheck/entry_points.h"
#include "tests/generated_model.h"
#include "verifier/checker/job.h"
#include "verifier/checker/model_checker.h"
#include "verifier/checker/property_builder.h"
#include "verifier/system/constraint_expression.h"
#include "verifier/system/extrapolation_info.h"
#include "verifier/system/location.h"
#include "verifier/system/query_bounds.h"

#include <gtest/gtest.h>

#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using korven_test::automaton;
using korven_test::document;
using korven_test::Place;
using korven_test::Step;

// ---- the work of a search ------------------------------------------------------------

// Counts the states the search takes from its waiting list.
class CountedJob : public AbstractJob
{
public:
    using AbstractJob::AbstractJob;
    void tick() override { ++explored; }
    void reportError(const std::string&) override {}
    int64_t explored = 0;
};

struct Work
{
    int32_t result;
    int64_t explored;
    std::string refusal;
    bool operator==(const Work&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Work& w)
{
    return os << "result " << w.result << " explored " << w.explored << " " << w.refusal;
}

// Each query's result, or the reason it is refused, with the states its
// searches took; each on the model compiled afresh, as an error of the
// model ends what a compilation answers.
std::vector<Work> searchWork(const std::string& xml, const std::vector<std::string>& queries,
                             int extrapolation)
{
    std::vector<Work> found;
    for (const std::string& query : queries) {
        ZEPH::TimedAutomataSystem model;
        EXPECT_EQ(buildSystemFromXmlBuffer(xml, &model, true), 0) << xml;
        Options options;
        options.progressEnabled = true;
        options.extrapolation = Extrapolation(extrapolation);
        const ModelCheckerRef checker = new ModelChecker(&model, options, base::processPageBlocks());
        const PropertyBuilderRef builder = checker->createPropertyBuilder();
        builder->parse(query.c_str());
        if (builder->getProperties().size() != 1) {
            ADD_FAILURE() << query;
            return found;
        }
        const base::ObjectRef<CountedJob> job = new CountedJob(builder->getProperties().front());
        std::string refusal;
        try {
            checker->check(job.get());
        } catch (const SystemException& e) {
            refusal = e.what();
        }
        found.push_back({job->getResult(), job->explored, refusal});
    }
    return found;
}

// ---- models from the field, each written both ways ------------------------------------

const char* const resetFunctions = "clock x, z;\n"
                                   "void reset(clock &a) { a = 0; }\n"
                                   "void set(clock &a) { a = 3; }\n"
                                   "void setZ() { z = 3; }";

// A loop adds 3 to x into z where z - x > 1; B's loop sets x to 4 and z to
// 0 (or 3).
std::string resetModel(const char* reset)
{
    return document(resetFunctions,
                    automaton("P", "", "", {{"A"}, {"B"}},
                              {{"A", "A", "x < 1 && z - x > 1", "z = x + 3"},
                               {"A", "B"},
                               {"B", "B", "", reset}}),
                    "system P;");
}

// x takes z and y is reset, then x takes y plus 2 at once on the way back.
std::string copyModel(const char* copy)
{
    return document("clock x, y, z;\nvoid cp(clock &a, clock &b) { a = b; }",
                    automaton("P", "", "", {{"A"}, {"B", "", true}},
                              {{"A", "B", "", copy}, {"B", "A", "", "x = y + 2"}}),
                    "system P;");
}

// Under lower and upper bounds: A's loop, once c[0] >= 4, copies c[0]
// into c[1] and resets c[0]; C is left with c[0] set to c[1] plus 1.
std::string lowerUpperModel(const char* copy)
{
    const std::string loop = std::string(copy) + ", c[0] = 0";
    return document("clock c[2];\nvoid cp(clock &a, clock &b) { a = b; }",
                    automaton("P", "", "", {{"A", "c[1] <= 4"}, {"C"}},
                              {{"A", "A", "c[0] >= 4", loop.c_str()}, {"A", "C", "", "c[0] = c[1] + 1"}}),
                    "system P;");
}

// Two processes set and copy three clocks, z by a function that sets it to
// n, x by one that resets it.
std::string slowModel(const char* setZ, const char* resetX)
{
    const std::string setting = std::string("x = y + 1, ") + setZ + ", n = (n + 1) % 5";
    const std::string resetting = std::string(resetX) + ", y = 0, n = (n + 1) % 5";
    return document(
        "clock x, y, z; int[0,4] n;\nvoid f0_1_1(clock &a) { a = n; }\nvoid f1_3_0(clock &a) { a = 0; }",
        automaton("P0", "", "", {{"L0"}, {"L1"}, {"L2"}},
                  {{"L0", "L2", "", "z = y + 2, z = n, n = (n + 1) % 5"},
                   {"L0", "L0", "", setting.c_str()},
                   {"L2", "L1", "", "z = 4, z = 0"},
                   {"L2", "L0", "", "x = 0"}}) +
            automaton("P1", "", "", {{"L0"}, {"L1"}, {"L2", "y <= 4"}},
                      {{"L1", "L2", "", "x = z, x = z + 2"},
                       {"L1", "L1", "", "x = z, x = 1"},
                       {"L1", "L0", "z < 3 && n == 2", "x = n, x = 3"},
                       {"L0", "L2", "", resetting.c_str()}}),
        "system P0, P1;");
}

// No edge lies on a loop. P0 adds 3 to c[ix] and then sets it to c[3] less
// 2, which is negative until c[3] reaches 2, through functions that copy on
// a condition; a select-bound element takes 2 more, or c[3].
std::string selectedCopiesModel(const char* adding)
{
    return document("clock c[4];\nint[0,3] ix;\n"
                    "void cdp3(clock &a, clock &b, int v) { if (v == 1) a = b + 3; }\n"
                    "void cdn2(clock &a, clock &b, int v) { if (v == 1) a = b - 2; }",
                    automaton("TP0", "", "", {{"L0"}, {"L1"}, {"L2"}},
                              {{"L0", "L1", "", adding},
                               {"L1", "L2", "c[1] > 4", "c[s] = c[s] + 2", "", "", "s : int[0,3]"}}) +
                        automaton("TP1", "clock &pc", "", {{"L0"}, {"L1"}, {"L2"}},
                                  {{"L0", "L2", "c[0] >= 2 && ix == 0", "c[s] = c[3]", "", "", "s : int[0,3]"}}),
                    "P0 = TP0(); P1 = TP1(c[0]); system P0, P1;");
}

// No edge lies on a loop either: copies less 2 and plain ones through
// nested functions that pass c[ix] on, some in the other order, beside an
// unused select. The first copies c[0] less 2 at time 0: an error of the
// model.
std::string indexedCopiesModel(const char* first, const char* second, const char* third)
{
    return document("clock c[4];\nint[0,3] ix;\n"
                    "void cpp0(clock &a, clock &b) { a = b; }\n"
                    "void swp0(clock &a, clock &b) { cpp0(b, a); }\n"
                    "void cpn2(clock &a, clock &b) { a = b - 2; }\n"
                    "void crp0(clock &a, clock &b, clock &r) { a = b; r = 0; }\n"
                    "void swn2(clock &a, clock &b) { cpn2(b, a); }\n"
                    "void ddn2(clock &p, clock &q) { swn2(q, p); }",
                    automaton("TP0", "", "", {{"L0"}, {"L1"}, {"L2"}, {"L3", "", true}}, {{"L0", "L2", "", first}}) +
                        automaton("TP1", "", "", {{"L0"}, {"L1", "", true}, {"L2"}},
                                  {{"L0", "L1", "", second, "", "", "s : int[0,3]"}, {"L1", "L2", "", third}}),
                    "P0 = TP0(); P1 = TP1(); system P0, P1;");
}

struct FieldCase
{
    const char* name;
    std::string onEdge;
    std::string throughFunction;
    std::vector<std::string> queries;
    std::vector<std::string> letters;
    int extrapolation = 0;
};

std::ostream& operator<<(std::ostream& os, const FieldCase& c) { return os << c.name; }

class FieldModels : public ::testing::TestWithParam<FieldCase>
{
};

TEST_P(FieldModels, AnswerAsTheUpdatesOnTheEdge)
{
    const FieldCase& c = GetParam();
    const std::string options =
        c.extrapolation ? "setOptions\nextrapolation " + std::to_string(c.extrapolation) + "\n.\n" : "";
    for (const std::string* model : {&c.onEdge, &c.throughFunction})
        EXPECT_EQ(korven_test::queryLetters(options + "newXMLSystem3\n" + *model + ".\n", c.queries),
                  c.letters)
            << *model;
}

// The same search, state for state: the function form costs what the edge
// form costs.
TEST_P(FieldModels, TakeAsManyStatesAsTheUpdatesOnTheEdge)
{
    const FieldCase& c = GetParam();
    EXPECT_EQ(searchWork(c.throughFunction, c.queries, c.extrapolation),
              searchWork(c.onEdge, c.queries, c.extrapolation));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FieldModels,
    ::testing::Values(
        // The reference argument a function only writes is no clock the
        // update reads: no copy from z into x closes a loop with z = x + 3.
        FieldCase{"ResetThroughAFunction", resetModel("x = 4, z = 0"), resetModel("x = 4, reset(z)"),
                  {"E<> P.B", "A[] z - x <= 3", "E<> P.B && z > 5"},
                  {"M", "T", "M"}},
        // Nor is it when the function sets it to a value other than 0, or
        // when a function without parameters sets it.
        FieldCase{"SetThroughAFunction", resetModel("x = 4, z = 3"), resetModel("x = 4, set(z)"),
                  {"E<> P.B", "A[] z - x <= 3", "E<> P.B && z > 5"},
                  {"M", "T", "M"}},
        FieldCase{"SetByAFunctionWithoutParameters", resetModel("x = 4, z = 3"), resetModel("x = 4, setZ()"),
                  {"E<> P.B", "A[] z - x <= 3", "E<> P.B && z > 5"},
                  {"M", "T", "M"}},
        // Nor is the clock a function copies into.
        FieldCase{"CopyThroughAFunction", copyModel("x = z, y = 0"), copyModel("cp(x, z), y = 0"),
                  {"E<> P.A && x - y < -1", "A[] P.A imply x - y >= 0"},
                  {"F", "T"}},
        // Lower and upper bounds forced on a copy: maybe, whichever way it
        // is written, with the bounds the copy passes on.
        FieldCase{"CopyThroughAFunctionUnderLowerUpper", lowerUpperModel("c[1] = c[0]"),
                  lowerUpperModel("cp(c[1], c[0])"), {"E[] P.A", "A<> P.C"}, {"M", "N"}, 4},
        // Constants that reach only the clocks the values come from: the
        // set z and the reset x carry none of each other's.
        FieldCase{"SetAndResetThroughFunctions", slowModel("z = n", "x = 0"),
                  slowModel("f0_1_1(z)", "f1_3_0(x)"), {"E<> x - y > 2"}, {"F"}},
        // Copies that a run takes at most once refuse nothing, with offsets,
        // on a condition or select-bound.
        FieldCase{"SelectedCopiesOffLoops", selectedCopiesModel("c[ix] = c[ix] + 3, c[ix] = c[3] - 2"),
                  selectedCopiesModel("cdp3(c[ix], c[ix], 1), cdn2(c[ix], c[3], 1)"),
                  {"E<> P0.L1 && c[2] - c[3] <= -1"}, {"E"}},
        FieldCase{"IndexedCopiesOffLoops",
                  indexedCopiesModel("c[1] = c[ix] - 2, c[3] = c[ix], c[ix] = 0", "c[ix] = c[1] - 2",
                                     "c[ix] = c[3]"),
                  indexedCopiesModel("cpn2(c[1], c[ix]), crp0(c[3], c[ix], c[ix])", "ddn2(c[ix], c[1])",
                                     "swp0(c[3], c[ix])"),
                  {"E<> P1.L1 && c[1] - c[2] > 10", "E<> P1.L1 && c[1] - c[2] > 100"}, {"E", "E"}}),
    [](const ::testing::TestParamInfo<FieldCase>& info) { return std::string(info.param.name); });

// ---- copies whose constants grow -----------------------------------------------------

// Two processes and five clocks that copy with offsets (x0 = y + 2, z0 = y,
// x1 = z0), every invariant's constants times scale. P0 never leaves L0.
std::string offsetCopiesModel(int scale)
{
    const auto times = [scale](const char* a, int ka, const char* b, int kb, const char* c, int kc) {
        return std::string(a) + " <= " + std::to_string(ka * scale) + " && " + b + " <= " +
               std::to_string(kb * scale) + " && " + c + " <= " + std::to_string(kc * scale);
    };
    const std::string p0[] = {times("x0", 3, "z0", 6, "y", 14), times("x0", 7, "z0", 6, "y", 9),
                              times("x0", 4, "z0", 11, "y", 12)};
    const std::string p1[] = {times("x1", 8, "z1", 6, "y", 9), times("x1", 4, "z1", 8, "y", 9),
                              times("x1", 8, "z1", 12, "y", 12)};
    return document("clock x0, x1, y, z0, z1; int[0,3] n; chan c;",
                    automaton("P0", "", "", {{"L0", p0[0].c_str()}, {"L1", p0[1].c_str()}, {"L2", p0[2].c_str()}},
                              {{"L0", "L0", "z1 > 6", "x0 = 0, z0 = 0, n = 3"},
                               {"L1", "L2", "n < 3", "x0 = 0"},
                               {"L1", "L0", "x0 >= 2", "z0 = y", "c!"},
                               {"L1", "L0", "x0 >= 0 && n < 2", "x0 = y + 2"}}) +
                        automaton("P1", "", "", {{"L0", p1[0].c_str()}, {"L1", p1[1].c_str()}, {"L2", p1[2].c_str()}},
                                  {{"L0", "L0", "x1 >= 2", "x1 = 0, y = 0", "c?"},
                                   {"L1", "L2", "x1 >= 3", "x1 = z0"},
                                   {"L0", "L0", "x1 >= 3", "z1 = y, z1 = 0"}}),
                    "system P0, P1;");
}

// A model and a query that compares two clocks, as the difference it adds
// to the bounds.
struct Sized
{
    std::string model;
    std::string query;
    dbm::difference_t compared;
};

struct GrowthCase
{
    const char* name;
    // The same model and query with ever larger constants.
    std::vector<Sized> sizes;
    int32_t result;
    // The most work the load and the query's bounds may take.
    uint64_t most;
};

struct BoundsWork
{
    uint64_t steps;
    // The difference constraints the extrapolation keeps, over all locations.
    std::size_t kept;
};

BoundsWork boundsWork(const Sized& sized)
{
    ZEPH::TimedAutomataSystem model;
    EXPECT_EQ(buildSystemFromXmlBuffer(sized.model, &model, true), 0) << sized.model;
    CompilerRef compiler = new Compiler(&model);
    SystemRef system = compiler->compile();
    system->analyseProcesses();
    EXPECT_TRUE(system->isSymbolic());
    ExtrapolationInfo query;
    ExpressionRef difference = new SimpleConstraintExpr(sized.compared);
    difference->accept(query);
    ExtrapolationInfo kept;
    try {
        const QueryBounds bounds(*system, query);
        const LocationTable& table = system->getLocationTable();
        for (int32_t n = 0; n < locationCount(table); ++n)
            kept.merge(bounds.at(locationAt(table, n)));
    } catch (const UnboundedCopyConstants&) {
        ADD_FAILURE() << "refused: " << sized.query;
    }
    return {system->getCopyGraph().work(), kept.getDifferenceConstraints().size()};
}

std::ostream& operator<<(std::ostream& os, const GrowthCase& c) { return os << c.name; }

class GrowingConstants : public ::testing::TestWithParam<GrowthCase>
{
};

// The work counts stand for time: a bounds analysis that moved constants a
// little further at each pass would grow with them, and a search that kept
// every difference so made would split each zone by all of them.
TEST_P(GrowingConstants, TakeTheSameWorkAndAnswerAtOnce)
{
    const GrowthCase& c = GetParam();
    const BoundsWork first = boundsWork(c.sizes.front());
    for (const Sized& sized : c.sizes) {
        SCOPED_TRACE(sized.query);
        const BoundsWork work = boundsWork(sized);
        // Asserted: where the work grows, the search would take minutes.
        ASSERT_LE(work.steps, c.most);
        ASSERT_EQ(work.kept, first.kept);
        const std::vector<Work> answer = searchWork(sized.model, {sized.query}, 0);
        ASSERT_EQ(answer.size(), 1u);
        EXPECT_EQ(answer[0].result, c.result);
        EXPECT_EQ(answer[0].refusal, "");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GrowingConstants,
    ::testing::Values(
        // The query's constant, which the copies off loops move to other
        // clocks, grows ten times and a hundred.
        GrowthCase{"IndexedCopiesOffLoops",
                   [] {
                       const std::string model = indexedCopiesModel(
                           "cpn2(c[1], c[ix]), crp0(c[3], c[ix], c[ix])", "ddn2(c[ix], c[1])",
                           "swp0(c[3], c[ix])");
                       std::vector<Sized> sizes;
                       for (int32_t k : {10, 100, 1000})
                           sizes.push_back({model, "E<> P1.L1 && c[1] - c[2] > " + std::to_string(k),
                                            {3, 2, dbm::makeBound(-k, true)}});
                       return sizes;
                   }(),
                   JobResult::ERROR, 1000},
        GrowthCase{"SelectedCopiesOffLoops",
                   {{selectedCopiesModel("cdp3(c[ix], c[ix], 1), cdn2(c[ix], c[3], 1)"),
                     "E<> P0.L1 && c[2] - c[3] <= -1", {3, 4, dbm::makeBound(-1, false)}}},
                   JobResult::ERROR, 500},
        // The model's own constants grow.
        GrowthCase{"OffsetCopies",
                   [] {
                       std::vector<Sized> sizes;
                       for (int scale : {1, 2, 10})
                           sizes.push_back({offsetCopiesModel(scale), "E<> P0.L2 && x0 - z1 > 4",
                                            {5, 1, dbm::makeBound(-4, true)}});
                       return sizes;
                   }(),
                   JobResult::DOES_NOT_HOLD, 100}),
    [](const ::testing::TestParamInfo<GrowthCase>& info) { return std::string(info.param.name); });

// ---- generated models, each written both ways ----------------------------------------

const char* const functions =
    "clock c[4]; int[0,3] ix;\n"
    "void rs(clock &r) { r = 0; }\n"
    "void st(clock &r) { const int v = 2; r = v; }\n"
    "void cp(clock &a, clock &b) { a = b; }\n"
    "void sw(clock &b, clock &a) { cp(a, b); }\n"
    "void ad(clock &a, clock &b) { const int d = 1; a = b + d; }\n"
    "void tk(clock &a, clock &b) { a = b - 1; }\n"
    "void ct(clock &a, clock &b) { rs(a); ad(b, a); }\n";

struct Written
{
    std::string onEdge;
    std::string throughFunctions;
};

// Three processes of three locations whose edges reset, set and copy the
// clocks, with and without offsets, of literal, indexed and select-bound
// elements; a fourth bounds every clock, so that a search without
// extrapolation ends too.
Written generated(uint64_t seed)
{
    korven_test::Draw draw(seed);
    Written w;
    std::string edgeTemplates, functionTemplates;
    const auto clock = [&](bool selected) -> std::string {
        const int k = draw.below(selected ? 6 : 5);
        return k < 4 ? std::to_string(k) : k == 4 ? "ix" : "s";
    };
    for (int p = 0; p < 3; ++p) {
        std::vector<std::string> texts;
        std::vector<Step> edgeSteps, functionSteps;
        std::vector<std::vector<std::string>> labels;
        const int edges = draw.between(3, 4);
        for (int e = 0; e < edges; ++e) {
            const bool selected = draw.chance(30);
            const std::string a = "c[" + clock(selected) + "]", b = "c[" + clock(selected) + "]";
            std::string guard = draw.chance(40) ? "c[" + std::to_string(draw.below(4)) + "] >= " +
                                                      std::to_string(draw.between(1, 3))
                                                : "";
            std::string inline_, called;
            switch (draw.below(7)) {
            case 0: inline_ = a + " = 0"; called = "rs(" + a + ")"; break;
            case 1: inline_ = a + " = 2"; called = "st(" + a + ")"; break;
            case 2: inline_ = a + " = " + b; called = "cp(" + a + ", " + b + ")"; break;
            case 3: inline_ = a + " = " + b; called = "sw(" + b + ", " + a + ")"; break;
            case 4: inline_ = a + " = " + b + " + 1"; called = "ad(" + a + ", " + b + ")"; break;
            case 5:
                guard = b + " >= 1";
                inline_ = a + " = " + b + " - 1";
                called = "tk(" + a + ", " + b + ")";
                break;
            default:
                inline_ = a + " = 0, " + b + " = " + a + " + 1";
                called = "ct(" + a + ", " + b + ")";
                break;
            }
            if (draw.chance(30)) {
                inline_ += ", ix = (ix + 1) % 4";
                called += ", ix = (ix + 1) % 4";
            }
            labels.push_back({"L" + std::to_string(draw.below(3)), "L" + std::to_string(draw.below(3)),
                              guard, inline_, called, selected ? "s : int[0,3]" : ""});
        }
        for (const auto& l : labels) {
            edgeSteps.push_back({l[0].c_str(), l[1].c_str(), l[2].c_str(), l[3].c_str(), "", "", l[5].c_str()});
            functionSteps.push_back({l[0].c_str(), l[1].c_str(), l[2].c_str(), l[4].c_str(), "", "", l[5].c_str()});
        }
        const std::string bound = "c[" + std::to_string(draw.below(4)) + "] <= " + std::to_string(draw.between(3, 6));
        const std::vector<Place> places = {{"L0", bound.c_str()}, {"L1"}, {"L2"}};
        const std::string name = "T" + std::to_string(p);
        edgeTemplates += automaton(name, "", "", places, edgeSteps);
        functionTemplates += automaton(name, "", "", places, functionSteps);
    }
    const std::string watch =
        automaton("W", "", "", {{"L0", "c[0] <= 7 && c[1] <= 7 && c[2] <= 7 && c[3] <= 7"}}, {});
    const std::string system = "P0 = T0(); P1 = T1(); P2 = T2(); system P0, P1, P2, W;";
    w.onEdge = document(functions, edgeTemplates + watch, system);
    w.throughFunctions = document(functions, functionTemplates + watch, system);
    return w;
}

// Every location's constants, the flags the search reads, and the bounds of
// a query that compares two clocks: equal, the searches of the two forms
// are the same search.
std::string analysis(const std::string& xml)
{
    ZEPH::TimedAutomataSystem model;
    std::ostringstream out;
    if (buildSystemFromXmlBuffer(xml, &model, true) != 0 || model.hasErrors())
        return "refused";
    CompilerRef compiler = new Compiler(&model);
    SystemRef system = compiler->compile();
    system->analyseProcesses();
    out << "symbolic " << system->isSymbolic() << " copies " << system->hasClockCopies()
        << " non-zero " << compiler->hasNonZeroClockReset() << "\n";
    const LocationTable& table = system->getLocationTable();
    for (int32_t n = 0; n < locationCount(table); ++n)
        out << n << ": " << locationAt(table, n).getExtrapolationInfo() << "\n";
    if (system->isSymbolic()) {
        ExtrapolationInfo query;
        ExpressionRef difference = new SimpleConstraintExpr({1, 2, dbm::makeBound(1, true)});
        difference->accept(query);
        try {
            QueryBounds bounds(*system, query);
            for (int32_t n = 0; n < locationCount(table); ++n)
                out << n << " with the query: " << bounds.at(locationAt(table, n)) << "\n";
        } catch (const UnboundedCopyConstants&) {
            out << "the query is refused\n";
        }
    }
    return out.str();
}

#if defined(__SANITIZE_ADDRESS__) || !defined(NDEBUG)
constexpr uint64_t generatedCount = 2;
#else
constexpr uint64_t generatedCount = 12;
#endif

TEST(WrittenTwice, SearchAsTheSameUpdatesOnTheEdge)
{
    for (uint64_t seed = 1; seed <= generatedCount; ++seed) {
        const Written w = generated(seed);
        EXPECT_EQ(analysis(w.throughFunctions), analysis(w.onEdge)) << "seed " << seed << "\n" << w.onEdge;
    }
}

}  // namespace

namespace {

// A reset in a loop the call turns once, then a copy on a branch on the
// state, against the same updates on two guarded edges: the reset is sure,
// so the copy after it moves no constant, on the edges as in the call.
TEST(WrittenTwice, ThroughALoopAndABranchAnalyseAsOnTheEdges)
{
    const auto model = [](const std::vector<Step>& steps) {
        return document("clock c[3]; int[0,2] ix;\n"
                        "void fr0(int lo, int hi) { int i; for (i = lo; i <= hi; i++) c[i] = 0; }\n"
                        "void ifixn1e(int v, clock &a, clock &b, clock &w) { if (ix == v) a = b - 1; else a = w; }\n",
                        automaton("TP0", "", "", {{"L0"}, {"L1"}, {"L2"}, {"L3"}}, {{"L0", "L1", "", "c[ix] = c[2]"}}) +
                            automaton("TP1", "", "", {{"L0"}, {"L1"}, {"L2"}, {"L3"}}, steps),
                        "P0 = TP0(); P1 = TP1(); system P0, P1;");
    };
    const std::string onEdges = analysis(model({{"L2", "L3", "ix == 2", "c[2] = 0, c[ix] = c[2] - 1"},
                                                {"L2", "L3", "ix != 2", "c[2] = 0, c[ix] = c[ix]"}}));
    ASSERT_NE(onEdges, "refused");
    EXPECT_EQ(analysis(model({{"L2", "L3", "", "fr0(2, 2), ifixn1e(2, c[ix], c[2], c[ix])"}})), onEdges)
        << onEdges;
}

}  // namespace
