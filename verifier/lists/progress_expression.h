// One progress measure of the model as a single expression: a measure
// declared with a guard counts only where the guard holds, and elsewhere
// gives the bottom value, below every value a measure can reach.
#ifndef KORVEN_VERIFIER_LISTS_PROGRESS_EXPRESSION_H
#define KORVEN_VERIFIER_LISTS_PROGRESS_EXPRESSION_H

#include "verifier/system/expression.h"

#include <cstdint>
#include <vector>

class System;

class ProgressExpression : public TrivialExpression
{
public:
    ProgressExpression(const ExpressionRef& guard, const ExpressionRef& measure);

    // The guard's expressions, then the measure's; nothing of its own.
    void accept(ExpressionVisitor& visitor) override;
    // The measure where the guard holds; bottom, without running the
    // measure, where it does not.
    int32_t evaluate(PublicState* state) override;

    const ExpressionRef& getGuard() const { return guard_; }
    const ExpressionRef& getMeasure() const { return measure_; }

private:
    // Members go in reverse order: the measure is released before the guard.
    ExpressionRef guard_;
    ExpressionRef measure_;
};

// The component expression of a declared measure: the measure itself when it
// has no guard, else a ProgressExpression over the two.
ExpressionRef makeProgressExpression(const ExpressionRef& guard, const ExpressionRef& measure);

// One component expression per progress measure of the system, in its order.
std::vector<ExpressionRef> progressExpressions(const System& system);

#endif
