#ifndef KORVEN_VERIFIER_SYSTEM_CONSTRAINT_EXPRESSION_H
#define KORVEN_VERIFIER_SYSTEM_CONSTRAINT_EXPRESSION_H

#include <cstdint>
#include <forward_list>
#include <string>

#include "dbm/constraints.h"
#include "verifier/system/clock_expression.h"

namespace dbm {
class fed_t;
class ClockAccessor;
} // namespace dbm

// The value of a sum binder: the sum of its terms, wrapping around modulo
// 2^32. Terms are kept most recent first.
class SumExpr : public Expression
{
public:
    SumExpr() : Expression(true) {}

    // The sum stays trivial only while every term is.
    void addTerm(const ExpressionRef& term);

    void accept(ExpressionVisitor& visitor) override;
    // Throws Bug: a sum is a value, not a condition.
    ExpressionRef negate() override;
    int32_t evaluate(PublicState* state) override;

    const std::forward_list<ExpressionRef>& getTerms() const { return terms_; }

private:
    std::forward_list<ExpressionRef> terms_;
};

// The supremum of one clock over a state, as an encoded bound. The operand
// gives the clock index; the clock set lists every index it may give.
class ClockSupExpr : public Expression
{
public:
    ClockSupExpr(const ExpressionRef& operand, const ClockSet& clocks);

    void accept(ExpressionVisitor& visitor) override;
    // Throws Bug: a bound is a value, not a condition.
    ExpressionRef negate() override;
    int32_t evaluate(PublicState* state) override;

    const ClockSet& getClocks() const { return clocks_; }
    const ExpressionRef& getOperand() const { return operand_; }

private:
    ExpressionRef operand_;
    ClockSet clocks_;
};

// The infimum of one clock over a state.
class ClockInfExpr : public ClockSupExpr
{
public:
    using ClockSupExpr::ClockSupExpr;

    int32_t evaluate(PublicState* state) override;
};

// One encoded constraint x_i - x_j below a bound.
class SimpleConstraintExpr : public Expression
{
public:
    explicit SimpleConstraintExpr(const dbm::difference_t& constraint)
        : Expression(false), constraint_(constraint)
    {
    }

    void accept(ExpressionVisitor& visitor) override;
    // x_j - x_i below the complement of the bound.
    ExpressionRef negate() override;
    int32_t evaluate(PublicState* state) override;

    const dbm::difference_t& getConstraint() const { return constraint_; }

private:
    dbm::difference_t constraint_;
};

// Describes the federation as the disjunction, zone by zone, of the
// constraints of each zone's minimal description that cut the context.
// Answers null (and an empty text) when the federation is empty or some zone
// keeps no constraint, since then it restricts nothing. The text names clocks
// through the accessor and is written only when text is not null.
ExpressionRef federationToGuard(const dbm::fed_t& federation, const dbm::fed_t& context,
                                const dbm::ClockAccessor& clocks, std::string* text);

#endif
