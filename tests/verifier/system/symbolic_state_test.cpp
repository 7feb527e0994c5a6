/*
 * Exercises symbolic states, which pair a discrete part with a zone of clock valuations, from
 * pooling and copying to comparison, clock operations, delay and text output. Most tests build a
 * model, finish it, take a state from the system's pool through stateAt and hold it in Pooled,
 * which gives it back at the end of the scope. Recycled states keep their contents, so whoever
 * allocates one must set what it relies on. Zones are checked through their bounds or through the
 * exact text written.
 */
#include "verifier/system/symbolic_state.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "state_model.h"
#include "verifier/system/exceptions.h"

namespace {

using testing_support::clockBound;
using testing_support::rate;
using testing_support::StateModel;

// Index 0 is the reference clock, so the model's first two named clocks are 1 and 2.
constexpr uint32_t x = 1;
constexpr uint32_t y = 2;

// A state in the given locations of the model's processes, with the zone of
// every valuation narrowed by the constraints.
SymbolicState* stateAt(StateModel& model, const std::vector<int32_t>& locations,
                       const std::vector<dbm::difference_t>& constraints = {})
{
    // The pool may return a used state, so locations and zone are set afresh here. Integers, meta
    // variables and trace fields are not: they keep what the previous user left, or zero in a new
    // state.
    SymbolicState* state = SymbolicState::allocate(model.system.get());
    for (std::size_t p = 0; p < locations.size(); ++p)
        state->setLocation(int32_t(p), model.at(int32_t(p), locations[p]));
    state->getZone().setUnconstrained();
    // With no constraints the vector's data pointer may be null, so the call is skipped.
    if (!constraints.empty())
        state->constrain(constraints.data(), uint32_t(constraints.size()));
    return state;
}

// Gives a state back to its pool when the test ends.
struct Pooled
{
    // Takes over an allocated state. Declare it after the model, so that it is destroyed first and
    // the pool still exists when the state returns.
    explicit Pooled(SymbolicState* s) : state(s) {}
    ~Pooled() { SymbolicState::recycle(state); }
    // A copy would recycle the same state twice, and the pool would then hand it to two users.
    Pooled(const Pooled&) = delete;
    Pooled& operator=(const Pooled&) = delete;
    SymbolicState* operator->() const { return state; }
    SymbolicState& operator*() const { return *state; }
    SymbolicState* state;
};

dbm::difference_t upper(uint32_t clock, int32_t value) { return {clock, 0, dbm::boundLE(value)}; }
// A lower bound is an upper bound on the negated clock: clock >= 2 is stored as 0 - clock <= -2.
dbm::difference_t lower(uint32_t clock, int32_t value) { return {0, clock, dbm::boundLE(-value)}; }

TEST(SymbolicStatePool, AColdPoolMakesAFreshState)
{
    StateModel model({2, 2}, {"x", "y"});
    // The declared initial values are 3 and 4, yet a new state holds 0 in both cells; allocating
    // does not apply them.
    model.system->addStateVariable("i", 0, 10, 3);
    model.system->addMetaVariable("m", 0, 10, 4);
    model.finish();
    Pooled state(SymbolicState::allocate(model.system.get()));
    EXPECT_EQ(state->getSystem(), model.system.get());
    EXPECT_TRUE(state->getZone().isEmpty());
    // The reference clock plus x and y.
    EXPECT_EQ(state->getZone().dimension(), 3u);
    EXPECT_EQ(state->getTraceFlag(), 0);
    EXPECT_EQ(state->getTraceIndex(), -1);
    EXPECT_EQ(state->getLocation(0), nullptr);
    EXPECT_EQ(state->getLocation(1), nullptr);
    EXPECT_EQ(state->getVariables()[0], 0);
    EXPECT_EQ(state->getMetaVariables()[0], 0);
    EXPECT_EQ(state->getSymbolicState(), state.state);
    EXPECT_EQ(state->getConcreteState(), nullptr);
}

TEST(SymbolicStatePool, GivesBackTheLastRecycledStateWithItsContents)
{
    StateModel model({3}, {"x"});
    model.system->addStateVariable("i", 0, 10, 0);
    model.finish();
    System* system = model.system.get();
    SymbolicState* first = stateAt(model, {2}, {upper(x, 4)});
    first->getVariables()[0] = 7;
    first->setTraceFlag(1);
    first->setTraceIndex(12);
    // Allocated while the first is still in use, so it has to be a different object.
    SymbolicState* second = SymbolicState::allocate(system);
    SymbolicState::recycle(first);
    SymbolicState::recycle(second);

    // The pool works as a stack: the state recycled last comes back first, and allocating removes
    // it from the pool.
    EXPECT_EQ(SymbolicState::allocate(system), second);
    SymbolicState* again = SymbolicState::allocate(system);
    ASSERT_EQ(again, first);
    // Nothing was cleared on the way through the pool: location, integer, trace fields and zone
    // are all as they were left.
    EXPECT_EQ(again->getLocation(0), model.at(0, 2));
    EXPECT_EQ(again->getVariables()[0], 7);
    EXPECT_EQ(again->getTraceFlag(), 1);
    EXPECT_EQ(again->getTraceIndex(), 12);
    EXPECT_EQ(again->getZone().largestUpperEntry(x), dbm::boundLE(4));
    SymbolicState::recycle(second);
    SymbolicState::recycle(again);
    // The system deletes both with itself (the leak check watches that).
    EXPECT_EQ(system->getFreeStates().size(), 2u);
}

TEST(SymbolicStatePool, ANullEntryGivesANewState)
{
    StateModel model({1});
    model.finish();
    // A null entry is taken off the list and replaced by a new state, so the list ends up empty.
    model.system->getFreeStates().push_back(nullptr);
    Pooled state(SymbolicState::allocate(model.system.get()));
    EXPECT_NE(state.state, nullptr);
    EXPECT_TRUE(model.system->getFreeStates().empty());
}

class SymbolicStateCopies : public ::testing::Test
{
protected:
    SymbolicStateCopies() : model({2, 2}, {"x"})
    {
        model.system->addStateVariable("i", 0, 10, 0);
        model.system->addMetaVariable("m", 0, 10, 0);
        model.finish();
        original = stateAt(model, {1, 0}, {upper(x, 5)});
        original->getVariables()[0] = 3;
        original->getMetaVariables()[0] = 6;
        original->setTraceFlag(1);
        original->setTraceIndex(9);
    }
    ~SymbolicStateCopies() override { SymbolicState::recycle(original); }

    // Compares everything except the zone with the values the constructor set, which differ from
    // those of a new state.
    void expectSameDiscretePart(const SymbolicState& copy) const
    {
        EXPECT_EQ(copy.getLocation(0), model.at(0, 1));
        EXPECT_EQ(copy.getLocation(1), model.at(1, 0));
        EXPECT_EQ(copy.getVariableVector()[0], 3);
        EXPECT_EQ(copy.getMetaVector()[0], 6);
        EXPECT_EQ(copy.getTraceFlag(), 1);
        EXPECT_EQ(copy.getTraceIndex(), 9);
    }

    StateModel model;
    SymbolicState* original;
};

TEST_F(SymbolicStateCopies, CloneSharesTheZoneUntilOneSideChanges)
{
    // Both copies are made before the loop body first runs, so all three states share one zone at
    // that point. Narrowing the first copy must leave the second, checked in the next round, still
    // sharing with the original.
    for (SymbolicState* copy : {original->clone(), original->duplicate()}) {
        Pooled held(copy);
        expectSameDiscretePart(*copy);
        // The same header address means the zone is shared and not copied.
        EXPECT_EQ(copy->getZone().header(), original->getZone().header());
        // The temporary vector lives until the end of the full expression, long enough for the
        // call.
        EXPECT_TRUE(copy->constrain(std::vector<dbm::difference_t>{upper(x, 2)}.data(), 1));
        EXPECT_EQ(copy->getZone().largestUpperEntry(x), dbm::boundLE(2));
        EXPECT_EQ(original->getZone().largestUpperEntry(x), dbm::boundLE(5));
        copy->getVariables()[0] = 4;
        EXPECT_EQ(original->getVariables()[0], 3);
    }
}

TEST_F(SymbolicStateCopies, DiscreteCopiesLeaveTheTargetZone)
{
    // Puts a state with a known zone, x <= 1, into the pool, so that cloneDiscrete picks up
    // exactly this object.
    SymbolicState* other = stateAt(model, {0, 1}, {upper(x, 1)});
    SymbolicState::recycle(other);
    Pooled copy(original->cloneDiscrete());
    ASSERT_EQ(copy.state, other);
    expectSameDiscretePart(*copy);
    // The zone is the previous user's, not the original's x <= 5. A caller of cloneDiscrete has to
    // set the zone itself.
    EXPECT_EQ(copy->getZone().largestUpperEntry(x), dbm::boundLE(1));

    Pooled target(stateAt(model, {0, 0}, {upper(x, 8)}));
    original->copyDiscreteTo(*target);
    expectSameDiscretePart(*target);
    EXPECT_EQ(target->getZone().largestUpperEntry(x), dbm::boundLE(8));

    // Unlike the two discrete copies, assign takes the zone as well, by sharing it.
    target->assign(*original);
    expectSameDiscretePart(*target);
    EXPECT_EQ(target->getZone().header(), original->getZone().header());
}

TEST_F(SymbolicStateCopies, EqualDiscreteLooksAtLocationsAndIntegersOnly)
{
    Pooled copy(original->clone());
    // Alters the meta variable, trace index and zone, none of which may affect the result.
    copy->getMetaVariables()[0] = 0;
    copy->setTraceIndex(1);
    copy->getZone().setOrigin();
    EXPECT_TRUE(original->equalDiscrete(*copy));
    copy->getVariables()[0] = 4;
    EXPECT_FALSE(original->equalDiscrete(*copy));
    // Restores the integer so that the location is the one remaining difference.
    copy->getVariables()[0] = 3;
    copy->setLocation(1, model.at(1, 1));
    EXPECT_FALSE(original->equalDiscrete(*copy));
}

// The value a test gives each state, read from its first meta variable.
int32_t metaValue(SymbolicState* state) { return state->getMetaVariables()[0]; }

// One comparison of two states with equal discrete parts. The expected result is 0 for different,
// 1 when this state includes the other, 2 when it is included and 3 when they are equal. With a
// value function a smaller value counts as including, and the result fits a bitwise and of both
// verdicts: zones 7 and 5 give 1, values 7 and 4 give 2, and 1 & 2 is 0.
struct RelationCase
{
    const char* name;
    int32_t thisUpper;   // x <= thisUpper in this state
    int32_t otherUpper;  // and in the other
    bool valueFunction;
    int32_t thisValue;   // meta variable, the value function's result
    int32_t otherValue;
    int32_t expected;
};

class SymbolicStateRelation : public ::testing::TestWithParam<RelationCase>
{
protected:
};

TEST_P(SymbolicStateRelation, ComparesZonesOfEqualDiscreteParts)
{
    const RelationCase& c = GetParam();
    StateModel model({2}, {"x"});
    model.system->addStateVariable("i", 0, 10, 0);
    model.system->addMetaVariable("m", 0, 10, 0);
    model.finish();
    Pooled a(stateAt(model, {1}, {upper(x, c.thisUpper)}));
    Pooled b(stateAt(model, {1}, {upper(x, c.otherUpper)}));
    a->getMetaVariables()[0] = c.thisValue;
    b->getMetaVariables()[0] = c.otherValue;
    // Null switches the value comparison off; evaluateValueFunction then answers 0 whatever the
    // meta variable holds.
    model.system->setValueFunction(c.valueFunction ? metaValue : nullptr);
    EXPECT_EQ(a->relation(*b), c.expected);
    EXPECT_EQ(SymbolicState::evaluateValueFunction(a.state), c.valueFunction ? c.thisValue : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SymbolicStateRelation,
    ::testing::Values(
        RelationCase{"Equal", 5, 5, false, 0, 0, 3},
        RelationCase{"Includes", 7, 5, false, 0, 0, 1},
        RelationCase{"IsIncluded", 5, 7, false, 0, 0, 2},
        RelationCase{"MetaVariablesDoNotCount", 5, 5, false, 1, 2, 3},
        RelationCase{"EqualZonesSmallerValueIncludes", 5, 5, true, 4, 7, 1},
        RelationCase{"EqualZonesLargerValueIsIncluded", 5, 5, true, 7, 4, 2},
        RelationCase{"EqualZonesEqualValues", 5, 5, true, 4, 4, 3},
        RelationCase{"LargerZoneLargerValueIsDifferent", 7, 5, true, 7, 4, 0},
        RelationCase{"LargerZoneSmallerValueIncludes", 7, 5, true, 4, 7, 1},
        RelationCase{"SmallerZoneLargerValueIsIncluded", 5, 7, true, 7, 4, 2},
        RelationCase{"SmallerZoneSmallerValueIsDifferent", 5, 7, true, 4, 7, 0}),
    [](const ::testing::TestParamInfo<RelationCase>& info) { return std::string(info.param.name); });

TEST(SymbolicStateRelation, DifferentDiscretePartsAreDifferent)
{
    StateModel model({2}, {"x"});
    model.system->addStateVariable("i", 0, 10, 0);
    model.finish();
    Pooled a(stateAt(model, {1}));
    Pooled b(stateAt(model, {0}));
    // Both zones are unconstrained, so the location alone makes the states different. Once it
    // matches, the result becomes 3, until the integer differs.
    EXPECT_EQ(a->relation(*b), 0);
    b->setLocation(0, model.at(0, 1));
    EXPECT_EQ(a->relation(*b), 3);
    b->getVariables()[0] = 1;
    EXPECT_EQ(a->relation(*b), 0);
}

TEST(SymbolicStateClocks, ConstrainNarrowsAndSatisfiesOnlyTests)
{
    StateModel model({1}, {"x", "y"});
    model.finish();
    Pooled state(stateAt(model, {0}, {upper(x, 10)}));
    // x ranges over 0 to 10: some valuations have x < 3 but none has x > 10. Neither question
    // narrows the zone.
    EXPECT_TRUE(state->satisfies(x, 0, dbm::boundLS(3)));
    EXPECT_FALSE(state->satisfies(0, x, dbm::boundLS(-10)));
    EXPECT_EQ(state->getZone().largestUpperEntry(x), dbm::boundLE(10));

    // An array needs at least one element; the count of 0 is what makes the list empty.
    const dbm::difference_t none[1] = {};
    EXPECT_TRUE(state->constrain(none, 0));
    const dbm::difference_t above[] = {lower(x, 4), upper(y, 2)};
    EXPECT_TRUE(state->constrain(above, 2));
    // largestEntry gives the bound on 0 - x, so -4 here means x >= 4.
    EXPECT_EQ(state->getZone().largestEntry(x), dbm::boundLE(-4));
    EXPECT_EQ(state->getZone().largestUpperEntry(y), dbm::boundLE(2));
    // x <= 3 contradicts x >= 4. The call answers false and leaves the zone empty; the earlier
    // zone is not restored.
    const dbm::difference_t beyond[] = {upper(x, 3)};
    EXPECT_FALSE(state->constrain(beyond, 1));
    EXPECT_TRUE(state->getZone().isEmpty());
}

TEST(SymbolicStateClocks, ResetsAndCopiesClocks)
{
    StateModel model({1}, {"x", "y"});
    model.finish();
    Pooled state(stateAt(model, {0}, {lower(x, 2), upper(x, 4), lower(y, 7), upper(y, 7)}));
    // A reset fixes the clock from both sides: x <= 1 and 0 - x <= -1.
    state->updateValue(x, 1);
    EXPECT_EQ(state->getZone().largestUpperEntry(x), dbm::boundLE(1));
    EXPECT_EQ(state->getZone().largestEntry(x), dbm::boundLE(-1));
    // Copying a clock to itself must leave its value of 1 alone.
    state->updateClock(x, x);
    EXPECT_EQ(state->getZone().largestUpperEntry(x), dbm::boundLE(1));
    state->updateClock(x, y);
    EXPECT_EQ(state->getZone().largestUpperEntry(x), dbm::boundLE(7));
    EXPECT_EQ(state->getZone().largestEntry(x), dbm::boundLE(-7));
}

// y lies in [2, 5]: taking 2 from it keeps every value, taking 3 would make
// some negative and leaves the zone as it was.
TEST(SymbolicStateClocks, CopiesAClockPlusAnOffsetNeverBelowZero)
{
    StateModel model({1}, {"x", "y"});
    model.finish();
    Pooled state(stateAt(model, {0}, {lower(y, 2), upper(y, 5)}));
    // [2, 5] plus 4 gives x in [6, 9]; the lower end appears as the bound -6.
    EXPECT_TRUE(state->updateClockOffset(x, y, 4));
    EXPECT_EQ(state->getZone().largestUpperEntry(x), dbm::boundLE(9));
    EXPECT_EQ(state->getZone().largestEntry(x), dbm::boundLE(-6));
    EXPECT_TRUE(state->updateClockOffset(x, y, -2));
    EXPECT_EQ(state->getZone().largestUpperEntry(x), dbm::boundLE(3));
    EXPECT_EQ(state->getZone().largestEntry(x), dbm::boundLE(0));
    // 2 - 3 would be -1, so the call answers false and x keeps the range [0, 3] from the previous
    // copy.
    EXPECT_FALSE(state->updateClockOffset(x, y, -3));
    EXPECT_EQ(state->getZone().largestUpperEntry(x), dbm::boundLE(3));
    // Source and target may be the same clock: y moves from [2, 5] up by 1, so its upper bound is
    // 6.
    EXPECT_TRUE(state->updateClockOffset(y, y, 1));
    EXPECT_EQ(state->getZone().largestUpperEntry(y), dbm::boundLE(6));
}

TEST(SymbolicStateClocks, HasNoSingleClockValue)
{
    StateModel model({1}, {"x"});
    model.finish();
    Pooled state(stateAt(model, {0}));
    double value = 1.0;
    // The message is compared too, so the exception is caught by hand; ADD_FAILURE reports the
    // case where nothing is thrown.
    try {
        state->setClockValue(x, 2.0);
        ADD_FAILURE();
    } catch (const Bug& e) {
        EXPECT_STREQ(e.what(), "SymbolicState: clock <- double");
    }
    try {
        state->getClockValue(x, value);
        ADD_FAILURE();
    } catch (const Bug& e) {
        EXPECT_STREQ(e.what(), "SymbolicState: clock -> double");
    }
}

TEST(SymbolicStateDelay, LetsEveryClockRunWithoutRates)
{
    StateModel model({1}, {"x", "y"});
    model.finish();
    Pooled state(stateAt(model, {0}, {upper(x, 0), upper(y, 3), lower(y, 3)}));
    // Time may pass without limit, so the upper bounds x <= 0 and y <= 3 both disappear.
    state->delay();
    EXPECT_EQ(state->getZone().largestUpperEntry(x), dbm::INF);
    EXPECT_EQ(state->getZone().largestUpperEntry(y), dbm::INF);
    EXPECT_FALSE(model.system->hasStoppedClocks());
}

TEST(SymbolicStateDelay, KeepsStoppedClocksFixed)
{
    StateModel model({2}, {"x", "y"});
    // The rate depends on the location: x stands still in L0 and runs at rate 1 in L1.
    model.at(0, 0)->addClockRate(new Constant(int32_t(x)), rate(0.0), false);
    model.at(0, 1)->addClockRate(new Constant(int32_t(x)), rate(1.0), false);
    model.system->setHasStopWatches(true);
    model.finish();

    Pooled stopped(stateAt(model, {0}, {upper(x, 2), lower(x, 2), upper(y, 0)}));
    stopped->delay();
    // x stays at 2 because its rate is 0 in L0, while y has no rate of its own and runs on from 0.
    EXPECT_EQ(stopped->getZone().largestUpperEntry(x), dbm::boundLE(2));
    EXPECT_EQ(stopped->getZone().largestUpperEntry(y), dbm::INF);
    // delay() records on the system, not on the state, that it met a stopped clock.
    EXPECT_TRUE(model.system->hasStoppedClocks());

    // Clears the flag shared by all states of this system, so the check below reflects the second
    // delay alone.
    model.system->setStoppedClocks(false);
    Pooled running(stateAt(model, {1}, {upper(x, 2), lower(x, 2)}));
    running->delay();
    EXPECT_EQ(running->getZone().largestUpperEntry(x), dbm::INF);
    EXPECT_FALSE(model.system->hasStoppedClocks());
}

std::string written(SymbolicState& state, bool minimal)
{
    std::ostringstream os;
    state.write(os, minimal);
    return os.str();
}

TEST(SymbolicStateWrite, WritesLocationsConstraintsAndValues)
{
    // The second process has three locations, so its L2 is written as 2 after the 0 of the first.
    StateModel model({1, 3}, {"x"});
    model.system->addStateVariable("i", 0, 10, 0);
    model.finish();
    Pooled state(stateAt(model, {0, 2}, {upper(x, 5)}));
    state->getVariables()[0] = 5;
    // The minimal graph keeps the lower bound x >= 0 beside x <= 5.
    EXPECT_EQ(written(*state, true), "0 2 \n.\n0 1 0\n.\n1 0 10\n.\n.\n5 \n.\n");
    // Without the minimal form the whole 2 by 2 matrix is written, diagonal included. x <= 5
    // becomes "1 0 10": row, column and twice the bound, with the low bit clear for a weak bound.
    EXPECT_EQ(written(*state, false),
              "0 2 \n.\n0 0 0\n.\n0 1 0\n.\n1 0 10\n.\n1 1 0\n.\n.\n5 \n.\n");
}

TEST(SymbolicStateWrite, WritesStrictBoundsWithTheLowBitSet)
{
    StateModel model({1}, {"x"});
    model.finish();
    Pooled state(stateAt(model, {0}, {{x, 0, dbm::boundLS(5)}, {0, x, dbm::boundLS(-2)}}));
    // x < 5 is written as 2 * 5 + 1 = 11 and x > 2 as 2 * -2 + 1 = -3. The model has no variables,
    // so the values section is an empty line.
    EXPECT_EQ(written(*state, true), "0 \n.\n0 1 -3\n.\n1 0 11\n.\n.\n\n.\n");
}

TEST(SymbolicStateWrite, TheOriginWritesEveryEntry)
{
    StateModel model({1}, {"x", "y"});
    model.finish();
    Pooled state(stateAt(model, {0}));
    state->getZone().setOrigin();
    std::string expected = "0 \n.\n";
    // At the origin all clock differences are 0, so each of the nine entries is a weak bound of 0.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            expected += std::to_string(i) + " " + std::to_string(j) + " 0\n.\n";
    expected += ".\n\n.\n";
    EXPECT_EQ(written(*state, false), expected);
}

TEST(SymbolicStateWrite, LeavesOutTheHiddenClock)
{
    StateModel model({1}, {"x", "#tau", "y"});
    model.finish();
    // The literals 2 and 3 are the indices of #tau and y, because #tau takes the place after x.
    Pooled state(stateAt(model, {0}, {upper(x, 4), upper(2, 3), lower(3, 1)}));
    // #tau follows x exactly: without hiding, constraints tie the two.
    state->getZone().restrictEntry(2, x, dbm::LE_ZERO);
    state->getZone().restrictEntry(x, 2, dbm::LE_ZERO);
    // Tells write which clock to leave out; the other clocks keep their indices, so y is still 3.
    model.system->setTauClock(2);
    for (bool minimal : {false, true}) {
        std::istringstream lines(written(*state, minimal));
        std::string line;
        // Skips the locations line and the separator after it.
        std::getline(lines, line);
        std::getline(lines, line);
        int constraints = 0;
        // Constraint lines alternate with "." lines, and the inner read consumes the separator. A
        // "." where a constraint would start therefore ends the section.
        while (std::getline(lines, line) && line != ".") {
            std::istringstream words(line);
            int i = -1, j = -1;
            words >> i >> j;
            EXPECT_NE(i, 2) << line;
            EXPECT_NE(j, 2) << line;
            std::getline(lines, line);
            EXPECT_EQ(line, ".");
            ++constraints;
        }
        // Guards against a loop that passes because it found no constraints to look at.
        EXPECT_GT(constraints, 0) << minimal;
    }
    // x was given x <= 4, but it equals #tau, which is at most 3, so x is written with 2 * 3 = 6.
    // The bound of the hidden clock survives through x.
    EXPECT_EQ(written(*state, true), "0 \n.\n0 1 0\n.\n0 3 -2\n.\n1 0 6\n.\n.\n\n.\n");
}

TEST(SymbolicStateWrite, WritesNoInternalMetaVariables)
{
    StateModel model({1}, {"x"});
    model.system->addStateVariable("a", 0, 10, 0);
    // The two bits are packed into one integer, cell 1, after a in cell 0.
    model.system->addStateBitArray("b", 0, {false, false});
    model.system->addMetaVariable("#depth", 0, 100, 0);
    model.system->addMetaVariable("m", 0, 100, 0);
    // Asking for this variable adds it to the model as the third meta cell, so the call has to
    // come before finish().
    model.system->getDistVariable();
    model.finish();
    Pooled state(stateAt(model, {0}));
    state->getZone().setOrigin();
    state->getVariables()[0] = 4;
    // 2 is binary 10: bit 0 is clear and bit 1 is set, written as "0 1".
    state->getVariables()[1] = 2;
    state->getMetaVariables()[0] = 11;
    state->getMetaVariables()[1] = 12;
    state->getMetaVariables()[2] = 13;
    const std::string text = written(*state, true);
    // The search starts at size - 4 to pass over the closing separator, which begins at size - 3,
    // and finds the one before the values; adding 3 steps past it. Of the meta cells 11, 12 and 13
    // just the 12 of m is written.
    EXPECT_EQ(text.substr(text.rfind("\n.\n", text.size() - 4) + 3), "4 0 1 12 \n.\n");
}

TEST(SymbolicStateWrite, AnEmptyZoneIsRefused)
{
    StateModel model({1}, {"x"});
    model.finish();
    Pooled state(stateAt(model, {0}));
    state->getZone().clear();
    std::ostringstream os;
    // An empty zone has no constraints to write, so write throws Bug; callers must check for
    // emptiness first.
    EXPECT_THROW(state->write(os, false), Bug);
}

std::string zoneText(const SymbolicState& state)
{
    std::ostringstream os;
    state.printZone(os);
    return os.str();
}

TEST(SymbolicStatePrint, NamesTheConstraintsOfEachMember)
{
    StateModel model({2}, {"x", "y"});
    model.system->addStateVariable("i", 0, 10, 2);
    model.finish();
    Pooled state(stateAt(model, {1}));
    // No valuation is excluded, so nothing is printed, not even that clocks are at least 0.
    EXPECT_EQ(zoneText(*state), "");
    state->getZone().restrictEntry(0, x, dbm::boundLS(0));
    EXPECT_EQ(zoneText(*state), "x>0");

    state->getZone().setUnconstrained();
    // The text also shows derived bounds: y < 6 follows from x <= 5 and y - x < 1, and x - y <= 5
    // from x <= 5 and y >= 0.
    const dbm::difference_t first[] = {lower(x, 2), upper(x, 5), {y, x, dbm::boundLS(1)}};
    state->constrain(first, 3);
    EXPECT_EQ(zoneText(*state), "x>=2, x<=5, x-y<=5, y<6, y-x<1");

    // The dimension must match the model's zone: the reference clock plus x and y.
    dbm::fed_t other(3);
    other.setUnconstrained();
    other.restrictEntry(y, 0, dbm::boundLE(0));
    state->getZone().uniteWith(other);
    const std::string text = zoneText(*state);
    // With two members each is put in brackets and joined by "or". Either order is accepted, so
    // the test does not depend on how uniteWith arranges them.
    EXPECT_TRUE(text == "(x>=2, x<=5, x-y<=5, y<6, y-x<1) or (y<=0, y-x<=0)" ||
                text == "(y<=0, y-x<=0) or (x>=2, x<=5, x-y<=5, y<6, y-x<1)")
        << text;

    // Goes back to a single unconstrained zone, so the printed state has no constraint text.
    state->getZone().setUnconstrained();
    state->getVariables()[0] = 2;
    std::ostringstream os;
    state->print(os);
    EXPECT_EQ(os.str(), "\n( P0.L1 )\n i=2 \n");
    // The mask is indexed by process: a 0 drops P0 from the location list, while the variables are
    // still printed.
    const char none[] = {0};
    std::ostringstream masked;
    state->print(masked, none);
    EXPECT_EQ(masked.str(), "\n( )\n i=2 \n");
}

} // namespace
