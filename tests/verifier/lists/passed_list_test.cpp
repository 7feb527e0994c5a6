/*
 * Runs the bit-state, full-zone and convex-hull passed lists through a table of put, add and clear
 * steps, over one clock and over two, and checks what each step answers, forwards, leaves in the
 * state and stores. A list is made by kind, given its table size or its colour state set,
 * connected to a recorder and started, and only then fed. A put asks whether a state brings
 * anything new and stores nothing; an add is what fills the list. The fixture tests after the
 * table look at the sizing and hashing of the bit table, and at how lists that share one set keep
 * to their own colour.
 */
#include "base/page_blocks.h"
#include "verifier/lists/passed_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <optional>
#include <string>
#include <vector>

#include "base/hash.h"
#include "tests/verifier/lists/passed_list_fixture.h"
#include "verifier/system/exceptions.h"
#include "verifier/system/symbolic_state.h"

namespace {

using list_fixture::ListModel;
using list_fixture::Recorder;
using list_fixture::Span;
using list_fixture::spansOf;
using list_fixture::text;

// CSS keeps each zone that no stored zone covers; ConvexHull keeps one zone per discrete state and
// widens it.
enum class Kind { BitState, CSS, ConvexHull };

// The caller owns the list and has to configure it: a bit-state list needs start before it is
// used, the other two need a colour state set.
PassedList* makeList(Kind kind)
{
    switch (kind) {
    case Kind::BitState:
        return BitStatePassedList::create(base::processPageBlocks());
    case Kind::CSS:
        return CSSPassedList::create();
    case Kind::ConvexHull:
        return CHPassedList::create();
    }
    // Each enumerator returns above, so this is reached only by a value outside the enumeration.
    return nullptr;
}

// ---- sequences of put, add and clear -----------------------------------------------------

struct Step
{
    // A row of the table reads op, i, spans, answer, after, stored; whatever is left out at the
    // end takes its default.
    enum Op { Put, Add, Clear } op;
    // The discrete state of the step, since the sequences leave the location at its default: steps
    // with different i must not affect each other.
    int32_t i = 0;
    std::vector<Span> spans = {};
    // Put: the answer.
    bool answer = true;
    // Put answering true: the zones forwarded. Add: the zones the state is
    // left with.
    std::vector<Span> after = {};
    // The zones the list stores afterwards, in ascending order (the CSS
    // lists only: the bit table cannot be listed).
    std::optional<std::vector<Span>> stored = std::nullopt;
};

struct Sequence
{
    // Becomes part of the test's name, so it has to be unique in the table and made of letters and
    // digits.
    const char* name;
    Kind kind;
    std::vector<Step> steps;
};

using S = Step;
using Spans = std::vector<Span>;

// The same spans serve both clock counts because y always runs over 0 to 10 and so never decides
// whether one zone covers another. As an example of a row, HullAWideningPutForwardsOneZone stores
// [0,1] and puts [3,4]: the hull [0,4] goes on, but the list still stores [0,1]. The next put,
// [3,4] and [6,7], is therefore widened from [0,1] again and gives [0,7].
const Sequence sequences[] = {
    // Bit table.
    {"BitStateAddedZonesDropTheSameZones", Kind::BitState,
     {{S::Add, 0, {{0, 5}}, true, {{0, 5}}},
      {S::Put, 0, {{0, 5}}, false}}},
    {"BitStateOnlyTheFreshZoneGoesOn", Kind::BitState,
     {{S::Add, 0, {{0, 5}}, true, {{0, 5}}},
      {S::Put, 0, {{0, 5}, {7, 8}}, true, {{7, 8}}},
      {S::Put, 0, {{7, 8}, {0, 5}}, true, {{7, 8}}}}},
    {"BitStateABitCoversItsOwnZoneOnly", Kind::BitState,
     {{S::Add, 0, {{0, 5}}, true, {{0, 5}}},
      {S::Put, 0, {{1, 2}}, true, {{1, 2}}}}},
    {"BitStatePutSetsNoBit", Kind::BitState,
     {{S::Put, 0, {{0, 5}}, true, {{0, 5}}},
      {S::Put, 0, {{0, 5}}, true, {{0, 5}}}}},
    {"BitStateClearForgetsTheBits", Kind::BitState,
     {{S::Add, 0, {{0, 5}, {7, 8}}, true, {{0, 5}, {7, 8}}},
      {S::Clear},
      {S::Put, 0, {{0, 5}, {7, 8}}, true, {{0, 5}, {7, 8}}}}},
    {"BitStateDiscreteStatesHaveBitsOfTheirOwn", Kind::BitState,
     {{S::Add, 0, {{0, 5}}, true, {{0, 5}}},
      {S::Put, 1, {{0, 5}}, true, {{0, 5}}}}},
    {"BitStateAStateWithoutZonesIsDropped", Kind::BitState,
     {{S::Put, 0, {}, false}}},

    // Every zone in the colour state set.
    {"CSSPutDropsWhatStoredZonesCover", Kind::CSS,
     {{S::Add, 0, {{0, 5}}, true, {{0, 5}}, Spans{{0, 5}}},
      {S::Put, 0, {{1, 2}}, false, {}, Spans{{0, 5}}},
      {S::Put, 0, {{0, 5}}, false, {}, Spans{{0, 5}}}}},
    {"CSSPutForwardsWhatIsNotCoveredAndRemovesNothing", Kind::CSS,
     {{S::Add, 0, {{1, 2}}, true, {{1, 2}}, Spans{{1, 2}}},
      {S::Put, 0, {{0, 5}}, true, {{0, 5}}, Spans{{1, 2}}},
      {S::Put, 0, {{1, 2}, {7, 8}}, true, {{7, 8}}, Spans{{1, 2}}}}},
    {"CSSAddRemovesTheNodesANewZoneCovers", Kind::CSS,
     {{S::Add, 0, {{1, 2}}, true, {{1, 2}}, Spans{{1, 2}}},
      {S::Add, 0, {{4, 5}, {8, 9}}, true, {{4, 5}, {8, 9}}, Spans{{1, 2}, {4, 5}, {8, 9}}},
      {S::Add, 0, {{0, 6}}, true, {{0, 6}}, Spans{{0, 6}, {8, 9}}}}},
    {"CSSAddStoresNothingOfACoveredZone", Kind::CSS,
     {{S::Add, 0, {{0, 6}}, true, {{0, 6}}, Spans{{0, 6}}},
      {S::Add, 0, {{1, 2}}, true, {}, Spans{{0, 6}}},
      {S::Add, 0, {{1, 2}, {7, 8}}, true, {{7, 8}}, Spans{{0, 6}, {7, 8}}}}},
    {"CSSClearForgetsTheZones", Kind::CSS,
     {{S::Add, 0, {{0, 5}}, true, {{0, 5}}, Spans{{0, 5}}},
      {S::Clear, 0, {}, true, {}, Spans{}},
      {S::Put, 0, {{0, 5}}, true, {{0, 5}}, Spans{}}}},
    {"CSSDiscreteStatesAreKeptApart", Kind::CSS,
     {{S::Add, 0, {{0, 5}}, true, {{0, 5}}, Spans{{0, 5}}},
      {S::Put, 1, {{1, 2}}, true, {{1, 2}}, Spans{{0, 5}}}}},
    {"CSSAStateWithoutZonesIsDropped", Kind::CSS,
     {{S::Put, 0, {}, false, {}, Spans{}}}},

    // One growing zone per discrete state.
    {"HullAWideningPutForwardsOneZone", Kind::ConvexHull,
     {{S::Add, 0, {{0, 1}}, true, {{0, 1}}, Spans{{0, 1}}},
      {S::Put, 0, {{3, 4}}, true, {{0, 4}}, Spans{{0, 1}}},
      {S::Put, 0, {{3, 4}, {6, 7}}, true, {{0, 7}}, Spans{{0, 1}}}}},
    {"HullACoveredPutIsDropped", Kind::ConvexHull,
     {{S::Add, 0, {{0, 5}}, true, {{0, 5}}, Spans{{0, 5}}},
      {S::Put, 0, {{1, 2}}, false, {}, Spans{{0, 5}}},
      {S::Put, 0, {{1, 2}, {3, 4}}, false, {}, Spans{{0, 5}}}}},
    {"HullAPutCoveringTheStoredZoneGoesOnAsItIs", Kind::ConvexHull,
     {{S::Add, 0, {{1, 2}}, true, {{1, 2}}, Spans{{1, 2}}},
      {S::Put, 0, {{0, 5}}, true, {{0, 5}}, Spans{{1, 2}}}}},
    {"HullAPutWithNothingStoredGoesOnAsItIs", Kind::ConvexHull,
     {{S::Put, 0, {{0, 1}, {3, 4}}, true, {{0, 1}, {3, 4}}, Spans{}}}},
    {"HullRepeatedAddsKeepOneGrowingNode", Kind::ConvexHull,
     {{S::Add, 0, {{0, 1}}, true, {{0, 1}}, Spans{{0, 1}}},
      {S::Add, 0, {{3, 4}}, true, {{0, 4}}, Spans{{0, 4}}},
      {S::Add, 0, {{1, 2}}, true, {}, Spans{{0, 4}}},
      {S::Add, 0, {{2, 6}}, true, {{0, 6}}, Spans{{0, 6}}},
      {S::Add, 1, {{5, 6}}, true, {{5, 6}}, Spans{{0, 6}, {5, 6}}}}},
    {"HullAnAddedFederationIsStoredAsItsHull", Kind::ConvexHull,
     {{S::Add, 0, {{0, 1}, {3, 4}}, true, {{0, 4}}, Spans{{0, 4}}}}},
    {"HullAnAddCoveringTheStoredZoneReplacesIt", Kind::ConvexHull,
     {{S::Add, 0, {{1, 2}}, true, {{1, 2}}, Spans{{1, 2}}},
      {S::Add, 0, {{0, 5}}, true, {{0, 5}}, Spans{{0, 5}}}}},
};

using SequenceCase = list_fixture::SequenceCase<Sequence>;

class PassedListSequences : public ::testing::TestWithParam<SequenceCase>
{
};

// The zones of the list's colour, ascending.
std::vector<Span> storedSpans(CSS& css, uint32_t colour, System* system)
{
    // Walks the nodes of one colour only, as other lists may keep nodes in the same set. The
    // discrete state is not reported: after the last step of HullRepeatedAddsKeepOneGrowingNode,
    // [0,6] of i = 0 and [5,6] of i = 1 come out side by side.
    std::vector<Span> out;
    const CSS::ColourSet mine{colour};
    // One scratch state from the pool serves all nodes and goes back once the walk is over.
    SymbolicState* s = SymbolicState::allocate(system);
    for (CSS::Iterator it = css.firstInColours(mine); it.node; css.nextInColours(it)) {
        css.retrieveState(CSS::payloadOf(it.node), s);
        for (const Span& span : spansOf(s->getZone()))
            out.push_back(span);
    }
    SymbolicState::recycle(s);
    // Sorted by lo and then by hi, so that the expected spans do not depend on the order in which
    // the set is walked.
    std::sort(out.begin(), out.end(),
              [](const Span& a, const Span& b) { return a.lo != b.lo ? a.lo < b.lo : a.hi < b.hi; });
    return out;
}

TEST_P(PassedListSequences, GiveTheExpectedAnswersAndZones)
{
    const Sequence& sequence = GetParam().sequence;
    ListModel m(GetParam().clocks);
    // The model, the set and the recorder are declared before the list and so outlive it; the list
    // takes its nodes out of the set when it is destroyed.
    base::ObjectRef<CSS> css(new CSS(m.system(), false, base::processPageBlocks()));
    Recorder forwarded;
    std::unique_ptr<PassedList> list(makeList(sequence.kind));
    // The size comes before start, which allocates the table. An exponent of 20 gives 2^20 bits,
    // enough to make it unlikely that the few zones of a sequence share one.
    if (auto* table = dynamic_cast<BitStatePassedList*>(list.get()))
        table->setPassedSize(20);
    // The convex-hull list is a CSSPassedList as well, so this cast configures both kinds.
    if (auto* full = dynamic_cast<CSSPassedList*>(list.get()))
        full->setColourStates(css.get());
    list->connect(&forwarded);
    list->start();

    int n = 0;
    for (const Step& step : sequence.steps) {
        SCOPED_TRACE("step " + std::to_string(n++));
        // Entries pile up over the whole sequence, so each step is judged by the growth since this
        // count.
        const std::size_t before = forwarded.entries.size();
        switch (step.op) {
        case Step::Put: {
            SymbolicState* s = m.state(step.i, step.spans);
            bool answer = false;
            {
                // The block ends the successor's life before the checks, so that a dropped state
                // is back in the pool by the time isNextInPool looks for it.
                Successor successor{PooledState(s), nullptr, {}};
                answer = list->put(&successor);
            }
            ASSERT_EQ(answer, step.answer);
            // The recorder refuses everything, yet true is expected here: the list's answer tells
            // whether something new went on, not what the sink made of it.
            if (step.answer) {
                ASSERT_EQ(forwarded.entries.size(), before + 1);
                EXPECT_EQ(forwarded.entries.back().i, step.i);
                EXPECT_EQ(text(forwarded.entries.back().spans), text(step.after));
            } else {
                EXPECT_EQ(forwarded.entries.size(), before);
                // Only the address of s is compared; the state itself is no longer the test's to
                // read.
                EXPECT_TRUE(m.isNextInPool(s));
            }
            break;
        }
        case Step::Add: {
            SymbolicState* s = m.state(step.i, step.spans);
            // An add trims the state in place. With [0,6] stored, adding [1,2] and [7,8] leaves
            // the state with [7,8] alone. The state stays the caller's, which is why it is
            // recycled below.
            list->add(s);
            EXPECT_EQ(text(spansOf(s->getZone())), text(step.after));
            EXPECT_EQ(forwarded.entries.size(), before);
            SymbolicState::recycle(s);
            break;
        }
        case Step::Clear:
            list->clear();
            break;
        }
        // An empty vector is still a check, that nothing is stored; only an absent value skips it.
        if (step.stored) {
            auto* cssList = dynamic_cast<CSSPassedList*>(list.get());
            ASSERT_NE(cssList, nullptr);
            EXPECT_EQ(text(storedSpans(*css, cssList->colour(), m.system())), text(*step.stored));
            // The size counts stored zones over all discrete states, so it equals the number of
            // spans listed.
            EXPECT_EQ(cssList->size(), int32_t(step.stored->size()));
        }
    }
}

// Each sequence runs twice, under names such as OneClock_CSSClearForgetsTheZones and
// TwoClocks_CSSClearForgetsTheZones.
INSTANTIATE_TEST_SUITE_P(PassedList, PassedListSequences,
                         ::testing::ValuesIn(list_fixture::sequenceCases(sequences)),
                         list_fixture::sequenceCaseName<Sequence>);

// ---- the bit table -----------------------------------------------------------------------

struct BitStatePassedListTest : ::testing::Test
{
    // Two clocks and the reference clock make dimension 3, so a zone's matrix has 9 entries.
    ListModel m{2};
    std::unique_ptr<BitStatePassedList> list{BitStatePassedList::create(base::processPageBlocks())};

    // Sets the exponent n of a table of 2^n bits; the table itself comes with the next start.
    void configure(int32_t bits) { list->setPassedSize(bits); }
};

TEST_F(BitStatePassedListTest, SizesItsTableByTheExponent)
{
    // The exponent a list has before any size is set; no memory is taken yet.
    EXPECT_EQ(list->table().exponent(), 27);
    EXPECT_FALSE(list->table().allocated());

    // Below 5 is 5: a table of one word.
    configure(3);
    EXPECT_EQ(list->table().exponent(), 5);
    list->start();
    ASSERT_TRUE(list->table().allocated());
    EXPECT_EQ(list->table().wordCount(), 1u);

    configure(12);
    // A new exponent gives up the old table at once. The next start allocates 2^12 bits, which are
    // 4096 / 32 = 128 words.
    EXPECT_FALSE(list->table().allocated());
    list->start();
    EXPECT_EQ(list->table().wordCount(), 128u);

    // The largest table counts its words in 64 bits.
    configure(32);
    // 2^32 bits in words of 32 are 2^27 words. The list is not started here, so the test never
    // allocates the 512 MiB.
    EXPECT_EQ(list->table().wordCount(), uint64_t(1) << 27);
    EXPECT_FALSE(list->table().allocated());

    // The option parser never lets a size above 32 through.
    EXPECT_THROW(configure(33), Bug);
    EXPECT_THROW(configure(-1), Bug);
    // A refused size leaves the exponent as it was.
    EXPECT_EQ(list->table().exponent(), 32);
}

TEST_F(BitStatePassedListTest, TheSameExponentKeepsTheTableAndItsBits)
{
    configure(27);
    list->start();
    SymbolicState* s = m.state(0, {{0, 5}});
    list->add(s);
    const uint32_t* words = list->table().words();
    // Neither setting the same size nor starting again may replace the table: the words stay at
    // the same address and the bit set before is still there.
    configure(27);
    list->start();
    EXPECT_EQ(list->table().words(), words);
    EXPECT_TRUE(list->table().test(list->bitOf(s, s->getZone().front())));

    // So does a size that gives the exponent the table has.
    configure(5);
    list->start();
    // Going from 27 to 5 brought a new table, so the state is added again to have a bit to look
    // for.
    list->add(s);
    words = list->table().words();
    // 2 is raised to 5, the exponent in use, so the table stays allocated even without another
    // start.
    configure(2);
    EXPECT_EQ(list->table().words(), words);
    EXPECT_TRUE(list->table().test(list->bitOf(s, s->getZone().front())));
    SymbolicState::recycle(s);
}

TEST_F(BitStatePassedListTest, TwoAddsOfAStateLeaveTheTableAsOne)
{
    configure(10);
    list->start();
    // [2,3] lies inside [0,5] but is hashed like any other zone, as the bit table knows nothing of
    // inclusion.
    SymbolicState* s = m.state(0, {{0, 5}, {7, 8}, {2, 3}});
    list->add(s);
    // 2^10 bits are 32 words, so this copies the whole table.
    const std::vector<uint32_t> once(list->table().words(), list->table().words() + 32);
    int32_t set = 0;
    for (uint32_t w : once)
        set += __builtin_popcount(w);
    // Three zones set at most three bits, and fewer when some of them hash to the same one.
    EXPECT_GE(set, 1);
    EXPECT_LE(set, 3);
    list->add(s);
    EXPECT_EQ(std::vector<uint32_t>(list->table().words(), list->table().words() + 32), once);
    SymbolicState::recycle(s);
}

// The bit is the top n bits of the zone's matrix hashed on from the hash of
// the location numbers and then of the integer variables; an empty zone has
// no matrix and is its one-word value.
TEST_F(BitStatePassedListTest, HashesTheDiscreteStateAndThenTheZone)
{
    // With n = 32 no bits are shifted away, so bitOf gives the full hash. It needs no table, hence
    // no start.
    configure(32);
    SymbolicState* s = m.state(4, {{0, 5}}, 1, -1, 2);
    const int32_t location = s->getLocation(0)->getNumber();
    // One process and one integer variable make 4 bytes each; the hash of the first block seeds
    // the second, and that one seeds the hash of the matrix.
    const uint32_t h0 = base::hashBytes(&location, 4, 0);
    const uint32_t h1 = base::hashBytes(s->getVariables(), 4, h0);
    const dbm::zone_t& zone = s->getZone().front();
    EXPECT_EQ(list->bitOf(s, zone), base::hashBytes(zone.matrix(), 9 * 4, h1));
    const dbm::zone_t empty(3);
    EXPECT_EQ(list->bitOf(s, empty), uint32_t(empty.word()));

    // Meta variables take no part.
    const uint32_t bit = list->bitOf(s, zone);
    s->getMetaVariables()[0] = 9;
    EXPECT_EQ(list->bitOf(s, zone), bit);

    configure(20);
    // The top 20 of 32 bits remain after a shift by 32 - 20 = 12.
    EXPECT_EQ(list->bitOf(s, zone), base::hashBytes(zone.matrix(), 9 * 4, h1) >> 12);
    SymbolicState::recycle(s);
}

TEST_F(BitStatePassedListTest, AnEmptyZoneTakesTheBitOfItsOneWordValue)
{
    // At n = 10 the empty zone of dimension 3 (the word 7) takes bit 0.
    configure(10);
    list->start();
    SymbolicState* s = m.state(0, {});
    // The node is pushed by hand because a state made from no spans has a federation without
    // members, not one with an empty zone.
    dbm::fed_node_t* node = dbm::fed_t::allocateNode(nullptr);
    node->zone = dbm::zone_t(3);
    s->getZone().pushNode(node);
    list->add(s);
    // 7 >> (32 - 10) is 0, so the lowest bit of the first word is set.
    EXPECT_EQ(list->table().words()[0], 1u);
    SymbolicState::recycle(s);
}

TEST_F(BitStatePassedListTest, RaisesBugWhenUsedBeforeStart)
{
    SymbolicState* s = m.state(0, {{0, 5}});
    EXPECT_THROW(list->add(s), Bug);
    // From here on the successor holds the state, so the test does not recycle it.
    Successor successor{PooledState(s), nullptr, {}};
    EXPECT_THROW(list->put(&successor), Bug);
}

// ---- lists over the colour state set ---------------------------------------------------

struct CSSPassedListTest : ::testing::Test
{
    ListModel m{2};
    base::ObjectRef<CSS> css{new CSS(m.system(), false, base::processPageBlocks())};
    Recorder forwarded;

    // The caller owns the list. The cast is unchecked, so only Kind::CSS and Kind::ConvexHull may
    // be passed. There is no start here: these lists can take puts and adds as soon as they have a
    // set.
    CSSPassedList* make(Kind kind)
    {
        auto* list = static_cast<CSSPassedList*>(makeList(kind));
        list->setColourStates(css.get());
        list->connect(&forwarded);
        return list;
    }
};

TEST_F(CSSPassedListTest, ClearAndDestructionLeaveNoNodeOfTheColour)
{
    for (Kind kind : {Kind::CSS, Kind::ConvexHull}) {
        SCOPED_TRACE(kind == Kind::CSS ? "full zones" : "convex hull");
        // The second list shares the set under a colour of its own, and its nodes must survive
        // whatever happens to the first.
        std::unique_ptr<CSSPassedList> other(make(Kind::CSS));
        std::unique_ptr<CSSPassedList> list(make(kind));
        for (int32_t i = 0; i < 3; ++i) {
            for (CSSPassedList* l : {list.get(), other.get()}) {
                SymbolicState* s = m.state(i, {{0, 1}, {3, 4}});
                l->add(s);
                SymbolicState::recycle(s);
            }
        }
        // Three discrete states with two zones each give 6 nodes in a full list but 3 in a
        // convex-hull list, which merges [0,1] and [3,4]. The lower bound holds for both.
        ASSERT_GE(list->size(), 3);
        ASSERT_EQ(other->size(), 6);
        list->clear();
        EXPECT_EQ(list->size(), 0);
        // The 6 nodes left are those of the other list.
        EXPECT_EQ(css->nodeCount(), 6);

        // Gives the cleared list a node again, so that its destruction has something to remove.
        SymbolicState* s = m.state(0, {{0, 1}});
        list->add(s);
        SymbolicState::recycle(s);
        list.reset();
        EXPECT_EQ(css->nodeCount(), 6);
        other.reset();
        EXPECT_EQ(css->nodeCount(), 0);
    }
}

TEST_F(CSSPassedListTest, RelatesWithItsOwnNodesOnly)
{
    std::unique_ptr<CSSPassedList> other(make(Kind::CSS));
    std::unique_ptr<CSSPassedList> list(make(Kind::ConvexHull));
    SymbolicState* s = m.state(0, {{0, 5}});
    other->add(s);
    SymbolicState::recycle(s);
    for (CSSPassedList* l : {other.get(), list.get()}) {
        Successor successor{PooledState(m.state(0, {{1, 2}})), nullptr, {}};
        // The stored [0,5] covers [1,2] only for the list that added it: the other list has
        // nothing stored, so it forwards the state and answers true.
        EXPECT_EQ(l->put(&successor), l == list.get());
    }
    // Adding keeps to the colour too: [1,2] is stored although the neighbour's [0,5] in the same
    // set covers it.
    s = m.state(0, {{1, 2}});
    list->add(s);
    SymbolicState::recycle(s);
    EXPECT_EQ(list->size(), 1);
    EXPECT_EQ(other->size(), 1);
}

TEST_F(CSSPassedListTest, ASecondSetEmptiesTheListAndTakesAColourThere)
{
    std::unique_ptr<CSSPassedList> list(make(Kind::CSS));
    EXPECT_EQ(list->colour(), 1u);
    SymbolicState* s = m.state(0, {{0, 5}});
    list->add(s);
    base::ObjectRef<CSS> second(new CSS(m.system(), false, base::processPageBlocks()));
    // Takes colour 1 of the second set, so the list has to ask for a colour there and gets 2
    // instead of keeping its old number.
    second->newColour();
    list->setColourStates(second.get());
    EXPECT_EQ(css->nodeCount(), 0);
    EXPECT_EQ(list->colour(), 2u);
    EXPECT_EQ(list->size(), 0);
    // The first add found nothing that covers [0,5], so the state still has its zone and can be
    // added again.
    list->add(s);
    EXPECT_EQ(second->getColourCount(2), 1);
    SymbolicState::recycle(s);
}

TEST_F(CSSPassedListTest, RaisesBugWithoutASet)
{
    for (Kind kind : {Kind::CSS, Kind::ConvexHull}) {
        std::unique_ptr<PassedList> list(makeList(kind));
        SymbolicState* s = m.state(0, {{0, 5}});
        EXPECT_THROW(list->add(s), Bug);
        Successor successor{PooledState(s), nullptr, {}};
        EXPECT_THROW(list->put(&successor), Bug);
        // Clearing a list that has no set does nothing and must not throw.
        list->clear();
    }
}

} // namespace
