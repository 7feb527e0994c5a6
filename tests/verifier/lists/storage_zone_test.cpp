#include "verifier/lists/storage/zone_storage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "base/page_blocks.h"
#include "dbm/dbm.h"
#include "dbm/encoded.h"
#include "verifier/system/exceptions.h"

using dbm::difference_t;
using dbm::entry_t;
using dbm::zone_t;
using storage::DBMStorage;

namespace {

// x_i - x_j <= c (strict when asked).
difference_t le(uint32_t i, uint32_t j, int32_t c) { return {i, j, dbm::boundLE(c)}; }

// The closed zone of n - 1 clocks under the constraints.
zone_t zoneOf(uint32_t n, const std::vector<difference_t>& constraints)
{
    std::vector<entry_t> m(size_t(n) * n);
    dbm_setUnconstrained(m.data(), n);
    for (const difference_t& c : constraints)
        EXPECT_TRUE(dbm_restrict(m.data(), n, c.i, c.j, c.bound)) << "an empty zone in the test data";
    return zone_t(m.data(), n);
}

// lo <= x <= hi over one clock.
zone_t interval(int32_t lo, int32_t hi) { return zoneOf(2, {le(0, 1, -lo), le(1, 0, hi)}); }

struct Kind
{
    int kind;
    const char* name;
};
const Kind kinds[] = {{0, "copy"}, {1, "copy16"}, {2, "minimal"}, {3, "minimal16"}};

// A zone storage of one kind with helpers that steer its cache.
struct Storage
{
    base::ObjectRef<DBMStorage> s;
    int32_t filler = 1000;

    // The fewest cache slots, which few zones fill.
    explicit Storage(int kind)
        : s(static_cast<DBMStorage*>(storage::createZoneStorage(base::processPageBlocks(), 0, kind).get()))
    {
        s->setCacheBudget(0);
    }

    uint32_t store(const zone_t& z) { return s->store(&z, z.hash(0)); }
    void setExact(bool exact) { s->setExactRelation(exact); }

    // Stores zones nobody else uses until the handle's cache slot holds
    // another one.
    void evict(uint32_t handle)
    {
        for (int k = 0; k < 4000 && s->isCached(handle); ++k)
            store(interval(0, filler++));
        ASSERT_FALSE(s->isCached(handle));
    }

    // Stores z under a handle that shares a's cache slot: a handle that the
    // slot maps alike is found with a stored filler of z's dimension (whose
    // entry has the same head), which is released so that z takes its words.
    uint32_t storeInSlotOf(uint32_t a, const zone_t& z)
    {
        for (int k = 0; k < 4000; ++k) {
            const uint32_t f = store(zoneOf(z.dimension(), {le(1, 0, filler++)}));
            if (s->cacheSlotOf(f) == s->cacheSlotOf(a)) {
                s->release(f);
                const uint32_t h = store(z);
                EXPECT_EQ(h, f);
                return h;
            }
        }
        ADD_FAILURE() << "no handle shares the slot";
        return 0;
    }

    zone_t retrieve(uint32_t handle)
    {
        zone_t z;
        s->retrieve(&z, handle);
        return z;
    }
};

// ---- storing, sharing and releasing ------------------------------------------------------

struct ZoneKinds : ::testing::TestWithParam<Kind>
{
    Storage st{GetParam().kind};
    DBMStorage& s = *st.s;
};

std::string kindName(const ::testing::TestParamInfo<Kind>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Storages, ZoneKinds, ::testing::ValuesIn(kinds), kindName);

TEST_P(ZoneKinds, EqualZonesShareOneCountedEntry)
{
    const zone_t a = zoneOf(3, {le(1, 0, 5), le(2, 1, -1)});
    const uint32_t h = st.store(a);
    ASSERT_NE(h, 0u);
    EXPECT_EQ(st.store(zoneOf(3, {le(1, 0, 5), le(2, 1, -1)})), h);
    EXPECT_EQ(s.entryCount(), 1u);
    EXPECT_EQ(s.referenceCount(h), 2u);
    EXPECT_EQ(st.retrieve(h), a);
    EXPECT_EQ(s.dimension(h), 3u);

    const uint32_t* words = s.allocator().atIndex(h) - 3;
    const uint32_t size = dbm_encodedSize(s.allocator().atIndex(h)) + 3;
    s.release(h);
    EXPECT_EQ(s.referenceCount(h), 1u);
    EXPECT_TRUE(s.allocator().owns(words, size));
    s.release(h);
    EXPECT_EQ(s.entryCount(), 0u);
    EXPECT_FALSE(s.allocator().owns(words, size)) << "the words went back to the allocator";
    EXPECT_FALSE(s.isCached(h));

    const uint32_t again = st.store(a);
    EXPECT_EQ(s.entryCount(), 1u);
    EXPECT_EQ(s.referenceCount(again), 1u);
    EXPECT_EQ(st.retrieve(again), a);
}

// Zones filed under one hash meet the equality test each time: only an
// equal zone shares an entry, whatever the kind, including zones that
// differ from a stored one in a single bound, tighter or only stricter, and
// zones of 3 to 10 processes' clocks.
TEST_P(ZoneKinds, OneHashSharesOnlyEqualZones)
{
    std::mt19937 rng(12);
    std::vector<std::pair<std::vector<entry_t>, uint32_t>> stored;
    for (int round = 0; round < 300; ++round) {
        const uint32_t n = 4 + uint32_t(round % 8);
        std::vector<entry_t> m(size_t(n) * n);
        dbm_setUnconstrained(m.data(), n);
        for (int k = 0; k < int(n); ++k) {
            const uint32_t i = uint32_t(rng() % n), j = (i + 1 + uint32_t(rng() % (n - 1))) % n;
            const int32_t c = int32_t(rng() % 12) - (i != 0 && j != 0 ? 6 : 0);
            const entry_t b = rng() % 2 ? dbm::boundLE(i == 0 ? -c : c) : dbm::boundLS(i == 0 ? -c : c + 1);
            std::vector<entry_t> keep = m;
            if (!dbm_restrict(m.data(), n, i, j, b)) m = keep;
        }
        if (!stored.empty() && round % 3 == 0 && stored.back().first.size() == m.size()) {
            // Beside the last zone: one of its bounds made stricter or tighter.
            m = stored.back().first;
            const uint32_t p = uint32_t(rng() % (n * n));
            if (p % (n + 1) != 0 && dbm::isFinite(m[p]))
                dbm_restrict(m.data(), n, p / n, p % n, rng() % 2 ? (m[p] & ~1) : m[p] - 2);
        }
        if (m[0] < dbm::LE_ZERO)
            continue;
        const zone_t z(m.data(), n);
        const uint32_t h = s.store(&z, 99);
        uint32_t expected = 0;
        for (const auto& [other, handle] : stored)
            if (other == m)
                expected = handle;
        if (expected)
            EXPECT_EQ(h, expected) << "round " << round;
        else
            for (const auto& entry : stored)
                EXPECT_NE(h, entry.second) << "round " << round;
        stored.emplace_back(m, h);
        EXPECT_EQ(st.retrieve(h), z);
    }
}

// Releasing unlinks an entry from the middle, the head and the end of its
// chain, and the others stay found.
TEST_P(ZoneKinds, ReleaseUnlinksFromAnyPlaceInTheChain)
{
    std::vector<zone_t> zones;
    std::vector<uint32_t> handles;
    for (int32_t k = 0; k < 5; ++k) {
        zones.push_back(interval(k, 10 + k));
        handles.push_back(s.store(&zones.back(), 0x77770000u));
    }
    // The newest entry heads the chain: 2 is in the middle, 4 at the head,
    // 0 at the end.
    std::vector<bool> live(zones.size(), true);
    for (size_t gone : {2u, 4u, 0u}) {
        s.release(handles[gone]);
        live[gone] = false;
        for (size_t k = 0; k < zones.size(); ++k) {
            if (!live[k])
                continue;
            EXPECT_EQ(s.store(&zones[k], 0x77770000u), handles[k]) << "gone " << gone << " k " << k;
            s.release(handles[k]);
        }
    }
    EXPECT_EQ(s.entryCount(), 2u);
}

// Zones of six clocks that share one hash: each one stored again, whether
// its entry is cached or not, finds its own entry and no other, wherever
// it lies in the chain.
TEST_P(ZoneKinds, AZoneStoredAgainFindsItsOwnEntryAmongEqualHashes)
{
    const uint32_t hash = 0x5a5a0000u;
    std::vector<zone_t> zones;
    std::vector<uint32_t> handles;
    for (int32_t k = 0; k < 6; ++k) {
        zones.push_back(zoneOf(7, {le(1, 0, 4 + k), le(2, 1, k % 3), le(0, 3, -k), le(5, 4, 2), le(6, 0, 9)}));
        handles.push_back(s.store(&zones.back(), hash));
    }
    for (size_t a = 0; a < handles.size(); ++a)
        for (size_t b = a + 1; b < handles.size(); ++b)
            ASSERT_NE(handles[a], handles[b]);
    for (size_t k : {1u, 4u})
        st.evict(handles[k]);
    for (size_t k = 0; k < zones.size(); ++k) {
        const zone_t copy = zones[k];
        EXPECT_EQ(s.store(&copy, hash), handles[k]) << k;
        EXPECT_EQ(s.referenceCount(handles[k]), 2u) << k;
        EXPECT_EQ(st.retrieve(handles[k]), zones[k]) << k;
    }
    EXPECT_EQ(s.entryCount(), zones.size() + uint32_t(st.filler - 1000));
    const zone_t other = zoneOf(7, {le(1, 0, 4), le(2, 1, 1), le(0, 3, -2), le(5, 4, 2), le(6, 0, 9)});
    const uint32_t fresh = s.store(&other, hash);
    EXPECT_EQ(std::count(handles.begin(), handles.end(), fresh), 0);
    EXPECT_EQ(st.retrieve(fresh), other);
}

TEST_P(ZoneKinds, CountSaturatesAndTheEntryStays)
{
    const zone_t a = interval(1, 4);
    uint32_t h = 0;
    for (int k = 0; k < 65535; ++k)
        h = st.store(a);
    EXPECT_EQ(s.referenceCount(h), DBMStorage::saturatedCount);
    EXPECT_EQ(st.store(a), h);
    EXPECT_EQ(s.referenceCount(h), DBMStorage::saturatedCount);
    for (int k = 0; k < 65535; ++k)
        s.release(h);
    EXPECT_EQ(s.entryCount(), 1u);
    EXPECT_EQ(s.referenceCount(h), DBMStorage::saturatedCount);
    st.evict(h);
    EXPECT_EQ(st.retrieve(h), a);
}

TEST_P(ZoneKinds, DimensionOneIsTheNullHandle)
{
    EXPECT_EQ(st.store(zone_t::dimensionOne()), 0u);
    EXPECT_EQ(st.store(zone_t(1)), 0u) << "the empty zone of dimension 1 too";
    EXPECT_EQ(s.entryCount(), 0u);
    zone_t z = interval(2, 3);
    EXPECT_EQ(s.retrieve(&z, 0), 1u);
    ASSERT_FALSE(z.isEmpty());
    EXPECT_EQ(z.dimension(), 1u);
    EXPECT_EQ(z.at(0, 0), dbm::LE_ZERO);
    EXPECT_EQ(s.dimension(0), 1u);
    EXPECT_TRUE(s.hasZeroLowerBounds(0));
    s.release(0);
    const zone_t one = zone_t::dimensionOne();
    EXPECT_EQ(s.relation(&one, 0), dbm::EQUAL);
    st.setExact(false);
    EXPECT_EQ(s.relation(&one, 0), dbm::SUBSET);
}

// Retrieving rebuilds the zone whatever the zone held before: another
// dimension, the empty zone, or a block shared with another zone.
TEST_P(ZoneKinds, RetrieveReplacesWhatTheZoneHeld)
{
    const zone_t a = zoneOf(4, {le(1, 0, 3), le(2, 3, 0), le(0, 3, -1)});
    const uint32_t h = st.store(a);
    for (bool cached : {true, false}) {
        if (!cached)
            st.evict(h);
        zone_t other = interval(0, 1);
        EXPECT_EQ(s.retrieve(&other, h), 4u);
        EXPECT_EQ(other, a);
        zone_t empty(4);
        s.retrieve(&empty, h);
        EXPECT_EQ(empty, a);
        zone_t sharedWith = zoneOf(4, {});
        zone_t shared = sharedWith;
        s.retrieve(&shared, h);
        EXPECT_EQ(shared, a);
        EXPECT_EQ(sharedWith, zoneOf(4, {})) << "the zone that shared the block keeps it";
        EXPECT_TRUE(s.isCached(h));
    }
}

TEST_P(ZoneKinds, LowerBoundsZero)
{
    const uint32_t atOne = st.store(interval(1, 5));
    const uint32_t fromZero = st.store(zoneOf(3, {le(1, 0, 5), le(2, 0, 7)}));
    for (bool cached : {true, false}) {
        if (!cached) {
            st.evict(atOne);
            st.evict(fromZero);
        }
        EXPECT_FALSE(s.hasZeroLowerBounds(atOne));
        EXPECT_TRUE(s.hasZeroLowerBounds(fromZero));
    }
}

TEST_P(ZoneKinds, EmptyZonesAreRefused)
{
    const zone_t empty(3);
    zone_t target(3);
    const uint32_t h = st.store(zoneOf(3, {}));
    EXPECT_THROW(st.store(empty), Bug);
    EXPECT_THROW(s.relation(&empty, h), Bug);
    EXPECT_THROW(s.relation(&empty, 0), Bug);
    EXPECT_THROW(s.convexUnion(&target, h), Bug);
    EXPECT_THROW(s.mergeIfConvex(&target, h), Bug);
}

// ---- relations -----------------------------------------------------------------------------

struct RelationCase
{
    const char* name;
    zone_t a;
    zone_t b;
    dbm::relation_t exact; // of a to b
};

std::vector<RelationCase> relationCases()
{
    return {
        {"x<=1 in x<=2", interval(0, 1), interval(0, 2), dbm::SUBSET},
        {"x<=2 around x<=1", interval(0, 2), interval(0, 1), dbm::SUPERSET},
        {"equal", interval(1, 2), interval(1, 2), dbm::EQUAL},
        {"overlapping", interval(0, 2), interval(1, 3), dbm::DIFFERENT},
        {"disjoint", interval(0, 1), interval(2, 3), dbm::DIFFERENT},
        {"box in strip", zoneOf(3, {le(1, 0, 1), le(2, 0, 1)}), zoneOf(3, {le(1, 0, 2)}), dbm::SUBSET},
        {"diagonals", zoneOf(3, {le(1, 2, 0)}), zoneOf(3, {le(2, 1, 0)}), dbm::DIFFERENT},
        {"diagonal equal", zoneOf(3, {le(1, 2, 0), le(2, 1, 0)}), zoneOf(3, {le(1, 2, 0), le(2, 1, 0)}),
         dbm::EQUAL},
        {"three clocks around", zoneOf(4, {le(1, 0, 1), le(2, 0, 2)}), zoneOf(4, {le(1, 0, 1), le(2, 0, 2), le(3, 0, 3)}),
         dbm::SUPERSET},
        {"three clocks apart", zoneOf(4, {le(3, 1, -1)}), zoneOf(4, {le(1, 3, -1)}), dbm::DIFFERENT},
    };
}

// Without the exact setting only inclusion is told: 2 or 0.
dbm::relation_t expected(dbm::relation_t exact, bool isExact)
{
    return isExact ? exact : (exact & dbm::SUBSET ? dbm::SUBSET : dbm::DIFFERENT);
}

TEST_P(ZoneKinds, RelationToAStoredZone)
{
    for (const RelationCase& c : relationCases()) {
        for (bool exact : {true, false}) {
            for (bool cached : {true, false}) {
                SCOPED_TRACE(std::string(c.name) + (exact ? " exact" : " inclusion") + (cached ? " cached" : " decoded"));
                Storage fresh(GetParam().kind);
                fresh.setExact(exact);
                const uint32_t hb = fresh.store(c.b);
                if (!cached)
                    fresh.evict(hb);
                const dbm::relation_t upToEquality = c.exact == dbm::EQUAL ? dbm::SUBSET : c.exact;
                EXPECT_EQ(fresh.s->relationUpToEquality(&c.a, hb), expected(upToEquality, exact));
                EXPECT_EQ(fresh.s->relation(&c.a, hb), expected(c.exact, exact));
                EXPECT_EQ(fresh.s->relation(&c.a, hb), expected(c.exact, exact)) << "again";
                EXPECT_EQ(fresh.s->relationUpToEquality(&c.a, hb), expected(upToEquality, exact)) << "again";
            }
        }
    }
}

enum class CacheState { Both, OnlyA, OnlyB, Neither, SharedSlot };

TEST_P(ZoneKinds, RelationBetweenStoredZones)
{
    struct State
    {
        CacheState state;
        const char* name;
    };
    const State states[] = {{CacheState::Both, "both cached"},
                            {CacheState::OnlyA, "only a cached"},
                            {CacheState::OnlyB, "only b cached"},
                            {CacheState::Neither, "neither cached"},
                            {CacheState::SharedSlot, "one slot"}};
    for (const RelationCase& c : relationCases()) {
        for (bool exact : {true, false}) {
            for (const State& state : states) {
                SCOPED_TRACE(std::string(c.name) + (exact ? " exact, " : " inclusion, ") + state.name);
                Storage st(GetParam().kind);
                DBMStorage& s = *st.s;
                st.setExact(exact);
                const uint32_t ha = st.store(c.a);
                if (c.exact == dbm::EQUAL) {
                    // Equal zones are one stored zone, in one cache state.
                    EXPECT_EQ(st.store(c.b), ha);
                    EXPECT_EQ(s.relationStored(ha, ha), expected(dbm::EQUAL, exact));
                    st.evict(ha);
                    EXPECT_EQ(s.relationStored(ha, ha), expected(dbm::EQUAL, exact));
                    continue;
                }
                const uint32_t hb = state.state == CacheState::SharedSlot ? st.storeInSlotOf(ha, c.b) : st.store(c.b);
                switch (state.state) {
                case CacheState::Both:
                    st.retrieve(ha);
                    st.retrieve(hb);
                    break;
                case CacheState::OnlyA:
                    st.evict(hb);
                    st.retrieve(ha);
                    break;
                case CacheState::OnlyB:
                    st.evict(ha);
                    st.retrieve(hb);
                    break;
                case CacheState::Neither:
                    st.evict(ha);
                    st.evict(hb);
                    break;
                case CacheState::SharedSlot:
                    break;
                }
                if (state.state != CacheState::SharedSlot) {
                    ASSERT_EQ(s.isCached(ha), state.state == CacheState::Both || state.state == CacheState::OnlyA);
                    ASSERT_EQ(s.isCached(hb), state.state == CacheState::Both || state.state == CacheState::OnlyB);
                }
                // Each call may change what is cached; the answer stays.
                for (int round = 0; round < 3; ++round) {
                    EXPECT_EQ(s.relationStored(ha, hb), expected(c.exact, exact)) << "round " << round;
                    const dbm::relation_t back = dbm::relation_t(((c.exact & 1) << 1) | ((c.exact & 2) >> 1));
                    EXPECT_EQ(s.relationStored(hb, ha), expected(back, exact)) << "round " << round;
                }
                EXPECT_EQ(st.retrieve(ha), c.a);
                EXPECT_EQ(st.retrieve(hb), c.b);
            }
        }
    }
}

TEST_P(ZoneKinds, NullHandlesInStoredRelations)
{
    const uint32_t h = st.store(interval(0, 1));
    for (bool exact : {true, false}) {
        st.setExact(exact);
        EXPECT_EQ(s.relationStored(0, h), dbm::SUBSET);
        EXPECT_EQ(s.relationStored(h, 0), exact ? dbm::SUPERSET : dbm::DIFFERENT);
        EXPECT_EQ(s.relationStored(0, 0), exact ? dbm::EQUAL : dbm::SUBSET);
    }
}

TEST_P(ZoneKinds, UncachedExactRelationGrowsTheScratch)
{
    std::vector<difference_t> constraints;
    for (uint32_t i = 1; i < 15; ++i)
        constraints.push_back(le(i, 0, int32_t(i)));
    const zone_t big = zoneOf(15, constraints);
    const uint32_t h = st.store(big);
    EXPECT_EQ(s.scratchCapacity(), DBMStorage::initialScratchCapacity);
    st.evict(h);
    EXPECT_EQ(s.relation(&big, h), dbm::EQUAL);
    EXPECT_EQ(s.scratchCapacity(), 17u);
}

// A minimal graph is decoded (and so cached) only when the stored zone may lie
// inside the given one and neither the point nor a search over its stored
// constraints tells: a zone inside it is told by the graph's constraints, a
// zone that misses the stored zone's point cannot hold it, and a search from
// each constraint of the given zone's graph that the stored zone lacks finds
// a path as tight, or settles without one, within a few rounds. The point is
// made the second time a zone that may hold the stored one does not.
//
// The stored zone is a chain x13 < x12 < ... < x1 <= 20, which a search
// meets one constraint a round from x13 on: it does not reach x1 in time.
std::vector<difference_t> chainOf(uint32_t n)
{
    std::vector<difference_t> chain{le(1, 0, 20)};
    for (uint32_t k = 1; k + 1 < n; ++k)
        chain.push_back(le(k + 1, k, -1));
    return chain;
}

TEST(MinimalStorage, DecodesOnlyWhatMayLieInside)
{
    const uint32_t n = 14;
    const zone_t stored = zoneOf(n, chainOf(n));
    std::vector<difference_t> inside = chainOf(n);
    inside.push_back(le(1, 0, 15));
    struct Case
    {
        const char* name;
        zone_t given;
        dbm::relation_t relation;
        bool decoded;
    };
    const Case cases[] = {
        {"inside", zoneOf(n, inside), dbm::SUBSET, false},
        {"the other order", zoneOf(n, {le(1, 2, -1)}), dbm::DIFFERENT, false},
        {"apart", zoneOf(n, {le(0, 13, -30)}), dbm::DIFFERENT, false},
        {"holding it", zoneOf(n, {le(1, 0, 20)}), dbm::SUPERSET, false},
        {"itself", stored, dbm::EQUAL, false},
        // x13 - x1 <= -2 is no stored constraint, and the path that meets it
        // is long: only the decoded zone tells.
        {"holding it by a bound far along the chain", zoneOf(n, {le(n - 1, 1, -2)}), dbm::SUPERSET, true},
        // x3 - x1 <= -2, two constraints along: the search meets it in time.
        {"holding it by a bound near along the chain", zoneOf(n, {le(3, 1, -2)}), dbm::SUPERSET, false},
    };
    for (int kind : {2, 3}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (kind == 3 ? " 16-bit" : ""));
            Storage st(kind);
            const uint32_t h = st.store(stored);
            st.evict(h);
            // Not yet any point: the first two zones that may hold the
            // stored one but do not, which only the decoding tells, have it
            // decoded.
            const zone_t missing = zoneOf(n, {le(n - 1, 1, -30)});
            for (int k = 0; k < 2; ++k) {
                EXPECT_EQ(st.s->relation(&missing, h), dbm::DIFFERENT);
                EXPECT_TRUE(st.s->isCached(h));
                st.evict(h);
            }
            EXPECT_EQ(st.s->relation(&c.given, h), c.relation);
            EXPECT_EQ(st.s->isCached(h), c.decoded);
        }
    }
}

// Zones that hold the stored one make it no point, which would refuse none
// of them: after any number of them, a zone that only a point or the
// decoding refuses has the stored zone decoded.
TEST(MinimalStorage, ZonesThatHoldTheStoredOneMakeNoPoint)
{
    const uint32_t n = 14;
    const zone_t stored = zoneOf(n, chainOf(n));
    // Held by a bound far along the chain, which only the decoding tells,
    // and by one near, which the graph tells.
    const zone_t holders[] = {zoneOf(n, {le(n - 1, 1, -3)}), zoneOf(n, {le(3, 1, -2)})};
    const zone_t otherOrder = zoneOf(n, {le(1, 2, -1)});
    for (int kind : {2, 3}) {
        for (const zone_t& holding : holders) {
            SCOPED_TRACE(kind == 3 ? "16-bit" : "32-bit");
            Storage st(kind);
            const uint32_t h = st.store(stored);
            st.evict(h);
            for (int k = 0; k < 3; ++k) {
                EXPECT_EQ(st.s->relation(&holding, h), dbm::SUPERSET);
                st.evict(h);
            }
            EXPECT_EQ(st.s->relation(&otherOrder, h), dbm::DIFFERENT);
            EXPECT_TRUE(st.s->isCached(h));
        }
    }
}

// Each stored zone asked again and again, by new zones each met with several
// stored ones in a row, answers as the raw matrices do: while it has no point
// yet, when its point is made and when the point refuses, with the new
// zone's graph kept from one stored zone to the next or not, decoded or
// cached. The zones are closures of subsets of a few constraints over four
// clocks, so that many hold or lie inside others.
TEST(MinimalStorage, RepeatedRelationsAnswerAsTheMatrices)
{
    const uint32_t n = 5;
    std::mt19937 rng(17);
    std::vector<difference_t> pool;
    for (int k = 0; k < 10; ++k) {
        const uint32_t i = uint32_t(rng() % n), j = (i + 1 + uint32_t(rng() % (n - 1))) % n;
        const int32_t c = int32_t(rng() % 8) - (i != 0 && j != 0 ? 3 : 0);
        pool.push_back({i, j, rng() % 3 ? dbm::boundLE(i == 0 ? -c : c) : dbm::boundLS(i == 0 ? -c : c + 1)});
    }
    const auto randomZone = [&] {
        std::vector<entry_t> m(size_t(n) * n);
        dbm_setUnconstrained(m.data(), n);
        for (const difference_t& c : pool) {
            std::vector<entry_t> keep = m;
            if (rng() % 2 && !dbm_restrict(m.data(), n, c.i, c.j, c.bound))
                m = keep;
        }
        return zone_t(m.data(), n);
    };
    for (int kind : {2, 3}) {
        SCOPED_TRACE(kind == 3 ? "16-bit" : "32-bit");
        Storage st(kind);
        std::vector<std::pair<zone_t, uint32_t>> stored;
        // More zones than cache slots, so that most are asked decoded.
        for (int k = 0; k < 3 * int(DBMStorage::fewestCacheSlots); ++k) {
            const zone_t z = randomZone();
            stored.emplace_back(z, st.store(z));
        }
        int holds = 0;
        int inside = 0;
        for (int round = 0; round < 4000; ++round) {
            const zone_t given = randomZone();
            for (int k = 0; k < 6; ++k) {
                const auto& [zone, h] = stored[rng() % stored.size()];
                const dbm::relation_t raw = dbm_compare(given.matrix(), zone.matrix(), n);
                holds += raw == dbm::SUPERSET;
                inside += raw == dbm::SUBSET;
                if (rng() % 2) {
                    ASSERT_EQ(st.s->relation(&given, h), raw) << "round " << round;
                } else {
                    ASSERT_EQ(st.s->relationUpToEquality(&given, h), raw == dbm::EQUAL ? dbm::SUBSET : raw)
                        << "round " << round;
                }
            }
        }
        EXPECT_GT(holds, 1000);
        EXPECT_GT(inside, 1000);
    }
}

// Equal zones and a zone inside the stored one are told by the graph's
// constraints alone when equality is not asked; a holder needs the decoding
// only when the search over the stored constraints does not tell.
TEST(MinimalStorage, RelationUpToEqualityDecodesOnlyForAHolder)
{
    const uint32_t n = 14;
    const zone_t stored = zoneOf(n, chainOf(n));
    std::vector<difference_t> inside = chainOf(n);
    inside.push_back(le(1, 0, 15));
    const struct
    {
        const char* name;
        zone_t given;
        dbm::relation_t relation;
        bool decoded;
    } cases[] = {
        {"itself", stored, dbm::SUBSET, false},
        {"inside", zoneOf(n, inside), dbm::SUBSET, false},
        {"holding it", zoneOf(n, {le(1, 0, 20)}), dbm::SUPERSET, false},
        {"holding it by a bound far along the chain", zoneOf(n, {le(n - 1, 1, -2)}), dbm::SUPERSET, true},
    };
    for (int kind : {2, 3}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (kind == 3 ? " 16-bit" : ""));
            Storage st(kind);
            const uint32_t h = st.store(stored);
            st.evict(h);
            EXPECT_EQ(st.s->relationUpToEquality(&c.given, h), c.relation);
            EXPECT_EQ(st.s->isCached(h), c.decoded);
        }
    }
}

// The graph a comparison analysed serves the store of the same zone and no
// other: what is stored is the zone itself, interned as without it.
TEST(MinimalStorage, AZoneComparedThenStoredIsStoredAsItIs)
{
    const uint32_t n = 14;
    const zone_t stored = zoneOf(n, chainOf(n));
    const zone_t holding = zoneOf(n, {le(n - 1, 1, -2), le(1, 0, 30)});
    const zone_t other = zoneOf(n, {le(n - 1, 1, -2), le(2, 0, 30)});
    for (int kind : {2, 3}) {
        SCOPED_TRACE(kind == 3 ? "16-bit" : "32-bit");
        for (const zone_t* next : {&holding, &other}) {
            Storage st(kind);
            const uint32_t h = st.store(stored);
            st.evict(h);
            EXPECT_EQ(st.s->relation(&holding, h), dbm::SUPERSET);
            const uint32_t given = st.store(*next);
            EXPECT_EQ(st.retrieve(given), *next);
            EXPECT_EQ(st.store(*next), given);
            st.evict(given);
            EXPECT_EQ(st.s->relation(next, given), dbm::EQUAL);
        }
    }
}

// ---- convex union and merging -----------------------------------------------------------------

TEST_P(ZoneKinds, ConvexUnionTakesTheHullAndLeavesTheStoredZone)
{
    struct Case
    {
        const char* name;
        zone_t zone;
        zone_t stored;
        zone_t hull;
    };
    const Case cases[] = {
        {"x<=1 with 3<=x<=4", interval(0, 1), interval(3, 4), interval(0, 4)},
        {"inside", interval(1, 2), interval(0, 4), interval(0, 4)},
        {"two clocks", zoneOf(3, {le(1, 0, 1), le(2, 0, 1)}), zoneOf(3, {le(0, 1, -3), le(1, 0, 4), le(2, 0, 1)}),
         zoneOf(3, {le(1, 0, 4), le(2, 0, 1), le(2, 1, 1)})},
    };
    for (const Case& c : cases) {
        for (bool cached : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (cached ? " cached" : " decoded"));
            Storage st(GetParam().kind);
            const uint32_t h = st.store(c.stored);
            if (!cached)
                st.evict(h);
            zone_t z = c.zone;
            const zone_t keep = z;
            st.s->convexUnion(&z, h);
            EXPECT_EQ(z, c.hull);
            EXPECT_EQ(keep, c.zone) << "a zone that shared the block keeps it";
            EXPECT_EQ(st.retrieve(h), c.stored);
        }
    }
    zone_t z = interval(0, 1);
    s.convexUnion(&z, 0);
    EXPECT_EQ(z, interval(0, 1));
}

TEST_P(ZoneKinds, MergeIfConvexJoinsOnlyConvexUnions)
{
    struct Case
    {
        const char* name;
        zone_t zone;
        zone_t stored;
        bool merges;
        zone_t result;
    };
    const Case cases[] = {
        {"touching intervals", interval(0, 1), interval(1, 3), true, interval(0, 3)},
        {"gap", interval(0, 1), interval(2, 3), false, interval(0, 1)},
        {"stored inside", interval(0, 4), interval(1, 2), true, interval(0, 4)},
        {"zone inside", interval(1, 2), interval(0, 4), true, interval(0, 4)},
        {"boxes side by side", zoneOf(3, {le(1, 0, 1), le(2, 0, 1)}),
         zoneOf(3, {le(0, 1, -1), le(1, 0, 2), le(2, 0, 1)}), true, zoneOf(3, {le(1, 0, 2), le(2, 0, 1)})},
        {"boxes at a corner", zoneOf(3, {le(1, 0, 1), le(2, 0, 1)}),
         zoneOf(3, {le(0, 1, -1), le(1, 0, 2), le(0, 2, -1), le(2, 0, 2)}), false,
         zoneOf(3, {le(1, 0, 1), le(2, 0, 1)})},
        {"three clocks, one face", zoneOf(4, {le(1, 0, 1), le(2, 0, 1), le(3, 0, 1)}),
         zoneOf(4, {le(0, 3, -1), le(3, 0, 2), le(1, 0, 1), le(2, 0, 1)}), true,
         zoneOf(4, {le(1, 0, 1), le(2, 0, 1), le(3, 0, 2)})},
    };
    for (const Case& c : cases) {
        for (bool cached : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (cached ? " cached" : " decoded"));
            Storage st(GetParam().kind);
            const uint32_t h = st.store(c.stored);
            if (!cached)
                st.evict(h);
            zone_t z = c.zone;
            EXPECT_EQ(st.s->mergeIfConvex(&z, h), c.merges);
            EXPECT_EQ(z, c.result);
            EXPECT_EQ(st.retrieve(h), c.stored);
        }
    }
    zone_t z = interval(0, 1);
    EXPECT_FALSE(s.mergeIfConvex(&z, 0));
}

TEST_P(ZoneKinds, ClearForgetsZonesAndTheCache)
{
    const zone_t a = interval(1, 2);
    const uint32_t h = st.store(a);
    s.clear();
    EXPECT_EQ(s.entryCount(), 0u);
    EXPECT_FALSE(s.isCached(h));
    const uint32_t again = st.store(a);
    EXPECT_NE(again, h) << "the old words stay in the allocator";
    EXPECT_EQ(s.referenceCount(again), 1u);
}

// The cache takes as many slots as blocks of its first zone's dimension fit
// its budget, and may take another count only once emptied; zones of
// another dimension meanwhile are cached and related all the same.
TEST_P(ZoneKinds, CacheSlotsFollowTheFirstZoneWithinTheBudget)
{
    const auto chain = [](uint32_t n) {
        std::vector<difference_t> c{le(1, 0, 9)};
        for (uint32_t i = 2; i < n; ++i) c.push_back(le(i, i - 1, 1));
        return zoneOf(n, c);
    };
    const struct
    {
        uint32_t n;
        uint32_t slots;
    } cases[] = {{3, 4093}, {5, 4093}, {10, 2039}, {15, 1021}, {20, 373}, {40, 373}};
    for (const auto& c : cases) {
        SCOPED_TRACE("dimension " + std::to_string(c.n));
        base::ObjectRef<DBMStorage> fresh(
            static_cast<DBMStorage*>(storage::createZoneStorage(base::processPageBlocks(), 0, GetParam().kind).get()));
        const zone_t first = chain(c.n);
        const uint32_t h = fresh->store(&first, first.hash(0));
        EXPECT_EQ(fresh->cacheSlotCount(), c.slots);
        EXPECT_TRUE(fresh->isCached(h));
        // Another dimension while the cache holds blocks keeps the slots.
        const zone_t other = chain(c.n == 5 ? 20 : 5);
        const uint32_t o = fresh->store(&other, other.hash(0));
        EXPECT_EQ(fresh->cacheSlotCount(), c.slots);
        EXPECT_EQ(fresh->relation(&other, o), dbm::EQUAL);
        EXPECT_EQ(fresh->relation(&first, h), dbm::EQUAL);
        fresh->clear();
        const uint32_t again = fresh->store(&other, other.hash(0));
        EXPECT_EQ(fresh->cacheSlotCount(), c.n == 5 ? 373u : 4093u);
        EXPECT_TRUE(fresh->isCached(again));
    }
}

// A table grown large goes back whole when cleared, without a store into
// its buckets, and the next zone starts it again at its first size.
TEST_P(ZoneKinds, ClearGivesALargeTableBack)
{
    for (int32_t k = 0; s.bucketCount() * sizeof(uint32_t) < base::page_blocks::tableBlocksFrom; ++k)
        st.store(interval(0, k + 1));
    s.clear();
    EXPECT_EQ(s.entryCount(), 0u);
    EXPECT_LT(s.bucketCount(), 65536u);
    const uint32_t h = st.store(interval(0, 3));
    EXPECT_EQ(s.bucketCount(), 65536u);
    EXPECT_EQ(st.store(interval(0, 3)), h);
    EXPECT_EQ(st.retrieve(h), interval(0, 3));
    EXPECT_EQ(s.referenceCount(h), 2u);
}

TEST_P(ZoneKinds, TableDoublesAndKeepsEveryZone)
{
    std::vector<uint32_t> handles;
    for (int32_t k = 0; k < 65536; ++k)
        handles.push_back(st.store(interval(0, k + 1)));
    EXPECT_EQ(s.bucketCount(), 131072u);
    for (int32_t k = 0; k < 65536; k += 7)
        ASSERT_EQ(st.store(interval(0, k + 1)), handles[size_t(k)]) << k;
    for (int32_t k = 1; k < 65536; k += 2)
        s.release(handles[size_t(k)]);
    for (int32_t k = 0; k < 65536; k += 2) {
        ASSERT_EQ(s.referenceCount(handles[size_t(k)]), (k % 7 == 0) ? 2u : 1u) << k;
        ASSERT_EQ(st.retrieve(handles[size_t(k)]), interval(0, k + 1)) << k;
    }
}

// ---- kinds and settings -----------------------------------------------------------------------

TEST(ZoneStorageFactory, KindsNamesAndEncodings)
{
    struct Case
    {
        int kind;
        bool minimal;
        bool sixteen;
        const char* name;
    };
    const Case cases[] = {
        {0, false, false, "DBM copy without diagonal"},
        {1, false, true, "DBM copy on int16 without diagonal"},
        {2, true, false, "DBM minimal graph reduction"},
        {3, true, true, "DBM minimal graph reduction on int16"},
        {7, false, true, "DBM copy on int16 without diagonal"},
        {-1, false, true, "DBM copy on int16 without diagonal"},
    };
    const zone_t z = zoneOf(5, {le(1, 0, 5), le(2, 1, 2)});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        base::ObjectRef<storage::ZoneStorage> s = storage::createZoneStorage(base::processPageBlocks(), 0, c.kind);
        EXPECT_EQ(s->references(), 1);
        EXPECT_EQ(dynamic_cast<storage::MinDBMStorage*>(s.get()) != nullptr, c.minimal);
        auto* dbmStorage = dynamic_cast<DBMStorage*>(s.get());
        ASSERT_NE(dbmStorage, nullptr);
        const uint32_t h = s->store(&z, 5);
        // Formats: 1 every bound, 2 and 3 a minimal graph, 3 more for 16-bit bounds.
        const uint32_t format = dbm_encodedFormat(dbmStorage->allocator().atIndex(h));
        EXPECT_EQ(format != 1 && format != 4, c.minimal) << format;
        EXPECT_EQ(format >= 4, c.sixteen) << format;
        EXPECT_STREQ(storage::zoneStorageName(c.kind), c.name);
        EXPECT_TRUE(s->isExact());
    }
    EXPECT_EQ(storage::zoneStorageKind(0), 0);
    EXPECT_EQ(storage::zoneStorageKind(1), 1);
    EXPECT_EQ(storage::zoneStorageKind(2), 3);
}

TEST(ZoneStorageFactory, SharesTheGivenAllocator)
{
    base::ObjectRef<base::DataAllocator> allocator{new base::DataAllocator(base::processPageBlocks())};
    auto s = storage::createZoneStorage(*allocator, 0, 1);
    EXPECT_EQ(&static_cast<DBMStorage*>(s.get())->allocator(), allocator.get());
    EXPECT_EQ(allocator->references(), 2);
    s = nullptr;
    EXPECT_EQ(allocator->references(), 1);
}

// A table grown past the size of a page block takes its array from the
// store of its allocator, and emptying it gives the array back there; the
// pool follows with the allocator. The process's store sees none of it.
TEST(ZoneStorageFactory, LargeTablesAndPoolsAreBlocksOfTheGivenStore)
{
    base::PageBlockStore& process = base::processPageBlocks();
    const std::size_t processCount = process.keptCount();
    const std::size_t processBytes = process.keptBytes();
    base::PageBlockStore own;
    {
        auto s = storage::createZoneStorage(own, 4, 1);
        for (int32_t k = 0; k <= 8192; ++k) {
            const zone_t z = interval(0, k);
            s->store(&z, storage::zoneHash(z));
        }
        auto* stored = static_cast<DBMStorage*>(s.get());
        ASSERT_EQ(std::size_t(stored->bucketCount()) * 4, base::page_blocks::tableBlocksFrom);
        EXPECT_EQ(own.keptCount(), 0u);
        s->clear();
        EXPECT_EQ(own.keptCount(), 1u);
        EXPECT_EQ(own.keptBytes(), base::page_blocks::tableBlocksFrom);
    }
    EXPECT_EQ(own.keptCount(), 2u);
    EXPECT_EQ(own.keptBytes(), base::page_blocks::tableBlocksFrom + base::DataAllocator::firstPoolWords * 4);
    EXPECT_EQ(process.keptCount(), processCount);
    EXPECT_EQ(process.keptBytes(), processBytes);
}

TEST(ZoneStorageSettings, TheExactSettingSwitchesBothWays)
{
    auto s = storage::createZoneStorage(base::processPageBlocks(), 0, 1);
    EXPECT_TRUE(s->isExact());
    s->setExactRelation(false);
    EXPECT_FALSE(s->isExact());
    s->setExactRelation(true);
    EXPECT_TRUE(s->isExact());
}

} // namespace

namespace {

// Equal zones must meet in the table, and zones a search tells apart by a
// single bound should not: each bound of a zone is changed in turn, in
// zones of one to forty clocks (the tail of an odd count included).
TEST(ZoneHash, EqualZonesAgreeAndOneChangedBoundChangesTheHash)
{
    for (uint32_t n : {2u, 3u, 4u, 5u, 6u, 7u, 12u, 41u}) {
        SCOPED_TRACE("dimension " + std::to_string(n));
        std::vector<entry_t> m(size_t(n) * n);
        dbm_setUnconstrained(m.data(), n);
        for (uint32_t i = 1; i < n; ++i)
            dbm_restrict(m.data(), n, i, 0, dbm::boundLE(int32_t(3 * i)));
        const zone_t base(m.data(), n);
        EXPECT_EQ(storage::zoneHash(base), storage::zoneHash(zone_t(m.data(), n)));
        std::vector<uint32_t> seen{storage::zoneHash(base)};
        for (size_t k = 0; k < m.size(); ++k) {
            std::vector<entry_t> changed = m;
            changed[k] ^= 2;
            const uint32_t h = storage::zoneHash(zone_t(changed.data(), n));
            EXPECT_EQ(std::count(seen.begin(), seen.end(), h), 0) << "bound " << k;
            seen.push_back(h);
        }
    }
    // Empty zones hash by dimension alone.
    EXPECT_EQ(storage::zoneHash(zone_t(4)), storage::zoneHash(zone_t(4)));
    EXPECT_NE(storage::zoneHash(zone_t(4)), storage::zoneHash(zone_t(5)));
}

} // namespace
