/*
 * Evaluates assignments, clock constraints and clock updates against the decorators and recorders
 * that wrap a state, then reads the wrapped state directly to see where the effects went.
 * Depending on the wrapper, a write reaches the state, lands in a buffer supplied by the caller,
 * is kept as a constraint or reset, or is dropped. Both fixtures build a model, finish it and then
 * allocate one symbolic state, which the destructor gives back to the system's pool. The last
 * group runs the static collectors over a model with invariants and guards and compares the
 * constraints as plain numbers.
 */
#include "verifier/system/state_decorators.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "recording_state.h"
#include "state_model.h"
#include "verifier/system/concrete_state.h"
#include "verifier/system/symbolic_state.h"

namespace {

using testing_support::Assign;
using testing_support::clockBound;
using testing_support::CopyClock;
using testing_support::StateModel;
using testing_support::Triple;
using testing_support::triple;
using testing_support::Triples;

// Clock indices. StateModel adds the reference clock "t(0)" first as index 0, so "x" gets 1 and
// "y" gets 2; the order of the names passed to the model must match.
constexpr uint32_t x = 1;
constexpr uint32_t y = 2;

// Turns constraints into plain numbers in their original order, so order counts in the
// comparisons. A non-strict bound b shows up as 2b + 1: x <= 1 becomes {1, 0, 3}, and x >= 3,
// which is 0 - x <= -3, becomes {0, 1, -5}.
Triples triplesOf(const std::vector<dbm::difference_t>& constraints)
{
    Triples result;
    for (const dbm::difference_t& c : constraints)
        result.push_back(triple(c));
    return result;
}

// A model of two processes with clocks x and y, integer variables a and b
// and a meta variable m, and a symbolic state in P0.L0, P1.L0 with every
// valuation.
class Decorators : public ::testing::Test
{
protected:
    Decorators() : model({2, 2}, {"x", "y"})
    {
        // Integers and meta variables are numbered separately: a and b are cells 0 and 1 of the
        // integer vector, while m is cell 0 of the meta vector. They are added before finish(),
        // and the state is allocated after it.
        a = model.system->addStateVariable("a", 0, 10, 0);
        b = model.system->addStateVariable("b", 0, 10, 0);
        m = model.system->addMetaVariable("m", 0, 10, 0);
        model.finish();
        state = SymbolicState::allocate(model.system.get());
        // A freshly allocated state has null locations and an empty zone, so both are set before
        // the tests use it.
        state->setLocation(0, model.at(0, 0));
        state->setLocation(1, model.at(1, 0));
        state->getZone().setUnconstrained();
    }
    // The state goes back to a pool owned by the system. The destructor body runs before the
    // members are destroyed, so the model is still alive here.
    ~Decorators() override { SymbolicState::recycle(state); }

    StateModel model;
    Variable* a;
    Variable* b;
    Variable* m;
    SymbolicState* state;
};

TEST_F(Decorators, AStateDecoratorPassesEverythingOn)
{
    StateDecorator decorator(state);
    a->setValue(&decorator, 4);
    m->setValue(&decorator, 6);
    EXPECT_EQ(state->getVariables()[0], 4);
    EXPECT_EQ(state->getMetaVariables()[0], 6);
    // The const reference selects the const overload of getVariables, which must lead to the same
    // array.
    const PublicState& view = decorator;
    EXPECT_EQ(view.getVariables(), state->getVariables());
    // Evaluating x - 0 <= 3 narrows the wrapped zone as well as answering 1.
    EXPECT_EQ(clockBound(x, 0, 3)->evaluate(&decorator), 1);
    EXPECT_EQ(state->getZone().largestUpperEntry(x), dbm::boundLE(3));
    // 0 - x <= -4 means x >= 4, which contradicts the x <= 3 set above.
    EXPECT_FALSE(decorator.satisfies(0, x, dbm::boundLE(-4)));
    // y becomes 2 and x then copies it, so the upper bound of x drops from 3 to 2.
    decorator.updateValue(y, 2);
    decorator.updateClock(x, y);
    EXPECT_EQ(state->getZone().largestUpperEntry(x), dbm::boundLE(2));
    EXPECT_EQ(decorator.getLocation(1), model.at(1, 0));
    EXPECT_EQ(decorator.getSystem(), model.system.get());
    EXPECT_EQ(decorator.getSymbolicState(), state);
    EXPECT_EQ(decorator.getConcreteState(), nullptr);
}

TEST_F(Decorators, AConstStateDecoratorChangesNothing)
{
    ConstStateDecorator decorator(state);
    const PublicState& view = decorator;
    // No array is handed out through either overload, so a caller must expect null here.
    EXPECT_EQ(decorator.getVariables(), nullptr);
    EXPECT_EQ(view.getVariables(), nullptr);
    EXPECT_EQ(decorator.getMetaVariables(), nullptr);
    // x <= -1 holds for no clock valuation, yet the answer is 1, because the constraint is not
    // applied.
    EXPECT_EQ(clockBound(x, 0, -1)->evaluate(&decorator), 1);
    EXPECT_TRUE(decorator.satisfies(0, x, dbm::boundLE(-4)));
    decorator.updateValue(x, 3);
    decorator.updateClock(x, y);
    // A symbolic state throws Bug on this call, so getting past it shows that the call is not
    // passed on.
    decorator.setClockValue(x, 1.0);
    EXPECT_EQ(state->getZone().largestUpperEntry(x), dbm::INF);
    EXPECT_EQ(decorator.getLocation(0), model.at(0, 0));
    EXPECT_EQ(decorator.getSystem(), model.system.get());
    EXPECT_EQ(decorator.getSymbolicState(), nullptr);
    EXPECT_EQ(decorator.getConcreteState(), nullptr);

    ConcreteState concrete(model.system.get());
    // 2.5 is exact in binary, so the value read back through the decorator can be compared with
    // ==.
    concrete.setClockValue(y, 2.5);
    ConstStateDecorator overConcrete(&concrete);
    double value = 0.0;
    overConcrete.getClockValue(y, value);
    EXPECT_EQ(value, 2.5);
}

TEST_F(Decorators, ASimulatingDecoratorUpdatesCopies)
{
    state->getVariables()[0] = 3;
    state->getMetaVariables()[0] = 8;
    // The filler -1 lies outside the range 0 to 10, so the checks below can pass only if the
    // constructor copied the state's values in.
    int32_t variables[2] = {-1, -1};
    int32_t metas[1] = {-1};
    SimulatingStateDecorator decorator(*state, variables, metas);
    EXPECT_EQ(variables[0], 3);
    EXPECT_EQ(metas[0], 8);
    ExpressionRef update = new Assign(a, new Constant(5));
    update->evaluate(&decorator);
    m->setValue(&decorator, 1);
    EXPECT_EQ(variables[0], 5);
    EXPECT_EQ(metas[0], 1);
    EXPECT_EQ(state->getVariables()[0], 3);
    EXPECT_EQ(state->getMetaVariables()[0], 8);
    // Reads go to the copies too: a later expression sees the new 5, not the state's 3.
    EXPECT_EQ(a->getValue(&decorator), 5);
    EXPECT_EQ(clockBound(x, 0, -1)->evaluate(&decorator), 1);
    EXPECT_EQ(state->getZone().largestUpperEntry(x), dbm::INF);
}

TEST(CellScratch, HoldsTheCopiesOfSmallAndLargeStates)
{
    // Covers no integers, a few, one more than localCells and a very large number; one meta
    // variable comes on top in each round.
    for (int32_t count : {0, 3, int32_t(CellScratch::localCells) + 1, 100000}) {
        StateModel model({1}, {});
        for (int32_t k = 0; k < count; ++k)
            model.system->addStateVariable("v" + std::to_string(k), 0, 10, 0);
        model.system->addMetaVariable("m", 0, 10, 0);
        model.finish();
        SymbolicState* state = SymbolicState::allocate(model.system.get());
        // The last integer is marked so that a copy cut short would show. With a count of 0 there
        // is no such cell to index.
        if (count > 0)
            state->getVariables()[count - 1] = 4;
        state->getMetaVariables()[0] = 5;
        // The decorator writes into these cells, so they are declared before it and outlive it.
        CellScratch cells(*state);
        SimulatingStateDecorator decorator(*state, cells.variables(), cells.metaVariables());
        if (count > 0) {
            EXPECT_EQ(decorator.getVariables()[count - 1], 4) << count;
        }
        EXPECT_EQ(decorator.getMetaVariables()[0], 5) << count;
        decorator.getMetaVariables()[0] = 6;
        EXPECT_EQ(state->getMetaVariables()[0], 5) << count;
        SymbolicState::recycle(state);
    }
}

TEST_F(Decorators, AModestStateReadsTheValuesFromBefore)
{
    int32_t buffer[2];
    ModestState modest(state, buffer, 2);
    // a := 1, then b := a. Reads come from the state as it was, so b receives the old 0 instead of
    // 1, although the write to a is already in the buffer.
    ExpressionRef updates =
        new CommaExpression(new Assign(a, new Constant(1)), new Assign(b, a));
    updates->evaluate(&modest);
    EXPECT_EQ(state->getVariables()[0], 0);
    EXPECT_EQ(buffer[0], 1);
    EXPECT_EQ(buffer[1], 0);
    // Meta variables bypass the buffer and change in the state at once, before commit().
    m->setValue(&modest, 4);
    EXPECT_EQ(state->getMetaVariables()[0], 4);
    // Integer writes reach the state here; until this call a still reads 0 there.
    modest.commit();
    EXPECT_EQ(state->getVariables()[0], 1);
    EXPECT_EQ(state->getVariables()[1], 0);
}

// Both bits share one integer, so a write must merge with what the same transition already put in
// the buffer. f[0] := 1 makes the cell 1; f[1] := f[0] reads that 1 and adds 2, giving 3. Reading
// the old bit would leave 1, and merging into the old cell would lose the first bit.
TEST(ModestState, PackedBitsSeeEarlierWritesOfTheTransition)
{
    StateModel model({1}, {});
    std::vector<StateBitVariable*> bits = model.system->addStateBitArray("f", 0, {false, false});
    model.finish();
    SymbolicState* state = SymbolicState::allocate(model.system.get());
    state->getVariables()[0] = 0;
    int32_t buffer[1];
    ModestState modest(state, buffer, 1);
    ExpressionRef updates = new CommaExpression(new Assign(bits[0], new Constant(1)),
                                                new Assign(bits[1], bits[0]));
    updates->evaluate(&modest);
    modest.commit();
    EXPECT_EQ(state->getVariables()[0], 3);
    SymbolicState::recycle(state);
}

TEST_F(Decorators, AStepBackRecorderRecordsConstraintsResetsAndCopies)
{
    state->getVariables()[0] = 2;
    int32_t variables[2];
    int32_t metas[1];
    StepBackRecorder recorder(*state, variables, metas);
    EXPECT_EQ(clockBound(0, x, -2)->evaluate(&recorder), 1);
    // Writing 0 to the variable behind clock x arrives as a reset, recorded as {1, 0}.
    model.system->getVariable(model.system->getClockList()[x])->setValue(&recorder, 0);
    ExpressionRef update = new CommaExpression(new Assign(a, new Constant(7)), new CopyClock(y, x));
    update->evaluate(&recorder);
    // Copying a clock to itself adds no entry to the resets.
    recorder.updateClock(x, x);
    // A copy is stored with its source index negated, so this becomes {3, -4}, just as y := x
    // became {2, -1}. A number that is not negative is a value.
    recorder.record(3, 4);
    EXPECT_EQ(triplesOf(recorder.getConstraints()), (Triples{{0, 1, -3}}));
    EXPECT_EQ(recorder.getResets(), (std::vector<StepBackRecorder::Reset>{{1, 0}, {2, -1}, {3, -4}}));
    EXPECT_EQ(variables[0], 7);
    EXPECT_EQ(state->getVariables()[0], 2);
    EXPECT_EQ(state->getZone().largestUpperEntry(x), dbm::INF);
    EXPECT_TRUE(recorder.satisfies(0, x, dbm::boundLE(-100)));
}

TEST_F(Decorators, AResetIndicatorMovesConcreteClocks)
{
    ConcreteState concrete(model.system.get());
    concrete.setLocation(0, model.at(0, 1));
    concrete.setLocation(1, model.at(1, 0));
    concrete.setClockValue(x, 2.5);
    concrete.setClockValue(y, 4.0);
    // The target starts as a copy, so a clock that no update touches would keep its value.
    ConcreteState target(concrete);
    int32_t variables[2];
    int32_t metas[1];
    ResetIndicator indicator(concrete, variables, metas, target.getClockValues());
    // y takes the 2.5 of x before x is set to 1 below. Clock writes go to the target and integer
    // writes to the buffer, while the source state keeps 2.5, 4.0 and a = 0.
    ExpressionRef update = new CommaExpression(new Assign(a, new Constant(3)), new CopyClock(y, x));
    update->evaluate(&indicator);
    indicator.updateValue(x, 1);
    EXPECT_EQ(target.getClockValues()->values[x], 1.0);
    EXPECT_EQ(target.getClockValues()->values[y], 2.5);
    EXPECT_EQ(concrete.getClockValues()->values[x], 2.5);
    EXPECT_EQ(concrete.getClockValues()->values[y], 4.0);
    EXPECT_EQ(variables[0], 3);
    EXPECT_EQ(concrete.getVariables()[0], 0);
    EXPECT_EQ(indicator.getLocation(0), model.at(0, 1));
}

TEST_F(Decorators, AConstraintRecorderCollectsEveryConstraint)
{
    std::vector<dbm::difference_t> output;
    ConstraintRecorder recorder(*state, output);
    // The second contradicts the first; both are recorded all the same.
    ExpressionRef guard = makeConjunction(clockBound(x, 0, 1), clockBound(0, x, -3));
    // Each constraint answers 1 whatever it says, so the conjunction goes on to its second
    // operand.
    EXPECT_EQ(guard->evaluate(&recorder), 1);
    EXPECT_EQ(triplesOf(output), (Triples{{1, 0, 3}, {0, 1, -5}}));
    // Unlike clock constraints, variable writes go straight through to the wrapped state.
    a->setValue(&recorder, 9);
    m->setValue(&recorder, 2);
    EXPECT_EQ(state->getVariables()[0], 9);
    EXPECT_EQ(state->getMetaVariables()[0], 2);
    EXPECT_EQ(state->getZone().largestUpperEntry(x), dbm::INF);
}

// The collectors over a model whose locations and edges carry guards and
// invariants: P0.L0 has x <= 5, P1.L0 has y <= 7; P0's edge has guard x >= 1
// and receives, P1's edge has guard y >= 2 and sends.
class Collectors : public ::testing::Test
{
protected:
    Collectors() : model({2, 2}, {"x", "y"})
    {
        model.at(0, 0)->setInvariant(clockBound(x, 0, 5), "x <= 5");
        model.at(1, 0)->setInvariant(clockBound(y, 0, 7), "y <= 7");
        // Lower bounds are written from the reference clock: 0 - x <= -1 is x >= 1.
        Edge* receive = model.edge(0, 0, 1, clockBound(0, x, -1));
        receive->setSync(new Constant(-1), {-1}, "c?");
        Edge* send = model.edge(1, 0, 1, clockBound(0, y, -2));
        send->setSync(new Constant(1), {1}, "c!");
        model.finish();
        transition[0] = receive;
        transition[1] = send;
        state = SymbolicState::allocate(model.system.get());
        state->setLocation(0, model.at(0, 0));
        state->setLocation(1, model.at(1, 0));
        state->getZone().setUnconstrained();
    }
    ~Collectors() override { SymbolicState::recycle(state); }

    StateModel model;
    // One edge per process; the third entry stays null. The collectors receive the array without a
    // count.
    Edge* transition[3] = {nullptr, nullptr, nullptr};
    SymbolicState* state;
};

TEST_F(Collectors, CollectInvariantsOfTheSelectedProcesses)
{
    // Weak bounds as numbers: x <= 5 gives 2 * 5 + 1 = 11 and y <= 7 gives 15.
    const Triples both{{1, 0, 11}, {2, 0, 15}};
    const Triples second{{2, 0, 15}};
    // Indexed by process: the 0 leaves out P0 and the 1 keeps P1.
    const char onlySecond[] = {0, 1};
    struct Case
    {
        const char* mask;
        int32_t group;
        Triples expected;
    };
    // With group -1 a null mask selects both processes. With group 0 a null mask selects neither
    // here, while a mask still selects P1.
    for (const Case& c : {Case{nullptr, -1, both}, Case{onlySecond, -1, second},
                          Case{onlySecond, 0, second}, Case{nullptr, 0, {}}}) {
        std::vector<dbm::difference_t> output;
        ConstraintRecorder::collectInvariants(*state, output, c.mask, c.group);
        EXPECT_EQ(triplesOf(output), c.expected) << c.group;
    }
    // P0.L1 has no invariant, so just the bound of P1 is left.
    state->setLocation(0, model.at(0, 1));
    std::vector<dbm::difference_t> output;
    ConstraintRecorder::collectInvariants(*state, output, nullptr, -1);
    EXPECT_EQ(triplesOf(output), second);
}

// P0's edge receives, so its source invariant x <= 5 is left out and y <= 7 of the sender remains.
TEST_F(Collectors, CollectSourceInvariantsOfEdgesThatDoNotReceive)
{
    std::vector<dbm::difference_t> output;
    ConstraintRecorder::collectSourceInvariants(*state, output, transition);
    EXPECT_EQ(triplesOf(output), (Triples{{2, 0, 15}}));
}

// Guards come from the receiving edge as well, in transition order: x >= 1 gives 2 * -1 + 1 = -1
// and y >= 2 gives -3. The zone is not narrowed, so the lower bound of x is still 0.
TEST_F(Collectors, CollectGuardsOfEveryEdge)
{
    std::vector<dbm::difference_t> output;
    ConstraintRecorder::collectGuards(*state, output, transition);
    EXPECT_EQ(triplesOf(output), (Triples{{0, 1, -1}, {0, 2, -3}}));
    EXPECT_EQ(state->getZone().largestEntry(x), dbm::LE_ZERO);
}

} // namespace
