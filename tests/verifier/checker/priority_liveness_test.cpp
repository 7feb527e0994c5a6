// Liveness verdicts on models with priorities. Where a higher transition's
// guard cuts the zone of a lower one into several pieces, the lower one is
// enabled in every piece: a deadlock found only because a piece was lost
// turns E[] into a false witness and A<> into a false refutation.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "../../case_name.h"
#include "base/page_blocks.h"
#include "model/typecheck/entry_points.h"
#include "verifier/checker/job.h"
#include "verifier/checker/model_checker.h"
#include "verifier/checker/property_builder.h"

namespace {

class SilentJob : public AbstractJob
{
public:
    using AbstractJob::AbstractJob;
    void tick() override {}
    void reportError(const std::string& message) override { throw std::runtime_error(message); }
};

int32_t verdictOf(const char* text, const char* query, const Options& options)
{
    ZEPH::TimedAutomataSystem model;
    const bool clean = buildSystemFromTextBuffer(text, &model, true);
    EXPECT_TRUE(clean && !model.hasErrors()) << text;
    ModelCheckerRef checker = new ModelChecker(&model, options, base::processPageBlocks());
    const PropertyBuilderRef builder = checker->createPropertyBuilder();
    builder->parse(query);
    EXPECT_FALSE(model.hasErrors()) << query;
    if (builder->getProperties().size() != 1u) {
        ADD_FAILURE() << query;
        return JobResult::NOT_RUN;
    }
    base::ObjectRef<SilentJob> job = new SilentJob(builder->getProperties().front());
    checker->check(job.get());
    return job->getResult();
}

// P's edge, below R's in priority, is blocked only while 3 <= x <= 5; below
// and above that window it is enabled, and A's invariant makes P leave.
const char* const window = "clock x;\n"
                           "process P() { state A { x <= 10 }, B; init A; trans A -> B {}; }\n"
                           "process R() { state A, C; init A;\n"
                           "  trans A -> C { guard x >= 3 && x <= 5; }; }\n"
                           "system P < R;\n";

// The lower edge has a one-sided guard of its own: it is enabled only in
// the piece above the window.
const char* const oneSidedLower =
    "clock x;\n"
    "process P() { state A { x <= 10 }, B; init A; trans A -> B { guard x >= 4; }; }\n"
    "process R() { state A, C; init A; trans A -> C { guard x >= 3 && x <= 5; }; }\n"
    "system P < R;\n";

// A real deadlock beside the window: P may leave only up to 5, so from
// 5 < x <= 10 nothing can fire and time stops at A's invariant.
const char* const realDeadlock =
    "clock x;\n"
    "process P() { state A { x <= 10 }, B; init A; trans A -> B { guard x <= 5; }; }\n"
    "process R() { state A, C; init A; trans A -> C { guard x >= 3 && x <= 5; }; }\n"
    "system P < R;\n";

// Three levels: R over Q over P; P is blocked in two windows and enabled in
// the three pieces around them.
const char* const threeLevels =
    "clock x;\n"
    "process P() { state A { x <= 10 }, B; init A; trans A -> B {}; }\n"
    "process Q() { state A, C; init A; trans A -> C { guard x >= 2 && x <= 3; }; }\n"
    "process R() { state A, C; init A; trans A -> C { guard x >= 6 && x <= 7; }; }\n"
    "system P < Q < R;\n";

// Channel priorities, the higher synchronisation guarded on both sides by
// one-sided guards: the emitter's x >= 3, the receiver's x <= 5.
const char* const channelOneSided =
    "clock x;\n"
    "chan a, b;\n"
    "chan priority a < b;\n"
    "process S() { state A { x <= 10 }, B; init A; trans A -> B { sync a!; }; }\n"
    "process T() { state A, B; init A; trans A -> B { guard x >= 3; sync b!; }; }\n"
    "process U() { state A, B; init A;\n"
    "  trans A -> A { sync a?; }, A -> B { guard x <= 5; sync b?; }, B -> B { sync a?; }; }\n"
    "system S, T, U;\n";

// The same with the whole window on the emitter.
const char* const channelTwoSided =
    "clock x;\n"
    "chan a, b;\n"
    "chan priority a < b;\n"
    "process S() { state A { x <= 10 }, B; init A; trans A -> B { sync a!; }; }\n"
    "process T() { state A, B; init A; trans A -> B { guard x >= 3 && x <= 5; sync b!; }; }\n"
    "process U() { state A, B; init A;\n"
    "  trans A -> A { sync a?; }, A -> B { sync b?; }, B -> B { sync a?; }; }\n"
    "system S, T, U;\n";

// Two clocks: the higher edge is blocked outside x >= 3 && y <= 5, two
// overlapping pieces.
const char* const twoClocks =
    "clock x, y;\n"
    "process P() { state A { x <= 10 }, B; init A; trans A -> B { assign y = 0; }; }\n"
    "process R() { state A, C; init A; trans A -> C { guard x >= 3 && y <= 5; }; }\n"
    "system P < R;\n";

struct Case
{
    const char* name;
    const char* model;
    const char* query;
    int32_t result;
};

std::ostream& operator<<(std::ostream& os, const Case& c) { return os << c.name; }

constexpr int32_t T = JobResult::HOLDS;
constexpr int32_t F = JobResult::DOES_NOT_HOLD;

const Case cases[] = {
    {"WindowNoPathStaysInA", window, "E[] P.A", F},
    {"WindowEveryPathLeavesA", window, "A<> P.B", T},
    {"WindowALeadsToB", window, "P.A --> P.B", T},
    {"OneSidedLowerNoPathStaysInA", oneSidedLower, "E[] P.A", F},
    {"OneSidedLowerEveryPathLeavesA", oneSidedLower, "A<> P.B", T},
    {"RealDeadlockStaysInA", realDeadlock, "E[] P.A", T},
    {"RealDeadlockSomePathKeepsA", realDeadlock, "A<> P.B", F},
    {"ThreeLevelsNoPathStaysInA", threeLevels, "E[] P.A", F},
    {"ThreeLevelsEveryPathLeavesA", threeLevels, "A<> P.B", T},
    {"ChannelOneSidedNoPathStaysInA", channelOneSided, "E[] S.A", F},
    {"ChannelOneSidedEveryPathLeavesA", channelOneSided, "A<> S.B", T},
    {"ChannelTwoSidedNoPathStaysInA", channelTwoSided, "E[] S.A", F},
    {"ChannelTwoSidedEveryPathLeavesA", channelTwoSided, "A<> S.B", T},
    {"TwoClocksNoPathStaysInA", twoClocks, "E[] P.A", F},
    {"TwoClocksEveryPathLeavesA", twoClocks, "A<> P.B", T},
};

class PriorityLiveness : public ::testing::TestWithParam<Case>
{
};

// Under each search order, and with a trace, whose reconstruction steps
// back over the same blocked transitions.
TEST_P(PriorityLiveness, FindsNoDeadlockInAPieceOfABlockedZone)
{
    const Case& c = GetParam();
    for (int32_t order : {0, 1}) {
        for (int32_t trace : {0, 1}) {
            SCOPED_TRACE("order " + std::to_string(order) + " trace " + std::to_string(trace));
            Options options;
            options.order = SearchOrder(order);
            options.traceKind = TraceKind(trace);
            EXPECT_EQ(verdictOf(c.model, c.query, options), c.result);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Models, PriorityLiveness, ::testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
