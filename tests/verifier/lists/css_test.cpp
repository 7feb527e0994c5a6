#include "base/page_blocks.h"
#include "verifier/lists/css.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <climits>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "tests/case_name.h"
#include "tests/verifier/system/state_model.h"
#include "verifier/system/exceptions.h"
#include "verifier/system/symbolic_state.h"

namespace {

using testing_support::StateModel;
using Set = CSS::ColourSet;

// lower <= x <= upper over the one clock x.
dbm::zone_t between(int32_t lower, int32_t upper)
{
    const dbm::entry_t m[] = {dbm::boundLE(0), dbm::boundLE(-lower), dbm::boundLE(upper),
                              dbm::boundLE(0)};
    return dbm::zone_t(m, 2);
}

// The members in this order, none dropped for being covered by another.
dbm::fed_t federation(const std::vector<dbm::zone_t>& zones)
{
    dbm::fed_t f(2);
    for (auto z = zones.rbegin(); z != zones.rend(); ++z) {
        dbm::fed_node_t* node = dbm::fed_t::allocateNode(nullptr);
        node->zone = *z;
        f.pushNode(node);
    }
    return f;
}

// lower/upper pairs of the members.
std::vector<std::pair<int32_t, int32_t>> bounds(const dbm::fed_t& f)
{
    std::vector<std::pair<int32_t, int32_t>> out;
    for (const dbm::zone_t& z : f)
        out.emplace_back(-(z.at(0, 1) >> 1), z.at(1, 0) >> 1);
    return out;
}

// The meta variable is the state's value, when the value function is on.
int32_t metaValue(SymbolicState* state) { return state->getMetaVariables()[0]; }

// Two processes of two locations, variables i and j, meta variable m and
// the clock x.
struct ColourStateSet : ::testing::Test
{
    StateModel model{{2, 2}, {"x"}};
    base::ObjectRef<CSS> css;
    std::vector<SymbolicState*> states;
    CSS::DiscreteKey lastKey{};

    void SetUp() override { build(false); }

    void build(bool compact)
    {
        model.system->addStateVariable("i", 0, 10, 0);
        model.system->addStateVariable("j", 0, 10, 0);
        model.system->addMetaVariable("m", 0, 10, 0);
        model.finish();
        css = new CSS(model.system.get(), compact, base::processPageBlocks());
    }

    void TearDown() override
    {
        for (SymbolicState* s : states)
            SymbolicState::recycle(s);
    }

    // A state in locations (a, b) with i, j and m.
    SymbolicState* state(int32_t a, int32_t b, int32_t i = 0, int32_t j = 0, int32_t m = 0)
    {
        SymbolicState* s = SymbolicState::allocate(model.system.get());
        s->setLocation(0, model.at(0, a));
        s->setLocation(1, model.at(1, b));
        s->getVariables()[0] = i;
        s->getVariables()[1] = j;
        s->getMetaVariables()[0] = m;
        s->getZone().setUnconstrained();
        states.push_back(s);
        return s;
    }

    // A fresh key of the state, as a list makes one for each state it is
    // given; good until the next call.
    CSS::DiscreteKey& keyOf(SymbolicState* s)
    {
        lastKey = css->makeKey(s);
        return lastKey;
    }

    // Stores the state with the zone under the colour; the test holds the
    // node until it lets go.
    CSS::Node* store(SymbolicState* s, const dbm::zone_t& zone, uint32_t colour)
    {
        CSS::Node* node = css->allocateNode(8);
        css->storeState(keyOf(s), &zone, colour, node);
        return node;
    }

    // The same with the hold ended, so the set alone owns the node.
    CSS::Node* keep(SymbolicState* s, const dbm::zone_t& zone, uint32_t colour)
    {
        CSS::Node* node = store(s, zone, colour);
        css->endHold(node);
        return node;
    }

    void colours(int n)
    {
        for (int k = 0; k < n; ++k)
            css->newColour();
    }
};

TEST_F(ColourStateSet, ColoursCountTheirNodesThroughStoreMoveAndRemoval)
{
    EXPECT_EQ(css->newColour(), 1u);
    EXPECT_EQ(css->newColour(), 2u);
    EXPECT_EQ(css->newColour(), 3u);
    CSS::Node* a = keep(state(0, 0), between(0, 1), 1);
    CSS::Node* b = keep(state(0, 1), between(0, 1), 1);
    keep(state(1, 1), between(0, 1), 2);
    EXPECT_EQ(css->getColourCount(1), 2);
    EXPECT_EQ(css->getColourCount(2), 1);
    css->setColour(a, 3);
    css->setColour(a, 3);
    EXPECT_EQ(css->getColourCount(1), 1);
    EXPECT_EQ(css->getColourCount(3), 1);
    css->setColour(b, 0);
    EXPECT_EQ(css->getColourCount(1), 0);
    css->recolour({2, 3}, 1);
    EXPECT_EQ(css->getColourCount(1), 2);
    EXPECT_EQ(css->getColourCount(2), 0);
    EXPECT_EQ(css->getColourCount(3), 0);
    EXPECT_EQ(css->getColourCount(0), -1);
    EXPECT_EQ(css->nodeCount(), 2);
    // A colour the set never handed out is refused before the node is used.
    CSS::Node* spare = css->allocateNode(0);
    const dbm::zone_t z = between(0, 1);
    EXPECT_THROW(css->storeState(keyOf(state(0, 0)), &z, 4, spare), Bug);
    EXPECT_THROW(css->storeState(keyOf(state(0, 0)), &z, 0, spare), Bug);
    css->freeNode(spare);
    EXPECT_EQ(css->nodeCount(), 2);
}

class RoundTrip : public ColourStateSet, public ::testing::WithParamInterface<bool>
{
    void SetUp() override { build(GetParam()); }
};

TEST_P(RoundTrip, GivesBackTheStoredStateAndLeavesTheTraceWords)
{
    colours(1);
    SymbolicState* s = state(1, 0, 7, 300000, 9);
    const dbm::zone_t z = between(2, 5);
    CSS::Node* node = store(s, z, 1);

    SymbolicState* target = state(0, 1, 1, 1, 1);
    target->setTraceFlag(5);
    target->setTraceIndex(17);
    css->retrieveState(CSS::payloadOf(node), target);
    EXPECT_EQ(target->getLocation(0), model.at(0, 1));
    EXPECT_EQ(target->getLocation(1), model.at(1, 0));
    EXPECT_EQ(target->getVariables()[0], 7);
    EXPECT_EQ(target->getVariables()[1], 300000);
    EXPECT_EQ(target->getMetaVariables()[0], 9);
    ASSERT_EQ(target->getZone().size(), 1u);
    EXPECT_EQ(bounds(target->getZone()), (std::vector<std::pair<int32_t, int32_t>>{{2, 5}}));
    EXPECT_EQ(target->getTraceFlag(), 5);
    EXPECT_EQ(target->getTraceIndex(), 17);
    css->endHold(node);
}

INSTANTIATE_TEST_SUITE_P(Storages, RoundTrip, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "compact" : "full");
                         });

TEST(ColourStateSetWithoutClocks, StoresTheZoneAsTheNullHandle)
{
    StateModel model({1});
    model.system->addStateVariable("i", 0, 10, 0);
    model.finish();
    base::ObjectRef<CSS> css(new CSS(model.system.get(), false, base::processPageBlocks()));
    css->newColour();
    SymbolicState* s = SymbolicState::allocate(model.system.get());
    s->setLocation(0, model.at(0, 0));
    s->getVariables()[0] = 3;
    s->getZone().setUnconstrained();
    CSS::Node* node = css->allocateNode(0);
    CSS::DiscreteKey key = css->makeKey(s);
    css->storeState(key, &s->getZone().front(), 1, node);
    EXPECT_EQ(node->zone, 0u);
    s->getZone().clear();
    s->getVariables()[0] = 0;
    css->retrieveState(CSS::payloadOf(node), s);
    EXPECT_EQ(s->getVariables()[0], 3);
    EXPECT_EQ(s->getZone().size(), 1u);
    EXPECT_EQ(s->getZone().dimension(), 1u);
    css->endHold(node);
    SymbolicState::recycle(s);
}

TEST_F(ColourStateSet, StatesThatDifferInMetaVariablesOnlyShareKeyAndNodeHash)
{
    colours(1);
    SymbolicState* first = state(1, 1, 2, 3, 4);
    SymbolicState* second = state(1, 1, 2, 3, 5);
    const CSS::DiscreteKey a = css->makeKey(first);
    const CSS::DiscreteKey b = css->makeKey(second);
    EXPECT_EQ(a.locationsHash, b.locationsHash);
    EXPECT_EQ(a.variablesHash, b.variablesHash);
    CSS::Node* older = keep(first, between(0, 1), 1);
    CSS::Node* newer = keep(second, between(2, 3), 1);
    EXPECT_EQ(older->hash, newer->hash);
    EXPECT_NE(older->meta, newer->meta);
    // The chain's head, where the newer went, is found first.
    EXPECT_EQ(css->find(a, {}), newer);
    CSS::Iterator it{nullptr, newer};
    const Set any;
    it.set = &any;
    css->nextSameDiscrete(it);
    EXPECT_EQ(it.node, older);
    css->nextSameDiscrete(it);
    EXPECT_EQ(it.node, nullptr);
    // Another variable value is another discrete state.
    EXPECT_EQ(css->find(css->makeKey(state(1, 1, 2, 4, 4)), {}), nullptr);
    EXPECT_EQ(css->find(a, {2}), nullptr);
}

// Relating a new federation with stored zones: the stored zones with their
// values (-1: no value function), the new members and their value, and
// what remains.
struct RelateCase
{
    const char* name;
    std::vector<std::pair<int32_t, int32_t>> stored;
    std::vector<int32_t> storedValues;
    std::vector<std::pair<int32_t, int32_t>> members;
    int32_t value;
    bool answer;
    std::vector<std::pair<int32_t, int32_t>> membersLeft;
    std::vector<std::pair<int32_t, int32_t>> storedLeft;
};

class RelateBucket : public ColourStateSet, public ::testing::WithParamInterface<RelateCase>
{
};

TEST_P(RelateBucket, KeepsWhatNothingCovers)
{
    const RelateCase& c = GetParam();
    if (!c.storedValues.empty())
        model.system->setValueFunction(metaValue);
    colours(1);
    for (std::size_t k = 0; k < c.stored.size(); ++k) {
        const int32_t v = c.storedValues.empty() ? 0 : c.storedValues[k];
        keep(state(0, 0, 1, 1, v), between(c.stored[k].first, c.stored[k].second), 1);
    }
    std::vector<dbm::zone_t> zones;
    for (auto [lo, hi] : c.members)
        zones.push_back(between(lo, hi));
    dbm::fed_t f = federation(zones);
    SymbolicState* s = state(0, 0, 1, 1, c.value);
    const Set one{1};
    EXPECT_EQ(css->relateBucket(keyOf(s), &f, one, one, one), c.answer);
    EXPECT_EQ(bounds(f), c.membersLeft);

    std::vector<std::pair<int32_t, int32_t>> left;
    SymbolicState* probe = state(1, 1);
    for (CSS::Iterator it = css->firstInColours(one); it.node; css->nextInColours(it)) {
        css->retrieveState(CSS::payloadOf(it.node), probe);
        left.push_back(bounds(probe->getZone()).front());
    }
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, c.storedLeft);
    EXPECT_EQ(css->getColourCount(1), int32_t(c.storedLeft.size()));
}

using P = std::vector<std::pair<int32_t, int32_t>>;

INSTANTIATE_TEST_SUITE_P(
    Cases, RelateBucket,
    ::testing::Values(
        RelateCase{"equal zone dropped", {{0, 5}}, {}, {{0, 5}}, 0, true, {}, {{0, 5}}},
        RelateCase{"inside dropped", {{0, 5}}, {}, {{1, 2}}, 0, true, {}, {{0, 5}}},
        RelateCase{"larger removes the stored", {{1, 2}}, {}, {{0, 5}}, 0, false, {{0, 5}}, {}},
        RelateCase{"disjoint kept", {{0, 1}}, {}, {{3, 4}}, 0, false, {{3, 4}}, {{0, 1}}},
        RelateCase{"new value 4 below stored 7", {{0, 5}}, {7}, {{0, 5}}, 4, false, {{0, 5}}, {}},
        RelateCase{"new value 7 above stored 4", {{0, 5}}, {4}, {{0, 5}}, 7, true, {}, {{0, 5}}},
        RelateCase{"inside but dearer", {{0, 5}}, {4}, {{1, 2}}, 7, true, {}, {{0, 5}}},
        RelateCase{"inside and cheaper", {{0, 5}}, {7}, {{1, 2}}, 4, false, {{1, 2}}, {{0, 5}}},
        RelateCase{"larger but dearer", {{1, 2}}, {4}, {{0, 5}}, 7, false, {{0, 5}}, {{1, 2}}},
        // z1 goes first; z2 then covers the stored zone.
        RelateCase{"inside then containing", {{2, 4}}, {}, {{3, 4}, {0, 9}}, 0, false, {{0, 9}}, {}},
        RelateCase{"two stored cover two members", {{0, 2}, {5, 7}}, {}, {{1, 2}, {5, 6}}, 0,
                   true, {}, {{0, 2}, {5, 7}}},
        RelateCase{"one of two members left", {{0, 2}}, {}, {{1, 2}, {5, 6}}, 0, false, {{5, 6}},
                   {{0, 2}}}),
    korven_test::namedBy(&RelateCase::name));

// A state stored after its bucket was related: nodes stored before it at
// locations (1, 0) with j = 300000 and the given i and meta value, unheld,
// then the new state with its members, related under the search set (which
// is also the relate and removable set).
struct StoredBefore
{
    int32_t i;
    int32_t meta;
    std::pair<int32_t, int32_t> zone;
    uint32_t colour;
};

struct AfterRelateCase
{
    const char* name;
    std::vector<StoredBefore> stored;
    int32_t i;
    int32_t meta;
    std::vector<std::pair<int32_t, int32_t>> members;
    Set search;
    // Whether relating met a node of the new state's discrete state.
    bool found;
    // Nodes stored before that are left.
    int32_t left;
};

class StoreAfterRelate : public ColourStateSet, public ::testing::WithParamInterface<AfterRelateCase>
{
};

// The store takes the handles of the locations and variables that the
// lookup met, which must be those of the state itself: every node of a
// discrete state has the same handles (the walks over a discrete state and
// the zone indexes go by them), and each node gives back its own state,
// meta variables included, even when the node that was met went in the walk.
TEST_P(StoreAfterRelate, TakesTheHandlesOfTheDiscreteStateAndKeepsItsOwnMetaVariables)
{
    const AfterRelateCase& c = GetParam();
    for (bool compact : {false, true}) {
        SCOPED_TRACE(compact ? "compact" : "full");
        css = new CSS(model.system.get(), compact, base::processPageBlocks());
        colours(2);
        for (const StoredBefore& b : c.stored)
            keep(state(1, 0, b.i, 300000, b.meta), between(b.zone.first, b.zone.second), b.colour);
        SymbolicState* s = state(1, 0, c.i, 300000, c.meta);
        CSS::DiscreteKey key = css->makeKey(s);
        std::vector<dbm::zone_t> zones;
        for (auto [lo, hi] : c.members)
            zones.push_back(between(lo, hi));
        dbm::fed_t f = federation(zones);
        ASSERT_FALSE(css->relateBucket(key, &f, c.search, c.search, c.search));
        EXPECT_EQ(key.known, c.found);
        ASSERT_EQ(f.size(), c.members.size());
        EXPECT_EQ(css->nodeCount(), c.left);

        std::vector<CSS::Node*> added;
        for (const dbm::zone_t& z : f) {
            added.push_back(css->allocateNode(8));
            css->storeState(key, &z, 1, added.back());
        }
        EXPECT_TRUE(key.known);
        for (std::size_t k = 0; k < added.size(); ++k) {
            SymbolicState* probe = state(0, 1, 1, 1, 1);
            css->retrieveState(CSS::payloadOf(added[k]), probe);
            EXPECT_EQ(probe->getLocation(0), model.at(0, 1)) << k;
            EXPECT_EQ(probe->getLocation(1), model.at(1, 0)) << k;
            EXPECT_EQ(probe->getVariables()[0], c.i) << k;
            EXPECT_EQ(probe->getVariables()[1], 300000) << k;
            EXPECT_EQ(probe->getMetaVariables()[0], c.meta) << k;
            EXPECT_EQ(bounds(probe->getZone()), (std::vector<std::pair<int32_t, int32_t>>{c.members[k]}));
        }
        const Set any;
        CSS::Iterator it{&any, css->find(css->makeKey(s), any)};
        ASSERT_NE(it.node, nullptr);
        const CSS::Node* first = it.node;
        int32_t same = 0;
        for (; it.node != nullptr; css->nextSameDiscrete(it), ++same) {
            EXPECT_EQ(it.node->locations, first->locations);
            EXPECT_EQ(it.node->variables, first->variables);
        }
        // Nodes of the state stored before and left, and the new ones.
        int32_t before = 0;
        for (const StoredBefore& b : c.stored)
            before += b.i == c.i;
        EXPECT_EQ(same, int32_t(added.size()) + before - (int32_t(c.stored.size()) - c.left));
        for (CSS::Node* node : added)
            css->endHold(node);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StoreAfterRelate,
    ::testing::Values(
        AfterRelateCase{"a node of the state with other meta values", {{7, 4, {0, 1}, 1}}, 7, 5, {{5, 6}}, {1}, true, 1},
        AfterRelateCase{"the node met is removed by the walk", {{7, 4, {2, 3}, 1}}, 7, 5, {{0, 9}}, {1}, true, 0},
        AfterRelateCase{"every node goes and two members stay",
                        {{7, 4, {2, 3}, 1}, {7, 4, {5, 6}, 1}}, 7, 5, {{0, 3}, {4, 9}}, {1}, true, 0},
        AfterRelateCase{"the state only under a colour not searched", {{7, 4, {0, 1}, 2}}, 7, 5,
                        {{5, 6}, {8, 9}}, {1}, false, 1},
        AfterRelateCase{"another value of i only", {{8, 5, {0, 1}, 1}}, 7, 5, {{0, 1}, {3, 4}}, {1}, false, 1}),
    korven_test::namedBy(&AfterRelateCase::name));

TEST_F(ColourStateSet, RelateAndEliminateAnswersAtTheFirstCoveringMember)
{
    colours(1);
    CSS::Node* node = keep(state(0, 0), between(2, 4), 1);
    // Covered, covering, covered: the first goes, the second answers 1.
    dbm::fed_t f = federation({between(3, 4), between(0, 9), between(2, 3)});
    EXPECT_EQ(css->relateAndEliminate(&f, 0, node), 1);
    EXPECT_EQ(bounds(f), (P{{0, 9}, {2, 3}}));
    dbm::fed_t g = federation({between(3, 4), between(2, 3)});
    dbm::fed_t shared = g;
    EXPECT_EQ(css->relateAndEliminate(&g, 0, node), 2);
    EXPECT_TRUE(g.isEmpty());
    // The copy it shared its members with keeps them.
    EXPECT_EQ(shared.size(), 2u);
    dbm::fed_t h = federation({between(5, 6)});
    EXPECT_EQ(css->relateAndEliminate(&h, 0, node), 0);
    EXPECT_EQ(h.size(), 1u);
}

// For a node that may not be removed, 1 and 0 differ only while members are
// left to eliminate: the last member is only tested for inclusion.
TEST_F(ColourStateSet, AKeptNodeIsNotAskedWhetherTheLastMemberCoversIt)
{
    colours(1);
    CSS::Node* node = keep(state(0, 0), between(2, 4), 1);
    struct Case
    {
        const char* name;
        std::vector<dbm::zone_t> members;
        int32_t removable;
        int32_t kept;
        P left;
    };
    const Case cases[] = {
        {"the only member covers it", {between(0, 9)}, 1, 0, {{0, 9}}},
        {"covering, then covered", {between(0, 9), between(2, 3)}, 1, 1, {{0, 9}, {2, 3}}},
        {"covered, then covering", {between(3, 4), between(0, 9)}, 1, 0, {{0, 9}}},
        {"the only member is covered", {between(3, 4)}, 2, 2, {}},
        {"apart", {between(5, 6)}, 0, 0, {{5, 6}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dbm::fed_t f = federation(c.members);
        EXPECT_EQ(css->relateAndEliminate(&f, 0, node, true), c.removable);
        dbm::fed_t g = federation(c.members);
        EXPECT_EQ(css->relateAndEliminate(&g, 0, node, false), c.kept);
        EXPECT_EQ(bounds(g), c.left);
    }
}

TEST_F(ColourStateSet, NodesOutsideTheRelateSetGoOnlyWhenANewMemberCoversThem)
{
    colours(2);
    keep(state(0, 0), between(1, 2), 2);
    keep(state(0, 0), between(0, 9), 2);
    // The member covers the first stored zone and is covered by the second;
    // only the first goes, and the member stays, not being related.
    dbm::fed_t f = federation({between(0, 5)});
    const Set relate{1};
    const Set removable{1};
    const Set search{};
    EXPECT_FALSE(css->relateBucket(keyOf(state(0, 0)), &f, removable, relate, search));
    EXPECT_EQ(f.size(), 1u);
    EXPECT_EQ(css->getColourCount(2), 1);
    SymbolicState* probe = state(1, 1);
    css->retrieveState(CSS::payloadOf(css->find(css->makeKey(state(0, 0)), {})), probe);
    EXPECT_EQ(bounds(probe->getZone()), (P{{0, 9}}));
    // relationWithNode tells that a stored zone covers a member.
    CSS::Node* wide = css->find(css->makeKey(state(0, 0)), {});
    EXPECT_TRUE(css->relationWithNode(&f, 0, wide));
    dbm::fed_t outside = federation({between(10, 11)});
    EXPECT_FALSE(css->relationWithNode(&outside, 0, wide));
}

TEST_F(ColourStateSet, ARemovedNodeKeepsItsMemoryOnlyWhileHeld)
{
    colours(1);
    CSS::Node* held = store(state(0, 0), between(0, 1), 1);
    css->markNode(CSS::payloadOf(held));
    css->removeNode(held);
    EXPECT_EQ(held->colour & CSS::colourBits, 0u);
    EXPECT_NE(held->colour & CSS::referencedFlag, 0u);
    EXPECT_NE(held->colour & CSS::markFlag, 0u);
    EXPECT_EQ(css->nodeCount(), 0);
    css->endHold(held); // frees it

    // Not held: freed by the removal itself (the sanitizer checks both).
    CSS::Node* kept = keep(state(0, 1), between(0, 1), 1);
    css->setColour(kept, 0);
    EXPECT_EQ(css->getColourCount(1), 0);
}

// Colours past the first word of bits live in a list of their own: a
// sweep-line list hands out two colours per level.
TEST(ColourSet, HoldsExactlyItsColoursOnBothSidesOfTheBitWord)
{
    const Set set{200, 3, 63, 64, 65, 200, 0};
    std::vector<uint32_t> listed;
    set.forEach([&](uint32_t colour) { listed.push_back(colour); });
    EXPECT_EQ(listed, (std::vector<uint32_t>{0, 3, 63, 64, 65, 200}));
    for (uint32_t colour : {0u, 3u, 63u, 64u, 65u, 200u})
        EXPECT_TRUE(set.contains(colour)) << colour;
    for (uint32_t colour : {1u, 62u, 66u, 199u, 201u, 0x0FFFFFFFu})
        EXPECT_FALSE(set.contains(colour)) << colour;
    EXPECT_FALSE(set.empty());
    Set high{100};
    EXPECT_FALSE(high.empty());
    high.clear();
    EXPECT_TRUE(high.empty());
    EXPECT_FALSE(high.contains(100));
}

TEST_F(ColourStateSet, RecolourMovesExactlyTheMembersOfItsSet)
{
    colours(3);
    keep(state(0, 0), between(0, 1), 1);
    keep(state(0, 1), between(0, 1), 2);
    keep(state(1, 0), between(0, 1), 2);
    keep(state(1, 1), between(0, 1), 3);
    css->recolour({}, 0);
    EXPECT_EQ(css->nodeCount(), 4);
    css->recolour({2}, 0);
    EXPECT_EQ(css->nodeCount(), 2);
    EXPECT_EQ(css->getColourCount(2), 0);
    EXPECT_EQ(css->getColourCount(1), 1);
    EXPECT_EQ(css->getColourCount(3), 1);
    EXPECT_EQ(css->find(css->makeKey(state(0, 1)), {}), nullptr);
    EXPECT_NE(css->find(css->makeKey(state(1, 1)), {}), nullptr);
}

TEST_F(ColourStateSet, IterationVisitsEveryNodeOfTheColoursOnceAcrossDoubling)
{
    colours(2);
    // 8193 nodes double the table; the 8193rd colour 2, the rest by parity.
    std::map<const CSS::Node*, int> seen;
    for (int32_t k = 0; k < 8193; ++k) {
        const uint32_t colour = k == 8192 ? 2 : 1 + uint32_t(k % 2);
        keep(state(k % 2, (k / 2) % 2, k / 4 % 11, k / 44), between(0, 1), colour);
    }
    EXPECT_EQ(css->nodeCount(), 8193);
    const Set two{2};
    int count = 0;
    for (CSS::Iterator it = css->firstInColours(two); it.node; css->nextInColours(it)) {
        ASSERT_EQ(it.node->colour & CSS::colourBits, 2u);
        ++seen[it.node];
        ++count;
    }
    EXPECT_EQ(count, 4097);
    EXPECT_EQ(seen.size(), 4097u);
    const Set any;
    count = 0;
    for (CSS::Iterator it = css->firstInColours(any); it.node; css->nextInColours(it))
        ++count;
    EXPECT_EQ(count, 8193);
    const Set none{3};
    EXPECT_EQ(css->firstInColours(none).node, nullptr);
}

TEST_F(ColourStateSet, ContainsNodeLooksAmongTheNodesOfTheKeysState)
{
    colours(2);
    CSS::Node* a = keep(state(0, 0), between(0, 1), 1);
    CSS::Node* b = keep(state(0, 0), between(2, 3), 2);
    CSS::Node* other = keep(state(1, 0), between(0, 1), 1);
    const CSS::DiscreteKey key = css->makeKey(state(0, 0));
    EXPECT_TRUE(css->containsNode(key, CSS::payloadOf(a)));
    EXPECT_TRUE(css->containsNode(key, CSS::payloadOf(b)));
    EXPECT_FALSE(css->containsNode(key, CSS::payloadOf(other)));
}

TEST_F(ColourStateSet, ConvexUnionWidensTheHullByTheStoredZone)
{
    colours(1);
    CSS::Node* node = keep(state(0, 0), between(6, 7), 1);
    dbm::fed_t f = federation({between(0, 1), between(3, 4)});
    css->convexUnion(&f, CSS::payloadOf(node));
    EXPECT_EQ(bounds(f), (P{{0, 7}}));
    SymbolicState* probe = state(1, 1);
    css->retrieveState(CSS::payloadOf(node), probe);
    EXPECT_EQ(bounds(probe->getZone()), (P{{6, 7}}));
    dbm::fed_t empty(2);
    css->convexUnion(&empty, CSS::payloadOf(node));
    EXPECT_EQ(bounds(empty), (P{{6, 7}}));
}

TEST_F(ColourStateSet, DroppedMetaVariablesComeBackAsZero)
{
    colours(1);
    CSS::Node* node = keep(state(0, 0, 1, 2, 3), between(0, 1), 1);
    css->dropMetaVariables(CSS::payloadOf(node));
    EXPECT_EQ(node->meta, 0u);
    SymbolicState* pooled = state(1, 1, 5, 5, 7);
    css->retrieveState(CSS::payloadOf(node), pooled);
    EXPECT_EQ(pooled->getMetaVariables()[0], 0);
    EXPECT_EQ(pooled->getVariables()[1], 2);
}

TEST_F(ColourStateSet, DestructionFreesEveryNodeHeldOrNot)
{
    colours(1);
    store(state(0, 0), between(0, 1), 1);
    keep(state(0, 1), between(0, 1), 1);
    css = nullptr;
}

} // namespace

namespace {

// Puts each interval as the zone of one discrete state the way the lists
// do (relate, then store what is left), against the plain rule: a zone that
// a stored one holds is dropped, stored zones inside a new one go. Enough
// zones stay apart for the state to get a zone index on the way.
TEST_F(ColourStateSet, RelateBucketThroughTheZoneIndexKeepsWhatThePlainRuleKeeps)
{
    colours(1);
    const Set one{1};
    std::mt19937 rng(11);
    std::vector<std::pair<int32_t, int32_t>> expected;
    bool indexed = false;
    for (int step = 0; step < 600; ++step) {
        const int32_t lower = int32_t(rng() % 200);
        const int32_t upper = lower + 1 + int32_t(rng() % (step % 50 == 49 ? 30 : 3));
        SymbolicState* s = state(0, 1, 2, 3);
        dbm::fed_t f = federation({between(lower, upper)});
        const bool covered = css->relateBucket(keyOf(s), &f, one, one, one);
        const auto inside = [&](const std::pair<int32_t, int32_t>& z) {
            return lower <= z.first && z.second <= upper;
        };
        const bool expectCovered = std::any_of(expected.begin(), expected.end(), [&](const auto& z) {
            return z.first <= lower && upper <= z.second;
        });
        ASSERT_EQ(covered, expectCovered) << "step " << step;
        if (covered)
            continue;
        expected.erase(std::remove_if(expected.begin(), expected.end(), inside), expected.end());
        expected.emplace_back(lower, upper);
        CSS::Node* node = keep(s, f.front(), 1);
        indexed = indexed || css->zoneIndex(node) != nullptr;
        if (const ZoneIndex* index = css->zoneIndex(node)) {
            EXPECT_EQ(index->size(), uint32_t(css->getColourCount(1)));
        }
    }
    EXPECT_TRUE(indexed);
    std::vector<std::pair<int32_t, int32_t>> left;
    SymbolicState* probe = state(1, 1);
    for (CSS::Iterator it = css->firstInColours(one); it.node; css->nextInColours(it)) {
        css->retrieveState(CSS::payloadOf(it.node), probe);
        left.push_back(bounds(probe->getZone()).front());
    }
    std::sort(left.begin(), left.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(left, expected);
    // Removing the nodes empties the index, which then goes.
    css->recolour(one, 0);
    EXPECT_EQ(css->zoneIndexCount(), 0u);
}

// The walk over the nodes of one discrete state, newest first, as the plain
// rule states it for intervals: the reference for relateBucket through the
// zone index.
struct PlainBucket
{
    struct Stored
    {
        std::pair<int32_t, int32_t> zone;
        int32_t value;
        uint32_t colour;
        bool operator<(const Stored& o) const
        {
            return std::tie(zone, value, colour) < std::tie(o.zone, o.value, o.colour);
        }
        bool operator==(const Stored& o) const { return !(*this < o) && !(o < *this); }
    };
    std::vector<Stored> chain;

    static dbm::relation_t relation(const std::pair<int32_t, int32_t>& a, const std::pair<int32_t, int32_t>& b)
    {
        const bool in = b.first <= a.first && a.second <= b.second;
        const bool holds = a.first <= b.first && b.second <= a.second;
        return in && holds ? dbm::EQUAL : in ? dbm::SUBSET : holds ? dbm::SUPERSET : dbm::DIFFERENT;
    }

    bool relate(std::vector<std::pair<int32_t, int32_t>>& members, int32_t value, const Set& removable,
                const Set& relateSet, const Set& search)
    {
        for (size_t k = 0; k < chain.size();) {
            const Stored& node = chain[k];
            bool remove = false;
            if (!search.empty() && !search.contains(node.colour)) {
                ++k;
                continue;
            }
            if (relateSet.contains(node.colour)) {
                int32_t r = 0;
                for (size_t m = 0; m < members.size();) {
                    dbm::relation_t rel = relation(members[m], node.zone);
                    // The last member is only asked whether the node holds it.
                    if (removable.empty() && m + 1 == members.size() && rel == dbm::EQUAL)
                        rel = dbm::SUBSET;
                    if (removable.empty() && m + 1 == members.size() && rel == dbm::SUPERSET)
                        rel = dbm::DIFFERENT;
                    bool covered = false;
                    if (rel == dbm::SUPERSET && node.value >= value) {
                        r = 1;
                        break;
                    }
                    if (rel == dbm::SUBSET)
                        covered = value >= node.value;
                    if (rel == dbm::EQUAL) {
                        if (value < node.value) {
                            r = 1;
                            break;
                        }
                        covered = true;
                    }
                    if (covered)
                        members.erase(members.begin() + ptrdiff_t(m));
                    else
                        ++m;
                }
                if (r == 0 && members.empty())
                    return true;
                remove = r == 1 && removable.contains(node.colour);
            } else if (value <= node.value) {
                for (const auto& m : members) {
                    const dbm::relation_t rel = relation(m, node.zone);
                    remove = remove || rel == dbm::SUPERSET || rel == dbm::EQUAL;
                }
            }
            if (remove)
                chain.erase(chain.begin() + ptrdiff_t(k));
            else
                ++k;
        }
        return false;
    }
};

// Puts, stores and recolourings over one discrete state, through the index
// and through the plain walk: same answers, same members left, same nodes
// left. Cases that break the index's word that no zone lies inside another
// (values, colours outside the sets, zones stored without a walk, two
// members) must not change the outcome.
struct IndexedBucketCase
{
    const char* name;
    bool compact;
    bool values;
    // Percent of the puts with colour sets other than {1, 2} for all three.
    int otherSets;
    // Percent of the steps that store a zone without relating it first.
    int blindStores;
    int twoMembers;
};

class IndexedBucket : public ColourStateSet, public ::testing::WithParamInterface<IndexedBucketCase>
{
    void SetUp() override { build(GetParam().compact); }
};

TEST_P(IndexedBucket, RelatesAsThePlainWalk)
{
    const IndexedBucketCase& c = GetParam();
    if (c.values)
        model.system->setValueFunction(metaValue);
    colours(2);
    std::mt19937 rng(5);
    PlainBucket plain;
    std::vector<CSS::Node*> nodes;
    const auto stored = [&] {
        std::vector<PlainBucket::Stored> out;
        SymbolicState* probe = state(1, 1);
        // The iterator keeps a pointer to the colour set: it must outlive the walk.
        const CSS::ColourSet anyColour;
        for (CSS::Iterator it = css->firstInColours(anyColour); it.node; css->nextInColours(it)) {
            css->retrieveState(CSS::payloadOf(it.node), probe);
            out.push_back({bounds(probe->getZone()).front(), it.node->value, it.node->colour & CSS::colourBits});
        }
        std::sort(out.begin(), out.end());
        return out;
    };
    const auto storeBoth = [&](const std::pair<int32_t, int32_t>& z, int32_t value, uint32_t colour, SymbolicState* s) {
        keep(s, between(z.first, z.second), colour);
        plain.chain.insert(plain.chain.begin(), {z, c.values ? value : 0, colour});
    };
    const auto interval = [&] {
        const int32_t lower = int32_t(rng() % 300);
        return std::make_pair(lower, lower + 1 + int32_t(rng() % (rng() % 10 == 0 ? 25 : 4)));
    };
    bool indexed = false;
    for (int step = 0; step < 1500; ++step) {
        SCOPED_TRACE(step);
        const int32_t value = c.values ? int32_t(rng() % 3) : 0;
        SymbolicState* s = state(0, 1, 2, 3, value);
        const uint32_t colour = 1 + uint32_t(rng() % 2);
        if (int(rng() % 100) < c.blindStores) {
            storeBoth(interval(), value, colour, s);
            continue;
        }
        Set removable{1, 2}, relate{1, 2}, search{1, 2};
        if (int(rng() % 100) < c.otherSets) {
            const Set choices[] = {{1}, {2}, {1, 2}, {}};
            removable = choices[rng() % 4];
            relate = choices[rng() % 3];
            search = choices[1 + rng() % 3];
        }
        std::vector<std::pair<int32_t, int32_t>> members{interval()};
        if (int(rng() % 100) < c.twoMembers)
            members.push_back(interval());
        std::vector<dbm::zone_t> zones;
        for (const auto& [lo, hi] : members)
            zones.push_back(between(lo, hi));
        dbm::fed_t f = federation(zones);
        const bool answer = css->relateBucket(keyOf(s), &f, removable, relate, search);
        const bool expected = plain.relate(members, value, removable, relate, search);
        ASSERT_EQ(answer, expected);
        ASSERT_EQ(bounds(f), members);
        for (const auto& m : members)
            storeBoth(m, value, colour, s);
        if (CSS::Node* head = css->find(css->makeKey(s), {}))
            indexed = indexed || css->zoneIndex(head) != nullptr;
        std::vector<PlainBucket::Stored> want = plain.chain;
        std::sort(want.begin(), want.end());
        ASSERT_EQ(stored(), want);
    }
    EXPECT_TRUE(indexed);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IndexedBucket,
    ::testing::Values(IndexedBucketCase{"one_member_full", false, false, 0, 0, 0},
                      IndexedBucketCase{"one_member_compact", true, false, 0, 0, 0},
                      IndexedBucketCase{"values", false, true, 0, 0, 0},
                      IndexedBucketCase{"other_colour_sets", true, false, 30, 0, 0},
                      IndexedBucketCase{"blind_stores", false, false, 0, 5, 0},
                      IndexedBucketCase{"two_members", true, false, 0, 0, 20},
                      IndexedBucketCase{"everything", false, true, 20, 3, 10}),
    korven_test::namedBy(&IndexedBucketCase::name));

// A zone kept because the node that holds it was not asked (its colour is
// outside the relate set) leaves a zone inside another in the index: a new
// zone between the two must still remove the inner one before the outer
// one drops it, as the walk does.
TEST_F(ColourStateSet, AZoneKeptBesideAnUnaskedHolderLetsTheWalkDecide)
{
    colours(2);
    const Set one{1};
    const Set both{1, 2};
    SymbolicState* s = state(1, 1, 4, 4);
    CSS::DiscreteKey key = css->makeKey(s);
    const auto put = [&](int32_t lower, int32_t upper, const Set& relate, uint32_t colour) {
        dbm::fed_t f = federation({between(lower, upper)});
        const bool covered = css->relateBucket(key, &f, relate, relate, both);
        if (!covered)
            keep(s, f.front(), colour);
        return covered;
    };
    for (int32_t k = 0; k < 40; ++k)
        ASSERT_FALSE(put(10 * k, 10 * k + 1, both, 1));
    ASSERT_NE(css->zoneIndex(css->find(key, {})), nullptr);
    EXPECT_TRUE(css->zoneIndex(css->find(key, {}))->incomparable());
    ASSERT_FALSE(put(500, 600, both, 2));
    ASSERT_FALSE(put(510, 590, one, 1)) << "the holder's colour is not asked";
    EXPECT_FALSE(css->zoneIndex(css->find(key, {}))->incomparable());
    const int32_t before = css->nodeCount();
    EXPECT_TRUE(put(505, 595, both, 1));
    EXPECT_EQ(css->nodeCount(), before - 1) << "the zone inside the new one goes first";
}

// The nodes of a discrete state are walked newest first, the order turned
// round each time the node count first passes 8192, 16384, 32768, ...
// (where the table doubles): the stored states of a search depend on that
// order, so a table built otherwise must keep it. The node count rises
// to, and falls to, each target in turn; one discrete state gets a node
// among every 700.
struct TurnCase
{
    const char* name;
    std::vector<int32_t> targets;
};

class WalkOrder : public ::testing::TestWithParam<TurnCase>
{
};

TEST_P(WalkOrder, TurnsAtEachFirstPassOfADoublingCount)
{
    StateModel model{{2, 2}, {"x"}};
    model.system->addStateVariable("i", 0, 10, 0);
    model.system->addStateVariable("j", 0, 10, 0);
    model.system->addMetaVariable("m", 0, 10, 0);
    model.finish();
    base::ObjectRef<CSS> css{new CSS(model.system.get(), false, base::processPageBlocks())};
    css->newColour();
    std::vector<SymbolicState*> states;
    const auto state = [&](int32_t a, int32_t b, int32_t i, int32_t j) {
        SymbolicState* s = SymbolicState::allocate(model.system.get());
        s->setLocation(0, model.at(0, a));
        s->setLocation(1, model.at(1, b));
        s->getVariables()[0] = i;
        s->getVariables()[1] = j;
        s->getMetaVariables()[0] = 0;
        states.push_back(s);
        return s;
    };
    const auto keep = [&](SymbolicState* s, const dbm::zone_t& zone) {
        CSS::Node* node = css->allocateNode(8);
        CSS::DiscreteKey key = css->makeKey(s);
        css->storeState(key, &zone, 1, node);
        css->endHold(node);
        return node;
    };
    // Fillers have j below 10.
    SymbolicState* tracked = state(1, 1, 10, 10);
    std::map<const CSS::Node*, int32_t> tags;
    std::vector<int32_t> expected;
    std::vector<CSS::Node*> fillers;
    int32_t count = 0;
    int64_t turnPast = 8192;
    int32_t made = 0;
    for (int32_t target : GetParam().targets) {
        while (count < target) {
            if (++made % 700 == 0) {
                const int32_t tag = int32_t(tags.size());
                tags[keep(tracked, between(tag, tag + 1))] = tag;
                expected.insert(expected.begin(), tag);
            } else {
                SymbolicState* s = state(made % 2, (made / 2) % 2, (made / 4) % 11, (made / 44) % 10);
                fillers.push_back(keep(s, between(made, made + 1)));
            }
            if (++count > turnPast) {
                std::reverse(expected.begin(), expected.end());
                turnPast *= 2;
            }
        }
        while (count > target) {
            css->removeNode(fillers.back());
            fillers.pop_back();
            --count;
        }
    }
    ASSERT_EQ(css->nodeCount(), count);
    const CSS::ColourSet any;
    std::vector<int32_t> walked;
    for (CSS::Iterator it{&any, css->find(css->makeKey(tracked), any)}; it.node; css->nextSameDiscrete(it))
        walked.push_back(tags.at(it.node));
    EXPECT_EQ(walked, expected);
    for (SymbolicState* s : states)
        SymbolicState::recycle(s);
}

INSTANTIATE_TEST_SUITE_P(Cases, WalkOrder,
                         ::testing::Values(TurnCase{"past three doubling counts", {33000}},
                                           TurnCase{"below a passed count and past it again",
                                                    {9000, 4000, 12000, 3000, 17000}},
                                           TurnCase{"never past the first", {8192}}),
                         korven_test::namedBy(&TurnCase::name));

// The index visits its hits in the order of the chain; the table's doubling
// turns chains round, and the index's keys with them.
TEST_F(ColourStateSet, TheZoneIndexFollowsItsChainThroughDoubling)
{
    colours(1);
    const Set one{1};
    SymbolicState* s = state(1, 0, 5, 5);
    CSS::DiscreteKey key = css->makeKey(s);
    for (int32_t k = 0; k < 40; ++k)
        keep(s, between(k, k + 1), 1);
    dbm::fed_t f = federation({between(100, 101)});
    EXPECT_FALSE(css->relateBucket(key, &f, one, one, one));
    ASSERT_EQ(css->zoneIndexCount(), 1u);
    const auto keysFallAlongTheChain = [&] {
        const ZoneIndex* index = css->zoneIndex(css->find(key, one));
        CSS::Iterator it{&one, css->find(key, one)};
        int32_t previous = INT32_MAX;
        uint32_t seen = 0;
        for (; it.node; css->nextSameDiscrete(it), ++seen) {
            EXPECT_NE(it.node->spare, 0u);
            const int32_t k = index->key(it.node->spare - 1);
            EXPECT_LT(k, previous);
            previous = k;
        }
        EXPECT_EQ(seen, index->size());
    };
    keysFallAlongTheChain();
    // Other discrete states until the table doubles, with new zones of the
    // indexed one among them.
    const int32_t buckets = 4096;
    int32_t stored = css->nodeCount();
    for (int32_t i = 0; stored <= 2 * buckets + 10; ++i) {
        SymbolicState* other = state(i % 2, (i / 2) % 2, (i / 4) % 11, (i / 44) % 11);
        keep(other, between(i / 484, i / 484 + 1), 1);
        ++stored;
        if (i % 1000 == 0) {
            keep(s, between(200 + i / 1000, 201 + i / 1000), 1);
            ++stored;
        }
    }
    EXPECT_GT(css->nodeCount(), 2 * buckets);
    keysFallAlongTheChain();
}

} // namespace

namespace {

// A bucket that grows far past the size its index was tuned at is tuned
// again, once while every zone is in the sample and once while only some are:
// each stored zone must stay findable under the new signatures.
TEST_F(ColourStateSet, ARetunedIndexStillFindsEveryStoredZone)
{
    colours(1);
    const Set one{1};
    // No zone lies inside another.
    std::vector<int32_t> lowers(3000);
    for (size_t k = 0; k < lowers.size(); ++k)
        lowers[k] = int32_t(k);
    std::shuffle(lowers.begin(), lowers.end(), std::mt19937(7));
    const auto zoneAt = [](int32_t lower) { return between(lower, lower + 5000); };
    const ZoneIndex* index = nullptr;
    for (size_t k = 0; k < lowers.size(); ++k) {
        SymbolicState* s = state(1, 0, 4, 5);
        // The walk past the threshold builds the index.
        if (k == CSS::indexThreshold + 8) {
            dbm::fed_t probe = federation({between(100000, 100001)});
            (void)css->relateBucket(keyOf(s), &probe, one, one, one);
        }
        CSS::Node* node = keep(s, zoneAt(lowers[k]), 1);
        index = css->zoneIndex(node);
    }
    ASSERT_NE(index, nullptr);
    ASSERT_EQ(index->size(), uint32_t(lowers.size()));
    EXPECT_GE(index->tunedSize(), 2048u);
    for (int32_t lower : lowers) {
        dbm::fed_t f = federation({zoneAt(lower)});
        EXPECT_TRUE(css->relateBucket(keyOf(state(1, 0, 4, 5)), &f, one, one, one)) << lower;
    }
}

} // namespace
