/*
 * Checks expressions that pair a guard with a progress measure: a guard of zero gives
 * ProgressVector::bottom, any other value gives the measure. Also checks that a visitor meets the
 * guard first, and that the measures declared in a system become one expression each, which a
 * ProgressVector then evaluates over a state.
 */
#include "verifier/lists/progress_expression.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/verifier/system/state_model.h"
#include "verifier/system/progress_vector.h"
#include "verifier/system/exceptions.h"
#include "verifier/system/symbolic_state.h"

namespace {

// Stands for byte code that fails at run time.
class Raises : public TrivialExpression
{
public:
    void accept(ExpressionVisitor&) override {}
    int32_t evaluate(PublicState*) override
    {
        // The throw makes it visible whether an operand was evaluated at all.
        throw CannotEvaluateExpression("$Index_out_of_range", 3, 9);
    }
};

struct Constants : ExpressionVisitor
{
    // Values in the order of the visits, which is what the test compares.
    std::vector<int32_t> seen;
    void visitConstant(Constant& c) override { seen.push_back(c.getValue()); }
};

TEST(ProgressExpression, AFalseGuardGivesBottomWithoutRunningTheMeasure)
{
    ProgressExpression off(new Constant(0), new Raises);
    // No state is needed, as neither operand reads one. The literal pins the value of bottom, and
    // the next line ties it to the constant.
    EXPECT_EQ(off.evaluate(nullptr), -1073741823);
    EXPECT_EQ(off.evaluate(nullptr), ProgressVector::bottom);
    // Any guard other than zero counts as true, not just 1.
    ProgressExpression on(new Constant(2), new Constant(-5));
    EXPECT_EQ(on.evaluate(nullptr), -5);
    ProgressExpression failing(new Constant(1), new Raises);
    EXPECT_THROW(failing.evaluate(nullptr), CannotEvaluateExpression);
    ProgressExpression failingGuard(new Raises, new Constant(1));
    EXPECT_THROW(failingGuard.evaluate(nullptr), CannotEvaluateExpression);
}

TEST(ProgressExpression, AVisitorSeesTheGuardBeforeTheMeasure)
{
    ProgressExpression e(new Constant(7), new Constant(9));
    Constants visitor;
    e.accept(visitor);
    EXPECT_EQ(visitor.seen, (std::vector<int32_t>{7, 9}));
    EXPECT_TRUE(e.isTrivial());
    EXPECT_FALSE(e.isConstant());
    EXPECT_TRUE(e.getReads().empty());
}

TEST(ProgressExpression, TheSystemsMeasuresBecomeOneExpressionEach)
{
    testing_support::StateModel model{{1}};
    Variable* i = model.system->addStateVariable("i", 0, 3, 2);
    Variable* j = model.system->addStateVariable("j", 0, 3, 1);
    model.system->addProgressMeasure({}, i);
    model.system->addProgressMeasure(new Constant(0), j);
    // Here j is the guard and i the measure: with j = 1 the entry is i = 2, and once j is 0 it is
    // bottom.
    model.system->addProgressMeasure(j, i);
    model.finish();

    const std::vector<ExpressionRef> expressions = progressExpressions(*model.system);
    ASSERT_EQ(expressions.size(), 3u);
    // Without a guard the measure itself, never replaced by bottom.
    EXPECT_EQ(expressions[0].get(), static_cast<Expression*>(i));
    // A guard that is constantly false is still kept as an expression and not folded away.
    auto* guarded = dynamic_cast<ProgressExpression*>(expressions[1].get());
    ASSERT_NE(guarded, nullptr);
    EXPECT_EQ(guarded->getMeasure().get(), static_cast<Expression*>(j));

    SymbolicState* s = SymbolicState::allocate(model.system.get());
    s->getVariables()[0] = 2;
    s->getVariables()[1] = 1;
    const ProgressVector v(s, expressions);
    ASSERT_EQ(v.size(), 3u);
    EXPECT_EQ(v[0], 2);
    EXPECT_EQ(v[1], ProgressVector::bottom);
    EXPECT_EQ(v[2], 2);
    s->getVariables()[1] = 0;
    EXPECT_EQ(ProgressVector(s, expressions)[2], ProgressVector::bottom);
    SymbolicState::recycle(s);
}

} // namespace
