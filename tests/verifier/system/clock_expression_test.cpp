/*
 * Checks how clock constraints are evaluated, negated and joined into conjunctions and
 * disjunctions. Many tests build expressions from literal constraints, evaluate them on a
 * recording state that logs the constrain calls and gives a preset answer, and compare the logged
 * triples of left clock, right clock and raw bound. A raw bound is twice the bound, plus one when
 * it is not strict, so <= 5 is 11 and < 3 is 6. The zone tests run on a real symbolic state
 * instead, because there a disjunction has to leave the union of two narrowed zones. The last test
 * checks the order in which a visitor meets the nodes.
 */
#include "verifier/system/clock_expression.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "recording_state.h"
#include "state_model.h"
#include "verifier/system/state_decorators.h"
#include "verifier/system/symbolic_state.h"

namespace {

using testing_support::CountingExpression;
using testing_support::RecordingState;
using testing_support::Triples;

// Clock 0 is the reference clock, so a constraint with 0 on one side bounds a single clock: x - 0
// <= 5 is x <= 5, and 0 - x <= -3 is x >= 3.
constexpr int32_t x = 1;
constexpr int32_t y = 2;

// The reference clock is left out of the sets, so a side that is the literal 0 has an empty clock
// set.
ClockSet clocksOf(int32_t clock) { return clock == 0 ? ClockSet{} : ClockSet{clock}; }

// left - right <= bound (< when strict), every operand a literal.
ClockConstraint literal(int32_t left, int32_t right, int32_t bound, bool strict)
{
    // A literal bound is its own minimum and maximum, hence bound twice, and the empty set at the
    // end says that no variable is read.
    return ClockConstraint(new Constant(left), new Constant(right), new Constant(bound), strict,
                           clocksOf(left), clocksOf(right), bound, bound, {});
}

ExpressionRef clockExpr(int32_t left, int32_t right, int32_t bound, bool strict)
{
    return new ClockExpr(literal(left, right, bound, strict));
}

// The cast to a reference throws std::bad_cast for another type, so a wrong expression fails the
// test instead of being read as a ClockExpr.
ClockExpr& asClock(const ExpressionRef& e) { return dynamic_cast<ClockExpr&>(*e); }

// Evaluates on a fresh recording state and answers the triples of its one
// constrain call.
Triples triplesOf(const ExpressionRef& e)
{
    RecordingState state;
    e->evaluate(&state);
    EXPECT_EQ(state.calls.size(), 1u);
    // EXPECT_EQ lets the function go on after a failure, so front() has to be guarded against an
    // empty list.
    return state.calls.empty() ? Triples{} : state.calls.front();
}

TEST(ClockExpr, CachesLiteralConstraints)
{
    // Two plain clock expressions merge into one, which is why an evaluation hands both
    // constraints over in a single constrain call.
    ExpressionRef guard = makeConjunction(clockExpr(x, 0, 5, false), clockExpr(y, x, 3, true));
    RecordingState state;
    EXPECT_EQ(guard->evaluate(&state), 1);
    // Comparing the address, not the contents, shows that the second evaluation passes the same
    // array instead of building a new one. The answer is switched in between, and the result must
    // follow it from 1 to 0: the triples are cached, the result is not.
    const dbm::difference_t* cached = state.lastArray;
    state.answer = false;
    EXPECT_EQ(guard->evaluate(&state), 0);
    EXPECT_EQ(state.lastArray, cached);
    ASSERT_EQ(state.calls.size(), 2u);
    for (const Triples& call : state.calls)
        EXPECT_EQ(call, (Triples{{1, 0, 11}, {2, 1, 6}}));
    EXPECT_FALSE(guard->isTrivial());
}

TEST(ClockExpr, EvaluatesComputedOperandsAtEveryCall)
{
    // The guard holds the expression; the raw pointer is kept to read its evaluation counter.
    CountingExpression* index = new CountingExpression(y, {4});
    // The left operand is computed, so its clock set names both clocks it may stand for, although
    // here it yields y. The two sevens are the range of the bound, and {4} repeats what the
    // operand reads.
    ExpressionRef guard = new ClockExpr(ClockConstraint(index, new Constant(0), new Constant(7), true,
                                                        {x, y}, {}, 7, 7, {4}));
    EXPECT_EQ(guard->getReads(), (VariableSet{4}));
    RecordingState state;
    for (int call = 1; call <= 3; ++call) {
        EXPECT_EQ(guard->evaluate(&state), 1);
        // The counter must grow by exactly one per call: a cached operand would leave it at 1, and
        // a second evaluation within a call would make it run ahead.
        EXPECT_EQ(index->evaluations, call);
    }
    EXPECT_EQ(state.calls.back(), (Triples{{2, 0, 14}}));
}

// A forall over a wide range merges into one long conjunction.
TEST(ClockExpr, EvaluatesConjunctionsLongerThanTheStackBuffer)
{
    // The length is derived from the buffer size, so the test stays beyond the limit if that size
    // is changed.
    const int32_t n = int32_t(ClockExpr::stackConstraints) + 8;
    // The guard starts as null, and makeConjunction then answers the other operand, so the first
    // round needs no special case.
    ExpressionRef guard;
    Triples expected;
    for (int32_t k = 1; k <= n; ++k) {
        // The counted left operand is not a literal, so the triples are computed again at each
        // evaluation and have to pass through the buffer both times.
        guard = makeConjunction(
            guard, new ClockExpr(ClockConstraint(new CountingExpression(k), new Constant(0),
                                                 new Constant(k), false, {k}, {}, k, k, {})));
        // For k = 3 the constraint is clock 3 - 0 <= 3, which gives {3, 0, 7}.
        expected.emplace_back(uint32_t(k), 0u, 2 * k + 1);
    }
    RecordingState state;
    guard->evaluate(&state);
    // The second evaluation would show entries left over from the first one.
    guard->evaluate(&state);
    ASSERT_EQ(state.calls.size(), 2u);
    EXPECT_EQ(state.calls[0], expected);
    EXPECT_EQ(state.calls[1], expected);
}

TEST(ClockExpr, NegationSwapsTheClocksAndNegatesTheBound)
{
    // The range 3 to 5 has two different ends on purpose. Negation must give -5 to -3, so ends
    // that were negated but not exchanged would be noticed. The read set {6} has to be carried
    // over unchanged.
    ClockConstraint original(new Constant(x), new Constant(0), new Constant(5), false, {x}, {},
                             3, 5, {6});
    ExpressionRef negated = ExpressionRef(new ClockExpr(original))->negate();
    const ClockExpr& clock = asClock(negated);
    ASSERT_EQ(clock.getConstraints().size(), 1u);
    const ClockConstraint& c = clock.getConstraints().front();
    // The operands are built from constants, which do not use the state, so a null state is enough
    // here.
    EXPECT_EQ(c.left->evaluate(nullptr), 0);
    EXPECT_EQ(c.right->evaluate(nullptr), x);
    // The negated bound is a Product even though the original bound is a literal; it is not folded
    // into a new Constant.
    ASSERT_NE(dynamic_cast<Product*>(c.bound.get()), nullptr);
    EXPECT_EQ(c.bound->evaluate(nullptr), -5);
    EXPECT_TRUE(c.strict);
    EXPECT_EQ(c.leftClocks, ClockSet{});
    EXPECT_EQ(c.rightClocks, ClockSet{x});
    EXPECT_EQ(c.boundMin, -5);
    EXPECT_EQ(c.boundMax, -3);
    EXPECT_EQ(c.reads, VariableSet{6});
    // 0 - x < -5; the Product keeps it in the dynamic mode.
    EXPECT_EQ(triplesOf(negated), (Triples{{0, 1, -10}}));
    EXPECT_EQ(triplesOf(negated), (Triples{{0, 1, -10}}));
}

TEST(ClockExpr, NegatedRangeOfTheWidestBoundStaysInRange)
{
    // -INT_MIN does not fit an int, so the new maximum is held at INT_MAX instead of wrapping back
    // to INT_MIN. The new minimum is -INT_MAX, one above INT_MIN.
    ClockConstraint wide(new Constant(x), new Constant(y), new Constant(0), false, {x}, {y},
                         INT_MIN, INT_MAX, {});
    ClockConstraint negated = wide.negate();
    EXPECT_EQ(negated.boundMin, -INT_MAX);
    EXPECT_EQ(negated.boundMax, INT_MAX);
}

TEST(ClockExpr, NegationOfSeveralConstraintsIsADisjunction)
{
    ExpressionRef guard = makeConjunction(
        makeConjunction(clockExpr(x, 0, 1, false), clockExpr(y, 0, 2, false)),
        clockExpr(x, y, 3, true));
    // The negation of a && b && c is built as (!a || !b) || !c, nested to the left in the order of
    // the constraints.
    ExpressionRef negated = guard->negate();
    OrExpr* outer = dynamic_cast<OrExpr*>(negated.get());
    ASSERT_NE(outer, nullptr);
    OrExpr* inner = dynamic_cast<OrExpr*>(outer->getLeft().get());
    ASSERT_NE(inner, nullptr);
    // x <= 1 becomes 0 - x < -1, raw -2, and y <= 2 becomes 0 - y < -2, raw -4. The strict x - y <
    // 3 turns into the non-strict y - x <= -3, raw 2 * -3 + 1 = -5.
    EXPECT_EQ(triplesOf(inner->getLeft()), (Triples{{0, 1, -2}}));
    EXPECT_EQ(triplesOf(inner->getRight()), (Triples{{0, 2, -4}}));
    EXPECT_EQ(triplesOf(outer->getRight()), (Triples{{2, 1, -5}}));
}

// A subclass of ClockExpr that does not take part in merging.
class SpecialClockExpr : public ClockExpr
{
public:
    using ClockExpr::ClockExpr;
};

TEST(MakeConjunction, MergesOnlyPlainClockExprs)
{
    ExpressionRef a = clockExpr(x, 0, 5, false);
    ExpressionRef b = clockExpr(y, x, 3, true);
    ExpressionRef merged = makeConjunction(a, b);
    // typeid compares the exact type, while a dynamic_cast to ClockExpr would accept a subclass as
    // well.
    ASSERT_EQ(typeid(*merged), typeid(ClockExpr));
    EXPECT_NE(merged.get(), a.get());
    EXPECT_EQ(triplesOf(merged), (Triples{{1, 0, 11}, {2, 1, 6}}));
    // The operands may be shared with other expressions, so merging has to build a new object and
    // leave both with their one constraint.
    EXPECT_EQ(asClock(a).getConstraints().size(), 1u);
    EXPECT_EQ(asClock(b).getConstraints().size(), 1u);

    ExpressionRef conjunction = makeConjunction(a, new AndExpr(new Constant(1), new Constant(1)));
    EXPECT_NE(dynamic_cast<AndExpr*>(conjunction.get()), nullptr);
    // The subclass adds nothing of its own, so its type alone keeps it from merging. It is tried
    // on both sides because both operands must be plain.
    ExpressionRef special = new SpecialClockExpr(literal(x, 0, 1, false));
    EXPECT_NE(dynamic_cast<AndExpr*>(makeConjunction(a, special).get()), nullptr);
    EXPECT_NE(dynamic_cast<AndExpr*>(makeConjunction(special, a).get()), nullptr);

    // Null stands for a missing operand: two nulls give null, and otherwise the operand that is
    // there comes back as the same object, not as a copy.
    EXPECT_EQ(makeConjunction(nullptr, nullptr), nullptr);
    EXPECT_EQ(makeConjunction(nullptr, b).get(), b.get());
    EXPECT_EQ(makeConjunction(a, nullptr).get(), a.get());
}

TEST(MakeConjunction, MergedExpressionIsPreparedAnew)
{
    ExpressionRef a = clockExpr(x, 0, 5, false);
    // Evaluating a first lets it cache its single triple. The expression merged from it later must
    // not take over that cache, or it would pass one constraint instead of three.
    EXPECT_EQ(triplesOf(a), (Triples{{1, 0, 11}}));
    ExpressionRef merged = makeConjunction(a, makeConjunction(clockExpr(y, 0, 1, true), a));
    // The constraint of a appears twice: merging keeps duplicates and the order of the operands.
    EXPECT_EQ(triplesOf(merged), (Triples{{1, 0, 11}, {2, 0, 2}, {1, 0, 11}}));
    EXPECT_EQ(triplesOf(a), (Triples{{1, 0, 11}}));
}

TEST(MakeConjunction, UnitesTheReadSets)
{
    ExpressionRef a = new ClockExpr(ClockConstraint(new Constant(x), new Constant(0),
                                                    new CountingExpression(1, {3}), false, {x},
                                                    {}, 0, 9, {3}));
    ExpressionRef b = new ClockExpr(ClockConstraint(new Constant(y), new Constant(0),
                                                    new CountingExpression(1, {8}), false, {y},
                                                    {}, 0, 9, {8}));
    EXPECT_EQ(makeConjunction(a, b)->getReads(), (VariableSet{3, 8}));
}

TEST(MakeDisjunction, SkipsNullOperands)
{
    ExpressionRef a = clockExpr(x, 0, 5, false);
    EXPECT_EQ(makeDisjunction(a, nullptr).get(), a.get());
    EXPECT_EQ(makeDisjunction(nullptr, a).get(), a.get());
    // Two equal operands are not simplified; only null is skipped.
    EXPECT_NE(dynamic_cast<OrExpr*>(makeDisjunction(a, a).get()), nullptr);
}

TEST(OrExpr, NegationMergesTwoClockExprsIntoOne)
{
    // The negation of x <= 5 || y - x < 3 is x > 5 && y - x >= 3. Both halves are plain clock
    // expressions again, so they end up in one ClockExpr with the triples {0, 1, -10} and {1, 2,
    // -5}.
    ExpressionRef either = new OrExpr(clockExpr(x, 0, 5, false), clockExpr(y, x, 3, true));
    ExpressionRef negated = either->negate();
    ASSERT_EQ(typeid(*negated), typeid(ClockExpr));
    EXPECT_EQ(triplesOf(negated), (Triples{{0, 1, -10}, {1, 2, -5}}));
}

TEST(AndExpr, NegationIsTheDisjunctionOfTheNegations)
{
    // The constant cannot merge with a clock constraint, and its negation is wrapped in a
    // NotExpression.
    ExpressionRef both = new AndExpr(clockExpr(x, 0, 5, false), new Constant(1));
    ExpressionRef negated = both->negate();
    OrExpr* either = dynamic_cast<OrExpr*>(negated.get());
    ASSERT_NE(either, nullptr);
    EXPECT_EQ(triplesOf(either->getLeft()), (Triples{{0, 1, -10}}));
    EXPECT_NE(dynamic_cast<NotExpression*>(either->getRight().get()), nullptr);
}

TEST(AndExpr, StopsAtAFalseLeftOperand)
{
    CountingExpression* right = new CountingExpression(5);
    ExpressionRef both = new AndExpr(new Constant(0), right);
    EXPECT_EQ(both->evaluate(nullptr), 0);
    // This direct call is the first one the operand sees, so a count of 1 proves that the
    // conjunction skipped it.
    EXPECT_EQ(right->evaluate(nullptr), 5);
    EXPECT_EQ(right->evaluations, 1);
    // The result is normalised to 0 or 1: 2 and 3 give 1, not one of the operands.
    EXPECT_EQ(ExpressionRef(new AndExpr(new Constant(2), new Constant(3)))->evaluate(nullptr), 1);
    EXPECT_EQ(ExpressionRef(new AndExpr(new Constant(2), new Constant(0)))->evaluate(nullptr), 0);
}

TEST(AndExpr, NarrowsByLeftThenRight)
{
    RecordingState state;
    // With a true answer the left side takes one call and the disjunction stops after its first
    // operand, which makes two. With a false answer the left side ends the evaluation after one.
    ExpressionRef both = new AndExpr(clockExpr(x, 0, 5, false), new OrExpr(clockExpr(y, 0, 1, false),
                                                                           clockExpr(y, x, 0, false)));
    EXPECT_EQ(both->evaluate(&state), 1);
    EXPECT_EQ(state.calls.size(), 2u);
    state.answer = false;
    state.calls.clear();
    EXPECT_EQ(both->evaluate(&state), 0);
    EXPECT_EQ(state.calls.size(), 1u);
}

TEST(BooleanCombinations, AreTrivialOnlyOverTrivialOperands)
{
    // Reading a variable does not cost an expression its triviality, whereas a clock constraint
    // does, even as one operand of two.
    ExpressionRef reads = new CountingExpression(1, {2});
    ExpressionRef clock = new ClockExpr(ClockConstraint(new Constant(x), new Constant(0),
                                                        new CountingExpression(1, {9}), false,
                                                        {x}, {}, 1, 1, {9}));
    ExpressionRef trivialAnd = new AndExpr(reads, new Constant(0));
    ExpressionRef mixedOr = new OrExpr(reads, clock);
    EXPECT_TRUE(trivialAnd->isTrivial());
    EXPECT_FALSE(mixedOr->isTrivial());
    EXPECT_EQ(mixedOr->getReads(), (VariableSet{2, 9}));
    EXPECT_TRUE(mixedOr->getWrites().empty());
}

TEST(OrExpr, TriesATrivialOperandFirst)
{
    struct Case
    {
        const char* name;
        bool trivialLeft;
        int32_t trivialValue;
        // The answer the recording state gives to constrain, standing for a zone that is not empty
        // after narrowing.
        bool zoneLeft;
        int32_t result;
        // Zero shows that the clock operand was not evaluated, even where it stands on the left.
        std::size_t constrainCalls;
    };
    const Case cases[] = {
        {"true condition left", true, 1, true, 1, 0},
        {"true condition right", false, 1, true, 1, 0},
        {"false condition, zone left", true, 0, true, 1, 1},
        {"false condition, empty zone", false, 0, false, 0, 1},
    };
    for (const Case& c : cases) {
        RecordingState state;
        state.answer = c.zoneLeft;
        ExpressionRef condition = new CountingExpression(c.trivialValue);
        ExpressionRef clock = clockExpr(x, 0, 5, false);
        ExpressionRef either = c.trivialLeft ? new OrExpr(condition, clock)
                                             : new OrExpr(clock, condition);
        EXPECT_EQ(either->evaluate(&state), c.result) << c.name;
        EXPECT_EQ(state.calls.size(), c.constrainCalls) << c.name;
    }
}

TEST(OrExpr, TestsClockOperandsInOrderOnAStateWithoutZone)
{
    RecordingState state;
    ExpressionRef either = new OrExpr(clockExpr(x, 0, 1, false), clockExpr(0, x, -3, false));
    // On this state the disjunction stops at the first operand that holds, so one triple is
    // logged. On a false answer the second operand, x >= 3 with raw bound -5, is asked as well.
    EXPECT_EQ(either->evaluate(&state), 1);
    EXPECT_EQ(state.calls, (std::vector<Triples>{{{1, 0, 3}}}));
    state.answer = false;
    state.calls.clear();
    EXPECT_EQ(either->evaluate(&state), 0);
    EXPECT_EQ(state.calls, (std::vector<Triples>{{{1, 0, 3}}, {{0, 1, -5}}}));
}

// The federation of the zones lo <= x <= hi (strict where asked), one per
// range.
struct Range
{
    int32_t lo;
    bool loStrict;
    int32_t hi;
    bool hiStrict;
};

dbm::fed_t federationOf(const std::vector<Range>& ranges)
{
    dbm::fed_t result(2);
    for (const Range& r : ranges) {
        dbm::fed_t zone(2);
        // A new federation is empty and would stay empty under any constraint, so it is opened up
        // before it is cut.
        zone.setUnconstrained();
        // A lower bound is written with the clocks exchanged: 3 <= x becomes 0 - x <= -3.
        const dbm::difference_t c[] = {{0, x, dbm::makeBound(-r.lo, r.loStrict)},
                                       {x, 0, dbm::makeBound(r.hi, r.hiStrict)}};
        zone.restrictAll(c, 2);
        result.uniteWith(zone);
    }
    return result;
}

struct UnionCase
{
    const char* name;
    Range zone;
    // The zones left after evaluation; an empty list stands for the empty federation, which goes
    // with result 0.
    std::vector<Range> expected;
    int32_t result;
};

class OrExprOnZones : public ::testing::TestWithParam<UnionCase>
{
};

// x <= 1 || x >= 3 on a zone of x: the union of the two narrowed parts.
TEST_P(OrExprOnZones, LeavesTheUnionOfBothParts)
{
    const UnionCase& c = GetParam();
    testing_support::StateModel model({1}, {"x"});
    model.finish();
    ExpressionRef either = new OrExpr(clockExpr(x, 0, 1, false), clockExpr(0, x, -3, false));
    // The same case runs on the state itself and through a decorator, since the disjunction must
    // narrow the underlying zone in both.
    for (bool wrapped : {false, true}) {
        SymbolicState* state = SymbolicState::allocate(model.system.get());
        state->setZone(federationOf({c.zone}));
        StateDecorator decorator(state);
        // The two pointer types have no common type of their own, so one branch is cast to the
        // shared base.
        PublicState* view = wrapped ? static_cast<PublicState*>(&decorator) : state;
        EXPECT_EQ(either->evaluate(view), c.result) << wrapped;
        EXPECT_EQ(state->getZone().compareExact(federationOf(c.expected)), dbm::EQUAL) << wrapped;
        // Equal sets can be split into different numbers of zones, so the size is checked too.
        EXPECT_EQ(state->getZone().size(), c.expected.size()) << wrapped;
        // The checks above do not return on failure, so the state is given back in that case as
        // well.
        SymbolicState::recycle(state);
    }
}

// For example, 0 <= x <= 10 is split into 0 <= x <= 1 and 3 <= x <= 10, while 1 < x < 3 lies
// strictly between the two parts and leaves nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, OrExprOnZones,
    ::testing::Values(
        UnionCase{"BothParts", {0, false, 10, false}, {{0, false, 1, false}, {3, false, 10, false}}, 1},
        UnionCase{"Neither", {1, true, 3, true}, {}, 0},
        UnionCase{"LeftOnly", {0, false, 2, false}, {{0, false, 1, false}}, 1},
        UnionCase{"RightOnly", {2, false, 6, false}, {{3, false, 6, false}}, 1},
        UnionCase{"BothCoverTheWhole", {3, false, 3, false}, {{3, false, 3, false}}, 1}),
    [](const ::testing::TestParamInfo<UnionCase>& info) { return std::string(info.param.name); });

TEST(OrExprOnZones, ATrueConditionLeavesTheZoneUntouched)
{
    testing_support::StateModel model({1}, {"x"});
    model.finish();
    SymbolicState* state = SymbolicState::allocate(model.system.get());
    state->setZone(federationOf({{0, false, 10, false}}));
    // An unchanged address shows that the zone was not rebuilt, which an equal but new zone would
    // hide.
    const dbm::fed_rep_t* before = state->getZone().header();
    ExpressionRef either = new OrExpr(new Constant(1), clockExpr(x, 0, 1, false));
    EXPECT_EQ(either->evaluate(state), 1);
    EXPECT_EQ(state->getZone().header(), before);
    SymbolicState::recycle(state);
}

class TracingVisitor : public ExpressionVisitor
{
public:
    void visitConstant(Constant&) override { trace += 'c'; }
    void visitClock(ClockExpr&) override { trace += 'C'; }
    void visitAnd(AndExpr&) override { trace += '&'; }
    void visitOr(OrExpr&) override { trace += '|'; }
    std::string trace;
};

TEST(ClockExpressions, AreVisitedAfterTheirOperandsAndNotInside)
{
    ExpressionRef tree = new OrExpr(new AndExpr(clockExpr(x, 0, 1, false), new Constant(1)),
                                    clockExpr(y, 0, 2, false));
    TracingVisitor tracer;
    tree->accept(tracer);
    // Operands come before their operator. Each clock expression adds a single C and no c for its
    // literal operands, so the visitor does not go inside.
    EXPECT_EQ(tracer.trace, "Cc&C|");
}

} // namespace
