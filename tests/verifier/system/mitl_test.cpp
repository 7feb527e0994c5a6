// The formula objects of timed temporal logic: their shape, text and the
// behaviour every formula shares.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "model/core/symbol.h"
#include "model/core/type.h"
#include "verifier/system/clock_expression.h"
#include "verifier/system/exceptions.h"
#include "verifier/system/mitl.h"

namespace {

using namespace ZEPH;

// Supplies atoms over two fixed propositions. a() and b() build a new atom at each call but reuse
// the handles p and q, so tests can recognise the propositions by identity.
class MitlFormulas : public ::testing::Test
{
protected:
    scope_t names = scope_t::create();
    ExpressionRef p = new Constant(11);
    ExpressionRef q = new Constant(12);

    expr_t name(const std::string& text)
    {
        return expr_t::createIdentifier(names.addSymbol(text, type_t::createPrimitive(BOOL)));
    }
    MitlExprRef atom(const std::string& text, const ExpressionRef& proposition)
    {
        // An atom pairs the proposition to be evaluated with the source expression to be printed;
        // the two are independent, and the tests use that to give a constant a readable name.
        return new MitlAtom(proposition, name(text));
    }
    MitlExprRef a() { return atom("a", p); }
    MitlExprRef b() { return atom("b", q); }

    static std::string text(const MitlExprRef& formula)
    {
        std::ostringstream out;
        out << *formula;
        return out.str();
    }
};

TEST_F(MitlFormulas, PrintEachConnectiveAroundItsOperands)
{
    // Binary connectives and next bring their own brackets, and the constants are bracketed too.
    // The two numbers are the interval, written without needless decimals, and a last argument of
    // 1 adds a star behind it.
    const struct
    {
        MitlExprRef formula;
        const char* text;
    } cases[] = {
        {a(), "a"},
        {new MitlUntil(a(), b(), 0, 5, 0), "(aU[0;5]b)"},
        {new MitlRelease(a(), b(), 2.5, 7, 0), "(aR[2.5;7]b)"},
        {new MitlUntil(a(), b(), 1, 3, 1), "(aU[1;3]*b)"},
        {new MitlConj(a(), b()), "(a/\\b)"},
        {new MitlDisj(a(), b()), "(a\\/b)"},
        {new MitlNext(a()), "(X a)"},
        {new MitlNext(new MitlConj(new MitlTrue, new MitlFalse)), "(X ((true)/\\(false)))"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(text(c.formula), c.text);

    // An atom is written as its source expression, assignments with " = ".
    const expr_t assignment = expr_t::createBinary(ASSIGN, name("v"), expr_t::createConstant(1));
    EXPECT_EQ(text(new MitlAtom(p, assignment)), "v = 1");
}

TEST_F(MitlFormulas, DepthCountsTheLongestChainOfConnectives)
{
    const struct
    {
        MitlExprRef formula;
        int32_t depth;
    } cases[] = {
        {new MitlTrue, 0},
        {new MitlFalse, 0},
        {a(), 1},
        {new MitlNext(new MitlNext(a())), 3},
        {new MitlNext(new MitlUntil(a(), b(), 0, 1, 0)), 3},
        {new MitlConj(new MitlNext(new MitlNext(a())), b()), 4},
        {new MitlRelease(a(), new MitlDisj(a(), new MitlNext(b())), 0, 1, 0), 4},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.formula->getDepth(), c.depth) << text(c.formula);
}

TEST_F(MitlFormulas, HasNextFindsANextOperatorAnywhere)
{
    EXPECT_FALSE(MitlExprRef(new MitlUntil(a(), b(), 0, 1, 0))->hasNext());
    // The next operator sits in the right operand here and in the left one below, so a search that
    // looks at one side fails one of the two.
    EXPECT_TRUE(MitlExprRef(new MitlConj(a(), new MitlNext(b())))->hasNext());
    EXPECT_TRUE(MitlExprRef(new MitlDisj(new MitlNext(a()), b()))->hasNext());
    EXPECT_TRUE(MitlExprRef(new MitlRelease(a(), new MitlNext(b()), 0, 1, 0))->hasNext());
    EXPECT_FALSE(MitlExprRef(new MitlTrue)->hasNext());
}

TEST_F(MitlFormulas, CollectAtomsKeepsTreeOrderAndDuplicates)
{
    const MitlExprRef same = a();
    std::vector<ExpressionRef> atoms;
    // The same atom object is used on both sides and is still collected twice, so positions in the
    // list match the atoms of the tree from left to right.
    MitlExprRef(new MitlDisj(same, same))->collectAtoms(atoms);
    ASSERT_EQ(atoms.size(), 2u);
    EXPECT_EQ(atoms[0], p);
    EXPECT_EQ(atoms[1], p);

    const ExpressionRef r = new Constant(13);
    atoms.clear();
    MitlExprRef(new MitlUntil(new MitlNext(b()), new MitlConj(a(), atom("r", r)), 0, 1, 0))
        ->collectAtoms(atoms);
    // The order is q, p, r because the left operand of the until is finished before the right one,
    // through the nested next and conjunction.
    EXPECT_EQ(atoms, (std::vector<ExpressionRef>{q, p, r}));

    atoms.clear();
    MitlExprRef(new MitlConj(new MitlTrue, new MitlFalse))->collectAtoms(atoms);
    EXPECT_TRUE(atoms.empty());
}

// The monitor alone decides a formula; anything that treats one as an
// ordinary expression gets nothing from it.
TEST_F(MitlFormulas, AreInertAsExpressions)
{
    // Counts visits to the kinds of node a proposition could be. The atoms hold constants, so the
    // count would rise if accept on a formula went on into them.
    struct Counting : ExpressionVisitor
    {
        int visits = 0;
        void visitConstant(Constant&) override { ++visits; }
        void visitClock(ClockExpr&) override { ++visits; }
    } visitor;

    const std::vector<MitlExprRef> formulas = {a(), new MitlNext(a()), new MitlTrue,
                                               new MitlUntil(a(), b(), 0, 1, 0)};
    for (const MitlExprRef& formula : formulas) {
        EXPECT_EQ(formula->evaluate(nullptr), 0) << text(formula);
        // negate gives back the same object, so it must not be used to obtain the opposite of a
        // formula.
        EXPECT_EQ(formula->negate().get(), formula.get()) << text(formula);
        EXPECT_FALSE(formula->isConstant());
        formula->accept(visitor);
        // Read sets are refused with a Bug instead of coming back empty, so a caller cannot
        // mistake a formula for an expression that reads nothing.
        try {
            formula->getReads();
            ADD_FAILURE() << "no Bug for " << text(formula);
        } catch (const Bug& e) {
            EXPECT_STREQ(e.what(), "getReads should not be called on MitlExpressions");
        }
    }
    EXPECT_EQ(visitor.visits, 0);
    // True is the only formula that holds at once, false the only that fails.
    EXPECT_TRUE(MitlExprRef(new MitlTrue)->isTrue());
    EXPECT_FALSE(MitlExprRef(new MitlTrue)->isFalse());
    EXPECT_TRUE(MitlExprRef(new MitlFalse)->isFalse());
    EXPECT_FALSE(a()->isTrue());
    EXPECT_FALSE(a()->isFalse());
}

TEST_F(MitlFormulas, AnAtomIsTrivialExactlyWhenItsPropositionIs)
{
    // Clock 1 less clock 0 < 5, a constraint that narrows zones and so is not trivial.
    const ClockConstraint bound(new Constant(1), new Constant(0), new Constant(5), true, {1},
                                {0}, 5, 5, {});
    EXPECT_TRUE(a()->isTrivial());
    EXPECT_FALSE(atom("x", new ClockExpr(bound))->isTrivial());
    // A connective is not trivial even when both operands are.
    EXPECT_FALSE(MitlExprRef(new MitlConj(a(), b()))->isTrivial());
    EXPECT_TRUE(MitlExprRef(new MitlFalse)->isTrivial());
}

TEST_F(MitlFormulas, EachClassCallsItsOwnVisitWithAHandleToItself)
{
    // Notes which visit method was called and with which object. The bare pointers stay valid
    // because the table of cases below owns the formulas.
    struct Recording : MitlVisitor
    {
        std::vector<std::pair<std::string, const MitlExpr*>> seen;
        int32_t references = 0;
        void note(const char* what, const MitlExpr* formula)
        {
            seen.emplace_back(what, formula);
            // The count has to be read here, while the handle passed to the visit method still
            // exists; after the call it has dropped again.
            references = formula->references();
        }
        void visitConj(const base::ObjectRef<MitlConj>& f) override { note("conj", f.get()); }
        void visitDisj(const base::ObjectRef<MitlDisj>& f) override { note("disj", f.get()); }
        void visitUntil(const base::ObjectRef<MitlUntil>& f) override { note("until", f.get()); }
        void visitRelease(const base::ObjectRef<MitlRelease>& f) override
        {
            note("release", f.get());
        }
        void visitAtom(const base::ObjectRef<MitlAtom>& f) override { note("atom", f.get()); }
        void visitNext(const base::ObjectRef<MitlNext>& f) override { note("next", f.get()); }
        void visitTrue(const base::ObjectRef<MitlTrue>& f) override { note("true", f.get()); }
        void visitFalse(const base::ObjectRef<MitlFalse>& f) override { note("false", f.get()); }
    } visitor;

    const struct
    {
        MitlExprRef formula;
        const char* visit;
    } cases[] = {
        {new MitlConj(a(), b()), "conj"},
        {new MitlDisj(a(), b()), "disj"},
        {new MitlUntil(a(), b(), 0, 1, 0), "until"},
        {new MitlRelease(a(), b(), 0, 1, 0), "release"},
        {a(), "atom"},
        {new MitlNext(a()), "next"},
        {new MitlTrue, "true"},
        {new MitlFalse, "false"},
    };
    for (const auto& c : cases) {
        visitor.seen.clear();
        c.formula->acceptMitl(visitor);
        // Stops before seen[0] is read if nothing was recorded. Exactly one entry also shows that
        // acceptMitl does not descend: the conjunction's two atoms are not visited.
        ASSERT_EQ(visitor.seen.size(), 1u) << c.visit;
        EXPECT_EQ(visitor.seen[0].first, c.visit);
        EXPECT_EQ(visitor.seen[0].second, c.formula.get());
        // The caller's handle and the visitor's own.
        EXPECT_EQ(visitor.references, 2) << c.visit;
        // The handle made for the visit shares the count kept in the object, so releasing it must
        // leave the caller's handle as the sole owner and the formula alive.
        EXPECT_EQ(c.formula->references(), 1) << c.visit;
    }
}

} // namespace
