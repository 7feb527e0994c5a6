/*
 * Checks the word array helpers, the bit counting functions and the floating point stepping
 * functions against hand-made cases, simple reference loops and the standard library. Array
 * lengths cluster around multiples of eight, so that both whole blocks and leftover words are
 * covered. Marker values placed next to or inside the arrays reveal writes outside the requested
 * words. The random inputs come from generators with fixed seeds, so a failure can be repeated.
 */
#include "base/words.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

// Lengths around the unrolling by eight.
const uint32_t lengths[] = {0, 1, 7, 8, 9, 15, 16, 17, 180};

TEST(Words, CopyAndFillTouchExactlyNWords)
{
    for (uint32_t n : lengths) {
        // One guard word on each side of the n words: a write before or after the range changes
        // 0xAAAAAAAA.
        std::vector<uint32_t> src(n + 2), dst(n + 2, 0xAAAAAAAA);
        // The multiplier is odd, so different indices give different words modulo 2^32 and a copy
        // shifted by one position cannot pass.
        for (uint32_t i = 0; i < n + 2; ++i)
            src[i] = i * 2654435761u;
        base::copyWords(dst.data() + 1, src.data() + 1, n);
        EXPECT_EQ(dst[0], 0xAAAAAAAA);
        EXPECT_EQ(dst[n + 1], 0xAAAAAAAA);
        EXPECT_TRUE(std::equal(src.begin() + 1, src.begin() + 1 + n, dst.begin() + 1)) << n;

        base::fillWords(dst.data() + 1, n, 0x12345678);
        EXPECT_EQ(dst[0], 0xAAAAAAAA);
        EXPECT_EQ(dst[n + 1], 0xAAAAAAAA);
        // Counting over the whole vector, guards included, shows that exactly n words were filled.
        EXPECT_EQ(std::count(dst.begin(), dst.end(), 0x12345678u), n) << n;
    }
}

TEST(Words, DiffersFromValueFindsAnyDeviatingWord)
{
    // With length 0 a null pointer is accepted and no word deviates.
    EXPECT_EQ(base::differsFromValue(nullptr, 0, 5), 0u);
    for (uint32_t n : lengths) {
        std::vector<uint32_t> w(n, 0xFFFFFFFF);
        EXPECT_EQ(base::differsFromValue(w.data(), n, 0xFFFFFFFF), 0u) << n;
        for (uint32_t i = 0; i < n; ++i) {
            // Only the top bit differs, and only in one word, so each position has to be examined
            // in full width. The result is checked as zero or nonzero, not for a particular value.
            w[i] = 0x7FFFFFFF;
            EXPECT_NE(base::differsFromValue(w.data(), n, 0xFFFFFFFF), 0u) << n << " at " << i;
            w[i] = 0xFFFFFFFF;
        }
    }
}

TEST(Words, EqualWords)
{
    uint32_t a[17], b[17];
    for (uint32_t i = 0; i < 17; ++i)
        a[i] = b[i] = i;
    // The array has only 17 words, so the pointers must be compared before anything is read.
    EXPECT_TRUE(base::equalWords(a, a, 1000)); // same pointer: whatever n
    EXPECT_TRUE(base::equalWords(nullptr, nullptr, 3));
    // A single null pointer makes the answer false even for length 0, whereas two different
    // non-null arrays of length 0 are equal.
    EXPECT_FALSE(base::equalWords(nullptr, a, 0));
    EXPECT_FALSE(base::equalWords(a, nullptr, 0));
    EXPECT_TRUE(base::equalWords(a, b, 0));
    for (uint32_t n : {1u, 8u, 9u, 16u, 17u}) {
        EXPECT_TRUE(base::equalWords(a, b, n));
        for (uint32_t i = 0; i < n; ++i) {
            // Flips the top bit of one word. The same operation below restores it, so each round
            // tests a single difference.
            b[i] ^= 0x80000000;
            EXPECT_FALSE(base::equalWords(a, b, n)) << n << " at " << i;
            b[i] ^= 0x80000000;
        }
    }
}

TEST(Words, SortWordsUsesUnsignedOrder)
{
    struct Case { std::vector<uint32_t> in, out; };
    // The case with 0x80000000 and 0x7FFFFFFF would come out reversed under a signed comparison.
    // The empty case calls the sort with size 0.
    const Case cases[] = {
        {{}, {}},
        {{5}, {5}},
        {{2, 1}, {1, 2}},
        {{1, 2}, {1, 2}},
        {{3, 0xFFFFFFFF, 1}, {1, 3, 0xFFFFFFFF}},
        {{0x80000000, 0x7FFFFFFF, 0}, {0, 0x7FFFFFFF, 0x80000000}},
        {{4, 4, 4, 1, 4}, {1, 4, 4, 4, 4}},
        {{9, 8, 7, 6, 5, 4, 3, 2, 1, 0}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> w = c.in;
        base::sortWords(w.data(), w.size());
        EXPECT_EQ(w, c.out);
    }
}

TEST(Words, SortWordsAgreesWithStandardSort)
{
    std::mt19937 rng(11);
    for (uint32_t n : {3u, 50u, 1000u}) {
        // A range of 2 yields only zeros and ones, hence long runs of duplicates, 100 gives some
        // repeats, and the last value selects the raw 32-bit draws.
        for (uint32_t range : {2u, 100u, 0xFFFFFFFFu}) {
            std::vector<uint32_t> w(n);
            for (auto& x : w)
                x = range == 0xFFFFFFFFu ? rng() : rng() % range;
            std::vector<uint32_t> expected = w;
            std::sort(expected.begin(), expected.end());
            base::sortWords(w.data(), n);
            EXPECT_EQ(w, expected) << n << " " << range;
        }
    }
    // Long sorted and reversed runs: the recursion stays shallow.
    for (bool reversed : {false, true}) {
        // Ascending input runs from 0 to 199999, reversed input from 200000 down to 1.
        std::vector<uint32_t> big(200000);
        for (uint32_t i = 0; i < big.size(); ++i)
            big[i] = reversed ? big.size() - i : i;
        std::vector<uint32_t> expected = big;
        std::sort(expected.begin(), expected.end());
        base::sortWords(big.data(), big.size());
        EXPECT_EQ(big, expected);
    }
}

TEST(Words, QuickSortWordsSortsInclusiveRangeOnly)
{
    uint32_t w[] = {9, 3, 2, 1, 0};
    // Both pointers are inclusive: 3, 2, 1 become 1, 2, 3, while the outer 9 and 0 would move if
    // the sort strayed past either end.
    base::quickSortWords(w + 1, w + 3);
    EXPECT_EQ(std::vector<uint32_t>(w, w + 5), (std::vector<uint32_t>{9, 1, 2, 3, 0}));
}

TEST(Words, NumberSetBits)
{
    // Bits 0 and 2 are set in the first word and bit 31 in the second, which is position 32 + 31 =
    // 63. The table maps each set position to its rank: 0, 1 and 2.
    const uint32_t bits[] = {0x5, 0x80000000};
    // 99 marks entries that were not written, as entries for clear bits must keep their old value.
    std::vector<uint32_t> table(64, 99);
    EXPECT_EQ(base::numberSetBits(bits, 2, table.data()), 3u);
    EXPECT_EQ(table[0], 0u);
    EXPECT_EQ(table[2], 1u);
    EXPECT_EQ(table[63], 2u);
    for (uint32_t p : {1u, 3u, 31u, 32u, 62u})
        EXPECT_EQ(table[p], 99u) << "clear bit " << p << " was written";

    EXPECT_EQ(base::numberSetBits(bits, 0, table.data()), 0u);
    const uint32_t full[] = {0xFFFFFFFF};
    EXPECT_EQ(base::numberSetBits(full, 1, table.data()), 32u);
    EXPECT_EQ(table[31], 31u);
}

TEST(Words, BitCountCountsEveryBitOfSixtyFour)
{
    const struct
    {
        uint64_t word;
        uint32_t bits;
    } cases[] = {{0, 0},
                 {1, 1},
                 {uint64_t(1) << 63, 1},
                 {0xffffffffu, 32},
                 {0xffffffff00000000u, 32},
                 {~uint64_t(0), 64},
                 {0x5555555555555555u, 32},
                 {0x8000000180000001u, 4},
                 {0x00ff00ff00ff00ffu, 32}};
    for (const auto& c : cases)
        EXPECT_EQ(base::bitCount(c.word), c.bits) << std::hex << c.word;
    std::mt19937_64 rng(5);
    for (int k = 0; k < 1000; ++k) {
        // ANDing two draws leaves about a quarter of the bits set, giving sparser words than a
        // single draw.
        const uint64_t w = rng() & rng();
        uint32_t slow = 0;
        for (uint64_t v = w; v; v >>= 1)
            slow += uint32_t(v & 1);
        ASSERT_EQ(base::bitCount(w), slow) << std::hex << w;
    }
}

TEST(Words, NextAboveAndBelow)
{
    const double inf = std::numeric_limits<double>::infinity();
    // Infinities come back unchanged in both directions, and NaN stays NaN.
    EXPECT_EQ(base::nextAbove(inf, 1e-6), inf);
    EXPECT_EQ(base::nextAbove(-inf, 1e-6), -inf);
    EXPECT_EQ(base::nextBelow(inf, 1e-6), inf);
    EXPECT_EQ(base::nextBelow(-inf, 1e-6), -inf);
    EXPECT_TRUE(std::isnan(base::nextAbove(NAN, 1.0)));
    EXPECT_TRUE(std::isnan(base::nextBelow(NAN, 1.0)));

    // A step large enough to change the value is applied as given, without doubling.
    EXPECT_EQ(base::nextAbove(3.0, 2e-6), 3.0 + 2e-6);
    EXPECT_EQ(base::nextBelow(3.0, 2e-6), 3.0 - 2e-6);

    // 1e-20 is far below the precision at 1.0: the step doubles until the sum
    // leaves 1.0, and the result is the first representable value reached.
    double step = 1e-20;
    // Fourteen doublings give about 1.64e-16, more than half the spacing of doubles above 1.0
    // (about 1.11e-16), so the sum rounds up to the next double.
    while (1.0 + step <= 1.0)
        step *= 2;
    double up = base::nextAbove(1.0, 1e-20);
    EXPECT_GT(up, 1.0);
    EXPECT_EQ(up, 1.0 + step);
    EXPECT_LE(up, std::nextafter(1.0, 2.0) * (1 + 1e-15));

    double down = base::nextBelow(1e6, 1e-12);
    EXPECT_LT(down, 1e6);
    // Allows a descent of at most two representable values.
    EXPECT_GE(down, std::nextafter(std::nextafter(1e6, 0.0), 0.0));

    // No finite double lies above the maximum, so the result is infinity.
    EXPECT_EQ(base::nextAbove(std::numeric_limits<double>::max(), 1.0), inf);
}

} // namespace
