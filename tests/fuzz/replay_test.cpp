// Replays the stored corpus of the session fuzz target: every case must end
// with the engine still answering, whatever its model and queries hold.
#include "session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::vector<std::string> corpusNames()
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(KORVEN_FUZZ_CORPUS))
        if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string readCase(const std::string& name)
{
    std::ifstream in(std::string(KORVEN_FUZZ_CORPUS) + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class Corpus : public ::testing::TestWithParam<std::string>
{
};

TEST_P(Corpus, EveryCaseIsAnswered)
{
    const fuzz::Outcome outcome = fuzz::playCase(readCase(GetParam()));
    const std::string tail = outcome.output.substr(outcome.output.size() - std::min<std::size_t>(outcome.output.size(), 400));
    EXPECT_EQ(outcome.status, 0) << outcome.fault << "\n..." << tail;
    // The session's last command is "version": unless the case holds a
    // line the loop takes for "quit", its reply ends the output.
    EXPECT_NE(outcome.output.find("KORVEN version"), std::string::npos) << tail;
}

INSTANTIATE_TEST_SUITE_P(Sessions, Corpus, ::testing::ValuesIn(corpusNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string name;
                             for (char c : info.param)
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

TEST(SessionInput, QueriesComeFirstInTheTextAndLastInTheSession)
{
    EXPECT_EQ(fuzz::sessionInput("E<> true\nA[] x\n<nta/>\n"),
              "setOptions\nstatistical 0.05 0.05 0.2 0.2 0.2 0.9 1.1 0 0 4000 0.01\n.\n"
              "newXMLSystem2\n<nta/>\n\n.\n"
              "modelCheck\nE<> true\n.\nmodelCheck\nA[] x\n.\n"
              "getInitialState\nconcreteGetInitial\nversion\n");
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
    EXPECT_EQ(fuzz::sessionInput(""),
              "setOptions\nstatistical 0.05 0.05 0.2 0.2 0.2 0.9 1.1 0 0 4000 0.01\n.\n"
              "getInitialState\nconcreteGetInitial\nversion\n");
}

}  // namespace
