/*
 * Checks how expression nodes are built, sized, compared, shared, copied and rewritten.
 * Expressions are handles onto shared nodes, so many tests separate identity (==) from structure
 * (equal). The fixture supplies symbols by name from one scope, and its helpers build constants,
 * identifiers and operator nodes from them. The first tests fix what the factories store and how
 * many children a kind takes; the later ones rely on that when they walk, copy or substitute
 * trees.
 */
#include "model/core/expression.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <stdexcept>

using namespace ZEPH;

namespace
{
    // A scope of int symbols, made on demand by name.
    class ExprFixture : public testing::Test
    {
    protected:
        scope_t scope = scope_t::create();

        // Looks the name up before adding it, so repeated calls with one name return the same
        // symbol. Tests depend on this when they compare id("x") from one place with sym("x") from
        // another.
        sym_t sym(const std::string& name)
        {
            sym_t s;
            if (!scope.resolve(name, s))
                s = scope.addSymbol(name, type_t::createPrimitive(INT), nullptr);
            return s;
        }
        expr_t id(const std::string& name) { return expr_t::createIdentifier(sym(name)); }
        static expr_t num(int32_t v) { return expr_t::createConstant(v); }
        static expr_t bin(node_kind_t k, expr_t a, expr_t b) { return expr_t::createBinary(k, a, b); }
        static expr_t un(node_kind_t k, expr_t a) { return expr_t::createUnary(k, a); }
    };
}

TEST_F(ExprFixture, FactoriesFillTheNode)
{
    // The position belongs to the node alone; the INT type made along with it keeps the default
    // position.
    expr_t c = expr_t::createConstant(-3, position_t(4, 6));
    EXPECT_EQ(c.getKind(), CONSTANT);
    EXPECT_EQ(c.getValue(), -3);
    EXPECT_EQ(c.getPosition(), position_t(4, 6));
    EXPECT_EQ(c.getType().getKind(), INT);
    EXPECT_EQ(c.getType().getPosition(), position_t());
    EXPECT_EQ(expr_t::createConstant(1, 7, 9).getPosition(), position_t(7, 9));

    expr_t d = expr_t::createDouble(0.1, 1, 2);
    EXPECT_EQ(d.getKind(), DOUBLE);
    EXPECT_EQ(d.getDouble(), 0.1);  // the value field keeps the double exactly
    EXPECT_EQ(d.getType().getKind(), DOUBLE);

    sym_t x = sym("x");
    expr_t i = expr_t::createIdentifier(x, position_t(0, 1));
    EXPECT_EQ(i.getSymbol(), x);
    EXPECT_EQ(i.getType(), x.getType());
    // An identifier for an empty symbol can still be built, and its type is then empty as well.
    EXPECT_TRUE(expr_t::createIdentifier(sym_t()).getType().empty());

    // LIST and FUNCALL have no fixed size, so the value field holds their child count: 0 here, and
    // 3 for the call below, where the callee counts along with its two arguments.
    expr_t empty = expr_t::createNary(LIST, {});
    EXPECT_EQ(empty.getSize(), 0u);
    EXPECT_EQ(empty.getValue(), 0);
    expr_t list = expr_t::createNary(FUNCALL, {id("f"), num(1), num(2)}, 3, 4, type_t::createPrimitive(INT));
    EXPECT_EQ(list.getSize(), 3u);
    EXPECT_EQ(list.getValue(), 3);
    EXPECT_EQ(list.getChild(2).getValue(), 2);
    EXPECT_EQ(list.getType().getKind(), INT);

    expr_t dot = expr_t::createDot(id("r"), 2, position_t());
    EXPECT_EQ(dot.getIndex(), 2);
    EXPECT_EQ(dot.getSize(), 1u);
    expr_t sync = expr_t::createSync(id("c"), SYNC_CSP, 0, 1);
    EXPECT_EQ(sync.getSync(), SYNC_CSP);
    EXPECT_TRUE(sync.getType().empty());
    expr_t dl = expr_t::createDeadlock(2, 3);
    EXPECT_EQ(dl.getType().getKind(), CONSTRAINT);
    EXPECT_EQ(dl.getSize(), 0u);
    // A unary node stores 0 as its value although it has one child, so its size cannot come from
    // that field.
    EXPECT_EQ(un(NOT, id("x")).getValue(), 0);
}

// For kinds with a fixed size, the exact number of children is accepted and one more is refused
// with std::logic_error. LIST and FUNCALL are absent from the table because their size is whatever
// count they were built with.
TEST_F(ExprFixture, SizeFollowsTheKind)
{
    struct Case
    {
        node_kind_t kind;
        uint32_t size;
    };
    const Case cases[] = {
        {PLUS, 2},          {RATE, 1},          {FRACTION, 2},       {NOT, 1},        {RANDOM, 1},
        {ASSIGN_RSHIFT, 2}, {EF, 1},            {LEADS_TO, 2},       {AG_STAR, 1},    {PMAX, 1},
        {PROBA_BOX_GE, 4},  {PROBA_DIAMOND, 4}, {PROBA_CMP, 8},      {PROBA_EXP, 5},  {PATH_BOX, 0},
        {PATH_DIAMOND, 0},  {CONTROL_TOPT_2, 3}, {CONTROL_TOPT_1, 2}, {CONTROL_TOPT_0, 1}, {SCENARIO, 1},
        {LMIN_LMAX, 2},     {IDENTIFIER, 0},    {CONSTANT, 0},       {ARRAY, 2},      {UNARY_MINUS, 1},
        {INLINE_IF, 3},     {COMMA, 2},         {SYNC, 1},           {DEADLOCK, 0},   {DOUBLE, 0},
        {UNKNOWN, 0},       {LSC_INSTANCE, 0},  {MITL_FORMULA, 1},   {MITL_UNTIL, 4}, {MITL_CONJ, 2},
        {MITL_ATOM, 1},     {node_kind_t(146), 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.kind);
        // The vector repeats one handle, so the children are all the same node; that is enough
        // here, since just their number matters.
        EXPECT_EQ(expr_t::createNary(c.kind, std::vector<expr_t>(c.size, num(0))).getSize(), c.size);
        EXPECT_THROW(expr_t::createNary(c.kind, std::vector<expr_t>(c.size + 1, num(0))),
                     std::logic_error);
    }
    EXPECT_EQ(expr_t().getSize(), 0u);
}

// Both getSymbol and findSymbol must give the one symbol an expression stands for, or an empty
// symbol if there is none.
TEST_F(ExprFixture, SymbolDenotedByKind)
{
    sym_t a = sym("a"), x = sym("x"), r = sym("r"), c = sym("c"), f = sym("f"), z = sym("z");
    struct Case
    {
        const char* what;
        expr_t expr;
        sym_t expected;
    };
    // The search follows one child per kind: a[i][j] goes through a[i] to a, an inline if takes
    // its first branch and not the condition, and a comma takes its right side. A call gives its
    // callee. Arithmetic, constants and postfix steps give an empty symbol, while prefix steps and
    // assignments give their target.
    const Case cases[] = {
        {"x", id("x"), x},
        {"x++", un(POST_INCREMENT, id("x")), sym_t()},
        {"x--", un(POST_DECREMENT, id("x")), sym_t()},
        {"++x", un(PRE_INCREMENT, id("x")), x},
        {"--x", un(PRE_DECREMENT, id("x")), x},
        {"a[i]", bin(ARRAY, id("a"), id("i")), a},
        {"a[i][j]", bin(ARRAY, bin(ARRAY, id("a"), id("i")), id("j")), a},
        {"r.f", expr_t::createDot(id("r"), 0), r},
        {"c ? a : b", expr_t::createTernary(INLINE_IF, id("c"), id("a"), id("b")), a},
        {"(e, z)", bin(COMMA, id("e"), id("z")), z},
        {"x += 1", bin(ASSIGN_PLUS, id("x"), num(1)), x},
        {"c!", expr_t::createSync(id("c"), SYNC_SEND), c},
        {"f(x)", expr_t::createNary(FUNCALL, {id("f"), id("x")}), f},
        {"x + a", bin(PLUS, id("x"), id("a")), sym_t()},
        {"-x", un(UNARY_MINUS, id("x")), sym_t()},
        {"1", num(1), sym_t()},
        {"empty", expr_t(), sym_t()},
    };
    for (const Case& cs : cases)
    {
        SCOPED_TRACE(cs.what);
        EXPECT_EQ(cs.expr.getSymbol(), cs.expected);
        EXPECT_EQ(cs.expr.findSymbol(), cs.expected);
    }
}

// equal compares kind, value, symbol and children, and ignores position. Symbols count by
// identity, so an x from another scope is different even though the name matches.
TEST_F(ExprFixture, StructuralEquality)
{
    struct Case
    {
        const char* what;
        expr_t a, b;
        bool equal;
    };
    // One handle used on both sides covers comparing a node with itself; the other rows build
    // separate nodes.
    expr_t shared = id("x");
    const Case cases[] = {
        {"two empties", expr_t(), expr_t(), true},
        {"empty and not", expr_t(), num(1), false},
        {"same node", shared, shared, true},
        {"3 at other positions and types", expr_t::createConstant(3, 1, 2), num(3), true},
        {"3 and 4", num(3), num(4), false},
        {"1.0 and 2.0", expr_t::createDouble(1.0), expr_t::createDouble(2.0), false},
        {"1.5 and 1.5", expr_t::createDouble(1.5), expr_t::createDouble(1.5), true},
        {"doubles differing in the high word", expr_t::createDouble(1.0), expr_t::createDouble(1.0000001),
         false},
        {"same symbol", id("x"), id("x"), true},
        {"other symbol", id("x"), id("y"), false},
        {"same name, other record", id("x"), expr_t::createIdentifier(scope_t::create().addSymbol(
                                                  "x", type_t(), nullptr)),
         false},
        {"x + 1 twice", bin(PLUS, id("x"), num(1)), bin(PLUS, id("x"), num(1)), true},
        {"x + 1 and x - 1", bin(PLUS, id("x"), num(1)), bin(MINUS, id("x"), num(1)), false},
        {"x + 1 and x + 2", bin(PLUS, id("x"), num(1)), bin(PLUS, id("x"), num(2)), false},
        {"list lengths", expr_t::createNary(LIST, {num(1)}), expr_t::createNary(LIST, {num(1), num(2)}), false},
        {"sync directions", expr_t::createSync(id("c"), 0), expr_t::createSync(id("c"), 1), false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.a.equal(c.b), c.equal);
        // The swapped comparison checks that the answer does not depend on which side is the
        // receiver, which matters for an empty expression against a full one.
        EXPECT_EQ(c.b.equal(c.a), c.equal);
    }
}

// Walks take a node's children from its kind; a node built with another
// count would send them (equal among them) past the child array.
TEST_F(ExprFixture, FactoriesRefuseAChildCountThatDoesNotFitTheKind)
{
    struct Case
    {
        const char* what;
        // A callable delays construction until the loop body. Built directly in the table, a
        // refused node would throw before EXPECT_THROW could catch it.
        std::function<expr_t()> make;
        bool fits;
    };
    // The unary call fails because a call's size is read from its value and createUnary leaves
    // that at 0, so one child is one too many. The n-ary factory records the count, which is why a
    // call of one child fits.
    const Case cases[] = {
        {"unary plus", [&] { return un(PLUS, id("x")); }, false},
        {"binary not", [&] { return bin(NOT, id("x"), id("y")); }, false},
        {"ternary plus", [&] { return expr_t::createTernary(PLUS, num(1), num(2), num(3)); }, false},
        {"n-ary plus of one", [&] { return expr_t::createNary(PLUS, {num(1)}); }, false},
        {"n-ary identifier with a child", [&] { return expr_t::createNary(IDENTIFIER, {num(1)}); }, false},
        {"unary call (value 0 says no children)", [&] { return un(FUNCALL, id("f")); }, false},
        {"childless addition", [] { return expr_t(PLUS, position_t()); }, false},
        {"unary minus", [&] { return un(UNARY_MINUS, id("x")); }, true},
        {"n-ary addition of two", [&] { return expr_t::createNary(PLUS, {num(1), num(2)}); }, true},
        {"n-ary call of one", [&] { return expr_t::createNary(FUNCALL, {id("f")}); }, true},
        {"inline if", [&] { return expr_t::createTernary(INLINE_IF, id("c"), num(1), num(2)); }, true},
        {"field selection", [&] { return expr_t::createDot(id("r"), 1); }, true},
        {"childless constant", [] { return expr_t(CONSTANT, position_t()); }, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        if (!c.fits)
        {
            EXPECT_THROW(c.make(), std::logic_error);
            // Skips the checks below, which would call make again with nothing to catch the
            // exception.
            continue;
        }
        expr_t e = c.make();
        // Two calls give two separate trees, so this walks the children instead of stopping at a
        // shared node. The deep copy must then report the same size.
        EXPECT_TRUE(e.equal(c.make()));
        EXPECT_EQ(e.getSize(), e.deepCopy().getSize());
    }
}

TEST_F(ExprFixture, HandlesCountAndShareNodes)
{
    expr_t e = bin(PLUS, id("x"), num(1));
    expr_t& alias = e;
    e = alias;  // self-assignment keeps the node
    EXPECT_EQ(e.getKind(), PLUS);

    // Assigning a handle its own child: the child must survive the release
    // of the parent.
    e = e.getChild(0);
    EXPECT_EQ(e.getKind(), IDENTIFIER);
    EXPECT_EQ(e.getSymbol(), sym("x"));

    // The parent in the inner block holds its own share of the node, so destroying it must leave
    // this handle usable.
    expr_t child = num(7);
    {
        expr_t parent = un(UNARY_MINUS, child);
    }
    EXPECT_EQ(child.getValue(), 7);

    // Equal contents do not make handles equal: a and b are two nodes holding 1. Exactly one of a
    // < b and b < a is true for them, whereas an empty handle compares as not less in either
    // direction.
    expr_t a = num(1), b = num(1);
    EXPECT_TRUE(a == a);
    EXPECT_FALSE(a == b);
    EXPECT_NE(a < b, b < a);
    EXPECT_FALSE(expr_t() < a);
    EXPECT_FALSE(a < expr_t());

    // Writing through a child reference changes the one shared node.
    expr_t tree = bin(PLUS, id("x"), num(1));
    // A second handle to the same root, so the child written through tree is visible here too.
    expr_t holder = tree;
    tree.getChild(1) = num(5);
    EXPECT_EQ(holder.getChild(1).getValue(), 5);
    EXPECT_EQ(tree.getChildRef(1).getValue(), 5);
    // The copy is a copy of the handle, not of the node, so it still equals the child by identity.
    EXPECT_EQ(tree.getChildCopy(1), tree.getChild(1));
}

TEST_F(ExprFixture, CloneSharesChildrenDeepCopyDoesNot)
{
    expr_t source = bin(PLUS, id("x"), expr_t::createDouble(2.5));
    source.setType(type_t::createPrimitive(INT));

    // A clone is a new root with its own child array whose entries point at the source's children.
    // Changing a child node therefore shows on both sides, while replacing an entry affects one
    // side.
    expr_t clone = source.clone();
    EXPECT_NE(clone, source);
    EXPECT_EQ(clone.getType(), source.getType());
    EXPECT_EQ(clone.getChild(0), source.getChild(0));
    type_t boolType = type_t::createPrimitive(BOOL);
    clone.getChild(0).setType(boolType);
    EXPECT_EQ(source.getChild(0).getType(), boolType);  // the same node
    clone.getChild(1) = num(9);                          // a new array
    EXPECT_EQ(source.getChild(1).getKind(), DOUBLE);

    // Deep copying makes new nodes at each level but keeps the symbols, so the copy is
    // structurally equal and its x is still the same symbol.
    expr_t deep = source.deepCopy();
    EXPECT_TRUE(deep.equal(source));
    EXPECT_NE(deep.getChild(0), source.getChild(0));
    EXPECT_NE(deep.getChild(1), source.getChild(1));
    EXPECT_EQ(deep.getChild(1).getDouble(), 2.5);
    EXPECT_EQ(deep.getChild(0).getSymbol(), sym("x"));

    // Nodes without children and empty handles must pass through copying too; an empty handle
    // stays empty and gets no node.
    expr_t nary = expr_t::createNary(LIST, {});
    EXPECT_EQ(nary.clone().getSize(), 0u);
    EXPECT_TRUE(expr_t().clone().empty());
    EXPECT_TRUE(expr_t().deepCopy().empty());
}

// Substitution returns a rewritten tree and leaves its source alone. Inner nodes are rebuilt,
// untouched leaves are shared, and matching identifiers become the replacement handle.
TEST_F(ExprFixture, Substitution)
{
    sym_t x = sym("x");
    expr_t replacement = bin(MULT, id("y"), num(2));
    EXPECT_EQ(id("x").subst(x, replacement), replacement);  // the replacement itself

    expr_t one = num(1);
    expr_t z = id("z");
    expr_t tree = bin(PLUS, un(UNARY_MINUS, z), one);
    tree.setType(type_t::createPrimitive(INT));
    // Even with nothing to replace, the addition and the negation are new nodes, while z and the
    // constant below them are the original ones. The type set on the root is carried over.
    expr_t same = tree.subst(x, replacement);  // no x inside
    EXPECT_NE(same, tree);
    EXPECT_NE(same.getChild(0), tree.getChild(0));
    EXPECT_EQ(same.getChild(0).getChild(0), z);
    EXPECT_EQ(same.getChild(1), one);
    EXPECT_EQ(same.getType(), tree.getType());

    expr_t withX = bin(ASSIGN, id("x"), bin(PLUS, id("x"), one));
    expr_t result = withX.subst(x, replacement);
    // Both places where x stood hold the same replacement node, so a later write to that node
    // would show in both.
    EXPECT_EQ(result.getChild(0), replacement);
    EXPECT_EQ(result.getChild(1).getChild(0), replacement);
    EXPECT_EQ(result.getChild(1).getChild(1), one);
    EXPECT_EQ(withX.getChild(0).getSymbol(), x);  // source unchanged
    EXPECT_TRUE(expr_t().subst(x, replacement).empty());
}

// Renaming swaps one symbol for another throughout the tree, here at two depths, and leaves y and
// the source as they were. Rebinding instead looks each identifier up by name in two scopes.
TEST_F(ExprFixture, RenameAndRebindSymbols)
{
    sym_t x = sym("x"), y = sym("y"), w = sym("w");
    expr_t e = bin(PLUS, id("x"), bin(MULT, id("y"), id("x")));
    expr_t renamed = e.renameSymbol(x, w);
    EXPECT_EQ(renamed.getChild(0).getSymbol(), w);
    EXPECT_EQ(renamed.getChild(1).getChild(0).getSymbol(), y);
    EXPECT_EQ(renamed.getChild(1).getChild(1).getSymbol(), w);
    EXPECT_EQ(e.getChild(0).getSymbol(), x);

    scope_t first = scope_t::create();
    sym_t newX = first.addSymbol("x", type_t(), nullptr);
    // The first scope has x but not y, and the second is an empty handle. The identifier for y is
    // kept but loses its symbol, so callers have to expect identifiers with an empty symbol.
    expr_t rebound = bin(PLUS, id("x"), id("y")).rebindSymbols(first, scope_t());
    EXPECT_EQ(rebound.getChild(0).getSymbol(), newX);
    EXPECT_TRUE(rebound.getChild(1).getSymbol().empty());
    EXPECT_EQ(rebound.getChild(1).getKind(), IDENTIFIER);

    scope_t second = scope_t::create();
    sym_t newY = second.addSymbol("y", type_t(), nullptr);
    // Puts x in both scopes so that the order of lookup shows; y exists just in the second and is
    // found there.
    second.addSymbol("x", type_t(), nullptr);
    expr_t both = bin(PLUS, id("x"), id("y")).rebindSymbols(first, second);
    EXPECT_EQ(both.getChild(0).getSymbol(), newX);  // the first scope wins
    EXPECT_EQ(both.getChild(1).getSymbol(), newY);
    // A constant has no name to look up and comes through without a symbol.
    EXPECT_TRUE(num(3).rebindSymbols(first, second).getSymbol().empty());
}
