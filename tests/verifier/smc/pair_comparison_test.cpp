// The comparison of two probabilities on scripted streams of run pairs: the
// buckets the bound is cut into, the parameters the tests refuse, when each
// bucket decides and what a run's duration means for the prefixes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "base/exceptions.h"
#include "verifier/smc/pair_comparison.h"
#include "verifier/system/exceptions.h"

namespace {

// The engine's defaults: agreement within 0.01 and 0.02, confidence 0.95,
// odds ratios 0.9 and 1.1.
const PairComparison::Parameters defaults{0.01, 0.01, 0.05, 0.05, 0.9, 1.1};

base::Decimal decimal(const char* text)
{
    return base::Decimal::parse(text).value();
}

TEST(OverTimeBuckets, CutTheBoundByWidthOrByCount)
{
    struct Case
    {
        const char* width;
        int32_t bars;
        int32_t count;
        double bucketWidth;
        int32_t barsAfter;
    } cases[] = {
        // T = 30, 60, 90, 120: the last bucket reaches past the bound.
        {"30", 0, 4, 30, 0},
        {"0", 0, 200, 0.5, 200},
        {"0", 7, 7, 100.0 / 7, 7},
        // A width wins over a count.
        {"25", 7, 5, 25, 7},
        {"1000", 0, 1, 1000, 0},
    };
    for (const Case& c : cases) {
        int32_t bars = c.bars;
        const ComparisonBuckets b = overTimeBuckets(100, decimal(c.width), bars);
        EXPECT_EQ(b.count, c.count) << c.width << " " << c.bars;
        EXPECT_DOUBLE_EQ(b.width, c.bucketWidth) << c.width << " " << c.bars;
        EXPECT_EQ(bars, c.barsAfter) << c.width << " " << c.bars;
    }
}

TEST(OverTimeBuckets, RefuseMoreThanAPlotCanUse)
{
    struct Case
    {
        const char* width;
        int32_t bars;
        const char* message;
    } cases[] = {
        {"1e-9", 0, "Too many comparison buckets: 100000000001"},
        {"0", 1048577, "Too many comparison buckets: 1048577"},
    };
    for (const Case& c : cases) {
        int32_t bars = c.bars;
        try {
            overTimeBuckets(100, decimal(c.width), bars);
            ADD_FAILURE() << c.message;
        } catch (const RuntimeException& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    int32_t bars = 1048576;
    EXPECT_EQ(overTimeBuckets(100, {}, bars).count, 1048576);
}

// Whole bounds and widths in hundredths, as a client writes them, against
// whole-number arithmetic: the buckets number as the width says, none but
// the last reaches past the bound, and a whole time lies in the buckets it
// ends. Doubles miscount 199 of these pairs and end a bucket past the bound
// in others.
TEST(OverTimeBuckets, EndExactlyWhereTheWidthSays)
{
    for (int64_t width = 1; width <= 1000; ++width) {
        const std::string text = std::to_string(width / 100) + "." +
                                 std::to_string(width % 100 / 10) + std::to_string(width % 10);
        const base::Decimal exact = decimal(text.c_str());
        for (int64_t bound = 1; bound <= 200; ++bound) {
            int32_t bars = 0;
            const ComparisonBuckets b = overTimeBuckets(int32_t(bound), exact, bars);
            const int64_t count = 100 * bound / width + 1;
            ASSERT_EQ(b.count, count) << bound << " " << text;
            // 1, the bound, and the end of the last whole bucket when it is
            // a whole number.
            const int64_t lastEnd = (count - 1) * width;
            for (int64_t t : {int64_t(1), bound, lastEnd % 100 == 0 && lastEnd > 0 ? lastEnd / 100 : bound}) {
                const int64_t ending = std::min(100 * t / width, count - 1) + (t >= bound ? 1 : 0);
                const int64_t first = std::min((100 * t + width - 1) / width - 1, count - 1);
                ASSERT_EQ(b.endingBy(double(t)), ending) << bound << " " << text << " " << t;
                ASSERT_EQ(b.firstEndingFrom(double(t)), first) << bound << " " << text << " " << t;
            }
        }
    }
}

// 75 buckets of 0.68 end on the bound of 51: a run that held its always
// formula up to the bound holds it there, as in every other bucket.
TEST(PairComparison, ABucketEndingOnTheBoundHoldsARunThatLastedToIt)
{
    int32_t bars = 0;
    const ComparisonBuckets buckets = overTimeBuckets(51, decimal("0.68"), bars);
    ASSERT_EQ(buckets.count, 76);
    PairComparison test(defaults, buckets);
    int32_t pairs = 0;
    while (!test.addPair({true, 51, true}, {false, 51, false}))
        ASSERT_LT(++pairs, 1000);
    EXPECT_EQ(test.curve(), std::vector<double>(76, 1));
}

TEST(PairComparison, RefusesParametersInOrder)
{
    struct Case
    {
        PairComparison::Parameters parameters;
        const char* message;
    } cases[] = {
        {{0.01, 0.0, 0.05, 0.05, 0.9, 1.1}, "Invalid theta+delta = 1"},
        {{0.01, 1.2, 0.05, 0.05, -1, -1}, "Invalid theta+delta = -0.2"},
        {{0.5, 0.6, 0.05, 0.05, 0.9, 1.1}, "Invalid theta-delta = -0.1"},
        {{0.01, 0.01, 0.05, 0.05, 0, 0}, "u0 must be > 0"},
        {{0.01, 0.01, 0.05, 0.05, 0.9, -1}, "u1 must be > 0"},
        {{0.01, 0.01, 0.05, 0.05, 1.1, 1.1}, "u0 and u1 must respect u0 < u1"},
        {{0.01, 0.01, 0.05, 0.05, 2, 1.1}, "u0 and u1 must respect u0 < u1"},
    };
    for (const Case& c : cases) {
        try {
            PairComparison test(c.parameters, ComparisonBuckets());
            ADD_FAILURE() << c.message;
        } catch (const RuntimeException& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

// One bucket fed the same pair until it decides.
struct StreamCase
{
    const char* name;
    bool first;
    bool second;
    int32_t pairs;
    PairComparison::State state;
    bool holds;
};

class ConstantStream : public ::testing::TestWithParam<StreamCase>
{
};

TEST_P(ConstantStream, DecidesAfterTheFirstPairThatCrossesALine)
{
    const StreamCase& c = GetParam();
    PairComparison test(defaults, ComparisonBuckets());
    const PairSide first{c.first, 0, false};
    const PairSide second{c.second, 0, false};
    for (int32_t i = 1; i < c.pairs; ++i) {
        ASSERT_FALSE(test.addPair(first, second)) << "pair " << i;
        ASSERT_TRUE(test.state(0) == PairComparison::UNDECIDED ||
                    test.state(0) == PairComparison::DIFFERENT);
    }
    EXPECT_TRUE(test.addPair(first, second));
    EXPECT_EQ(test.state(0), c.state);
    EXPECT_EQ(test.holds(), c.holds);
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, ConstantStream,
    ::testing::Values(
        // n ln(0.98 / 0.99) <= ln(0.05 / 0.95) first at n = 291.
        StreamCase{"both_hold", true, true, 291, PairComparison::ALIKE, true},
        StreamCase{"both_fail", false, false, 291, PairComparison::ALIKE, true},
        // The upper line 14.67 + 0.4987 n meets the favour n first at 30.
        StreamCase{"first_only", true, false, 30, PairComparison::GREATER, true},
        // The lower line -14.67 + 0.4987 n meets the favour 0 first at 30.
        StreamCase{"second_only", false, true, 30, PairComparison::LESS, false}),
    [](const ::testing::TestParamInfo<StreamCase>& info) { return std::string(info.param.name); });

TEST(PairComparison, BalancedDisagreementsStayUndecided)
{
    // Disagreements both ways keep the odds near 1: neither line is met
    // while they alternate, though the sides are plainly different.
    PairComparison test(defaults, ComparisonBuckets());
    for (int32_t i = 0; i < 200; ++i) {
        const bool firstWins = i % 2 == 0;
        ASSERT_FALSE(test.addPair({firstWins, 0, false}, {!firstWins, 0, false})) << i;
    }
    EXPECT_EQ(test.state(0), PairComparison::DIFFERENT);
}

TEST(PairComparison, OneBucketJudgesThePlainOutcomes)
{
    // Durations far beyond the bucket's prefix of width 0 do not matter.
    PairComparison test(defaults, ComparisonBuckets());
    bool decided = false;
    for (int32_t i = 0; i < 30; ++i)
        decided = test.addPair({true, 1000, false}, {false, 1000, true});
    EXPECT_TRUE(decided);
    EXPECT_EQ(test.state(0), PairComparison::GREATER);
}

TEST(PairComparison, ADurationDecidesWhichPrefixesASideHoldsIn)
{
    // Buckets at T = 10, 20, ..., 110; the second side never holds.
    struct Case
    {
        const char* name;
        PairSide first;
        std::vector<double> curve;
    } cases[] = {
        // Reached at 40: it holds from T = 40 on.
        {"eventually_at_40", {true, 40, false}, {0.5, 0.5, 0.5, 1, 1, 1, 1, 1, 1, 1, 1}},
        // Never violated, over a run that lasted up to 40 only: it holds up
        // to T = 40 only.
        {"always_stuck_at_40", {true, 40, true}, {1, 1, 1, 1, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5}},
        // Never violated up to the bound: it holds in the last bucket too,
        // which reaches past the bound.
        {"always_to_the_bound", {true, 100, true}, std::vector<double>(11, 1)},
        // Violated within the bound: it holds nowhere.
        {"always_violated", {false, 110, true}, std::vector<double>(11, 0.5)},
    };
    for (const Case& c : cases) {
        int32_t bars = 0;
        PairComparison test(defaults, overTimeBuckets(100, decimal("10"), bars));
        ASSERT_EQ(test.bucketCount(), 11);
        int32_t pairs = 0;
        while (!test.addPair(c.first, {false, 110, false}))
            ASSERT_LT(++pairs, 1000) << c.name;
        EXPECT_EQ(test.curve(), c.curve) << c.name;
    }
}

// 200 parts of 7 add up to a little more than 7: the last bucket is the
// bound itself, in which a run that held up to its bound holds.
TEST(PairComparison, TheLastBucketOfEqualPartsIsTheBound)
{
    int32_t bars = 0;
    const ComparisonBuckets buckets = overTimeBuckets(7, {}, bars);
    ASSERT_GT(double(buckets.count) * buckets.width, 7.0);
    PairComparison test(defaults, buckets);
    int32_t pairs = 0;
    while (!test.addPair({true, 7, true}, {false, 7, false}))
        ASSERT_LT(++pairs, 1000);
    EXPECT_EQ(test.curve(), std::vector<double>(200, 1));
}

TEST(PairComparison, ACurveNeedsEveryBucketDecided)
{
    int32_t bars = 3;
    PairComparison test(defaults, overTimeBuckets(3, {}, bars));
    // Buckets 1 and 2 see the first side hold, bucket 0 does not.
    for (int32_t i = 0; i < 30; ++i)
        test.addPair({true, 2, false}, {false, 0, false});
    EXPECT_EQ(test.value(1), 1);
    EXPECT_EQ(test.value(2), 1);
    EXPECT_NE(test.state(0), PairComparison::ALIKE);
    EXPECT_THROW(test.value(0), Bug);
    try {
        test.curve();
        ADD_FAILURE();
    } catch (const Bug& e) {
        EXPECT_STREQ(e.what(), "Incomplete stats");
    }
    EXPECT_TRUE(test.holds());
}

} // namespace
