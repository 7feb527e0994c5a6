#include "verifier/checker/search_options.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/typecheck/entry_points.h"
#include "verifier/checker/common/keys.h"
#include "verifier/checker/model_checker.h"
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

// Writes down every key it is sent, with what the value says at that
// moment: a bool or integer behind an address may be a temporary.
struct RecordingStage : pipeline::Connectable
{
    struct Sent
    {
        const char* key;
        const void* value;
        int32_t number; // the bool or integer behind the value, when it is one
    };

    void configure(const char* key, const void* value) override
    {
        Sent sent{key, value, -1};
        if (value && (key == keys::REDUCE || key == keys::REUSE || key == keys::SILENT
                      || key == keys::REUSE_KEYS || key == keys::EXTRAPOLATE_LU))
            sent.number = *static_cast<const bool*>(value);
        else if (value && key == keys::PASSEDSIZE)
            sent.number = *static_cast<const int32_t*>(value);
        else if (value && key == keys::SPACEOPT)
            sent.number = int32_t(*static_cast<const Reduction*>(value));
        else if (key == keys::COLOR_STATE_SET) {
            CSS* css = static_cast<CSS*>(const_cast<void*>(value));
            sent.number = css->references();
            if (keepSet)
                kept = css;
        }
        sent_.push_back(sent);
    }

    std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        for (const Sent& s : sent_)
            out.push_back(std::string(s.key).substr(std::string("verifier:").size()));
        return out;
    }

    const Sent& at(const char* key) const
    {
        for (const Sent& s : sent_)
            if (s.key == key)
                return s;
        ADD_FAILURE() << key << " was not sent";
        return sent_.front();
    }

    bool keepSet = false;
    base::ObjectRef<CSS> kept;
    std::vector<Sent> sent_;
};

const std::vector<std::string> optionKeys = {
    "REDUCE",   "COLOR_STATE_SET", "REUSE",   "SYSTEM",     "TRACESTORE",
    "EXPRESSION_INFO", "SILENT",   "REUSE_KEYS", "PRUNING", "INFCOST",
    "SUPCOST",  "PASSEDSIZE",      "SPACEOPT", "SCALARSET_INFO", "EXTRAPOLATE_LU"};

struct Case
{
    const char* name;
    std::function<void(Options&)> set;
    bool lowerUpper; // the flag of the checker's last compilation
    bool compact, silent, breadthFirst, extrapolateLU;
    // After the option keys: the search order's own.
    std::vector<std::string> tail;
    CostFunction inf, sup, pruning, priority;
};

std::ostream& operator<<(std::ostream& os, const Case& c) { return os << c.name; }

const Case cases[] = {
    {"Defaults", [](Options&) {}, true, true, true, true, true, {}, nullptr, nullptr,
     nullptr, nullptr},
    {"AutomaticExtrapolationFollowsTheCompilation", [](Options&) {}, false, true, true,
     true, false, {}, nullptr, nullptr, nullptr, nullptr},
    {"FullZonesDepthFirstWithProgress",
     [](Options& o) {
         o.representation = Representation::dbm;
         o.order = SearchOrder::depthFirst;
         o.progressEnabled = true;
         o.extrapolation = Extrapolation::lowerUpper;
     },
     true, false, false, false, true, {}, nullptr, nullptr, nullptr, nullptr},
    {"NoExtrapolation", [](Options& o) { o.extrapolation = Extrapolation::none; }, true, true, true, true,
     false, {}, nullptr, nullptr, nullptr, nullptr},
    {"DifferenceExtrapolation", [](Options& o) { o.extrapolation = Extrapolation::difference; }, true, true, true,
     true, false, {}, nullptr, nullptr, nullptr, nullptr},
    {"LocalExtrapolation", [](Options& o) { o.extrapolation = Extrapolation::local; }, false, true, true,
     true, false, {}, nullptr, nullptr, nullptr, nullptr},
    {"LowerUpperExtrapolation", [](Options& o) { o.extrapolation = Extrapolation::lowerUpper; }, false, true, true,
     true, true, {}, nullptr, nullptr, nullptr, nullptr},
    {"SomeTraceIsRecordedInTheStore", [](Options& o) { o.traceKind = TraceKind::some; }, true, true,
     true, true, true, {}, nullptr, nullptr, nullptr, nullptr},
    {"RandomDepthFirst", [](Options& o) { o.order = SearchOrder::randomDepthFirst; }, true, true, true, false, true,
     {}, nullptr, nullptr, nullptr, nullptr},
    {"CostOrderRanksByThePruningCost",
     [](Options& o) {
         o.order = SearchOrder::lowestCost;
         o.traceKind = TraceKind::optimal;
         o.traceCriterion = TraceCriterion::shortest;
     },
     true, true, true, false, true, {"PRIORITYFUNCTION"}, depthCost, depthCost, depthCost,
     depthCost},
    {"FourthOrderSendsNoPriority",
     [](Options& o) {
         o.order = SearchOrder::costDepthFirst;
         o.traceKind = TraceKind::optimal;
         o.traceCriterion = TraceCriterion::fastest;
     },
     true, true, true, false, true, {}, earliestTimeCost, nullptr, earliestTimeCost, nullptr},
    {"DistanceOrderAimsAtTheTarget", [](Options& o) { o.order = SearchOrder::targetDirected; }, true, true, true,
     false, true, {"TARGET_ORDER", "PRIORITYFUNCTION"}, nullptr, nullptr, nullptr,
     distancePriority},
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
    ModelCheckerRef checker = new ModelChecker(&m.parsed, options);
    checker->compileSystem(ExtrapolationInfo(), c.lowerUpper);
    ASSERT_NE(checker->getCompiledSystem(), nullptr);

    RecordingStage stage;
    configureSearchPipeline(*checker, &stage);

    std::vector<std::string> expected = optionKeys;
    expected.insert(expected.end(), c.tail.begin(), c.tail.end());
    EXPECT_EQ(stage.names(), expected);

    EXPECT_EQ(stage.at(keys::REDUCE).number, c.compact);
    EXPECT_EQ(stage.at(keys::SILENT).number, c.silent);
    EXPECT_EQ(stage.at(keys::REUSE_KEYS).number, c.breadthFirst);
    EXPECT_EQ(stage.at(keys::EXTRAPOLATE_LU).number, c.extrapolateLU);
    EXPECT_EQ(stage.at(keys::PASSEDSIZE).number, 20);
    // Addresses into the checker's own copy: receivers may keep them.
    const Options& copy = checker->getOptions();
    EXPECT_EQ(stage.at(keys::REUSE).value, &copy.reuse);
    EXPECT_EQ(stage.at(keys::REUSE).number, 1);
    EXPECT_EQ(stage.at(keys::SPACEOPT).value, &copy.reduction);
    EXPECT_EQ(stage.at(keys::SPACEOPT).number, 2);
    EXPECT_EQ(stage.at(keys::EXPRESSION_INFO).value, &checker->getExtrapolationBounds());
    EXPECT_EQ(stage.at(keys::SYSTEM).value, checker->getCompiledSystem().get());
    EXPECT_EQ(stage.at(keys::SCALARSET_INFO).value, &checker->getCompiler()->getScalarsetInfo());
    // The checker's store: none without a trace, its own with one.
    EXPECT_EQ(stage.at(keys::TRACESTORE).value, checker->getTraceStore().get());
    EXPECT_EQ(checker->getTraceStore() == nullptr, options.traceKind == TraceKind::none);

    EXPECT_EQ(costFunctionOf(stage.at(keys::INFCOST).value), c.inf);
    EXPECT_EQ(costFunctionOf(stage.at(keys::SUPCOST).value), c.sup);
    EXPECT_EQ(costFunctionOf(stage.at(keys::PRUNING).value), c.pruning);
    if (c.priority) {
        EXPECT_EQ(costFunctionOf(stage.at(keys::PRIORITYFUNCTION).value), c.priority);
    }
    if (!c.tail.empty() && c.tail.front() == "TARGET_ORDER") {
        EXPECT_EQ(stage.at(keys::TARGET_ORDER).value, nullptr);
    }

    // While the keys go out the call alone holds the colour state set, so
    // a search none of whose stages keeps it lets it go.
    EXPECT_EQ(stage.at(keys::COLOR_STATE_SET).number, 1);
}

INSTANTIATE_TEST_SUITE_P(Table, SearchOptions, ::testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SearchOptionsSet, AStageThatKeepsTheSetIsItsLastHolder)
{
    CheckedModel m(model);
    ModelCheckerRef checker = new ModelChecker(&m.parsed, Options{});
    RecordingStage first, second;
    first.keepSet = second.keepSet = true;
    configureSearchPipeline(*checker, &first);
    configureSearchPipeline(*checker, &second);
    ASSERT_TRUE(first.kept && second.kept);
    EXPECT_EQ(first.kept->references(), 1);
    // Each search has a set of its own.
    EXPECT_NE(first.kept, second.kept);
}

TEST(SearchOptionsSet, ACheckerWithoutACompilationIsRefused)
{
    CheckedModel m(model);
    ModelCheckerRef checker = new ModelChecker(&m.parsed, Options{});
    checker->clear();
    RecordingStage stage;
    EXPECT_THROW(configureSearchPipeline(*checker, &stage), Bug);
    EXPECT_TRUE(stage.sent_.empty());
}

TEST(DistancePriority, ReadsTheDistanceVariableOfTheState)
{
    CheckedModel m(model);
    Options options;
    options.order = SearchOrder::targetDirected;
    ModelCheckerRef checker = new ModelChecker(&m.parsed, options);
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
    ModelCheckerRef checker = new ModelChecker(&m.parsed, Options{});
    const StopToken& token = checker->getSearchContext().stop;
    EXPECT_FALSE(checker->isStopRequested());
    EXPECT_FALSE(token.requested());

    pipeline::Connectable running;
    checker->setRunningStage(&running);
    checker->stop();
    EXPECT_TRUE(token.requested());
    EXPECT_TRUE(checker->isStopRequested());
    checker->clearStopRequest();
    EXPECT_FALSE(token.requested());
    checker->setRunningStage(nullptr);
}

// An inner search run inside an outer one hands the running stage back to
// the outer one when it ends, also by an exception.
TEST(ModelCheckerStop, ARunningStageRestoresTheOneItReplaced)
{
    CheckedModel m(model);
    ModelCheckerRef checker = new ModelChecker(&m.parsed, Options{});
    pipeline::Connectable outer;
    pipeline::Connectable inner;
    {
        ModelChecker::RunningStage a(*checker, &outer);
        try {
            ModelChecker::RunningStage b(*checker, &inner);
            EXPECT_EQ(checker->getRunningStage(), &inner);
            throw std::runtime_error("inner search failed");
        } catch (const std::runtime_error&) {
        }
        EXPECT_EQ(checker->getRunningStage(), &outer);
    }
    EXPECT_EQ(checker->getRunningStage(), nullptr);
}

} // namespace
