/*
 * Pins down how a difference bound, a value with a strict or non-strict comparison, is packed into
 * one integer, and checks the operations on that form. The raw integer is twice the value, plus
 * one when the bound is non-strict. Comparing raw integers therefore compares tightness, and the
 * tests for sums, contradiction and negation build on this. The last test covers bit sets stored
 * in 32-bit words.
 */
#include <gtest/gtest.h>

#include "dbm/constraints.h"

namespace {

using dbm::entry_t;

TEST(Bounds, Encoding)
{
    struct Case {
        entry_t encoded;
        entry_t expected;
        int32_t value;
        bool strict;
    };
    // For example, <= 3 is 2 * 3 + 1 = 7 and < 3 is 6, while <= -3 is -6 + 1 = -5. INF is the
    // strict bound with value 0x3fffffff.
    const Case cases[] = {
        {dbm::boundLE(0), 1, 0, false},
        {dbm::boundLS(0), 0, 0, true},
        {dbm::boundLE(3), 7, 3, false},
        {dbm::boundLS(3), 6, 3, true},
        {dbm::boundLE(-3), -5, -3, false},
        {dbm::boundLS(-3), -6, -3, true},
        {dbm::makeBound(-2, true), -4, -2, true},
        {dbm::makeBound(-2, false), -3, -2, false},
        {dbm::boundLS(0x3fffffff), dbm::INF, 0x3fffffff, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.encoded, c.expected);
        EXPECT_EQ(dbm::boundValue(c.encoded), c.value) << c.expected;
        EXPECT_EQ(dbm::isStrict(c.encoded), c.strict) << c.expected;
    }
}

TEST(Bounds, OrderIsTightness)
{
    // Each bound is strictly tighter than the next one.
    const entry_t chain[] = {dbm::boundLS(-1), dbm::boundLE(-1), dbm::boundLS(0), dbm::boundLE(0),
                             dbm::boundLS(5),  dbm::boundLE(5),  dbm::MAX_FINITE, dbm::INF};
    // The first six raw values are -2, -1, 0, 1, 10 and 11: at equal value, strict comes just
    // below non-strict.
    for (size_t k = 0; k + 1 < std::size(chain); ++k) EXPECT_LT(chain[k], chain[k + 1]);
    EXPECT_TRUE(dbm::isFinite(dbm::MAX_FINITE));
    EXPECT_TRUE(dbm::isInfinite(dbm::INF));
    // The raw value just above INF counts as infinite too.
    EXPECT_TRUE(dbm::isInfinite(0x7fffffff));
}

TEST(Bounds, Sum)
{
    struct Case {
        entry_t a, b, sum;
    };
    // A sum is non-strict only if both bounds are. Raw values cannot simply be added: <= 3 and <=
    // -3 are 7 and -5, which add to 2, but <= 0 is 1. An infinite operand makes the sum infinite.
    const Case cases[] = {
        {dbm::boundLE(3), dbm::boundLE(-3), dbm::boundLE(0)},
        {dbm::boundLS(3), dbm::boundLE(-3), dbm::boundLS(0)},
        {dbm::boundLE(3), dbm::boundLS(-3), dbm::boundLS(0)},
        {dbm::boundLS(3), dbm::boundLS(4), dbm::boundLS(7)},
        {dbm::boundLE(-2), dbm::boundLE(-5), dbm::boundLE(-7)},
        {dbm::boundLE(3), dbm::INF, dbm::INF},
        {dbm::INF, dbm::boundLS(-9), dbm::INF},
        {dbm::INF, dbm::INF, dbm::INF},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dbm::addBounds(c.a, c.b), c.sum) << c.a << " + " << c.b;
        EXPECT_EQ(dbm::addBounds(c.b, c.a), c.sum) << c.b << " + " << c.a;
        // addFinite is called only when both operands are finite; addBounds also takes INF.
        if (dbm::isFinite(c.a) && dbm::isFinite(c.b)) { EXPECT_EQ(dbm::addFinite(c.a, c.b), c.sum); }
    }
}

TEST(Bounds, Contradiction)
{
    // One bound limits x from above, the other limits -x. They contradict when their sum is
    // tighter than <= 0: <= 1 and <= -2 add to <= -1. The pair 2 < x < 3 is satisfiable because x
    // need not be an integer.
    struct Case {
        entry_t a, b;
        bool contradictory;
    };
    const Case cases[] = {
        {dbm::boundLE(2), dbm::boundLS(-2), true},    // x <= 2 and x > 2
        {dbm::boundLE(2), dbm::boundLE(-2), false},   // x == 2
        {dbm::boundLS(2), dbm::boundLE(-2), true},    // x < 2 and x >= 2
        {dbm::boundLS(3), dbm::boundLS(-2), false},   // 2 < x < 3
        {dbm::boundLE(1), dbm::boundLE(-2), true},    // x <= 1 and x >= 2
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dbm::contradicts(c.a, c.b), c.contradictory) << c.a << " vs " << c.b;
        EXPECT_EQ(dbm::contradicts(c.b, c.a), c.contradictory) << c.b << " vs " << c.a;
    }
}

TEST(Bounds, RelaxStrictNegate)
{
    EXPECT_EQ(dbm::relaxBound(dbm::boundLS(4)), dbm::boundLE(4));
    EXPECT_EQ(dbm::relaxBound(dbm::boundLE(4)), dbm::boundLE(4));
    // INF is strict in its encoding, yet relaxing it must leave it as it is.
    EXPECT_EQ(dbm::relaxBound(dbm::INF), dbm::INF);
    EXPECT_EQ(dbm::strictBound(dbm::boundLE(-4)), dbm::boundLS(-4));
    // The opposite of x <= 3 is x > 3, that is -x < -3, so both the sign and the strictness
    // change.
    EXPECT_EQ(dbm::negateBound(dbm::boundLE(3)), dbm::boundLS(-3));
    EXPECT_EQ(dbm::negateBound(dbm::boundLS(3)), dbm::boundLE(-3));
}

TEST(Bounds, BitSets)
{
    EXPECT_EQ(dbm::bitWords(1), 1u);
    EXPECT_EQ(dbm::bitWords(32), 1u);
    EXPECT_EQ(dbm::bitWords(33), 2u);
    dbm::clockBits set[2] = {0, 0};
    dbm::setBit(set, 0);
    // Position 33 is bit 1 of the second word, hence the value 2 below.
    dbm::setBit(set, 33);
    EXPECT_EQ(set[0], 1u);
    EXPECT_EQ(set[1], 2u);
    EXPECT_TRUE(dbm::testBit(set, 33));
    EXPECT_FALSE(dbm::testBit(set, 32));
    dbm::clearBit(set, 33);
    EXPECT_EQ(set[1], 0u);
}

}  // namespace
