#include "base/random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <set>
#include <string>
#include <vector>

namespace {

// Each test draws its generators from a sequence of its own.
class RandomTest : public ::testing::Test
{
protected:
    base::SeedSequence seeds;
};

std::vector<uint32_t> firstDraws(base::RandomGenerator& g, int n = 4)
{
    std::vector<uint32_t> draws;
    for (int i = 0; i < n; ++i)
        draws.push_back(g.uniformInt(0xffffffffu));
    return draws;
}

TEST_F(RandomTest, SeedFiveFourEightNineGivesTheReferenceSequence)
{
    base::RandomGenerator g(seeds);
    g.reseed(5489);
    const uint32_t first[] = {3499211612u, 581869302u, 3890346734u, 3586334585u, 545404204u};
    for (uint32_t expected : first) EXPECT_EQ(g.uniformInt(0xffffffffu), expected);
    for (int i = 5; i < 9999; ++i) g.uniformInt(0xffffffffu);
    EXPECT_EQ(g.uniformInt(0xffffffffu), 4123659995u);  // the 10000th output
}

// The generators of sequences started from one seed are the same, and
// differ from each other. Two sequences do not share their state: making a
// generator from one leaves the next generator of the other as it was.
TEST_F(RandomTest, ASeedGivesTheSameGeneratorsAgain)
{
    for (uint64_t seed : {uint64_t{0}, uint64_t{1000}, std::numeric_limits<uint64_t>::max()}) {
        base::SeedSequence once(seed), again(seed);
        base::RandomGenerator a(once);
        base::RandomGenerator c(again);
        base::RandomGenerator b(once);
        base::RandomGenerator d(again);
        const std::vector<uint32_t> first = firstDraws(a);
        EXPECT_EQ(firstDraws(c), first) << seed;
        EXPECT_EQ(firstDraws(d), firstDraws(b)) << seed;
        EXPECT_NE(firstDraws(a), firstDraws(b)) << seed;
    }
}

// Neighbouring seeds, as two processes seeded from the clock a second
// apart would have, share no generator: a generator's seed is mixed, not
// the process's seed plus its number.
TEST_F(RandomTest, NeighbouringSeedsShareNoGenerator)
{
    std::set<std::vector<uint32_t>> seen;
    for (uint64_t seed = 1000; seed < 1004; ++seed) {
        base::SeedSequence sequence(seed);
        for (int k = 0; k < 4; ++k) {
            base::RandomGenerator g(sequence);
            EXPECT_TRUE(seen.insert(firstDraws(g)).second) << "seed " << seed << " generator " << k;
        }
    }
}

TEST_F(RandomTest, FreshSeedsDiffer)
{
    std::set<uint64_t> seeds;
    for (int i = 0; i < 100; ++i)
        seeds.insert(base::freshSeed());
    EXPECT_EQ(seeds.size(), 100u);
}

TEST_F(RandomTest, ReseedRestartsTheSequence)
{
    base::RandomGenerator g(seeds);
    g.reseed(77);
    uint32_t a = g.uniformInt(0xffffffffu);
    g.uniformInt(0xffffffffu);
    g.reseed(77);
    EXPECT_EQ(g.uniformInt(0xffffffffu), a);
}

// Integer draws are floor(span * x / 2^32) over the raw output x, with the
// span taken in 64 bits so that the full 32-bit range does not wrap to 0.
// The expected draws were worked out from the first six outputs of MT19937
// seeded with 123: 2991312382, 3062119789, 1228959102, 1840268610,
// 974319580, 2967327842 (for example 7 * 2991312382 / 2^32 = 4.875 for
// uniformInt(6), and min + x for the full range [min, max]).
TEST_F(RandomTest, IntegerDrawsScaleTheRawOutput)
{
    constexpr int32_t lo = std::numeric_limits<int32_t>::min(), hi = std::numeric_limits<int32_t>::max();
    struct Case {
        const char* name;
        int32_t a, b;        // uniformRange(a, b) when useRange
        uint32_t n;          // uniformInt(n) otherwise
        bool useRange;
        int64_t draws[6];
    };
    const Case cases[] = {
        {"int 0", 0, 0, 0u, false, {0, 0, 0, 0, 0, 0}},
        {"int 1", 0, 0, 1u, false, {1, 1, 0, 0, 0, 1}},
        {"int 6", 0, 0, 6u, false, {4, 4, 2, 2, 1, 4}},
        {"int full range", 0, 0, 0xffffffffu, false,
         {2991312382, 3062119789, 1228959102, 1840268610, 974319580, 2967327842}},
        {"range -5..5", -5, 5, 0, true, {2, 2, -2, -1, -3, 2}},
        {"range single value", 17, 17, 0, true, {17, 17, 17, 17, 17, 17}},
        {"range full (0..-1)", 0, -1, 0, true,
         {-1303654914, -1232847507, 1228959102, 1840268610, 974319580, -1327639454}},
        {"range full (min..max)", lo, hi, 0, true,
         {843828734, 914636141, -918524546, -307215038, -1173164068, 819844194}},
        {"range wrapping (max..min)", hi, lo, 0, true, {lo, lo, hi, hi, hi, lo}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        base::RandomGenerator g(seeds);
        g.reseed(123);
        for (int64_t expected : c.draws) {
            if (c.useRange)
                ASSERT_EQ(g.uniformRange(c.a, c.b), expected);
            else
                ASSERT_EQ(g.uniformInt(c.n), expected);
        }
    }
}

// uniformInt(1) is the top bit of the raw output: the first sixteen outputs
// of MT19937 seeded with 9 have it set at the third and the twelfth only.
TEST_F(RandomTest, SmallIntegerDrawsFollowTheTopBits)
{
    base::RandomGenerator g(seeds);
    g.reseed(9);
    std::string bits;
    for (int i = 0; i < 16; ++i)
        bits += char('0' + g.uniformInt(1));
    EXPECT_EQ(bits, "0010000000010000");
    for (int i = 0; i < 100; ++i) ASSERT_EQ(g.uniformInt(0), 0u);
}

TEST_F(RandomTest, WrappingRangeOnlyYieldsItsTwoEnds)
{
    base::RandomGenerator g(seeds);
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

// Worked out from the first outputs x of MT19937 seeded with 31 (1228591826,
// 124517975, 4115032080, 1384409982, ...), with u = x / 2^32 and
// v = 4294967295 u: uniform01 is u, uniformReal(a, b) is a + (b - a) v /
// 4294967295, uniformBelow(c) is c v / 4294967295 and exponential(r) is
// -ln(1 - u) / r. The draws alternate between the four forms.
TEST_F(RandomTest, RealDrawsScaleTheRawOutput)
{
    base::RandomGenerator g(seeds);
    g.reseed(31);
    const double expected[] = {
        0.286053825635463,   -1.8550419986713678, 7.1857917588204145, 0.19454968064347908,
        0.77031292812898755, 1.0571790307294577,  7.4015250324737281, 0.51982748759032149,
    };
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        switch (i % 4) {
        case 0: EXPECT_DOUBLE_EQ(g.uniform01(), expected[i]); break;
        case 1: EXPECT_DOUBLE_EQ(g.uniformReal(-2.0, 3.0), expected[i]); break;
        case 2: EXPECT_DOUBLE_EQ(g.uniformBelow(7.5), expected[i]); break;
        case 3: EXPECT_DOUBLE_EQ(g.exponential(2.0), expected[i]); break;
        }
    }
    // uniform01 is exact: x / 2^32 needs no rounding.
    g.reseed(31);
    EXPECT_EQ(g.uniform01(), 1228591826.0 / 4294967296.0);
}

TEST_F(RandomTest, RealDrawsStayInsideTheirHalfOpenRanges)
{
    base::RandomGenerator g(seeds);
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
