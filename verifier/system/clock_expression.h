#ifndef KORVEN_VERIFIER_SYSTEM_CLOCK_EXPRESSION_H
#define KORVEN_VERIFIER_SYSTEM_CLOCK_EXPRESSION_H

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "dbm/constraints.h"
#include "verifier/system/expression.h"

// Indices of the zone's clocks (0 is the reference clock).
using ClockSet = std::set<int32_t>;

// -v, except that the one value whose negation does not fit gives the largest
// value instead of overflowing.
constexpr int32_t negateBoundValue(int32_t v) { return v == INT32_MIN ? INT32_MAX : -v; }

// One comparison left - right < bound (or <=) of clocks. The operands are
// expressions so that a clock index may come from an array subscript; the
// clock sets and the bound range say what they may take, for the extrapolation
// analysis.
struct ClockConstraint
{
    ClockConstraint(ExpressionRef left, ExpressionRef right, ExpressionRef bound, bool strict,
                    ClockSet leftClocks, ClockSet rightClocks, int32_t boundMin,
                    int32_t boundMax, VariableSet reads);

    // Holds exactly where this one fails: right - left below -bound, with
    // the strictness inverted.
    ClockConstraint negate() const;

    ExpressionRef left;
    ExpressionRef right;
    ExpressionRef bound;
    bool strict;
    ClockSet leftClocks;
    ClockSet rightClocks;
    int32_t boundMin;
    int32_t boundMax;
    VariableSet reads;
};

// A conjunction of clock constraints, applied to a state in one constrain
// call. When every operand is a literal the encoded constraints are computed
// once and kept.
class ClockExpr : public Expression
{
public:
    explicit ClockExpr(const ClockConstraint& constraint);
    ClockExpr(const ClockExpr& other);
    ClockExpr& operator=(const ClockExpr&) = delete;

    void accept(ExpressionVisitor& visitor) override;
    // One constraint negates to one ClockExpr; more give the left-nested
    // disjunction of the single negations.
    ExpressionRef negate() override;
    int32_t evaluate(PublicState* state) override;

    const std::vector<ClockConstraint>& getConstraints() const { return constraints_; }
    // Adds the other's constraints after this one's; the next evaluation
    // prepares the expression anew.
    void append(const ClockExpr& other);

    // Constraints a dynamic evaluation encodes without a heap buffer.
    static constexpr std::size_t stackConstraints = 32;

private:
    enum class Mode { unprepared, constant, dynamic };

    int32_t evaluateDynamic(PublicState* state);

    std::vector<ClockConstraint> constraints_;
    // The encoded constraints in the constant mode; in the dynamic mode the
    // scratch space for conjunctions too long for the stack buffer.
    std::unique_ptr<dbm::difference_t[]> buffer_;
    Mode mode_ = Mode::unprepared;
};

// Both operands hold; the left one is evaluated first and the right one only
// when the left one holds, so on a zone the result is the intersection.
class AndExpr : public Expression
{
public:
    AndExpr(const ExpressionRef& left, const ExpressionRef& right);

    void accept(ExpressionVisitor& visitor) override;
    ExpressionRef negate() override;
    int32_t evaluate(PublicState* state) override;

    const ExpressionRef& getLeft() const { return left_; }
    const ExpressionRef& getRight() const { return right_; }

private:
    ExpressionRef left_;
    ExpressionRef right_;
};

// One operand holds. A trivial operand is tried first, so that a satisfied
// alternative of that kind leaves the state untouched.
class OrExpr : public Expression
{
public:
    OrExpr(const ExpressionRef& left, const ExpressionRef& right);

    void accept(ExpressionVisitor& visitor) override;
    ExpressionRef negate() override;
    int32_t evaluate(PublicState* state) override;

    const ExpressionRef& getLeft() const { return left_; }
    const ExpressionRef& getRight() const { return right_; }

private:
    // Stops at the first operand that holds.
    static int32_t eitherHolds(const ExpressionRef& first, const ExpressionRef& second,
                               PublicState* state);

    ExpressionRef left_;
    ExpressionRef right_;
};

// The conjunction of two conditions, either possibly null. Two plain
// ClockExprs merge into one so that a guard reaches a state in one call.
ExpressionRef makeConjunction(const ExpressionRef& a, const ExpressionRef& b);
ExpressionRef makeDisjunction(const ExpressionRef& a, const ExpressionRef& b);

#endif
