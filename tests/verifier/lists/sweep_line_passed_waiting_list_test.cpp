/*
 * Runs a sweep-line passed-waiting list through puts, gets and releases and compares what it holds
 * with expected text. SweepTest builds a small model, one colour set, a statistics collector and a
 * started list. Its put() wraps a state in a Successor for the list, which stores the new zones in
 * the colour set and passes the successor to the Forwarded sink. levels() and stored() then read
 * the list and the set back as short strings, the notation used in the table of level cases. The
 * later tests cover configuration, pruning, priorities, failures and clean-up, partly on lists
 * they set up themselves. A list needs its order, set and system and then start() before it takes
 * a put or a get.
 */
#include "base/page_blocks.h"
#include "verifier/lists/sweep_line_passed_waiting_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "tests/verifier/system/state_model.h"
#include "verifier/checker/common/statistics.h"
#include "verifier/system/exceptions.h"
#include "verifier/system/symbolic_state.h"

namespace {

using testing_support::StateModel;

constexpr int32_t bottom = ProgressVector::bottom;

// lo <= x <= hi.
struct Interval
{
    int32_t lo;
    int32_t hi;
};

dbm::zone_t interval(const Interval& v)
{
    // Row by row: entry (0,1) bounds 0 - x and so takes the negated lower bound, entry (1,0)
    // bounds x. For [1,2] the two are -1 and 2.
    const dbm::entry_t m[] = {dbm::boundLE(0), dbm::boundLE(-v.lo), dbm::boundLE(v.hi), dbm::boundLE(0)};
    return dbm::zone_t(m, 2);
}

std::string text(const dbm::zone_t& z)
{
    // Undoes interval(). The shift drops the lowest bit of an entry and keeps the bound, also for
    // negative values: both -6 and -5 give -3, which prints as the lower bound 3.
    return "[" + std::to_string(-(z.at(0, 1) >> 1)) + "," + std::to_string(z.at(1, 0) >> 1) + "]";
}

// Joins the zones without a separator in the order the federation holds them, so the order counts
// in a comparison. An empty federation gives an empty string.
std::string text(const dbm::fed_t& f)
{
    std::string s;
    for (const dbm::zone_t& z : f)
        s += text(z);
    return s;
}

// Goes through interval(), so that expected zones are written exactly as stored ones are.
std::string text(const std::vector<Interval>& vs)
{
    std::string s;
    for (const Interval& v : vs)
        s += text(interval(v));
    return s;
}

std::string value(int32_t m) { return m == bottom ? "b" : std::to_string(m); }

// Writes down the zones of what the list forwards and gives the state back.
struct Forwarded : pipeline::Sink<Successor>
{
    // One entry for each successor forwarded, not for each zone: a state with two zones adds the
    // single entry "[5,6][7,8]".
    std::vector<std::string> zones;
    // Answering false does not make the list's own put answer false: the table expects true for
    // each state that reaches this sink.
    bool put(Successor* successor) override
    {
        zones.push_back(text(successor->state->getZone()));
        return false;
    }
};

// Stands for byte code that fails at run time.
class Raises : public TrivialExpression
{
public:
    void accept(ExpressionVisitor&) override {}
    int32_t evaluate(PublicState*) override
    {
        throw CannotEvaluateExpression("$Index_out_of_range", 3, 9);
    }
};

// Larger j first.
int32_t priorityOfJ(const SymbolicState* s) { return -s->getVariables()[1]; }

// Counted outside the fixture because costOfJ is a free function. SetUp sets it back to zero, as
// it outlives a single test.
int32_t pruningCalls = 0;
// The cost still to come is j.
int32_t costOfJ(const SymbolicState* s)
{
    ++pruningCalls;
    return s->getVariables()[1];
}

// One process of one location, the clock x, the variable i, which is the one
// progress measure m, and the variable j, which only tells states apart.
struct SweepTest : ::testing::Test
{
    StateModel model{{1}, {"x"}};
    base::ObjectRef<CSS> css;
    base::ObjectRef<DefaultStatisticsCollector> collector{new DefaultStatisticsCollector};
    Forwarded forwarded;
    // Declared last and therefore destroyed first, while the set, the collector and the sink it
    // was given still exist.
    std::unique_ptr<CSSSweepLinePassedWaitingList> list;

    void SetUp() override
    {
        pruningCalls = 0;
        // The order of the two additions fixes the indices used throughout: i is variable 0 and j
        // is variable 1. The range of i starts at bottom so that a state can carry the bottom
        // value itself.
        Variable* i = model.system->addStateVariable("i", bottom, 100, 0);
        model.system->addStateVariable("j", 0, 100, 0);
        model.system->addProgressMeasure({}, i);
        model.finish();
        css = new CSS(model.system.get(), false, base::processPageBlocks());
        list.reset(make(false, 0));
    }

    System* system() { return model.system.get(); }

    // The caller owns the result and puts it into a unique_ptr. Each list made here works on the
    // fixture's one colour set, so two of them should not hold states at the same time.
    CSSSweepLinePassedWaitingList* make(bool hull, int32_t order)
    {
        CSSSweepLinePassedWaitingList* l =
            hull ? CHSweepLinePassedWaitingList::create() : CSSSweepLinePassedWaitingList::create();
        l->setWaitingOrder(WaitingOrder(order));
        l->setColourStates(css.get());
        l->setSystem(system());
        l->setStatistics(collector.get());
        l->connect(&forwarded);
        // Has to come last: setting the colour states or the system takes the levels away, and put
        // throws until the next start.
        l->start();
        return l;
    }

    // Takes the state from the pool of the system. It belongs to the caller until put() hands it
    // to a PooledState. With no zones given the federation stays empty, which the cases without a
    // zone rely on.
    SymbolicState* state(int32_t m, const std::vector<Interval>& zones, int32_t j = 0)
    {
        SymbolicState* s = SymbolicState::allocate(system());
        s->setLocation(0, model.at(0, 0));
        s->getVariables()[0] = m;
        s->getVariables()[1] = j;
        s->setTraceFlag(1);
        s->setTraceIndex(-1);
        // Dimension 2 is the reference clock and x, as in interval().
        dbm::fed_t f(2);
        // Pushed from last to first so that the federation lists the zones in the order given. The
        // expected "[5,6][7,8]" depends on that order.
        for (auto z = zones.rbegin(); z != zones.rend(); ++z) {
            dbm::fed_node_t* node = dbm::fed_t::allocateNode(nullptr);
            node->zone = interval(*z);
            f.pushNode(node);
        }
        s->setZone(f);
        return s;
    }

    // Gives the state away: when the successor goes out of scope, a state still in it returns to
    // the pool. Afterwards the pointer is good for comparing addresses, as pooled() does, but not
    // for reading.
    bool put(SymbolicState* s)
    {
        Successor successor{PooledState(s), nullptr, {}};
        return list->put(&successor);
    }

    // The levels' progress values in order, the current one starred.
    std::string levels() const
    {
        std::string s;
        // When the current level is none of those in the list, nothing is starred. That is how "b"
        // after a failed get differs from "*b" after a start.
        for (auto l = list->levels().begin(); l != list->levels().end(); ++l)
            s += std::string(s.empty() ? "" : " ") + (l == list->currentLevel() ? "*" : "") +
                 value(l->progress[0]);
        return s;
    }

    // Every node of the set, level by level: m, T(ransient) or P(ersistent),
    // and the zone; "?" for a node of no level.
    std::string stored()
    {
        const CSSSweepLinePassedWaitingList::Levels& ls = list->levels();
        // One bucket for each level and one more at the end for nodes whose colour belongs to no
        // level.
        std::vector<std::vector<std::string>> byLevel(ls.size() + 1);
        // One scratch state serves for every node, as retrieveState fills it anew each time. It
        // has to be recycled at the end.
        SymbolicState* s = SymbolicState::allocate(system());
        const CSS::ColourSet every;
        for (CSS::Iterator it = css->firstInColours(every); it.node; css->nextInColours(it)) {
            css->retrieveState(CSS::payloadOf(it.node), s);
            // Only the colour bits may take part in the comparison, since the field can carry
            // others.
            const uint32_t colour = it.node->colour & CSS::colourBits;
            // Counts along with the level. If no level matches, it ends at ls.size(), the index of
            // the extra bucket, and the kind stays "?".
            std::size_t at = 0;
            std::string kind = "?";
            for (auto l = ls.begin(); l != ls.end(); ++l, ++at) {
                if (colour == l->transientColour || colour == l->persistentColour) {
                    kind = colour == l->transientColour ? "T" : "P";
                    break;
                }
            }
            byLevel[at].push_back(value(s->getVariables()[0]) + kind + text(s->getZone()));
        }
        SymbolicState::recycle(s);
        std::string out;
        for (std::vector<std::string>& nodes : byLevel) {
            // The set's own walking order is not something the cases should depend on. Sorting as
            // text within a level makes the result stable, for example "1P[0,5] 1T[7,8]", while
            // the levels keep their progress order.
            std::sort(nodes.begin(), nodes.end());
            for (const std::string& n : nodes)
                out += (out.empty() ? "" : " ") + n;
        }
        return out;
    }

    // Whether the state is the one the pool hands out next.
    bool pooled(SymbolicState* s)
    {
        // Relies on the pool handing out first what came back last. The state goes straight back,
        // so asking changes nothing, but the question must follow the put before anything else
        // allocates or recycles.
        SymbolicState* again = SymbolicState::allocate(system());
        SymbolicState::recycle(again);
        return again == s;
    }
};

// ---- level cases ------------------------------------------------------------------------

struct Step
{
    // Keep and Drop both release the state of the last Get, with false and with true. Drop removes
    // a transient node, while a persistent one stays in the set.
    enum Op { Put, Get, Keep, Drop } op;
    // The value of i to put or the one expected from a get. Not read for Keep, Drop or a get that
    // is to answer false.
    int32_t m = 0;
    // Put: the state's zones. Get: the zone expected.
    std::vector<Interval> zones = {};
    // The expected answer of put or get. Keep and Drop do not look at it.
    bool answer = true;
    // After the step.
    const char* levels = "";
    // Compared after every step, so leaving it out means that the set must be empty, not that the
    // check is skipped.
    const char* stored = "";
    // Waiting keys, not nodes. A state taken by get no longer counts, although its node is stored.
    // A replaced state's key still does: [1,2] covered by [0,5] leaves one node and size 2.
    int32_t size = 0;
    // Put answering true: the zones forwarded, when given.
    const char* forwarded = nullptr;
};

struct LevelCase
{
    // Becomes part of the test's name, so GoogleTest needs it to be unique and made of letters,
    // digits and underscores.
    const char* name;
    bool hull;
    // Run in order on one list, each step starting from what the ones before left behind.
    std::vector<Step> steps;
};

using S = Step;
const std::vector<Interval> z05 = {{0, 5}};

// To read a row, take the third case. Once level 3 is current, putting 1 gives "b 1 *3" and
// "1P[0,5]": the value lies behind the sweep, so its node is persistent. Level 4 is still served
// first, and only then does the next get restart at 1. Drop leaves 1P in place, and the failed get
// ends with no current level. The following put is covered and refused, yet stars the first level
// again. In the hull cases [0,2] and [1,4] become [0,4], and adding [6,7] and [9,9] gives [0,9].
const LevelCase levelCases[] = {
    {"TheBottomValueLandsInTheBottomLevel", false,
     {{S::Put, bottom, z05, true, "*b", "bT[0,5]", 1},
      {S::Get, bottom, z05, true, "*b", "bT[0,5]", 0},
      {S::Keep, 0, {}, true, "*b", "bT[0,5]", 0},
      {S::Get, 0, {}, false, "b", "", 0}}},
    {"ValuesMakeLevelsInProgressOrder", false,
     {{S::Put, 1, z05, true, "*b 1", "1T[0,5]", 1},
      {S::Put, 3, z05, true, "*b 1 3", "1T[0,5] 3T[0,5]", 2},
      {S::Put, 2, z05, true, "*b 1 2 3", "1T[0,5] 2T[0,5] 3T[0,5]", 3},
      {S::Get, 1, z05, true, "b *1 2 3", "1T[0,5] 2T[0,5] 3T[0,5]", 2},
      {S::Drop, 0, {}, true, "b *1 2 3", "2T[0,5] 3T[0,5]", 2},
      {S::Get, 2, z05, true, "b *2 3", "2T[0,5] 3T[0,5]", 1},
      {S::Keep, 0, {}, true, "b *2 3", "2T[0,5] 3T[0,5]", 1},
      {S::Get, 3, z05, true, "b *3", "3T[0,5]", 0},
      {S::Keep, 0, {}, true, "b *3", "3T[0,5]", 0},
      {S::Get, 0, {}, false, "b", "", 0}}},
    {"AStateBehindTheSweepIsPersistentAndWaitsForTheNextSweep", false,
     {{S::Put, 1, z05, true, "*b 1", "1T[0,5]", 1},
      {S::Put, 3, z05, true, "*b 1 3", "1T[0,5] 3T[0,5]", 2},
      {S::Get, 1, z05, true, "b *1 3", "1T[0,5] 3T[0,5]", 1},
      {S::Drop, 0, {}, true, "b *1 3", "3T[0,5]", 1},
      {S::Get, 3, z05, true, "b *3", "3T[0,5]", 0},
      {S::Put, 1, z05, true, "b 1 *3", "1P[0,5] 3T[0,5]", 1},
      {S::Put, 4, z05, true, "b 1 *3 4", "1P[0,5] 3T[0,5] 4T[0,5]", 2},
      {S::Drop, 0, {}, true, "b 1 *3 4", "1P[0,5] 4T[0,5]", 2},
      {S::Get, 4, z05, true, "b 1 *4", "1P[0,5] 4T[0,5]", 1},
      {S::Drop, 0, {}, true, "b 1 *4", "1P[0,5]", 1},
      {S::Get, 1, z05, true, "b *1", "1P[0,5]", 0},
      // Persistent whatever release says.
      {S::Drop, 0, {}, true, "b *1", "1P[0,5]", 0},
      {S::Get, 0, {}, false, "b 1", "1P[0,5]", 0},
      // After the last get the first level is current again.
      {S::Put, 1, z05, false, "*b 1", "1P[0,5]", 0},
      {S::Put, 2, z05, true, "*b 1 2", "1P[0,5] 2T[0,5]", 1}}},
    {"AStateBehindTheSweepGoesToItsLevelBeforeTheCurrentOne", false,
     {{S::Put, 1, {{0, 1}}, true, "*b 1", "1T[0,1]", 1},
      {S::Put, 2, z05, true, "*b 1 2", "1T[0,1] 2T[0,5]", 2},
      {S::Get, 1, {{0, 1}}, true, "b *1 2", "1T[0,1] 2T[0,5]", 1},
      {S::Keep, 0, {}, true, "b *1 2", "1T[0,1] 2T[0,5]", 1},
      {S::Put, 2, {{7, 8}}, true, "b *1 2", "1T[0,1] 2T[0,5] 2T[7,8]", 2},
      {S::Get, 2, z05, true, "b *2", "2T[0,5] 2T[7,8]", 1},
      {S::Put, 1, {{3, 4}}, true, "b 1 *2", "1P[3,4] 2T[0,5] 2T[7,8]", 2},
      {S::Put, 1, {{3, 4}}, false, "b 1 *2", "1P[3,4] 2T[0,5] 2T[7,8]", 2},
      {S::Drop, 0, {}, true, "b 1 *2", "1P[3,4] 2T[7,8]", 2},
      {S::Get, 2, {{7, 8}}, true, "b 1 *2", "1P[3,4] 2T[7,8]", 1},
      {S::Drop, 0, {}, true, "b 1 *2", "1P[3,4]", 1},
      {S::Get, 1, {{3, 4}}, true, "b *1", "1P[3,4]", 0},
      {S::Keep, 0, {}, true, "b *1", "1P[3,4]", 0},
      {S::Put, bottom, z05, true, "b *1", "bP[0,5] 1P[3,4]", 1},
      {S::Get, bottom, z05, true, "*b 1", "bP[0,5] 1P[3,4]", 0},
      {S::Keep, 0, {}, true, "*b 1", "bP[0,5] 1P[3,4]", 0}}},
    {"ClosingALevelDeletesItsTransientStatesPassedOnesToo", false,
     {{S::Put, bottom, z05, true, "*b", "bT[0,5]", 1},
      {S::Get, bottom, z05, true, "*b", "bT[0,5]", 0},
      {S::Keep, 0, {}, true, "*b", "bT[0,5]", 0},
      {S::Put, 1, z05, true, "*b 1", "bT[0,5] 1T[0,5]", 1},
      // The first level stays though empty.
      {S::Get, 1, z05, true, "b *1", "1T[0,5]", 0},
      {S::Keep, 0, {}, true, "b *1", "1T[0,5]", 0},
      {S::Put, 2, z05, true, "b *1 2", "1T[0,5] 2T[0,5]", 1},
      {S::Get, 2, z05, true, "b *2", "2T[0,5]", 0}}},
    {"ACoveredStateIsDroppedWhateverTheColour", false,
     {{S::Put, 3, z05, true, "*b 3", "3T[0,5]", 1},
      {S::Put, 3, {{1, 2}}, false, "*b 3", "3T[0,5]", 1},
      {S::Get, 3, z05, true, "b *3", "3T[0,5]", 0},
      {S::Keep, 0, {}, true, "b *3", "3T[0,5]", 0},
      {S::Put, 3, {{1, 2}}, false, "b *3", "3T[0,5]", 0},
      {S::Put, 1, z05, true, "b 1 *3", "1P[0,5] 3T[0,5]", 1},
      {S::Put, 1, {{2, 3}}, false, "b 1 *3", "1P[0,5] 3T[0,5]", 1}}},
    {"ACoveringStateReplacesTheWaitingOneWhoseKeyStillCounts", false,
     {{S::Put, 1, {{1, 2}}, true, "*b 1", "1T[1,2]", 1},
      {S::Put, 1, z05, true, "*b 1", "1T[0,5]", 2},
      {S::Get, 1, z05, true, "b *1", "1T[0,5]", 0},
      {S::Drop, 0, {}, true, "b *1", "", 0},
      {S::Get, 0, {}, false, "b", "", 0}}},
    {"AStateCoveringAPersistentOneBecomesPersistent", false,
     {{S::Put, 3, z05, true, "*b 3", "3T[0,5]", 1},
      {S::Get, 3, z05, true, "b *3", "3T[0,5]", 0},
      {S::Put, 1, {{1, 2}}, true, "b 1 *3", "1P[1,2] 3T[0,5]", 1},
      {S::Drop, 0, {}, true, "b 1 *3", "1P[1,2]", 1},
      {S::Get, 1, {{1, 2}}, true, "b *1", "1P[1,2]", 0},
      {S::Keep, 0, {}, true, "b *1", "1P[1,2]", 0},
      // At the current level, not behind it.
      {S::Put, 1, z05, true, "b *1", "1P[0,5]", 1},
      {S::Put, 1, {{7, 8}}, true, "b *1", "1P[0,5] 1T[7,8]", 2}}},
    {"OnlyTheUncoveredZonesAreStoredAndForwarded", false,
     {{S::Put, 1, {{0, 2}}, true, "*b 1", "1T[0,2]", 1},
      {S::Put, 1, {{1, 2}, {5, 6}, {7, 8}}, true, "*b 1", "1T[0,2] 1T[5,6] 1T[7,8]", 3, "[5,6][7,8]"}}},
    {"AStateWithoutZoneIsDropped", false,
     {{S::Put, 1, {}, false, "*b", "", 0}, {S::Get, 0, {}, false, "b", "", 0}}},
    {"TheHullVariantDropsAStateWithoutZone", true,
     {{S::Put, 1, {}, false, "*b", "", 0}, {S::Get, 0, {}, false, "b", "", 0}}},
    {"OverlappingZonesStayApartInTheFullZoneVariant", false,
     {{S::Put, 1, {{0, 2}}, true, "*b 1", "1T[0,2]", 1},
      {S::Put, 1, {{1, 4}}, true, "*b 1", "1T[0,2] 1T[1,4]", 2, "[1,4]"}}},
    {"TheHullVariantJoinsOverlappingZones", true,
     {{S::Put, 1, {{0, 2}}, true, "*b 1", "1T[0,2]", 1, "[0,2]"},
      {S::Put, 1, {{1, 4}}, true, "*b 1", "1T[0,4]", 2, "[0,4]"},
      {S::Get, 1, {{0, 4}}, true, "b *1", "1T[0,4]", 0},
      {S::Keep, 0, {}, true, "b *1", "1T[0,4]", 0},
      {S::Put, 1, {{2, 3}}, false, "b *1", "1T[0,4]", 0},
      {S::Put, 1, {{6, 7}, {9, 9}}, true, "b *1", "1T[0,9]", 1, "[0,9]"}}},
    {"TheHullOfAPersistentNodeStaysPersistent", true,
     {{S::Put, 3, z05, true, "*b 3", "3T[0,5]", 1},
      {S::Get, 3, z05, true, "b *3", "3T[0,5]", 0},
      {S::Put, 1, {{0, 2}}, true, "b 1 *3", "1P[0,2] 3T[0,5]", 1},
      {S::Drop, 0, {}, true, "b 1 *3", "1P[0,2]", 1},
      {S::Get, 1, {{0, 2}}, true, "b *1", "1P[0,2]", 0},
      {S::Keep, 0, {}, true, "b *1", "1P[0,2]", 0},
      {S::Put, 1, {{1, 4}}, true, "b *1", "1P[0,4]", 1, "[0,4]"}}},
};

class LevelCases : public SweepTest, public ::testing::WithParamInterface<LevelCase>
{
};

TEST_P(LevelCases, GiveTheExpectedStatesLevelsAndColours)
{
    const LevelCase& c = GetParam();
    // make() runs before reset() destroys the list from SetUp, so for a moment two lists share the
    // set. Both are still empty then.
    list.reset(make(c.hull, 0));
    // Filled by a Get and used by the Keep or Drop after it, so a row has to have a successful Get
    // before its first release.
    SymbolicStateReference* ref = nullptr;
    int n = 0;
    for (const Step& step : c.steps) {
        SCOPED_TRACE("step " + std::to_string(n++));
        switch (step.op) {
        case Step::Put: {
            const std::size_t before = forwarded.zones.size();
            SymbolicState* s = state(step.m, step.zones);
            // A fatal check, because the later steps of the row make no sense once an answer
            // differs.
            ASSERT_EQ(put(s), step.answer);
            if (step.answer) {
                // An accepted state is forwarded exactly once, however many zones are left in it.
                ASSERT_EQ(forwarded.zones.size(), before + 1);
                if (step.forwarded) {
                    EXPECT_EQ(forwarded.zones.back(), step.forwarded);
                }
            } else {
                EXPECT_EQ(forwarded.zones.size(), before);
                // A refused state must be back in the pool by now. Only its address is used here.
                EXPECT_TRUE(pooled(s));
            }
            break;
        }
        case Step::Get: {
            ASSERT_EQ(list->get(&ref), step.answer);
            if (step.answer) {
                // The reference handed out is the list itself, so it stands for the one state
                // currently taken and not for a lasting handle to it.
                EXPECT_EQ(ref, static_cast<SymbolicStateReference*>(list.get()));
                SymbolicState* s = SymbolicState::allocate(system());
                ref->getState(s);
                EXPECT_EQ(s->getVariables()[0], step.m);
                EXPECT_EQ(text(s->getZone()), text(step.zones));
                SymbolicState::recycle(s);
            }
            break;
        }
        case Step::Keep:
        case Step::Drop:
            ref->release(step.op == Step::Drop);
            break;
        }
        EXPECT_EQ(levels(), step.levels);
        EXPECT_EQ(stored(), step.stored);
        EXPECT_EQ(list->size(), uint32_t(step.size));
        // Zero even while nodes are stored and states wait: the number of waiting keys comes from
        // size().
        EXPECT_EQ(list->getStateCount(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(SweepLine, LevelCases, ::testing::ValuesIn(levelCases),
                         [](const ::testing::TestParamInfo<LevelCase>& info) {
                             return std::string(info.param.name);
                         });

// ---- configuration, counts and lifecycle ------------------------------------------------

TEST_F(SweepTest, GetAnswersFalseOnlyWhenNoLevelHasAWaitingState)
{
    SymbolicStateReference* ref = nullptr;
    EXPECT_FALSE(list->get(&ref));
    // Asked twice because the first failed get leaves no current level, and the list must cope
    // with being asked again from there.
    EXPECT_FALSE(list->get(&ref));
    ASSERT_TRUE(put(state(2, z05)));
    ASSERT_TRUE(list->get(&ref));
    ref->release(true);
    // Behind the current level 2 and handed out by the restart within the
    // same get.
    ASSERT_TRUE(put(state(1, z05)));
    ASSERT_TRUE(list->get(&ref));
    SymbolicState* s = SymbolicState::allocate(system());
    ref->getState(s);
    EXPECT_EQ(s->getVariables()[0], 1);
    SymbolicState::recycle(s);
    ref->release(true);
    EXPECT_FALSE(list->get(&ref));
}

TEST_F(SweepTest, CountsEnumerationAndStatistics)
{
    ASSERT_TRUE(put(state(3, z05)));
    SymbolicStateReference* ref = nullptr;
    ASSERT_TRUE(list->get(&ref));
    ASSERT_TRUE(put(state(1, z05)));       // persistent
    ASSERT_TRUE(put(state(4, {{1, 2}})));  // waiting
    ASSERT_TRUE(put(state(4, z05)));       // covers the one before, whose key waits on
    EXPECT_EQ(list->enumerate(), nullptr);
    EXPECT_EQ(list->getStateCount(), 0);
    // Equal to the node count checked next, but for another reason: the waiting keys are those of
    // 1, of the replaced 4 and of the covering 4, while the state 3 has been taken.
    EXPECT_EQ(list->size(), 3u);
    // 3 (taken), 1 and the covering 4.
    EXPECT_EQ(collector->find("Size")->provider->getStatistic(1), 3);
    EXPECT_EQ(collector->find("Load")->provider->getStatistic(2), 3);
    EXPECT_THROW(list->getStatistic(3), Bug);

    // Frees the nodes and leaves a started list with its bottom level current, unlike setting a
    // new set or system, after which there is no level at all.
    list->finish();
    EXPECT_EQ(css->nodeCount(), 0);
    EXPECT_EQ(list->size(), 0u);
    EXPECT_EQ(list->getStatistic(1), 0);
    EXPECT_EQ(levels(), "*b");
    // The state taken went with the rest.
    EXPECT_THROW(list->release(false), Bug);
}

TEST_F(SweepTest, TheTraceWordsComeBack)
{
    SymbolicState* s = state(1, z05);
    // Both words differ from the 1 and -1 that state() writes, so that values left over from there
    // cannot pass for the stored ones.
    s->setTraceFlag(0);
    s->setTraceIndex(17);
    ASSERT_TRUE(put(s));
    SymbolicStateReference* ref = nullptr;
    ASSERT_TRUE(list->get(&ref));
    SymbolicState* out = SymbolicState::allocate(system());
    ref->getState(out);
    EXPECT_EQ(out->getTraceFlag(), 0);
    EXPECT_EQ(out->getTraceIndex(), 17);
    SymbolicState::recycle(out);
    ref->release(true);
}

TEST_F(SweepTest, WithoutAFiniteBoundThePruningFunctionIsNeverCalled)
{
    // The first put runs with the bound as start() left it, the second with noCostBound set
    // explicitly. Neither may reach costOfJ.
    list->setPruning(costOfJ);
    EXPECT_TRUE(put(state(1, z05, 50)));
    const int32_t none = CSSSweepLinePassedWaitingList::noCostBound;
    list->setCostBound(none);
    EXPECT_TRUE(put(state(2, z05, 50)));
    EXPECT_EQ(pruningCalls, 0);
}

TEST_F(SweepTest, AStateWhoseBoundReachesTheBestCostIsPruned)
{
    const int32_t best = 5;
    list->setPruning(costOfJ);
    list->setCostBound(best);
    // Reaching the bound is enough: with a best cost of 5 the state with j = 5 is refused, the one
    // with j = 4 goes through.
    SymbolicState* equal = state(1, z05, 5);
    EXPECT_FALSE(put(equal));
    EXPECT_TRUE(pooled(equal));
    // Pruning leaves no trace in the levels: the refused state has not created level 1.
    EXPECT_EQ(levels(), "*b");
    EXPECT_TRUE(put(state(1, z05, 4)));
    EXPECT_EQ(pruningCalls, 2);
    EXPECT_EQ(forwarded.zones.size(), 1u);
    // Start clears the bound.
    list->start();
    // j = 9 would exceed the old bound of 5. It is accepted, and the call count stays at 2.
    EXPECT_TRUE(put(state(1, z05, 9)));
    EXPECT_EQ(pruningCalls, 2);
}

TEST_F(SweepTest, LevelsMadeLaterRankByThePriorityFunction)
{
    list.reset(make(false, 2));
    // After start and the bottom level's clone; the levels below are cloned
    // later still.
    list->setPriority(priorityOfJ);
    // All three share the level and the zone. Their different j makes them different states, so
    // none covers another and all three wait.
    for (int32_t j : {1, 3, 2})
        ASSERT_TRUE(put(state(1, z05, j)));
    SymbolicStateReference* ref = nullptr;
    SymbolicState* s = SymbolicState::allocate(system());
    // The priorities are -3, -2 and -1, and the least comes out first, so j runs downwards, unlike
    // the order of the puts.
    for (int32_t j : {3, 2, 1}) {
        ASSERT_TRUE(list->get(&ref));
        ref->getState(s);
        EXPECT_EQ(s->getVariables()[1], j);
        ref->release(true);
    }
    // Also after a start, which clones the bottom level anew.
    list->start();
    for (int32_t j : {2, 4})
        ASSERT_TRUE(put(state(bottom, z05, j)));
    ASSERT_TRUE(list->get(&ref));
    ref->getState(s);
    EXPECT_EQ(s->getVariables()[1], 4);
    ref->release(true);
    SymbolicState::recycle(s);
}

TEST_F(SweepTest, PutAndGetBeforeTheFirstStartAreSetUpFaults)
{
    std::unique_ptr<CSSSweepLinePassedWaitingList> fresh(CSSSweepLinePassedWaitingList::create());
    const int32_t queue = 0;
    fresh->setWaitingOrder(WaitingOrder(queue));
    fresh->setColourStates(css.get());
    fresh->setSystem(system());
    SymbolicState* s = state(1, z05);
    // Lent and not given, because the state is used again below and recycled by hand. An owning
    // PooledState would return it to the pool a second time.
    Successor successor{PooledState::lend(s), nullptr, {}};
    EXPECT_THROW(fresh->put(&successor), Bug);
    SymbolicStateReference* ref = nullptr;
    EXPECT_THROW(fresh->get(&ref), Bug);
    EXPECT_THROW(fresh->getState(s), Bug);
    SymbolicState::recycle(s);
    // The failed calls do no lasting harm: once started, the same list answers normally.
    fresh->start();
    EXPECT_FALSE(fresh->get(&ref));

    std::unique_ptr<CSSSweepLinePassedWaitingList> withoutOrder(CSSSweepLinePassedWaitingList::create());
    // This list lacks the order and the one below lacks the set; neither has a system. In both,
    // start() itself reports the fault.
    withoutOrder->setColourStates(css.get());
    EXPECT_THROW(withoutOrder->start(), Bug);
    std::unique_ptr<CSSSweepLinePassedWaitingList> withoutSet(CSSSweepLinePassedWaitingList::create());
    withoutSet->setWaitingOrder(WaitingOrder(queue));
    EXPECT_THROW(withoutSet->start(), Bug);
}

TEST_F(SweepTest, ANewSetOrSystemEmptiesTheListUntilItIsStartedAgain)
{
    for (const bool newSet : {true, false}) {
        SCOPED_TRACE(newSet ? "set" : "system");
        // Needed in the second round too, since the first one leaves the list without levels.
        list->start();
        ASSERT_TRUE(put(state(1, z05)));
        ASSERT_TRUE(put(state(2, z05)));
        SymbolicStateReference* ref = nullptr;
        ASSERT_TRUE(list->get(&ref));
        // The same set or system is passed again. The call alone empties the list, even with one
        // state waiting and another taken.
        if (newSet)
            list->setColourStates(css.get());
        else
            list->setSystem(system());
        EXPECT_EQ(css->nodeCount(), 0);
        // Not even the bottom level is left, which is why the put below throws.
        EXPECT_EQ(levels(), "");
        Successor successor{PooledState(state(1, z05)), nullptr, {}};
        EXPECT_THROW(list->put(&successor), Bug);
    }
    list->start();
    EXPECT_TRUE(put(state(1, z05)));
}

TEST_F(SweepTest, AMeasureThatFailsLeavesNothingBehind)
{
    StateModel failing{{1}, {"x"}};
    failing.system->addProgressMeasure(new Constant(1), new Raises);
    failing.finish();
    base::ObjectRef<CSS> set(new CSS(failing.system.get(), false, base::processPageBlocks()));
    std::unique_ptr<CSSSweepLinePassedWaitingList> l(CSSSweepLinePassedWaitingList::create());
    const int32_t queue = 0;
    l->setWaitingOrder(WaitingOrder(queue));
    l->setColourStates(set.get());
    l->setSystem(failing.system.get());
    l->connect(&forwarded);
    l->start();
    // Comes from the failing system's own pool, the one counted below, and not from the fixture's.
    SymbolicState* s = SymbolicState::allocate(failing.system.get());
    s->setLocation(0, failing.at(0, 0));
    s->getZone().setUnconstrained();
    {
        // The inner block ends the successor's life, and with it its hold on the state, before the
        // pool is inspected.
        Successor successor{PooledState(s), nullptr, {}};
        EXPECT_THROW(l->put(&successor), CannotEvaluateExpression);
    }
    // Back in its pool, once.
    EXPECT_EQ(std::count(failing.system->getFreeStates().begin(),
                         failing.system->getFreeStates().end(), s),
              1);
    EXPECT_EQ(set->nodeCount(), 0);
    // Just the bottom level made by start(): the state whose value could not be computed has added
    // none.
    EXPECT_EQ(l->levels().size(), 1u);
    EXPECT_TRUE(forwarded.zones.empty());
}

// Two measures, i and j: (1, 0) and (0, 1) are not comparable, so the level
// of (1, 0) lies after the current level (0, 1) although a state of it is
// not ahead of the sweep. A state of that value still belongs to that level:
// the same state again is covered by the one waiting there. A second level
// of the same value would store it anew, on every sweep.
TEST_F(SweepTest, AValueHasOneLevelAlsoWhereMeasuresAreNotComparable)
{
    StateModel two{{1}, {"x"}};
    Variable* i = two.system->addStateVariable("i", bottom, 100, 0);
    Variable* j = two.system->addStateVariable("j", bottom, 100, 0);
    two.system->addProgressMeasure({}, i);
    two.system->addProgressMeasure({}, j);
    two.finish();
    base::ObjectRef<CSS> set(new CSS(two.system.get(), false, base::processPageBlocks()));
    std::unique_ptr<CSSSweepLinePassedWaitingList> l(CSSSweepLinePassedWaitingList::create());
    const int32_t queue = 0;
    l->setWaitingOrder(WaitingOrder(queue));
    l->setColourStates(set.get());
    l->setSystem(two.system.get());
    l->connect(&forwarded);
    l->start();
    // Hides the fixture's put(), because these states must come from the pool of the system with
    // two measures and need both values set.
    auto put = [&](int32_t vi, int32_t vj) {
        SymbolicState* s = SymbolicState::allocate(two.system.get());
        s->setLocation(0, two.at(0, 0));
        s->getVariables()[0] = vi;
        s->getVariables()[1] = vj;
        s->setTraceIndex(-1);
        s->getZone().setUnconstrained();
        Successor successor{PooledState(s), nullptr, {}};
        return l->put(&successor);
    };
    SymbolicStateReference* ref = nullptr;
    ASSERT_TRUE(put(0, 1));
    ASSERT_TRUE(put(1, 0));
    // The bottom level, (0, 1) and (1, 0).
    ASSERT_EQ(l->levels().size(), 3u);
    ASSERT_TRUE(l->get(&ref));
    ref->release(false);
    // Refused as covered by the state waiting at (1, 0), so neither the number of levels nor the
    // size of 1 changes.
    EXPECT_FALSE(put(1, 0));
    EXPECT_EQ(l->levels().size(), 3u);
    EXPECT_EQ(l->size(), 1u);
    // The state waiting at (1, 0) comes next, and then none.
    ASSERT_TRUE(l->get(&ref));
    SymbolicState* s = SymbolicState::allocate(two.system.get());
    ref->getState(s);
    EXPECT_EQ(s->getVariables()[0], 1);
    SymbolicState::recycle(s);
    ref->release(false);
    EXPECT_FALSE(l->get(&ref));
}

TEST_F(SweepTest, ClearFreesAStateTakenAndNotReleased)
{
    ASSERT_TRUE(put(state(1, z05)));
    SymbolicStateReference* ref = nullptr;
    ASSERT_TRUE(list->get(&ref));
    // Unlike a new set or system, clear() leaves the list started: the put further down succeeds
    // without another start().
    list->clear();
    EXPECT_EQ(css->nodeCount(), 0);
    EXPECT_THROW(list->release(true), Bug);
    // Destroying a list with a state out frees it too (the sanitizer build
    // sees a leak otherwise).
    ASSERT_TRUE(put(state(1, z05)));
    ASSERT_TRUE(list->get(&ref));
    list.reset();
    // The set outlives the list, so the node must have been freed by the list's destructor.
    EXPECT_EQ(css->nodeCount(), 0);
}

} // namespace
