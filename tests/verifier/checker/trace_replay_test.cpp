/*
 * Replays short transition lists over small two-clock models and checks the steps that come back:
 * their zones, locations, transitions and links. A replay yields its last step, which reaches the
 * start through prev; linkTraceSteps then makes the same chain walkable forwards through next.
 * Between the two ends the replay works in layers, lists of steps that share a depth, and append
 * is what turns one successor into the steps of such a list. The later cases therefore call append
 * directly with successors of one, three and no zones, and the last one releases a very long
 * chain.
 */
#include "base/page_blocks.h"
#include "verifier/checker/trace_replay.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/verifier/checker/timed_model.h"
#include "verifier/checker/common/filter_configuration.h"
#include "verifier/system/clock_expression.h"
#include "verifier/system/constraint_expression.h"
#include "verifier/system/symbolic_state.h"
#include "tests/small_stack.h"

namespace {

using testing_support::TimedModel;

struct Replay : ::testing::Test
{
    // A member rather than a shared object, so a case that replaces a stage changes it for itself
    // alone.
    FilterConfiguration registry{base::processPageBlocks()};

    void SetUp() override { TimedModel::registerStages(registry); }

    // The trace of the edges, one transition each, of process 0.
    static TraceRef trace(const TimedModel& model, const std::vector<std::size_t>& edges)
    {
        std::vector<Transition> ts;
        for (std::size_t k : edges)
            ts.push_back(model.transition({model.edge(0, k)}));
        return TraceRef(new MTSTrace(ts));
    }

    // The start state of the model: L0 with every clock 0.
    static SymbolicState* start(TimedModel& model)
    {
        // This zone is not delayed yet: it is the single point x = y = 0, and the replay has to
        // let time pass from it where the location permits.
        SymbolicState* s = model.state({0}, "x==0,y==0");
        return s;
    }

    // Steps from first to last. The pointers do not own anything: the caller's last keeps the
    // chain alive through prev, so it must outlive the result.
    static std::vector<Path*> chain(const PathRef& last)
    {
        std::vector<Path*> out;
        for (Path* p = linkTraceSteps(last).get(); p; p = p->next)
            out.push_back(p);
        return out;
    }

    // One bound of a clock as a target: "x<=1", "y>=10".
    static ExpressionRef constraint(const std::string& text)
    {
        ExpressionRef out;
        // Takes two-character operators only, as the number is read from op + 2: "y>=10" has op =
        // 1 and the value starts at 3. A name other than x counts as y.
        const std::size_t op = text.find_first_of("<>");
        const uint32_t clock = text[0] == 'x' ? 1 : 2;
        const int32_t value = std::stoi(text.substr(op + 2));
        // Clock 0 is the reference that is always 0, so an upper bound is x - 0 <= value. A lower
        // bound has to be turned round: x >= 3 becomes 0 - x <= -3.
        if (text[op] == '<')
            out = new SimpleConstraintExpr({clock, 0, dbm::makeBound(value, false)});
        else
            out = new SimpleConstraintExpr({0, clock, dbm::makeBound(-value, false)});
        return out;
    }
};

// With no transitions the start step is also the last one, so linking the chain must return that
// same step. L0 has no invariant, so the delay stretches the point x = y = 0 to the whole
// diagonal.
TEST_F(Replay, AnEmptyTraceGivesTheDelayedStartState)
{
    TimedModel model("x y", {"0>1"});
    SymbolicState* s = start(model);
    PathRef last = replayTrace(&registry, s, trace(model, {}), nullptr);
    ASSERT_TRUE(last);
    EXPECT_FALSE(last->prev);
    EXPECT_EQ(last->transition, emptyTransition());
    EXPECT_TRUE(model.same(last->state->getZone(), "x-y==0"));
    EXPECT_EQ(last->state->getLocation(0), model.system->getProcess(0)->getLocation(0));
    EXPECT_EQ(linkTraceSteps(last), last);
    // The start state is copied, never taken.
    EXPECT_TRUE(model.same(s->getZone(), "x==0,y==0"));
    SymbolicState::recycle(s);
}

TEST_F(Replay, EveryTransitionOfTheTraceAddsAStep)
{
    TimedModel model("x y", {"0>1:x>=1/x 1>2:x>=2 2>3/y @3:y<=4"});
    SymbolicState* s = start(model);
    PathRef last = replayTrace(&registry, s, trace(model, {0, 1, 2}), nullptr);
    ASSERT_TRUE(last);
    const std::vector<Path*> steps = chain(last);
    ASSERT_EQ(steps.size(), 4u);
    EXPECT_EQ(steps.back(), last.get());
    EXPECT_EQ(steps[0]->transition, emptyTransition());
    // Zones after the delay in each location. Leaving L0 at x >= 1 and resetting x gives x = 0, y
    // >= 1, and delay keeps the difference: y - x >= 1. The last edge resets y while x >= 2, hence
    // x - y >= 2, and the invariant of L3 stops the delay at y = 4.
    const char* zones[] = {"x-y==0", "y-x>=1", "y-x>=1,x>=2", "y<=4,x-y>=2"};
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        // The start step has no edge behind it; step i was reached by edge i - 1, which leads to
        // location i.
        if (i > 0) {
            EXPECT_EQ(steps[i]->transition, model.transition({model.edge(0, i - 1)}));
            EXPECT_EQ(steps[i]->prev.get(), steps[i - 1]);
        }
        EXPECT_EQ(steps[i]->state->getLocation(0),
                  model.system->getProcess(0)->getLocation(int32_t(i)));
        EXPECT_TRUE(model.same(steps[i]->state->getZone(), zones[i]))
            << TimedModel::text(steps[i]->state->getZone());
        EXPECT_EQ(steps[i]->delay, 0.0);
        EXPECT_FALSE(steps[i]->constraint);
    }
    SymbolicState::recycle(s);
}

TEST_F(Replay, ASuccessorOfTwoZonesGivesTwoStepsAndTheTargetPicksOne)
{
    // L1 is committed: no delay joins the two zones of the guard.
    TimedModel model("x y", {"0>1:x<=1|x>=3 c1"});
    SymbolicState* s = start(model);
    s->getZone() = model.zone("x-y==0");
    const PathRef front = replayTrace(&registry, s, trace(model, {0}), nullptr);
    ASSERT_TRUE(front);
    // Without a target either zone may come back, so the order within the layer is left open here.
    EXPECT_TRUE(model.same(front->state->getZone(), "x-y==0,x<=1")
                || model.same(front->state->getZone(), "x-y==0,x>=3"));

    // Each target picks the first step that meets it, also when that is the
    // second of the layer.
    PathRef low = replayTrace(&registry, s, trace(model, {0}), constraint("x<=1"));
    PathRef high = replayTrace(&registry, s, trace(model, {0}), constraint("x>=3"));
    ASSERT_TRUE(low && high);
    EXPECT_TRUE(model.same(low->state->getZone(), "x-y==0,x<=1"));
    EXPECT_TRUE(model.same(high->state->getZone(), "x-y==0,x>=3"));
    // Both with the one start step before them and the same transition.
    ASSERT_TRUE(low->prev && high->prev);
    EXPECT_FALSE(low->prev->prev);
    EXPECT_EQ(low->transition, high->transition);
    EXPECT_TRUE(model.same(low->prev->state->getZone(), "x-y==0"));
    // A target no step meets gives nothing.
    const ExpressionRef between(new AndExpr(constraint("x>=2"), constraint("x<=2")));
    // The target is x = 2, which lies in the gap between x <= 1 and x >= 3.
    EXPECT_FALSE(replayTrace(&registry, s, trace(model, {0}), between));
    SymbolicState::recycle(s);
}

TEST_F(Replay, CoveredStepsOfALayerArePruned)
{
    struct Case
    {
        const char* name;
        const char* process;
        const char* kept; // the one step left of the second layer
    };
    // In both models the first edge splits the diagonal into x <= 1 and x >= 3, and the second
    // edge brings the two together in L2. In the first, delay turns x = y <= 1 into the whole
    // diagonal, which covers x = y >= 3. In the second, L2 is committed, so both stay at the point
    // x = y = 0.
    const Case cases[] = {
        // Two zones delayed into one that includes the other.
        {"Included", "0>1:x<=1|x>=3 c1 1>2 2>3", "x-y==0"},
        // Two zones reset into the same state: the earlier stays.
        {"Equal", "0>1:x<=1|x>=3 c1 1>2/x,y c2 2>3", "x==0,y==0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TimedModel model("x y", {c.process});
        SymbolicState* s = start(model);
        s->getZone() = model.zone("x-y==0");
        // The layer expanded last is the second one.
        PathList l1;
        // The third transition is there so that the second layer gets expanded, and so handed out
        // in l1; it would otherwise be the final layer.
        PathRef last = replayTrace(&registry, s, trace(model, {0, 1, 2}), nullptr, &l1);
        ASSERT_TRUE(last);
        ASSERT_EQ(l1.size(), 1u);
        EXPECT_TRUE(model.same(l1.front()->state->getZone(), c.kept))
            << TimedModel::text(l1.front()->state->getZone());
        EXPECT_EQ(last->prev, l1.front());
        if (std::string(c.name) == "Equal") {
            // The earlier of the two came from the front of the first layer.
            const PathRef front = replayTrace(&registry, s, trace(model, {0}), nullptr);
            // Inclusion both ways means equal zones. The comparison is by zone because the two
            // replays build separate steps.
            EXPECT_TRUE(front->state->getZone().includedIn(l1.front()->prev->state->getZone())
                        && l1.front()->prev->state->getZone().includedIn(front->state->getZone()));
        }
        SymbolicState::recycle(s);
    }
}

TEST_F(Replay, ATransitionThatCannotBeTakenGivesNoTraceAndWritesNothing)
{
    // L0 is committed, so no time passes there: x stays 0 and the guard x >= 5 cannot be met.
    TimedModel model("x y", {"c0 0>1:x>=5"});
    SymbolicState* s = start(model);
    ::testing::internal::CaptureStdout();
    PathRef last = replayTrace(&registry, s, trace(model, {0}), nullptr);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_FALSE(last);
    SymbolicState::recycle(s);
}

TEST_F(Replay, ARetryFromEveryValuationLeavesTheLayersInTheLists)
{
    // From L0 (committed, x = 0) the guard x >= 5 cannot hold; from the
    // same location with any valuation it can.
    TimedModel model("x y", {"c0 0>1:x>=5 1>2 0>2:x<0"});
    SymbolicState* s = start(model);
    PathList l1, l2;
    l2.push_back(nullptr); // emptied first
    // The retry gets through, yet the result is still null: a path from an arbitrary valuation is
    // no trace of the start state. The lists show how far each attempt came, l1 the layer where
    // the real replay stuck and l2 the final layer of the retry.
    PathRef last = replayTrace(&registry, s, trace(model, {0, 1}), nullptr, &l1, &l2);
    EXPECT_FALSE(last);
    ASSERT_EQ(l1.size(), 1u);
    EXPECT_FALSE(l1.front()->prev);
    EXPECT_TRUE(model.same(l1.front()->state->getZone(), "x==0,y==0"));
    ASSERT_EQ(l2.size(), 1u);
    EXPECT_EQ(l2.front()->state->getLocation(0), model.system->getProcess(0)->getLocation(2));
    // Nothing relates x to y here, unlike in a replay from x = y = 0: the retry has dropped the
    // start values of both clocks.
    EXPECT_TRUE(model.same(l2.front()->state->getZone(), "x>=5"));
    EXPECT_EQ(l2.front()->prev->prev, l1.front());

    // A retry that fails too leaves no final layer.
    last = replayTrace(&registry, s, trace(model, {2}), nullptr, &l1, &l2);
    EXPECT_FALSE(last);
    EXPECT_EQ(l1.size(), 1u);
    EXPECT_TRUE(l2.empty());
    SymbolicState::recycle(s);
}

// Counts the copy stages the registry makes.
int32_t copyStagesMade = 0;

pipeline::Connectable* countingCopyFilter(FilterConfiguration* registry, const char* name,
                                          const StageSetup& setup)
{
    ++copyStagesMade;
    return createLazyCopyFilter(registry, name, setup);
}

TEST_F(Replay, ModelsWithPrioritiesOrGuardedBroadcastsReplayThroughTheTransitionStage)
{
    // Replaces the stage that SetUp registered; the wrapper still builds the ordinary one, so the
    // replay itself behaves the same.
    registry.set(stages::COPY_FILTER, countingCopyFilter);
    // 0 sets neither property, 1 the priorities, 2 the guarded broadcast receivers.
    for (int32_t flag = 0; flag < 3; ++flag) {
        SCOPED_TRACE(flag);
        TimedModel model("x y", {"0>1:x>=1 0>2:x>=2 2>3:y>=3"});
        model.system->setHasPriorities(flag == 1);
        model.system->setHasGuardedBroadcastReceivers(flag == 2);
        SymbolicState* s = start(model);
        copyStagesMade = 0;
        PathRef last = replayTrace(&registry, s, trace(model, {1, 2}), nullptr);
        // The copy stage serves as the sign that the transition stage is in use. The trace has two
        // transitions but the count is 1, so the stages are built once for the whole replay.
        EXPECT_EQ(copyStagesMade, flag == 0 ? 0 : 1);
        ASSERT_TRUE(last);
        const std::vector<Path*> steps = chain(last);
        ASSERT_EQ(steps.size(), 3u);
        EXPECT_EQ(steps[1]->state->getLocation(0), model.system->getProcess(0)->getLocation(2));
        EXPECT_EQ(steps[2]->state->getLocation(0), model.system->getProcess(0)->getLocation(3));
        EXPECT_EQ(steps[1]->transition, model.transition({model.edge(0, 1)}));
        EXPECT_TRUE(model.same(steps[2]->state->getZone(), "x-y==0,y>=3"));
        SymbolicState::recycle(s);
    }
}

struct Append : ::testing::Test
{
    TimedModel model{"x y", {"0>1"}};
    PathList frontier;
    // The step that new ones must point back to. It carries no state, as these cases look only at
    // its identity.
    PathRef before{new Path(nullptr, emptyTransition(), nullptr)};

    void SetUp() override { frontier.push_back(before); }
};

TEST_F(Append, OneZoneMakesOneStepOfTheSuccessorsOwnState)
{
    Edge* buffer[] = {model.edge(0, 0), nullptr};
    Successor successor{PooledState(model.state({1}, "x<=2")), buffer, {}};
    EXPECT_TRUE(append{&frontier}(&successor));
    ASSERT_EQ(frontier.size(), 2u);
    const PathRef& step = frontier.back();
    // The same object, not an equal one: a single zone needs no copy of the state.
    EXPECT_EQ(step->state.get(), successor.state.get());
    EXPECT_EQ(step->prev, before);
    // The transition outlives the producer's buffer.
    EXPECT_EQ(step->transition, model.system->internTransition(buffer));
    EXPECT_EQ(step->next, nullptr);
}

TEST_F(Append, EachZoneAfterTheFirstGetsACopyAndTheFirstStaysWithTheState)
{
    Successor successor{PooledState(model.state({1}, "x<=1|x>=3,x<=4|x>=6")),
                        model.transition({model.edge(0, 0)}), {}};
    // Copied before the call, because append leaves only the first zone in the successor's state.
    std::vector<dbm::zone_t> zones(successor.state->getZone().begin(),
                                   successor.state->getZone().end());
    ASSERT_EQ(zones.size(), 3u);
    // An arbitrary mark that shows whether the copies take over more than locations and zone.
    successor.state->setTraceIndex(17);
    EXPECT_TRUE(append{&frontier}(&successor));
    ASSERT_EQ(frontier.size(), 4u);
    std::vector<PathRef> steps(std::next(frontier.begin()), frontier.end());
    // The copies for the second and third zone come first; the original state, cut down to its
    // first zone, goes in last.
    const dbm::zone_t* expected[] = {&zones[1], &zones[2], &zones[0]};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const dbm::fed_t& f = steps[i]->state->getZone();
        ASSERT_EQ(f.size(), 1u);
        EXPECT_EQ(f.front(), *expected[i]);
        EXPECT_EQ(steps[i]->prev, before);
        EXPECT_EQ(steps[i]->transition, successor.transition);
        EXPECT_EQ(steps[i]->state->getLocation(0), model.system->getProcess(0)->getLocation(1));
        EXPECT_EQ(steps[i]->state->getTraceIndex(), 17);
        EXPECT_EQ(steps[i]->state.get() == successor.state.get(), i == 2);
    }
}

TEST_F(Append, AnEmptyZoneMakesNoStep)
{
    Successor successor{PooledState(model.state({1}, "false")),
                        model.transition({model.edge(0, 0)}), {}};
    // True even though nothing was added: an empty successor is not a failure.
    EXPECT_TRUE(append{&frontier}(&successor));
    EXPECT_EQ(frontier.size(), 1u);
    EXPECT_TRUE(successor.state.owns()) << "the state stays with its record";
}

TEST(Path, AVeryLongChainIsReleasedWithoutDeepRecursion)
{
    const int32_t length = 50000;
    // A release that recursed from each step into its prev would need a stack frame per step,
    // 50000 in all; the small stack makes that show.
    testing_support::onSmallStack([=] {
        PathRef last;
        for (int32_t i = 0; i < length; ++i)
            last = new Path(last, emptyTransition(), nullptr);
        const PathRef first = linkTraceSteps(last);
        EXPECT_FALSE(first->prev);
        int32_t steps = 1;
        for (Path* p = first.get(); p->next; p = p->next)
            ++steps;
        EXPECT_EQ(steps, length);
        // Frees every step but the first, which is still held by first. It has to happen inside
        // the lambda to run on the small stack.
        last = nullptr;
    });
}

} // namespace
