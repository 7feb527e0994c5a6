// Searches that must end on finite models whatever option they run under:
// each case answers its verdict (a hang is caught by the test timeout; the
// time itself is measured in bench/).
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "../../case_name.h"
#include "base/page_blocks.h"
#include "bench/models.h"
#include "model/typecheck/entry_points.h"
#include "verifier/checker/job.h"
#include "verifier/checker/model_checker.h"
#include "verifier/checker/property_builder.h"

namespace {

class QuietJob : public AbstractJob
{
public:
    using AbstractJob::AbstractJob;
    void tick() override {}
    void reportError(const std::string& message) override { throw std::runtime_error(message); }
};

const char* const mutex3 =
    "not (P(1).cs && P(2).cs) && not (P(1).cs && P(3).cs) && not (P(2).cs && P(3).cs)";

struct Case
{
    const char* name;
    const char* guard;
    int32_t reduction;
    int32_t trace; // the option's value: 3 is the fastest trace
    std::string query;
    int32_t result;
};

std::ostream& operator<<(std::ostream& os, const Case& c) { return os << c.name; }

const Case cases[] = {
    // The extreme reduction keeps no state that a cycle returns to unless
    // it keeps loop entries.
    {"ExtremeReductionDeadlockFreedom", "x > 2", 3, 0, "A[] not deadlock", JobResult::HOLDS},
    {"ExtremeReductionMutualExclusion", "x > 2", 3, 0, std::string("A[] ") + mutex3,
     JobResult::HOLDS},
    {"ExtremeReductionFaultyGuard", "x >= 2", 3, 0, std::string("A[] ") + mutex3,
     JobResult::DOES_NOT_HOLD},
    {"ExtremeReductionUnreachable", "x > 2", 3, 0, "E<> P(1).cs && P(2).cs", JobResult::DOES_NOT_HOLD},
    // The time clock of the fastest trace is never abstracted; a cycle that
    // the robust search accelerates lets it grow for ever.
    {"FastestTraceRobustReachable", "x > 2", 1, 3, "E<>* P(1).cs", JobResult::HOLDS},
    {"FastestTraceRobustMutualExclusion", "x > 2", 1, 3, std::string("A[]* ") + mutex3,
     JobResult::HOLDS},
    {"FastestTraceRobustFaultyGuard", "x >= 2", 1, 3, std::string("A[]* ") + mutex3,
     JobResult::DOES_NOT_HOLD},
    // Long paths that go round the same cycles many times, and close
    // each with many path states.
    {"RobustMutualExclusion", "x > 2", 1, 0, std::string("A[]* ") + mutex3, JobResult::HOLDS},
    {"RobustFaultyGuard", "x >= 2", 1, 0, std::string("A[]* ") + mutex3,
     JobResult::DOES_NOT_HOLD},
    {"RobustReachable", "x > 2", 1, 0, "E<>* P(1).cs && P(3).cs", JobResult::DOES_NOT_HOLD},
};

class Termination : public ::testing::TestWithParam<Case>
{
};

// The verdict of one query on Fischer's protocol with n processes.
int32_t verdict(int n, const char* guard, int32_t reduction, int32_t trace,
                const std::string& query)
{
    // The guard into cs decides whether mutual exclusion holds ("x > 2")
    // or not ("x >= 2").
    const std::string text = bench_support::fischer(n, guard);
    ZEPH::TimedAutomataSystem model;
    EXPECT_TRUE(buildSystemFromTextBuffer(text.c_str(), &model, true) && !model.hasErrors());
    static constexpr int32_t traces[][2] = {{0, 0}, {1, 0}, {2, 3}, {2, 1}};
    Options options;
    options.reduction = Reduction(reduction);
    options.traceKind = TraceKind(traces[trace][0]);
    options.traceCriterion = TraceCriterion(traces[trace][1]);
    const ModelCheckerRef checker = new ModelChecker(&model, options, base::processPageBlocks());
    const PropertyBuilderRef builder = checker->createPropertyBuilder();
    builder->parse(query.c_str());
    EXPECT_FALSE(model.hasErrors()) << query;
    if (builder->getProperties().size() != 1) {
        ADD_FAILURE() << query;
        return JobResult::NOT_RUN;
    }
    const base::ObjectRef<QuietJob> job = new QuietJob(builder->getProperties().front());
    checker->check(job.get());
    return job->getResult();
}

TEST_P(Termination, AnswersOnFischerWithThreeProcesses)
{
    const Case& c = GetParam();
    EXPECT_EQ(verdict(3, c.guard, c.reduction, c.trace, c.query), c.result);
}

INSTANTIATE_TEST_SUITE_P(Table, Termination, ::testing::ValuesIn(cases),
                         korven_test::namedBy(&Case::name));

// With six processes the robust search would wander long before it met
// the counter-example that the exact search finds at once; it is robust
// too, so the answer comes at once.
TEST(RobustTermination, AnExactCounterExampleAnswersAtOnce)
{
    for (int32_t trace : {0, 1}) {
        SCOPED_TRACE("trace " + std::to_string(trace));
        EXPECT_EQ(verdict(6, "x >= 2", 1, trace, "A[]* not (P(1).cs && P(2).cs)"),
                  JobResult::DOES_NOT_HOLD);
        EXPECT_EQ(verdict(6, "x >= 2", 1, trace, "E<>* P(1).cs && P(2).cs"), JobResult::HOLDS);
    }
}

} // namespace
