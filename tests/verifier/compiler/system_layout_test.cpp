// The layout of checked models into the System: declarations into
// variables, process declarations into processes with their locations and
// edges, and what the scalarset record learns on the way.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "model/core/system.h"
#include "model/typecheck/entry_points.h"
#include "verifier/compiler/compile_dump.h"
#include "verifier/compiler/compiler.h"
#include "verifier/system/channel.h"
#include "verifier/system/edge.h"
#include "verifier/system/exceptions.h"
#include "verifier/system/location.h"
#include "verifier/system/process.h"
#include "verifier/system/variable.h"

namespace {

using Texts = std::vector<std::string>;

// A model laid out as the compile driver does: the global declarations,
// then every process declaration.
struct LaidOutModel
{
    // The compiler is given the address of model, which works because model is declared before
    // compiler and so is constructed first and destroyed last. The text is kept in source so that
    // at() can cut error positions out of it.
    explicit LaidOutModel(const std::string& text, bool xml = false,
                          const CompilerSwitches& switches = {})
        : source(text), compiler(new Compiler(&model, switches))
    {
        // The two readers report success differently: the XML reader returns 0, the text reader
        // returns true.
        const bool clean = xml ? buildSystemFromXmlBuffer(text.c_str(), &model, true) == 0
                               : buildSystemFromTextBuffer(text.c_str(), &model, true);
        // A constructor cannot use the ASSERT macros, since they return a value-less failure from
        // the function, so construction goes on after an error. The diagnostics are put together
        // only if the check fails.
        EXPECT_TRUE(clean && !model.hasErrors()) << diagnostics();
        system = compiler->createSystem();
        system->setNumberOfLocations(1000);
    }

    std::string diagnostics() const
    {
        std::ostringstream out;
        for (const auto& d : model.getErrors())
            out << d << "\n";
        return out.str();
    }

    // Lays the globals out in declaration order. For each node the size is computed first, then
    // the initial values, then the variables are made.
    void layOutGlobals()
    {
        Symbol* root = compiler->getCurrentScope();
        for (Symbol* c = root->firstChild.get(); c != nullptr; c = c->next.get()) {
            compiler->computeSize(c);
            compiler->computeInitialValues(c);
            // The call stands on the left of || on purpose: the other way round, the first global
            // with state would cut the evaluation short and the globals after it would get no
            // variables.
            globalState = compiler->layoutVariables(nullptr, "", c) || globalState;
        }
    }

    // One declaration can give several processes, as compileProcess goes through the values of
    // unbound parameters itself. The globals must be laid out before this runs, since the
    // processes use them.
    void compileProcesses()
    {
        for (ZEPH::proc_t& process : model.getProcesses()) {
            Symbol* node = compiler->getCurrentScope()->find(process.uid);
            // ASSERT_NE leaves this method only; the calling test goes on with the processes
            // compiled so far.
            ASSERT_NE(node, nullptr);
            // Each declaration starts with an empty list of arguments, so no values carry over
            // from the process before it.
            std::vector<int32_t> arguments;
            compiler->compileProcess(node->name, node, arguments);
        }
    }

    // Fixes the order the compiler needs, globals before processes, and returns the model so that
    // calls can be chained.
    LaidOutModel& layOut()
    {
        layOutGlobals();
        compileProcesses();
        return *this;
    }

    // One description line per variable.
    Texts descriptions() const
    {
        Texts lines;
        for (int32_t i = 0; i < system->getVariableCount(); ++i) {
            std::ostringstream line;
            // Cells of one array share an object in the System's list, so the cell is asked for by
            // its index through variable(), which knows its name and values.
            system->variable(i).describe(line);
            lines.push_back(line.str());
        }
        return lines;
    }

    Texts processNames() const
    {
        Texts names;
        for (const ProcessRef& p : system->getProcesses())
            names.push_back(p->getName());
        return names;
    }

    // The text a position pair covers; positions count from 1.
    std::string at(int32_t start, int32_t end) const
    {
        // The end is exclusive. In "int[0,5] v = 2 + 4;" the pair 14, 19 gives substr(13, 5),
        // which is "2 + 4".
        return source.substr(std::size_t(start - 1), std::size_t(end - start));
    }

    std::string source;
    // Must stay ahead of compiler, which holds a pointer to it.
    ZEPH::TimedAutomataSystem model;
    CompilerRef compiler;
    SystemRef system;
    // Becomes true once one global reports state of its own, and stays true. Constants, channels
    // and empty arrays leave it false.
    bool globalState = false;
};

// The smallest process that makes a model complete. Tests that lay out the globals alone get no
// variable from it.
const char* const oneProcess = "process P() { state l; init l; }\nsystem P;\n";

// ------------------------------------------------------------- variables

struct VariableCase
{
    // Becomes part of the test's name, so it may hold only letters, digits and underscores and
    // must differ from the others.
    const char* name;
    const char* declarations;
    Texts variables; // after the reference clock
    bool globalState;
};

class GlobalVariables : public ::testing::TestWithParam<VariableCase>
{
};

TEST_P(GlobalVariables, AreLaidOutInDeclarationOrder)
{
    const VariableCase& c = GetParam();
    // The declarations come first in the text, so positions in them are the same as in the string
    // of the case.
    LaidOutModel m(std::string(c.declarations) + "\n" + oneProcess);
    m.layOutGlobals();
    // The reference clock takes variable 0 and clock 0 in every model, so the variables of a case
    // count from 1.
    Texts expected{"0:clock:0:t(0)"};
    expected.insert(expected.end(), c.variables.begin(), c.variables.end());
    EXPECT_EQ(m.descriptions(), expected);
    EXPECT_EQ(m.globalState, c.globalState);
}

// A line begins with the variable's index and kind. For var and meta there follow lower bound,
// upper bound, initial value, cell and name; a constant shows its value alone. Packed booleans of
// one row share a cell: in m[2][2] the first row is in cell 0 and the second in cell 1. Meta
// variables count their cells apart from the ordinary ones. A variable whose range leaves out 0
// starts at its lower bound, as d[2] does at -5.
INSTANTIATE_TEST_SUITE_P(
    Layout, GlobalVariables,
    ::testing::Values(
        VariableCase{"OnlyTheReferenceClock", "", {}, false},
        VariableCase{"ASecondClock", "clock x;", {"1:clock:1:x"}, true},
        VariableCase{"Channels", "chan a; urgent broadcast chan b;", {"1:const:1", "2:const:2"},
                     false},
        VariableCase{"Constants", "const int K = 7; const bool B = 5;", {"1:const:7", "2:const:1"},
                     false},
        VariableCase{"EqualBounds", "int[3,3] v = 3;", {"1:var:3:3:3:0:v"}, true},
        VariableCase{"NoRangeAtAll", "meta int m = -4;",
                     {"1:meta:-32767:32767:-4:0:m"}, true},
        VariableCase{"ABooleanHoldsZeroOrOne", "bool b = 5;", {"1:var:0:1:1:0:b"}, true},
        VariableCase{"AConstantBooleanArray", "const bool c[3] = {true, false, true};",
                     {"1:const:1", "2:const:0", "3:const:1"}, false},
        VariableCase{"APackedBooleanArray", "bool g[3] = {true, false, true};",
                     {"1:var:0:1:1:0:g[0]", "2:var:0:1:0:0:g[1]", "3:var:0:1:1:0:g[2]"}, true},
        VariableCase{"RowsOfPackedBooleans", "bool m[2][2];",
                     {"1:var:0:1:0:0:m[0][0]", "2:var:0:1:0:0:m[0][1]", "3:var:0:1:0:1:m[1][0]",
                      "4:var:0:1:0:1:m[1][1]"},
                     true},
        VariableCase{"AnArrayOfIntegersRowByRow", "int[0,9] a[2][2] = {{1, 2}, {3, 4}};",
                     {"1:var:0:9:1:0:a[0][0]", "2:var:0:9:2:1:a[0][1]", "3:var:0:9:3:2:a[1][0]",
                      "4:var:0:9:4:3:a[1][1]"},
                     true},
        VariableCase{"ArraysStartWhereTheirRangesDo", "int[-5,-2] d[2]; int[3,7] e[1];",
                     {"1:var:-5:-2:-5:0:d[0]", "2:var:-5:-2:-5:1:d[1]", "3:var:3:7:3:2:e[0]"},
                     true},
        VariableCase{"MetaAndConstantArrays", "meta int[0,3] m[2]; const int k[2] = {5, 6};",
                     {"1:meta:0:3:0:0:m[0]", "2:meta:0:3:0:1:m[1]", "3:const:5", "4:const:6"},
                     true},
        VariableCase{"MetaBooleansAndConstantRows",
                     "meta bool f[2] = {true, false}; const int k[2][2] = {{1, 2}, {3, 4}};",
                     {"1:meta:0:1:1:0:f[0]", "2:meta:0:1:0:0:f[1]", "3:const:1", "4:const:2",
                      "5:const:3", "6:const:4"},
                     true},
        VariableCase{"RowsOfChannels", "chan a; broadcast chan c[2][2];",
                     {"1:const:1", "2:const:2", "3:const:3", "4:const:4", "5:const:5"}, false},
        VariableCase{"ScalarsOfAnArray", "typedef scalar[3] S; S s[2];",
                     {"1:var:0:2:0:0:s[0]", "2:var:0:2:0:1:s[1]"}, true},
        // Rows of 33 booleans take two cells each.
        VariableCase{"LongRowsOfPackedBooleans", "bool w[2][33]; int[0,1] after;",
                     [] {
                         // Built by a lambda called on the spot, as there are 66 lines. A cell
                         // takes 32 booleans, so element 32 of a row goes to a second cell and the
                         // next row starts a new one: w[1][32] is variable 1 + 33 + 32 = 66 in
                         // cell 2 + 1 = 3.
                         Texts lines;
                         for (int i = 0; i < 2; ++i)
                             for (int j = 0; j < 33; ++j)
                                 lines.push_back(std::to_string(1 + 33 * i + j) + ":var:0:1:0:" +
                                                 std::to_string(2 * i + j / 32) + ":w[" +
                                                 std::to_string(i) + "][" + std::to_string(j) +
                                                 "]");
                         // The two rows take variables 1 to 66 and cells 0 to 3, so the next
                         // variable has index 67 and cell 4.
                         lines.push_back("67:var:0:1:0:4:after");
                         return lines;
                     }(),
                     true},
        // An array may have no elements: it takes no variable.
        VariableCase{"EmptyArraysOfEveryKind",
                     "const int N = 0; int a[N]; clock x[0]; chan c[0]; meta int m[2][0];\n"
                     "bool b[0]; int[0,1] after;",
                     {"1:const:0", "2:var:0:1:0:0:after"}, true},
        VariableCase{"AnEmptyArrayHasNoState", "int a[0]; chan c[0]; clock x[0];", {}, false},
        VariableCase{"RecordsAndArraysDepthFirst",
                     "struct { int[0,3] x; int[0,1] y[2]; } r[2] = {{1, {0, 1}}, {2, {1, 0}}};",
                     {"1:var:0:3:1:0:r[0].x", "2:var:0:1:0:1:r[0].y[0]", "3:var:0:1:1:2:r[0].y[1]",
                      "4:var:0:3:2:3:r[1].x", "5:var:0:1:1:4:r[1].y[0]", "6:var:0:1:0:5:r[1].y[1]"},
                     true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GlobalVariables, ANodeRecordsWhereItsCellsBeginAndHowManyThereAre)
{
    LaidOutModel m(std::string("int[0,3] a = 2;\nbool b[2];\n") + oneProcess);
    m.layOutGlobals();
    Symbol* root = m.compiler->getCurrentScope();
    Symbol* b = nullptr;
    for (Symbol* c = root->firstChild.get(); c != nullptr; c = c->next.get())
        if (c->name == "b")
            b = c;
    ASSERT_NE(b, nullptr);
    // The offset of a node is the index of its first variable: t(0) has 0 and a has 1, so b begins
    // at 2. Its size counts variables, which is 2 although both booleans are packed into one cell.
    EXPECT_EQ(b->getOffset(), 2);
    EXPECT_EQ(b->size, 2);
}

// The cells of an array of integers share one object of the System, and
// the layout nodes end where laying the array out element by element would
// leave them: each level's element node at its last element.
TEST(GlobalVariables, AnArrayOfIntegersIsOneBlockOfCells)
{
    LaidOutModel m(std::string("int[0,3] n;\nint[0,3] a[3][2];\n") + oneProcess);
    m.layOutGlobals();
    Symbol* a = m.compiler->getCurrentScope()->firstChild.get();
    while (a != nullptr && a->name != "a")
        a = a->next.get();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->getOffset(), 2);
    EXPECT_EQ(a->size, 6);
    // The node for a row stands at the last of the three rows, 2 + 2 * 2 = 6, and the node for an
    // element at the last place in that row, 6 + 1 = 7.
    EXPECT_EQ(a->firstChild->getOffset(), 6);
    EXPECT_EQ(a->firstChild->size, 2);
    EXPECT_EQ(a->firstChild->firstChild->getOffset(), 7);
    EXPECT_EQ(a->firstChild->firstChild->size, 1);
    const std::vector<VariableRef>& list = m.system->getVariables();
    // The list still has one entry per cell: the clock, n and six cells of a. Entries 2 to 7 are
    // covered by the block, which is checked at both ends.
    ASSERT_EQ(list.size(), 8u);
    EXPECT_TRUE(list[2]->isCellBlock());
    EXPECT_EQ(list[7].get(), list[2].get());
    EXPECT_FALSE(list[1]->isCellBlock());
    // The block has no single name, so the name of a cell is worked out from its index: 7 - 2 = 5
    // is row 2, column 1.
    EXPECT_EQ(m.system->variable(7).getName(), "a[2][1]");
}

// The cells of an array of any scalar kind, and of channels, share one
// object of the System, at any depth of arrays; a cell gets an object of
// its own only when asked for by itself.
TEST(GlobalVariables, AnArrayOfEveryScalarKindIsOneBlockOfCells)
{
    // Whatever the kind and the index types, each declaration makes six cells, so the same indices
    // 2 to 7 can be checked for all of them.
    const char* const declarations[] = {
        "bool a[3][2];",
        "meta int[0,3] a[3][2];",
        "meta bool a[3][2];",
        "const int a[3][2] = {{1, 2}, {3, 4}, {5, 6}};",
        "const bool a[3][2] = {{true, false}, {true, false}, {true, false}};",
        "urgent chan a[3][2];",
        // Scalars, and arrays indexed by scalar sets: the symmetry record
        // notes their cells by their places, not by objects.
        "typedef scalar[3] id_t;\nid_t a[3][2];",
        "typedef scalar[3] id_t;\nint[0,3] a[id_t][2];",
        "typedef scalar[3] id_t;\nbool a[id_t][2];",
        "typedef scalar[3] id_t;\nmeta id_t a[2][id_t];",
        "typedef scalar[3] id_t;\nid_t a[id_t][2];",
    };
    for (const char* declaration : declarations) {
        LaidOutModel m(std::string("int[0,3] n;\n") + declaration + "\n" + oneProcess);
        // The expected lines come from a second model, because getVariable gives a cell an object
        // of its own. Asking m itself would break up the block that is checked below.
        const Texts before = [&] {
            // Laid out by itself, the array's cells describe themselves as
            // objects of their own would.
            LaidOutModel alone(std::string("int[0,3] n;\n") + declaration + "\n" + oneProcess);
            alone.layOutGlobals();
            Texts lines;
            for (int32_t i = 0; i < alone.system->getVariableCount(); ++i) {
                std::ostringstream line;
                alone.system->getVariable(i)->describe(line);
                lines.push_back(line.str());
            }
            return lines;
        }();
        m.layOutGlobals();
        const std::vector<VariableRef>& list = m.system->getVariables();
        ASSERT_EQ(list.size(), 8u) << declaration;
        EXPECT_TRUE(list[2]->isCellBlock()) << declaration;
        EXPECT_EQ(list[7].get(), list[2].get()) << declaration;
        // Cells described through the shared block must read exactly like cells with objects of
        // their own, in index, bounds, value, cell and name.
        EXPECT_EQ(m.descriptions(), before) << declaration;
    }
}

struct ErrorCase
{
    const char* name;
    const char* declarations;
    const char* message;
    // The piece of source text that the position of the error has to cover, compared character by
    // character.
    const char* at;
};

class LayoutErrors : public ::testing::TestWithParam<ErrorCase>
{
};

TEST_P(LayoutErrors, AreCompileErrorsAtTheirText)
{
    const ErrorCase& c = GetParam();
    LaidOutModel m(std::string(c.declarations) + "\n" + oneProcess);
    try {
        m.layOutGlobals();
        // Reached if the layout throws nothing. FAIL records the failure and returns from the
        // test.
        FAIL() << "no error";
    } catch (const CompileError& e) {
        EXPECT_STREQ(e.what(), c.message);
        // Positions count from the start of the whole text, and the declarations stand there, so
        // at() cuts the piece out of the case's own string.
        EXPECT_EQ(m.at(e.getPosition().first, e.getPosition().second), c.at);
    }
}

// An element out of range is reported at the whole initialiser {1, 9}, not at the 9. A size of 0
// is allowed, as the cases above show, so -1 is the first size refused. A scalar set of negative
// size gives a range error when a variable has that type, but a size error when it is the index of
// an array, each at its own piece of text.
INSTANTIATE_TEST_SUITE_P(
    Layout, LayoutErrors,
    ::testing::Values(
        ErrorCase{"AConstantOutOfItsRange", "const int[0,5] K = 7;", "$Initial_value_out_of_range",
                  "7"},
        ErrorCase{"AVariableOutOfItsRange", "int[0,5] v = 2 + 4;", "$Initial_value_out_of_range",
                  "2 + 4"},
        ErrorCase{"ABoundBelowTheOther", "int[4,3] k;",
                  "$Upper_bound_must_be_larger_than_lower_bound", "int[4,3]"},
        ErrorCase{"AnArrayElementOutOfItsRange", "int[0,5] a[2] = {1, 9};",
                  "$Initial_value_out_of_range", "{1, 9}"},
        ErrorCase{"AnArrayOfABoundBelowTheOther", "int[4,3] k[2];",
                  "$Upper_bound_must_be_larger_than_lower_bound", "int[4,3]"},
        ErrorCase{"AConstantArrayElementOutOfItsRange", "const int[0,5] k[2] = {1, 9};",
                  "$Initial_value_out_of_range", "{1, 9}"},
        // An array has no fewer than no elements, whatever its elements are.
        ErrorCase{"ANegativeArraySize", "int a[-1];", "$Invalid_array_size", "[-1]"},
        ErrorCase{"ANegativeChannelArray", "chan ch[-1];", "$Invalid_array_size", "[-1]"},
        ErrorCase{"ANegativeClockArray", "const int N = -2;\nclock c[N];",
                  "$Invalid_array_size", "[N]"},
        ErrorCase{"ANegativeInnerSize", "bool b[2][-3];", "$Invalid_array_size", "[-3]"},
        // The last index of the most negative size is one below what 32
        // bits hold.
        ErrorCase{"TheMostNegativeSize", "int a[-2147483648];", "$Invalid_array_size",
                  "[-2147483648]"},
        ErrorCase{"TheMostNegativeConstantSize", "const int K = -2147483647 - 1;\nint a[K];",
                  "$Invalid_array_size", "[K]"},
        ErrorCase{"TheMostNegativeBooleanArray", "bool b[-2147483648];", "$Invalid_array_size",
                  "[-2147483648]"},
        ErrorCase{"TheMostNegativeClockArray", "clock c[-2147483648];", "$Invalid_array_size",
                  "[-2147483648]"},
        ErrorCase{"TheMostNegativeChannelArray", "chan ch[-2147483648];",
                  "$Invalid_array_size", "[-2147483648]"},
        ErrorCase{"TheMostNegativeFirstDimension", "int a[-2147483648][2];",
                  "$Invalid_array_size", "[-2147483648]"},
        ErrorCase{"TheMostNegativeInnerSize", "int a[2][-2147483648];", "$Invalid_array_size",
                  "[-2147483648]"},
        ErrorCase{"TheMostNegativeScalarSet", "typedef scalar[-2147483648] S;\nS s;",
                  "$Upper_bound_must_be_larger_than_lower_bound", "S"},
        ErrorCase{"AnArrayOverTheMostNegativeScalarSet", "typedef scalar[-2147483648] S;\nint a[S];",
                  "$Invalid_array_size", "[S]"}),
    [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------------------- processes

TEST(Processes, ALocalRecordAndClockTakeTheInstanceName)
{
    LaidOutModel m("process P(const int k) { struct { int[0,3] x; bool f; } r = {k, true};\n"
                   "  clock c; state l; init l; }\n"
                   "Q = P(1);\nsystem Q;\n");
    m.layOut();
    EXPECT_EQ(m.processNames(), Texts{"Q"});
    // After the reference clock come the process constant and the bound parameter k = 1, then the
    // locals, then the location. Locals carry the instance name Q, not the template name P, while
    // the location keeps its bare name.
    EXPECT_EQ(m.descriptions(), (Texts{"0:clock:0:t(0)", "1:const:0", "2:const:1",
                                       "3:var:0:3:1:0:Q.r.x", "4:var:0:1:1:1:Q.r.f",
                                       "5:clock:1:Q.c", "6:location::l"}));
    const Process& q = *m.system->getProcess(0);
    // The reference clock belongs to no process, so Q.c is the one clock listed here although its
    // clock number is 1.
    ASSERT_EQ(q.getOwnClocks().size(), 1u);
    EXPECT_EQ(q.getOwnClocks()[0]->getName(), "Q.c");
    // Parameters are kept as pairs of name and text, with the argument of the instance as the
    // text.
    EXPECT_EQ(q.getParameters(), (std::vector<std::pair<std::string, std::string>>{{"k", "1"}}));
    EXPECT_FALSE(m.compiler->hasScalarsets());
}

TEST(Processes, FreeParametersMakeOneInstanceEachLastVaryingFastest)
{
    LaidOutModel m("process P(int[0,1] i, int[0,2] j) { state l; init l; }\nsystem P;\n");
    m.layOut();
    // Two values of i and three of j make six instances. The last parameter turns fastest here,
    // the opposite of selects, where the first one does, so the two expansions must not share an
    // order.
    EXPECT_EQ(m.processNames(),
              (Texts{"P(0,0)", "P(0,1)", "P(0,2)", "P(1,0)", "P(1,1)", "P(1,2)"}));
}

TEST(Processes, EachInstanceHasItsOwnLocalsLocationsEdgesAndThePriorityOfItsName)
{
    // n takes the values 2 and 3, so each instance starts x at a different value. That shows that
    // the initialiser is evaluated anew for each instance.
    LaidOutModel m("process P(const int[2,3] n) { int[0,9] x = n;\n"
                   "  state a, b; init a; trans a -> b { assign x = x + 1; }; }\n"
                   "process R() { state l; init l; }\n"
                   "system R < P;\n");
    m.layOut();
    ASSERT_EQ(m.processNames(), (Texts{"R", "P(2)", "P(3)"}));
    // R is process 0, so processes 1 and 2 are P(2) and P(3), and the value of n is i + 1.
    for (int32_t i = 1; i <= 2; ++i) {
        const Process& p = *m.system->getProcess(i);
        const std::string name = "P(" + std::to_string(i + 1) + ")";
        const Variable* x = m.system->findVariable(name + ".x");
        ASSERT_NE(x, nullptr) << name;
        EXPECT_EQ(x->getInitialValue(), i + 1);
        EXPECT_EQ(p.getPriority(), 1);
        EXPECT_EQ(p.getTemplateName(), "P");
        ASSERT_EQ(p.getEdges().size(), 1u);
        // These compare addresses: source and target must be the location objects of this
        // instance, not those of its sibling.
        EXPECT_EQ(p.getEdges()[0]->getSource(), p.getLocation(0));
        EXPECT_EQ(p.getEdges()[0]->getTarget(), p.getLocation(1));
        EXPECT_EQ(p.getInitialLocation(), p.getLocation(0));
        EXPECT_EQ(p.getLocation(1)->getProcessIndex(), i);
    }
    // In "R < P" the name on the left gets priority 0 and the one on the right 1. Both instances
    // of P take the priority of the name P.
    EXPECT_EQ(m.system->getProcess(0)->getPriority(), 0);
    EXPECT_NE(m.system->getProcess(1)->getLocation(0), m.system->getProcess(2)->getLocation(0));
}

TEST(Processes, ALocationCarriesItsKindInvariantAndClockRates)
{
    LaidOutModel m("clock x, y;\n"
                   "process P() { state l { x <= 5 && y' == 0 }, m; commit m; init l; }\n"
                   "system P;\n");
    m.layOut();
    const Process& p = *m.system->getProcess(0);
    const Location& l = *p.getLocation(0);
    // The text starts with a 1 that the model does not show in its source. The rate condition y'
    // == 0 stays in the text and is also counted among the clock rates.
    EXPECT_EQ(l.getInvariantText(), "1 && x <= 5 && y' == 0");
    EXPECT_EQ(l.getClockRates().size(), 1u);
    EXPECT_FALSE(l.isCommitted());
    EXPECT_TRUE(p.getLocation(1)->isCommitted());
    // The compiler keeps the location it is working on only while it compiles it; afterwards the
    // pointer must be back to null.
    EXPECT_EQ(m.compiler->getCurrentLocation(), nullptr);
}

TEST(Processes, SelectsMakeOneEdgePerCombinationFirstFastest)
{
    LaidOutModel m("int[0,99] v;\n"
                   "process P() { state l; init l;\n"
                   "  trans l -> l { select i : int[0,1], j : int[0,2]; assign v = 10 * i + j; }; }\n"
                   "system P;\n");
    m.layOut();
    Texts texts;
    for (const EdgeRef& e : m.system->getProcess(0)->getEdges())
        texts.push_back(e->getAssignmentText());
    // The edges come in the order in which expandSelect makes them, with i turning fastest: 2 * 3
    // = 6. The text of the edge writes := where the model has =.
    EXPECT_EQ(texts, (Texts{"v := 10 * 0 + 0", "v := 10 * 1 + 0", "v := 10 * 0 + 1",
                            "v := 10 * 1 + 1", "v := 10 * 0 + 2", "v := 10 * 1 + 2"}));
}

TEST(Processes, AnEdgeWithoutLabelsIsTauWithAnInvariantOfOne)
{
    LaidOutModel m("process P() { state l; init l; trans l -> l {}; }\nsystem P;\n");
    m.layOut();
    const Process& p = *m.system->getProcess(0);
    const Edge& e = *p.getEdges()[0];
    EXPECT_EQ(e.getSyncText(), "tau");
    EXPECT_TRUE(e.getChannelValues().empty());
    // An edge without a channel gets a constant 0 as synchronisation. A constant reads no state,
    // so null can be passed.
    EXPECT_EQ(e.getSync()->evaluate(nullptr), 0);
    EXPECT_EQ(e.getGuardText(), "1"); // the label a model edge has by default
    // The list holds the numbers of the model edges an edge was made from; here that is the first
    // edge, number 0. Branch number 0 marks an edge that does not pass through a branchpoint.
    EXPECT_EQ(e.getModelEdgeNumbers(), (std::forward_list<int32_t>{0}));
    EXPECT_EQ(e.getBranchNumber(), 0);
    const Location& l = *p.getLocation(0);
    EXPECT_EQ(l.getInvariantText(), "");
    // A location without an invariant has an empty text but still a compiled expression with the
    // value 1, so a user can evaluate it without testing for null.
    EXPECT_EQ(l.getInvariant()->evaluate(nullptr), 1);
}

TEST(Processes, AReceiveOnAChannelArrayMayUseEveryChannelItsIndexSelects)
{
    LaidOutModel m("chan c[4];\nint[1,2] k;\n"
                   "process P() { state l; init l;\n"
                   "  trans l -> l { sync c[k]?; }, l -> l { sync c[k]!; }, l -> l { sync c[3]!; }; }\n"
                   "system P;\n");
    m.layOut();
    const auto& edges = m.system->getProcess(0)->getEdges();
    ASSERT_EQ(edges.size(), 3u);
    // Channels are numbered from 1, so c[0] to c[3] are 1 to 4. The range of k allows c[1] and
    // c[2], which are 2 and 3; a receive notes them negated, a send as they are.
    EXPECT_EQ(edges[0]->getChannelValues(), (ChannelValues{-3, -2}));
    EXPECT_EQ(edges[0]->getSyncText(), "c[k]?");
    EXPECT_EQ(edges[1]->getChannelValues(), (ChannelValues{2, 3}));
    // A constant index names one channel: c[3] is number 4.
    EXPECT_EQ(edges[2]->getChannelValues(), (ChannelValues{4}));
}

TEST(Processes, ClockConditionsOfAGuardAreItsClockPart)
{
    LaidOutModel m("clock x, y; int[0,5] i;\n"
                   "process P() { state l; init l;\n"
                   "  trans l -> l { guard i > 2 && x < 3 && (i < 4 && y > 1); },\n"
                   "        l -> l { guard i > 2; }; }\n"
                   "system P;\n");
    m.layOut();
    const ZEPH::automaton_t& templ = m.model.getTemplates().front();
    const ZEPH::expr_t clocks = m.compiler->extractClockGuard(templ.edges[0].guard);
    // The clock conditions are gathered from inside the parentheses too and joined into one flat
    // conjunction, in their order in the guard. The integer conditions are left out.
    EXPECT_EQ(clocks.toString(), "x < 3 && y > 1");
    // Without a clock condition the result is an empty expression, which a caller has to test for
    // before using it.
    EXPECT_TRUE(m.compiler->extractClockGuard(templ.edges[1].guard).empty());
    const auto& edges = m.system->getProcess(0)->getEdges();
    // The text of the edge keeps the entire guard, parentheses and integer conditions included,
    // although the compiled guard holds the clock part alone.
    EXPECT_EQ(edges[0]->getGuardText(), "i > 2 && x < 3 && (i < 4 && y > 1)");
    // Only integer conditions: the clock part is the constant 1.
    EXPECT_EQ(edges[1]->getGuard()->evaluate(nullptr), 1);
}

// The transitions are numbered in the order they stand here: 0 is an ordinary edge, 1 leads into
// the branchpoint, and 2 to 4 lead out of it. Labels are left off some of them to show what then
// takes their place.
const char* const branching = R"(<nta><declaration>int[0,9] v;</declaration>
<template><name>P</name>
  <location id="a"><name>a</name></location>
  <location id="b"><name>b</name></location>
  <location id="c"><name>c</name></location>
  <branchpoint id="bp"/>
  <init ref="a"/>
  <transition><source ref="b"/><target ref="a"/></transition>
  <transition><source ref="a"/><target ref="bp"/><label kind="assignment">v = 1</label></transition>
  <transition><source ref="bp"/><target ref="a"/><label kind="probability">2</label></transition>
  <transition><source ref="bp"/><target ref="b"/><label kind="assignment">v = v + 2</label></transition>
  <transition><source ref="bp"/><target ref="c"/><label kind="probability">3</label>
    <label kind="assignment">v = v * 3</label></transition>
</template>
<system>system P;</system></nta>)";

TEST(Processes, AnEdgeIntoABranchpointBecomesOneEdgePerWayOut)
{
    LaidOutModel m(branching, true);
    m.layOut();
    const Process& p = *m.system->getProcess(0);
    const auto& edges = p.getEdges();
    // Edge 0 is passed on as it is, and edge 1 is joined with each of the three ways out, so 1 + 3
    // = 4. Edge 1 makes no edge of its own.
    ASSERT_EQ(edges.size(), 4u);
    struct Expected
    {
        int32_t target;
        const char* assignment;
        const char* probability;
        // The way out comes first and the edge into the branchpoint second, so {4, 1} is
        // transition 4 reached through transition 1.
        std::forward_list<int32_t> numbers;
    };
    // An edge without assignment or probability has the label 1.
    const Expected expected[] = {{0, "1", "1", {0}},
                                 {0, "v := 1, 1", "2", {2, 1}},
                                 {1, "v := 1, v := v + 2", "1", {3, 1}},
                                 {2, "v := 1, v := v * 3", "3", {4, 1}}};
    for (std::size_t k = 0; k < 4; ++k) {
        const Edge& e = *edges[k];
        EXPECT_EQ(e.getTarget(), p.getLocation(expected[k].target)) << k;
        // The assignment of the way in must come before that of the way out, since the second may
        // read what the first wrote: v := 1, v := v * 3 leaves 3 in v.
        EXPECT_EQ(e.getAssignmentText(), expected[k].assignment) << k;
        EXPECT_EQ(e.getProbabilityText(), expected[k].probability) << k;
        EXPECT_EQ(e.getModelEdgeNumbers(), expected[k].numbers) << k;
        // The group is the number of the incoming edge plus 1, here 1 + 1 = 2, which keeps 0 free
        // for edges without a branchpoint.
        EXPECT_EQ(e.getBranchNumber(), k == 0 ? 0 : 2) << k;
    }
}

// Each value of a select on the edge into a branchpoint is a move of its
// own: its edges out share one group, and no two values share a group.
TEST(Processes, EachSelectedValueIntoABranchpointIsAMoveOfItsOwn)
{
    LaidOutModel m(R"(<nta><declaration>int[0,9] v; broadcast chan c[3];</declaration>
<template><name>P</name>
  <location id="a"><name>a</name></location>
  <location id="b"><name>b</name></location>
  <branchpoint id="bp"/>
  <init ref="a"/>
  <transition><source ref="a"/><target ref="bp"/><label kind="select">i : int[0,2]</label>
    <label kind="synchronisation">c[i]!</label><label kind="assignment">v = i</label></transition>
  <transition><source ref="bp"/><target ref="a"/></transition>
  <transition><source ref="bp"/><target ref="b"/></transition>
</template>
<system>system P;</system></nta>)",
                   true);
    m.layOut();
    const auto& edges = m.system->getProcess(0)->getEdges();
    // Three values of i times two ways out make six edges.
    ASSERT_EQ(edges.size(), 6u);
    std::set<int32_t> groups;
    // The ways out of one value stand next to each other, so the loop goes in pairs: k = 4 looks
    // at edges 4 and 5, which send on c[2].
    for (std::size_t k = 0; k < 6; k += 2) {
        EXPECT_EQ(edges[k]->getBranchNumber(), edges[k + 1]->getBranchNumber()) << k;
        EXPECT_NE(edges[k]->getBranchNumber(), 0) << k;
        EXPECT_EQ(edges[k]->getSyncText(), "c[" + std::to_string(k / 2) + "]!") << k;
        groups.insert(edges[k]->getBranchNumber());
    }
    // The set drops duplicates, so a size of 3 shows that no two values have the same group.
    // Sharing one would merge moves on different channels into a single choice.
    EXPECT_EQ(groups.size(), 3u);
    // The first value keeps the incoming edge's group.
    EXPECT_EQ(edges[0]->getBranchNumber(), 1);
}

// The fields of each line of text, split at ':'.
std::vector<std::vector<int32_t>> fields(const std::string& text)
{
    std::vector<std::vector<int32_t>> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        // The entry is made before the line is split, so even an empty line gets one and the
        // entries stay in step with the lines. For "0:2:3" the result is {0, 2, 3}; a part that is
        // not a number makes stoi throw.
        lines.emplace_back();
        std::istringstream parts(line);
        for (std::string part; std::getline(parts, part, ':');)
            lines.back().push_back(std::stoi(part));
    }
    return lines;
}

TEST(Processes, NoteProcessesLocationsAndEdgesForTheCompileDump)
{
    CompilerSwitches listed;
    // The listing has to be switched on before the compiler is constructed, as the test reads it
    // through the pointer from getListing.
    listed.listing = true;
    LaidOutModel m("process P() { state a, b; init b; trans a -> b {}; }\nsystem P;\n", false,
                   listed);
    m.layOut();
    const compile_dump::Listing& listing = *m.compiler->getListing();
    // Variables: t(0), the process constant, then the locations a and b.
    ASSERT_EQ(listing.processes.size(), 1u);
    // What is noted for a process is the index of its last variable. Counting t(0) as 0 and the
    // process constant as 1, location a is 2 and b is 3.
    EXPECT_EQ(listing.processes.back(), 3);
    const auto located = fields(listing.locations.str());
    ASSERT_EQ(located.size(), 2u);
    EXPECT_EQ(located[0][0], 2);
    EXPECT_EQ(located[1][0], 3);
    EXPECT_EQ(located[1][1], 0);
    // The third field is a mark that grows from one location to the next, so the order of the
    // marks can be checked without fixing their values.
    EXPECT_LT(located[0][2], located[1][2]);
    const auto edged = fields(listing.edges.str());
    ASSERT_EQ(edged.size(), 1u);
    ASSERT_EQ(edged[0].size(), 6u);
    // An edge line begins with the process, the source and the target. The locations are given by
    // variable index, so a -> b reads 2, 3.
    EXPECT_EQ((std::vector<int32_t>(edged[0].begin(), edged[0].begin() + 3)),
              (std::vector<int32_t>{0, 2, 3}));
    // Guard, update, then synchronisation, each from its own mark.
    EXPECT_LT(located[1][2], edged[0][3]);
    // Fields 3, 4 and 5 belong to guard, synchronisation and update, but the update's mark comes
    // before the synchronisation's. The order of the fields is therefore not the order of the
    // marks.
    EXPECT_LT(edged[0][3], edged[0][5]);
    EXPECT_LT(edged[0][5], edged[0][4]);
}

// ------------------------------------------------------------ scalarsets

TEST(Scalarsets, AModelWithoutScalarTypesLeavesTheRecordEmpty)
{
    // An array of size 3 and a parameter of range int[0,2] look like a set of three values, but
    // only a scalar type makes a scalarset.
    LaidOutModel m("int a[3]; clock x;\n"
                   "process P(int[0,2] i) { clock y; int v; state l; init l; }\nsystem P;\n");
    m.layOut();
    EXPECT_FALSE(m.compiler->hasScalarsets());
    EXPECT_TRUE(m.compiler->getScalarsetInfo().isEmpty());
}

TEST(Scalarsets, AGlobalScalarVariableIsInItsData)
{
    LaidOutModel m(std::string("typedef scalar[3] id_t;\nid_t s;\nint a[3];\n") + oneProcess);
    m.layOut();
    ASSERT_TRUE(m.compiler->hasScalarsets());
    const auto& scalarsets = m.compiler->getScalarsetInfo().getScalarsets();
    ASSERT_EQ(scalarsets.size(), 1u);
    const Scalarset& id = scalarsets.front();
    EXPECT_EQ(id.size, 3);
    // data holds the variables whose value is a member of the set, while elements has an entry per
    // member for what belongs to that member. The array a has the same size as the set but is
    // indexed by integers, so it is in neither.
    ASSERT_EQ(id.data.size(), 1u);
    EXPECT_EQ(m.system->variable(id.data[0].index).getName(), "s");
    for (const ScalarsetElement& e : id.elements)
        EXPECT_TRUE(e.variables.empty() && e.clocks.empty() && e.locations.empty());
}

TEST(Scalarsets, AProcessSetGivesEachValueItsProcessClockAndVariable)
{
    LaidOutModel m("typedef scalar[3] id_t;\nint a[3];\n"
                   "process P(const id_t i) { clock x; int[0,4] v; state l; init l; }\n"
                   "system P;\n");
    m.layOut();
    const Scalarset& id = m.compiler->getScalarsetInfo().getScalarsets().front();
    EXPECT_TRUE(id.data.empty()); // the constant parameter is not recorded
    ASSERT_EQ(id.elements.size(), 3u);
    // Member k owns process k. Its clock is k + 1, because clock 0 is the reference clock, and its
    // variable is the local v of P(k).
    for (int32_t k = 0; k < 3; ++k) {
        const ScalarsetElement& e = id.elements[std::size_t(k)];
        EXPECT_EQ(e.locations, std::vector<int32_t>{k});
        EXPECT_EQ(e.clocks, std::vector<int32_t>{k + 1});
        ASSERT_EQ(e.variables.size(), 1u);
        EXPECT_EQ(m.system->variable(e.variables[0].index).getName(),
                  "P(" + std::to_string(k) + ").v");
    }
}

TEST(Scalarsets, ArraysOverAScalarsetGiveEachValueItsElements)
{
    LaidOutModel m(std::string("typedef scalar[2] id_t;\nbool b[id_t];\nint[0,3] n[id_t][2];\n") +
                   oneProcess);
    m.layOut();
    const Scalarset& id = m.compiler->getScalarsetInfo().getScalarsets().front();
    for (int32_t k = 0; k < 2; ++k) {
        Texts names;
        for (const ScalarsetCell& v : id.elements[std::size_t(k)].variables)
            names.push_back(m.system->variable(v.index).getName());
        const std::string i = std::to_string(k);
        // Member k gets b[k] and both cells of row n[k], in declaration order. For k = 1 these are
        // b[1], n[1][0] and n[1][1].
        EXPECT_EQ(names, (Texts{"b[" + i + "]", "n[" + i + "][0]", "n[" + i + "][1]"}));
    }
    // Each cell is noted at the place its own object would read and write,
    // the booleans' by their bits; noting made no object.
    for (const ScalarsetElement& e : id.elements)
        for (const ScalarsetCell& v : e.variables) {
            // Has to be checked before getVariable is called for the cell, since that call gives
            // the cell an object of its own.
            EXPECT_TRUE(m.system->getVariables()[std::size_t(v.index)]->isCellBlock());
            const StateCell own = m.system->getVariable(v.index)->getStateCell();
            // The slot alone does not tell b[0] from b[1], which are packed together, so the mask
            // has to agree as well.
            EXPECT_EQ(v.cell.slot, own.slot);
            EXPECT_EQ(v.cell.mask, own.mask);
        }
}

} // namespace
