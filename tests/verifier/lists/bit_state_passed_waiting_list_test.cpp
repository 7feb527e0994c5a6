/*
 * Tests a passed/waiting list that stores waiting zones in a colour state set and remembers
 * explored ones as single bits of a hash table. BitStateList joins a model, the set, a recorder of
 * forwarded successors and the list. States enter through put, come out through get and are
 * settled by release, which sets the bit when the state is kept. A table of step sequences runs
 * through one parameterized test that compares answers, counts and zones after each step. The
 * later tests cover zones sharing a bit, table sizes, the cost bound, statistics, clearing and the
 * order of calls the list demands.
 */
#include "base/page_blocks.h"
#include "verifier/lists/bit_state_passed_waiting_list.h"

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tests/verifier/lists/passed_list_fixture.h"
#include "verifier/checker/common/statistics.h"
#include "verifier/system/exceptions.h"
#include "verifier/system/symbolic_state.h"

namespace {

using list_fixture::ListModel;
using list_fixture::Recorder;
using list_fixture::Span;
using list_fixture::spansOf;
using list_fixture::text;
using List = CSSBitStateHashingPassedWaitingList;

// Shared by the whole test program, so a test that checks the count has to set it back to 0 first.
int32_t pruningCalls = 0;
// The cost still to come is the value of i.
int32_t costOfI(const SymbolicState* s)
{
    ++pruningCalls;
    return s->getVariables()[0];
}

// Members are destroyed in reverse order, so the list goes before the recorder, the set and the
// model it works with. Tests that look for nodes left behind reset list themselves and then ask
// css.
struct BitStateList
{
    ListModel m;
    base::ObjectRef<CSS> css;
    Recorder forwarded;
    std::unique_ptr<List> list;

    explicit BitStateList(int32_t clocks, int32_t order = 0, int32_t bits = 20) : m(clocks)
    {
        css = new CSS(m.system(), false, base::processPageBlocks());
        list.reset(make(order, bits));
    }

    // Returns an owning raw pointer, which the constructor puts into list. The size has to be set
    // before start: start creates the table, and setting a size afterwards frees it until the next
    // start.
    List* make(int32_t order, int32_t bits)
    {
        List* l = List::create(base::processPageBlocks());
        l->setWaitingOrder(WaitingOrder(order));
        l->setColourStates(css.get());
        l->setPassedSize(bits);
        l->connect(&forwarded);
        l->start();
        return l;
    }

    // Hands s over to a pooled successor, so the caller must not recycle it. A refused state is
    // back in the pool when this returns; a test may still compare its address but not rely on its
    // contents.
    bool put(SymbolicState* s)
    {
        Successor successor{PooledState(s), nullptr, {}};
        return list->put(&successor);
    }

    // Takes the next state and keeps it (remove false) or drops it; false
    // when none is handed out.
    bool take(bool remove, int32_t* i = nullptr, std::string* zones = nullptr)
    {
        SymbolicStateReference* ref = nullptr;
        if (!list->get(&ref))
            return false;
        SymbolicState* s = SymbolicState::allocate(m.system());
        ref->getState(s);
        if (i)
            *i = s->getVariables()[0];
        if (zones)
            *zones = text(spansOf(s->getZone()));
        // Keeping the state (false) sets its bit, and a later get skips zones with that bit;
        // dropping it leaves the bit clear.
        ref->release(remove);
        SymbolicState::recycle(s);
        return true;
    }

    // The bit list would give the zone of the state.
    uint32_t bitOf(SymbolicState* s, const dbm::zone_t& zone)
    {
        // The hash is chained: the locations hash feeds the discrete hash, that feeds the zone
        // hash, and the table turns the result into an index. The tests find the list's bits only
        // while the list chains them the same way.
        std::vector<int32_t> scratch;
        const uint32_t h = bitstate::discreteHash(s, bitstate::locationsHash(s, scratch));
        return list->table().indexOf(bitstate::zoneHash(zone, h));
    }
};

// ---- put, get and release as sequences --------------------------------------------------

struct Step
{
    // Keep and Drop release the state of the latest successful Get, so a sequence has to place
    // them after one; their i, spans and answer are not read.
    enum Op { Put, Get, Keep, Drop } op;
    int32_t i = 0;
    // Put: the state's zones (and the zones expected forwarded). Get: the
    // one zone expected.
    std::vector<Span> spans = {};
    bool answer = true;
    // Waiting states afterwards.
    int32_t size = 0;
    // Successors forwarded so far.
    int32_t forwarded = 0;
    // Put: the keep flag of the state. Get: the one expected.
    int32_t flag = 1;
    // Put answering true: the zones forwarded, when not all of them.
    std::vector<Span> forwardedSpans = {};
};

// order is the number given to WaitingOrder: 0 hands out the oldest waiting state first, 1 the
// newest.
struct Sequence
{
    const char* name;
    int32_t order;
    std::vector<Step> steps;
};

using S = Step;

// In AWaitingStateCoversWhatItIncludes [0,5] waits, so [1,2] alone is refused. [1,2] together with
// [7,8] loses its first zone and is accepted for the second: size 2, a second successor forwarded,
// and just [7,8] in it. A successful Get leaves size unchanged, because the state taken out counts
// until its release. A Get answering false can lower size, as it discards waiting zones whose bit
// is set: in AKeptStateIsStoredAgainButNeverHandedOut it falls from 1 to 0.
const Sequence sequences[] = {
    {"ThreeZonesWaitAsThreeNodesForwardedOnce", 0,
     {{S::Put, 0, {{0, 1}, {3, 4}, {6, 7}}, true, 3, 1},
      {S::Get, 0, {{0, 1}}, true, 3, 1},
      {S::Keep, 0, {}, true, 2, 1},
      {S::Get, 0, {{3, 4}}, true, 2, 1},
      {S::Drop, 0, {}, true, 1, 1},
      {S::Get, 0, {{6, 7}}, true, 1, 1},
      {S::Keep, 0, {}, true, 0, 1},
      {S::Get, 0, {}, false, 0, 1}}},
    // Put does not read the bits: the state waits again, and get, which
    // does, lets it go unexplored.
    {"AKeptStateIsStoredAgainButNeverHandedOut", 0,
     {{S::Put, 0, {{0, 5}}, true, 1, 1},
      {S::Get, 0, {{0, 5}}, true, 1, 1},
      {S::Keep, 0, {}, true, 0, 1},
      {S::Put, 0, {{0, 5}}, true, 1, 2},
      {S::Get, 0, {}, false, 0, 2}}},
    {"ADroppedStateIsExploredAgain", 0,
     {{S::Put, 0, {{0, 5}}, true, 1, 1},
      {S::Get, 0, {{0, 5}}, true, 1, 1},
      {S::Drop, 0, {}, true, 0, 1},
      {S::Put, 0, {{0, 5}}, true, 1, 2},
      {S::Get, 0, {{0, 5}}, true, 1, 2}}},
    {"AWaitingStateCoversWhatItIncludes", 0,
     {{S::Put, 0, {{0, 5}}, true, 1, 1},
      {S::Put, 0, {{1, 2}}, false, 1, 1},
      {S::Put, 0, {{0, 5}}, false, 1, 1},
      {S::Put, 0, {{1, 2}, {7, 8}}, true, 2, 2, 1, {{7, 8}}}}},
    {"ANewStateReplacesTheWaitingOneItCovers", 0,
     {{S::Put, 0, {{1, 2}}, true, 1, 1},
      {S::Put, 0, {{0, 5}}, true, 1, 2},
      {S::Get, 0, {{0, 5}}, true, 1, 2},
      {S::Keep, 0, {}, true, 0, 2},
      {S::Get, 0, {}, false, 0, 2}}},
    // Explored states are only bits: nothing covers by inclusion.
    {"AnExploredStateCoversOnlyItsOwnBit", 0,
     {{S::Put, 0, {{0, 5}}, true, 1, 1},
      {S::Get, 0, {{0, 5}}, true, 1, 1},
      {S::Keep, 0, {}, true, 0, 1},
      {S::Put, 0, {{1, 2}}, true, 1, 2},
      {S::Get, 0, {{1, 2}}, true, 1, 2}}},
    {"DistinctDiscreteStatesAreKeptApart", 0,
     {{S::Put, 0, {{0, 5}}, true, 1, 1},
      {S::Put, 1, {{1, 2}}, true, 2, 2},
      {S::Get, 0, {{0, 5}}, true, 2, 2},
      {S::Keep, 0, {}, true, 1, 2},
      {S::Get, 1, {{1, 2}}, true, 1, 2}}},
    {"TheKeepFlagComesBack", 0,
     {{S::Put, 0, {{0, 5}}, true, 1, 1, 0},
      {S::Put, 1, {{0, 5}}, true, 2, 2, 1},
      {S::Get, 0, {{0, 5}}, true, 2, 2, 0},
      {S::Drop, 0, {}, true, 1, 2},
      {S::Get, 1, {{0, 5}}, true, 1, 2, 1}}},
    {"AnEmptyFederationIsDropped", 0,
     {{S::Put, 0, {}, false, 0, 0},
      {S::Get, 0, {}, false, 0, 0}}},
    {"DepthFirstHandsOutTheNewest", 1,
     {{S::Put, 1, {{0, 5}}, true, 1, 1},
      {S::Put, 2, {{0, 5}}, true, 2, 2},
      {S::Put, 3, {{0, 5}}, true, 3, 3},
      {S::Get, 3, {{0, 5}}, true, 3, 3},
      {S::Drop, 0, {}, true, 2, 3},
      {S::Get, 2, {{0, 5}}, true, 2, 3}}},
};

using SequenceCase = list_fixture::SequenceCase<Sequence>;

class BitStateSequences : public ::testing::TestWithParam<SequenceCase>
{
};

TEST_P(BitStateSequences, GiveTheExpectedAnswersCountsAndStates)
{
    const Sequence& sequence = GetParam().sequence;
    BitStateList f(GetParam().clocks, sequence.order);
    SymbolicStateReference* ref = nullptr;
    int n = 0;
    for (const Step& step : sequence.steps) {
        SCOPED_TRACE("step " + std::to_string(n++));
        switch (step.op) {
        case Step::Put: {
            SymbolicState* s = f.m.state(step.i, step.spans, step.flag, 7);
            // Fatal, because the checks below build on the answer: entries.back() needs a
            // forwarded successor.
            ASSERT_EQ(f.put(s), step.answer);
            if (!step.answer) {
                EXPECT_TRUE(f.m.isNextInPool(s));
            } else {
                const auto& expected = step.forwardedSpans.empty() ? step.spans : step.forwardedSpans;
                EXPECT_EQ(text(f.forwarded.entries.back().spans), text(expected));
            }
            break;
        }
        case Step::Get: {
            ASSERT_EQ(f.list->get(&ref), step.answer);
            if (step.answer) {
                // The list is itself the reference to the state taken out, so ref needs no freeing
                // and ends with the list.
                EXPECT_EQ(ref, static_cast<SymbolicStateReference*>(f.list.get()));
                SymbolicState* s = SymbolicState::allocate(f.m.system());
                // Some value other than -1, so that the check of the index below proves getState
                // writes the field.
                s->setTraceIndex(12);
                ref->getState(s);
                EXPECT_EQ(s->getLocation(0), f.m.model.at(0, 0));
                EXPECT_EQ(s->getVariables()[0], step.i);
                EXPECT_EQ(s->getMetaVariables()[0], 3);
                EXPECT_EQ(text(spansOf(s->getZone())), text(step.spans));
                EXPECT_EQ(s->getTraceFlag(), step.flag);
                // The list keeps no trace index.
                EXPECT_EQ(s->getTraceIndex(), -1);
                SymbolicState::recycle(s);
            }
            break;
        }
        case Step::Keep:
        case Step::Drop:
            ref->release(step.op == Step::Drop);
            break;
        }
        // Size, published load and nodes in the set have to agree: one node for each zone waiting
        // or taken out, none for a released one.
        EXPECT_EQ(f.list->size(), uint32_t(step.size));
        EXPECT_EQ(f.list->getStatistic(1), step.size);
        EXPECT_EQ(f.css->nodeCount(), step.size);
        EXPECT_EQ(int32_t(f.forwarded.entries.size()), step.forwarded);
        EXPECT_EQ(f.list->getStateCount(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(BitStateList, BitStateSequences,
                         ::testing::ValuesIn(list_fixture::sequenceCases(sequences)),
                         list_fixture::sequenceCaseName<Sequence>);

// ---- bits that meet ------------------------------------------------------------------------

// Two zones of one state whose bits are the same, in a table of 32 bits.
struct Collision : ::testing::Test
{
    BitStateList f{2, 0, 5};
    std::vector<Span> pair;

    void SetUp() override
    {
        // Only the discrete part is hashed, hence no zones. Its i = 0 has to match the states the
        // tests put, or their bits would differ.
        SymbolicState* s = f.m.state(0, {});
        std::vector<std::pair<uint32_t, Span>> seen;
        // 33 zones in 32 bits: two of them meet.
        for (int32_t k = 0; k < 33 && pair.empty(); ++k) {
            // The spans [0,1], [2,3], [4,5] and so on are disjoint, so neither zone of the pair
            // covers the other and both can wait.
            const Span span{2 * k, 2 * k + 1};
            const uint32_t bit = f.bitOf(s, list_fixture::zoneOf(3, span));
            // The outer loop ends at the first match, so the bits in seen are distinct and at most
            // one earlier span fits.
            for (const auto& [other, earlier] : seen) {
                if (other == bit)
                    pair = {earlier, span};
            }
            seen.emplace_back(bit, span);
        }
        SymbolicState::recycle(s);
        ASSERT_EQ(pair.size(), 2u);
    }
};

// put files both zones without looking at bits. Releasing the first as kept sets the shared bit,
// so the next get discards the second and finds nothing else.
TEST_F(Collision, TheSecondZoneIsSkippedOnceTheFirstIsExplored)
{
    ASSERT_TRUE(f.put(f.m.state(0, pair)));
    EXPECT_EQ(f.list->size(), 2u);
    std::string zones;
    ASSERT_TRUE(f.take(false, nullptr, &zones));
    EXPECT_EQ(zones, text({pair[0]}));
    EXPECT_FALSE(f.take(false));
    // It left the set when get met it.
    EXPECT_EQ(f.list->size(), 0u);
    EXPECT_EQ(f.css->nodeCount(), 0);
}

TEST_F(Collision, BothZonesAreExploredWhenTheFirstIsDropped)
{
    ASSERT_TRUE(f.put(f.m.state(0, pair)));
    std::string zones;
    ASSERT_TRUE(f.take(true));
    ASSERT_TRUE(f.take(false, nullptr, &zones));
    EXPECT_EQ(zones, text({pair[1]}));
    EXPECT_EQ(f.css->nodeCount(), 0);
}

// n = 32: the bit is the whole hash, in a table of 2^32 bits (512 MB of
// address space, of which the search touches a page).
TEST(BitStateTable, OfTheLargestSizeTakesTheWholeHash)
{
    BitStateList f(2, 0, 32);
    // 2^27 words of 32 bits make 2^32 bits.
    ASSERT_EQ(f.list->table().wordCount(), uint64_t(1) << 27);
    SymbolicState* s = f.m.state(0, {{0, 5}});
    std::vector<int32_t> scratch;
    // Computed before put, which takes the state over.
    const uint32_t hash = bitstate::zoneHash(
        s->getZone().front(), bitstate::discreteHash(s, bitstate::locationsHash(s, scratch)));
    ASSERT_TRUE(f.put(s));
    ASSERT_FALSE(f.list->table().test(hash));
    ASSERT_TRUE(f.take(false));
    EXPECT_TRUE(f.list->table().test(hash));
    // With the lowest bit flipped the hash has a place of its own here. A smaller table uses the
    // upper bits only, and both would share one.
    EXPECT_FALSE(f.list->table().test(hash ^ 1u));
}

// The table may change size while states wait; each finds its bit in the
// table it is read from.
TEST(BitStateTable, AStateQueuedBeforeANewSizeTakesItsBitInTheNewTable)
{
    BitStateList f(2, 0, 20);
    SymbolicState* s = f.m.state(0, {{0, 5}});
    std::vector<int32_t> scratch;
    const uint32_t hash = bitstate::zoneHash(
        s->getZone().front(), bitstate::discreteHash(s, bitstate::locationsHash(s, scratch)));
    ASSERT_TRUE(f.put(s));
    const int32_t bits = 12;
    // Setting the size frees the old table and start makes the new one; the waiting state survives
    // both calls.
    f.list->setPassedSize(bits);
    f.list->start();
    ASSERT_TRUE(f.take(false));
    // With 12 bits the index is the upper 12 of the 32 hash bits, hence the shift by 32 - 12 = 20:
    // a hash of 0xABC12345 would give 0xABC.
    EXPECT_TRUE(f.list->table().test(hash >> 20));
    ASSERT_TRUE(f.put(f.m.state(0, {{0, 5}})));
    EXPECT_FALSE(f.take(false));
}

// ---- cost ---------------------------------------------------------------------------

// Memory that runs out while the list looks at a state.
int32_t exhaustedCost(const SymbolicState*) { throw std::bad_alloc(); }

TEST(BitStateCost, AStateTheListFailsToFileGoesBackToItsPool)
{
    BitStateList f(1);
    f.list->setPruning(exhaustedCost);
    // Needed to provoke the failure: without a bound, put does not call the cost function.
    f.list->setCostBound(5);
    EXPECT_THROW(f.put(f.m.state(1, {{0, 5}})), std::bad_alloc);
    EXPECT_EQ(f.m.system()->getStatesInUse(), 0u);
}

// put asks for the cost once a bound is set and refuses a state that reaches it: 5 against 5 is
// refused, 4 passes. get does not ask at all.
TEST(BitStateCost, TheBoundFiltersNewStatesOnly)
{
    pruningCalls = 0;
    BitStateList f(1);
    f.list->setPruning(costOfI);
    for (int32_t i : {7, 3})
        ASSERT_TRUE(f.put(f.m.state(i, {{0, 5}})));
    EXPECT_EQ(pruningCalls, 0);

    const int32_t best = 5;
    f.list->setCostBound(best);
    SymbolicState* equal = f.m.state(5, {{0, 5}});
    EXPECT_FALSE(f.put(equal));
    EXPECT_TRUE(f.m.isNextInPool(equal));
    EXPECT_TRUE(f.put(f.m.state(4, {{0, 5}})));
    EXPECT_EQ(pruningCalls, 2);
    // The waiting state 7 stays, however many gets pass.
    std::vector<int32_t> handedOut;
    int32_t i = 0;
    while (f.take(false, &i))
        handedOut.push_back(i);
    // Oldest first, and 7 is among them although it lies above the bound of 5, because it was
    // queued before the bound was set.
    EXPECT_EQ(handedOut, (std::vector<int32_t>{7, 3, 4}));
    EXPECT_EQ(pruningCalls, 2);

    // clear forgets the bound.
    f.list->clear();
    EXPECT_TRUE(f.put(f.m.state(9, {{0, 5}})));
    EXPECT_EQ(pruningCalls, 2);
}

// ---- statistics, enumeration, configuration and life ------------------------------------

TEST(BitStateList, PublishesLoadOnlyAndCannotEnumerate)
{
    BitStateList f(1);
    base::ObjectRef<DefaultStatisticsCollector> collector(new DefaultStatisticsCollector);
    f.list->setStatistics(collector.get());
    std::vector<StatisticRecord> records(collector->begin(), collector->end());
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].id, 1);
    EXPECT_EQ(records[0].provider, static_cast<StatisticsProvider*>(f.list.get()));
    EXPECT_EQ(records[0].category, "Passed/Waiting set");
    EXPECT_EQ(records[0].name, "Load");
    EXPECT_EQ(records[0].unit, "states");
    EXPECT_FALSE(records[0].firstFlag);
    EXPECT_TRUE(records[0].secondFlag);
    EXPECT_EQ(records[0].thirdValue, 1);

    f.put(f.m.state(0, {{0, 1}, {3, 4}}));
    f.take(false);
    EXPECT_EQ(f.list->getStatistic(1), 1);
    try {
        f.list->getStatistic(2);
        ADD_FAILURE() << "no Bug";
    } catch (const Bug& e) {
        EXPECT_STREQ(e.what(), "Unknown statistics ID");
    }
    // Explored states survive as bits, which cannot be turned back into zones to enumerate.
    EXPECT_EQ(f.list->enumerate(), nullptr);
    EXPECT_EQ(f.list->getStateCount(), 0);

    // Only the convex-hull list refines.
    SymbolicState* waiting = f.m.state(0, {{3, 4}});
    // The argument equals the zone still waiting, so a list that acted on either call could show
    // it in its size. The state stays with the caller, who recycles it.
    f.list->replace(waiting);
    f.list->remove(waiting);
    SymbolicState::recycle(waiting);
    EXPECT_EQ(f.list->size(), 1u);

    // The collector outlives the list here, and its record points to the list as provider, so the
    // record has to go with it.
    f.list.reset();
    EXPECT_EQ(collector->begin(), collector->end());
}

TEST(BitStateList, ClearForgetsWaitingStatesBitsAndTheStateTakenOut)
{
    BitStateList f(2);
    f.put(f.m.state(0, {{0, 5}}));
    ASSERT_TRUE(f.take(false));
    f.put(f.m.state(1, {{1, 2}}));
    f.put(f.m.state(1, {{0, 5}})); // the waiting i = 1 stays in the order, removed
    f.put(f.m.state(2, {{0, 5}}));
    SymbolicStateReference* ref = nullptr;
    ASSERT_TRUE(f.list->get(&ref));
    // Called while a state is out and unreleased; its node has to go like the waiting ones.
    f.list->clear();
    EXPECT_EQ(f.css->nodeCount(), 0);
    EXPECT_EQ(f.list->size(), 0u);
    EXPECT_FALSE(f.take(false));

    // The bit of the state explored before is gone too.
    ASSERT_TRUE(f.put(f.m.state(0, {{0, 5}})));
    int32_t i = -1;
    EXPECT_TRUE(f.take(false, &i));
    EXPECT_EQ(i, 0);

    // Destroyed with a state out, one waiting and one removed in the order:
    // the sanitizer build finds any node left behind.
    f.put(f.m.state(1, {{1, 2}}));
    f.put(f.m.state(1, {{0, 5}}));
    f.put(f.m.state(2, {{0, 5}}));
    ASSERT_TRUE(f.list->get(&ref));
    f.list.reset();
    EXPECT_EQ(f.css->nodeCount(), 0);
}

TEST(BitStateList, ANewSetOrOrderEmptiesTheList)
{
    BitStateList f(1);
    f.put(f.m.state(0, {{0, 5}}));
    f.put(f.m.state(1, {{0, 5}}));
    base::ObjectRef<CSS> second(new CSS(f.m.system(), false, base::processPageBlocks()));
    // The switch empties the old set, and the next put stores its state in the new one.
    f.list->setColourStates(second.get());
    EXPECT_EQ(f.css->nodeCount(), 0);
    EXPECT_EQ(f.list->size(), 0u);
    f.put(f.m.state(0, {{0, 5}}));
    EXPECT_EQ(second->getColourCount(1), 1);

    const int32_t stack = 1;
    f.list->setWaitingOrder(WaitingOrder(stack));
    EXPECT_EQ(second->nodeCount(), 0);
    for (int32_t i : {1, 2})
        f.put(f.m.state(i, {{0, 5}}));
    int32_t i = 0;
    ASSERT_TRUE(f.take(false, &i));
    EXPECT_EQ(i, 2);
}

// Sets up one list piece by piece. A call that raises Bug has to leave successor, waiting state
// and state taken out as they were, because later calls use them again.
TEST(BitStateList, RaisesBugWhenUsedOutOfOrder)
{
    ListModel m(1);
    base::ObjectRef<CSS> css(new CSS(m.system(), false, base::processPageBlocks()));
    std::unique_ptr<List> bare(List::create(base::processPageBlocks()));
    SymbolicStateReference* ref = nullptr;
    SymbolicState* s = m.state(0, {{0, 5}});
    Successor successor{PooledState(s), nullptr, {}};
    EXPECT_THROW(bare->put(&successor), Bug);
    EXPECT_THROW(bare->get(&ref), Bug);
    EXPECT_THROW(bare->getState(s), Bug);
    EXPECT_THROW(bare->release(false), Bug);

    // Set and order but no start: no table to read the bits from.
    const int32_t queue = 0;
    bare->setWaitingOrder(WaitingOrder(queue));
    bare->setColourStates(css.get());
    // put needs the set and the order but no table, since it reads no bits; get reads them and
    // still fails.
    EXPECT_TRUE(bare->put(&successor));
    EXPECT_THROW(bare->get(&ref), Bug);
    bare->start();
    ASSERT_TRUE(bare->get(&ref));
    // A new size frees the table until the next start.
    const int32_t bits = 12;
    bare->setPassedSize(bits);
    // Keeping a state writes its bit, which needs a table. The state stays out, so the same
    // release succeeds after start.
    EXPECT_THROW(bare->release(false), Bug);
    bare->start();
    bare->release(false);
    EXPECT_EQ(bare->size(), 0u);
}

} // namespace
