// Searches that must end on finite models whatever option they run under:
// each case answers its verdict (a hang is caught by the test timeout; the
// time itself is measured in bench/).
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "../../case_name.h"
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

// Fischer's protocol with n processes; the guard into cs decides whether
// mutual exclusion holds ("x > 2") or not ("x >= 2").
std::string fischer(int n, const char* guard)
{
    return "const int N = " + std::to_string(n) +
           ";\ntypedef int[1,N] id_t;\nint[0,N] id;\n"
           "process P(const id_t pid) {\n"
           "  clock x;\n"
           "  state A, req { x <= 2 }, wait, cs;\n"
           "  init A;\n"
           "  trans A -> req { guard id == 0; assign x = 0; },\n"
           "        req -> wait { assign x = 0, id = pid; },\n"
           "        wait -> req { guard id == 0; assign x = 0; },\n"
           "        wait -> cs { guard " +
           guard +
           " && id == pid; },\n"
           "        cs -> A { assign id = 0; };\n"
           "}\nsystem P;\n";
}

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

TEST_P(Termination, AnswersOnFischerWithThreeProcesses)
{
    const Case& c = GetParam();
    const std::string text = fischer(3, c.guard);
    ZEPH::TimedAutomataSystem model;
    ASSERT_TRUE(buildSystemFromTextBuffer(text.c_str(), &model, true) && !model.hasErrors());
    static constexpr int32_t traces[][2] = {{0, 0}, {1, 0}, {2, 3}, {2, 1}};
    Options options;
    options.reduction = c.reduction;
    options.traceKind = traces[c.trace][0];
    options.traceCriterion = traces[c.trace][1];
    const ModelCheckerRef checker = new ModelChecker(&model, options);
    const PropertyBuilderRef builder = checker->createPropertyBuilder();
    builder->parse(c.query.c_str());
    ASSERT_FALSE(model.hasErrors()) << c.query;
    ASSERT_EQ(builder->getProperties().size(), 1u);
    const base::ObjectRef<QuietJob> job = new QuietJob(builder->getProperties().front());
    checker->check(job.get());
    EXPECT_EQ(job->getResult(), c.result);
}

INSTANTIATE_TEST_SUITE_P(Table, Termination, ::testing::ValuesIn(cases),
                         korven_test::namedBy(&Case::name));

} // namespace
