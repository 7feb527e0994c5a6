#include "base/page_blocks.h"
#include "verifier/checker/robust_checker.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/verifier/checker/liveness_model.h"
#include "verifier/checker/common/filter_configuration.h"
#include "verifier/checker/list_choice.h"
#include "verifier/checker/robust_dfs_stack.h"
#include "verifier/filters/delay_filter.h"
#include "verifier/filters/extrapolation_filter.h"
#include "verifier/filters/query_filter.h"
#include "verifier/lists/css.h"
#include "verifier/lists/passed_list.h"
#include "verifier/system/exceptions.h"

namespace {

using namespace liveness_testing;

// M1: one step to L1, where time passes for ever.
const char* const oneStep = "clock x;\nint[0,3] n;\n"
                            "process P() { state L0 { x <= 5 }, L1; init L0;\n"
                            "  trans L0 -> L1 { guard x >= 2; assign n = n + 1; }; }\n"
                            "system P;\n";
// Two ways out of L0, A enumerated first.
const char* const fork = "clock x;\n"
                         "process P() { state L0 { x <= 1 }, A, B; init L0;\n"
                         "  trans L0 -> A {}, L0 -> B {}; }\n"
                         "system P;\n";
// x == y in L0 for every exact run; the accelerated cycle L0 -> L1 -> L0
// adds x == 1 with y < 1.
const char* const drifting = "clock x, y;\n"
                             "process P() { state L0 { x <= 1 }, L1 { x <= 1 }; init L0;\n"
                             "  trans L0 -> L1 { guard x >= 1; assign x := 0; },\n"
                             "        L1 -> L0 { guard y == 1; assign y := 0; }; }\n"
                             "system P;\n";
// The way back from L1 fails once n was raised: in the transition stage
// (an integer guard) or in the successor stage (an update).
const char* const badGuard = "clock x;\nint[0,3] n;\n"
                             "process P() { state L0 { x <= 5 }, L1; init L0;\n"
                             "  trans L0 -> L1 { guard x >= 2; assign n = n + 1; },\n"
                             "        L1 -> L0 { guard 10 / (n - 1) > 0; }; }\n"
                             "system P;\n";
const char* const badUpdate = "clock x;\nint[0,3] n;\n"
                              "process P() { state L0 { x <= 5 }, L1; init L0;\n"
                              "  trans L0 -> L1 { guard x >= 2; assign n = n + 1; },\n"
                              "        L1 -> L0 { assign n = 10 / (n - 1); }; }\n"
                              "system P;\n";

// The passed list the last checker made, to look at what it filed.
CSSPassedList* lastPassedList = nullptr;
pipeline::Connectable* createWatchedPassedList(FilterConfiguration* configuration, const char*,
                                               const StageSetup&)
{
    lastPassedList = CSSPassedList::create();
    setUpList(*lastPassedList, configuration->context());
    return lastPassedList;
}

struct Report
{
    std::string location;
    int32_t index;
    std::size_t depth; // of the path when the copy arrived
    bool operator==(const Report&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Report& r)
{
    return os << "{" << r.location << ", " << r.index << ", " << r.depth << "}";
}

std::size_t depthOf(const RobustDFSStack& path)
{
    std::size_t n = 0;
    for (RobustDFSStack::Entry* e = path.topEntry(); e; e = e->below)
        ++n;
    return n;
}

// Notes each copy that satisfied the query and drops it;
// with stop set it ends the search at the first, as the stop sink does.
struct ResultSink : pipeline::Sink<Successor>
{
    bool put(Successor* successor) override
    {
        SymbolicState* s = successor->state.get();
        reports.push_back({s->getLocation(0)->getName(), s->getTraceIndex(),
                           depthOf(checker->getPath())});
        zones.push_back(text(s));
        if (stop)
            checker->targetFound(nullptr);
        return true;
    }
    std::vector<Report> reports;
    std::vector<std::string> zones;
    RobustReachabilityChecker* checker = nullptr;
    bool stop = true;
};

struct Search
{
    explicit Search(const char* text) : m(text)
    {
        if (!m.system)
            return;
        m.registry.set(stages::PASSED_LIST, createWatchedPassedList);
        m.registry.set(stages::DELAY_FILTER, createDelayFilter);
        m.registry.set(stages::EXTRAPOLATION_FILTER, createExtrapolationFilter);
        m.registry.set(stages::QUERY_FILTER, createQueryFilter);
        m.registry.set(stages::TRACESTORE_FILTER, createNumbering);
        css = new CSS(m.system.get(), false, base::processPageBlocks());
        m.registry.context().colourStates = css.get();
        checker.reset(createRobustReachabilityChecker(&m.registry, m.setup(store.get())));
        passed = lastPassedList;
        sink.checker = checker.get();
        checker->connect(&sink);
        nextIndex = 1;
    }

    void start(const std::string& expression)
    {
        property = m.predicate(expression);
        checker->setTarget(property);
        checker->start();
    }

    // Searches from the initial state, which carries trace index 0.
    void run()
    {
        Successor initial{PooledState(m.state({"L0"}, "x == 0", 0)), emptyTransition(), {}};
        EXPECT_TRUE(checker->put(&initial));
        EXPECT_EQ(checker->getStack().size(), 0u);
        EXPECT_EQ(checker->getRestartStack().size(), 0u);
        EXPECT_TRUE(checker->getPath().empty());
    }

    LivenessModel m;
    // Only told apart from none: the trace stage here numbers the states.
    base::ObjectRef<MemoryTraceStore> store{new MemoryTraceStore};
    base::ObjectRef<CSS> css;
    ExpressionRef property;
    ResultSink sink;
    std::unique_ptr<RobustReachabilityChecker> checker;
    CSSPassedList* passed = nullptr;
};

struct SearchCase
{
    const char* name;
    const char* model;
    const char* expression;
    bool stop;
    std::vector<Report> reports;
    int32_t successors; // trace indices handed out: successors computed
    int32_t passed;     // states filed once the path was emptied
};

std::ostream& operator<<(std::ostream& os, const SearchCase& c) { return os << c.name; }

const SearchCase searchCases[] = {
    {"AQueryTrueAtTheStartExpandsNoTransition", oneStep, "P.L0", true, {{"L0", 0, 1}}, 0, 1},
    {"TheSuccessorAnswersAndThePathIsFiled", oneStep, "P.L1", true, {{"L1", 1, 2}}, 1, 2},
    {"NoWitnessFilesEveryState", oneStep, "n >= 2", true, {}, 1, 2},
    {"EveryWitnessWhenNotStopped", oneStep, "true", false, {{"L0", 0, 1}, {"L1", 1, 2}}, 1, 2},
    {"TheLastEnumeratedTransitionFirst", fork, "true", false,
     {{"L0", 0, 1}, {"B", 1, 2}, {"A", 2, 2}}, 2, 3},
    // Only the enlarged state answers; it is taken when the path is empty
    // and becomes its root, with the index of the state the cycle led to.
    {"AnEnlargedStateIsExploredAgainAsTheRoot", drifting, "P.L0 && y < x", true,
     {{"L0", 2, 1}}, 2, 3},
};

class RobustSearch : public ::testing::TestWithParam<SearchCase>
{
};

TEST_P(RobustSearch, ReportsTheCopiesThatSatisfyTheQuery)
{
    const SearchCase& c = GetParam();
    Search s(c.model);
    ASSERT_NE(s.m.system, nullptr);
    const std::size_t free = s.m.freeStates();
    s.sink.stop = c.stop;
    s.start(c.expression);
    s.run();
    EXPECT_EQ(s.sink.reports, std::vector<Report>(c.reports)) << ::testing::PrintToString(s.sink.zones);
    EXPECT_EQ(nextIndex - 1, c.successors);
    EXPECT_EQ(s.passed->size(), c.passed);
    EXPECT_EQ(s.m.freeStates(), free);
    s.checker->finish();
    EXPECT_EQ(s.passed->size(), 0);
    EXPECT_EQ(s.m.freeStates(), free);
}

INSTANTIATE_TEST_SUITE_P(Table, RobustSearch, ::testing::ValuesIn(searchCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RobustSearchPassed, ExploredStatesPruneALaterSearchUntilFinish)
{
    Search s(oneStep);
    ASSERT_NE(s.m.system, nullptr);
    s.sink.stop = false;
    s.start("true");
    s.run();
    ASSERT_EQ(s.sink.reports.size(), 2u);
    s.run();
    EXPECT_EQ(s.sink.reports.size(), 2u);
    s.checker->finish();
    s.run();
    EXPECT_EQ(s.sink.reports.size(), 4u);
}

struct FailureCase
{
    const char* name;
    const char* model;
    const char* expression;
};

std::ostream& operator<<(std::ostream& os, const FailureCase& c) { return os << c.name; }

const FailureCase failureCases[] = {
    {"InTheQueryOnTheCopy", oneStep, "n == 1 && 10 / (n - 1) > 0"},
    // The transition stage gives back the state that the path holds.
    {"InTheTransitionStage", badGuard, "false"},
    {"InTheSuccessorStage", badUpdate, "false"},
};

class RobustSearchFailure : public ::testing::TestWithParam<FailureCase>
{
};

TEST_P(RobustSearchFailure, LeavesEveryStateInThePoolOnce)
{
    const FailureCase& c = GetParam();
    Search s(c.model);
    ASSERT_NE(s.m.system, nullptr);
    const std::size_t free = s.m.freeStates();
    s.start(c.expression);
    Successor initial{PooledState(s.m.state({"L0"}, "x == 0", 0)), emptyTransition(), {}};
    EXPECT_THROW(s.checker->put(&initial), CannotEvaluateExpression);
    EXPECT_EQ(s.checker->getStack().size(), 0u);
    EXPECT_TRUE(s.checker->getPath().empty());
    EXPECT_EQ(s.m.freeStates(), free);
}

INSTANTIATE_TEST_SUITE_P(Table, RobustSearchFailure, ::testing::ValuesIn(failureCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The search puts its extrapolation stage into drift mode: a stage that
// cannot drift is a fault of the registry, not a search without one.
TEST(RobustSearchMisuse, AnExtrapolationStageThatCannotDriftIsABug)
{
    LivenessModel m(oneStep);
    ASSERT_NE(m.system, nullptr);
    m.registry.set(stages::PASSED_LIST, createWatchedPassedList);
    m.registry.set(stages::DELAY_FILTER, createDelayFilter);
    m.registry.set(stages::EXTRAPOLATION_FILTER, createCanonizeZoneFilter);
    EXPECT_THROW(createRobustReachabilityChecker(&m.registry, m.setup()), Bug);
}

TEST(RobustSearchMisuse, StartWithoutAResultSinkOrARequiredStageIsABug)
{
    LivenessModel m(oneStep);
    ASSERT_NE(m.system, nullptr);
    std::unique_ptr<RobustReachabilityChecker> bare(
        createRobustReachabilityChecker(&m.registry, m.setup()));
    ResultSink sink;
    bare->connect(&sink);
    EXPECT_THROW(bare->start(), Bug); // no passed list, no delay stage
    m.registry.set(stages::PASSED_LIST, createWatchedPassedList);
    m.registry.set(stages::DELAY_FILTER, createDelayFilter);
    std::unique_ptr<RobustReachabilityChecker> unconnected(
        createRobustReachabilityChecker(&m.registry, m.setup()));
    EXPECT_THROW(unconnected->start(), Bug);
}

} // namespace
