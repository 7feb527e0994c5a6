#include "base/page_blocks.h"
#include "verifier/checker/reachability_filter.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>

#include "../../case_name.h"
#include "base/exceptions.h"
#include "model/typecheck/entry_points.h"
#include "verifier/checker/job.h"
#include "verifier/checker/model_checker.h"
#include "verifier/checker/property_builder.h"
#include "verifier/filters/distance_filter.h"
#include "verifier/filters/query_filter.h"

namespace {

// M1 of the protocol transcripts, in the textual syntax.
const char* const m1 = "clock x;\nint[0,3] n;\n"
                       "process P() { state A { x <= 5 }, B; init A;\n"
                       "  trans A -> B { guard x >= 2; assign n = n + 1; }; }\n"
                       "system P;\n";

class CountingJob : public AbstractJob
{
public:
    using AbstractJob::AbstractJob;
    void tick() override
    {
        if (++ticks == endAt)
            end();
    }
    void reportError(const std::string& message) override { throw std::runtime_error(message); }
    int32_t ticks = 0;
    // Called at the endAt-th state the search takes, to end it early.
    int32_t endAt = 0;
    std::function<void()> end;
};

struct Checker
{
    Checker(const char* text, const Options& options)
    {
        const bool clean = buildSystemFromTextBuffer(text, &model, true);
        EXPECT_TRUE(clean && !model.hasErrors()) << text;
        checker = new ModelChecker(&model, options, base::processPageBlocks());
    }
    ~Checker() { checker = nullptr; }

    // Parses one property and runs it; end, if any, at the endAt-th state.
    base::ObjectRef<CountingJob> run(const char* query, int32_t endAt = 0,
                                     std::function<void()> end = {})
    {
        const PropertyBuilderRef builder = checker->createPropertyBuilder();
        builder->parse(query);
        EXPECT_FALSE(model.hasErrors()) << query;
        EXPECT_EQ(builder->getProperties().size(), 1u) << query;
        job = new CountingJob(builder->getProperties().front());
        job->endAt = endAt;
        job->end = std::move(end);
        checker->check(job.get());
        return job;
    }

    ZEPH::TimedAutomataSystem model;
    ModelCheckerRef checker;
    // The job run last, also when its check raised.
    base::ObjectRef<CountingJob> job;
};

Options reporting(bool reuse)
{
    Options options;
    options.reuse = reuse;
    options.progressEnabled = true;
    return options;
}

TEST(ReachabilitySearch, AStoredStateAnswersTheNextQueryBeforeAnythingIsExplored)
{
    Checker c(m1, reporting(true));
    const base::ObjectRef<CountingJob> first = c.run("A[] true");
    EXPECT_EQ(first->getResult(), JobResult::HOLDS);
    EXPECT_GT(first->ticks, 0);
    const SystemRef compiled = c.checker->getCompiledSystem();

    const base::ObjectRef<CountingJob> second = c.run("E<> P.B");
    EXPECT_EQ(second->getResult(), JobResult::HOLDS);
    EXPECT_EQ(second->ticks, 0);
    EXPECT_EQ(c.checker->getCompiledSystem(), compiled);
}

TEST(ReachabilitySearch, WithoutReuseTheNextQueryExploresAgain)
{
    Checker c(m1, reporting(false));
    c.run("A[] true");
    const base::ObjectRef<CountingJob> second = c.run("E<> P.B");
    EXPECT_EQ(second->getResult(), JobResult::HOLDS);
    EXPECT_GT(second->ticks, 0);
}

// Once a query is answered, its list is given back unless a later query
// may go on from it: a reachability search with reuse on.
TEST(ReachabilitySearch, GivingBackKeepsOnlyAListALaterQueryMayGoOnFrom)
{
    const struct
    {
        bool reuse;
        const char* query;
        bool kept;
    } cases[] = {
        {true, "A[] true", true},
        {true, "E<> P.B", true},
        {false, "A[] true", false},
        {true, "E<> deadlock", false},
        {true, "E[] true", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.query) + (c.reuse ? ", reuse" : ""));
        Checker checker(m1, reporting(c.reuse));
        checker.run(c.query);
        checker.checker->giveBackDropped();
        EXPECT_EQ(checker.checker->getReachabilitySearch() != nullptr, c.kept);
        const base::ObjectRef<CountingJob> next = checker.run("E<> P.B");
        EXPECT_EQ(next->getResult(), JobResult::HOLDS);
        EXPECT_EQ(next->ticks == 0, c.kept);
    }
}

TEST(ReachabilitySearch, SilentSearchesTickNothing)
{
    Options options;
    Checker c(m1, options);
    const base::ObjectRef<CountingJob> job = c.run("A[] true");
    EXPECT_EQ(job->getResult(), JobResult::HOLDS);
    EXPECT_EQ(job->ticks, 0);
}

// The distance stage learns the system, the query's target and the order
// from the search as it starts; only the target-directed order turns it on.
struct WatchedDistance : DistanceFilter
{
    void start() override
    {
        DistanceFilter::start();
        started = true;
        enabled = isEnabled();
    }
    static inline bool started = false;
    static inline bool enabled = false;
};

class DistanceChecker : public ModelChecker
{
public:
    using ModelChecker::ModelChecker;
    void configurePipeline(Extrapolation extrapolation) override
    {
        ModelChecker::configurePipeline(extrapolation);
        getFilterConfiguration().set(
            stages::DISTANCE_FILTER,
            [](FilterConfiguration*, const char*, const StageSetup&) -> pipeline::Connectable* {
                return new WatchedDistance;
            });
    }
};

TEST(ReachabilitySearch, OnlyTheDistanceOrderAimsTheDistanceStageAtTheTarget)
{
    for (const SearchOrder order :
         {SearchOrder::targetDirected, SearchOrder::breadthFirst, SearchOrder::depthFirst}) {
        SCOPED_TRACE(int32_t(order));
        ZEPH::TimedAutomataSystem model;
        ASSERT_TRUE(buildSystemFromTextBuffer(m1, &model, true) && !model.hasErrors());
        Options options;
        options.order = order;
        ModelCheckerRef checker = new DistanceChecker(&model, options, base::processPageBlocks());
        const PropertyBuilderRef builder = checker->createPropertyBuilder();
        builder->parse("E<> P.B");
        ASSERT_EQ(builder->getProperties().size(), 1u);
        const base::ObjectRef<CountingJob> job = new CountingJob(builder->getProperties().front());
        WatchedDistance::started = WatchedDistance::enabled = false;
        checker->check(job.get());
        EXPECT_EQ(job->getResult(), JobResult::HOLDS);
        EXPECT_TRUE(WatchedDistance::started);
        EXPECT_EQ(WatchedDistance::enabled, order == SearchOrder::targetDirected);
    }
}

// Each slot of the search takes a stage of its own kind: a stage of another
// type is a fault of the registry, never a stage left out.
TEST(ReachabilitySearch, AStageOfAnotherTypeIsABug)
{
    for (const char* name : {stages::QUERY_FILTER, stages::DISTANCE_FILTER, stages::PROGRESS_FILTER,
                             stages::EXPANSION_FILTER, stages::PASSED_WAITING_LIST}) {
        SCOPED_TRACE(name);
        Checker c(m1, Options{});
        FilterConfiguration& registry = c.checker->getFilterConfiguration();
        registry.set(name, [](FilterConfiguration*, const char*,
                              const StageSetup&) -> pipeline::Connectable* {
            return new CanonizeZoneFilter;
        });
        EXPECT_THROW(ReachabilityFilter search(&registry), Bug);
    }
}

// A search that ends early leaves a list in which some passed state may
// never have had its successors made: the next query must not go on from
// it, and when memory ran out, the memory it holds is given back at once.
TEST(ReachabilitySearch, AQueryThatEndsEarlyLeavesNoListBehind)
{
    // n counts to 3, then B follows; the overflowing model also has an edge
    // that takes n out of its range at 3, before the one to B.
    const char* const counter = "int[0,3] n;\n"
                                "process P() { state A, B, C; init A;\n"
                                "  trans A -> A { guard n < 3; assign n = n + 1; },\n"
                                "        A -> B { guard n == 3; }; }\n"
                                "system P;\n";
    const char* const overflow = "int[0,3] n;\n"
                                 "process P() { state A, B, C; init A;\n"
                                 "  trans A -> A { guard n < 3; assign n = n + 1; },\n"
                                 "        A -> A { guard n == 3; assign n = n + 1; },\n"
                                 "        A -> B { guard n == 3; }; }\n"
                                 "system P;\n";
    enum End { none, memory, stop };
    const struct
    {
        const char* label;
        const char* model;
        const char* first;
        End end;                // at the second state taken
        int32_t firstResult;    // -1: raises std::bad_alloc; -2: not looked at
        const char* next;
        int32_t nextResult;
    } cases[] = {
        {"memory runs out", counter, "A[] true", memory, -1, "E<> P.B", JobResult::HOLDS},
        {"stop requested", counter, "A[] true", stop, -2, "E<> P.B", JobResult::HOLDS},
        {"value out of range", overflow, "E<> P.C", none, JobResult::ERROR, "E<> P.B",
         JobResult::ERROR},
        {"value out of range, then a state found before it", overflow, "A[] not P.C", none,
         JobResult::ERROR, "E<> n == 2", JobResult::HOLDS},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Checker checker(c.model, reporting(true));
        ModelChecker* mc = checker.checker.get();
        std::function<void()> end;
        if (c.end == memory)
            end = [] { throw std::bad_alloc(); };
        else if (c.end == stop)
            end = [mc] { mc->stop(); };
        if (c.firstResult == -1) {
            EXPECT_THROW(checker.run(c.first, 2, end), std::bad_alloc);
        } else {
            checker.run(c.first, c.end == none ? 0 : 2, end);
            if (c.firstResult >= 0) {
                EXPECT_EQ(checker.job->getResult(), c.firstResult);
            }
        }
        EXPECT_EQ(mc->getReachabilitySearch(), nullptr);

        checker.model.clearErrors();
        const base::ObjectRef<CountingJob> next = checker.run(c.next);
        EXPECT_EQ(next->getResult(), c.nextResult) << c.next;
        EXPECT_GT(next->ticks, 0) << c.next;
    }
}

// What property compilation leaves in the job, kind by kind.
struct Compiled
{
    const char* query;
    int32_t expressions;
    RunBoundKind boundKind;
    int32_t bound;
    double value;
    std::size_t series;
};

class PropertyCompilation : public ::testing::TestWithParam<Compiled>
{
};

TEST_P(PropertyCompilation, FillsTheExpressionsAndParameters)
{
    Checker c("clock x, c;\nint[0,10] n;\nbroadcast chan b;\n"
              "process P() { state A, B; init A; trans A -> B { sync b!; assign n = 1; }; }\n"
              "system P;\n",
              Options{});
    const PropertyBuilderRef builder = c.checker->createPropertyBuilder();
    builder->parse(GetParam().query);
    ASSERT_FALSE(c.model.hasErrors()) << c.model.getErrors().front().message;
    ASSERT_EQ(builder->getProperties().size(), 1u);
    base::ObjectRef<CountingJob> job = new CountingJob(builder->getProperties().front());
    c.checker->compileProperty(job.get());
    EXPECT_EQ(job->getExpressionCount(), GetParam().expressions);
    EXPECT_EQ(job->boundKind, GetParam().boundKind);
    EXPECT_EQ(job->bound, GetParam().bound);
    EXPECT_DOUBLE_EQ(job->threshold, GetParam().value);
    EXPECT_EQ(job->simulation.series.size(), GetParam().series);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, PropertyCompilation,
    ::testing::Values(Compiled{"A[] n < 5", 1, RunBoundKind::steps, 0, -1, 0},
                      Compiled{"E<> P.B", 1, RunBoundKind::steps, 0, -1, 0},
                      Compiled{"P.A --> P.B", 2, RunBoundKind::steps, 0, -1, 0},
                      Compiled{"Pr[<=100](<> P.B)", 2, RunBoundKind::time, 100, -1, 0},
                      Compiled{"Pr[#<=0](<> P.B)", 2, RunBoundKind::steps, 0, -1, 0},
                      Compiled{"Pr[c<=7](<> P.B)", 3, RunBoundKind::clock, 7, -1, 0},
                      Compiled{"Pr[<=10]([] n < 3) >= 0.9", 1, RunBoundKind::time, 10, 0.9, 0},
                      Compiled{"E[<=10; 5](max: n)", 1, RunBoundKind::time, 10, -1, 0},
                      Compiled{"sup{P.A}: x, n", 3, RunBoundKind::steps, 0, -1, 0},
                      Compiled{"simulate 3 [<=10] {n, x, n + 1}", 0, RunBoundKind::time, 10, -1, 3},
                      Compiled{"simulate 3 [c<=10] {n} : 2 : n > 1", 1, RunBoundKind::clock, 10, -1, 1}),
    [](const ::testing::TestParamInfo<Compiled>& info) {
        return korven_test::caseName(info.index, info.param.query);
    });

TEST(PropertyCompilationErrors, RefusedParameters)
{
    const struct
    {
        const char* query;
        const char* message;
    } cases[] = {
        {"E[<=10; 0](max: n)", "$Invalid_run_value"},
        {"simulate 0 [<=10] {n}", "$Invalid_run_value"},
        {"simulate 0 [<=10] {n} : 1 : n > 1", "$Invalid_run_value"},
        {"Pr[<=0](<> true)", "$Invalid_bound_value"},
        {"Pr[#<=-1](<> true)", "$Invalid_bound_value"},
    };
    for (const auto& c : cases) {
        Checker checker("int[0,10] n;\nbroadcast chan b;\n"
                        "process P() { state A; init A; trans A -> A { sync b!; }; }\nsystem P;\n",
                        Options{});
        const PropertyBuilderRef builder = checker.checker->createPropertyBuilder();
        builder->parse(c.query);
        ASSERT_EQ(builder->getProperties().size(), 1u) << c.query;
        base::ObjectRef<CountingJob> job = new CountingJob(builder->getProperties().front());
        try {
            checker.checker->compileProperty(job.get());
            ADD_FAILURE() << c.query << " compiled";
        } catch (const SystemException& e) {
            EXPECT_STREQ(e.what(), c.message) << c.query;
        }
    }
}

TEST(PropertyCompilationBounds, ComparisonBoundsAreEvaluatedLikeAnyOther)
{
    // Each bound of a comparison may name a constant or compute one.
    Checker c("clock x, c;\nconst int N = 12;\nint[0,10] n;\n"
              "process P() { state A, B; init A; trans A -> B { assign n = 1; }; }\nsystem P;\n",
              Options{});
    const PropertyBuilderRef builder = c.checker->createPropertyBuilder();
    builder->parse("Pr[<=N](<> P.B) >= Pr[c<=N + 3]([] n < 3)");
    ASSERT_FALSE(c.model.hasErrors()) << c.model.getErrors().front().message;
    base::ObjectRef<CountingJob> job = new CountingJob(builder->getProperties().front());
    c.checker->compileProperty(job.get());
    EXPECT_EQ(job->boundKind, RunBoundKind::time);
    EXPECT_EQ(job->bound, 12);
    EXPECT_EQ(job->secondBoundKind, RunBoundKind::clock);
    EXPECT_EQ(job->secondBound, 15);
}

TEST(PropertyCompilationBounds, RecordsStartAtTheEndsOfTheRanges)
{
    Checker c("clock x;\nint[0,10] n;\nprocess P() { state A; init A; }\nsystem P;\n",
              Options{});
    const PropertyBuilderRef builder = c.checker->createPropertyBuilder();
    builder->parse("sup{true}: x, n");
    base::ObjectRef<CountingJob> job = new CountingJob(builder->getProperties().front());
    c.checker->compileProperty(job.get());
    const BoundRecord* records = c.checker->getBoundFeedback();
    ASSERT_NE(records, nullptr);
    EXPECT_EQ(records[0].lower, 1);
    EXPECT_EQ(records[0].upper, 2147483646);
    EXPECT_FALSE(records[0].seen);
    EXPECT_EQ(records[1].lower, 0);
    EXPECT_EQ(records[1].upper, 10);
    EXPECT_FALSE(records[1].seen);
}

// Bounds of sup and inf queries, with the text the reply carries after its
// heading line. Every finite bound is confirmed by exact queries, whatever
// the extrapolation asked for; a clock that grows for ever by rounds that
// need no time, which no state or cycle proves, leaves the letter
// approximate wherever a state met the condition.
enum class Guess { never, always };

struct BoundCase
{
    const char* name;
    const char* model;
    const char* query;
    const char* bounds;
    Guess guessed = Guess::never;
};

std::ostream& operator<<(std::ostream& os, const BoundCase& c) { return os << c.name; }

// x is reset every time unit; y never.
const char* const growing = "clock x, y;\n"
                            "process P() { state L { x <= 1 }; init L; trans L -> L { assign x = 0; }; }\n"
                            "system P;\n";
// y reaches 6 over two phases of 3, beyond every constant of the model.
const char* const twoPhases = "clock x, y;\n"
                              "process P() { state A { x <= 3 }, B { x <= 3 }; init A;\n"
                              "  trans A -> B { guard x >= 3; assign x = 0; }; }\n"
                              "system P;\n";
// y grows in L for ever and is reset on the way into M, which bounds it.
const char* const resetBeforeM = "clock x, y;\n"
                                 "process P() { state L { x <= 1 }, M { y <= 2 }; init L;\n"
                                 "  trans L -> L { assign x = 0; }, L -> M { assign y = 0; }; }\n"
                                 "system P;\n";
// Forty rounds of the loop, then none.
const char* const counted = "clock x, y;\nint[0,40] n;\n"
                            "process P() { state L { x <= 1 }; init L;\n"
                            "  trans L -> L { guard n < 40; assign x = 0, n = n + 1; }; }\n"
                            "system P;\n";
// y follows x, which the invariant bounds; y has no constant of its own.
const char* const following = "clock x, y;\nprocess P() { state A { x <= 3 }; init A; }\nsystem P;\n";
// Forty-one edges into a location that stops time: y ends at each of 0..40,
// in states that differ only in y.
const char* const fanIn = "clock x, y;\n"
                          "process P() { state A { x <= 40 }, D { x <= 0 }; init A;\n"
                          "  trans A -> D { select k : int[0,40]; guard x == k; assign x = 0; }; }\n"
                          "system P;\n";
// A hundred steps of 1 or 2 time units: a hundred and one states in D that
// differ only in y, none following another.
const char* const steps = "clock x, y;\nint[0,100] n;\n"
                          "process P() { state A { x <= 2 }, D { x <= 0 }; init A;\n"
                          "  trans A -> A { guard x == 1 && n < 100; assign x = 0, n = n + 1; },\n"
                          "        A -> A { guard x == 2 && n < 100; assign x = 0, n = n + 1; },\n"
                          "        A -> D { guard n == 100; assign x = 0; }; }\n"
                          "system P;\n";
// z grows in L, one time unit each round, and is reset on the way into M,
// which bounds it.
const char* const forcedRounds = "clock x, y, z;\n"
                                 "process P() { state L { x <= 1 }, M { z <= 3 }; init L;\n"
                                 "  trans L -> L { guard x == 1; assign x = 0; }, L -> M { assign z = 0; },\n"
                                 "        M -> L { guard z >= 2; assign x = 0; }; }\n"
                                 "system P;\n";
// The loop grows y once and then repeats: y is reset on its way.
const char* const growsOnce = "clock x, y;\n"
                              "process P() { state L { x <= 1 }, M { x <= 2 }; init L;\n"
                              "  trans L -> M { assign y = 0; }, M -> L { assign x = 0; }; }\n"
                              "system P;\n";

const BoundCase boundCases[] = {
    {"GrowingSup", growing, "sup: y", "y < inf\n", Guess::always},
    {"GrowingSupNeverMet", growing, "sup{false}: y", "y ???\n"},
    {"GrowingInfNeverMet", growing, "inf{false}: y", "y ???\n"},
    {"GrowingInfAboveAConstant", growing, "inf{y > 5}: y", "y > 5\n"},
    {"GrowingBesideBounded", growing, "sup: x, y", "x <= 1\ny < inf\n", Guess::always},
    {"GrowingInf", growing, "inf: y", "y >= 0\n"},
    {"BoundedAlone", growing, "sup: x", "x <= 1\n"},
    {"BeyondTheConstants", twoPhases, "sup: y", "y <= 6\n"},
    {"BeyondTheConstantsInf", twoPhases, "inf{P.B}: y", "y >= 3\n"},
    {"ResetBeforeTheCondition", resetBeforeM, "sup{P.M}: y", "y <= 2\n"},
    {"GrowingWhereTheConditionHolds", resetBeforeM, "sup{P.L}: y", "y < inf\n", Guess::always},
    {"ManyRoundsThenNone", counted, "sup: y", "y <= 41\n"},
    {"FollowingABoundedClock", following, "sup: y", "y <= 3\n"},
    {"ManyBranchesAlike", fanIn, "sup: y", "y <= 40\n"},
    {"ManyBranchesAlikeWhereTimeStops", fanIn, "sup{P.D}: y", "y <= 40\n"},
    {"ManyPathsAlike", steps, "sup{P.D}: y", "y <= 202\n"},
    {"ManyPathsAlikeInf", steps, "inf{P.D}: y", "y >= 100\n"},
    {"GrowingOnceAlongALoop", growsOnce, "sup: y", "y <= 3\n"},
    // Rounds that force time to pass and reset no queried clock grow it
    // for ever, which no single state shows but their cycle does.
    {"ResetBeforeTheConditionAfterForcedRounds", forcedRounds, "sup{P.M}: z", "z <= 3\n"},
    {"GrowingInForcedRounds", forcedRounds, "sup{P.L}: z", "z < inf\n"},
    {"GrowingInForcedRoundsInf", forcedRounds, "inf{P.M}: z, y", "z >= 0\ny >= 0\n"},
};

class BoundQueries : public ::testing::TestWithParam<BoundCase>
{
};

TEST_P(BoundQueries, AnswerUnderEveryOrderAndExtrapolation)
{
    const BoundCase& c = GetParam();
    for (int32_t representation : {0, 1}) {
        for (int32_t order : {0, 1, 2}) {
            for (int32_t extrapolation : {0, 1, 2, 3, 4}) {
                SCOPED_TRACE("representation " + std::to_string(representation) + ", order " +
                             std::to_string(order) + ", extrapolation " +
                             std::to_string(extrapolation));
                Options options;
                options.representation = Representation(representation);
                options.order = SearchOrder(order);
                options.extrapolation = Extrapolation(extrapolation);
                Checker checker(c.model, options);
                const base::ObjectRef<CountingJob> job = checker.run(c.query);
                // Exact queries confirm every finite bound, whatever the
                // search's own abstraction; only a growth no state proves
                // leaves the letter approximate.
                EXPECT_EQ(job->getResult(),
                          c.guessed == Guess::always ? JobResult::MAY_HOLD : JobResult::HOLDS);
                const std::string text = checker.checker->getText();
                EXPECT_EQ(text.substr(text.find('\n') + 1), c.bounds);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Table, BoundQueries, ::testing::ValuesIn(boundCases),
                         korven_test::namedBy(&BoundCase::name));

// Models that decide by where guards fail: the lower/upper bounds do not hold
// those bounds, so the lower/upper extrapolation, when asked for, may reach
// states that no run reaches. c follows x (neither is ever reset) and is
// bounded by the query only; B is reached only once x > 1.
struct RefusedLowerUpperCase
{
    const char* name;
    const char* model;
    const char* query;
    int32_t exact;   // the letter of the other extrapolations
};

std::ostream& operator<<(std::ostream& os, const RefusedLowerUpperCase& c) { return os << c.name; }

const RefusedLowerUpperCase refusedLowerUpperCases[] = {
    // Q's edge, enabled while x <= 1, is above P's.
    {"Priorities",
     "clock x, c;\n"
     "process P() { state A, B; init A; trans A -> B { }; }\n"
     "process Q() { state A; init A; trans A -> A { guard x <= 1; }; }\n"
     "system P < Q;\n",
     "E<> P.B && c <= 1", JobResult::DOES_NOT_HOLD},
    {"PrioritiesSafety",
     "clock x, c;\n"
     "process P() { state A, B; init A; trans A -> B { }; }\n"
     "process Q() { state A; init A; trans A -> A { guard x <= 1; }; }\n"
     "system P < Q;\n",
     "A[] not (P.B && c == 1)", JobResult::HOLDS},
    // R joins every send while x <= 1: S sends alone only later.
    {"GuardedBroadcastReceiver",
     "clock x, c;\nbroadcast chan b;\n"
     "process S() { state A, B; init A; trans A -> B { sync b!; }; }\n"
     "process R() { state A, C; init A; trans A -> C { guard x <= 1; sync b?; }; }\n"
     "system S, R;\n",
     "E<> S.B && R.A && c <= 1", JobResult::DOES_NOT_HOLD},
};

class RefusedLowerUpper : public ::testing::TestWithParam<RefusedLowerUpperCase>
{
};

TEST_P(RefusedLowerUpper, AnswersApproximatelyWhenAskedFor)
{
    const RefusedLowerUpperCase& c = GetParam();
    for (int32_t extrapolation : {0, 2, 3, 4}) {
        SCOPED_TRACE("extrapolation " + std::to_string(extrapolation));
        Options options;
        options.extrapolation = Extrapolation(extrapolation);
        Checker checker(c.model, options);
        const int32_t result = checker.run(c.query)->getResult();
        if (extrapolation != 4)
            EXPECT_EQ(result, c.exact);
        else
            EXPECT_TRUE(result == JobResult::MAY_HOLD || result == JobResult::MAY_NOT_HOLD)
                << "letter " << result;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, RefusedLowerUpper, ::testing::ValuesIn(refusedLowerUpperCases),
                         korven_test::namedBy(&RefusedLowerUpperCase::name));

} // namespace
