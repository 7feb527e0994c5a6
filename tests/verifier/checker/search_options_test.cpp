#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/page_blocks.h"
#include "model/typecheck/entry_points.h"
#include "verifier/checker/common/filter_configuration.h"
#include "verifier/checker/compilation_state.h"
#include "verifier/checker/list_choice.h"
#include "verifier/checker/model_checker.h"
#include "verifier/checker/search_frame.h"
#include "verifier/lists/css.h"
#include "verifier/system/symbolic_state.h"
#include "verifier/system/variable.h"

namespace {

const char* const model = "clock x;\nint[0,3] n;\n"
                          "process P() { state a, b; init a; trans a -> b { guard x > 2; }; }\n"
                          "system P;\n";

struct CheckedModel
{
    explicit CheckedModel(const char* text)
    {
        const bool clean = buildSystemFromTextBuffer(text, &parsed, true);
        EXPECT_TRUE(clean && !parsed.hasErrors()) << text;
    }
    ZEPH::TimedAutomataSystem parsed;
};

struct Case
{
    const char* name;
    std::function<void(Options&)> set;
    bool lowerUpper; // the flag of the checker's last compilation
    bool extrapolateLU;
    // What the compilation puts into the search context for the lists.
    CostFunction pruning, priority;
};

std::ostream& operator<<(std::ostream& os, const Case& c) { return os << c.name; }

const Case cases[] = {
    {"Defaults", [](Options&) {}, true, true, nullptr, nullptr},
    {"AutomaticExtrapolationFollowsTheCompilation", [](Options&) {}, false, false, nullptr, nullptr},
    {"FullZonesDepthFirstWithProgress",
     [](Options& o) {
         o.representation = Representation::dbm;
         o.order = SearchOrder::depthFirst;
         o.progressEnabled = true;
         o.extrapolation = Extrapolation::lowerUpper;
     },
     true, true, nullptr, nullptr},
    {"NoExtrapolation", [](Options& o) { o.extrapolation = Extrapolation::none; }, true, false,
     nullptr, nullptr},
    {"DifferenceExtrapolation", [](Options& o) { o.extrapolation = Extrapolation::difference; }, true,
     false, nullptr, nullptr},
    {"LocalExtrapolation", [](Options& o) { o.extrapolation = Extrapolation::local; }, false, false,
     nullptr, nullptr},
    {"LowerUpperExtrapolation", [](Options& o) { o.extrapolation = Extrapolation::lowerUpper; }, false,
     true, nullptr, nullptr},
    {"SomeTraceIsRecordedInTheStore", [](Options& o) { o.traceKind = TraceKind::some; }, true, true,
     nullptr, nullptr},
    {"RandomDepthFirst", [](Options& o) { o.order = SearchOrder::randomDepthFirst; }, true, true,
     nullptr, nullptr},
    {"CostOrderRanksByThePruningCost",
     [](Options& o) {
         o.order = SearchOrder::lowestCost;
         o.traceKind = TraceKind::optimal;
         o.traceCriterion = TraceCriterion::shortest;
     },
     true, true, depthCost, depthCost},
    {"FourthOrderSendsNoPriority",
     [](Options& o) {
         o.order = SearchOrder::costDepthFirst;
         o.traceKind = TraceKind::optimal;
         o.traceCriterion = TraceCriterion::fastest;
     },
     true, true, earliestTimeCost, nullptr},
    {"DistanceOrderAimsAtTheTarget", [](Options& o) { o.order = SearchOrder::targetDirected; }, true,
     true, nullptr, distancePriority},
};

struct SearchOptions : ::testing::TestWithParam<Case>
{
};

TEST_P(SearchOptions, SendsTheKeysOfTheOptionsInOrder)
{
    const Case& c = GetParam();
    CheckedModel m(model);
    Options options;
    options.hashsize = 20;
    options.reduction = Reduction::aggressive;
    options.reuse = true;
    c.set(options);
    ModelCheckerRef checker = new ModelChecker(&m.parsed, options, base::processPageBlocks());
    checker->compileSystem(ExtrapolationInfo(), c.lowerUpper);
    ASSERT_NE(checker->getCompiledSystem(), nullptr);

    // The stages of a search are made for the compilation's system and
    // store and the options' reduction.
    const SearchContext& context = checker->getSearchContext();
    const StageSetup setup = searchSetup(context);
    EXPECT_EQ(setup.system, checker->getCompiledSystem().get());
    EXPECT_EQ(setup.reduction, Reduction::aggressive);
    // The checker's store: none without a trace, its own with one.
    EXPECT_EQ(setup.traceStore, checker->getTraceStore().get());
    EXPECT_EQ(checker->getTraceStore() == nullptr, options.traceKind == TraceKind::none);

    // The factories take the rest from the context, filled by the
    // compilation.
    EXPECT_EQ(context.pruning, c.pruning);
    EXPECT_EQ(context.priority, c.priority);
    EXPECT_EQ(context.lowerUpper, c.extrapolateLU);
    EXPECT_EQ(context.bounds, &checker->getExtrapolationBounds());
    EXPECT_EQ(context.scalarsets, &checker->getCompiler()->getScalarsetInfo());
    EXPECT_EQ(context.colourStates, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Table, SearchOptions, ::testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The lists of one search share a set that the search alone keeps: once
// its lists are made, the set lives only in them.
TEST(SearchOptionsSet, AStageThatKeepsTheSetIsItsLastHolder)
{
    CheckedModel m(model);
    ModelCheckerRef checker = new ModelChecker(&m.parsed, Options{}, base::processPageBlocks());
    SearchContext& context = checker->getSearchContext();
    base::ObjectRef<CSS> first;
    base::ObjectRef<CSS> second;
    {
        const SearchColourStates colours(context);
        first = context.colourStates;
    }
    EXPECT_EQ(context.colourStates, nullptr);
    {
        const SearchColourStates colours(context);
        second = context.colourStates;
    }
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->references(), 1);
    // Each search has a set of its own.
    EXPECT_NE(first, second);
}

TEST(SearchOptionsSet, ACheckerWithoutACompilationIsRefused)
{
    CheckedModel m(model);
    ModelCheckerRef checker = new ModelChecker(&m.parsed, Options{}, base::processPageBlocks());
    checker->clear();
    // A setup without a system: a stage that explores cannot be made.
    const StageSetup setup = searchSetup(checker->getSearchContext());
    EXPECT_EQ(setup.system, nullptr);
    EXPECT_EQ(setup.traceStore, nullptr);
    EXPECT_THROW(setup.requireSystem(), Bug);
    EXPECT_THROW(SearchColourStates colours(checker->getSearchContext()), Bug);
    EXPECT_EQ(checker->getSearchContext().colourStates, nullptr);
}

TEST(DistancePriority, ReadsTheDistanceVariableOfTheState)
{
    CheckedModel m(model);
    Options options;
    options.order = SearchOrder::targetDirected;
    ModelCheckerRef checker = new ModelChecker(&m.parsed, options, base::processPageBlocks());
    Variable* distance = checker->getCompiledSystem()->distVariable();
    ASSERT_NE(distance, nullptr);
    SymbolicState* state = checker->getCompiledSystem()->createInitialState();
    for (int32_t value : {0, 3, 17}) {
        ASSERT_TRUE(distance->setValue(state, value));
        EXPECT_EQ(distancePriority(state), value);
    }
    SymbolicState::recycle(state);
}

// A stop only sets the query's token, which the stages read; it walks no
// stage, so the client watch may make it from its timer.
TEST(ModelCheckerStop, SetsTheQueryTokenOnly)
{
    CheckedModel m(model);
    ModelCheckerRef checker = new ModelChecker(&m.parsed, Options{}, base::processPageBlocks());
    const StopToken& token = checker->getSearchContext().stop;
    EXPECT_FALSE(checker->isStopRequested());
    EXPECT_FALSE(token.requested());

    checker->stop();
    EXPECT_TRUE(token.requested());
    EXPECT_TRUE(checker->isStopRequested());
    checker->clearStopRequest();
    EXPECT_FALSE(token.requested());
}

// A stage that records what the search frame does to it; its put runs the
// given body with the element.
struct ProbeStage : pipeline::Sink<int>
{
    explicit ProbeStage(std::function<void(int)> body) : body(std::move(body)) {}
    void start() override { ++started; }
    void finish() override { ++finished; }
    bool put(int* element) override
    {
        body(*element);
        return true;
    }
    std::function<void(int)> body;
    int started = 0;
    int finished = 0;
};

// The element a frame hands over, owned by the frame's caller.
struct Element
{
    int value;
    int* get() { return &value; }
};

// An inner search run inside an outer one hands the running stage back to
// the outer one when it ends, also by an exception, and each is finished
// however it ends.
TEST(ModelCheckerStop, ARunningStageRestoresTheOneItReplaced)
{
    CheckedModel m(model);
    ModelCheckerRef checker = new ModelChecker(&m.parsed, Options{}, base::processPageBlocks());
    pipeline::Connectable* running = nullptr;
    ProbeStage inner([&](int) {
        running = checker->getRunningStage();
        throw std::runtime_error("inner search failed");
    });
    ProbeStage* outerStage = nullptr;
    ProbeStage outer([&](int value) {
        EXPECT_EQ(value, 1);
        EXPECT_EQ(checker->getRunningStage(), static_cast<pipeline::Connectable*>(outerStage));
        EXPECT_THROW(SearchFrame::run(*checker, inner, [] { return Element{2}; }), std::runtime_error);
        EXPECT_EQ(running, static_cast<pipeline::Connectable*>(&inner));
        EXPECT_EQ(checker->getRunningStage(), static_cast<pipeline::Connectable*>(outerStage));
        EXPECT_EQ(inner.started, 1);
        EXPECT_EQ(inner.finished, 1);
    });
    outerStage = &outer;
    SearchFrame::run(*checker, outer, [] { return Element{1}; });
    EXPECT_EQ(outer.finished, 1);
    EXPECT_EQ(checker->getRunningStage(), nullptr);
}

} // namespace
