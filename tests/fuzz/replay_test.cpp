// Replays the stored corpus of the session fuzz target: every case must end
// with the engine still answering, in replies of the right layout and, on
// path formulas, with letters that agree with the reference options.
#include "reply_check.h"
#include "session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The stored corpus, or the folder the environment names (to replay a
// campaign's corpus).
std::string corpusFolder()
{
    // An empty variable counts as unset, so setting it to nothing still replays the compiled-in
    // folder.
    const char* folder = std::getenv("KORVEN_FUZZ_CORPUS");
    return folder && *folder ? folder : KORVEN_FUZZ_CORPUS;
}

// Runs while gtest registers the parameterized tests, before a test body starts.
// directory_iterator throws on a folder that does not exist, so a wrong path stops the run there
// instead of failing a single case.
std::vector<std::string> corpusNames()
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(corpusFolder()))
        if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
    // Directory order is unspecified; sorting gives the cases the same order on every run over the
    // same folder.
    std::sort(names.begin(), names.end());
    return names;
}

std::string readCase(const std::string& name)
{
    // Binary mode, because a case is raw fuzzer input and its bytes must reach playCase without
    // newline translation. The name is relative to the folder that corpusNames listed, so both
    // functions have to resolve corpusFolder() alike.
    std::ifstream in(corpusFolder() + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class Corpus : public ::testing::TestWithParam<std::string>
{
};

// One test per corpus file. The checks are EXPECT and ADD_FAILURE, not ASSERT, so a case with a
// bad status still reports its findings and its missing last reply.
TEST_P(Corpus, EveryCaseIsAnswered)
{
    const std::string text = readCase(GetParam());
    const fuzz::Outcome outcome = fuzz::playCase(text);
    // The last 400 characters at most. The min keeps the start from wrapping below zero: an output
    // of 1000 characters starts at 600, one of 100 at 0.
    const std::string tail = outcome.output.substr(outcome.output.size() - std::min<std::size_t>(outcome.output.size(), 400));
    EXPECT_EQ(outcome.status, 0) << outcome.fault << "\n..." << tail;
    for (const std::string& finding : outcome.findings) ADD_FAILURE() << finding;
    // The session's last command is "version": unless the case holds a
    // line the loop takes for "quit", its reply ends the output. A script
    // may have damaged a state so that its command reads on to the end.
    if (text.substr(0, 2) != "!\n" && text.substr(0, 3) != "!+\n") {
        EXPECT_NE(outcome.output.find("KORVEN version"), std::string::npos) << tail;
    }
}

// gtest accepts letters, digits and underscores in a parameter name, so every other character of
// the file name turns into an underscore. The results must stay distinct: files a-b and a.b would
// both become a_b, which gtest rejects as a duplicate.
INSTANTIATE_TEST_SUITE_P(Sessions, Corpus, ::testing::ValuesIn(corpusNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string name;
                             for (char c : info.param)
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

// The reply reader is the oracle of framing: a reply that breaks its
// command's layout must be caught.
TEST(ReplyReader, TakesWellFramedRepliesAndCatchesBrokenOnes)
{
    // Building blocks for the cases below: a location list, two constraint lines each closed by a
    // dot line, the dot line that ends the constraints, and a value list with its own dot line.
    // The transition has the count 1 with its edge 0 3 on the head line, then the empty line and
    // the dot line.
    const std::string state = "0 1 \n.\n0 1 0\n.\n1 0 10\n.\n.\n2 \n.\n";
    const std::string transition = "1 0 3\n\n.\n";
    // A sound reply must leave the fault list empty; an unsound one must add to it.
    struct Case
    {
        const char* command;
        std::string reply;
        bool sound;
    };
    // Most unsound replies differ from a sound one in a single detail. With "Quit", the doubled
    // dot of "command.." is text, so the body never reaches an end mark, while "command." ends it.
    // A trace announced as "1 0" needs two states, so the same two states under "2 0" are one
    // short, and "1 2" has a loop longer than its steps.
    const Case cases[] = {
        {"version", "ok\n(Development) KORVEN version 0..1..0 -- server...\n", true},
        {"version", "ok\n(Development) KORVEN version 0.1..0 -- server...\n", false},
        {"version", "ok\nKORVEN\n", false},
        {"Quit", "error\nQuit: Unknown command..\n", false},
        {"Quit", "error\nQuit: Unknown command.\n", true},
        {"Quit", "error\nQuit: Unknown command\n", false},
        {"setOptions", "ok\n.\n", true},
        {"setOptions", "ok\n.\n.\n", false},
        {"getInitialState", "ok\n" + state, true},
        {"getInitialState", "ok\n0 1 \n.\n0 1\n.\n.\n2 \n.\n", false},
        {"getInitialState", "ok\n" + state + ".\n", false},
        {"getTransitions", "ok\n0\n" + state + transition + state + "1\n" + state + "2\n" + state + transition + "\n.\n", true},
        {"getTransitions", "ok\n0\n" + state + transition + state + "3\n\n.\n", true},
        {"getTransitions", "ok\n0\n" + state + state + "\n.\n", false},
        {"getTransitions", "ok\n4\n" + state + "\n.\n", false},
        {"getTransitions", "ok\n1\n" + state, false},
        {"modelCheck", "ok\nT\n.\n-1 0 \n", true},
        {"modelCheck", "progress\n0 1 2 0 4 5 6 7 8 9 .\nok\nF\nM 0..95\\\n.\n-1 0 \n", true},
        {"modelCheck", "progress\n0 1 2 3 4 5 6 7 8 9 .\nok\nF\n.\n-1 0 \n", false},
        {"modelCheck", "ok\nT\n.\n1 0\n" + state + transition + state + "\n.\n", true},
        {"modelCheck", "ok\nT\n.\n0 0\n" + state + "\n.\n", true},
        {"modelCheck", "ok\nT\n.\n2 0\n" + state + transition + state + "\n.\n", false},
        {"modelCheck", "ok\nT\n.\n1 2\n" + state + transition + state + "\n.\n", false},
        {"modelCheck", "ok\nX\n.\n-1 0 \n", false},
        {"modelCheck", "ok\nT\nM 0.95\\\n.\n-1 0 \n", false},
        {"modelCheck", "ok\nT\n.\n-1 0 \nok\n", false},
        {"concreteGetInitial", "ok\n1 0 3 0 0 0 0 0.000000 1 5.000000 0 \n.\n", true},
        {"concreteGetInitial", "ok\n1 0 3 0 0 0 0 0.000000 1 5.000000 0\n.\n", false},
        {"concreteGetSuccessor", "ok\n1 0 3 2 0 0 0 3.000000 1 2.000000 0 ok\n"
                                 "0 0.000000 0 2.000000 0 0.000000 0 2.000000 0 0 1 0 0 \n.\n", true},
        {"concreteGetSuccessor", "ok\n1 1 3 1 0 0 0 3.000000 1 inf 1 ok\n\n.\n", true},
        {"concreteGetSuccessor", "ok\n1 1 3 1 0 0 0 3.000000 1 inf 1 \n\n.\n", false},
        {"concreteGetSuccessor", "ok\n1 0 3 2 0 0 0 3.000000 1 2.000000 0 ok\n"
                                 "0 0.000000 0 2.000000 0 0.000000 0 2.000000 0 0 2 0 0 \n.\n", false},
        {"newXMLSystem2", "ok\n.\n1\nn \n.\nt(0) x \n.\nP\nP\n.\n.\n", true},
        {"newXMLSystem2", "ok\nerror\n/nta.\n0 0 0 0\n$The_initial_state_is_undefined.\n.\n0\n", true},
        {"newXMLSystem2", "ok\nerror\n/nta.\n0 0 0 0\n$The_initial_state_is_undefined.\n0\n", false},
    };
    for (const Case& c : cases) {
        // A fresh list for each case, since readReply appends and an earlier fault would make
        // later sound replies look broken.
        std::vector<std::string> faults;
        fuzz::readReply(c.command, c.reply, faults);
        EXPECT_EQ(faults.empty(), c.sound) << c.command << ": " << c.reply;
    }
}

// Checks what readReply extracts, not just that it accepts: states must come back in a form that
// can be sent again, and the numbers of a concrete state must land in the right fields.
TEST(ReplyReader, GivesBackWhatAClientSendsAgain)
{
    std::vector<std::string> faults;
    // One record with tag 0: a source state, a transition and a target state. The target alone is
    // handed back, character for character, with its constraint 0 1 -4.
    const fuzz::ReplyContents symbolic = fuzz::readReply(
        "getTransitions", "ok\n0\n0 \n.\n.\n1 \n.\n1 0 3\n\n.\n1 \n.\n0 1 -4\n.\n.\n1 \n.\n\n.\n", faults);
    ASSERT_EQ(symbolic.symbolic.size(), 1u);
    EXPECT_EQ(symbolic.symbolic[0], "1 \n.\n0 1 -4\n.\n.\n1 \n.\n");
    // Two processes at 0 and 1, then four pairs: 2 0 is a value, 0 0 the reference clock, 3.5 and
    // 1.0 are clocks with flags 1 and 0. The pair 2.000000 0 after them is the delay. The
    // transition ends in two edges, 0 1 and 1 0.
    const fuzz::ReplyContents concrete = fuzz::readReply(
        "concreteGetSuccessor",
        "ok\n2 0 1 4 2 0 0 0 3.500000 1 1.000000 0 2.000000 0 ok\n"
        "0 0.000000 0 2.000000 0 0.500000 1 inf 1 0 2 0 1 1 0 \n.\n", faults);
    // The list has collected the faults of both calls. front() is evaluated just when the check
    // fails, so it does not touch an empty list.
    EXPECT_TRUE(faults.empty()) << faults.front();
    // ASSERT, because the next line indexes the first element.
    ASSERT_EQ(concrete.concrete.size(), 1u);
    const fuzz::ConcreteText& state = concrete.concrete[0];
    EXPECT_EQ(state.locations, (std::vector<long>{0, 1}));
    EXPECT_EQ(state.values, (std::vector<long>{2}));
    // Exact comparison works here because 3.5 and 1.0 have exact binary forms.
    EXPECT_EQ(state.clocks, (std::vector<double>{0.0, 3.5, 1.0}));
    EXPECT_EQ(state.running, (std::vector<bool>{false, true, false}));
    ASSERT_EQ(state.transitions.size(), 1u);
    EXPECT_EQ(state.transitions[0].lower, 0.5);
    EXPECT_TRUE(state.transitions[0].lowerStrict);
    EXPECT_EQ(state.transitions[0].edges, (std::vector<std::pair<long, long>>{{0, 1}, {1, 0}}));
    EXPECT_EQ(fuzz::readReply("modelCheck", "ok\nN\n.\n-1 0 \n", faults).letter, 'N');
}

// Pins the session text exactly. Leading query lines of the input become modelCheck commands
// placed after the model is loaded, in their input order.
TEST(SessionInput, QueriesComeFirstInTheTextAndLastInTheSession)
{
    EXPECT_EQ(fuzz::sessionInput("E<> true\nA[] x\n<nta/>\n"),
              "setOptions\nstatistical 0.05 0.05 0.2 0.2 0.2 0.9 1.1 0 0 4000 0.01\n.\n"
              "newXMLSystem2\n<nta/>\n\n.\n"
              "modelCheck\nE<> true\n.\nmodelCheck\nA[] x\n.\n"
              "getInitialState\nconcreteGetInitial\nversion\n");
    // The form that starts with "@" gives the pieces of a one-template model, separated by empty
    // lines; a piece may itself be empty. Characters special to XML are escaped inside the labels,
    // as the invariant and guard show, but the query is sent unescaped.
    EXPECT_EQ(fuzz::sessionInput("@\nint v;\n\n\nx<2\n\nv>0 && v<3\n\nv = 1\n\nE<> P.B\n"),
              "setOptions\nstatistical 0.05 0.05 0.2 0.2 0.2 0.9 1.1 0 0 4000 0.01\n.\n"
              "newXMLSystem2\n<nta>\n<declaration>int v;</declaration>\n"
              "<template>\n<name>P</name>\n<parameter></parameter>\n<declaration></declaration>\n"
              "<location id=\"a\"><name>A</name><label kind=\"invariant\">x&lt;2</label></location>\n"
              "<location id=\"b\"><name>B</name></location>\n<init ref=\"a\"/>\n"
              "<transition><source ref=\"a\"/><target ref=\"b\"/>"
              "<label kind=\"guard\">v&gt;0 &amp;&amp; v&lt;3</label>"
              "<label kind=\"assignment\">v = 1</label></transition>\n"
              "<transition><source ref=\"b\"/><target ref=\"a\"/></transition>\n"
              "</template>\n<system>system P;</system>\n</nta>\n.\n"
              "modelCheck\nE<> P.B\n.\n"
              "getInitialState\nconcreteGetInitial\nversion\n");
    // Empty input sends no model and no query, yet the options and the three closing commands
    // remain. The corpus test relies on "version" being the last of them.
    EXPECT_EQ(fuzz::sessionInput(""),
              "setOptions\nstatistical 0.05 0.05 0.2 0.2 0.2 0.9 1.1 0 0 4000 0.01\n.\n"
              "getInitialState\nconcreteGetInitial\nversion\n");
}

}  // namespace
