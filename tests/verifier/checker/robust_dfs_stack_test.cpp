#include "base/page_blocks.h"
#include "verifier/checker/robust_dfs_stack.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/verifier/checker/liveness_model.h"
#include "verifier/checker/common/filter_configuration.h"
#include "verifier/filters/delay_filter.h"
#include "verifier/filters/extrapolation_filter.h"
#include "verifier/lists/css.h"
#include "verifier/lists/passed_list.h"
#include "verifier/system/exceptions.h"
#include "verifier/system/extrapolation_info.h"

namespace {

using namespace liveness_testing;

// Counts the forward steps of accelerations: each passes the delay stage.
int forwardSteps = 0;

struct CountingDelay : DelayFilter
{
    bool put(Successor* successor) override
    {
        ++forwardSteps;
        return DelayFilter::put(successor);
    }
};

pipeline::Connectable* createCountingDelay(FilterConfiguration*, const char*, const StageSetup&)
{
    return new CountingDelay;
}

// Takes nothing: the path keeps the states it passes on.
struct Counter : pipeline::Sink<Successor>
{
    bool put(Successor*) override
    {
        ++puts;
        return true;
    }
    int puts = 0;
};

// A robust path over a compiled model, with the checker's passed list and
// stacks around it.
struct RobustPath
{
    // The bounds, when given, reach the path and its stages before they
    // start.
    explicit RobustPath(const char* text, const ExtrapolationInfo* bounds = nullptr) : m(text)
    {
        if (!m.system)
            return;
        m.registry.set(stages::DELAY_FILTER, createCountingDelay);
        m.registry.set(stages::EXTRAPOLATION_FILTER, createExtrapolationFilter);
        css = new CSS(m.system.get(), false, base::processPageBlocks());
        passed->setColourStates(css.get());
        m.registry.context().bounds = bounds;
        dfs = std::make_unique<RobustDFSStack>(
            passed.get(), &stack, &restart, &m.registry,
            StageSetup{m.system.get(), nullptr, Reduction::conservative});
        dfs->connect(&after);
        dfs->start();
    }

    struct Element
    {
        std::vector<std::string> locations;
        const char* zone;
        int32_t edge = -1;
        int32_t process = 0;
        uint32_t siblings = 1;
        uint32_t bound = 1;
        bool parentOnCycle = false;
    };

    RSuccessor make(const Element& e)
    {
        RSuccessor r;
        r.state = PooledState(m.state(e.locations, e.zone));
        r.transition = m.edge(e.edge, e.process);
        r.siblings = e.siblings;
        r.revisitBound = e.bound;
        r.parentOnCycle = e.parentOnCycle;
        return r;
    }

    std::size_t depth() const
    {
        std::size_t n = 0;
        for (RobustDFSStack::Entry* e = dfs->topEntry(); e; e = e->below)
            ++n;
        return n;
    }

    LivenessModel m;
    base::ObjectRef<CSS> css;
    std::unique_ptr<CSSPassedList> passed{CSSPassedList::create()};
    RWaitingStack stack;
    RWaitingStack restart;
    Counter after;
    std::unique_ptr<RobustDFSStack> dfs;
};

// x is bounded in both locations and never reset: no cycle accelerates.
const char* const neverReset =
    "clock x;\n"
    "process P() { state L0 { x <= 5 }, L1 { x <= 5 }; init L0;\n"
    "  trans L0 -> L0 { guard x >= 5; }, L0 -> L1 { }, L1 -> L0 { }; }\n"
    "system P;\n";

struct BoundCase
{
    const char* name;
    std::vector<RobustPath::Element> path; // bottom first
    RobustPath::Element element;
    bool dropped;
    uint32_t bound; // the element's bound once pushed
    bool onCycle;   // handed to its transitions
};

std::ostream& operator<<(std::ostream& os, const BoundCase& c) { return os << c.name; }

const BoundCase boundCases[] = {
    {"TheRootKeepsOne", {}, {{"L0"}, "x <= 5"}, false, 1, false},
    {"AFreshStateRaisesItsBoundBySiblingsLessOne", {{{"L0"}, "x <= 5"}},
     {{"L1"}, "x <= 5", 1, 0, 3, 2}, false, 4, false},
    {"AFreshStateOfASourceOnACycleKeepsItsBound", {{{"L0"}, "x <= 5"}},
     {{"L1"}, "x <= 5", 1, 0, 3, 2, true}, false, 2, false},
    {"ACoveredStateKeepsItsBoundAndMarksItsTransitions", {{{"L0"}, "x <= 5"}},
     {{"L0"}, "x == 5", 0, 0, 3, 2}, false, 2, true},
    {"OneMatchOfTheSameTransitionDropsWhateverTheBound", {{{"L0"}, "x <= 5", 0}},
     {{"L0"}, "x == 5", 0, 0, 1, 2}, true, 2, false},
    {"OneMatchOfTheSameTransitionUnderBoundOneDrops", {{{"L0"}, "x <= 5", 0}},
     {{"L0"}, "x == 5", 0}, true, 1, false},
    {"TheSecondMatchOfTheSameTransitionDrops",
     {{{"L0"}, "x <= 5", 0}, {{"L0"}, "x <= 5", 0, 0, 1, 5}},
     {{"L0"}, "x == 5", 0, 0, 1, 2}, true, 2, false},
};

class RevisitBound : public ::testing::TestWithParam<BoundCase>
{
};

TEST_P(RevisitBound, FollowsThePath)
{
    const BoundCase& c = GetParam();
    RobustPath r(neverReset);
    ASSERT_NE(r.m.system, nullptr);
    for (const RobustPath::Element& e : c.path) {
        RSuccessor s = r.make(e);
        ASSERT_TRUE(r.dfs->put(&s));
    }
    const std::size_t depth = r.depth();
    const std::size_t free = r.m.freeStates();
    RSuccessor s = r.make(c.element);
    r.stack.inheritedBound = 7;
    EXPECT_TRUE(r.dfs->put(&s));
    EXPECT_EQ(r.restart.size(), 0u);
    if (c.dropped) {
        EXPECT_EQ(r.depth(), depth);
        EXPECT_TRUE(s.state.owns()) << "the state stays with its record";
        s.state.reset();
        EXPECT_EQ(r.m.freeStates(), free);
        EXPECT_EQ(r.stack.inheritedBound, 7u);
        return;
    }
    EXPECT_EQ(r.depth(), depth + 1);
    EXPECT_EQ(r.dfs->top(), s.state.get());
    EXPECT_EQ(s.revisitBound, c.bound);
    EXPECT_EQ(r.stack.inheritedBound, c.bound);
    EXPECT_EQ(r.stack.inheritedOnCycle, c.onCycle);
    EXPECT_EQ(r.after.puts, int(c.path.size()) + 1);
}

INSTANTIATE_TEST_SUITE_P(Table, RevisitBound, ::testing::ValuesIn(boundCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A self-loop through x >= 5 that resets x; the same from x >= 2; the
// latter without the reset; a committed loop that only resets y.
const char* const lateLoop =
    "clock x;\n"
    "process P() { state L0 { x <= 5 }; init L0; trans L0 -> L0 { guard x >= 5; assign x := 0; }; }\n"
    "system P;\n";
const char* const earlyLoop =
    "clock x;\n"
    "process P() { state L0 { x <= 5 }; init L0; trans L0 -> L0 { guard x >= 2; assign x := 0; }; }\n"
    "system P;\n";
const char* const earlyLoopNoReset =
    "clock x;\n"
    "process P() { state L0 { x <= 5 }; init L0; trans L0 -> L0 { guard x >= 2; }; }\n"
    "system P;\n";
const char* const committedLoop =
    "clock x, y;\n"
    "process P() { state L0; commit L0; init L0; trans L0 -> L0 { guard x >= 2; assign y := 0; }; }\n"
    "system P;\n";
// P idles; Q leaves M0 late with a reset and comes back at once.
const char* const twoProcesses =
    "clock x;\n"
    "process P() { state L0; init L0; }\n"
    "process Q() { state M0 { x <= 3 }, M1;\n"
    "  init M0; trans M0 -> M1 { guard x >= 2; assign x := 0; }, M1 -> M0 { }; }\n"
    "system P, Q;\n";

struct AccelerationCase
{
    const char* name;
    const char* model;
    std::vector<RobustPath::Element> path; // bottom first
    RobustPath::Element element;           // covered by the bottom entry
    bool forward;                          // the fixpoints ran up to the forward steps
    const char* restarted;                 // the enlarged zone, or null: pushed as covered
};

std::ostream& operator<<(std::ostream& os, const AccelerationCase& c) { return os << c.name; }

const AccelerationCase accelerationCases[] = {
    {"ALimitInsideTheStateIsPushedAsCovered", lateLoop, {{{"L0"}, "x <= 5"}},
     {{"L0"}, "x <= 5", 0}, true, nullptr},
    {"ALimitBeyondTheStateRestartsItEnlarged", earlyLoop, {{{"L0"}, "x <= 5"}},
     {{"L0"}, "x >= 1 && x <= 3", 0}, true, "x >= 1 && x <= 5"},
    {"ALimitDisjointFromTheStateIsNoEnlargement", earlyLoop, {{{"L0"}, "x <= 5"}},
     {{"L0"}, "x < 1", 0}, true, nullptr},
    {"AnUpperBoundNeverResetFailsTheClockTest", earlyLoopNoReset, {{{"L0"}, "x <= 5"}},
     {{"L0"}, "x >= 1 && x <= 3", 0}, false, nullptr},
    {"ACycleThroughCommittedLocationsFailsTheTimeTest", committedLoop, {{{"L0"}, "x <= 5"}},
     {{"L0"}, "x >= 1 && x <= 2", 0}, false, nullptr},
    {"ATwoStepCycleWhoseLimitLiesInside", twoProcesses,
     {{{"L0", "M0"}, "x <= 3"}, {{"L0", "M1"}, "true", 0, 1}},
     {{"L0", "M0"}, "x <= 3", 1, 1}, true, nullptr},
    {"ATwoStepCycleWhoseLimitEnlarges", twoProcesses,
     {{{"L0", "M0"}, "x <= 3"}, {{"L0", "M1"}, "true", 0, 1}},
     {{"L0", "M0"}, "x <= 2", 1, 1}, true, "x <= 3"},
};

class Acceleration : public ::testing::TestWithParam<AccelerationCase>
{
};

TEST_P(Acceleration, OfTheCycleTheStateCloses)
{
    const AccelerationCase& c = GetParam();
    RobustPath r(c.model);
    ASSERT_NE(r.m.system, nullptr);
    for (const RobustPath::Element& e : c.path) {
        RSuccessor s = r.make(e);
        ASSERT_TRUE(r.dfs->put(&s));
    }
    ASSERT_EQ(r.depth(), c.path.size());
    const std::size_t free = r.m.freeStates();
    forwardSteps = 0;
    RSuccessor s = r.make(c.element);
    EXPECT_TRUE(r.dfs->put(&s));
    EXPECT_EQ(forwardSteps > 0, c.forward);
    EXPECT_EQ(r.dfs->pathLength(), 0u);
    // Every forward step's state is back in the pool.
    EXPECT_EQ(r.m.freeStates(), free - 1);
    if (c.restarted) {
        EXPECT_EQ(r.depth(), c.path.size());
        RSuccessor again;
        ASSERT_TRUE(r.restart.get(&again));
        EXPECT_EQ(again.state.get(), s.state.get());
        EXPECT_TRUE(again.transition == emptyTransition());
        EXPECT_EQ(again.siblings, 1u);
        EXPECT_EQ(again.revisitBound, 1u);
        EXPECT_FALSE(again.parentOnCycle);
        EXPECT_TRUE(r.m.same(again.state->getZone(), c.restarted)) << text(again.state.get());
        again.state.reset();
    } else {
        EXPECT_EQ(r.restart.size(), 0u);
        EXPECT_EQ(r.depth(), c.path.size() + 1);
        EXPECT_TRUE(r.m.same(s.state->getZone(), c.element.zone)) << text(s.state.get());
        EXPECT_TRUE(r.stack.inheritedOnCycle);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, Acceleration, ::testing::ValuesIn(accelerationCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Two loops on L0: a resets x alone, b resets y alone, and the invariant
// bounds both, so only the two together reset every clock they bound.
const char* const twoLoops =
    "clock x, y;\n"
    "process P() { state L0 { x <= 2 && y <= 4 }; init L0;\n"
    "  trans L0 -> L0 { guard x >= 1; assign x := 0; }, L0 -> L0 { guard y >= 1; assign y := 0; }; }\n"
    "system P;\n";

struct HeadCase
{
    const char* name;
    const char* model;
    std::vector<RobustPath::Element> path; // bottom first, each covering the element
    RobustPath::Element element;
    uint64_t accelerations;
};

std::ostream& operator<<(std::ostream& os, const HeadCase& c) { return os << c.name; }

const HeadCase headCases[] = {
    // Both covering entries head a cycle that can repeat: only the
    // shorter, through the deepest entry, is followed.
    {"OnlyTheDeepestCycleIsFollowed", lateLoop,
     {{{"L0"}, "x <= 5"}, {{"L0"}, "x <= 5", 0, 0, 1, 3}},
     {{"L0"}, "x <= 5", 0, 0, 1, 3}, 1},
    // The deepest entry's cycle (b alone) leaves x bounded and not reset;
    // the cycle a, b from the root resets both.
    {"ADeeperCycleThatCannotRepeatIsPassedOver", twoLoops,
     {{{"L0"}, "x <= 2 && y <= 4"}, {{"L0"}, "x <= 2 && y <= 4", 0, 0, 1, 3}},
     {{"L0"}, "x <= 2 && y <= 4", 1, 0, 1, 3}, 1},
    // Neither a nor a, a resets y.
    {"NoCycleThatCanRepeat", twoLoops,
     {{{"L0"}, "x <= 2 && y <= 4"}, {{"L0"}, "x <= 2 && y <= 4", 0, 0, 1, 3}},
     {{"L0"}, "x <= 2 && y <= 4", 0, 0, 1, 3}, 0},
};

class CycleHead : public ::testing::TestWithParam<HeadCase>
{
};

TEST_P(CycleHead, IsTheDeepestCoveringEntryWhoseCycleCanRepeat)
{
    const HeadCase& c = GetParam();
    RobustPath r(c.model);
    ASSERT_NE(r.m.system, nullptr);
    for (const RobustPath::Element& e : c.path) {
        RSuccessor s = r.make(e);
        ASSERT_TRUE(r.dfs->put(&s));
    }
    ASSERT_EQ(r.depth(), c.path.size());
    const uint64_t before = r.dfs->accelerations();
    RSuccessor s = r.make(c.element);
    EXPECT_TRUE(r.dfs->put(&s));
    EXPECT_EQ(r.dfs->accelerations() - before, c.accelerations);
    RSuccessor again;
    while (r.restart.get(&again))
        again.state.reset();
}

INSTANTIATE_TEST_SUITE_P(Table, CycleHead, ::testing::ValuesIn(headCases),
                         [](const auto& info) { return std::string(info.param.name); });

// t is never reset and never bounded: it only grows around the loop.
const char* const loopWithTime =
    "clock x, t;\n"
    "process P() { state L0 { x <= 5 }; init L0; trans L0 -> L0 { guard x >= 2; assign x := 0; }; }\n"
    "system P;\n";

// A clock that extrapolation never abstracts (as the time of a fastest
// trace) grows on every round of the cycle: the limit leaves it free
// instead of following it for ever.
TEST(RobustAcceleration, OfACycleWithAClockNeverAbstractedEnds)
{
    ExtrapolationInfo bounds;
    bounds.raiseUpperBound(2, ExtrapolationInfo::neverAbstracted);
    RobustPath r(loopWithTime, &bounds);
    ASSERT_NE(r.m.system, nullptr);
    RSuccessor entry = r.make({{"L0"}, "x <= 5 && t - x == 4"});
    ASSERT_TRUE(r.dfs->put(&entry));
    RSuccessor s = r.make({{"L0"}, "x >= 1 && x <= 3 && t - x == 4", 0});
    EXPECT_TRUE(r.dfs->put(&s));
    RSuccessor again;
    ASSERT_TRUE(r.restart.get(&again));
    EXPECT_TRUE(r.m.same(again.state->getZone(), "x >= 1 && x <= 3 && t - x == 4 || x >= 2 && x <= 5"))
        << text(again.state.get());
    again.state.reset();
}

TEST(RobustDFSStackRemoval, PopFilesAsPassedClearAndDestructionOnlyRecycle)
{
    RobustPath r(neverReset);
    ASSERT_NE(r.m.system, nullptr);
    const std::size_t free = r.m.freeStates();
    for (const char* location : {"L0", "L1", "L0"}) {
        RSuccessor s = r.make({{location}, "x <= 5", location[1] == '0' ? 2 : 1});
        r.dfs->put(&s);
    }
    ASSERT_EQ(r.depth(), 2u); // the second L0 was covered and dropped
    r.dfs->pop();
    EXPECT_EQ(r.passed->size(), 1);
    EXPECT_EQ(r.depth(), 1u);
    r.dfs->clear();
    EXPECT_TRUE(r.dfs->empty());
    EXPECT_EQ(r.passed->size(), 1);
    EXPECT_EQ(r.m.freeStates(), free);
    EXPECT_THROW(r.dfs->pop(), Bug);
    RSuccessor s = r.make({{"L1"}, "x <= 5"});
    r.dfs->put(&s);
    r.dfs.reset();
    EXPECT_EQ(r.m.freeStates(), free);
}

// Clock sets of one step, each run on the state the step leaves from.
const char* const clockSteps =
    "clock x, y;\nclock c[2];\nint[0,1] i;\n"
    "process P() { state L0 { x <= 5 }, L1; init L0;\n"
    "  trans L1 -> L1 { guard x >= 5; }, L1 -> L1 { assign x := 0; },\n"
    "        L1 -> L1 { assign x := y; },\n"
    "        L1 -> L1 { guard c[i] <= 5; assign c[i] := 0, i := 1 - i; }; }\n"
    "system P;\n";

struct ClockCase
{
    const char* name;
    const char* location;
    int32_t edge; // -1: the invariant alone
    int32_t i;
    std::vector<uint32_t> upper; // clock indices: x 1, y 2, c[0] 3, c[1] 4
    std::vector<uint32_t> reset;
};

std::ostream& operator<<(std::ostream& os, const ClockCase& c) { return os << c.name; }

const ClockCase clockCases[] = {
    {"AnInvariantBoundsItsClock", "L0", -1, 0, {1}, {}},
    {"ALowerGuardMarksNothing", "L1", 0, 0, {}, {}},
    {"AResetMarksItsClock", "L1", 1, 0, {}, {1}},
    {"ACopyOfAClockMarksNothing", "L1", 2, 0, {}, {}},
    {"AnIndexReadsTheSourceValueZero", "L1", 3, 0, {3}, {3}},
    {"AnIndexReadsTheSourceValueOne", "L1", 3, 1, {4}, {4}},
};

class StepClocks : public ::testing::TestWithParam<ClockCase>
{
};

TEST_P(StepClocks, AreMarkedWithoutChangingTheState)
{
    const ClockCase& c = GetParam();
    LivenessModel m(clockSteps);
    ASSERT_NE(m.system, nullptr);
    ASSERT_EQ(m.system->getClockCount(), 5);
    SymbolicState* s = m.state({c.location}, "x <= 7");
    s->getVariables()[0] = c.i;
    uint32_t reset = 0, upper = 0;
    recordStepClocks(m.system.get(), s, m.edge(c.edge), &reset, &upper);
    uint32_t wantUpper = 0, wantReset = 0;
    for (uint32_t k : c.upper)
        wantUpper |= 1u << k;
    for (uint32_t k : c.reset)
        wantReset |= 1u << k;
    EXPECT_EQ(upper, wantUpper);
    EXPECT_EQ(reset, wantReset);
    EXPECT_EQ(s->getVariables()[0], c.i);
    EXPECT_TRUE(m.same(s->getZone(), "x <= 7"));
    SymbolicState::recycle(s);
}

INSTANTIATE_TEST_SUITE_P(Table, StepClocks, ::testing::ValuesIn(clockCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
