/*
 * Checks a state that holds one value per clock as a double, beside its locations and variables.
 * Most tests declare variables and invariants on a StateModel, call finish() and then build the
 * state from its system. Constraints are tested against the stored values and narrow nothing, so
 * several tests read the values back to show that they stayed. Other tests cover clock updates,
 * copies into concrete and symbolic states, creation of the initial state, and the rules that
 * forbid delay.
 */
#include "verifier/system/concrete_state.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "state_model.h"
#include "verifier/system/exceptions.h"
#include "verifier/system/symbolic_state.h"

namespace {

using testing_support::clockBound;
using testing_support::StateModel;

constexpr uint32_t x = 1;
constexpr uint32_t y = 2;

struct BoundCase
{
    const char* name;
    double value;     // x
    bool strict;      // x < 3 rather than x <= 3
    bool expected;
};

class ConcreteBounds : public ::testing::TestWithParam<BoundCase>
{
};

// x <= 3 holds up to a rounding tolerance; x < 3 holds strictly below.
TEST_P(ConcreteBounds, TestConstraintsWithinTheTolerance)
{
    const BoundCase& c = GetParam();
    StateModel model({1}, {"x", "y"});
    model.finish();
    ConcreteState state(model.system.get());
    state.setClockValue(x, c.value);
    const dbm::entry_t bound = dbm::makeBound(3, c.strict);
    const dbm::difference_t constraint{x, 0, bound};
    // constrain and satisfies must apply the same tolerance, so both are asked about the same
    // bound.
    EXPECT_EQ(state.constrain(&constraint, 1), c.expected);
    EXPECT_EQ(state.satisfies(x, 0, bound), c.expected);
    double value = 0.0;
    state.getClockValue(x, value);
    // The comparison is exact: a value accepted within the tolerance must not be rounded to the
    // bound.
    EXPECT_EQ(value, c.value);
}

// The tolerance helps x <= 3 but not x < 3. An excess of 5e-15 is accepted and one of 1e-11 is
// refused, so its size lies between the two.
INSTANTIATE_TEST_SUITE_P(
    Table, ConcreteBounds,
    ::testing::Values(BoundCase{"JustAboveWithinTolerance", 3 + 5e-15, false, true},
                      BoundCase{"JustAboveIsNotBelow", 3 + 5e-15, true, false},
                      BoundCase{"ExactlyAtIsNotBelow", 3.0, true, false},
                      BoundCase{"JustBelowIsBelow", 2.99999, true, true},
                      BoundCase{"ExactlyAt", 3.0, false, true},
                      BoundCase{"BeyondTheTolerance", 3.00000000001, false, false}),
    [](const ::testing::TestParamInfo<BoundCase>& info) { return std::string(info.param.name); });

TEST(ConcreteState, ConstrainTestsDifferencesAndChangesNothing)
{
    StateModel model({1}, {"x", "y"});
    model.finish();
    ConcreteState state(model.system.get());
    state.setClockValue(x, 4.0);
    state.setClockValue(y, 1.5);
    // An empty list of constraints holds, and the array may then be null.
    EXPECT_TRUE(state.constrain(nullptr, 0));
    // x - y is 2.5, so the first constraint holds, but y - x = -2.5 is not below -3. One failing
    // constraint makes the whole call false.
    const dbm::difference_t differences[] = {{x, y, dbm::boundLE(3)}, {y, x, dbm::boundLS(-3)}};
    EXPECT_FALSE(state.constrain(differences, 2));
    const dbm::difference_t loose[] = {{x, y, dbm::boundLS(3)}, {y, 0, dbm::boundLE(2)}};
    EXPECT_TRUE(state.constrain(loose, 2));
    // Nothing is narrowed: the values stay.
    EXPECT_EQ(state.getClockValues()->values[x], 4.0);
    EXPECT_EQ(state.getClockValues()->values[y], 1.5);
    // The count includes the reference clock at index 0, whose value is 0.
    EXPECT_EQ(state.getClockValues()->count, 3);
    EXPECT_EQ(state.getClockValues()->values[0], 0.0);
}

TEST(ConcreteState, UpdatesClocks)
{
    StateModel model({1}, {"x", "y"});
    model.finish();
    ConcreteState state(model.system.get());
    state.updateValue(x, 7);
    double value = 0.0;
    state.getClockValue(x, value);
    EXPECT_EQ(value, 7.0);
    // The target comes first: y takes the value of x.
    state.updateClock(y, x);
    EXPECT_EQ(state.getClockValues()->values[y], 7.0);
    // A concrete state answers itself for its own kind and null for the other, which lets a caller
    // tell the two apart.
    EXPECT_EQ(state.getConcreteState(), &state);
    EXPECT_EQ(state.getSymbolicState(), nullptr);
}

TEST(ConcreteState, CopiesAClockPlusAnOffsetNeverBelowZero)
{
    StateModel model({1}, {"x", "y"});
    model.finish();
    ConcreteState state(model.system.get());
    state.setClockValue(y, 2.5);
    // x becomes 2.5 - 2 = 0.5. The next call would give 2.5 - 3 = -0.5, so it answers false and x
    // keeps 0.5.
    EXPECT_TRUE(state.updateClockOffset(x, y, -2));
    EXPECT_EQ(state.getClockValues()->values[x], 0.5);
    EXPECT_FALSE(state.updateClockOffset(x, y, -3));
    EXPECT_EQ(state.getClockValues()->values[x], 0.5);
    // Source and target may be the same clock, which shifts it in place: 2.5 + 4 = 6.5.
    EXPECT_TRUE(state.updateClockOffset(y, y, 4));
    EXPECT_EQ(state.getClockValues()->values[y], 6.5);
}

TEST(ConcreteState, CopiesAreIndependent)
{
    // The process has two locations, so the copied location can differ from the first one.
    StateModel model({2}, {"x"});
    model.system->addStateVariable("i", 0, 10, 0);
    model.system->addMetaVariable("m", 0, 10, 0);
    model.finish();
    ConcreteState state(model.system.get());
    state.setLocation(0, model.at(0, 1));
    state.getVariables()[0] = 4;
    state.getMetaVariables()[0] = 5;
    state.setClockValue(x, 2.5);

    ConcreteState copy(state);
    EXPECT_EQ(copy.getLocation(0), model.at(0, 1));
    EXPECT_EQ(copy.getVariables()[0], 4);
    EXPECT_EQ(copy.getMetaVariables()[0], 5);
    EXPECT_EQ(copy.getClockValues()->values[x], 2.5);
    // Changing the copy and then reading the original shows that the two do not share their clock
    // values.
    copy.setClockValue(x, 1.0);
    EXPECT_EQ(state.getClockValues()->values[x], 2.5);

    ConcreteState other(model.system.get());
    // copyInto overwrites a state that already exists and must carry over the same parts as the
    // copy constructor.
    state.copyInto(other);
    EXPECT_EQ(other.getLocation(0), model.at(0, 1));
    EXPECT_EQ(other.getVariables()[0], 4);
    EXPECT_EQ(other.getMetaVariables()[0], 5);
    EXPECT_EQ(other.getClockValues()->values[x], 2.5);
}

TEST(ConcreteState, HandsItsDiscretePartToASymbolicStateWithEveryValuation)
{
    StateModel model({2}, {"x", "y"});
    model.system->addStateVariable("i", 0, 10, 0);
    model.system->addMetaVariable("m", 0, 10, 0);
    model.finish();
    ConcreteState state(model.system.get());
    state.setLocation(0, model.at(0, 1));
    state.getVariables()[0] = 4;
    state.getMetaVariables()[0] = 5;
    state.setClockValue(x, 2.5);
    state.setClockValue(y, 9.0);

    SymbolicState* target = SymbolicState::allocate(model.system.get());
    // The target starts with the origin as its zone, so the full zone found below must come from
    // copyDiscreteInto. The values 2.5 and 9.0 are not handed over.
    target->getZone().setOrigin();
    state.copyDiscreteInto(*target);
    EXPECT_EQ(target->getLocation(0), model.at(0, 1));
    EXPECT_EQ(target->getVariables()[0], 4);
    EXPECT_EQ(target->getMetaVariables()[0], 5);
    // Three dimensions: the reference clock, x and y.
    dbm::fed_t everything(3);
    everything.setUnconstrained();
    EXPECT_EQ(target->getZone().compareMembers(everything), dbm::EQUAL);
    SymbolicState::recycle(target);
}

TEST(ConcreteStateInitial, SetsInitialValuesAndLocations)
{
    StateModel model({2, 3}, {"x"});
    model.system->addStateVariable("i", 0, 10, 3);
    model.system->addStateVariable("j", 0, 10, 11);
    model.system->addMetaVariable("m", -5, 5, -2);
    // The bits share one cell behind i and j. Bits 0 and 2 are set, which gives 1 + 4 = 5.
    model.system->addStateBitArray("b", 0, {true, false, true});
    // Process 0 gets no explicit initial location and is expected in its location 0.
    model.processes[1]->setInitialLocation(model.at(1, 2));
    model.at(1, 2)->setInvariant(clockBound(x, 0, 5), "x <= 5");
    model.finish();
    std::unique_ptr<ConcreteState> state = ConcreteState::createInitialState(model.system.get());
    EXPECT_EQ(state->getLocation(0), model.at(0, 0));
    EXPECT_EQ(state->getLocation(1), model.at(1, 2));
    EXPECT_EQ(state->getVariables()[0], 3);
    // Out of range: the cell keeps 0.
    EXPECT_EQ(state->getVariables()[1], 0);
    EXPECT_EQ(state->getVariables()[2], 5);
    EXPECT_EQ(state->getMetaVariables()[0], -2);
    EXPECT_EQ(state->getClockValues()->values[x], 0.0);
}

// The leak check of the sanitizer build shows that the refused state is
// freed.
TEST(ConcreteStateInitial, AViolatedInvariantIsRefused)
{
    StateModel model({1}, {"x"});
    // The constraint 0 - x <= -1 means x >= 1, which fails because the clocks start at 0.
    model.at(0, 0)->setInvariant(clockBound(0, x, -1), "x >= 1");
    model.finish();
    EXPECT_THROW(ConcreteState::createInitialState(model.system.get()),
                 InitialStateUndefinedException);
}

TEST(ConcreteStateUrgency, DelayIsRefusedInUrgentAndCommittedLocations)
{
    // A normal, an urgent and a committed location, each of its own process;
    // no channel at all.
    base::ObjectRef<System> system(new System);
    system->addClock("t(0)");
    system->setNumberOfLocations(3);
    // One letter per process: n is normal, u is urgent and c is committed. The committed flag is
    // passed to appendLocation before the urgent one.
    const std::string kinds = "nuc";
    std::vector<Location*> locations;
    for (int32_t p = 0; p < 3; ++p) {
        Location* location = appendLocation(system->getLocationTable(), p, 0, "L0",
                                            kinds[std::size_t(p)] == 'c',
                                            kinds[std::size_t(p)] == 'u');
        ProcessRef process(new Process(1, "P" + std::to_string(p)));
        process->setLocation(0, location);
        process->setInitialLocation(location);
        system->addProcess(process);
        locations.push_back(location);
    }
    // The system is analysed once all processes are added and before a state is built from it.
    system->analyseProcesses();
    ConcreteState state(system.get());
    for (int32_t p = 0; p < 3; ++p)
        state.setLocation(p, locations[std::size_t(p)]);

    // One entry per process; a nonzero entry selects the process whose location counts.
    const char normal[] = {1, 0, 0};
    const char urgent[] = {0, 1, 0};
    const char committed[] = {0, 0, 1};
    EXPECT_TRUE(state.isDelayAllowed(normal));
    EXPECT_FALSE(state.isDelayAllowed(urgent));
    EXPECT_FALSE(state.isDelayAllowed(committed));
    // Null selects all processes, so the urgent and the committed location are both taken into
    // account.
    EXPECT_FALSE(state.isDelayAllowed(nullptr));
    EXPECT_FALSE(state.inUrgentLocation(normal));
    EXPECT_TRUE(state.inUrgentLocation(urgent));
    EXPECT_TRUE(state.inUrgentLocation(nullptr));
    EXPECT_FALSE(state.hasEnabledUrgentSync(nullptr));
    EXPECT_TRUE(state.inCommittedLocation());
    // Process 2 moves to the normal location of process 0, after which no process is in a
    // committed one.
    state.setLocation(2, locations[0]);
    EXPECT_FALSE(state.inCommittedLocation());
}

} // namespace
