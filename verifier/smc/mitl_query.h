#ifndef KORVEN_VERIFIER_SMC_MITL_QUERY_H
#define KORVEN_VERIFIER_SMC_MITL_QUERY_H

#include <cstdint>
#include <memory>

#include "base/pipeline.h"
#include "verifier/system/concrete_state.h"
#include "verifier/system/mitl.h"

// Rewrites a timed formula over one step of a run into the formula that the
// rest of the run must satisfy. The step is judged on the state at its start
// and on the time that passes in it: atoms are evaluated on that state, and
// the intervals of untils and releases move by the delay. Formulas are never
// changed; the residual shares every operand it carries on unchanged.
class Alterator final : public MitlVisitor
{
public:
    Alterator();

    // The residual of the formula after a step that starts in the state and
    // lets the delay pass. Throws what an atom's evaluation throws
    // (CannotEvaluateExpression); the formula is not touched either way.
    MitlExprRef progress(const MitlExprRef& formula, PublicState* state, double delay);

    void visitConj(const base::ObjectRef<MitlConj>& formula) override;
    void visitDisj(const base::ObjectRef<MitlDisj>& formula) override;
    void visitUntil(const base::ObjectRef<MitlUntil>& formula) override;
    void visitRelease(const base::ObjectRef<MitlRelease>& formula) override;
    void visitAtom(const base::ObjectRef<MitlAtom>& formula) override;
    void visitNext(const base::ObjectRef<MitlNext>& formula) override;
    void visitTrue(const base::ObjectRef<MitlTrue>& formula) override;
    void visitFalse(const base::ObjectRef<MitlFalse>& formula) override;

private:
    MitlExprRef rewrite(MitlExpr& formula);
    // The two connectives over rewritten operands, folding the constants.
    static MitlExprRef conjoin(MitlExprRef left, MitlExprRef right);
    static MitlExprRef disjoin(MitlExprRef left, MitlExprRef right);

    PublicState* state_ = nullptr;
    double delay_ = 0.0;
    MitlExprRef result_;
    // Constants are immutable, so one node of each serves every atom; a step
    // then allocates only the nodes that carry obligations forward.
    MitlExprRef true_;
    MitlExprRef false_;
};

// The last stage of a step of a random run checked against a timed formula:
// progresses the formula over the step just completed and reports once the
// run has decided it. The owning checker sets the flag addresses once and
// the formula and first state at the start of every run.
class ConcreteMitlQuery : public pipeline::Sink<ConcreteState>
{
public:
    // The state after the step's transition; answers the verdict flag. An
    // atom that cannot be evaluated throws and leaves formula, flags and
    // previous state as they were.
    bool put(ConcreteState* state) override;

    // Decides the run before the step from the previous state when no
    // delay could change the verdict, so that a step that cannot end (a
    // time-lock, a delay without end) is not waited for. Answers whether
    // the run is decided; throws as put does.
    bool decideBeforeStep();

    void setDecidedFlag(bool* decided) { decided_ = decided; }
    void setVerdictFlag(bool* verdict) { verdict_ = verdict; }
    // Where the delay stage leaves the delay of the current step.
    void setDelaySource(const double* delay) { delay_ = delay; }
    // Also restarts the count of steps.
    void setFormula(const MitlExprRef& formula)
    {
        formula_ = formula;
        steps_ = 0;
    }
    // The query keeps its own copy of the state.
    void setPreviousState(const ConcreteState& state);

    const MitlExprRef& getFormula() const { return formula_; }
    const ConcreteState* getPreviousState() const { return previous_.get(); }
    // Steps progressed since the formula was set: a step that did not reach
    // this stage shows as a count that did not grow.
    int32_t getSteps() const { return steps_; }

private:
    bool* decided_ = nullptr;
    bool* verdict_ = nullptr;
    const double* delay_ = nullptr;
    MitlExprRef formula_;
    Alterator alterator_;
    std::unique_ptr<ConcreteState> previous_;
    int32_t steps_ = 0;
};

#endif
