// The clock values of a concrete state decided from their decimal digits:
// differences with whole numbers, the delays until a bound, the region of a
// valuation and the window of delays into a federation. Each case is one
// that doubles decide wrongly or only within a tolerance.
#include "server/exact_valuation.h"

#include "dbm/fed.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <limits>
#include <string>
#include <vector>

namespace {

using server::DelayEnd;
using server::ExactValuation;

// Checks ExactValuation on decimal texts, many of which a double would round to a different value.
// This helper turns a list of texts into a valuation: the first text becomes clock 1, and index 0
// stays the reference clock, whose value is zero. The tests then compare differences, copy clocks,
// cut a zone down to a region and ask for the window of delays into a federation. A window comes
// back as two DelayEnd values, which measure turns into doubles only at the end, so the expected
// delays can be compared without a tolerance.
ExactValuation valuationOf(const std::vector<const char*>& texts)
{
    ExactValuation clocks(int32_t(texts.size()) + 1);
    for (std::size_t k = 0; k < texts.size(); ++k)
        EXPECT_TRUE(clocks.set(int32_t(k) + 1, texts[k])) << texts[k];
    return clocks;
}

TEST(ExactValuation, ComparesDifferencesByTheirDigits)
{
    struct Case {
        const char* x;
        const char* y;
        int64_t c;
        int sign;  // of x - y - c
    };
    // As doubles, 3.00000000000000000001 is plain 3 and 1e-400 is 0, yet both must count as above
    // the whole number. The pairs 0.05 with 0.5 and 0.12 with 0.123 check that fraction digits are
    // compared by place, not as integers. Each c must fit 32 bits, because the loop casts it for
    // the bounds.
    const Case cases[] = {
        {"3.0000000000000004", "0", 3, 1},
        {"3.00000000000000000001", "0", 3, 1},
        {"2.99999999999999999999", "0", 3, -1},
        {"3", "0", 3, 0},
        {"3.000", "0", 3, 0},
        {"1000.3", "0.3", 1000, 0},
        {"1000000.3", "0.3", 1000000, 0},
        {"1000000.30000000000000000001", "0.3", 1000000, 1},
        {"130.7", "2.7", 128, 0},
        {"1.1", "0.1", 1, 0},
        {"30e-2", "0.3", 0, 0},
        {"0.003e2", "0.3", 0, 0},
        {"+2.5", ".5", 2, 0},
        {"5.", "5", 0, 0},
        {"-0.0", "0", 0, 0},
        {"1e-400", "0", 0, 1},
        {"0.05", "0.5", 0, -1},
        {"0.5", "0.05", 0, 1},
        {"0.12", "0.123", 0, -1},
        {"0.13", "0.123", 0, 1},
        // Whole parts past 10^18 are kept in two pieces.
        {"1e18", "999999999999999999.5", 0, 1},
        {"1e18", "999999999999999999.5", 1, -1},
        {"999999999999999999.5", "1e18", -1, 1},
        {"123456789012345678901234.5", "123456789012345678901230.5", 4, 0},
        {"123456789012345678901234.5", "123456789012345678901230.5", 3, 1},
        {"1e300", "1", 1000000000, 1},
        {"1", "1e300", -1000000000, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.x) + " - " + c.y);
        const ExactValuation clocks = valuationOf({c.x, c.y});
        EXPECT_EQ(clocks.compareDifference(1, 2, c.c), c.sign);
        // Swapping the clocks and negating c negates the whole expression, so the sign must flip:
        // y - x + c is -(x - y - c).
        EXPECT_EQ(clocks.compareDifference(2, 1, -c.c), -c.sign);
        // A sign of 0 separates the two bounds: with x = 3, y = 0 and c = 3, x - y <= 3 holds and
        // x - y < 3 does not.
        EXPECT_EQ(clocks.satisfies(1, 2, dbm::boundLE(int32_t(c.c))), c.sign <= 0);
        EXPECT_EQ(clocks.satisfies(1, 2, dbm::boundLS(int32_t(c.c))), c.sign < 0);
    }
}

TEST(ExactValuation, RefusesWhatIsNoClockValue)
{
    // -1e-400 is refused as negative although a double would read it as minus zero. 1e400 is
    // beyond the range of a double, while 1e300 is accepted in the test above.
    const char* refused[] = {"-0.001", "-1e-400", "1e400", "1e99999999999999999999", "", ".",
                             "abc", "1.2.3", "1e", "--1", "2.5x"};
    for (const char* text : refused) {
        ExactValuation clocks(2);
        ASSERT_TRUE(clocks.set(1, "7.5"));
        EXPECT_FALSE(clocks.set(1, text)) << text;
        // 7.5 - 7 is above zero, which gives 1; a clock reset to zero by the failed call would
        // give -1.
        EXPECT_EQ(clocks.compareDifference(1, 0, 7), 1) << text;  // left as it was
    }
    // A zero stays zero whatever its sign or exponent, so 0e999999999999999 passes where 1e400
    // does not. Starting from 7.5 shows that the call really stored the zero.
    const char* zero[] = {"0", "-0", "0.000", "0e999999999999999", "-0e-5"};
    for (const char* text : zero) {
        ExactValuation clocks(2);
        ASSERT_TRUE(clocks.set(1, "7.5"));
        EXPECT_TRUE(clocks.set(1, text)) << text;
        EXPECT_TRUE(clocks.isZero(1)) << text;
    }
}

TEST(ExactValuation, CopiesMoveTheWholePartOnly)
{
    struct Case {
        const char* from;
        int64_t offset;
        const char* expected;  // nullptr: the copy is negative
    };
    // The rows around 10^18 carry into and borrow from the upper piece of the whole part:
    // 999999999999999999.25 + 1 must keep its .25. A result of exactly zero, 3 - 3, is still a
    // clock value, but 2.5 - 3 is not.
    const Case cases[] = {
        {"2.5", 3, "5.5"},
        {"2.5", -2, "0.5"},
        {"2.5", -3, nullptr},
        {"3", -3, "0"},
        {"0.0000000000000000001", -1, nullptr},
        {"999999999999999999.25", 1, "1000000000000000000.25"},
        {"1000000000000000000.25", -1, "999999999999999999.25"},
        {"1e18", -1, "999999999999999999"},
        {"1000000.3", -1000000, "0.3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " + " + std::to_string(c.offset));
        // Clock 1 is the source, clock 2 the target, which starts at 4, and clock 3 the expected
        // value; the "0" only fills the place when no value is expected.
        ExactValuation clocks = valuationOf({c.from, "4", c.expected ? c.expected : "0"});
        EXPECT_EQ(clocks.copy(2, 1, c.offset), c.expected != nullptr);
        if (c.expected) {
            EXPECT_EQ(clocks.compareDifference(2, 3, 0), 0);
        } else {
            EXPECT_EQ(clocks.compareDifference(2, 0, 4), 0);  // left as it was
        }
    }
    ExactValuation clocks = valuationOf({"2.75", "0"});
    // 1000000 - 2.75 is 999997.25, so the difference must lie above 999997 and below 999998.
    clocks.setWhole(2, 1000000);
    EXPECT_EQ(clocks.compareDifference(2, 1, 999997), 1);
    EXPECT_EQ(clocks.compareDifference(2, 1, 999998), -1);
    ASSERT_TRUE(clocks.setDouble(2, 0.1));  // a double is a decimal of its own
    EXPECT_EQ(clocks.compareDifference(2, 0, 0), 1);
    ASSERT_TRUE(clocks.set(1, "0.1"));
    // The double nearest to 0.1 is slightly more than 0.1, and its full decimal expansion is kept,
    // so it compares greater than the text "0.1".
    EXPECT_EQ(clocks.compareDifference(2, 1, 0), 1);
}

TEST(ExactValuation, MeasuresTheDelayToABoundFromTheDigits)
{
    struct Case {
        const char* x;
        int64_t bound;
        double delay;
    };
    // Doubles near a million lie about 1e-10 apart, so 1000003 - 1000000.3 computed in doubles
    // would miss 2.7. The expected value is the exact difference rounded once, and a bound already
    // passed gives a negative delay: 3 - 3.5 is -0.5.
    const Case cases[] = {
        {"2.3", 5, 2.7},
        {"1000.3", 1003, 2.7},
        {"1000000.3", 1000003, 2.7},
        {"2", 5, 3.0},
        {"0.05", 1, 0.95},
        {"2.99999999999999999999", 3, 1e-20},
        {"3.5", 3, -0.5},
        {"0.0000000000000000000000000000007", 1, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        const ExactValuation clocks = valuationOf({c.x});
        EXPECT_EQ(clocks.measure(DelayEnd{c.bound, 1}), c.delay);
    }
    const ExactValuation clocks = valuationOf({"1.5"});
    // Against the reference clock the delay is the bound itself, 4 - 0. With both trailing flags
    // set, the result is infinity and the bound plays no part.
    EXPECT_EQ(clocks.measure(DelayEnd{4, 0}), 4.0);
    EXPECT_EQ(clocks.measure(DelayEnd{0, 0, true, true}), std::numeric_limits<double>::infinity());
}

// The region: every difference of two clocks whole where it is, and strictly
// between the whole numbers around it where it is not.
TEST(ExactValuation, TheRegionHoldsTheValuesExactly)
{
    struct Case {
        const char* name;
        std::vector<const char*> values;  // x, y, z
        std::vector<std::vector<double>> inside, outside;
    };
    // In the first row x - y = 128 and y - z = 2 are whole, so only points that move all three
    // clocks together stay inside. {131, 3, 1} keeps both differences but takes z to 1, outside 0
    // < z < 1. In the second row z - y may be anything strictly between 0 and 1, hence 0.75 is
    // inside and 0 is not.
    const Case cases[] = {
        // The points tried are binary fractions, which the zone's own test
        // of a double valuation decides right.
        {"three clocks a whole number apart", {"130.75", "2.75", "0.75"},
         {{130.75, 2.75, 0.75}, {130.25, 2.25, 0.25}},
         {{130.75, 2.75, 0.5}, {131, 3, 1}, {130.75, 2.5, 0.75}}},
        {"large and small", {"1000000.25", "0.25", "0.5"},
         {{1000000.25, 0.25, 0.5}, {1000000.125, 0.125, 0.875}},
         {{1000000.5, 0.25, 0.5}, {1000000.25, 0.25, 0.25}, {1000001.25, 0.25, 0.5}}},
        {"a hair above a whole number", {"3.0000000000000000001", "3", "0"},
         {{3.5, 3, 0}}, {{3, 3, 0}, {4, 3, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ExactValuation clocks = valuationOf(c.values);
        dbm::fed_t zone(4);
        // Starting from the unconstrained zone makes the result the region alone; dimension 4 is
        // the reference clock plus x, y and z.
        zone.setUnconstrained();
        ASSERT_TRUE(clocks.restrictTo(zone));
        for (const std::vector<double>& p : c.inside) {
            const double point[] = {0, p[0], p[1], p[2]};
            EXPECT_TRUE(zone.containsRealPoint(point, 4)) << p[0] << ' ' << p[1] << ' ' << p[2];
        }
        for (const std::vector<double>& p : c.outside) {
            const double point[] = {0, p[0], p[1], p[2]};
            EXPECT_FALSE(zone.containsRealPoint(point, 4)) << p[0] << ' ' << p[1] << ' ' << p[2];
        }
    }
}

// A member of a federation over the reference clock and x, from x >= low
// (or >) to x <= high (or <); high below 0 leaves x without upper bound.
dbm::fed_t member(int32_t low, bool lowStrict, int32_t high, bool highStrict)
{
    dbm::fed_t f(2);
    f.setUnconstrained();
    // Entry (0, 1) bounds 0 - x from above, so the lower bound is stored negated: x > 2 becomes 0
    // - x < -2.
    f.restrictEntry(0, 1, dbm::makeBound(-low, lowStrict));
    if (high >= 0) f.restrictEntry(1, 0, dbm::makeBound(high, highStrict));
    return f;
}

TEST(ExactValuation, AWindowRunsThroughMembersThatShareADelay)
{
    struct Case {
        const char* name;
        const char* x;
        std::vector<dbm::fed_t> members;
        bool found;
        double lower;
        bool lowerStrict;
        double upper;
        bool upperStrict;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // From x = 0.5, the members [1, 2] and [2, 3) share x = 2, so the window runs from 0.5 to 2.5,
    // open at the end. With (2, 3] as the second member no delay is shared, and the window stops
    // at 1.5, closed, in whichever order the members are added. A lower bound already passed gives
    // a start of 0, not a negative delay.
    const Case cases[] = {
        {"inside", "1.5", {member(1, false, 2, false)}, true, 0, false, 0.5, false},
        {"ahead, open", "0.5", {member(1, true, 2, true)}, true, 0.5, true, 1.5, true},
        {"overlapping members", "0.5", {member(1, false, 2, false), member(2, false, 3, true)},
         true, 0.5, false, 2.5, true},
        {"members that touch at no delay", "0.5",
         {member(1, false, 2, false), member(2, true, 3, false)}, true, 0.5, false, 1.5, false},
        {"a closed end meets an open one", "0.5",
         {member(2, true, 3, false), member(1, false, 2, false)}, true, 0.5, false, 1.5, false},
        {"no end", "0.5", {member(1, false, 2, false), member(2, false, -1, false)},
         true, 0.5, false, inf, true},
        {"passed", "2.5", {member(1, false, 2, false)}, false, 0, false, 0, false},
        {"a hair before the bound", "1.99999999999999999999", {member(2, false, 3, true)},
         true, 1e-20, false, 1.0, true},
        {"at the bound, open", "2", {member(2, true, 3, false)}, true, 0, true, 1, false},
        {"a hair past a closed bound", "2.00000000000000000001", {member(0, false, 2, false)},
         false, 0, false, 0, false},
        {"large values", "1000000.5", {member(1000000, true, 1000001, true)},
         true, 0, false, 0.5, true},
        {"large values, ahead", "999999.7", {member(1000000, true, 1000001, false)},
         true, 0.3, true, 1.3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dbm::fed_t zone(2);
        for (const dbm::fed_t& m : c.members) zone.uniteWith(m);
        const ExactValuation clocks = valuationOf({c.x});
        DelayEnd lower, upper;
        ASSERT_EQ(clocks.window(zone, lower, upper), c.found);
        // Without a window the two ends carry no result, so the remaining columns of such a row
        // are only fillers.
        if (!c.found) continue;
        EXPECT_EQ(clocks.measure(lower), c.lower);
        EXPECT_EQ(lower.strict, c.lowerStrict);
        EXPECT_EQ(clocks.measure(upper), c.upper);
        EXPECT_EQ(upper.strict, c.upperStrict);
    }
}

// A difference of two clocks holds at every delay or at none.
TEST(ExactValuation, AWindowKeepsTheDifferencesOfTheValues)
{
    dbm::fed_t zone(3);
    zone.setUnconstrained();
    zone.restrictEntry(1, 2, dbm::boundLE(1000));  // x - y <= 1000
    // Leaves x room for delays up to 9.7, so that only the difference can decide between the two
    // valuations below.
    zone.restrictEntry(1, 0, dbm::boundLE(1000010));
    DelayEnd lower, upper;
    EXPECT_TRUE(valuationOf({"1000000.3", "999000.3"}).window(zone, lower, upper));
    // Here x - y is 1000.00000000000001, just over the bound, and waiting adds the same amount to
    // both clocks. As doubles, the two values of y would be the same number.
    EXPECT_FALSE(valuationOf({"1000000.3", "999000.29999999999999"}).window(zone, lower, upper));
}

}  // namespace
