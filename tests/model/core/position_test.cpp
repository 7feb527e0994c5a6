/*
 * Checks a start and end pair and a table that finds, for a position, the last entry at or before
 * it. Entries go in with positions that never decrease, and each lookup hands back the stored
 * entry. Every test builds its own table; refusals are checked by their message, and the dump by
 * capturing both output streams.
 */
#include "model/core/position.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

using ZEPH::position_t;
using ZEPH::textpos_t;
using ZEPH::textpos_table_t;

TEST(PositionTest, DefaultPositionMeansNoPlace)
{
    position_t p;
    EXPECT_EQ(p.start, 0);
    EXPECT_EQ(p.end, 2147483647);
    position_t q(3, 7);
    EXPECT_EQ(q.start, 3);
    EXPECT_EQ(q.end, 7);
}

// Turns a thrown logic_error into its text, so one comparison checks both that f threw and what it
// said. A normal return gives a fixed text instead, and exceptions of other types pass through to
// the test framework.
static std::string messageOf(const std::function<void()>& f)
{
    try
    {
        f();
    }
    catch (const std::logic_error& e)
    {
        return e.what();
    }
    return "no exception";
}

TEST(PositionTest, EmptyTableRefusesLookups)
{
    textpos_table_t table;
    EXPECT_EQ(messageOf([&] { table.find(0); }), "No positions have been added");
    EXPECT_EQ(messageOf([&] { table.find(100); }), "No positions have been added");
}

TEST(PositionTest, FindGivesTheLastEntryAtOrBefore)
{
    textpos_table_t table;
    table.add(10, 0, 1, "/nta/declaration");
    table.add(20, 10, 2, "/nta/declaration");
    table.add(30, 0, 1, "/nta/system");

    struct Case
    {
        uint32_t position;
        uint32_t expected;
    };
    // A position between two entries belongs to the earlier one, so 19 gives 10 and 20 gives 20.
    // Positions below the first entry still give that entry.
    const Case cases[] = {{0, 10}, {5, 10}, {10, 10}, {19, 10}, {20, 20}, {29, 20}, {30, 30}, {1000, 30},
                          {4294967295u, 30}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.position);
        EXPECT_EQ(table.find(c.position).position, c.expected);
    }
    const textpos_t& e = table.find(25);
    // The offset is the one stored with position 20; the distance from 20 to 25 is not added.
    EXPECT_EQ(e.offset, 10u);
    EXPECT_EQ(e.line, 2u);
    EXPECT_EQ(e.path, "/nta/declaration");
}

TEST(PositionTest, SearchOverARangeOfEntries)
{
    textpos_table_t table;
    for (uint32_t i = 0; i < 8; ++i)
        table.add(i * 10, i, i + 1, "p" + std::to_string(i));
    // The two extra arguments are a half-open range of entry indexes. With 2 and 5 the search
    // covers entries 2 to 4, so 75 ends at entry 4, whose line is 5.
    EXPECT_EQ(table.find(75, 0, 8).line, 8u);
    EXPECT_EQ(table.find(75, 2, 5).line, 5u);   // clipped to the last entry of the range
    EXPECT_EQ(table.find(5, 3, 6).line, 4u);    // below the range: its first entry
    EXPECT_EQ(table.find(41, 0, 8).path, "p4");
}

TEST(PositionTest, EqualPositionsAreAllowedAndTheNewerWins)
{
    textpos_table_t table;
    table.add(10, 0, 1, "first");
    table.add(10, 0, 1, "second");
    EXPECT_EQ(table.size(), 2u);
    EXPECT_EQ(table.find(10).path, "second");
    EXPECT_EQ(table.find(11).path, "second");
}

TEST(PositionTest, DecreasingAddIsRefusedAndChangesNothing)
{
    textpos_table_t table;
    table.add(10, 0, 1, "a");
    table.add(20, 0, 1, "b");
    // 19 lies below the last position, 20. The refusal must come before anything is stored, hence
    // the checks of size and lookup after it.
    EXPECT_EQ(messageOf([&] { table.add(19, 0, 1, "c"); }), "Positions must be monotonically increasing");
    EXPECT_EQ(table.size(), 2u);
    EXPECT_EQ(table.find(25).path, "b");
    // The comparison is unsigned: a huge position is not "negative".
    table.add(4294967295u, 0, 1, "d");
    EXPECT_EQ(table.find(4294967295u).path, "d");
}

TEST(PositionTest, DumpWritesToStandardErrorOnly)
{
    textpos_table_t table;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    table.dump();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    table.add(0, 0, 1, "/nta/declaration");
    table.add(12, 12, 2, "");
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    table.dump();
    // Entries come out in the order they were added, and an empty path still leaves the blank
    // before it.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "0 0 1 /nta/declaration\n12 12 2 \n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}
