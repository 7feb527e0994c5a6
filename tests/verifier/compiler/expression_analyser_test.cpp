#include "verifier/compiler/expression_analyser.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "layout_model.h"
#include "model/core/system.h"
#include "verifier/system/exceptions.h"
#include "verifier/system/system.h"
#include "verifier/system/variable.h"

namespace {

using layout_testing::LayoutModel;
using namespace ZEPH;

// Stands in for the compiler: constant expressions of literals, constants
// and the four arithmetic operators; a variable list it fills itself.
class CompilerDouble : public CompilerServices
{
public:
    CompilerDouble() : system(new System) {}

    int32_t evaluateConstant(const expr_t& e) override { return evaluate(e); }
    Variable* getVariable(int32_t index) override
    {
        return index >= 0 && index < system->getVariableCount() ? system->getVariable(index)
                                                                : nullptr;
    }
    expr_t substituteSymbol(const expr_t& e, const sym_t& symbol, int32_t value) override
    {
        return e.subst(symbol, expr_t::createConstant(value));
    }

    static int32_t evaluate(const expr_t& e)
    {
        switch (e.getKind()) {
        case CONSTANT:
            return e.getValue();
        case IDENTIFIER: {
            sym_t symbol = e.getSymbol();
            return evaluate(static_cast<varrec_t*>(symbol.getData())->expr);
        }
        case PLUS:
            return evaluate(e.getChild(0)) + evaluate(e.getChild(1));
        case MINUS:
            return evaluate(e.getChild(0)) - evaluate(e.getChild(1));
        case MULT:
            return evaluate(e.getChild(0)) * evaluate(e.getChild(1));
        case UNARY_MINUS:
            return -evaluate(e.getChild(0));
        default:
            throw std::logic_error("not a constant: " + e.toString());
        }
    }

    // Lays the node out as the compiler would: arrays element by element,
    // records field by field, one entry per scalar.
    void layOut(Symbol* node, const expr_t& initialiser = expr_t())
    {
        node->setOffset(system->getVariableCount());
        const type_t& type = node->type;
        auto part = [&](uint32_t k) {
            return !initialiser.empty() && initialiser.getKind() == LIST &&
                           k < initialiser.getSize()
                       ? initialiser.getChild(k)
                       : expr_t();
        };
        if (node->isReference) {
            system->addConstant(0);
        } else if (type.is(ARRAY)) {
            const auto [lower, upper] = type.getArraySize().getRange();
            node->lower = evaluate(lower);
            node->upper = evaluate(upper);
            for (int32_t k = node->lower; k <= node->upper; ++k)
                layOut(node->firstChild.get(), part(uint32_t(k - node->lower)));
        } else if (type.is(RECORD)) {
            uint32_t k = 0;
            for (Symbol* field = node->firstChild.get(); field; field = field->next.get())
                layOut(field, part(k++));
        } else if (type.is(FUNCTION)) {
            system->addConstant(0);
            node->returnSlot = system->addStaticVariable("return", 0, 0)->getIndex();
            for (Symbol* c = node->firstChild->next.get(); c; c = c->next.get())
                layOut(c);
        } else if (type.is(PROCESS) || type.is(PROCESS_SET)) {
            return;
        } else if (type.is(CLOCK)) {
            system->addClock(node->name);
        } else if (type.is(CONSTANT)) {
            const expr_t& value = initialiser.empty() ? node->value : initialiser;
            system->addConstant(value.empty() ? 0 : evaluate(value));
        } else if (type.is(BOOL)) {
            system->addStateVariable(node->name, 0, 1, 0);
        } else if (type.is(INT) && type.is(RANGE)) {
            const auto [lower, upper] = type.getRange();
            system->addStateVariable(node->name, evaluate(lower), evaluate(upper), 0);
        } else {
            system->addConstant(0);
        }
        node->size = system->getVariableCount() - node->getOffset();
    }

    void layOutChildren(Symbol* root)
    {
        for (Symbol* c = root->firstChild.get(); c != nullptr; c = c->next.get())
            layOut(c, c->value);
    }

    SystemRef system;
};

const char* const analysedModel =
    "const int N = 3;\n"
    "typedef int[0,N-1] id_t;\n"
    "int[0,10] x;\n"
    "int[-2,2] y;\n"
    "int[0,0] z0; int[0,1] z1; int[3,5] z3; int[8,8] z8;\n"
    "int[-4,4] w; int[0,2] s; int[-3,1] u; int[0,2147483647] big;\n"
    "bool flag;\n"
    "int a[5];\n"
    "const int k[3] = {4, 9, 2};\n"
    "struct { int[0,3] f; bool g; } r;\n"
    "clock c;\n"
    "void f(int &p, int q) { int z; for (i : id_t) { x = i; } p = z + q; }\n"
    "int g(int v) { return v + x; }\n"
    "int h() { if (flag) { return x; } return 0; }\n"
    "clock cs[3];\n"
    "void copy(clock &to, clock &from) { to = from; }\n"
    "void stamp() { cs[1] = c; }\n"
    "void copyBack(clock &from, clock &to) { copy(to, from); }\n"
    "void maybe(clock &to, clock &from) { if (flag) { to = from - 1; } }\n"
    "typedef int[-9,9] small;\n"
    "void scratch(small q) { x = q; y = x; }\n"
    "void put(int &p, small q) { p = q; }\n"
    "void fill(small lo, small hi) { small i; for (i = lo; i <= hi; i++) a[i] = 0; }\n"
    "void pick(small q) { if (q > 0) x = 1; else x = 2; }\n"
    "void half(small q) { if (q > 0) x = 1; }\n"
    "void early(small q) { if (q > 0) return; x = 1; }\n"
    "void shift(small lo, small hi) { small i; for (i = hi; i > lo; i--) cs[i] = cs[i - 1]; }\n"
    "void choose(small q) { if (q > 0) cs[0] = c; else cs[0] = cs[1]; }\n"
    "process P() { state l; init l; }\n"
    "system P;\n";

class Analysis : public ::testing::Test
{
protected:
    Analysis() : model(analysedModel), analyser(new ExpressionAnalyser(compiler))
    {
        compiler.layOutChildren(model.root.get());
        analyser->setScope(model.root.get());
    }

    expr_t parse(const std::string& text)
    {
        expr_t e = buildExpressionFromText(text.c_str(), &model.system, true);
        EXPECT_FALSE(e.empty()) << text;
        return e;
    }

    expr_t name(const std::string& text) { return expr_t::createIdentifier(model.global(text)); }

    // The first entry of a global.
    int32_t at(const std::string& text)
    {
        return model.root->find(model.global(text))->getOffset();
    }

    VariableSet reads(const expr_t& e)
    {
        VariableSet set;
        analyser->collectReads(e, set);
        return set;
    }

    VariableSet writes(const expr_t& e)
    {
        VariableSet set;
        analyser->collectWrites(e, set);
        return set;
    }

    LayoutModel model;
    CompilerDouble compiler;
    ExpressionAnalyserRef analyser;
};

struct RangeCase
{
    const char* text;
    interval_t range;
};

TEST_F(Analysis, GivesTheRangesOfValues)
{
    const std::vector<RangeCase> cases = {
        {"x + 1", {1, 11}},
        {"x * -1", {-10, 0}},
        {"x - y", {-2, 12}},
        {"x / y", {-10, 10}},
        {"x % 3", {0, 3}},
        {"7 % 3", {1, 1}},
        {"7 % 0", {0, 0}},
        {"!z0", {1, 1}},
        {"!z1", {0, 1}},
        {"!z3", {0, 0}},
        {"flag ? 1 : 5", {1, 5}},
        {"z3 ? 1 : 5", {1, 1}},
        {"z0 ? 1 : 5", {5, 5}},
        {"sum (i : int[1,3]) i", {6, 6}},
        {"sum (i : int[1,3]) x", {0, 30}},
        {"k[1]", {9, 9}},
        {"k[s]", {2, 9}},
        {"k[y]", {2, 9}},
        {"a[s]", {-32767, 32767}},
        {"r.f", {0, 3}},
        {"r.g", {0, 1}},
        {"-y", {-2, 2}},
        {"x < 5", {0, 1}},
        {"x < 11", {1, 1}},
        {"x >= 11", {0, 0}},
        {"x == z3", {0, 1}},
        {"z8 == 8", {1, 1}},
        {"z8 != 8", {0, 0}},
        {"z1 && z3", {0, 1}},
        {"z3 && z3", {1, 1}},
        {"z0 || z0", {0, 0}},
        {"x <? 4", {0, 4}},
        {"x >? 4", {4, 10}},
        {"x = 20", {20, 10}},
        {"x = 5", {5, 5}},
        {"x += 4", {4, 10}},
        {"++x", {1, 10}},
        {"--x", {0, 9}},
        {"x++", {0, 10}},
        {"g(1)", {-32767, 32767}},
        // Masks over the operands' bit length: 8 & 8 is 8, 1 | 1 is 1.
        {"z8 & z8", {0, 15}},
        {"z1 | z1", {0, 1}},
        {"w & z8", {-16, 15}},
        {"y ^ y", {-4, 3}},
        // Shifts over the corners: -4 << 2 is -16.
        {"w << s", {-16, 16}},
        {"w >> s", {-4, 4}},
        {"z8 << 33", {16, 16}},
        // Bounds past the 32-bit range saturate instead of wrapping.
        {"big + 1", {1, 2147483647}},
        {"big * big", {0, 2147483647}},
        {"-big - 2", {-2147483647 - 1, -2}},
    };
    for (const RangeCase& c : cases) {
        const interval_t range = analyser->getRange(parse(c.text));
        EXPECT_EQ(range.lower, c.range.lower) << c.text;
        EXPECT_EQ(range.upper, c.range.upper) << c.text;
    }
}

TEST_F(Analysis, SaysWhyNoRangeCanBeGiven)
{
    struct Failure
    {
        std::function<interval_t()> ask;
        std::string message;
    };
    const std::vector<Failure> failures = {
        {[&] { return analyser->getRange(parse("c")); },
         "ExpressionAnalyser::getRange(type_t): (clock)"},
        {[&] { return analyser->getRange(expr_t::createDouble(1.5)); }, "getRange: "},
        {[&] { return analyser->rangeOfBinary(name("x"), RATE, name("y")); },
         "rangeOfBinary: x y"},
    };
    for (const Failure& f : failures) {
        try {
            f.ask();
            ADD_FAILURE() << "no failure for " << f.message;
        } catch (const UndefinedRangeException& e) {
            EXPECT_EQ(std::string(e.what()).substr(0, f.message.size()), f.message);
        }
    }
}

TEST_F(Analysis, FindsThePlacesAnIndexCanReach)
{
    PlaceSet places;
    analyser->collectPossibleIndex(parse("a[u]"), places);
    Symbol* element = model.root->find(model.global("a"))->firstChild.get();
    EXPECT_EQ(places, (PlaceSet{{element, at("a")}, {element, at("a") + 1}}));

    places.clear();
    analyser->collectPossibleIndex(parse("flag ? x : r.g"), places);
    Symbol* g = model.root->find(model.global("r"))->findChild(1);
    EXPECT_EQ(places, (PlaceSet{{model.root->find(model.global("x")), at("x")},
                                {g, at("r") + 1}}));

    places.clear();
    analyser->collectPossibleIndex(parse("x + 1"), places);
    EXPECT_TRUE(places.empty());
}

TEST_F(Analysis, FollowsAReferenceParameterToItsArgument)
{
    Symbol* f = LayoutModel::child(model.root.get(), "f");
    Symbol* p = LayoutModel::child(f, "p");
    analyser->setScope(f);
    const expr_t reference = expr_t::createIdentifier(p->symbol);
    // A reference that is not marked as a parameter is not supported.
    try {
        PlaceSet places;
        analyser->collectPossibleIndex(reference, places);
        ADD_FAILURE() << "the reference was accepted";
    } catch (const Bug& e) {
        EXPECT_STREQ(e.what(), "Not Implemented: collectPossibleIndex");
    }
    p->isParameter = true;
    PlaceSet places;
    analyser->collectPossibleIndex(reference, places);
    EXPECT_TRUE(places.empty());
    p->value = name("x");
    analyser->collectPossibleIndex(reference, places);
    EXPECT_EQ(places, (PlaceSet{{model.root->find(model.global("x")), at("x")}}));
    EXPECT_EQ(analyser->getDeclaredRange(reference), interval_t(0, 10));
}

TEST_F(Analysis, GivesAMarkedLoopVariableTheRangeOfItsType)
{
    Symbol* f = LayoutModel::child(model.root.get(), "f");
    Symbol* i = LayoutModel::child(f, "i");
    ASSERT_NE(i, nullptr);
    // What the compiler does to every child of a function without a record.
    i->isParameter = true;
    analyser->setScope(f);
    EXPECT_EQ(analyser->getRange(expr_t::createIdentifier(i->symbol)), interval_t(0, 2));
}

struct SetCase
{
    const char* text;
    std::vector<const char*> reads;
    std::vector<const char*> writes;
};

TEST_F(Analysis, CollectsWhatExpressionsReadAndWrite)
{
    const std::vector<SetCase> cases = {
        {"x = y + 1", {"y"}, {"x"}},
        // A compound assignment reads its target first.
        {"x += 1", {"x"}, {"x"}},
        {"flag ? (x = 1) : (x = 2)", {"flag"}, {"x"}},
        {"flag ? (x = 1) : (y = 2)", {"flag"}, {}},
        // The right operand's place counts as read, as for any operand.
        {"flag && (x = 1)", {"flag", "x"}, {}},
        {"x++", {"x"}, {"x"}},
        {"s - z3", {"s", "z3"}, {}},
    };
    for (const SetCase& c : cases) {
        const expr_t e = parse(c.text);
        VariableSet expectedReads, expectedWrites;
        for (const char* n : c.reads)
            expectedReads.insert(at(n));
        for (const char* n : c.writes)
            expectedWrites.insert(at(n));
        EXPECT_EQ(reads(e), expectedReads) << c.text;
        EXPECT_EQ(writes(e), expectedWrites) << c.text;
    }
}

// What an update takes from the state it starts in: a read that the
// update's own earlier part has surely written is not one.
TEST_F(Analysis, CollectsTheReadsAnUpdateCarriesIn)
{
    Symbol* g = LayoutModel::child(model.root.get(), "g");
    const int32_t v = LayoutModel::child(g, "v")->getOffset();
    const auto parameter = [&](const char* function, const char* name) {
        return LayoutModel::child(LayoutModel::child(model.root.get(), function), name)->getOffset();
    };
    const int32_t lo = parameter("fill", "lo"), hi = parameter("fill", "hi");
    const struct
    {
        std::vector<const char*> parts; // an update list, in order
        VariableSet carried;
    } cases[] = {
        {{"x = 1", "y = x"}, {}},
        {{"y = x", "x = 1"}, {at("x")}},
        {{"x = x + 1"}, {at("x")}},
        {{"x = 1", "x += 1"}, {}},
        {{"x += 1"}, {at("x")}},
        {{"x = 1", "y = 2", "s = x + y"}, {}},
        {{"flag ? (x = 1) : (x = 2)", "y = x"}, {at("flag")}},
        // Written on one branch only: the other carries x in.
        {{"flag ? (x = 1) : (y = 2)", "y = x"}, {at("flag"), at("x")}},
        // An element not known in advance may be another one.
        {{"a[u] = 1", "y = a[0]"}, {at("u"), at("a")}},
        {{"a[2] = 1", "y = a[2]"}, {}},
        // A called function may read before it writes: all it reads counts.
        {{"x = 0", "y = g(1)"}, {v}},
        // Inside a called function, in the order its body runs: what it
        // writes before it reads is not carried in, nor is what it writes
        // for a later part.
        {{"scratch(1)", "y = x"}, {parameter("scratch", "q")}},
        // Written through a reference parameter: the argument, when it is
        // one cell.
        {{"put(x, 1)", "y = x"}, {parameter("put", "q")}},
        {{"put(a[u], 1)", "y = a[0]"}, {at("u"), parameter("put", "q"), at("a")}},
        // A loop whose turns the call fixes writes each element it reaches.
        {{"fill(0, 1)", "y = a[0] + a[1]"}, {lo, hi}},
        {{"fill(0, u)", "y = a[0]"}, {at("u"), lo, hi, at("a")}},
        // Written on both branches of a condition on the state; on one
        // branch only; on the branch the call takes.
        {{"pick(u)", "y = x"}, {at("u"), parameter("pick", "q")}},
        {{"half(u)", "y = x"}, {at("u"), parameter("half", "q"), at("x")}},
        {{"half(1)", "y = x"}, {parameter("half", "q")}},
        // After a return the body may have taken, nothing is sure.
        {{"early(u)", "y = x"}, {at("u"), parameter("early", "q"), at("x")}},
        {{"early(0)", "y = x"}, {parameter("early", "q")}},
    };
    for (const auto& c : cases) {
        expr_t update;
        std::string text;
        for (const char* part : c.parts) {
            update = update.empty() ? parse(part) : expr_t::createBinary(COMMA, update, parse(part));
            text += (text.empty() ? "" : ", ") + std::string(part);
        }
        VariableSet carried;
        analyser->collectCarriedReads(update, carried);
        EXPECT_EQ(carried, c.carried) << text;
    }
}

TEST_F(Analysis, KeepsTheWritesOfBothOperandsOfAComma)
{
    const expr_t comma = expr_t::createBinary(COMMA, parse("x = 1"), parse("y = 2"));
    EXPECT_EQ(reads(comma), VariableSet{});
    EXPECT_EQ(writes(comma), (VariableSet{at("x"), at("y")}));
    EXPECT_EQ(analyser->getRange(expr_t::createBinary(COMMA, name("x"), name("y"))),
              interval_t(-2, 2));
}

TEST_F(Analysis, WritesAnArrayElementOnlyWhenTheIndexIsKnown)
{
    EXPECT_EQ(writes(parse("a[u] = 0")), VariableSet{});
    EXPECT_EQ(writes(parse("a[2] = 0")), VariableSet{at("a") + 2});
    EXPECT_EQ(writes(parse("r.g = true")), VariableSet{at("r") + 1});
    VariableSet whole;
    for (int32_t k = 0; k < 2; ++k)
        whole.insert(at("r") + k);
    // A record assigned whole writes all its entries.
    EXPECT_EQ(writes(expr_t::createBinary(ASSIGN, name("r"), name("r"))), whole);
}

TEST_F(Analysis, ReadsWhatACalledFunctionReads)
{
    Symbol* g = LayoutModel::child(model.root.get(), "g");
    const int32_t v = LayoutModel::child(g, "v")->getOffset();
    EXPECT_EQ(reads(parse("g(y)")), (VariableSet{at("y"), v, at("x")}));
    // A returned name and a condition that is a single name are read.
    EXPECT_EQ(reads(parse("h()")), (VariableSet{at("flag"), at("x")}));
    // Writes inside the function are not the call's.
    EXPECT_EQ(writes(parse("h()")), VariableSet{});
}

// Only the clocks matter, every one the update may write: a copy's bounds
// go back from each to the clocks the copy reads.
TEST_F(Analysis, CollectsEveryClockAnUpdateMayWrite)
{
    // What the compiler does to every child of a function without a record.
    for (const char* function : {"copy", "copyBack", "maybe"})
        for (const char* parameter : {"to", "from"})
            LayoutModel::child(LayoutModel::child(model.root.get(), function), parameter)->isParameter =
                true;
    const int32_t cs = at("cs");
    const struct
    {
        const char* text;
        VariableSet clocks;
    } cases[] = {
        {"c = cs[0]", {at("c")}},
        // u is -3 to 1: the first two elements.
        {"cs[u] = c", {cs, cs + 1}},
        {"stamp()", {cs + 1}},
        // Through reference parameters: the clocks passed where the body
        // writes, through another call too, whatever the order of the
        // parameters, or only on a condition; an index that is not
        // constant passes every clock it may name.
        {"copy(cs[2], c)", {cs + 2}},
        {"copyBack(c, cs[0])", {cs}},
        {"copyBack(cs[0], c)", {at("c")}},
        {"maybe(cs[1], cs[2])", {cs + 1}},
        {"copy(cs[u], c)", {cs, cs + 1}},
        {"x = 1, f(x, 1)", {}},
    };
    for (const auto& c : cases) {
        VariableSet found;
        analyser->collectClockWrites(parse(c.text), found);
        EXPECT_EQ(found, c.clocks) << c.text;
    }
}

// A call's assignments to clocks, in the order its body makes them: turn by
// turn where the call fixes a loop's turns, on the branch it takes, and on
// both branches of a condition on the state, a clock both surely set
// keeping no value of its own.
TEST_F(Analysis, CollectsTheClockAssignmentsOfACallInOrder)
{
    const int32_t cs = at("cs"), clock = at("c");
    struct Write
    {
        VariableSet targets;
        VariableSet sources;
        bool sure;
    };
    const struct
    {
        const char* text;
        std::vector<Write> writes;
    } cases[] = {
        {"shift(0, 2)", {{{cs + 2}, {cs + 1}, true}, {{cs + 1}, {cs}, true}}},
        // Turns the call does not fix: any element from any other, maybe.
        {"shift(0, u)", {{{cs, cs + 1, cs + 2}, {cs, cs + 1, cs + 2}, false}}},
        {"choose(1)", {{{cs}, {clock}, true}}},
        {"choose(0)", {{{cs}, {cs + 1}, true}}},
        {"choose(u)", {{{cs}, {}, true}, {{cs}, {clock}, false}, {{cs}, {cs + 1}, false}}},
    };
    for (const auto& c : cases) {
        ClockWrites found;
        analyser->collectClockEffects(parse(c.text), found);
        ASSERT_EQ(found.size(), c.writes.size()) << c.text;
        for (std::size_t k = 0; k < found.size(); ++k) {
            EXPECT_EQ(found[k].targets, c.writes[k].targets) << c.text << " " << k;
            EXPECT_EQ(found[k].sources, c.writes[k].sources) << c.text << " " << k;
            EXPECT_EQ(found[k].sure, c.writes[k].sure) << c.text << " " << k;
        }
    }
}

TEST_F(Analysis, ReadsEveryListElement)
{
    const expr_t list = expr_t::createNary(LIST, {name("x"), name("y")});
    EXPECT_EQ(reads(list), (VariableSet{at("x"), at("y")}));
}

TEST_F(Analysis, ReadsWhatABinderBodyAndAFunctionOperandRead)
{
    VariableSet elements;
    for (int32_t k = 0; k < 3; ++k)
        elements.insert(at("a") + k);
    EXPECT_EQ(reads(parse("sum (i : int[0,2]) a[i]")), elements);
    EXPECT_EQ(reads(expr_t::createUnary(COS, name("x"))), VariableSet{at("x")});
}

TEST_F(Analysis, RefusesKindsItCannotAnalyse)
{
    const expr_t query = expr_t::createBinary(SIMULATION_LE, name("x"), name("y"));
    using Collect = void (*)(ExpressionAnalyser&, const expr_t&, VariableSet&);
    const Collect reads = [](ExpressionAnalyser& a, const expr_t& e, VariableSet& s) { a.collectReads(e, s); };
    const Collect writes = [](ExpressionAnalyser& a, const expr_t& e, VariableSet& s) { a.collectWrites(e, s); };
    for (Collect collect : {reads, writes}) {
        try {
            VariableSet set;
            collect(*analyser, query, set);
            ADD_FAILURE() << "accepted";
        } catch (const Bug& e) {
            EXPECT_STREQ(e.what(), "Expression not supported (22)");
        }
    }
}

// Each function calls the one before twice: a walk per call would take 2^30
// walks of the first body.
TEST(FunctionReads, AreCollectedOncePerFunction)
{
    std::string text = "int x;\nint f0() { return x; }\n";
    for (int k = 1; k <= 30; ++k)
        text += "int f" + std::to_string(k) + "() { return f" + std::to_string(k - 1) +
                "() + f" + std::to_string(k - 1) + "(); }\n";
    text += "process P() { state l; init l; }\nsystem P;\n";
    LayoutModel model(text.c_str());
    CompilerDouble compiler;
    compiler.layOutChildren(model.root.get());
    ExpressionAnalyser analyser(compiler);
    analyser.setScope(model.root.get());
    const expr_t call = buildExpressionFromText("f30()", &model.system, true);
    VariableSet reads;
    analyser.collectReads(call, reads);
    EXPECT_EQ(reads, VariableSet{model.root->find(model.global("x"))->getOffset()});
}

} // namespace

namespace {

// The checker refuses a call of a function inside its own body; a body
// patched into one must still not send the analysis round for ever.
TEST(FunctionReads, EndForRecursiveFunctions)
{
    const char* text = "int x; int y;\n"
                       "int down(int n) { return x; }\n"
                       "process P() { state l; init l; }\nsystem P;\n";
    LayoutModel model(text);
    sym_t down = model.global("down");
    auto* record = static_cast<funrec_t*>(down.getData());
    auto* result = dynamic_cast<ReturnStatement*>(record->body->statements.front().get());
    ASSERT_NE(result, nullptr);
    const sym_t n = record->body->scope.getSymbol(0);
    result->value = expr_t::createBinary(
        PLUS, result->value,
        expr_t::createNary(FUNCALL, {expr_t::createIdentifier(down), expr_t::createIdentifier(n)}));

    CompilerDouble compiler;
    compiler.layOutChildren(model.root.get());
    ExpressionAnalyser analyser(compiler);
    analyser.setScope(model.root.get());
    const expr_t call = buildExpressionFromText("down(y)", &model.system, true);
    VariableSet reads;
    analyser.collectReads(call, reads);
    const int32_t entry = LayoutModel::child(model.root->find(down), "n")->getOffset();
    EXPECT_EQ(reads, (VariableSet{model.root->find(model.global("x"))->getOffset(),
                                  model.root->find(model.global("y"))->getOffset(), entry}));
}

} // namespace
