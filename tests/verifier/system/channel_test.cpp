#include "verifier/system/channel.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "verifier/system/exceptions.h"
#include "verifier/system/system.h"

namespace {

class ChannelTable : public ::testing::Test
{
protected:
    ChannelTable() { clearChannelTable(); }
    ~ChannelTable() override { clearChannelTable(); }
};

TEST_F(ChannelTable, NumbersChannelsFromOneAndCountsTheUrgentOnes)
{
    EXPECT_EQ(addChannel(false, false, "a"), 1);
    EXPECT_EQ(addChannel(true, false, "b"), 2);
    EXPECT_EQ(addChannel(false, true, "c"), 3);
    EXPECT_EQ(channelCount(), 3);
    EXPECT_EQ(urgentChannelCount(), 1);
    EXPECT_EQ(getChannel(2).name, "b");
    EXPECT_TRUE(getChannel(2).urgent);
    EXPECT_TRUE(getChannel(3).broadcast);
    EXPECT_EQ(getChannel(3).number, 3);
    clearChannelTable();
    EXPECT_EQ(channelCount(), 0);
    EXPECT_EQ(urgentChannelCount(), 0);
    EXPECT_EQ(addChannel(false, false, "d"), 1);
}

// The engine releases its model checker, which empties the table, from an
// exit hook registered before the table is first used; the runtime runs
// that hook after it has ended whatever was made later. The statement runs
// in a fresh copy of the test program (the "threadsafe" style), where the
// table is first used after the hook is registered. Long names live on the
// heap, so a table ended before the hook shows as a double free.
TEST(ChannelTableDeathTest, StaysUsableInAnExitHookRegisteredBeforeItsFirstUse)
{
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::atexit([] {
                clearChannelTable();
                addChannel(true, false, std::string(40, 'b'));
                const bool counted = urgentChannelCount() == 1 && channelCount() == 1;
                clearChannelTable();
                std::_Exit(counted ? 0 : 3);
            });
            addChannel(false, false, std::string(40, 'a'));
            std::exit(4);
        },
        ::testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, style);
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
    EXPECT_TRUE(system->hasChannelPriority(2, 1));
    EXPECT_FALSE(system->hasChannelPriority(1, 2));
}

TEST_F(Priorities, EntriesOutsideTheMatrixAreRefused)
{
    channels(2);
    EXPECT_THROW(system->addChannelPriority({3}, {1}), Bug);
    EXPECT_THROW(system->addChannelPriority({1}, {-1}), Bug);
}

} // namespace
