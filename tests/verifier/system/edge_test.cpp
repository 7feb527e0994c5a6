/*
 * Builds one edge by hand inside a small model and checks what it reports: its ids, its text, the
 * variables and clocks it uses, and what its guards answer or throw. The fixture gives the labels
 * distinct variable numbers, so a set that comes back shows which labels fed it. Tests that read
 * ids, text or channel values run analyseProcesses first, while the clock and guard tests put in
 * labels of their own before they call the edge.
 */
#include "verifier/system/edge.h"

#include <gtest/gtest.h>

#include <new>
#include <sstream>
#include <stdexcept>
#include <string>

#include "model_builder.h"
#include "verifier/system/exceptions.h"
#include "verifier/system/expression.h"

namespace {

using testing_support::LabelExpression;
using testing_support::ProcessBuilder;
using testing_support::TestState;

// An edge from template edge 0 of process 3.
class Edges : public ::testing::Test
{
protected:
    Edges() : model(2, "P")
    {
        // Q and R take up indices before Proc, so its index, 3, differs from its constructor
        // argument, 2, and a mix-up of the two would show.
        for (const char* name : {"Q", "R"})
            model.system->addProcess(new Process(0, name));
        process = new Process(2, "Proc");
        model.system->addProcess(process);
        edge = new Edge;
        edge->setSource(model.locations[0]);
        edge->setTarget(model.locations[1]);
        edge->addModelEdgeNumber(0);
        // The first expression is the one evaluateIntegerGuard runs, the second the one
        // evaluateGuard runs.
        edge->setGuard(new LabelExpression(1, {7}), new LabelExpression(1, {8}), "x > 1");
        edge->setSync(new Constant(0), {}, "tau");
        edge->setAssignment(new LabelExpression(0, {9}, {10}), "y := 2");
        edge->setProbability(new LabelExpression(3, {11}), "3");
        process->setEdges({edge});
    }

    ProcessBuilder model;
    ProcessRef process;
    EdgeRef edge;
};

TEST_F(Edges, IdentifiesItselfByProcessIndexAndEdgeNumber)
{
    model.system->analyseProcesses();
    ASSERT_EQ(process->getIndex(), 3);
    std::ostringstream os;
    edge->writeIds(os);
    // Model edge numbers count from 0 but are written from 1, so number 0 comes out as 1.
    EXPECT_EQ(os.str(), "3 1\n");
}

TEST_F(Edges, ThroughABranchPointIdentifiesBothModelEdges)
{
    // The edge into the branch point is added first, the edge out of it
    // last; the one out of it is written first.
    edge->addModelEdgeNumber(6);
    model.system->analyseProcesses();
    std::ostringstream os;
    edge->writeIds(os);
    EXPECT_EQ(os.str(), "3 7\n3 1\n");
}

TEST_F(Edges, WithoutSynchronisationIsTau)
{
    model.system->analyseProcesses();
    TestState state(model.system.get());
    EXPECT_EQ(edge->getSyncText(), "tau");
    EXPECT_TRUE(edge->getChannelValues().empty());
    EXPECT_EQ(edge->getSync()->evaluate(&state), 0);
    std::ostringstream os;
    edge->writeText(os, 0);
    EXPECT_EQ(os.str(), "Proc.L0->Proc.L1 { x > 1, tau, y := 2 }");
    // The second argument is the number of tabs put before the text.
    std::ostringstream indented;
    edge->writeText(indented, 2);
    EXPECT_EQ(indented.str(), "\t\t" + os.str());
}

TEST_F(Edges, ReadsLeaveOutTheProbability)
{
    // 7 and 8 come from the two guards and 9 from the assignment; 11, read by the probability,
    // must not appear.
    EXPECT_EQ(edge->getReads(), VariableSet({7, 8, 9}));
    EXPECT_EQ(edge->getWrites(), VariableSet({10}));
    EdgeRef bare(new Edge);
    EXPECT_TRUE(bare->getReads().empty());
    EXPECT_TRUE(bare->getWrites().empty());
}

TEST_F(Edges, CannotBePrinted)
{
    std::ostringstream os;
    try {
        edge->print(os);
        ADD_FAILURE() << "no Bug";
    } catch (const Bug& e) {
        EXPECT_STREQ(e.what(), "Edge::print() should NOT be used !!");
    }
}

TEST_F(Edges, MarksTheClocksItUses)
{
    ClockVariable* x = model.system->addClock("x");
    model.system->addStateVariable("v", 0, 1, 0);
    ClockVariable* z = model.system->addClock("z");
    edge->setGuard(new LabelExpression(1), new LabelExpression(1, {x->getIndex()}), "x > 1");
    edge->setAssignment(new LabelExpression(0, {}, {z->getIndex()}), "z := 0");
    edge->computeClockUse(*model.system);
    // x is bit 1 and z bit 2 although v was added between them, so the bits follow the clocks and
    // not the variables. x is found through a read in the guard, z through a write in the
    // assignment.
    EXPECT_EQ(edge->getClockUse(), std::vector<uint32_t>{0b110});
}

// A guard whose evaluation fails with the given exception.
template <typename E>
class FailingExpression : public TrivialExpression
{
public:
    void accept(ExpressionVisitor&) override {}
    // E is built without arguments, so an exception that needs some is wrapped below in a type
    // with a default constructor.
    int32_t evaluate(PublicState*) override { throw E(); }
};

struct Overflow : std::runtime_error
{
    Overflow() : std::runtime_error("overflow") {}
};

struct Unevaluable : CannotEvaluateExpression
{
    Unevaluable() : CannotEvaluateExpression("Division by zero", 1, 2) {}
};

TEST_F(Edges, GuardEvaluationPassesEveryFailureOn)
{
    TestState state(model.system.get());
    // The value 2 shows that a guard holds on anything but 0, not just on 1.
    edge->setGuard(new LabelExpression(2), new LabelExpression(0), "");
    EXPECT_TRUE(edge->evaluateIntegerGuard(&state));
    EXPECT_FALSE(edge->evaluateGuard(&state));

    // The two guards throw different types, so the one that arrives also tells which guard was
    // run.
    edge->setGuard(new FailingExpression<std::bad_alloc>, new FailingExpression<Unevaluable>, "");
    EXPECT_THROW(edge->evaluateIntegerGuard(&state), std::bad_alloc);
    EXPECT_THROW(edge->evaluateGuard(&state), CannotEvaluateExpression);
    edge->setGuard(new FailingExpression<Overflow>, new FailingExpression<std::bad_alloc>, "");
    EXPECT_THROW(edge->evaluateIntegerGuard(&state), Overflow);
    EXPECT_THROW(edge->evaluateGuard(&state), std::bad_alloc);
}

} // namespace
