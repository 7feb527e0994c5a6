// How often a query compiles its property, and against which system: once,
// against the system its search runs on, unless a kept compilation turns
// out to need the property's new clock bounds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../case_name.h"
#include "base/page_blocks.h"
#include "model/typecheck/entry_points.h"
#include "quiet_job.h"
#include "verifier/checker/job.h"
#include "verifier/checker/model_checker.h"
#include "verifier/checker/property_builder.h"

namespace {

// Three processes: a counter stepping every time unit, a toggle with a
// clock of its own and a process that may stop.
const char* const network = "clock x;\nint[0,100] n;\nint[0,1] b;\n"
                            "process P() { state A { x <= 1 }; init A;\n"
                            "  trans A -> A { guard x >= 1; assign n = (n + 1) % 6, x = 0; }; }\n"
                            "process Q() { clock z; state C { z <= 3 }, D { z <= 3 }; init C;\n"
                            "  trans C -> D { guard z >= 1; assign b = 1, z = 0; }, D -> C { guard z >= 1; assign b = 0, z = 0; }; }\n"
                            "process R() { clock y; state E, F; init E; trans E -> F { guard y >= 2; }; }\n"
                            "system P, Q, R;\n";

// Transition stages made while a property compiles: the deadlock
// predicate's pipeline enumerates transitions, nothing else there does.
int32_t transitionStagesMade = 0;
FilterConfiguration::Factory transitionStage = nullptr;

pipeline::Connectable* countedTransitionStage(FilterConfiguration* configuration,
                                              const char* name, const StageSetup& setup)
{
    ++transitionStagesMade;
    return transitionStage(configuration, name, setup);
}

class CountingChecker : public ModelChecker
{
public:
    using ModelChecker::ModelChecker;
    void compileProperty(AbstractJob* job) override
    {
        const int32_t before = transitionStagesMade;
        ModelChecker::compileProperty(job);
        ++compiled;
        against = getCompiledSystem();
        predicateStages += transitionStagesMade - before;
    }
    void configurePipeline(Extrapolation kind) override
    {
        ModelChecker::configurePipeline(kind);
        FilterConfiguration& registry = getFilterConfiguration();
        transitionStage = registry.getFactory(stages::TRANSITION_FILTER);
        registry.set(stages::TRANSITION_FILTER, countedTransitionStage);
    }
    int32_t compiled = 0;
    int32_t predicateStages = 0;
    SystemRef against;
};

struct CompilationCase
{
    const char* name;
    bool reuse;
    std::vector<const char*> queries;
    // Property compilations of each query.
    std::vector<int32_t> counts;
};

class QueryCompilation : public ::testing::TestWithParam<CompilationCase>
{
};

TEST_P(QueryCompilation, CompilesEachPropertyOnceAgainstItsSystem)
{
    const CompilationCase& c = GetParam();
    ZEPH::TimedAutomataSystem model;
    ASSERT_TRUE(buildSystemFromTextBuffer(network, &model, true) && !model.hasErrors());
    Options options;
    options.reuse = c.reuse;
    const base::ObjectRef<CountingChecker> checker = new CountingChecker(&model, options, base::processPageBlocks());
    ASSERT_EQ(c.queries.size(), c.counts.size());
    for (std::size_t i = 0; i < c.queries.size(); ++i) {
        const char* query = c.queries[i];
        const PropertyBuilderRef builder = checker->createPropertyBuilder();
        builder->parse(query);
        ASSERT_EQ(builder->getProperties().size(), 1u) << query;
        const base::ObjectRef<QuietJob> job = new QuietJob(builder->getProperties().front());
        checker->compiled = 0;
        checker->check(job.get());
        EXPECT_NE(job->getResult(), JobResult::ERROR) << query;
        EXPECT_EQ(checker->compiled, c.counts[i]) << query;
        EXPECT_EQ(checker->against, checker->getCompiledSystem()) << query;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Queries, QueryCompilation,
    ::testing::Values(
        CompilationCase{"firstQuery", false, {"E<> n == 5 && b == 1"}, {1}},
        CompilationCase{"oneAfterAnother",
                        false,
                        {"E<> n == 5", "A[] n <= 5", "E<> n == 4", "E[] n <= 1", "sup: n, Q.z",
                         "n == 1 --> n == 2", "A<> n == 3", "E<> deadlock"},
                        {1, 1, 1, 1, 1, 1, 1, 1}},
        CompilationCase{"keptForTheSameBounds", true, {"E<> n == 5", "E<> n == 4", "A[] n < 6"},
                        {1, 1, 1}},
        // The kept compilation knows the new bound only from the property
        // compiled against it; the system compiled for it needs it again.
        CompilationCase{"newBoundsUnderReuse", true, {"E<> n == 5", "E<> x > 7"}, {1, 2}},
        CompilationCase{"deadlockUnderReuse", true, {"E<> n == 5", "E<> deadlock", "E<> n == 4"},
                        {1, 1, 1}}),
    korven_test::namedBy(&CompilationCase::name));

// The model checker compiles the model when it is made; the first query of
// any kind runs on that compilation, whatever it asks of the search, and
// only a property that names deadlock has the deadlock predicate's stages
// made.
TEST(QueryCompilation, CompilesTheModelOnceForTheFirstQuery)
{
    const struct
    {
        const char* query;
        bool deadlock;
    } cases[] = {
        {"E<> n == 5 && b == 1", false},
        {"A[] n <= 5", false},
        {"E[] n <= 1", false},
        {"A<> n == 3", false},
        {"n == 1 --> n == 2", false},
        {"n == 1 --> Q.z > 2", false},
        {"sup: n, Q.z", false},
        {"E<> deadlock", true},
        {"A[] not deadlock or n == 3", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        ZEPH::TimedAutomataSystem model;
        ASSERT_TRUE(buildSystemFromTextBuffer(network, &model, true) && !model.hasErrors());
        const base::ObjectRef<CountingChecker> checker = new CountingChecker(&model, Options{}, base::processPageBlocks());
        ASSERT_EQ(checker->getCompilationCount(), 1);
        // The constructor filled the registry as the base class does; the
        // query's property compiles against it.
        checker->configurePipeline(Extrapolation::lowerUpper);
        const PropertyBuilderRef builder = checker->createPropertyBuilder();
        builder->parse(c.query);
        ASSERT_EQ(builder->getProperties().size(), 1u);
        const base::ObjectRef<QuietJob> job = new QuietJob(builder->getProperties().front());
        checker->check(job.get());
        EXPECT_NE(job->getResult(), JobResult::ERROR);
        EXPECT_EQ(checker->getCompilationCount(), 1);
        EXPECT_EQ(checker->compiled, 1);
        EXPECT_EQ(checker->against, checker->getCompiledSystem());
        EXPECT_EQ(checker->predicateStages > 0, c.deadlock);
    }
}

// A property that fails to compile is the verdict E, and the query after
// it runs on a compilation of its own.
TEST(QueryCompilation, ARefusedPropertyLeavesTheNextQueryItsCompilation)
{
    ZEPH::TimedAutomataSystem model;
    ASSERT_TRUE(buildSystemFromTextBuffer(network, &model, true) && !model.hasErrors());
    const base::ObjectRef<CountingChecker> checker = new CountingChecker(&model, Options{}, base::processPageBlocks());
    auto run = [&](const char* query) {
        const PropertyBuilderRef builder = checker->createPropertyBuilder();
        builder->parse(query);
        EXPECT_EQ(builder->getProperties().size(), 1u) << query;
        const base::ObjectRef<QuietJob> job = new QuietJob(builder->getProperties().front());
        checker->compiled = 0;
        checker->check(job.get());
        return job->getResult();
    };
    EXPECT_EQ(run("E<> x > 200000000"), JobResult::ERROR);
    EXPECT_EQ(checker->compiled, 0);
    model.clearErrors();
    EXPECT_EQ(run("E<> n == 5 && b == 1"), JobResult::HOLDS);
    EXPECT_EQ(checker->compiled, 1);
    EXPECT_EQ(checker->against, checker->getCompiledSystem());
}

} // namespace
