/*
 * Pins down the exact text that expressions and types produce. A fixture supplies one symbol scope
 * and short builders, and the tests assemble small trees with them and compare the printed result
 * character by character. Most tests are tables walked by one loop, so a new case is a new row.
 * Expressions have a structural text, from toString, and a query text, from toQueryText; types
 * have a long and a short form. Kinds that cannot be written must raise an exception, and the two
 * messages in use are part of what is checked.
 */
#include "model/core/expression.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

using namespace ZEPH;

namespace
{
    // GoogleTest builds a new fixture object for each test, so symbols added to the scope in one
    // test are not there in the next.
    class TextFixture : public testing::Test
    {
    protected:
        scope_t scope = scope_t::create();

        // Looks the name up first and adds it only when it is not found, so repeated calls with
        // one name share a symbol. The type counts only on the call that adds the name; a later
        // call with another type gets the existing symbol unchanged.
        sym_t sym(const std::string& name, type_t type = type_t::createPrimitive(INT))
        {
            sym_t s;
            if (!scope.resolve(name, s))
                s = scope.addSymbol(name, type, nullptr);
            return s;
        }
        expr_t id(const std::string& name) { return expr_t::createIdentifier(sym(name)); }
        static expr_t num(int32_t v) { return expr_t::createConstant(v); }
        static expr_t dbl(double v) { return expr_t::createDouble(v); }
        // The constant starts as an integer and is then retyped. The type alone separates the two
        // readings: boolean(1) is expected as "true", while num(1) stays "1".
        static expr_t boolean(int32_t v)
        {
            expr_t c = expr_t::createConstant(v);
            c.setType(type_t::createPrimitive(BOOL));
            return c;
        }
        static expr_t un(node_kind_t k, expr_t a) { return expr_t::createUnary(k, a); }
        static expr_t bin(node_kind_t k, expr_t a, expr_t b) { return expr_t::createBinary(k, a, b); }
        static expr_t tern(node_kind_t k, expr_t a, expr_t b, expr_t c)
        {
            return expr_t::createTernary(k, a, b, c);
        }
        static expr_t nary(node_kind_t k, std::vector<expr_t> v) { return expr_t::createNary(k, v); }
        // The bounds are handed over as constant expressions, not as plain numbers, which is why
        // they appear as quoted texts in the long form of a type.
        static type_t intRange(int32_t lo, int32_t hi)
        {
            return type_t::createRange(type_t::createPrimitive(INT), num(lo), num(hi), position_t());
        }
        // Turns the outcome of printing into a string that a table can compare. Only
        // std::runtime_error is caught, so another exception type leaves the helper and fails the
        // test, and the fallback text differs from both expected messages.
        static std::string strangeMessage(const expr_t& e)
        {
            try
            {
                e.toString();
            }
            catch (const std::runtime_error& ex)
            {
                return ex.what();
            }
            return "no exception";
        }
    };
}

TEST_F(TextFixture, ExpressionTexts)
{
    expr_t a = id("a"), b = id("b"), c = id("c"), d = id("d"), e = id("e"), f = id("f"), x = id("x");
    expr_t p = id("p");
    type_t recType = type_t::createRecord({type_t::createPrimitive(INT)}, {"fld"}, position_t());
    sym_t r = scope.addSymbol("r", recType, nullptr);
    // A dot stores only a field index, here 0, so its text needs the operand's record type to find
    // the name "fld". The table also builds a dot on a, which is a plain int and has no field
    // names, and expects an empty text.
    expr_t typedDot = expr_t::createDot(expr_t::createIdentifier(r), 0);

    struct Case
    {
        // N-ary queries depend on operand order. The bound of PROBA_DIAMOND is operand 0 followed
        // by operand 1: constant 0 with 100 gives "#<=100", constant 1 gives "<=100", and the
        // expression x gives "x<=100". The last operand of PROBA_EXP picks "max" for 1 and "min"
        // for 0. SIMULATE takes the run count, the same kind of bound pair, and then any number of
        // expressions, including none.
        expr_t expr;
        // Spaces count, also at the end: the until forms such as "A[a U b] " finish with a blank,
        // and so does the AG_AND_AF row.
        const char* text;
    };
    // A right operand of the same precedence is put in parentheses and a left one is not: MINUS(a,
    // MINUS(b, c)) gives "a - (b - c)", while MINUS(MINUS(a, b), c) gives "a - b - c". The same
    // rule makes a nested assignment "a = (b = c)". RESTRICT leaves out its second part when that
    // is AG over the constant 1 but writes it for AG over 2. The smallest 32-bit integer is
    // spelled as a subtraction because 2147483648 does not fit in an int.
    const Case cases[] = {
        // Parentheses by precedence, left-associative.
        {bin(MINUS, a, bin(MINUS, b, c)), "a - (b - c)"},
        {bin(MINUS, bin(MINUS, a, b), c), "a - b - c"},
        {bin(MULT, a, bin(PLUS, b, c)), "a * (b + c)"},
        {bin(PLUS, a, bin(MULT, b, c)), "a + b * c"},
        {bin(MULT, bin(PLUS, a, b), c), "(a + b) * c"},
        {un(UNARY_MINUS, bin(PLUS, a, b)), "-(a + b)"},
        {un(NOT, bin(AND, a, b)), "!(a && b)"},
        {un(NOT, a), "!a"},
        // A sign before an operand that starts with one gets parentheses, so
        // that the two never read back as a decrement.
        {un(UNARY_MINUS, un(UNARY_MINUS, a)), "-(-a)"},
        {un(UNARY_MINUS, num(-3)), "-(-3)"},
        {un(UNARY_MINUS, expr_t::createDouble(-0.5)), "-(-0.500000)"},
        {un(UNARY_MINUS, un(PRE_DECREMENT, a)), "-(--a)"},
        {un(UNARY_MINUS, un(UNARY_MINUS, un(UNARY_MINUS, a))), "-(-(-a))"},
        {un(UNARY_MINUS, un(POST_DECREMENT, a)), "-a--"},
        {un(UNARY_MINUS, num(3)), "-3"},
        {un(PRE_DECREMENT, un(UNARY_MINUS, a)), "--(-a)"},
        {bin(MINUS, a, num(-3)), "a - -3"},
        {bin(ASSIGN, a, bin(ASSIGN, b, c)), "a = (b = c)"},
        {bin(AND, bin(LT, a, b), bin(OR, c, d)), "a < b && (c || d)"},
        {bin(BIT_OR, bin(BIT_XOR, a, b), bin(BIT_AND, c, d)), "a ^ b | c & d"},
        {tern(INLINE_IF, c, a, tern(INLINE_IF, d, e, f)), "c ? a : (d ? e : f)"},
        {tern(INLINE_IF, bin(ASSIGN, x, num(1)), a, b), "(x = 1) ? a : b"},
        {tern(INLINE_IF, bin(EQ, x, num(1)), a, b), "x == 1 ? a : b"},
        {bin(MIN, a, b), "a <? b"},
        {bin(TIO_QUOTIENT, a, b), "a \\ b"},
        // Assignments.
        {bin(ASSIGN, x, bin(PLUS, id("y"), num(1))), "x = y + 1"},
        {bin(ASSIGN_PLUS, x, num(1)), "x += 1"},
        {bin(ASSIGN_RSHIFT, x, num(2)), "x >>= 2"},
        // Increments, subscripts, fields, calls.
        {un(POST_INCREMENT, x), "x++"},
        {un(PRE_DECREMENT, x), "--x"},
        {un(PRE_INCREMENT, bin(ARRAY, a, num(1))), "++a[1]"},
        {bin(ARRAY, a, bin(PLUS, x, num(1))), "a[x + 1]"},
        {bin(ARRAY, bin(PLUS, a, b), x), "(a + b)[x]"},
        {typedDot, "r.fld"},
        {expr_t::createDot(a, 0), ""},  // untyped operand: no text at all
        {bin(PLUS, expr_t::createDot(a, 0), b), " + b"},
        {nary(FUNCALL, {f}), "f()"},
        {nary(FUNCALL, {f, x, id("y")}), "f(x, y)"},
        {un(RATE, x), "x'"},
        {un(RATE, bin(ARRAY, a, x)), "a[x]'"},
        {un(RATE, bin(PLUS, a, b)), "a + b'"},  // a rate never adds parentheses
        {un(SQRT, x), "sqrt(x)"},
        {nary(LIST, {num(1), num(2), num(3)}), "1, 2, 3"},
        {bin(COMMA, a, b), "a, b"},
        // Leaves.
        {dbl(0.5), "0.500000"},
        {num(-3), "-3"},
        {num(-2147483647 - 1), "-2147483648"},
        // Boolean constants read back as booleans; the value of an integer
        // constant is kept, also when it is 0 or 1.
        {boolean(1), "true"},
        {boolean(0), "false"},
        {bin(AND, boolean(1), un(NOT, boolean(0))), "true && !false"},
        {bin(PLUS, num(1), num(0)), "1 + 0"},
        {expr_t::createDeadlock(), "deadlock"},
        // Synchronisations.
        {expr_t::createSync(c, SYNC_SEND), "c!"},
        {expr_t::createSync(c, SYNC_RECEIVE), "c?"},
        {expr_t::createSync(c, SYNC_CSP), "c"},
        // Queries.
        {un(EF, p), "E<> p"},
        {un(AG, bin(LE, x, num(3))), "A[] x <= 3"},
        {bin(LEADS_TO, a, b), "a --> b"},
        {bin(A_UNTIL, a, b), "A[a U b] "},
        {bin(AG_AND_AF, a, b), "A[] ((a) and A<> b) "},
        {nary(PROBA_DIAMOND, {num(0), num(100), p, dbl(0)}), "Pr[#<=100](<> p) ?"},
        {nary(PROBA_DIAMOND, {num(1), num(100), p, dbl(0)}), "Pr[<=100](<> p) ?"},
        {nary(PROBA_DIAMOND, {x, num(100), p, dbl(0)}), "Pr[x<=100](<> p) ?"},
        {nary(PROBA_BOX_GE, {num(1), num(10), p, dbl(0.25)}), "Pr[<=10]([] p) >= 0.250000"},
        {nary(PROBA_EXP, {num(1), num(20), x, a, num(1)}), "E[<=20; x] (max: a)"},
        {nary(PROBA_EXP, {num(0), num(20), x, a, num(0)}), "E[#<=20; x] (min: a)"},
        {nary(SIMULATE, {num(3), num(1), num(50), a, b}), "simulate[3x <=50]{a, b}"},
        {nary(SIMULATE, {num(3), num(0), num(50)}), "simulate[3x #<=50]{}"},
        {bin(RESTRICT, a, un(AG, num(1))), "a"},
        {bin(RESTRICT, a, un(AG, num(2))), "a : A[] 2"},
        {bin(SUP_VAR, p, x), "sup{p}: x"},
        {nary(TIO_COMPOSITION, {a, b, c}), "(a || b || c)"},
        {nary(CONTROL_TOPT_2, {a, b, c}), "control_t*(a,b): c"},
        {bin(SIMULATION_LE, a, b), "simulation: a <= {b}"},
        {bin(SIMULATION_GE, a, b), "simulation: {a} >= b"},
        {bin(REFINEMENT_LE, a, b), "refinement: a <= b"},
        {bin(REFINEMENT_GE, a, b), "refinement: {a} >= b"},
        {bin(A_WEAK_UNTIL, a, b), "A[a W b] "},
        {un(AG_STAR, p), "A[]* p"},
        {un(EF_STAR, p), "E<>* p"},
        {un(EG, p), "E[] p"},
        {un(AF, p), "A<> p"},
        {un(CONTROL, p), "control: p"},
        {un(EF_CONTROL, p), "E<> control: p"},
        {bin(CONTROL_INIT, a, b), "{ a} control: b"},
        {bin(CONTROL_TOPT_1, a, b), "control_t*(a): b"},
        {un(CONTROL_TOPT_0, a), "control_t*: a"},
        {bin(RESTRICTION_SET, a, b), "{a}{b}"},
        {un(IMPLEMENTATION, a), "implementation: a"},
        {un(SPECIFICATION, a), "specification: a"},
        {bin(INF_VAR, p, x), "inf{p}: x"},
        {nary(TIO_CONJUNCTION, {a, b}), "(a && b)"},
        {nary(TIO_STRUCT_COMPOSITION, {a, b}), "(a + b)"},
        {nary(PROBA_BOX, {num(1), num(5), p, dbl(0)}), "Pr[<=5]([] p) ?"},
        {nary(PROBA_DIAMOND_GE, {num(0), num(5), p, dbl(0.5)}), "Pr[#<=5](<> p) >= 0.500000"},
        {nary(MITL_RELEASE, {un(MITL_ATOM, a), num(1), num(2), un(MITL_ATOM, b)}), "aU[1;2]b"},
        {bin(MITL_DISJ, a, b), "a\\/b"},
        {un(MITL_FORMULA, nary(MITL_UNTIL, {un(MITL_ATOM, a), num(0), num(5), un(MITL_ATOM, b)})),
         "MITL: aU[0;5]b"},
        {bin(MITL_CONJ, a, b), "a/\\b"},
        {un(MITL_NEXT, a), "X(a)"},
        {expr_t(), ""},
    };
    for (const Case& cs : cases)
    {
        // The expected text identifies the row in a failure report, since the checks of all rows
        // share one source line.
        SCOPED_TRACE(cs.text);
        EXPECT_EQ(cs.expr.toString(), cs.text);
    }
}

// The flag switches plain assignment from "=" to ":=". Compound assignments keep their spelling,
// so ASSIGN_PLUS is "+=" either way.
TEST_F(TextFixture, AssignmentFlag)
{
    expr_t assign = bin(ASSIGN, id("x"), bin(PLUS, id("y"), num(1)));
    EXPECT_EQ(assign.toString(false), "x = y + 1");
    EXPECT_EQ(assign.toString(true), "x := y + 1");
    // The flag has to travel down to the operands: the root here is a comma, and both assignments
    // below it change. One handle is used for both sides, so a subtree may occur twice in a tree.
    EXPECT_EQ(bin(COMMA, assign, assign).toString(true), "x := y + 1, x := y + 1");
    EXPECT_EQ(bin(ASSIGN_PLUS, id("x"), num(1)).toString(true), "x += 1");
    std::ostringstream os;
    // Streaming takes no flag and must agree with toString(false).
    os << assign;
    EXPECT_EQ(os.str(), "x = y + 1");
}

TEST_F(TextFixture, BinderShowsTheBoundVariableAndItsType)
{
    // Added directly instead of through id(), which would give the symbol a plain int type without
    // bounds to show.
    sym_t i = scope.addSymbol("i", intRange(0, 3), nullptr);
    expr_t body = bin(LT, expr_t::createIdentifier(i), num(4));
    expr_t forall = bin(FORALL, expr_t::createIdentifier(i), body);
    // The variable is followed by the long text of its type, so a change to type_t::toString
    // changes this text as well.
    EXPECT_EQ(forall.toString(), "forall (i:(range (int) \"0\" \"3\")) i < 4");
    EXPECT_EQ(bin(SUM, expr_t::createIdentifier(i), body).toString(),
              "sum (i:(range (int) \"0\" \"3\")) i < 4");
}

// A query quoted back to its user names a binder's type as the user
// declared it: a typedef by its name, a range by its bounds, without the
// constness every bound name has.
TEST_F(TextFixture, QueryTextWritesBindersAsDeclared)
{
    // A label around a range stands for a declared type name. The query text stops at the label
    // and writes "floor_t"; without one it goes on to the bounds and writes "int[0,3]".
    const type_t floors =
        type_t::createLabel(intRange(0, 3), "floor_t", position_t());
    struct Case
    {
        const char* name;
        // Two rows carry a CONSTANT prefix and the row for k does not. The expected texts of i and
        // k have the same form, so the prefix must leave no trace in a query.
        type_t type;
        node_kind_t kind;
        const char* text;
    };
    const Case cases[] = {
        {"f", type_t::createPrefix(floors, CONSTANT), EXISTS, "exists (f : floor_t) f < 4"},
        {"i", type_t::createPrefix(intRange(0, 3), CONSTANT), FORALL, "forall (i : int[0,3]) i < 4"},
        {"k", intRange(0, 3), SUM, "sum (k : int[0,3]) k < 4"},
    };
    // The structural text stays toString's.
    sym_t f = scope.addSymbol("g", cases[0].type, nullptr);
    // The structural text keeps each wrapper, const, label and range, in nesting order. The symbol
    // is called g, which leaves the name f to the first row of the table.
    EXPECT_EQ(bin(EXISTS, expr_t::createIdentifier(f), num(1)).toString(),
              "exists (g:(const (label floor_t:(range (int) \"0\" \"3\")))) 1");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        sym_t bound = scope.addSymbol(c.name, c.type, nullptr);
        // Both identifiers, the one in the body and the one in the binder, come from the same
        // symbol, which is what ties the body to its variable.
        expr_t body = bin(LT, expr_t::createIdentifier(bound), num(4));
        expr_t binder = bin(c.kind, expr_t::createIdentifier(bound), body);
        EXPECT_EQ(binder.toQueryText(), c.text);
    }
}

TEST_F(TextFixture, LargeDoublesAreWrittenWhole)
{
    // A double holds 1e70 only approximately, so the digits in the middle are not compared. The
    // length, the first two characters and the decimals are enough to show that the number is
    // neither cut off nor written with an exponent.
    std::string text = dbl(1e70).toString();
    EXPECT_EQ(text.size(), 71u + 7u);  // 71 digits, the point and six decimals
    EXPECT_EQ(text.substr(0, 2), "10");
    EXPECT_EQ(text.substr(text.size() - 7), ".000000");
}

// An expression that cannot be written must raise, not yield a partial text. The message depends
// on the kind: SCENARIO and LMIN_LMAX give "Strange exception", the other kinds listed give
// "Strange expression".
TEST_F(TextFixture, KindsWithoutTextRaise)
{
    expr_t a = id("a");
    struct Case
    {
        expr_t expr;
        const char* message;
    };
    // The rows PLUS over PMAX and NOT over SCENARIO have a printable root with an unprintable
    // operand. The operand's exception must come through the root with its message intact.
    const Case cases[] = {
        {un(PMAX, a), "Strange expression"},
        {bin(PLUS, a, un(PMAX, a)), "Strange expression"},
        {expr_t(PATH_BOX, position_t()), "Strange expression"},
        {expr_t(PATH_DIAMOND, position_t()), "Strange expression"},
        {nary(SIMULATE_REACH, {a}), "Strange expression"},
        {nary(PROBA_CMP, {a, a, a, a, a, a, a, a}), "Strange expression"},
        {expr_t(INT, position_t()), "Strange expression"},
        {un(SCENARIO, a), "Strange exception"},
        {bin(LMIN_LMAX, a, a), "Strange exception"},
        {un(NOT, un(SCENARIO, a)), "Strange exception"},
    };
    for (const Case& c : cases)
    {
        // Traces the kind of the root only, so the NOT over SCENARIO row is reported as NOT.
        SCOPED_TRACE(c.expr.getKind());
        EXPECT_EQ(strangeMessage(c.expr), c.message);
    }
    // Failure is signalled by the exception alone. A negative result is a valid precedence, as
    // LIST with -1 shows, and must not be taken for an error code.
    EXPECT_THROW(precedenceOf(UNKNOWN), std::runtime_error);
    EXPECT_EQ(precedenceOf(IDENTIFIER), 110);
    EXPECT_EQ(precedenceOf(LIST), -1);
    EXPECT_EQ(precedenceOf(SYNC), 0);
}

TEST_F(TextFixture, TypeTexts)
{
    type_t boolType = type_t::createPrimitive(BOOL);
    // These bounds are the ones the short form leaves out: -32767 to 32767 prints as "int",
    // whereas 0 to 5 prints as "int[0,5]".
    type_t plainInt = intRange(-32767, 32767);
    // The upper bound is the expression 5 - 1, not the constant 4. The long form quotes it as
    // built, "5 - 1", and the short form of an array with this index range shows the size,
    // "int[5]".
    type_t size5 = type_t::createRange(type_t::createPrimitive(INT), num(0),
                                       bin(MINUS, num(5), num(1)), position_t());
    // Child 1 of a range is the node that holds the lower bound. Its long text is just the quoted
    // expression, "0", and its short text is empty.
    type_t holder = intRange(0, 5).getChild(1);

    struct Case
    {
        type_t type;
        const char* longText;
        const char* shortText;
    };
    // The two forms do not name the same kinds. LOCATION, INSTANCE_LINE and LSC_INSTANCE have
    // words in the long form but appear as type(n) in the short one, while DOUBLE, PROCESS_SET and
    // META appear as type(n) in both. A label shortens to its name, and a typedef to "typedef",
    // the type and the name.
    const Case cases[] = {
        {type_t(), "unknown", "unknown"},
        {plainInt, "(range (int) \"-32767\" \"32767\")", "int"},
        {intRange(0, 5), "(range (int) \"0\" \"5\")", "int[0,5]"},
        {type_t::createPrefix(intRange(0, 5), CONSTANT), "(const (range (int) \"0\" \"5\"))", "const int[0,5]"},
        {type_t::createPrefix(type_t::createPrimitive(CHANNEL), BROADCAST), "(broadcast (channel))",
         "broadcast chan"},
        {type_t::createRecord({boolType, boolType}, {"a", "b"}, position_t()), "(struct a:(bool) b:(bool))",
         "struct a:bool b:bool"},
        {type_t::createRecord({plainInt, boolType}, {"x", "y"}, position_t()),
         "(struct x:(range (int) \"-32767\" \"32767\") y:(bool))", "struct x:int y:bool"},
        {type_t::createPrefix(plainInt, REF), "(ref (range (int) \"-32767\" \"32767\"))", "ref int"},
        {type_t::createPrimitive(DOUBLE), "(type(101))", "type(101)"},
        {type_t::createArray(plainInt, size5, position_t()),
         "(array (range (int) \"-32767\" \"32767\") (range (int) \"0\" \"5 - 1\"))", "int[5]"},
        {type_t::createLabel(boolType, "flag", position_t()), "(label flag:(bool))", "flag"},
        {type_t::createTypeDef("T", plainInt, position_t()), "(def T:(range (int) \"-32767\" \"32767\"))",
         "typedef int T"},
        {holder, "\"0\"", ""},
        {type_t::createPrimitive(LSC_INSTANCE), "(LSC instance)", "type(138)"},
        {type_t::createPrimitive(INSTANCE_LINE), "(instance line)", "type(121)"},
        {type_t::createPrimitive(PROCESS_SET), "(type(134))", "type(134)"},
        {type_t::createPrefix(boolType, META), "(type(136) (bool))", "type(136) bool"},
        {type_t::createPrimitive(LOCATION), "(location)", "type(108)"},
        {type_t::createFunction(type_t::createPrimitive(VOID_TYPE), {boolType}, {"b"}, position_t()),
         "(function (void) b:(bool))", "function void b:bool"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.longText);
        EXPECT_EQ(c.type.toString(), c.longText);
        EXPECT_EQ(c.type.toShortString(), c.shortText);
    }
    std::ostringstream os;
    // Streaming a type gives the long form, also for a plain int whose short form would be one
    // word.
    os << plainInt;
    EXPECT_EQ(os.str(), "(range (int) \"-32767\" \"32767\")");
}
