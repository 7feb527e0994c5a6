/*
 * Exercises what a System does with states, on small hand-built models: making the initial state,
 * checking invariants, evaluating clock rates, applying the updates of a transition and computing
 * the zone from which a transition leads into a given one. Locations, variables, edges and
 * invariants go into a StateModel, finish() closes it, and a state is made from it only after
 * that. States come from a pool owned by the system and go back through SymbolicState::recycle,
 * called by the test body or by the destructor of the class that holds the state. Expected zones
 * are built from lists of difference constraints and compared as sets of clock valuations.
 */
#include "verifier/system/system.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "base/exceptions.h"
#include "recording_state.h"
#include "state_model.h"
#include "verifier/system/constraint_expression.h"
#include "verifier/system/exceptions.h"
#include "verifier/system/symbolic_state.h"
#include "verifier/system/transition.h"

namespace {

using testing_support::Assign;
using testing_support::clockBound;
using testing_support::CopyClock;
using testing_support::CountingExpression;
using testing_support::rate;
using testing_support::StateModel;

// Clock indices as zones and constraints use them. Index 0 is the reference clock that stays at
// zero, so the clocks a model names start at 1.
constexpr uint32_t x = 1;
constexpr uint32_t y = 2;

// Fails as byte code does on an out-of-range assignment.
class Failing : public TrivialExpression
{
public:
    // A visitor is told nothing, so whatever is learned by visiting shows no reads or writes here.
    void accept(ExpressionVisitor&) override {}
    int32_t evaluate(PublicState*) override
    {
        // Throws instead of returning a value, so the tests can see what callers clean up when an
        // evaluation breaks off in the middle.
        throw CannotEvaluateExpression("$Out_of_range", 3, 4);
    }
};

// Builds a + b as an expression tree and returns it owned by the reference.
ExpressionRef sum(const ExpressionRef& a, const ExpressionRef& b)
{
    SumExpr* s = new SumExpr;
    // Takes ownership before the terms are added, so the new object has an owner if addTerm throws
    // and lives on through the returned reference.
    ExpressionRef result = s;
    s->addTerm(a);
    s->addTerm(b);
    return result;
}

// The set of valuations that meet all the constraints; an empty list gives every valuation. The
// dimension counts the reference clock, so a model with two clocks needs 3.
dbm::fed_t zoneOf(uint32_t dim, const std::vector<dbm::difference_t>& constraints)
{
    dbm::fed_t zone(dim);
    // Restricting can only take valuations away, so the zone has to hold all of them first.
    zone.setUnconstrained();
    zone.restrictAll(constraints.data(), uint32_t(constraints.size()));
    return zone;
}

// The constraint clock - 0 <= value.
dbm::difference_t upper(uint32_t clock, int32_t value) { return {clock, 0, dbm::boundLE(value)}; }
// A lower bound is written with the sides swapped: lower(y, 2) is 0 - y <= -2, which says y >= 2.
dbm::difference_t lower(uint32_t clock, int32_t value) { return {0, clock, dbm::boundLE(-value)}; }

// The variable j asks for 20 in the range 0..10 and starts at 0. The zone is the origin alone, so
// no time has passed in a new initial state.
TEST(InitialState, StartsInTheInitialLocationsWithInitialValuesAtTimeZero)
{
    StateModel model({2, 3}, {"x", "y"});
    model.system->addStateVariable("i", 0, 10, 4);
    model.system->addStateVariable("j", 0, 10, 20);
    model.system->addMetaVariable("m", 0, 10, 6);
    model.processes[1]->setInitialLocation(model.at(1, 2));
    model.finish();
    System* system = model.system.get();
    // A pooled state with old contents: everything but the trace words is
    // set anew.
    SymbolicState* old = SymbolicState::allocate(system);
    old->getVariables()[1] = 9;
    old->getMetaVariables()[0] = 1;
    old->setTraceFlag(1);
    old->setTraceIndex(5);
    // Puts the state with the changed contents into the pool, where createInitialState has to pick
    // it up; the pointer comparison below confirms that it did.
    SymbolicState::recycle(old);

    SymbolicState* state = system->createInitialState();
    ASSERT_EQ(state, old);
    EXPECT_EQ(state->getLocation(0), model.at(0, 0));
    EXPECT_EQ(state->getLocation(1), model.at(1, 2));
    EXPECT_EQ(state->getVariables()[0], 4);
    EXPECT_EQ(state->getVariables()[1], 0); // 20 is out of range
    EXPECT_EQ(state->getMetaVariables()[0], 6);
    EXPECT_EQ(state->getTraceFlag(), 1);
    EXPECT_EQ(state->getTraceIndex(), 5);
    dbm::fed_t origin(3);
    origin.setOrigin();
    EXPECT_EQ(state->getZone().compareMembers(origin), dbm::EQUAL);
    SymbolicState::recycle(state);
}

// checkInvariants does more than answer: it cuts the zone of the state down to the valuations the
// invariants allow. Time passes from the origin, and the check brings the upper bound of x back to
// 3.
TEST(InitialState, NarrowsToTheInvariants)
{
    StateModel model({1}, {"x"});
    model.at(0, 0)->setInvariant(clockBound(x, 0, 3), "x <= 3");
    model.finish();
    SymbolicState* state = model.system->createInitialState();
    state->delay();
    EXPECT_TRUE(model.system->checkInvariants(state));
    EXPECT_EQ(state->getZone().largestUpperEntry(x), dbm::boundLE(3));
    SymbolicState::recycle(state);
}

// The invariant 0 - x <= -1 demands x >= 1, which the origin does not meet, so there is no initial
// state. The state taken for the attempt must be back in the pool when the exception arrives.
TEST(InitialState, AViolatedInvariantPutsTheStateBackInThePool)
{
    StateModel model({1, 1}, {"x"});
    model.at(1, 0)->setInvariant(clockBound(0, x, -1), "x >= 1");
    model.finish();
    System* system = model.system.get();
    SymbolicState* first = SymbolicState::allocate(system);
    SymbolicState::recycle(first);
    EXPECT_THROW(system->createInitialState(), InitialStateUndefinedException);
    ASSERT_EQ(system->getFreeStates().size(), 1u);
    // Getting the same object again shows that the failed call used the pooled state and returned
    // it.
    EXPECT_EQ(SymbolicState::allocate(system), first);
    SymbolicState::recycle(first);

    // The mask has one entry per process. Leaving out the second process skips the invariant that
    // fails, and creation succeeds with the same pooled state.
    const char firstOnly[] = {1, 0};
    SymbolicState* state = system->createInitialState(firstOnly);
    EXPECT_EQ(state, first);
    SymbolicState::recycle(state);
}

// Here the invariant does not come out false but throws while it is evaluated. The original
// exception reaches the caller, and the state still goes back to the pool.
TEST(InitialState, AFailingEvaluationPutsTheStateBackInThePool)
{
    StateModel model({1}, {"x"});
    model.at(0, 0)->setInvariant(new Failing, "f()");
    model.finish();
    EXPECT_THROW(model.system->createInitialState(), CannotEvaluateExpression);
    EXPECT_EQ(model.system->getFreeStates().size(), 1u);
}

TEST(Invariants, StopAtTheFirstThatFails)
{
    StateModel model({1, 1, 1}, {"x"});
    CountingExpression* first = new CountingExpression(1);
    CountingExpression* third = new CountingExpression(1);
    model.at(0, 0)->setInvariant(first, "");
    model.at(1, 0)->setInvariant(new Constant(0), "");
    model.at(2, 0)->setInvariant(third, "");
    model.finish();
    // The mask leaves out the constant 0, which would otherwise make creation throw. The temporary
    // vector lives until the end of the full expression, so its data is valid throughout the call.
    SymbolicState* state = model.system->createInitialState(std::vector<char>{1, 0, 1}.data());
    // Making the state may already have evaluated these invariants, so the counts start again from
    // zero.
    first->evaluations = 0;
    third->evaluations = 0;
    EXPECT_FALSE(model.system->checkInvariants(state));
    // Processes are taken in order: the first invariant is evaluated once, the second is 0 and
    // ends the check, and the third is not reached.
    EXPECT_EQ(first->evaluations, 1);
    EXPECT_EQ(third->evaluations, 0);

    const char notSecond[] = {1, 0, 1};
    EXPECT_TRUE(model.system->checkInvariants(state, notSecond));
    EXPECT_EQ(third->evaluations, 1);
    // Selected by the mask entries equal to 1, or without a mask by group.
    const char notOne[] = {1, 2, 1};
    // The entry 2 does not select the second process, although it is not zero, so the failing
    // invariant is skipped. Without a mask, group -1 takes that invariant in and group 0 does not.
    EXPECT_TRUE(model.system->checkSelectedInvariants(state, -1, notOne));
    EXPECT_FALSE(model.system->checkSelectedInvariants(state, -1, nullptr));
    EXPECT_TRUE(model.system->checkSelectedInvariants(state, 0, nullptr));
    SymbolicState::recycle(state);
}

// With no process there is no invariant to fail, so the check holds and an initial state can be
// made.
TEST(Invariants, HoldInASystemWithoutProcesses)
{
    base::ObjectRef<System> system(new System);
    // No StateModel is used here, so the reference clock has to be added by hand.
    system->addClock("t(0)");
    testing_support::RecordingState state;
    EXPECT_TRUE(system->checkInvariants(&state));
    SymbolicState* initial = system->createInitialState();
    EXPECT_EQ(initial->getZone().size(), 1u);
    SymbolicState::recycle(initial);
}

// Rate entries of the processes' initial locations: process p's location
// gets the entries of rates[p], each (clock, rate).
class ClockRates
{
public:
    // Gives each process a single location, adds the rates in the order listed, and makes the
    // state only once the model is finished.
    ClockRates(const std::vector<std::vector<std::pair<int32_t, double>>>& rates, int32_t clocks = 2)
        : model(std::vector<int32_t>(rates.size(), 1), names(clocks))
    {
        for (std::size_t p = 0; p < rates.size(); ++p)
            for (const auto& [clock, value] : rates[p])
                model.at(int32_t(p), 0)->addClockRate(new Constant(clock), rate(value), false);
        model.finish();
        state = model.system->createInitialState();
        // The result has two halves of getClockRateWords() words each, first the stopped clocks
        // and then the clocks with a rate. Filling it with ones beforehand exposes a word that the
        // evaluation fails to write.
        result.assign(2 * std::size_t(model.system->getClockRateWords()), 0xffffffffu);
    }
    // The body runs before the members are destroyed, so the state returns to its pool while the
    // model still exists.
    ~ClockRates() { SymbolicState::recycle(state); }

    static std::vector<std::string> names(int32_t clocks)
    {
        std::vector<std::string> list;
        // Counting starts at 1 so that the number in a name is the clock's index: the third clock
        // is c3.
        for (int32_t k = 1; k <= clocks; ++k)
            list.push_back(k == 1 ? "x" : k == 2 ? "y" : "c" + std::to_string(k));
        return list;
    }

    // The tests expect true when at least one clock is stopped and false otherwise.
    bool evaluate() { return model.system->evaluateClockRates(state, result.data()); }

    // The message of the exception the evaluation raises.
    std::string failure()
    {
        // Only a RuntimeException counts as the expected failure; anything else passes through to
        // the test. If nothing is thrown, "(none)" shows up in the comparison.
        try {
            evaluate();
        } catch (const RuntimeException& e) {
            return e.what();
        }
        return "(none)";
    }

    StateModel model;
    SymbolicState* state;
    std::vector<uint32_t> result;
};

// P0 stops x, while P1 runs y and stops x once more. Stopped is the bit of x, 2, and rated is the
// bits of x and y, 6. Entries for the same clock that agree are no conflict, as the second model
// shows with two rates of 1.
TEST(ClockRateEvaluation, MarksStoppedAndRatedClocks)
{
    ClockRates rates({{{x, 0.0}}, {{y, 1.0}, {x, 0.0}}});
    EXPECT_TRUE(rates.evaluate());
    EXPECT_EQ(rates.result, (std::vector<uint32_t>{1u << x, (1u << x) | (1u << y)}));

    ClockRates running({{{x, 1.0}, {x, 1.0}}});
    EXPECT_FALSE(running.evaluate());
    EXPECT_EQ(running.result, (std::vector<uint32_t>{0, 1u << x}));
}

// Both words must be written as zero even though there is no rate to look at.
TEST(ClockRateEvaluation, ClearsTheResultWhenNoLocationHasRates)
{
    ClockRates none(std::vector<std::vector<std::pair<int32_t, double>>>(2));
    EXPECT_FALSE(none.evaluate());
    EXPECT_EQ(none.result, (std::vector<uint32_t>{0, 0}));
}

// With 40 clocks and the reference each half takes two words. Clock 33 is bit 1 of the second word
// and clock 1 is bit 1 of the first, so the stopped half is {0, 2} and the rated half {2, 2}.
TEST(ClockRateEvaluation, UsesOneBitPerClockAcrossWords)
{
    ClockRates rates({{{33, 0.0}, {1, 1.0}}}, 40);
    ASSERT_EQ(rates.result.size(), 4u);
    EXPECT_TRUE(rates.evaluate());
    EXPECT_EQ(rates.result, (std::vector<uint32_t>{0, 2, 2, 2}));
}

// One row of the table: the suffix of the test name, the rates per process as ClockRates takes
// them, and the full text of the expected message.
struct RateFault
{
    const char* name;
    std::vector<std::vector<std::pair<int32_t, double>>> rates;
    const char* message;
};

class ClockRateFaults : public ::testing::TestWithParam<RateFault>
{
};

TEST_P(ClockRateFaults, NameTheProcessLocationAndClock)
{
    ClockRates rates(GetParam().rates);
    EXPECT_EQ(rates.failure(), GetParam().message);
}

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// A conflict is reported at the later of the two entries, with the rate found there. A rate other
// than 0 or 1 is printed as an integer, cut towards zero and clamped to 32 bits: -2.7 gives -2 and
// 1e20 gives 2147483647. The value 0.5 is refused although it prints as 0, so the test is made on
// the double itself.
INSTANTIATE_TEST_SUITE_P(
    Table, ClockRateFaults,
    ::testing::Values(
        RateFault{"RunningThenStopped", {{{x, 1.0}}, {{x, 0.0}}}, "[P1.L0] Conflicting x'==0"},
        RateFault{"StoppedThenRunning", {{{y, 0.0}}, {{y, 1.0}}}, "[P1.L0] Conflicting y'==1"},
        RateFault{"InOneLocation", {{{x, 0.0}, {x, 1.0}}}, "[P0.L0] Conflicting x'==1"},
        RateFault{"Half", {{{x, 0.5}}}, "[P0.L0:x] Clock rate(0) must be 0 or 1."},
        RateFault{"Fraction", {{}, {{y, -2.7}}}, "[P1.L0:y] Clock rate(-2) must be 0 or 1."},
        RateFault{"NotANumber", {{{x, nan}}}, "[P0.L0:x] Clock rate(0) must be 0 or 1."},
        RateFault{"Huge", {{{x, 1e20}}}, "[P0.L0:x] Clock rate(2147483647) must be 0 or 1."},
        RateFault{"HugeNegative", {{{x, -1e20}}},
                  "[P0.L0:x] Clock rate(-2147483648) must be 0 or 1."}),
    [](const ::testing::TestParamInfo<RateFault>& info) { return std::string(info.param.name); });

// Variables a..d, and a transition of two edges of P0 and P1.
class TransitionUpdates : public ::testing::Test
{
protected:
    // The integers a to d take cells 0 to 3 of the state's variables in this order; the meta
    // variable lies in a separate array.
    TransitionUpdates() : model({2, 2}, {"x"})
    {
        for (const char* name : {"a", "b", "c", "d"})
            vars.push_back(model.system->addStateVariable(name, 0, 100, 0));
        meta = model.system->addMetaVariable("m", 0, 100, 0);
    }
    ~TransitionUpdates() override
    {
        // The state is null until build() has made it.
        if (state)
            SymbolicState::recycle(state);
    }

    // Gives each process one edge with its update, then finishes the model and makes the state.
    // Variables and system-wide updates must be added before this call, since the state is made
    // from the finished system.
    void build(const ExpressionRef& first, const ExpressionRef& second)
    {
        transition[0] = model.edge(0, 0, 1, {}, first);
        transition[1] = model.edge(1, 0, 1, {}, second);
        model.finish();
        state = model.system->createInitialState();
    }

    std::vector<int32_t> values() const
    {
        return {state->getVariables()[0], state->getVariables()[1], state->getVariables()[2],
                state->getVariables()[3]};
    }

    StateModel model;
    std::vector<Variable*> vars;
    Variable* meta;
    // Two edges and a closing null: applyUpdates is handed no count, so the null marks the end.
    Edge* transition[3] = {nullptr, nullptr, nullptr};
    SymbolicState* state = nullptr;
};

// Each update sees what the earlier ones wrote: a = 1, then b = a + 1 = 2, c = b * 2 = 4 and d = c
// + a = 5.
TEST_F(TransitionUpdates, RunBeforeEdgesAfterInOrder)
{
    model.system->addBeforeUpdate(new Assign(vars[0], new Constant(1)));
    model.system->addAfterUpdate(new Assign(vars[3], sum(vars[2], vars[0])));
    build(new Assign(vars[1], sum(vars[0], new Constant(1))),
          new Assign(vars[2], new Product(vars[1], new Constant(2))));
    model.system->applyUpdates(state, transition);
    EXPECT_EQ(values(), (std::vector<int32_t>{1, 2, 4, 5}));
}

// The same updates, but each reads the zeros from before the transition: a = 1, b = 0 + 1 = 1, c =
// 0 * 2 = 0 and d = 0 + 0 = 0.
TEST_F(TransitionUpdates, UnderTheModestFlagReadTheValuesFromBefore)
{
    model.system->addBeforeUpdate(new Assign(vars[0], new Constant(1)));
    model.system->addAfterUpdate(new Assign(vars[3], sum(vars[2], vars[0])));
    build(new Assign(vars[1], sum(vars[0], new Constant(1))),
          new Assign(vars[2], new Product(vars[1], new Constant(2))));
    model.system->setModest(true);
    model.system->applyUpdates(state, transition);
    EXPECT_EQ(values(), (std::vector<int32_t>{1, 1, 0, 0}));
}

TEST_F(TransitionUpdates, OneThenCopyDependsOnTheModestFlag)
{
    build(new Assign(vars[0], new Constant(1)), new Assign(vars[1], vars[0]));
    model.system->applyUpdates(state, transition);
    EXPECT_EQ(values(), (std::vector<int32_t>{1, 1, 0, 0}));

    // Both runs must start from the same values, or the second would read the 1 that the first
    // left in a.
    state->getVariables()[0] = 0;
    state->getVariables()[1] = 0;
    model.system->setModest(true);
    model.system->applyUpdates(state, transition);
    EXPECT_EQ(values(), (std::vector<int32_t>{1, 0, 0, 0}));
}

// Packed bits do not follow the rule for integers: the second bit reads the 1 just written to the
// first. Both lie in cell 4, behind a to d, so the cell becomes 1 + 2 = 3.
TEST_F(TransitionUpdates, UnderTheModestFlagPackedBitsSeeEarlierWrites)
{
    std::vector<StateBitVariable*> bits = model.system->addStateBitArray("f", 0, {false, false});
    build(new Assign(bits[0], new Constant(1)), new Assign(bits[1], bits[0]));
    model.system->setModest(true);
    model.system->applyUpdates(state, transition);
    EXPECT_EQ(state->getVariables()[4], 3);
}

// The first edge writes a and m before the second edge throws. The write to a is dropped with the
// transition, while the one to m stays.
TEST_F(TransitionUpdates, AFailureUnderTheModestFlagKeepsTheIntegersFromBefore)
{
    build(new CommaExpression(new Assign(vars[0], new Constant(1)),
                              new Assign(meta, new Constant(7))),
          new Failing);
    model.system->setModest(true);
    EXPECT_THROW(model.system->applyUpdates(state, transition), CannotEvaluateExpression);
    EXPECT_EQ(values(), (std::vector<int32_t>{0, 0, 0, 0}));
    EXPECT_EQ(state->getMetaVariables()[0], 7);
}

TEST_F(TransitionUpdates, ResetClocksOfTheZone)
{
    // The clock list maps a clock index to a variable index, so the variable found there is a
    // clock and the cast holds.
    ClockVariable* clock = static_cast<ClockVariable*>(model.system->getVariable(model.system->getClockList()[x]));
    build(new Assign(clock, new Constant(2)), new Constant(0));
    // Starting from all valuations, both bounds checked below can only come from the assignment: x
    // <= 2 and 0 - x <= -2 together say x = 2.
    state->getZone().setUnconstrained();
    model.system->applyUpdates(state, transition);
    EXPECT_EQ(state->getZone().largestUpperEntry(x), dbm::boundLE(2));
    EXPECT_EQ(state->getZone().largestEntry(x), dbm::boundLE(-2));
}

// Stepping back over transitions of P0 from L0 (invariant x <= 5) to L1,
// with P1 in L0 (invariant y <= 9).
class StepBack : public ::testing::Test
{
protected:
    StepBack() : model({2, 1}, {"x", "y"})
    {
        model.at(0, 0)->setInvariant(clockBound(x, 0, 5), "x <= 5");
        model.at(1, 0)->setInvariant(clockBound(y, 0, 9), "y <= 9");
        a = model.system->addStateVariable("a", 0, 100, 0);
    }
    ~StepBack() override
    {
        if (source)
            SymbolicState::recycle(source);
    }

    // One edge with the guard and update, the source state in L0, L0.
    void build(const ExpressionRef& guard, const ExpressionRef& update)
    {
        transition[0] = model.edge(0, 0, 1, guard, update);
        model.finish();
        source = model.system->createInitialState();
        // The initial zone holds just the origin; the tests start from a source zone with all
        // valuations instead.
        source->getZone().setUnconstrained();
    }

    ClockVariable* clock(uint32_t k)
    {
        return static_cast<ClockVariable*>(model.system->getVariable(model.system->getClockList()[k]));
    }

    // Compares exact sets, so a missing bound fails as much as one too many. On failure the zone
    // is printed with the names of the clocks.
    void expectZone(const dbm::fed_t& zone, const std::vector<dbm::difference_t>& constraints)
    {
        EXPECT_EQ(zone.compareMembers(zoneOf(3, constraints)), dbm::EQUAL)
            << zone.describe(SystemClockAccessor(*model.system, source), true);
    }

    StateModel model;
    Variable* a;
    Edge* transition[2] = {nullptr, nullptr};
    SymbolicState* source = nullptr;
};

// The target must contain x = 0; x is then freed, as its old value is lost. The target keeps y <=
// 8, the guard adds y >= 2 and the invariant of L0 adds x <= 5. The other invariant, y <= 9,
// follows from y <= 8.
TEST_F(StepBack, UndoesAResetAndAppliesGuardAndInvariants)
{
    build(clockBound(0, y, -2), new Assign(clock(x), new Constant(0)));
    dbm::fed_t zone = zoneOf(3, {upper(x, 3), upper(y, 8)});
    model.system->stepBack(*source, transition, zone, nullptr, -1, nullptr);
    expectZone(zone, {upper(x, 5), lower(y, 2), upper(y, 8)});

    // A target without x = 0 has no predecessor.
    dbm::fed_t late = zoneOf(3, {lower(x, 1)});
    model.system->stepBack(*source, transition, late, nullptr, -1, nullptr);
    EXPECT_TRUE(late.isEmpty());
}

// With no guard or update only the selection matters: the mask drops y <= 9, group 0 takes in
// neither invariant, and -1 without a mask takes in both. The extra condition is strict, x - y <
// 1.
TEST_F(StepBack, SelectsTheInvariantsAndAddsTheExtraCondition)
{
    build({}, {});
    const char firstOnly[] = {1, 0};
    dbm::fed_t zone = zoneOf(3, {});
    model.system->stepBack(*source, transition, zone, nullptr, -1, firstOnly);
    expectZone(zone, {upper(x, 5)});

    dbm::fed_t grouped = zoneOf(3, {});
    model.system->stepBack(*source, transition, grouped, nullptr, 0, nullptr);
    expectZone(grouped, {});

    ExpressionRef extra = clockBound(x, y, 1, true);
    dbm::fed_t extended = zoneOf(3, {});
    model.system->stepBack(*source, transition, extended, extra.get(), -1, nullptr);
    expectZone(extended, {upper(x, 5), upper(y, 9), {x, y, dbm::boundLS(1)}});
}

// The condition under which a lower-priority transition fires is often a
// disjunction: both of its parts lead into the target, and they are read
// in the source's valuations, before the reset.
TEST_F(StepBack, KeepsEveryPartOfADisjunctiveExtraCondition)
{
    build({}, new Assign(clock(x), new Constant(0)));
    const ExpressionRef outside =
        new OrExpr(clockBound(y, 0, 3, true), clockBound(0, y, -5, true));
    dbm::fed_t zone = zoneOf(3, {upper(x, 0), upper(y, 8)});
    model.system->stepBack(*source, transition, zone, outside.get(), -1, nullptr);
    // The first part, y < 3, already implies the target's y <= 8, so only the part y > 5 has to
    // spell that bound out. Both parts get x <= 5 from the invariant.
    dbm::fed_t expected = zoneOf(3, {upper(x, 5), {y, 0, dbm::boundLS(3)}});
    expected.uniteWith(zoneOf(3, {upper(x, 5), {0, y, dbm::boundLS(-5)}, upper(y, 8)}));
    // The result is a union of zones that may be split in another way than the expected one, so
    // equality is tested as inclusion both ways.
    EXPECT_TRUE(zone.includedIn(expected) && expected.includedIn(zone))
        << zone.describe(SystemClockAccessor(*model.system, source), true);
    // The source lent its zone for the evaluation and has it back.
    EXPECT_EQ(source->getZone().compareMembers(zoneOf(3, {})), dbm::EQUAL);

    // A condition that fails outright leaves no predecessor.
    const ExpressionRef never = new Constant(0);
    dbm::fed_t none = zoneOf(3, {upper(x, 0)});
    model.system->stepBack(*source, transition, none, never.get(), -1, nullptr);
    EXPECT_TRUE(none.isEmpty());
}

TEST_F(StepBack, UndoesAClockCopy)
{
    build({}, new CopyClock(x, y));
    dbm::fed_t zone = zoneOf(3, {upper(x, 3)});
    model.system->stepBack(*source, transition, zone, nullptr, -1, nullptr);
    // Before x := y, y was what x is after it; x itself was anything the
    // invariant allows.
    expectZone(zone, {upper(y, 3), upper(x, 5)});
}

TEST_F(StepBack, UndoesAClockCopyWithAnOffset)
{
    build({}, new CopyClock(x, y, 2));
    dbm::fed_t zone = zoneOf(3, {upper(x, 3)});
    model.system->stepBack(*source, transition, zone, nullptr, -1, nullptr);
    // Before x := y + 2, y was 2 less than x is after it.
    expectZone(zone, {upper(y, 1), upper(x, 5)});
}

// The bound moves down by the shift, 3 - 2 = 1, and y keeps its own; the invariants add nothing
// tighter.
TEST_F(StepBack, UndoesAShiftOfAClock)
{
    build({}, new CopyClock(x, x, 2));
    dbm::fed_t zone = zoneOf(3, {upper(x, 3), upper(y, 4)});
    model.system->stepBack(*source, transition, zone, nullptr, -1, nullptr);
    expectZone(zone, {upper(x, 1), upper(y, 4)});
    // x := x + 2 never leaves x below 2.
    dbm::fed_t low = zoneOf(3, {upper(x, 1)});
    model.system->stepBack(*source, transition, low, nullptr, -1, nullptr);
    EXPECT_TRUE(low.isEmpty());
}

TEST_F(StepBack, UndoesAShiftDownOfAClock)
{
    build({}, new CopyClock(x, x, -1));
    dbm::fed_t zone = zoneOf(3, {upper(x, 3)});
    model.system->stepBack(*source, transition, zone, nullptr, -1, nullptr);
    // x was 1 more, so at least 1: x := x - 1 refuses a smaller x.
    expectZone(zone, {lower(x, 1), upper(x, 4), upper(y, 9)});
}

// The update copies y to x and then resets y. Undoing the reset first frees y, and undoing the
// copy then hands it the bound x <= 3. In the other order the copy would be undone while y is
// still 0, and y would end up bounded only by its invariant, 9.
TEST_F(StepBack, UndoesClockChangesFromTheLastToTheFirst)
{
    build({}, new CommaExpression(new CopyClock(x, y), new Assign(clock(y), new Constant(0))));
    dbm::fed_t zone = zoneOf(3, {upper(x, 3), upper(y, 0)});
    model.system->stepBack(*source, transition, zone, nullptr, -1, nullptr);
    expectZone(zone, {upper(y, 3), upper(x, 5)});
}

// The update would set a to 9 and reset x, but neither may show in the source afterwards. The
// guard y >= 2 fails at the origin, the source's own zone, yet the result is not empty: guard and
// invariants restrict the zone passed in.
TEST_F(StepBack, LeavesTheSourceAsItWas)
{
    build(clockBound(0, y, -2),
          new CommaExpression(new Assign(a, new Constant(9)), new Assign(clock(x), new Constant(0))));
    source->getZone().setOrigin();
    model.system->setModest(true);
    dbm::fed_t zone = zoneOf(3, {upper(x, 0)});
    model.system->stepBack(*source, transition, zone, nullptr, -1, nullptr);
    EXPECT_EQ(source->getVariables()[0], 0);
    dbm::fed_t origin(3);
    origin.setOrigin();
    EXPECT_EQ(source->getZone().compareMembers(origin), dbm::EQUAL);
    expectZone(zone, {upper(x, 5), lower(y, 2), upper(y, 9)});
}

TEST(StepBackScale, HandlesModelsOfManyCells)
{
    StateModel model({2}, {"x"});
    for (int32_t k = 0; k < 100000; ++k)
        model.system->addStateVariable("v" + std::to_string(k), 0, 10, 1);
    // The update writes the variable added last, so its cell is the last of the 100000.
    Edge* edge = model.edge(0, 0, 1, {}, new Assign(model.system->getVariable(model.system->getVariableCount() - 1), new Constant(3)));
    model.finish();
    Edge* transition[2] = {edge, nullptr};
    SymbolicState* source = model.system->createInitialState();
    dbm::fed_t zone = zoneOf(2, {});
    // The second round steps back from the zone the first one left. The update touches no clock,
    // so the result stays a single zone, and the source must keep its value 1 both times.
    for (int round = 0; round < 2; ++round)
        model.system->stepBack(*source, transition, zone, nullptr, -1, nullptr);
    EXPECT_EQ(source->getVariables()[99999], 1);
    EXPECT_EQ(zone.size(), 1u);
    SymbolicState::recycle(source);
}

} // namespace
