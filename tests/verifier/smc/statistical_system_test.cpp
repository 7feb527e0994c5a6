// A statistical query reads the compiled system that the simulators and
// later symbolic queries hold too: while it runs and after it ends,
// normally, by a fault of the model or by a stop, that system keeps its
// clocks and variables as they were.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "verifier/checker/job.h"
#include "verifier/checker/model_checker.h"
#include "verifier/system/system.h"
#include "verifier/system/variable.h"
#include "smc_query.h"

namespace {

using smc_testing::SmcQuery;

struct Shape
{
    int32_t clocks = -1;
    std::vector<std::string> variables;

    explicit Shape(const System& system) : clocks(system.getClockCount())
    {
        for (int32_t i = 0; i < system.getVariableCount(); ++i)
            variables.push_back(system.getVariable(i)->getName());
    }
    bool operator==(const Shape&) const = default;
};

void PrintTo(const Shape& shape, std::ostream* os)
{
    *os << shape.clocks << " clocks:";
    for (const std::string& name : shape.variables)
        *os << " " << name;
}

// Looks at the system from inside the run, at every progress tick, and
// stops the check at the tenth when asked to.
class WatchingJob : public AbstractJob
{
public:
    WatchingJob(const PropertyRecord& property, ModelChecker& checker, bool stopAtTen)
        : AbstractJob(property), checker_(checker), stopAtTen_(stopAtTen)
    {
    }
    void tick() override
    {
        if (++ticks == 1)
            during.emplace_back(*checker_.getCompiledSystem());
        if (stopAtTen_ && ticks == 10)
            checker_.stop();
    }
    void reportError(const std::string&) override {}

    int32_t ticks = 0;
    std::vector<Shape> during;

private:
    ModelChecker& checker_;
    bool stopAtTen_;
};

// Three processes counting their own steps; the time-locked variant stops
// time at 5 with no edge to leave by.
const char* const counting = "clock x, y;\nint[0,1000] n;\n"
                             "process P() { clock c; state A { c <= 1 }; init A;\n"
                             "  trans A -> A { guard c >= 1; assign n = n + 1, c = 0; }; }\n"
                             "P1 = P(); P2 = P(); P3 = P();\nsystem P1, P2, P3;\n";
const char* const locked = "clock x, y;\nint[0,1000] n;\n"
                           "process P() { clock c; state A { c <= 1 }; init A;\n"
                           "  trans A -> A { guard c >= 1; assign n = n + 1, c = 0; }; }\n"
                           "process H() { state H { x <= 5 }; init H; }\n"
                           "P1 = P(); P2 = P(); H1 = H();\nsystem P1, P2, H1;\n";

enum class End { normal, modelFault, stop };

struct Query
{
    const char* name;
    const char* text;
};

const Query queries[] = {
    {"estimate", "Pr[<=10](<> n >= 20)"},
    {"hypothesis", "Pr[<=10](<> n >= 12) >= 0.5"},
    {"comparison", "Pr[<=10](<> n >= 5) >= Pr[<=10](<> n >= 25)"},
    {"expectation", "E[<=10; 50](max: n)"},
    {"simulation", "simulate 20 [<=10] {n, x}"},
    {"simulationUntil", "simulate 20 [<=10] {n} : n >= 1000"},
    {"mitl", "MITL ((n >= 0) U[0;10] (n >= 1000))"},
};

TEST(StatisticalSystem, KeepsItsClocksAndVariablesWhileAndAfterAQueryRuns)
{
    Options options = smc_testing::statisticalOptions();
    options.progressEnabled = true;
    for (const Query& query : queries) {
        for (const End end : {End::normal, End::modelFault, End::stop}) {
            const std::string label =
                std::string(query.name) + (end == End::normal       ? " normal"
                                           : end == End::modelFault ? " fault"
                                                                    : " stop");
            SmcQuery q(end == End::modelFault ? locked : counting, options);
            q.checker->compileSystem(ExtrapolationInfo(), true);
            const Shape before(*q.checker->getCompiledSystem());
            ASSERT_GT(before.clocks, 3) << label;

            const PropertyBuilderRef builder = q.checker->createPropertyBuilder();
            builder->parse(query.text);
            ASSERT_EQ(builder->getProperties().size(), 1u) << label;
            const base::ObjectRef<WatchingJob> job =
                new WatchingJob(builder->getProperties().front(), *q.checker, end == End::stop);
            q.checker->check(job.get());
            q.checker->setCurrentJob(nullptr);

            ASSERT_EQ(job->during.size(), 1u) << label;
            EXPECT_EQ(job->during.front(), before) << label;
            EXPECT_EQ(Shape(*q.checker->getCompiledSystem()), before) << label;
            if (end == End::modelFault) {
                EXPECT_EQ(job->getResult(), JobResult::ERROR) << label;
            } else if (end == End::stop) {
                EXPECT_TRUE(q.checker->isStopRequested()) << label;
            }
        }
    }
}

// A refused parameter ends the query before any run.
TEST(StatisticalSystem, KeepsItsShapeWhenAQueryIsRefused)
{
    Options options = smc_testing::statisticalOptions();
    options.epsilon = 0.0;
    SmcQuery q(counting, options);
    q.checker->compileSystem(ExtrapolationInfo(), true);
    const Shape before(*q.checker->getCompiledSystem());
    EXPECT_ANY_THROW(q.check("Pr[<=10](<> n >= 20)"));
    q.checker->setCurrentJob(nullptr);
    EXPECT_EQ(Shape(*q.checker->getCompiledSystem()), before);
}

} // namespace
