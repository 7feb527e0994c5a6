/*
 * Checks how two cost functions read a symbolic state: one takes the earliest time from its zones,
 * the other the value of its depth variable. The time cases build a fresh state from raw bounds
 * for each row, while the depth case rewrites one state between readings.
 */
#include "verifier/checker/compilation_state.h"

#include <gtest/gtest.h>

#include <initializer_list>

#include "dbm/constraints.h"
#include "dbm/fed.h"
#include "dbm/zone.h"
#include "verifier/system/symbolic_state.h"
#include "verifier/system/system.h"
#include "verifier/system/variable.h"

namespace {

// A system whose clocks are the reference clock and "#tau", and a pooled
// state of it whose federation holds one zone per given bound on 0 - #tau.
struct TimedState
{
    explicit TimedState(std::initializer_list<dbm::entry_t> lowerBounds)
        : system(new System)
    {
        system->addClock("t(0)");
        system->addTauClock();
        state = SymbolicState::allocate(system.get());
        dbm::fed_t federation(2);
        for (dbm::entry_t bound : lowerBounds) {
            // Row by row, m[1] bounds 0 - #tau and the INF in m[2] leaves #tau without an upper
            // limit, so atMost(-3) gives #tau >= 3.
            const dbm::entry_t m[4] = {dbm::LE_ZERO, bound, dbm::INF, dbm::LE_ZERO};
            dbm::fed_t one(dbm::zone_t(m, 2));
            federation.takeMembers(one);
        }
        state->setZone(federation);
    }
    ~TimedState()
    {
        // This body runs before the members are destroyed, so the state goes back while system
        // still holds its reference.
        SymbolicState::recycle(state);
    }
    // A copy would recycle the same state a second time.
    TimedState(const TimedState&) = delete;
    TimedState& operator=(const TimedState&) = delete;

    SystemRef system;
    SymbolicState* state;
};

// (c, "<=") and (c, "<") as the zone library stores them.
constexpr dbm::entry_t atMost(int32_t c) { return dbm::entry_t((c << 1) | 1); }
// The low bit marks a non-strict bound: below(-3) is -6, atMost(-3) is -5.
constexpr dbm::entry_t below(int32_t c) { return dbm::entry_t(c << 1); }

TEST(EarliestTimeCost, SmallestLowerBoundOfTheTimeClock)
{
    struct Case
    {
        const char* name;
        // Aggregate initialization keeps the arrays behind these lists alive as long as the cases
        // table.
        std::initializer_list<dbm::entry_t> zones;
        int32_t cost;
    };
    const Case cases[] = {
        {"no zone", {}, 1073741823},
        {"from the start", {atMost(0)}, 0},
        {"tau >= 3", {atMost(-3)}, 3},
        {"strictness is dropped: tau > 3", {below(-3)}, 3},
        {"the smaller of two zones", {atMost(-7), atMost(-4)}, 4},
        {"the order of the zones does not matter", {atMost(-4), atMost(-7)}, 4},
    };
    for (const Case& c : cases) {
        TimedState timed(c.zones);
        EXPECT_EQ(earliestTimeCost(timed.state), c.cost) << c.name;
    }
}

TEST(DepthCost, ValueOfTheDepthVariable)
{
    SystemRef system = new System;
    system->addClock("t(0)");
    system->addMetaVariable("m", 0, 9, 0);
    Variable* depthVariable = system->getDepthVariable();
    ASSERT_NE(depthVariable, nullptr);
    EXPECT_EQ(system->depthVariable(), depthVariable);

    SymbolicState* state = SymbolicState::allocate(system.get());
    // Reusing one state shows that the cost follows each new value.
    for (int32_t depth : {0, 1, 41}) {
        ASSERT_TRUE(depthVariable->setValue(state, depth));
        EXPECT_EQ(depthCost(state), depth);
    }
    SymbolicState::recycle(state);
}

} // namespace
