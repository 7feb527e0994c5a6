// Properties "MITL: ..." compiled into formula trees whose atoms are
// predicates.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "compiler_fixture.h"
#include "model/parser/parser.h"
#include "model/parser/system_builder.h"
#include "model/typecheck/typechecker.h"
#include "verifier/system/exceptions.h"
#include "verifier/system/mitl.h"

namespace {

using namespace compiler_testing;
using namespace ZEPH;

// Takes each query off the builder's stack and checks it, as the model
// checker's property builder does.
class QueryReader : public SystemBuilder
{
public:
    explicit QueryReader(TimedAutomataSystem* system) : SystemBuilder(system), checker(system) {}

    void property() override
    {
        // The handle is copied out before the pop removes its stack entry, and it is checked
        // before it is stored, so queries holds expressions that have been through the checker.
        expr_t query = getFragments()[0];
        getFragments().pop();
        checker.checkProperty(query);
        queries.push_back(query);
    }

    TypeChecker checker;
    // Grows by one entry per property read; formula() expects to find exactly one.
    std::vector<expr_t> queries;
};

class MitlProperties : public ::testing::Test
{
protected:
    CompiledModel m;

    // The formula under "MITL: ".
    expr_t formula(const std::string& text)
    {
        QueryReader reader(&m.model);
        parsePropertyText(text.c_str(), &reader);
        EXPECT_TRUE(m.model.getErrors().empty()) << text << ": " << m.diagnostics();
        // A function that returns a value cannot use ASSERT_EQ, which returns without one, so the
        // empty case is caught separately before queries[0] is touched.
        EXPECT_EQ(reader.queries.size(), 1u) << text;
        if (reader.queries.empty())
            return expr_t();
        EXPECT_EQ(reader.queries[0].getKind(), MITL_FORMULA) << text;
        return reader.queries[0].getChild(0);
    }

    MitlExprRef build(const std::string& text) { return m.compiler->buildMitlFormula(formula(text)); }

    static std::string text(const MitlExprRef& f)
    {
        std::ostringstream out;
        out << *f;
        return out.str();
    }
};

TEST_F(MitlProperties, UntilHoldsItsBoundsAndAtomsOverPredicates)
{
    const MitlExprRef f = build("MITL (flag U[2;5] x < 3)");
    auto* until = dynamic_cast<MitlUntil*>(f.get());
    ASSERT_NE(until, nullptr);
    EXPECT_EQ(until->getLower(), 2.0);
    EXPECT_EQ(until->getUpper(), 5.0);
    EXPECT_EQ(until->getStar(), 0);
    // The two operands are told apart by what they hold: flag gives a trivial proposition, x < 3 a
    // clock expression.
    auto* left = dynamic_cast<MitlAtom*>(until->getLeft().get());
    auto* right = dynamic_cast<MitlAtom*>(until->getRight().get());
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    EXPECT_TRUE(left->getProposition()->isTrivial());
    EXPECT_NE(dynamic_cast<ClockExpr*>(right->getProposition().get()), nullptr);
    EXPECT_EQ(text(f), "(flagU[2;5]x < 3)");
}

TEST_F(MitlProperties, EveryConnectiveBecomesItsFormula)
{
    const struct
    {
        const char* property;
        const char* text;
        int32_t depth;
    } cases[] = {
        {"MITL (X (X flag))", "(X (X flag))", 3},
        {"MITL (flag /\\ (a > 1 \\/ c))", "(flag/\\(a > 1\\/c))", 3},
        {"MITL (flag R[0;3] (X c))", "(flagR[0;3](X c))", 3},
        {"MITL x - y <= 4", "x - y <= 4", 1},
    };
    for (const auto& c : cases) {
        const MitlExprRef f = build(c.property);
        EXPECT_EQ(text(f), c.text);
        EXPECT_EQ(f->getDepth(), c.depth) << c.property;
    }
    // The printed text does not prove which class is behind it, so these connectives are checked
    // by their dynamic type.
    EXPECT_NE(dynamic_cast<MitlRelease*>(build("MITL (flag R[1;4] c)").get()), nullptr);
    EXPECT_NE(dynamic_cast<MitlConj*>(build("MITL (flag /\\ c)").get()), nullptr);
    EXPECT_NE(dynamic_cast<MitlDisj*>(build("MITL (flag \\/ c)").get()), nullptr);
}

// The grammar takes literal bounds only; a bound written as an expression
// is computed all the same.
TEST_F(MitlProperties, BoundsAreEvaluated)
{
    const expr_t a = expr_t::createUnary(MITL_ATOM, m.parse("flag"));
    const expr_t b = expr_t::createUnary(MITL_ATOM, m.parse("c"));
    // The children are the left operand, the lower bound, the upper bound and the right operand,
    // in this order. The bounds come out as 2 and 6, that is 3 - 1 and 3 * 2.
    const expr_t until = expr_t::createNary(MITL_UNTIL, {a, m.parse("N - 1"), m.parse("N * 2"), b});
    const MitlExprRef f = m.compiler->buildMitlFormula(until);
    EXPECT_EQ(static_cast<MitlUntil&>(*f).getLower(), 2.0);
    EXPECT_EQ(static_cast<MitlUntil&>(*f).getUpper(), 6.0);

    // The lower bound 0 is a constant, but the upper bound n cannot be evaluated while compiling,
    // so the build throws instead of taking a value from some state.
    const expr_t unknown =
        expr_t::createNary(MITL_RELEASE, {a, expr_t::createConstant(0), m.parse("n"), b});
    EXPECT_THROW(m.compiler->buildMitlFormula(unknown), CannotEvaluateExpression);
}

TEST_F(MitlProperties, APlainPredicateIsNoFormula)
{
    try {
        // flag comes without the MITL_ATOM node that wraps the predicates above. The compiler does
        // not add it by itself but raises a Bug, not the CompileError that a refused atom gives.
        m.compiler->buildMitlFormula(m.parse("flag"));
        FAIL() << "no Bug";
    } catch (const Bug& e) {
        EXPECT_STREQ(e.what(), "Not an MITL formula");
    }
}

// Any typed expression passes as an atom; one that is no state predicate
// is the client's error.
TEST_F(MitlProperties, AnAtomThatIsNoPredicateIsACompileErrorAtTheNode)
{
    const struct
    {
        const char* property;
        expr_t (*node)(const expr_t& formula);  // the refused node
        const char* message;
    } cases[] = {
        {"MITL (x + 1)", [](const expr_t& f) { return f.getChild(0); },
         "Operation 0 not supported."},
        {"MITL (!deadlock)", [](const expr_t& f) { return f.getChild(0).getChild(0); },
         "Operation 99 not supported."},
        {"MITL (flag U[0;1] x' == 0)", [](const expr_t& f) { return f.getChild(3).getChild(0); },
         "Operation 14 not supported."},
    };
    for (const auto& c : cases) {
        // The same tree goes to the compiler and to c.node, which walks down to the refused node.
        // In the until formula child 3 is the right operand, an atom, and its child 0 is the
        // condition x' == 0.
        const expr_t f = formula(c.property);
        try {
            m.compiler->buildMitlFormula(f);
            // ADD_FAILURE does not leave the function, so the remaining cases still run.
            ADD_FAILURE() << "no error for " << c.property;
        } catch (const CompileError& e) {
            EXPECT_STREQ(e.what(), c.message);
            const position_t& at = c.node(f).getPosition();
            EXPECT_EQ(e.getPosition(), TextRange(at.start, at.end)) << c.property;
        }
    }
}

} // namespace
