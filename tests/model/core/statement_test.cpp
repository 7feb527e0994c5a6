/*
 * Checks statement trees built by hand: whether a tree counts as returning, how visitors walk it,
 * what results and expressions they get, how it prints and who owns its parts. Small helpers build
 * expressions over a shared global scope and wrap statements in unique_ptr, so a test can nest
 * calls and hand ownership inward. Many cases sit in tables of factories; the loop below a table
 * builds a fresh tree for each row, runs one operation on it and compares. Two tests go through a
 * TimedAutomataSystem instead, because they need function records with initialised local
 * variables.
 */
#include "model/core/statement.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace ZEPH;

namespace {

// Must stay above the four symbols: objects at namespace scope in one source file are initialised
// from top to bottom, and each symbol is added to this scope during its own initialisation.
scope_t globals = scope_t::create();
sym_t x = globals.addSymbol("x", type_t::createPrimitive(INT));
sym_t y = globals.addSymbol("y", type_t::createPrimitive(INT));
sym_t a = globals.addSymbol("a", type_t::createPrimitive(INT));
sym_t i = globals.addSymbol("i", type_t::createPrimitive(INT));

expr_t id(const sym_t& s)
{
    return expr_t::createIdentifier(s);
}
expr_t num(int v)
{
    return expr_t::createConstant(v);
}
expr_t assign(expr_t l, expr_t r)
{
    return expr_t::createBinary(ASSIGN, l, r);
}
expr_t less(expr_t l, expr_t r)
{
    return expr_t::createBinary(LT, l, r);
}

// Forwards its arguments so that unique_ptr children can be moved into a parent's constructor.
template <class T, class... Args>
std::unique_ptr<T> own(Args&&... args)
{
    return std::make_unique<T>(std::forward<Args>(args)...);
}
std::unique_ptr<Statement> ret()
{
    return own<ReturnStatement>(num(0));
}
std::unique_ptr<Statement> expr(expr_t e = num(1))
{
    return own<ExprStatement>(e);
}
// Builds a block from any number of statements. The fold over the comma operator pushes them from
// left to right, so argument order is block order; with no arguments it expands to nothing and the
// block stays empty.
template <class... S>
std::unique_ptr<BlockStatement> block(S&&... statements)
{
    auto b = own<BlockStatement>(scope_t::createNested(globals));
    (b->push(std::forward<S>(statements)), ...);
    return b;
}

// Visits leaves with distinct results so that the propagated result shows
// which statement produced it.
struct ResultVisitor : AbstractStatementVisitor
{
    // Neither 7 nor 3 is zero, so the 0 of an empty block can be told from a leaf's answer.
    int32_t visitStatement(Statement&) override { return 7; }
    int32_t visitReturnStatement(ReturnStatement&) override { return 3; }
};

// Writes down every expression it is handed, "<empty>" for an empty one.
struct RecordingVisitor : ExpressionVisitor
{
    std::vector<std::string> seen;
    void visitExpression(expr_t e) override
    {
        // An empty expression gets its own mark, so a test can tell a visitor that was called for
        // a missing part from one that was not called.
        seen.push_back(e.empty() ? "<empty>" : e.toString());
    }
};

}  // namespace

// Fixes a purely structural rule. A block answers by its last statement, an if needs both branches
// to return, and a do-while takes the answer of its body, which runs at least once. A while, for
// or iteration answers false even over a returning body, because that body may run zero times.
// Conditions are not evaluated: if (1) with a returning branch and no else is still false.
TEST(StatementTest, Returns)
{
    struct Case
    {
        const char* what;
        // A factory and not a ready tree: the table is filled from an initialiser list, which
        // copies its elements, and a unique_ptr cannot be copied.
        std::function<std::unique_ptr<Statement>()> make;
        bool returns;
    };
    const std::vector<Case> cases = {
        {"return", [] { return ret(); }, true},
        {"empty block", [] { return block(); }, false},
        {"block ending in return", [] { return block(expr(), ret()); }, true},
        {"block with return before its end", [] { return block(ret(), expr()); }, false},
        {"if without else", [] { return own<IfStatement>(num(1), ret()); }, false},
        {"if with one returning branch",
         [] { return own<IfStatement>(num(1), ret(), expr()); }, false},
        {"if whose blocks both return",
         [] { return own<IfStatement>(num(1), block(ret()), block(expr(), ret())); }, true},
        {"do-while whose body returns", [] { return own<DoWhileStatement>(block(ret()), num(1)); },
         true},
        {"do-while whose body does not", [] { return own<DoWhileStatement>(expr(), num(1)); },
         false},
        {"while whose body returns", [] { return own<WhileStatement>(num(1), ret()); }, false},
        {"for whose body returns",
         [] { return own<ForStatement>(expr_t(), num(1), expr_t(), ret()); }, false},
        {"iteration whose body returns",
         [] { return own<IterationStatement>(x, scope_t::create(), ret()); }, false},
        {"expression", [] { return expr(); }, false},
        {"empty", [] { return own<EmptyStatement>(); }, false},
        {"assert", [] { return own<AssertStatement>(num(1)); }, false},
        {"break", [] { return own<BreakStatement>(); }, false},
        {"continue", [] { return own<ContinueStatement>(); }, false},
        {"switch", [] {
             // The lambda returns the derived unique_ptr, which std::function converts to
             // unique_ptr<Statement>. Switch, case and default each hold a return here and are
             // expected to answer false all the same.
             auto s = own<SwitchStatement>(scope_t::create(), id(x));
             s->push(ret());
             return s;
         }, false},
        {"case", [] {
             auto s = own<CaseStatement>(scope_t::create(), num(1));
             s->push(ret());
             return s;
         }, false},
        {"default", [] {
             auto s = own<DefaultStatement>(scope_t::create());
             s->push(ret());
             return s;
         }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<Statement> s(c.make());
        EXPECT_EQ(c.returns, s->returns());
    }
}

TEST(StatementTest, BlockPushPopAndBack)
{
    std::unique_ptr<BlockStatement> b(block());
    EXPECT_TRUE(b->empty());
    std::unique_ptr<Statement> owned = expr();
    // The raw pointer is noted before the move, so that identity can be compared once the block
    // owns the statement.
    Statement* first = owned.get();
    b->push(std::move(owned));
    owned = ret();
    Statement* second = owned.get();
    b->push(std::move(owned));
    EXPECT_EQ(second, b->back());
    // Ownership comes back to the caller, and popped keeps the statement alive while its address
    // is compared.
    std::unique_ptr<Statement> popped(b->pop());
    EXPECT_EQ(second, popped.get());
    EXPECT_EQ(first, b->back());
    std::vector<Statement*> order;
    for (const std::unique_ptr<Statement>& s : *b) {
        order.push_back(s.get());
    }
    EXPECT_EQ(std::vector<Statement*>{first}, order);
    EXPECT_TRUE(b->frame.empty()) << "the declarations part has no frame of its own";
}

// An accept that called the wrong visit method would give another number. The vector below lists
// the classes in the order of these numbers, so the ForStatement at index 3 must answer 4. A
// further statement class needs its override and its list entry at matching places.
TEST(StatementTest, AcceptDispatchesOnTheClass)
{
    // Each visit answers its own slot number.
    struct SlotVisitor : StatementVisitor
    {
        int32_t visitEmptyStatement(EmptyStatement&) override { return 1; }
        int32_t visitExprStatement(ExprStatement&) override { return 2; }
        int32_t visitAssertStatement(AssertStatement&) override { return 3; }
        int32_t visitForStatement(ForStatement&) override { return 4; }
        int32_t visitIterationStatement(IterationStatement&) override { return 5; }
        int32_t visitWhileStatement(WhileStatement&) override { return 6; }
        int32_t visitDoWhileStatement(DoWhileStatement&) override { return 7; }
        int32_t visitBlockStatement(BlockStatement&) override { return 8; }
        int32_t visitSwitchStatement(SwitchStatement&) override { return 9; }
        int32_t visitCaseStatement(CaseStatement&) override { return 10; }
        int32_t visitDefaultStatement(DefaultStatement&) override { return 11; }
        int32_t visitIfStatement(IfStatement&) override { return 12; }
        int32_t visitBreakStatement(BreakStatement&) override { return 13; }
        int32_t visitContinueStatement(ContinueStatement&) override { return 14; }
        int32_t visitReturnStatement(ReturnStatement&) override { return 15; }
    } v;
    std::vector<std::unique_ptr<Statement>> all;
    all.emplace_back(own<EmptyStatement>());
    all.emplace_back(expr());
    all.emplace_back(own<AssertStatement>(num(1)));
    all.emplace_back(own<ForStatement>(expr_t(), expr_t(), expr_t(), expr()));
    all.emplace_back(own<IterationStatement>(x, scope_t::create(), expr()));
    all.emplace_back(own<WhileStatement>(num(1), expr()));
    all.emplace_back(own<DoWhileStatement>(expr(), num(1)));
    all.emplace_back(block());
    all.emplace_back(own<SwitchStatement>(scope_t::create(), num(1)));
    all.emplace_back(own<CaseStatement>(scope_t::create(), num(1)));
    all.emplace_back(own<DefaultStatement>(scope_t::create()));
    all.emplace_back(own<IfStatement>(num(1), expr()));
    all.emplace_back(own<BreakStatement>());
    all.emplace_back(own<ContinueStatement>());
    all.emplace_back(own<ReturnStatement>());
    for (size_t k = 0; k < all.size(); ++k) {
        EXPECT_EQ(static_cast<int32_t>(k + 1), all[k]->accept(v));
    }
}

// Shows which child's result the default visits hand up when the visitor overrides leaf visits
// alone. The last child visited wins: block(ret(), expr()) sees 3 and then 7 and answers 7, while
// an if whose then part gives 7 and whose else part gives 3 answers 3.
TEST(StatementTest, DefaultVisitsPropagateResults)
{
    struct Case
    {
        const char* what;
        std::function<std::unique_ptr<Statement>()> make;
        int32_t result;
    };
    const std::vector<Case> cases = {
        {"empty block", [] { return block(); }, 0},
        {"block gives its last statement's result", [] { return block(ret(), expr()); }, 7},
        {"if with else gives the else result", [] { return own<IfStatement>(num(1), expr(), ret()); },
         3},
        {"if without else gives the then result", [] { return own<IfStatement>(num(1), ret()); }, 3},
        {"loop gives its body's result", [] { return own<WhileStatement>(num(1), ret()); }, 3},
        {"for", [] { return own<ForStatement>(expr_t(), expr_t(), expr_t(), ret()); }, 3},
        {"do-while", [] { return own<DoWhileStatement>(ret(), num(0)); }, 3},
        {"iteration", [] { return own<IterationStatement>(x, scope_t::create(), ret()); }, 3},
        {"case goes through the block visit", [] {
             auto s = own<CaseStatement>(scope_t::create(), num(1));
             s->push(ret());
             return s;
         }, 3},
        {"break", [] { return own<BreakStatement>(); }, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<Statement> s(c.make());
        ResultVisitor v;
        EXPECT_EQ(c.result, s->accept(v));
    }
}

// The recorded strings fix the order in which expressions reach visitExpression, which is not the
// order of execution: a do-while reports x < 3 before x = 1 although its body runs first, and a
// for reports i++ before its body. Missing parts of a for or a return are still handed over, as
// empty expressions.
TEST(StatementTest, ExpressionVisitorOrder)
{
    struct Case
    {
        const char* what;
        std::function<std::unique_ptr<Statement>()> make;
        std::vector<std::string> seen;
    };
    const std::vector<Case> cases = {
        {"do-while visits its condition first",
         [] { return own<DoWhileStatement>(expr(assign(id(x), num(1))), less(id(x), num(3))); },
         {"x < 3", "x = 1"}},
        {"for visits init, condition, step, body",
         [] {
             return own<ForStatement>(assign(id(i), num(0)), less(id(i), num(2)),
                                     expr_t::createUnary(POST_INCREMENT, id(i)), expr(id(y)));
         },
         {"i = 0", "i < 2", "i++", "y"}},
        {"for with empty parts", [] { return own<ForStatement>(expr_t(), expr_t(), expr_t(), expr()); },
         {"<empty>", "<empty>", "<empty>", "1"}},
        {"return without value", [] { return own<ReturnStatement>(); }, {"<empty>"}},
        {"if visits condition, then, else",
         [] { return own<IfStatement>(id(a), expr(id(x)), expr(id(y))); }, {"a", "x", "y"}},
        {"while", [] { return own<WhileStatement>(id(a), expr(id(x))); }, {"a", "x"}},
        {"assert", [] { return own<AssertStatement>(id(a)); }, {"a"}},
        {"switch visits its expression, then its statements",
         [] {
             auto s = own<SwitchStatement>(scope_t::create(), id(a));
             s->push(expr(id(x)));
             return s;
         },
         {"a", "x"}},
        {"break and empty statements hand over nothing",
         [] { return block(own<BreakStatement>(), own<ContinueStatement>(), own<EmptyStatement>()); },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<Statement> s(c.make());
        RecordingVisitor v;
        s->accept(v);
        EXPECT_EQ(c.seen, v.seen);
    }
}

// Visiting a function body reports the initialisers of its local variables in declaration order,
// before the statements. A local without an initialiser gives an empty expression, while a
// parameter gives nothing: p, l, m and the statement x produce three entries.
TEST(StatementTest, ExpressionVisitorSeesLocalInitialisersFirst)
{
    TimedAutomataSystem sys;
    funrec_t* f = nullptr;
    sys.addFunction(sys.getGlobals(), type_t::createPrimitive(VOID_TYPE), "f", f);
    scope_t params = scope_t::createNested(sys.getGlobals().frame);
    params.addSymbol("p", type_t::createPrimitive(INT));  // a parameter: no record
    // The body receives the scope before l and m are added to it, so the expected result depends
    // on scope_t being a handle to shared contents.
    f->body = own<BlockStatement>(params);
    sys.addFunctionVariable(*f, params, type_t::createPrimitive(INT), "l", num(4));
    sys.addFunctionVariable(*f, params, type_t::createPrimitive(INT), "m", expr_t());
    f->body->push(expr(id(x)));

    RecordingVisitor v;
    f->body->accept(v);
    EXPECT_EQ((std::vector<std::string>{"4", "<empty>", "x"}), v.seen);
}

// Runs both collectors over one body. The changes are l, which is assigned, and x, which is
// incremented; y is only compared and z only read, so neither is among them. The dependencies hold
// all four: the target of an assignment counts too, and z is reached solely through the
// initialiser of l.
TEST(StatementTest, CollectorsOverABody)
{
    TimedAutomataSystem sys;
    declarations_t& g = sys.getGlobals();
    // These symbols belong to sys and differ from the x and y at the top, despite the equal names.
    sym_t gx = sys.addVariable(g, type_t::createPrimitive(INT), "x", expr_t())->uid;
    sym_t gy = sys.addVariable(g, type_t::createPrimitive(INT), "y", expr_t())->uid;
    sym_t gz = sys.addVariable(g, type_t::createPrimitive(INT), "z", expr_t())->uid;
    funrec_t* f = nullptr;
    sys.addFunction(g, type_t::createPrimitive(VOID_TYPE), "f", f);
    scope_t local = scope_t::createNested(g.frame);
    f->body = own<BlockStatement>(local);
    sym_t l = sys.addFunctionVariable(*f, local, type_t::createPrimitive(INT), "l", id(gz))->uid;
    // l = x; if (y < 1) { x++; } return;
    f->body->push(expr(assign(id(l), id(gx))));
    f->body->push(own<IfStatement>(less(id(gy), num(1)),
                                  block(expr(expr_t::createUnary(POST_INCREMENT, id(gx))))));
    f->body->push(own<ReturnStatement>());

    // The visitor is built on the record's own set and fills it during the walk, so the result is
    // read from the function record afterwards.
    CollectChangesVisitor changes(f->changes);
    f->body->accept(changes);
    EXPECT_EQ((std::set<sym_t>{l, gx}), f->changes);

    CollectDependenciesVisitor depends(f->depends);
    f->body->accept(depends);
    EXPECT_EQ((std::set<sym_t>{l, gx, gy, gz}), f->depends);
}

// Compares exact text, spaces and line breaks included. The prefix is two spaces and a nested body
// gets four more, so x; inside an if is indented by six. A statement prints no line break after
// itself; the block adds one for each statement it holds, so an empty statement inside a block
// leaves a blank line.
TEST(StatementTest, Text)
{
    const std::string P = "  ";
    struct Case
    {
        const char* what;
        std::function<std::unique_ptr<Statement>()> make;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"empty", [] { return own<EmptyStatement>(); }, ""},
        {"expression", [] { return expr(assign(id(x), num(1))); }, "  x = 1;"},
        {"assert", [] { return own<AssertStatement>(less(id(x), num(2))); }, "  assert(x < 2);"},
        {"return with value", [] { return own<ReturnStatement>(id(x)); }, "  return x;"},
        {"return without value", [] { return own<ReturnStatement>(); }, "  return ;"},
        {"break", [] { return own<BreakStatement>(); }, "  break;"},
        {"continue", [] { return own<ContinueStatement>(); }, "  continue;"},
        {"empty block", [] { return block(); }, ""},
        {"block", [] { return block(expr(id(x)), own<EmptyStatement>(), expr(id(y))); },
         "  x;\n\n  y;\n"},
        {"if with single statement",
         [] { return own<IfStatement>(id(a), expr(id(x))); }, "  if (a)\n  {\n      x;  }"},
        {"if-else with blocks",
         [] { return own<IfStatement>(id(a), block(expr(id(x))), block(expr(id(y)))); },
         "  if (a)\n  {\n      x;\n  }else {\n      y;\n  }"},
        {"while", [] { return own<WhileStatement>(id(a), block(expr(id(x)))); },
         "  while(a)\n  {\n      x;\n  }"},
        {"for with empty init and step",
         [] { return own<ForStatement>(expr_t(), less(id(i), num(3)), expr_t(), block(expr(id(x)))); },
         "  for (; i < 3; )\n{\n      x;\n}"},
        {"for",
         [] {
             return own<ForStatement>(assign(id(i), num(0)), less(id(i), num(3)),
                                     expr_t::createUnary(POST_INCREMENT, id(i)), block());
         },
         "  for (i = 0; i < 3; i++)\n{\n}"},
        {"do-while", [] { return own<DoWhileStatement>(block(expr(id(x))), id(a)); },
         "  do {\n      x;\n  } while (a);"},
        {"switch",
         [] {
             auto s = own<SwitchStatement>(scope_t::create(), id(a));
             auto c = own<CaseStatement>(scope_t::create(), num(1));
             c->push(expr(id(x)));
             s->push(std::move(c));
             auto d = own<DefaultStatement>(scope_t::create());
             d->push(expr(id(y)));
             s->push(std::move(d));
             return s;
         },
         "  switch(a)\n  {\n      case 1:\n          x;\n\n      y;\n\n  }"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<Statement> s(c.make());
        EXPECT_EQ(c.text, s->toString(P));
    }
}

TEST(StatementTest, IterationTextNamesTheRangedType)
{
    // for (k : T) where k is declared const over the type name T.
    scope_t s = scope_t::create();
    // The symbol's type is nested: a constant prefix over the label T over a scalar. The expected
    // text shows T alone, so the printer has to get past the prefix and stop at the label.
    type_t named = type_t::createLabel(type_t::createPrimitive(SCALAR), "T", position_t());
    sym_t k = s.addSymbol("k", type_t::createPrefix(named, CONSTANT));
    IterationStatement it(k, s, block(expr(id(x))));
    EXPECT_EQ("for (k : T)\n{\n    x;\n}", it.toString(""));
}

namespace {

// A leaf that counts its own destruction. The counter is held by reference and must outlive the
// statement, so the test declares it outside the block in which the tree lives.
struct CountedStatement : EmptyStatement
{
    explicit CountedStatement(int& deaths) : deaths(deaths) {}
    ~CountedStatement() override { ++deaths; }
    int& deaths;
};

}  // namespace

TEST(StatementTest, DestroyingATreeDeletesEveryStatementOnce)
{
    int deaths = 0;
    auto leaf = [&] { return own<CountedStatement>(deaths); };
    {
        // Counted leaves: 1 directly in the block, 3 in the if-else, and 1 each in the second if,
        // the while, the do-while, the for and the first iteration, which makes 9. The last
        // iteration has a null body, which has to be accepted and adds nothing.
        std::unique_ptr<BlockStatement> body(block(
            leaf(),
            own<IfStatement>(num(1), leaf(), block(leaf(), leaf())),
            own<IfStatement>(num(1), leaf()),
            own<WhileStatement>(num(1), leaf()),
            own<DoWhileStatement>(block(leaf()), num(1)),
            own<ForStatement>(expr_t(), expr_t(), expr_t(), leaf()),
            own<IterationStatement>(x, scope_t::create(), leaf()),
            own<IterationStatement>(x, scope_t::create(), nullptr)));
        // A statement taken out of the block belongs to the caller.
        std::unique_ptr<Statement> taken(body->pop());
        // The statement popped is the iteration without a body, so the nine leaves are still in
        // the block. At the closing brace taken is destroyed first and body after it, in reverse
        // order of declaration.
        EXPECT_EQ(0, deaths);
    }
    // Fewer than 9 would mean a leaked leaf, more a leaf destroyed twice.
    EXPECT_EQ(9, deaths);
}
