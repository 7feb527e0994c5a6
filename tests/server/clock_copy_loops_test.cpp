// The loops of clock copies, found once per model from its edges: which
// leave the model to random runs, which refuse only a query that compares
// a clock they move, and how much work the bounds analysis takes. The work
// counter stands for time: constants that each pass moves a little further
// would make it grow with the constants and the square of the clocks,
// instead of with the model.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "../verifier/compiled_model.h"
#include "dbm/constraints.h"
#include "verifier/system/constraint_expression.h"
#include "verifier/system/copy_graph.h"
#include "verifier/system/extrapolation_info.h"
#include "verifier/system/query_bounds.h"

namespace {

// y less 1 into z and z into y, once each in two processes.
const std::string apart =
    "clock x, y, z;\n"
    "process S() { state a { x <= 2 }, c, d; init a;\n"
    "  trans a -> c { guard x >= 1; assign x = 0; }, c -> d { assign z = y - 1; }; }\n"
    "process R() { state a, b; init a; trans a -> b { assign y = z; }; }\n"
    "system S, R;\n";

// Each of n processes copies its clock less 1 into the next one's, once.
std::string ring(int n)
{
    return "const int N = " + std::to_string(n) +
           "; typedef int[0,N-1] id_t; clock t[N];\n"
           "process P(const id_t me) { const id_t o = (me + 1) % N;\n"
           "  state a { t[me] <= 5 }, b; init a;\n"
           "  trans a -> b { guard t[me] >= 1; assign t[o] = t[me] - 1; }; }\n"
           "system P;\n";
}

// x grows by 1 each round.
const std::string adding =
    "clock x, z;\n"
    "process P() { state a { z <= 1 }; init a;\n"
    "  trans a -> a { guard z >= 1; assign z = 0, x = x + 1; }; }\n"
    "system P;\n";

// n clocks and functions that take from the clock passed second, called on
// a loop: each writes the clock passed first, from c[0], which nothing
// writes, so no copy follows another round after round.
std::string called(int n)
{
    std::string text = "clock c[" + std::to_string(n) + "];\n";
    for (int k = 1; k < n; ++k)
        text += "void cp" + std::to_string(k) + "(clock &a, clock &b) { a = b - " + std::to_string(k) +
                "; }\n";
    text += "process P() { state l0, l1; init l0;\n  trans l0 -> l1 { guard c[0] >= " +
            std::to_string(n) + "; assign ";
    for (int k = 1; k < n; ++k)
        text += std::string(k > 1 ? ", " : "") + "cp" + std::to_string(k) + "(c[" + std::to_string(k) +
                "], c[0])";
    return text + "; }, l1 -> l0 { assign c[1] = c[0]; }; }\nsystem P;\n";
}

// Each of n processes copies t[0] less 1 into its own clock through a
// function, on a loop; nothing writes t[0].
std::string calledByEach(int n)
{
    return "const int N = " + std::to_string(n + 1) +
           "; typedef int[1,N-1] id_t; clock t[N];\n"
           "void cp_n1(clock &a, clock &b) { a = b - 1; }\n"
           "process P(const id_t me) { state a { t[0] <= 5 }, b; init a;\n"
           "  trans a -> b { guard t[0] >= 1; assign cp_n1(t[me], t[0]); }, b -> a { }; }\n"
           "system P;\n";
}

// Two processes copy through functions with reference parameters: a
// copy into c[3] no run makes, and on a loop c[2] takes c[0] less 1 and
// c[1] takes c[0]; after them comes the loop's second edge.
std::string throughFunctions(const std::string& functions, const std::string& copy,
                             const std::string& back)
{
    return "clock c[4]; int[0,3] i = 2;\n"
           "void cp_n1(clock &a, clock &b) { a = b - 1; }\n"
           "void cp_n2(clock &a, clock &b) { a = b - 2; }\n" +
           functions +
           "process TP0() { state l0, l1, l2, l3; init l0;\n"
           "  trans l0 -> l1 { assign c[3] = c[1] + 2; }, l2 -> l3 { assign cp_n2(c[3], c[0]); }; }\n"
           "process TP1() { state l0, l1; init l0;\n"
           "  trans l0 -> l1 { guard c[0] >= 2; assign " +
           copy + "; }, l1 -> l0 { assign " + back +
           "; }; }\n"
           "P0 = TP0(); P1 = TP1(); system P0, P1;\n";
}

struct LoopCase
{
    const char* name;
    std::string model;
    // Whether the model's own constants leave it symbolic queries.
    bool symbolic;
    // A query comparing these two clocks, and whether it is refused.
    uint32_t first, second;
    bool queryRefused;
    // The most work the load and the query's bounds may take.
    uint64_t most;
};

class ClockCopyLoops : public ::testing::TestWithParam<LoopCase>
{
};

TEST_P(ClockCopyLoops, RefuseOnlyALoopThatMovesWhatIsComparedAndTakeLittleWork)
{
    const LoopCase& c = GetParam();
    CompiledModel model(c.model);
    ASSERT_NE(model.system, nullptr);
    System& system = *model.system;
    EXPECT_EQ(system.isSymbolic(), c.symbolic);
    if (system.isSymbolic()) {
        ExtrapolationInfo query;
        ExpressionRef difference = new SimpleConstraintExpr({c.first, c.second, dbm::makeBound(0, false)});
        difference->accept(query);
        bool refused = false;
        try {
            QueryBounds bounds(system, query);
        } catch (const UnboundedCopyConstants&) {
            refused = true;
        }
        EXPECT_EQ(refused, c.queryRefused);
    }
    EXPECT_LE(system.getCopyGraph().work(), c.most);
}

INSTANTIATE_TEST_SUITE_P(
    Models, ClockCopyLoops,
    ::testing::Values(LoopCase{"CopiesOnceEachApart", apart, true, 2, 3, false, 200},
                      LoopCase{"RingOfThree", ring(3), true, 1, 2, false, 800},
                      LoopCase{"RingOfSix", ring(6), true, 1, 2, false, 2000},
                      LoopCase{"AddingLoop", adding, true, 1, 2, true, 100},
                      LoopCase{"FunctionsOnALoop", called(4), true, 1, 2, false, 300},
                      LoopCase{"MoreFunctionsOnALoop", called(7), true, 1, 2, false, 800},
                      LoopCase{"FunctionsInSixProcesses", calledByEach(6), true, 2, 3, false, 300},
                      // The clocks passed decide what a function copies:
                      // c[2] - c[0], clocks 3 and 1, is compared.
                      LoopCase{"CopiesThroughFunctions",
                               throughFunctions("", "cp_n1(c[2], c[0])", "c[1] = c[0]"), true, 3, 1,
                               false, 300},
                      LoopCase{"FunctionsTakeOnALoop",
                               throughFunctions("", "cp_n1(c[2], c[0])", "cp_n2(c[0], c[2])"), false, 3,
                               1, true, 300},
                      LoopCase{"FunctionsAddOnALoop",
                               throughFunctions("void cp_p1(clock &a, clock &b) { a = b + 1; }\n",
                                                "cp_p1(c[2], c[0])", "c[0] = c[2]"),
                               true, 3, 1, true, 300},
                      // Through a function that passes its parameters on in
                      // the other order: c[2] takes c[0] less 1 again.
                      LoopCase{"CopiesPassedOn",
                               throughFunctions("void back(clock &b, clock &a) { cp_n1(a, b); }\n",
                                                "back(c[0], c[2])", "c[1] = c[0], c[2] = c[1]"),
                               true, 3, 1, false, 300},
                      LoopCase{"CopiesPassedOnTakeOnALoop",
                               throughFunctions("void back(clock &b, clock &a) { cp_n1(a, b); }\n",
                                                "back(c[2], c[0])", "c[1] = c[0], c[2] = c[1]"),
                               false, 3, 1, true, 300},
                      LoopCase{"CopyOnACondition",
                               throughFunctions("void maybe(clock &a, clock &b, bool go) { if (go) { "
                                                "a = b - 1; } }\n",
                                                "maybe(c[2], c[0], i == 2)", "maybe(c[0], c[2], i == 2)"),
                               false, 3, 1, true, 300},
                      LoopCase{"CopyBetweenAParameterAndAGlobal",
                               throughFunctions("void into3(clock &b) { c[3] = b - 1; }\n",
                                                "into3(c[0])", "c[0] = c[3]"),
                               false, 3, 1, true, 300},
                      // c[i] may be c[0], which then takes from itself.
                      LoopCase{"IndexNotConstant",
                               throughFunctions("", "cp_n1(c[i], c[0])", "c[1] = c[0], i = 0"), false, 3,
                               1, true, 300}),
    [](const ::testing::TestParamInfo<LoopCase>& info) { return std::string(info.param.name); });

} // namespace
