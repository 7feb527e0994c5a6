#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/page_blocks.h"
#include "tests/verifier/checker/liveness_model.h"
#include "verifier/checker/common/filter_configuration.h"
#include "verifier/checker/job.h"
#include "verifier/checker/leads_to_checker.h"
#include "verifier/checker/liveness_checker.h"
#include "verifier/lists/css.h"
#include "verifier/lists/passed_list.h"
#include "verifier/system/exceptions.h"

namespace {

using namespace liveness_testing;

const char* const oneStep = "clock x;\nint[0,3] n;\n"
                            "process P() { state L0 { x <= 5 }, L1; init L0;\n"
                            "  trans L0 -> L1 { guard x >= 2; assign n = n + 1; }; }\n"
                            "system P;\n";

class Job : public AbstractJob
{
public:
    using AbstractJob::AbstractJob;
    void tick() override {}
    void reportError(const std::string&) override {}
};

struct Start
{
    const char* location;
    const char* zone;
    int32_t index;
};

// Stands in for the reachability search: hands its scripted p-states on,
// one by one, until it is stopped.
struct ScriptedSearch : pipeline::AbstractFilter<Successor, Successor>, TargetListener
{
    void targetFound(SymbolicState*) override { stopped = true; }
    bool put(Successor*) override
    {
        for (const Start& s : starts) {
            if (stopped)
                break;
            Successor p{PooledState(model->state({s.location}, s.zone, s.index)), emptyTransition(), {}};
            next->put(&p);
        }
        return true;
    }
    std::vector<Start> starts;
    LivenessModel* model = nullptr;
    bool stopped = false;
};

struct StopSink : pipeline::Sink<Pair>
{
    bool put(Pair* pair) override
    {
        pairs.push_back(*pair);
        checker->targetFound(nullptr);
        return true;
    }
    std::vector<Pair> pairs;
    LeadsToChecker* checker = nullptr;
};

struct LeadsTo
{
    LeadsTo(const char* p, const char* notQ) : m(oneStep)
    {
        m.registry.set(stages::PASSED_LIST, liveness_testing::createPassedList);
        m.registry.set(stages::SUCCESSOR_FILTER_LIVENESS, createSuccessorFilter);
        m.registry.set(stages::TRANSITION_FILTER_LIVENESS, createTransitionFilter);
        m.registry.set(stages::TRACESTORE_FILTER, createNumbering);
        main.model = &m;
        css = new CSS(m.system.get(), false, base::processPageBlocks());
        m.registry.context().colourStates = css.get();
        checker.reset(createLeadsToChecker(&main, &main, &m.registry, m.setup(store.get())));
        sink.checker = checker.get();
        checker->connect(&sink);
        PropertyRecord record;
        record.kind = PropertyKind::LEADS_TO;
        record.expression = ZEPH::expr_t::createConstant(1);
        job = new Job(record);
        job->addExpression(ZEPH::expr_t::createConstant(0), m.predicate(p));
        if (notQ)
            job->addExpression(ZEPH::expr_t::createConstant(1), m.predicate(notQ));
        m.registry.context().job = job.get();
        nextIndex = 1;
    }

    void run()
    {
        checker->start();
        Successor initial{PooledState(m.state({"L0"}, "x == 0", 0)), emptyTransition(), {}};
        checker->put(&initial);
    }

    LivenessModel m;
    // Only told apart from none: the trace stage here numbers the states.
    base::ObjectRef<MemoryTraceStore> store{new MemoryTraceStore};
    base::ObjectRef<CSS> css;
    base::ObjectRef<Job> job;
    ScriptedSearch main;
    StopSink sink;
    std::unique_ptr<LeadsToChecker> checker;
};

TEST(LeadsToKeys, TheMainSearchGetsEveryKeyAndEndsAtAnInnerFind)
{
    LeadsTo l("P.L1", "!P.L0");
    ASSERT_NE(l.m.system, nullptr);
    l.checker->targetFound(nullptr);
    // A find of the inner search ends the main one.
    EXPECT_TRUE(l.main.stopped);
}

struct LeadsToCase
{
    const char* name;
    const char* notQ; // null: the job has no second expression
    std::vector<Start> starts;
    std::vector<Pair> pairs;
    int32_t explored; // states of the inner searches' chains
};

std::ostream& operator<<(std::ostream& os, const LeadsToCase& c) { return os << c.name; }

const LeadsToCase leadsToCases[] = {
    {"NoPStateNoInnerSearch", "!P.L1", {}, {}, 0},
    // From L0 every path leaves for L1, where q holds.
    {"EveryPathReachesQ", "!P.L1", {{"L0", "x == 0", 4}}, {}, 1},
    // L1 waits for ever without q.
    // L1 has neither an edge nor an invariant: both detectors report it.
    {"DivergenceWithoutQ", "!P.L0", {{"L1", "x >= 2", 4}}, {{4, 4}, {4, 4}}, 0},
    {"QHoldsThroughoutTheStart", "P.L0", {{"L1", "x >= 2", 4}}, {}, 0},
    // q = x > 3 fails up to 3 in L0, where the path may stay no longer.
    {"ClockQCutsTheStartZone", "x <= 3", {{"L0", "x == 0", 4}}, {}, 1},
    // Without a second expression the inner search looks for any path.
    {"NoSecondExpressionIsTrue", nullptr, {{"L0", "x == 0", 4}}, {{1, 1}, {1, 1}}, 1},
    // The second start lies inside what the first one explored.
    {"ExploredStatesStartNothing", "!P.L1", {{"L0", "x == 0", 4}, {"L0", "x == 1", 6}}, {}, 1},
    {"SearchEndsAtTheFirstWitness", "!P.L0", {{"L1", "x >= 2", 4}, {"L1", "x >= 3", 6}},
     {{4, 4}, {4, 4}}, 0},
};

class LeadsToSearch : public ::testing::TestWithParam<LeadsToCase>
{
};

TEST_P(LeadsToSearch, SearchesFromEveryPState)
{
    const LeadsToCase& c = GetParam();
    LeadsTo l("P.L1", c.notQ);
    ASSERT_NE(l.m.system, nullptr);
    l.main.starts = c.starts;
    const std::size_t free = l.m.freeStates();
    l.run();
    EXPECT_EQ(l.sink.pairs, c.pairs);
    EXPECT_EQ(nextIndex - 1, c.explored);
    EXPECT_EQ(l.m.freeStates(), free);
    l.checker->finish();
    EXPECT_EQ(l.m.freeStates(), free);
}

INSTANTIATE_TEST_SUITE_P(Cases, LeadsToSearch, ::testing::ValuesIn(leadsToCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LeadsToFinish, FinishForgetsWhatTheInnerSearchExplored)
{
    LeadsTo l("P.L1", "!P.L1");
    ASSERT_NE(l.m.system, nullptr);
    l.main.starts = {{"L0", "x == 0", 4}};
    l.run();
    EXPECT_EQ(nextIndex, 2);
    l.checker->finish();
    Successor again{PooledState(l.m.state({"L0"}, "x == 0", 0)), emptyTransition(), {}};
    l.checker->put(&again);
    EXPECT_EQ(nextIndex, 3);
}

TEST(LeadsToFailure, StartWithoutAResultSinkIsABug)
{
    LivenessModel m(oneStep);
    ASSERT_NE(m.system, nullptr);
    ScriptedSearch main;
    std::unique_ptr<LeadsToChecker> checker(
        createLeadsToChecker(&main, &main, &m.registry, m.setup()));
    EXPECT_THROW(checker->start(), Bug);
}

} // namespace
