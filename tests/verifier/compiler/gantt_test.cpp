// Gantt declarations expanded per parameter and select value and compiled
// into pairs of a predicate and a colour.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "compiler_fixture.h"
#include "verifier/compiler/compile_dump.h"
#include "verifier/system/clock_expression.h"

namespace {

using namespace compiler_testing;

// Gantt declarations are compiled into a flat list of charts, whose predicates and colours are
// then evaluated on a state. The tests find charts by position: H is 0, G takes 1 to 3, T 4 to 7,
// S 8, F 9 and U 10 to 11, while E has an empty parameter range and takes no place. Adding or
// moving a declaration in this model shifts those indices.
const char* const ganttModel =
    "const int Z = 0;\n"
    "int[0,5] n;\n"
    "bool flag;\n"
    "clock x;\n"
    "process P() { state l; init l; }\n"
    "system P;\n"
    "gantt {\n"
    "  H : flag -> 1;\n"
    "  G(i : int[1,3]) : n == i -> i, x < i -> n + i;\n"
    "  T(i : int[0,1], j : int[5,6]) : flag -> i + j;\n"
    "  S : for (k : int[0,2]) n == k -> 10 * k;\n"
    "  E(e : int[1,Z]) : flag -> 1;\n"
    "  F : for (k : int[1,Z]) flag -> k, flag -> 2;\n"
    "  U(u : int[0,1]) : for (k : int[0,1]) n == k + u -> 10 * u + k;\n"
    "}\n";

class GanttCharts : public ::testing::Test
{
protected:
    CompiledModel m{ganttModel};
    vm_testing::VmState state = m.state();

    // The list returned belongs to the system inside m and is filled by the call before it.
    const std::vector<GanttChart>& compile()
    {
        m.compiler->compileGanttCharts(m.model.getGlobals().ganttChart);
        return m.system->getGanttCharts();
    }

    // Colours are evaluated on the current state, so those that mention n depend on its value at
    // this moment.
    std::vector<int32_t> colours(const GanttChart& chart)
    {
        std::vector<int32_t> values;
        for (const GanttChart::Mapping& mapping : chart.mappings)
            values.push_back(mapping.colour->evaluate(&state));
        return values;
    }
};

// Parameters turn like an odometer, the first fastest; a parameter or a
// select without values contributes nothing.
TEST_F(GanttCharts, EveryParameterValueIsAChartAndEverySelectValueAPair)
{
    // n is still 0 here, so G(2) gives i = 2 and n + i = 0 + 2. U(1) gives 10 * 1 + 0 and 10 * 1 +
    // 1. For F the select over int[1,0] adds no pair, which leaves only the colour 2.
    const struct
    {
        const char* name;
        std::vector<int32_t> colours;
    } expected[] = {
        {"H", {1}},
        {"G(1)", {1, 1}},
        {"G(2)", {2, 2}},
        {"G(3)", {3, 3}},
        {"T(0,5)", {5}},
        {"T(1,5)", {6}},
        {"T(0,6)", {6}},
        {"T(1,6)", {7}},
        {"S", {0, 10, 20}},
        {"F", {2}},
        {"U(0)", {0, 1}},
        {"U(1)", {10, 11}},
    };
    const std::vector<GanttChart>& charts = compile();
    // Stops the test on a mismatch, since the loop indexes expected by chart and would run past
    // its end if there were more charts.
    ASSERT_EQ(charts.size(), std::size(expected));
    for (std::size_t k = 0; k < charts.size(); ++k) {
        EXPECT_EQ(charts[k].name, expected[k].name);
        // Numbers run on across declarations and do not restart with each one.
        EXPECT_EQ(charts[k].number, int32_t(k)) << charts[k].name;
        EXPECT_EQ(colours(charts[k]), expected[k].colours) << charts[k].name;
    }
}

TEST_F(GanttCharts, EachPredicateHasItsValuesSubstituted)
{
    const std::vector<GanttChart>& charts = compile();
    state.values[std::size_t(m.cell("n"))] = 2;
    // G(2): n == 2, then the clock bound x < 2.
    const GanttChart& g2 = charts[2];
    EXPECT_EQ(g2.mappings[0].predicate->evaluate(&state), 1);
    EXPECT_EQ(charts[1].mappings[0].predicate->evaluate(&state), 0);
    // A clock comparison becomes a ClockExpr holding constraints, so its bound is read from there;
    // for G(2) that bound is the substituted 2.
    const auto* bound = dynamic_cast<ClockExpr*>(g2.mappings[1].predicate.get());
    ASSERT_NE(bound, nullptr);
    EXPECT_EQ(bound->getConstraints()[0].bound->evaluate(&state), 2);
    // n + i with n = 2 and i = 2.
    EXPECT_EQ(g2.mappings[1].colour->evaluate(&state), 4);
    // S: n == k for k = 0, 1, 2; U(1): n == k + 1 for k = 0, 1.
    std::vector<int32_t> holds;
    for (const GanttChart::Mapping& mapping : charts[8].mappings)
        holds.push_back(mapping.predicate->evaluate(&state));
    for (const GanttChart::Mapping& mapping : charts[11].mappings)
        holds.push_back(mapping.predicate->evaluate(&state));
    // With n = 2, S holds only for k = 2, and U(1) only for k = 1, where k + 1 is 2.
    EXPECT_EQ(holds, (std::vector<int32_t>{0, 0, 1, 0, 1}));
}

TEST_F(GanttCharts, TheColourIsCompiledBeforeItsPredicate)
{
    // Listing is switched on in a separate model, because the fixture's own is built without it.
    CompilerSwitches listed;
    listed.listing = true;
    CompiledModel l(ganttModel, listed);
    l.compiler->compileGanttCharts(l.model.getGlobals().ganttChart);
    const std::ostringstream& buffer = l.compiler->getListing()->expressions;
    std::vector<std::string> texts;
    std::istringstream lines(buffer.str());
    // Only the text after the last colon of a listed line is kept, which is the expression itself.
    for (std::string line; std::getline(lines, line);)
        texts.push_back(line.substr(line.rfind(':') + 1));
    // H, then G(1): its two pairs, the clock bound's parts in order.
    ASSERT_GE(texts.size(), 8u);
    // In each pair the colour comes first: H lists 1 before flag, and G(1) lists its colour 1
    // before n == 1. The parameter already appears as its value in these texts.
    EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.begin() + 8),
              (std::vector<std::string>{"1", "flag", "1", "n == 1", "n + 1", "x", "1", "2"}))
        << buffer.str();
}

TEST_F(GanttCharts, AModelWithoutChartsHasNone)
{
    CompiledModel plain;
    // The step is still run, on a declaration list without charts, and must leave the system's
    // list empty.
    plain.compiler->compileGanttCharts(plain.model.getGlobals().ganttChart);
    EXPECT_TRUE(plain.system->getGanttCharts().empty());
}

} // namespace
