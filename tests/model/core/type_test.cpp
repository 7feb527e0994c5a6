/*
 * Checks how type trees are built, compared, unwrapped and rewritten. A type is a handle to a
 * node, and equality means the same node, so the tests keep handles in variables wherever they
 * later compare. Wrappers such as const, ref, label and range sit around a base type, and much of
 * the code checks which queries look through them and which stop. Other tests cover rename and
 * subst, which return new trees and leave the source alone, and the depth stored for each type.
 * Bounds are expressions, so several tests combine types with symbols from a scope.
 */
#include "model/core/expression.h"

#include <gtest/gtest.h>

using namespace ZEPH;

namespace
{
    type_t prim(node_kind_t kind) { return type_t::createPrimitive(kind); }
    // Takes the kind first, the reverse of createPrefix, so that nested calls read from the
    // outside in: prefix(CONSTANT, prefix(URGENT, chan)).
    type_t prefix(node_kind_t kind, const type_t& t) { return type_t::createPrefix(t, kind); }
    expr_t num(int32_t v) { return expr_t::createConstant(v); }
    type_t range(const type_t& base, int32_t lo, int32_t hi)
    {
        return type_t::createRange(base, num(lo), num(hi), position_t());
    }
    // Builds new nodes on each call, so two results of plainInt() are not equal to each other.
    // Keep one in a variable when a test has to find the same node again.
    type_t plainInt() { return range(prim(INT), -32767, 32767); }
    // Types and names are matched by position: the name at index i becomes the label of child i.
    type_t record(std::vector<type_t> types, std::vector<std::string> names)
    {
        return type_t::createRecord(types, names, position_t());
    }
}

// A default-constructed type has no node, yet its queries must give an answer instead of failing.
// Stripping it returns another empty type.
TEST(TypeTest, EmptyTypeIsUnknown)
{
    type_t t;
    EXPECT_EQ(t.getKind(), UNKNOWN);
    EXPECT_TRUE(t.isUnknown());
    EXPECT_TRUE(t.is(UNKNOWN));
    EXPECT_FALSE(t.is(INT));
    EXPECT_FALSE(t.isPrefix());
    EXPECT_TRUE(t.strip().empty());
    EXPECT_EQ(t.getSize(), 0u);
    // Being unknown and being empty are different things: this type has a node of kind UNKNOWN and
    // still counts as unknown.
    EXPECT_TRUE(prim(UNKNOWN).isUnknown());
    EXPECT_EQ(t, type_t());
}

TEST(TypeTest, NodesAreSharedAndComparedByIdentity)
{
    type_t a = prim(INT);
    // Copying the handle shares the node, so a and b are equal, while a second prim(INT) is a
    // different node with the same content.
    type_t b = a;
    EXPECT_EQ(a, b);
    EXPECT_NE(a, prim(INT));
    // The ordering has to agree with equality: for two handles to one node neither is less than
    // the other, as ordered containers require.
    EXPECT_FALSE(a < b);
    EXPECT_FALSE(b < a);
    // Both sides of this assignment are the same object. An assignment operator that let go of its
    // node before taking the new one would lose it here.
    type_t& alias = a;
    a = alias;
    EXPECT_EQ(a.getKind(), INT);
    // The last argument reserves two children. Until they are set, each slot reads as an empty
    // type with an empty label.
    type_t fresh(RECORD, position_t(4, 9), 2);
    EXPECT_EQ(fresh.getSize(), 2u);
    EXPECT_TRUE(fresh.getChild(1).empty());
    EXPECT_EQ(fresh.getLabel(0), "");
    EXPECT_EQ(fresh.getPosition(), position_t(4, 9));
    EXPECT_EQ(type_t::createPrimitive(CLOCK, 3, 8).getPosition(), position_t(3, 8));
    EXPECT_EQ(prim(CLOCK).getPosition(), position_t());
}

// Covers the walk that is() makes: it compares the kind of the current node and, if that differs,
// steps into the child of a prefix, ref, label or range. For a const range the walk meets
// CONSTANT, RANGE and then INT, so a test for RANGE or INT succeeds.
TEST(TypeTest, KindTestLooksThroughWrappers)
{
    type_t intRange = plainInt();
    type_t chan = prim(CHANNEL);
    struct Case
    {
        const char* what;
        type_t type;
        node_kind_t kind;
        bool expected;
    };
    // Arrays, records, functions and typedefs end the walk, so an array of int is not an int.
    // PROBABILITY is a prefix kind created here without a child; the walk must notice the missing
    // child and answer false.
    const Case cases[] = {
        {"const int", prefix(CONSTANT, intRange), INT, true},
        {"range over int", intRange, INT, true},
        {"const range", prefix(CONSTANT, intRange), RANGE, true},
        {"ref to range", prefix(REF, intRange), INT, true},
        {"named int", type_t::createLabel(intRange, "myint", position_t()), INT, true},
        {"const (urgent chan)", prefix(CONSTANT, prefix(URGENT, chan)), CHANNEL, true},
        {"meta int", prefix(META, intRange), INT, true},
        {"array of int is no int", type_t::createArray(intRange, range(prim(INT), 0, 4), position_t()), INT,
         false},
        {"double", prim(DOUBLE), DOUBLE, true},
        {"double is no computed double", prim(DOUBLE), DOUBLE_VALUE, false},
        {"computed double", prim(DOUBLE_VALUE), DOUBLE_VALUE, true},
        {"prefix without child ends the chain", prim(PROBABILITY), INT, false},
        {"record is not looked into", record({intRange}, {"a"}), INT, false},
        {"function is not looked into", type_t::createFunction(intRange, {}, {}, position_t()), INT, false},
        {"typedef is not looked into", type_t::createTypeDef("t", intRange, position_t()), INT, false},
        {"own kind", prim(CLOCK), CLOCK, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.type.is(c.kind), c.expected);
    }
}

TEST(TypeTest, PrefixKinds)
{
    struct Case
    {
        node_kind_t kind;
        bool prefix;
    };
    // REF, LABEL and RANGE are not prefixes although is() looks through them. Code that unwraps a
    // type therefore cannot rely on isPrefix alone.
    const Case cases[] = {
        {CONSTANT, true},  {URGENT, true},   {COMMITTED, true},    {BROADCAST, true}, {META, true},
        {DOUBLE, true},    {DOUBLE_VALUE, true}, {PROBABILITY, true}, {PLUS, true},
        {RATE, false},     {FRACTION, false}, {ARRAY, false},      {UNKNOWN, false},  {CONSTRAINT, false},
        {FORMULA, false},  {BRANCHPOINT, false}, {TIOGRAPH, false}, {RANGE, false},    {LABEL, false},
        {RECORD, false},   {REF, false},     {TYPEDEF, false},     {PROCESS, false},  {PROCESS_SET, false},
        {INSTANCE, false}, {FUNCTION, false}, {LSC_INSTANCE, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(type_t::isPrefix(c.kind), c.prefix);
        // The node answers by its kind only. These nodes are made without a child, and even
        // CONSTANT still counts as a prefix.
        EXPECT_EQ(prim(c.kind).isPrefix(), c.prefix);
    }
}

TEST(TypeTest, StripAndStripArray)
{
    type_t chan = prim(CHANNEL);
    EXPECT_EQ(prefix(CONSTANT, prefix(URGENT, chan)).strip(), chan);
    // Kept in a variable because strip() must return this very node; a comparison with a new
    // prim(INT) would fail.
    type_t intBase = prim(INT);
    type_t r = range(intBase, 0, 3);
    // strip() passes the ref, the label and the range in turn and ends at the base below the
    // range, not at the range.
    EXPECT_EQ(prefix(REF, type_t::createLabel(r, "n", position_t())).strip(), intBase);
    type_t unknown = prim(UNKNOWN);
    EXPECT_EQ(unknown.strip(), unknown);
    type_t dbl = prim(DOUBLE);
    EXPECT_EQ(dbl.strip(), dbl);  // a prefix kind made without child

    // The elements are const ranges, so stripArray() finds more wrappers to remove after it has
    // passed the last array.
    type_t inner = type_t::createArray(prefix(CONSTANT, r), range(prim(INT), 0, 1), position_t());
    type_t outer = type_t::createArray(inner, range(prim(INT), 0, 2), position_t());
    type_t constOuter = prefix(CONSTANT, outer);
    // strip() stops at the first array. stripArray() goes on: const, outer array, inner array,
    // const, range, and finally the int node.
    EXPECT_EQ(constOuter.strip(), outer);
    EXPECT_EQ(constOuter.stripArray(), intBase);
    // On a type that is neither an array nor wrapped, stripArray() returns the same node.
    EXPECT_EQ(chan.stripArray(), chan);
}

TEST(TypeTest, GetSubReappliesPrefixes)
{
    type_t element = plainInt();
    type_t size = range(prim(INT), 0, 4);
    type_t array = type_t::createArray(element, size, position_t());
    type_t constArray = prefix(CONSTANT, array);

    // An element of a const array must itself be const. getSub() therefore takes the element type
    // and wraps it in a new CONSTANT node, so the result is neither the array type nor the bare
    // element.
    type_t sub = constArray.getSub();
    EXPECT_EQ(sub.getKind(), CONSTANT);
    // The element below the new prefix is shared, not copied, as the comparison by identity shows.
    EXPECT_EQ(sub.getChild(0), element);
    EXPECT_EQ(sub.getPosition(), position_t());
    EXPECT_NE(sub, constArray);

    // References and labels are dropped, not re-applied.
    type_t named = type_t::createLabel(array, "arr", position_t());
    EXPECT_EQ(prefix(REF, named).getSub(), element);
    EXPECT_EQ(array.getSub(), element);
    // The index range comes back as it was created, without the const that getSub() puts on an
    // element.
    EXPECT_EQ(constArray.getArraySize(), size);
    EXPECT_EQ(prefix(REF, named).getArraySize(), size);

    type_t rec = record({prim(BOOL), element}, {"b", "i"});
    type_t constRec = prefix(CONSTANT, rec);
    // The same rule holds for a record field: field 1 of the const record is const around the
    // original element node.
    type_t field = constRec.getSub(1);
    EXPECT_EQ(field.getKind(), CONSTANT);
    EXPECT_EQ(field.getChild(0), element);
}

TEST(TypeTest, RecordFieldsAndLabels)
{
    type_t rec = record({prim(INT), prim(BOOL)}, {"x", "y"});
    type_t constRec = prefix(CONSTANT, rec);
    // The record queries look through prefixes and labels, so callers need not strip the type
    // first.
    EXPECT_EQ(constRec.getRecordSize(), 2u);
    EXPECT_EQ(constRec.getRecordLabel(1), "y");
    EXPECT_EQ(constRec.findLabel("y"), 1);
    EXPECT_EQ(constRec.findLabel("x"), 0);
    // A missing name gives -1, so the result has to be checked before it is used as an index. The
    // comparison is case-sensitive, and an empty type gives -1 too.
    EXPECT_EQ(constRec.findLabel("z"), -1);
    EXPECT_EQ(constRec.findLabel("Y"), -1);
    EXPECT_EQ(type_t::createLabel(rec, "r", position_t()).getRecordLabel(0), "x");
    EXPECT_EQ(type_t().findLabel("x"), -1);
}

TEST(TypeTest, RangeBoundsThroughWrappers)
{
    expr_t lo = num(-32767);
    expr_t hi = num(32767);
    type_t r = type_t::createRange(prim(INT), lo, hi, position_t(2, 9));
    EXPECT_EQ(r.getKind(), RANGE);
    // A range has three children: the base type, the lower bound and the upper bound.
    EXPECT_EQ(r.getSize(), 3u);
    // A bound cannot be a child by itself, because children are types. It sits in a node of kind
    // UNKNOWN that carries the expression and takes the position of the range.
    EXPECT_EQ(r.getChild(1).getKind(), UNKNOWN);
    EXPECT_EQ(r.getChild(1).getPosition(), position_t(2, 9));
    EXPECT_EQ(r.getChild(1).getExpression(), lo);

    // getRange() must find the bounds through a prefix, a ref over a prefix, and a label.
    for (const type_t& t : {r, prefix(CONSTANT, r), prefix(REF, prefix(META, r)),
                            type_t::createLabel(r, "n", position_t())})
    {
        auto bounds = t.getRange();
        EXPECT_EQ(bounds.first, lo);
        EXPECT_EQ(bounds.second, hi);
    }
    // A type without a range answers an empty pair.
    EXPECT_TRUE(prim(CLOCK).getRange().first.empty());
}

TEST(TypeTest, PredicateLattice)
{
    struct Case
    {
        node_kind_t kind;
        // Ordered from the narrowest class to the widest. Within a row, once a column is true,
        // those to its right are true as well: a guard is also a constraint and a formula, but not
        // an invariant.
        bool integral, invariant, guard, constraint, formula;
    };
    // INVARIANT_WITH_RATE is in none of the classes despite its name, so code that accepts
    // invariants must test for it separately.
    const Case cases[] = {
        {INT, true, true, true, true, true},
        {BOOL, true, true, true, true, true},
        {INVARIANT, false, true, true, true, true},
        {GUARD, false, false, true, true, true},
        {CONSTRAINT, false, false, false, true, true},
        {FORMULA, false, false, false, false, true},
        {CLOCK, false, false, false, false, false},
        {INVARIANT_WITH_RATE, false, false, false, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.kind);
        // A const prefix must not change any of the five answers.
        for (const type_t& t : {prim(c.kind), prefix(CONSTANT, prim(c.kind))})
        {
            EXPECT_EQ(t.isIntegral(), c.integral);
            EXPECT_EQ(t.isInvariant(), c.invariant);
            EXPECT_EQ(t.isGuard(), c.guard);
            EXPECT_EQ(t.isConstraint(), c.constraint);
            EXPECT_EQ(t.isFormula(), c.formula);
        }
    }
    // Integers are accepted where a probability is expected, but BOOL is not, although it counts
    // as integral, and neither is DOUBLE.
    EXPECT_TRUE(prim(PROBABILITY).isProbability());
    EXPECT_TRUE(plainInt().isProbability());
    EXPECT_FALSE(prim(BOOL).isProbability());
    EXPECT_FALSE(prim(DOUBLE).isProbability());
}

TEST(TypeTest, Constness)
{
    scope_t params = scope_t::create();
    params.addSymbol("p", plainInt(), nullptr);
    struct Case
    {
        const char* what;
        type_t type;
        // The two flags are not opposites, so one cannot be derived by negating the other.
        // Processes, instances and functions are neither, and a record that mixes const and
        // non-const fields is neither as well.
        bool constant, nonConstant;
    };
    // A record is constant when all its fields are and non-constant when none of them is, so an
    // empty record satisfies both. An array follows its element type: the array of const counts as
    // constant although its index range is not.
    const Case cases[] = {
        {"const int", prefix(CONSTANT, plainInt()), true, false},
        {"int", plainInt(), false, true},
        {"empty", type_t(), false, true},
        {"process", type_t::createProcess(params, position_t()), false, false},
        {"instance", type_t::createInstance(params, position_t()), false, false},
        {"function", type_t::createFunction(prim(VOID_TYPE), {}, {}, position_t()), false, false},
        {"record {const int a; int b}", record({prefix(CONSTANT, plainInt()), plainInt()}, {"a", "b"}), false,
         false},
        {"record of consts", record({prefix(CONSTANT, plainInt()), prefix(CONSTANT, prim(BOOL))}, {"a", "b"}),
         true, false},
        {"empty record", record({}, {}), true, true},
        {"ref to const", prefix(REF, prefix(CONSTANT, plainInt())), true, false},
        {"array of const", type_t::createArray(prefix(CONSTANT, prim(INT)), plainInt(), position_t()), true,
         false},
        {"urgent chan", prefix(URGENT, prim(CHANNEL)), false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.type.isConstant(), c.constant);
        EXPECT_EQ(c.type.isNonConstant(), c.nonConstant);
    }
}

TEST(TypeTest, RenameChangesOnlyMatchingLabelNodes)
{
    type_t base = plainInt();
    type_t named = type_t::createLabel(base, "P::t", position_t(1, 2));
    // The first field's own name equals the name being replaced, and the second field's type name
    // merely begins with it. Neither may be changed.
    type_t rec = record({named, type_t::createLabel(base, "P::tx", position_t())}, {"P::t", "f"});
    // Builds a new tree in which the matching label node gets the new name and keeps its position.
    type_t renamed = rec.rename("P::t", "Q::t");

    EXPECT_NE(renamed, rec);
    EXPECT_EQ(renamed.getLabel(0), "P::t");  // field labels are copied unchanged
    EXPECT_EQ(renamed.getChild(0).getKind(), LABEL);
    EXPECT_EQ(renamed.getChild(0).getLabel(0), "Q::t");
    EXPECT_EQ(renamed.getChild(0).getPosition(), position_t(1, 2));
    EXPECT_EQ(renamed.getChild(1).getLabel(0), "P::tx");  // exact match only
    EXPECT_EQ(named.getLabel(0), "P::t");                 // the source is untouched
    // Range bound holders keep their expression handles.
    type_t copy = base.rename("x", "y");
    // Nothing matches here, yet the returned copy still refers to the same bound expression.
    EXPECT_EQ(copy.getRange().first, base.getRange().first);
    EXPECT_TRUE(type_t().rename("a", "b").empty());
}

TEST(TypeTest, SubstReplacesTheSymbolInBoundExpressions)
{
    scope_t scope = scope_t::create();
    // N is an ordinary symbol used inside a bound, so the size of the array is open until a value
    // is substituted.
    sym_t n = scope.addSymbol("N", prefix(CONSTANT, plainInt()), nullptr);
    expr_t upper = expr_t::createBinary(MINUS, expr_t::createIdentifier(n), num(1));
    type_t size = type_t::createRange(prim(INT), num(0), upper, position_t());
    type_t array = type_t::createArray(prim(BOOL), size, position_t(5, 6));

    expr_t five = num(5);
    // With N replaced by 5, the upper bound N - 1 becomes 5 - 1. It is not folded to 4: the root
    // stays a MINUS and its left operand is the expression passed in.
    type_t result = array.subst(n, five);
    EXPECT_NE(result, array);
    EXPECT_EQ(result.getPosition(), position_t(5, 6));
    expr_t newUpper = result.getArraySize().getRange().second;
    EXPECT_EQ(newUpper.getKind(), MINUS);
    EXPECT_EQ(newUpper.getChild(0), five);
    EXPECT_EQ(upper.getChild(0).getSymbol(), n);  // source unchanged
    // The bool element has no bound expression, and substitution must leave that slot empty.
    EXPECT_TRUE(result.getChild(0).getExpression().empty());
}

TEST(TypeTest, ScopeBasedFactories)
{
    scope_t params = scope_t::create();
    type_t intType = plainInt();
    type_t chan = prim(CHANNEL);
    params.addSymbol("n", intType, nullptr);
    params.addSymbol("c", chan, nullptr);

    struct Case
    {
        type_t type;
        node_kind_t kind;
    };
    // Each of these factories turns the scope's symbols into labelled children, in the order they
    // were added. The child types are the symbols' own nodes, not copies.
    const Case cases[] = {
        {type_t::createProcess(params, position_t()), PROCESS},
        {type_t::createInstance(params, position_t()), INSTANCE},
        {type_t::createLscInstance(params, 1, 2), LSC_INSTANCE},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(c.type.getKind(), c.kind);
        // A fatal check, because the lines below index children 0 and 1 and must not run if there
        // are fewer.
        ASSERT_EQ(c.type.getSize(), 2u);
        EXPECT_EQ(c.type.getLabel(0), "n");
        EXPECT_EQ(c.type.getChild(0), intType);
        EXPECT_EQ(c.type.getLabel(1), "c");
        EXPECT_EQ(c.type.getChild(1), chan);
    }
    // The set takes over the children and labels of the instance; the instance itself does not
    // become a child.
    type_t set = type_t::createProcessSet(cases[1].type, position_t());
    EXPECT_EQ(set.getKind(), PROCESS_SET);
    EXPECT_EQ(set.getLabel(1), "c");
    EXPECT_EQ(set.getChild(1), chan);

    // Child 0 is the return type and has no label, so parameter i sits at index i + 1 and two
    // parameters make three children.
    type_t fn = type_t::createFunction(prim(VOID_TYPE), {intType, chan}, {"a", "b"}, position_t());
    ASSERT_EQ(fn.getSize(), 3u);
    EXPECT_EQ(fn.getLabel(0), "");
    EXPECT_EQ(fn.getChild(0).getKind(), VOID_TYPE);
    EXPECT_EQ(fn.getLabel(2), "b");
    type_t def = type_t::createTypeDef("T", intType, position_t());
    EXPECT_EQ(def.getKind(), TYPEDEF);
    EXPECT_EQ(def.getLabel(0), "T");
    EXPECT_EQ(def.getChild(0), intType);
}

// The depth bounds every walk over a type, so it counts whatever a walk can
// step into: children, the bound expressions of ranges, and the type of a
// binder's variable inside such an expression.
TEST(TypeTest, DepthCountsTheLongestChainIncludingBounds)
{
    scope_t scope = scope_t::create();
    type_t deep = plainInt();  // range, holder, constant: 3
    // Each round adds one node on top, which takes the depth from 3 to 8.
    for (int i = 0; i < 5; ++i)
        deep = prefix(CONSTANT, deep);
    sym_t bound = scope.addSymbol("i", deep);
    // The bound variable has the deep type, so a walk that enters this expression can go on into
    // that type.
    expr_t sum = expr_t::createBinary(SUM, expr_t::createIdentifier(bound), num(1));
    // With the range and its holder on top, the two minus signs and the constant make a chain of
    // 5.
    expr_t nested = expr_t::createUnary(UNARY_MINUS, expr_t::createUnary(UNARY_MINUS, num(1)));
    struct Case
    {
        const char* what;
        type_t type;
        uint32_t depth;
    };
    // A node is one deeper than its deepest child: the array over depths 8 and 3 gives 9, and so
    // does the record over 1 and 8. The sum in a bound adds three levels to the 8 of its
    // variable's type, giving 11. Rename and subst build new nodes, and their depth must come out
    // right as well.
    const Case cases[] = {
        {"empty", type_t(), 0},
        {"primitive", prim(INT), 1},
        {"prefix", prefix(CONSTANT, prim(INT)), 2},
        {"range of constants", plainInt(), 3},
        {"range bounded by a nested expression",
         type_t::createRange(prim(INT), num(0), nested, position_t()), 5},
        {"five prefixes over a range", deep, 8},
        {"array of that and a range", type_t::createArray(deep, plainInt(), position_t()), 9},
        {"record of both", record({prim(BOOL), deep}, {"a", "b"}), 9},
        {"range bounded by a sum over it",
         type_t::createRange(prim(INT), num(0), sum, position_t()), 11},
        {"renamed label", type_t::createLabel(deep, "T", position_t()).rename("T", "U"), 9},
        {"substituted", deep.subst(bound, num(2)), 8},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.type.getDepth(), c.depth);
    }
}
