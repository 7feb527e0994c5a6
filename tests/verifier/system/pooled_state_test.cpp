/*
 * Tests who gives a SymbolicState back to its System, by comparing PooledState handles with the
 * system's list of free states. The tests allocate states, move them between handles or let the
 * handles go, and then look in that list for the raw pointers they noted earlier. Handles live
 * inside the test bodies, so they are gone before the fixture's model, which holds the list. A
 * state that has left its handles has to be returned by the test itself.
 */
#include "verifier/system/symbolic_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

#include "state_model.h"

namespace {

using testing_support::StateModel;

static_assert(!std::is_copy_constructible_v<PooledState>);
static_assert(!std::is_copy_assignable_v<PooledState>);
static_assert(std::is_nothrow_move_constructible_v<PooledState>);
static_assert(std::is_nothrow_move_assignable_v<PooledState>);
// One pointer of space leaves no room for a separate flag, so whether a state is owned or lent has
// to fit in the same word.
static_assert(sizeof(PooledState) == sizeof(SymbolicState*));

class PooledStateHandle : public ::testing::Test
{
protected:
    PooledStateHandle() : model({2, 2, 2}, {"x"}) { model.finish(); }

    // Returns the live list by reference, so each check sees the returns made up to that point.
    std::vector<SymbolicState*>& pool() { return model.system->getFreeStates(); }
    PooledState take() { return PooledState(SymbolicState::allocate(model.system.get())); }

    StateModel model;
};

TEST_F(PooledStateHandle, GoesBackToItsPoolWhenDestroyed)
{
    SymbolicState* raw = nullptr;
    {
        PooledState state = take();
        raw = state.get();
        EXPECT_TRUE(pool().empty());
    }
    ASSERT_EQ(pool().size(), 1u);
    EXPECT_EQ(pool().back(), raw);
}

TEST_F(PooledStateHandle, AnEmptyHandleGivesNothingBack)
{
    {
        PooledState empty;
        PooledState null(nullptr);
        EXPECT_FALSE(empty);
        EXPECT_FALSE(null);
    }
    EXPECT_TRUE(pool().empty());
}

TEST_F(PooledStateHandle, MovingPassesTheStateOnOnce)
{
    PooledState first = take();
    SymbolicState* raw = first.get();
    PooledState second(std::move(first));
    EXPECT_FALSE(first);
    EXPECT_EQ(second.get(), raw);
    // The moved-from handle has no state left, so assigning over it must not give one back;
    // `second` still owns the state and returns it below.
    first = PooledState();
    EXPECT_TRUE(pool().empty());
    second = nullptr;
    ASSERT_EQ(pool().size(), 1u);
    EXPECT_EQ(pool().back(), raw);
}

TEST_F(PooledStateHandle, AssigningGivesBackTheStateItHeld)
{
    PooledState target = take();
    PooledState source = take();
    SymbolicState* old = target.get();
    SymbolicState* moved = source.get();
    // Two states are out. The assignment must return the one `target` held and hand over the
    // other, so the list grows by exactly one.
    target = std::move(source);
    ASSERT_EQ(pool().size(), 1u);
    EXPECT_EQ(pool().back(), old);
    EXPECT_EQ(target.get(), moved);
    EXPECT_FALSE(source);
    // Moving a handle into itself keeps its state.
    PooledState& alias = target;
    // Had the assignment given up its own state first, the list would hold two entries here
    // instead of one.
    target = std::move(alias);
    EXPECT_EQ(target.get(), moved);
    EXPECT_EQ(pool().size(), 1u);
}

TEST_F(PooledStateHandle, ReleaseKeepsTheStateOutOfThePool)
{
    SymbolicState* kept = nullptr;
    {
        PooledState state = take();
        kept = state.release();
        EXPECT_FALSE(state);
    }
    EXPECT_TRUE(pool().empty());
    // A released state belongs to the caller, so it is wrapped again to get it back into the list.
    PooledState again(kept);
    again.reset();
    EXPECT_FALSE(again);
    ASSERT_EQ(pool().size(), 1u);
    EXPECT_EQ(pool().back(), kept);
}

// A successor's handle owns its state or only lends it; a stage that keeps
// the state takes it over and leaves the handle showing it. Only what a
// handle owns goes back when it goes.
TEST_F(PooledStateHandle, OnlyAnOwnedStateGoesBackWhetherKeptTakenOrLent)
{
    enum class Op { none, keep, take, release, reset };
    struct Case
    {
        const char* name;
        bool lent;
        Op op;
        bool shown;     // the handle still shows the state afterwards
        int64_t pooled; // the state in the pool once both handles are gone
    };
    const Case cases[] = {
        {"AnOwnedStateGoesBack", false, Op::none, true, 1},
        {"ALentStateStaysWithItsLender", true, Op::none, true, 0},
        {"AKeptStateStaysWithItsKeeper", false, Op::keep, true, 0},
        {"ATakenStateGoesBackWithItsTaker", false, Op::take, true, 1},
        {"TakingALoanTakesOnlyTheLoan", true, Op::take, true, 0},
        {"AReleasedStateStaysOut", false, Op::release, false, 0},
        {"ResetGivesAnOwnedStateBack", false, Op::reset, false, 1},
        {"ResetGivesNothingOfALoanBack", true, Op::reset, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SymbolicState* raw = SymbolicState::allocate(model.system.get());
        {
            PooledState handle = c.lent ? PooledState::lend(raw) : PooledState(raw);
            EXPECT_EQ(handle.get(), raw);
            EXPECT_EQ(handle.owns(), !c.lent);
            // Declared after `handle`, so it is destroyed first: a taken state goes back while
            // `handle` still shows the pointer, and `handle` must not return it a second time.
            PooledState taker;
            switch (c.op) {
            case Op::none:
                break;
            case Op::keep:
                EXPECT_EQ(handle.keep(), raw);
                break;
            case Op::take:
                taker = handle.take();
                EXPECT_EQ(taker.get(), raw);
                EXPECT_EQ(taker.owns(), !c.lent);
                break;
            case Op::release:
                EXPECT_EQ(handle.release(), raw);
                break;
            case Op::reset:
                handle.reset();
                break;
            }
            EXPECT_EQ(handle.get(), c.shown ? raw : nullptr);
            // Keep and take leave a handle that only borrows, release and reset leave an empty
            // one, so none of them may leave it an owner.
            if (c.op != Op::none) {
                EXPECT_FALSE(handle.owns());
            }
        }
        // Counting the pointer, rather than asking whether it is present, also catches a state
        // returned twice.
        EXPECT_EQ(std::count(pool().begin(), pool().end(), raw), c.pooled);
        // No handle returned the state in these rows, so the test does; in the other rows that
        // would return it a second time.
        if (c.pooled == 0)
            SymbolicState::recycle(raw);
    }
}

TEST_F(PooledStateHandle, AnExceptionGivesBackEveryStateInFlight)
{
    // One state arrives as the parameter and moves into the vector, the other is allocated here.
    // The throw destroys the vector, which returns both, while the moved-from parameter adds
    // nothing.
    const auto step = [this](PooledState state) {
        std::vector<PooledState> held;
        held.push_back(std::move(state));
        held.push_back(take());
        throw std::runtime_error("model error");
    };
    EXPECT_THROW(step(take()), std::runtime_error);
    EXPECT_EQ(pool().size(), 2u);
}

} // namespace
