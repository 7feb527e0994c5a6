// User functions run through their static frames: calls, statements and
// the initialisation of block locals, on states.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/core/statement.h"

#include "function_fixture.h"
#include "verifier/system/exceptions.h"

namespace {

using namespace compiler_testing;

// Calls to a model's own functions are run here on a state, and both the returned value and the
// cells they write are checked. The fixture compiles the functions below when it is built, giving
// parameters, locals and results fixed variable cells. A test then runs expressions against one
// state, so what one run writes to a global is seen by the next. Later tests look at the layout of
// a frame, the cells a call site adds, loops under a requested stop, and statements the compiler
// refuses.
const char* const functionModel =
    "int[-100,100] a, b, g;\n"
    "bool flag;\n"
    "typedef struct { int x; bool y; int z; } Pair;\n"
    "int inc(int v) { return v + 1; }\n"
    "typedef int[-100,100] small;\n"
    "int twice(small &r) { r = r * 2; return r; }\n"
    "int peek(const int &r) { return r; }\n"
    "int choose(bool c) { return c ? 10 : 20; }\n"
    "int bit(bool c) { int k = c; return k; }\n"
    "void touch() { g = 7; }\n"
    "bool asBool(int v) { return v; }\n"
    "int ranges() { int s = 0; for (i : int[3,1]) s = s + 100; for (j : int[2,2]) s = s + j * 10;"
    " for (k : int[1,3]) s = s + k; return s; }\n"
    "int fresh() { int[3,7] l; int r = l; l = 5; return r; }\n"
    "int five() { bool t = 5; return t; }\n"
    "void both() { a = 1, b = a + 1; }\n"
    "int sign(int v) { int r = 0; if (v > 0) r = 1; return r; }\n"
    "int pick(int v) { if (v > 0) return 1; else return 2; }\n"
    "int down(int n) { int s = 0; while (n > 0) { s += n; n--; } return s; }\n"
    "int atLeastOnce(int n) { int s = 0; do { s++; } while (s < n); return s; }\n"
    "int counted(int n) { int s = 0; int i; for (i = 0; i < n; i++) s += 2; return s; }\n"
    "Pair make(int v) { Pair t; t.x = v; t.y = true; t.z = v + 1; return t; }\n"
    "void check(bool c) { assert(c); }\n"
    "int sumOf(int p[3]) { return p[0] + p[1] + p[2]; }\n"
    "int q[3] = {1, 2, 3};\n"
    "process P() { state l; init l; }\n"
    "system P;\n";

class UserFunctions : public ::testing::Test
{
protected:
    // Must stay ahead of state, which is initialised from m.state(); members are built in the
    // order of their declaration.
    CompiledFunctions m{functionModel};
    vm_testing::VmState state = m.state();

    // Gives the value in the state by reference, so that tests can set a global before a run and
    // read it afterwards. The name is resolved by m.cell, which yields only the index.
    int32_t& cell(const std::string& name) { return state.values[std::size_t(m.cell(name))]; }
};

// An expression over the model's functions and the integer it must give; a boolean result is
// expected as 0 or 1.
struct RunCase
{
    const char* text;
    int32_t result;
};

TEST_F(UserFunctions, CallsComputeTheirResults)
{
    // In ranges() the loop over int[3,1] is empty and adds nothing, int[2,2] adds 2 * 10, and
    // int[1,3] adds 1 + 2 + 3, which makes 26. down(4) sums 4 + 3 + 2 + 1 = 10, while
    // atLeastOnce(0) gives 1 because its body runs before the condition is read.
    const std::vector<RunCase> cases = {
        // The inner call's result reaches the outer parameter by copy.
        {"inc(inc(1))", 3},
        {"inc(1) + inc(10)", 13},
        // An int passed to a bool parameter arrives as 0 or 1.
        {"bit(5)", 1},
        {"bit(0)", 0},
        {"choose(3)", 10},
        {"asBool(7)", 1},
        {"asBool(0)", 0},
        {"peek(4) + peek(5)", 9},
        {"ranges()", 26},
        {"sign(5)", 1},
        {"sign(-5)", 0},
        {"pick(5)", 1},
        {"pick(0)", 2},
        {"down(4)", 10},
        {"down(0)", 0},
        {"atLeastOnce(0)", 1},
        {"atLeastOnce(3)", 3},
        {"counted(3)", 6},
        {"counted(0)", 0},
        {"make(4).x", 4},
        {"make(4).y", 1},
        {"make(4).z", 5},
        {"five()", 1},
    };
    // One state serves all the cases. That works because none of the functions called here writes
    // a global; a case calling touch() or both() would change what later cases see.
    for (const RunCase& c : cases) {
        // An exception is caught per case, so the failure names its expression and the remaining
        // cases still run.
        try {
            EXPECT_EQ(m.run(c.text, state), c.result) << c.text;
        } catch (const std::exception& e) {
            ADD_FAILURE() << c.text << ": " << e.what();
        }
    }
}

TEST_F(UserFunctions, IntegerVariablesReachBooleansAsZeroOrOne)
{
    // Mend: copied cell to cell, 7 would not fit the bool cell and the run
    // would fail on a model the type checker accepts.
    cell("a") = 7;
    EXPECT_EQ(m.run("bit(a)", state), 1);
    EXPECT_EQ(m.run("asBool(a)", state), 1);
    // The zero half matters as well: a conversion that gave 1 for everything would pass with 7
    // alone.
    cell("a") = 0;
    EXPECT_EQ(m.run("bit(a)", state), 0);
    EXPECT_EQ(m.run("asBool(a)", state), 0);
}

TEST_F(UserFunctions, AnArrayPassedByValueIsCopied)
{
    // The cell of an array is that of its first element, and the others follow it one by one, so
    // q[k] is at first + k.
    const int32_t first = m.cell("q");
    for (int32_t k = 0; k < 3; ++k)
        state.values[std::size_t(first + k)] = k + 1;
    EXPECT_EQ(m.run("sumOf(q)", state), 6);
}

TEST_F(UserFunctions, AReferenceParameterWritesTheCallersCell)
{
    cell("a") = 3;
    EXPECT_EQ(m.run("twice(a)", state), 6);
    EXPECT_EQ(cell("a"), 6);
    // The cell holds 6 by now, so the first call leaves 12 and the second 24. The sum is 36 only
    // if the first result is kept while the second call runs; reading 24 twice would give 48.
    EXPECT_EQ(m.run("twice(a) + twice(a)", state), 12 + 24);
    EXPECT_EQ(cell("a"), 24);
}

TEST_F(UserFunctions, AVoidCallLeavesZeroAndDoesItsWork)
{
    // A void function has no value to return, yet the expression still evaluates to 0, so the
    // write to g is checked separately.
    EXPECT_EQ(m.run("touch()", state), 0);
    EXPECT_EQ(cell("g"), 7);
}

TEST_F(UserFunctions, ACommaStatementStoresBothInOrder)
{
    m.run("both()", state);
    EXPECT_EQ(cell("a"), 1);
    // b is computed from a, so 2 shows that the store of 1 to a came first.
    EXPECT_EQ(cell("b"), 2);
}

TEST_F(UserFunctions, ALocalWithoutInitialiserStartsAtItsDefaultOnEveryEntry)
{
    // The first call leaves 5 in the local's static cell; the second call
    // still sees 3.
    EXPECT_EQ(m.run("fresh()", state), 3);
    // The default is the lower bound of int[3,7], as 0 is outside that range.
    EXPECT_EQ(m.run("fresh()", state), 3);
}

TEST_F(UserFunctions, AFailedAssertionStopsTheRun)
{
    EXPECT_EQ(m.run("check(true)", state), 0);
    // The exception is caught by hand instead of with EXPECT_THROW because its message is examined
    // too.
    try {
        m.run("check(false)", state);
        FAIL() << "no failure";
    } catch (const CannotEvaluateExpression& e) {
        EXPECT_NE(std::string(e.what()).find("Assertion failure"), std::string::npos) << e.what();
    }
}

TEST_F(UserFunctions, ACompileTimeCallLeavesNoCellsBehind)
{
    // Both sizes are taken after the fixture has compiled the functions, so any growth would come
    // from the two evaluations below.
    const int32_t variables = m.system->getVariableCount();
    const int32_t code = m.program->getCodeSize();
    EXPECT_EQ(m.compiler->evaluateConstant(m.parse("inc(2)")), 3);
    EXPECT_EQ(m.compiler->evaluateConstant(m.parse("inc(inc(2)) + peek(1)")), 5);
    EXPECT_EQ(m.system->getVariableCount(), variables);
    EXPECT_EQ(m.program->getCodeSize(), code);
}

TEST_F(UserFunctions, EachCallSiteGetsItsOwnCells)
{
    // Two calls: two result cells; a value passed by reference: one
    // argument cell per site.
    const int32_t before = m.system->getVariableCount();
    // The names of the cells added by this expression are read from the old variable count
    // upwards: for each call a result cell, then the unnamed cell for the constant that the
    // reference parameter needs.
    m.emitted("peek(1) + peek(2)");
    std::vector<std::string> names;
    for (int32_t k = before; k < m.system->getVariableCount(); ++k)
        names.push_back(m.system->getVariable(k)->getName());
    EXPECT_EQ(names, (std::vector<std::string>{"return return value", "",
                                               "return return value", ""}));
}

TEST_F(UserFunctions, ParametersAndLocalsAreStaticCellsNamedAfterTheFunction)
{
    Symbol* function = m.node("down");
    const int32_t base = function->getOffset();
    // returnSlot is an absolute cell index, whereas the parameter's offset checked below is
    // relative to the frame: 2 stands for base + 2.
    EXPECT_EQ(function->returnSlot, base + 1);
    EXPECT_EQ(m.system->getVariable(base + 1)->getName(), "return");
    EXPECT_EQ(m.system->getVariable(base + 2)->getName(), "down.n");
    EXPECT_EQ(m.system->getVariable(base + 3)->getName(), "down.s");
    Symbol* parameter = function->firstChild->next.get();
    EXPECT_TRUE(parameter->isParameter);
    EXPECT_EQ(parameter->offset, 2);
    EXPECT_FALSE(parameter->next->isParameter);
}

// A loop of the model's code may never end: a requested stop leaves it at
// its back edge, whichever statement loops, at compile time too. Code that
// only jumps forward runs to its end: the search reads the stop itself.
TEST(StoppedFunctions, LeaveTheirLoopsAtTheBackEdge)
{
    // Declared before m because the switches carry a pointer to it, so it is destroyed after the
    // model.
    StopToken stop;
    CompilerSwitches switches;
    switches.stop = &stop;
    CompiledFunctions m{"int spin() { int k = 0; while (k >= 0) k = 0; return k; }\n"
                        "int turn() { int k; for (k = 0; k >= 0; k = 0) k = 1; return k; }\n"
                        "int again() { int k = 0; do k = 1; while (k > 0); return k; }\n"
                        "int counted() { int s = 0; for (i : int[1,3]) s += i; return s; }\n"
                        "int pick(int v) { if (v > 0) return 1; else return 2; }\n"
                        "process P() { state l; init l; }\n"
                        "system P;\n",
                        switches};
    vm_testing::VmState state = m.state();
    // Run before the request, to show that the same code finishes normally while no stop is
    // pending: 1 + 2 + 3 = 6.
    EXPECT_EQ(m.run("counted()", state), 6);
    stop.request();
    // counted() would end by itself after three rounds but is left as well, since the stop is
    // noticed at the back edge. In the last expression pick(1) runs through and the loop after it
    // throws.
    for (const char* looping : {"spin()", "turn()", "again()", "counted()", "pick(1) + counted()"})
        EXPECT_THROW(m.run(looping, state), RunStopped) << looping;
    EXPECT_THROW(m.compiler->evaluateConstant(m.parse("spin()")), RunStopped);
    // With the stop still requested, pick(0) gives 2 and pick(1) gives 1; 2 > 1 and 1 > 0 both
    // hold, so 4 is added and the sum is 7.
    EXPECT_EQ(m.run("pick(0) + pick(1) + (pick(0) > 1 && pick(1) > 0 ? 4 : 8)", state), 7);
}

// The grammar builds none of these statements; a body holding one is an
// internal fault.
TEST(UnbuiltStatements, AreNotImplemented)
{
    using namespace ZEPH;
    auto breaking = [] { return std::make_unique<BreakStatement>(); };
    auto continuing = [] { return std::make_unique<ContinueStatement>(); };
    auto switching = [] { return std::make_unique<SwitchStatement>(scope_t(), expr_t()); };
    auto casing = [] { return std::make_unique<CaseStatement>(scope_t(), expr_t()); };
    auto defaulting = [] { return std::make_unique<DefaultStatement>(scope_t()); };
    // Factories are kept, not statements, because the unique_ptr each one returns cannot be copied
    // out of an initialiser list.
    const std::vector<std::function<std::unique_ptr<Statement>()>> makers = {
        breaking, continuing, switching, casing, defaulting};
    for (std::size_t k = 0; k < makers.size(); ++k) {
        // A plain CompiledModel leaves f uncompiled, so the statement can be pushed into its body
        // first. The offset is then set by hand, as CompiledFunctions does before compiling. Each
        // round takes a new model, so no body holds two of these statements.
        CompiledModel m("void f() { }\nprocess P() { state l; init l; }\nsystem P;\n");
        Symbol* f = m.node("f");
        static_cast<funrec_t*>(f->data)->body->push(makers[k]());
        f->setOffset(m.system->getVariableCount());
        try {
            m.compiler->compileFunction(f);
            ADD_FAILURE() << "statement " << k << " compiled";
        } catch (const Bug& e) {
            EXPECT_EQ(std::string(e.what()), "Not implemented") << k;
        }
    }
}

} // namespace
