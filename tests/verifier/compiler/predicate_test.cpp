// Guards, invariants and state properties as expression trees: program
// expressions, normalised clock constraints, clock rates, sup and inf
// queries and progress measures.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "compiler_fixture.h"
#include "function_fixture.h"
#include "verifier/compiler/compile_dump.h"
#include "verifier/compiler/program_expression.h"
#include "verifier/system/constraint_expression.h"
#include "verifier/system/exceptions.h"
#include "verifier/system/location.h"

namespace {

using namespace compiler_testing;

// The tests rely on numbers in these declarations: n in 0..5 gives the ranges of the bounds, i
// leaves the index into xs open, and the four clocks, x, y and two in xs, make five zone clocks
// with the reference clock.
const char* const predicateModel =
    "const int N = 3;\n"
    "int[-100,100] i;\n"
    "int[0,5] n;\n"
    "bool flag;\n"
    "clock x, y;\n"
    "clock xs[2];\n"
    "process P() { state l; init l; }\n"
    "system P;\n";

// The shape of a tree: Clock<number of constraints>, And(..), Or(..),
// Not(..), Sum(..), the value of a constant, or Program for compiled code.
std::string shape(const ExpressionRef& e)
{
    Expression* p = e.get();
    if (p == nullptr)
        return "null";
    // Prints the number of constraints, not the constraints themselves: comparisons that merge
    // into one ClockExpr show as Clock2, where separate nodes would show as And.
    if (auto* c = dynamic_cast<ClockExpr*>(p))
        return "Clock" + std::to_string(c->getConstraints().size());
    if (auto* a = dynamic_cast<AndExpr*>(p))
        return "And(" + shape(a->getLeft()) + "," + shape(a->getRight()) + ")";
    if (auto* o = dynamic_cast<OrExpr*>(p))
        return "Or(" + shape(o->getLeft()) + "," + shape(o->getRight()) + ")";
    if (auto* n = dynamic_cast<NotExpression*>(p))
        return "Not(" + shape(n->getOperand()) + ")";
    if (auto* s = dynamic_cast<SumExpr*>(p)) {
        std::string terms;
        for (const ExpressionRef& t : s->getTerms())
            terms += (terms.empty() ? "" : ",") + shape(t);
        return "Sum(" + terms + ")";
    }
    if (auto* k = dynamic_cast<Constant*>(p))
        return std::to_string(k->getValue());
    // A bare variable such as flag may be represented by a Variable instead of compiled code. Both
    // print as Program, so the shape tests do not depend on which one the compiler picks.
    if (dynamic_cast<ProgramExpression*>(p) != nullptr || dynamic_cast<Variable*>(p) != nullptr)
        return "Program";
    return "?";
}

class Predicates : public ::testing::Test
{
protected:
    CompiledModel m{predicateModel};
    // Built from m, so it must stay declared below it. GoogleTest makes a new fixture for each
    // test, so values written here do not reach another one.
    vm_testing::VmState state = m.state();

    ExpressionRef predicate(const std::string& text, const ExpressionRef& deadlock = nullptr)
    {
        return m.compiler->buildPredicate(m.parse(text), deadlock);
    }

    // Gives the zone index of a clock, which is what clock operands evaluate to, as opposed to the
    // variable m.at(name) that appears in read and write sets. For the array xs it is the index of
    // the first element; the second follows at + 1.
    int32_t clock(const std::string& name)
    {
        const ClockSet clocks = m.system->getClockIndices({m.at(name)});
        EXPECT_EQ(clocks.size(), 1u) << name;
        return clocks.empty() ? -1 : *clocks.begin();
    }

    // The CompileError the translation raises, with the position of the
    // parsed text it names.
    void expectRefused(const ZEPH::expr_t& e, const ZEPH::expr_t& at, const std::string& message)
    {
        try {
            m.compiler->buildPredicate(e, nullptr);
            ADD_FAILURE() << "no error for " << e.toString();
        } catch (const CompileError& error) {
            EXPECT_EQ(error.what(), message) << e.toString();
            EXPECT_EQ(error.getPosition(), TextRange(at.getPosition().start, at.getPosition().end))
                << e.toString();
        }
    }
};

TEST_F(Predicates, ArithmeticBecomesCodeAndClocksBecomeConstraints)
{
    // Clock comparisons joined by and merge into one node: x == 5 is two bounds, hence Clock2,
    // while x != 5 is either strict one, hence Or. Negation is pushed down to the comparisons,
    // turning and into or, and remains as Not on compiled code. Quantifiers are unrolled over
    // their range, nested to the left, so exists over 0..2 pairs the terms for 0 and 1 first. An
    // empty range gives the neutral value, 1 for forall and 0 for exists.
    const struct
    {
        const char* text;
        const char* shape;
    } cases[] = {
        {"i < 5", "Program"},
        {"flag", "Program"},
        {"x < 5", "Clock1"},
        {"x < 5 && i > 2", "And(Clock1,Program)"},
        {"i > 2 && x < 5", "And(Program,Clock1)"},
        {"x < 5 && y > 3", "Clock2"},
        {"x < 5 || flag", "Or(Clock1,Program)"},
        {"x == 5", "Clock2"},
        {"x != 5", "Or(Clock1,Clock1)"},
        {"!(x < 5)", "Clock1"},
        {"!(x < 5 && y > 3)", "Or(Clock1,Clock1)"},
        {"!(x < 5 && flag)", "Or(Clock1,Not(Program))"},
        {"forall (k : int[0,2]) x < k", "Clock3"},
        {"forall (k : int[1,0]) x < k", "1"},
        {"exists (k : int[0,1]) x < k", "Or(Clock1,Clock1)"},
        {"exists (k : int[1,0]) x < k", "0"},
        {"exists (k : int[0,2]) x < k", "Or(Or(Clock1,Clock1),Clock1)"},
        {"forall (k : int[0,1]) x < k && flag", "And(And(Clock1,Program),And(Clock1,Program))"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shape(predicate(c.text)), c.shape) << c.text;
}

TEST_F(Predicates, AConstantIsTheSharedConstant)
{
    const ExpressionRef seven = m.compiler->buildProgramExpression(m.parse("7"));
    EXPECT_EQ(shape(seven), "7");
    // The pointers are compared, not the values: equal constants must come back as one shared
    // object, whichever builder method is asked.
    EXPECT_EQ(seven.get(), m.compiler->makeConstantExpression(7).get());
    EXPECT_EQ(predicate("7").get(), seven.get());
}

// The single-expression grammar has no deadlock predicate: the queries
// that name it are built by hand.
ZEPH::expr_t deadlockNode(int32_t start)
{
    // The range spans the eight letters of the word deadlock, and different starts let an error
    // position tell which node was refused.
    return ZEPH::expr_t::createDeadlock(start, start + 8);
}

ZEPH::expr_t node(ZEPH::node_kind_t kind, const std::vector<ZEPH::expr_t>& children)
{
    using namespace ZEPH;
    // A node built by hand does not pass through the type checker, so it gets its type here. Its
    // own position is left at the default, which sets it apart from a deadlock child in the
    // refusal tests.
    return expr_t::createNary(kind, children, position_t(), type_t::createPrimitive(CONSTRAINT));
}

TEST_F(Predicates, DeadlockIsTheCallersExpression)
{
    using namespace ZEPH;
    // The constant serves as a marker: a place where the deadlock predicate stood can be
    // recognised by 42 in the shape and by the pointer.
    const ExpressionRef deadlock = new Constant(42);
    auto build = [&](const expr_t& e) { return m.compiler->buildPredicate(e, deadlock); };
    EXPECT_EQ(build(deadlockNode(0)).get(), deadlock.get());
    const ExpressionRef negated = build(node(NOT, {deadlockNode(1)}));
    ASSERT_EQ(shape(negated), "Not(42)");
    EXPECT_EQ(static_cast<NotExpression&>(*negated).getOperand().get(), deadlock.get());
    EXPECT_EQ(shape(build(node(AND, {deadlockNode(0), m.parse("x < 5")}))), "And(42,Clock1)");
}

// A query may hold what no condition can be: the client's mistake is a
// compile error at the node, never the end of the engine.
TEST_F(Predicates, AnythingElseIsRefusedAtTheNode)
{
    using namespace ZEPH;
    const expr_t sum = m.parse("x + 1");
    expectRefused(sum, sum, "Operation 0 not supported.");
    const expr_t clock = m.parse("x");
    expectRefused(clock, clock, "Operation 86 not supported.");
    // Guards, invariants, gantt charts and formulas have no deadlock.
    const expr_t negated = node(NOT, {deadlockNode(1)});
    expectRefused(negated, negated.getChild(0), "Operation 99 not supported.");
    const expr_t nested = node(OR, {m.parse("x < 1"), node(AND, {deadlockNode(10), m.parse("x > 2")})});
    // The path leads to the second operand of OR and then to the first of AND, so the error must
    // name a node two levels down and neither of its parents.
    expectRefused(nested, nested.getChild(1).getChild(0), "Operation 99 not supported.");
}

TEST_F(Predicates, ASumOfConditionsAddsOneTermPerValue)
{
    using namespace ZEPH;
    // No typed sum is anything but an integer; the rule is shown on a
    // sum built by hand.
    const expr_t quantifier = m.parse("forall (k : int[0,2]) x < k");
    // Child 0 of the quantifier is the bound variable with its range and child 1 the condition,
    // and SUM takes them in the same order. The condition is built once for k = 0, 1 and 2, which
    // gives the three terms.
    const expr_t sum = node(SUM, {quantifier.getChild(0), quantifier.getChild(1)});
    EXPECT_EQ(shape(m.compiler->buildPredicate(sum, nullptr)), "Sum(Clock1,Clock1,Clock1)");
    const expr_t empty = m.parse("forall (k : int[1,0]) x < k");
    EXPECT_EQ(shape(m.compiler->buildPredicate(node(SUM, {empty.getChild(0), empty.getChild(1)}),
                                               nullptr)),
              "0");
}

// ----------------------------------------------------------- normalisation

struct ConstraintCase
{
    const char* text;
    const char* left;   // a clock, or "" for the constant 0
    const char* right;
    int32_t bound;      // with n = 4 on the state
    bool strict;
    // The extremes that the bound can reach over the declared ranges, whatever the state holds:
    // for x <= n with n in 0..5 they are 0 and 5, though the bound evaluates to 4.
    int32_t boundMin;
    int32_t boundMax;
};

TEST_F(Predicates, ComparisonsBecomeADifferenceBelowABound)
{
    // The result has the form left - right below a bound, and moving terms across may swap the
    // sides. x >= n + N turns into 0 - x <= -(n + N): with n = 4 and N = 3 the bound is -7, and
    // with n from 0 to 5 it ranges from -8 to -3. Likewise 3 < x + 2 turns into 0 - x < 2 - 3 =
    // -1.
    const std::vector<ConstraintCase> cases = {
        {"x < 5", "x", "", 5, true, 5, 5},
        {"x <= 5", "x", "", 5, false, 5, 5},
        {"x >= 5", "", "x", -5, false, -5, -5},
        {"x > 5", "", "x", -5, true, -5, -5},
        {"5 > x", "x", "", 5, true, 5, 5},
        {"x - y <= 3", "x", "y", 3, false, 3, 3},
        {"3 < x + 2", "", "x", -1, true, -1, -1},
        {"x - 1 <= 2", "x", "", 3, false, 3, 3},
        {"x > y", "y", "x", 0, true, 0, 0},
        {"x <= n", "x", "", 4, false, 0, 5},
        {"x >= n + N", "", "x", -7, false, -8, -3},
    };
    state.values[std::size_t(m.cell("n"))] = 4;
    // A side without a clock is the shared constant 0, so the pointers can be compared; its clock
    // set must be empty.
    const ExpressionRef zero = m.compiler->makeConstantExpression(0);
    for (const ConstraintCase& c : cases) {
        const ExpressionRef e = predicate(c.text);
        ASSERT_EQ(shape(e), "Clock1") << c.text;
        const ClockConstraint& k = static_cast<ClockExpr&>(*e).getConstraints()[0];
        auto side = [&](const char* name, const ExpressionRef& operand, const ClockSet& clocks) {
            if (*name == '\0') {
                EXPECT_EQ(operand.get(), zero.get()) << c.text;
                EXPECT_TRUE(clocks.empty()) << c.text;
            } else {
                EXPECT_EQ(operand->evaluate(&state), clock(name)) << c.text;
                EXPECT_EQ(clocks, ClockSet{clock(name)}) << c.text;
            }
        };
        side(c.left, k.left, k.leftClocks);
        side(c.right, k.right, k.rightClocks);
        EXPECT_EQ(k.bound->evaluate(&state), c.bound) << c.text;
        EXPECT_EQ(k.strict, c.strict) << c.text;
        EXPECT_EQ(k.boundMin, c.boundMin) << c.text;
        EXPECT_EQ(k.boundMax, c.boundMax) << c.text;
    }
}

TEST_F(Predicates, AConstraintReadsItsClocksAndItsBound)
{
    // The index i is unknown while compiling, so both elements of xs count as possible left clocks
    // and both are read, in addition to i itself.
    const ExpressionRef e = predicate("xs[i] - y < n");
    const ClockConstraint& k = static_cast<ClockExpr&>(*e).getConstraints()[0];
    const int32_t first = m.at("xs");
    EXPECT_EQ(k.leftClocks, (ClockSet{clock("xs") , clock("xs") + 1}));
    EXPECT_EQ(k.rightClocks, ClockSet{clock("y")});
    EXPECT_EQ(k.reads, (VariableSet{m.at("i"), m.at("n"), first, first + 1, m.at("y")}));
    EXPECT_EQ(e->getReads(), k.reads);
}

TEST_F(Predicates, EqualityIsBothBoundsAndInequalityEitherStrictOne)
{
    state.values[std::size_t(m.cell("n"))] = 2;
    const ExpressionRef equal = predicate("x == n");
    const auto& both = static_cast<ClockExpr&>(*equal).getConstraints();
    ASSERT_EQ(both.size(), 2u);
    // x <= n, then 0 - x <= -n.
    EXPECT_EQ(both[0].leftClocks, ClockSet{clock("x")});
    EXPECT_EQ(both[0].bound->evaluate(&state), 2);
    EXPECT_FALSE(both[0].strict);
    EXPECT_EQ(both[1].rightClocks, ClockSet{clock("x")});
    EXPECT_EQ(both[1].bound->evaluate(&state), -2);
    EXPECT_FALSE(both[1].strict);

    const ExpressionRef different = predicate("x != n");
    const auto& either = static_cast<OrExpr&>(*different);
    const ClockConstraint& below = static_cast<ClockExpr&>(*either.getLeft()).getConstraints()[0];
    const ClockConstraint& above = static_cast<ClockExpr&>(*either.getRight()).getConstraints()[0];
    EXPECT_EQ(below.leftClocks, ClockSet{clock("x")});
    EXPECT_TRUE(below.strict);
    EXPECT_EQ(above.rightClocks, ClockSet{clock("x")});
    EXPECT_EQ(above.bound->evaluate(&state), -2);
    EXPECT_TRUE(above.strict);
}

TEST_F(Predicates, OnlyComparisonsAreNormalised)
{
    try {
        // The normaliser is called directly and takes one comparison at a time; a conjunction
        // given to it is a Bug, not the CompileError with a position that a refused query gives.
        m.compiler->normaliseConstraint(m.parse("x < 1 && y < 2"));
        FAIL() << "no Bug";
    } catch (const Bug& e) {
        EXPECT_STREQ(e.what(), "Cannot normalise constraint of this kind");
    }
}

// ------------------------------------------------------------- clock rates

TEST_F(Predicates, AClockRateOfAnInvariantBecomesARateOfTheLocation)
{
    Location location(0, 0, 0, "l", false, false);
    // While a location is set, a clock rate condition is recorded on it instead of staying in the
    // predicate, so building a predicate has this side effect until the pointer is cleared below.
    m.compiler->setCurrentLocation(&location);
    const ExpressionRef stopped = predicate("x' == 0");
    // The condition has moved to the location, and the constant 1 takes its place as the neutral
    // element of and.
    EXPECT_EQ(shape(stopped), "1");
    ASSERT_EQ(location.getClockRates().size(), 1u);
    const ClockRate& rate = location.getClockRates()[0];
    EXPECT_EQ(rate.clock->evaluate(&state), clock("x"));
    EXPECT_FALSE(rate.flag);

    EXPECT_EQ(shape(predicate("x < 5 && 2 == y'")), "And(Clock1,1)");
    ASSERT_EQ(location.getClockRates().size(), 2u);
    EXPECT_EQ(location.getClockRates()[1].clock->evaluate(&state), clock("y"));

    // A cost rate is the location's cost, which the type checker set apart.
    using namespace ZEPH;
    const sym_t cost =
        m.model.getGlobals().frame.addSymbol("cost", type_t::createPrimitive(COST));
    const expr_t costRate = expr_t::createUnary(RATE, expr_t::createIdentifier(cost), position_t(),
                                                type_t::createPrimitive(RATE));
    const expr_t two = expr_t::createConstant(2);
    two.setType(type_t::createPrimitive(INT));
    const expr_t condition = expr_t::createBinary(EQ, costRate, two, position_t(),
                                                  type_t::createPrimitive(INVARIANT_WITH_RATE));
    EXPECT_EQ(shape(m.compiler->buildPredicate(condition, nullptr)), "1");
    // Still two: the cost rate also reduces to 1 but adds no clock rate.
    EXPECT_EQ(location.getClockRates().size(), 2u);
    // The location is a local object while the compiler belongs to the fixture and outlives it, so
    // the pointer must not stay behind.
    m.compiler->setCurrentLocation(nullptr);
}

TEST_F(Predicates, AClockRateOutsideAnInvariantIsRefused)
{
    // No location is set here, so the same text that was accepted above is refused, at the
    // comparison as a whole.
    const ZEPH::expr_t rate = m.parse("x' == 0");
    expectRefused(rate, rate, "Operation 14 not supported.");
}

// ------------------------------------------------------- clock constants

struct ConstantCase
{
    // Must contain the word system, before which the test inserts the process.
    const char* model;
    const char* text;
    bool accepted;
};

// A bound must fit a zone entry, and the closure's sums over the clocks
// must too: with n zone clocks (the reference clock counted) every bound
// below 2^30 / (2 (n - 1)) is safe.
TEST_F(Predicates, ClockConstantsMustFitTheZoneClosure)
{
    // A bound with a variable is judged by its declared range: big / 4 reaches 250000000 and fits,
    // big / 3 reaches 333333333 and does not. For plain constants the edge is exact: 4 * 268435455
    // = 2^30 - 4 is below the limit, 4 * 268435456 is the limit itself.
    const char* const threeClocks = "clock x1, x2; int[0,1000000000] big; system P;";
    const std::vector<ConstantCase> cases = {
        // t(0), x1, x2: 2 (3 - 1) C < 2^30 for C up to 268435455.
        {threeClocks, "x2 <= 268435455", true},
        {threeClocks, "x2 <= 268435456", false},
        {threeClocks, "x1 - x2 >= -268435455", true},
        {threeClocks, "x1 - x2 >= -268435456", false},
        {threeClocks, "x1 < big / 4", true},
        {threeClocks, "x1 < big / 3", false},
        // t(0), x: 2 C < 2^30.
        {"clock x; system P;", "x < 536870911", true},
        {"clock x; system P;", "x < 536870912", false},
        {"clock x; system P;", "x > -536870912", false},
    };
    for (const ConstantCase& c : cases) {
        std::string text = std::string(c.model);
        text.insert(text.find("system"), "process P() { state l; init l; }\n");
        // The limit depends on the number of clocks, so each case needs a compiler for its own
        // model.
        CompiledModel model(text.c_str());
        const ZEPH::expr_t e = model.parse(c.text);
        try {
            model.compiler->buildPredicate(e, nullptr);
            EXPECT_TRUE(c.accepted) << c.text;
        } catch (const CompileError& error) {
            EXPECT_FALSE(c.accepted) << c.text;
            EXPECT_STREQ(error.what(), "$Out_of_range_clock_constraint");
            EXPECT_EQ(error.getPosition(), TextRange(e.getPosition().start, e.getPosition().end));
        }
    }
}

TEST_F(Predicates, AClockConstantBeyondTheEncodableRangeIsRefusedOnItsOwn)
{
    // Over the reference clock alone nothing is summed: only the encoding
    // limits the constant.
    CompiledModel clockless("int i; process P() { state l; init l; } system P;");
    // With one zone clock the divisor 2 (n - 1) of the closure rule would be 0, so that rule
    // cannot set the limit here.
    ASSERT_EQ(clockless.system->getClockCount(), 1);
    const ZEPH::expr_t at = clockless.parse("i");
    const struct
    {
        ZEPH::interval_t range;
        bool accepted;
    } cases[] = {
        {{-1073741822, 1073741822}, true},
        {{0, 1073741823}, false},
        {{-1073741823, 0}, false},
        {{-2147483647 - 1, 2147483647}, false},
    };
    // The largest magnitude taken on either side is 2^30 - 2 = 1073741822, and one end beyond it
    // is enough to refuse the range.
    for (const auto& c : cases) {
        try {
            clockless.compiler->checkClockConstant(c.range, at);
            EXPECT_TRUE(c.accepted) << c.range.lower << ".." << c.range.upper;
        } catch (const CompileError& error) {
            EXPECT_FALSE(c.accepted) << c.range.lower << ".." << c.range.upper;
            EXPECT_STREQ(error.what(), "$Out_of_range_clock_constraint");
        }
    }
}

TEST_F(Predicates, AClockAssignmentOfALargeConstantIsRefused)
{
    using namespace ZEPH;
    EXPECT_NO_THROW(m.compiler->buildUpdateExpression(m.parse("y = n")));
    // t(0), x, y, xs[0], xs[1]: 2 (5 - 1) C < 2^30 for C up to 134217727.
    EXPECT_NO_THROW(m.compiler->buildUpdateExpression(m.parse("x = 134217727")));
    const expr_t large = m.parse("x = 134217728");
    // The assignment stands in a list behind one that is accepted, so the error has to name the
    // assignment itself rather than the whole update.
    const expr_t update = expr_t::createBinary(COMMA, m.parse("i = 1"), large, position_t(),
                                               large.getType());
    try {
        m.compiler->buildUpdateExpression(update);
        FAIL() << "no error";
    } catch (const CompileError& error) {
        EXPECT_STREQ(error.what(), "$Out_of_range_clock_constraint");
        const position_t& at = large.getPosition();
        EXPECT_EQ(error.getPosition(), TextRange(at.start, at.end));
    }

    // In a function body too; over t(0) and x, C up to 536870911.
    const char* const bodies[] = {"void reset() { x = 536870911; }",
                                  "void reset() { x = 536870912; }"};
    for (const char* body : bodies) {
        const std::string text = std::string("clock x;\n") + body +
                                 "\nprocess P() { state l; init l; }\nsystem P;\n";
        try {
            // Functions are compiled by the constructor, so the exception comes from there and not
            // from a later call. Getting past it is right for the first body alone, which the
            // comparisons in both branches check.
            CompiledFunctions functions(text.c_str());
            EXPECT_STREQ(body, bodies[0]);
        } catch (const CompileError& error) {
            EXPECT_STREQ(body, bodies[1]);
            EXPECT_STREQ(error.what(), "$Out_of_range_clock_constraint");
        }
    }
}

// ---------------------------------------------------- program expressions

TEST_F(Predicates, AProgramExpressionReadsAndWritesItsCells)
{
    state.values[std::size_t(m.cell("n"))] = 4;
    const ExpressionRef value = m.compiler->buildProgramExpression(m.parse("n + N"));
    EXPECT_EQ(value->evaluate(&state), 7);
    EXPECT_EQ(value->getReads(), (VariableSet{m.at("n"), m.at("N")}));
    EXPECT_TRUE(value->getWrites().empty());

    // A value that is just a variable reads it.
    EXPECT_EQ(m.compiler->buildProgramExpression(m.parse("flag"))->getReads(),
              VariableSet{m.at("flag")});

    const ExpressionRef update = m.compiler->buildUpdateExpression(m.parse("i = n"));
    update->evaluate(&state);
    EXPECT_EQ(state.values[std::size_t(m.cell("i"))], 4);
    EXPECT_EQ(update->getReads(), VariableSet{m.at("n")});
    EXPECT_EQ(update->getWrites(), VariableSet{m.at("i")});
    // As a value the assignment designates i, which joins the reads.
    EXPECT_EQ(m.compiler->buildProgramExpression(m.parse("i = n"))->getReads(),
              (VariableSet{m.at("i"), m.at("n")}));
}

TEST_F(Predicates, TheCompileDumpGetsOneLinePerProgramExpression)
{
    std::ostringstream line;
    // The fields are the code address, the variables read, the variables written and the source
    // text, separated by colons; empty sets leave nothing between them.
    compile_dump::writeExpressionLine(line, 17, {2, 5}, {3}, "x = y + 1");
    compile_dump::writeExpressionLine(line, 20, {}, {}, "1");
    EXPECT_EQ(line.str(), "17:2,5:3:x = y + 1\n20:::1\n");

    m.compiler->buildProgramExpression(m.parse("n + 1"));
    EXPECT_EQ(m.compiler->getListing(), nullptr) << "collected without being asked for";

    CompilerSwitches listed;
    listed.listing = true;
    CompiledModel l(predicateModel, listed);
    // New code goes to the end of the program, so the size before a build is the address that its
    // line must show.
    const int32_t update = l.program->getCodeSize();
    l.compiler->buildUpdateExpression(l.parse("i = n + 1"));
    const int32_t value = l.program->getCodeSize();
    l.compiler->buildProgramExpression(l.parse("flag"));
    const std::string n = std::to_string(l.at("n"));
    const std::string i = std::to_string(l.at("i"));
    EXPECT_EQ(l.compiler->getListing()->expressions.str(),
              std::to_string(update) + ":" + n + ":" + i + ":i = n + 1\n" +
                  std::to_string(value) + ":" + std::to_string(l.at("flag")) + "::flag\n");
}

// ------------------------------------------------------------ sup and inf

TEST_F(Predicates, SupAndInfNameEveryClockTheOperandMayDesignate)
{
    const ExpressionRef sup = m.compiler->buildClockSupExpr(m.parse("x"));
    ASSERT_NE(dynamic_cast<ClockSupExpr*>(sup.get()), nullptr);
    // An inf expression is read as a ClockSupExpr further down, so the cast to that class alone
    // would not tell the two apart; a sup must also not be a ClockInfExpr.
    EXPECT_EQ(dynamic_cast<ClockInfExpr*>(sup.get()), nullptr);
    EXPECT_EQ(static_cast<ClockSupExpr&>(*sup).getClocks(), ClockSet{clock("x")});
    EXPECT_EQ(static_cast<ClockSupExpr&>(*sup).getOperand()->evaluate(&state), clock("x"));

    const ExpressionRef inf = m.compiler->buildClockInfExpr(m.parse("xs[i]"));
    ASSERT_NE(dynamic_cast<ClockInfExpr*>(inf.get()), nullptr);
    EXPECT_EQ(static_cast<ClockSupExpr&>(*inf).getClocks(),
              (ClockSet{clock("xs"), clock("xs") + 1}));
}

TEST_F(Predicates, ProgressMeasuresArePairsOfGuardAndMeasure)
{
    using namespace ZEPH;
    // An empty guard expression stands for no guard and comes out as a null reference, which has
    // to be tested for before evaluating it.
    const std::list<progressrec_t> records = {{expr_t(), m.parse("n")},
                                              {m.parse("flag"), m.parse("i + 1")}};
    m.compiler->compileProgressMeasures(records);
    const auto& measures = m.system->getProgressMeasures();
    ASSERT_EQ(measures.size(), 2u);
    // Values set after compiling are seen, since the measures are evaluated on the state passed
    // in. flag is still 0, so the second guard is false, although its measure yields 8 + 1 = 9 all
    // the same.
    state.values[std::size_t(m.cell("n"))] = 3;
    state.values[std::size_t(m.cell("i"))] = 8;
    EXPECT_EQ(measures[0].first, nullptr);
    EXPECT_EQ(measures[0].second->evaluate(&state), 3);
    EXPECT_EQ(measures[1].first->evaluate(&state), 0);
    EXPECT_EQ(measures[1].second->evaluate(&state), 9);
}

} // namespace
