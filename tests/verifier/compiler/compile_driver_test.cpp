// The order of a whole compilation and what it leaves in the System.
#include <gtest/gtest.h>

#include <cstdint>
#include <list>
#include <new>
#include <sstream>
#include <string>

#include "model/core/system.h"
#include "model/typecheck/entry_points.h"
#include "verifier/compiler/compile_dump.h"
#include "verifier/compiler/compiler.h"
#include "verifier/system/channel.h"
#include "verifier/system/exceptions.h"
#include "verifier/system/process.h"
#include "verifier/system/variable.h"

namespace {

struct CheckedModel
{
    explicit CheckedModel(const std::string& text, const CompilerSwitches& switches = {})
        : compiler(new Compiler(&model, switches))
    {
        const bool clean = buildSystemFromTextBuffer(text.c_str(), &model, true);
        EXPECT_TRUE(clean && !model.hasErrors()) << diagnostics();
    }

    std::string diagnostics() const
    {
        std::ostringstream out;
        for (const auto& d : model.getErrors())
            out << d << "\n";
        return out.str();
    }

    // Every model names a process; this one keeps the declaration (its
    // symbol points at it) but leaves the system line empty.
    void withoutProcesses() { declarations.splice(declarations.end(), model.getProcesses()); }

    ZEPH::TimedAutomataSystem model;
    std::list<ZEPH::proc_t> declarations;
    CompilerRef compiler;
};

const char* const oneProcess = "process P() { state l; init l; }\nsystem P;\n";

TEST(CompileDriver, AModelWithoutProcessesHasOnlyItsGlobals)
{
    CheckedModel m(std::string("clock x;\n") + oneProcess);
    m.withoutProcesses();
    const SystemRef system = m.compiler->compile();
    EXPECT_EQ(system->getProcessCount(), 0);
    EXPECT_EQ(system->getLocationTable().getReserved(), 0u);
    ASSERT_EQ(system->getVariableCount(), 2);
    EXPECT_EQ(system->getVariable(0)->getName(), "t(0)");
    EXPECT_EQ(system->getVariable(1)->getName(), "x");
}

// What the limit on a model's cells counts for an array, by kind of cell:
// its cells, and an entry of the symmetry record (and of the symmetry
// stage's copy) for a cell of a scalar set and for each level indexed by a
// scalar set around it, the processes of a process set over one included.
TEST(CompileDriver, CountsWhatTheCellsOfEachKindOfArrayTake)
{
    struct Case
    {
        const char* global;
        const char* local;
        uint64_t bytes;
    };
    constexpr uint64_t integer = CellBudget::integerCellBytes;
    constexpr uint64_t entry = CellBudget::recordEntryBytes;
    const Case cases[] = {
        {"int[0,3] a[1000];", "", 1000 * integer},
        {"S a[1000];", "", 1000 * (integer + entry)},
        {"int[0,3] a[S][250];", "", 1000 * (integer + entry)},
        {"S a[S][250];", "", 1000 * (integer + 2 * entry)},
        {"meta S a[250][S];", "", 1000 * (integer + 2 * entry)},
        {"bool a[S][250];", "", 1000 * (CellBudget::bitCellBytes + entry)},
        // Four processes.
        {"", "int[0,3] own[250];", 1000 * (integer + entry)},
        {"", "S own[S][50];", 800 * (integer + 3 * entry)},
    };
    const auto model = [](const char* global, const char* local) {
        return std::string("typedef scalar[4] S;\n") + global + "\nprocess P(const S i) { " +
               local + " state l; init l; }\nsystem P;\n";
    };
    CheckedModel none(model("", ""));
    none.compiler->compile();
    const uint64_t base = none.compiler->getCellBudget().getBytes();
    for (const Case& c : cases) {
        CheckedModel m(model(c.global, c.local));
        m.compiler->compile();
        EXPECT_EQ(m.compiler->getCellBudget().getBytes() - base, c.bytes)
            << c.global << c.local;
    }
}

TEST(CompileDriver, CountsTheLocationsOfEveryInstanceBeforeCompilingThem)
{
    CheckedModel m("process P(int[0,2] a, int[1,4] b) { state l, k; init l; }\n"
                   "process Q() { state l, k, j; init l; }\n"
                   "system P, Q;\n");
    const SystemRef system = m.compiler->compile();
    EXPECT_EQ(system->getProcessCount(), 3 * 4 + 1);
    EXPECT_EQ(system->getLocationTable().getReserved(), uint32_t(3 * 4 * 2 + 3));
}

// A model is refused before its cells are made when a check of it could
// not be held within the memory budget the compiler is given. Each pair is
// one declaration just within 64 MiB and one just beyond: what its cells
// take in the two compilations and the two states of a check, the zones of
// its clocks, the symmetry record of each scalar set the model lays
// anything out for, counted once however many variables use the set, and
// what any check takes besides the model (57 MiB). The second of each pair
// was taken in when only a lower bound was counted, and its check then ran
// out of memory.
TEST(CompileDriver, RefusesAtLoadWhatCannotBeCheckedWithinTheBudget)
{
    struct Case
    {
        const char* declarations;
        bool loads;
        const char* processes = oneProcess;
    };
    const char* const overScalarset = "process P(const S i) { state l; init l; }\nsystem P;\n";
    const Case cases[] = {
        {"int a[195000];", true},
        {"int a[210000];", false},
        {"int a[170000]; int b[21350];", true},
        {"int a[170000]; int b[40000];", false},
        {"bool b[245000];", true},
        {"bool b[260000];", false},
        {"int a[440][440];", true},
        {"int a[460][460];", false},
        {"clock c[495];", true},
        {"clock c[510];", false},
        {"chan c[32000];", true},
        {"chan c[34500];", false},
        {"struct { int x; bool y; } r[6700];", true},
        {"struct { int x; bool y; } r[7200];", false},
        {"typedef scalar[33500] S; S s;", true},
        {"typedef scalar[35800] S; S s;", false},
        {"typedef scalar[14300] S; int a[S];", true},
        {"typedef scalar[15300] S; int a[S];", false},
        {"typedef scalar[12200] S; S s; int a[S]; S b[S];", true},
        {"typedef scalar[13100] S; S s; int a[S]; S b[S];", false},
        {"typedef scalar[20000] S;", false, overScalarset},
    };
    CompilerSwitches switches;
    switches.memoryBudget = uint64_t(64) << 20;
    for (const Case& c : cases) {
        CheckedModel m(std::string(c.declarations) + "\n" + c.processes, switches);
        if (c.loads)
            EXPECT_NO_THROW(m.compiler->compile()) << c.declarations;
        else
            EXPECT_THROW(m.compiler->compile(), std::bad_alloc) << c.declarations;
    }
    // No check fits in a budget below what any check takes, however small
    // the model.
    for (const auto& [mib, loads] : {std::pair{56, false}, std::pair{58, true}}) {
        switches.memoryBudget = uint64_t(mib) << 20;
        CheckedModel m(std::string("int a[10];\n") + oneProcess, switches);
        if (loads)
            EXPECT_NO_THROW(m.compiler->compile()) << mib << " MiB";
        else
            EXPECT_THROW(m.compiler->compile(), std::bad_alloc) << mib << " MiB";
    }
}

// 65536 * 65536 locations are 0 in 32 bits; they must still be refused.
TEST(CompileDriver, RefusesMoreLocationsThanTheSystemCanNumberAsAModelError)
{
    for (const char* text :
         {"process P(int[0,65535] a, int[0,65535] b) { state l; init l; }\nsystem P;\n",
          "process P(int[0,16777216] a) { state l; init l; }\nsystem P;\n",
          "process P(int[0,8388607] a) { state l, k; init l; }\n"
          "process Q() { state l, k; init l; }\nsystem P, Q;\n"}) {
        CheckedModel m(text);
        try {
            m.compiler->compile();
            ADD_FAILURE() << "accepted: " << text;
        } catch (const CompileError& e) {
            EXPECT_STREQ(e.what(), "Cannot handle systems with more than 16777216 locations");
            EXPECT_EQ(e.getPosition(), TextRange(0, 2147483647));
            EXPECT_EQ(m.compiler->getSystem()->getProcessCount(), 0) << text;
        }
    }
}

TEST(CompileDriver, AValueThatCannotBeComputedIsACompileErrorAtItsText)
{
    const std::string text = std::string("const int Z = 0;\nint[0, 1/Z] v;\n") + oneProcess;
    CheckedModel m(text);
    try {
        m.compiler->compile();
        FAIL() << "compiled";
    } catch (const CompileError& e) {
        EXPECT_STREQ(e.what(), "Division by zero");
        const TextRange at = e.getPosition();
        // Positions count from 1.
        EXPECT_EQ(text.substr(std::size_t(at.first - 1), std::size_t(at.second - at.first)),
                  "1/Z");
    }
}

TEST(CompileDriver, BeforeAndAfterUpdatesOnlyWhenGiven)
{
    struct Case
    {
        const char* updates;
        bool before;
        bool after;
    };
    const Case cases[] = {
        {"", false, false},
        {"before_update { n = 1 }", true, false},
        {"after_update { n = 2 }", false, true},
        {"before_update { n = 1 } after_update { n = 2 }", true, true},
    };
    for (const Case& c : cases) {
        CheckedModel m(std::string("int n;\n") + c.updates + "\n" + oneProcess);
        const SystemRef system = m.compiler->compile();
        EXPECT_EQ(bool(system->getBeforeUpdate()), c.before) << c.updates;
        EXPECT_EQ(bool(system->getAfterUpdate()), c.after) << c.updates;
    }
}

TEST(CompileDriver, GlobalStateDeclarationsSetTheFlag)
{
    struct Case
    {
        const char* declarations;
        bool flag;
    };
    const Case cases[] = {
        {"", false},
        {"const int N = 3;\nchan c;\n", false},
        {"clock x;\n", true},
        {"int n;\n", true},
        {"bool b;\n", true},
        {"meta int m;\n", true},
    };
    for (const Case& c : cases) {
        CheckedModel m(std::string(c.declarations) + oneProcess);
        EXPECT_EQ(m.compiler->compile()->hasGlobalStateDeclarations(), c.flag) << c.declarations;
    }
}

TEST(CompileDriver, CopiesTheModelsMarksIntoTheSystem)
{
    CheckedModel m(oneProcess);
    m.model.setHasStopWatches();
    m.model.setHasStrictInvariants();
    m.model.setHasGuardedControllableEdges();
    m.model.clockGuardedBroadcastReceivers = true;
    m.model.clockGuardedUrgentEdges = true;
    m.model.syncKind = ZEPH::SyncKind::csp;
    const SystemRef system = m.compiler->compile();
    EXPECT_TRUE(system->hasStopWatches());
    EXPECT_TRUE(system->hasStrictInvariants());
    EXPECT_TRUE(system->hasGuardedControllableEdges());
    EXPECT_TRUE(system->hasGuardedBroadcastReceivers());
    EXPECT_TRUE(system->hasGuardedUrgentEdges());
    EXPECT_EQ(system->getSyncKind(), ZEPH::SyncKind::csp);
    EXPECT_FALSE(system->hasPriorities());

    CheckedModel plain(oneProcess);
    const SystemRef other = plain.compiler->compile();
    EXPECT_FALSE(other->hasStopWatches());
    EXPECT_FALSE(other->hasStrictInvariants());
    EXPECT_FALSE(other->hasGuardedControllableEdges());
    EXPECT_FALSE(other->hasGuardedBroadcastReceivers());
    EXPECT_FALSE(other->hasGuardedUrgentEdges());
    EXPECT_EQ(other->getSyncKind(), ZEPH::SyncKind::handshake);
}

TEST(CompileDriver, ChannelPrioritiesSetTheFlag)
{
    CheckedModel m(std::string("chan a, b;\nchan priority a < b;\n") + oneProcess);
    EXPECT_TRUE(m.compiler->compile()->hasPriorities());
}

// A meta cell whose value a step may take from the state before is kept
// for the searches to compare, with every cell before it; a cell that each
// step writes before it reads is not. m is declared before s.
TEST(CompileDriver, KeepsTheMetaCellsAStepMayRead)
{
    struct Case
    {
        const char* guard;
        const char* update;
        const char* invariant;
        int32_t kept;
    };
    const Case cases[] = {
        {"", "", "", 0},
        {"", "s = n, n = s", "", 0},
        {"", "s = 1, m = 2", "", 0},
        {"", "m = m + 1", "", 1},
        {"", "m += 1", "", 1},
        {"", "n = s, s = 1", "", 2},
        {"", "s = 1, n = s, m = n", "", 0},
        {"m == 0", "", "", 1},
        {"", "", "s <= 3", 2},
        {"", "m = 1, n = m", "", 0},
        // Called functions: what their bodies read counts, wherever it is.
        {"", "f()", "", 1},
        {"", "g()", "", 2},
        {"", "s = 1, g()", "", 0},
        {"", "h(s)", "", 2},
        {"", "k()", "", 1},
        // A cell written only where the index says: the others keep theirs.
        {"", "a[n] = 1, n = a[0]", "", 3},
        {"", "a[1] = 1, n = a[1]", "", 0},
    };
    for (const Case& c : cases) {
        std::string edge = "  trans l -> l {";
        if (*c.guard)
            edge += std::string(" guard ") + c.guard + ";";
        if (*c.update)
            edge += std::string(" assign ") + c.update + ";";
        edge += " };\n";
        const std::string invariant = *c.invariant ? std::string(" { ") + c.invariant + " }" : "";
        CheckedModel m("clock x;\nint[0,3] n;\nmeta int[0,3] m, s;\nmeta int[0,1] a[2];\n"
                       "void f() { m += 1; }\nvoid g() { s = s + 1; }\n"
                       "void h(int v) { n = v; }\nvoid k() { int t = m; n = t; }\n"
                       "process P() { state l" + invariant + "; init l;\n" + edge +
                       "}\nsystem P;\n");
        const SystemRef system = m.compiler->compile();
        EXPECT_EQ(system->getComparedMetaCells(), c.kept)
            << c.guard << " / " << c.update << " / " << c.invariant;
        EXPECT_EQ(system->getComparedCellCount(), system->getIntegerCellCount() + c.kept);
    }
}

TEST(HasNonZeroClockReset, ClockAssignmentsOtherThanZero)
{
    struct Case
    {
        const char* update;
        bool nonZero;
    };
    const Case cases[] = {
        {"", false},
        {"x = 0", false},
        {"x = y", false},
        {"x = 0, y = x", false},
        {"x = 1", true},
        {"x = n", true},
        {"x = z", false},
        {"y = 0, x = k", true},
    };
    for (const Case& c : cases) {
        // k is a free parameter: its declared range counts.
        const std::string edge =
            *c.update ? std::string("  trans l -> l { assign ") + c.update + "; };\n" : "";
        CheckedModel m("clock x, y;\nint[0,5] n;\nint[0,0] z;\n"
                       "process P(const int[0,2] k) { state l; init l;\n" +
                       edge + "}\nsystem P;\n");
        m.compiler->compile();
        EXPECT_EQ(m.compiler->hasNonZeroClockReset(), c.nonZero) << c.update;
    }
}

// A function body's assignments count as the edge's that calls it; the
// functions are global, or the process's own (where k is seen).
TEST(HasNonZeroClockReset, AssignmentsInsideCalledFunctions)
{
    struct Case
    {
        const char* global;
        const char* local;
        const char* update;
        bool nonZero;
    };
    const Case cases[] = {
        {"void take(clock &a, clock &b) { a = b - 2; }", "", "take(x, y)", true},
        {"void set() { x = 3; }", "", "set()", true},
        {"", "void set() { y = k; }", "set()", true},
        {"void set() { x = n; } void outer() { set(); }", "", "outer()", true},
        {"void set() { x = n; }", "void outer() { set(); }", "y = 0, outer()", true},
        {"void set(int v) { if (v > 1) { x = 1; } else { x = 0; } }", "", "set(n)", true},
        {"void set() { int i; for (i = 0; i < 2; i++) { x = y + 1; } }", "", "set()", true},
        {"void set() { while (n < 2) { x = n; n++; } }", "", "set()", true},
        {"int bump() { x = 2; return 1; } int get() { return bump(); }", "", "n = get()", true},
        {"int set() { x = 4; return 0; } void outer() { if (set() == 0) { y = 0; } }", "",
         "outer()", true},
        {"", "void set() { const int d = 1; x = y + d; }", "set()", true},
        {"void set(clock &a) { const int d = 0; a = y + d; }", "", "set(x)", false},
        // Each instance of the set over k with its own value: 2 - k is 0
        // only in the last one, d is 0 in every one.
        {"", "void set() { y = 2 - k; }", "set()", true},
        {"", "const int d = k - k; void set() { x = y + d; }", "set()", false},
        // Only 0 and plain copies.
        {"void clear(clock &a, clock &b) { a = 0; b = a; }", "", "clear(x, y)", false},
        {"void clear() { x = z; } void outer() { clear(); y = x; }", "", "outer()", false},
        {"int count() { int i = 0; while (i < 3) { i++; } return i; }", "", "n = count()", false},
        // Set, but called by no edge.
        {"void set() { x = 3; }", "", "x = 0", false},
        {"void set() { x = 3; } void outer() { set(); }", "", "", false},
    };
    for (const Case& c : cases) {
        const std::string edge =
            *c.update ? std::string("  trans l -> l { assign ") + c.update + "; };\n" : "";
        CheckedModel m(std::string("clock x, y;\nint[0,5] n;\nint[0,0] z;\n") + c.global +
                       "\nprocess P(const int[0,2] k) { " + c.local + "\nstate l; init l;\n" +
                       edge + "}\nsystem P;\n");
        m.compiler->compile();
        EXPECT_EQ(m.compiler->hasNonZeroClockReset(), c.nonZero)
            << c.global << " " << c.local << " / " << c.update;
    }
}

TEST(HasNonZeroClockReset, LooksAtEveryDeclarationInTurn)
{
    CheckedModel m("clock x;\n"
                   "process P() { state l; init l; trans l -> l { assign x = 0; }; }\n"
                   "process Q() { state l; init l; trans l -> l { assign x = 2; }; }\n"
                   "system P, Q;\n");
    m.compiler->compile();
    EXPECT_TRUE(m.compiler->hasNonZeroClockReset());
}

// A function's local constant has no value in its cells at compile time
// (it takes it on each entry to its block): its initialiser gives its
// range, as an index of the clocks a call writes.
TEST(CompileDriver, AFunctionsLocalConstantIsJudgedByItsInitialiser)
{
    CheckedModel m("clock cs[3];\n"
                   "void f() { const int d = 1; cs[d + 1] = 0; }\n"
                   "process P() { state l; init l; trans l -> l { assign f(); }; }\n"
                   "system P;\n");
    const SystemRef system = m.compiler->compile();
    ASSERT_EQ(system->getVariable(3)->getName(), "cs[2]");
    const std::vector<EdgeRef>& edges = system->getProcess(0)->getEdges();
    ASSERT_EQ(edges.size(), 1u);
    EXPECT_EQ(edges[0]->getClockWrites(), VariableSet{3});
}

TEST(CompileDumps, DebugPrintWinsOverTheListingAndCompilationGoesOn)
{
    CompilerSwitches both;
    both.debugPrint = true;
    both.listing = true;
    CheckedModel m(std::string("clock x;\n") + oneProcess, both);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const SystemRef system = m.compiler->compile();
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(system, nullptr);
    EXPECT_EQ(out, "");
    // The layout table from the root, then the variables.
    EXPECT_EQ(err.rfind("name: '',", 0), 0u) << err;
    EXPECT_NE(err.find("    name: 'x',"), std::string::npos) << err;
    EXPECT_NE(err.find("\n1:clock:1:x\n"), std::string::npos) << err;
}

TEST(CompileDumps, TheListingHasItsSixSections)
{
    CheckedModel m(std::string("chan c;\n") + oneProcess);
    m.withoutProcesses();
    m.compiler->compile();
    std::ostringstream out;
    compile_dump::writeListing(out, *m.compiler, compile_dump::Listing());
    const std::string text = out.str();
    const std::string layout = "layout\n#index:const:value\n#index:clock:nr:name\n"
                               "#index:var:min:max:init:nr:name\n"
                               "#index:meta:min:max:init:nr:name\n#index:cost\n"
                               "#index:location:flags:name\n#index:static:min:max:name\n"
                               "0:clock:0:t(0)\n";
    EXPECT_EQ(text.rfind(layout, 0), 0u) << text;
    const std::size_t instructions = text.find("\ninstructions\n#address: opcode\n");
    const std::size_t processes = text.find("\nprocesses\n#index:initial:name\n\n");
    EXPECT_NE(instructions, std::string::npos) << text;
    EXPECT_NE(processes, std::string::npos) << text;
    EXPECT_LT(instructions, processes);
    // Without processes and collected texts the sections are their headers.
    EXPECT_TRUE(text.ends_with("\nlocations\n#index:process:invariant\n"
                               "\nedges\n#process:source:target:guard:sync:update\n"
                               "\nexpressions\n#address:reads:writes:text\n"))
        << text;
}

// The listing asked for is the whole of what the compilation gives: it
// goes to standard output, and the compilation ends with ListingWritten.
TEST(CompileDumps, TheListingEndsTheCompilation)
{
    CompilerSwitches listed;
    listed.listing = true;
    CheckedModel m(std::string("clock x;\n") + oneProcess, listed);
    testing::internal::CaptureStdout();
    EXPECT_THROW(m.compiler->compile(), compile_dump::ListingWritten);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.rfind("layout\n", 0), 0u) << out;
    EXPECT_NE(out.find("\nprocesses\n#index:initial:name\n0:"), std::string::npos) << out;
    EXPECT_NE(out.find("\nexpressions\n#address:reads:writes:text\n"), std::string::npos) << out;
}

} // namespace
