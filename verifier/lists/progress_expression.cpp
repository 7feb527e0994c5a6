/*
 * Turns a system's progress measures into expressions: each guard and measure pair goes through
 * makeProgressExpression, and evaluating a wrapped pair tests the guard before the measure.
 */
#include "verifier/lists/progress_expression.h"

#include "verifier/system/progress_vector.h"
#include "verifier/system/system.h"

ProgressExpression::ProgressExpression(const ExpressionRef& guard, const ExpressionRef& measure)
    : guard_(guard), measure_(measure)
{
}

void ProgressExpression::accept(ExpressionVisitor& visitor)
{
    guard_->accept(visitor);
    measure_->accept(visitor);
}

int32_t ProgressExpression::evaluate(PublicState* state)
{
    if (guard_->evaluate(state) == 0)
        return ProgressVector::bottom;
    return measure_->evaluate(state);
}

ExpressionRef makeProgressExpression(const ExpressionRef& guard, const ExpressionRef& measure)
{
    // A ProgressExpression calls its guard without a null check, so a measure without one has to
    // be returned as it is, not wrapped.
    if (!guard)
        return measure;
    return ExpressionRef(new ProgressExpression(guard, measure));
}

std::vector<ExpressionRef> progressExpressions(const System& system)
{
    std::vector<ExpressionRef> out;
    out.reserve(system.getProgressMeasures().size());
    for (const auto& [guard, measure] : system.getProgressMeasures())
        out.push_back(makeProgressExpression(guard, measure));
    return out;
}
