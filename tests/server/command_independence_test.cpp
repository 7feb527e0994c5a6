// A command answers from the model, the options and its own input alone:
// whatever commands of any kind came before it in a session, its reply is
// the one a fresh engine process gives when it answers nothing else. What a
// query compiles for itself (the code of its expressions, the flags that
// code sets, a compilation under options of its own search) must not reach
// the next query or the simulator commands.
//
// The model's runs are the same every time: each location's invariant
// ends where its one edge becomes enabled, and no two edges become enabled
// at the same time within the runs' bound, so a fresh process, which draws
// seeds of its own, answers a statistical query as the session does.
#include "engine_process.h"
#include "session_replies.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace {

// P: A (x <= 5) goes to B at x = 5, resetting y; B (y <= 1) goes back at
// y = 1, resetting x and counting n. Q: C (z <= 4) loops at z = 4, turning
// k over. Within 10 time units P moves at 5 and 6, Q at 4 and 8.
const char* const model = R"(newXMLSystem2
<nta>
<declaration>clock x, y, z; int[0,5] n; int[0,1] k;</declaration>
<template>
<name>P</name>
<location id="a"><name>A</name><label kind="invariant">x &lt;= 5</label></location>
<location id="b"><name>B</name><label kind="invariant">y &lt;= 1</label></location>
<init ref="a"/>
<transition><source ref="a"/><target ref="b"/><label kind="guard">x &gt;= 5</label><label kind="assignment">y = 0</label></transition>
<transition><source ref="b"/><target ref="a"/><label kind="guard">y &gt;= 1</label><label kind="assignment">x = 0, n = (n + 1) % 5</label></transition>
</template>
<template>
<name>Q</name>
<location id="c"><name>C</name><label kind="invariant">z &lt;= 4</label></location>
<init ref="c"/>
<transition><source ref="c"/><target ref="c"/><label kind="guard">z &gt;= 4</label><label kind="assignment">z = 0, k = 1 - k</label></transition>
</template>
<system>system P, Q;</system>
</nta>
.
)";

struct Command
{
    const char* name;
    // The command's text under the trace option: the values of a concrete
    // state count the hidden variable of the shortest trace and the hidden
    // clock of the fastest.
    std::function<std::string(int trace)> text;
};

Command query(const char* property)
{
    return {property, [property](int) { return std::string("modelCheck\n") + property + "\n.\n"; }};
}

// Every kind of query, each with the expressions that set a compilation's
// flags (arithmetic over clocks in the statistical ones), and every
// simulator command.
std::vector<Command> commands()
{
    return {
        query("E<> P.B && n == 1"),
        query("A[] n <= 4"),
        query("E[] not (P.B && n == 3)"),
        query("A<> P.B"),
        query("P.B --> P.A"),
        query("sup: x, n"),
        query("inf{P.B}: y"),
        query("E<> deadlock"),
        query("Pr[<=10](<> P.B && n == 1)"),
        query("Pr[<=10](<> P.B) >= 0.5"),
        query("Pr[<=10](<> P.B) >= Pr[<=10](<> Q.C && k == 1)"),
        query("E[<=10; 20](max: x + k)"),
        query("simulate 1 [<=10] {x * 2.5, x + 1, n}"),
        query("MITL ((true) U[0;10] (P.B))"),
        {"getInitialState", [](int) { return std::string("getInitialState\n"); }},
        {"getTransitions", [](int) { return std::string("getTransitions\n0 0\n.\n1 0 10\n.\n.\n0 0\n.\n"); }},
        {"concreteGetInitial", [](int) { return std::string("concreteGetInitial\n"); }},
        // Q's loop at z = 4.
        {"concreteGetSuccessor",
         [](int trace) {
             return std::string("concreteGetSuccessor\n0\n2 0 0\n") + (trace >= 2 ? "7" : "6") +
                    " 0 0 " + (trace == 2 ? "0 " : "") + "0 4 4 4" + (trace == 3 ? " 4" : "") +
                    "\n1 1 0\n.\n";
         }},
    };
}

// A sequence over m symbols in which every ordered pair, a symbol after
// itself too, stands side by side once: m * m + 1 symbols.
std::vector<std::size_t> everyPair(std::size_t m)
{
    std::vector<std::size_t> sequence;
    std::vector<std::size_t> a(3, 0);
    // The words of length 1 and 2 that are least among their rotations,
    // in lexicographic order, written one after the other.
    std::function<void(std::size_t, std::size_t)> words = [&](std::size_t t, std::size_t p) {
        if (t > 2) {
            if (2 % p == 0)
                for (std::size_t j = 1; j <= p; ++j)
                    sequence.push_back(a[j]);
            return;
        }
        a[t] = a[t - p];
        words(t + 1, p);
        for (std::size_t j = a[t - p] + 1; j < m; ++j) {
            a[t] = j;
            words(t + 1, t);
        }
    };
    words(1, 1);
    sequence.push_back(sequence.front());
    return sequence;
}

std::string shortened(const std::string& reply)
{
    return reply.size() <= 1500 ? reply : reply.substr(0, 1500) + "...\n";
}

TEST(CommandIndependence, EveryCommandAnswersAfterEveryOtherAsAFreshEngineAlone)
{
    const std::vector<Command> all = commands();
    const std::vector<std::size_t> order = everyPair(all.size());
    ASSERT_EQ(order.size(), all.size() * all.size() + 1);
    for (int trace = 0; trace <= 3; ++trace) {
        const std::string options = "setOptions\ntrace " + std::to_string(trace) + "\n.\n";
        std::vector<std::string> alone;
        for (const Command& c : all) {
            const std::vector<std::string> found =
                korven_test::replies(korven_test::runEngine(options + model + c.text(trace)));
            ASSERT_EQ(found.size(), 4u) << "trace " << trace << ", " << c.name;
            // A refused command would make the comparison say nothing.
            ASSERT_EQ(found.back().rfind("ok\n", 0), 0u)
                << "trace " << trace << ", " << c.name << ":\n" << found.back();
            alone.push_back(found.back());
        }
        std::string session = options + model;
        for (std::size_t c : order)
            session += all[c].text(trace);
        const std::vector<std::string> together = korven_test::replies(korven_test::session(session));
        ASSERT_EQ(together.size(), order.size() + 2) << "trace " << trace;
        int reported = 0;
        for (std::size_t at = 0; at < order.size(); ++at) {
            const std::string& reply = together[at + 2];
            if (reply == alone[order[at]])
                continue;
            if (reported++ == 5)
                break;
            ADD_FAILURE() << "trace " << trace << ": " << all[order[at]].name << " after "
                          << (at > 0 ? all[order[at - 1]].name : "the model") << " answers\n"
                          << shortened(reply) << "where a fresh engine answers it alone\n"
                          << shortened(alone[order[at]]);
        }
    }
}

}  // namespace
