// The sinks at the end of a step of a random run: the predicate that ends a
// run, the observed value, and the clock value that measures a run's time.
#include <gtest/gtest.h>

#include "smc_fixture.h"
#include "verifier/smc/concrete_query.h"
#include "verifier/system/exceptions.h"

namespace {

using smc_testing::SmcStep;

// The declaration order matters to the tests: n is the one integer variable, so getVariables()[0]
// is n, and y is the last clock. P has no edges, so the tests write the values they need straight
// into the state.
const char* const model = "clock x, y; int[0,3] n; "
                          "process P() { state A; init A; } system P;";

struct QueryCase
{
    const char* predicate;
    bool holds;
};

class QueryFixture : public ::testing::TestWithParam<QueryCase>
{
};

TEST_P(QueryFixture, RaisesTheRunFlagsWhenThePredicateHolds)
{
    const QueryCase& c = GetParam();
    SmcStep step(model);
    auto state = step.initial();
    state->getClockValues()->values[step.clock("x")] = 2.5;
    state->getVariables()[0] = 2;
    ConcreteQuery query;
    // The named reference keeps the compiled predicate alive until put has run, since the query is
    // handed a plain pointer.
    const ExpressionRef predicate = step.predicate(c.predicate);
    query.setPredicate(predicate.get());
    // Set apart, so that a write of either value shows.
    bool runEnded = true;
    bool satisfied = false;
    query.setRunFlags(&runEnded, &satisfied);
    EXPECT_EQ(query.put(state.get()), c.holds);
    // The end of the run stays raised when the predicate fails too; the outcome is told by
    // satisfied alone.
    EXPECT_TRUE(runEnded);
    EXPECT_EQ(satisfied, c.holds);
}

// The fixture sets x = 2.5 and n = 2 and leaves y at its start value, so both sides of "n == 1 ||
// y > 0" fail.
INSTANTIATE_TEST_SUITE_P(Predicates, QueryFixture,
                         ::testing::Values(QueryCase{"x > 2", true}, QueryCase{"x > 3", false},
                                           QueryCase{"n == 2 && x >= 2", true},
                                           QueryCase{"n == 1 || y > 0", false}),
                         [](const ::testing::TestParamInfo<QueryCase>& info) {
                             // The index keeps the names unique, as two cases hold and two fail:
                             // 0_holds, 1_fails, 2_holds, 3_fails.
                             return std::to_string(info.index) +
                                    (info.param.holds ? "_holds" : "_fails");
                         });

TEST(ConcreteValue, WritesAClockOrAnInteger)
{
    SmcStep step(model);
    auto state = step.initial();
    state->getClockValues()->values[step.clock("x")] = 2.75;
    state->getVariables()[0] = 3;
    // With x = 2.75 and n = 3, x - 20 is -17.25 and n * 2 - 7 is -1. The values are exact in
    // binary, so they can be compared with EXPECT_EQ.
    struct
    {
        const char* expression;
        bool isClock;
        double value;
    } cases[] = {{"x", true, 2.75},  {"x + n", true, 5.75},      {"x - 20", true, -17.25},
                 {"n", false, 3.0}, {"n * 2 - 7", false, -1.0}};
    for (const auto& c : cases) {
        ConcreteValue sink;
        // The way the expression is built and the isClock setting must agree: an expression over a
        // clock goes through realExpression.
        const ExpressionRef e =
            c.isClock ? step.realExpression(c.expression) : step.expression(c.expression);
        sink.setExpression(e.get());
        sink.setIsClock(c.isClock);
        // No case expects 0, so a sink that is never written fails the comparison.
        double value = 0;
        sink.setValueSink(&value);
        EXPECT_TRUE(sink.put(state.get()));
        EXPECT_EQ(value, c.value) << c.expression;
    }
}

TEST(ConcreteClockValue, ReadsTheNamedOrTheLastClock)
{
    SmcStep step(model);
    auto state = step.initial();
    state->getClockValues()->values[step.clock("x")] = 1.5;
    state->getClockValues()->values[step.clock("y")] = 7.25;
    // Without an expression the value comes from the clock declared last, here y.
    EXPECT_EQ(concreteClockValue(nullptr, *state), 7.25);
    EXPECT_EQ(concreteClockValue(step.expression("x").get(), *state), 1.5);
}

TEST(ConcreteQuery, NeedsItsExpression)
{
    SmcStep step(model);
    auto state = step.initial();
    ConcreteQuery query;
    ConcreteValue value;
    EXPECT_THROW(query.put(state.get()), Bug);
    EXPECT_THROW(value.put(state.get()), Bug);
}

} // namespace
