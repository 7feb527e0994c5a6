#include "base/random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// Saves and restores the process-wide seed so tests do not leak it.
class RandomTest : public ::testing::Test
{
protected:
    void SetUp() override { saved = base::randomSeed; }
    void TearDown() override { base::randomSeed = saved; }

    int32_t saved = 0;
};

TEST_F(RandomTest, SeedFiveFourEightNineGivesTheReferenceSequence)
{
    base::RandomGenerator::setSeed(5489);
    base::RandomGenerator g;
    const uint32_t first[] = {3499211612u, 581869302u, 3890346734u, 3586334585u, 545404204u};
    for (uint32_t expected : first) EXPECT_EQ(g.uniformInt(0xffffffffu), expected);
    for (int i = 5; i < 9999; ++i) g.uniformInt(0xffffffffu);
    EXPECT_EQ(g.uniformInt(0xffffffffu), 4123659995u);  // the 10000th output
}

TEST_F(RandomTest, EachGeneratorTakesTheSeedAndAdvancesIt)
{
    base::RandomGenerator::setSeed(1000);
    base::RandomGenerator a, b;
    EXPECT_EQ(base::randomSeed, 1002);

    base::RandomGenerator ref;
    ref.reseed(1000);
    EXPECT_EQ(a.uniformInt(0xffffffffu), ref.uniformInt(0xffffffffu));
    ref.reseed(1001);
    EXPECT_EQ(b.uniformInt(0xffffffffu), ref.uniformInt(0xffffffffu));
}

TEST_F(RandomTest, SeedWrapsAtTheTopOfTheRange)
{
    base::RandomGenerator::setSeed(std::numeric_limits<int32_t>::max());
    base::RandomGenerator g;
    EXPECT_EQ(base::randomSeed, std::numeric_limits<int32_t>::min());
}

TEST_F(RandomTest, ReseedRestartsTheSequence)
{
    base::RandomGenerator g;
    g.reseed(77);
    uint32_t a = g.uniformInt(0xffffffffu);
    g.uniformInt(0xffffffffu);
    g.reseed(77);
    EXPECT_EQ(g.uniformInt(0xffffffffu), a);
}

// Integer draws are floor(span * x / 2^32) over the raw output x, with the
// span taken in 64 bits so that the full 32-bit range does not wrap to 0.
TEST_F(RandomTest, IntegerDrawsScaleTheRawOutput)
{
    struct Case {
        const char* name;
        int32_t a, b;        // uniformRange(a, b) when useRange
        uint32_t n;          // uniformInt(n) otherwise
        bool useRange;
    };
    const Case cases[] = {
        {"int 0", 0, 0, 0u, false},
        {"int 1", 0, 0, 1u, false},
        {"int 6", 0, 0, 6u, false},
        {"int full range", 0, 0, 0xffffffffu, false},
        {"range -5..5", -5, 5, 0, true},
        {"range single value", 17, 17, 0, true},
        {"range full (0..-1)", 0, -1, 0, true},
        {"range full (min..max)", std::numeric_limits<int32_t>::min(),
         std::numeric_limits<int32_t>::max(), 0, true},
        {"range wrapping (max..min)", std::numeric_limits<int32_t>::max(),
         std::numeric_limits<int32_t>::min(), 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        base::RandomGenerator g, ref;
        ref.reseed(123);
        g.reseed(123);
        for (int i = 0; i < 200; ++i) {
            uint64_t x = ref.uniformInt(0xffffffffu);
            if (c.useRange) {
                uint64_t span = uint64_t{static_cast<uint32_t>(c.b) - static_cast<uint32_t>(c.a)} + 1;
                auto expected = static_cast<int32_t>(
                    static_cast<uint32_t>(c.a) + static_cast<uint32_t>((span * x) >> 32));
                ASSERT_EQ(g.uniformRange(c.a, c.b), expected);
            } else {
                uint64_t expected = ((uint64_t{c.n} + 1) * x) >> 32;
                ASSERT_EQ(g.uniformInt(c.n), expected);
            }
        }
    }
}

TEST_F(RandomTest, SmallIntegerDrawsFollowTheTopBits)
{
    base::RandomGenerator g, ref;
    g.reseed(9);
    ref.reseed(9);
    for (int i = 0; i < 100; ++i) {
        uint32_t x = ref.uniformInt(0xffffffffu);
        ASSERT_EQ(g.uniformInt(1), x >> 31);
    }
    for (int i = 0; i < 100; ++i) ASSERT_EQ(g.uniformInt(0), 0u);
}

TEST_F(RandomTest, WrappingRangeOnlyYieldsItsTwoEnds)
{
    base::RandomGenerator g;
    const int32_t lo = std::numeric_limits<int32_t>::min(), hi = std::numeric_limits<int32_t>::max();
    bool sawLo = false, sawHi = false;
    for (int i = 0; i < 200; ++i) {
        int32_t v = g.uniformRange(hi, lo);
        ASSERT_TRUE(v == hi || v == lo) << v;
        sawLo |= v == lo;
        sawHi |= v == hi;
    }
    EXPECT_TRUE(sawLo && sawHi);
}

TEST_F(RandomTest, RealDrawsScaleTheRawOutput)
{
    base::RandomGenerator g, ref;
    g.reseed(31);
    ref.reseed(31);
    const double word = 4294967295.0;
    for (int i = 0; i < 100; ++i) {
        double x = ref.uniformInt(0xffffffffu);
        double u = x / 4294967296.0;
        double v = word * u;
        switch (i % 4) {
        case 0: ASSERT_EQ(g.uniform01(), u); break;
        case 1: ASSERT_EQ(g.uniformReal(-2.0, 3.0), -2.0 + (5.0 * v) / word); break;
        case 2: ASSERT_EQ(g.uniformBelow(7.5), (7.5 * v) / word); break;
        case 3: ASSERT_EQ(g.exponential(2.0), -std::log(1.0 - u) / 2.0); break;
        }
    }
}

TEST_F(RandomTest, RealDrawsStayInsideTheirHalfOpenRanges)
{
    base::RandomGenerator g;
    for (int i = 0; i < 20000; ++i) {
        double u = g.uniform01();
        ASSERT_GE(u, 0.0);
        ASSERT_LT(u, 1.0);
        double r = g.uniformReal(10.0, 11.0);
        ASSERT_GE(r, 10.0);
        ASSERT_LT(r, 11.0);
        double e = g.exponential(0.5);
        ASSERT_TRUE(std::isfinite(e));
        ASSERT_GE(e, 0.0);
    }
}

}  // namespace
