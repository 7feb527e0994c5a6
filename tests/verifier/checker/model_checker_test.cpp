/*
 * Builds model checkers over small parsed models and examines what the constructor leaves behind.
 * Constructing one copies the options and compiles the model at once, and the tests read the
 * result through the compiled system, the cost functions and the search context. Faults found
 * while compiling are stored as errors in the model, while unusable options make the constructor
 * throw and leave the model without errors. The last test also runs a query and reads its trace
 * after a second model has come and gone. A checker points at the caller's model, so the model is
 * declared first and outlives it.
 */
#include "base/page_blocks.h"
#include "verifier/checker/model_checker.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>

#include "base/exceptions.h"
#include "verifier/checker/job.h"
#include "verifier/checker/property_builder.h"
#include "verifier/system/edge.h"
#include "verifier/system/location.h"
#include "model/typecheck/entry_points.h"
#include "verifier/system/symbolic_state.h"
#include "verifier/system/variable.h"

namespace {

// One declared clock gives a clock count of 2, since index 0 is counted as well; the tests on
// added clocks build on that number.
const char* const plainModel = "clock x;\nint[0,3] n;\n"
                               "process P() { state a, b; init a; trans a -> b { guard x > 2; }; }\n"
                               "system P;\n";
const char* const differenceModel =
    "clock x, y;\n"
    "process P() { state a; init a; trans a -> a { guard x - y > 1; }; }\nsystem P;\n";

// Owns the parsed model that a checker refers to by address. Locals are destroyed in reverse
// order, so declaring this before the checker keeps the address valid for the checker's whole
// life.
struct CheckedModel
{
    explicit CheckedModel(const char* text)
    {
        const bool clean = buildSystemFromTextBuffer(text, &model, true);
        // A model that does not parse marks the test as failed but does not stop it, so later
        // failures in the same test may just follow from this one.
        EXPECT_TRUE(clean && !model.hasErrors()) << text;
    }
    ZEPH::TimedAutomataSystem model;
};

// Turns plain numbers into the option enums, so callers depend on the enums' numeric values. The
// tests use (2, 1) for the fastest trace and (2, 3) for the shortest.
Options withTrace(int32_t kind, int32_t criterion, int32_t order = 0)
{
    Options options;
    options.traceKind = TraceKind(kind);
    options.traceCriterion = TraceCriterion(criterion);
    options.order = SearchOrder(order);
    return options;
}

TEST(ModelChecker, CompilesAtOnceForTheOptionsCopy)
{
    CheckedModel m(plainModel);
    Options options;
    options.modest = true;
    ModelCheckerRef checker = new ModelChecker(&m.model, options, base::processPageBlocks());
    // Changed after construction on purpose: the compiled system and the search context must still
    // say modest, which they could not if the checker kept a reference to this object.
    options.modest = false;  // the checker has its own copy

    const SystemRef system = checker->getCompiledSystem();
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(checker->getModel(), &m.model);
    EXPECT_NE(checker->getCompiler(), nullptr);
    EXPECT_EQ(system->getProcessCount(), 1);
    EXPECT_TRUE(system->isModest());
    EXPECT_TRUE(system->getProcess(0)->isAnalysed());
    // Without a timed trace no clock is added, and -1 stands for its absence.
    EXPECT_EQ(system->getTauClock(), -1);
    EXPECT_FALSE(checker->hasDifferenceConstraints());
    EXPECT_FALSE(checker->hasNonZeroClockReset());
    EXPECT_TRUE(checker->getLowerUpper());
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(checker->getCostFunction(i), nullptr);
    EXPECT_EQ(checker->getSearchContext().system, system.get());
    EXPECT_TRUE(checker->getSearchContext().options->modest);
    EXPECT_EQ(system->depthVariable(), nullptr);
    EXPECT_EQ(system->distVariable(), nullptr);
    EXPECT_FALSE(m.model.hasErrors());

    // The system is dropped together with the compiler and the pointer in the search context, so
    // nothing there is left pointing at a released system. The local reference still keeps the
    // system itself alive.
    checker->clear();
    EXPECT_EQ(checker->getCompiledSystem(), nullptr);
    EXPECT_EQ(checker->getCompiler(), nullptr);
    EXPECT_EQ(checker->getSearchContext().system, nullptr);
}

TEST(ModelChecker, CompileErrorsBecomeErrorsOfTheModel)
{
    struct Case
    {
        const char* text;
        const char* message;
    };
    // The first row divides by a constant 0 in a range, the second puts 7 into [0,5]. In the last
    // row both parameters stay free, so each pair of values makes a process with one location:
    // 65536 * 65536 is 4294967296, far above the limit of 16777216 and too large for 32 bits.
    const Case cases[] = {
        {"const int Z = 0;\nint[0, 1/Z] v;\nprocess P() { state a; init a; }\nsystem P;\n",
         "Division by zero"},
        {"const int[0,5] K = 7;\nprocess P() { state a; init a; }\nsystem P;\n",
         "$Initial_value_out_of_range"},
        // The argument, the parameter of its process, and the range.
        {"process P(const int[0,1] id) { state a; init a; }\nQ = P(2);\nsystem Q;\n",
         "$Argument_out_of_range: 2 for the parameter Q.id of range [0,1]"},
        {"typedef int[-3,-1] low_t;\nprocess P(const low_t k) { state a; init a; }\nQ = P(0);\nsystem Q;\n",
         "$Argument_out_of_range: 0 for the parameter Q.k of range [-3,-1]"},
        {"process P(int[0,65535] a, int[0,65535] b) { state l; init l; }\nsystem P;\n",
         "Cannot handle systems with more than 16777216 locations"},
    };
    for (const Case& c : cases) {
        CheckedModel m(c.text);
        ModelCheckerRef checker = new ModelChecker(&m.model, Options{}, base::processPageBlocks());
        // The text parsed without errors, so this single error was added by the compilation inside
        // the constructor, which reports it here and does not throw.
        ASSERT_EQ(m.model.getErrors().size(), 1u) << c.text;
        EXPECT_EQ(m.model.getErrors()[0].message, c.message);
        EXPECT_EQ(checker->getCompiledSystem(), nullptr);
        EXPECT_EQ(checker->getSearchContext().system, nullptr);
    }
}

TEST(ModelChecker, FastestTraceAddsTheTimeClockLast)
{
    CheckedModel m(plainModel);
    ModelCheckerRef checker = new ModelChecker(&m.model, withTrace(2, 1), base::processPageBlocks());
    const SystemRef system = checker->getCompiledSystem();
    // The reference at index 0, x at 1 and the added clock at 2 make three; being last, it leaves
    // the index of x unchanged.
    ASSERT_EQ(system->getClockCount(), 3);
    EXPECT_EQ(system->getTauClock(), 2);
    EXPECT_EQ(system->getVariable(system->getClockList()[2])->getName(), "#tau");
    // Slots 0 and 2 are filled and 1 and 3 stay empty, unlike the shortest trace, which fills all
    // four with one function.
    EXPECT_EQ(checker->getCostFunction(0), earliestTimeCost);
    EXPECT_EQ(checker->getCostFunction(1), nullptr);
    EXPECT_EQ(checker->getCostFunction(2), earliestTimeCost);
    EXPECT_EQ(checker->getCostFunction(3), nullptr);
    // Extrapolation never forgets how far #tau has grown.
    EXPECT_EQ(checker->getExtrapolationBounds().getUpperBounds().at(2), 1073741823);
    checker->clear();
    EXPECT_EQ(checker->getSearchContext().system, nullptr);
}

TEST(ModelChecker, ShortestTraceCountsTransitions)
{
    CheckedModel m(plainModel);
    ModelCheckerRef checker = new ModelChecker(&m.model, withTrace(2, 3), base::processPageBlocks());
    const SystemRef system = checker->getCompiledSystem();
    Variable* depth = system->depthVariable();
    ASSERT_NE(depth, nullptr);
    EXPECT_EQ(depth, system->findVariable("#depth"));
    EXPECT_EQ(system->getClockCount(), 2);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(checker->getCostFunction(i), depthCost);
    // Setting the depth to 5 in a real state and getting 5 back shows that the value function
    // reads this variable. The state is recycled while its system is still held.
    SymbolicState* state = SymbolicState::allocate(system.get());
    ASSERT_TRUE(depth->setValue(state, 5));
    EXPECT_EQ(SymbolicState::evaluateValueFunction(state), 5);
    SymbolicState::recycle(state);
    // Once the checker is gone the local reference must be the last one. A higher count would mean
    // that something still holds the system.
    checker = nullptr;
    EXPECT_EQ(system->references(), 1);
}

TEST(ModelChecker, OnlyAnOptimalTraceKeepsItsCriterionUnderPlainOrders)
{
    CheckedModel m(plainModel);
    // The criterion is the same 3 as for the shortest trace, but the kind is 1 and not 2. The
    // checker clears the criterion in its own copy of the options, so no depth variable is added.
    ModelCheckerRef checker = new ModelChecker(&m.model, withTrace(1, 3), base::processPageBlocks());
    EXPECT_EQ(checker->getOptions().traceCriterion, TraceCriterion::none);
    EXPECT_EQ(checker->getCompiledSystem()->findVariable("#depth"), nullptr);
}

TEST(ModelChecker, DistanceOrderAddsTheDistanceVariable)
{
    CheckedModel m(plainModel);
    ModelCheckerRef checker = new ModelChecker(&m.model, withTrace(0, 0, 5), base::processPageBlocks());
    const SystemRef system = checker->getCompiledSystem();
    ASSERT_NE(system->distVariable(), nullptr);
    EXPECT_EQ(system->distVariable(), system->findVariable("#dist"));
}

TEST(ModelChecker, RefusalsOfTheOptionsLeaveNothingCompiled)
{
    struct Case
    {
        const char* text;
        Options options;
        const char* message;
    };
    const Case cases[] = {
        {plainModel, withTrace(0, 0, 3),
         "$Cannot_use_search_order_based_on_an_optimality_criterion_without_an_optimality_criterion"},
        {plainModel, withTrace(0, 0, 4),
         "$Cannot_use_search_order_based_on_an_optimality_criterion_without_an_optimality_criterion"},
    };
    for (const Case& c : cases) {
        CheckedModel m(c.text);
        try {
            // Orders 3 and 4 sort by an optimality criterion and none is given here, so the
            // constructor throws before there is a checker to ask.
            ModelCheckerRef checker = new ModelChecker(&m.model, c.options, base::processPageBlocks());
            ADD_FAILURE() << "built for " << c.message;
        } catch (const SystemException& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        EXPECT_FALSE(m.model.hasErrors());
    }
}

// The fastest and slowest traces are traces of queries: the simulators,
// which compile without one, step through such a model under either.
TEST(ModelChecker, DifferenceConstraintsCompileUnderATimedTrace)
{
    CheckedModel m(differenceModel);
    // One model serves both rounds. Each checker is gone before the next one compiles, and the
    // model must have collected no errors after the two.
    for (int32_t criterion : {1, 2}) {
        ModelCheckerRef checker =
            new ModelChecker(&m.model, withTrace(2, criterion), base::processPageBlocks());
        ASSERT_NE(checker->getCompiledSystem(), nullptr) << criterion;
        EXPECT_TRUE(checker->hasDifferenceConstraints());
    }
    EXPECT_FALSE(m.model.hasErrors());
}

TEST(ModelChecker, DifferenceConstraintsWithoutATimedTrace)
{
    CheckedModel m(differenceModel);
    ModelCheckerRef shortest = new ModelChecker(&m.model, withTrace(2, 3), base::processPageBlocks());
    EXPECT_TRUE(shortest->hasDifferenceConstraints());
}

TEST(ModelChecker, NonZeroClockResetOfTheCompilation)
{
    // The edge sets x to 3 and not to 0, which the compilation has to notice.
    CheckedModel m("clock x;\nprocess P() { state a; init a; trans a -> a { assign x = 3; }; }\n"
                   "system P;\n");
    ModelCheckerRef checker = new ModelChecker(&m.model, Options{}, base::processPageBlocks());
    EXPECT_TRUE(checker->hasNonZeroClockReset());
}

// Three processes: S and R meet on channel c, Q stays idle.
std::string meetingOn(const std::string& channel)
{
    // The text before the name c decides the kind of channel, so "chan" and "broadcast chan" give
    // models that are otherwise the same.
    return channel + " c;\n"
                     "process S() { state a, b; init a; trans a -> b { sync c!; }; }\n"
                     "process R() { state a, b; init a; trans a -> b { sync c?; }; }\n"
                     "process Q() { state a; init a; }\n"
                     "system S, R, Q;\n";
}

// Throws on a reported error, so a query that goes wrong ends the test with its message instead of
// leaving a missing result to explain.
class QuietJob : public AbstractJob
{
public:
    using AbstractJob::AbstractJob;
    void tick() override {}
    void reportError(const std::string& message) override { throw std::runtime_error(message); }
};

// A second model compiled beside the current one, as a refused load is, and
// dropped again: the first keeps its channels and the transitions of its
// traces.
TEST(ModelChecker, TwoModelsAliveAtOnceKeepTheirOwnTables)
{
    // The temporary string lives until the end of this full expression, which is long enough
    // because the text is parsed inside the constructor.
    CheckedModel handshake(meetingOn("chan").c_str());
    ModelCheckerRef first = new ModelChecker(&handshake.model, withTrace(1, 0), base::processPageBlocks());
    PropertyBuilderRef builder = first->createPropertyBuilder();
    builder->parse("E<> S.b");
    ASSERT_EQ(builder->getProperties().size(), 1u);
    const base::ObjectRef<QuietJob> job = new QuietJob(builder->getProperties().front());
    first->check(job.get());
    ASSERT_EQ(job->getResult(), JobResult::HOLDS);
    ASSERT_TRUE(job->getTrace());

    {
        CheckedModel broadcast(meetingOn("broadcast chan").c_str());
        ModelCheckerRef second = new ModelChecker(&broadcast.model, Options{}, base::processPageBlocks());
        // Random runs need every channel to be broadcast: the first model's
        // query is refused by its own channel, the second's is not.
        builder = first->createPropertyBuilder();
        builder->parse("Pr[<=10](<> S.b)");
        ASSERT_TRUE(handshake.model.hasErrors());
        EXPECT_EQ(handshake.model.getErrors().front().message,
                  "All channels must be broadcast: c is a handshake channel, and statistical "
                  "checking needs broadcast channels");
        // The refused query left its error in the first model; it is removed so that the model is
        // usable again.
        handshake.model.clearErrors();
        builder = second->createPropertyBuilder();
        builder->parse("Pr[<=10](<> S.b)");
        EXPECT_FALSE(broadcast.model.hasErrors());
    }

    std::ostringstream edges;
    const TraceRef& trace = job->getTrace();
    // The outer loop goes through the steps and the inner one through the edges of a step up to a
    // null edge. S and R move together, so one step prints a->b twice and Q adds nothing. The
    // names are read through the first system's edges after the second system has been released.
    for (trace->rewind(); !trace->atEnd(); trace->next())
        for (Transition t = trace->current(); *t; ++t)
            edges << (*t)->getSource()->getName() << "->" << (*t)->getTarget()->getName() << ' ';
    EXPECT_EQ(edges.str(), "a->b a->b ");
}

} // namespace
