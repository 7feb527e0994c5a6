// The delay stages of the liveness search. A liveness search follows only
// states in which its property expression holds; its delay stage drops a
// state where the expression fails and lets time pass only as far as the
// expression keeps holding, then applies the location invariants.
#ifndef KORVEN_VERIFIER_CHECKER_LIVENESS_DELAY_H
#define KORVEN_VERIFIER_CHECKER_LIVENESS_DELAY_H

#include <utility>

#include "base/pipeline.h"
#include "verifier/checker/time_passage.h"
#include "verifier/system/successor.h"
#include "verifier/system/expression.h"

// For an expression without clock constraints, whose truth time cannot
// change: the whole future, or nothing.
class ConvexDelayFilter : public pipeline::AbstractFilter<Successor, Successor>
{
public:
    void setExpression(ExpressionRef expression) { expression_ = std::move(expression); }
    // The next stage's answer when the state goes on; false when it is
    // refused, and then (as on an error) it is back in its pool.
    bool put(Successor* successor) override;

private:
    ExpressionRef expression_;
};

// For an expression with clock constraints: of every zone of the delayed
// state it keeps the part where the expression holds, less whatever lies in
// the future of a valuation of the same zone where it fails.
class RestrictedDelayFilter : public pipeline::AbstractFilter<Successor, Successor>
{
public:
    // Replaces the expression and its negation.
    void setExpression(ExpressionRef expression);
    bool put(Successor* successor) override;

private:
    ExpressionRef expression_;
    ExpressionRef negation_;
    StoppedClocks stopped_;
};

#endif
