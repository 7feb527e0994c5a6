// Deciding a timed formula along a run by rewriting it after every step:
// the rule of each operator over a state of two variables, and the query
// stage that applies the rules step by step.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <sstream>
#include <string>

#include "smc_fixture.h"
#include "verifier/smc/mitl_query.h"
#include "verifier/system/exceptions.h"

namespace {

using smc_testing::SmcStep;

// Counts the evaluations of a compiled proposition, so that a case can tell
// which atoms a step looked at.
class CountedProposition : public Expression
{
public:
    // The counter is held by plain pointer and must outlive the proposition. The inner
    // expression's trivial mark is passed on, so the wrapper looks the same to code that asks for
    // it.
    CountedProposition(const ExpressionRef& inner, int* count)
        : Expression(inner->isTrivial()), inner_(inner), count_(count)
    {
    }

    // Visitors are not led on to the inner expression.
    void accept(ExpressionVisitor&) override {}
    // Progressing must not negate an atom; if it did, this throw would fail the test.
    ExpressionRef negate() override { throw Bug("not negated here"); }
    int32_t evaluate(PublicState* state) override
    {
        // Counted before the inner call, so an evaluation that throws is counted as well.
        ++*count_;
        return inner_->evaluate(state);
    }

private:
    ExpressionRef inner_;
    int* count_;
};

// The variables are declared in the order p, q, d, which gives them the indices 0, 1 and 2 that
// set() writes.
const char* const model = "clock x; bool p, q; int d; process P() { state A; init A; } system P;";

class MitlProgression : public ::testing::Test
{
protected:
    // The order of these members matters, because they are initialised from top to bottom: state
    // and the atoms need step, and the atoms are given the addresses of the counters.
    SmcStep step{model};
    std::unique_ptr<ConcreteState> state = step.initial();
    int pCount = 0;
    int qCount = 0;
    MitlExprRef p = atom("p", &pCount);
    MitlExprRef q = atom("q", &qCount);

    MitlExprRef atom(const char* text, int* count)
    {
        const ZEPH::expr_t source = buildExpressionFromText(text, &step.model.model, true);
        const ExpressionRef proposition =
            step.model.compiler->buildPredicate(source, ExpressionRef());
        // The atom takes the compiled proposition, wrapped for counting, along with the source
        // expression it was built from.
        return new MitlAtom(new CountedProposition(proposition, count), source);
    }

    // Sets p, q and d in the state.
    void set(ConcreteState& target, bool pValue, bool qValue, int32_t dValue = 1)
    {
        target.getVariables()[0] = pValue;
        target.getVariables()[1] = qValue;
        target.getVariables()[2] = dValue;
    }

    // Residuals are compared by their printed form, which shows the operators, the bounds and the
    // operands in one string.
    static std::string text(const MitlExprRef& formula)
    {
        std::ostringstream out;
        out << *formula;
        return out.str();
    }
};

// ---- Alterator -------------------------------------------------------------

struct ProgressCase
{
    const char* name;
    // Builds the formula over the atoms p and q.
    std::function<MitlExprRef(const MitlExprRef&, const MitlExprRef&)> formula;
    bool p;
    bool q;
    // Length of the step; the formula is judged on the state that holds during it.
    double delay;
    const char* residual;
    // Exact number of evaluations, so that both a missing and a needless look at an atom fail the
    // case.
    int pEvaluations;
    int qEvaluations;
};

MitlExprRef until(const MitlExprRef& l, const MitlExprRef& r, double lo, double hi)
{
    // The last argument is the star value; the residual of an until built here is expected to
    // return 0 from getStar too.
    return new MitlUntil(l, r, lo, hi, 0);
}

MitlExprRef release(const MitlExprRef& l, const MitlExprRef& r, double lo, double hi)
{
    return new MitlRelease(l, r, lo, hi, 0);
}

// The window is counted from the start of the step, so a delay moves it towards 0: over [0,5] a
// delay of 2 leaves [0,3], and over [3,5] a delay of 1 leaves [2,4]. A window the step reaches or
// passes may be decided at once, from the values that hold throughout the step.
TEST_F(MitlProgression, RewritesEachOperatorOverOneStep)
{
    auto atomP = [](const MitlExprRef& a, const MitlExprRef&) { return a; };
    auto next = [](const MitlExprRef& a, const MitlExprRef&) -> MitlExprRef {
        return new MitlNext(a);
    };
    auto u05 = [](const MitlExprRef& a, const MitlExprRef& b) { return until(a, b, 0, 5); };
    auto u35 = [](const MitlExprRef& a, const MitlExprRef& b) { return until(a, b, 3, 5); };
    auto u35Next = [](const MitlExprRef& a, const MitlExprRef& b) {
        return until(a, new MitlNext(b), 3, 5);
    };
    // The atom reads a clock, whose value changes during the step, so its value at the start says
    // nothing about the window. It counts into qCount, and the expected 0 shows that it is not
    // evaluated.
    auto u35x = [this](const MitlExprRef& a, const MitlExprRef&) {
        return until(a, atom("x >= 0", &qCount), 3, 5);
    };
    auto r05 = [](const MitlExprRef& a, const MitlExprRef& b) { return release(a, b, 0, 5); };
    auto r35Next = [](const MitlExprRef& a, const MitlExprRef& b) {
        return release(new MitlNext(a), b, 3, 5);
    };
    auto r35 = [](const MitlExprRef& a, const MitlExprRef& b) { return release(a, b, 3, 5); };
    auto conj = [](const MitlExprRef& a, const MitlExprRef& b) -> MitlExprRef {
        return new MitlConj(a, b);
    };
    auto disj = [](const MitlExprRef& a, const MitlExprRef& b) -> MitlExprRef {
        return new MitlDisj(a, b);
    };
    auto nextAndUntil = [](const MitlExprRef& a, const MitlExprRef& b) -> MitlExprRef {
        return new MitlConj(new MitlNext(a), until(a, b, 0, 5));
    };
    auto untilOrRelease = [](const MitlExprRef& a, const MitlExprRef& b) -> MitlExprRef {
        return new MitlDisj(until(a, b, 0, 5), release(b, a, 1, 4));
    };
    // Two delays lie just off a bound. With 3 + 1e-12 the window [3,5] counts as beginning at the
    // end of the step, so q is not looked at and [0,2] is left. With 5 + 1e-11 the window [0,5]
    // counts as closing at the end, so the until stays open, with an upper bound of -1e-11,
    // instead of becoming false. The release cases mirror the until: q has to hold from the
    // window's start until p releases it.
    const ProgressCase cases[] = {
        {"atom holds, no delay", atomP, true, false, 0, "(true)", 1, 0},
        {"atom fails, long delay", atomP, false, true, 7.5, "(false)", 1, 0},
        {"next is the operand, unevaluated", next, true, true, 3, "p", 0, 0},
        {"until shifted", u05, true, false, 2, "(pU[0;3]q)", 1, 1},
        {"until past its window, q", u05, false, true, 7, "(true)", 0, 1},
        {"until past its window, no q", u05, true, false, 7, "(false)", 0, 1},
        {"until closing now, q", u05, false, true, 5, "(true)", 1, 1},
        {"until closing now, p", u05, true, false, 5, "(pU[0;0]q)", 1, 1},
        {"until closing now, neither", u05, false, false, 5, "(false)", 1, 1},
        {"until not begun, p", u35, true, true, 1, "(pU[2;4]q)", 1, 0},
        {"until not begun, no p", u35, false, true, 1, "(false)", 1, 0},
        {"until begins at the step's end", u35, true, false, 3, "(pU[0;2]q)", 1, 0},
        // p and q hold through the whole step, over [3,5] too.
        {"until jumped over", u35, true, true, 6, "(true)", 1, 1},
        {"until inside the step, no q", u35, true, false, 6, "(false)", 1, 1},
        {"until inside the step, no p before it", u35, false, true, 6, "(false)", 1, 1},
        {"until begins within the step, q", u35, true, true, 4, "(true)", 1, 1},
        {"until begins within the step, no q", u35, true, false, 4, "(pU[0;1]q)", 1, 1},
        {"until begins within the step, no p", u35, false, true, 4, "(false)", 1, 1},
        {"until begins at the step's end, rounded", u35, true, true, 3 + 1e-12, "(pU[0;2]q)", 1,
         0},
        {"until closing at the step's end, rounded", u05, true, false, 5 + 1e-11,
         "(pU[0;-1e-11]q)", 1, 1},
        {"until of a clock atom jumped over", u35x, true, true, 6, "(false)", 0, 0},
        {"until of a next jumped over", u35Next, true, true, 6, "(false)", 0, 0},
        {"until of a next begins within the step", u35Next, true, true, 4, "(pU[0;1](X q))", 1,
         0},
        {"release jumped over, q", r35, false, true, 6, "(true)", 0, 1},
        {"release jumped over, no q", r35, true, false, 6, "(false)", 0, 1},
        {"release shifted", r05, false, true, 2, "(pR[0;3]q)", 1, 1},
        {"release released", r05, true, true, 2, "(true)", 1, 1},
        {"release broken", r05, true, false, 2, "(false)", 1, 1},
        {"release not begun, q", r35, true, true, 1, "(pR[2;4]q)", 0, 1},
        {"release not begun, no q", r35, true, false, 1, "(false)", 0, 1},
        {"release released within the step", r35, true, true, 4, "(true)", 1, 1},
        {"release begins within the step", r35, false, true, 4, "(pR[0;1]q)", 1, 1},
        {"release broken before it begins", r35, true, false, 4, "(false)", 1, 1},
        {"release by a next, within the step", r35Next, true, true, 4, "((X p)R[0;1]q)", 0, 1},
        {"conjunction, left false", conj, false, true, 1, "(false)", 1, 1},
        {"conjunction, both true", conj, true, true, 1, "(true)", 1, 1},
        {"disjunction, left true", disj, true, false, 1, "(true)", 1, 1},
        {"disjunction, both false", disj, false, false, 1, "(false)", 1, 1},
        {"next and until", nextAndUntil, true, false, 1, "(p/\\(pU[0;4]q))", 1, 1},
        {"until or release", untilOrRelease, true, false, 1.5,
         "((pU[0;3.5]q)\\/(qR[0;2.5]p))", 2, 2},
    };
    for (const ProgressCase& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share the two atoms of the fixture, so the counters have to be reset each
        // time.
        pCount = qCount = 0;
        set(*state, c.p, c.q);
        const MitlExprRef formula = c.formula(p, q);
        Alterator alterator;
        const MitlExprRef residual = alterator.progress(formula, state.get(), c.delay);
        EXPECT_EQ(text(residual), c.residual);
        EXPECT_EQ(pCount, c.pEvaluations);
        EXPECT_EQ(qCount, c.qEvaluations);
        // The formula is printed again and compared with a newly built one: progressing has to
        // create new nodes, since others may hold the old ones.
        EXPECT_EQ(text(formula), text(c.formula(p, q))) << "the formula itself changed";
    }
}

// The residual carries the operands of the original, not copies of them.
TEST_F(MitlProgression, ResidualSharesTheUnchangedOperands)
{
    set(*state, true, false);
    Alterator alterator;
    // The until is a temporary that is gone after this statement, so the residual has to hold the
    // operands through its own handles.
    const MitlExprRef shifted = alterator.progress(until(p, q, 0, 5), state.get(), 2);
    const auto* node = dynamic_cast<MitlUntil*>(shifted.get());
    // Stops here if the residual is not an until, before node is dereferenced.
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getLeft(), p);
    EXPECT_EQ(node->getRight(), q);
    EXPECT_EQ(node->getStar(), 0);

    const MitlExprRef inner = until(p, q, 1, 2);
    // A next hands back the very node of its operand. The window [1,2] is not shifted by the delay
    // of 1, because it starts counting after the step.
    EXPECT_EQ(alterator.progress(new MitlNext(inner), state.get(), 1), inner);
}

// A formula and its residuals hold each other only through their handles:
// once the last one goes, every node is released. Under the leak checker a
// missed release fails the whole program.
TEST_F(MitlProgression, ReferenceCountsBalance)
{
    // The fixture holds its own handles to p and q, so the counts are compared with these starting
    // values and not with 0.
    const int32_t pBefore = p->references();
    const int32_t qBefore = q->references();
    {
        // The first step strips the next and moves the release to [1,8]. As p and q both hold, the
        // until is met in the second step and the release no later than in the third, so the last
        // delays progress a formula that is already constant. The inner scope then drops the last
        // handle.
        MitlExprRef formula = new MitlConj(new MitlNext(until(p, q, 0, 5)), release(q, p, 2, 9));
        set(*state, true, true);
        Alterator alterator;
        for (double delay : {1.0, 1.0, 0.5, 3.0, 7.0})
            formula = alterator.progress(formula, state.get(), delay);
        EXPECT_TRUE(formula->isFalse() || formula->isTrue()) << text(formula);
    }
    EXPECT_EQ(p->references(), pBefore);
    EXPECT_EQ(q->references(), qBefore);
}

// ---- ConcreteMitlQuery -----------------------------------------------------

class MitlQueryStage : public MitlProgression
{
protected:
    MitlQueryStage()
    {
        query.setDecidedFlag(&decided);
        query.setVerdictFlag(&verdict);
        // The query keeps the address and reads the delay when put runs, so a test sets delay
        // before each call.
        query.setDelaySource(&delay);
    }

    // The state after a step, with its values.
    std::unique_ptr<ConcreteState> after(bool pValue, bool qValue, int32_t dValue = 1)
    {
        // A copy, so that the fixture's own state keeps the values the step started with.
        auto next = std::make_unique<ConcreteState>(*state);
        set(*next, pValue, qValue, dValue);
        return next;
    }

    ConcreteMitlQuery query;
    bool decided = false;
    bool verdict = false;
    double delay = 0;
};

// Each step is judged on the state it started in: the state after the
// transition only becomes the previous state of the next step.
TEST_F(MitlQueryStage, JudgesEachStepOnItsStartState)
{
    const MitlExprRef formula = until(p, q, 0, 5);
    query.setFormula(formula);
    EXPECT_EQ(query.getFormula(), formula);
    set(*state, true, false);
    // The first step has no earlier put to supply its start state, so it is set by hand.
    query.setPreviousState(*state);

    // The run starts with p true and q false, so the first step of 1.5 only shifts [0,5] to
    // [0,3.5]. The second step starts in the state where q is true, which meets the until although
    // q is false again afterwards.
    const struct
    {
        double delay;
        bool p, q; // the state after the step
        const char* residual;
        bool decided;
    } steps[] = {
        // q holds after the first step, but the step is judged on its start.
        {1.5, false, true, "(pU[0;3.5]q)", false},
        {1.0, false, false, "(true)", true},
    };
    for (const auto& s : steps) {
        delay = s.delay;
        auto next = after(s.p, s.q);
        EXPECT_EQ(query.put(next.get()), s.decided);
        EXPECT_EQ(text(query.getFormula()), s.residual);
        EXPECT_EQ(decided, s.decided);
        EXPECT_EQ(verdict, s.decided);
        // The query keeps a copy, not the run's state.
        ASSERT_NE(query.getPreviousState(), nullptr);
        EXPECT_NE(query.getPreviousState(), next.get());
        set(*next, !s.p, !s.q);
        // next has just been overwritten with the opposite values, so these comparisons fail if
        // the query shares memory with it.
        EXPECT_EQ(query.getPreviousState()->getVariables()[0], int32_t(s.p));
        EXPECT_EQ(query.getPreviousState()->getVariables()[1], int32_t(s.q));
    }
    // The counter covers the steps since the last setFormula, which starts it again from 0.
    EXPECT_EQ(query.getSteps(), 2);
    query.setFormula(formula);
    EXPECT_EQ(query.getSteps(), 0);
}

TEST_F(MitlQueryStage, ReportsAFalseVerdictAndLeavesFlagsOfUndecidedSteps)
{
    // X p: the first step leaves p for the second, which reads the state
    // reached by the first.
    query.setFormula(new MitlNext(p));
    set(*state, true, true);
    query.setPreviousState(*state);
    delay = 2;
    // An undecided step writes neither flag and answers the verdict flag.
    verdict = true;
    auto first = after(false, true);
    EXPECT_TRUE(query.put(first.get()));
    EXPECT_FALSE(decided);
    EXPECT_TRUE(verdict);
    EXPECT_EQ(text(query.getFormula()), "p");

    auto second = after(true, true);
    // p is true in the state passed in but false in the one left by the first step, and the latter
    // decides: the answer is false.
    EXPECT_FALSE(query.put(second.get()));
    EXPECT_TRUE(decided);
    EXPECT_FALSE(verdict);
}

TEST_F(MitlQueryStage, AnAtomThatCannotBeEvaluatedChangesNothing)
{
    // With d = 0 the division cannot be evaluated, which is the failure the test needs.
    const ZEPH::expr_t source = buildExpressionFromText("10 / d > 0", &step.model.model, true);
    const MitlExprRef divides = new MitlAtom(
        step.model.compiler->buildPredicate(source, ExpressionRef()), source);
    const MitlExprRef formula = new MitlConj(p, divides);
    query.setFormula(formula);
    set(*state, true, false, 0);
    // The state before the step has d = 0 and the one after it has d = 5, so the exception also
    // shows which of them is evaluated.
    query.setPreviousState(*state);
    const ConcreteState* previous = query.getPreviousState();
    // Both flags start as true, so a reset on the way to the exception would be seen.
    decided = true;
    verdict = true;
    delay = 1;
    auto next = after(false, true, 5);
    EXPECT_THROW(query.put(next.get()), CannotEvaluateExpression);
    // put must not store anything before the whole formula has been progressed: formula, flags and
    // previous state are all as they were.
    EXPECT_EQ(query.getFormula(), formula);
    EXPECT_TRUE(decided);
    EXPECT_TRUE(verdict);
    EXPECT_EQ(query.getPreviousState(), previous);
    EXPECT_EQ(previous->getVariables()[2], 0);
    // The left operand was evaluated once before the right one threw, so the exception came from
    // the middle of the work.
    EXPECT_EQ(pCount, 1);
}

// A run is decided before a step only where the step's delay cannot change
// the verdict: every delay, from none to for ever, must leave the same
// constant, and one that leaves an obligation for some delay must not be
// decided early.
TEST_F(MitlQueryStage, DecidesBeforeAStepWhatEveryDelayDecidesAlike)
{
    // An infinite delay stands for a step that never ends, past the end of each window.
    const double forever = std::numeric_limits<double>::infinity();
    const MitlExprRef formulas[] = {
        p,
        new MitlNext(p),
        new MitlNext(new MitlTrue),
        new MitlNext(new MitlFalse),
        until(p, q, 0, 5),
        until(p, q, 3, 5),
        until(p, q, 0, 0),
        release(p, q, 0, 5),
        release(p, q, 3, 5),
        release(p, q, 0, 0),
        until(p, new MitlNext(q), 3, 5),
        release(new MitlNext(p), q, 3, 5),
        until(p, until(q, p, 0, 2), 1, 3),
        release(until(q, p, 2, 4), q, 0, 3),
        new MitlConj(p, until(p, q, 3, 5)),
        new MitlDisj(q, release(p, q, 3, 5)),
        new MitlConj(new MitlNext(q), p),
    };
    for (const MitlExprRef& formula : formulas) {
        // Bit 0 is p and bit 1 is q, so 0 to 3 run through all four combinations; 2 means p false
        // and q true.
        for (const int values : {0, 1, 2, 3}) {
            const bool pValue = values & 1;
            const bool qValue = values & 2;
            SCOPED_TRACE(text(formula) + " p=" + std::to_string(pValue) +
                         " q=" + std::to_string(qValue));
            set(*state, pValue, qValue);
            query.setFormula(formula);
            query.setPreviousState(*state);
            decided = verdict = false;
            // For pU[3,5]q with p false each delay gives false, so it can be decided here. With p
            // and q true a delay of 1 leaves pU[2;4]q while a delay of 6 gives true, so it has to
            // wait.
            const bool early = query.decideBeforeStep();
            EXPECT_EQ(decided, early);
            if (early)
                EXPECT_TRUE(verdict ? query.getFormula()->isTrue() : query.getFormula()->isFalse());
            else
                EXPECT_EQ(query.getFormula(), formula);
            Alterator alterator;
            // The delays fall before, on, inside and beyond the bounds of the windows above.
            for (const double d : {0.0, 0.5, 1.0, 2.0, 3.0, 4.0, 5.0, 6.0, forever}) {
                const MitlExprRef residual = alterator.progress(formula, state.get(), d);
                if (early) {
                    EXPECT_EQ(text(residual), verdict ? "(true)" : "(false)") << "delay " << d;
                } else if (d == 0.0) {
                    // The opposite check: where the query declined to decide, a step of no length
                    // must leave something open. Otherwise a query that never decides early would
                    // pass.
                    EXPECT_FALSE(residual->isTrue() || residual->isFalse()) << text(residual);
                }
            }
        }
    }
}

TEST_F(MitlQueryStage, TakesOnlyAFormulaFromItsKey)
{
    // Nothing to progress yet: a misuse, not a verdict.
    ConcreteMitlQuery unset;
    // A new query holds a null formula until setFormula is called.
    EXPECT_EQ(unset.getFormula(), nullptr);
    EXPECT_THROW(unset.put(state.get()), Bug);
}

TEST_F(MitlQueryStage, ReleasesTheFormulaAndItsResidualsWhenDestroyed)
{
    const int32_t before = p->references();
    {
        // A separate query in an inner scope, so that its destruction can be observed while the
        // fixture's own query lives on.
        ConcreteMitlQuery owner;
        bool ownDecided = false;
        bool ownVerdict = false;
        owner.setDecidedFlag(&ownDecided);
        owner.setVerdictFlag(&ownVerdict);
        owner.setDelaySource(&delay);
        // The bound of 8 outlasts the three steps of 1, which leave pU[0;5]q. The query is
        // therefore destroyed while it still holds an undecided residual, and not just a constant.
        owner.setFormula(until(p, q, 0, 8));
        set(*state, true, false);
        owner.setPreviousState(*state);
        delay = 1;
        for (int i = 0; i < 3; ++i)
            owner.put(state.get());
        // Shows that the query does hold p at this point; without it the final comparison could
        // pass with nothing to release.
        EXPECT_GT(p->references(), before);
    }
    EXPECT_EQ(p->references(), before);
}

} // namespace
