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

// Instants closer than this are one: the clocks of a run are snapped to
// integers within it, and the bounds below are shifted by the same delays
// the clocks were advanced by, rounded another way.
constexpr double sameInstant = 1e-10;

// The interval of a bounded operator against a step of the given delay.
// The step covers its start and the time up to, not including, its end:
// the end is the start of the next step.
struct Shift
{
    double lower;  // relative to the step's end, never below 0
    double upper;  // relative to the step's end
    bool started;  // the interval had begun at the step's start
    bool reached;  // it begins later, but within the delay
    bool open;     // it reaches at least the step's end
};

Shift shift(const MitlBounded& node, double delay)
{
    const double lower = node.getLower() - delay;
    const double upper = node.getUpper() - delay;
    const bool started = node.getLower() <= 0;
    return {lower > sameInstant ? lower : 0.0, upper, started,
            !started && lower < -sameInstant, upper >= -sameInstant};
}

} // namespace

// φ U[L,H] ψ over a step of delay d: while the interval is open, ψ at the
// step's start or φ there and the shifted until from the next step on; an
// interval that closes within the step leaves ψ at its start as the last
// chance. A state formula ψ holds through the whole step, so an interval
// that begins within the delay finds it there, after φ held up to then;
// any other ψ is known at the step's start only, and an interval that
// both begins and closes within the step was jumped over.
void Alterator::visitUntil(const base::ObjectRef<MitlUntil>& formula)
{
    const Shift s = shift(*formula, delay_);
    const MitlExprRef& left = formula->getLeft();
    const MitlExprRef& right = formula->getRight();
    const bool within = s.reached && right->isStateFormula();
    if (!s.open) {
        if (s.started)
            result_ = rewrite(*right);
        else if (within)
            result_ = conjoin(rewrite(*left), rewrite(*right));
        else
            result_ = false_;
        return;
    }
    const MitlExprRef next =
        new MitlUntil(left, right, s.lower, s.upper, formula->getStar());
    if (s.started) {
        MitlExprRef now = rewrite(*right);
        MitlExprRef later = conjoin(rewrite(*left), next);
        result_ = disjoin(std::move(now), std::move(later));
    } else if (within) {
        MitlExprRef before = rewrite(*left);
        result_ = conjoin(std::move(before), disjoin(rewrite(*right), next));
    } else {
        result_ = conjoin(rewrite(*left), next);
    }
}

// φ R[L,H] ψ: ψ must hold at the step's start; inside the interval φ may
// release it, otherwise the shifted release carries the obligation on. A
// state formula φ that holds through a step within which the interval
// begins releases ψ there.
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
    if (s.started || (s.reached && left->isStateFormula())) {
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

namespace {

enum class Verdict : uint8_t { fails, holds, open };

Verdict both(Verdict a, Verdict b)
{
    if (a == Verdict::fails || b == Verdict::fails)
        return Verdict::fails;
    return a == Verdict::holds && b == Verdict::holds ? Verdict::holds : Verdict::open;
}

Verdict either(Verdict a, Verdict b)
{
    if (a == Verdict::holds || b == Verdict::holds)
        return Verdict::holds;
    return a == Verdict::fails && b == Verdict::fails ? Verdict::fails : Verdict::open;
}

// What a step from the state decides whatever its delay. The residual after
// a step of delay 0 is a constant only where every longer step gives the
// same one: an obligation carried to the next step is a formula, never a
// constant, and a longer delay only turns obligations into constants. So
// this reads the rewriting's rules at delay 0, without building a residual.
class StepVerdict final : public MitlVisitor
{
public:
    explicit StepVerdict(PublicState* state) : state_(state) {}

    Verdict of(MitlExpr& formula)
    {
        formula.acceptMitl(*this);
        return verdict_;
    }

    void visitConj(const base::ObjectRef<MitlConj>& formula) override
    {
        const Verdict left = of(*formula->getLeft());
        verdict_ = both(left, of(*formula->getRight()));
    }
    void visitDisj(const base::ObjectRef<MitlDisj>& formula) override
    {
        const Verdict left = of(*formula->getLeft());
        verdict_ = either(left, of(*formula->getRight()));
    }
    void visitUntil(const base::ObjectRef<MitlUntil>& formula) override
    {
        const bool open = formula->getUpper() >= -sameInstant;
        if (formula->getLower() > 0) {
            verdict_ = open ? both(of(*formula->getLeft()), Verdict::open) : Verdict::fails;
            return;
        }
        const Verdict now = of(*formula->getRight());
        verdict_ = open ? either(now, both(of(*formula->getLeft()), Verdict::open)) : now;
    }
    void visitRelease(const base::ObjectRef<MitlRelease>& formula) override
    {
        const bool open = formula->getUpper() >= -sameInstant;
        const Verdict now = of(*formula->getRight());
        if (!open)
            verdict_ = now;
        else if (formula->getLower() > 0)
            verdict_ = both(now, Verdict::open);
        else
            verdict_ = both(now, either(of(*formula->getLeft()), Verdict::open));
    }
    void visitAtom(const base::ObjectRef<MitlAtom>& formula) override
    {
        verdict_ = formula->getProposition()->evaluate(state_) != 0 ? Verdict::holds
                                                                    : Verdict::fails;
    }
    void visitNext(const base::ObjectRef<MitlNext>& formula) override
    {
        const MitlExpr& operand = *formula->getOperand();
        verdict_ = operand.isTrue()    ? Verdict::holds
                   : operand.isFalse() ? Verdict::fails
                                       : Verdict::open;
    }
    void visitTrue(const base::ObjectRef<MitlTrue>&) override { verdict_ = Verdict::holds; }
    void visitFalse(const base::ObjectRef<MitlFalse>&) override { verdict_ = Verdict::fails; }

private:
    PublicState* state_;
    Verdict verdict_ = Verdict::open;
};

} // namespace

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

bool ConcreteMitlQuery::decideBeforeStep()
{
    if (!formula_ || !previous_ || !decided_ || !verdict_)
        throw Bug("MITL query used before it was set up");
    const Verdict verdict = StepVerdict(previous_.get()).of(*formula_);
    if (verdict == Verdict::open)
        return false;
    *verdict_ = verdict == Verdict::holds;
    *decided_ = true;
    formula_ = *verdict_ ? MitlExprRef(new MitlTrue) : MitlExprRef(new MitlFalse);
    return true;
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
