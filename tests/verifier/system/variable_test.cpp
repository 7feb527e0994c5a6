/*
 * Checks the kinds of variable a System can hold: the line of text each one prints, the values it
 * accepts and where an accepted value ends up. The description cases are table driven, each adding
 * one variable to a fresh System through a callback and comparing the streamed text. The other
 * tests write through the variable and then look at the cells or the reset list of a TestState.
 * Such a state is built from the System only after the variables have been added.
 */
#include "verifier/system/variable.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

#include "model_builder.h"
#include "verifier/system/exceptions.h"

namespace {

using testing_support::TestState;

struct DescriptionCase
{
    // Becomes the suffix of the test's name, so it must be unique in the suite and hold nothing
    // but letters, digits and underscores.
    std::string name;
    // How many constants the system holds before the variable is added.
    int32_t position;
    // Gets the System itself because some cases must set up a location before they can add the
    // variable to print.
    std::function<Variable*(System&)> add;
    std::string text;
};

// Sizes the location table to one entry before filling entry 0, so it is meant to be called once
// for a System.
Location* someLocation(System& system, bool committed, bool urgent)
{
    system.setNumberOfLocations(1);
    return appendLocation(system.getLocationTable(), 0, 0, "L1", committed, urgent);
}

class VariableDescription : public ::testing::TestWithParam<DescriptionCase>
{
};

TEST_P(VariableDescription, WritesOneLine)
{
    const DescriptionCase& c = GetParam();
    base::ObjectRef<System> system(new System);
    // The constants take the indices below position, and the printed line starts with the
    // variable's own index: with position 7 they occupy 0 to 6 and the text starts with "7:".
    for (int32_t i = 0; i < c.position; ++i)
        system->addConstant(100 + i);
    Variable* variable = c.add(*system);
    std::ostringstream os;
    os << *variable;
    EXPECT_EQ(os.str(), c.text);
}

// A variable of no particular kind.
class PlainVariable : public Variable
{
public:
    PlainVariable() : Variable(false, 0, 0, 0, "v") {}
};

INSTANTIATE_TEST_SUITE_P(
    Kinds, VariableDescription,
    ::testing::Values(
        DescriptionCase{"State", 7,
                        [](System& s) { return s.addVariable(new StateVariable(2, -3, 10, "x", 4)); },
                        "7:var:-3:10:2:4:x"},
        DescriptionCase{"Constant", 0, [](System& s) { return s.addConstant(-4); }, "0:const:-4"},
        DescriptionCase{"UrgentLocation", 12,
                        [](System& s) { return s.addLocationVariable(0, someLocation(s, false, true)); },
                        "12:location:urgent:L1"},
        DescriptionCase{"UrgentWinsOverCommitted", 12,
                        [](System& s) { return s.addLocationVariable(0, someLocation(s, true, true)); },
                        "12:location:urgent:L1"},
        DescriptionCase{"CommittedLocation", 12,
                        [](System& s) { return s.addLocationVariable(0, someLocation(s, true, false)); },
                        "12:location:committed:L1"},
        DescriptionCase{"NormalLocation", 1,
                        [](System& s) { return s.addLocationVariable(0, someLocation(s, false, false)); },
                        "1:location::L1"},
        DescriptionCase{"Meta", 2, [](System& s) { return s.addMetaVariable("m", 0, 9, 3); },
                        "2:meta:0:9:3:0:m"},
        DescriptionCase{"Clock", 1, [](System& s) { return s.addClock("x"); }, "1:clock:0:x"},
        DescriptionCase{"StateBit", 3,
                        [](System& s) {
                            // Each bit becomes a variable of its own, so after 3 constants bit 32
                            // has index 3 + 32 = 35. It is the first bit past a full 32-bit cell,
                            // which is why the number before its name is 1, where the meta bit
                            // below, in the first cell, has 0.
                            std::vector<bool> bits(33);
                            bits[32] = true;
                            return s.addStateBitArray("b", 0, bits)[32];
                        },
                        "35:var:0:1:1:1:b[32]"},
        DescriptionCase{"MetaBit", 0,
                        [](System& s) { return s.addMetaBitArray("mb", 5, {true})[0]; },
                        "0:meta:0:1:1:0:mb[5]"},
        DescriptionCase{"Static", 5, [](System& s) { return s.addStaticVariable("s", 2, 9); },
                        "5:static:2:9:s"},
        DescriptionCase{"Unknown", 3, [](System& s) { return s.addVariable(new PlainVariable); },
                        "3:unknown\n"}),
    [](const ::testing::TestParamInfo<DescriptionCase>& info) { return info.param.name; });

class Variables : public ::testing::Test
{
protected:
    Variables() : system(new System) {}

    // Made anew for each test, so indices and slots start from zero every time.
    base::ObjectRef<System> system;
};

TEST_F(Variables, StateVariableStoresOnlyValuesInItsRange)
{
    StateVariable* v = system->addStateVariable("v", 0, 5, 0);
    TestState state(system.get());
    EXPECT_TRUE(v->setValue(&state, 5));
    EXPECT_EQ(v->getValue(&state), 5);
    // Both ends of the range belong to it: 5 was accepted, 6 and -1 are not. A refused write
    // leaves the cell as it was, which the raw read through the slot confirms.
    EXPECT_FALSE(v->setValue(&state, 6));
    EXPECT_FALSE(v->setValue(&state, -1));
    EXPECT_EQ(state.getVariables()[v->getSlot()], 5);
    // The sum is held to the range as a plain write is: 5 + 1 is refused, and 5 - 2 then starts
    // from the untouched 5 and gives 3.
    EXPECT_FALSE(v->addValue(&state, 1));
    EXPECT_EQ(v->evaluate(&state), 5);
    EXPECT_TRUE(v->addValue(&state, -2));
    EXPECT_EQ(v->getValue(&state), 3);
}

TEST_F(Variables, MetaVariableWritesTheMetaCells)
{
    // Gives the ordinary cells an entry 0, so the last check can show that writing the meta
    // variable left it alone.
    system->addStateVariable("v", 0, 5, 0);
    MetaVariable* m = system->addMetaVariable("m", -2, 2, 0);
    TestState state(system.get());
    EXPECT_TRUE(m->setValue(&state, -2));
    EXPECT_FALSE(m->setValue(&state, 3));
    EXPECT_EQ(state.getMetaVariables()[m->getSlot()], -2);
    EXPECT_EQ(state.getVariables()[0], 0);
}

TEST_F(Variables, AddingBeyondTheLargestIntegerIsRefusedWithoutOverflow)
{
    MetaVariable* depth = system->addMetaVariable("d", 0, INT32_MAX, 0);
    TestState state(system.get());
    ASSERT_TRUE(depth->setValue(&state, INT32_MAX));
    // The sum 2147483648 does not fit an int32_t and signed overflow is undefined, so the refusal
    // cannot rest on a sum computed in 32 bits.
    EXPECT_FALSE(depth->addValue(&state, 1));
    EXPECT_EQ(depth->getValue(&state), INT32_MAX);
}

struct BitCase
{
    std::string name;
    bool meta;
};

class PackedBit : public ::testing::TestWithParam<BitCase>
{
};

TEST_P(PackedBit, WritesItsOwnBitOnly)
{
    base::ObjectRef<System> system(new System);
    std::vector<bool> bits(5, false);
    // The cast gives both branches of the conditional the common type Variable*.
    Variable* bit3 = GetParam().meta ? static_cast<Variable*>(system->addMetaBitArray("b", 0, bits)[3])
                                     : system->addStateBitArray("b", 0, bits)[3];
    TestState state(system.get());
    int32_t* word = GetParam().meta ? state.getMetaVariables() : state.getVariables();
    // Sets bits 0 and 7, one on each side of bit 3, so a write that spills over shows in the word.
    word[0] = 0x81;
    // A bit takes 7 as true instead of refusing it: 0x81 | 0x08 = 0x89. Shifting the 7 in
    // unreduced would set bits 4 and 5 as well.
    EXPECT_TRUE(bit3->setValue(&state, 7));
    EXPECT_EQ(word[0], 0x89);
    EXPECT_EQ(bit3->getValue(&state), 1);
    EXPECT_TRUE(bit3->setValue(&state, 0));
    EXPECT_EQ(word[0], 0x81);
    EXPECT_EQ(bit3->getValue(&state), 0);
}

INSTANTIATE_TEST_SUITE_P(Cells, PackedBit,
                         ::testing::Values(BitCase{"State", false}, BitCase{"Meta", true}),
                         [](const ::testing::TestParamInfo<BitCase>& info) { return info.param.name; });

TEST_F(Variables, ClockRefusesNegativeValuesAndEvaluatesToItsIndex)
{
    // Takes clock index 0, so that x gets index 1.
    system->addClock("t(0)");
    ClockVariable* x = system->addClock("x");
    TestState state(system.get());
    EXPECT_FALSE(x->setValue(&state, -1));
    EXPECT_TRUE(state.resets.empty());
    EXPECT_TRUE(x->setValue(&state, 0));
    ASSERT_EQ(state.resets.size(), 1u);
    // An accepted write is recorded as a pair of clock index and new value; the refused -1 left no
    // entry.
    EXPECT_EQ(state.resets[0], std::make_pair(1u, 0));
    // Evaluation yields the clock's index and not its time, which is the same in every state,
    // hence constant.
    EXPECT_EQ(x->evaluate(&state), 1);
    EXPECT_TRUE(x->isConstant());
}

TEST_F(Variables, StaticVariableIsSharedByAllStates)
{
    StaticVariable* s = system->addStaticVariable("s", 2, 9);
    TestState one(system.get());
    TestState other(system.get());
    EXPECT_EQ(s->getValue(&one), 2);
    // Written through one state and read through the other: the value is not kept in either of
    // them.
    EXPECT_TRUE(s->setValue(&one, 9));
    EXPECT_EQ(s->getValue(&other), 9);
    EXPECT_FALSE(s->setValue(&other, 10));
    EXPECT_FALSE(s->setValue(&other, 1));
    EXPECT_EQ(s->getValue(&one), 9);
}

TEST_F(Variables, LocationVariableTellsWhetherItsProcessIsThere)
{
    system->setNumberOfLocations(2);
    Location* a = appendLocation(system->getLocationTable(), 0, 0, "a", false, false);
    Location* b = appendLocation(system->getLocationTable(), 0, 1, "b", false, false);
    // Added before the state is built, so that process 0 exists when setLocation() places it.
    system->addProcess(new Process(2, "P"));
    LocationVariable* atA = system->addLocationVariable(0, a);
    TestState state(system.get());
    state.setLocation(0, a);
    EXPECT_EQ(atA->evaluate(&state), 1);
    state.setLocation(0, b);
    EXPECT_EQ(atA->evaluate(&state), 0);
}

TEST_F(Variables, ConstantAndLocationVariablesCannotBeWritten)
{
    system->setNumberOfLocations(1);
    Location* a = appendLocation(system->getLocationTable(), 0, 0, "a", false, false);
    for (Variable* v : {static_cast<Variable*>(system->addConstant(3)),
                        static_cast<Variable*>(system->addLocationVariable(0, a))}) {
        try {
            // The null state shows that the exception comes before any state is touched.
            v->setValue(nullptr, 1);
            // Records the failure without leaving the loop, so the second variable is still tried.
            ADD_FAILURE() << "no Bug for " << v->getName();
        } catch (const Bug& e) {
            EXPECT_STREQ(e.what(), "Variable::setValue() should never be called.");
        }
    }
}

TEST_F(Variables, EveryVariableReadsItself)
{
    // Takes index 0, so the set expected below holds v's index 1.
    system->addConstant(1);
    StateVariable* v = system->addStateVariable("v", 0, 1, 0);
    EXPECT_EQ(v->getReads(), VariableSet({1}));
    EXPECT_EQ(system->getVariable(1), v);
}

TEST_F(Variables, IncrementAddsOneAndYieldsZero)
{
    MetaVariable* m = system->addMetaVariable("m", 0, 10, 0);
    base::ObjectRef<IncrementVariable> increment(new IncrementVariable(m));
    TestState state(system.get());
    // Evaluating changes the state: two calls take m from 0 to 2, while each returns 0.
    EXPECT_EQ(increment->evaluate(&state), 0);
    EXPECT_EQ(increment->evaluate(&state), 0);
    EXPECT_EQ(m->getValue(&state), 2);
}

} // namespace
