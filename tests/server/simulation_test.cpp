/*
 * Checks how the simulator's commands read their input and write their replies, from single
 * numbers up to whole commands on a loaded model. The early tests feed text through an IoCapture
 * and compare three things: the value, the error message and the text left unread. The middle
 * tests take exact clock values, delay windows and the zones made from them without any protocol
 * text. The later ones run the handlers in a session that holds a one-process model, and also look
 * at the system's pool of free states, at std::cout's format and at the input position after a
 * failure. Last come direct reads of a symbolic state, whose caller has to recycle it.
 */
#include "server/simulation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <iostream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "io_capture.h"
#include "server/commands.h"
#include "server/session.h"
#include "server/protocol.h"
#include "server/simulation_input.h"
#include "tests/verifier/compiled_model.h"

namespace {

// One process: A with x <= 5, the edge A -> B with x >= 2 and n = n + 1.
const char* const model = R"(<nta>
<declaration>clock x; int[0,3] n;</declaration>
<template>
<name>P</name>
<location id="a"><name>A</name><label kind="invariant">x &lt;= 5</label></location>
<location id="b"><name>B</name></location>
<init ref="a"/>
<transition><source ref="a"/><target ref="b"/><label kind="guard">x &gt;= 2</label><label kind="assignment">n = n + 1</label></transition>
</template>
<system>system P;</system>
</nta>
.
)";

// The same process as in the XML above, in the textual syntax that CompiledModel takes, for the
// tests that read a state straight into a System without a session.
const char* const modelText = R"(clock x; int[0,3] n;
process P() { state A { x <= 5 }, B; init A; trans A -> B { guard x >= 2; assign n = n + 1; }; }
system P;)";

// -------------------------------------------------------------------------
// Reading numbers: what each reader takes, what it leaves, and where it
// refuses.

std::string errorOf(void (*read)())
{
    // The empty string means that nothing was thrown, so a comparison with a real message fails if
    // the read succeeds. Other exception types pass through to the test framework. The parameter
    // is a plain function pointer, which a lambda without captures converts to.
    try {
        read();
    } catch (const server::ProtocolError& e) {
        return e.what();
    }
    return "";
}

// The table serves both outcomes: an empty error expects a value, any other text expects a refusal
// with that message. A read that succeeds where a refusal is due fails on the check after the
// value, and an unexpected refusal fails in the catch.
TEST(SimulationInput, IntegersAreReadAsPercentD)
{
    struct Case {
        std::string input;
        int64_t value;
        const char* error;
        std::string rest;
    };
    using namespace std::string_literals;
    // A refused number is still consumed as far as it was read: "42x" leaves "x", "- 3" loses its
    // sign and leaves " 3", while "x1" loses nothing. 9223372036854775808 is one more than
    // INT64_MAX, so it is read to its end and refused, not clamped. The s suffix keeps the text
    // behind an embedded null character, which a plain literal would cut off; that character does
    // not count as white space.
    const Case cases[] = {
        {" \n 42 x", 42, "", " x"},
        // A number ends at white space: what follows it is not skipped.
        {" \n 42x", 0, "Bad integer value", "x"},
        {"1\0 0"s, 0, "Bad integer value", "\0 0"s},
        {"-7\n", -7, "", "\n"},
        {"+3 .", 3, "", " ."},
        {"9223372036854775807", INT64_MAX, "", ""},
        {"-9223372036854775808", INT64_MIN, "", ""},
        {"9223372036854775808", 0, "Bad integer value", ""},
        {"x1", 0, "Bad integer value", "x1"},
        {"- 3", 0, "Bad integer value", " 3"},
        {".\n", 0, "Bad integer value", ".\n"},
        {"  ", 0, "Bad integer value", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        IoCapture io(c.input);
        int64_t value = 0;
        try {
            value = server::readInteger();
            EXPECT_EQ(value, c.value);
            EXPECT_STREQ("", c.error);
        } catch (const server::ProtocolError& e) {
            EXPECT_STREQ(e.what(), c.error);
        }
        // Checked after both outcomes, since the position after a refusal is what the recovery of
        // a failed command starts from.
        EXPECT_EQ(io.rest(), c.rest);
    }
}

// Reals follow the same rule as integers: take the longest number, then demand white space or the
// end of input behind it.
TEST(SimulationInput, RealsTakeTheLongestNumberInFront)
{
    struct Case {
        std::string input;
        double value;
        const char* error;
        std::string rest;
    };
    using namespace std::string_literals;
    const double inf = std::numeric_limits<double>::infinity();
    // A dot needs a digit on at least one side: ".5" and "5." are numbers, "." is not and stays
    // unread, and "-." loses just its sign. "1e" is consumed whole before it is refused for its
    // missing exponent. Too large an exponent gives infinity without an error, yet the word "inf"
    // is refused.
    const Case cases[] = {
        {" 2.7 ", 2.7, "", " "},
        {"-2.7\n", -2.7, "", "\n"},
        {".5", 0.5, "", ""},
        {"5.\n", 5.0, "", "\n"},
        {"1e3 x", 1000.0, "", " x"},
        {"1e3x", 0.0, "Bad real value", "x"},
        {"2.5junk", 0.0, "Bad real value", "junk"},
        {"2.\0 5"s, 0.0, "Bad real value", "\0 5"s},
        {"2E-1", 0.2, "", ""},
        {"1e999", inf, "", ""},
        {"1e", 0.0, "Bad real value", ""},
        {".", 0.0, "Bad real value", "."},
        {"-.\n", 0.0, "Bad real value", ".\n"},
        {"inf", 0.0, "Bad real value", "inf"},
        {"", 0.0, "Bad real value", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        IoCapture io(c.input);
        try {
            // The comparison is exact, so the reader must round decimal text to the same double as
            // the compiler does for the literal.
            EXPECT_EQ(server::readReal(), c.value);
            EXPECT_STREQ("", c.error);
        } catch (const server::ProtocolError& e) {
            EXPECT_STREQ(e.what(), c.error);
        }
        EXPECT_EQ(io.rest(), c.rest);
    }
}

TEST(SimulationInput, TheEndMarkIsADotBeforeALineFeed)
{
    {
        // The dots in "0.5" and "a.b" have no line feed behind them, so the skip runs on to the
        // dot that does.
        IoCapture io("0.5 a.b\n.\nrest\n");
        server::skipToEndMark();
        EXPECT_EQ(io.rest(), "rest\n");
    }
    {
        // The mark need not stand on a line of its own: the dot that ends "5." counts because a
        // line feed follows it.
        IoCapture io("5.\nrest");
        server::skipToEndMark();
        EXPECT_EQ(io.rest(), "rest");
    }
    {
        // A line that begins with a word is none of the state's: it is
        // left for the commands.
        IoCapture io("no mark .");
        EXPECT_EQ(errorOf(server::skipToEndMark), "Bad integer value");
        EXPECT_EQ(io.rest(), "no mark .");
    }
    {
        // The leading 0 makes this a line of the state, so the words in it are skipped too. The
        // last dot meets the end of input and not a line feed, hence the refusal with nothing
        // left.
        IoCapture io("0 no mark .");
        EXPECT_EQ(errorOf(server::skipToEndMark), "Bad integer value");
        EXPECT_EQ(io.rest(), "");
    }
}

// Every line of a state text begins with white space, a number or an end
// mark; the skips stop before any other line, which belongs to the commands.
TEST(SimulationInput, TheEndMarkIsNotLookedForPastALineOfNoState)
{
    struct Case {
        const char* input;
        bool found;
        const char* rest;
    };
    // What decides is how a line begins, not what it holds. "0 x" and " .x" are skipped, since
    // they start with a number and with white space. ".x" starts like an end mark and is skipped
    // as well, but then the input ends without a mark: not found, nothing left. "version" and "#"
    // stop the skip with their whole line still unread.
    const Case cases[] = {
        {"0 x\n.\nrest", true, "rest"},
        {"0\n\n  \n-1 +2\n.\nrest", true, "rest"},
        {"0\nversion\n.\n", false, "version\n.\n"},
        {"\n#\n.\n", false, "#\n.\n"},
        {"0\n .x\n.\nrest", true, "rest"},
        {"0\n.x\n", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        IoCapture io(c.input);
        EXPECT_EQ(server::skipPastEndMark(), c.found);
        EXPECT_EQ(io.rest(), c.rest);
    }
    {
        // Nothing read yet is the start of a line.
        IoCapture io("quit\n");
        EXPECT_TRUE(server::atForeignLine());
        EXPECT_EQ(errorOf(server::skipToEndMark), "Bad integer value");
        EXPECT_EQ(io.rest(), "quit\n");
    }
    {
        // A word after a number stands in a line of the state.
        IoCapture io("1 quit\n");
        EXPECT_EQ(server::readInteger(), 1);
        // The failed read takes the blank and leaves the word. Its line began with the 1 read
        // before, so the position does not count as a foreign line.
        EXPECT_EQ(errorOf([] { server::readInteger(); }), "Bad integer value");
        EXPECT_FALSE(server::atForeignLine());
        EXPECT_EQ(io.rest(), "quit\n");
    }
}

// This reader works on a string and reports failure by its result. Unlike the stream reader it
// takes nothing on failure: "12x 3" leaves the pointer at the start, where readInteger would have
// consumed the 12.
TEST(SimulationInput, IntegersOnALine)
{
    struct Case {
        const char* text;
        bool found;
        int64_t value;
        const char* rest;
    };
    const Case cases[] = {
        {" 12 3", true, 12, " 3"},
        {"-0", true, 0, ""},
        {". x", false, 0, ". x"},
        {"", false, 0, ""},
        {"99999999999999999999", false, 0, "99999999999999999999"},
        {"12x 3", false, 0, "12x 3"},
        {"7\t", true, 7, "\t"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const char* at = c.text;
        int64_t value = 0;
        EXPECT_EQ(server::parseInteger(at, value), c.found);
        // The value is compared just for a successful parse; what a failed one leaves in it is not
        // part of the contract tested here.
        if (c.found) {
            EXPECT_EQ(value, c.value);
        }
        EXPECT_STREQ(at, c.rest);
    }
    EXPECT_TRUE(server::onlyBlanks(" \t\r"));
    EXPECT_FALSE(server::onlyBlanks(" 1"));
}

// -------------------------------------------------------------------------
// The texts of the concrete simulator.

TEST(DelayBound, Texts)
{
    struct Case {
        bool strict;
        double value;
        const char* text;
    };
    // The text is the value with six decimals, then 1 for strict or 0 for not. DBL_MIN and DBL_MAX
    // act as markers for the two infinities and print a 1 whatever flag is passed, while a true
    // infinity keeps its flag. DBL_MIN is a tiny positive number, so 1e-7 is there to show that
    // other small values still print as 0.000000.
    const Case cases[] = {
        {true, 3.5, "3.500000 1 "},
        {false, 0.0, "0.000000 0 "},
        {false, -1.0, "-1.000000 0 "},
        {true, DBL_MIN, "-inf 1 "},
        {false, DBL_MIN, "-inf 1 "},
        {false, DBL_MAX, "inf 1 "},
        {true, std::numeric_limits<double>::infinity(), "inf 1 "},
        {false, std::numeric_limits<double>::infinity(), "inf 0 "},
        {false, 1e-7, "0.000000 0 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::ostringstream os;
        server::writeDelayBound(os, c.strict, c.value);
        EXPECT_EQ(os.str(), c.text);
    }
}

// A constraint {i, j, b} bounds clock i minus clock j, with index 0 as the constant zero. The
// collector turns it into a window of delays from the current values. With x = 2, x <= 5 allows
// delays up to 5 - 2 = 3, and x >= 4, written as 0 - x <= -4, asks for at least 4 - 2 = 2. A
// difference of two clocks does not change with time, so x - y = 1 is judged at once: it meets <=
// 1, fails < 1, and leaves the window alone.
TEST(GuardCollector, KeepsTheWindowOfTheConstraints)
{
    CompiledModel compiled("clock x, y; process P() { state A; init A; } system P;");
    ASSERT_TRUE(compiled.system);
    ConcreteState state(compiled.system.get());
    server::ExactValuation clocks(3);
    clocks.setWhole(1, 2);  // x
    clocks.setWhole(2, 1);  // y
    using dbm::boundLE;
    using dbm::boundLS;
    struct Case {
        const char* name;
        std::vector<dbm::difference_t> constraints;
        bool answer;
        double lower, upper;
        bool lowerStrict, upperStrict;
    };
    // An upper end without a limit is infinity and marked strict; it is what the window keeps when
    // no constraint bounds the delay from above.
    const double none = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {"x <= 5", {{1, 0, boundLE(5)}}, true, 0, 3, false, false},
        {"x < 5", {{1, 0, boundLS(5)}}, true, 0, 3, false, true},
        {"x <= 5, x < 5", {{1, 0, boundLE(5)}, {1, 0, boundLS(5)}}, true, 0, 3, false, true},
        {"x <= 2", {{1, 0, boundLE(2)}}, true, 0, 0, false, false},
        {"x < 2", {{1, 0, boundLS(2)}}, false, 0, none, false, true},
        {"x >= 4", {{0, 1, boundLE(-4)}}, true, 2, none, false, true},
        {"x >= 4, x <= 5", {{0, 1, boundLE(-4)}, {1, 0, boundLE(5)}}, true, 2, 3, false, false},
        {"x >= 5, x <= 5", {{0, 1, boundLE(-5)}, {1, 0, boundLE(5)}}, true, 3, 3, false, false},
        {"x > 5, x <= 5", {{0, 1, boundLS(-5)}, {1, 0, boundLE(5)}}, false, 3, 3, true, false},
        {"x - y <= 1", {{1, 2, boundLE(1)}}, true, 0, none, false, true},
        {"x - y < 1", {{1, 2, boundLS(1)}}, false, 0, none, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new collector for each case starts from the full window, so that no limit carries over
        // from the case before.
        server::GuardCollector collector(state, clocks);
        EXPECT_EQ(collector.constrain(c.constraints.data(), uint32_t(c.constraints.size())), c.answer);
        // A refused case has its window compared only if it names one other than zero to infinity.
        // So x < 2 is checked for its answer alone, while x > 5 with x <= 5 must also show the
        // ends that clash: both at 3, the lower one strict.
        if (c.answer || c.lower != 0 || c.upper != none) {
            EXPECT_EQ(clocks.measure(collector.lower), c.lower);
            EXPECT_EQ(clocks.measure(collector.upper), c.upper);
            EXPECT_EQ(collector.lower.strict, c.lowerStrict);
            EXPECT_EQ(collector.upper.strict, c.upperStrict);
        }
    }
}

// The zone the engine's stages step from: the valuations no clock
// constraint with whole constants tells from the values.
TEST(RestrictToPoint, KeepsWhatNoWholeConstraintTellsApart)
{
    struct Case {
        const char* name;
        // The values are texts, so that a decimal such as 1.1 reaches the valuation without
        // passing through a double.
        std::vector<const char*> values;  // x, y
        std::vector<std::vector<double>> inside, outside;
    };
    // For 2.25 and 1.5 the whole parts are 2 and 1 and x has the smaller fraction. So (2.6, 1.7)
    // is inside, as .6 < .7, while (2.7, 1.6) reverses the order and (2.5, 1.5) makes the
    // fractions equal; both are outside. Equal fractions fix the difference: 2.5 and 1.5 keep x -
    // y = 1, which (2.2, 1.2) meets and (2.3, 1.2) does not.
    const Case cases[] = {
        {"whole values are the point", {"3", "1"}, {{3, 1}}, {{3.5, 1}, {3, 1.5}, {3.5, 1.5}}},
        {"a fraction is the open unit", {"2.5", "0"}, {{2.1, 0}, {2.9, 0}}, {{2, 0}, {3, 0}, {2.5, 0.5}}},
        {"fractions keep their order", {"2.25", "1.5"}, {{2.1, 1.9}, {2.6, 1.7}},
         {{2.5, 1.5}, {2.7, 1.6}}},
        {"equal fractions stay equal", {"2.5", "1.5"}, {{2.2, 1.2}}, {{2.3, 1.2}, {2.2, 1.3}}},
        // As doubles 1.1 - 0.1 is not 1, as decimals it is.
        {"decimals are exact", {"1.1", "0.1"}, {{1.7, 0.7}}, {{1.7, 0.6}, {1.7, 0.8}}},
        {"a value beyond every bound is only large", {"1e12", "0.5"},
         {{1e12, 0.5}, {6e8, 0.5}}, {{1e12, 0.0}, {1e12, 1.5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server::ExactValuation clocks(3);
        ASSERT_TRUE(clocks.set(1, c.values[0]));
        ASSERT_TRUE(clocks.set(2, c.values[1]));
        dbm::fed_t zone(3);
        // The restriction narrows the zone it is given, so it has to start from all valuations.
        zone.setUnconstrained();
        ASSERT_TRUE(clocks.restrictTo(zone));
        for (const std::vector<double>& p : c.inside) {
            // The first coordinate is the reference clock and has to be 0.
            const double point[] = {0, p[0], p[1]};
            EXPECT_TRUE(zone.containsRealPoint(point, 3)) << p[0] << ' ' << p[1];
        }
        for (const std::vector<double>& p : c.outside) {
            const double point[] = {0, p[0], p[1]};
            EXPECT_FALSE(zone.containsRealPoint(point, 3)) << p[0] << ' ' << p[1];
        }
    }
}

// -------------------------------------------------------------------------
// The commands on a received model.

class SimulationCommands : public ::testing::Test
{
protected:
    // Runs before each test on a fresh fixture, so no test sees another's session. The capture
    // ends with this function, before run opens its own. If the model is not taken in, the fatal
    // assertion keeps the test body from running.
    void SetUp() override
    {
        IoCapture io(model);
        server::newXMLSystem2(session);
        ASSERT_NE(session.currentSystem(), nullptr) << io.output();
    }
    // The reply of a handler to the input, or "error: message".
    std::string run(server::Handler handler, const std::string& input)
    {
        IoCapture io(input);
        try {
            handler(session);
        } catch (const std::exception& e) {
            // Output written before the exception is kept in front of the message, so a partial
            // reply shows up in the comparison.
            return io.output() + "error: " + e.what();
        }
        return io.output();
    }

    server::Session session;
};

TEST_F(SimulationCommands, StandardOutputKeepsItsDefaultNotation)
{
    const std::ios_base::fmtflags flags = std::cout.flags();
    const std::streamsize precision = std::cout.precision();
    // The last pair is the longest delay and its strictness: from x = 0 the invariant x <= 5
    // leaves 5. Below, x = 2.5 leaves 2.5, and location B, which has no invariant, leaves inf.
    EXPECT_EQ(run(server::concreteGetInitial, ""),
              "ok\n1 0 3 0 0 0 0 0.000000 1 5.000000 0 \n.\n");
    // The input is a delay, the location count and location, the value count and values with x
    // last, then the edges to take. Here x = 3 meets x >= 2, so the reply stands in B with n = 1.
    // With 0 edges, as in the next call, the state stays and the reply lists the edge with its
    // window of delays.
    EXPECT_EQ(run(server::concreteGetSuccessor, "0\n1 0\n3 0 0 3\n1 0 0\n.\n"),
              "ok\n1 1 3 1 0 0 0 3.000000 1 inf 1 ok\n\n.\n");
    EXPECT_EQ(run(server::concreteGetSuccessor, "0\n1 0\n3 0 0 2.5\n0\n.\n"),
              "ok\n1 0 3 0 0 0 0 2.500000 1 2.500000 0 ok\n"
              "0 0.000000 0 2.500000 0 0.000000 0 2.500000 0 0 1 0 0 \n.\n");
    EXPECT_EQ(std::cout.flags(), flags);
    EXPECT_EQ(std::cout.precision(), precision);
    std::ostringstream probe;
    // copyfmt takes over the whole format of std::cout, so the probe shows how a later number
    // would print: a leftover fixed notation would give 2.500000.
    probe.copyfmt(std::cout);
    probe << 2.5;
    EXPECT_EQ(probe.str(), "2.5");
}

// Every state a command takes from the pool goes back to it exactly once,
// whichever way the command ends: a lost state would shrink the pool from
// one run to the next, a state given back twice would stand in it twice.
TEST_F(SimulationCommands, EveryEndGivesTheStatesBackOnce)
{
    struct Case {
        const char* name;
        server::Handler handler;
        const char* input;
        const char* ending;
    };
    // In "update fails" n is already 3, so n + 1 leaves its range 0 to 3 and the reply has no
    // successor. In "empty zone" the two bounds on x contradict each other. Both end as normal
    // replies, the failing cases in an exception, and both ways must return their states.
    const Case cases[] = {
        {"transitions", server::getTransitions, "0\n.\n.\n0\n.\n", "\n.\n"},
        {"update fails", server::getTransitions, "0\n.\n1 0 10\n.\n.\n3\n.\n", "ok\n3\n\n.\n"},
        {"empty zone", server::getTransitions, "0\n.\n0 1 -12\n.\n1 0 8\n.\n.\n0\n.\n", "ok\n\n.\n"},
        {"bad location", server::getTransitions, "2\n.\n.\n0\n.\n", "inconsistent_with_current_system"},
        {"bad clock", server::getTransitions, "0\n.\n1 2 0\n.\n.\n0\n.\n", "inconsistent_with_current_system"},
        {"bad line", server::getTransitions, "0\n.\nx\n.\n.\n0\n.\n", "Bad integer value"},
        {"bad value", server::getTransitions, "0\n.\n.\n4\n.\n", "inconsistent_with_current_system"},
        {"cut short", server::getTransitions, "0\n.\n.\n0\n", "Bad integer value"},
        {"initial", server::getInitialState, "", "\n.\n"},
        {"successor", server::concreteGetSuccessor, "0\n1 0\n3 0 0 3\n1 0 0\n.\n", "ok\n\n.\n"},
        {"listed", server::concreteGetSuccessor, "0\n1 0\n3 0 0 3\n0\n.\n", " \n.\n"},
        {"guard", server::concreteGetSuccessor, "0\n1 0\n3 0 0 1\n1 0 0\n.\n", "guards_of_transition"},
        {"clock values cut short", server::concreteGetSuccessor, "0\n1 0\n3 0 0\n.\n", "Bad real value"},
        {"no state at all", server::concreteGetSuccessor, ".\n", "Bad real value"},
        {"rounding", server::concreteGetSuccessor, "0\n1 0\n3 0 0 5.000000000000001\n0\n.\n",
         "error: $State_violates_invariant"},
    };
    const SystemRef system = session.currentCompiledSystem();
    // A reference and not a copy, so that the sizes read below follow the pool as the commands use
    // it.
    const std::vector<SymbolicState*>& pool = system->getFreeStates();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string first = run(c.handler, c.input);
        EXPECT_NE(first.find(c.ending), std::string::npos) << first;
        // Measured after a first run, which may have had to add new states to the pool. From then
        // on the same command must leave the size as it was.
        const std::size_t size = pool.size();
        EXPECT_EQ(run(c.handler, c.input), first);
        EXPECT_EQ(pool.size(), size);
        // Sorting a copy puts equal pointers side by side and leaves the pool's own order
        // untouched.
        std::vector<SymbolicState*> states(pool);
        std::sort(states.begin(), states.end());
        EXPECT_EQ(std::adjacent_find(states.begin(), states.end()), states.end());
    }
}

// A refused state writes nothing: the error reply is the whole reply.
TEST_F(SimulationCommands, AFailureWritesNoPartOfTheReply)
{
    // The excess over 5 is far below the six decimals of a reply, yet the state is refused, not
    // rounded to the limit.
    EXPECT_EQ(run(server::concreteGetSuccessor, "0\n1 0\n3 0 0 5.000000000000001\n0\n.\n"),
              "error: $State_violates_invariant");
    EXPECT_EQ(run(server::getTransitions, "0\n.\n.\n"), "error: Bad integer value");
}

// A command that fails has read its whole input by then, wherever the fault
// is: the next command is the first thing left. A line that begins with a
// word cannot be part of a state: the input is read up to it, and it is
// left for the command loop with everything after it.
TEST_F(SimulationCommands, AFailureLeavesNoPartOfTheInputBehind)
{
    struct Case {
        const char* name;
        server::Handler handler;
        const char* input;
        const char* message;
        // Relative to the "next" line the test appends: empty means that the whole input of the
        // case was consumed.
        const char* rest = "";
    };
    // A bad location in the first section must still skip the zone and the values, past several
    // end marks. "1 2 0" names a clock 2 where x, with index 1, is the last. Compare "bound" with
    // "bound in its line": an x that starts a line is left with all that follows, while the x in
    // "1 0 x" belongs to a state line and is skipped with the rest.
    const Case cases[] = {
        {"location", server::getTransitions, "2\n.\n1 0 10\n.\n.\n0\n.\n", "inconsistent"},
        {"clock", server::getTransitions, "0\n.\n1 2 0\n.\n1 0 10\n.\n.\n0\n.\n", "inconsistent"},
        {"bound", server::getTransitions, "0\n.\n1\nx\n.\n.\n0\n.\n", "Bad integer value",
         "x\n.\n.\n0\n.\n"},
        {"bound in its line", server::getTransitions, "0\n.\n1 0 x\n.\n.\n0\n.\n",
         "Bad integer value"},
        {"zone line", server::getTransitions, "0\n.\nx\n.\n.\n0\n.\n", "Bad integer value",
         "x\n.\n.\n0\n.\n"},
        {"value", server::getTransitions, "0\n.\n.\n4\n.\n", "inconsistent"},
        {"value text", server::getTransitions, "0\n.\n.\nn\n.\n", "Bad integer value", "n\n.\n"},
        {"value text in its line", server::getTransitions, "0\n.\n.\n n\n.\n",
         "Bad integer value"},
        {"delay", server::concreteGetSuccessor, "soon\n1 0\n3 0 0 3\n1 0 0\n.\n", "Bad real value",
         "soon\n1 0\n3 0 0 3\n1 0 0\n.\n"},
        {"location text in its line", server::concreteGetSuccessor, "0 1 x\n3 0 0 3\n1 0 0\n.\n",
         "Bad integer value"},
        {"values cut short by a command", server::getTransitions, "0\n.\n.\nversion\n",
         "Bad integer value", "version\n"},
        {"end mark cut short by a command", server::getTransitions, "0\n.\n.\n0\nversion\n",
         "Bad integer value", "version\n"},
        {"zone cut short by a command", server::getTransitions, "0\n.\n1 0 10\n.\nversion\n",
         "Bad integer value", "version\n"},
        {"skip cut short by a command", server::getTransitions, "2\n.\n1 0 10\nversion\n",
         "inconsistent", "version\n"},
        {"concrete state cut short by a command", server::concreteGetSuccessor, "0\n1 0\nversion\n",
         "Bad integer value", "version\n"},
        {"count", server::concreteGetSuccessor, "0\n2 0\n3 0 0 3\n1 0 0\n.\n", "inconsistent"},
        {"invariant", server::concreteGetSuccessor, "0\n1 0\n3 0 0 6\n1 0 0\n.\n", "violates_invariant"},
        {"edge", server::concreteGetSuccessor, "0\n1 0\n3 0 0 3\n1 0 1\n.\n", "Invalid location number."},
        {"guard", server::concreteGetSuccessor, "0\n1 0\n3 0 0 1\n1 0 0\n.\n", "guards_of_transition"},
        {"clock values cut short", server::concreteGetSuccessor, "0\n1 0\n3 0 0\n.\n", "Bad real value"},
        {"no state at all", server::concreteGetSuccessor, ".\n", "Bad real value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The extra line shows an error in either direction: a skip that stops early leaves more
        // than this, one that goes too far loses it.
        IoCapture io(std::string(c.input) + "next\n");
        try {
            c.handler(session);
            ADD_FAILURE() << "no error";
        } catch (const server::ProtocolError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
        EXPECT_EQ(io.rest(), std::string(c.rest) + "next\n");
    }
}

// Without a system the input is read by its layout alone; what the end of
// input cuts short is not waited for.
TEST(SimulationWithoutSystem, ReadsTheInputByItsLayout)
{
    server::Session session;
    struct Case {
        server::Handler handler;
        const char* input;
        const char* rest;
    };
    // A symbolic state is a list of locations, then constraints that each end in a mark, an extra
    // mark to close the zone, and the values with their mark. The first case has two constraints,
    // the second of them spread over three lines. A concrete state has a single mark at its end.
    // The other cases stop midway and must return at the end of input.
    const Case cases[] = {
        {server::getTransitions, "0 1\n.\n1 0 10\n.\n0\n1\n3\n.\n.\n2 3\n.\nnext\n", "next\n"},
        {server::getTransitions, "0\n.\n.\n", ""},
        {server::getTransitions, "0\n.\n1 0 10\n", ""},
        {server::concreteGetSuccessor, "0 1 0 3 0 0 3 1 0 0\n.\nnext\n", "next\n"},
        {server::concreteGetSuccessor, "0 1 0", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        IoCapture io(c.input);
        try {
            c.handler(session);
            ADD_FAILURE() << "no error";
        } catch (const server::ProtocolError& e) {
            // The missing system is reported even where the input is cut short, instead of the
            // error for a bad number.
            EXPECT_STREQ(e.what(), "No system received");
        }
        EXPECT_EQ(io.rest(), c.rest);
    }
}

// The edge A -> B taken by a process that stands in B would move it again
// and count n up once more: no state of the model reaches that successor.
TEST_F(SimulationCommands, AnEdgeIsTakenOnlyFromItsSourceLocation)
{
    // Location 1 is B, and x = 3 meets the guard, so the source location is the only ground for
    // this refusal.
    EXPECT_EQ(run(server::concreteGetSuccessor, "0\n1 1\n3 0 0 3\n1 0 0\n.\n"),
              "error: $State_does_not_satisfy_guards_of_transition");
}

// -------------------------------------------------------------------------
// Reading a symbolic state.

TEST(ReadSymbolicState, StartsFromTheInitialValues)
{
    CompiledModel compiled(modelText);
    ASSERT_TRUE(compiled.system);
    System& system = *compiled.system;
    // Called for its effect on the system: #depth is looked up next and the result is dereferenced
    // at once.
    system.getDepthVariable();
    const Variable& depth = *system.findVariable("#depth");
    // What a state left in the pool held must not show through.
    SymbolicState* used = SymbolicState::allocate(&system);
    // The fill values differ from the initial 0 of n, so leftovers would be noticed. Recycling
    // then offers this state to the next allocation, which is the one the read makes.
    std::fill_n(used->getVariables(), system.getIntegerCellCount(), 3);
    std::fill_n(used->getMetaVariables(), system.getMetaCellCount(), 9);
    SymbolicState::recycle(used);

    // Location 1, a zone without constraints, and 2 for n. #depth is not part of the text, so it
    // must come out with its initial value, and the empty zone section must mean all valuations.
    IoCapture io("1\n.\n.\n2\n.\nrest");
    SymbolicState* state = server::readSymbolicState(system);
    EXPECT_EQ(io.rest(), "rest");
    EXPECT_EQ(state->getLocation(0), system.getProcess(0)->getLocation(1));
    EXPECT_EQ(system.findVariable("n")->getValue(state), 2);
    EXPECT_EQ(const_cast<Variable&>(depth).getValue(state), depth.getInitialValue());
    dbm::fed_t all(state->getZone().dimension());
    all.setUnconstrained();
    EXPECT_EQ(state->getZone().compareMembers(all), dbm::EQUAL);
    SymbolicState::recycle(state);
}

TEST(ReadSymbolicState, AConstraintMaySpreadOverLines)
{
    CompiledModel compiled(modelText);
    ASSERT_TRUE(compiled.system);
    System& system = *compiled.system;
    const char* layouts[] = {"1 0 10\n.\n", "1\n0 10\n.\n", "1\n0\n10\n.\n", "1 0\n10\n.\n",
                             " 1 0 10 \n.\n"};
    // The text bound 10 on clock 1 against clock 0 stands for x <= 5, and all five layouts have to
    // give this same zone.
    dbm::fed_t expected(uint32_t(system.getClockCount()));
    expected.setUnconstrained();
    expected.restrictEntry(1, 0, dbm::boundLE(5));
    for (const char* layout : layouts) {
        SCOPED_TRACE(layout);
        // The layout brings the constraint with its own mark; the mark added here closes the zone,
        // and "0" is the value of n.
        IoCapture io(std::string("0\n.\n") + layout + ".\n0\n.\n");
        SymbolicState* state = server::readSymbolicState(system);
        EXPECT_EQ(state->getZone().compareMembers(expected), dbm::EQUAL);
        EXPECT_EQ(io.rest(), "");
        SymbolicState::recycle(state);
    }
}

}  // namespace
