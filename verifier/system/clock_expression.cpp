/*
 * Evaluates, negates and joins conditions over clocks. A list of constraints is encoded as
 * difference bounds and handed to the state's constrain call, while conjunctions and disjunctions
 * evaluate their operands on that same state, narrowing its zone as a side effect if it has one.
 * Negation turns one kind of node into the other by De Morgan's laws, and two free functions build
 * nodes from conditions that may be null. A clock expression settles at its first evaluation
 * whether its encoding can be kept, and appending to it undoes that decision.
 */
#include "verifier/system/clock_expression.h"

#include <typeinfo>
#include <utility>

#include "verifier/system/symbolic_state.h"

ClockConstraint::ClockConstraint(ExpressionRef left, ExpressionRef right, ExpressionRef bound,
                                 bool strict, ClockSet leftClocks, ClockSet rightClocks,
                                 int32_t boundMin, int32_t boundMax, VariableSet reads)
    : left(std::move(left)), right(std::move(right)), bound(std::move(bound)), strict(strict),
      leftClocks(std::move(leftClocks)), rightClocks(std::move(rightClocks)), boundMin(boundMin),
      boundMax(boundMax), reads(std::move(reads))
{
}

ClockConstraint ClockConstraint::negate() const
{
    // The negation of x - y < 5 is x - y >= 5, which is y - x <= -5: the operands swap, the bound
    // is multiplied by -1 and strict becomes non-strict. The ends of the bound range trade places
    // too, so [2, 7] becomes [-7, -2].
    return ClockConstraint(right, left, new Product(new Constant(-1), bound), !strict, rightClocks,
                           leftClocks, negateBoundValue(boundMax), negateBoundValue(boundMin),
                           reads);
}

ClockExpr::ClockExpr(const ClockConstraint& constraint) : Expression(false)
{
    constraints_.push_back(constraint);
    reads_ = constraint.reads;
}

// A copy starts unprepared: it may be appended to before its first use.
ClockExpr::ClockExpr(const ClockExpr& other) : Expression(other), constraints_(other.constraints_)
{
}

void ClockExpr::accept(ExpressionVisitor& visitor) { visitor.visitClock(*this); }

ExpressionRef ClockExpr::negate()
{
    // front() needs a non-empty list; the constructor enters one constraint and nothing removes
    // any.
    ExpressionRef result = new ClockExpr(constraints_.front().negate());
    for (std::size_t k = 1; k < constraints_.size(); ++k)
        result = new OrExpr(result, new ClockExpr(constraints_[k].negate()));
    return result;
}

void ClockExpr::append(const ClockExpr& other)
{
    // The other may be this very expression: copy its list before growing.
    std::vector<ClockConstraint> added = other.constraints_;
    constraints_.insert(constraints_.end(), added.begin(), added.end());
    reads_.insert(other.reads_.begin(), other.reads_.end());
    // The buffer must go together with the mode: it was sized for the shorter list, and the
    // dynamic path reuses a buffer it finds without checking its length.
    buffer_.reset();
    mode_ = Mode::unprepared;
}

int32_t ClockExpr::evaluate(PublicState* state)
{
    const std::size_t n = constraints_.size();
    switch (mode_) {
    case Mode::constant:
        return state->constrain(buffer_.get(), uint32_t(n)) ? 1 : 0;
    case Mode::dynamic:
        return evaluateDynamic(state);
    case Mode::unprepared:
        break;
    }
    // One operand that is not a plain literal makes the whole list dynamic. The test compares
    // exact types, so the Product that negate() builds for a bound counts as dynamic even when its
    // factors are literals.
    for (const ClockConstraint& c : constraints_) {
        if (typeid(*c.left) != typeid(Constant) || typeid(*c.right) != typeid(Constant)
            || typeid(*c.bound) != typeid(Constant)) {
            buffer_.reset();
            mode_ = Mode::dynamic;
            return evaluateDynamic(state);
        }
    }
    buffer_.reset(new dbm::difference_t[n]);
    // The casts rely on the loop above, which has already left for the dynamic path unless all the
    // operands are Constant.
    for (std::size_t k = 0; k < n; ++k) {
        const ClockConstraint& c = constraints_[k];
        buffer_[k] = {uint32_t(static_cast<Constant&>(*c.left).getValue()),
                      uint32_t(static_cast<Constant&>(*c.right).getValue()),
                      dbm::makeBound(static_cast<Constant&>(*c.bound).getValue(), c.strict)};
    }
    // Set after the buffer is filled, so a failed allocation leaves the expression unprepared and
    // the next call starts again.
    mode_ = Mode::constant;
    return state->constrain(buffer_.get(), uint32_t(n)) ? 1 : 0;
}

int32_t ClockExpr::evaluateDynamic(PublicState* state)
{
    const std::size_t n = constraints_.size();
    dbm::difference_t onStack[stackConstraints];
    dbm::difference_t* triples = onStack;
    if (n > stackConstraints) {
        // Kept for later calls, so only the first long evaluation allocates.
        if (!buffer_)
            buffer_.reset(new dbm::difference_t[n]);
        triples = buffer_.get();
    }
    // All indices and bounds are read before the single constrain call, so none of them sees a
    // state already narrowed by an earlier constraint of the list.
    for (std::size_t k = 0; k < n; ++k) {
        const ClockConstraint& c = constraints_[k];
        const int32_t i = c.left->evaluate(state);
        const int32_t j = c.right->evaluate(state);
        const int32_t bound = c.bound->evaluate(state);
        triples[k] = {uint32_t(i), uint32_t(j), dbm::makeBound(bound, c.strict)};
    }
    return state->constrain(triples, uint32_t(n)) ? 1 : 0;
}

namespace {

VariableSet unionOf(const ExpressionRef& left, const ExpressionRef& right)
{
    VariableSet reads = left->getReads();
    reads.insert(right->getReads().begin(), right->getReads().end());
    return reads;
}

} // namespace

AndExpr::AndExpr(const ExpressionRef& left, const ExpressionRef& right)
    : Expression(left->isTrivial() && right->isTrivial(), Connective::both), left_(left), right_(right)
{
    reads_ = unionOf(left, right);
}

void AndExpr::accept(ExpressionVisitor& visitor)
{
    left_->accept(visitor);
    right_->accept(visitor);
    visitor.visitAnd(*this);
}

ExpressionRef AndExpr::negate()
{
    ExpressionRef left = left_->negate();
    ExpressionRef right = right_->negate();
    return new OrExpr(left, right);
}

int32_t AndExpr::evaluate(PublicState* state)
{
    // Nothing is restored on failure: the left operand may have narrowed the zone before the right
    // one fails. A caller that still needs the old zone keeps its own copy, as OrExpr::evaluate
    // does.
    if (left_->evaluate(state) == 0)
        return 0;
    return right_->evaluate(state) != 0 ? 1 : 0;
}

OrExpr::OrExpr(const ExpressionRef& left, const ExpressionRef& right)
    : Expression(left->isTrivial() && right->isTrivial(), Connective::either), left_(left), right_(right)
{
    reads_ = unionOf(left, right);
}

void OrExpr::accept(ExpressionVisitor& visitor)
{
    left_->accept(visitor);
    right_->accept(visitor);
    visitor.visitOr(*this);
}

ExpressionRef OrExpr::negate()
{
    ExpressionRef right = right_->negate();
    ExpressionRef left = left_->negate();
    // Going through makeConjunction lets the negations of two single clock constraints merge into
    // one ClockExpr instead of an AndExpr.
    return makeConjunction(left, right);
}

int32_t OrExpr::evaluate(PublicState* state)
{
    if (left_->isTrivial())
        return eitherHolds(left_, right_, state);
    if (right_->isTrivial())
        return eitherHolds(right_, left_, state);
    // A state that answers null has no zone to split, so the first operand that holds settles the
    // result.
    SymbolicState* symbolic = state->getSymbolicState();
    if (symbolic == nullptr)
        return eitherHolds(left_, right_, state);
    // Both operands narrow the zone: each narrows its own copy of it and the
    // zone ends as the union of the two parts. The operands are evaluated on
    // the state as handed over, so that a wrapper in front of the symbolic
    // state still sees their reads and constraints.
    dbm::fed_t& zone = symbolic->getZone();
    dbm::fed_t kept = zone;
    if (left_->evaluate(state) == 0) {
        // Whatever the failed left operand did to the zone is dropped, and the right one alone
        // decides on the original.
        zone = std::move(kept);
        return right_->evaluate(state) != 0 ? 1 : 0;
    }
    // With x in [0, 10] and the condition x <= 3 or x >= 7, the left part [0, 3] is set aside, the
    // right operand starts again from [0, 10] and leaves [7, 10], and the zone ends as both parts.
    // If the right operand fails, [0, 3] is put back.
    dbm::fed_t left = std::move(zone);
    zone = std::move(kept);
    if (right_->evaluate(state) != 0)
        zone.uniteWith(left);
    else
        zone = std::move(left);
    return 1;
}

int32_t OrExpr::eitherHolds(const ExpressionRef& first, const ExpressionRef& second,
                            PublicState* state)
{
    if (first->evaluate(state) != 0)
        return 1;
    return second->evaluate(state) != 0 ? 1 : 0;
}

ExpressionRef makeConjunction(const ExpressionRef& a, const ExpressionRef& b)
{
    if (!a)
        return b;
    if (!b)
        return a;
    if (typeid(*a) == typeid(ClockExpr) && typeid(*b) == typeid(ClockExpr)) {
        ClockExpr* merged = new ClockExpr(static_cast<const ClockExpr&>(*a));
        // The merge works on a copy, so a and b stay as they are for other holders. The reference
        // takes the copy before append, which may throw while growing the list.
        ExpressionRef result = merged;
        merged->append(static_cast<const ClockExpr&>(*b));
        return result;
    }
    return new AndExpr(a, b);
}

// Null means an absent alternative here, not a condition that holds: null with b gives b, and two
// nulls give null.
ExpressionRef makeDisjunction(const ExpressionRef& a, const ExpressionRef& b)
{
    if (!a)
        return b;
    if (!b)
        return a;
    return new OrExpr(a, b);
}
