/*
 * Implements the expressions that yield a value without narrowing a zone. Composites refuse
 * non-trivial operands when built and copy the union of their operands' reads and writes at that
 * moment, so the sets do not follow later changes in an operand. Evaluation and visiting go
 * through the operands from left to right.
 */
#include "verifier/system/expression.h"

#include "verifier/system/exceptions.h"
#include "verifier/system/state.h"

namespace {

void requireTrivial(const ExpressionRef& operand, const char* message)
{
    if (!operand->isTrivial())
        throw Bug(message);
}

} // namespace

ExpressionRef TrivialExpression::negate() { return new NotExpression(this); }

void Constant::accept(ExpressionVisitor& visitor) { visitor.visitConstant(*this); }

int32_t DoubleConstant::evaluate(PublicState* state)
{
    // The result travels through the state, so unlike Constant this needs a state that is not
    // null.
    state->doubleResult = value_;
    return 0;
}

NotExpression::NotExpression(const ExpressionRef& operand) : operand_(operand)
{
    requireTrivial(operand, "NotExpression used with non-trivial expression.");
    reads_ = operand->getReads();
    writes_ = operand->getWrites();
}

void NotExpression::accept(ExpressionVisitor& visitor)
{
    operand_->accept(visitor);
    visitor.visitNot(*this);
}

// Any non-zero operand gives 0. The result is thus 0 or 1, while negate hands back the operand,
// which may hold other non-zero values.
int32_t NotExpression::evaluate(PublicState* state) { return operand_->evaluate(state) == 0 ? 1 : 0; }

Product::Product(const ExpressionRef& left, const ExpressionRef& right) : left_(left), right_(right)
{
    requireTrivial(left, "Product used with non-trivial expressions.");
    requireTrivial(right, "Product used with non-trivial expressions.");
    reads_ = left->getReads();
    reads_.insert(right->getReads().begin(), right->getReads().end());
    writes_ = left->getWrites();
    writes_.insert(right->getWrites().begin(), right->getWrites().end());
}

void Product::accept(ExpressionVisitor& visitor)
{
    left_->accept(visitor);
    right_->accept(visitor);
    visitor.visitProduct(*this);
}

int32_t Product::evaluate(PublicState* state)
{
    // Evaluated in a statement of its own, so effects of the left operand come before the right
    // one is read. Unsigned arithmetic makes overflow wrap: 2147483647 * 2 gives -2.
    const uint32_t left = uint32_t(left_->evaluate(state));
    return int32_t(left * uint32_t(right_->evaluate(state)));
}

CommaExpression::CommaExpression(const ExpressionRef& first, const ExpressionRef& second)
    : first_(first), second_(second)
{
    requireTrivial(first, "CommaExpression used with non-trivial expressions.");
    requireTrivial(second, "CommaExpression used with non-trivial expressions.");
    reads_ = first->getReads();
    reads_.insert(second->getReads().begin(), second->getReads().end());
    writes_ = first->getWrites();
    writes_.insert(second->getWrites().begin(), second->getWrites().end());
}

void CommaExpression::accept(ExpressionVisitor& visitor)
{
    first_->accept(visitor);
    second_->accept(visitor);
    visitor.visitComma(*this);
}

int32_t CommaExpression::evaluate(PublicState* state)
{
    // The value is dropped; what it changed in the state is visible to second.
    first_->evaluate(state);
    return second_->evaluate(state);
}
