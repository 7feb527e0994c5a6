#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "base/page_blocks.h"
#include "base/random.h"
#include "network.h"
#include "verifier/checker/common/filter_configuration.h"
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
        Successor s{PooledState(state), net.system->internTransition(edgeOf(edge)), {}};
        EXPECT_TRUE(stage.put(&s));
        return state;
    }

    Transition edgeOf(const std::string& edge)
    {
        buffer[0] = net.edge(edge);
        buffer[1] = nullptr;
        return buffer;
    }

    // The first n draws in [0, bound] of a generator seeded as a stage made
    // from a sequence started at start is.
    static std::vector<uint32_t> draws(uint64_t start, int n, uint32_t bound = UINT32_MAX)
    {
        base::SeedSequence seeds(start);
        base::RandomGenerator random(seeds);
        std::vector<uint32_t> v;
        for (int k = 0; k < n; ++k)
            v.push_back(random.uniformInt(bound));
        return v;
    }

    // The edges as a cost stage made from a sequence started at start
    // releases them at equal cost in its first expansion.
    static std::vector<std::string> byTies(uint64_t start, const std::vector<std::string>& edges)
    {
        const std::vector<uint32_t> ties = draws(start, int(edges.size()));
        std::vector<std::pair<uint32_t, std::string>> entries;
        for (std::size_t k = 0; k < edges.size(); ++k)
            entries.emplace_back(ties[k], edges[k]);
        std::sort(entries.rbegin(), entries.rend());
        std::vector<std::string> order;
        for (const auto& entry : entries)
            order.push_back(entry.second);
        return order;
    }

    // The edges as a random stage made from a sequence started at start
    // shuffles them in its first expansion.
    static std::vector<std::string> shuffled(uint64_t start, std::vector<std::string> edges)
    {
        base::SeedSequence seeds(start);
        base::RandomGenerator random(seeds);
        for (std::size_t i = 1; i < edges.size(); ++i)
            std::swap(edges[i], edges[random.uniformInt(uint32_t(i))]);
        return edges;
    }

    Network net;
    Recorder recorder;
    Edge* buffer[2];
};

// A state the estimate does not know makes the pruning function raise.
TEST_F(Sorting, AStateWhoseCostCannotBeEstimatedGoesBackToItsPool)
{
    base::SeedSequence seeds(11);
    CostSortingFilter stage(seeds);
    stage.connect(&recorder);
    stage.setPruning(estimate);
    stage.start();
    const std::size_t inUse = net.system->getStatesInUse();
    {
        Successor s{PooledState(net.state()), net.system->internTransition(edgeOf("a")), {}};
        EXPECT_THROW(stage.put(&s), std::out_of_range);
    }
    EXPECT_EQ(net.system->getStatesInUse(), inUse);
    EXPECT_TRUE(stage.after(true));
    EXPECT_TRUE(recorder.seen.empty());
}

TEST_F(Sorting, CostOrderReleasesTheLargestFirst)
{
    base::SeedSequence seeds(11);
    CostSortingFilter stage(seeds);
    stage.connect(&recorder);
    stage.setPruning(estimate);
    stage.start();
    const std::vector<std::pair<std::string, int32_t>> puts = {
        {"a", 3}, {"b", -1}, {"c", 3}, {"d", 0}, {"e", 3}};
    ASSERT_TRUE(stage.before(nullptr));
    for (const auto& [edge, cost] : puts)
        put(stage, edge, cost);
    EXPECT_TRUE(recorder.seen.empty()); // nothing before the expansion ends
    EXPECT_FALSE(stage.after(false));   // the answer given is the answer

    // The ties are the draws in put order.
    std::vector<std::tuple<int32_t, uint32_t, std::string>> entries;
    const std::vector<uint32_t> ties = draws(11, int(puts.size()));
    for (std::size_t k = 0; k < puts.size(); ++k)
        entries.emplace_back(puts[k].second, ties[k], puts[k].first);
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
    base::ObjectRef<CSS> css(new CSS(net.system.get(), false, base::processPageBlocks()));
    std::unique_ptr<CSSPassedWaitingList> list(CSSPassedWaitingList::create());
    list->setSystem(net.system.get());
    list->setWaitingOrder(WaitingOrder::stack);
    list->setColourStates(css.get());
    list->start();
    Recorder forwarded(net);
    list->connect(&forwarded);
    base::SeedSequence seeds;
    CostSortingFilter stage(seeds);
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
        Successor successor{PooledState(s), net.system->internTransition(t), {}};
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
    base::SeedSequence seeds(5);
    CostSortingFilter stage(seeds);
    stage.connect(&recorder);
    for (const char* edge : {"a", "b", "c"})
        put(stage, edge, 100);
    stage.after(true);
    EXPECT_EQ(recorder.seen, byTies(5, {"a", "b", "c"}));
}

TEST_F(Sorting, RefusedSuccessorsDoNotStopTheOthers)
{
    recorder.answer = false;
    base::SeedSequence seeds;
    CostSortingFilter cost(seeds);
    cost.connect(&recorder);
    cost.setPruning(estimate);
    RandomSortingFilter random(seeds);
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

// What a stage drew shows in its next expansion: the successors put after
// an expansion without any (or, shuffled, with one) are ordered by the
// generator's first draws.
TEST_F(Sorting, NoSuccessorDrawsNothing)
{
    const std::vector<std::string> edges = {"a", "b", "c", "d", "e"};
    base::SeedSequence costSeeds(3);
    CostSortingFilter cost(costSeeds);
    cost.connect(&recorder);
    cost.setPruning(estimate);
    cost.before(nullptr);
    EXPECT_TRUE(cost.after(true));
    EXPECT_TRUE(recorder.seen.empty());
    for (const std::string& edge : edges)
        put(cost, edge, 1);
    cost.after(true);
    EXPECT_EQ(recorder.seen, byTies(3, edges));

    recorder.seen.clear();
    base::SeedSequence randomSeeds(3);
    RandomSortingFilter random(randomSeeds);
    random.connect(&recorder);
    random.before(nullptr);
    EXPECT_TRUE(random.after(true));
    EXPECT_TRUE(recorder.seen.empty());
    for (const std::string& edge : edges)
        put(random, edge);
    random.after(true);
    EXPECT_EQ(recorder.seen, shuffled(3, edges));
}

TEST_F(Sorting, RandomOrderOfOneDrawsNothing)
{
    base::SeedSequence seeds(3);
    RandomSortingFilter stage(seeds);
    stage.connect(&recorder);
    SymbolicState* state = put(stage, "c");
    stage.after(true);
    EXPECT_EQ(recorder.seen, (std::vector<std::string>{"c"}));
    EXPECT_EQ(recorder.states, (std::vector<SymbolicState*>{state}));
    recorder.seen.clear();
    const std::vector<std::string> edges = {"a", "b", "c", "d", "e"};
    for (const std::string& edge : edges)
        put(stage, edge);
    stage.after(true);
    EXPECT_EQ(recorder.seen, shuffled(3, edges));
}

TEST_F(Sorting, RandomOrderIsTheShuffleOfItsDraws)
{
    base::SeedSequence seeds(29);
    RandomSortingFilter stage(seeds);
    stage.connect(&recorder);
    const std::vector<std::string> edges = {"a", "b", "c", "d", "e"};
    // Two expansions: the second goes on with the draws after the first's,
    // one draw per successor after the first, none more.
    std::vector<std::string> expected;
    base::SeedSequence same(29);
    base::RandomGenerator random(same);
    for (int expansion = 0; expansion < 2; ++expansion) {
        for (const std::string& edge : edges)
            put(stage, edge);
        stage.after(true);
        std::vector<std::string> shuffled = edges;
        for (std::size_t i = 1; i < shuffled.size(); ++i)
            std::swap(shuffled[i], shuffled[random.uniformInt(uint32_t(i))]);
        expected.insert(expected.end(), shuffled.begin(), shuffled.end());
    }
    EXPECT_EQ(recorder.seen, expected);
}

// Stages made from sequences started alike shuffle alike, whatever the
// other drew in between: neither draws from a state the other advances.
TEST_F(Sorting, StagesDrawFromTheirOwnGenerators)
{
    base::SeedSequence firstSeeds(17);
    base::SeedSequence secondSeeds(17);
    RandomSortingFilter first(firstSeeds);
    RandomSortingFilter second(secondSeeds);
    const std::vector<std::string> edges = {"a", "b", "c", "d", "e"};
    const auto expand = [&](RandomSortingFilter& stage) {
        recorder.seen.clear();
        stage.connect(&recorder);
        for (const std::string& edge : edges)
            put(stage, edge);
        stage.after(true);
        return recorder.seen;
    };
    const std::vector<std::string> firstOrder = expand(first);
    expand(first);
    EXPECT_EQ(expand(second), firstOrder);
}

TEST_F(Sorting, ConditionsTravelWithTheirSuccessors)
{
    base::SeedSequence seeds;
    RandomSortingFilter stage(seeds);
    stage.connect(&recorder);
    ExpressionRef condition(new Constant(1));
    {
        Successor s{PooledState(net.state()), net.system->internTransition(edgeOf("a")), condition};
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
    base::SeedSequence seeds;
    CostSortingFilter stage(seeds);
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
    base::SeedSequence seeds;
    CostSortingFilter cost(seeds);
    cost.setPruning(estimate);
    RandomSortingFilter random(seeds);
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
        base::SeedSequence seeds;
        auto stage = std::make_unique<RandomSortingFilter>(seeds);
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
