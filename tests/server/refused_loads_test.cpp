// A model that is refused, at whatever step of its reception, changes
// nothing: the system received before it stays current (or none stays
// current), so that every later command answers exactly as it would have
// without the refused load.
#include "server/commands.h"
#include "server/session.h"

#include "../case_name.h"
#include "io_capture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Three processes of one template: a clock of their own, a shared counter.
std::string model(const std::string& declarations, const std::string& invariant,
                  const std::string& guard)
{
    return "<nta>\n<declaration>" + declarations +
           "</declaration>\n"
           "<template>\n<name>P</name>\n<parameter>const id_t pid</parameter>\n"
           "<declaration>clock x;</declaration>\n"
           "<location id=\"a\"><name>A</name><label kind=\"invariant\">" + invariant +
           "</label></location>\n"
           "<location id=\"b\"><name>B</name></location>\n<init ref=\"a\"/>\n"
           "<transition><source ref=\"a\"/><target ref=\"b\"/><label kind=\"guard\">" + guard +
           "</label><label kind=\"assignment\">n = n + 1</label></transition>\n"
           "</template>\n<system>system P;</system>\n</nta>\n";
}

const std::string types = "const int N = 3; typedef int[1,N] id_t; int[0,N] n;";

// The model received before the refused one.
const std::string previous = model(types, "x &lt;= 5", "x &gt;= 2");

// The model with its system line and what follows replaced by `end`: a
// document cut off or garbled past its system.
std::string endingIn(const std::string& end)
{
    const std::string whole = model(types, "x &lt;= 5", "x &gt;= 2");
    return whole.substr(0, whole.rfind("<system>")) + end;
}

struct RefusedLoad
{
    const char* title;
    std::string document;
    // The start of the reply to the load.
    std::string reply;
};

void PrintTo(const RefusedLoad& load, std::ostream* out) { *out << load.title; }

const std::vector<RefusedLoad> refusedLoads = {
    {"syntaxError", model("const int N = 3; typedef int[1,N] id_t; int[0,N] n", "x &lt;= 5", "x &gt;= 2"),
     "ok\nerror\n"},
    {"typeError", model(types, "x &lt;= 5", "y &gt;= 2"), "ok\nerror\n"},
    {"unreadableDocument", "<nta><declaration>int v;\n", "error\nUnexpected end of XML document"},
    {"openElementInTheSystem", endingIn("<system>system P;<m>\n"),
     "error\nUnexpected end of XML document: line 13: Premature end of data in tag m line 12.\n"},
    {"rootLeftOpen", endingIn("<system>system P;</system>\n<queries>\n" +
                              std::string(100000, ' ') + "</queries>\n"),
     "error\nUnexpected end of XML document: line 15: Premature end of data in tag nta line 1.\n"},
    {"cutInTheRootsEndTag", endingIn("<system>system P;</system>\n<queries>\n" +
                                     std::string(100000, ' ') + "</queries>\n</n\n"),
     "error\nUnexpected end of XML document: line 16: expected '>'.\n"},
    {"compileError", model(types + " const int Z = 0; int[0, 1/Z] v;", "x &lt;= 5", "x &gt;= 2"),
     "ok\nerror\n"},
    {"undefinedInitialState", model(types, "n &gt; 0", "x &gt;= 2"),
     "ok\nerror\n/nta.\n0 0 0 0\n$The_initial_state_is_undefined.\n.\n0\n"},
    // Taken in: the initial state of 300,000 clocks does not fit.
    {"memoryExhausted", model(types + " clock c[100000];", "x &lt;= 5", "x &gt;= 2"),
     "error\n$memory_exhausted\n.\n"},
};

// Every command, with input that fits the previous model: its initial state,
// a transition from there and the concrete successor at two time units.
const std::string commands =
    "version\n"
    "getInitialState\n"
    "getTransitions\n0 0 0\n.\n1 0 10\n2 1 1\n3 1 1\n0 1 1\n1 2 1\n2 3 1\n.\n.\n0\n.\n"
    "concreteGetInitial\n"
    "concreteGetSuccessor\n0\n3 0 0 0\n5 0 0 2 2 2\n1 0 0\n.\n"
    "concreteModelCheck\n"
    "modelCheck\nE<> P(1).B && P(2).B && P(3).B\n.\n"
    "modelCheck\nA[] n <= 3\n.\n"
    "setOptions\ntrace 1\n.\n"
    "modelCheck\nE<> n == 2\n.\n"
    "getOptionsInfo\n"
    // Last: it switches progress records on, whose figures vary.
    "getSystemInfo\n";

std::string session(const std::string& input)
{
    IoCapture io(input);
    server::Session engine;
    server::runCommandLoop(engine);
    return io.output();
}

std::string load(const std::string& document)
{
    return "newXMLSystem3\n" + document + ".\n";
}

class RefusedLoadTest : public ::testing::TestWithParam<RefusedLoad>
{
protected:
    // The sanitizers' allocator ends the process on an allocation it cannot
    // make instead of failing it.
    static bool memoryCannotRunOut()
    {
#if defined(__SANITIZE_ADDRESS__)
        return std::string(GetParam().title) == "memoryExhausted";
#else
        return false;
#endif
    }
};

TEST_P(RefusedLoadTest, KeepsThePreviousSystem)
{
    if (memoryCannotRunOut()) GTEST_SKIP() << "allocations do not fail under the sanitizers";
    const std::string before = session(load(previous));
    ASSERT_EQ(before.substr(0, 7), "ok\n.\n1\n") << before;
    const std::string expected = session(load(previous) + commands);
    ASSERT_NE(expected.find("ok\nT\n"), std::string::npos) << expected;

    const std::string found = session(load(previous) + load(GetParam().document) + commands);
    ASSERT_EQ(found.substr(0, before.size()), before);
    const std::string afterLoad = found.substr(before.size());
    EXPECT_EQ(afterLoad.substr(0, GetParam().reply.size()), GetParam().reply) << afterLoad;
    const std::string replies = expected.substr(before.size());
    ASSERT_GE(afterLoad.size(), replies.size());
    EXPECT_EQ(afterLoad.substr(afterLoad.size() - replies.size()), replies);
}

TEST_P(RefusedLoadTest, LeavesNoSystemWhereThereWasNone)
{
    if (memoryCannotRunOut()) GTEST_SKIP() << "allocations do not fail under the sanitizers";
    const std::string expected = session(commands);
    ASSERT_NE(expected.find("No system received"), std::string::npos);
    const std::string found = session(load(GetParam().document) + commands);
    EXPECT_EQ(found.substr(0, GetParam().reply.size()), GetParam().reply) << found;
    ASSERT_GE(found.size(), expected.size());
    EXPECT_EQ(found.substr(found.size() - expected.size()), expected);
}

INSTANTIATE_TEST_SUITE_P(Kinds, RefusedLoadTest, ::testing::ValuesIn(refusedLoads),
                         korven_test::namedBy(&RefusedLoad::title));

}  // namespace
