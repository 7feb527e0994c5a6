#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "network.h"
#include "verifier/checker/common/keys.h"
#include "verifier/filters/sorting_filter.h"
#include "verifier/lists/css.h"
#include "verifier/lists/css_passed_waiting_list.h"

namespace {

using testing_support::Network;
using testing_support::Recorder;

// The pruning function's estimates, by state.
std::map<const SymbolicState*, int32_t> estimates;
int32_t estimate(const SymbolicState* state) { return estimates.at(state); }

// Successors of one state, one per edge of process 0 ("a b c ..."), each
// with its own state.
class Sorting : public ::testing::Test
{
protected:
    Sorting() : net("", {"a b c d e"}), recorder(net) {}
    ~Sorting() override
    {
        for (SymbolicState* s : recorder.states)
            SymbolicState::recycle(s);
        estimates.clear();
    }

    // Puts a successor for the edge into the stage; answers its state.
    SymbolicState* put(SortingFilter& stage, const std::string& edge, int32_t cost = 0)
    {
        SymbolicState* state = net.state();
        estimates[state] = cost;
        Successor s{state, net.system->internTransition(edgeOf(edge)), {}};
        EXPECT_TRUE(stage.put(&s));
        return state;
    }

    Transition edgeOf(const std::string& edge)
    {
        buffer[0] = net.edge(edge);
        buffer[1] = nullptr;
        return buffer;
    }

    // The value rand() gives after the given number of draws from seed.
    static int draw(unsigned seed, int n)
    {
        std::srand(seed);
        int v = 0;
        for (int k = 0; k <= n; ++k)
            v = std::rand();
        return v;
    }

    Network net;
    Recorder recorder;
    Edge* buffer[2];
};

TEST_F(Sorting, CostOrderReleasesTheLargestFirst)
{
    CostSortingFilter stage;
    stage.connect(&recorder);
    stage.setPruning(estimate);
    stage.start();
    const std::vector<std::pair<std::string, int32_t>> puts = {
        {"a", 3}, {"b", -1}, {"c", 3}, {"d", 0}, {"e", 3}};
    std::srand(11);
    ASSERT_TRUE(stage.before(nullptr));
    for (const auto& [edge, cost] : puts)
        put(stage, edge, cost);
    EXPECT_TRUE(recorder.seen.empty()); // nothing before the expansion ends
    EXPECT_FALSE(stage.after(false));   // the answer given is the answer

    // The ties are the draws in put order.
    std::vector<std::tuple<int32_t, uint32_t, std::string>> entries;
    for (std::size_t k = 0; k < puts.size(); ++k)
        entries.emplace_back(puts[k].second, uint32_t(draw(11, int(k))), puts[k].first);
    std::sort(entries.rbegin(), entries.rend());
    std::vector<std::string> expected;
    for (const auto& entry : entries)
        expected.push_back(std::get<2>(entry));
    EXPECT_EQ(recorder.seen, expected);
    EXPECT_EQ(recorder.seen.back(), "b"); // the negative cost after all others
    EXPECT_EQ(recorder.seen[3], "d");

    recorder.seen.clear();
    stage.after(true);
    EXPECT_TRUE(recorder.seen.empty()); // the buffer was emptied
}

// Into a list that keeps its waiting states on a stack, as the searches that
// sort do: the smallest cost comes out first.
TEST(SortingIntoAStack, ExploresTheSmallestCostFirst)
{
    Network net("", {"a", "b", "c"});
    base::ObjectRef<CSS> css(new CSS(net.system.get(), false));
    std::unique_ptr<CSSPassedWaitingList> list(CSSPassedWaitingList::create());
    list->setSystem(net.system.get());
    list->setWaitingOrder(WaitingOrder::stack);
    list->setColourStates(css.get());
    list->start();
    Recorder forwarded(net);
    list->connect(&forwarded);
    CostSortingFilter stage;
    stage.connect(list.get());
    stage.setPruning(estimate);

    // Process p alone moved to L1, at cost costs[p].
    const int32_t costs[] = {2, -4, 7};
    stage.before(nullptr);
    for (int32_t p = 0; p < 3; ++p) {
        SymbolicState* s = net.state(0, 10);
        s->setLocation(p, net.location(p, 1));
        estimates[s] = costs[p];
        Edge* const t[] = {net.edge(std::string(1, char('a' + p))), nullptr};
        Successor successor{s, net.system->internTransition(t), {}};
        stage.put(&successor);
    }
    stage.after(true);

    std::vector<int32_t> order;
    SymbolicStateReference* reference = nullptr;
    while (list->get(&reference)) {
        SymbolicState* s = SymbolicState::allocate(net.system.get());
        reference->getState(s);
        reference->release(true);
        for (int32_t p = 0; p < 3; ++p)
            if (s->getLocation(p) == net.location(p, 1))
                order.push_back(costs[p]);
        SymbolicState::recycle(s);
    }
    EXPECT_EQ(order, (std::vector<int32_t>{-4, 2, 7}));
    for (SymbolicState* s : forwarded.states)
        SymbolicState::recycle(s);
    estimates.clear();
}

TEST_F(Sorting, WithoutPruningFunctionTheTieAloneOrders)
{
    CostSortingFilter stage;
    stage.connect(&recorder);
    std::srand(5);
    for (const char* edge : {"a", "b", "c"})
        put(stage, edge, 100);
    stage.after(true);
    std::vector<std::pair<uint32_t, std::string>> ties;
    for (int k = 0; k < 3; ++k)
        ties.emplace_back(uint32_t(draw(5, k)), std::string(1, char('a' + k)));
    std::sort(ties.rbegin(), ties.rend());
    EXPECT_EQ(recorder.seen, (std::vector<std::string>{ties[0].second, ties[1].second,
                                                       ties[2].second}));
}

TEST_F(Sorting, RefusedSuccessorsDoNotStopTheOthers)
{
    recorder.answer = false;
    CostSortingFilter cost;
    cost.connect(&recorder);
    cost.setPruning(estimate);
    RandomSortingFilter random;
    random.connect(&recorder);
    for (SortingFilter* stage : {static_cast<SortingFilter*>(&cost),
                                 static_cast<SortingFilter*>(&random)}) {
        recorder.seen.clear();
        for (const char* edge : {"a", "b", "c"})
            put(*stage, edge);
        stage->after(true);
        EXPECT_EQ(recorder.seen.size(), 3u);
    }
}

TEST_F(Sorting, NoSuccessorDrawsNothing)
{
    CostSortingFilter cost;
    cost.connect(&recorder);
    RandomSortingFilter random;
    random.connect(&recorder);
    for (SortingFilter* stage : {static_cast<SortingFilter*>(&cost),
                                 static_cast<SortingFilter*>(&random)}) {
        std::srand(3);
        stage->before(nullptr);
        EXPECT_TRUE(stage->after(true));
        const int next = std::rand();
        EXPECT_EQ(next, draw(3, 0));
    }
    EXPECT_TRUE(recorder.seen.empty());
}

TEST_F(Sorting, RandomOrderOfOneDrawsNothing)
{
    RandomSortingFilter stage;
    stage.connect(&recorder);
    std::srand(3);
    SymbolicState* state = put(stage, "c");
    stage.after(true);
    const int next = std::rand();
    EXPECT_EQ(next, draw(3, 0));
    EXPECT_EQ(recorder.seen, (std::vector<std::string>{"c"}));
    EXPECT_EQ(recorder.states, (std::vector<SymbolicState*>{state}));
}

TEST_F(Sorting, RandomOrderIsTheShuffleOfItsDraws)
{
    RandomSortingFilter stage;
    stage.connect(&recorder);
    const std::vector<std::string> edges = {"a", "b", "c", "d", "e"};
    std::srand(29);
    for (const std::string& edge : edges)
        put(stage, edge);
    stage.after(true);
    // One draw per successor after the first, none more.
    const int next = std::rand();
    EXPECT_EQ(next, draw(29, int(edges.size()) - 1));

    std::vector<std::string> expected = edges;
    std::srand(29);
    for (std::size_t i = 1; i < expected.size(); ++i)
        std::swap(expected[i], expected[std::size_t(unsigned(std::rand())) % (i + 1)]);
    EXPECT_EQ(recorder.seen, expected);
}

TEST_F(Sorting, ConditionsTravelWithTheirSuccessors)
{
    RandomSortingFilter stage;
    stage.connect(&recorder);
    ExpressionRef condition(new Constant(1));
    {
        Successor s{net.state(), net.system->internTransition(edgeOf("a")), condition};
        stage.put(&s);
    }
    EXPECT_EQ(condition->references(), 2); // the buffer's copy
    stage.after(true);
    EXPECT_EQ(recorder.conditions, 1);
    EXPECT_EQ(condition->references(), 1);
}

// Through the observable stage that the search expands each state with: the
// successors made while the state passes reach the sorting stage and leave
// when it has passed.
TEST_F(Sorting, ObserverReleasesWhenTheExpansionEnds)
{
    CostSortingFilter stage;
    stage.connect(&recorder);
    stage.setPruning(estimate);
    pipeline::ObservableFilter<SymbolicState> expansion(&stage);
    std::vector<std::size_t> seenDuringExpansion;
    expansion.connect([&](SymbolicState* source) {
        put(stage, "a", 2);
        put(stage, "b", 1);
        seenDuringExpansion.push_back(recorder.seen.size());
        SymbolicState::recycle(source);
        return true;
    });
    EXPECT_TRUE(expansion.put(net.state()));
    EXPECT_EQ(seenDuringExpansion, (std::vector<std::size_t>{0}));
    EXPECT_EQ(recorder.seen, (std::vector<std::string>{"a", "b"}));
}

TEST_F(Sorting, ExceptionDownstreamReturnsTheRestToThePool)
{
    CostSortingFilter cost;
    cost.setPruning(estimate);
    RandomSortingFilter random;
    for (SortingFilter* stage : {static_cast<SortingFilter*>(&cost),
                                 static_cast<SortingFilter*>(&random)}) {
        Recorder raising(net);
        raising.raiseAt = 1;
        stage->connect(&raising);
        std::vector<SymbolicState*> states;
        for (const char* edge : {"a", "b", "c"})
            states.push_back(put(*stage, edge, 1));
        EXPECT_THROW(stage->after(true), std::runtime_error);
        ASSERT_EQ(raising.states.size(), 1u);
        for (SymbolicState* s : states)
            EXPECT_EQ(net.pooled(s), s == raising.states[0] ? 0 : 1) << raising.seen[0];
        SymbolicState::recycle(raising.states[0]);
        // The next expansion starts empty.
        stage->after(true);
        EXPECT_EQ(raising.seen.size(), 1u);
    }
}

// What an expansion cut short left behind goes back to the pool: when the
// stage starts again, when the next expansion begins, or with the stage.
TEST_F(Sorting, LeftoversAreDroppedNotReleased)
{
    for (int how = 0; how < 3; ++how) {
        auto stage = std::make_unique<RandomSortingFilter>();
        stage->connect(&recorder);
        SymbolicState* a = put(*stage, "a");
        SymbolicState* b = put(*stage, "b");
        if (how == 0)
            stage->start();
        else if (how == 1)
            stage->before(nullptr);
        else
            stage.reset();
        EXPECT_EQ(net.pooled(a), 1) << how;
        EXPECT_EQ(net.pooled(b), 1) << how;
        if (stage)
            stage->after(true);
        EXPECT_TRUE(recorder.seen.empty()) << how;
    }
}

} // namespace
