/*
 * Checks the exact text that the plot writers produce from a histogram and, on their own, the
 * confidence bounds of a success probability and the colour of a hue. Small builders fill a
 * histogram from fixed samples through buildHistogram; each plot row joins one to a writer and the
 * text expected, and a single parameterised test writes to a string stream and compares. Writers
 * that also need alpha and epsilon are first wrapped into the common two-argument form.
 */
#include "verifier/smc/plot.h"

#include "verifier/smc/confidence.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/case_name.h"

namespace {

// The integral samples 2, 2, 2, 2, 2, 3, 4, 5: three buckets of width 1
// holding 5, 1 and 2 samples. Over more runs than samples, some runs gave none.
PlotHistogram runLengths(uint32_t runs)
{
    PlotHistogram h;
    // The run count is passed apart from the samples: with runs = 10 the eight samples leave 2
    // runs remaining. The last bucket includes its upper edge, so 4 and 5 both count in the bucket
    // from 4 and no fourth bucket starts at 5.
    buildHistogram(h, false, 0, {}, {2, 2, 2, 2, 2, 3, 4, 5}, runs, "run length in steps");
    return h;
}

// Real samples in buckets of width 0.5, one sample each, over 4 runs: the
// density differs from the probability.
PlotHistogram halfWidths()
{
    PlotHistogram h;
    // The buckets start at 0, 0.5 and 1, and 1.5 falls on the closed end of the last. One of 4
    // runs in a bucket is a probability of 0.25, and 0.25 / 0.5 gives the density 0.5.
    buildHistogram(h, true, 0, base::Decimal::exactly(0.5), {0, 0.5, 1.5}, 4, "run duration in time");
    return h;
}

// Equal samples: one bucket of the smallest width.
PlotHistogram allEqual()
{
    PlotHistogram h;
    // The samples span no range from which a width could follow, yet the result must still hold
    // one bucket, starting at 7 with count 3.
    buildHistogram(h, true, 0, {}, {7, 7, 7}, 3, "values");
    return h;
}

using Writer = std::function<void(const PlotHistogram&, std::ostream&)>;

// The confidence writers at alpha 0.05 and epsilon 0.05.
Writer withParameters(void (*writer)(const PlotHistogram&, std::ostream&, double, double))
{
    return [writer](const PlotHistogram& h, std::ostream& out) { writer(h, out, 0.05, 0.05); };
}

struct PlotCase
{
    const char* name;
    Writer writer;
    PlotHistogram histogram;
    std::string text;
};

class PlotText : public ::testing::TestWithParam<PlotCase>
{
};

TEST_P(PlotText, IsWrittenRecordByRecord)
{
    const PlotCase& c = GetParam();
    // A new stream prints six significant digits, which is how the mean 2/3 comes out as 0.666667.
    std::ostringstream out;
    c.writer(c.histogram, out);
    EXPECT_EQ(out.str(), c.text);
}

// The comments of the histograms above, without the parameter line.
const std::string allRunsComments = "C Runs: 8 in total, 8 displayed, 0 remaining.\\\n"
                                    "C Probability sums: 1 displayed, 0 remaining.\\\n"
                                    "C Minimum, maximum, average: 2, 5, 2.75.\\\n";
// 8 of 10 runs gave a sample, hence the sums 0.8 and 0.2. The average divides by the samples, not
// the runs: 22 / 8 = 2.75.
const std::string tenRunsComments = "C Runs: 10 in total, 8 displayed, 2 remaining.\\\n"
                                    "C Probability sums: 0.8 displayed, 0.2 remaining.\\\n"
                                    "C Minimum, maximum, average: 2, 5, 2.75.\\\n";
const std::string halfWidthComments = "C Runs: 4 in total, 3 displayed, 1 remaining.\\\n"
                                      "C Probability sums: 0.75 displayed, 0.25 remaining.\\\n"
                                      "C Minimum, maximum, average: 0, 1.5, 0.666667.\\\n";
// Fits the three buckets of runLengths only; the row with buckets of width 0.5 spells out its own
// line.
const std::string parameters =
    "C Parameters: α=0.05, ε=0.05, bucket width=1, bucket count=3.\\\n";

// A D record gives the number of points and then their x y pairs: 3 2 5 3 1 4 2 is (2, 5), (3, 1),
// (4, 2). Bars stand at the start of a bucket, whereas the cumulative curve has a point on every
// edge: 0, 5/8, 6/8, 8/8 at 2, 3, 4, 5. The average is a vertical line at the mean, from 0 up to
// the highest bar; among confidence bars that is an upper limit, but in the cumulative confidence
// plot it is the last cumulative probability, 0.8 over 10 runs.
INSTANTIATE_TEST_SUITE_P(
    Writers, PlotText,
    ::testing::Values(
        PlotCase{"frequency", writeFrequencyHistogram, runLengths(8),
                 "P 'Frequency Histogram' 'run length in steps' 'count'\\\n"
                 "D 'count' b 0x0000FF 3 2 5 3 1 4 2 \\\n"
                 "D 'average' pl 0x00DD00 2 2.75 0 2.75 5 \\\n" +
                     allRunsComments},
        PlotCase{"frequency of equal samples", writeFrequencyHistogram, allEqual(),
                 "P 'Frequency Histogram' 'values' 'count'\\\n"
                 "D 'count' b 0x0000FF 1 7 3 \\\n"
                 "D 'average' pl 0x00DD00 2 7 0 7 3 \\\n"
                 "C Runs: 3 in total, 3 displayed, 0 remaining.\\\n"
                 "C Probability sums: 1 displayed, 0 remaining.\\\n"
                 "C Minimum, maximum, average: 7, 7, 7.\\\n"},
        PlotCase{"probability", writeProbabilityDistribution, runLengths(8),
                 "P 'Probability Distribution' 'run length in steps' 'probability'\\\n"
                 "D 'probability' b 0x0000FF 3 2 0.625 3 0.125 4 0.25 \\\n"
                 "D 'average' pl 0x00DD00 2 2.75 0 2.75 0.625 \\\n" +
                     allRunsComments},
        // Over 10 runs the fractions shrink; the mean stays that of the samples.
        PlotCase{"probability over 10 runs", writeProbabilityDistribution, runLengths(10),
                 "P 'Probability Distribution' 'run length in steps' 'probability'\\\n"
                 "D 'probability' b 0x0000FF 3 2 0.5 3 0.1 4 0.2 \\\n"
                 "D 'average' pl 0x00DD00 2 2.75 0 2.75 0.5 \\\n" +
                     tenRunsComments},
        PlotCase{"density at width 1", writeDensityDistribution, runLengths(8),
                 "P 'Probability Density Distribution' 'run length in steps' "
                 "'probability density'\\\n"
                 "D 'density' b 0x0000FF 3 2 0.625 3 0.125 4 0.25 \\\n"
                 "D 'average' pl 0x00DD00 2 2.75 0 2.75 0.625 \\\n" +
                     allRunsComments},
        PlotCase{"density at width 0.5", writeDensityDistribution, halfWidths(),
                 "P 'Probability Density Distribution' 'run duration in time' "
                 "'probability density'\\\n"
                 "D 'density' b 0x0000FF 3 0 0.5 0.5 0.5 1 0.5 \\\n"
                 "D 'average' pl 0x00DD00 2 0.666667 0 0.666667 0.5 \\\n" +
                     halfWidthComments},
        PlotCase{"cumulative", writeCumulativeDistribution, runLengths(8),
                 "P 'Cumulative Probability Distribution' 'run length in steps' 'probability'\\\n"
                 "D 'cumulative' l 0x000000 4 2 0 3 0.625 4 0.75 5 1 \\\n"
                 "D 'average' pl 0x00DD00 2 2.75 0 2.75 1 \\\n" +
                     allRunsComments},
        // Runs without a sample keep the curve below 1.
        PlotCase{"cumulative over 10 runs", writeCumulativeDistribution, runLengths(10),
                 "P 'Cumulative Probability Distribution' 'run length in steps' 'probability'\\\n"
                 "D 'cumulative' l 0x000000 4 2 0 3 0.5 4 0.6 5 0.8 \\\n"
                 "D 'average' pl 0x00DD00 2 2.75 0 2.75 0.8 \\\n" +
                     tenRunsComments},
        PlotCase{"probability confidence", withParameters(writeProbabilityConfidence),
                 runLengths(8),
                 "P 'Probability Confidence Intervals' 'run length in steps' 'probability'\\\n"
                 "D 'upper limit' b 0xA0A0FF 3 2 0.914767 3 0.52651 4 0.650856 \\\n"
                 "D 'lower limit' b 0x0000FF 3 2 0.244863 3 0.00315972 4 0.031854 \\\n"
                 "D 'average' pl 0x00DD00 2 2.75 0 2.75 0.914767 \\\n" +
                     parameters + allRunsComments},
        PlotCase{"density confidence at width 0.5", withParameters(writeDensityConfidence),
                 halfWidths(),
                 "P 'Probability Density Confidence Intervals' 'run duration in time' "
                 "'probability density'\\\n"
                 "D 'upper limit' b 0xA0A0FF 3 0 1.61176 0.5 1.61176 1 1.61176 \\\n"
                 "D 'lower limit' b 0x0000FF 3 0 0.0126189 0.5 0.0126189 1 0.0126189 \\\n"
                 "D 'average' pl 0x00DD00 2 0.666667 0 0.666667 1.61176 \\\n"
                 "C Parameters: α=0.05, ε=0.05, bucket width=0.5, bucket count=3.\\\n" +
                     halfWidthComments},
        // Below the first edge no run: lower limit 0; below the last every run:
        // upper limit 1.
        PlotCase{"cumulative confidence", withParameters(writeCumulativeConfidence),
                 runLengths(8),
                 "P 'Cumulative Probability Confidence Intervals' 'run length in steps' "
                 "'probability'\\\n"
                 "D 'upper limit' k 0x0000DD 4 2 0.369417 3 0.914767 4 0.968146 5 1 \\\n"
                 "D 'cumulative probability' l 0x000000 4 2 0 3 0.625 4 0.75 5 1 \\\n"
                 "D 'lower limit' k 0xDD0000 4 2 0 3 0.244863 4 0.349144 5 0.630583 \\\n"
                 "D 'average' pl 0x00DD00 2 2.75 0 2.75 1 \\\n" +
                     parameters + allRunsComments},
        PlotCase{"cumulative confidence over 10 runs", withParameters(writeCumulativeConfidence),
                 runLengths(10),
                 "P 'Cumulative Probability Confidence Intervals' 'run length in steps' "
                 "'probability'\\\n"
                 "D 'upper limit' k 0x0000DD 4 2 0.308497 3 0.812914 4 0.878448 5 0.974789 \\\n"
                 "D 'cumulative probability' l 0x000000 4 2 0 3 0.5 4 0.6 5 0.8 \\\n"
                 "D 'lower limit' k 0xDD0000 4 2 0 3 0.187086 4 0.262378 5 0.443905 \\\n"
                 "D 'average' pl 0x00DD00 2 2.75 0 2.75 0.8 \\\n" +
                     parameters + tenRunsComments}),
    korven_test::namedBy(&PlotCase::name));

// The bounds are expected as text, so a row can be held against the digits in the plots above: 5
// of 10 gives 0.187086 and 0.812914, the limits that the cumulative plot over 10 runs shows at 3.
struct BoundCase
{
    uint32_t trials;
    uint32_t successes;
    const char* lower;
    const char* upper;
};

class ClopperPearson : public ::testing::TestWithParam<BoundCase>
{
};

// As the client reads them: in the default format.
std::string printed(double value)
{
    std::ostringstream out;
    out << value;
    return out.str();
}

TEST_P(ClopperPearson, BoundsTheSuccessProbability)
{
    const BoundCase& c = GetParam();
    // Alpha is split between the two sides, 0.025 each: at 0 of 10 the upper bound solves (1 -
    // p)^10 = 0.025, so p = 1 - 0.691503 = 0.308497.
    const double lower = clopperPearsonLower(c.trials, c.successes, 0.05);
    const double upper = clopperPearsonUpper(c.trials, c.successes, 0.05);
    EXPECT_EQ(printed(lower), c.lower);
    EXPECT_EQ(printed(upper), c.upper);
    // The ends at no success and at every success are exact, not just close.
    if (c.successes == 0) {
        EXPECT_EQ(lower, 0.0);
    }
    if (c.successes == c.trials) {
        // The text cannot show this, since 0.9999999 also prints as 1.
        EXPECT_EQ(upper, 1.0);
    }
}

INSTANTIATE_TEST_SUITE_P(Alpha005, ClopperPearson,
                         ::testing::Values(BoundCase{10, 5, "0.187086", "0.812914"},
                                           BoundCase{10, 0, "0", "0.308497"},
                                           BoundCase{10, 10, "0.691503", "1"},
                                           BoundCase{738, 0, "0", "0.00498601"},
                                           BoundCase{738, 738, "0.995014", "1"}),
                         korven_test::namedBy<BoundCase>([](const BoundCase& c) {
                             // The successes alone would name two rows 0, and gtest requires
                             // distinct names within an instantiation.
                             return std::to_string(c.successes) + " of " +
                                    std::to_string(c.trials);
                         }));

// The parameterised suite is registered as Alpha005/ClopperPearson, so this plain test under the
// bare name forms its own suite and does not collide with the fixture.
TEST(ClopperPearson, MoreSuccessesThanTrialsAreRefused)
{
    EXPECT_THROW(clopperPearsonLower(5, 6, 0.05), std::domain_error);
    EXPECT_THROW(clopperPearsonUpper(5, 6, 0.05), std::domain_error);
}

// The hue is in degrees and the colour is packed as 0xRRGGBB; saturation and value run from 0 to
// 1, and rows beyond that pin the clamping.
struct HueCase
{
    float hue;
    float saturation;
    float value;
    uint32_t colour;
    const char* name;
};

class HueColour : public ::testing::TestWithParam<HueCase>
{
};

TEST_P(HueColour, GivesTheColourOfHueSaturationAndValue)
{
    const HueCase& c = GetParam();
    // The hexadecimal form is added because the assertion itself prints integers in decimal; it is
    // computed only on failure.
    EXPECT_EQ(hueColour(c.hue, c.saturation, c.value), c.colour)
        << std::hex << hueColour(c.hue, c.saturation, c.value);
}

// A hue below 0 or from 360 on gives a grey of the value, so 360 is white and not the red of 0.
// Rounding differs by channel in these rows: the strongest one loses its fraction, 0.5 * 255 =
// 127.5 giving 0x7F in dark orange, while a weaker one is rounded, 127.5 giving 0x80 in the green
// of orange.
INSTANTIATE_TEST_SUITE_P(
    Cases, HueColour,
    ::testing::Values(HueCase{0, 1, 1, 0xFF0000, "red"},
                      HueCase{180, 1, 1, 0x00FFFF, "cyan"},
                      HueCase{360, 1, 1, 0xFFFFFF, "hue 360 is white"},
                      HueCase{-1, 1, 0.5, 0x7F7F7F, "hue below 0 is grey"},
                      HueCase{361, 1, 1, 0xFFFFFF, "hue above 360 is grey"},
                      // 127.5 rounds up.
                      HueCase{30, 1, 1, 0xFF8000, "orange"},
                      HueCase{30, 1, 0.5, 0x7F4000, "dark orange"},
                      HueCase{90, 1, 2, 0x80FF00, "value above 1 is full"},
                      HueCase{240, 1, 1, 0x0000FF, "blue"},
                      HueCase{300, 0.5, 1, 0xFF80FF, "half saturated magenta"},
                      HueCase{120, 2, 1, 0x00FF00, "saturation above 1 is full"}),
    korven_test::namedBy(&HueCase::name));

}  // namespace
