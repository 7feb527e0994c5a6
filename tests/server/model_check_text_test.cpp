/*
 * Checks, character by character, the text that the server writes for the outcome of a model
 * check: result letters, estimate, value and confidence lines, the comparison plot and the edges
 * of a transition. The writers put their text on a stream, so each case uses a fresh string stream
 * and compares all of it. Only the transition test needs a compiled model, from which it takes
 * real edges.
 */
#include "server/model_check_text.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "../verifier/compiled_model.h"
#include "verifier/system/edge.h"
#include "verifier/system/process.h"

namespace {

TEST(ModelCheckText, ResultLetters)
{
    const struct
    {
        int32_t code;
        const char* letter;
    } cases[] = {{2, "T"}, {3, "F"}, {4, "M"}, {5, "N"}, {6, "E"}};
    for (const auto& c : cases)
        EXPECT_STREQ(server::resultLetter(c.code), c.letter) << c.code;
    // The codes next to the valid range 2 to 6 are tried too, so a table lookup without a bounds
    // check would show here.
    for (int32_t code : {0, 1, 7, -1}) {
        try {
            server::resultLetter(code);
            ADD_FAILURE() << code << " has a letter";
        } catch (const std::logic_error& e) {
            EXPECT_STREQ(e.what(), "Internal error");
        }
    }
}

TEST(ModelCheckText, EstimateAndValueLinesKeepTheDefaultFormat)
{
    // The interval is the value plus and minus epsilon, cut to [0,1]: 0.98 + 0.05 gives 1.03 and
    // is written as 1, and 0.02 - 0.05 is written as 0. The stream's default six significant
    // digits turn 1/3 - 0.01 into 0.323333.
    const struct
    {
        double value;
        double epsilon;
        const char* line;
    } cases[] = {
        {0.98, 0.05, "R [0.93,1]\\\n"},
        {0.02, 0.05, "R [0,0.07]\\\n"},
        {0.5, 0.05, "R [0.45,0.55]\\\n"},
        {1.0 / 3, 0.01, "R [0.323333,0.343333]\\\n"},
    };
    for (const auto& c : cases) {
        std::ostringstream os;
        server::writeEstimateLine(os, c.value, c.epsilon);
        EXPECT_EQ(os.str(), c.line) << c.value;
    }
    std::ostringstream os;
    server::writeValueLine(os, 12.5);
    server::writeValueLine(os, 1234567.0);
    EXPECT_EQ(os.str(), "R 12.5\\\nR 1.23457e+06\\\n");
}

TEST(ModelCheckText, ConfidenceIsTheExactBinomialInterval)
{
    // Alpha is split evenly between the two ends. For 0 of 10 at 0.05 the upper end is 1 -
    // 0.025^(1/10) = 0.308497, and 10 of 10 mirrors it. Without runs nothing is known, so the
    // interval is all of [0,1].
    const struct
    {
        uint32_t accepted;
        uint32_t runs;
        double alpha;
        const char* line;
    } cases[] = {
        {3, 10, 0.05, "R [0.0667395,0.652453]\\\n"},
        {0, 10, 0.05, "R [0,0.308497]\\\n"},
        {10, 10, 0.05, "R [0.691503,1]\\\n"},
        {5, 10, 0.1, "R [0.222441,0.777559]\\\n"},
        {0, 0, 0.05, "R [0,1]\\\n"},
        // A count above the runs is taken as all of them.
        {12, 10, 0.05, "R [0.691503,1]\\\n"},
    };
    for (const auto& c : cases) {
        std::ostringstream os;
        server::writeConfidenceLine(os, c.accepted, c.runs, c.alpha);
        EXPECT_EQ(os.str(), c.line) << c.accepted << " of " << c.runs;
    }
}

TEST(ModelCheckText, ComparisonPlot)
{
    // The data line holds the number of points and then x and y pairs, where x starts at 10 and
    // grows by 2.5: (10, 0), (12.5, 0.5), (15, 1).
    const std::vector<double> values = {0, 0.5, 1};
    std::ostringstream os;
    server::writeComparisonPlot({"time", values.data(), 3, 10, 2.5}, os);
    EXPECT_EQ(os.str(), "P 'Probability comparison' 'time' 'probability'\\\n"
                        "D 'comparison' b 0xA0A0A0 3 10 0 12.5 0.5 15 1 \\\n"
                        "C value 0.0 means less-than is true.\\\n"
                        "C value 0.5 means probabilities are indistuinguishable.\\\n"
                        "C value 1.0 means greater-than is true.\\\n");

    std::ostringstream none;
    // With a count of zero the values pointer may be null.
    server::writeComparisonPlot({"values", nullptr, 0, 0, 0}, none);
    EXPECT_NE(none.str().find("D 'comparison' b 0xA0A0A0 0 \\\n"), std::string::npos);
}

TEST(ModelCheckText, TransitionTextListsEveryModelEdge)
{
    CompiledModel m("chan c;\n"
                    "process P() { state a, b; init a; trans a -> b {}, b -> a { sync c!; }; }\n"
                    "process Q() { state s; init s; trans s -> s { sync c?; }; }\n"
                    "system P, Q;\n");
    ASSERT_NE(m.system, nullptr);
    Process* p = m.system->getProcess(0);
    Process* q = m.system->getProcess(1);
    Edge* internal = nullptr;
    Edge* send = nullptr;
    // The edge that leaves location a, number 0, is the one without a channel; the other one sends
    // on c.
    for (const EdgeRef& e : p->getEdges())
        (e->getSource()->getTemplateNumber() == 0 ? internal : send) = e.get();
    ASSERT_NE(internal, nullptr);
    ASSERT_NE(send, nullptr);
    Edge* receive = q->getEdges().front().get();

    // After the edge count comes one pair per edge: the process counted from 0 and its edge
    // counted from 1. So send, the second edge of P, is "0 2" and receive is "1 1".
    const struct
    {
        std::vector<Edge*> edges;
        const char* text;
    } cases[] = {
        {{}, "0 \n.\n"},
        {{internal}, "1 0 1\n\n.\n"},
        {{send, receive}, "2 0 2\n1 1\n\n.\n"},
    };
    for (const auto& c : cases) {
        std::vector<Edge*> transition = c.edges;
        // The writer gets a bare pointer without a length, so the null entry is what ends the
        // list.
        transition.push_back(nullptr);
        std::ostringstream os;
        server::writeTransitionText(os, transition.data());
        EXPECT_EQ(os.str(), c.text);
    }
}

}  // namespace
