// The transition of a step of a random run: the draw among the mover's
// edges and branch weights, receivers joining a send, firing, coverage, and
// the reports of the faults of a model met on the way.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "../../case_name.h"
#include "smc_fixture.h"
#include "verifier/system/edge.h"
#include "verifier/system/location.h"
#include "verifier/system/variable.h"

namespace {

using smc_testing::SmcStep;

// The name must be one the system declares, because the result of findVariable is used without a
// null check.
int32_t value(SmcStep& step, ConcreteState& state, const std::string& name)
{
    return step.system().findVariable(name)->evaluate(&state);
}

// A mover of -1 stands for no mover. Nothing is aborted even though the third field, mustFire, is
// set, and the state is not handed on to reached. That differs from a real mover that finds no
// edge to take, whose state does go on when no move is due.
TEST(ConcreteTrans, NoMoverMeansNoStep)
{
    SmcStep step("clock x; process P() { state A, B; init A; trans A -> B {}; } system P;");
    auto state = step.initial();
    ConcreteSuccessor none{state.get(), -1, true};
    EXPECT_TRUE(step.trans.put(&none));
    EXPECT_TRUE(step.reached.states.empty());
    EXPECT_EQ(step.location(*state, "P"), "A");
    EXPECT_EQ(step.steps, 0);
    EXPECT_FALSE(step.aborted);
}

// ------------------------------------------------------------ the draw

struct DrawCase
{
    const char* name;
    // The text is pasted after "trans ", so it may use the locations A to D, the branch points q
    // and r, the clock x and the channel c.
    const char* edges;  // of P, leaving A
    // The shares add up to 1, and a location missing here must not be reached at all.
    std::map<std::string, double> shares;  // target location -> share of draws
};

class EdgeDraw : public ::testing::TestWithParam<DrawCase>
{
};

TEST_P(EdgeDraw, FollowsTheEdgesAndTheirWeights)
{
    const DrawCase& c = GetParam();
    SmcStep step(std::string("clock x; chan c; process P() { state A, B, C, D; branch q, r; "
                             "init A; trans ") +
                 c.edges + "; } system P;");
    auto start = step.initial();
    std::map<std::string, int32_t> counts;
    // At 4000 draws the standard deviation of a share is at most about 0.008 (sqrt(0.25 / 4000)),
    // so the tolerance of 0.03 is nearly four deviations wide and still tells 1/3 from 1/4.
    const int32_t draws = 4000;
    for (int32_t k = 0; k < draws; ++k) {
        // Firing moves the state it is given, so each draw needs a fresh copy that is still in A.
        ConcreteState state(*start);
        ConcreteSuccessor successor{&state, 0, false};
        ASSERT_TRUE(step.trans.put(&successor));
        ++counts[step.location(state, "P")];
    }
    for (const auto& [target, share] : c.shares)
        EXPECT_NEAR(counts[target] / double(draws), share, 0.03) << target;
    // The loop above looks up the expected targets only. This one catches a location that has no
    // share, such as C being entered although its guard does not hold.
    int32_t total = 0;
    for (const auto& [target, count] : counts) {
        EXPECT_TRUE(c.shares.count(target)) << target;
        total += count;
    }
    EXPECT_EQ(total, draws);
    // Every draw fires one transition, including those that pass through a branch point.
    EXPECT_EQ(step.steps, draws);
}

// The expected shares come from two draws: an even one among the candidates leaving A, then one by
// weight at a branch point. In branchWeights q is the sole candidate, so B gets 1 / (1 + 3) =
// 0.25. In disabledEdgeIsNoCandidate x is 0, so the guard x > 1 fails and the two other edges get
// half each. In ownReceivingEdgeIsNoCandidate the send fires although no other process can receive
// it.
INSTANTIATE_TEST_SUITE_P(
    Draws, EdgeDraw,
    ::testing::Values(
        DrawCase{"threeEdges", "A -> B {}, A -> C {}, A -> D {}",
                 {{"B", 1.0 / 3}, {"C", 1.0 / 3}, {"D", 1.0 / 3}}},
        DrawCase{"disabledEdgeIsNoCandidate", "A -> B {}, A -> C { guard x > 1; }, A -> D {}",
                 {{"B", 0.5}, {"D", 0.5}}},
        DrawCase{"ownReceivingEdgeIsNoCandidate", "A -> B { sync c!; }, A -> C { sync c?; }",
                 {{"B", 1.0}}},
        DrawCase{"branchWeights", "A -> q {}, q -> B [1], q -> C [3]",
                 {{"B", 0.25}, {"C", 0.75}}},
        // A branch point counts as one candidate however many edges leave
        // it.
        DrawCase{"branchPointBesideAnEdge", "A -> q {}, q -> B [1], q -> C [1], A -> D {}",
                 {{"B", 0.25}, {"C", 0.25}, {"D", 0.5}}},
        DrawCase{"weightsOfZeroDropTheGroup", "A -> q {}, q -> B [0], q -> C [0], A -> D {}",
                 {{"D", 1.0}}},
        // A negative weight counts as 0: it can neither be drawn nor make
        // the group's sum look empty.
        DrawCase{"negativeWeightIsNone", "A -> q {}, q -> B [-1], q -> C [2]", {{"C", 1.0}}},
        DrawCase{"negativeSum", "A -> q {}, q -> B [-5], q -> C [2]", {{"C", 1.0}}},
        DrawCase{"twoBranchPoints", "A -> q {}, q -> B [1], q -> C [1], A -> r {}, r -> D [1]",
                 {{"B", 0.25}, {"C", 0.25}, {"D", 0.5}}}),
    korven_test::namedBy<DrawCase>(&DrawCase::name));

TEST(ConcreteTrans, NothingToTakeEndsTheStepOrTheRun)
{
    for (const bool mustFire : {false, true}) {
        // Both branches weigh 0, so the only edge leaving A gives no candidate although it has no
        // guard.
        SmcStep step("clock x; int[0,3] n; process P() { state A, B, C; branch q; init A; "
                     "trans A -> q {}, q -> B [0], q -> C [0]; } system P;");
        auto state = step.initial();
        // The flag is set beforehand so that the clearing checked below is visible; it is cleared
        // whether or not a move was due.
        step.delay.getCandidateValid()[0] = 1;
        ConcreteSuccessor successor{state.get(), 0, mustFire};
        // put answers whether the run may go on, so it returns false only for the move that was
        // due.
        EXPECT_EQ(step.trans.put(&successor), !mustFire);
        EXPECT_EQ(step.location(*state, "P"), "A");
        EXPECT_EQ(step.steps, 0);
        EXPECT_EQ(step.delay.getCandidateValid()[0], 0);
        EXPECT_EQ(step.aborted, mustFire);
        // Without a move the state goes on unchanged; a move that was due
        // is a time-lock.
        EXPECT_EQ(step.reached.states.size(), mustFire ? 0u : 1u);
        EXPECT_EQ(step.result.runs,
                  mustFire ? "State\n( P.A )\n[ x=0 ]\nn=0 \nis time-locked.\n" : "");
    }
}

// ------------------------------------------------------------- receivers

const char* const broadcastModel =
    "clock x; int n; broadcast chan c; "
    "process S() { state A, B; init A; trans A -> B { sync c!; assign n = 1; }; } "
    "process R(const int k) { state A, B; init A; "
    "trans A -> B { sync c?; assign n = n * 10 + k; }; } "
    "process W() { clock y; state A, B; init A; trans A -> B { guard y > 1; sync c?; }; } "
    "R1 = R(2); R2 = R(3); system R1, S, W, R2;";

// n records the order of the updates: S sets it to 1, R1 with k = 2 makes it 1 * 10 + 2 = 12, and
// R2 with k = 3 makes it 123. R1 is declared ahead of S in the system line, so the result also
// shows that the sender goes first whatever its process number.
TEST(ConcreteTrans, EveryEnabledReceiverJoinsTheSender)
{
    SmcStep step(broadcastModel, true);
    auto state = step.initial();
    uint8_t* valid = step.delay.getCandidateValid();
    // There is one flag for each of the four processes, indexed by process number. All start set,
    // so the ones cleared by the step stand out.
    std::fill_n(valid, 4, 1);
    ConcreteSuccessor successor{state.get(), step.process("S"), false};
    ASSERT_TRUE(step.trans.put(&successor));
    // The sender's update first, then the receivers' in process order.
    EXPECT_EQ(value(step, *state, "n"), 123);
    for (const char* name : {"S", "R1", "R2"}) {
        EXPECT_EQ(step.location(*state, name), "B") << name;
        EXPECT_EQ(valid[step.process(name)], 0) << name;
    }
    EXPECT_EQ(step.location(*state, "W"), "A"); // its guard does not hold
    // Only the processes that moved lose their flag; W did not take part and stays a candidate.
    EXPECT_EQ(valid[step.process("W")], 1);
    // A send with all its receivers is one step, and it yields one reached state.
    EXPECT_EQ(step.steps, 1);
    ASSERT_EQ(step.reached.states.size(), 1u);
    EXPECT_FALSE(step.aborted);
}

struct ReceiverBranchCase
{
    const char* name;
    // Pasted in after R's receiving edge, so the text must name edges leaving q.
    const char* weights;  // of the branches to B and to C
    std::map<std::string, double> shares;  // R's location -> share of draws
};

class ReceiverBranch : public ::testing::TestWithParam<ReceiverBranchCase>
{
};

// A branch point after a receiving edge is one receiver, not two: it joins
// once, its branch drawn by the weights.
TEST_P(ReceiverBranch, JoinsOnceByItsWeights)
{
    const ReceiverBranchCase& c = GetParam();
    SmcStep step(std::string("clock x; chan c; "
                             "process S() { state A, B; init A; trans A -> B { sync c!; }; } "
                             "process R() { state A, B, C; branch q; init A; "
                             "trans A -> q { sync c?; }, ") +
                 c.weights + "; } system S, R;");
    auto start = step.initial();
    std::map<std::string, int32_t> counts;
    const int32_t draws = 4000;
    for (int32_t k = 0; k < draws; ++k) {
        ConcreteState state(*start);
        // S is always the mover; R can leave A only by joining the send.
        ConcreteSuccessor successor{&state, step.process("S"), false};
        ASSERT_TRUE(step.trans.put(&successor)) << step.result.runs;
        EXPECT_EQ(step.location(state, "S"), "B");
        ++counts[step.location(state, "R")];
    }
    for (const auto& [target, share] : c.shares)
        EXPECT_NEAR(counts[target] / double(draws), share, 0.03) << target;
    EXPECT_FALSE(step.aborted);
}

// With weights 1 and 3, R reaches B in 1 / 4 of the draws. With both weights 0, R has no branch to
// take and stays in A, while the send itself still succeeds and S moves on.
INSTANTIATE_TEST_SUITE_P(
    Weights, ReceiverBranch,
    ::testing::Values(ReceiverBranchCase{"oneToThree", "q -> B [1], q -> C [3]",
                                         {{"B", 0.25}, {"C", 0.75}}},
                      ReceiverBranchCase{"allZero", "q -> B [0], q -> C [0]", {{"A", 1.0}}}),
    korven_test::namedBy<ReceiverBranchCase>(&ReceiverBranchCase::name));

// A receiving edge cannot be started by its own process, so R1 has no candidate. As no move is
// due, the state is passed on unchanged and no step is counted.
TEST(ConcreteTrans, AReceiverWithoutASenderStaysPut)
{
    SmcStep step(broadcastModel);
    auto state = step.initial();
    ConcreteSuccessor successor{state.get(), step.process("R1"), false};
    ASSERT_TRUE(step.trans.put(&successor));
    EXPECT_EQ(step.location(*state, "R1"), "A");
    EXPECT_EQ(step.steps, 0);
    EXPECT_EQ(step.reached.states.size(), 1u);
}

TEST(ConcreteTrans, CoverageCountsEveryFiring)
{
    // The last constructor argument switches coverage on; the test after this one leaves it out
    // and expects counts of 0.
    SmcStep step("clock x; chan c; process P() { state A, B; init A; "
                 "trans A -> A { sync c!; }, A -> B { guard x > 5; }; } "
                 "process Q() { state A; init A; trans A -> A { sync c?; }; } system P, Q;",
                 true);
    auto state = step.initial();
    // The same state is used three times without a copy, because both edges that fire are loops
    // and lead back to A. The edge A -> B stays disabled, since x is never raised above 5.
    for (int32_t k = 0; k < 3; ++k) {
        ConcreteSuccessor successor{state.get(), 0, false};
        ASSERT_TRUE(step.trans.put(&successor));
    }
    for (const char* name : {"P", "Q"}) {
        Process& process = *step.system().findProcess(name);
        // Q's receiving edge is counted just like the sending edge of the mover.
        EXPECT_EQ(process.getOutgoingEdges(0)[0]->getVisitCount(), 3) << name;
        // Entries are counted when an edge fires: three loops give 3, so being in A at the start
        // adds nothing.
        EXPECT_EQ(process.getLocation(0)->getEntryCount(), 3) << name;
    }
    Process& p = *step.system().findProcess("P");
    EXPECT_EQ(p.getOutgoingEdges(0)[1]->getVisitCount(), 0);
    EXPECT_EQ(p.getLocation(1)->getEntryCount(), 0);
    EXPECT_EQ(step.steps, 3);
}

TEST(ConcreteTrans, WithoutCoverageNothingIsCounted)
{
    SmcStep step("clock x; process P() { state A; init A; trans A -> A {}; } system P;");
    auto state = step.initial();
    ConcreteSuccessor successor{state.get(), 0, false};
    ASSERT_TRUE(step.trans.put(&successor));
    EXPECT_EQ(step.system().getProcess(0)->getOutgoingEdges(0)[0]->getVisitCount(), 0);
    EXPECT_EQ(step.system().getProcess(0)->getLocation(0)->getEntryCount(), 0);
    // The step counter does not depend on coverage.
    EXPECT_EQ(step.steps, 1);
}

// --------------------------------------------------------------- reports

struct FaultCase
{
    const char* name;
    const char* model;
    // Name of the process that is asked to move; the fault may lie in another process, as with R
    // when S sends.
    const char* mover;
    double x;  // value of the clock x
    // The complete report, compared character by character, line breaks included.
    const char* feedback;
};

class TransitionFault : public ::testing::TestWithParam<FaultCase>
{
};

TEST_P(TransitionFault, IsReportedAndEndsTheRun)
{
    const FaultCase& c = GetParam();
    SmcStep step(c.model);
    auto state = step.initial();
    state->getClockValues()->values[step.clock("x")] = c.x;
    // mustFire is false, so the run is ended by the fault itself and not by a move that was due.
    ConcreteSuccessor successor{state.get(), step.process(c.mover), false};
    EXPECT_FALSE(step.trans.put(&successor));
    EXPECT_TRUE(step.aborted);
    EXPECT_EQ(step.result.runs, c.feedback);
    // The faulty state must not be handed on to the next stage.
    EXPECT_TRUE(step.reached.states.empty());
}

// The reports show which state is judged. In targetInvariantBroken x = 5 breaks x <= 2 and the
// text already has n=1, so the invariant is tested after the update. In twoReceiversInOneProcess R
// is still in A, as both edges could join the same send. In receiverInvariantBroken the sender's
// edge is listed before the receiver's, although the broken invariant is the receiver's.
INSTANTIATE_TEST_SUITE_P(
    Faults, TransitionFault,
    ::testing::Values(
        FaultCase{"twoReceiversInOneProcess",
                  "clock x; int[0,3] n; chan c; "
                  "process S() { state A, B; init A; trans A -> B { sync c!; }; } "
                  "process R() { state A, B, C; init A; "
                  "trans A -> B { sync c?; }, A -> C { sync c?; }; } system S, R;",
                  "S", 0, "Location R.A\n[ x=0 ]\nn=0 \nviolates input determinism."},
        FaultCase{"targetInvariantBroken",
                  "clock x; int[0,3] n; process P() { state A, B {x <= 2}; init A; "
                  "trans A -> B { assign n = 1; }; } system P;",
                  "P", 5,
                  "Location P.B\n[ x=5 ]\nn=1 \nviolates model sanity with transition\n"
                  "P.A->P.B { 1, tau, n := 1 }\n"},
        FaultCase{"receiverInvariantBroken",
                  "clock x; int[0,3] n; chan c; "
                  "process S() { state A, B; init A; trans A -> B { sync c!; }; } "
                  "process R() { state A, B {x <= 1}; init A; trans A -> B { sync c?; }; } "
                  "system S, R;",
                  "S", 2.5,
                  "Location R.B\n[ x=2.5 ]\nn=0 \nviolates model sanity with transition\n"
                  "S.A->S.B { 1, c!, 1 }\nR.A->R.B { 1, c?, 1 }\n"}),
    korven_test::namedBy<FaultCase>(&FaultCase::name));

} // namespace
