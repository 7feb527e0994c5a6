/*
 * Checks the three orders in which waiting elements can be handed out: oldest first, newest first,
 * or lowest priority value first with the newest first among equals. A table of cases pushes a
 * string letter by letter and compares the letters popped, once on a new order and once after
 * clears. The remaining tests cover mixed pushes and pops, empty orders, randomised choice,
 * cloning, and settings that queues and stacks ignore.
 */
#include "verifier/lists/state_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "tests/case_name.h"

namespace {

// The orders never look into a state; a priority function does. Here a
// "state" is an int, its priority.
SymbolicState* stateOf(const int32_t* priority)
{
    // The result may only be handed to priorityOf, which casts it back to the int it really points
    // to.
    return reinterpret_cast<SymbolicState*>(const_cast<int32_t*>(priority));
}
int32_t priorityOf(const SymbolicState* state) { return *reinterpret_cast<const int32_t*>(state); }

// Gives each kind ready for use: a priority order refuses a push until it has a priority function,
// so it gets one here.
std::unique_ptr<StateOrder<char>> makeOrder(int kind)
{
    switch (kind) {
    case 0:
        return std::make_unique<QueueOrder<char>>();
    case 1:
        return std::make_unique<StackOrder<char>>();
    default: {
        auto order = std::make_unique<PriorityOrder<char>>();
        order->setPriority(priorityOf);
        return order;
    }
    }
}

std::string drain(StateOrder<char>& order)
{
    std::string out;
    // c gets its value from pop, and the body runs only when pop succeeded. The order is empty
    // afterwards.
    for (char c; order.pop(&c);)
        out += c;
    return out;
}

struct OrderCase
{
    const char* name;
    int kind; // 0 queue, 1 stack, 2 priority
    const char* elements;
    // One for each element, or empty where the order does not read them.
    std::vector<int32_t> priorities;
    const char* popped;
};

class StateOrders : public ::testing::TestWithParam<OrderCase>
{
};

TEST_P(StateOrders, HandOutTheirElementsInTheirOrder)
{
    const OrderCase& c = GetParam();
    auto order = makeOrder(c.kind);
    const std::string elements = c.elements;
    std::vector<int32_t> priorities = c.priorities;
    // Fills missing priorities with 0. It has to come before the pushes, which take the addresses
    // of the elements, because a resize may move them.
    priorities.resize(elements.size());
    for (std::size_t k = 0; k < elements.size(); ++k) {
        order->push(stateOf(&priorities[k]), elements[k]);
        EXPECT_EQ(order->size(), int32_t(k + 1));
    }
    EXPECT_EQ(drain(*order), c.popped);
    EXPECT_EQ(order->size(), 0);
}

// A cleared order, part drained or not, hands out what is pushed after as a
// new one would.
TEST_P(StateOrders, HandOutOnlyWhatFollowsAClear)
{
    const OrderCase& c = GetParam();
    auto order = makeOrder(c.kind);
    const std::string elements = c.elements;
    std::vector<int32_t> priorities = c.priorities;
    priorities.resize(elements.size());
    const auto pushAll = [&] {
        for (std::size_t k = 0; k < elements.size(); ++k)
            order->push(stateOf(&priorities[k]), elements[k]);
    };
    pushAll();
    char out;
    // One element is taken out first, so that the clear meets an order that is partly drained.
    ASSERT_TRUE(order->pop(&out));
    order->clear();
    EXPECT_EQ(order->size(), 0);
    EXPECT_FALSE(order->pop(&out));
    pushAll();
    // Pushing twice makes the order hold double the elements before the second clear, so the last
    // round also follows a clear of a larger order.
    pushAll();
    order->clear();
    pushAll();
    EXPECT_EQ(drain(*order), c.popped);
}

// In the case named priority, b and d have 3 while a and c have 5: the lower value goes first and
// the newer element first within it, which gives d, b, c, a. The extremes case spans the whole
// int32_t range, where comparing by subtraction would overflow.
INSTANTIATE_TEST_SUITE_P(
    Cases, StateOrders,
    ::testing::Values(OrderCase{"queue", 0, "abc", {}, "abc"},
                      OrderCase{"stack", 1, "abc", {}, "cba"},
                      OrderCase{"priority", 2, "abcd", {5, 3, 5, 3}, "dbca"},
                      OrderCase{"negative first", 2, "abc", {0, -1, 1}, "bac"},
                      OrderCase{"extremes", 2, "abc", {INT32_MAX, 0, INT32_MIN}, "cba"},
                      OrderCase{"queue past its first ring", 0,
                                "abcdefghijklmnopqrstuvwxyz", {}, "abcdefghijklmnopqrstuvwxyz"},
                      OrderCase{"stack of many", 1, "abcdefghijklmnopqrstuvwxyz", {},
                                "zyxwvutsrqponmlkjihgfedcba"}),
    korven_test::namedBy(&OrderCase::name));

TEST(StateOrderInterleaving, PushesAndPopsMixKeepTheOrder)
{
    // A queue whose ring wraps around before it grows.
    QueueOrder<int> queue;
    int next = 0;
    int expected = 0;
    for (int round = 0; round < 40; ++round) {
        // Each round adds three and takes two, so the queue grows by one a round while its front
        // keeps moving: 120 pushed less 80 popped leaves 40. The null state is fine because a
        // queue never looks at it.
        for (int k = 0; k < 3; ++k)
            queue.push(nullptr, next++);
        for (int k = 0; k < 2; ++k) {
            int out = -1;
            ASSERT_TRUE(queue.pop(&out));
            ASSERT_EQ(out, expected++);
        }
    }
    EXPECT_EQ(queue.size(), 40);

    // A priority order reuses the nodes it freed.
    PriorityOrder<int> order;
    order.setPriority(priorityOf);
    const int32_t low = 1;
    const int32_t high = 2;
    order.push(stateOf(&high), 10);
    order.push(stateOf(&low), 20);
    int out = 0;
    ASSERT_TRUE(order.pop(&out));
    EXPECT_EQ(out, 20);
    // Pushed after a pop, so both priorities get elements again; 11 is newer than 10 and comes out
    // before it.
    order.push(stateOf(&high), 11);
    order.push(stateOf(&low), 21);
    std::vector<int> rest;
    while (order.pop(&out))
        rest.push_back(out);
    EXPECT_EQ(rest, (std::vector<int>{21, 11, 10}));
}

TEST(StateOrderEdges, PopOnAnEmptyOrderLeavesTheOutputAlone)
{
    for (int kind : {0, 1, 2}) {
        auto order = makeOrder(kind);
        char out = 'x';
        EXPECT_FALSE(order->pop(&out)) << kind;
        // A failed pop must not write to its argument, neither on a new order nor on one that has
        // been emptied.
        EXPECT_EQ(out, 'x') << kind;
        const int32_t p = 0;
        order->push(stateOf(&p), 'a');
        ASSERT_TRUE(order->pop(&out));
        EXPECT_FALSE(order->pop(&out)) << kind;
        EXPECT_EQ(out, 'a') << kind;
    }
}

TEST(StateOrderEdges, AnEmptiedPriorityLeavesNoEntryUntilPushedAgain)
{
    PriorityOrder<char> order;
    order.setPriority(priorityOf);
    const int32_t three = 3;
    const int32_t five = 5;
    order.push(stateOf(&five), 'a');
    order.push(stateOf(&three), 'b');
    order.push(stateOf(&five), 'c');
    // Counts the distinct priorities that have elements waiting, here 3 and 5, not the elements.
    EXPECT_EQ(order.priorityCount(), 2);
    EXPECT_EQ(order.size(), 3);
    char out;
    ASSERT_TRUE(order.pop(&out));
    EXPECT_EQ(out, 'b');
    // b was the only element of priority 3, so its entry goes with it; pushing d brings the entry
    // back.
    EXPECT_EQ(order.priorityCount(), 1);
    order.push(stateOf(&three), 'd');
    EXPECT_EQ(order.priorityCount(), 2);
    EXPECT_EQ(drain(order), "dca");
    EXPECT_EQ(order.priorityCount(), 0);
}

TEST(StateOrderEdges, ARandomisedOrderPopsAPermutationOfItsGroup)
{
    PriorityOrder<int> order;
    order.setPriority(priorityOf);
    base::SeedSequence seeds;
    base::RandomGenerator random(seeds);
    order.setRandomise(&random);
    const int32_t p = 7;
    // All share one priority, so the random choice ranges over the whole group.
    for (int k = 0; k < 1000; ++k)
        order.push(stateOf(&p), k);
    std::vector<int> popped;
    for (int out; order.pop(&out);)
        popped.push_back(out);
    // The order is random and not checked. Sorting and comparing with 0 to 999 shows that no
    // element is lost or handed out twice.
    std::sort(popped.begin(), popped.end());
    std::vector<int> all(1000);
    std::iota(all.begin(), all.end(), 0);
    EXPECT_EQ(popped, all);
}

TEST(StateOrderEdges, ACloneIsEmptyAndUnconfigured)
{
    PriorityOrder<char> order;
    order.setPriority(priorityOf);
    base::SeedSequence seeds;
    base::RandomGenerator random(seeds);
    order.setRandomise(&random);
    const int32_t p = 1;
    order.push(stateOf(&p), 'a');

    // A clone has the same type but takes over neither the elements nor the priority function nor
    // the random generator.
    auto clone = order.clone();
    ASSERT_NE(dynamic_cast<PriorityOrder<char>*>(clone.get()), nullptr);
    EXPECT_EQ(clone->size(), 0);
    // No function: refused.
    EXPECT_THROW(clone->push(stateOf(&p), 'b'), Bug);
    // The refused push must not leave an element behind.
    EXPECT_EQ(clone->size(), 0);
    // Not randomised: equal priorities pop newest first every time.
    clone->setPriority(priorityOf);
    // With 26 letters of equal priority, a random choice would practically never give the exact
    // reverse.
    for (char c : std::string("abcdefghijklmnopqrstuvwxyz"))
        clone->push(stateOf(&p), c);
    EXPECT_EQ(drain(*clone), "zyxwvutsrqponmlkjihgfedcba");

    EXPECT_NE(dynamic_cast<QueueOrder<char>*>(makeOrder(0)->clone().get()), nullptr);
    EXPECT_NE(dynamic_cast<StackOrder<char>*>(makeOrder(1)->clone().get()), nullptr);
}

TEST(StateOrderEdges, OnlyAPriorityOrderReadsThePriority)
{
    // Queues and stacks take the settings of every order and keep to their
    // own order.
    base::SeedSequence seeds;
    base::RandomGenerator random(seeds);
    for (int32_t kind : {0, 1}) {
        auto order = makeOrder(kind);
        order->setPriority(priorityOf);
        order->setRandomise(&random);
        const int32_t low = 1;
        const int32_t high = 9;
        order->push(stateOf(&high), 'a');
        order->push(stateOf(&low), 'b');
        // a has priority 9 and b has 1, so a priority order would hand out b first; the queue
        // still gives a first.
        EXPECT_EQ(drain(*order), kind == 0 ? "ab" : "ba");
    }
}

} // namespace
