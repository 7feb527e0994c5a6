/*
 * Pins the exact text, final newline included, that verification results are printed as. Each test
 * walks a local table of inputs and expected strings, writes every case into a fresh string stream
 * and compares the whole output. The statistical cases share one set of options, so their expected
 * numbers follow from those values; the bound cases depend on their record and flags alone.
 */
#include "verifier/checker/result_text.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

Options statisticalOptions()
{
    Options o;
    // Differs from beta so that the printed confidence shows which error was used: 1 - 0.05 gives
    // 0.95, 1 - 0.1 gives 0.9.
    o.alpha = 0.05;
    o.beta = 0.1;
    o.epsilon = 0.05;
    // Unequal margins tell the two hypotheses apart: around 0.5, H0 prints 0.5 + 0.02 = 0.52 and
    // H1 prints 0.5 - 0.01 = 0.49.
    o.deltaMinus = 0.01;
    o.deltaPlus = 0.02;
    o.u0 = 0.9;
    o.u1 = 1.1;
    return o;
}

TEST(ResultText, StatisticalKindsByVerdict)
{
    const struct
    {
        int32_t kind;
        Verdict verdict;
        // Threshold, estimate or test outcome, depending on the kind. Printed probabilities are
        // clipped to [0, 1]: 0.98 with epsilon 0.05 gives [0.93,1].
        double value;
        int32_t maximum;
        const char* text;
    } cases[] = {
        {7, 0, 0.5, 0, "H0: Pr([] ...) >= 0.52\nwith confidence 0.9.\n"},
        {8, 1, 0.5, 0, "H0: Pr(<> ...) >= 0.52\nwith confidence 0.9.\n"},
        {7, 3, 0.5, 0, "H1: Pr([] ...) <= 0.49\nwith confidence 0.95.\n"},
        {8, 2, 0.5, 0, "H1: Pr(<> ...) <= 0.49\nwith confidence 0.95.\n"},
        {9, 0, 0.98, 0, "Pr([] ...) in [0.93,1]\nwith confidence 0.95.\n"},
        {10, 1, 0.01, 0, "Pr(<> ...) in [0,0.06]\nwith confidence 0.95.\n"},
        {10, 3, 0.5, 0, ""},
        // A threshold at or below 0 holds for certain; no bound leaves [0, 1].
        {8, 0, 0, 0, "H0: Pr(<> ...) >= 0\nwith confidence 0.9.\n"},
        {8, 0, -0.5, 0, "H0: Pr(<> ...) >= 0\nwith confidence 0.9.\n"},
        {7, 1, 0.99, 0, "H0: Pr([] ...) >= 1\nwith confidence 0.9.\n"},
        {8, 3, 0, 0, "H1: Pr(<> ...) <= 0\nwith confidence 0.95.\n"},
        // The upper boundary of a sequential test errs with alpha at most,
        // the lower one with beta.
        {11, 0, 1, 0, "Odds ratio of Pr(..) to Pr(..) >= 1.1 with confidence 0.95.\n"},
        {11, 0, 0.5, 0, "Pr(..) and Pr(..) are indistinguishable with confidence 0.9.\n"},
        {11, 3, 0, 0, "Odds ratio of Pr(..) to Pr(..) <= 0.9 with confidence 0.9.\n"},
        {12, 0, 7.25, 1, "E(max) = 7.25\n"},
        {12, 0, 7.25, 0, "E(min) = 7.25\n"},
        {12, 3, 7.25, 1, ""},
        {44, 0, 0.5, 0, "Pr(MITL ) in [0.45,0.55]\nwith confidence 0.95.\n"},
        {44, 3, 0.5, 0, ""},
        {1, 0, 0.5, 0, ""},
        {13, 0, 0.5, 0, ""},
    };
    const Options options = statisticalOptions();
    for (const auto& c : cases) {
        std::ostringstream os;
        writeStatisticalText(os, c.kind, c.verdict, c.value, c.maximum, options);
        EXPECT_EQ(os.str(), c.text) << "kind " << c.kind << " verdict " << c.verdict;
    }
}

TEST(ResultText, BoundLines)
{
    const struct
    {
        bool sup;
        bool clock;
        // A sup line reads the first number and an inf line the second. Clock bounds are encoded
        // as twice the value, plus one when not strict: 11 is <= 5, 10 is < 5, and -3 is <= -2.
        // Integer bounds are plain values.
        BoundRecord record;
        const char* line;
    } cases[] = {
        {true, true, {2147483646, 2147483646, true}, "e < inf\n"},
        {true, true, {11, 2147483646, true}, "e <= 5\n"},
        {true, true, {10, 2147483646, true}, "e < 5\n"},
        {true, true, {1, 2147483646, false}, "e ???\n"},
        {true, true, {-3, 2147483646, true}, "e <= -2\n"},
        {true, false, {1, 3, true}, "e <= 1\n"},
        // A value never seen is not the end of its range.
        {true, false, {0, 3, false}, "e ???\n"},
        {false, false, {0, 3, false}, "e ???\n"},
        {false, false, {0, 2, true}, "e >= 2\n"},
        {false, true, {1, 5, true}, "e >= 2\n"},
        {false, true, {1, 4, true}, "e > 2\n"},
        {false, true, {1, 2147483646, false}, "e ???\n"},
    };
    for (const auto& c : cases) {
        std::ostringstream os;
        writeBoundLine(os, c.sup, "e", c.clock, c.record);
        EXPECT_EQ(os.str(), c.line) << (c.sup ? "sup " : "inf ") << c.record.lower << " "
                                    << c.record.upper;
    }
    // Both headings go to one stream, so the comparison also checks that each ends its own line.
    std::ostringstream heading;
    writeBoundsHeading(heading, true, "true");
    writeBoundsHeading(heading, false, "P.B");
    EXPECT_EQ(heading.str(), "sup{true}:\ninf{P.B}:\n");
}

} // namespace
