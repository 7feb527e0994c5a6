/*
 * Checks the filter that drops a state's transitions when higher-priority ones are enabled, on
 * small networks built by each test. A test lends the source state to the stage with each
 * transition, then hands it over in a marker carrying the empty transition. Survivors come out at
 * that marker, followed by one null. With clocks, a lower transition can survive under a condition
 * that cuts its zone to where the higher ones are disabled. Priorities are set and checked before
 * the stage is built, and connect and start precede the first put. Other tests cover the
 * comparison itself, queue resets, exceptions and ownership.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "network.h"
#include "verifier/checker/common/filter_configuration.h"
#include "verifier/filters/priority_filter.h"
#include "verifier/system/constraint_expression.h"

namespace {

using testing_support::Network;
using testing_support::Recorder;

// A clock guard on x: "x>5", "x>=5", "x<5" or "x<=5".
ExpressionRef clockGuard(const std::string& text)
{
    // The operator is read at index 1, so the clock's name must be a single character. The number
    // starts at index 2 after a strict operator and at index 3 after one with '='.
    const bool lower = text[1] == '>';
    const bool strict = text[2] != '=';
    const int32_t c = std::stoi(text.substr(strict ? 2 : 3));
    // A bound is twice the constant, plus one when it is not strict. A lower bound is written as 0
    // - x against the negated constant, hence the swapped indices: "x>5" becomes {0, 1, -10},
    // "x>=5" {0, 1, -9}, "x<5" {1, 0, 10} and "x<=5" {1, 0, 11}.
    const dbm::entry_t bound = lower ? dbm::entry_t(-c * 2 + (strict ? 0 : 1))
                                     : dbm::entry_t(c * 2 + (strict ? 0 : 1));
    return lower ? ExpressionRef(new SimpleConstraintExpr({0, 1, bound}))
                 : ExpressionRef(new SimpleConstraintExpr({1, 0, bound}));
}

// One model with its source zone, its transitions and the survivors expected. The rows below fill
// it by position, so a field added or moved here shifts the values in each of them.
struct PriorityCase
{
    const char* name;
    const char* channels;
    std::vector<std::string> processes;
    // Process levels by index; missing ones stay 0.
    std::vector<int32_t> levels;
    // Channel priorities: each pair's first channels above its second; 0
    // stands for transitions without a channel.
    std::vector<std::pair<std::vector<int32_t>, std::vector<int32_t>>> above;
    // Clock guards by edge name ("" in clocks: a model without clocks).
    std::vector<std::pair<std::string, std::string>> guards;
    bool clocks;
    // The source zone's bounds on x (hi < 0: none).
    int32_t lo, hi;
    // Each put's transition, as edge names, in arrival order.
    std::vector<std::vector<std::string>> transitions;
    // Every survivor as "edges|zone|condition", where condition is what the
    // condition leaves of 0 <= x <= 10 ("" for none); compared as a set,
    // since the order within a class is the sort's.
    std::vector<std::string> survivors;
    // The comparison went pair by pair.
    bool pairwise;
};

class Priorities : public ::testing::TestWithParam<PriorityCase>
{
};

// Runs each model through a real stage and compares what the Recorder received with the row.
// Survivors are turned into text as they arrive, and ownership of the states is checked once the
// marker has been put.
TEST_P(Priorities, PassTheSurvivorsAndOneNull)
{
    const PriorityCase& c = GetParam();
    Network net(c.channels, c.processes, false, c.clocks);
    for (std::size_t p = 0; p < c.levels.size(); ++p)
        net.system->getProcess(int32_t(p))->setPriority(c.levels[p]);
    // The priority table gets its size before pairs are added, and the order is checked after the
    // last pair. Only then is it asked whether the order is total, which decides between comparing
    // by classes and comparing pair by pair.
    net.system->resizeChannelPriorities(net.system->getChannels().count());
    for (const auto& [first, second] : c.above)
        net.system->addChannelPriority(first, second);
    std::string error;
    ASSERT_TRUE(net.system->checkChannelPriorities(error)) << error;
    ASSERT_EQ(net.system->hasTotalPriorityOrder(), !c.pairwise);
    for (const auto& [edge, guard] : c.guards)
        net.edge(edge)->setGuard(new Constant(1), clockGuard(guard), "");

    Recorder recorder(net);
    std::vector<std::string> survivors;
    // Called for a survivor while the stage is passing it on, so the transition, zone and
    // condition are read at that moment rather than after the put.
    recorder.onPut = [&](Successor* s) {
        std::string condition;
        if (s->condition) {
            // The condition is made visible by applying it to a fresh state with 0 <= x <= 10. If
            // the higher transition needs x>5, the probe is left with x<=5, and that is the text
            // compared.
            SymbolicState* probe = net.state(0, 10);
            s->condition->evaluate(probe);
            condition = Network::zone(probe);
            SymbolicState::recycle(probe);
        }
        survivors.push_back(net.text(s->transition) + "|" +
                            (c.clocks ? Network::zone(s->state.get()) : "") + "|" + condition);
    };
    std::unique_ptr<PriorityFilter> stage(dynamic_cast<PriorityFilter*>(createPriorityFilter(
        nullptr, "copy-filter", StageSetup{net.system.get(), nullptr, Reduction::none})));
    stage->connect(&recorder);
    stage->start();

    // Twice: the second state finds the conditions the first one built.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        survivors.clear();
        recorder.seen.clear();
        recorder.states.clear();
        SymbolicState* source = c.clocks ? net.state(c.lo, c.hi) : net.state();
        if (!c.clocks)
            source->getZone().setUnconstrained();
        // Most rows put the lower transition before the higher one, so a stage that decided on
        // arrival would let the wrong one through.
        for (const std::vector<std::string>& names : c.transitions) {
            std::vector<Edge*> t;
            for (const std::string& name : names)
                t.push_back(net.edge(name));
            // Transitions are arrays of edges ended by a null. This array dies with the iteration,
            // before the marker is put, so the stage cannot keep a pointer to it.
            t.push_back(nullptr);
            // The state is only lent here: the same source serves each transition of the round,
            // and ownership moves once, with the marker.
            Successor s{PooledState::lend(source), t.data(), {}};
            EXPECT_TRUE(stage->put(&s));
        }
        {
            // The marker owns the source and ends the state. Its block closes before the pool is
            // counted below, so a source it still holds is released by then.
            Successor marker{PooledState(source), emptyTransition(), {}};
            EXPECT_TRUE(stage->put(&marker));
        }

        // This has to be fatal, because back() and end() - 1 below need at least one entry. The
        // last entry belongs to the null and carries no survivor's state.
        ASSERT_FALSE(recorder.seen.empty());
        EXPECT_EQ(recorder.seen.back(), "null");
        EXPECT_EQ(std::count(recorder.seen.begin(), recorder.seen.end(), "null"), 1);
        std::sort(survivors.begin(), survivors.end());
        std::vector<std::string> expected = c.survivors;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(survivors, expected);

        // Each survivor has a state of its own; the source is one of them or
        // back in the pool, once.
        std::set<SymbolicState*> states(recorder.states.begin(), recorder.states.end() - 1);
        EXPECT_EQ(states.size(), recorder.states.size() - 1);
        // The source must be accounted for exactly once. A sum of 0 means it was lost, and 2 means
        // it was recycled twice or recycled while a survivor still uses it.
        EXPECT_EQ(net.pooled(source) + int64_t(states.count(source)), 1);
        for (SymbolicState* s : states) {
            EXPECT_EQ(net.pooled(s), 0);
            SymbolicState::recycle(s);
        }
    }
}

// Zone texts as the zone printer writes them.
const std::string whole = "x<=10";
const std::string upTo5 = "x<=5";
const std::string upTo7 = "x<=7";
// The zone of a source with bounds 6 to 10, where a guard x>5 holds throughout and leaves nothing
// for a lower transition.
const std::string above5 = "x>=6, x<=10";

// Rows with the same guards show how the kind of channel matters. With x>5 on s and x>7 on r, a
// binary synchronisation is disabled as soon as either guard fails, so the lower j keeps x<=7; a
// broadcast depends on its emitter alone, so j keeps x<=5. Levels work alike: with 1 for s, 3 for
// r and 2 for i, the binary pair ranks 3 and beats i, while the broadcast ranks 1 and loses to it.
INSTANTIATE_TEST_SUITE_P(
    Models, Priorities,
    ::testing::Values(
        PriorityCase{"NoTransitions", "", {"i"}, {}, {}, {}, false, 0, -1, {}, {}, false},
        PriorityCase{"HigherChannelOnly", "a b", {"s!1", "r?1", "t!2", "u?2"}, {},
                     {{{0, 1}, {2}}}, {}, false, 0, -1, {{"t", "u"}, {"s", "r"}},
                     {"s r||"}, false},
        PriorityCase{"LowerChannelAloneFires", "a b", {"s!1", "r?1", "t!2", "u?2"}, {},
                     {{{0, 1}, {2}}}, {}, false, 0, -1, {{"t", "u"}}, {"t u||"}, false},
        PriorityCase{"HigherLevelOnly", "", {"i", "j"}, {1, 2}, {}, {}, false, 0, -1,
                     {{"i"}, {"j"}}, {"j||"}, false},
        PriorityCase{"EqualLevelsBoth", "", {"i", "j", "k"}, {2, 2, 1}, {}, {}, false, 0, -1,
                     {{"k"}, {"i"}, {"j"}}, {"i||", "j||"}, false},
        PriorityCase{"ChannelBeforeLevel", "a b", {"s!1", "r?1", "t!2", "u?2"}, {0, 0, 5, 5},
                     {{{0, 1}, {2}}}, {}, false, 0, -1, {{"s", "r"}, {"t", "u"}}, {"s r||"},
                     false},
        PriorityCase{"NoChannelAboveAChannel", "a", {"s!1", "r?1", "i"}, {3, 3, 0},
                     {{{0}, {1}}}, {}, false, 0, -1, {{"i"}, {"s", "r"}}, {"i||"}, false},
        PriorityCase{"BinaryRanksByItsHighestProcess", "c", {"s!1", "r?1", "i"}, {1, 3, 2},
                     {}, {}, false, 0, -1, {{"s", "r"}, {"i"}}, {"s r||"}, false},
        PriorityCase{"BroadcastRanksByItsEmitter", "*b", {"s!1", "r?1", "i"}, {1, 3, 2}, {},
                     {}, false, 0, -1, {{"s", "r"}, {"i"}}, {"i||"}, false},
        PriorityCase{"ClockGuardCutsTheLowerClass", "", {"i", "j"}, {2, 1}, {},
                     {{"i", "x>5"}}, true, 0, 10, {{"j"}, {"i"}},
                     {"i|" + whole + "|", "j|" + upTo5 + "|" + upTo5}, false},
        PriorityCase{"HigherEnabledEverywhereDropsTheLower", "", {"i", "j"}, {2, 1}, {},
                     {{"i", "x>5"}}, true, 6, 10, {{"j"}, {"i"}}, {"i|" + above5 + "|"},
                     false},
        // Two classes below the top: the third is cut by both higher ones.
        PriorityCase{"ConditionsAccumulateOverClasses", "", {"i", "j", "k"}, {3, 2, 1}, {},
                     {{"i", "x>7"}, {"j", "x>5"}}, true, 0, 10, {{"k"}, {"j"}, {"i"}},
                     {"i|" + whole + "|", "j|" + upTo7 + "|" + upTo7,
                      "k|" + upTo5 + "|" + upTo5},
                     false},
        PriorityCase{"BroadcastDisabledByItsEmitterGuardOnly", "*b", {"s!1", "r?1", "j"},
                     {2, 0, 1}, {}, {{"s", "x>5"}, {"r", "x>7"}}, true, 0, 10,
                     {{"s", "r"}, {"j"}}, {"s r|" + whole + "|", "j|" + upTo5 + "|" + upTo5},
                     false},
        // From a committed state a broadcast whose emitter is not committed
        // goes only where a committed receiver hears it.
        PriorityCase{"BroadcastFromACommittedStateDisabledWhereNoCommittedReceiverHears", "*b",
                     {"s!1", "r?1 C", "q?1", "j C"}, {}, {{{1}, {0}}},
                     {{"r", "x>5"}, {"q", "x>7"}}, true, 0, 10, {{"s", "r", "q"}, {"j"}},
                     {"s r q|" + whole + "|", "j|" + upTo5 + "|" + upTo5}, false},
        PriorityCase{"BroadcastFromACommittedEmitterDisabledByItsGuardOnly", "*b",
                     {"s!1 C", "r?1 C", "j C"}, {}, {{{1}, {0}}}, {{"r", "x>5"}}, true, 0, 10,
                     {{"s", "r"}, {"j"}}, {"s r|" + whole + "|"}, false},
        PriorityCase{"BinaryDisabledByAnyGuard", "c", {"s!1", "r?1", "j"}, {2, 0, 1}, {},
                     {{"s", "x>5"}, {"r", "x>7"}}, true, 0, 10, {{"s", "r"}, {"j"}},
                     {"s r|" + whole + "|", "j|" + upTo7 + "|" + upTo7}, false},
        // a above b and c above d, nothing else: not a total order.
        PriorityCase{"PartialOrderDropsOnlyTheDominated", "a b c d",
                     {"s!1", "r?1", "t!2", "u?2", "v!4", "w?4"}, {}, {{{1}, {2}}, {{3}, {4}}},
                     {}, false, 0, -1, {{"t", "u"}, {"v", "w"}, {"s", "r"}},
                     {"v w||", "s r||"}, true},
        PriorityCase{"PartialOrderFallsBackToLevels", "a b c d", {"s!1", "r?1", "i", "j"},
                     {2, 0, 1, 2}, {{{1}, {2}}, {{3}, {4}}}, {}, false, 0, -1,
                     {{"i"}, {"s", "r"}, {"j"}}, {"j||", "s r||"}, true},
        PriorityCase{"PartialOrderWithClocksCutsTheDominated", "a b c d",
                     {"s!1", "r?1", "t!2", "u?2", "v!4", "w?4"}, {}, {{{1}, {2}}, {{3}, {4}}},
                     {{"s", "x>5"}}, true, 0, 10, {{"t", "u"}, {"v", "w"}, {"s", "r"}},
                     {"t u|" + upTo5 + "|" + upTo5, "v w|" + whole + "|", "s r|" + whole + "|"},
                     true},
        PriorityCase{"PartialOrderWithClocksDropsWhereNeverFree", "a b c d",
                     {"s!1", "r?1", "t!2", "u?2"}, {}, {{{1}, {2}}, {{3}, {4}}},
                     {{"s", "x>5"}}, true, 6, 10, {{"t", "u"}, {"s", "r"}},
                     {"s r|" + above5 + "|"}, true},
        PriorityCase{"PartialOrderNothingSurvivesButTheTop", "a b c d",
                     {"s!1", "r?1", "t!2", "u?2"}, {}, {{{1}, {2}}, {{3}, {4}}}, {}, false, 0,
                     -1, {{"t", "u"}, {"s", "r"}}, {"s r||"}, true}),
    [](const ::testing::TestParamInfo<PriorityCase>& info) {
        // The row's name becomes part of the test's name, so it must be unique and made of letters
        // and digits.
        return std::string(info.param.name);
    });

// Calls the comparison directly, without a stage. Channel a is above b while their processes all
// have level 0, so the channels decide; i and j use no channel, so level 1 against level 0
// decides.
TEST(PriorityOrder, ComparesChannelsThenLevels)
{
    Network net("a b", {"s!1", "r?1", "t!2", "u?2", "i", "j"});
    net.system->getProcess(4)->setPriority(1);
    net.system->resizeChannelPriorities(net.system->getChannels().count());
    net.system->addChannelPriority({1}, {2});
    std::string error;
    ASSERT_TRUE(net.system->checkChannelPriorities(error));
    Edge* const onA[] = {net.edge("s"), net.edge("r"), nullptr};
    Edge* const onB[] = {net.edge("t"), net.edge("u"), nullptr};
    Edge* const i[] = {net.edge("i"), nullptr};
    Edge* const j[] = {net.edge("j"), nullptr};
    // A second array with the same edges as onA: equality has to come from the edges' ranks, not
    // from the address of the array.
    Edge* const onACopy[] = {net.edge("s"), net.edge("r"), nullptr};
    SymbolicState* state = net.state(0, 10);
    EXPECT_TRUE(higherPriority(state, onA, onB));
    EXPECT_FALSE(higherPriority(state, onB, onA));
    EXPECT_FALSE(higherPriority(state, onA, onACopy)); // never above itself
    EXPECT_TRUE(higherPriority(state, i, j));
    EXPECT_FALSE(higherPriority(state, j, i));
    EXPECT_FALSE(higherPriority(state, j, j));
    SymbolicState::recycle(state);
}

// A stage over three processes without channels, where j has level 1 and i and k have level 0. Any
// queued j therefore suppresses i and k, which makes leftovers from an earlier state visible.
class PriorityStage : public ::testing::Test
{
protected:
    PriorityStage() : net("", {"i", "j", "k"}), recorder(net)
    {
        net.system->getProcess(1)->setPriority(1);
        net.system->resizeChannelPriorities(0);
        std::string error;
        net.system->checkChannelPriorities(error);
        stage.reset(dynamic_cast<PriorityFilter*>(createPriorityFilter(
            nullptr, "priority-filter", StageSetup{net.system.get(), nullptr, Reduction::none})));
        stage->connect(&recorder);
        stage->start();
    }

    // Queues one transition and leaves ownership with the caller, who must finish with end() on
    // the same state. The edge array is gone when this returns.
    void put(SymbolicState* state, const std::string& edge)
    {
        Edge* const t[] = {net.edge(edge), nullptr};
        Successor s{PooledState::lend(state), t, {}};
        stage->put(&s);
    }
    // Gives the state to the stage and makes it pass on the survivors. The caller must not recycle
    // the state afterwards.
    bool end(SymbolicState* state)
    {
        Successor marker{PooledState(state), emptyTransition(), {}};
        return stage->put(&marker);
    }
    // Survivors' states belong to the recorder and go back to the pool here. The entry noted for
    // the closing null has no state and is skipped.
    void recycleSeen()
    {
        for (SymbolicState* s : recorder.states)
            if (s)
                SymbolicState::recycle(s);
        recorder.states.clear();
        recorder.seen.clear();
    }

    Network net;
    Recorder recorder;
    // Declared last so that it is destroyed first, while the recorder and the network it works
    // with still exist.
    std::unique_ptr<PriorityFilter> stage;
};

// If j stayed queued from the first state, it would outrank i and k of the second, and they would
// be missing. Five entries are expected: j, null, i and k in either order, null.
TEST_F(PriorityStage, EachStateStartsWithAnEmptyQueue)
{
    SymbolicState* first = net.state(0, 10);
    put(first, "j");
    end(first);
    SymbolicState* second = net.state(0, 10);
    put(second, "i");
    put(second, "k");
    EXPECT_TRUE(end(second));
    ASSERT_EQ(recorder.seen.size(), 5u);
    EXPECT_EQ(recorder.seen[0], "j");
    EXPECT_EQ(recorder.seen[1], "null");
    // Equal levels: the order between them is the sort's.
    std::vector<std::string> classOfTwo(recorder.seen.begin() + 2, recorder.seen.begin() + 4);
    std::sort(classOfTwo.begin(), classOfTwo.end());
    EXPECT_EQ(classOfTwo, (std::vector<std::string>{"i", "k"}));
    EXPECT_EQ(recorder.seen[4], "null");
    recycleSeen();
}

// The recorder answers false to each put, yet i, k and the null all reach it and the marker's put
// still returns true.
TEST_F(PriorityStage, RefusalsDoNotStopTheOthers)
{
    recorder.answer = false;
    SymbolicState* source = net.state(0, 10);
    put(source, "i");
    put(source, "k");
    EXPECT_TRUE(end(source));
    EXPECT_EQ(recorder.seen.size(), 3u);
    recycleSeen();
}

// A throw in the middle of passing on must leave the stage usable: the source is returned once,
// and the next state yields only its own j and the null.
TEST_F(PriorityStage, ExceptionDownstreamForgetsTheState)
{
    recorder.raiseAt = 1;
    SymbolicState* source = net.state(0, 10);
    put(source, "i");
    put(source, "k");
    EXPECT_THROW(end(source), std::runtime_error);
    // The copy passed on is the recorder's; the source went back once.
    ASSERT_EQ(recorder.states.size(), 1u);
    EXPECT_NE(recorder.states[0], source);
    EXPECT_EQ(net.pooled(source), 1);
    recycleSeen();

    recorder.raiseAt = -1;
    SymbolicState* next = net.state(0, 10);
    put(next, "j");
    end(next);
    EXPECT_EQ(recorder.seen, (std::vector<std::string>{"j", "null"}));
    recycleSeen();
}

// Here the throw comes from putting j, before the marker, when i is already queued. The queue is
// dropped with it, so the marker brings out only the null and still returns the source.
TEST_F(PriorityStage, ExceptionWhileQueueingForgetsTheQueue)
{
    Network raising("", {"i j~"});
    PriorityFilter other(*raising.system);
    Recorder seen(raising);
    other.connect(&seen);
    other.start();
    SymbolicState* source = raising.state(0, 10);
    Edge* const i[] = {raising.edge("i"), nullptr};
    Edge* const j[] = {raising.edge("j"), nullptr};
    Successor si{PooledState::lend(source), i, {}};
    Successor sj{PooledState::lend(source), j, {}};
    other.put(&si);
    EXPECT_THROW(other.put(&sj), CannotEvaluateExpression);
    {
        Successor marker{PooledState(source), emptyTransition(), {}};
        other.put(&marker);
    }
    EXPECT_EQ(seen.seen, (std::vector<std::string>{"null"}));
    EXPECT_EQ(raising.pooled(source), 1);
}

// A start between a put and its marker empties the queue. The marker still releases the source,
// which shows that the queue did not own it.
TEST_F(PriorityStage, StartForgetsQueuedTransitions)
{
    SymbolicState* source = net.state(0, 10);
    put(source, "j");
    stage->start();
    end(source);
    EXPECT_EQ(recorder.seen, (std::vector<std::string>{"null"}));
    EXPECT_EQ(net.pooled(source), 1);
}

// A null pointer put into the stage is accepted but not forwarded; the null the recorder sees in
// the other tests follows a marker.
TEST_F(PriorityStage, NullFromUpstreamIsIgnored)
{
    EXPECT_TRUE(stage->put(nullptr));
    EXPECT_TRUE(recorder.seen.empty());
}

} // namespace
