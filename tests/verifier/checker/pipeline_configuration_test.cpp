/*
 * Checks which stage class and which factory a filter name stands for, first with the default
 * registrations alone and then after a checker has configured its registry. The choice follows the
 * model, the options and the query of the current job, so the query tests set the job, compile,
 * and then look names up. Later tests cover when a second query may keep the compilation, and with
 * it the registry and the trace store, and when everything is built afresh. Stages are created
 * just to learn their class and are deleted at once; no search is run here.
 */
#include "base/page_blocks.h"
#include "verifier/checker/model_checker.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeindex>
#include <typeinfo>

#include "model/typecheck/entry_points.h"
#include "verifier/checker/common/trace_store.h"
#include "verifier/checker/default_stages.h"
#include "verifier/checker/job.h"
#include "verifier/checker/list_choice.h"
#include "verifier/checker/property_builder.h"
#include "verifier/filters/csp_transition_filter.h"
#include "verifier/filters/delay_filter.h"
#include "verifier/filters/distance_filter.h"
#include "verifier/filters/expansion_filter.h"
#include "verifier/filters/extrapolation_filter.h"
#include "verifier/filters/lazy_copy_filter.h"
#include "verifier/filters/liveness_transition_filter.h"
#include "verifier/filters/priority_filter.h"
#include "verifier/filters/query_filter.h"
#include "verifier/filters/sorting_filter.h"
#include "verifier/filters/successor_filter.h"
#include "verifier/filters/symmetry_filter.h"
#include "verifier/filters/transition_filter.h"
#include "verifier/lists/passed_list.h"
#include "verifier/system/exceptions.h"

namespace {

using namespace stages;

// The baseline: no priorities, channels, scalar sets or clock differences, so a stage that differs
// from the plain one must come from the options or the query.
const char* const plainModel =
    "clock x;\nint[0,3] n;\n"
    "process P() { state a, b; init a; trans a -> b { guard x > 2; assign n = n + 1; }; }\n"
    "system P;\n";
// The order P < Q in the system line is what brings in priorities; Q has no edges of its own.
const char* const priorityModel =
    "clock x;\n"
    "process P() { state a, b; init a; trans a -> b { guard x > 2; }; }\n"
    "process Q() { state a; init a; }\n"
    "system P < Q;\n";
// The receiving edge has a clock guard, so which receivers take part depends on the zone. The
// cases rely on this guard and not on the broadcast channel alone.
const char* const broadcastModel =
    "clock x;\nbroadcast chan c;\n"
    "process P() { state a; init a; trans a -> a { sync c!; }; }\n"
    "process Q() { state a; init a; trans a -> a { guard x > 1; sync c?; }; }\n"
    "system P, Q;\n";
const char* const priorityBroadcastModel =
    "clock x;\nbroadcast chan c;\n"
    "process P() { state a; init a; trans a -> a { sync c!; }; }\n"
    "process Q() { state a; init a; trans a -> a { guard x > 1; sync c?; }; }\n"
    "system P < Q;\n";
// The edges synchronise on k without ! or ?, and the IO lines name k for both processes, which is
// the form that selects the CSP transition stage.
const char* const cspModel = "chan k;\n"
                             "process P() { state a, b; init a; trans a -> b { sync k; }; }\n"
                             "process Q() { state a, b; init a; trans a -> b { sync k; }; }\n"
                             "system P, Q;\nIO P { k }\nIO Q { k }\n";
const char* const scalarsetModel = "typedef scalar[2] id_t;\nid_t s;\nclock x;\n"
                                   "process P() { state a, b; init a; trans a -> b { guard x > 1; }; }\n"
                                   "system P;\n";
const char* const differenceModel =
    "clock x, y;\n"
    "process P() { state a; init a; trans a -> a { guard x - y > 1; }; }\nsystem P;\n";
// The assignment x = y copies one clock to another, which is neither a reset to a constant nor a
// difference in a guard.
const char* const clockCopyModel =
    "clock x, y;\n"
    "process P() { state a; init a; trans a -> a { guard x > 1; assign x = y; }; }\nsystem P;\n";

// The checker keeps the address of this model, so an instance is declared before its checker and
// is destroyed after it.
struct CheckedModel
{
    explicit CheckedModel(const char* text)
    {
        const bool clean = buildSystemFromTextBuffer(text, &model, true);
        EXPECT_TRUE(clean && !model.hasErrors()) << text;
    }
    ZEPH::TimedAutomataSystem model;
};

// The order of the arguments is trace kind, criterion, search order, extrapolation. They are plain
// numbers cast to enums, so swapping two of them compiles and silently tests something else.
Options optionsWith(int32_t traceKind, int32_t criterion, int32_t order, int32_t extrapolation)
{
    Options options;
    options.traceKind = TraceKind(traceKind);
    options.traceCriterion = TraceCriterion(criterion);
    options.order = SearchOrder(order);
    options.extrapolation = Extrapolation(extrapolation);
    return options;
}

// Just carries a property into the compilation. Nothing here calls check, so progress and error
// reports can be ignored.
struct QueryJob : AbstractJob
{
    using AbstractJob::AbstractJob;
    void tick() override {}
    void reportError(const std::string&) override {}
};

// The job of the one property of the query, read as the command server
// reads it.
base::ObjectRef<AbstractJob> jobFor(ModelChecker& checker, const char* query)
{
    PropertyBuilderRef builder = checker.createPropertyBuilder();
    builder->parse(query);
    EXPECT_FALSE(checker.getModel()->hasErrors()) << query;
    EXPECT_EQ(builder->getProperties().size(), 1u) << query;
    // The expectation above does not stop the function, so this guard keeps front() off an empty
    // list. Callers assert on the null they get instead.
    if (builder->getProperties().size() != 1)
        return nullptr;
    return new QueryJob(builder->getProperties().front());
}

// Compiles for the query as a query's run does.
void compileFor(ModelChecker& checker, AbstractJob* job, const ExtrapolationInfo& bounds = {},
                bool lowerUpper = true)
{
    // The job has to be in place before compiling, because the choice of stages and extrapolation
    // depends on its query. The defaults, empty bounds and a true flag, are what the first compile
    // of a reuse test uses.
    checker.setCurrentJob(job);
    checker.compileSystem(bounds, lowerUpper);
}

// The class of the stage the registry makes for the name, for a search of
// its context (over the given system, when there is one); void for none.
std::type_index madeClass(FilterConfiguration& registry, const char* name, System* system = nullptr)
{
    // The setup comes from the registry's own context. A system is passed in for a registry that
    // was never attached to a checker, as some stages need one to be built.
    StageSetup setup = searchSetup(registry.context());
    if (system)
        setup.system = system;
    std::unique_ptr<pipeline::Connectable> stage(registry.create(name, setup));
    // The pointer is to a polymorphic base, so typeid on the object gives the class that was
    // really made. A null stage must be tested first, since typeid on a dereferenced null pointer
    // throws.
    return stage ? std::type_index(typeid(*stage)) : std::type_index(typeid(void));
}

// Stands for "no stage" in the expected columns. No stage can have the type void, so it cannot be
// mistaken for a real class.
const std::type_index none = typeid(void);

// Used as a marker: its address in the registry shows that an entry set by a test is still there,
// and its absence that the registry was filled again.
pipeline::Connectable* makeNothing(FilterConfiguration*, const char*, const StageSetup&)
{
    return nullptr;
}

// ---- the default rows ----------------------------------------------------------------

TEST(DefaultStages, GiveEachNameItsClass)
{
    struct Row
    {
        const char* name;
        std::type_index made;
    };
    const Row rows[] = {
        {EXTRAPOLATION_FILTER, typeid(ExtrapolationFilter)},
        {MESK_EXTRAPOLATION_FILTER, typeid(ExtrapolationFilter)},
        {DIFFERENCE_EXTRAPOLATION_FILTER, typeid(ExtrapolationFilter)},
        {LOCAL_EXTRAPOLATION_FILTER, typeid(LocalExtrapolationFilter)},
        {LU_LOCAL_EXTRAPOLATION_FILTER, typeid(LULocalExtrapolationFilter)},
        {DELAY_FILTER, typeid(DelayFilter)},
        {SUCCESSOR_FILTER, typeid(SuccessorFilter)},
        {SUCCESSOR_FILTER_LIVENESS, typeid(SuccessorFilter)},
        {TRANSITION_FILTER, typeid(TransitionFilter)},
        {TRANSITION_FILTER_LIVENESS, typeid(TransitionFilter)},
        {TRACESTORE_FILTER, typeid(TraceStoreFilter)},
        {COPY_FILTER, typeid(LazyCopyFilter)},
        {PRIORITY_FILTER, typeid(PriorityFilter)},
        {QUERY_FILTER, typeid(QueryFilter)},
        {EXPANSION_FILTER, typeid(ExpansionFilter)},
        {CANONIZE_FILTER, typeid(CanonizeZoneFilter)},
        {DISTANCE_FILTER, typeid(DistanceFilter)},
        // Chosen by the compilation, absent before it.
        {PASSED_LIST, none},
        {PASSED_WAITING_LIST, none},
        {SORTING_FILTER, none},
        {SYMMETRY_FILTER, none},
        {PROGRESS_FILTER, none},
    };
    // Some stages cannot be made without a system to explore.
    CheckedModel m(priorityModel);
    ModelCheckerRef checker = new ModelChecker(&m.model, Options{}, base::processPageBlocks());
    System* system = checker->getCompiledSystem().get();
    // A registry apart from the checker's, so the rows show the defaults before any model or
    // option has changed them. The checker is here for its compiled system alone.
    FilterConfiguration registry{base::processPageBlocks()};
    registerDefaultStages(registry);
    for (const Row& row : rows) {
        EXPECT_EQ(madeClass(registry, row.name, system), row.made) << row.name;
        // The factory must be missing exactly where no stage is made, which tells an empty entry
        // from a factory that returns null.
        EXPECT_EQ(registry.getFactory(row.name) != nullptr, row.made != none) << row.name;
    }
}

TEST(DefaultStages, AnAliasOfARemovedNameLeavesBothWithoutStage)
{
    FilterConfiguration registry{base::processPageBlocks()};
    registerDefaultStages(registry);
    // The removal has to come first: the alias is then made to a name without a stage, and the
    // second name loses the stage it had by default.
    registry.remove(EXTRAPOLATION_FILTER);
    registry.alias(MESK_EXTRAPOLATION_FILTER, EXTRAPOLATION_FILTER);
    // Nothing in this setup points at a system or context, which is enough here because no factory
    // is expected to run for the two names.
    const StageSetup setup{nullptr, nullptr, Reduction::none};
    EXPECT_EQ(registry.create(EXTRAPOLATION_FILTER, setup), nullptr);
    EXPECT_EQ(registry.create(MESK_EXTRAPOLATION_FILTER, setup), nullptr);
    // The other extrapolation stages stay.
    EXPECT_EQ(madeClass(registry, DIFFERENCE_EXTRAPOLATION_FILTER), typeid(ExtrapolationFilter));
}

// ---- configuration by model and options ------------------------------------------------

struct Configured
{
    const char* name;
    const char* model;
    Options options;
    const char* stage;
    std::type_index made;
    // When given, the factory the name must hold (the class alone does not
    // tell the variants apart).
    FilterConfiguration::Factory factory = nullptr;
};

TEST(ConfigurePipeline, ChoosesTheStagesOfModelAndOptions)
{
    const Options plain{};
    // Trace kind 1 asks for a trace without a criterion. The scalar set model then gets no
    // symmetry stage, although it gets one with the plain options.
    const Options someTrace = optionsWith(1, 0, 0, 0);
    // The cases come in pairs that differ in one thing. Extrapolation 3 gives the local filter on
    // the plain model, but with trace options (2, 1), the fastest trace, the lower-upper local
    // one. Order 4 sorts by cost together with (2, 3), order 2 sorts at random and order 1 leaves
    // the sorting name empty.
    const Configured cases[] = {
        {"PriorityCopy", priorityModel, plain, COPY_FILTER, typeid(PriorityFilter)},
        {"PriorityStaysPriority", priorityModel, plain, PRIORITY_FILTER, typeid(PriorityFilter)},
        {"PlainCopy", plainModel, plain, COPY_FILTER, typeid(LazyCopyFilter)},
        {"PriorityLivenessWithoutQuery", priorityModel, plain, TRANSITION_FILTER_LIVENESS,
         typeid(TransitionFilter), createTransitionFilter},
        {"PriorityLivenessSuccessorWithoutQuery", priorityModel, plain, SUCCESSOR_FILTER_LIVENESS,
         typeid(SuccessorFilter), createSuccessorFilter},
        {"GuardedBroadcastSuccessor", broadcastModel, plain, SUCCESSOR_FILTER,
         typeid(SuccessorFilterBroadcast)},
        {"PlainSuccessor", plainModel, plain, SUCCESSOR_FILTER, typeid(SuccessorFilter)},
        {"CspTransition", cspModel, plain, TRANSITION_FILTER, typeid(CSPTransitionFilter)},
        {"CspLivenessTransition", cspModel, plain, TRANSITION_FILTER_LIVENESS,
         typeid(CSPTransitionFilter)},
        {"PlainTransition", plainModel, plain, TRANSITION_FILTER, typeid(TransitionFilter)},
        {"SymmetryWithoutTrace", scalarsetModel, plain, SYMMETRY_FILTER, typeid(SymmetryFilter)},
        {"NoSymmetryWithATrace", scalarsetModel, someTrace, SYMMETRY_FILTER, none},
        {"NoSymmetryWithoutScalarsets", plainModel, plain, SYMMETRY_FILTER, none},
        {"RandomDepthFirstSorts", plainModel, optionsWith(0, 0, 2, 0), SORTING_FILTER,
         typeid(RandomSortingFilter)},
        {"CostOrderSorts", plainModel, optionsWith(2, 3, 4, 0), SORTING_FILTER,
         typeid(CostSortingFilter)},
        {"DepthFirstDoesNotSort", plainModel, optionsWith(0, 0, 1, 0), SORTING_FILTER, none},
        {"ExtrapolationNone", plainModel, optionsWith(0, 0, 0, 1), EXTRAPOLATION_FILTER, none},
        {"ExtrapolationNoneMesk", plainModel, optionsWith(0, 0, 0, 1), MESK_EXTRAPOLATION_FILTER,
         none},
        {"ExtrapolationDifference", plainModel, optionsWith(0, 0, 0, 2), EXTRAPOLATION_FILTER,
         typeid(ExtrapolationFilter)},
        {"ExtrapolationDifferenceMesk", plainModel, optionsWith(0, 0, 0, 2),
         MESK_EXTRAPOLATION_FILTER, typeid(ExtrapolationFilter)},
        {"ExtrapolationLocal", plainModel, optionsWith(0, 0, 0, 3), EXTRAPOLATION_FILTER,
         typeid(LocalExtrapolationFilter)},
        {"ExtrapolationLocalWithTimeClock", plainModel, optionsWith(2, 1, 0, 3),
         EXTRAPOLATION_FILTER, typeid(LULocalExtrapolationFilter)},
        {"ExtrapolationLowerUpper", plainModel, optionsWith(0, 0, 0, 4), EXTRAPOLATION_FILTER,
         typeid(LULocalExtrapolationFilter)},
        {"ExtrapolationLowerUpperMesk", plainModel, optionsWith(0, 0, 0, 4),
         MESK_EXTRAPOLATION_FILTER, typeid(LULocalExtrapolationFilter)},
        {"ListsRegistered", plainModel, plain, PASSED_LIST, typeid(CSSPassedList)},
    };
    for (const Configured& c : cases) {
        SCOPED_TRACE(c.name);
        CheckedModel m(c.model);
        ModelCheckerRef checker = new ModelChecker(&m.model, c.options, base::processPageBlocks());
        ASSERT_NE(checker->getCompiledSystem(), nullptr);
        FilterConfiguration& registry = checker->getFilterConfiguration();
        EXPECT_EQ(madeClass(registry, c.stage), c.made);
        // Checked just for rows that give a factory, since a null here means that the class says
        // enough, not that the name should be empty.
        if (c.factory) {
            EXPECT_EQ(registry.getFactory(c.stage), c.factory);
        }
    }
}

TEST(ConfigurePipeline, GivesLivenessQueriesTheBlockingStages)
{
    struct Case
    {
        const char* name;
        const char* model;
        const char* query;
        const char* stage;
        std::type_index made;
        FilterConfiguration::Factory factory;
    };
    // The priority, broadcast and combined variants share the class
    // SpecialLivenessTransitionFilter, so the factory column is what tells them apart. A[] is a
    // safety query and keeps the plain stages even with priorities, and a leads-to on the plain
    // model keeps them too. The blocking stages therefore need both a liveness query and a model
    // with priorities or guarded broadcast receivers.
    const Case cases[] = {
        {"PrioritiesLeadsTo", priorityModel, "P.b --> P.a", TRANSITION_FILTER_LIVENESS,
         typeid(SpecialLivenessTransitionFilter), createLivenessTransitionFilterPriority},
        {"PrioritiesLeadsToSuccessor", priorityModel, "P.b --> P.a", SUCCESSOR_FILTER_LIVENESS,
         typeid(BlockingSuccessorFilter), createBlockingSuccessorFilter},
        {"BroadcastAlways", broadcastModel, "E[] Q.a", TRANSITION_FILTER_LIVENESS,
         typeid(SpecialLivenessTransitionFilter), createLivenessTransitionFilterBroadcast},
        {"BothEventually", priorityBroadcastModel, "A<> Q.a", TRANSITION_FILTER_LIVENESS,
         typeid(SpecialLivenessTransitionFilter),
         createLivenessTransitionFilterPriorityBroadcast},
        {"BothEventuallySuccessor", priorityBroadcastModel, "A<> Q.a", SUCCESSOR_FILTER_LIVENESS,
         typeid(BlockingSuccessorFilter), createBlockingSuccessorFilter},
        {"PrioritiesSafety", priorityModel, "A[] P.a", TRANSITION_FILTER_LIVENESS,
         typeid(TransitionFilter), createTransitionFilter},
        {"PrioritiesSafetySuccessor", priorityModel, "A[] P.a", SUCCESSOR_FILTER_LIVENESS,
         typeid(SuccessorFilter), createSuccessorFilter},
        {"PlainLeadsTo", plainModel, "P.b --> P.a", TRANSITION_FILTER_LIVENESS,
         typeid(TransitionFilter), createTransitionFilter},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CheckedModel m(c.model);
        ModelCheckerRef checker = new ModelChecker(&m.model, Options{}, base::processPageBlocks());
        base::ObjectRef<AbstractJob> job = jobFor(*checker, c.query);
        ASSERT_NE(job, nullptr);
        // The constructor has already compiled once without a query; this second compile is the
        // one that sees the job and can pick liveness stages.
        compileFor(*checker, job.get());
        FilterConfiguration& registry = checker->getFilterConfiguration();
        EXPECT_EQ(madeClass(registry, c.stage), c.made);
        EXPECT_EQ(registry.getFactory(c.stage), c.factory);
        // Takes the job out of the checker before the local reference goes. The job is declared
        // after the checker and is therefore released first.
        checker->setCurrentJob(nullptr);
    }
}

TEST(ConfigurePipeline, SymmetryIsOffWhileTheSwitchIsSet)
{
    // With default options this model does get a symmetry stage, as the case SymmetryWithoutTrace
    // shows, so the null factory below is due to the switch.
    CheckedModel m(scalarsetModel);
    Options options;
    options.environment.symmetryDisabled = true;
    ModelCheckerRef checker = new ModelChecker(&m.model, options, base::processPageBlocks());
    EXPECT_EQ(checker->getFilterConfiguration().getFactory(SYMMETRY_FILTER), nullptr);
}

TEST(ConfigurePipeline, StartsAgainFromTheDefaults)
{
    CheckedModel m(priorityModel);
    ModelCheckerRef checker = new ModelChecker(&m.model, Options{}, base::processPageBlocks());
    FilterConfiguration& registry = checker->getFilterConfiguration();
    // One entry under a new name and one over a default name: the first must vanish and the second
    // must return to its default factory. Restoring the known names alone would leave the first
    // behind.
    registry.set("own-filter", makeNothing);
    registry.set(DELAY_FILTER, makeNothing);
    // Called directly with none while the options still ask for the automatic choice, so the
    // missing extrapolation stage shows that the argument decides and not the stored options.
    checker->configurePipeline(Extrapolation::none);
    EXPECT_EQ(registry.getFactory("own-filter"), nullptr);
    EXPECT_EQ(registry.getFactory(DELAY_FILTER), createDelayFilter);
    // The model still decides, the argument too.
    EXPECT_EQ(registry.getFactory(COPY_FILTER), createPriorityFilter);
    EXPECT_EQ(registry.getFactory(EXTRAPOLATION_FILTER), nullptr);
}

TEST(ConfigurePipeline, AnUndecidedExtrapolationIsABug)
{
    CheckedModel m(plainModel);
    ModelCheckerRef checker = new ModelChecker(&m.model, Options{}, base::processPageBlocks());
    try {
        // The automatic kind has to be turned into a definite one before the stages are
        // configured. The constructor does that, so the failure appears just when this method is
        // called by hand with the undecided value.
        checker->configurePipeline(Extrapolation::automatic);
        ADD_FAILURE() << "configured for kind 0";
    } catch (const Bug& e) {
        EXPECT_STREQ(e.what(), "Unreachable");
    }
}

// ---- the automatic choice of extrapolation ---------------------------------------------

TEST(AutomaticExtrapolation, FollowsTheModel)
{
    struct Case
    {
        const char* name;
        const char* model;
        FilterConfiguration::Factory extrapolation;
    };
    // With default options the kind is chosen while compiling. The plain model gets the
    // lower-upper local filter. Priorities, guarded broadcast receivers and clock copies each lead
    // to the local one, and a guard on x - y leads to the difference filter.
    const Case cases[] = {
        {"DifferenceConstraint", differenceModel, createExtrapolationFilter},
        {"Priorities", priorityModel, createLocalExtrapolationFilter},
        {"GuardedBroadcastReceivers", broadcastModel, createLocalExtrapolationFilter},
        {"ClockCopies", clockCopyModel, createLocalExtrapolationFilter},
        {"Plain", plainModel, createLULocalExtrapolationFilter},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CheckedModel m(c.model);
        ModelCheckerRef checker = new ModelChecker(&m.model, Options{}, base::processPageBlocks());
        EXPECT_EQ(checker->getFilterConfiguration().getFactory(EXTRAPOLATION_FILTER),
                  c.extrapolation);
    }
}

TEST(AutomaticExtrapolation, FollowsTheQuery)
{
    struct Case
    {
        const char* name;
        const char* model;
        const char* query;
        FilterConfiguration::Factory extrapolation;
    };
    // The plain model now stays the same while the query changes. Reachability and liveness keep
    // the lower-upper filter, while deadlock, even inside a larger expression, and Pr queries move
    // to the local one. In the last row the Pr query alone would give the local filter, but the
    // guard on x - y is decided first and wins.
    const Case cases[] = {
        {"PlainReachability", plainModel, "E<> P.b", createLULocalExtrapolationFilter},
        {"Deadlock", plainModel, "E<> deadlock", createLocalExtrapolationFilter},
        {"DeadlockInside", plainModel, "A[] not deadlock or n == 1", createLocalExtrapolationFilter},
        {"Statistical", plainModel, "Pr[<=10](<> P.b)", createLocalExtrapolationFilter},
        {"LivenessWithPriorities", priorityModel, "E[] P.a", createLocalExtrapolationFilter},
        {"PlainLiveness", plainModel, "E[] P.a", createLULocalExtrapolationFilter},
        {"DifferenceBeforeQuery", differenceModel, "Pr[<=10](<> P.a)", createExtrapolationFilter},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CheckedModel m(c.model);
        ModelCheckerRef checker = new ModelChecker(&m.model, Options{}, base::processPageBlocks());
        base::ObjectRef<AbstractJob> job = jobFor(*checker, c.query);
        ASSERT_NE(job, nullptr);
        // Without this compile the registry would still hold the choice made by the constructor,
        // which knew no query.
        compileFor(*checker, job.get());
        EXPECT_EQ(checker->getFilterConfiguration().getFactory(EXTRAPOLATION_FILTER),
                  c.extrapolation);
        checker->setCurrentJob(nullptr);
    }
}

// ---- reuse of a compilation ------------------------------------------------------------

TEST(Reuse, KeepsTheCompilationOnlyWhenNothingChanges)
{
    ExtrapolationInfo bounded;
    // (10 << 1) | 1 is 21, set for clock 1. The first compile uses empty bounds, so this one entry
    // makes the second request different.
    bounded.raiseUpperBound(1, (10 << 1) | 1);
    struct Case
    {
        const char* name;
        const char* model;
        Options options;
        const char* first;
        const char* second;
        // The bounds and the flag apply to the second compile alone; the first one runs with the
        // defaults.
        ExtrapolationInfo bounds;
        bool lowerUpper;
        bool kept;
    };
    // The other option sets start from this one and change a single aspect, so a row that is not
    // kept points at that aspect. For the shortest trace it takes two fields, the kind and the
    // criterion.
    Options reuse;
    reuse.reuse = true;
    Options noReuse = reuse;
    noReuse.reuse = false;
    Options shortest = reuse;
    shortest.traceKind = TraceKind::optimal;
    shortest.traceCriterion = TraceCriterion::shortest;
    Options underApproximation = reuse;
    underApproximation.representation = Representation::underApproximation;
    Options extremeReduction = reuse;
    extremeReduction.reduction = Reduction::extreme;
    Options someTrace = reuse;
    someTrace.traceKind = TraceKind::some;
    // A compilation is kept between reachability and safety queries, also with a plain trace. It
    // is given up when the query changes between safety and liveness, in either direction, and
    // when the bounds or the flag differ. The shortest trace, the under-approximation, extreme
    // reduction and difference constraints rule reuse out even for queries that could otherwise
    // share a compilation.
    const Case cases[] = {
        {"TwoReachabilityQueries", plainModel, reuse, "E<> P.b", "E<> n == 1", {}, true, true},
        {"SafetyThenReachability", plainModel, reuse, "A[] n <= 1", "E<> P.b", {}, true, true},
        {"SomeTrace", plainModel, someTrace, "E<> P.b", "E<> n == 1", {}, true, true},
        {"ReuseOff", plainModel, noReuse, "E<> P.b", "E<> n == 1", {}, true, false},
        {"ShortestTrace", plainModel, shortest, "E<> P.b", "E<> n == 1", {}, true, false},
        {"UnderApproximation", plainModel, underApproximation, "E<> P.b", "E<> n == 1", {}, true,
         false},
        {"OtherClockBounds", plainModel, reuse, "E<> P.b", "E<> n == 1", bounded, true, false},
        {"OtherLowerUpperFlag", plainModel, reuse, "E<> P.b", "E<> n == 1", {}, false, false},
        {"LivenessAfterSafety", plainModel, reuse, "A[] n <= 1", "E[] P.a", {}, true, false},
        {"SafetyAfterLiveness", plainModel, reuse, "E[] P.a", "A[] n <= 1", {}, true, false},
        {"DifferenceConstraints", differenceModel, reuse, "E<> P.a", "A[] P.a", {}, true, false},
        // Its kept list holds hardly more than the initial state.
        {"ExtremeReduction", plainModel, extremeReduction, "A[] true", "E<> P.b", {}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CheckedModel m(c.model);
        ModelCheckerRef checker = new ModelChecker(&m.model, c.options, base::processPageBlocks());
        // Both queries are read before either is compiled, so nothing but the second compile
        // happens between the two counts that are compared.
        base::ObjectRef<AbstractJob> first = jobFor(*checker, c.first);
        base::ObjectRef<AbstractJob> second = jobFor(*checker, c.second);
        ASSERT_TRUE(first && second);
        // The constructor's own compilation is already in this count. It was made without a query,
        // so the first query must raise the count even when reuse is on.
        const int64_t constructed = checker->getCompilationCount();
        compileFor(*checker, first.get());
        const int64_t compiled = checker->getCompilationCount();
        // The query that follows a construction always compiles.
        EXPECT_NE(compiled, constructed);
        // Holding a reference keeps the old store alive, so a new store cannot be placed at the
        // same address and the comparison of pointers below is reliable.
        const base::ObjectRef<MemoryTraceStore> store = checker->getTraceStore();
        // The marker is set after the first compile. It survives if the second leaves the registry
        // alone and is lost if the pipeline is configured again, which gives a second sign beside
        // the count.
        checker->getFilterConfiguration().set("own-filter", makeNothing);

        compileFor(*checker, second.get(), c.bounds, c.lowerUpper);
        EXPECT_EQ(checker->getCompilationCount() == compiled, c.kept);
        EXPECT_EQ(checker->getFilterConfiguration().getFactory("own-filter") == makeNothing, c.kept);
        // The checker must report the flag of the latest request, whether the compilation was kept
        // or not.
        EXPECT_EQ(checker->getLowerUpper(), c.lowerUpper);
        // The store is null when no trace was asked for. Two null pointers would compare equal
        // even after a new compilation, so those rows are left out.
        if (store) {
            EXPECT_EQ(checker->getTraceStore() == store, c.kept);
        }
        checker->setCurrentJob(nullptr);
    }
}

// ---- the trace store -------------------------------------------------------------------

TEST(TraceStore, EachCompilationForATraceHoldsAFreshOne)
{
    CheckedModel m(plainModel);
    ModelCheckerRef traced = new ModelChecker(&m.model, optionsWith(1, 0, 0, 0), base::processPageBlocks());
    const base::ObjectRef<MemoryTraceStore> first = traced->getTraceStore();
    ASSERT_NE(first, nullptr);
    // Compiles again without a job and with the same arguments as a first query, and must still
    // replace the store.
    traced->compileSystem(ExtrapolationInfo(), true);
    ASSERT_NE(traced->getTraceStore(), nullptr);
    // The first store is still held by the test, so the two objects exist together and different
    // pointers mean different stores.
    EXPECT_NE(traced->getTraceStore(), first);
    // The checker released the first store when it took the second one. After the checker is gone
    // too, the test's own reference must be the last.
    traced = nullptr;
    EXPECT_EQ(first->references(), 1);

    // The same model is compiled again under options that ask for no trace, which leaves the
    // checker without a store.
    ModelCheckerRef untraced = new ModelChecker(&m.model, Options{}, base::processPageBlocks());
    EXPECT_EQ(untraced->getTraceStore(), nullptr);
}

} // namespace
