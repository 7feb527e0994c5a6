// The expansion stage over a registry the test fills with the real
// transition, copy, successor and delay stages and a full-zone list.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/page_blocks.h"
#include "network.h"
#include "verifier/checker/common/filter_configuration.h"
#include "verifier/checker/common/statistics.h"
#include "verifier/checker/common/trace_store.h"
#include "verifier/filters/delay_filter.h"
#include "verifier/filters/expansion_filter.h"
#include "verifier/filters/lazy_copy_filter.h"
#include "verifier/filters/successor_filter.h"
#include "verifier/filters/transition_filter.h"
#include "verifier/lists/css.h"
#include "verifier/lists/css_passed_waiting_list.h"

namespace {

using testing_support::Raises;

// One process, no clocks. Locations "name" or "name:C" (committed); edges
// "name:from>to", with "!" after the target for an update that raises.
struct Model
{
    // The build order matters: locations come first because edges find them by index through at,
    // then the edges, the analysis, and the loop marks last. The edge list keeps the order of the
    // strings, and the successor orders expected by the tests rest on it.
    Model(const std::vector<std::string>& locations, const std::vector<std::string>& edges,
          const std::vector<int32_t>& loopEntries = {})
        : system(new System)
    {
        system->addClock("t(0)");
        system->setNumberOfLocations(uint32_t(locations.size()));
        ProcessRef process(new Process(int32_t(locations.size()), "P0"));
        for (std::size_t t = 0; t < locations.size(); ++t) {
            const std::string& text = locations[t];
            // The length check keeps size() - 2 from wrapping round on very short texts and leaves
            // at least one character as a name: "L1:C" becomes the committed location L1.
            const bool committed = text.size() > 2 && text.substr(text.size() - 2) == ":C";
            Location* l = appendLocation(system->getLocationTable(), 0, int32_t(t),
                                         text.substr(0, committed ? text.size() - 2 : text.size()),
                                         committed, false);
            process->setLocation(int32_t(t), l);
            at.push_back(l);
        }
        process->setInitialLocation(at[0]);
        std::vector<EdgeRef> list;
        for (const std::string& text : edges) {
            // For "b:1>2!" colon is 1 and arrow is 3, so the source text is "1". The target text
            // is "2!", where std::stoi stops at the mark, so the mark needs no cutting off.
            const std::size_t colon = text.find(':'), arrow = text.find('>');
            EdgeRef e(new Edge);
            e->setSource(at[std::size_t(std::stoi(text.substr(colon + 1, arrow - colon - 1)))]);
            e->setTarget(at[std::size_t(std::stoi(text.substr(arrow + 1)))]);
            e->setProcess(process.get());
            e->setGuard(new Constant(1), new Constant(1), "");
            e->setSync(new Constant(0), {}, "");
            if (text.back() == '!')
                e->setAssignment(new Raises, "");
            list.push_back(e);
        }
        process->setEdges(list);
        system->addProcess(process);
        system->analyseProcesses();
        for (int32_t l : loopEntries)
            at[std::size_t(l)]->markLoopEntry(true);
    }

    // Comes from the system's pool and goes to stage->put, after which the tests do not recycle
    // it. ExceptionLeavesTheInnerListEmpty keeps the address, but just to compare it.
    SymbolicState* state(int32_t location)
    {
        SymbolicState* s = SymbolicState::allocate(system.get());
        s->setLocation(0, at[std::size_t(location)]);
        s->getZone().setUnconstrained();
        s->setTraceFlag(1);
        return s;
    }

    base::ObjectRef<System> system;
    std::vector<Location*> at;
};

// Records each state's location, "+" marking the one without a transition,
// and gives the state back.
struct Locations : pipeline::Sink<Successor>
{
    bool put(Successor* successor) override
    {
        seen.push_back(successor->state->getLocation(0)->getName() +
                       (successor->transition ? "" : "+"));
        return answer;
    }
    std::vector<std::string> seen;
    bool answer = true;
};

// Counts what passes between the successor stage and the delay stage.
struct CountingStage : pipeline::AbstractFilter<Successor, Successor>
{
    // counter must be set before the first put, which writes through it. Counting comes before the
    // hand-on, so duplicates that a later stage drops are counted too.
    bool put(Successor* successor) override
    {
        ++*counter;
        return next->put(successor);
    }
    int* counter = nullptr;
};

// The factories below have a fixed signature that carries nothing of the fixture, so these globals
// link the two. build must set innerSet and innerSystem before it creates the stage, because
// makeList reads them.
int tracePuts = 0;
CSSPassedWaitingList* innerList = nullptr;
// What the inner list is made with.
CSS* innerSet = nullptr;
System* innerSystem = nullptr;

pipeline::Connectable* makeList(FilterConfiguration*, const char*, const StageSetup&)
{
    innerList = CSSPassedWaitingList::create();
    // Queue order takes the oldest waiting state first. ExceptionLeavesTheInnerListEmpty needs
    // that: L1 has to be expanded, and raise, before L5 is taken, or nothing would still be
    // waiting at the throw.
    innerList->setWaitingOrder(WaitingOrder::queue);
    innerList->setColourStates(innerSet);
    innerList->setSystem(innerSystem);
    return innerList;
}

pipeline::Connectable* makeTraceStage(FilterConfiguration*, const char*, const StageSetup&)
{
    auto* stage = new CountingStage;
    stage->counter = &tracePuts;
    return stage;
}

class Expansion : public ::testing::Test
{
protected:
    Expansion() : registry(new FilterConfiguration(base::processPageBlocks())) {}

    // The stage over the model at the reduction level, made for a setup as
    // a search's, with a trace store only when asked.
    void build(Model& model, int32_t level, bool traceBeforeStart = false)
    {
        registry->set(stages::TRANSITION_FILTER, createTransitionFilter);
        registry->set(stages::COPY_FILTER, createLazyCopyFilter);
        registry->set(stages::SUCCESSOR_FILTER, createSuccessorFilter);
        registry->set(stages::DELAY_FILTER, createDelayFilter);
        registry->set(stages::TRACESTORE_FILTER, makeTraceStage);
        registry->set(stages::PASSED_WAITING_LIST, makeList);
        reduction = Reduction(level);
        css = new CSS(model.system.get(), false, base::processPageBlocks());
        innerSet = css.get();
        innerSystem = model.system.get();
        // The store decides whether successors pass the trace stage; its factory is registered in
        // either case.
        const StageSetup setup{model.system.get(), traceBeforeStart ? store.get() : nullptr,
                               reduction};
        stage.reset(dynamic_cast<ExpansionFilter*>(
            createExpansionFilter(registry.get(), "expansion-filter", setup)));
        ASSERT_NE(stage, nullptr);
        stage->connect(&out);
        stage->start();
        tracePuts = 0;
    }

    ~Expansion() override
    {
        // out is declared after stage and would be destroyed before it, although the stage is
        // connected to it. The reset ends the stage while out, store and css still exist, and
        // innerList must not be used after it.
        stage.reset();
        innerList = nullptr;
    }

    base::ObjectRef<FilterConfiguration> registry;
    base::ObjectRef<CSS> css;
    base::ObjectRef<DefaultStatisticsCollector> collector{new DefaultStatisticsCollector};
    std::unique_ptr<ExpansionFilter> stage;
    Locations out;
    Reduction reduction = Reduction::none;
    // Only told apart from none: the trace stage here counts, it does not store.
    base::ObjectRef<MemoryTraceStore> store{new MemoryTraceStore};
};

// L0 leads into a committed chain L1 -> L2 (twice) -> L3 and into L4.
const std::vector<std::string> chainLocations = {"L0", "L1:C", "L2:C", "L3", "L4"};
// a before d puts L1 ahead of L4 in the results. b and b2 both lead from L1 to L2, so the second
// L2 is a duplicate that the inner list drops, and "L2" is expected once.
const std::vector<std::string> chainEdges = {"a:0>1", "d:0>4", "b:1>2", "b2:1>2", "c:2>3"};

struct ExpansionCase
{
    const char* name;
    int32_t level;
    std::vector<int32_t> loopEntries;
    std::vector<std::string> seen;
};

class Levels : public Expansion, public ::testing::WithParamInterface<ExpansionCase>
{
};

TEST_P(Levels, PassTheDroppedSuccessorsOnceThenTheState)
{
    const ExpansionCase& c = GetParam();
    Model model(chainLocations, chainEdges, c.loopEntries);
    build(model, c.level);
    EXPECT_TRUE(stage->put(model.state(0)));
    EXPECT_EQ(out.seen, c.seen);
    // States left behind would count as already seen in the next put and hide its successors.
    EXPECT_EQ(innerList->getStateCount(), 0);
    EXPECT_EQ(innerList->size(), 0u);

    // A second state finds the list empty and is expanded on its own.
    out.seen.clear();
    stage->put(model.state(1));
    EXPECT_EQ(out.seen.back(), "L1+");
    EXPECT_EQ(innerList->getStateCount(), 0);
}

// From L0 the edges give L1 and L4. Level 1 follows L1 but not L4, which is not committed; L1
// gives L2, and L2 gives the uncommitted L3, so "L1", "L2", "L0+" remain. With loop entry 2 the
// path ends after L1. Level 2 takes L4 and L3 as well. At level 3 with loop entry 2, L1 and L4 are
// passed, L2 is not, and so L3 is never reached.
INSTANTIATE_TEST_SUITE_P(
    Chain, Levels,
    ::testing::Values(ExpansionCase{"NoReductionPassesTheStateOnly", 0, {}, {"L0+"}},
                      ExpansionCase{"ConservativeFollowsCommitted", 1, {}, {"L1", "L2", "L0+"}},
                      ExpansionCase{"ConservativeStopsAtALoopEntry", 1, {2}, {"L1", "L0+"}},
                      ExpansionCase{"AggressiveFollowsAllButLoopEntries", 2, {},
                                    {"L1", "L4", "L2", "L3", "L0+"}},
                      ExpansionCase{"AggressiveStopsAtALoopEntry", 2, {4},
                                    {"L1", "L2", "L3", "L0+"}},
                      // The successor stage's mark decides, as in the search:
                      // this level forgets every successor but a loop entry.
                      ExpansionCase{"ExtremeFollowsCommittedOnly", 3, {2}, {"L1", "L4", "L0+"}}),
    [](const ::testing::TestParamInfo<ExpansionCase>& info) {
        return std::string(info.param.name);
    });

TEST_F(Expansion, TheNextStagesAnswerForTheStateIsTheAnswer)
{
    Model model(chainLocations, chainEdges);
    build(model, 1);
    out.answer = false;
    // The sink also answers false for L1 and L2, yet the expansion goes on to the state itself: a
    // refusal of a dropped successor does not end it.
    EXPECT_FALSE(stage->put(model.state(0)));
    EXPECT_EQ(out.seen, (std::vector<std::string>{"L1", "L2", "L0+"}));
}

TEST_F(Expansion, StatisticsNeverReachTheInnerList)
{
    Model model(chainLocations, chainEdges);
    build(model, 1);
    EXPECT_EQ(collector->find("Size"), nullptr);
    EXPECT_EQ(collector->find("Load"), nullptr);
}

TEST_F(Expansion, TraceStoreOnlyWhenConfiguredBeforeStart)
{
    {
        Model model(chainLocations, chainEdges);
        build(model, 1, true);
        stage->put(model.state(0));
        EXPECT_EQ(tracePuts, 3); // L1, and L2 twice before the list drops one
    }
    {
        Model model(chainLocations, chainEdges);
        build(model, 1, false);
        stage->put(model.state(0));
        EXPECT_EQ(tracePuts, 0);
    }
}

TEST_F(Expansion, ExceptionLeavesTheInnerListEmpty)
{
    // L1's only edge raises while L5 still waits.
    Model model({"L0", "L1:C", "L2:C", "L3", "L4", "L5:C"}, {"a:0>1", "f:0>5", "b:1>2!"});
    build(model, 1);
    SymbolicState* source = model.state(0);
    EXPECT_THROW(stage->put(source), CannotEvaluateExpression);
    EXPECT_EQ(innerList->getStateCount(), 0);
    EXPECT_EQ(innerList->size(), 0u);
    // L5 is recorded although it was never expanded, so successors are passed on when they are
    // made, not when they are taken from the list.
    EXPECT_EQ(out.seen, (std::vector<std::string>{"L1", "L5"}));
    int64_t pooled = 0;
    // The count tells three outcomes apart: 0 if the throw lost the state, 1 if it went back once,
    // 2 if it was given back twice.
    for (SymbolicState* s : model.system->getFreeStates())
        pooled += s == source ? 1 : 0;
    EXPECT_EQ(pooled, 1);

    out.seen.clear();
    // L5 was waiting at the throw and has no edges, so a leftover of the failed run would show as
    // an extra entry before "L5+".
    stage->put(model.state(5));
    EXPECT_EQ(out.seen, (std::vector<std::string>{"L5+"}));
}

TEST_F(Expansion, CannotStartWithoutItsRequiredStages)
{
    // build is not called, so its six factories are not in the registry. Creation still succeeds,
    // and start is where the absence is reported.
    std::unique_ptr<pipeline::Connectable> empty(createExpansionFilter(
        registry.get(), "expansion-filter", StageSetup{nullptr, nullptr, Reduction::none}));
    EXPECT_THROW(empty->start(), Bug);
}

} // namespace
