#include "base/page_blocks.h"
#include "verifier/lists/css_passed_waiting_list.h"

#include <gtest/gtest.h>

#include <new>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "dbm/dbm.h"
#include "tests/verifier/system/state_model.h"
#include "verifier/checker/common/statistics.h"
#include "verifier/lists/storage/zone_storage.h"
#include "verifier/system/exceptions.h"
#include "verifier/system/symbolic_state.h"

namespace {

using testing_support::StateModel;

// lo <= x <= hi and 0 <= y <= 10.
struct Box
{
    int32_t lo;
    int32_t hi;
    friend bool operator==(const Box&, const Box&) = default;
};

dbm::zone_t box(const Box& b)
{
    const dbm::entry_t m[] = {
        dbm::boundLE(0),         dbm::boundLE(-b.lo), dbm::boundLE(0),
        dbm::boundLE(b.hi),      dbm::boundLE(0),     dbm::boundLE(b.hi),
        dbm::boundLE(10),        dbm::boundLE(10 - b.lo), dbm::boundLE(0),
    };
    return dbm::zone_t(m, 3);
}

// Of the two-clock zones; none for other dimensions.
std::vector<Box> boxes(const dbm::fed_t& f)
{
    std::vector<Box> out;
    if (f.dimension() != 3)
        return out;
    for (const dbm::zone_t& z : f)
        out.push_back(Box{-(z.at(0, 1) >> 1), z.at(1, 0) >> 1});
    return out;
}

std::string text(const std::vector<Box>& bs)
{
    std::string s;
    for (const Box& b : bs)
        s += "[" + std::to_string(b.lo) + "," + std::to_string(b.hi) + "]";
    return s;
}

// Takes what the list forwards, writes it down, gives the state back to the
// pool and refuses: the list must not care.
struct Recorder : pipeline::Sink<Successor>
{
    struct Entry
    {
        int32_t i;
        std::vector<Box> zones;
    };
    std::vector<Entry> entries;

    bool put(Successor* successor) override
    {
        entries.push_back({successor->state->getVariables()[0], boxes(successor->state->getZone())});
        return false;
    }
};

int32_t pruningCalls = 0;
// The cost still to come is the value of i.
int32_t costOfI(const SymbolicState* s)
{
    ++pruningCalls;
    return s->getVariables()[0];
}
// Larger i first.
int32_t priorityOfI(const SymbolicState* s) { return -s->getVariables()[0]; }
// Larger lower bound of x first, read from the first zone.
int32_t priorityOfLowerX(const SymbolicState* s) { return s->getZone().front().at(0, 1) >> 1; }

// One process of three locations, the integer i, the meta variable m and
// the clocks x and y.
struct ListTest : ::testing::Test
{
    StateModel model{{3}, {"x", "y"}};
    base::ObjectRef<CSS> css;
    Recorder forwarded;
    std::unique_ptr<CSSPassedWaitingList> list;

    void SetUp() override
    {
        pruningCalls = 0;
        model.system->addStateVariable("i", 0, 100, 0);
        model.system->addMetaVariable("m", 0, 10, 0);
        model.finish();
        css = new CSS(model.system.get(), false, base::processPageBlocks());
        list.reset(make(0));
    }

    System* system() { return model.system.get(); }

    CSSPassedWaitingList* make(int32_t order, CSS* set = nullptr)
    {
        CSSPassedWaitingList* l = CSSPassedWaitingList::create();
        l->setWaitingOrder(WaitingOrder(order));
        l->setColourStates(set ? set : css.get());
        l->setSystem(system());
        l->connect(&forwarded);
        return l;
    }

    // A pooled state in L0 with i, the zones in this order (none covering
    // another is dropped) and the trace words.
    SymbolicState* state(int32_t i, const std::vector<Box>& zones, int32_t flag = 1,
                         int32_t index = -1)
    {
        SymbolicState* s = SymbolicState::allocate(system());
        s->setLocation(0, model.at(0, 0));
        s->getVariables()[0] = i;
        s->getMetaVariables()[0] = 3;
        s->setTraceFlag(flag);
        s->setTraceIndex(index);
        dbm::fed_t f(3);
        for (auto z = zones.rbegin(); z != zones.rend(); ++z) {
            dbm::fed_node_t* node = dbm::fed_t::allocateNode(nullptr);
            node->zone = box(*z);
            f.pushNode(node);
        }
        s->setZone(f);
        return s;
    }

    // The list's record gives the state back, unless it only lends it.
    bool put(CSSPassedWaitingList& l, SymbolicState* s, bool lent = false)
    {
        Successor successor{lent ? PooledState::lend(s) : PooledState(s), nullptr, {}};
        return l.put(&successor);
    }
    bool put(SymbolicState* s) { return put(*list, s); }

    // Takes the next state and keeps it (remove false) or drops it; false
    // when none waits.
    bool take(CSSPassedWaitingList& l, bool remove, int32_t* i = nullptr)
    {
        SymbolicStateReference* ref = nullptr;
        if (!l.get(&ref))
            return false;
        SymbolicState* s = SymbolicState::allocate(system());
        ref->getState(s);
        if (i)
            *i = s->getVariables()[0];
        ref->release(remove);
        SymbolicState::recycle(s);
        return true;
    }
};

// ---- put, get and release as sequences --------------------------------------------------

struct Step
{
    enum Op { Put, Get, Keep, Drop } op;
    int32_t i = 0;
    // Put: the state's zones. Get: the one zone expected.
    std::vector<Box> zones = {};
    bool answer = true;
    int32_t size = 0;
    int32_t count = 0;
    int32_t forwarded = 0;
    // Put: the trace words of the state. Get: those expected.
    int32_t flag = 1;
    int32_t index = -1;
    // Put answering true: the zones of the forwarded state, when given.
    std::vector<Box> forwardedZones = {};
};

struct Sequence
{
    const char* name;
    int32_t order;
    std::vector<Step> steps;
};

using S = Step;

const Sequence sequences[] = {
    {"ThreeUncoveredZonesAreThreeNodesForwardedOnce", 0,
     {{S::Put, 0, {{0, 1}, {3, 4}, {6, 7}}, true, 3, 3, 1, 1, -1, {{0, 1}, {3, 4}, {6, 7}}},
      {S::Get, 0, {{0, 1}}, true, 3, 3, 1},
      {S::Keep, 0, {}, true, 2, 3, 1},
      {S::Get, 0, {{3, 4}}, true, 2, 3, 1},
      {S::Drop, 0, {}, true, 1, 2, 1},
      {S::Get, 0, {{6, 7}}, true, 1, 2, 1},
      {S::Keep, 0, {}, true, 0, 2, 1},
      {S::Get, 0, {}, false, 0, 2, 1}}},
    {"AnEqualStateIsDropped", 0,
     {{S::Put, 0, {{0, 5}}, true, 1, 1, 1},
      {S::Put, 0, {{0, 5}}, false, 1, 1, 1}}},
    {"AStateInsideAWaitingOneIsDropped", 0,
     {{S::Put, 0, {{0, 5}}, true, 1, 1, 1},
      {S::Put, 0, {{1, 2}}, false, 1, 1, 1}}},
    {"AnEmptyFederationIsDropped", 0,
     {{S::Put, 0, {}, false, 0, 0, 0},
      {S::Get, 0, {}, false, 0, 0, 0}}},
    {"ACoveringStateReplacesTheWaitingOneItCovers", 0,
     {{S::Put, 0, {{1, 2}}, true, 1, 1, 1},
      {S::Put, 0, {{0, 5}}, true, 1, 1, 2},
      {S::Get, 0, {{0, 5}}, true, 1, 1, 2},
      {S::Keep, 0, {}, true, 0, 1, 2},
      {S::Get, 0, {}, false, 0, 1, 2}}},
    {"OnlyTheUncoveredZonesAreStoredAndForwarded", 0,
     {{S::Put, 0, {{0, 2}}, true, 1, 1, 1},
      {S::Put, 0, {{1, 2}, {5, 6}}, true, 2, 2, 2, 1, -1, {{5, 6}}},
      {S::Get, 0, {{0, 2}}, true, 2, 2, 2},
      {S::Keep, 0, {}, true, 1, 2, 2},
      {S::Get, 0, {{5, 6}}, true, 1, 2, 2}}},
    {"AKeptStateIsPassedAndCoversAnEqualOne", 0,
     {{S::Put, 0, {{0, 5}}, true, 1, 1, 1},
      {S::Get, 0, {{0, 5}}, true, 1, 1, 1},
      {S::Keep, 0, {}, true, 0, 1, 1},
      {S::Put, 0, {{0, 5}}, false, 0, 1, 1},
      {S::Put, 0, {{2, 3}}, false, 0, 1, 1}}},
    {"ADroppedStateIsForgottenAndStoredAgain", 0,
     {{S::Put, 0, {{0, 5}}, true, 1, 1, 1},
      {S::Get, 0, {{0, 5}}, true, 1, 1, 1},
      {S::Drop, 0, {}, true, 0, 0, 1},
      {S::Put, 0, {{0, 5}}, true, 1, 1, 2}}},
    {"ANewStateCoveringAPassedOneReplacesIt", 0,
     {{S::Put, 0, {{1, 2}}, true, 1, 1, 1},
      {S::Get, 0, {{1, 2}}, true, 1, 1, 1},
      {S::Keep, 0, {}, true, 0, 1, 1},
      {S::Put, 0, {{0, 5}}, true, 1, 1, 2},
      {S::Get, 0, {{0, 5}}, true, 1, 1, 2}}},
    {"DistinctDiscreteStatesAreKeptApart", 0,
     {{S::Put, 0, {{0, 5}}, true, 1, 1, 1},
      {S::Put, 1, {{0, 5}}, true, 2, 2, 2},
      {S::Put, 1, {{1, 2}}, false, 2, 2, 2}}},
    {"TheTraceWordsComeBack", 0,
     {{S::Put, 0, {{0, 5}}, true, 1, 1, 1, 1, 5},
      {S::Put, 1, {{0, 5}}, true, 2, 2, 2, 0, -1},
      {S::Get, 0, {{0, 5}}, true, 2, 2, 2, 1, 5},
      {S::Keep, 0, {}, true, 1, 2, 2},
      {S::Get, 1, {{0, 5}}, true, 1, 2, 2, 0, -1}}},
    {"BreadthFirstHandsOutTheOldest", 0,
     {{S::Put, 1, {{0, 5}}, true, 1, 1, 1},
      {S::Put, 2, {{0, 5}}, true, 2, 2, 2},
      {S::Put, 3, {{0, 5}}, true, 3, 3, 3},
      {S::Get, 1, {{0, 5}}, true, 3, 3, 3},
      {S::Drop, 0, {}, true, 2, 2, 3},
      {S::Get, 2, {{0, 5}}, true, 2, 2, 3}}},
    {"DepthFirstHandsOutTheNewest", 1,
     {{S::Put, 1, {{0, 5}}, true, 1, 1, 1},
      {S::Put, 2, {{0, 5}}, true, 2, 2, 2},
      {S::Put, 3, {{0, 5}}, true, 3, 3, 3},
      {S::Get, 3, {{0, 5}}, true, 3, 3, 3},
      {S::Drop, 0, {}, true, 2, 2, 3},
      {S::Get, 2, {{0, 5}}, true, 2, 2, 3}}},
    {"APriorityOrderRanksEachZoneByItsState", 2,
     {{S::Put, 1, {{0, 5}}, true, 1, 1, 1},
      {S::Put, 3, {{0, 5}}, true, 2, 2, 2},
      {S::Put, 2, {{0, 5}}, true, 3, 3, 3},
      {S::Get, 3, {{0, 5}}, true, 3, 3, 3},
      {S::Keep, 0, {}, true, 2, 3, 3},
      {S::Get, 2, {{0, 5}}, true, 2, 3, 3},
      {S::Keep, 0, {}, true, 1, 3, 3},
      {S::Get, 1, {{0, 5}}, true, 1, 3, 3}}},
};

class Sequences : public ListTest, public ::testing::WithParamInterface<Sequence>
{
};

TEST_P(Sequences, GiveTheExpectedAnswersCountsAndForwardedStates)
{
    const Sequence& sequence = GetParam();
    list.reset(make(sequence.order));
    list->setPriority(priorityOfI);
    SymbolicStateReference* ref = nullptr;
    int n = 0;
    for (const Step& step : sequence.steps) {
        SCOPED_TRACE("step " + std::to_string(n++));
        switch (step.op) {
        case Step::Put: {
            SymbolicState* s = state(step.i, step.zones, step.flag, step.index);
            ASSERT_EQ(put(s), step.answer);
            if (!step.answer) {
                // Back in the pool: the next state taken is this one.
                SymbolicState* again = SymbolicState::allocate(system());
                EXPECT_EQ(again, s);
                SymbolicState::recycle(again);
            } else if (!step.forwardedZones.empty()) {
                EXPECT_EQ(text(forwarded.entries.back().zones), text(step.forwardedZones));
            }
            break;
        }
        case Step::Get: {
            ASSERT_EQ(list->get(&ref), step.answer);
            if (step.answer) {
                EXPECT_EQ(ref, static_cast<SymbolicStateReference*>(list.get()));
                SymbolicState* s = SymbolicState::allocate(system());
                ref->getState(s);
                EXPECT_EQ(s->getLocation(0), model.at(0, 0));
                EXPECT_EQ(s->getVariables()[0], step.i);
                EXPECT_EQ(text(boxes(s->getZone())), text(step.zones));
                EXPECT_EQ(s->getTraceFlag(), step.flag);
                EXPECT_EQ(s->getTraceIndex(), step.index);
                SymbolicState::recycle(s);
            }
            break;
        }
        case Step::Keep:
        case Step::Drop:
            ref->release(step.op == Step::Drop);
            break;
        }
        EXPECT_EQ(list->size(), uint32_t(step.size));
        EXPECT_EQ(list->getStateCount(), step.count);
        EXPECT_EQ(int32_t(forwarded.entries.size()), step.forwarded);
    }
}

INSTANTIATE_TEST_SUITE_P(PassedWaitingList, Sequences, ::testing::ValuesIn(sequences),
                         [](const ::testing::TestParamInfo<Sequence>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(ListTest, AKeptStateLosesItsMetaVariables)
{
    put(state(0, {{0, 5}}));
    SymbolicStateReference* ref = nullptr;
    ASSERT_TRUE(list->get(&ref));
    SymbolicState* s = SymbolicState::allocate(system());
    s->getMetaVariables()[0] = 0;
    ref->getState(s);
    EXPECT_EQ(s->getMetaVariables()[0], 3);
    ref->release(false);
    auto source = list->enumerate();
    ASSERT_TRUE(source->get(&ref));
    s->getMetaVariables()[0] = 9;
    ref->getState(s);
    // No stored meta vector: the set gives zeros.
    EXPECT_EQ(s->getMetaVariables()[0], 0);
    SymbolicState::recycle(s);
}

// ---- cost ---------------------------------------------------------------------------

TEST_F(ListTest, WithoutABoundThePruningFunctionIsNeverCalled)
{
    list->setPruning(costOfI);
    EXPECT_TRUE(put(state(50, {{0, 5}})));
    EXPECT_TRUE(take(*list, false));
    for (int k = 0; k < 1100; ++k)
        EXPECT_FALSE(take(*list, false));
    list->pruneByCost();
    EXPECT_EQ(pruningCalls, 0);
    EXPECT_EQ(list->getStateCount(), 1);
}

TEST_F(ListTest, AStateWhoseBoundReachesTheBestCostIsDropped)
{
    const int32_t best = 5;
    list->setPruning(costOfI);
    list->setCostBound(best);
    SymbolicState* equal = state(5, {{0, 5}});
    EXPECT_FALSE(put(equal));
    SymbolicState* again = SymbolicState::allocate(system());
    EXPECT_EQ(again, equal);
    SymbolicState::recycle(again);
    EXPECT_TRUE(put(state(4, {{0, 5}})));
    EXPECT_EQ(pruningCalls, 2);
    EXPECT_EQ(list->getStateCount(), 1);
    EXPECT_EQ(forwarded.entries.size(), 1u);
}

// Memory that runs out while the list looks at a state.
int32_t exhaustedCost(const SymbolicState*) { throw std::bad_alloc(); }

TEST_F(ListTest, AStateTheListFailsToFileGoesBackToItsPool)
{
    list->setPruning(exhaustedCost);
    list->setCostBound(5);
    SymbolicState* s = state(1, {{0, 5}});
    EXPECT_THROW(put(s), std::bad_alloc);
    EXPECT_EQ(system()->getStatesInUse(), 0u);
    EXPECT_TRUE(forwarded.entries.empty());
}

TEST_F(ListTest, AFiniteBoundPrunesTheStoredStatesAtThe1001stGet)
{
    list->setPruning(costOfI);
    for (int32_t i : {7, 3, 5})
        ASSERT_TRUE(put(state(i, {{0, 5}})));
    ASSERT_TRUE(take(*list, false));
    ASSERT_EQ(list->getStateCount(), 3);
    ASSERT_EQ(pruningCalls, 0);

    const int32_t best = 5;
    list->setCostBound(best);
    EXPECT_EQ(list->pruneCountdown(), 1000);
    // Two of the gets hand out the waiting states 3 and 5, which stay.
    for (int k = 0; k < 1000; ++k)
        take(*list, false);
    EXPECT_EQ(pruningCalls, 0);
    EXPECT_EQ(list->getStateCount(), 3);
    EXPECT_FALSE(take(*list, false));
    EXPECT_EQ(pruningCalls, 3);
    EXPECT_EQ(list->getStateCount(), 1);
    // The count stops at -1 however many gets follow (a signed count would
    // wrap after 2^31 of them).
    for (int k = 0; k < 100; ++k)
        take(*list, false);
    EXPECT_EQ(list->pruneCountdown(), -1);
    EXPECT_EQ(pruningCalls, 3);
}

TEST_F(ListTest, ANewBoundRestartsTheCount)
{
    list->setPruning(costOfI);
    ASSERT_TRUE(put(state(7, {{0, 5}})));
    const int32_t first = 9;
    const int32_t better = 5;
    list->setCostBound(first);
    for (int k = 0; k < 600; ++k)
        take(*list, false);
    list->setCostBound(better);
    for (int k = 0; k < 1000; ++k)
        take(*list, false);
    EXPECT_EQ(list->getStateCount(), 1);
    take(*list, false);
    EXPECT_EQ(list->getStateCount(), 0);
}

TEST_F(ListTest, ABoundOfNoneIsTakenButSchedulesNoPrune)
{
    list->setPruning(costOfI);
    const int32_t none = CSSPassedWaitingList::noCostBound;
    list->setCostBound(none);
    EXPECT_EQ(list->pruneCountdown(), -1);
    EXPECT_TRUE(put(state(50, {{0, 5}})));
    for (int k = 0; k < 1100; ++k)
        take(*list, false);
    EXPECT_EQ(pruningCalls, 0);
    EXPECT_EQ(list->getStateCount(), 1);

    // A finite bound, then none: the prune still comes, with nothing to do.
    const int32_t best = 5;
    list->setCostBound(best);
    list->setCostBound(none);
    EXPECT_EQ(list->pruneCountdown(), 1000);
    for (int k = 0; k < 1001; ++k)
        take(*list, false);
    EXPECT_EQ(list->pruneCountdown(), -1);
    EXPECT_EQ(pruningCalls, 0);
    EXPECT_EQ(list->getStateCount(), 1);
}

TEST_F(ListTest, ThePruneRemovesNodesOfEveryListOfTheSet)
{
    std::unique_ptr<CSSPassedWaitingList> other(make(0));
    list->setPruning(costOfI);
    ASSERT_TRUE(put(*other, state(9, {{0, 5}})));
    ASSERT_TRUE(put(*other, state(2, {{0, 5}})));
    ASSERT_TRUE(put(*other, state(8, {{0, 5}})));
    ASSERT_TRUE(take(*other, false));
    ASSERT_EQ(other->getStateCount(), 3);

    const int32_t best = 5;
    list->setCostBound(best);
    for (int k = 0; k < 1001; ++k)
        take(*list, false);
    EXPECT_EQ(other->getStateCount(), 1);
    EXPECT_EQ(other->size(), 1u);
    // The pruned waiting state 8 is skipped (and freed) by the other list.
    int32_t i = -1;
    EXPECT_TRUE(take(*other, false, &i));
    EXPECT_EQ(i, 2);
    EXPECT_FALSE(take(*other, false));
}

// ---- statistics ---------------------------------------------------------------------

TEST_F(ListTest, PublishesSizeAndLoad)
{
    base::ObjectRef<DefaultStatisticsCollector> collector(new DefaultStatisticsCollector);
    list->setStatistics(collector.get());
    std::vector<StatisticRecord> records(collector->begin(), collector->end());
    ASSERT_EQ(records.size(), 2u);
    const std::pair<int32_t, const char*> expected[] = {{1, "Size"}, {2, "Load"}};
    for (std::size_t k = 0; k < 2; ++k) {
        EXPECT_EQ(records[k].id, expected[k].first);
        EXPECT_EQ(records[k].provider, static_cast<StatisticsProvider*>(list.get()));
        EXPECT_EQ(records[k].category, "Passed/Waiting set");
        EXPECT_EQ(records[k].name, expected[k].second);
        EXPECT_EQ(records[k].unit, "states");
        EXPECT_FALSE(records[k].firstFlag);
        EXPECT_TRUE(records[k].secondFlag);
        EXPECT_EQ(records[k].thirdValue, 1);
    }

    put(state(0, {{0, 1}, {3, 4}}));
    put(state(1, {{0, 1}}));
    take(*list, false);
    EXPECT_EQ(list->getStatistic(1), 3);
    EXPECT_EQ(list->getStatistic(2), 2);
    try {
        list->getStatistic(3);
        ADD_FAILURE() << "no Bug";
    } catch (const Bug& e) {
        EXPECT_STREQ(e.what(), "Unknown statistics ID");
    }
    EXPECT_EQ(list->getStatistic(1), 3);

    list->clear();
    EXPECT_EQ(list->size(), 0u);
    EXPECT_EQ(list->getStateCount(), 0);
    EXPECT_EQ(list->getStatistic(1), 0);
    EXPECT_EQ(list->getStatistic(2), 0);
    EXPECT_FALSE(take(*list, false));

    list.reset();
    EXPECT_EQ(collector->begin(), collector->end());
}

// ---- configuration and life ---------------------------------------------------------

TEST_F(ListTest, ASecondSetEmptiesTheListAndTakesFreshColours)
{
    put(state(0, {{0, 1}, {3, 4}}));
    put(state(1, {{0, 1}}));
    take(*list, false);
    ASSERT_EQ(css->getColourCount(1), 1);
    ASSERT_EQ(css->getColourCount(2), 2);

    base::ObjectRef<CSS> second(new CSS(system(), false, base::processPageBlocks()));
    EXPECT_EQ(second->newColour(), 1u);
    list->setColourStates(second.get());
    EXPECT_EQ(css->getColourCount(1), 0);
    EXPECT_EQ(css->getColourCount(2), 0);
    EXPECT_EQ(css->nodeCount(), 0);
    EXPECT_EQ(list->size(), 0u);
    EXPECT_EQ(list->getStateCount(), 0);

    EXPECT_TRUE(put(state(0, {{0, 1}})));
    // Colours 2 (passed) and 3 (waiting) of the new set.
    EXPECT_EQ(second->getColourCount(3), 1);
    EXPECT_TRUE(take(*list, false));
    EXPECT_EQ(second->getColourCount(2), 1);
    EXPECT_EQ(css->nodeCount(), 0);
}

TEST_F(ListTest, ANewOrderEmptiesTheListAndRanksTheStatesThatFollow)
{
    put(state(0, {{0, 1}}));
    put(state(1, {{0, 1}}));
    const int32_t priority = 2;
    list->setWaitingOrder(WaitingOrder(priority));
    EXPECT_EQ(list->getStateCount(), 0);
    // The key reaches the new order after the list has made it.
    list->setPriority(priorityOfI);
    for (int32_t i : {1, 3, 2})
        put(state(i, {{0, 1}}));
    int32_t i = 0;
    for (int32_t expected : {3, 2, 1}) {
        ASSERT_TRUE(take(*list, false, &i));
        EXPECT_EQ(i, expected);
    }
    list->start();
    list->finish();
    EXPECT_EQ(list->getStateCount(), 3);
}

// A state of several zones is ranked zone by zone: the order sees each
// node's zone alone, not the state's whole federation.
TEST_F(ListTest, APriorityOrderRanksEachZoneOfAStateByItsOwnZone)
{
    list.reset(make(2));
    list->setPriority(priorityOfLowerX);
    put(state(0, {{0, 1}, {6, 7}, {3, 4}}));
    std::vector<Box> taken;
    SymbolicStateReference* ref = nullptr;
    while (list->get(&ref)) {
        SymbolicState* s = SymbolicState::allocate(system());
        ref->getState(s);
        for (const Box& b : boxes(s->getZone()))
            taken.push_back(b);
        ref->release(false);
        SymbolicState::recycle(s);
    }
    EXPECT_EQ(text(taken), "[6,7][3,4][0,1]");
}

TEST_F(ListTest, ReplaceAndRemoveChangeNothing)
{
    SymbolicState* other = state(0, {{0, 5}});
    put(state(0, {{0, 5}}));
    list->replace(other);
    list->remove(other);
    EXPECT_EQ(list->getStateCount(), 1);
    EXPECT_EQ(list->size(), 1u);
    int32_t i = -1;
    EXPECT_TRUE(take(*list, false, &i));
    EXPECT_EQ(i, 0);
    SymbolicState::recycle(other);
}

TEST_F(ListTest, ClearAndDestructionFreeWaitingAndRemovedNodes)
{
    put(state(0, {{1, 2}}));
    put(state(0, {{0, 5}})); // the first waits on with colour 0
    put(state(1, {{0, 5}}));
    take(*list, false);
    list->clear();
    EXPECT_EQ(css->nodeCount(), 0);
    EXPECT_FALSE(take(*list, false));

    put(state(0, {{1, 2}}));
    put(state(0, {{0, 5}}));
    put(state(1, {{0, 5}}));
    SymbolicStateReference* ref = nullptr;
    ASSERT_TRUE(list->get(&ref));
    put(state(1, {{0, 6}})); // the waiting i = 1 stays in the order, removed
    // Destroyed with a state out, one waiting and one removed in the order:
    // the sanitizer build finds any node left behind.
    list.reset();
    EXPECT_EQ(css->nodeCount(), 0);
}

// A list that drops its states while they are all the set holds and no
// other list holds a node empties the set whole: not a node is let go of or
// removed one by one. Another list's states in the set, or a node some list
// holds after the set let it go, make it let go of and remove its own nodes
// one at a time and leave the rest.
enum class Others { none, waitingState, heldNode };

TEST_F(ListTest, DropsAWholeSearchWithoutWalkingItsNodes)
{
    const struct
    {
        const char* name;
        Others others;
        // Whether the list has a state out when it drops them.
        bool taken;
        // The list is destroyed rather than cleared.
        bool destroyed;
    } cases[] = {
        {"cleared", Others::none, false, false},
        {"cleared with a state taken", Others::none, true, false},
        {"destroyed with a state taken", Others::none, true, true},
        {"beside another list's waiting state", Others::waitingState, false, false},
        {"while a node removed from the set is held", Others::heldNode, true, true},
    };
    // Waiting and explored states of 101 discrete states, 50 zones each:
    // enough for the set to index their zones, and to be emptied at once.
    const auto fill = [&](CSSPassedWaitingList& l) {
        for (int32_t i = 0; i <= 100; ++i)
            for (int32_t k = 0; k < 50; ++k)
                put(l, state(i, {{3 * k, 3 * k + 1}}));
        for (int32_t t = 0; t < 2500; ++t)
            take(l, false);
    };
    static_assert(101 * 50 >= CSS::wholeDropNodes);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        css = new CSS(system(), false, base::processPageBlocks());
        list.reset(make(0));
        std::unique_ptr<CSSPassedWaitingList> other(make(0));
        CSS::Node* held = nullptr;
        if (c.others == Others::waitingState)
            put(*other, state(7, {{0, 5}}));
        if (c.others == Others::heldNode) {
            SymbolicState* s = state(7, {{0, 5}});
            CSS::DiscreteKey key = css->makeKey(s);
            held = css->allocateNode(0);
            css->storeState(key, &s->getZone().front(), css->newColour(), held);
            css->setColour(held, 0);
            SymbolicState::recycle(s);
        }
        fill(*list);
        ASSERT_EQ(list->getStateCount(), 5050);
        ASSERT_EQ(list->size(), 2550u);
        SymbolicStateReference* ref = nullptr;
        if (c.taken) {
            ASSERT_TRUE(list->get(&ref));
        }

        const uint64_t steps = css->singleSteps();
        if (c.destroyed)
            list.reset();
        else
            list->clear();
        const bool whole = c.others == Others::none;
        // Each node removed, and each waiting or taken one let go of.
        EXPECT_EQ(css->singleSteps() - steps, whole ? 0u : 5050u + 2550u);
        EXPECT_EQ(css->nodeCount(), other->getStateCount());
        EXPECT_EQ(css->heldCount(), whole ? 0 : 1);
        if (whole) {
            EXPECT_EQ(css->discreteStorage().allocator().poolCount(), 1u);
            EXPECT_EQ(static_cast<storage::AbstractZoneStorage&>(css->zoneStorage()).allocator().poolCount(), 1u);
        }
        if (held) {
            EXPECT_NE(held->colour & CSS::referencedFlag, 0u);
            css->endHold(held);
            EXPECT_EQ(css->heldCount(), 0);
        }
        if (c.others == Others::waitingState) {
            int32_t i = -1;
            EXPECT_TRUE(take(*other, false, &i));
            EXPECT_EQ(i, 7);
        }

        // The set, emptied whole or not, stores what a fresh one stores.
        if (!list)
            list.reset(make(0));
        fill(*list);
        EXPECT_EQ(list->getStateCount(), 5050);
        EXPECT_EQ(list->size(), 2550u);
        other.reset();
        list.reset();
        EXPECT_EQ(css->nodeCount(), 0);
        EXPECT_EQ(css->heldCount(), 0);
    }
}

// A list misses its set or order only through internal misuse; it raises Bug
// rather than read through null.
TEST_F(ListTest, AListWithoutSetOrOrderRaisesBug)
{
    std::unique_ptr<CSSPassedWaitingList> bare(CSSPassedWaitingList::create());
    SymbolicStateReference* ref = nullptr;
    SymbolicState* s = state(0, {{0, 5}});
    EXPECT_THROW(put(*bare, s, true), Bug);
    EXPECT_THROW(bare->get(&ref), Bug);
    EXPECT_EQ(bare->size(), 0u);
    EXPECT_EQ(bare->getStateCount(), 0);

    // An order value other than 0, 1 or 2 is refused and leaves the list
    // without one.
    const int32_t unknown = 7;
    bare->setColourStates(css.get());
    EXPECT_THROW(bare->setWaitingOrder(WaitingOrder(unknown)), Bug);
    EXPECT_THROW(put(*bare, s, true), Bug);
    EXPECT_THROW(bare->get(&ref), Bug);
    EXPECT_EQ(css->nodeCount(), 0);

    const int32_t queue = 0;
    bare->setWaitingOrder(WaitingOrder(queue));
    EXPECT_TRUE(put(*bare, s));
    EXPECT_EQ(bare->getStateCount(), 1);
}

TEST_F(ListTest, AReferenceIsReadAndReleasedOnlyAfterAGet)
{
    put(state(0, {{0, 5}}));
    SymbolicState* s = SymbolicState::allocate(system());
    EXPECT_THROW(list->getState(s), Bug);
    EXPECT_THROW(list->release(false), Bug);
    EXPECT_TRUE(take(*list, false));
    EXPECT_THROW(list->release(false), Bug);
    EXPECT_EQ(list->getStateCount(), 1);
    SymbolicState::recycle(s);
}

// ---- enumeration --------------------------------------------------------------------

TEST_F(ListTest, EnumeratingAnEmptyListGivesNothing)
{
    auto source = list->enumerate();
    ASSERT_TRUE(source);
    SymbolicStateReference* ref = nullptr;
    EXPECT_FALSE(source->get(&ref));
}

TEST_F(ListTest, EnumerationGivesEveryStoredStateOnceInTableOrder)
{
    // A state of another list of the set is not among them.
    std::unique_ptr<CSSPassedWaitingList> other(make(0));
    ASSERT_TRUE(put(*other, state(9, {{0, 5}})));
    for (int32_t i = 0; i < 6; ++i)
        ASSERT_TRUE(put(state(i, {{0, 5}}, i % 2, 10 + i)));
    ASSERT_TRUE(take(*list, false));
    ASSERT_TRUE(take(*list, true));

    std::vector<int32_t> tableOrder;
    const CSS::ColourSet mine{1, 2};
    SymbolicState* s = SymbolicState::allocate(system());
    for (CSS::Iterator it = css->firstInColours(mine); it.node; css->nextInColours(it)) {
        css->retrieveState(CSS::payloadOf(it.node), s);
        tableOrder.push_back(s->getVariables()[0]);
    }
    ASSERT_EQ(tableOrder.size(), 5u);

    auto source = list->enumerate();
    std::vector<int32_t> seen;
    SymbolicStateReference* ref = nullptr;
    while (source->get(&ref)) {
        ref->getState(s);
        const int32_t i = s->getVariables()[0];
        seen.push_back(i);
        EXPECT_EQ(s->getTraceFlag(), i % 2);
        EXPECT_EQ(s->getTraceIndex(), 10 + i);
        EXPECT_EQ(text(boxes(s->getZone())), "[0,5]");
        ref->release(true);
    }
    EXPECT_EQ(seen, tableOrder);
    EXPECT_EQ(list->getStateCount(), 5);
    EXPECT_EQ(list->size(), 4u);
    SymbolicState::recycle(s);
}

} // namespace

// ---- the search protocol ------------------------------------------------------------

// i in [0,3], one location, no clocks; exploring a state with i < 3 makes
// its one successor i + 1 by hand, as the successor stages would, with the
// keep flag they set: 1, or 0 under the extreme reduction.
struct SearchCase
{
    const char* name;
    int32_t keepFlag;
    int32_t stored;
};

class SearchProtocol : public ::testing::TestWithParam<SearchCase>
{
};

TEST_P(SearchProtocol, ExploresEveryStateOnceAndKeepsWhatTheFlagsSay)
{
    StateModel model({1});
    model.system->addStateVariable("i", 0, 3, 0);
    model.finish();
    System* system = model.system.get();
    base::ObjectRef<CSS> css(new CSS(system, false, base::processPageBlocks()));
    base::ObjectRef<DefaultStatisticsCollector> collector(new DefaultStatisticsCollector);
    Recorder next;
    std::unique_ptr<CSSPassedWaitingList> list(CSSPassedWaitingList::create());
    const int32_t breadthFirst = 0;
    list->setWaitingOrder(WaitingOrder(breadthFirst));
    list->setColourStates(css.get());
    list->setSystem(system);
    list->setStatistics(collector.get());
    list->connect(&next);

    // Returns the states tested before exploring and those explored.
    const auto search = [&] {
        std::pair<int32_t, int32_t> counts{0, 0};
        SymbolicStateReference* ref = nullptr;
        auto kept = list->enumerate();
        while (kept->get(&ref)) {
            SymbolicState* s = SymbolicState::allocate(system);
            ref->getState(s);
            ref->release(false);
            ++counts.first;
            SymbolicState::recycle(s);
        }
        kept.reset();
        list->start();
        SymbolicState* initial = SymbolicState::allocate(system);
        initial->setLocation(0, model.at(0, 0));
        initial->getVariables()[0] = 0;
        initial->getZone().setUnconstrained();
        initial->setTraceFlag(1);
        Successor first{PooledState(initial), nullptr, {}};
        list->put(&first);
        while (list->get(&ref)) {
            SymbolicState* s = SymbolicState::allocate(system);
            ref->getState(s);
            ref->release(s->getTraceFlag() == 0);
            ++counts.second;
            if (s->getVariables()[0] < 3) {
                SymbolicState* successor = s->clone();
                successor->getVariables()[0] += 1;
                successor->setTraceFlag(GetParam().keepFlag);
                Successor edge{PooledState(successor), nullptr, {}};
                list->put(&edge);
            }
            SymbolicState::recycle(s);
        }
        list->finish();
        return counts;
    };

    EXPECT_EQ(search(), (std::pair<int32_t, int32_t>{0, 4}));
    EXPECT_EQ(list->getStateCount(), GetParam().stored);
    EXPECT_EQ(collector->find("Size")->provider->getStatistic(1), GetParam().stored);
    EXPECT_EQ(collector->find("Load")->provider->getStatistic(2), 0);
    EXPECT_EQ(next.entries.size(), 4u);

    // A second query tests the kept states first; the initial state is
    // among them, so nothing is explored again.
    EXPECT_EQ(search(), (std::pair<int32_t, int32_t>{GetParam().stored, 0}));
    EXPECT_EQ(list->getStateCount(), GetParam().stored);
}

INSTANTIATE_TEST_SUITE_P(PassedWaitingList, SearchProtocol,
                         ::testing::Values(SearchCase{"KeepingEveryState", 1, 4},
                                           SearchCase{"KeepingOnlyTheInitialState", 0, 1}),
                         [](const ::testing::TestParamInfo<SearchCase>& info) {
                             return std::string(info.param.name);
                         });

// ---- waiting zones kept in full ------------------------------------------------------

namespace {

// A closed zone made as a search makes them: guards, delays and resets.
dbm::zone_t searchLikeZone(std::mt19937& rng, uint32_t n)
{
    std::vector<dbm::entry_t> m(size_t(n) * n);
    dbm_setUnconstrained(m.data(), n);
    for (uint32_t s = 0; s < 2 * n; ++s) {
        const std::vector<dbm::entry_t> before = m;
        const uint32_t i = uint32_t(rng() % n);
        const uint32_t j = uint32_t(rng() % n);
        switch (rng() % 4) {
        case 0:
            dbm_delay(m.data(), n);
            break;
        case 1:
            if (i != 0)
                dbm_assignClock(m.data(), n, i, int32_t(rng() % 3));
            break;
        default:
            if (i != j && !dbm_restrict(m.data(), n, i, j, dbm::boundLE(i == 0 ? -int32_t(rng() % 6) : int32_t(rng() % 9))))
                m = before;
        }
    }
    return dbm::zone_t(m.data(), n);
}

struct KeptZonesCase
{
    const char* name;
    bool compact;
    int32_t order;
};

class WaitingZoneBudget : public ::testing::TestWithParam<KeptZonesCase>
{
};

// One stream of puts, gets, keeps and drops goes to lists that keep every
// waiting zone in full, only two, or none, over five processes and three
// clocks; few discrete states and some states of two zones, so zones cover
// waiting ones and slots are dropped and reused. Every list must hand out
// the same states.
TEST_P(WaitingZoneBudget, ListsHandOutTheSameStatesWhateverTheyKeep)
{
    StateModel model({2, 2, 2, 2, 2}, {"x", "y", "z"});
    model.system->addStateVariable("i", 0, 20, 0);
    model.finish();
    System* system = model.system.get();
    const uint32_t n = 4;
    const std::size_t budgets[] = {WaitingZones::defaultBudgetBytes, 2 * n * n * sizeof(dbm::entry_t), 0};
    struct Lane
    {
        base::ObjectRef<CSS> css;
        std::unique_ptr<CSSPassedWaitingList> list;
        Recorder next;
    };
    std::vector<std::unique_ptr<Lane>> lanes;
    for (std::size_t budget : budgets) {
        auto lane = std::make_unique<Lane>();
        lane->css = new CSS(system, GetParam().compact, base::processPageBlocks());
        lane->list.reset(CSSPassedWaitingList::create());
        lane->list->setWaitingOrder(WaitingOrder(GetParam().order));
        lane->list->setColourStates(lane->css.get());
        lane->list->setSystem(system);
        lane->list->setWaitingZoneBudget(budget);
        lane->list->connect(&lane->next);
        lanes.push_back(std::move(lane));
    }

    std::mt19937 rng(11);
    uint32_t mostKept = 0;
    int32_t taken = 0;
    for (int32_t step = 0; step < 3000; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        if (rng() % 5 < 3) {
            SymbolicState* s = SymbolicState::allocate(system);
            for (int32_t p = 0; p < 5; ++p)
                s->setLocation(p, model.at(p, p < 2 ? int32_t(rng() % 2) : 0));
            s->getVariables()[0] = int32_t(rng() % 3);
            s->setTraceFlag(1);
            s->setTraceIndex(step);
            dbm::fed_t zones(n);
            for (uint32_t members = 1 + uint32_t(rng() % 3 == 0); members > 0; --members) {
                dbm::fed_node_t* node = dbm::fed_t::allocateNode(nullptr);
                node->zone = searchLikeZone(rng, n);
                zones.pushNode(node);
            }
            s->setZone(zones);
            std::vector<bool> answers;
            for (auto& lane : lanes) {
                Successor successor{PooledState(s->clone()), nullptr, {}};
                answers.push_back(lane->list->put(&successor));
            }
            SymbolicState::recycle(s);
            ASSERT_EQ(answers, std::vector<bool>(answers.size(), answers.front()));
            mostKept = std::max(mostKept, lanes.front()->list->waitingZones().keptCount());
            continue;
        }
        const bool remove = rng() % 4 == 0;
        std::vector<SymbolicState*> got;
        for (auto& lane : lanes) {
            SymbolicStateReference* ref = nullptr;
            if (!lane->list->get(&ref))
                continue;
            SymbolicState* s = SymbolicState::allocate(system);
            ref->getState(s);
            got.push_back(s);
            ref->release(remove);
        }
        ASSERT_TRUE(got.empty() || got.size() == lanes.size());
        for (SymbolicState* s : got) {
            EXPECT_EQ(s->getTraceIndex(), got.front()->getTraceIndex());
            EXPECT_EQ(s->getVariables()[0], got.front()->getVariables()[0]);
            for (int32_t p = 0; p < 5; ++p)
                EXPECT_EQ(s->getLocation(p), got.front()->getLocation(p));
            ASSERT_EQ(s->getZone().size(), 1u);
            EXPECT_TRUE(s->getZone().front() == got.front()->getZone().front());
        }
        taken += !got.empty();
        for (SymbolicState* s : got)
            SymbolicState::recycle(s);
    }
    for (auto& lane : lanes)
        EXPECT_EQ(lane->list->getStateCount(), lanes.front()->list->getStateCount());
    EXPECT_GT(taken, 500);
    // Once nothing waits, no slot stays taken: covered states free theirs
    // when the order hands them out, as taken ones do when released.
    for (auto& lane : lanes) {
        SymbolicStateReference* ref = nullptr;
        while (lane->list->get(&ref))
            ref->release(false);
        EXPECT_EQ(lane->list->waitingZones().keptCount(), 0u);
    }
    // The stream did wait in full form, past what the small budget holds.
    EXPECT_GT(mostKept, 2u);
    EXPECT_EQ(lanes[1]->list->waitingZones().slotLimit(), 2u);
    EXPECT_EQ(lanes[2]->list->waitingZones().keptCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(PassedWaitingList, WaitingZoneBudget,
                         ::testing::Values(KeptZonesCase{"FullZonesBreadthFirst", false, 0},
                                           KeptZonesCase{"CompactBreadthFirst", true, 0},
                                           KeptZonesCase{"CompactDepthFirst", true, 1}),
                         [](const ::testing::TestParamInfo<KeptZonesCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
