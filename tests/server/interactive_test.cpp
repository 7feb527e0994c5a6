// Drives the real engine through pipes the way a client does: it must answer
// each command before the client sends the next, so the greeting and every
// reply have to be flushed while standard input stays open.
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "base/address_sanitizer.h"
#include "engine_process.h"

namespace {

using korven_test::Engine;

TEST(Interactive, GreetsAndAnswersEachCommandWhileInputStaysOpen)
{
    Engine engine;
    ASSERT_GT(engine.pid, 0);
    EXPECT_EQ(engine.receive(5), "ok\n.\n");

    const char* exchanges[][2] = {
        {"concreteModelCheck\n", "ok\n.\n"},
        {"nope\n", "error\nnope: Unknown command.\n"},
        {"setOptions\norder 1\n.\n", "ok\n.\n"},
        {"modelCheck\nE<> true\n.\n", "error\nNo system received.\n"},
    };
    for (auto& e : exchanges) {
        SCOPED_TRACE(e[0]);
        engine.send(e[0]);
        std::string expected = e[1];
        EXPECT_EQ(engine.receive(expected.size()), expected);
    }
    engine.closeInput();
    EXPECT_EQ(engine.receive(1), "");
    EXPECT_EQ(engine.status(), 0);
}

// A delay drawn anew at every step, in a model that records it.
const char* const randomDelays =
    "newXMLSystem2\n"
    "<nta><declaration>clock x;</declaration><template><name>P</name>"
    "<location id=\"a\"><name>A</name><label kind=\"invariant\">x &lt;= 10</label></location>"
    "<init ref=\"a\"/><transition><source ref=\"a\"/><target ref=\"a\"/>"
    "<label kind=\"guard\">x &gt;= 1</label><label kind=\"assignment\">x = 0</label>"
    "</transition></template><system>system P;</system></nta>\n.\n";

// A script that runs one engine per query must get independent answers,
// also from engines started in the same instant.
TEST(Interactive, EnginesStartedTogetherDrawDifferentRuns)
{
    Engine first;
    Engine second;
    ASSERT_GT(first.pid, 0);
    ASSERT_GT(second.pid, 0);
    const std::string session = std::string(randomDelays) + "modelCheck\nsimulate 1 [<=100] {x}\n.\n";
    std::string replies[2];
    Engine* engines[2] = {&first, &second};
    for (int i = 0; i < 2; ++i) {
        engines[i]->send(session);
        engines[i]->closeInput();
    }
    for (int i = 0; i < 2; ++i) {
        replies[i] = engines[i]->receiveAll();
        EXPECT_EQ(engines[i]->status(), 0);
        ASSERT_NE(replies[i].find("Simulations (1)"), std::string::npos) << replies[i];
    }
    EXPECT_NE(replies[0], replies[1]);
}

// Two counters that take turns: sixteen million states to search.
const char* const counters =
    "newXMLSystem2\n"
    "<nta><declaration>int[0,4000] a; int[0,4000] b;</declaration><template><name>P</name>"
    "<location id=\"l\"><name>L</name></location><init ref=\"l\"/>"
    "<transition><source ref=\"l\"/><target ref=\"l\"/>"
    "<label kind=\"assignment\">a = (a + 1) % 4000</label></transition>"
    "<transition><source ref=\"l\"/><target ref=\"l\"/>"
    "<label kind=\"assignment\">b = (b + 1) % 4000</label></transition>"
    "</template><system>system P;</system></nta>\n.\n";

// Runs that take a step per time unit for as long as their bound allows:
// B is never reached, since n stays 0.
std::string unitSteps()
{
    return "newXMLSystem2\n"
           "<nta><declaration>int[0,1] n;</declaration><template><name>P</name>"
           "<declaration>clock x;</declaration>"
           "<location id=\"a\"><name>A</name><label kind=\"invariant\">x &lt;= 1</label></location>"
           "<location id=\"b\"><name>B</name></location><init ref=\"a\"/>"
           "<transition><source ref=\"a\"/><target ref=\"a\"/>"
           "<label kind=\"guard\">x &gt;= 1</label><label kind=\"assignment\">x = 0</label></transition>"
           "<transition><source ref=\"a\"/><target ref=\"b\"/>"
           "<label kind=\"guard\">n == 1</label></transition>"
           "</template><system>system P;</system></nta>\n.\n";
}

// Sends the input and a version command, and reads until the version is
// answered: what came before it has been answered too.
::testing::AssertionResult answeredUpToVersion(Engine& engine, const std::string& input)
{
    engine.send(input + "version\n");
    std::string answered;
    while (answered.find("version") == std::string::npos) {
        const std::string part = engine.receive(1);
        if (part.empty()) return ::testing::AssertionFailure() << "silent after:\n" << answered;
        answered += part;
    }
    return ::testing::AssertionSuccess();
}

// A client that dies during a long query closes the read end of the
// engine's output; the engine stops the query at once, also inside one
// long run, and ends as at the end of its input, without reading the rest
// of the script, which stays unread in its input.
TEST(Interactive, EndsALongSearchWhenNobodyReadsItsReplies)
{
    const struct
    {
        const char* name;
        std::string model;
        const char* query;
    } cases[] = {
        {"symbolic search", counters, "E<> false"},
        {"leads-to", counters, "a >= 0 --> b >= 0"},
        {"sup", counters, "sup: a"},
        {"simulation", randomDelays, "simulate 100000000 [<=100] {x}"},
        {"probability estimate", unitSteps(), "Pr[<=100000000](<> P.B)"},
        {"probability estimate by steps", unitSteps(), "Pr[#<=2000000000](<> P.B)"},
        {"probability test", unitSteps(), "Pr[<=100000000](<> P.B) >= 0.5"},
        {"expected maximum", unitSteps(), "E[<=100000000; 10](max: n)"},
        {"comparison", unitSteps(), "Pr[<=100000000](<> P.B) >= Pr[<=100000000](<> P.B)"},
        {"MITL", unitSteps(), "MITL ((n == 0) U[0;100000000] (n == 1))"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Engine engine;
        ASSERT_GT(engine.pid, 0);
        EXPECT_EQ(engine.receive(5), "ok\n.\n");
        // The model is answered before the query goes out.
        ASSERT_TRUE(answeredUpToVersion(engine, c.model));
        engine.send(std::string("modelCheck\n") + c.query + "\n.\nversion\n");
        // The query under way.
        usleep(300000);
        close(engine.out);
        engine.out = -1;
        EXPECT_EQ(engine.statusWithin(1), 0);
    }
}

// A model whose function never returns: its loop goes back for ever. Where
// its call stands decides which command runs into it.
std::string endlessLoop(const std::string& declarations, const std::string& guard)
{
    return "newXMLSystem2\n"
           "<nta><declaration>int f() { int k = 0; while (k &gt;= 0) { k = 0; } return k; }\n"
           "int g() { int k = 0; do { k = 1; } while (k &gt; 0); return k; }\n" +
           declarations +
           "</declaration><template><name>B</name><declaration>clock x;</declaration>"
           "<location id=\"a\"><name>On</name></location>"
           "<location id=\"b\"><name>Off</name></location><init ref=\"a\"/>"
           "<transition><source ref=\"a\"/><target ref=\"b\"/>"
           "<label kind=\"guard\">" + guard + "</label></transition>"
           "</template><system>system B;</system></nta>\n.\n";
}

// The model's own code may loop for ever, in a guard the search, the
// simulators or the random runs evaluate, or in a value computed while the
// model is compiled: the engine stops it as it stops a long search once
// nobody reads its replies, and ends as at the end of its input.
TEST(Interactive, EndsAnEndlessLoopOfTheModelWhenNobodyReadsItsReplies)
{
    const std::string inGuard = endlessLoop("", "x &gt;= 1 &amp;&amp; f() == 0");
    const std::string state = "0 \n.\n0 1 0\n.\n.\n\n.\n";
    const struct
    {
        const char* name;
        // Answered before the command that runs into the loop.
        std::string model;
        std::string command;
    } cases[] = {
        {"symbolic search", inGuard, "modelCheck\nE<> B.Off\n.\n"},
        {"liveness", inGuard, "modelCheck\nA<> B.Off\n.\n"},
        {"do-while loop", endlessLoop("", "x &gt;= 1 &amp;&amp; g() == 0"),
         "modelCheck\nE<> B.Off\n.\n"},
        {"probability estimate", inGuard, "modelCheck\nPr[<=10](<> B.Off)\n.\n"},
        {"simulation", inGuard, "modelCheck\nsimulate 1 [<=10] {B.x}\n.\n"},
        {"symbolic simulator", inGuard, "getTransitions\n" + state},
        {"concrete simulator", inGuard, "concreteGetSuccessor\n0\n1 0\n2 0 1\n0\n.\n"},
        {"constant", "", endlessLoop("const int N = f();", "x &gt;= N")},
        {"initial value", "", endlessLoop("int[0,1] n = g();", "x &gt;= 1")},
        // Built again for the query, after an option dropped the checker.
        {"query", endlessLoop("", "true") + "setOptions\norder 1\n.\n",
         "modelCheck\nE<> B.x > f()\n.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Engine engine;
        ASSERT_GT(engine.pid, 0);
        EXPECT_EQ(engine.receive(5), "ok\n.\n");
        ASSERT_TRUE(answeredUpToVersion(engine, c.model));
        engine.send(c.command + "version\n");
        // The loop under way.
        usleep(300000);
        close(engine.out);
        engine.out = -1;
        EXPECT_EQ(engine.statusWithin(2), 0);
    }
}

// A client that has read every reply closes its end of the engine's output
// but not the engine's input: the engine, waiting for its next command,
// ends as it would during one, whatever came before.
TEST(Interactive, EndsWhileWaitingForACommandWhenNobodyReadsItsReplies)
{
    const struct
    {
        const char* name;
        // Answered in full before the output is closed, followed by a
        // version command, whose reply tells where the replies end; none
        // after the greeting alone.
        std::string commands;
    } cases[] = {
        {"greeting", ""},
        {"option list", "getOptionsInfo\n"},
        {"model", randomDelays},
        {"symbolic query", std::string(randomDelays) + "modelCheck\nE<> P.A\n.\n"},
        {"statistical query", std::string(randomDelays) + "modelCheck\nPr[<=10](<> x >= 5)\n.\n"},
        {"options", "setOptions\norder 1\n.\n"},
        {"error", "nope\nmodelCheck\nE<> true\n.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Engine engine;
        ASSERT_GT(engine.pid, 0);
        EXPECT_EQ(engine.receive(5), "ok\n.\n");
        if (!c.commands.empty()) {
            engine.send(c.commands + "version\n");
            const std::string replies = engine.receiveUntil("server...\n");
            ASSERT_NE(replies.find("version"), std::string::npos) << replies;
        }
        // Past the look the engine takes after each reply: it waits for
        // the next command.
        usleep(200000);
        close(engine.out);
        engine.out = -1;
        EXPECT_EQ(engine.statusWithin(2), 0);
    }
}

// Only a closed pipe or socket means that nobody reads: replies that go to
// a file, to /dev/null or to a terminal keep the engine waiting for its
// input, and an input that is a file or not open at all is read to its end.
TEST(Interactive, WaitsForItsInputWhateverItsOutputIs)
{
    char path[] = "/tmp/korven-replies-XXXXXX";
    const int file = mkstemp(path);
    ASSERT_GE(file, 0);
    unlink(path);
    const int null = open("/dev/null", O_WRONLY);
    ASSERT_GE(null, 0);
    const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    ASSERT_EQ(grantpt(terminal), 0);
    ASSERT_EQ(unlockpt(terminal), 0);
    const int terminalSide = open(ptsname(terminal), O_RDWR | O_NOCTTY);
    ASSERT_GE(terminalSide, 0);
    const struct
    {
        const char* name;
        int output;
    } outputs[] = {{"file", file}, {"/dev/null", null}, {"terminal", terminalSide}};
    for (const auto& o : outputs) {
        SCOPED_TRACE(o.name);
        Engine engine(nullptr, Engine::piped, o.output);
        ASSERT_GT(engine.pid, 0);
        engine.send("version\n");
        usleep(300000);
        EXPECT_TRUE(engine.running());
        engine.send("version\n");
        engine.closeInput();
        EXPECT_EQ(engine.statusWithin(5), 0);
    }
    const std::string version = "ok\n(Development) KORVEN version 0..1..0, December 2026 -- server...\n";
    std::string written(4 * version.size(), '\0');
    written.resize(size_t(std::max<ssize_t>(0, pread(file, written.data(), written.size(), 0))));
    EXPECT_EQ(written, "ok\n.\n" + version + version);
    close(terminalSide);
    close(terminal);
    close(null);

    ASSERT_EQ(ftruncate(file, 0), 0);
    ASSERT_EQ(pwrite(file, "version\n", 8, 0), 8);
    ASSERT_EQ(lseek(file, 0, SEEK_SET), 0);
    const struct
    {
        const char* name;
        int input;
        std::string replies;
    } inputs[] = {{"file", file, "ok\n.\n" + version}, {"none", Engine::closed, "ok\n.\n"}};
    for (const auto& i : inputs) {
        SCOPED_TRACE(i.name);
        Engine engine(nullptr, i.input);
        ASSERT_GT(engine.pid, 0);
        EXPECT_EQ(engine.receiveAll(), i.replies);
        EXPECT_EQ(engine.statusWithin(5), 0);
    }
    close(file);
}

// A figure of the engine's /proc status in KiB ("VmRSS", "VmHWM"); 0 when
// absent.
uint64_t statusKiB(pid_t pid, const std::string& name)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(name + ":", 0) == 0) return std::stoull(line.substr(name.size() + 1));
    return 0;
}

// The engine's resident memory once it is below the bound, or as it is
// after five seconds: the pages of dropped states go back beside the
// commands that follow, not before their replies.
uint64_t residentOnceBelow(pid_t pid, uint64_t bound)
{
    uint64_t resident = statusKiB(pid, "VmRSS");
    for (int wait = 0; wait < 500 && resident >= bound; ++wait) {
        usleep(10000);
        resident = statusKiB(pid, "VmRSS");
    }
    return resident;
}

// What a query took before memory ran out goes back to the system before
// the error reply, not only to the engine's allocator: the engine waits for
// the next command at about the size it started with, not at its peak.
TEST(Interactive, GivesBackTheMemoryAQueryRanOutOf)
{
#ifdef KORVEN_ADDRESS_SANITIZER
    GTEST_SKIP() << "a sanitizer build keeps no memory budget";
#endif
    const struct
    {
        const char* name;
        std::string model;
        const char* query;
    } cases[] = {
        {"symbolic search", counters, "E<> false"},
        {"sup", counters, "sup: a"},
        {"simulations", unitSteps(), "simulate 2000000000 [<=10] {n}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Engine engine("KORVEN_MEMORY_BUDGET=64");
        ASSERT_GT(engine.pid, 0);
        EXPECT_EQ(engine.receive(5), "ok\n.\n");
        engine.send(c.model + "modelCheck\n" + c.query + "\n.\n");
        const std::string replies = engine.receiveUntil("\n$memory_exhausted\n.\n");
        ASSERT_NE(replies.find("$memory_exhausted"), std::string::npos) << replies;
        // The memory goes back once the reply is out, so it is surely back
        // when the next command is answered.
        engine.send("version\n");
        EXPECT_NE(engine.receiveUntil("server...\n").find("KORVEN"), std::string::npos);
        // The engine now waits for a command.
        const uint64_t peak = statusKiB(engine.pid, "VmHWM");
        const uint64_t resident = statusKiB(engine.pid, "VmRSS");
        EXPECT_GT(peak, 24u * 1024);
        EXPECT_LT(resident, peak / 2) << "peak " << peak << " KiB";
    }
}

// Two counters that take turns through 640 000 states: a search that
// stores some tens of MiB.
std::string smallerCounters()
{
    return "newXMLSystem2\n"
           "<nta><declaration>int[0,800] a; int[0,800] b;</declaration><template><name>P</name>"
           "<location id=\"l\"><name>L</name></location><init ref=\"l\"/>"
           "<transition><source ref=\"l\"/><target ref=\"l\"/>"
           "<label kind=\"assignment\">a = (a + 1) % 800</label></transition>"
           "<transition><source ref=\"l\"/><target ref=\"l\"/>"
           "<label kind=\"assignment\">b = (b + 1) % 800</label></transition>"
           "</template><system>system P;</system></nta>\n.\n";
}

// The states a search stored go back to the system once they are dropped,
// not only to the engine's allocator: with the model, when another model
// arrives or an option drops the model checker, and when the next query
// needs a compilation of its own. The engine then waits at about the size
// it started with, not at its peak, once it has given them back beside the
// command that dropped them.
TEST(Interactive, GivesBackTheMemoryOfDroppedStates)
{
#ifdef KORVEN_ADDRESS_SANITIZER
    GTEST_SKIP() << "a sanitizer build keeps its own heap";
#endif
    const struct
    {
        const char* name;
        std::string drop;
    } cases[] = {
        {"a new model", smallerCounters()},
        {"an option", "setOptions\norder 1\n.\n"},
        {"a query of another kind", "modelCheck\nE[] a >= 0\n.\n"},
        // Without reuse no later query goes on from the search's states.
        {"nothing", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Engine engine;
        ASSERT_GT(engine.pid, 0);
        EXPECT_EQ(engine.receive(5), "ok\n.\n");
        engine.send(smallerCounters() + "modelCheck\nA[] true\n.\nversion\n");
        const std::string searched = engine.receiveUntil("server...\n");
        ASSERT_NE(searched.find("ok\nT\n"), std::string::npos) << searched;
        engine.send(c.drop + "version\n");
        const std::string dropped = engine.receiveUntil("server...\n");
        ASSERT_NE(dropped.find("KORVEN"), std::string::npos) << dropped;
        const uint64_t peak = statusKiB(engine.pid, "VmHWM");
        const uint64_t resident = residentOnceBelow(engine.pid, peak / 4);
        EXPECT_GT(peak, 40u * 1024);
        EXPECT_LT(resident, peak / 4) << "peak " << peak << " KiB";
    }
}

// Under a budget, a model the engine takes in can be checked: its first
// check does not run out of memory, whatever kind of declaration fills the
// budget; a model just beyond is refused when it is received. Three
// processes step through a counter beside the declarations.
TEST(Interactive, ChecksEveryModelItTakesInWithinItsBudget)
{
#ifdef KORVEN_ADDRESS_SANITIZER
    GTEST_SKIP() << "a sanitizer build keeps no memory budget";
#endif
    const struct
    {
        const char* declarations;
        bool loads;
    } cases[] = {
        {"int a[195000];", true},
        {"int a[170000]; int b[21350];", true},
        {"bool b[245000];", true},
        {"clock c[495];", true},
        {"struct { int x; bool y; } r[6700];", true},
        {"typedef scalar[14300] S; int a[S];", true},
        {"typedef scalar[12200] S; S s; int a[S]; S b[S];", true},
        {"int a[210000];", false},
        {"typedef scalar[15300] S; int a[S];", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.declarations);
        Engine engine("KORVEN_MEMORY_BUDGET=64");
        ASSERT_GT(engine.pid, 0);
        EXPECT_EQ(engine.receive(5), "ok\n.\n");
        engine.send(std::string("newXMLSystem2\n<nta><declaration>") + c.declarations +
                    " int[0,3] k;</declaration><template><name>P</name>"
                    "<parameter>const int[0,2] i</parameter>"
                    "<location id=\"l\"><name>L</name></location><init ref=\"l\"/>"
                    "<transition><source ref=\"l\"/><target ref=\"l\"/>"
                    "<label kind=\"assignment\">k = (k + 1) % 4</label></transition>"
                    "</template><system>system P;</system></nta>\n.\nversion\n");
        const std::string loaded = engine.receiveUntil("server...\n");
        ASSERT_NE(loaded.find("KORVEN"), std::string::npos);
        EXPECT_EQ(loaded.rfind("error\n$memory_exhausted\n", 0) != 0, c.loads);
        if (!c.loads)
            continue;
        // Every kind of search starts within what the model was taken in
        // under, the last one storing by bit-state hashing.
        for (const char* query : {"A[] k < 4", "Pr[<=1](<> k == 3)", "A<> k == 3", "E[] k < 4",
                                  "k == 1 --> k == 2", "setOptions\nrepresentation 2\n.\nmodelCheck\nA[] k < 4"}) {
            const std::string command = std::strchr(query, '\n') ? query : std::string("modelCheck\n") + query;
            engine.send(command + "\n.\nversion\n");
            const std::string checked = engine.receiveUntil("server...\n");
            EXPECT_EQ(checked.find("$memory_exhausted"), std::string::npos) << query;
            EXPECT_NE(checked.find("KORVEN"), std::string::npos) << query;
        }
    }
}

// A long budgeted session: statistical queries and searches that run out
// of memory, each followed by a small query. Nothing the engine leaves
// behind between commands (the reservations of the heap of a thread among
// them) may take the budget from the small queries, which a fresh engine
// under the same budget answers.
TEST(Interactive, AnswersSmallQueriesThroughALongBudgetedSession)
{
#ifdef KORVEN_ADDRESS_SANITIZER
    GTEST_SKIP() << "a sanitizer build keeps no memory budget";
#endif
    Engine engine("KORVEN_MEMORY_BUDGET=150");
    ASSERT_GT(engine.pid, 0);
    EXPECT_EQ(engine.receive(5), "ok\n.\n");
    const std::string small = unitSteps() + "modelCheck\nE<> P.B\n.\n";
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        engine.send(unitSteps() + "modelCheck\nPr[<=1000](<> P.B)\n.\n" + small + "version\n");
        std::string replies = engine.receiveUntil("server...\n");
        EXPECT_EQ(replies.find("$memory_exhausted"), std::string::npos) << replies;
        engine.send(std::string(counters) + "modelCheck\nE<> false\n.\nversion\n");
        replies = engine.receiveUntil("server...\n");
        EXPECT_NE(replies.find("$memory_exhausted"), std::string::npos) << "the search was to run out";
        engine.send(small + "version\n");
        replies = engine.receiveUntil("server...\n");
        EXPECT_EQ(replies.find("$memory_exhausted"), std::string::npos) << replies;
        EXPECT_NE(replies.find("ok\nF\n"), std::string::npos) << replies;
    }
}

// Three counters that climb to 90 each on its own: 753,571 states, whose
// search takes most of a budget of some 60 MiB.
std::string climbingCounters()
{
    std::string model = "newXMLSystem2\n"
                        "<nta><declaration>int[0,90] a, b, c;</declaration><template><name>P</name>"
                        "<location id=\"l\"><name>L</name></location><init ref=\"l\"/>";
    for (const char* v : {"a", "b", "c"})
        model += std::string("<transition><source ref=\"l\"/><target ref=\"l\"/>"
                             "<label kind=\"guard\">") +
                 v + " &lt; 90</label><label kind=\"assignment\">" + v + "++</label></transition>";
    return model + "</template><system>system P;</system></nta>\n.\n";
}

// At the smallest budget its search fits in, the same query is answered
// again: nothing the first search leaves behind takes room the next one
// needs, and no thread of the engine's own starts once the budget counts
// (its stack would stay in the budget for good). The budget is found by
// bisection, each try in a fresh engine.
TEST(Interactive, AnswersTheSameSearchAgainAtTheSmallestBudgetItFitsIn)
{
#ifdef KORVEN_ADDRESS_SANITIZER
    GTEST_SKIP() << "a sanitizer build keeps no memory budget";
#endif
    const std::string query = "modelCheck\nA[] not (a == 90 && b == 90 && c == 90 + 1)\n.\nversion\n";
    struct Try
    {
        // The replies to the query, the second only when the first is T.
        std::vector<std::string> replies;
        // The engine's threads before the first search and after the last.
        uint64_t threadsBefore = 0;
        uint64_t threadsAfter = 0;
    };
    const auto search = [&](int budget) {
        const std::string setting = "KORVEN_MEMORY_BUDGET=" + std::to_string(budget);
        Engine engine(setting.c_str());
        Try t;
        if (engine.pid <= 0 || engine.receive(5) != "ok\n.\n")
            return t;
        engine.send(climbingCounters() + "version\n");
        engine.receiveUntil("server...\n");
        t.threadsBefore = statusKiB(engine.pid, "Threads");
        for (int i = 0; i < 2 && (i == 0 || t.replies.back() == "ok\nT"); ++i) {
            engine.send(query);
            const std::string reply = engine.receiveUntil("server...\n");
            t.replies.push_back(reply.substr(0, reply.find("\n.\n")));
        }
        t.threadsAfter = statusKiB(engine.pid, "Threads");
        return t;
    };
    const auto fits = [](const Try& t) { return !t.replies.empty() && t.replies.front() == "ok\nT"; };
    int refused = 52;
    int fitting = 84;
    ASSERT_FALSE(fits(search(refused)));
    Try smallest = search(fitting);
    ASSERT_TRUE(fits(smallest));
    while (fitting - refused > 1) {
        const int budget = (refused + fitting) / 2;
        Try t = search(budget);
        if (fits(t)) {
            fitting = budget;
            smallest = t;
        } else {
            refused = budget;
        }
    }
    SCOPED_TRACE("budget " + std::to_string(fitting) + " MiB");
    EXPECT_EQ(smallest.replies, (std::vector<std::string>{"ok\nT", "ok\nT"}));
    EXPECT_EQ(smallest.threadsAfter, smallest.threadsBefore);
}

}  // namespace
