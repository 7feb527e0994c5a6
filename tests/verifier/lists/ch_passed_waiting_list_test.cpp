/*
 * Tests a passed/waiting list that widens what it stores for a discrete state to the convex hull
 * of the zones put. HullList joins a model, a colour state set, a recorder of forwarded successors
 * and the list. A table of step sequences drives put, get, release, replace and remove through one
 * parameterized test, which compares answers, zones, trace words and counts after each step.
 * Separate tests cover an exception in the middle of put, and enumeration, statistics and
 * clearing. Explored zones stay stored here, so they go on covering new states and can be
 * enumerated.
 */
#include "base/page_blocks.h"
#include "verifier/lists/ch_passed_waiting_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <new>
#include <ostream>
#include <string>
#include <vector>

#include "tests/verifier/lists/passed_list_fixture.h"
#include "verifier/checker/common/statistics.h"
#include "verifier/system/symbolic_state.h"

namespace {

using list_fixture::ListModel;
using list_fixture::Recorder;
using list_fixture::Span;
using list_fixture::spansOf;
using list_fixture::text;

// Larger i first.
int32_t priorityOfI(const SymbolicState* s) { return -s->getVariables()[0]; }

// The list is declared last and so destroyed first, while the set, the recorder and the model it
// works with still exist.
struct HullList
{
    ListModel m;
    base::ObjectRef<CSS> css;
    Recorder forwarded;
    std::unique_ptr<CHPassedWaitingList> list;

    // start is not called here, and the sequences run without it. The priority function is set
    // whatever the order, so a sequence can choose the priority order by its number alone.
    explicit HullList(int32_t clocks, int32_t order = 0) : m(clocks)
    {
        css = new CSS(m.system(), false, base::processPageBlocks());
        list.reset(CHPassedWaitingList::create());
        list->setWaitingOrder(WaitingOrder(order));
        list->setColourStates(css.get());
        list->setSystem(m.system());
        list->setPriority(priorityOfI);
        list->connect(&forwarded);
    }

    // The pooled successor takes s over, so the caller must not recycle it, whatever the answer.
    bool put(SymbolicState* s)
    {
        Successor successor{PooledState(s), nullptr, {}};
        return list->put(&successor);
    }
};

// Memory that runs out while the priority order files a state.
int32_t exhaustedPriority(const SymbolicState*) { throw std::bad_alloc(); }

// The priority is asked for after the zone has gone into the set, so a throw there has two things
// to undo: the stored node and the state taken from the pool.
TEST(HullListFailure, AStateTheListFailsToFileGoesBackToItsPool)
{
    HullList f(1, int32_t(WaitingOrder::priority));
    f.list->setPriority(exhaustedPriority);
    f.list->start();
    EXPECT_THROW(f.put(f.m.state(1, {{0, 5}})), std::bad_alloc);
    EXPECT_EQ(f.m.system()->getStatesInUse(), 0u);
    // Nor does the zone it had stored stay behind.
    EXPECT_EQ(f.css->nodeCount(), 0);
}

// ---- put, get, release, replace and remove as sequences ---------------------------------

struct Step
{
    // Keep and Drop release the state of the latest successful Get. Replace and Remove pass a
    // state that the test goes on owning, and their answer is not read.
    enum Op { Put, Get, Keep, Drop, Replace, Remove } op;
    int32_t i = 0;
    // Put, Replace: the state's zones. Get: the one zone expected.
    std::vector<Span> spans = {};
    bool answer = true;
    // Waiting and stored states afterwards.
    int32_t size = 0;
    // Counts waiting and explored entries together, so Keep lowers size but not this.
    int32_t count = 0;
    // Successors forwarded so far.
    int32_t forwarded = 0;
    // Put answering true: the zones forwarded.
    std::vector<Span> forwardedSpans = {};
    // Put, Replace: the trace words of the state. Get: those expected.
    int32_t flag = 1;
    // Unlike the flag, which Replace turns into 1 for what it queues, the index given to Put or
    // Replace is expected back from Get unchanged.
    int32_t index = -1;
};

// order is the number given to WaitingOrder: 0 hands out the oldest first, 2 the lowest priority
// value. With priorityOfI, i = 3 has -3 and comes before i = 2 with -2.
struct Sequence
{
    const char* name;
    int32_t order;
    std::vector<Step> steps;
};

using S = Step;

// In the first sequence [0,1] is stored and [3,4] lies outside it, so the entry becomes the hull
// [0,4]: still one entry, but a second successor, forwarded as [0,4]. In the second, the hull of
// [1,2] and [3,4] is [1,4], which [0,5] covers, so the state is refused. Replace stores zones as
// given, without a hull: [0,1] and [3,4] become two entries. They wait if the old entry was
// waiting and count as explored if it was explored, and nothing is forwarded.
const Sequence sequences[] = {
    {"AZoneOutsideTheStoredOneWidensItToTheHull", 0,
     {{S::Put, 0, {{0, 1}}, true, 1, 1, 1, {{0, 1}}},
      {S::Put, 0, {{3, 4}}, true, 1, 1, 2, {{0, 4}}},
      // The first key is skipped: its node was removed.
      {S::Get, 0, {{0, 4}}, true, 1, 1, 2},
      {S::Keep, 0, {}, true, 0, 1, 2},
      {S::Get, 0, {}, false, 0, 1, 2}}},
    {"AStateWhoseHullIsCoveredIsDropped", 0,
     {{S::Put, 0, {{0, 5}}, true, 1, 1, 1, {{0, 5}}},
      {S::Put, 0, {{1, 2}, {3, 4}}, false, 1, 1, 1},
      {S::Get, 0, {{0, 5}}, true, 1, 1, 1},
      {S::Keep, 0, {}, true, 0, 1, 1},
      {S::Put, 0, {{0, 5}}, false, 0, 1, 1}}},
    {"AHullCoveringTheStoredZoneReplacesItUnwidened", 0,
     {{S::Put, 0, {{1, 2}}, true, 1, 1, 1, {{1, 2}}},
      {S::Get, 0, {{1, 2}}, true, 1, 1, 1},
      {S::Keep, 0, {}, true, 0, 1, 1},
      {S::Put, 0, {{0, 5}}, true, 1, 1, 2, {{0, 5}}},
      {S::Get, 0, {{0, 5}}, true, 1, 1, 2}}},
    {"ATwoZoneStateIsStoredAndForwardedAsItsHull", 0,
     {{S::Put, 0, {{0, 1}, {3, 4}}, true, 1, 1, 1, {{0, 4}}},
      {S::Get, 0, {{0, 4}}, true, 1, 1, 1}}},
    {"AWideningOfAnExploredStateIsExploredAgain", 0,
     {{S::Put, 0, {{0, 1}}, true, 1, 1, 1, {{0, 1}}},
      {S::Get, 0, {{0, 1}}, true, 1, 1, 1},
      {S::Keep, 0, {}, true, 0, 1, 1},
      {S::Put, 0, {{3, 4}}, true, 1, 1, 2, {{0, 4}}},
      {S::Get, 0, {{0, 4}}, true, 1, 1, 2}}},
    {"DistinctDiscreteStatesHaveOneNodeEach", 0,
     {{S::Put, 0, {{0, 1}}, true, 1, 1, 1, {{0, 1}}},
      {S::Put, 1, {{3, 4}}, true, 2, 2, 2, {{3, 4}}},
      {S::Put, 1, {{6, 7}}, true, 2, 2, 3, {{3, 7}}}}},
    {"TheTraceWordsComeBack", 0,
     {{S::Put, 0, {{0, 5}}, true, 1, 1, 1, {{0, 5}}, 0, 7},
      {S::Get, 0, {{0, 5}}, true, 1, 1, 1, {}, 0, 7}}},
    {"AnEmptyFederationIsDropped", 0,
     {{S::Put, 0, {}, false, 0, 0, 0}}},
    {"RemoveTakesOutTheEntryWaitingOrExplored", 0,
     {{S::Put, 0, {{0, 5}}, true, 1, 1, 1, {{0, 5}}},
      {S::Put, 1, {{0, 5}}, true, 2, 2, 2, {{0, 5}}},
      {S::Remove, 0, {}, true, 1, 1, 2},
      {S::Get, 1, {{0, 5}}, true, 1, 1, 2},
      {S::Keep, 0, {}, true, 0, 1, 2},
      {S::Remove, 1, {}, true, 0, 0, 2},
      {S::Put, 1, {{1, 2}}, true, 1, 1, 3, {{1, 2}}}}},
    {"RemoveAndReplaceOfAnUnstoredStateDoNothing", 0,
     {{S::Put, 0, {{0, 5}}, true, 1, 1, 1, {{0, 5}}},
      {S::Remove, 1, {}, true, 1, 1, 1},
      {S::Replace, 1, {{1, 2}}, true, 1, 1, 1},
      {S::Get, 0, {{0, 5}}, true, 1, 1, 1},
      {S::Keep, 0, {}, true, 0, 1, 1},
      {S::Get, 0, {}, false, 0, 1, 1}}},
    {"ReplacingAWaitingEntryByOneZoneQueuesItWithKeepWord1", 0,
     {{S::Put, 0, {{0, 5}}, true, 1, 1, 1, {{0, 5}}, 0, 2},
      {S::Replace, 0, {{1, 2}}, true, 1, 1, 1, {}, 0, 4},
      {S::Get, 0, {{1, 2}}, true, 1, 1, 1, {}, 1, 4},
      {S::Keep, 0, {}, true, 0, 1, 1},
      {S::Get, 0, {}, false, 0, 1, 1}}},
    {"ReplacingAWaitingEntryByTwoZonesHandsOutBoth", 0,
     {{S::Put, 0, {{0, 5}}, true, 1, 1, 1, {{0, 5}}},
      {S::Replace, 0, {{0, 1}, {3, 4}}, true, 2, 2, 1},
      {S::Get, 0, {{0, 1}}, true, 2, 2, 1},
      {S::Keep, 0, {}, true, 1, 2, 1},
      {S::Get, 0, {{3, 4}}, true, 1, 2, 1},
      {S::Keep, 0, {}, true, 0, 2, 1},
      {S::Get, 0, {}, false, 0, 2, 1}}},
    {"ReplacingAnExploredEntryKeepsItsZonesExplored", 0,
     {{S::Put, 0, {{0, 5}}, true, 1, 1, 1, {{0, 5}}},
      {S::Get, 0, {{0, 5}}, true, 1, 1, 1},
      {S::Keep, 0, {}, true, 0, 1, 1},
      {S::Replace, 0, {{0, 1}, {3, 4}}, true, 0, 2, 1},
      {S::Get, 0, {}, false, 0, 2, 1},
      {S::Put, 0, {{3, 4}}, false, 0, 2, 1}}},
    {"APriorityOrderRanksTheStatesPut", 2,
     {{S::Put, 1, {{0, 5}}, true, 1, 1, 1, {{0, 5}}},
      {S::Put, 3, {{0, 5}}, true, 2, 2, 2, {{0, 5}}},
      {S::Put, 2, {{0, 1}, {3, 4}}, true, 3, 3, 3, {{0, 4}}},
      {S::Get, 3, {{0, 5}}, true, 3, 3, 3},
      {S::Keep, 0, {}, true, 2, 3, 3},
      {S::Get, 2, {{0, 4}}, true, 2, 3, 3}}},
};

using SequenceCase = list_fixture::SequenceCase<Sequence>;

class HullSequences : public ::testing::TestWithParam<SequenceCase>
{
};

TEST_P(HullSequences, GiveTheExpectedAnswersCountsAndStates)
{
    const Sequence& sequence = GetParam().sequence;
    HullList f(GetParam().clocks, sequence.order);
    // Lives across steps, because a Keep or Drop releases what an earlier Get put here.
    SymbolicStateReference* ref = nullptr;
    int n = 0;
    for (const Step& step : sequence.steps) {
        SCOPED_TRACE("step " + std::to_string(n++));
        switch (step.op) {
        case Step::Put: {
            SymbolicState* s = f.m.state(step.i, step.spans, step.flag, step.index);
            ASSERT_EQ(f.put(s), step.answer);
            if (!step.answer)
                EXPECT_TRUE(f.m.isNextInPool(s));
            else
                EXPECT_EQ(text(f.forwarded.entries.back().spans), text(step.forwardedSpans));
            break;
        }
        case Step::Get: {
            ASSERT_EQ(f.list->get(&ref), step.answer);
            if (step.answer) {
                SymbolicState* s = SymbolicState::allocate(f.m.system());
                ref->getState(s);
                EXPECT_EQ(s->getVariables()[0], step.i);
                EXPECT_EQ(text(spansOf(s->getZone())), text(step.spans));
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
        case Step::Replace:
        case Step::Remove: {
            // The Remove steps give no zones: the entry is found by the discrete state alone.
            SymbolicState* s = f.m.state(step.i, step.spans, step.flag, step.index);
            if (step.op == Step::Replace)
                f.list->replace(s);
            else
                f.list->remove(s);
            SymbolicState::recycle(s);
            break;
        }
        }
        // Waiting entries first, then all stored ones. The two differ by the number explored and
        // released.
        EXPECT_EQ(f.list->size(), uint32_t(step.size));
        EXPECT_EQ(f.list->getStateCount(), step.count);
        EXPECT_EQ(int32_t(f.forwarded.entries.size()), step.forwarded);
    }
}

INSTANTIATE_TEST_SUITE_P(HullList, HullSequences,
                         ::testing::ValuesIn(list_fixture::sequenceCases(sequences)),
                         list_fixture::sequenceCaseName<Sequence>);

// ---- what the full-zone list gives it --------------------------------------------------

TEST(HullList, EnumeratesPublishesAndClearsAsTheFullZoneList)
{
    HullList f(2);
    base::ObjectRef<DefaultStatisticsCollector> collector(new DefaultStatisticsCollector);
    f.list->setStatistics(collector.get());
    // The first two puts share i = 0 and end as one entry [0,4]. The third has i = 1 and is stored
    // as the hull [0,7], so two entries are stored and both wait.
    f.put(f.m.state(0, {{0, 1}}));
    f.put(f.m.state(0, {{3, 4}}));
    f.put(f.m.state(1, {{0, 1}, {6, 7}}));
    EXPECT_EQ(collector->find("Size")->provider->getStatistic(1), 2);
    EXPECT_EQ(collector->find("Load")->provider->getStatistic(2), 2);

    auto source = f.list->enumerate();
    ASSERT_TRUE(source);
    std::vector<std::string> seen;
    SymbolicStateReference* ref = nullptr;
    SymbolicState* s = SymbolicState::allocate(f.m.system());
    // Enumeration only reads: the entries still wait afterwards, as the get below relies on.
    while (source->get(&ref)) {
        ref->getState(s);
        seen.push_back(std::to_string(s->getVariables()[0]) + text(spansOf(s->getZone())));
    }
    SymbolicState::recycle(s);
    // Sorted so that the comparison does not depend on the order in which the set is walked.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<std::string>{"0[0,4]", "1[0,7]"}));

    // A waiting node and a removed one in the order, one explored.
    ASSERT_TRUE(f.list->get(&ref));
    ref->release(false);
    // Widens the waiting [0,7] of i = 1 to [0,9]. The old node is removed while its key is still
    // in the order, so clear meets a stale key as well as live nodes.
    f.put(f.m.state(1, {{8, 9}}));
    f.list->clear();
    EXPECT_EQ(f.css->nodeCount(), 0);
    EXPECT_EQ(f.list->getStateCount(), 0);
    f.put(f.m.state(1, {{8, 9}}));
    // Destroys the list with one state waiting; the set outlives it and shows whether the node was
    // freed.
    f.list.reset();
    EXPECT_EQ(f.css->nodeCount(), 0);
}

} // namespace
