/*
 * Checks the basic expression nodes: constants, negation, product and comma, together with the
 * visitor that walks them. Operator nodes derive their read and write sets from their operands and
 * refuse operands that are not trivial, such as clock constraints. Evaluation passes one state
 * down the tree; tests whose nodes never touch it pass null, the others use a RecordingState and
 * look at what was left there. Nodes are held by counted handles, so trees can share operands.
 */
#include "verifier/system/expression.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "recording_state.h"
#include "verifier/system/clock_expression.h"
#include "verifier/system/exceptions.h"

namespace {

using testing_support::CountingExpression;
using testing_support::RecordingState;

ExpressionRef clockConstraint()
{
    // Clock 1 <= 5, with no clock on the right side. It serves as the operand that is not trivial.
    return new ClockExpr(
        ClockConstraint(new Constant(1), new Constant(0), new Constant(5), false, {1}, {}, 5, 5, {}));
}

TEST(Constant, AnswersItsValueWithoutAState)
{
    ExpressionRef c = new Constant(-42);
    EXPECT_EQ(c->evaluate(nullptr), -42);
    EXPECT_TRUE(c->isConstant());
    EXPECT_TRUE(c->isTrivial());
    EXPECT_TRUE(c->getReads().empty());
    EXPECT_TRUE(c->getWrites().empty());
}

TEST(NotExpression, NegatingTwiceGivesBackTheVeryExpression)
{
    ExpressionRef c = new Constant(3);
    // Negating wraps the constant in a NotExpression, and negating that hands back the wrapped
    // operand instead of a second wrapper. The wrapper does not count as constant even though its
    // operand is.
    ExpressionRef negated = c->negate();
    ASSERT_NE(dynamic_cast<NotExpression*>(negated.get()), nullptr);
    EXPECT_FALSE(negated->isConstant());
    EXPECT_TRUE(negated->isTrivial());
    EXPECT_EQ(negated->evaluate(nullptr), 0);
    EXPECT_EQ(negated->negate().get(), c.get());
    EXPECT_EQ(ExpressionRef(new Constant(0))->negate()->evaluate(nullptr), 1);
}

TEST(NotExpression, CopiesTheOperandsSets)
{
    ExpressionRef operand = new CountingExpression(0, {3, 1}, {2});
    ExpressionRef negated = new NotExpression(operand);
    EXPECT_EQ(negated->getReads(), (VariableSet{1, 3}));
    EXPECT_EQ(negated->getWrites(), (VariableSet{2}));
    EXPECT_EQ(negated->evaluate(nullptr), 1);
}

TEST(Product, WrapsAroundInTwosComplement)
{
    struct Case
    {
        int32_t left, right, product;
    };
    // The results are the true products modulo 2^32, read as signed: 65536 * 65536 is 2^32 and
    // gives 0, INT_MAX * 2 is 2^32 - 2 and gives -2. Plain signed multiplication would be
    // undefined for such operands.
    for (const Case& c : {Case{65536, 65536, 0}, Case{-3, 4, -12}, Case{INT_MIN, -1, INT_MIN},
                          Case{INT_MAX, 2, -2}}) {
        ExpressionRef p = new Product(new Constant(c.left), new Constant(c.right));
        EXPECT_EQ(p->evaluate(nullptr), c.product) << c.left << " * " << c.right;
    }
}

TEST(TrivialOperators, UniteTheOperandsSets)
{
    // Both operands write variable 7, which must appear once in the united set.
    ExpressionRef left = new CountingExpression(2, {1, 5}, {7});
    ExpressionRef right = new CountingExpression(3, {2}, {7, 8});
    for (ExpressionRef e : {ExpressionRef(new Product(left, right)),
                            ExpressionRef(new CommaExpression(left, right))}) {
        EXPECT_EQ(e->getReads(), (VariableSet{1, 2, 5}));
        EXPECT_EQ(e->getWrites(), (VariableSet{7, 8}));
        EXPECT_TRUE(e->isTrivial());
        EXPECT_FALSE(e->isConstant());
    }
}

TEST(TrivialOperators, RefuseOperandsThatNarrowZones)
{
    ExpressionRef trivial = new Constant(1);
    ExpressionRef clock = clockConstraint();
    // Returns the text of the Bug, or "no Bug" when nothing was thrown, so a constructor that
    // accepts its operands shows up as a readable mismatch.
    auto message = [](auto build) -> std::string {
        try {
            build();
        } catch (const Bug& e) {
            return e.what();
        }
        return "no Bug";
    };
    EXPECT_EQ(message([&] { ExpressionRef e = new NotExpression(clock); }),
              "NotExpression used with non-trivial expression.");
    EXPECT_EQ(message([&] { ExpressionRef e = new Product(trivial, clock); }),
              "Product used with non-trivial expressions.");
    EXPECT_EQ(message([&] { ExpressionRef e = new Product(clock, trivial); }),
              "Product used with non-trivial expressions.");
    EXPECT_EQ(message([&] { ExpressionRef e = new CommaExpression(clock, trivial); }),
              "CommaExpression used with non-trivial expressions.");
    EXPECT_EQ(message([&] { ExpressionRef e = new CommaExpression(trivial, clock); }),
              "CommaExpression used with non-trivial expressions.");
    // The refused operand is still intact and held only by its owner.
    EXPECT_EQ(clock->references(), 1);
}

// An update that writes variable 0, as an assignment's byte code would.
class Assignment : public TrivialExpression
{
public:
    explicit Assignment(int32_t value) : value_(value) {}
    void accept(ExpressionVisitor&) override {}
    int32_t evaluate(PublicState* state) override { return state->getVariables()[0] = value_; }

private:
    int32_t value_;
};

class ReadVariable : public TrivialExpression
{
public:
    void accept(ExpressionVisitor&) override {}
    int32_t evaluate(PublicState* state) override { return state->getVariables()[0]; }
};

TEST(CommaExpression, RunsTheDroppedOperandFirst)
{
    RecordingState state;
    // The read can return 9 because the assignment has already stored it. The comma's value is
    // that of its right operand; the left one is run for its effect on the state.
    ExpressionRef comma = new CommaExpression(new Assignment(9), new ReadVariable());
    EXPECT_EQ(comma->evaluate(&state), 9);
    EXPECT_EQ(state.values[0], 9);
}

TEST(DoubleConstant, LeavesItsValueInTheState)
{
    RecordingState state;
    ExpressionRef d = new DoubleConstant(2.75);
    // evaluate returns an int32_t, which cannot hold 2.75, so the value travels through the state
    // and the return value is just 0. 2.75 has an exact binary form, which makes the comparison
    // below exact.
    EXPECT_EQ(d->evaluate(&state), 0);
    EXPECT_EQ(state.doubleResult, 2.75);
    EXPECT_TRUE(d->isConstant());
    EXPECT_NE(dynamic_cast<NotExpression*>(d->negate().get()), nullptr);
}

// Writes one letter per visit, so the order of visits shows.
class TracingVisitor : public ExpressionVisitor
{
public:
    void visitProduct(Product&) override { trace += 'P'; }
    void visitComma(CommaExpression&) override { trace += ','; }
    // DoubleConstant has no letter here, so 0.5 leaves a gap in the trace: 1, 2, ! and P for the
    // first product, then 3 and P for the second, then the comma.
    void visitConstant(Constant& c) override { trace += std::to_string(c.getValue()); }
    void visitNot(NotExpression&) override { trace += '!'; }
    std::string trace;
};

TEST(ExpressionVisitor, SeesOperandsBeforeTheirOperator)
{
    ExpressionRef tree = new CommaExpression(
        new Product(new Constant(1), new NotExpression(new Constant(2))),
        new Product(new DoubleConstant(0.5), new Constant(3)));
    TracingVisitor tracer;
    tree->accept(tracer);
    EXPECT_EQ(tracer.trace, "12!P3P,");

    // The base visitor can be used as it is: its visit methods do nothing.
    ExpressionVisitor silent;
    tree->accept(silent);
}

TEST(ExpressionVisitor, ConstantsOnlyVisitorSeesLeftOperandFirst)
{
    // The products are walked although visitProduct is not overridden, because descending is the
    // work of accept and not of the visitor.
    struct Constants : ExpressionVisitor
    {
        void visitConstant(Constant& c) override { seen.push_back(c.getValue()); }
        std::vector<int32_t> seen;
    } constants;
    ExpressionRef tree = new Product(new Product(new Constant(4), new Constant(5)),
                                     new Product(new Constant(6), new Constant(7)));
    tree->accept(constants);
    EXPECT_EQ(constants.seen, (std::vector<int32_t>{4, 5, 6, 7}));
}

} // namespace
