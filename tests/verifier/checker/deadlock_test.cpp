/*
 * Checks how a zone is split into the valuations from which no transition can be taken, now or
 * after a wait the model allows, and the rest. Small one-clock models written as strings feed two
 * complementary predicates, which narrow the zone of the state given to them and return whether
 * anything is left. A helper that sends the enabled part for each transition to a sink is tested
 * on its own, as is its early answer when one transition covers the whole zone. Stages have to be
 * registered before a predicate is built, and states go back by hand.
 */
#include "base/page_blocks.h"
#include "verifier/checker/common/deadlock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/case_name.h"
#include "tests/verifier/checker/timed_model.h"
#include "verifier/checker/common/filter_configuration.h"
#include "verifier/system/concrete_state.h"
#include "verifier/system/exceptions.h"
#include "verifier/system/symbolic_state.h"

namespace {

using testing_support::TimedModel;

// Only the deadlocked part is written down. The live part is computed as the zone minus it, so
// deadlocked has to lie inside zone.
struct Case
{
    const char* name;
    // One string per process: 0>1 is an edge, a colon adds its guard and /x a reset, @1: gives
    // location 1 an invariant, and c0 or u0 makes location 0 committed or urgent.
    std::vector<std::string> processes; // over the clock x
    // One index per process, in the order of processes, so both vectors need the same length.
    std::vector<int32_t> locations;
    const char* zone;
    const char* deadlocked; // the part DeadlockExpr leaves
};

// GoogleTest prints a parameter with this operator; without it a failure would show the bytes of
// the struct.
std::ostream& operator<<(std::ostream& os, const Case& c) { return os << c.name; }

// What a wait can reach decides the result. With zone x>=5 and guard x>=10 a plain location waits
// until 10, so nothing is stuck; in a committed or urgent one time stands still and 5<=x<10 is
// stuck. With guards x<=3 and x==5 over x>=0, each x up to 5 reaches an edge, which leaves x>5. A
// source invariant x<=7 ends the wait before 10, so the whole zone is stuck.
const Case cases[] = {
    {"NoEdgeLeavesTheZoneDeadlocked", {""}, {0}, "x>=5", "x>=5"},
    {"ALaterGuardIsReachedByWaiting", {"0>1:x>=10"}, {0}, "x>=5", "false"},
    {"APassedGuardLeavesTheZoneDeadlocked", {"0>1:x<=3"}, {0}, "x>=5", "x>=5"},
    {"ACommittedLocationCannotWaitForTheGuard", {"c0 0>1:x>=10"}, {0}, "x>=5", "x>=5,x<10"},
    {"AnUrgentLocationCannotWaitForTheGuard", {"u0 0>1:x>=10"}, {0}, "x>=5", "x>=5,x<10"},
    {"AnUrgentLocationOfAnotherProcessStopsTime", {"0>1:x>=10", "u0"}, {0, 0}, "x>=5",
     "x>=5,x<10"},
    // Only committed processes may move, and this one cannot.
    {"ACommittedProcessWithoutEdgesBlocksTheOthers", {"0>1:x>=10", "c0"}, {0, 0}, "x>=5",
     "x>=5"},
    {"AFailingTargetInvariantDisablesTheEdge", {"0>1 @1:x<=2"}, {0}, "x>=5", "x>=5"},
    {"AResetMeetsTheTargetInvariant", {"0>1/x @1:x<=2"}, {0}, "x>=5", "false"},
    {"ATargetInvariantEnablesPartOfTheZone", {"0>1 @1:x<=3"}, {0}, "x>=0", "x>3"},
    {"TheSourceInvariantEndsTheWait", {"@0:x<=7 0>1:x>=10"}, {0}, "x>=5,x<=7", "x>=5,x<=7"},
    {"TwoEdgesCoverTheZoneTogether", {"0>1:x<=3 0>1:x>=10"}, {0}, "x>=0", "false"},
    {"TwoEdgesLeaveAGapDeadlocked", {"0>1:x<=3 0>1:x==5"}, {0}, "x>=0", "x>5"},
    {"AnEdgeOfEitherProcessCounts", {"0>1:x<=3", "0>1:x==5"}, {0, 0}, "x>=0", "x>5"},
    {"AnEmptyZoneStaysEmpty", {"0>1:x>=10"}, {0}, "false", "false"},
};

class DeadlockPredicate : public ::testing::TestWithParam<Case>
{
};

// Evaluation replaces the state's zone by the part for which the predicate holds. Each predicate
// therefore gets a fresh state, and the two narrowed zones can be compared afterwards.
TEST_P(DeadlockPredicate, SplitsTheZoneIntoItsDeadlockedAndItsLiveParts)
{
    const Case& c = GetParam();
    TimedModel model("x", c.processes);
    FilterConfiguration registry{base::processPageBlocks()};
    // Has to come before the predicates: the DeadlockExpr constructor throws Bug on a registry
    // without stages.
    TimedModel::registerStages(registry);
    base::ObjectRef<DeadlockExpr> dead(new DeadlockExpr(&registry, model.system));
    base::ObjectRef<NotDeadlockExpr> live(new NotDeadlockExpr(&registry, model.system));
    const dbm::fed_t zone = model.zone(c.zone);
    const dbm::fed_t expectedDead = model.zone(c.deadlocked);
    dbm::fed_t expectedLive = zone;
    // For zone x>=5 and dead part x>=5,x<10 this leaves x>=10. If the dead part is the whole zone,
    // nothing is left and the live predicate must return 0.
    expectedLive.subtract(expectedDead);

    // Twice each, so that what one evaluation leaves cannot shape the next.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        SymbolicState* a = model.state(c.locations, c.zone);
        // The result is 1 as soon as some part is deadlocked, even if the rest of the zone is
        // live; which part it is shows only in the zone.
        EXPECT_EQ(dead->evaluate(a), expectedDead.isEmpty() ? 0 : 1);
        EXPECT_TRUE(model.same(a->getZone(), c.deadlocked)) << TimedModel::text(a->getZone());
        EXPECT_TRUE(dead->getRemaining().isEmpty());

        SymbolicState* b = model.state(c.locations, c.zone);
        EXPECT_EQ(live->evaluate(b), expectedLive.isEmpty() ? 0 : 1);
        // Inclusion both ways is equality as sets, however each federation is cut into zones. The
        // expected part was computed, so there is no text to give to model.same.
        EXPECT_TRUE(b->getZone().includedIn(expectedLive) && expectedLive.includedIn(b->getZone()))
            << TimedModel::text(b->getZone());
        EXPECT_TRUE(live->getEnabled().isEmpty());

        // Disjoint, and together the whole zone.
        EXPECT_FALSE(a->getZone().overlaps(b->getZone()));
        dbm::fed_t both = a->getZone();
        both.uniteWith(b->getZone());
        EXPECT_TRUE(both.includedIn(zone) && zone.includedIn(both));
        SymbolicState::recycle(a);
        SymbolicState::recycle(b);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DeadlockPredicate, ::testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DeadlockExpr, NegatesIntoTheOtherPredicateAndVisitsAsItself)
{
    TimedModel model("x", {"0>1:x>=10"});
    FilterConfiguration registry{base::processPageBlocks()};
    TimedModel::registerStages(registry);
    ExpressionRef dead(new DeadlockExpr(&registry, model.system));
    ExpressionRef live = dead->negate();
    ASSERT_NE(dynamic_cast<NotDeadlockExpr*>(live.get()), nullptr);
    EXPECT_NE(dynamic_cast<DeadlockExpr*>(live->negate().get()), nullptr);
    EXPECT_FALSE(dead->isTrivial());
    EXPECT_FALSE(dead->isConstant());
    // The result depends on locations and clocks, yet no variable is reported as read or written.
    EXPECT_TRUE(dead->getReads().empty() && dead->getWrites().empty());

    // The letters record which callback each accept reached; a negation that still visited as its
    // origin would give DD.
    struct Visitor : ExpressionVisitor
    {
        std::string seen;
        void visitDeadlock(DeadlockExpr&) override { seen += "D"; }
        void visitNotDeadlock(NotDeadlockExpr&) override { seen += "N"; }
    } visitor;
    dead->accept(visitor);
    live->accept(visitor);
    EXPECT_EQ(visitor.seen, "DN");

    // The negation works on its own: x >= 5 can wait for the guard.
    SymbolicState* s = model.state({0}, "x>=5");
    EXPECT_EQ(live->evaluate(s), 1);
    EXPECT_TRUE(model.same(s->getZone(), "x>=5"));
    SymbolicState::recycle(s);
}

TEST(DeadlockExpr, HasNoNormalForm)
{
    TimedModel model("x", {""});
    FilterConfiguration registry{base::processPageBlocks()};
    TimedModel::registerStages(registry);
    base::ObjectRef<DeadlockExpr> dead(new DeadlockExpr(&registry, model.system));
    base::ObjectRef<NotDeadlockExpr> live(new NotDeadlockExpr(&registry, model.system));
    try {
        dead->normalise();
        // Reached only if normalise returned. ADD_FAILURE records that and goes on, so the second
        // predicate is still tried.
        ADD_FAILURE();
    } catch (const Bug& e) {
        EXPECT_STREQ(e.what(), "DeadlockExpr::normalise() is not implemented");
    }
    try {
        live->normalise();
        ADD_FAILURE();
    } catch (const Bug& e) {
        EXPECT_STREQ(e.what(), "NotDeadlockExpr::normalise() is not implemented");
    }
}

TEST(DeadlockExpr, RefusesAStateWithoutZoneAndARegistryWithoutStages)
{
    TimedModel model("x", {"0>1"});
    FilterConfiguration registry{base::processPageBlocks()};
    TimedModel::registerStages(registry);
    base::ObjectRef<DeadlockExpr> dead(new DeadlockExpr(&registry, model.system));
    // A concrete state has no zone to narrow. It has to be an error, since a result of 0 would
    // read as not deadlocked.
    std::unique_ptr<ConcreteState> concrete = ConcreteState::createInitialState(model.system.get());
    EXPECT_THROW(dead->evaluate(concrete.get()), Bug);

    FilterConfiguration empty{base::processPageBlocks()};
    EXPECT_THROW(DeadlockExpr(&empty, model.system), Bug);
}

// The helper's output, refusing from a given federation on.
struct Parts : pipeline::Sink<dbm::fed_t>
{
    explicit Parts(const TimedModel& model) : model(model) {}
    bool put(dbm::fed_t* f) override
    {
        // Copies the part before answering, so a refused one is recorded too: with refuseAt 1 the
        // first put returns false and seen holds one entry.
        seen.push_back(*f);
        return int32_t(seen.size()) < refuseAt;
    }
    const TimedModel& model;
    std::vector<dbm::fed_t> seen;
    int32_t refuseAt = 1000;
};

TEST(DeadlockHelper, PutsTheEnabledPartOfEachTransitionConstantGuardsFirst)
{
    // Edges in the order written: two with clock guards, two without.
    TimedModel model("x", {"0>1:x<=3 0>1 0>1:x==5 0>1/x"});
    FilterConfiguration registry{base::processPageBlocks()};
    TimedModel::registerStages(registry);
    DeadlockHelper helper(&registry, StageSetup{model.system.get(), nullptr, Reduction::none});
    Parts parts(model);
    helper.connect(&parts);
    // The output is connected before start, and finish follows the last put.
    helper.start();

    SymbolicState* s = model.state({0}, "x>=0");
    EXPECT_TRUE(helper.put(s));
    // The constant ones newest first, then the others in order.
    ASSERT_EQ(parts.seen.size(), 4u);
    EXPECT_TRUE(model.same(parts.seen[0], "x>=0"));
    EXPECT_TRUE(model.same(parts.seen[1], "x>=0"));
    EXPECT_TRUE(model.same(parts.seen[2], "x<=3"));
    // Waiting widens the guard x==5: each x from 0 to 5 gets there, so the part is x<=5 and not a
    // single point.
    EXPECT_TRUE(model.same(parts.seen[3], "x<=5"));
    // The state is the caller's and unchanged.
    EXPECT_TRUE(model.same(s->getZone(), "x>=0"));

    // A refusal ends the work: no part after the refused one is put, at
    // whichever transition it comes.
    for (int32_t refuseAt = 1; refuseAt <= 3; ++refuseAt) {
        SCOPED_TRACE(refuseAt);
        // The sink compares the size of seen with refuseAt, so parts left from the round before
        // would make it refuse too early.
        parts.seen.clear();
        parts.refuseAt = refuseAt;
        EXPECT_FALSE(helper.put(s));
        EXPECT_EQ(parts.seen.size(), std::size_t(refuseAt));
    }
    parts.refuseAt = 1000;

    // Without enabled transitions nothing is put.
    parts.seen.clear();
    // No edge leaves location 1. The true from put means that the output refused nothing, not that
    // a part was found.
    SymbolicState* stuck = model.state({1}, "x>=0");
    EXPECT_TRUE(helper.put(stuck));
    EXPECT_TRUE(parts.seen.empty());
    helper.finish();
    SymbolicState::recycle(s);
    SymbolicState::recycle(stuck);
}

struct FirstCase
{
    const char* name;
    std::vector<std::string> processes; // over the clock x, all in L0
    const char* zone;
    // False says only that the shortcut does not apply: the guard x>=0 is open in the whole zone
    // x>=0, and the answer is still false.
    bool everywhere;
};

// In the row with two edges the newer one leads to L2, whose invariant cuts x>=0 down to x<=2, so
// the answer is false although 0>1 would keep everything. A reset sets x to 0, which meets x<=2
// from any x but breaks another process's x>=1.
const FirstCase firstCases[] = {
    {"NoClockGuardNoInvariant", {"0>1"}, "x>=0", true},
    {"ATargetInvariantCutsTheSuccessor", {"0>1 @1:x<=2"}, "x>=0", false},
    {"ATargetInvariantKeepsAZoneInsideIt", {"0>1 @1:x<=2"}, "x<=2", true},
    {"AResetMeetsTheTargetInvariant", {"0>1/x @1:x<=2"}, "x>=0", true},
    {"AClockGuardIsNotTried", {"0>1:x>=0"}, "x>=0", false},
    // The one put tries first: the last edge without a clock guard.
    {"TheNewestEdgeWithoutClockGuardCounts", {"0>1 0>2 @2:x<=2"}, "x>=0", false},
    {"AnotherProcessKeepsItsInvariant", {"0>1", "@0:x<=3"}, "x<=3", true},
    {"AResetBreaksAnotherProcessInvariant", {"0>1/x", "@0:x>=1"}, "x>=1", false},
    {"NoEdge", {""}, "x>=0", false},
};

class FirstTransition : public ::testing::TestWithParam<FirstCase>
{
};

TEST_P(FirstTransition, IsTakenEverywhereWhenItsSuccessorKeepsTheWholeZone)
{
    const FirstCase& c = GetParam();
    TimedModel model("x", c.processes);
    FilterConfiguration registry{base::processPageBlocks()};
    TimedModel::registerStages(registry);
    DeadlockHelper helper(&registry, StageSetup{model.system.get(), nullptr, Reduction::none});
    Parts parts(model);
    helper.connect(&parts);
    helper.start();
    SymbolicState* s = model.state(std::vector<int32_t>(c.processes.size(), 0), c.zone);
    // Comes first, because firstTakenEverywhere and putCollected both work on what is gathered
    // here for this state.
    helper.collect(s);
    EXPECT_EQ(helper.firstTakenEverywhere(s), c.everywhere);
    // Nothing reaches the output, and the state is unchanged.
    EXPECT_TRUE(parts.seen.empty());
    EXPECT_TRUE(model.same(s->getZone(), c.zone));
    // What was collected still serves put.
    EXPECT_TRUE(helper.putCollected(s));
    helper.finish();
    SymbolicState::recycle(s);
}

INSTANTIATE_TEST_SUITE_P(Cases, FirstTransition, ::testing::ValuesIn(firstCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
