/*
 * Checks a range of integers with inclusive bounds, where a lower bound above the upper one makes
 * the range empty. The cases lead from the default value through size and membership to
 * combination, equality and ordering. Tests share no state. The larger ones loop over a table of
 * rows and put the bounds in a trace message, so a failure names its row.
 */
#include "model/core/interval.h"

#include <gtest/gtest.h>

#include <climits>

using ZEPH::interval_t;

TEST(IntervalTest, DefaultIsTheEmptyNeutralRange)
{
    interval_t r;
    // The crossed extremes make a join take over the other range: min(INT_MAX, 4) is 4 and
    // max(INT_MIN, 7) is 7.
    EXPECT_EQ(r.lower, INT_MAX);
    EXPECT_EQ(r.upper, INT_MIN);
    EXPECT_TRUE(r.isEmpty());
    EXPECT_EQ(r.size(), 0);
    EXPECT_FALSE(r.contains(0));
    EXPECT_FALSE(r.contains(INT_MIN));
    EXPECT_FALSE(r.contains(INT_MAX));
    EXPECT_EQ(r, interval_t());
}

TEST(IntervalTest, SizeEmptinessAndMembership)
{
    struct Case
    {
        interval_t range;
        // Sizes need 64 bits: [-1, INT_MAX] holds 2147483649 values, more than an int can count.
        int64_t size;
        bool empty;
    };
    const Case cases[] = {
        {interval_t(3), 1, false},
        {interval_t(0, 9), 10, false},
        {interval_t(-5, -5), 1, false},
        {interval_t(5, 3), 0, true},  // kept as given, not reordered
        {interval_t(INT_MIN, INT_MAX), int64_t(1) << 32, false},
        {interval_t(-1, INT_MAX), int64_t(INT_MAX) + 2, false},
        {interval_t(INT_MAX, INT_MAX), 1, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "[" << c.range.lower << ", " << c.range.upper << "]");
        EXPECT_EQ(c.range.size(), c.size);
        EXPECT_EQ(c.range.isEmpty(), c.empty);
    }

    interval_t three(3);
    EXPECT_TRUE(three.contains(3));
    EXPECT_FALSE(three.contains(2));
    EXPECT_FALSE(three.contains(4));
    interval_t r(0, 9);
    EXPECT_TRUE(r.contains(0));
    EXPECT_TRUE(r.contains(9));
    EXPECT_FALSE(r.contains(-1));
    EXPECT_FALSE(r.contains(10));
}

TEST(IntervalTest, JoinAndIntersectWorkBoundByBound)
{
    struct Case
    {
        // A join takes the smaller lower and the larger upper bound, a meet the reverse. For [0,
        // 2] and [5, 9] the join is [0, 9], gap included, and the meet stays crossed as [5, 2].
        interval_t a, b, join, meet;
    };
    const Case cases[] = {
        {interval_t(0, 5), interval_t(3, 9), interval_t(0, 9), interval_t(3, 5)},
        {interval_t(0, 2), interval_t(5, 9), interval_t(0, 9), interval_t(5, 2)},
        {interval_t(), interval_t(4, 7), interval_t(4, 7), interval_t()},
        {interval_t(5, 3), interval_t(10, 12), interval_t(5, 12), interval_t(10, 3)},
        {interval_t(-3, 3), interval_t(-1, 1), interval_t(-3, 3), interval_t(-1, 1)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "[" << c.a.lower << ", " << c.a.upper << "] with [" << c.b.lower
                                        << ", " << c.b.upper << "]");
        EXPECT_EQ(c.a.join(c.b), c.join);
        EXPECT_EQ(c.a | c.b, c.join);
        EXPECT_EQ(c.b.join(c.a), c.join);
        EXPECT_EQ(c.a.intersect(c.b), c.meet);
        EXPECT_EQ(c.a & c.b, c.meet);
    }
    // The table compares bounds only; here the crossed results must also count as empty.
    EXPECT_TRUE(interval_t(0, 2).intersect(interval_t(5, 9)).isEmpty());
    EXPECT_TRUE(interval_t().intersect(interval_t(4, 7)).isEmpty());
}

TEST(IntervalTest, EqualityComparesStoredBounds)
{
    EXPECT_NE(interval_t(5, 3), interval_t());  // both empty, different bounds
    EXPECT_NE(interval_t(1, 2), interval_t(1, 3));
    EXPECT_NE(interval_t(0, 2), interval_t(1, 2));
    EXPECT_FALSE(interval_t(1, 2) != interval_t(1, 2));
}

TEST(IntervalTest, StartsNotAfterLooksAtLowerBoundsOnly)
{
    // Equal lower bounds pass, although 100 lies far beyond 1.
    EXPECT_TRUE(interval_t(0, 100).startsNotAfter(interval_t(0, 1)));
    EXPECT_TRUE(interval_t(-1, -1).startsNotAfter(interval_t(0, 1)));
    EXPECT_FALSE(interval_t(1, 1).startsNotAfter(interval_t(0, 100)));
}
