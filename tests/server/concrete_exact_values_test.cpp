// The concrete simulator at clock values that doubles cannot hold: whole
// parts up to 10^6, many digits, values a hair above and below a constant,
// three clocks a whole number apart. Each row is a point and the whole
// numbers it may be moved down by without any guard or invariant telling
// the difference; the listing at the point, and the successor of each
// transition listed, are those at the moved point, but for the clock values
// moved alike. Rows also say how many transitions are listed, and some the
// whole listing, so that two answers wrong alike do not pass.
#include "server/commands.h"
#include "server/session.h"

#include "io_capture.h"
#include "model_text.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using korven_test::automaton;
using korven_test::document;

// Clocks x, y, z. A bounds z and leaves by a lower bound on x, by a whole
// difference of x and y (resetting z) or by a strict one of y and z (copying
// y plus 5 into x); C and D come back or go on by differences only.
const std::string differences = document(
    "clock x, y, z;",
    automaton("P", "", "", {{"A", "z <= 5"}, {"B"}, {"C"}, {"D"}},
              {{"A", "B", "x > 3"},
               {"A", "C", "x - y == 128 && z >= 2", "z = 0"},
               {"A", "D", "y - z > 2", "x = y + 5"},
               {"C", "A", "y - x < -100"},
               {"D", "B", "x - y == 5"}}),
    "system P;");

// Clock x; under the fastest-trace option the engine adds a clock of the
// time elapsed, which only grows.
const std::string loop = document(
    "clock x;", automaton("P", "", "", {{"A", "x <= 5"}}, {{"A", "A", "x >= 2", "x = 0"}}),
    "system P;");

struct Model
{
    const std::string* text;
    const char* options;  // setOptions lines, or ""
    // The edge that copies one clock's value into another: (edge, into, from),
    // so that the copy is moved as its source is; edge -1 for none.
    int copyEdge, copyInto, copyFrom;
};

const Model models[] = {
    {&differences, "", 2, 0, 1},
    {&loop, "trace 3\n", -1, 0, 0},
};

struct Row
{
    const char* name;
    int model;
    std::vector<const char*> clocks;  // the model's clocks, the reference clock left out
    std::vector<int64_t> moved;       // what each clock is moved down by
    int listed;                       // transitions listed; -1: the state is refused
    const char* listing = nullptr;    // the transitions' text, where given
};

const Row rows[] = {
    {"three clocks a whole number apart", 0, {"1000128.7", "1000000.7", "2.7"}, {999990, 999990, 0}, 3,
     "0 0.000000 0 2.300000 0 0.000000 0 2.300000 0 0 1 0 0 "
     "0 0.000000 0 2.300000 0 0.000000 0 2.300000 0 0 1 0 1 "
     "0 0.000000 0 2.300000 0 0.000000 0 2.300000 0 0 1 0 2 "},
    {"many digits, a hair below a lower bound", 0,
     {"999999.9999999999999", "999871.9999999999999", "1.9999999999999999999"}, {999000, 999000, 0}, 3,
     "0 0.000000 0 3.000000 0 0.000000 0 3.000000 0 0 1 0 0 "
     "0 0.000000 0 3.000000 0 0.000000 0 3.000000 0 0 1 0 1 "
     "0 0.000000 0 3.000000 0 0.000000 0 3.000000 0 0 1 0 2 "},
    {"a hair above the invariant's bound", 0, {"1000200.5", "1000000.5", "5.0000000000000000001"},
     {1000000, 1000000, 0}, -1},
    {"at the invariant's bound", 0, {"1000200.5", "1000000.5", "5"}, {999990, 999990, 0}, 2},
    {"a difference a hair above a whole number", 0, {"1000128.0000000000000001", "1000000", "3"},
     {999000, 999000, 0}, 2},
    {"a difference a hair below a whole number", 0, {"1000127.9999999999999999", "1000000", "3"},
     {999000, 999000, 0}, 2},
    {"a strict difference held by a hair", 0, {"1000000.5", "2.0000000000000000001", "0"}, {999000, 0, 0},
     2},
    {"a strict difference not held", 0, {"1000000.5", "2", "0"}, {999000, 0, 0}, 1},
    {"whole values up to 10^6", 0, {"1000000", "999872", "2"}, {999000, 999000, 0}, 3,
     "0 0.000000 0 3.000000 0 0.000000 0 3.000000 0 0 1 0 0 "
     "0 0.000000 0 3.000000 0 0.000000 0 3.000000 0 0 1 0 1 "
     "0 0.000000 0 3.000000 0 0.000000 0 3.000000 0 0 1 0 2 "},
    {"equal fractions beside a large one", 0, {"1000.3", "0.3", "0.3"}, {990, 0, 0}, 1},
    {"elapsed time large", 1, {"2.3", "1000.3"}, {0, 1000}, 1,
     "0 0.000000 0 2.700000 0 0.000000 0 2.700000 0 0 1 0 0 "},
    {"elapsed time a hair below a whole number", 1, {"4.99999999999999999999", "1000000.99999999999999999999"},
     {0, 1000000}, 1, "0 0.000000 0 0.000000 0 0.000000 0 0.000000 0 0 1 0 0 "},
    {"elapsed time whole", 1, {"2", "999999"}, {0, 999990}, 1,
     "0 0.000000 0 3.000000 0 0.000000 0 3.000000 0 0 1 0 0 "},
};

// The value text moved down by a whole number.
std::string movedDown(const std::string& text, int64_t by)
{
    const std::size_t point = text.find('.');
    const int64_t whole = std::stoll(text.substr(0, point)) - by;
    return std::to_string(whole) + (point == std::string::npos ? "" : text.substr(point));
}

// A value in fixed notation with six digits, in millionths.
int64_t millionths(const std::string& text)
{
    const std::size_t point = text.find('.');
    return std::stoll(text.substr(0, point)) * 1000000 + std::stoll(text.substr(point + 1));
}

std::vector<std::string> words(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

struct Reply
{
    std::string error;                  // "" when the reply is ok
    std::vector<std::string> state;     // the words of the state text
    std::string transitions;            // the line of the listed transitions
    std::vector<std::vector<int>> steps;  // each listed transition, as it is sent back
};

Reply parse(const std::string& output)
{
    Reply r;
    if (output.rfind("error: ", 0) == 0) {
        r.error = output;
        return r;
    }
    std::istringstream in(output);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "ok");
    std::getline(in, line);
    EXPECT_GE(line.size(), 3u);
    EXPECT_EQ(line.substr(line.size() - 3), " ok");
    r.state = words(line.substr(0, line.size() - 3));
    std::getline(in, r.transitions);
    const std::vector<std::string> w = words(r.transitions);
    for (std::size_t at = 0; at < w.size();) {
        // controllability, four bounds with their flags, 0, the edge count
        const std::size_t edges = std::stoul(w.at(at + 10));
        std::vector<int> step{int(edges)};
        for (std::size_t e = 0; e < edges; ++e) {
            step.push_back(std::stoi(w.at(at + 11 + 2 * e)));
            step.push_back(std::stoi(w.at(at + 12 + 2 * e)));
        }
        r.steps.push_back(step);
        at += 11 + 2 * edges;
    }
    return r;
}

class ConcreteExactValues : public ::testing::Test
{
protected:
    void load(const Model& model)
    {
        session = std::make_unique<server::Session>();
        {
            IoCapture io(*model.text + ".\n");
            server::newXMLSystem3(*session);
        }
        if (*model.options) {
            IoCapture io(std::string(model.options) + ".\n");
            server::setOptions(*session);
        }
    }

    // The reply to a state at these clock values and a transition, as the
    // words a client sends.
    Reply step(const std::vector<std::string>& clocks, const std::vector<int>& transition)
    {
        std::string input = "0\n1 0\n" + std::to_string(clocks.size() + 1) + " 0";
        for (const std::string& c : clocks) input += " " + c;
        input += "\n";
        for (int n : transition) input += std::to_string(n) + " ";
        input += "\n.\n";
        IoCapture io(input);
        try {
            server::concreteGetSuccessor(*session);
        } catch (const std::exception& e) {
            return parse("error: " + std::string(e.what()));
        }
        return parse(io.output());
    }

    std::unique_ptr<server::Session> session;
};

// The two replies agree but for clock values, which differ by what each
// clock was moved by.
void expectMovedAlike(const Reply& large, const Reply& small, const std::vector<int64_t>& moved)
{
    EXPECT_EQ(large.error, small.error);
    EXPECT_EQ(large.transitions, small.transitions);
    ASSERT_EQ(large.state.size(), small.state.size());
    // locations, C, the reference clock and its flag, then value and flag
    // per clock, then the delay bound and its flag
    const std::size_t firstClock = large.state.size() - 2 - 2 * moved.size();
    for (std::size_t k = 0; k < large.state.size(); ++k) {
        if (k < firstClock || k >= firstClock + 2 * moved.size() || (k - firstClock) % 2 == 1) {
            EXPECT_EQ(large.state[k], small.state[k]) << "word " << k;
            continue;
        }
        const int64_t by = moved[(k - firstClock) / 2];
        EXPECT_EQ(millionths(large.state[k]) - millionths(small.state[k]), by * 1000000)
            << large.state[k] << " and " << small.state[k];
    }
}

TEST_F(ConcreteExactValues, StepsAtLargeValuesAreThoseAtSmallOnes)
{
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Model& model = models[row.model];
        load(model);
        std::vector<std::string> large, small;
        for (std::size_t k = 0; k < row.clocks.size(); ++k) {
            large.push_back(row.clocks[k]);
            small.push_back(movedDown(row.clocks[k], row.moved[k]));
        }
        const Reply listedLarge = step(large, {0});
        const Reply listedSmall = step(small, {0});
        expectMovedAlike(listedLarge, listedSmall, row.moved);
        if (row.listed < 0) {
            EXPECT_EQ(listedLarge.error, "error: $State_violates_invariant");
            continue;
        }
        ASSERT_EQ(listedLarge.error, "");
        EXPECT_EQ(int(listedLarge.steps.size()), row.listed) << listedLarge.transitions;
        if (row.listing) {
            EXPECT_EQ(listedLarge.transitions, row.listing);
        }
        for (const std::vector<int>& transition : listedLarge.steps) {
            SCOPED_TRACE("edge " + std::to_string(transition.at(2)));
            std::vector<int64_t> after = row.moved;
            if (transition.at(2) == model.copyEdge)
                after[std::size_t(model.copyInto)] = row.moved[std::size_t(model.copyFrom)];
            expectMovedAlike(step(large, transition), step(small, transition), after);
        }
    }
}

// The cases as first seen: an enabled step left out, and valid states
// refused, once the values are large.
TEST_F(ConcreteExactValues, LargeValuesListWhatTheyEnable)
{
    load(models[0]);
    const Reply guard = step({"1000.3", "0.3", "0"}, {0});
    EXPECT_EQ(guard.transitions, step({"1000.5", "0.5", "0"}, {0}).transitions);
    EXPECT_EQ(guard.transitions, "0 0.000000 0 5.000000 0 0.000000 0 5.000000 0 0 1 0 0 ");
    const Reply three = step({"130.7", "2.7", "0.7"}, {0});
    EXPECT_EQ(three.error, "");
    EXPECT_EQ(three.transitions, "0 0.000000 0 4.300000 0 0.000000 0 4.300000 0 0 1 0 0 "
                                 "0 1.300000 0 4.300000 0 1.300000 0 4.300000 0 0 1 0 1 ");
    EXPECT_EQ(step({"130.7", "2.7", "0.7"}, {1, 0, 0}).error, "");
    // 3.0000000000000004 is more than 3: the step waits for no delay.
    EXPECT_EQ(step({"3.0000000000000004", "0", "0"}, {1, 0, 0}).error, "");
    EXPECT_EQ(step({"3", "0", "0"}, {1, 0, 0}).error,
              "error: $State_does_not_satisfy_guards_of_transition");
}

}  // namespace
