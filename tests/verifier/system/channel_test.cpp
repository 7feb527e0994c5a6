/*
 * Checks how channels are numbered and how a priority order among them is built, closed and
 * queried. The priority tests size a relation first, then add pairs of lower and higher entries,
 * and in most cases let checkChannelPriorities complete it before asking about single pairs or a
 * total order. Entry 0 stands for the default, so channel numbers can index the same relation
 * directly.
 */
#include "verifier/system/channel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "verifier/system/exceptions.h"
#include "verifier/system/system.h"

namespace {

TEST(ChannelTable, NumbersChannelsFromOneAndCountsTheUrgentOnes)
{
    ::ChannelTable table;
    // The first flag is urgent and the second broadcast, so only "b" counts towards the urgent
    // total below.
    EXPECT_EQ(table.add(false, false, "a"), 1);
    EXPECT_EQ(table.add(true, false, "b"), 2);
    EXPECT_EQ(table.add(false, true, "c"), 3);
    EXPECT_EQ(table.count(), 3);
    EXPECT_EQ(table.urgentCount(), 1);
    EXPECT_EQ(table.get(2).name, "b");
    EXPECT_TRUE(table.get(2).urgent);
    EXPECT_TRUE(table.get(3).broadcast);
    EXPECT_EQ(table.get(3).number, 3);
}

// Entries: 0 the default, 1..n channels a, b, c, ...
class Priorities : public ::testing::Test
{
protected:
    Priorities() : system(new System) {}

    void channels(int32_t n) { system->resizeChannelPriorities(n); }
    // lower < higher
    void below(std::vector<int32_t> lower, std::vector<int32_t> higher)
    {
        // The system takes the higher entries first, so the arguments are swapped here.
        system->addChannelPriority(higher, lower);
    }

    base::ObjectRef<System> system;
    std::string text;
};

TEST_F(Priorities, ClosesTheRelationTransitively)
{
    channels(3);
    below({1}, {2});
    below({2}, {3});
    // Declaring 1 < 2 and 2 < 3 does not yet relate 1 and 3; the check that follows adds the
    // derived pair.
    EXPECT_FALSE(system->hasChannelPriority(3, 1));
    ASSERT_TRUE(system->checkChannelPriorities(text));
    EXPECT_TRUE(system->hasChannelPriority(3, 1));
    EXPECT_FALSE(system->hasChannelPriority(1, 3));
    EXPECT_EQ(text, "");
}

TEST_F(Priorities, ReportsTheFirstPairOrderedBothWays)
{
    channels(2);
    below({1}, {2});
    below({2}, {1});
    EXPECT_FALSE(system->checkChannelPriorities(text));
    // Closing 1 < 2 and 2 < 1 puts channel 1 below itself, so the first conflict found pairs 1
    // with 1.
    EXPECT_EQ(text, "$Inconsistent_priorities_for_channels 1 $and 1");
    EXPECT_FALSE(system->hasTotalPriorityOrder());
}

TEST_F(Priorities, WithoutChannelsTheOrderIsTotal)
{
    channels(0);
    EXPECT_TRUE(system->checkChannelPriorities(text));
    EXPECT_TRUE(system->hasTotalPriorityOrder());
}

TEST_F(Priorities, AnUnrelatedDefaultLeavesTheOrderPartial)
{
    channels(2);
    // Channel 1 is above 2, but entry 0 is related to neither.
    system->addChannelPriority({1}, {2});
    EXPECT_TRUE(system->checkChannelPriorities(text));
    EXPECT_FALSE(system->hasTotalPriorityOrder());
}

TEST_F(Priorities, AChainThroughTheDefaultIsTotal)
{
    channels(2);
    below({0}, {1});
    below({1}, {2});
    EXPECT_TRUE(system->checkChannelPriorities(text));
    EXPECT_TRUE(system->hasTotalPriorityOrder());
}

TEST_F(Priorities, UnnamedChannelsTakeTheDefaultsPlace)
{
    // default < c, with a and b named by no declaration and c being 3.
    channels(3);
    below({0}, {3});
    // The flags are indexed by entry: 0 and 3 are named, 1 and 2 are not.
    system->addDefaultChannelPriority({true, false, false, true});
    for (int32_t other : {1, 2}) {
        EXPECT_TRUE(system->hasChannelPriority(3, other)) << other;
        EXPECT_FALSE(system->hasChannelPriority(other, 3)) << other;
    }
    EXPECT_FALSE(system->hasChannelPriority(1, 2));
    EXPECT_FALSE(system->hasChannelPriority(0, 1));
    EXPECT_TRUE(system->checkChannelPriorities(text));
}

TEST_F(Priorities, ChannelsAboveTheDefaultStayBelowWhenTheDefaultIsAbove)
{
    channels(2);
    below({1}, {0});
    system->addDefaultChannelPriority({true, true, false});
    // Channel 2 is unnamed and inherits 1 < 0 as 1 < 2.
    EXPECT_TRUE(system->hasChannelPriority(2, 1));
    EXPECT_FALSE(system->hasChannelPriority(1, 2));
}

TEST_F(Priorities, EntriesOutsideTheMatrixAreRefused)
{
    channels(2);
    // Two channels give entries 0 to 2, so 3 is the first index past the end.
    EXPECT_THROW(system->addChannelPriority({3}, {1}), Bug);
    EXPECT_THROW(system->addChannelPriority({1}, {-1}), Bug);
}

} // namespace
