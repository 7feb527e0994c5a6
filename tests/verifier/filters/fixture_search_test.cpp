// A whole breadth-first search over the real successor chain into the
// full-zone list: int i in [0,3], one location with a self-loop guarded by
// i < 3 that increments i, no clocks. The list must explore every state
// once, and keep what the reduction level lets it keep.
#include "base/page_blocks.h"
#include "tests/verifier/system/state_model.h"
#include "verifier/checker/common/filter_configuration.h"
#include "verifier/checker/common/statistics.h"
#include "verifier/filters/delay_filter.h"
#include "verifier/filters/lazy_copy_filter.h"
#include "verifier/filters/successor_filter.h"
#include "verifier/filters/transition_filter.h"
#include "verifier/lists/css.h"
#include "verifier/lists/css_passed_waiting_list.h"
#include "verifier/system/symbolic_state.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using testing_support::StateModel;

class Below : public TrivialExpression
{
public:
    Below(Variable* variable, int32_t bound) : variable_(variable), bound_(bound) {}
    void accept(ExpressionVisitor&) override {}
    int32_t evaluate(PublicState* state) override { return variable_->getValue(state) < bound_; }

private:
    Variable* variable_;
    int32_t bound_;
};

// Writes the raised value back into the state it is given as well as returning it, so evaluating
// it twice on one state advances the variable twice.
class Increment : public TrivialExpression
{
public:
    explicit Increment(Variable* variable) : variable_(variable) {}
    void accept(ExpressionVisitor&) override {}
    int32_t evaluate(PublicState* state) override
    {
        const int32_t v = variable_->getValue(state) + 1;
        variable_->setValue(state, v);
        return v;
    }

private:
    Variable* variable_;
};

// What the list forwards belongs to the stage after it.
struct Forwarded : pipeline::Sink<Successor>
{
    int32_t count = 0;
    bool put(Successor* successor) override
    {
        // A null successor is accepted but not counted, so count stands for real states only.
        if (!successor)
            return true;
        ++count;
        return true;
    }
};

struct SearchCase
{
    const char* name;
    int32_t reduction;
    int32_t stored;
};

class FixtureSearch : public ::testing::TestWithParam<SearchCase>
{
};

TEST_P(FixtureSearch, ExploresEveryStateOnceAndStoresWhatTheReductionKeeps)
{
    StateModel model({1});
    Variable* i = model.system->addStateVariable("i", 0, 3, 0);
    // Guard and update sit on the same edge, so i runs 0, 1, 2, 3. At 3 the guard 3 < 3 fails and
    // there is no successor, which also keeps i inside its declared range.
    model.edge(0, 0, 0, new Below(i, 3), new Increment(i));
    model.finish();
    model.system->analyseProcesses();
    System* system = model.system.get();

    base::ObjectRef<CSS> css(new CSS(system, false, base::processPageBlocks()));
    base::ObjectRef<DefaultStatisticsCollector> collector(new DefaultStatisticsCollector);
    std::unique_ptr<CSSPassedWaitingList> list(CSSPassedWaitingList::create());
    const Reduction reduction = Reduction(GetParam().reduction);
    TransitionFilter transitions(system);
    LazyCopyFilter copy;
    SuccessorFilter successors(reduction);
    DelayFilter delay;
    Forwarded forwarded;
    // Successors travel down this chain in the order of the connect calls. The list comes last
    // among the real stages, and the counter behind it sees only what the list lets through.
    transitions.connect(&copy);
    copy.connect(&successors);
    successors.connect(&delay);
    delay.connect(list.get());
    list->connect(&forwarded);

    list->setSystem(system);
    // First in, first out is what makes the search breadth first.
    list->setWaitingOrder(WaitingOrder::queue);
    list->setColourStates(css.get());
    list->setStatistics(collector.get());
    for (pipeline::Connectable* stage :
         std::initializer_list<pipeline::Connectable*>{&transitions, &copy, &successors, &delay, list.get()})
        stage->start();

    SymbolicState* initial = SymbolicState::allocate(system);
    initial->setLocation(0, model.at(0, 0));
    initial->getVariables()[0] = 0;
    initial->getZone().setUnconstrained();
    initial->setTraceFlag(1);
    // The initial state bypasses the filters and goes straight into the list. Without it nothing
    // would be waiting and the loop below would end with explored still 0.
    Successor first{PooledState(initial), nullptr, {}};
    ASSERT_TRUE(list->put(&first));

    int32_t explored = 0;
    SymbolicStateReference* ref = nullptr;
    // Each round takes one waiting state and sends it through the chain, whose last step puts the
    // successors back into this same list. The loop therefore ends once no round adds a new state.
    while (list->get(&ref)) {
        SymbolicState* s = SymbolicState::allocate(system);
        ref->getState(s);
        // The reference must be read into s before it is released; from here on only the copy is
        // used.
        ref->release(s->getTraceFlag() == 0);
        ++explored;
        transitions.put(s);
    }
    list->finish();

    EXPECT_EQ(explored, 4);
    // The directly put initial state counts as well: 1 for i = 0 plus 3 successors for i = 1, 2
    // and 3.
    EXPECT_EQ(forwarded.count, 4);
    EXPECT_EQ(list->getStateCount(), GetParam().stored);
    EXPECT_EQ(collector->find("Size")->provider->getStatistic(1), GetParam().stored);
    EXPECT_EQ(collector->find("Load")->provider->getStatistic(2), 0);
}

// Both levels expect 4 stored states. The only location carries the self-loop, so every state lies
// at a loop entry and the level that keeps just those has nothing to drop.
INSTANTIATE_TEST_SUITE_P(ReductionLevels, FixtureSearch,
                         ::testing::Values(SearchCase{"KeepingEveryState", 0, 4},
                                           SearchCase{"ExtremeKeepingTheLoopEntries", 3, 4}),
                         [](const ::testing::TestParamInfo<SearchCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
