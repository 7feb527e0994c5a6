// Every search kind gives back every state it took from the pool, whether
// it ends, finds what it looks for, meets a model error, is stopped or runs
// out of memory part way: a state lost on one of those paths would stay out
// of the pool for as long as the compiled system lives.
#include <gtest/gtest.h>

#include <new>
#include <ostream>
#include <stdexcept>
#include <string>

#include "../../case_name.h"
#include "base/page_blocks.h"
#include "model/typecheck/entry_points.h"
#include "verifier/checker/common/filter_configuration.h"
#include "verifier/checker/common/trace_store.h"
#include "verifier/checker/job.h"
#include "verifier/checker/model_checker.h"
#include "verifier/checker/property_builder.h"
#include "verifier/system/symbolic_state.h"

namespace {

// Fischer's protocol for four processes. With a positive range of rounds
// each entry into cs counts, and the count leaves its range after that many
// entries: a model error part way. In the pressed variant no location lets
// time pass for ever, so that a liveness search cannot stop at the first
// state where time diverges: a process that cannot go on starts again.
std::string fischer(int rounds, bool pressed)
{
    const std::string count = rounds > 0 ? "assign entered = entered + 1; " : "";
    return "const int N = 4;\ntypedef int[1,N] id_t;\nint[0,N] id;\nint[0," +
           std::to_string(rounds) +
           "] entered;\n"
           "process P(const id_t pid) {\n"
           "  clock x;\n" +
           (pressed ? "  state A { x <= 3 }, req { x <= 2 }, wait { x <= 4 }, cs { x <= 2 };\n"
                    : "  state A, req { x <= 2 }, wait, cs;\n") +
           "  init A;\n"
           "  trans A -> req { guard id == 0; assign x = 0; },\n"
           "        req -> wait { assign x = 0, id = pid; },\n"
           "        wait -> req { guard id == 0; assign x = 0; },\n"
           "        wait -> cs { guard x > 2 && id == pid; " +
           count + "},\n" +
           (pressed ? "        A -> A { guard id != 0 && x >= 1; assign x = 0; },\n"
                      "        wait -> A { guard id != 0 && id != pid; assign x = 0; },\n"
                      "        cs -> A { assign id = 0, x = 0; };\n"
                    : "        cs -> A { assign id = 0; };\n") +
           "}\nsystem P;\n";
}

// How a search ends early, at the n-th successor it records.
enum class End { none, stop, memory, fault };

// The trace store stage with a trip wire in front of it.
struct Tripwire : TraceStoreFilter
{
    using TraceStoreFilter::TraceStoreFilter;
    bool put(Successor* successor) override
    {
        if (++seen == at && end != End::none) {
            if (end == End::stop)
                checker->stop();
            else {
                if (end == End::memory)
                    throw std::bad_alloc();
                throw std::runtime_error("a fault part way");
            }
        }
        return TraceStoreFilter::put(successor);
    }
    static inline End end = End::none;
    static inline int at = 0;
    static inline int seen = 0;
    static inline ModelChecker* checker = nullptr;
};

class TrippingChecker : public ModelChecker
{
public:
    using ModelChecker::ModelChecker;
    void configurePipeline(Extrapolation extrapolationKind) override
    {
        ModelChecker::configurePipeline(extrapolationKind);
        getFilterConfiguration().set(
            stages::TRACESTORE_FILTER,
            [](FilterConfiguration*, const char*, const StageSetup& setup) -> pipeline::Connectable* {
                return new Tripwire(setup.traceStore);
            });
    }
};

class QuietJob : public AbstractJob
{
public:
    using AbstractJob::AbstractJob;
    void tick() override {}
    void reportError(const std::string& message) override { throw std::runtime_error(message); }
};

struct SearchRun
{
    const char* label;
    const char* query;
    Representation representation;
    SearchOrder order;
    TraceKind trace;
    int rounds; // the range of the entry count
    bool pressed;
    End end;
    int32_t result; // -1: the check raises
};

void PrintTo(const SearchRun& r, std::ostream* out) { *out << r.label; }

class PoolBalance : public ::testing::TestWithParam<SearchRun>
{
};

TEST_P(PoolBalance, EveryStateTakenGoesBack)
{
    const SearchRun& r = GetParam();
    const std::string text = fischer(r.rounds, r.pressed);
    ZEPH::TimedAutomataSystem model;
    ASSERT_TRUE(buildSystemFromTextBuffer(text.c_str(), &model, true) && !model.hasErrors());
    Options options;
    options.representation = r.representation;
    options.order = r.order;
    options.traceKind = r.trace;
    ModelCheckerRef checker = new TrippingChecker(&model, options, base::processPageBlocks());
    Tripwire::end = r.end;
    Tripwire::at = 40;
    Tripwire::seen = 0;
    Tripwire::checker = checker.get();

    const PropertyBuilderRef builder = checker->createPropertyBuilder();
    builder->parse(r.query);
    ASSERT_FALSE(model.hasErrors()) << r.query;
    ASSERT_EQ(builder->getProperties().size(), 1u);
    const base::ObjectRef<QuietJob> job = new QuietJob(builder->getProperties().front());
    if (r.result < 0) {
        EXPECT_ANY_THROW(checker->check(job.get()));
    } else {
        checker->check(job.get());
        EXPECT_EQ(job->getResult(), r.result);
    }
    if (r.end != End::none) {
        EXPECT_GE(Tripwire::seen, Tripwire::at) << "the search ended before the trip wire";
    }
    const SystemRef system = checker->getCompiledSystem();
    ASSERT_NE(system, nullptr);
    // What the model checker keeps between queries goes back with it.
    Tripwire::checker = nullptr;
    checker = nullptr;
    EXPECT_EQ(system->getStatesInUse(), 0u);
}

constexpr Representation dbm = Representation::dbm;
constexpr Representation compact = Representation::compact;
constexpr Representation bits = Representation::underApproximation;
constexpr Representation hull = Representation::overApproximation;
constexpr SearchOrder bfs = SearchOrder::breadthFirst;
constexpr SearchOrder dfs = SearchOrder::depthFirst;
constexpr TraceKind none = TraceKind::none;
constexpr TraceKind some = TraceKind::some;
constexpr int wide = 0;
constexpr int narrow = 3;
constexpr bool lazy = false;
constexpr bool pressed = true;
const char* const exclusion = "A[] not (P(1).cs && P(2).cs)";
const char* const robustExclusion = "A[]* not (P(1).cs && P(2).cs)";

const SearchRun runs[] = {
    // Reachability, breadth and depth first, over each list kind.
    {"breadth first holds", exclusion, compact, bfs, none, wide, lazy, End::none, JobResult::HOLDS},
    {"depth first holds", exclusion, dbm, dfs, none, wide, lazy, End::none, JobResult::HOLDS},
    {"breadth first finds with a trace", "E<> P(3).cs && P(1).wait", compact, bfs, some, wide,
     lazy, End::none, JobResult::HOLDS},
    {"depth first finds with a trace", "E<> P(3).cs && P(1).wait", dbm, dfs, some, wide, lazy,
     End::none, JobResult::HOLDS},
    {"bit-state list", exclusion, bits, dfs, none, wide, lazy, End::none, JobResult::MAY_HOLD},
    {"convex hull list holds", exclusion, hull, bfs, none, wide, lazy, End::none,
     JobResult::HOLDS},
    {"convex hull list finds and checks the trace", "E<> P(3).cs && P(1).wait", hull, bfs, some,
     wide, lazy, End::none, JobResult::HOLDS},
    {"breadth first, model error", "A[] true", compact, bfs, none, narrow, lazy, End::none,
     JobResult::ERROR},
    {"depth first, model error", "A[] true", dbm, dfs, none, narrow, lazy, End::none,
     JobResult::ERROR},
    {"convex hull list, model error", "A[] true", hull, bfs, none, narrow, lazy, End::none,
     JobResult::ERROR},
    {"breadth first, stopped", "A[] true", compact, bfs, some, wide, lazy, End::stop,
     JobResult::HOLDS},
    {"depth first, out of memory", "A[] true", dbm, dfs, some, wide, lazy, End::memory, -1},
    {"breadth first, fault", "A[] true", compact, bfs, some, wide, lazy, End::fault, -1},
    {"convex hull list, out of memory", "A[] true", hull, bfs, some, wide, lazy, End::memory, -1},
    {"convex hull list, stopped", "A[] true", hull, bfs, some, wide, lazy, End::stop,
     JobResult::HOLDS},
    // Liveness and leads-to.
    {"A<>", "A<> P(1).cs", compact, bfs, some, wide, pressed, End::none,
     JobResult::DOES_NOT_HOLD},
    {"E[]", "E[] not P(1).cs", compact, bfs, some, wide, pressed, End::none, JobResult::HOLDS},
    {"leads-to", "P(1).req --> P(1).wait", compact, bfs, some, wide, pressed, End::none,
     JobResult::HOLDS},
    {"A<>, stopped", "A<> P(1).cs", compact, bfs, some, wide, pressed, End::stop,
     JobResult::HOLDS},
    {"A<>, out of memory", "A<> P(1).cs", compact, bfs, some, wide, pressed, End::memory, -1},
    {"A<>, fault", "A<> P(1).cs", compact, bfs, some, wide, pressed, End::fault, -1},
    {"leads-to, stopped", "P(1).req --> P(1).wait", compact, bfs, some, wide, pressed, End::stop,
     JobResult::HOLDS},
    {"leads-to, fault", "P(1).req --> P(1).wait", compact, bfs, some, wide, pressed, End::fault,
     -1},
    {"leads-to, out of memory", "P(1).req --> P(1).wait", compact, bfs, some, wide, pressed,
     End::memory, -1},
    // The robust search.
    {"robust holds", robustExclusion, compact, bfs, none, wide, lazy, End::none,
     JobResult::HOLDS},
    {"robust finds with a trace", "E<>* P(3).cs && P(1).wait", compact, bfs, some, wide, lazy,
     End::none, JobResult::HOLDS},
    {"robust, model error", "A[]* true", compact, bfs, none, narrow, lazy, End::none,
     JobResult::ERROR},
    {"robust, out of memory", robustExclusion, compact, bfs, some, wide, lazy, End::memory, -1},
    {"robust, fault", robustExclusion, compact, bfs, some, wide, lazy, End::fault, -1},
    {"robust, stopped", robustExclusion, compact, bfs, some, wide, lazy, End::stop,
     JobResult::HOLDS},
};

INSTANTIATE_TEST_SUITE_P(Searches, PoolBalance, ::testing::ValuesIn(runs),
                         korven_test::namedBy(&SearchRun::label));


// A search whose depth-first path keeps the states it explores lends each
// one to the transition stage; a guard that cannot be evaluated there must
// leave the state with the path, which gives it back once.
struct LentRun
{
    const char* label;
    bool guardedReceivers; // the liveness search enumerates on a copy
    const char* query;
    Extrapolation extrapolation;
};

void PrintTo(const LentRun& r, std::ostream* out) { *out << r.label; }

class PoolBalanceOfLentStates : public ::testing::TestWithParam<LentRun>
{
};

TEST_P(PoolBalanceOfLentStates, AGuardThatFailsInTheTransitionStageLosesNoState)
{
    const LentRun& r = GetParam();
    // The sender must move within each time unit, and its guard reads a[i],
    // which is out of range at the third step.
    const std::string text =
        std::string("int[0,3] i;\nint a[2];\nbroadcast chan b;\n"
                    "process S() { clock z; state s0 { z <= 1 }; init s0;\n"
                    "  trans s0 -> s0 { guard a[i] == 0; sync b!; assign i = i + 1, z = 0; }; }\n"
                    "process R(const int[1,2] k) { clock y; state r0; init r0;\n"
                    "  trans r0 -> r0 { ") +
        (r.guardedReceivers ? "guard y >= 1; " : "") +
        "sync b?; assign y = 0; }; }\n"
        "system S, R;\n";
    ZEPH::TimedAutomataSystem model;
    ASSERT_TRUE(buildSystemFromTextBuffer(text.c_str(), &model, true) && !model.hasErrors());
    Options options;
    options.extrapolation = r.extrapolation;
    ModelCheckerRef checker = new ModelChecker(&model, options, base::processPageBlocks());
    const PropertyBuilderRef builder = checker->createPropertyBuilder();
    builder->parse(r.query);
    ASSERT_FALSE(model.hasErrors()) << r.query;
    ASSERT_EQ(builder->getProperties().size(), 1u);
    const base::ObjectRef<QuietJob> job = new QuietJob(builder->getProperties().front());
    checker->check(job.get());
    EXPECT_EQ(job->getResult(), JobResult::ERROR);
    const SystemRef system = checker->getCompiledSystem();
    ASSERT_NE(system, nullptr);
    checker = nullptr;
    EXPECT_EQ(system->getStatesInUse(), 0u);
}

const LentRun lentRuns[] = {
    {"liveness", false, "E[] true", Extrapolation::automatic},
    {"liveness on a copy", true, "E[] true", Extrapolation::automatic},
    {"leads-to on a copy", true, "true --> i == 3", Extrapolation::automatic},
    {"robust", false, "A[]* true", Extrapolation::none},
    {"deadlock predicate", false, "A[] not deadlock", Extrapolation::automatic},
};

INSTANTIATE_TEST_SUITE_P(Searches, PoolBalanceOfLentStates, ::testing::ValuesIn(lentRuns),
                         korven_test::namedBy(&LentRun::label));

} // namespace
