#include "verifier/checker/histogram.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "base/exceptions.h"
#include "tests/case_name.h"

namespace {

std::vector<double> range(int from, int to)
{
    std::vector<double> out;
    for (int i = from; i <= to; ++i)
        out.push_back(i);
    return out;
}

struct Case
{
    const char* name;
    std::vector<double> samples;
    bool realValued;
    uint32_t countRequest;
    double widthRequest;
    double width;
    uint32_t bucketCount;
    std::vector<uint32_t> counts;
};

class BuildHistogram : public ::testing::TestWithParam<Case>
{
};

TEST_P(BuildHistogram, ChoosesWidthAndBucketsAndCountsEverySample)
{
    const Case& c = GetParam();
    PlotHistogram h;
    buildHistogram(h, c.realValued, c.countRequest, base::Decimal::exactly(c.widthRequest), c.samples, 20, "x");
    EXPECT_EQ(h.width, c.width);
    EXPECT_EQ(h.bucketCount, c.bucketCount);
    EXPECT_EQ(h.counts, c.counts);

    double sum = 0;
    for (double s : c.samples)
        sum += s;
    EXPECT_EQ(h.sum, sum);
    EXPECT_EQ(h.runs, 20u);
    EXPECT_EQ(h.remaining, 20u - c.samples.size());
    EXPECT_EQ(h.mean(), sum / double(c.samples.size()));
    EXPECT_EQ(h.largest, *std::max_element(c.counts.begin(), c.counts.end()));
    EXPECT_EQ(h.label, "x");
    EXPECT_EQ(h.realValued, c.realValued);
}

const double epsilon = DBL_EPSILON; // 2^-52

INSTANTIATE_TEST_SUITE_P(
    Cases, BuildHistogram,
    ::testing::Values(
        // sqrt(11) -> 4 buckets asked, width round(2.5) = 3, 10 on the right edge.
        Case{"integers 0 to 10", range(0, 10), false, 0, 0, 3, 4, {3, 3, 3, 2}},
        Case{"integral bunched", {2, 2, 2, 2, 2, 3, 4, 5}, false, 0, 0, 1, 3, {5, 1, 2}},
        Case{"all equal", {7, 7, 7}, true, 0, 0, epsilon, 1, {3}},
        Case{"all equal with requests", {7, 7}, false, 9, 0.5, epsilon, 1, {2}},
        Case{"width request", {0, 1, 2}, true, 0, 0.5, 0.5, 4, {1, 0, 1, 1}},
        Case{"width request wins over count", {0, 1, 2}, true, 3, 0.5, 0.5, 4, {1, 0, 1, 1}},
        // round(0.2) = 0 becomes 1.
        Case{"integers spanning 1 count 5", {3, 4, 4}, false, 5, 0, 1, 1, {3}},
        Case{"real count request", {0, 1, 2, 3}, true, 2, 0, 1.5, 2, {2, 2}},
        // A width not dividing the range leaves room past the maximum.
        Case{"width past the maximum", {0, 10}, true, 0, 4, 4, 3, {1, 0, 1}},
        // The range over a huge width is 0 in double: still one bucket.
        Case{"huge width", {0, 1}, true, 0, DBL_MAX, DBL_MAX, 1, {2}},
        Case{"negative samples", {-3, -1, -2}, true, 0, 0, 1, 2, {1, 2}},
        Case{"one sample", {4.5}, true, 0, 0, epsilon, 1, {1}}),
    korven_test::namedBy(&Case::name));

TEST(BuildHistogramLimits, NoSamplesLeaveTheHistogramAsItWas)
{
    PlotHistogram h;
    buildHistogram(h, true, 0, {}, {}, 10, "run duration in time");
    EXPECT_EQ(h.label, "values");
    EXPECT_TRUE(h.counts.empty());
    EXPECT_EQ(h.width, 0);
    EXPECT_EQ(h.bucketCount, 0u);
    EXPECT_EQ(h.runs, 0u);
}

TEST(BuildHistogramLimits, TooManyBucketsAreRefusedNamingTheCount)
{
    PlotHistogram h;
    buildHistogram(h, true, 0, {}, {1, 2}, 2, "before");
    const PlotHistogram before = h;

    struct Case
    {
        std::vector<double> samples;
        uint32_t countRequest;
        double widthRequest;
        const char* message;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {{0, 100}, 0, 1e-9, "Too many histogram buckets: 100000000000"},
        {{0, 1}, 0, 1.0 / (1u << 21), "Too many histogram buckets: 2097152"},
        {{0, 1}, (1u << 20) + 1, 0, "Too many histogram buckets: 1048577"},
        {{-DBL_MAX, DBL_MAX}, 0, 0, "Too many histogram buckets: inf"},
        {{-DBL_MAX, DBL_MAX}, 0, 1, "Too many histogram buckets: inf"},
        {{0, inf}, 0, 0, "A histogram sample is not finite: inf"},
        {{-inf, 0}, 0, 0, "A histogram sample is not finite: -inf"},
        {{0, 1, std::nan("")}, 0, 0, "A histogram sample is not finite: nan"},
        {{std::nan(""), 1}, 0, 0, "A histogram sample is not finite: nan"},
    };
    for (const Case& c : cases) {
        try {
            buildHistogram(h, true, c.countRequest, base::Decimal::exactly(c.widthRequest), c.samples, 3, "after");
            ADD_FAILURE() << c.message;
        } catch (const RuntimeException& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        EXPECT_EQ(h.label, "before");
        EXPECT_EQ(h.counts, before.counts);
        EXPECT_EQ(h.width, before.width);
        EXPECT_EQ(h.runs, before.runs);
    }

    // The limit itself is allowed.
    buildHistogram(h, true, 1u << 20, {}, {0, 1}, 2, "limit");
    EXPECT_EQ(h.bucketCount, 1u << 20);
    EXPECT_EQ(h.counts.front(), 1u);
    EXPECT_EQ(h.counts.back(), 1u);
}

// A width as the client wrote it: a sample on a bucket's edge counts in the
// bucket that starts there, where doubles put it one bucket lower (7 / 0.07
// is 99.99999999999999 in doubles).
TEST(BuildHistogram, ASampleOnAnEdgeOfAWrittenWidthStartsItsBucket)
{
    const struct
    {
        std::vector<double> samples;
        const char* width;
        uint32_t bucketCount;
        // The bucket of the middle sample.
        uint32_t bucket;
    } cases[] = {
        {{0, 7, 10}, "0.07", 143, 100},
        {{1, 8, 10}, "0.07", 129, 100},
        {{0, 14, 20}, "0.14", 143, 100},
        {{0, 17, 20}, "0.17", 118, 100},
        // On an edge in doubles too.
        {{0, 5, 10}, "0.5", 20, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        PlotHistogram h;
        buildHistogram(h, true, 0, base::Decimal::parse(c.width).value(), c.samples, 3, "x");
        ASSERT_EQ(h.bucketCount, c.bucketCount);
        std::vector<uint32_t> counts(c.bucketCount, 0);
        counts[0] = 1;
        counts[c.bucket] = 1;
        counts[c.bucketCount - 1] = 1;
        EXPECT_EQ(h.counts, counts);
    }
}

TEST(BuildHistogramLimits, ANewJobsHistogramHasNoBuckets)
{
    PlotHistogram h;
    EXPECT_EQ(h.label, "values");
    EXPECT_TRUE(h.counts.empty());
    EXPECT_EQ(h.width, 0);
    EXPECT_EQ(h.bucketCount, 0u);
}

} // namespace

namespace {

// Past the distinct values kept one by one, the samples are counted in fine
// bins: the count, sum and extremes stay exact, and each bucket is off by
// no more than the samples of a fine bin at each of its edges.
TEST(HistogramSamples, ManyDistinctValuesKeepBoundedMemoryAndNearCounts)
{
    struct Row
    {
        const char* name;
        // The i-th sample.
        double (*sample)(uint64_t i);
    };
    const uint64_t n = 3 * HistogramSamples::exactValues;
    const Row rows[] = {
        {"rising", [](uint64_t i) { return double(i) * 0.25; }},
        // Spreads below the first samples as well, so that the bins widen
        // in both directions.
        {"alternating", [](uint64_t i) { return (i % 2 == 0 ? 1.0 : -1.0) * double(i) * 0.5; }},
        {"narrowThenWide",
         [](uint64_t i) { return i < 70000 ? double(i) * 1e-6 : double(i) * 100.0; }},
    };
    for (const Row& row : rows) {
        HistogramSamples summary;
        std::vector<double> all;
        for (uint64_t i = 0; i < n; ++i) {
            summary.add(row.sample(i));
            all.push_back(row.sample(i));
        }
        PlotHistogram approximate;
        PlotHistogram exact;
        buildSampleHistogram(approximate, true, 0, {}, summary, uint32_t(n), "x");
        // The exact histogram, from each sample counted on its own.
        buildHistogram(exact, true, 0, {}, all, uint32_t(n), "x");
        SCOPED_TRACE(row.name);
        EXPECT_EQ(approximate.minimum, exact.minimum);
        EXPECT_EQ(approximate.maximum, exact.maximum);
        EXPECT_EQ(approximate.sum, exact.sum);
        EXPECT_EQ(approximate.width, exact.width);
        ASSERT_EQ(approximate.bucketCount, exact.bucketCount);
        // The bins widen by doubling, so that they span at most a few
        // times the samples' range.
        const double fineWidth =
            16.0 * (exact.maximum - exact.minimum) / double(HistogramSamples::fineBins);
        uint64_t total = 0;
        for (uint32_t b = 0; b < exact.bucketCount; ++b) {
            total += approximate.counts[b];
            // Samples this close to the edges of the bucket may move.
            uint64_t nearEdges = 0;
            for (double s : all) {
                const double left = exact.leftEdge(b);
                const double right = exact.leftEdge(b + 1);
                if (std::fabs(s - left) <= fineWidth || std::fabs(s - right) <= fineWidth)
                    ++nearEdges;
            }
            EXPECT_LE(std::llabs(int64_t(approximate.counts[b]) - int64_t(exact.counts[b])),
                      int64_t(nearEdges))
                << b;
        }
        EXPECT_EQ(total, n);
    }
}

TEST(HistogramSamples, RepeatedValuesAreCountedExactly)
{
    HistogramSamples summary;
    std::vector<double> all;
    for (int run = 0; run < 100000; ++run) {
        const double value = double(run % 7) * 1.5 - 3.0;
        summary.add(value);
        all.push_back(value);
    }
    PlotHistogram fromSummary;
    PlotHistogram fromAll;
    buildSampleHistogram(fromSummary, true, 5, {}, summary, 120000, "v");
    buildHistogram(fromAll, true, 5, {}, all, 120000, "v");
    EXPECT_EQ(fromSummary.counts, fromAll.counts);
    EXPECT_EQ(fromSummary.sum, fromAll.sum);
    EXPECT_EQ(fromSummary.remaining, 20000u);
    EXPECT_EQ(summary.size(), 100000u);
}

TEST(HistogramSamples, ANonFiniteSampleIsRefusedAtTheEnd)
{
    HistogramSamples summary;
    summary.add(1.0);
    summary.add(std::numeric_limits<double>::quiet_NaN());
    summary.add(HUGE_VAL);
    PlotHistogram histogram;
    try {
        buildSampleHistogram(histogram, true, 0, {}, summary, 3, "v");
        ADD_FAILURE() << "accepted";
    } catch (const RuntimeException& e) {
        EXPECT_STREQ(e.what(), "A histogram sample is not finite: nan");
    }
    EXPECT_TRUE(histogram.counts.empty());
}

} // namespace
