// Sessions in which queries that end early (an evaluation error during the
// search, a property the compiler refuses) stand between others. With reuse
// on, a reachability query may go on from the states the one before it
// stored; after a query that ended early those states are not a finished
// search, so every reply of a session with reuse on must equal the reply
// with reuse off, letter and text, and the letters are the right ones.
#include "base/random.h"
#include "server/commands.h"
#include "server/session.h"

#include "../case_name.h"
#include "io_capture.h"

#include <gtest/gtest.h>

#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A counter that leaves its range at A once it reached 3 (the edge with
// guard n == 3 comes before the one to B), so every search that gets there
// ends in an evaluation error; C cannot be reached.
const char* const counter = R"(<nta>
<declaration>int[0,3] n;</declaration>
<template>
<name>P</name>
<location id="a"><name>A</name></location>
<location id="b"><name>B</name></location>
<location id="c"><name>C</name></location>
<init ref="a"/>
<transition><source ref="a"/><target ref="a"/><label kind="guard">n &lt; 3</label><label kind="assignment">n = n + 1</label></transition>
<transition><source ref="a"/><target ref="a"/><label kind="guard">n == 3</label><label kind="assignment">n = n + 1</label></transition>
<transition><source ref="a"/><target ref="b"/><label kind="guard">n == 3</label></transition>
</template>
<system>system P;</system>
</nta>
)";

// One clock, B reached after between one and three time units; a[k] is out
// of range once k reaches 2 in B.
const char* const timed = R"(<nta>
<declaration>clock x; int[0,3] k; int a[2];</declaration>
<template>
<name>P</name>
<location id="a"><name>A</name><label kind="invariant">x &lt;= 3</label></location>
<location id="b"><name>B</name></location>
<init ref="a"/>
<transition><source ref="a"/><target ref="b"/><label kind="guard">x &gt;= 1</label></transition>
<transition><source ref="b"/><target ref="b"/><label kind="guard">k &lt; 3</label><label kind="assignment">k = k + 1</label></transition>
</template>
<system>system P;</system>
</nta>
)";

// Three trains and a gate that queues them over arrays of channels; the
// queue holds one place more than there are trains.
const char* const trainGate = R"(<nta>
<declaration>const int N = 3;
typedef int[0,N-1] id_t;
chan appr[N], stop[N], leave[N];
urgent chan go[N];
id_t list[N + 1];
int[0,N] len;
void enqueue(id_t e) { list[len++] = e; }
void dequeue() { int i = 0; len -= 1; while (i &lt; len) { list[i] = list[i + 1]; i++; } list[i] = 0; }
id_t front() { return list[0]; }
id_t tail() { return list[len - 1]; }</declaration>
<template>
<name>Train</name>
<parameter>const id_t id</parameter>
<declaration>clock x;</declaration>
<location id="safe"><name>Safe</name></location>
<location id="appr"><name>Appr</name><label kind="invariant">x &lt;= 20</label></location>
<location id="stop"><name>Stop</name></location>
<location id="start"><name>Start</name><label kind="invariant">x &lt;= 15</label></location>
<location id="cross"><name>Cross</name><label kind="invariant">x &lt;= 5</label></location>
<init ref="safe"/>
<transition><source ref="safe"/><target ref="appr"/><label kind="synchronisation">appr[id]!</label><label kind="assignment">x = 0</label></transition>
<transition><source ref="appr"/><target ref="cross"/><label kind="guard">x &gt;= 10</label><label kind="assignment">x = 0</label></transition>
<transition><source ref="appr"/><target ref="stop"/><label kind="guard">x &lt;= 10</label><label kind="synchronisation">stop[id]?</label></transition>
<transition><source ref="stop"/><target ref="start"/><label kind="synchronisation">go[id]?</label><label kind="assignment">x = 0</label></transition>
<transition><source ref="start"/><target ref="cross"/><label kind="guard">x &gt;= 7</label><label kind="assignment">x = 0</label></transition>
<transition><source ref="cross"/><target ref="safe"/><label kind="guard">x &gt;= 3</label><label kind="synchronisation">leave[id]!</label></transition>
</template>
<template>
<name>Gate</name>
<location id="free"><name>Free</name></location>
<location id="occ"><name>Occ</name></location>
<location id="sending"><name>Sending</name><committed/></location>
<init ref="free"/>
<transition><source ref="free"/><target ref="occ"/><label kind="select">e : id_t</label><label kind="guard">len == 0</label><label kind="synchronisation">appr[e]?</label><label kind="assignment">enqueue(e)</label></transition>
<transition><source ref="free"/><target ref="occ"/><label kind="guard">len &gt; 0</label><label kind="synchronisation">go[front()]!</label></transition>
<transition><source ref="occ"/><target ref="sending"/><label kind="select">e : id_t</label><label kind="synchronisation">appr[e]?</label><label kind="assignment">enqueue(e)</label></transition>
<transition><source ref="sending"/><target ref="occ"/><label kind="synchronisation">stop[tail()]!</label></transition>
<transition><source ref="occ"/><target ref="free"/><label kind="select">e : id_t</label><label kind="guard">e == front()</label><label kind="synchronisation">leave[e]?</label><label kind="assignment">dequeue()</label></transition>
</template>
<system>system Train, Gate;</system>
</nta>
)";

struct Query
{
    const char* text;
    const char* letter;   // the first line of the reply after "ok"
    // Answered from random runs, whose draws depend on what ran before in
    // the session: only sessions of the same queries compare.
    bool random = false;
};

struct Sequence
{
    const char* label;
    const char* model;
    std::vector<Query> queries;
};

void PrintTo(const Sequence& s, std::ostream* out) { *out << s.label; }

// The replies one by one: "error" and its message line, or "ok", the
// letter, the statistics up to their end mark and the line of an absent
// trace.
std::vector<std::string> split(const std::string& replies)
{
    std::vector<std::string> found;
    std::istringstream in(replies);
    for (std::string line; std::getline(in, line);) {
        std::string reply = line + "\n";
        if (line == "error") {
            std::getline(in, line);
            found.push_back(reply + line + "\n");
            continue;
        }
        if (line != "ok")
            break;
        while (std::getline(in, line)) {
            reply += line + "\n";
            if (line == ".")
                break;
        }
        std::getline(in, line);
        found.push_back(reply + line + "\n");
    }
    return found;
}

std::string letterOf(const std::string& reply)
{
    const std::size_t end = reply.find('\n', 3);
    return reply.rfind("ok\n", 0) == 0 ? reply.substr(3, end - 3) : "error";
}

class ReuseAfterEarlyEnds : public ::testing::TestWithParam<Sequence>
{
protected:
    // The replies to the queries of one session, the model received in it.
    static std::vector<std::string> session(const char* model, const std::vector<Query>& queries,
                                            bool reuse)
    {
        server::Session session;
        {
            IoCapture io(std::string("newXMLSystem3\n") + model + ".\n");
            server::runCommandLoop(session);
            EXPECT_EQ(io.output().substr(0, 7), "ok\n.\n1\n") << io.output();
        }
        std::string input = std::string("setOptions\nreuse ") + (reuse ? "1" : "0") + "\n.\n";
        for (const Query& q : queries)
            input += std::string("modelCheck\n") + q.text + "\n.\n";
        // Random runs draw the same numbers in every session.
        session.seeds = base::SeedSequence(20261215);
        IoCapture io(input);
        server::runCommandLoop(session);
        const std::string output = io.output();
        EXPECT_EQ(output.substr(0, 5), "ok\n.\n");
        return split(output.substr(5));
    }
};

// Each reply also equals the reply to its query in a session of its own: no
// text of an earlier query shows in it.
TEST_P(ReuseAfterEarlyEnds, RepliesEqualThoseWithoutReuseAndAlone)
{
    const Sequence& s = GetParam();
    const std::vector<std::string> without = session(s.model, s.queries, false);
    const std::vector<std::string> with = session(s.model, s.queries, true);
    ASSERT_EQ(with.size(), s.queries.size());
    ASSERT_EQ(without.size(), s.queries.size());
    for (std::size_t i = 0; i < s.queries.size(); ++i) {
        const Query& q = s.queries[i];
        EXPECT_EQ(letterOf(with[i]), q.letter) << q.text;
        EXPECT_EQ(with[i], without[i]) << q.text << " with reuse on and off";
        if (q.random)
            continue;
        const std::vector<std::string> alone = session(s.model, {q}, false);
        ASSERT_EQ(alone.size(), 1u);
        EXPECT_EQ(without[i], alone[0]) << q.text << " after others and alone";
    }
}

const Sequence sequences[] = {
    // The query that overflows passes the state n == 3 without having made
    // its successor to B.
    {"evaluation error, then reachability over the same states",
     counter,
     {{"E<> P.C", "E"},
      {"E<> P.B", "E"},
      {"A[] not P.B", "E"},
      {"E<> n == 2", "T"},
      {"E<> P.B", "E"},
      {"A[] n < 3", "F"},
      {"E<> P.C", "E"}}},
    {"evaluation error after a finished search",
     counter,
     {{"E<> n == 3", "T"},
      {"E<> P.C", "E"},
      {"A[] n <= 3", "E"},
      {"E<> n == 1", "T"}}},
    // The refused clock constant fails before any search: the reply must not
    // carry the text of the query before it.
    {"texts of sup, inf and probability queries, then failing queries",
     timed,
     {{"sup: x", "T"},
      {"E<> P.B && x > 1073741823", "error"},
      {"Pr[<=10](<> P.B)", "T", true},
      {"E<> P.B && x > 1073741823", "error"},
      {"inf{P.B}: x", "T"},
      {"E<> P.B && a[k] == 1", "error"},
      {"E<> P.B", "T"},
      {"A[] k <= 1", "F"}}},
    {"a network with channels, with an index out of range part-way",
     trainGate,
     {{"E<> Train(0).Cross && Train(1).Stop", "T"},
      {"E<> Train(2).Cross && list[len + 3] == 0", "error"},
      {"A[] forall (i : id_t) forall (j : id_t) Train(i).Cross && Train(j).Cross imply i == j",
       "T"},
      {"E<> Gate.Occ && len == 3", "T"},
      {"A[] not deadlock", "T"}}},
};

INSTANTIATE_TEST_SUITE_P(Sessions, ReuseAfterEarlyEnds, ::testing::ValuesIn(sequences),
                         korven_test::namedBy(&Sequence::label));

}  // namespace
