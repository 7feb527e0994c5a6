// A breadth-first search over the real successor chain into the sweep-line
// list: int i in [0,3], one location, i++ while i < 3 and i := 0 at 3, no
// clocks, progress measure i. The edge back to i = 0 lowers the progress, so
// i = 0 is reached behind the sweep line and kept for good, and the cycle is
// swept twice before the list runs dry.
#include "base/page_blocks.h"
#include "tests/verifier/system/state_model.h"
#include "verifier/checker/common/filter_configuration.h"
#include "verifier/checker/common/statistics.h"
#include "verifier/filters/delay_filter.h"
#include "verifier/filters/lazy_copy_filter.h"
#include "verifier/filters/successor_filter.h"
#include "verifier/filters/transition_filter.h"
#include "verifier/lists/css.h"
#include "verifier/lists/sweep_line_passed_waiting_list.h"
#include "verifier/system/symbolic_state.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using testing_support::Assign;
using testing_support::StateModel;

// variable < bound, or variable == bound.
class Compare : public TrivialExpression
{
public:
    Compare(Variable* variable, int32_t bound, bool equal)
        : variable_(variable), bound_(bound), equal_(equal)
    {
    }
    void accept(ExpressionVisitor&) override {}
    // Reads the variable from the state at each call, so one guard object serves all states of the
    // search.
    int32_t evaluate(PublicState* state) override
    {
        const int32_t v = variable_->getValue(state);
        return equal_ ? v == bound_ : v < bound_;
    }

private:
    Variable* variable_;
    int32_t bound_;
    bool equal_;
};

// Does the whole assignment inside evaluate: it writes the new value into the state and also
// returns it. Nothing here stops at the variable's upper bound of 3, so the edge needs its guard i
// < 3.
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

struct Forwarded : pipeline::Sink<Successor>
{
    int32_t count = 0;
    bool put(Successor* successor) override
    {
        if (!successor)
            return true;
        ++count;
        return true;
    }
};

TEST(SweepLineSearch, SweepsTheCycleTwiceAndKeepsOnlyTheStateBehindTheSweep)
{
    StateModel model({1});
    Variable* i = model.system->addStateVariable("i", 0, 3, 0);
    // The two guards exclude each other and together cover 0 to 3, so each state has exactly one
    // successor and the expected order of exploration is a single chain.
    model.edge(0, 0, 0, new Compare(i, 3, false), new Increment(i));
    model.edge(0, 0, 0, new Compare(i, 3, true), new Assign(i, new Constant(0)));
    model.system->addProgressMeasure({}, i);
    model.finish();
    model.system->analyseProcesses();
    System* system = model.system.get();

    base::ObjectRef<CSS> css(new CSS(system, false, base::processPageBlocks()));
    base::ObjectRef<DefaultStatisticsCollector> collector(new DefaultStatisticsCollector);
    std::unique_ptr<CSSSweepLinePassedWaitingList> list(CSSSweepLinePassedWaitingList::create());
    TransitionFilter transitions(system);
    LazyCopyFilter copy;
    SuccessorFilter successors(Reduction::none);
    DelayFilter delay;
    Forwarded forwarded;
    transitions.connect(&copy);
    copy.connect(&successors);
    successors.connect(&delay);
    delay.connect(list.get());
    list->connect(&forwarded);

    const std::initializer_list<pipeline::Connectable*> stages{&transitions, &copy, &successors,
                                                               &delay, list.get()};
    // The list gets its system, order, store and statistics before any stage is started, and the
    // first state is put only after that.
    list->setSystem(system);
    list->setWaitingOrder(WaitingOrder::queue);
    list->setColourStates(css.get());
    list->setStatistics(collector.get());
    for (pipeline::Connectable* stage : stages)
        stage->start();

    SymbolicState* initial = SymbolicState::allocate(system);
    initial->setLocation(0, model.at(0, 0));
    initial->getVariables()[0] = 0;
    initial->getZone().setUnconstrained();
    initial->setTraceFlag(1);
    Successor first{PooledState(initial), nullptr, {}};
    ASSERT_TRUE(list->put(&first));

    std::vector<int32_t> explored;
    SymbolicStateReference* ref = nullptr;
    while (list->get(&ref)) {
        // Eight states are expected, so 20 leaves room for a wrong order to show in full, while a
        // list that hands states out forever still ends in a failure.
        ASSERT_LT(explored.size(), 20u) << "the search does not end";
        SymbolicState* s = SymbolicState::allocate(system);
        ref->getState(s);
        // The state is copied out of the reference first, because its trace flag decides the
        // argument of release and its variables are still needed once the reference is let go.
        ref->release(s->getTraceFlag() == 0);
        explored.push_back(s->getVariables()[0]);
        // The filter takes s over, which is why the loop allocates a new state each round and does
        // not recycle it.
        transitions.put(s);
    }

    // By the time the edge from 3 leads back to 0, the states 1, 2 and 3 are no longer stored, so
    // the second round explores them again; its last successor, 0, meets the kept one.
    EXPECT_EQ(explored, (std::vector<int32_t>{0, 1, 2, 3, 0, 1, 2, 3}));
    // Every state handed out was forwarded once when it was stored; the
    // second i = 0 was known.
    EXPECT_EQ(forwarded.count, 8);
    EXPECT_EQ(collector->find("Size")->provider->getStatistic(1), 1);
    EXPECT_EQ(collector->find("Load")->provider->getStatistic(2), 0);
    ASSERT_EQ(css->nodeCount(), 1);
    const CSS::ColourSet every;
    SymbolicState* kept = SymbolicState::allocate(system);
    // The count of one was asserted above, so the first node found in all colours is the kept
    // state. It has to be read before finish, which leaves the store without nodes.
    css->retrieveState(CSS::payloadOf(css->firstInColours(every).node), kept);
    EXPECT_EQ(kept->getVariables()[0], 0);
    SymbolicState::recycle(kept);

    list->finish();
    EXPECT_EQ(css->nodeCount(), 0);
}

} // namespace
