// What the engine takes from its environment is read in one place, at
// start-up, and handed to the libraries typed.
#include "server/environment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <utility>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Runs server::readEnvironment in the test's own process and checks which field of the result each
// environment variable ends up in. A Variables object clears the variables in this list and then
// sets the ones a test names, so nothing from the shell that started the tests reaches the result.
// It has to be alive while readEnvironment runs, and its destructor puts the earlier values back
// for the next test. A variable missing from this list would keep its outside value and could
// change a result.
const char* const names[] = {
    "KORVEN_OLD_SYNTAX",        "KORVEN_DUMP_STATE",   "KORVEN_DISABLE_SWEEPLINE",
    "KORVEN_DISABLE_SYMMETRY",  "KORVEN_COMPILE_ONLY", "KORVEN_DEBUG_VM",
    "KORVEN_DISABLE_OPTIMISER", "KORVEN_FORCE_FULL_PRIORITY_ORDER",
    "KORVEN_DIST_EDGE",         "KORVEN_DIST_PROC",    "KORVEN_DIST_PROCL",
    "KORVEN_DIST_PROCE",        "KORVEN_DIST_CLOCKS",  "KORVEN_DIST_COST",
    "KORVEN_DIST_XCOST",        "KORVEN_DIST_MAP",
};

// Every variable the engine reads cleared, then the given ones set, for as
// long as it lives; the process's own values come back afterwards.
class Variables
{
public:
    Variables(std::initializer_list<std::pair<const char*, const char*>> set)
    {
        // The old value is copied into a string before the unset, because the pointer from getenv
        // need not stay valid once the environment changes.
        for (const char* name : names) {
            if (const char* old = std::getenv(name)) saved_.emplace_back(name, old);
            ::unsetenv(name);
        }
        // Setting comes after the whole clearing loop, which would otherwise wipe the given
        // values. A name that is not in the list above would be set here but neither saved nor
        // cleared again.
        for (const auto& [name, value] : set) ::setenv(name, value, 1);
    }
    ~Variables()
    {
        // Clearing first matters for variables that were unset before: they have no saved entry,
        // so restoring alone would leave the test's value behind.
        for (const char* name : names) ::unsetenv(name);
        for (const auto& [name, value] : saved_) ::setenv(name.c_str(), value.c_str(), 1);
    }

private:
    // Holds only variables that existed, an empty value included; a name that is absent here was
    // unset.
    std::vector<std::pair<std::string, std::string>> saved_;
};

TEST(ReadEnvironment, NothingSetGivesTheDefaults)
{
    // Empty braces pass an empty list, so this object only clears. It needs a name, since a
    // temporary would restore the environment before the read.
    const Variables none{};
    const server::Environment e = server::readEnvironment();
    EXPECT_FALSE(e.oldSyntax);
    EXPECT_FALSE(e.search.dumpState);
    EXPECT_FALSE(e.search.sweeplineDisabled);
    EXPECT_FALSE(e.search.symmetryDisabled);
    EXPECT_FALSE(e.search.compileListing);
    EXPECT_FALSE(e.search.compileDebugPrint);
    EXPECT_FALSE(e.search.optimiserDisabled);
    EXPECT_FALSE(e.search.fullPriorityOrder);
    const DistanceWeights d = e.search.distance;
    EXPECT_EQ(d.edge, 3);
    EXPECT_EQ(d.process, 1);
    EXPECT_EQ(d.location, 0);
    EXPECT_EQ(d.edgeCount, 0);
    EXPECT_FALSE(d.clocks);
    EXPECT_EQ(d.cost, 0);
    EXPECT_EQ(d.crossCost, 1);
    EXPECT_EQ(d.mapFile, "");
}

// Only presence counts for the switches, whatever the value.
TEST(ReadEnvironment, SwitchesCountByPresence)
{
    using Read = std::function<bool(const server::Environment&)>;
    // Pairs each switch with the one field it must turn on. KORVEN_DIST_CLOCKS belongs here
    // despite its prefix, as its field is a bool.
    const struct
    {
        const char* name;
        Read read;
    } rows[] = {
        {"KORVEN_OLD_SYNTAX", [](const auto& e) { return e.oldSyntax; }},
        {"KORVEN_DUMP_STATE", [](const auto& e) { return e.search.dumpState; }},
        {"KORVEN_DISABLE_SWEEPLINE", [](const auto& e) { return e.search.sweeplineDisabled; }},
        {"KORVEN_DISABLE_SYMMETRY", [](const auto& e) { return e.search.symmetryDisabled; }},
        {"KORVEN_COMPILE_ONLY", [](const auto& e) { return e.search.compileListing; }},
        {"KORVEN_DEBUG_VM", [](const auto& e) { return e.search.compileDebugPrint; }},
        {"KORVEN_DISABLE_OPTIMISER", [](const auto& e) { return e.search.optimiserDisabled; }},
        {"KORVEN_FORCE_FULL_PRIORITY_ORDER",
         [](const auto& e) { return e.search.fullPriorityOrder; }},
        {"KORVEN_DIST_CLOCKS", [](const auto& e) { return e.search.distance.clocks; }},
    };
    for (const auto& row : rows)
        for (const char* value : {"", "0", "no"}) {
            SCOPED_TRACE(std::string(row.name) + "=" + value);
            const Variables set{{row.name, value}};
            EXPECT_TRUE(row.read(server::readEnvironment()));
        }
}

// The weights read like strtoll: blanks and a sign first, text after the
// number ignored, text without digits 0.
TEST(ReadEnvironment, WeightsReadLikeStrtoll)
{
    // The last two rows are the ends of the 32-bit range; the lower is written as a subtraction
    // because 2147483648 does not fit an int.
    const struct
    {
        const char* value;
        int32_t expected;
    } rows[] = {{"", 0},           {"abc", 0},           {"12", 12},
                {"  -12", -12},    {"+7 apples", 7},     {"2147483647", 2147483647},
                {"-2147483648", -2147483647 - 1}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.value);
        // Unset, these two weights are 3 and 1, so a 0 for the empty text or "abc" comes from
        // reading the text and not from the default.
        const Variables set{{"KORVEN_DIST_EDGE", row.value}, {"KORVEN_DIST_XCOST", row.value}};
        const server::Environment e = server::readEnvironment();
        EXPECT_EQ(e.search.distance.edge, row.expected);
        EXPECT_EQ(e.search.distance.crossCost, row.expected);
    }
    const Variables map{{"KORVEN_DIST_MAP", "/tmp/graph.dot"}, {"KORVEN_DIST_PROCL", "5"}};
    const server::Environment e = server::readEnvironment();
    EXPECT_EQ(e.search.distance.mapFile, "/tmp/graph.dot");
    EXPECT_EQ(e.search.distance.location, 5);
}

// A weight beyond 32 bits cannot be honoured: the error names the variable.
TEST(ReadEnvironment, AWeightBeyondThirtyTwoBitsIsRefused)
{
    // 2147483648 and -2147483649 lie one step past the ends accepted above, and the longest value
    // overflows 64 bits too, where strtoll itself can only clamp.
    for (const char* name : {"KORVEN_DIST_EDGE", "KORVEN_DIST_PROC", "KORVEN_DIST_PROCL",
                             "KORVEN_DIST_PROCE", "KORVEN_DIST_COST", "KORVEN_DIST_XCOST"})
        for (const char* value : {"99999999999", "2147483648", "-2147483649",
                                  "99999999999999999999999"}) {
            SCOPED_TRACE(std::string(name) + "=" + value);
            const Variables set{{name, value}};
            try {
                server::readEnvironment();
                ADD_FAILURE() << "accepted";
            } catch (const std::invalid_argument& e) {
                EXPECT_EQ(std::string(e.what()), std::string("Error reading \"") + name + "\" variable");
            }
        }
}

}  // namespace
