// Every kind of query under every pair of values of the options that choose
// how a search runs: extrapolation, trace, representation, search order and
// reduction. No choice of the client may end the engine: each query is
// answered, or refused with an error reply, and the engine goes on to the
// next command. An answer never contradicts the exact one; where the
// representation keeps the state space exact it is the exact one.
#include "base/random.h"
#include "server/commands.h"
#include "server/session.h"

#include "../case_name.h"
#include "io_capture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

// Three workers that each work for d time units (d = 1, 2, 3), announce it
// on a broadcast channel and rest for one to two. A counter receives the
// announcements up to 3. Every clock is reset on every cycle, so the state
// space is finite without extrapolation too, and every delay is bounded, as
// random runs need.
const char* const workers = R"(<nta>
<declaration>broadcast chan done; int[0,3] finished;</declaration>
<template>
<name>Worker</name>
<parameter>const int[1,3] d</parameter>
<declaration>clock x;</declaration>
<location id="w"><name>Work</name><label kind="invariant">x &lt;= d</label></location>
<location id="r"><name>Rest</name><label kind="invariant">x &lt;= 2</label></location>
<init ref="w"/>
<transition><source ref="w"/><target ref="r"/><label kind="guard">x &gt;= d</label><label kind="synchronisation">done!</label><label kind="assignment">x = 0</label></transition>
<transition><source ref="r"/><target ref="w"/><label kind="guard">x &gt;= 1</label><label kind="assignment">x = 0</label></transition>
</template>
<template>
<name>Count</name>
<location id="c"><name>C</name></location>
<init ref="c"/>
<transition><source ref="c"/><target ref="c"/><label kind="synchronisation">done?</label><label kind="assignment">finished = finished &lt; 3 ? finished + 1 : 3</label></transition>
</template>
<system>W1 = Worker(1); W2 = Worker(2); W3 = Worker(3);
system W1, W2, W3, Count;</system>
</nta>
)";

struct Query
{
    const char* text;
    char exact;        // the letter of the exact answer
    bool symbolic;     // explores the state space; random runs do not
};

// One query of each kind, and of some kinds one that holds and one that
// does not.
const Query queries[] = {
    {"E<> W1.Rest && W2.Rest && W3.Rest", 'T', true},
    {"E<> W1.Work && W1.x > 1", 'F', true},
    {"A[] W3.x <= 3", 'T', true},
    {"A[] finished < 3", 'F', true},
    {"E[] finished <= 3", 'T', true},
    {"E[] W1.Work", 'F', true},
    {"A<> finished == 3", 'T', true},
    {"W1.Work --> W1.Rest", 'T', true},
    {"E<>* W2.Rest && W2.x > 1", 'T', true},
    {"A[]* W1.x <= 2", 'T', true},
    {"sup: W2.x, finished", 'T', true},
    {"inf{W3.Rest}: W3.x", 'T', true},
    {"A[] not deadlock", 'T', true},
    {"E<> deadlock", 'F', true},
    {"Pr[<=10](<> finished == 3)", 'T', false},
    {"Pr[<=10]([] finished < 3)", 'T', false},
    {"Pr[<=10](<> finished == 3) >= 0.5", 'T', false},
    {"Pr[<=2](<> finished == 3) >= Pr[<=10](<> finished == 3)", 'F', false},
    {"E[<=10; 50](max: finished)", 'T', false},
    {"simulate 1 [<=5] {finished}", 'T', false},
    {"simulate 2 [<=5] {finished} : finished == 3", 'T', false},
    {"MITL ((finished < 3) U[0;10] (finished == 3))", 'T', false},
};

// extrapolation 0-4, trace 0-3, representation 0-3, order 0-2, reduction
// 0-3: every pair of values of two of the options is in some row
// (Pairwise.RowsCoverEveryPair).
using Row = std::array<int, 5>;
constexpr std::array<int, 5> valueCounts = {5, 4, 4, 3, 4};
const char* const optionNames[] = {"extrapolation", "trace", "representation", "order",
                                   "reduction"};
const Row rows[] = {
    {0, 0, 0, 0, 2}, {0, 1, 1, 2, 3}, {0, 2, 3, 1, 0}, {0, 3, 2, 2, 1}, {1, 0, 3, 1, 3},
    {1, 1, 2, 1, 2}, {1, 2, 1, 0, 1}, {1, 3, 0, 2, 0}, {2, 0, 1, 2, 0}, {2, 1, 3, 2, 2},
    {2, 2, 0, 0, 3}, {2, 3, 2, 1, 1}, {3, 0, 3, 1, 1}, {3, 1, 0, 1, 0}, {3, 2, 2, 2, 3},
    {3, 3, 1, 0, 2}, {4, 0, 0, 2, 0}, {4, 0, 2, 0, 0}, {4, 1, 0, 0, 1}, {4, 2, 1, 1, 2},
    {4, 3, 3, 0, 3},
};

enum : std::size_t { EXTRAPOLATION, TRACE, REPRESENTATION, ORDER, REDUCTION };

std::string label(const Row& row)
{
    std::string text;
    for (std::size_t i = 0; i < row.size(); ++i)
        text += std::string(optionNames[i]) + " " + std::to_string(row[i]) + " ";
    return text;
}

// Reads the replies of a session line by line, by their framing: a reply
// that is not read to its end leaves the next one unreadable.
class Replies
{
public:
    explicit Replies(const std::string& text)
    {
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            lines_.push_back(line);
    }

    bool atEnd() const { return next_ == lines_.size(); }
    std::string line() { return next_ < lines_.size() ? lines_[next_++] : "<end of output>"; }

    // A model check's reply after its status line: the letter, the
    // statistics up to their end mark, then no trace or one trace.
    char modelCheck(std::string& fault)
    {
        const std::string letter = line();
        if (letter.size() != 1 || std::string("TFMNE").find(letter[0]) == std::string::npos) {
            fault = "no letter: " + letter;
            return '?';
        }
        while (!atEnd() && line() != ".") {}
        const std::string head = line();
        if (head == "-1 0 ")
            return letter[0];
        std::istringstream counts(head);
        int steps = -1, loop = -1;
        counts >> steps >> loop;
        if (steps < 0 || loop < 0 || loop > steps) {
            fault = "no trace head: " + head;
            return '?';
        }
        if (!state(fault))
            return '?';
        for (int i = 0; i < steps; ++i)
            if (!transition(fault) || !state(fault))
                return '?';
        if (line() != "" || line() != ".")
            fault = "the trace is not ended by an empty line and a dot";
        return letter[0];
    }

private:
    bool expect(const std::string& want, std::string& fault)
    {
        const std::string got = line();
        if (got != want)
            fault = "'" + got + "' where '" + want + "' was expected";
        return got == want;
    }

    // Locations, the zone's constraints each followed by a dot line, the
    // dot that ends the zone, the variables.
    bool state(std::string& fault)
    {
        line();
        if (!expect(".", fault))
            return false;
        for (std::string constraint = line(); constraint != "."; constraint = line())
            if (atEnd() || !expect(".", fault))
                return false;
        line();
        return expect(".", fault);
    }

    // The edge count and the first edge, one line per further edge, an
    // empty line and a dot.
    bool transition(std::string& fault)
    {
        std::istringstream head(line());
        int edges = 0;
        head >> edges;
        if (edges < 1) {
            fault = "a transition without edges";
            return false;
        }
        for (int i = 1; i < edges; ++i)
            line();
        return expect("", fault) && expect(".", fault);
    }

    std::vector<std::string> lines_;
    std::size_t next_ = 0;
};

bool universal(const std::string& text)
{
    return text.rfind("A", 0) == 0 || text.find("-->") != std::string::npos;
}

class OptionPairs : public ::testing::TestWithParam<Row>
{
};

TEST_P(OptionPairs, EveryQueryIsAnsweredOrRefusedAndTheEngineGoesOn)
{
    const Row& row = GetParam();
    server::Session session;
    session.seeds = base::SeedSequence(20261216);
    std::string input = "setOptions\n";
    for (std::size_t i = 0; i < row.size(); ++i)
        input += std::string(optionNames[i]) + " " + std::to_string(row[i]) + "\n";
    input += ".\nnewXMLSystem3\n" + std::string(workers) + ".\n";
    for (const Query& q : queries)
        input += std::string("modelCheck\n") + q.text + "\n.\n";
    input += "version\n";

    std::string output;
    {
        IoCapture io(input);
        EXPECT_EQ(server::runCommandLoop(session), 0);
        output = io.output();
    }
    Replies replies(output);
    ASSERT_EQ(replies.line(), "ok");
    ASSERT_EQ(replies.line(), ".");
    ASSERT_EQ(replies.line(), "ok");
    ASSERT_EQ(replies.line(), ".");
    ASSERT_EQ(replies.line(), "1") << output;
    while (!replies.atEnd() && replies.line() != "W1") {}
    // The rest of the description: the processes' names, templates and
    // parameters, then the end marks.
    for (std::string l = replies.line(); l != "Count"; l = replies.line())
        ASSERT_FALSE(replies.atEnd());
    for (int i = 0; i < 4; ++i)
        replies.line();

    const bool exactStates =
        row[REPRESENTATION] <= 1 && row[EXTRAPOLATION] != 4; // lower/upper forced may add states
    const bool underApproximation = row[REPRESENTATION] == 2;
    for (const Query& q : queries) {
        SCOPED_TRACE(q.text);
        const std::string status = replies.line();
        if (status == "error") {
            const std::string message = replies.line();
            // Lower and upper bounds forced on searches they do not keep
            // exact make no under-approximation.
            EXPECT_TRUE(q.symbolic && underApproximation &&
                        message.starts_with("$Cannot_use_under-approximation_with_"))
                << message;
            continue;
        }
        ASSERT_EQ(status, "ok");
        std::string fault;
        const char letter = replies.modelCheck(fault);
        ASSERT_EQ(fault, "");
        if (!q.symbolic || exactStates) {
            EXPECT_EQ(letter, q.exact);
            continue;
        }
        // An approximation may leave the answer open, never turn it round.
        EXPECT_NE(letter, q.exact == 'T' ? 'F' : 'T');
        EXPECT_NE(letter, 'E');
        if (underApproximation && !universal(q.text) && q.exact == 'T') {
            EXPECT_TRUE(letter == 'T' || letter == 'N') << letter;
        }
    }
    EXPECT_EQ(replies.line(), "ok");
    EXPECT_EQ(replies.line().rfind("(Development) KORVEN version", 0), 0u);
    EXPECT_TRUE(replies.atEnd());
}

INSTANTIATE_TEST_SUITE_P(Rows, OptionPairs, ::testing::ValuesIn(rows),
                         [](const ::testing::TestParamInfo<Row>& info) {
                             return korven_test::caseName(info.index, label(info.param));
                         });

TEST(Pairwise, RowsCoverEveryPair)
{
    std::set<std::tuple<std::size_t, int, std::size_t, int>> covered;
    for (const Row& row : rows)
        for (std::size_t i = 0; i < row.size(); ++i) {
            ASSERT_LT(row[i], valueCounts[i]);
            for (std::size_t j = i + 1; j < row.size(); ++j)
                covered.insert({i, row[i], j, row[j]});
        }
    for (std::size_t i = 0; i < valueCounts.size(); ++i)
        for (std::size_t j = i + 1; j < valueCounts.size(); ++j)
            for (int a = 0; a < valueCounts[i]; ++a)
                for (int b = 0; b < valueCounts[j]; ++b)
                    EXPECT_TRUE(covered.count({i, a, j, b}))
                        << optionNames[i] << " " << a << " with " << optionNames[j] << " " << b;
}

}  // namespace
