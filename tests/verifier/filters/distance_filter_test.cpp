/*
 * Checks the pipeline stage that writes an estimated distance into a successor's "#dist" variable,
 * worked out from the value already there and the distances an analysis left in the model. A Stage
 * builds the model, adds "#dist", connects the filter to a Collect sink and leaves start() to the
 * test, because start() runs the analysis with the weights set by then. step() pushes one state
 * through and the sink records what arrives. The filter ranks successors but does not drop them,
 * and the sink's answer goes back to the caller.
 */
#include "verifier/filters/distance_filter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/case_name.h"
#include "tests/verifier/filters/distance_model.h"
#include "verifier/system/exceptions.h"
#include "verifier/system/symbolic_state.h"

using distance_support::DistanceSettings;
using distance_support::Model;
using distance_support::Property;

namespace {

// The value for no distance, one above the largest finite distance, at which saturating sums stop.
constexpr int32_t INF = 2147483647;

// Keeps what reaches it and "#dist" as it arrived; gives the states back to
// their pool when it goes.
class Collect : public pipeline::Sink<Successor>
{
public:
    explicit Collect(Variable* distance) : distance_(distance) {}
    // Null entries stem from a null successor and own nothing. The sink has to go while the system
    // still exists, because the states return to that system's pool.
    ~Collect() override
    {
        for (SymbolicState* s : states)
            if (s)
                SymbolicState::recycle(s);
    }

    bool put(Successor* successor) override
    {
        // The value is read first, while the successor still holds the state that keep() takes
        // over on the next line.
        values.push_back(successor ? distance_->getValue(successor->state.get()) : 0);
        states.push_back(successor ? successor->state.keep() : nullptr);
        return answer;
    }

    std::vector<SymbolicState*> states;
    std::vector<int32_t> values;
    // Tests set this to false to see that the filter returns the sink's answer and not one of its
    // own.
    bool answer = true;

private:
    Variable* distance_;
};

// A filter over a model with "#dist", configured and connected; started by
// the test, so that it can change the weights first.
class Stage
{
public:
    Stage(const std::string& settings, const std::string& channels, const std::string& variables,
          const std::vector<std::string>& processes, const std::string& reads,
          Property::Test test = Property::None, bool targetOrder = true)
        : settings(settings), model(channels, variables, processes)
    {
        filter.setWeights(this->settings.weights());
        // Called for its effect: it adds "#dist" to the system, which the lookup on the next line
        // and a later start() depend on.
        model.system->getDistVariable();
        distance = model.system->findVariable("#dist");
        property = new Property(model.reads(reads), test, model.system);
        sink = std::make_unique<Collect>(distance);
        filter.setSystem(model.system.get());
        filter.setProperty(property);
        if (targetOrder)
            filter.setTargetOrder();
        filter.connect(sink.get());
    }

    // A state with "#dist" at previous, led to by the edges of the process
    // (by their indices); answers the filter's answer.
    bool step(int32_t previous, const std::vector<int32_t>& edges, const std::string& process = "A")
    {
        SymbolicState* state = SymbolicState::allocate(model.system.get());
        distance->setValue(state, previous);
        std::vector<Edge*> transition;
        for (int32_t e : edges)
            transition.push_back(model.edge(process, e));
        // A transition is an array of edges closed by a null, so without edges the null alone
        // forms the empty transition.
        transition.push_back(nullptr);
        // From here the successor owns the state, which goes back to the pool at the end of step()
        // unless the sink keeps it.
        Successor successor{PooledState(state), transition.data(), {}};
        return filter.put(&successor);
    }

    // Members are destroyed from the last to the first: the filter, then the sink with the states
    // it kept, and the model only later. Moving the model below the sink would take the pool away
    // before the states return to it.
    DistanceSettings settings;
    Model model;
    Variable* distance = nullptr;
    ExpressionRef property;
    std::unique_ptr<Collect> sink;
    DistanceFilter filter;
};

const std::vector<std::string> chain = {"A: 0>1 1>2 2>3"};

struct Case
{
    const char* name;
    const char* environment;
    // The "#dist" value the state brings along. 0 counts as a first step, where the location's
    // distance serves as the base: edge 0 enters a location at 4, giving 4 + 4 = 8. Otherwise the
    // value itself is the base, so 8 followed by edge 1 gives 8 + 1 = 9.
    int32_t previous;
    // Indices of the chain's edges. Where there are several, the smallest distance counts: edges 0
    // and 1 enter locations at 4 and 1, so a first step gives 1 + 1 = 2.
    std::vector<int32_t> edges;
    // The base plus the cost plus the cross cost times the location's distance, for example 10 + 0
    // + 3 * 4 = 22. With both costs zero it is the location's distance alone. A sum that falls
    // below its base or overflows stops at 2147483646.
    int32_t expected;
};

class Estimates : public ::testing::TestWithParam<Case>
{
};

// The chain's edges are 7, 4 and 1 from the target A.3 with the default
// weights, and its locations 7, 4, 1 and none; with an edge weight of 2 the
// edges are 5, 3 and 1.
TEST_P(Estimates, WriteTheDistanceAndPassTheSuccessorOn)
{
    const Case& c = GetParam();
    Stage stage(c.environment, "", "", chain, "A.3");
    stage.filter.start();
    ASSERT_TRUE(stage.filter.isEnabled());
    EXPECT_TRUE(stage.step(c.previous, c.edges));
    ASSERT_EQ(1u, stage.sink->values.size());
    EXPECT_EQ(c.expected, stage.sink->values[0]);
    // The kept state must not be on the free list, or the pool could hand it out again while the
    // sink holds it.
    EXPECT_EQ(0, std::count(stage.model.system->getFreeStates().begin(),
                            stage.model.system->getFreeStates().end(), stage.sink->states[0]));
}

INSTANTIATE_TEST_SUITE_P(
    Rules, Estimates,
    ::testing::Values(
        Case{"FirstStepWritesTwiceTheLocation", "", 0, {0}, 8},
        Case{"LaterStepsAddTheLocation", "", 8, {1}, 9},
        Case{"MinimaOverTheTransitionsEdges", "", 0, {0, 1}, 2},
        Case{"FiniteEdgeIntoALocationWithoutDistance", "", 9, {2}, INF},
        Case{"CostWithoutCrossCost", "KORVEN_DIST_EDGE=2 KORVEN_DIST_COST=5 KORVEN_DIST_XCOST=0",
             7, {0}, 12},
        Case{"NoCostsGiveTheLocation", "KORVEN_DIST_COST=0 KORVEN_DIST_XCOST=0", 7, {0}, 4},
        Case{"NoCostsIntoALocationWithoutDistance", "KORVEN_DIST_COST=0 KORVEN_DIST_XCOST=0", 7,
             {2}, INF},
        Case{"CrossCostWeighsTheLocation", "KORVEN_DIST_XCOST=3", 10, {0}, 22},
        Case{"CrossCostProductWraps", "KORVEN_DIST_XCOST=1073741824", 10, {0}, 10},
        Case{"HugeCostSaturates", "KORVEN_DIST_COST=2147483647", 7, {0}, 2147483646},
        Case{"NegativeCostSaturates", "KORVEN_DIST_COST=-1", 7, {0}, 2147483646},
        Case{"NegativeCrossCostSaturates", "KORVEN_DIST_XCOST=-1", 7, {0}, 2147483646},
        // No known way on: ranked last rather than dropped.
        Case{"PreviousWithoutDistanceStaysWithout", "", INF, {0}, INF},
        Case{"EmptyTransitionHasNoDistance", "", 5, {}, INF}),
    korven_test::namedBy(&Case::name));

// The analysis ignores clocks by default, so B's reset of x is no step
// towards A.2 and B's edge has no distance; yet only after the reset can A
// pass both guards. The successor must stay in the search, last in line.
TEST(DistanceFilter, SuccessorWithoutDistanceIsRankedLastNotDropped)
{
    Stage stage("", "", "x", {"A: 0>1/G:x 1>2/G:x", "B: 0>1/w:x"}, "A.2");
    stage.filter.start();
    ASSERT_TRUE(stage.filter.isEnabled());
    EXPECT_EQ(INF, stage.model.edge("B", 0)->getDistance());
    EXPECT_TRUE(stage.step(0, {0}, "B"));
    EXPECT_TRUE(stage.step(0, {0}, "A"));
    ASSERT_EQ(2u, stage.sink->values.size());
    EXPECT_EQ(INF, stage.sink->values[0]);
    // Location 1 of A has distance 1, which a first step doubles.
    EXPECT_EQ(2, stage.sink->values[1]);
    // Both states are still with the sink, so the one without a distance was not given back
    // either.
    EXPECT_TRUE(stage.model.system->getFreeStates().empty());
}

// The analysis answers true for such a property although it sets no distances, so the filter is
// enabled and can only write the value for none.
TEST(DistanceFilter, PropertyReadingNothingRanksEverySuccessorLast)
{
    Stage stage("", "", "", chain, "");
    stage.filter.start();
    EXPECT_TRUE(stage.filter.isEnabled());
    EXPECT_TRUE(stage.step(3, {0}));
    EXPECT_EQ(std::vector<int32_t>{INF}, stage.sink->values);
}

TEST(DistanceFilter, WithoutTargetOrderItOnlyPassesSuccessorsOn)
{
    const std::string map = ::testing::TempDir() + "distance-untouched.dot";
    // A file left by an earlier run would look like one the filter had written and fail the check
    // below.
    std::remove(map.c_str());
    // Settings are split at blanks, so the path must not contain one.
    Stage stage("KORVEN_DIST_MAP=" + map, "", "", chain, "A.3", Property::None, false);
    stage.filter.start();
    EXPECT_FALSE(stage.filter.isEnabled());
    EXPECT_EQ(nullptr, stage.filter.getAnalysis());
    EXPECT_FALSE(std::ifstream(map).good());
    stage.sink->answer = false;
    EXPECT_FALSE(stage.step(42, {0}));
    EXPECT_EQ(std::vector<int32_t>{42}, stage.sink->values);
}

// Here start() does build the analysis, unlike without target order, but computeDistances()
// returns false. The filter stays disabled and the 42 passes untouched.
TEST(DistanceFilter, DeadlockPropertyLeavesItDisabled)
{
    Stage stage("", "", "", chain, "", Property::Deadlock);
    stage.filter.start();
    EXPECT_NE(nullptr, stage.filter.getAnalysis());
    EXPECT_FALSE(stage.filter.isEnabled());
    EXPECT_TRUE(stage.step(42, {0}));
    EXPECT_EQ(std::vector<int32_t>{42}, stage.sink->values);
}

TEST(DistanceFilter, NullSuccessorAndTheNextAnswerPassThrough)
{
    Stage stage("", "", "", chain, "A.3");
    stage.filter.start();
    stage.sink->answer = false;
    // A null successor has no state to write an estimate into, yet it still has to reach the sink.
    EXPECT_FALSE(stage.filter.put(nullptr));
    EXPECT_FALSE(stage.step(0, {0}));
    ASSERT_EQ(2u, stage.sink->states.size());
    EXPECT_EQ(nullptr, stage.sink->states[0]);
    EXPECT_NE(nullptr, stage.sink->states[1]);
    EXPECT_EQ(8, stage.sink->values[1]);
}

// The order of the blocks matters. They share one system, and once getDistVariable() has added
// "#dist" the first failure can no longer be provoked. The other two leave out the property and
// the system in turn.
TEST(DistanceFilter, StartWithoutWhatItNeedsIsABug)
{
    DistanceSettings settings;
    Model model("", "", chain);
    ExpressionRef property(new Property(model.reads("A.3"), Property::None));
    {
        DistanceFilter filter;
        filter.setTargetOrder();
        filter.setSystem(model.system.get());
        filter.setProperty(property);
        EXPECT_THROW(filter.start(), Bug); // no "#dist"
        EXPECT_FALSE(filter.isEnabled());
    }
    model.system->getDistVariable();
    {
        DistanceFilter filter;
        filter.setTargetOrder();
        filter.setSystem(model.system.get());
        EXPECT_THROW(filter.start(), Bug);
    }
    {
        DistanceFilter filter;
        filter.setTargetOrder();
        filter.setProperty(property);
        EXPECT_THROW(filter.start(), Bug);
    }
}

TEST(DistanceFilter, WritesTheGraphIntoTheNamedFile)
{
    const std::string map = ::testing::TempDir() + "distance-graph.dot";
    {
        // The old content is longer than the graph, so writing without truncating would leave some
        // of it at the end. The block closes the file before start() opens it.
        std::ofstream old(map);
        old << std::string(5000, '#');
    }
    Stage stage("KORVEN_DIST_MAP=" + map, "", "", chain, "A.3");
    stage.filter.start();
    std::ostringstream expected;
    stage.filter.getAnalysis()->writeGraph(expected);
    // The stage is still alive here, so start() itself must have brought the whole graph to the
    // file.
    std::ifstream file(map);
    std::stringstream written;
    written << file.rdbuf();
    EXPECT_EQ(expected.str(), written.str());
    std::remove(map.c_str());
}

// A graph that cannot be written must cost nothing else: start() does not throw, and the estimate
// is the usual 8.
TEST(DistanceFilter, GraphFileThatCannotBeOpenedIsSkipped)
{
    for (const std::string& map : {std::string("/nonexistent-directory/graph.dot"), std::string()}) {
        Stage stage("KORVEN_DIST_MAP=" + map, "", "", chain, "A.3");
        EXPECT_NO_THROW(stage.filter.start());
        EXPECT_TRUE(stage.filter.isEnabled());
        EXPECT_TRUE(stage.step(0, {0}));
        EXPECT_EQ(std::vector<int32_t>{8}, stage.sink->values);
    }
}

TEST(DistanceFilter, EveryStartAnalysesWithTheWeightsSetLast)
{
    Stage stage("KORVEN_DIST_EDGE=2", "", "", chain, "A.3");
    stage.filter.start();
    const DistanceAnalysis* first = stage.filter.getAnalysis();
    EXPECT_EQ(2, first->getEdgeWeight());
    EXPECT_EQ(5, stage.model.edge("A", 0)->getDistance());
    // The settings object is a temporary that dies with this statement, so setWeights() has to
    // copy the weights for the start() below.
    stage.filter.setWeights(DistanceSettings("KORVEN_DIST_EDGE=3 KORVEN_DIST_COST=100").weights());
    // Recomputes the distances in the model: edge 0 goes from 1 + 2 * 2 = 5 to 1 + 3 * 2 = 7. The
    // pointer taken earlier is not used past this point; the analysis is fetched anew.
    stage.filter.start();
    EXPECT_EQ(3, stage.filter.getAnalysis()->getEdgeWeight());
    EXPECT_EQ(7, stage.model.edge("A", 0)->getDistance());
    EXPECT_TRUE(stage.step(1, {0}));
    EXPECT_EQ(std::vector<int32_t>{1 + 100 + 4}, stage.sink->values);
}

// The caller owns what the factory returns. No analysis exists before start(), so null pointers
// are enough to create the stage.
TEST(DistanceFilter, FactoryMakesADisabledStage)
{
    std::unique_ptr<pipeline::Connectable> stage(createDistanceFilter(
        nullptr, "distance-filter", StageSetup{nullptr, nullptr, Reduction::none}));
    auto* filter = dynamic_cast<DistanceFilter*>(stage.get());
    ASSERT_NE(nullptr, filter);
    EXPECT_FALSE(filter->isEnabled());
    EXPECT_EQ(nullptr, filter->getAnalysis());
}

} // namespace
