/*
 * Checks a location's plain fields, its invariant text, its read set and its active clocks, and
 * the channel sets used to match senders with receivers. Variables, clocks and channels are kept
 * as bits in 32-bit words, so several tests use numbers above 31 to reach the second word. Derived
 * data is filled in by separate calls: the read methods share a caller's array of seen bits, and
 * active clocks are computed from the extrapolation info collected before.
 */
#include "verifier/system/location.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "model_builder.h"

namespace {

using testing_support::LabelExpression;

// The last two arguments are committed and urgent, in that order.
Location plain() { return Location(5, 1, 2, "L", false, true); }

TEST(Location, StartsWithNothingDerived)
{
    const Location l = plain();
    EXPECT_EQ(l.getNumber(), 5);
    EXPECT_EQ(l.getProcessIndex(), 1);
    EXPECT_EQ(l.getTemplateNumber(), 2);
    EXPECT_TRUE(l.isUrgent());
    EXPECT_FALSE(l.isCommitted());
    EXPECT_FALSE(l.isLoopEntry());
    EXPECT_FALSE(l.getInvariant());
    // -1 marks a distance that has not been worked out.
    EXPECT_EQ(l.getDistance(), -1);
    EXPECT_EQ(l.getEntryCount(), 0);
    EXPECT_EQ(l.getExtrapolationInfo(), ExtrapolationInfo());
    EXPECT_TRUE(l.getActiveClocks().empty());
}

TEST(Location, WritesItsInvariantText)
{
    Location l = plain();
    std::ostringstream none;
    l.writeInvariant(none);
    EXPECT_EQ(none.str(), "{ }\n");
    // The text is written directly before the closing brace, so the blank at its end is what
    // separates the two.
    l.setInvariant(new LabelExpression(1, {3, 4}), "x <= 5 ");
    std::ostringstream some;
    l.writeInvariant(some);
    EXPECT_EQ(some.str(), "{ x <= 5 }\n");
    EXPECT_EQ(l.getReadSet(), VariableSet({3, 4}));
}

TEST(Location, ReadsAlreadySeenAreNotAddedAgain)
{
    Location l = plain();
    std::vector<uint32_t> seen(2, 0);
    seen[1] = 1u << 1; // variable 33
    EXPECT_FALSE(l.addReads({33}, seen.data()));
    // Neither variable is added: 33 is already marked as seen, and 4 is in the set of variables to
    // leave out. The call below adds 6 as well, marks it in seen and so returns true.
    EXPECT_FALSE(l.addLiveReads({33, 4}, {4}, seen.data()));
    EXPECT_TRUE(l.getReadSet().empty());
    EXPECT_TRUE(l.addLiveReads({33, 4, 6}, {4}, seen.data()));
    EXPECT_EQ(l.getReadSet(), VariableSet({6}));
    EXPECT_NE(seen[0] & (1u << 6), 0u);

    // The size is given in bytes. The array is overwritten and not added to, which is why the bit
    // of variable 33 is gone afterwards.
    l.fillReadBits(seen.data(), seen.size() * sizeof(uint32_t));
    EXPECT_EQ(seen, (std::vector<uint32_t>{1u << 6, 0}));
}

TEST(Location, ClocksWithAKnownBoundAreActive)
{
    Location l = plain();
    l.getExtrapolationInfo().raiseLowerBound(2, 0);
    ExtrapolationInfo other;
    other.raiseUpperBound(3, 1073741823);
    l.getExtrapolationInfo().merge(other);
    // 40 clocks need two words. A bound in either map makes a clock active, even a bound of 0, and
    // clock 0 is active through its initial entry.
    l.computeActiveClocks(40);
    ASSERT_EQ(l.getActiveClocks().size(), 2u);
    EXPECT_TRUE(l.isActiveClock(0));
    EXPECT_FALSE(l.isActiveClock(1));
    EXPECT_TRUE(l.isActiveClock(2));
    EXPECT_TRUE(l.isActiveClock(3));
    EXPECT_FALSE(l.isActiveClock(39));
}

TEST(ChannelSet, IntersectsWhereOneSendsWhatTheOtherReceives)
{
    ChannelSet a;
    ChannelSet b;
    // The sets are sized before channels are added; channel 35 lies in the second word.
    a.resize(40);
    b.resize(40);
    EXPECT_FALSE(a.any());
    a.addSender(35);
    b.addSender(35);
    EXPECT_TRUE(a.any());
    // Two senders on one channel do not meet; a receiver on one side is needed.
    EXPECT_FALSE(a.intersects(b));
    b.addReceiver(35);
    EXPECT_TRUE(a.intersects(b));
    EXPECT_TRUE(b.intersects(a));
    EXPECT_TRUE(b.hasReceiver(35));
    EXPECT_FALSE(b.hasReceiver(34));
}

TEST(Location, CopiesKeepEveryField)
{
    testing_support::ProcessBuilder model(1);
    model.system->getChannels().add(true, false, "u");
    Edge& e = model.edge(0, 0, {1});
    model.locations[0]->setInvariant(new LabelExpression(1, {0}), "inv");
    model.locations[0]->addClockRate(new LabelExpression(1), new LabelExpression(0), true);
    model.finish();
    // The analysis runs before the copy is taken, so the derived fields hold values that a
    // forgotten member would lose. The edge from the location to itself is what makes it a loop
    // entry.
    model.system->analyseProcesses();
    const Location copy = *model.locations[0];
    EXPECT_EQ(copy.getName(), "L0");
    EXPECT_EQ(copy.getInvariantText(), "inv");
    EXPECT_EQ(copy.getInvariant(), model.locations[0]->getInvariant());
    EXPECT_EQ(copy.getReadSet(), model.locations[0]->getReadSet());
    EXPECT_EQ(copy.getSyncChannels().getSenders(), model.locations[0]->getSyncChannels().getSenders());
    // The word 1 has bit 0 set, for channel 0, the urgent one added above.
    EXPECT_EQ(copy.getUrgentChannels().getSenders(), std::vector<uint32_t>{1});
    ASSERT_EQ(copy.getUrgentHandshakeEdges().size(), 1u);
    EXPECT_EQ(copy.getUrgentHandshakeEdges()[0].get(), &e);
    EXPECT_EQ(copy.getClockRates().size(), 1u);
    EXPECT_TRUE(copy.isLoopEntry());
    EXPECT_EQ(copy.getActiveClocks(), model.locations[0]->getActiveClocks());
}

} // namespace
