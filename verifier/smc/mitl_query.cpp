#include "verifier/smc/mitl_query.h"

#include "verifier/system/exceptions.h"

// ---- Alterator -------------------------------------------------------------

Alterator::Alterator() : true_(new MitlTrue), false_(new MitlFalse) {}

MitlExprRef Alterator::progress(const MitlExprRef& formula, PublicState* state, double delay)
{
    state_ = state;
    delay_ = delay;
    formula->acceptMitl(*this);
    return result_;
}

MitlExprRef Alterator::rewrite(MitlExpr& formula)
{
    formula.acceptMitl(*this);
    return std::move(result_);
}

// Returning an operand that is already the folded constant is the same
// formula as a new constant, without the allocation.
MitlExprRef Alterator::conjoin(MitlExprRef left, MitlExprRef right)
{
    if (left->isFalse())
        return left;
    if (right->isFalse() || left->isTrue())
        return right;
    if (right->isTrue())
        return left;
    return new MitlConj(left, right);
}

MitlExprRef Alterator::disjoin(MitlExprRef left, MitlExprRef right)
{
    if (left->isTrue())
        return left;
    if (right->isTrue() || left->isFalse())
        return right;
    if (right->isFalse())
        return left;
    return new MitlDisj(left, right);
}

void Alterator::visitConj(const base::ObjectRef<MitlConj>& formula)
{
    // Both operands are rewritten whatever the left one gives: the atoms a
    // step evaluates do not depend on the order of the folding.
    MitlExprRef left = rewrite(*formula->getLeft());
    MitlExprRef right = rewrite(*formula->getRight());
    result_ = conjoin(std::move(left), std::move(right));
}

void Alterator::visitDisj(const base::ObjectRef<MitlDisj>& formula)
{
    MitlExprRef left = rewrite(*formula->getLeft());
    MitlExprRef right = rewrite(*formula->getRight());
    result_ = disjoin(std::move(left), std::move(right));
}

namespace {

// The interval of a bounded operator after a step of the given delay:
// relative to the step's end, the lower bound never below 0.
struct Shift
{
    double lower;
    double upper;
    bool started; // the interval had begun at the step's start
    bool open;    // the interval reaches at least the step's end
};

Shift shift(const MitlBounded& node, double delay)
{
    const double lower = node.getLower() - delay;
    const double upper = node.getUpper() - delay;
    return {lower > 0 ? lower : 0.0, upper, node.getLower() <= 0, upper >= 0};
}

} // namespace

// φ U[L,H] ψ over a step of delay d: while the interval is open, ψ at the
// step's start or φ there and the shifted until from the next step on; an
// interval that closes within the step leaves ψ at its start as the last
// chance, and one that both starts and closes within the step was jumped
// over.
void Alterator::visitUntil(const base::ObjectRef<MitlUntil>& formula)
{
    const Shift s = shift(*formula, delay_);
    const MitlExprRef& left = formula->getLeft();
    const MitlExprRef& right = formula->getRight();
    if (!s.open) {
        result_ = s.started ? rewrite(*right) : false_;
        return;
    }
    const MitlExprRef next =
        new MitlUntil(left, right, s.lower, s.upper, formula->getStar());
    if (s.started) {
        MitlExprRef now = rewrite(*right);
        MitlExprRef later = conjoin(rewrite(*left), next);
        result_ = disjoin(std::move(now), std::move(later));
    } else {
        result_ = conjoin(rewrite(*left), next);
    }
}

// φ R[L,H] ψ: ψ must hold at the step's start; inside the interval φ may
// release it, otherwise the shifted release carries the obligation on.
void Alterator::visitRelease(const base::ObjectRef<MitlRelease>& formula)
{
    const Shift s = shift(*formula, delay_);
    const MitlExprRef& left = formula->getLeft();
    const MitlExprRef& right = formula->getRight();
    if (!s.open) {
        result_ = rewrite(*right);
        return;
    }
    const MitlExprRef next =
        new MitlRelease(left, right, s.lower, s.upper, formula->getStar());
    MitlExprRef now = rewrite(*right);
    if (s.started) {
        MitlExprRef later = disjoin(rewrite(*left), next);
        result_ = conjoin(std::move(now), std::move(later));
    } else {
        result_ = conjoin(std::move(now), next);
    }
}

void Alterator::visitAtom(const base::ObjectRef<MitlAtom>& formula)
{
    result_ = formula->getProposition()->evaluate(state_) != 0 ? true_ : false_;
}

// The operand is the obligation of the next step, judged on that step.
void Alterator::visitNext(const base::ObjectRef<MitlNext>& formula)
{
    result_ = formula->getOperand();
}

void Alterator::visitTrue(const base::ObjectRef<MitlTrue>& formula) { result_ = formula; }

void Alterator::visitFalse(const base::ObjectRef<MitlFalse>& formula) { result_ = formula; }

// ---- ConcreteMitlQuery -----------------------------------------------------

void ConcreteMitlQuery::setPreviousState(const ConcreteState& state)
{
    // Within a check every state has the same layout, so the copy of the
    // last step is overwritten instead of allocated again.
    if (previous_ && previous_->getSystem() == state.getSystem() &&
        previous_->getClockValues()->count == state.getClockValues()->count)
        state.copyInto(*previous_);
    else
        previous_ = std::make_unique<ConcreteState>(state);
}

bool ConcreteMitlQuery::put(ConcreteState* state)
{
    if (!formula_ || !previous_ || !decided_ || !verdict_ || !delay_)
        throw Bug("MITL query used before it was set up");
    formula_ = alterator_.progress(formula_, previous_.get(), *delay_);
    if (formula_->isTrue()) {
        *verdict_ = true;
        *decided_ = true;
    } else if (formula_->isFalse()) {
        *verdict_ = false;
        *decided_ = true;
    }
    setPreviousState(*state);
    ++steps_;
    return *verdict_;
}
