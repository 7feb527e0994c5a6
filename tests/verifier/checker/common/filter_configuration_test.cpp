#include "base/page_blocks.h"
#include "verifier/checker/common/filter_configuration.h"

#include <gtest/gtest.h>

#include "verifier/system/exceptions.h"

#include <set>
#include <stdexcept>
#include <string>

namespace {

struct Stage : pipeline::Connectable
{
    std::string askedFor;
    StageSetup setup{};
};
struct OtherStage : pipeline::Connectable
{
};

// The name and setup each stage was made for, and the registry that made it.
FilterConfiguration* lastRegistry = nullptr;
pipeline::Connectable* makeStage(FilterConfiguration* registry, const char* name,
                                 const StageSetup& setup)
{
    lastRegistry = registry;
    auto* stage = new Stage;
    stage->askedFor = name;
    stage->setup = setup;
    return stage;
}
pipeline::Connectable* makeOther(FilterConfiguration*, const char*, const StageSetup&)
{
    return new OtherStage;
}
pipeline::Connectable* refuse(FilterConfiguration*, const char*, const StageSetup&)
{
    throw std::runtime_error("no stage today");
}

// The setup of a pipeline that records nothing and forgets nothing.
const StageSetup none{nullptr, nullptr, Reduction::none};

TEST(StageNames, AreDistinctNames)
{
    std::set<std::string> texts;
    for (const char* name : stages::all())
        texts.insert(name);
    EXPECT_EQ(stages::all().size(), 22u);
    EXPECT_EQ(texts.size(), 22u);
    EXPECT_EQ(texts.count("tracestore-filter"), 1u);
    EXPECT_EQ(texts.count("mesk-extrapolation-filter"), 1u);
}

TEST(FilterConfiguration, MakesANewStageForEveryRequest)
{
    FilterConfiguration registry{base::processPageBlocks()};
    registry.set(stages::DELAY_FILTER, makeStage);
    pipeline::Connectable* a = registry.create(stages::DELAY_FILTER, none);
    pipeline::Connectable* b = registry.create(stages::DELAY_FILTER, none);
    ASSERT_NE(a, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(lastRegistry, &registry);
    EXPECT_EQ(static_cast<Stage*>(a)->askedFor, "delay-filter");
    delete a;
    delete b;
}

TEST(FilterConfiguration, FindsANameByItsCharacters)
{
    FilterConfiguration registry{base::processPageBlocks()};
    registry.set(stages::COPY_FILTER, makeStage);
    std::string sameText = "copy-filter";
    EXPECT_EQ(registry.getFactory(sameText.c_str()), makeStage);
    // Replacing through another pointer keeps one entry.
    registry.set(sameText.c_str(), makeOther);
    sameText = "overwritten";
    EXPECT_EQ(registry.getFactory(stages::COPY_FILTER), makeOther);
    registry.remove("copy-filter");
    EXPECT_EQ(registry.getFactory(stages::COPY_FILTER), nullptr);
    registry.remove("copy-filter");
}

TEST(FilterConfiguration, AbsentOrEmptyNamesGiveNoStage)
{
    FilterConfiguration registry{base::processPageBlocks()};
    EXPECT_EQ(registry.create(stages::PASSED_LIST, none), nullptr);
    registry.set(stages::SORTING_FILTER, nullptr);
    EXPECT_EQ(registry.create(stages::SORTING_FILTER, none), nullptr);
}

TEST(FilterConfiguration, AnAliasCopiesTheFactoryAsItIsNow)
{
    FilterConfiguration registry{base::processPageBlocks()};
    registry.set(stages::EXTRAPOLATION_FILTER, makeStage);
    registry.alias(stages::MESK_EXTRAPOLATION_FILTER, stages::EXTRAPOLATION_FILTER);
    registry.set(stages::EXTRAPOLATION_FILTER, makeOther);
    EXPECT_EQ(registry.getFactory(stages::MESK_EXTRAPOLATION_FILTER), makeStage);

    // An alias of a missing name makes both, neither with a factory.
    registry.remove(stages::EXTRAPOLATION_FILTER);
    registry.alias(stages::MESK_EXTRAPOLATION_FILTER, stages::EXTRAPOLATION_FILTER);
    EXPECT_EQ(registry.getFactory(stages::MESK_EXTRAPOLATION_FILTER), nullptr);
    EXPECT_EQ(registry.create(stages::MESK_EXTRAPOLATION_FILTER, none), nullptr);
    // Present with no factory: an alias to it copies that, not a missing entry.
    registry.set(stages::QUERY_FILTER, makeStage);
    registry.alias(stages::QUERY_FILTER, stages::EXTRAPOLATION_FILTER);
    EXPECT_EQ(registry.getFactory(stages::QUERY_FILTER), nullptr);
}

TEST(FilterConfiguration, TheTypedFormCallsAStageOfAnotherTypeABug)
{
    FilterConfiguration registry{base::processPageBlocks()};
    registry.set(stages::DELAY_FILTER, makeStage);
    registry.set(stages::SUCCESSOR_FILTER, makeOther);
    Stage* stage = nullptr;
    EXPECT_EQ(registry.create(stage, stages::DELAY_FILTER, none), stage);
    ASSERT_NE(stage, nullptr);
    delete stage;
    // The stage of the other type is deleted, not leaked (sanitizer builds).
    EXPECT_THROW(registry.create(stage, stages::SUCCESSOR_FILTER, none), Bug);
    EXPECT_EQ(stage, nullptr);
    // An absent name is no fault: the stage is left out.
    EXPECT_EQ(registry.create(stage, stages::PASSED_LIST, none), nullptr);
}

TEST(FilterConfiguration, AFactorysExceptionPassesThrough)
{
    FilterConfiguration registry{base::processPageBlocks()};
    registry.set(stages::TRANSITION_FILTER, refuse);
    EXPECT_THROW(registry.create(stages::TRANSITION_FILTER, none), std::runtime_error);
}

// The factory makes its stage for the setup it is given; a search's setup
// is the context's compilation with the reduction of its settings.
TEST(FilterConfiguration, TheSetupReachesTheFactory)
{
    FilterConfiguration registry{base::processPageBlocks()};
    registry.set(stages::SUCCESSOR_FILTER, makeStage);
    SearchContext& context = registry.context();
    auto* system = reinterpret_cast<System*>(&context);
    auto* store = reinterpret_cast<TraceStore*>(&registry);
    context.system = system;
    context.traceStore = store;
    Options options;
    options.reduction = Reduction::extreme;
    context.options = &options;
    Stage* stage = nullptr;
    registry.create(stage, stages::SUCCESSOR_FILTER, searchSetup(context));
    ASSERT_NE(stage, nullptr);
    EXPECT_EQ(stage->setup.system, system);
    EXPECT_EQ(stage->setup.traceStore, store);
    EXPECT_EQ(stage->setup.reduction, Reduction::extreme);
    delete stage;

    registry.create(stage, stages::SUCCESSOR_FILTER, none);
    ASSERT_NE(stage, nullptr);
    EXPECT_EQ(stage->setup.system, nullptr);
    EXPECT_EQ(stage->setup.reduction, Reduction::none);
    // A stage that explores cannot be made without a system.
    EXPECT_THROW(stage->setup.requireSystem(), Bug);
    delete stage;
}

} // namespace
