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
#include "model/typecheck/entry_points.h"
#include "tests/generated_model.h"
#include "verifier/system/constraint_expression.h"
#include "verifier/system/extrapolation_info.h"
#include "verifier/system/location.h"
#include "verifier/system/query_bounds.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using korven_test::automaton;
using korven_test::document;
using korven_test::Place;
using korven_test::Step;

// ---- models from the field, each written both ways ------------------------------------

const char* const resetFunction = "clock x, z;\nvoid reset(clock &a) { a = 0; }";

// A loop adds 3 to x into z where z - x > 1; B's loop sets x to 4 and z to 0.
std::string resetModel(const char* reset)
{
    return document(resetFunction,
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

struct FieldCase
{
    const char* name;
    std::string onEdge;
    std::string throughFunction;
    std::vector<std::string> queries;
    std::vector<std::string> letters;
};

class FieldModels : public ::testing::TestWithParam<FieldCase>
{
};

TEST_P(FieldModels, AnswerAsTheUpdatesOnTheEdge)
{
    const FieldCase& c = GetParam();
    for (const std::string* model : {&c.onEdge, &c.throughFunction})
        EXPECT_EQ(korven_test::queryLetters("newXMLSystem3\n" + *model + ".\n", c.queries), c.letters)
            << *model;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FieldModels,
    ::testing::Values(
        // The reference argument a function only writes is no clock the
        // update reads: no copy from z into x closes a loop with z = x + 3.
        FieldCase{"ResetThroughAFunction", resetModel("x = 4, z = 0"), resetModel("x = 4, reset(z)"),
                  {"E<> P.B", "A[] z - x <= 3", "E<> P.B && z > 5"},
                  {"M", "T", "M"}},
        // Nor is the clock a function copies into.
        FieldCase{"CopyThroughAFunction", copyModel("x = z, y = 0"), copyModel("cp(x, z), y = 0"),
                  {"E<> P.A && x - y < -1", "A[] P.A imply x - y >= 0"},
                  {"F", "T"}},
        FieldCase{"SetAndResetThroughFunctions", slowModel("z = n", "x = 0"),
                  slowModel("f0_1_1(z)", "f1_3_0(x)"), {"E<> x - y > 2"}, {"F"}}),
    [](const ::testing::TestParamInfo<FieldCase>& info) { return std::string(info.param.name); });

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
