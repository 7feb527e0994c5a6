/*
 * Checks the discrete half of a state: its system, locations, integers and meta variables, and
 * that copies share no storage. DiscreteState leaves the clock operations abstract, so a small
 * subclass fills them with fixed answers and the tests work through that. The last test covers the
 * value semantics of IntArray, the array type behind such vectors.
 */
#include "verifier/system/state.h"

#include <gtest/gtest.h>

namespace {

// The clock half is not DiscreteState's; a state without clocks completes it.
class PlainState : public DiscreteState
{
public:
    PlainState(System* system, int32_t processes, int32_t variables, int32_t metas)
        : DiscreteState(system, processes, variables, metas)
    {
    }

    // Constraints always succeed and updates do nothing, since this state has no clocks to hold a
    // result.
    bool constrain(const dbm::difference_t*, uint32_t) override { return true; }
    bool satisfies(uint32_t, uint32_t, dbm::entry_t) override { return true; }
    void updateValue(uint32_t, int32_t) override {}
    void updateClock(uint32_t, uint32_t) override {}
    bool updateClockOffset(uint32_t, uint32_t, int32_t) override { return true; }
    void setClockValue(uint32_t, double) override {}
    // The out parameter is still written, so a caller never reads an unset value.
    void getClockValue(uint32_t, double& value) override { value = 0.0; }
};

// Made-up addresses used as identities. They are stored and compared but must never be
// dereferenced, so these tests may not call anything that looks inside a system or location.
System* const someSystem = reinterpret_cast<System*>(0x1000);
Location* const first = reinterpret_cast<Location*>(0x2000);
Location* const second = reinterpret_cast<Location*>(0x3000);

TEST(DiscreteState, StartsWithZeroValuesAndNoLocations)
{
    // Three different counts, so that swapping two of them would show.
    PlainState state(someSystem, 3, 5, 2);
    EXPECT_EQ(state.getSystem(), someSystem);
    EXPECT_EQ(state.getProcessCount(), 3);
    for (int32_t p = 0; p < 3; ++p)
        EXPECT_EQ(state.getLocation(p), nullptr) << p;
    // ASSERT stops the test on a wrong count, before the loops index past the end.
    ASSERT_EQ(state.getVariableVector().getCount(), 5);
    ASSERT_EQ(state.getMetaVector().getCount(), 2);
    for (int32_t k = 0; k < 5; ++k)
        EXPECT_EQ(state.getVariables()[k], 0) << k;
    for (int32_t k = 0; k < 2; ++k)
        EXPECT_EQ(state.getMetaVariables()[k], 0) << k;
    EXPECT_EQ(state.getSymbolicState(), nullptr);
    EXPECT_EQ(state.getConcreteState(), nullptr);
}

TEST(DiscreteState, HandlesAnEmptyShape)
{
    PlainState state(nullptr, 0, 0, 0);
    // Copying must also work with no cells at all and a null system.
    PlainState copy(state);
    EXPECT_EQ(copy.getProcessCount(), 0);
    EXPECT_TRUE(copy.getVariableVector() == state.getVariableVector());
}

TEST(DiscreteState, BothVariableViewsShowTheSameValues)
{
    PlainState state(someSystem, 1, 2, 1);
    state.getVariables()[1] = 7;
    const PublicState& view = state;
    EXPECT_EQ(view.getVariables()[1], 7);
    EXPECT_EQ(state.getVariableVector()[1], 7);
    state.getMetaVariables()[0] = -4;
    EXPECT_EQ(state.getMetaVector()[0], -4);
}

TEST(DiscreteState, CopyIsIndependent)
{
    PlainState state(someSystem, 2, 3, 1);
    state.setLocation(0, first);
    state.setLocation(1, second);
    state.getVariables()[2] = 9;
    state.getMetaVariables()[0] = 4;
    PlainState copy(state);
    EXPECT_EQ(copy.getSystem(), someSystem);
    EXPECT_EQ(copy.getLocation(0), first);
    EXPECT_EQ(copy.getLocation(1), second);
    EXPECT_EQ(copy.getVariables()[2], 9);
    EXPECT_EQ(copy.getMetaVariables()[0], 4);
    // Changes one value of each kind in the copy; the original must keep its own.
    copy.setLocation(0, second);
    copy.getVariables()[2] = 1;
    copy.getMetaVariables()[0] = 0;
    EXPECT_EQ(state.getLocation(0), first);
    EXPECT_EQ(state.getVariables()[2], 9);
    EXPECT_EQ(state.getMetaVariables()[0], 4);
}

TEST(IntArray, AssignsAndComparesByValue)
{
    IntArray a(3);
    IntArray b(3);
    for (int32_t k = 0; k < 3; ++k) {
        a[k] = k + 1;
        b[k] = 0;
    }
    EXPECT_FALSE(a == b);
    EXPECT_TRUE(a != b);
    b = a;
    EXPECT_TRUE(a == b);
    // Equal contents but different storage: assignment copies values and does not share the array.
    EXPECT_NE(a.getValues(), b.getValues());
    b[2] = 8;
    EXPECT_EQ(a[2], 3);
    EXPECT_FALSE(a == b);
    // Self-assignment must keep the contents; releasing the old storage before copying would lose
    // them.
    a = a;
    EXPECT_EQ(a[0], 1);
    const IntArray copy(a);
    EXPECT_TRUE(copy == a);
}

} // namespace
