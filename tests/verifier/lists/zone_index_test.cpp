#include "verifier/lists/zone_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

#include "bench/random_zone.h"
#include "dbm/dbm.h"

namespace {

using bench_support::Matrix;
using bench_support::randomZone;

// Bounds over clocks x and y: lower and upper of each, and of x - y.
Matrix box(int32_t xl, int32_t xu, int32_t yl, int32_t yu)
{
    Matrix m(9);
    dbm_setUnconstrained(m.data(), 3);
    EXPECT_TRUE(dbm_restrict(m.data(), 3, 0, 1, dbm::boundLE(-xl)));
    EXPECT_TRUE(dbm_restrict(m.data(), 3, 1, 0, dbm::boundLE(xu)));
    EXPECT_TRUE(dbm_restrict(m.data(), 3, 0, 2, dbm::boundLE(-yl)));
    EXPECT_TRUE(dbm_restrict(m.data(), 3, 2, 0, dbm::boundLE(yu)));
    return m;
}

std::vector<const dbm::entry_t*> pointers(const std::vector<Matrix>& zones)
{
    std::vector<const dbm::entry_t*> out;
    for (const Matrix& z : zones)
        out.push_back(z.data());
    return out;
}

std::set<intptr_t> hitItems(const ZoneIndex& index, const dbm::entry_t* m)
{
    std::vector<ZoneIndex::Hit> hits;
    index.collect(m, hits);
    std::set<intptr_t> items;
    for (const ZoneIndex::Hit& h : hits)
        items.insert(reinterpret_cast<intptr_t>(h.item));
    return items;
}

void* itemOf(size_t i) { return reinterpret_cast<void*>(intptr_t(i + 1)); }

// Against the plain walk: every stored zone that includes the searched zone
// or lies inside it is a hit, whatever the dimension, the bits chosen from
// a part of the zones only, and removals in between.
TEST(ZoneIndex, HitsEveryZoneThePlainWalkRelates)
{
    struct Case
    {
        uint32_t dimension;
        size_t zones;
        size_t sampled;
    };
    const Case cases[] = {{2, 200, 200}, {3, 400, 50}, {5, 600, 600}, {9, 800, 100}, {12, 300, 300}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dimension);
        std::mt19937 rng(c.dimension);
        std::vector<Matrix> zones;
        for (size_t i = 0; i < c.zones; ++i)
            zones.push_back(randomZone(rng, c.dimension));
        // Pairs where one holds the other, so that there is something to find.
        for (size_t i = 0; i + 1 < c.zones; i += 7) {
            zones[i + 1] = zones[i];
            dbm_delay(zones[i + 1].data(), c.dimension);
        }
        ZoneIndex index(c.dimension);
        std::vector<const dbm::entry_t*> all = pointers(zones);
        index.chooseBits(std::vector<const dbm::entry_t*>(all.begin(), all.begin() + ptrdiff_t(c.sampled)));
        std::vector<uint32_t> slots;
        for (size_t i = 0; i < zones.size(); ++i)
            slots.push_back(index.insert(itemOf(i), int32_t(i), zones[i].data()));
        std::vector<bool> present(zones.size(), true);
        for (size_t i = 0; i < zones.size(); i += 5) {
            index.remove(slots[i]);
            present[i] = false;
        }
        size_t related = 0;
        size_t hitsTotal = 0;
        for (size_t q = 0; q < zones.size(); ++q) {
            const std::set<intptr_t> hits = hitItems(index, zones[q].data());
            hitsTotal += hits.size();
            for (size_t i = 0; i < zones.size(); ++i) {
                const bool relatedPair =
                    dbm_compare(zones[q].data(), zones[i].data(), c.dimension) != dbm::DIFFERENT;
                const bool hit = hits.count(intptr_t(i + 1)) != 0;
                if (present[i] && relatedPair) {
                    ++related;
                    EXPECT_TRUE(hit) << "zone " << i << " missed for zone " << q;
                }
                if (!present[i]) {
                    EXPECT_FALSE(hit) << "removed zone " << i << " found";
                }
            }
        }
        EXPECT_GT(related, zones.size());
        // The point of the index: far fewer hits than zones, once the zones
        // have bounds enough to tell them apart.
        if (c.dimension >= 5) {
            EXPECT_LT(hitsTotal, zones.size() * index.size() / 4);
        }
    }
}

// The one-sided searches against the plain rule, with removals in between
// (which shrink the summaries of the cells): collectBelow hits every zone
// inside the searched one, and findAbove, asked with the inclusion test,
// answers a zone that holds it exactly when there is one, also with its
// recent finds removed.
TEST(ZoneIndex, OneSidedSearchesFindWhatThePlainRuleFinds)
{
    struct Case
    {
        uint32_t dimension;
        size_t zones;
    };
    const Case cases[] = {{2, 150}, {3, 400}, {5, 500}, {9, 300}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dimension);
        std::mt19937 rng(c.dimension + 100);
        std::vector<Matrix> zones;
        for (size_t i = 0; i < c.zones; ++i)
            zones.push_back(randomZone(rng, c.dimension));
        for (size_t i = 0; i + 1 < c.zones; i += 5) {
            zones[i + 1] = zones[i];
            dbm_delay(zones[i + 1].data(), c.dimension);
        }
        ZoneIndex index(c.dimension);
        index.chooseBits(pointers(zones));
        std::vector<uint32_t> slots;
        for (size_t i = 0; i < zones.size(); ++i)
            slots.push_back(index.insert(itemOf(i), int32_t(i), zones[i].data()));
        std::vector<bool> present(zones.size(), true);
        const auto slotOf = [](void* item) { return size_t(reinterpret_cast<intptr_t>(item) - 1); };
        size_t above = 0;
        size_t below = 0;
        for (int round = 0; round < 2; ++round) {
            for (size_t q = 0; q < zones.size(); ++q) {
                const dbm::entry_t* m = zones[q].data();
                const ZoneIndex::Signature signature = index.signatureOf(m);
                std::vector<ZoneIndex::Hit> hits;
                index.collectBelow(signature, hits);
                std::set<size_t> hit;
                for (const ZoneIndex::Hit& h : hits)
                    hit.insert(slotOf(h.item));
                bool holder = false;
                for (size_t i = 0; i < zones.size(); ++i) {
                    if (!present[i]) {
                        EXPECT_FALSE(hit.count(i)) << "removed zone " << i << " found";
                        continue;
                    }
                    if (dbm_includedIn(zones[i].data(), m, c.dimension)) {
                        ++below;
                        EXPECT_TRUE(hit.count(i)) << "zone " << i << " inside zone " << q << " missed";
                    }
                    // Not itself, so that some searches find nothing.
                    holder = holder || (i != q && dbm_includedIn(m, zones[i].data(), c.dimension));
                }
                void* found = index.findAbove(signature, [&](void* item) {
                    const size_t i = slotOf(item);
                    return i != q && dbm_includedIn(m, zones[i].data(), c.dimension);
                });
                EXPECT_EQ(found != nullptr, holder) << "zone " << q;
                if (found) {
                    ++above;
                    EXPECT_TRUE(present[slotOf(found)]);
                }
            }
            // Remove a third, among them the zones found last.
            for (size_t i = round; i < zones.size(); i += 3) {
                if (present[i]) {
                    index.remove(slots[i]);
                    present[i] = false;
                }
            }
        }
        EXPECT_GT(above, zones.size() / 10);
        EXPECT_GT(below, zones.size());
    }
}

TEST(ZoneIndex, FindsInclusionBothWaysAndEqualZones)
{
    const Matrix inner = box(2, 3, 2, 3);
    const Matrix outer = box(1, 4, 1, 4);
    const Matrix aside = box(10, 12, 10, 12);
    std::vector<Matrix> zones{inner, outer, aside};
    for (int32_t k = 0; k < 20; ++k)
        zones.push_back(box(20 + k, 21 + k, 20 - k % 3, 25 + k));
    ZoneIndex index(3);
    index.chooseBits(pointers(zones));
    for (size_t i = 0; i < zones.size(); ++i)
        index.insert(itemOf(i), int32_t(i), zones[i].data());
    EXPECT_TRUE(hitItems(index, inner.data()).count(intptr_t(2))) << "the zone holding it";
    EXPECT_TRUE(hitItems(index, outer.data()).count(intptr_t(1))) << "the zone inside it";
    EXPECT_TRUE(hitItems(index, aside.data()).count(intptr_t(3))) << "an equal zone";
}

TEST(ZoneIndex, LeavesSplitAsTheyFillAndMergeAsTheyEmpty)
{
    std::mt19937 rng(7);
    std::vector<Matrix> zones;
    for (int i = 0; i < 300; ++i)
        zones.push_back(randomZone(rng, 4));
    ZoneIndex index(4);
    index.chooseBits(pointers(zones));
    std::vector<uint32_t> slots;
    for (size_t i = 0; i < zones.size(); ++i)
        slots.push_back(index.insert(itemOf(i), int32_t(i), zones[i].data()));
    EXPECT_EQ(index.size(), 300u);
    EXPECT_GT(index.leafCount(), 300u / ZoneIndex::leafCapacity);
    EXPECT_EQ(index.cellCount(), 2 * index.leafCount() - 1);
    for (size_t i = 0; i + 1 < slots.size(); ++i)
        index.remove(slots[i]);
    EXPECT_EQ(index.size(), 1u);
    EXPECT_EQ(index.cellCount(), 1u) << "every leaf merged back into the root";
    EXPECT_EQ(hitItems(index, zones.back().data()), std::set<intptr_t>{intptr_t(300)});
    // Freed slots and cells serve again.
    for (size_t i = 0; i + 1 < zones.size(); ++i)
        EXPECT_LT(index.insert(itemOf(i), int32_t(i), zones[i].data()), 300u);
    EXPECT_EQ(index.slotLimit(), 300u);
    for (size_t q = 0; q < zones.size(); q += 11)
        EXPECT_TRUE(hitItems(index, zones[q].data()).count(intptr_t(q + 1)));
}

// Entries move inside the trie: the last of a leaf takes a removed one's
// place, splits and merges share them out anew, and new bits take them out
// until each is signed again. Against a plain record of the slots, through
// inserts, removals (down to a few entries, so that leaves merge) and
// retuning: each live slot answers its item and key, a search below a zone
// of every bit meets each live entry once, and findAbove asks its test only
// about entries whose signature, under the bits of the moment, admits the
// zone, the recent finds among them.
TEST(ZoneIndex, EntriesStayWithTheirSlotsAsTheTrieMovesThem)
{
    // Item i + 1 is the i-th entry put in.
    struct Stored
    {
        size_t zone;
        int32_t key;
    };
    for (const uint32_t dimension : {3u, 5u}) {
        SCOPED_TRACE(dimension);
        std::mt19937 rng(dimension + 40);
        std::vector<Matrix> zones;
        for (int i = 0; i < 300; ++i)
            zones.push_back(randomZone(rng, dimension));
        // A zone many times over: a leaf of one signature, past its capacity.
        for (int i = 0; i < 3 * int(ZoneIndex::leafCapacity); ++i)
            zones.push_back(zones[0]);
        ZoneIndex index(dimension);
        index.chooseBits(std::vector<const dbm::entry_t*>{zones[1].data(), zones[2].data(), zones[3].data()});
        std::vector<Stored> items;
        std::vector<size_t> itemAt;  // by slot, 0 for a free slot
        std::vector<uint32_t> live;
        const auto number = [](void* item) { return size_t(reinterpret_cast<intptr_t>(item)); };
        const auto check = [&]() {
            std::vector<ZoneIndex::Hit> hits;
            index.collectBelow({~uint64_t(0), ~uint64_t(0)}, hits);
            std::vector<size_t> met;
            for (const ZoneIndex::Hit& h : hits) {
                met.push_back(number(h.item));
                ASSERT_LE(met.back(), items.size());
                EXPECT_EQ(h.key, items[met.back() - 1].key) << "item " << met.back();
            }
            std::vector<size_t> expected;
            ASSERT_EQ(index.slotLimit(), itemAt.size());
            for (uint32_t slot = 0; slot < index.slotLimit(); ++slot) {
                EXPECT_EQ(number(index.item(slot)), itemAt[slot]) << "slot " << slot;
                if (!itemAt[slot])
                    continue;
                expected.push_back(itemAt[slot]);
                EXPECT_EQ(index.key(slot), items[itemAt[slot] - 1].key) << "slot " << slot;
            }
            std::sort(met.begin(), met.end());
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(met, expected);
        };
        const auto search = [&](size_t q) {
            const ZoneIndex::Signature wanted = index.signatureOf(zones[q].data());
            std::vector<size_t> asked;
            index.findAbove(wanted, [&](void* item) {
                const Stored& e = items[number(item) - 1];
                const ZoneIndex::Signature s = index.signatureOf(zones[e.zone].data());
                EXPECT_TRUE(!(wanted[0] & ~s[0]) && !(wanted[1] & ~s[1]))
                    << "item " << number(item) << " asked for zone " << q;
                EXPECT_EQ(std::count(asked.begin(), asked.end(), number(item)), 0)
                    << "item " << number(item) << " asked twice";
                asked.push_back(number(item));
                return dbm_includedIn(zones[q].data(), zones[e.zone].data(), dimension);
            });
        };
        for (int round = 0; round < 4; ++round) {
            SCOPED_TRACE(round);
            for (size_t z = 0; z < zones.size(); ++z) {
                const int32_t key = round % 2 ? index.frontKey() : -int32_t(items.size());
                items.push_back({z, key});
                const uint32_t slot = index.insert(itemOf(items.size() - 1), key, zones[z].data());
                itemAt.resize(std::max<size_t>(itemAt.size(), slot + 1), 0);
                itemAt[slot] = items.size();
                live.push_back(slot);
                if (z % 7 == 0)
                    search(rng() % zones.size());
            }
            check();
            // Most of them go, in no order, with searches in between.
            while (live.size() > 4) {
                const size_t i = rng() % live.size();
                index.remove(live[i]);
                itemAt[live[i]] = 0;
                live[i] = live.back();
                live.pop_back();
                if (live.size() % 5 == 0)
                    search(rng() % zones.size());
                if (live.size() % 50 == 0)
                    check();
            }
            check();
            for (size_t q = 0; q < zones.size(); q += 3)
                search(q);
            // New bits, from other zones each round.
            std::vector<const dbm::entry_t*> sample;
            for (size_t z = size_t(round) * 20; z < size_t(round) * 20 + 40; ++z)
                sample.push_back(zones[z].data());
            index.chooseBits(sample);
            for (uint32_t slot : live)
                index.sign(slot, zones[items[itemAt[slot] - 1].zone].data());
            check();
            for (size_t q = 0; q < zones.size(); ++q)
                search(q);
        }
    }
}

TEST(ZoneIndex, ZonesOfOneSignatureShareALeafHoweverMany)
{
    const Matrix z = box(1, 2, 1, 2);
    ZoneIndex index(3);
    index.chooseBits({z.data()});
    for (size_t i = 0; i < 3 * ZoneIndex::leafCapacity; ++i)
        index.insert(itemOf(i), int32_t(i), z.data());
    EXPECT_EQ(index.leafCount(), 1u);
    EXPECT_EQ(hitItems(index, z.data()).size(), 3 * ZoneIndex::leafCapacity);
}

TEST(ZoneIndex, TurningTheOrderRoundNegatesTheKeysAndKeepsTheFrontAhead)
{
    const Matrix z = box(1, 2, 1, 2);
    ZoneIndex index(3);
    index.chooseBits({z.data()});
    const uint32_t a = index.insert(itemOf(0), 0, z.data());
    const uint32_t b = index.insert(itemOf(1), -1, z.data());
    EXPECT_EQ(index.frontKey(), 1);
    const uint32_t c = index.insert(itemOf(2), 1, z.data());
    index.reverseOrder();
    EXPECT_EQ(index.key(a), 0);
    EXPECT_EQ(index.key(b), 1);
    EXPECT_EQ(index.key(c), -1);
    EXPECT_EQ(index.frontKey(), 2);
}

TEST(ZoneIndex, RetuningKeepsEveryEntryFindable)
{
    std::mt19937 rng(3);
    std::vector<Matrix> zones;
    for (int i = 0; i < 200; ++i)
        zones.push_back(randomZone(rng, 5));
    ZoneIndex index(5);
    // Bits from the first few zones, then from all of them.
    index.chooseBits(std::vector<const dbm::entry_t*>{zones[0].data(), zones[1].data()});
    std::vector<uint32_t> slots;
    for (size_t i = 0; i < zones.size(); ++i)
        slots.push_back(index.insert(itemOf(i), int32_t(i), zones[i].data()));
    index.chooseBits(pointers(zones));
    EXPECT_EQ(index.tunedSize(), 200u);
    for (size_t i = 0; i < zones.size(); ++i)
        index.sign(slots[i], zones[i].data());
    for (size_t q = 0; q < zones.size(); ++q)
        EXPECT_TRUE(hitItems(index, zones[q].data()).count(intptr_t(q + 1)));
}

// The cut by selection against a scan of the sorted values, which the index
// once made for every bound: the same threshold and score on ties, a value
// repeated across the target, all values equal and the least value at it.
TEST(ZoneIndex, CutsWhereTheSortedScanCuts)
{
    const auto scan = [](std::vector<dbm::entry_t> values, double fraction, dbm::entry_t* threshold,
                         double* score) {
        std::sort(values.begin(), values.end());
        const size_t n = values.size();
        bool found = false;
        double best = 2;
        for (size_t i = 1; i < n; ++i) {
            if (values[i] == values[i - 1])
                continue;
            const double above = double(n - i) / double(n);
            const double miss = above > fraction ? above - fraction : fraction - above;
            if (miss < best) {
                best = miss;
                *threshold = values[i];
                *score = double(std::min(n - i, i)) / double(n);
                found = true;
            }
        }
        return found;
    };
    struct Case
    {
        size_t size;
        int32_t spread;  // values drawn from [0, spread)
    };
    const Case cases[] = {{1, 5}, {2, 1}, {2, 2}, {3, 2}, {4, 1}, {6, 2}, {9, 3}, {10, 2},
                          {12, 4}, {30, 3}, {64, 64}, {100, 5}, {255, 1000}, {256, 7}, {300, 2}};
    std::mt19937 rng(11);
    for (const Case& c : cases) {
        for (int round = 0; round < 20; ++round) {
            std::vector<dbm::entry_t> values(c.size);
            std::uniform_int_distribution<int32_t> draw(0, c.spread - 1);
            for (dbm::entry_t& v : values)
                v = round % 4 == 3 ? (draw(rng) == 0 ? 0 : dbm::INF) : 2 * draw(rng) + (round & 1);
            for (const double fraction : {0.5, 1.0 / 3, 2.0 / 3}) {
                SCOPED_TRACE(testing::Message() << c.size << " values, " << c.spread << " apart, round " << round
                                                << ", fraction " << fraction);
                dbm::entry_t expected = 0, got = 0;
                double expectedScore = 0, gotScore = 0;
                const bool want = scan(values, fraction, &expected, &expectedScore);
                std::vector<dbm::entry_t> copy = values;
                ASSERT_EQ(ZoneIndex::cut(copy, fraction, &got, &gotScore), want);
                if (!want)
                    continue;
                EXPECT_EQ(got, expected);
                EXPECT_EQ(gotScore, expectedScore);
                std::sort(copy.begin(), copy.end());
                std::sort(values.begin(), values.end());
                EXPECT_EQ(copy, values) << "the same values in another order";
            }
        }
    }
}

} // namespace
