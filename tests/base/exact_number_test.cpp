// Exact numbers: decimals as a client writes them, exact values of doubles,
// and the bucket a value falls in among multiples of a decimal width.
#include "base/exact_number.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "base/exceptions.h"

namespace {

using base::BucketGrid;
using base::Decimal;
using base::Ratio;

TEST(Decimal, ReadsTheValueAsWritten)
{
    const struct
    {
        const char* text;
        uint64_t numerator;
        uint64_t denominator;
        double nearest;
    } cases[] = {
        {"0.68", 68, 100, 0.68},
        {"0.680", 68, 100, 0.68},
        {"6.8e-1", 68, 100, 0.68},
        {"68E-2", 68, 100, 0.68},
        {"+.5", 1, 2, 0.5},
        {"3.", 3, 1, 3},
        {"1e9", 1000000000, 1, 1e9},
        {"000123.4500", 12345, 100, 123.45},
        {"0", 0, 1, 0},
        {"-0.000", 0, 1, 0},
        // Zero with any exponent is zero.
        {"0e-99999999999999999999", 0, 1, 0},
        // More digits than a double holds: the double is the nearest one.
        {"0.1234567890123456789", 1234567890123456789u, 10000000000000000000u,
         0.1234567890123456789},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<Decimal> d = Decimal::parse(c.text);
        ASSERT_TRUE(d.has_value());
        EXPECT_TRUE(d->exact() == Ratio(c.numerator, c.denominator));
        EXPECT_EQ(d->nearest(), c.nearest);
        EXPECT_EQ(d->isZero(), c.numerator == 0);
    }
}

TEST(Decimal, RefusesWhatIsNoNumberOrOutOfReach)
{
    for (const char* text :
         {"", ".", "+", "e5", "1e", "1e+", "1x", "1.2.3", " 1", "1 ", "0x10", "inf", "nan", "-1",
          "-0.5e-3", "1e-401", "1e400", "0.0001e404"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(Decimal::parse(text).has_value());
    }
    // The edges of the reach.
    EXPECT_TRUE(Decimal::parse("1e-400").has_value());
    EXPECT_TRUE(Decimal::parse("1e399").has_value());
}

TEST(Ratio, ComparesDoublesWithDecimalsExactly)
{
    const auto decimal = [](const char* text) { return Decimal::parse(text).value().exact(); };
    const struct
    {
        Ratio a;
        Ratio b;
        int order;
    } cases[] = {
        // The double 0.1 lies above a tenth, 0.7 below seven tenths.
        {Ratio::ofDouble(0.1), decimal("0.1"), 1},
        {Ratio::ofDouble(0.7), decimal("0.7"), -1},
        {Ratio::ofDouble(0.5), decimal("0.5"), 0},
        // 75 times 0.68 is 51; in doubles it comes out above.
        {decimal("0.68").times(75), Ratio::ofDouble(51), 0},
        {Ratio::ofDouble(75 * 0.68), decimal("51"), 1},
        {Ratio::difference(1, -0.5), Ratio(3, 2), 0},
        {Ratio::difference(-0.5, -1.5), Ratio(1, 1), 0},
        {Ratio::difference(2, 2), Ratio(), 0},
        {Ratio::ofDouble(std::numeric_limits<double>::denorm_min()), Ratio(), 1},
        {Ratio::ofDouble(0x1p1000), Ratio::ofDouble(0x1p999).times(2), 0},
        {decimal("1e-400"), Ratio::ofDouble(std::numeric_limits<double>::denorm_min()), -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(compare(c.a, c.b), c.order);
        EXPECT_EQ(compare(c.b, c.a), -c.order);
    }
    EXPECT_THROW(Ratio::ofDouble(-1), Bug);
    EXPECT_THROW(Ratio::ofDouble(INFINITY), Bug);
    EXPECT_THROW(Ratio::difference(1, 2), Bug);
    EXPECT_THROW(Ratio(1, 0), Bug);
}

TEST(BucketGrid, PlacesValuesOnAndNearEdgesExactly)
{
    const struct
    {
        double origin;
        const char* width;
        double value;
        uint64_t bucket;
        bool onEdge;
    } cases[] = {
        {0, "0.68", 51, 75, true},
        {0, "0.68", std::nextafter(51.0, 0.0), 74, false},
        {0, "0.68", std::nextafter(51.0, 100.0), 75, false},
        // 7 / 0.07 is 99.99999999999999 in doubles.
        {0, "0.07", 7, 100, true},
        // The double 0.3 lies below three tenths.
        {0, "0.1", 0.3, 2, false},
        {0, "0.1", 0.5, 5, true},
        {0, "0.1", 0, 0, true},
        {1.5, "0.25", 2.25, 3, true},
        {-1, "0.5", 0, 2, true},
        {-1, "0.5", 0.1, 2, false},
        {0, "3", 1e-300, 0, false},
        {0, "3", 1e6 + 1, 333333, false},
        {0, "1e-6", 1, 1000000, true},
        {0, "0.12345678901234567891", 0.12345678901234567891, 0, false},
        // A width whose numerator or denominator passes 64 bits.
        {0, "2.50000000000000000000000", 5, 2, true},
        {0, "0.12345678901234567891", 0.24691357802469135782, 1, false},
        // 1.1 - 0.1 is a little above 1 in exact arithmetic on the doubles.
        {0.1, "0.5", 1.1, 2, false},
        {0.1, "0.5", 0.6, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.origin << " " << c.width << " " << c.value);
        const BucketGrid grid(c.origin, Decimal::parse(c.width).value());
        const BucketGrid::Place place = grid.place(c.value);
        EXPECT_EQ(place.bucket, c.bucket);
        EXPECT_EQ(place.onEdge, c.onEdge);
    }
    const BucketGrid grid(0, Decimal::parse("1").value());
    EXPECT_THROW(grid.place(-1), Bug);
    EXPECT_THROW(grid.place(NAN), Bug);
    EXPECT_THROW(grid.place(0x1p60), Bug);
    EXPECT_THROW(BucketGrid(0, Decimal()), Bug);
}

// Whole bounds and widths in hundredths, against whole-number arithmetic:
// doubles put 199 of these bounds one bucket off.
TEST(BucketGrid, PlacesWholeBoundsAmongHundredths)
{
    for (int64_t width = 1; width <= 1000; ++width) {
        const BucketGrid grid(0, Ratio(uint64_t(width), 100), double(width) / 100);
        for (int64_t bound = 1; bound <= 200; ++bound) {
            const BucketGrid::Place place = grid.place(double(bound));
            ASSERT_EQ(place.bucket, uint64_t(100 * bound / width)) << bound << " " << width;
            ASSERT_EQ(place.onEdge, 100 * bound % width == 0) << bound << " " << width;
        }
    }
}

} // namespace
