/*
 * Checks a store that keeps zone matrices under ticket numbers, limited by a budget of bytes and a
 * count of slots. Each test builds zones that are easy to tell apart with zoneOf(), hands them to
 * keep() and compares what matrix() returns for the ticket. Ticket 0 means that the zone was not
 * kept. While a zone waits, the store accepts only zones of the same dimension.
 */
#include "verifier/lists/waiting_zones.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "dbm/dbm.h"

namespace {

// 0 <= x_i <= c + i for every clock: zones of one dimension told apart by c.
dbm::zone_t zoneOf(uint32_t n, int32_t c)
{
    std::vector<dbm::entry_t> m(size_t(n) * n);
    dbm_setUnconstrained(m.data(), n);
    // With n = 3 and c = 1 this gives x_1 <= 2 and x_2 <= 3, so a mix-up of zones or of clocks
    // shows in the matrix.
    for (uint32_t i = 1; i < n; ++i)
        dbm_restrict(m.data(), n, i, 0, dbm::boundLE(c + int32_t(i)));
    return dbm::zone_t(m.data(), n);
}

bool holds(const WaitingZones& w, uint32_t ticket, const dbm::zone_t& z)
{
    const uint32_t n = z.dimension();
    // The dimension is compared first, because n * n entries are then read from the store.
    return w.dimension() == n && std::equal(z.matrix(), z.matrix() + n * n, w.matrix(ticket));
}

constexpr std::size_t zoneBytes(uint32_t n) { return std::size_t(n) * n * sizeof(dbm::entry_t); }

TEST(WaitingZones, KeepsUpToTheBudgetAndReusesDroppedSlots)
{
    // Room for three and a half zones: the half gives no slot, so the limit is 3.
    WaitingZones w(3 * zoneBytes(4) + zoneBytes(4) / 2);
    std::vector<uint32_t> tickets;
    for (int32_t c = 0; c < 3; ++c) {
        tickets.push_back(w.keep(zoneOf(4, c)));
        ASSERT_NE(tickets.back(), 0u);
    }
    EXPECT_EQ(w.slotLimit(), 3u);
    EXPECT_EQ(w.keep(zoneOf(4, 9)), 0u) << "over the budget";
    for (int32_t c = 0; c < 3; ++c)
        EXPECT_TRUE(holds(w, tickets[size_t(c)], zoneOf(4, c)));

    w.drop(tickets[1]);
    // Dropping ticket 0 does nothing, so the count of 2 below comes from the other drop alone.
    w.drop(0);
    EXPECT_EQ(w.keptCount(), 2u);
    const uint32_t again = w.keep(zoneOf(4, 7));
    EXPECT_EQ(again, tickets[1]);
    EXPECT_TRUE(holds(w, again, zoneOf(4, 7)));
    // The neighbours of a reused slot are untouched.
    EXPECT_TRUE(holds(w, tickets[0], zoneOf(4, 0)));
    EXPECT_TRUE(holds(w, tickets[2], zoneOf(4, 2)));
}

TEST(WaitingZones, KeepsOnlyZonesWorthKeepingOfOneDimension)
{
    WaitingZones w(64 * zoneBytes(6));
    EXPECT_EQ(w.keep(dbm::zone_t(5)), 0u) << "empty";
    EXPECT_EQ(w.keep(dbm::zone_t::dimensionOne()), 0u) << "nothing to decode";

    const uint32_t first = w.keep(zoneOf(3, 1));
    ASSERT_NE(first, 0u);
    EXPECT_EQ(w.keep(zoneOf(6, 1)), 0u) << "another dimension while one waits";
    // With the last waiting zone gone the store is free to take another dimension.
    w.drop(first);
    const uint32_t wide = w.keep(zoneOf(6, 2));
    ASSERT_NE(wide, 0u);
    EXPECT_TRUE(holds(w, wide, zoneOf(6, 2)));
    EXPECT_EQ(w.slotLimit(), 64u);

    w.clear();
    EXPECT_EQ(w.keptCount(), 0u);
    EXPECT_EQ(WaitingZones(0).keep(zoneOf(3, 1)), 0u) << "no budget";
}

// Small zones are bounded by the count of slots, large ones by the bytes.
TEST(WaitingZones, TheSlotCountAndTheBytesBoundTheSlots)
{
    struct Case
    {
        std::size_t bytes;
        uint32_t slots;
        uint32_t n;
        uint32_t limit;
    };
    // The limit is the smaller of the slot count and the whole zones that fit the bytes: room for
    // 10 zones gives 4 with 4 slots and 10 with 40.
    const Case cases[] = {
        {WaitingZones::defaultBudgetBytes, WaitingZones::defaultSlots, 11, 1024},
        {WaitingZones::defaultBudgetBytes, WaitingZones::defaultSlots, 41, 1024},
        {WaitingZones::defaultBudgetBytes / 4, WaitingZones::defaultSlots, 41, 311},
        {10 * zoneBytes(3), 4, 3, 4},
        {10 * zoneBytes(3), 40, 3, 10},
    };
    for (const Case& c : cases) {
        WaitingZones w(c.bytes, c.slots);
        uint32_t kept = 0;
        while (w.keep(zoneOf(c.n, int32_t(kept))) != 0)
            ++kept;
        EXPECT_EQ(kept, c.limit) << c.n;
        EXPECT_EQ(w.slotLimit(), c.limit);
    }
}

// Slots are added as zones wait; the ones kept before growth stay whole.
TEST(WaitingZones, GrowingKeepsEveryWaitingZone)
{
    WaitingZones w(100 * zoneBytes(5));
    std::vector<uint32_t> tickets;
    for (int32_t c = 0; c < 100; ++c)
        tickets.push_back(w.keep(zoneOf(5, c)));
    // Compared only after all 100 are in, so that the earliest zones have been through every
    // growth.
    for (int32_t c = 0; c < 100; ++c)
        ASSERT_TRUE(holds(w, tickets[size_t(c)], zoneOf(5, c))) << c;
    EXPECT_EQ(w.keptCount(), 100u);
}

} // namespace
