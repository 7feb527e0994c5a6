/*
 * Checks the expression trees that the builder leaves in its fragments, and the errors that end up
 * in the system, for quantifiers, probability and simulation queries, and MITL formulas. The
 * binder tests go through the parser with parse(), while the query and MITL tests put integer
 * operands in place with push() and call the builder directly. Operands have to be pushed in the
 * order the builder method takes them, and the results are compared through node kinds and the
 * text from children(). gtest creates a new fixture for every test, so declarations, errors and
 * fragments do not carry over.
 */
#include "model/core/system.h"
#include "model/parser/expression_builder.h"
#include "model/parser/parser.h"
#include "tests/case_name.h"
#include "tests/model/node_kind_name.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ZEPH;

namespace
{
    // int a[4]; int x; with an expression builder over them.
    class QueryBuilderTest : public ::testing::Test
    {
    protected:
        // Must stay declared before builder: members are constructed in declaration order, and the
        // builder receives this object's address.
        TimedAutomataSystem system;
        ExpressionBuilder builder{&system};

        // Runs after both members are constructed, so the two variables are added to a system the
        // builder already points to.
        void SetUp() override
        {
            type_t intType = type_t::createPrimitive(INT);
            type_t index = type_t::createRange(intType, expr_t::createConstant(0),
                                               expr_t::createConstant(3), position_t());
            system.addVariable(system.getGlobals(), type_t::createArray(intType, index, position_t()),
                               "a", expr_t());
            system.addVariable(system.getGlobals(), intType, "x", expr_t());
        }

        // Returns the fragment at index 0 after parsing. The status check uses EXPECT because
        // gtest's ASSERT macros cannot be used in a function that returns a value. A type error
        // that is merely reported still gives status 0, as the bool binder test shows.
        expr_t parse(const char* text)
        {
            EXPECT_EQ(parseTextPart(text, &builder, true, S_EXPRESSION, ""), 0) << text;
            return builder.getFragments()[0];
        }

        // Reduces the system's errors to their message texts, so that a test can compare the whole
        // list at once; an empty list means that no error was reported.
        std::vector<std::string> messages() const
        {
            std::vector<std::string> all;
            for (const auto& d : system.getErrors())
                all.push_back(d.message);
            return all;
        }

        // The last value of the list is pushed last, so {10, 7} leaves 7 as the newest operand.
        void push(const std::vector<int>& values)
        {
            for (int value : values)
                builder.exprNar(value);
        }

        // Joins the text of the direct children with single spaces, without the node's own kind,
        // which tests check separately. A node without children gives an empty string.
        std::string children(const expr_t& e)
        {
            std::string all;
            for (uint32_t i = 0; i < e.getSize(); ++i)
                all += (i ? " " : "") + e.getChild(i).toString();
            return all;
        }
    };

    TEST_F(QueryBuilderTest, bindersDeclareAConstantNameForTheirBodyOnly)
    {
        expr_t e = parse("forall (i : int[0,3]) a[i] > 0");
        EXPECT_EQ(messages(), std::vector<std::string>{});
        ASSERT_EQ(e.getKind(), FORALL);
        sym_t bound = e.getChild(0).getSymbol();
        EXPECT_EQ(bound.getName(), "i");
        EXPECT_EQ(bound.getType().getKind(), CONSTANT);
        // Path through the tree: child 1 of the quantifier is the comparison, its child 0 is a[i],
        // and child 1 of that is the index i, which must be the very symbol the binder declared.
        EXPECT_EQ(e.getChild(1).getChild(0).getChild(1).getSymbol(), bound);
        sym_t after;
        EXPECT_FALSE(builder.resolve("i", after));

        // Here const is written out, and the type must still have a single CONSTANT layer: its
        // child is the RANGE itself, not a second CONSTANT.
        expr_t sum = parse("sum (i : const int[0,3]) i");
        EXPECT_EQ(sum.getKind(), SUM);
        EXPECT_EQ(sum.getChild(0).getType().getKind(), CONSTANT);
        EXPECT_EQ(sum.getChild(0).getType().getChild(0).getKind(), RANGE);
    }

    TEST_F(QueryBuilderTest, binderHidesAGlobalAndNests)
    {
        expr_t e = parse("forall (x : int[0,1]) exists (j : int[0,1]) x == j");
        ASSERT_EQ(e.getKind(), FORALL);
        expr_t inner = e.getChild(1);
        ASSERT_EQ(inner.getKind(), EXISTS);
        // The x in the inner body has to refer to the outer binder's symbol, even though a global
        // x exists and another quantifier lies in between.
        EXPECT_EQ(inner.getChild(1).getChild(0).getSymbol(), e.getChild(0).getSymbol());
        sym_t global;
        // Once the quantifiers are closed, x resolves again, and to a symbol other than the bound
        // one.
        ASSERT_TRUE(builder.resolve("x", global));
        EXPECT_NE(global, e.getChild(0).getSymbol());
    }

    // The type error goes to the system's error list, while parsing still succeeds and yields an
    // EXISTS node.
    TEST_F(QueryBuilderTest, binderOverBoolIsReportedAndStillBuilt)
    {
        expr_t e = parse("exists (b : bool) b");
        EXPECT_EQ(e.getKind(), EXISTS);
        EXPECT_EQ(messages(),
                  std::vector<std::string>{"$Quantifier_must_range_over_integer_or_scalar_set"});
    }

    // One row of the table: the first three fields go into the builder call, the last two are the
    // expected node kind and the expected text from children().
    struct ProbabilityCase
    {
        node_kind_t path;
        node_kind_t comparison;
        double probability;
        node_kind_t kind;
        std::string children;
    };

    class QualitativeTest : public QueryBuilderTest,
                            public ::testing::WithParamInterface<ProbabilityCase>
    {
    };

    // A query with an upper bound is stored as its complement: the path kind is swapped, the
    // predicate negated and the probability p replaced by 1 - p. For example, box <= 0.25 becomes
    // diamond >= 0.75 over !7. Queries that already use GE keep all three.
    TEST_P(QualitativeTest, storesTheQueryBoundedFromBelow)
    {
        const ProbabilityCase& c = GetParam();
        push({10, 7});
        builder.exprProbaQualitative(1, c.path, c.comparison, c.probability);
        ASSERT_EQ(builder.getFragments().size(), 1u);
        EXPECT_EQ(builder.getFragments()[0].getKind(), c.kind);
        EXPECT_EQ(children(builder.getFragments()[0]), c.children);
    }

    INSTANTIATE_TEST_SUITE_P(
        Queries, QualitativeTest,
        ::testing::Values(ProbabilityCase{PATH_BOX, GE, 0.9, PROBA_BOX_GE, "1 10 7 0.900000"},
                          ProbabilityCase{PATH_BOX, LE, 0.25, PROBA_DIAMOND_GE, "1 10 !7 0.750000"},
                          ProbabilityCase{PATH_DIAMOND, LE, 0.5, PROBA_BOX_GE, "1 10 !7 0.500000"},
                          ProbabilityCase{PATH_DIAMOND, GE, 0.5, PROBA_DIAMOND_GE,
                                          "1 10 7 0.500000"}),
        korven_test::namedBy<ProbabilityCase>([](const ProbabilityCase& c) {
            // gtest needs a distinct name for each instance; path and comparison together suffice,
            // since no two rows share both.
            return korven_test::kindName(c.path) + " " + korven_test::kindName(c.comparison);
        }));

    // Each finished query is popped before the next operands are pushed, so the final check for an
    // empty stack also shows that no builder call left an operand behind.
    TEST_F(QueryBuilderTest, queryLayouts)
    {
        push({5, 9});
        // Without the until form the builder supplies the left operand itself, a constant true of
        // type BOOL in child 1, ahead of the bound 5 and the predicate 9.
        builder.exprProbaQuantitative(0, PATH_DIAMOND, false);
        expr_t quantitative = builder.getFragments()[0];
        EXPECT_EQ(quantitative.getKind(), PROBA_DIAMOND);
        EXPECT_EQ(children(quantitative), "0 true 5 9");
        EXPECT_EQ(quantitative.getChild(1).getType().getKind(), BOOL);
        builder.getFragments().pop();

        // Bound on an expression, until form: stack c, 20, a, b.
        push({3, 20, 4, 6});
        // Bound kind 2 takes one more operand, so 3 fills the first child where the other layouts
        // show the kind number. The bound 20 moves behind the left operand 4.
        builder.exprProbaQuantitative(2, PATH_DIAMOND, true);
        EXPECT_EQ(children(builder.getFragments()[0]), "3 4 20 6");
        builder.getFragments().pop();

        push({10, 1, 3, 12, 2});
        // The first query uses 10 and 1 from the stack. The second has bound kind 2 and therefore
        // uses three operands: 3, 12 and 2.
        builder.exprProbaCompare(1, PATH_DIAMOND, 2, PATH_BOX);
        EXPECT_EQ(builder.getFragments()[0].getKind(), PROBA_CMP);
        EXPECT_EQ(children(builder.getFragments()[0]), "1 10 70 1 3 12 69 2");
        builder.getFragments().pop();

        push({100, 50, 8});
        builder.exprProbaExpected(1, "max");
        EXPECT_EQ(builder.getFragments()[0].getKind(), PROBA_EXP);
        EXPECT_EQ(children(builder.getFragments()[0]), "1 100 50 8 1");
        builder.getFragments().pop();

        // An unknown aggregate leaves one placeholder for the whole query,
        // whatever the bound part holds.
        push({100, 50, 8});
        EXPECT_THROW(builder.exprProbaExpected(1, "avg"), TypeException);
        ASSERT_EQ(builder.getFragments().size(), 1u);
        EXPECT_EQ(builder.getFragments()[0].getKind(), CONSTANT);
        builder.getFragments().pop();
        push({3, 100, 50, 8});
        // With bound kind 2 there are four operands instead of three, and all of them must give
        // way to the one placeholder.
        EXPECT_THROW(builder.exprProbaExpected(2, "avg"), TypeException);
        EXPECT_EQ(builder.getFragments().size(), 1u);
        builder.getFragments().pop();

        push({100, 1, 2});
        // The children are the run count 10, the bound kind 1, the bound 100 and then the two
        // expressions.
        builder.exprSimulate(10, 1, 2, false, 0);
        EXPECT_EQ(builder.getFragments()[0].getKind(), SIMULATE);
        EXPECT_EQ(children(builder.getFragments()[0]), "10 1 100 1 2");
        builder.getFragments().pop();

        push({100, 1, 2, 4});
        // With a stop condition, its expression 4 and the count 3 follow the simulated
        // expressions, and the node kind changes.
        builder.exprSimulate(10, 1, 2, true, 3);
        EXPECT_EQ(builder.getFragments()[0].getKind(), SIMULATE_REACH);
        EXPECT_EQ(children(builder.getFragments()[0]), "10 1 100 1 2 4 3");
        builder.getFragments().pop();
        EXPECT_TRUE(builder.getFragments().empty());
    }

    TEST_F(QueryBuilderTest, mitlFormulas)
    {
        push({1, 2});
        builder.exprMitlUntil(2, 5);
        EXPECT_EQ(builder.getFragments()[0].getKind(), MITL_UNTIL);
        EXPECT_EQ(children(builder.getFragments()[0]), "1 2 5 2");
        push({3});
        builder.exprMitlAtom();
        builder.exprMitlRelease(0, 4);
        EXPECT_EQ(builder.getFragments()[0].getKind(), MITL_RELEASE);
        builder.exprMitlNext();
        push({6});
        builder.exprMitlConj();
        push({7});
        builder.exprMitlDisj();
        // The overload without bounds does not combine two operands here: it wraps the finished
        // formula in a MITL_FORMULA node, whose child 0 is the disjunction.
        builder.exprMitlUntil();
        expr_t e = builder.getFragments()[0];
        EXPECT_EQ(e.getKind(), MITL_FORMULA);
        EXPECT_EQ(e.getChild(0).getKind(), MITL_DISJ);
        EXPECT_EQ(e.getChild(0).getChild(0).getKind(), MITL_CONJ);
        EXPECT_EQ(e.getChild(0).getChild(0).getChild(0).getKind(), MITL_NEXT);
        EXPECT_EQ(builder.getFragments().size(), 1u);
    }
}
