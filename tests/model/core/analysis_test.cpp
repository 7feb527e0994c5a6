/*
 * Builds small expressions over a fresh system for each test and checks which symbols each one
 * writes, reads and denotes as an lvalue. The fixture declares the symbols and function records,
 * static helpers assemble the trees, and the set-returning wrappers run one collector each on an
 * empty set. Results are turned into sorted text, so an expectation is a plain string such as "{g
 * x}". Later tests cover accumulation into a filled set, the yes-or-no queries, and calls whose
 * function record changes after the call was built.
 */
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "model/core/expression.h"
#include "model/core/system.h"

using namespace ZEPH;

namespace {

// Globals x, y, z, a, i, c, g and the user functions of the cases below:
//   f(int& p, int q)         changes {g}, depends {z}
//   fc(const int& p, int q)  changes {g}
//   nf(int& p)               declared with a function type but no record
class AnalysisTest : public ::testing::Test
{
protected:
    TimedAutomataSystem sys;
    // Bound to a part of sys, so it has to stay below it: members are initialised in declaration
    // order, and the symbol members further down use both.
    declarations_t& globals = sys.getGlobals();

    sym_t declare(const std::string& name)
    {
        return sys.addVariable(globals, type_t::createPrimitive(INT), name, expr_t())->uid;
    }

    // These must come before the functions, because g and z are copied into the change and
    // dependency sets while f and fc are initialised.
    sym_t x = declare("x"), y = declare("y"), z = declare("z"), a = declare("a"),
          i = declare("i"), c = declare("c"), g = declare("g");
    sym_t f = function("f", false, {g}, {z});
    sym_t fc = function("fc", true, {g}, {});
    // Goes straight into the frame with null data, so a call has a parameter list to look at but
    // no change or dependency sets.
    sym_t nf = globals.frame.addSymbol("nf", functionType(false), nullptr);

    // Builds int(ref int p, int q). With constRef the int is made constant first and the reference
    // wraps it, which is what keeps an argument for p out of the changed set.
    static type_t functionType(bool constRef)
    {
        type_t value = type_t::createPrimitive(INT);
        type_t ref = constRef ? type_t::createPrefix(type_t::createPrefix(value, CONSTANT), REF)
                              : type_t::createPrefix(value, REF);
        return type_t::createFunction(value, {ref, value}, {"p", "q"}, position_t());
    }

    sym_t function(const std::string& name, bool constRef, std::set<sym_t> changes,
                   std::set<sym_t> depends)
    {
        funrec_t* r = nullptr;
        // Sets r through the reference parameter; the record has to exist before its sets can be
        // filled.
        sys.addFunction(globals, functionType(constRef), name, r);
        r->changes = changes;
        r->depends = depends;
        return r->uid;
    }

    static expr_t id(const sym_t& s) { return expr_t::createIdentifier(s); }
    static expr_t num(int v) { return expr_t::createConstant(v); }
    static expr_t bin(node_kind_t k, expr_t l, expr_t r) { return expr_t::createBinary(k, l, r); }
    static expr_t un(node_kind_t k, expr_t e) { return expr_t::createUnary(k, e); }
    // A call keeps the callee as child 0 and the arguments after it, so f(x, y) has three
    // children.
    static expr_t call(const sym_t& fn, std::vector<expr_t> args)
    {
        args.insert(args.begin(), id(fn));
        return expr_t::createNary(FUNCALL, args);
    }

    std::set<sym_t> changed(const expr_t& e)
    {
        // The collectors insert without clearing, so each wrapper starts from an empty set to get
        // the result of this one expression.
        std::set<sym_t> s;
        e.collectChangedSymbols(s);
        return s;
    }
    std::set<sym_t> read(const expr_t& e)
    {
        std::set<sym_t> s;
        e.collectReadSymbols(s);
        return s;
    }
    std::set<sym_t> lvalue(const expr_t& e)
    {
        std::set<sym_t> s;
        e.collectLvalueSymbols(s);
        return s;
    }
};

// Prints a set as names in alphabetical order, independent of how sym_t values are ordered. No
// symbols give "{}", and y with x gives "{x y}". Two symbols of the same name would collapse into
// one.
std::string names(const std::set<sym_t>& symbols)
{
    std::set<std::string> sorted;
    for (const sym_t& s : symbols) {
        sorted.insert(s.getName());
    }
    std::string out;
    for (const std::string& n : sorted) {
        out += (out.empty() ? "" : " ") + n;
    }
    return "{" + out + "}";
}

}  // namespace

TEST_F(AnalysisTest, ChangedReadAndDenotedSymbols)
{
    struct Case
    {
        const char* what;
        expr_t e;
        const char* changes;
        const char* reads;
        const char* denotes;
    };
    // In f(c ? x : y, z) the reference p may bind to x or y, so both count as changed, and g comes
    // from the record: "{g x y}". The reads add z from the record to the callee, condition and
    // arguments. Postfix steps denote nothing because they yield a value, while prefix steps
    // denote their operand.
    const std::vector<Case> cases = {
        {"x = y + 1", bin(ASSIGN, id(x), bin(PLUS, id(y), num(1))), "{x}", "{x y}", "{x}"},
        {"x += 1", bin(ASSIGN_PLUS, id(x), num(1)), "{x}", "{x}", "{x}"},
        {"x >>= 1", bin(ASSIGN_RSHIFT, id(x), num(1)), "{x}", "{x}", "{x}"},
        {"x++", un(POST_INCREMENT, id(x)), "{x}", "{x}", "{}"},
        {"++x", un(PRE_INCREMENT, id(x)), "{x}", "{x}", "{x}"},
        {"x--", un(POST_DECREMENT, id(x)), "{x}", "{x}", "{}"},
        {"--x", un(PRE_DECREMENT, id(x)), "{x}", "{x}", "{x}"},
        {"a[i] = 0", bin(ASSIGN, bin(ARRAY, id(a), id(i)), num(0)), "{a}", "{a i}", "{a}"},
        {"(c ? x : y) = 0",
         bin(ASSIGN, expr_t::createTernary(INLINE_IF, id(c), id(x), id(y)), num(0)), "{x y}",
         "{c x y}", "{x y}"},
        {"a[i].0 = 1", bin(ASSIGN, expr_t::createDot(bin(ARRAY, id(a), id(i)), 0), num(1)), "{a}",
         "{a i}", "{a}"},
        {"(z, y)", bin(COMMA, id(z), id(y)), "{}", "{y z}", "{y}"},
        {"x < y", bin(LT, id(x), id(y)), "{}", "{x y}", "{}"},
        {"a[i = 2]", bin(ARRAY, id(a), bin(ASSIGN, id(i), num(2))), "{i}", "{a i}", "{a}"},
        {"c!", expr_t::createSync(id(c), 1), "{}", "{c}", "{c}"},
        {"f(x, y)", call(f, {id(x), id(y)}), "{g x}", "{f x y z}", "{}"},
        {"fc(x, y)", call(fc, {id(x), id(y)}), "{g}", "{fc x y}", "{}"},
        {"f(c ? x : y, z)", call(f, {expr_t::createTernary(INLINE_IF, id(c), id(x), id(y)), id(z)}),
         "{g x y}", "{c f x y z}", "{}"},
        {"f(x) (fewer arguments)", call(f, {id(x)}), "{g x}", "{f x z}", "{}"},
        {"f(x, y, z) (more arguments)", call(f, {id(x), id(y), id(z)}), "{g x}", "{f x y z}", "{}"},
        {"f(y++, z)", call(f, {un(POST_INCREMENT, id(y)), id(z)}), "{g y}", "{f y z}", "{}"},
        {"nf(x) (no record)", call(nf, {id(x)}), "{}", "{nf x}", "{}"},
        {"nf(x = 1)", call(nf, {bin(ASSIGN, id(x), num(1))}), "{x}", "{nf x}", "{}"},
        {"x(y) (not a function)", call(x, {id(y)}), "{}", "{x y}", "{}"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        EXPECT_EQ(k.changes, names(changed(k.e)));
        EXPECT_EQ(k.reads, names(read(k.e)));
        EXPECT_EQ(k.denotes, names(lvalue(k.e)));
        // An expression has a side effect exactly when its changed set is not empty. The
        // std::string makes this compare text instead of pointers.
        EXPECT_EQ(std::string(k.changes) != "{}", k.e.hasSideEffect());
    }
}

// An empty expression leaves the passed set as it was, and a real one adds to it: z stays when x
// joins.
TEST_F(AnalysisTest, CollectorsOnlyAdd)
{
    std::set<sym_t> s = {z};
    expr_t().collectChangedSymbols(s);
    expr_t().collectReadSymbols(s);
    expr_t().collectLvalueSymbols(s);
    EXPECT_EQ("{z}", names(s));
    bin(ASSIGN, id(x), id(y)).collectChangedSymbols(s);
    EXPECT_EQ("{x z}", names(s));
    EXPECT_FALSE(expr_t().hasSideEffect());
}

TEST_F(AnalysisTest, SetTests)
{
    // In a[i] = y only a is denoted and changed; i and y are merely read. An empty query set
    // matches nothing, and an empty expression matches no set.
    expr_t e = bin(ASSIGN, bin(ARRAY, id(a), id(i)), id(y));
    EXPECT_TRUE(e.denotesAnyOf({a}));
    EXPECT_FALSE(e.denotesAnyOf({i, y}));
    EXPECT_TRUE(e.changesAnyOf({x, a}));
    EXPECT_FALSE(e.changesAnyOf({i}));
    EXPECT_TRUE(e.dependsOnAnyOf({i}));
    EXPECT_FALSE(e.dependsOnAnyOf({x, z}));
    EXPECT_FALSE(e.dependsOnAnyOf({}));
    EXPECT_FALSE(expr_t().changesAnyOf({x}));
    EXPECT_FALSE(expr_t().dependsOnAnyOf({x}));
    EXPECT_FALSE(expr_t().denotesAnyOf({x}));
}

TEST_F(AnalysisTest, CallSeesTheFunctionSetsAsTheyAreNow)
{
    // The symbol's data is the same record that function() filled, so edits made here reach calls
    // that already exist.
    funrec_t* r = static_cast<funrec_t*>(f.getData());
    // The constant passed for the reference p adds no symbol, which leaves just g from the record
    // as changed.
    expr_t e = call(f, {num(1), id(y)});
    EXPECT_EQ("{g}", names(changed(e)));
    r->changes.insert(z);
    r->depends.insert(c);
    EXPECT_EQ("{g z}", names(changed(e)));
    EXPECT_EQ("{c f y z}", names(read(e)));
}
