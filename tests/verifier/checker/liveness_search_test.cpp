// The E[], A<> and leads-to queries as the model checker runs them: what
// their checker is told, in which order, and that every state goes back to
// the pool however the search ends.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "../../case_name.h"
#include "base/page_blocks.h"
#include "bench/models.h"
#include "base/exceptions.h"
#include "model/typecheck/entry_points.h"
#include "verifier/checker/common/filter_configuration.h"
#include "verifier/checker/job.h"
#include "verifier/checker/model_checker.h"
#include "verifier/checker/property_builder.h"
#include "verifier/system/symbolic_state.h"

namespace {

// M1: one step into L1, where time passes for ever.
const char* const m1 = "clock x;\nint[0,3] n;\n"
                       "process P() { state L0 { x <= 5 }, L1; init L0;\n"
                       "  trans L0 -> L1 { guard x >= 2; assign n = n + 1; }; }\n"
                       "system P;\n";
// M3: the loop L0 -> L1 -> L0, each left within two time units.
const char* const m3 = "clock x;\n"
                       "process P() { state L0 { x <= 2 }, L1 { x <= 2 }; init L0;\n"
                       "  trans L0 -> L1 { guard x >= 1; assign x = 0; },\n"
                       "        L1 -> L0 { guard x >= 1; assign x = 0; }; }\n"
                       "system P;\n";
// A loop on L1 that counts n out of its range.
const char* const overflow = "clock x;\nint[0,3] n;\n"
                             "process P() { state L0 { x <= 5 }, L1 { x <= 10 }; init L0;\n"
                             "  trans L0 -> L1 { guard x >= 2; assign n = n + 1; },\n"
                             "        L1 -> L1 { assign n = n + 1; }; }\n"
                             "system P;\n";
// A clock difference, which local extrapolation refuses when it starts.
const char* const diagonal = "clock x, y;\n"
                             "process P() { state L0 { x <= 5 }, L1; init L0;\n"
                             "  trans L0 -> L1 { guard x - y > 1; }; }\n"
                             "system P;\n";

class QuietJob : public AbstractJob
{
public:
    using AbstractJob::AbstractJob;
    void tick() override {}
    void reportError(const std::string& message) override { throw std::runtime_error(message); }
};

// Passes successors on; its factory notes the setup of every one it makes,
// the newest last.
inline std::vector<StageSetup> setups;
struct Recorder : pipeline::AbstractFilter<Successor, Successor>
{
    bool put(Successor* successor) override { return next->put(successor); }
};
pipeline::Connectable* createRecorder(FilterConfiguration*, const char*, const StageSetup& setup)
{
    setups.push_back(setup);
    return new Recorder;
}

void expectSameSetup(const StageSetup& got, const StageSetup& expected)
{
    EXPECT_EQ(got.system, expected.system);
    EXPECT_EQ(got.traceStore, expected.traceStore);
    EXPECT_EQ(got.reduction, expected.reduction);
}

// A model checker whose compilations start with a known number of free
// states (enough that the searches below make no new ones) and, when
// asked, a recorder in place of the trace store stage (no trace wanted).
class CountingChecker : public ModelChecker
{
public:
    CountingChecker(ZEPH::TimedAutomataSystem* model, const Options& options, bool record)
        : ModelChecker(model, options, base::processPageBlocks()), record_(record)
    {
    }

    void configurePipeline(Extrapolation extrapolationKind) override
    {
        ModelChecker::configurePipeline(extrapolationKind);
        if (record_)
            getFilterConfiguration().set(stages::TRACESTORE_FILTER, createRecorder);
    }

    void compileSystem(ExtrapolationInfo bounds, bool lowerUpper) override
    {
        ModelChecker::compileSystem(std::move(bounds), lowerUpper);
        const SystemRef system = getCompiledSystem();
        std::vector<SymbolicState*> warm;
        for (int i = 0; i < 64; ++i)
            warm.push_back(SymbolicState::allocate(system.get()));
        for (SymbolicState* s : warm)
            SymbolicState::recycle(s);
        free_ = system->getFreeStates().size();
    }

    std::size_t outOfPool() const { return free_ - getCompiledSystem()->getFreeStates().size(); }

private:
    bool record_;
    std::size_t free_ = 0;
};

struct Session
{
    Session(const char* text, const Options& options, bool record = false)
    {
        const bool clean = buildSystemFromTextBuffer(text, &model, true);
        EXPECT_TRUE(clean && !model.hasErrors()) << text;
        checker = new CountingChecker(&model, options, record);
    }
    ~Session() { checker = nullptr; }

    // As the server does, each query starts with an empty error list.
    base::ObjectRef<QuietJob> run(const char* query)
    {
        model.clearErrors();
        const PropertyBuilderRef builder = checker->createPropertyBuilder();
        builder->parse(query);
        EXPECT_FALSE(model.hasErrors()) << query;
        if (builder->getProperties().size() != 1u)
            throw std::logic_error(std::string("not one property: ") + query);
        job = new QuietJob(builder->getProperties().front());
        checker->check(job.get());
        return job;
    }

    ZEPH::TimedAutomataSystem model;
    base::ObjectRef<CountingChecker> checker;
    base::ObjectRef<QuietJob> job;
};

Options withOptions(int32_t trace, int32_t representation = 0, int32_t extrapolation = 0)
{
    Options options;
    options.traceKind = TraceKind(trace);
    options.representation = Representation(representation);
    options.extrapolation = Extrapolation(extrapolation);
    return options;
}

// ---- the states ------------------------------------------------------------

struct QueryRun
{
    const char* label;
    const char* model;
    Options options;
    const char* query;
    int32_t result;      // -1: the query raises RuntimeException
    bool traced;         // the job holds a trace
};

void PrintTo(const QueryRun& r, std::ostream* out) { *out << r.label; }

class LivenessQuery : public ::testing::TestWithParam<QueryRun>
{
};

TEST_P(LivenessQuery, EveryStateGoesBackToThePool)
{
    const QueryRun& r = GetParam();
    Session s(r.model, r.options);
    if (r.result < 0) {
        EXPECT_THROW(s.run(r.query), RuntimeException);
    } else {
        const base::ObjectRef<QuietJob> job = s.run(r.query);
        EXPECT_EQ(job->getResult(), r.result);
        EXPECT_EQ(job->getTrace() != nullptr, r.traced);
    }
    EXPECT_EQ(s.checker->outOfPool(), 0u);
    EXPECT_EQ(s.checker->getRunningStage(), nullptr);

    // The next query is answered as if nothing had happened (where the
    // model and options refuse every search, refused again).
    if (r.result < 0) {
        EXPECT_THROW(s.run("E<> true"), RuntimeException);
    } else {
        EXPECT_EQ(s.run("E<> P.L1")->getResult(), JobResult::HOLDS) << "after " << r.query;
    }
    EXPECT_EQ(s.checker->outOfPool(), 0u);
}

const QueryRun runs[] = {
    {"E[] path ending in time divergence", m1, withOptions(1), "E[] n <= 1", JobResult::HOLDS, true},
    {"E[] without witness", m1, withOptions(1), "E[] P.L0", JobResult::DOES_NOT_HOLD, false},
    {"A<> that holds", m1, withOptions(0), "A<> P.L1", JobResult::HOLDS, false},
    {"leads-to that holds", m1, withOptions(1), "P.L0 --> P.L1", JobResult::HOLDS, false},
    {"leads-to refuted", m1, withOptions(1), "P.L1 --> P.L0", JobResult::DOES_NOT_HOLD, true},
    {"cycle", m3, withOptions(1), "E[] true", JobResult::HOLDS, true},
    {"cycle under bit-state hashing", m3, withOptions(0, 2), "A<> P.L1", JobResult::MAY_HOLD, false},
    {"cycle under the convex hull", m3, withOptions(1, 3), "E[] true", JobResult::MAY_HOLD, true},
    {"value out of range", overflow, withOptions(1), "E[] true", JobResult::ERROR, false},
    {"value out of range in leads-to", overflow, withOptions(0), "P.L0 --> P.L1", JobResult::ERROR,
     false},
    {"local extrapolation refused at start", diagonal, withOptions(0, 0, 3), "E[] true", -1, false},
    {"the same in leads-to", diagonal, withOptions(0, 0, 3), "P.L0 --> P.L1", -1, false},
};

INSTANTIATE_TEST_SUITE_P(Runs, LivenessQuery, ::testing::ValuesIn(runs),
                         korven_test::namedBy(&QueryRun::label));

// ---- lower and upper bounds ------------------------------------------------

// L0's invariant bounds x, but no guard does: the lower/upper abstraction
// drops the bound, so the zone alone would let time pass for ever there.
const char* const droppedInvariant = "clock x;\n"
                                     "process P() { state L0 { x <= 2 }, L1; init L0;\n"
                                     "  trans L0 -> L1 { }; }\n"
                                     "system P;\n";
// L1 is entered with x = y + 5 and left by x >= 7 before y passes 3: every
// valuation gets out, but the abstraction forgets that x is ahead of y and
// adds valuations that cannot.
const char* const addedDeadlock = "clock x, y;\n"
                                  "process P() { state L0 { x <= 5 }, L1 { y <= 3 }, L2; init L0;\n"
                                  "  trans L0 -> L1 { guard x == 5; assign y = 0; },\n"
                                  "        L1 -> L2 { guard x >= 7; }; }\n"
                                  "system P;\n";
// The same with a guard that x never reaches in L1: a deadlock of the model.
const char* const realDeadlock = "clock x, y;\n"
                                 "process P() { state L0 { x <= 5 }, L1 { y <= 3 }, L2; init L0;\n"
                                 "  trans L0 -> L1 { guard x == 5; assign y = 0; },\n"
                                 "        L1 -> L2 { guard x >= 9; }; }\n"
                                 "system P;\n";
// A loop under channel priorities, which decide the extrapolation by
// themselves.
const char* const prioritised = "clock x;\nchan a, b;\nchan priority a < b;\n"
                                "process P() { state L0, L1; init L0;\n"
                                "  trans L0 -> L1 { sync a!; }, L1 -> L0 { sync b!; }; }\n"
                                "process Q() { state M0; init M0;\n"
                                "  trans M0 -> M0 { sync a?; }, M0 -> M0 { sync b?; }; }\n"
                                "system P, Q;\n";

// Fischer's protocol: its leads-to rows hold over the lower/upper
// abstraction without a deadlock to note.
const std::string fischer3 = bench_support::fischer(3);
const std::string fischer5 = bench_support::fischer(5);
// Four processes each enter req, may move on to w only while x <= 2, and
// end in done: one that waits too long in req is stuck there once the others
// are done, although its edge to w has no clock guard.
const char* const strandedByTarget =
    "const int N = 4;\ntypedef int[1,N] id_t;\n"
    "process P(const id_t pid) { clock x; state idle, req { x <= 5 }, w { x <= 2 }, done;\n"
    "  init idle;\n"
    "  trans idle -> req { assign x = 0; }, req -> w { }, w -> done { }; }\n"
    "system P;\n";
// Each of three processes leaves a by an edge that shrinks the others'
// invariant: after x > 1 no process can leave without stranding the others.
const char* const strandedByUpdate =
    "const int N = 3;\ntypedef int[1,N] id_t;\nint[0,5] n = 5;\n"
    "process P(const id_t pid) { clock x; state a { x <= n }, b; init a;\n"
    "  trans a -> b { assign n = 1; }; }\n"
    "system P;\n";
// Three processes that may stay in b for ever, waiting for x >= 3.
const char* const lingering =
    "const int N = 3;\ntypedef int[1,N] id_t;\n"
    "process P(const id_t pid) { clock x; state a, b, c; init a;\n"
    "  trans a -> b { assign x = 0; }, b -> c { guard x >= 3; }; }\n"
    "system P;\n";

struct BoundsRun
{
    const char* label;
    const char* model;
    int32_t extrapolation;
    const char* query;
    int32_t result;
    // The compilation the query ends with keeps lower and upper bounds apart
    // for its liveness search (a deadlock noted there leaves a local one).
    bool lowerUpper;
};

void PrintTo(const BoundsRun& r, std::ostream* out) { *out << r.label; }

class LowerUpperLiveness : public ::testing::TestWithParam<BoundsRun>
{
};

// Where the automatic choice takes lower and upper bounds apart for the
// liveness search, the answer is the local extrapolation's.
TEST_P(LowerUpperLiveness, AnswersAsTheLocalExtrapolation)
{
    const BoundsRun& r = GetParam();
    Session s(r.model, withOptions(0, 1, r.extrapolation));
    EXPECT_EQ(s.run(r.query)->getResult(), r.result);
    EXPECT_EQ(s.checker->getLowerUpperLiveness(), r.lowerUpper);
    EXPECT_EQ(s.checker->outOfPool(), 0u);
    if (r.extrapolation == 0) {
        Session local(r.model, withOptions(0, 1, 3));
        EXPECT_EQ(local.run(r.query)->getResult(), r.result);
        EXPECT_FALSE(local.checker->getLowerUpperLiveness());
    }
}

const BoundsRun boundsRuns[] = {
    {"E[] over locations", m3, 0, "E[] P.L0 || P.L1", JobResult::HOLDS, true},
    {"A<> refuted by time passing", m1, 0, "A<> n == 3", JobResult::DOES_NOT_HOLD, true},
    {"leads-to with a clock on the left", m1, 0, "P.L0 && x < 1 --> P.L1", JobResult::HOLDS, true},
    {"leads-to with a clock on the right", m1, 0, "P.L0 --> P.L1 && x > 3", JobResult::HOLDS, true},
    // Not x > 3 bounds x from above, which the abstraction forgets in L1
    // where nothing else does: time would seem to pass for ever there.
    {"A<> over a clock", m1, 0, "A<> x > 3", JobResult::HOLDS, true},
    {"E[] within a clock's bound", m3, 0, "E[] x <= 2 && (P.L0 || P.L1)", JobResult::HOLDS, true},
    {"E[] that a clock's bound refutes", m3, 0, "E[] x <= 2 && (P.L0 || x >= 1)",
     JobResult::DOES_NOT_HOLD, true},
    // Not (x > 3 and x < 5) holds on two pieces of each zone.
    {"A<> on two pieces of a clock", m1, 0, "A<> x > 3 && x < 5", JobResult::HOLDS, false},
    {"leads-to on two pieces of a clock", m1, 0, "P.L0 --> x > 1 && x < 3", JobResult::DOES_NOT_HOLD,
     false},
    {"local extrapolation asked for", m3, 3, "E[] true", JobResult::HOLDS, false},
    // Asked for, it stays an approximation of liveness.
    {"lower/upper extrapolation asked for", m3, 4, "E[] true", JobResult::MAY_HOLD, false},
    {"channel priorities", prioritised, 0, "E[] true", JobResult::HOLDS, false},
    {"an invariant the abstraction drops", droppedInvariant, 0, "A<> P.L1", JobResult::HOLDS, true},
    {"a dropped invariant in leads-to", droppedInvariant, 0, "P.L0 --> P.L1", JobResult::HOLDS, true},
    {"a deadlock only the abstraction adds", addedDeadlock, 0, "A<> P.L2", JobResult::HOLDS, false},
    {"a deadlock of the model", realDeadlock, 0, "A<> P.L2", JobResult::DOES_NOT_HOLD, false},
    {"a deadlock of the model in leads-to", realDeadlock, 0, "P.L0 --> P.L2", JobResult::DOES_NOT_HOLD,
     false},
    {"E[] ending in a deadlock", realDeadlock, 0, "E[] not P.L2", JobResult::HOLDS, false},
    {"leads-to on Fischer of 3", fischer3.c_str(), 0, "P(1).req --> P(1).wait", JobResult::HOLDS,
     true},
    {"leads-to on Fischer of 5", fischer5.c_str(), 0, "P(1).req --> P(1).wait", JobResult::HOLDS,
     true},
    {"leads-to on Fischer refuted by a cycle", fischer3.c_str(), 0, "P(1).req --> P(1).cs",
     JobResult::DOES_NOT_HOLD, true},
    {"leads-to with a clock on the right on Fischer", fischer3.c_str(), 0,
     "P(1).req --> P(1).wait || P(1).x > 1", JobResult::HOLDS, true},
    {"leads-to refuted where a target invariant strands a process", strandedByTarget, 0,
     "P(1).req --> P(1).done", JobResult::DOES_NOT_HOLD, false},
    {"leads-to where a stranded process has left in time", strandedByTarget, 0,
     "P(1).req && P(1).x <= 2 --> P(1).w || P(1).done", JobResult::DOES_NOT_HOLD, false},
    {"leads-to refuted where an update strands the others", strandedByUpdate, 0,
     "P(1).a --> P(1).b", JobResult::DOES_NOT_HOLD, false},
    {"leads-to refuted by waiting for ever", lingering, 0, "P(1).b --> P(1).c",
     JobResult::DOES_NOT_HOLD, true},
    {"leads-to with a clock on the right that time reaches", lingering, 0,
     "P(1).b --> P(1).x >= 3", JobResult::HOLDS, true},
};

INSTANTIATE_TEST_SUITE_P(Runs, LowerUpperLiveness, ::testing::ValuesIn(boundsRuns),
                         korven_test::namedBy(&BoundsRun::label));

// ---- the keys ----------------------------------------------------------------

// The stages of a liveness search are made for the search setup of the
// checker's context: its compiled system, its trace store and the reduction
// of its options. The job and its property the search takes from the
// context and its builder.
TEST(LivenessQueryKeys, StatisticsSearchOptionsJobThenTheProperty)
{
    setups.clear();
    Options options = withOptions(0);
    options.reduction = Reduction::aggressive;
    Session s(m1, options, true);
    const base::ObjectRef<QuietJob> job = s.run("E[] P.L0");
    ASSERT_EQ(job->getResult(), JobResult::DOES_NOT_HOLD);
    ASSERT_FALSE(setups.empty());
    const StageSetup& got = setups.back();
    expectSameSetup(got, searchSetup(s.checker->getSearchContext()));
    EXPECT_EQ(got.system, s.checker->getCompiledSystem().get());
    EXPECT_EQ(got.reduction, Reduction::aggressive);
}

TEST(LivenessQueryKeys, TheInnerSearchOfLeadsToGetsNotQBeforeTheJob)
{
    setups.clear();
    Session s(m1, withOptions(0), true);
    const base::ObjectRef<QuietJob> job = s.run("P.L1 --> P.L0");
    ASSERT_EQ(job->getResult(), JobResult::DOES_NOT_HOLD);
    ASSERT_GE(setups.size(), 2u) << "one recorder in the reachability search, one in the inner one";
    // The inner search is made for the setup of the main one; not q it
    // takes from the job in the context.
    expectSameSetup(setups.back(), setups.front());
    expectSameSetup(setups.back(), searchSetup(s.checker->getSearchContext()));
}

} // namespace
