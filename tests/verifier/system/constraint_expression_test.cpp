/*
 * Checks single clock constraints, sums, the upper and lower bounds of clocks, and the translation
 * of a federation into a guard. Constraints are compared as triples of left clock, right clock and
 * raw bound, where the raw bound is twice the bound plus one if it is not strict. Simple
 * constraints run on a recording state, while the clock bounds need a symbolic or concrete state
 * that has clock values. The guard tests compare the text and the expression tree, since
 * federationToGuard produces both in one pass over the same zones.
 */
#include "verifier/system/constraint_expression.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "dbm/fed.h"
#include "recording_state.h"
#include "state_model.h"
#include "verifier/system/concrete_state.h"
#include "verifier/system/exceptions.h"
#include "verifier/system/symbolic_state.h"

namespace {

using testing_support::CountingExpression;
using testing_support::RecordingState;
using testing_support::Triple;
using testing_support::Triples;

Triple tripleOf(const ExpressionRef& e)
{
    // The reference cast throws std::bad_cast if the expression is of another type.
    return testing_support::triple(dynamic_cast<SimpleConstraintExpr&>(*e).getConstraint());
}

TEST(SimpleConstraintExpr, NegatesToTheComplementAndBack)
{
    ExpressionRef atMostFive = new SimpleConstraintExpr({1, 0, 11});
    ExpressionRef aboveFive = atMostFive->negate();
    // The complement exchanges the clocks and takes 1 minus the raw bound: 1 - 11 = -10, so x <= 5
    // becomes 0 - x < -5. Doing it again gives 1 + 10 = 11, the original.
    EXPECT_EQ(tripleOf(aboveFive), Triple(0, 1, -10));
    EXPECT_EQ(tripleOf(aboveFive->negate()), Triple(1, 0, 11));
    EXPECT_FALSE(aboveFive->isTrivial());
    EXPECT_TRUE(aboveFive->getReads().empty());
    // The bound whose complement does not fit wraps instead of overflowing.
    EXPECT_EQ(tripleOf(ExpressionRef(new SimpleConstraintExpr({2, 1, INT_MIN}))->negate()),
              Triple(1, 2, INT_MIN + 1));
}

TEST(SimpleConstraintExpr, ConstrainsTheStateWithItsOneTriple)
{
    RecordingState state;
    ExpressionRef below = new SimpleConstraintExpr({2, 1, 6});
    EXPECT_EQ(below->evaluate(&state), 1);
    state.answer = false;
    EXPECT_EQ(below->evaluate(&state), 0);
    // The triple is handed over unchanged both times; the result follows the answer of the state.
    EXPECT_EQ(state.calls, (std::vector<Triples>{{{2, 1, 6}}, {{2, 1, 6}}}));
}

// Records the value of every constant it sees and every sum.
struct SumTracer : ExpressionVisitor
{
    void visitConstant(Constant& c) override { trace += std::to_string(c.getValue()); }
    void visitSum(SumExpr&) override { trace += '+'; }
    std::string trace;
};

TEST(SumExpr, VisitsAndAddsTheMostRecentTermFirst)
{
    SumExpr* sum = new SumExpr();
    // The reference keeps the sum alive while the raw pointer gives access to addTerm.
    ExpressionRef held = sum;
    // A sum without terms is 0 and trivial.
    EXPECT_EQ(sum->evaluate(nullptr), 0);
    EXPECT_TRUE(sum->isTrivial());
    sum->addTerm(new Constant(1));
    sum->addTerm(new Constant(2));
    sum->addTerm(new Constant(3));
    SumTracer tracer;
    sum->accept(tracer);
    EXPECT_EQ(tracer.trace, "321+");
    EXPECT_EQ(sum->evaluate(nullptr), 6);
    sum->addTerm(new Constant(INT_MAX));
    // The terms now add up to INT_MAX + 6. The addition wraps: one step past INT_MAX is INT_MIN,
    // and five more remain.
    EXPECT_EQ(sum->evaluate(nullptr), INT_MIN + 5);
}

TEST(SumExpr, CollectsTheTermsSetsAndLosesTriviality)
{
    SumExpr* sum = new SumExpr();
    ExpressionRef held = sum;
    // The value is followed by the read set and then the write set.
    sum->addTerm(new CountingExpression(1, {4}, {6}));
    EXPECT_TRUE(sum->isTrivial());
    sum->addTerm(new SimpleConstraintExpr({1, 0, 1}));
    EXPECT_FALSE(sum->isTrivial());
    // A trivial term added later must not restore the triviality that the clock constraint took
    // away.
    sum->addTerm(new CountingExpression(1, {2}));
    EXPECT_FALSE(sum->isTrivial());
    EXPECT_EQ(sum->getReads(), (VariableSet{2, 4}));
    EXPECT_EQ(sum->getWrites(), (VariableSet{6}));
}

std::string bugOf(const std::function<void()>& action)
{
    // Both a missing exception and a wrong message change the returned text. An exception of
    // another type is not caught and fails the test.
    try {
        action();
    } catch (const Bug& e) {
        return e.what();
    }
    return "no Bug";
}

TEST(ValueExpressions, CannotBeNegated)
{
    ExpressionRef sum = new SumExpr();
    ExpressionRef sup = new ClockSupExpr(new Constant(1), {1});
    ExpressionRef inf = new ClockInfExpr(new Constant(1), {1});
    EXPECT_EQ(bugOf([&] { sum->negate(); }), "SumExpr cannot be negated.");
    EXPECT_EQ(bugOf([&] { sup->negate(); }), "ClockSupExpr cannot be negated.");
    // ClockInfExpr is a ClockSupExpr as well, and the message names that type for both.
    EXPECT_EQ(bugOf([&] { inf->negate(); }), "ClockSupExpr cannot be negated.");
}

struct BoundTracer : ExpressionVisitor
{
    void visitConstant(Constant&) override { trace += 'c'; }
    void visitClockSup(ClockSupExpr& e) override { trace += 'S' + std::to_string(e.getClocks().size()); }
    std::string trace;
};

TEST(ClockSupExpr, ReportsItsClocksWithoutVisitingTheOperand)
{
    ExpressionRef operand = new CountingExpression(2, {7});
    // One loop serves both bounds, because the infimum is also reported through visitClockSup and
    // can be cast to ClockSupExpr.
    for (ExpressionRef bound : {ExpressionRef(new ClockSupExpr(operand, {1, 2})),
                                ExpressionRef(new ClockInfExpr(operand, {1, 2}))}) {
        BoundTracer tracer;
        bound->accept(tracer);
        EXPECT_EQ(tracer.trace, "S2");
        EXPECT_FALSE(bound->isTrivial());
        // The read set comes from the operand, since a variable that selects the clock influences
        // the bound.
        EXPECT_EQ(bound->getReads(), VariableSet{7});
        EXPECT_TRUE(bound->getWrites().empty());
        EXPECT_EQ(dynamic_cast<ClockSupExpr&>(*bound).getClocks(), (ClockSet{1, 2}));
    }
}

TEST(ClockSupExpr, NeedsAStateWithClockValues)
{
    CountingExpression* operand = new CountingExpression(1);
    ExpressionRef sup = new ClockSupExpr(operand, {1});
    ExpressionRef inf = new ClockInfExpr(operand, {1});
    RecordingState state;
    EXPECT_EQ(bugOf([&] { sup->evaluate(&state); }), "ClockIndexExp cannot be evaluated");
    EXPECT_EQ(bugOf([&] { inf->evaluate(&state); }), "ClockIndexExp cannot be evaluated");
    // The operand is shared, and each attempt evaluates it once before the state is refused.
    EXPECT_EQ(operand->evaluations, 2);
}

struct BoundCase
{
    const char* name;
    // Each inner list cuts one member out of the unconstrained zone.
    std::vector<std::vector<dbm::difference_t>> members; // zones of x, y
    dbm::entry_t supremum;
    // The infimum uses the same encoding as the supremum, with the sign of a lower bound already
    // turned: y > 2 gives 4 and y >= 2 gives 5.
    dbm::entry_t infimum;
};

class ClockBoundsOfZones : public ::testing::TestWithParam<BoundCase>
{
};

// Both bounds of clock y (index 2) over the federation.
TEST_P(ClockBoundsOfZones, AreTheLoosestBoundsOverTheMembers)
{
    const BoundCase& c = GetParam();
    testing_support::StateModel model({1}, {"x", "y"});
    model.finish();
    SymbolicState* state = SymbolicState::allocate(model.system.get());
    for (const std::vector<dbm::difference_t>& constraints : c.members) {
        dbm::fed_t zone(3);
        zone.setUnconstrained();
        zone.restrictAll(constraints.data(), uint32_t(constraints.size()));
        // The zone of the newly allocated state is empty, so uniting adds exactly the listed
        // members.
        state->getZone().uniteWith(zone);
    }
    ExpressionRef sup = new ClockSupExpr(new Constant(2), {2});
    ExpressionRef inf = new ClockInfExpr(new Constant(2), {2});
    EXPECT_EQ(sup->evaluate(state), c.supremum);
    EXPECT_EQ(inf->evaluate(state), c.infimum);
    SymbolicState::recycle(state);
}

// In the last case the members are 3 <= y <= 5 and 1 < y < 8. The suprema 11 and 16 give 16, and
// the infima 7 and 2 give 2. Without a lower constraint the infimum is 1, the raw form of y >= 0.
INSTANTIATE_TEST_SUITE_P(
    Table, ClockBoundsOfZones,
    ::testing::Values(
        BoundCase{"StrictUpper", {{{2, 0, dbm::boundLS(5)}}}, 10, 1},
        BoundCase{"NonStrictUpper", {{{2, 0, dbm::boundLE(5)}}}, 11, 1},
        BoundCase{"StrictLower", {{{0, 2, dbm::boundLS(-2)}}}, dbm::INF, 4},
        BoundCase{"NonStrictLower", {{{0, 2, dbm::boundLE(-2)}}}, dbm::INF, 5},
        BoundCase{"LoosestOfTwoMembers",
                  {{{2, 0, dbm::boundLE(5)}, {0, 2, dbm::boundLE(-3)}},
                   {{2, 0, dbm::boundLS(8)}, {0, 2, dbm::boundLS(-1)}}},
                  16, 2}),
    [](const ::testing::TestParamInfo<BoundCase>& info) { return std::string(info.param.name); });

TEST(ClockBoundsOfConcreteStates, RoundToWholeBounds)
{
    testing_support::StateModel model({1}, {"x"});
    model.finish();
    ConcreteState state(model.system.get());
    ExpressionRef sup = new ClockSupExpr(new Constant(1), {1});
    ExpressionRef inf = new ClockInfExpr(new Constant(1), {1});
    struct Case
    {
        double value;
        dbm::entry_t supremum;
        dbm::entry_t infimum;
    };
    // The supremum rounds up and the infimum down: 2.5 gives <= 3, raw 7, and <= 2, raw 5. A whole
    // value gives the same bound twice. A value too large for a bound is held at the largest
    // finite one.
    for (const Case& c : {Case{2.5, 7, 5}, Case{3.0, 7, 7}, Case{0.0, 1, 1},
                          Case{1e300, dbm::boundLE(dbm::INF_VALUE - 1), dbm::boundLE(dbm::INF_VALUE - 1)}}) {
        state.setClockValue(1, c.value);
        EXPECT_EQ(sup->evaluate(&state), c.supremum) << c.value;
        EXPECT_EQ(inf->evaluate(&state), c.infimum) << c.value;
    }
}

class Names : public dbm::ClockAccessor
{
public:
    std::string getClockName(uint32_t clock) const override
    {
        // One name per index of the three-dimensional zones below.
        static const char* const names[] = {"t0", "x", "y"};
        return names[clock];
    }
};

constexpr uint32_t x = 1;
constexpr uint32_t y = 2;

dbm::fed_t zoneOf(std::vector<dbm::difference_t> constraints)
{
    // An empty list leaves the zone unconstrained, which unconstrained() relies on.
    dbm::fed_t zone(3);
    zone.setUnconstrained();
    zone.restrictAll(constraints.data(), uint32_t(constraints.size()));
    return zone;
}

dbm::fed_t unconstrained() { return zoneOf({}); }

// Members in the given order.
dbm::fed_t unionOf(const dbm::fed_t& first, const dbm::fed_t& second)
{
    // The place where uniteWith puts a new member is not taken for granted. If first does not lead
    // the result, the union is built the other way round. The order matters because the guard
    // lists the zones in member order.
    dbm::fed_t result = second;
    result.uniteWith(first);
    if (result.front() != first.front()) {
        result = first;
        result.uniteWith(second);
    }
    return result;
}

TEST(FederationToGuard, DescribesEachZoneByTheConstraintsThatCut)
{
    const dbm::fed_t federation = unionOf(zoneOf({{x, 0, dbm::boundLE(3)}, {y, x, dbm::boundLS(2)}}),
                                          zoneOf({{0, x, dbm::boundLS(-5)}}));
    // Neither zone contains the other, so the union must keep both; the checks below depend on
    // there being two.
    ASSERT_EQ(federation.size(), 2u);
    // The old content shows that the text is replaced, not appended to.
    std::string text = "old";
    ExpressionRef guard = federationToGuard(federation, unconstrained(), Names(), &text);
    // Zones are joined by || and the constraints within one by &&. A constraint with the reference
    // clock on the left is turned round, so 0 - x < -5 reads x>5.
    EXPECT_EQ(text, "(x<=3 && y-x<2)||(x>5)");
    OrExpr* either = dynamic_cast<OrExpr*>(guard.get());
    ASSERT_NE(either, nullptr);
    AndExpr* both = dynamic_cast<AndExpr*>(either->getLeft().get());
    ASSERT_NE(both, nullptr);
    EXPECT_EQ(tripleOf(both->getLeft()), Triple(1, 0, 7));
    EXPECT_EQ(tripleOf(both->getRight()), Triple(2, 1, 4));
    EXPECT_EQ(tripleOf(either->getRight()), Triple(0, 1, -10));

    // The text is optional: with null the guard is still built.
    EXPECT_NE(federationToGuard(federation, unconstrained(), Names(), nullptr), nullptr);
}

TEST(FederationToGuard, LeavesOutWhatTheContextAlreadyImplies)
{
    const dbm::fed_t federation = zoneOf({{x, 0, dbm::boundLE(3)}, {0, y, dbm::boundLE(-1)}});
    std::string text;
    // The context already demands x <= 3, so that part is left out. Against the unconstrained
    // context it appears again.
    federationToGuard(federation, zoneOf({{x, 0, dbm::boundLE(3)}}), Names(), &text);
    EXPECT_EQ(text, "(y>=1)");
    federationToGuard(federation, unconstrained(), Names(), &text);
    EXPECT_EQ(text, "(y>=1 && x<=3)");
}

// The minimal-description bit matrix of many clocks does not fit the stack
// buffer.
TEST(FederationToGuard, DescribesZonesOfManyClocks)
{
    struct Numbered : dbm::ClockAccessor
    {
        std::string getClockName(uint32_t clock) const override { return "c" + std::to_string(clock); }
    };
    const uint32_t dim = 80;
    dbm::fed_t context(dim);
    context.setUnconstrained();
    dbm::fed_t federation = context;
    // The constraints are given in the opposite order to the expected text, where the one with
    // left clock 0 comes before the one with left clock 79.
    const dbm::difference_t constraints[] = {{79, 3, dbm::boundLS(4)}, {0, 78, dbm::boundLE(-2)}};
    federation.restrictAll(constraints, 2);
    std::string text;
    ExpressionRef guard = federationToGuard(federation, context, Numbered(), &text);
    EXPECT_EQ(text, "(c78>=2 && c79-c3<4)");
    AndExpr* both = dynamic_cast<AndExpr*>(guard.get());
    ASSERT_NE(both, nullptr);
    EXPECT_EQ(tripleOf(both->getRight()), Triple(79, 3, 8));
}

TEST(FederationToGuard, AnswersNullWhenNothingIsRestricted)
{
    std::string text = "old";
    // An empty federation also gives null, so a caller cannot tell it from an unrestricted one by
    // the result alone.
    EXPECT_EQ(federationToGuard(dbm::fed_t(3), unconstrained(), Names(), &text), nullptr);
    EXPECT_EQ(text, "");
    // One zone that cuts nothing makes the whole federation restrict nothing,
    // wherever it stands.
    const dbm::fed_t context = zoneOf({{x, 0, dbm::boundLE(3)}});
    // x <= 9 holds throughout the context x <= 3, so this zone cuts nothing. A disjunction with
    // such a member is true everywhere, whatever the cutting zone says.
    const dbm::fed_t looser = zoneOf({{x, 0, dbm::boundLE(9)}});
    const dbm::fed_t cutting = zoneOf({{y, 0, dbm::boundLE(1)}});
    for (const dbm::fed_t& federation : {looser, unionOf(looser, cutting), unionOf(cutting, looser)}) {
        // The text is filled again in each round, since the round before has left it empty.
        text = "old";
        EXPECT_EQ(federationToGuard(federation, context, Names(), &text), nullptr);
        EXPECT_EQ(text, "");
    }
}

} // namespace
