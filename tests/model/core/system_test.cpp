/*
 * Exercises TimedAutomataSystem as the owner of declarations, templates, instances, processes,
 * chart elements and diagnostics. Add calls create records, and named ones are tied to a symbol
 * whose data pointer leads back to the record; the tests check that link and what a duplicate
 * name, a partly bound template or an unknown position leaves behind. Calls build on earlier ones:
 * a template comes before its locations, symbols before the edges or messages that use them, and
 * positions before the diagnostics that should resolve to a line. Each test builds its own system,
 * so no state passes between tests.
 */
#include "model/core/system.h"

#include <gtest/gtest.h>

#include <memory>

#include <functional>
#include <sstream>
#include <stdexcept>
#include <type_traits>

#include "model/core/exceptions.h"
#include "model/core/statement.h"

using namespace ZEPH;

namespace {

type_t intType()
{
    return type_t::createPrimitive(INT);
}

scope_t parameterScope(const std::vector<std::string>& names)
{
    // The symbols get no record attached. They keep the order of the names, which is the order in
    // which arguments bind to them later.
    scope_t s = scope_t::create();
    for (const std::string& n : names) {
        s.addSymbol(n, intType());
    }
    return s;
}

// Catches TypeException alone. An exception of an unrelated type passes through and fails the
// calling test, and a call that does not throw gives a marker that differs from the expected
// message.
std::string messageOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const TypeException& e) {
        return e.what();
    }
    return "<no exception>";
}

std::string text(const diagnostic_t& d)
{
    std::ostringstream out;
    out << d;
    return out.str();
}

}  // namespace

// Symbols hold raw pointers to the records of their system, so a memberwise copy would contain
// symbols that still point into the source. These checks stop the build if the class becomes
// copyable.
static_assert(!std::is_copy_constructible_v<TimedAutomataSystem>);
static_assert(!std::is_copy_assignable_v<TimedAutomataSystem>);

TEST(SystemTest, FreshSystemHoldsOnlyTheBuiltInClock)
{
    TimedAutomataSystem sys;
    scope_t globals = sys.getGlobals().frame;
    // Ends the test on failure, since getSymbol(0) below needs a first symbol.
    ASSERT_EQ(1u, globals.getSize());
    sym_t clock = globals.getSymbol(0);
    EXPECT_EQ("t(0)", clock.getName());
    EXPECT_EQ(CLOCK, clock.getType().getKind());
    EXPECT_THROW(globals.getParent(), NoParentException);

    ASSERT_EQ(1u, sys.getGlobals().variables.size());
    const varrec_t& v = sys.getGlobals().variables.front();
    EXPECT_TRUE(v.uid == clock);
    EXPECT_EQ(static_cast<const void*>(&v), clock.getData());
    EXPECT_TRUE(v.expr.empty());

    EXPECT_TRUE(sys.getGlobals().functions.empty());
    EXPECT_TRUE(sys.getGlobals().progress.empty());
    EXPECT_TRUE(sys.getGlobals().iodecl.empty());
    EXPECT_TRUE(sys.getGlobals().ganttChart.empty());
    EXPECT_TRUE(sys.getTemplates().empty());
    EXPECT_TRUE(sys.getProcesses().empty());
    EXPECT_TRUE(sys.getChanPriorities().empty());
    EXPECT_TRUE(sys.getBeforeUpdate().empty());
    EXPECT_TRUE(sys.getAfterUpdate().empty());
    EXPECT_FALSE(sys.hasErrors());
    EXPECT_FALSE(sys.hasWarnings());
    EXPECT_FALSE(sys.hasPriorityDeclaration());
    EXPECT_FALSE(sys.hasStrictInvariants());
    EXPECT_FALSE(sys.hasStopWatches());
    EXPECT_FALSE(sys.hasGuardedControllableEdges());
    EXPECT_FALSE(sys.hasGuardedBroadcastReceivers());
    EXPECT_FALSE(sys.clockGuardedUrgentEdges);
    EXPECT_EQ(SyncKind::handshake, sys.getSyncKind());
    EXPECT_EQ("", sys.getLminLmaxRecord());
    // With no positions added there is no entry to return, so the lookup throws. Adding a
    // diagnostic in the same state does not throw.
    EXPECT_THROW(sys.findPosition(0), std::logic_error);
}

TEST(SystemTest, FlagSettersOnlySet)
{
    TimedAutomataSystem sys;
    sys.setHasStrictInvariants();
    sys.setHasStopWatches();
    sys.setHasGuardedControllableEdges();
    // These two are written directly as public members and read back through their getters.
    sys.clockGuardedBroadcastReceivers = true;
    sys.syncKind = SyncKind::csp;
    EXPECT_TRUE(sys.hasStrictInvariants());
    EXPECT_TRUE(sys.hasStopWatches());
    EXPECT_TRUE(sys.hasGuardedControllableEdges());
    EXPECT_TRUE(sys.hasGuardedBroadcastReceivers());
    EXPECT_EQ(SyncKind::csp, sys.getSyncKind());
}

// Keeps pointers to the first records and then adds 1999 more of each kind. Symbols, edges and
// callers hold raw record addresses, so the containers must not move their elements when they
// grow; in a std::vector of records these addresses would go stale at a reallocation.
TEST(SystemTest, RecordsStayInPlaceWhileTheSystemGrows)
{
    TimedAutomataSystem sys;
    automaton_t* t = sys.addTemplate("T", scope_t::create(), true, "", "");
    locrec_t* first = sys.addLocation(t, "l0", expr_t(), expr_t());
    edgerec_t* firstEdge = sys.addEdge(t, first->uid, first->uid, false, "");
    lifeline_t* firstLine = sys.addInstanceLine(t);
    varrec_t* firstVar = sys.addVariable(sys.getGlobals(), intType(), "v0", expr_t());
    for (int i = 1; i < 2000; ++i) {
        const std::string n = std::to_string(i);
        sys.addLocation(t, "l" + n, expr_t(), expr_t());
        sys.addEdge(t, first->uid, first->uid, false, "");
        sys.addInstanceLine(t);
        sys.addVariable(sys.getGlobals(), intType(), "v" + n, expr_t());
        sys.addTemplate("T" + n, scope_t::create(), true, "", "");
    }
    EXPECT_EQ(first, &t->locations.front());
    EXPECT_EQ(first, first->uid.getData());
    EXPECT_EQ(first, firstEdge->src);
    EXPECT_EQ(firstEdge, &t->edges.front());
    EXPECT_EQ(firstLine, &t->lifelines.front());
    EXPECT_EQ(firstVar, firstVar->uid.getData());
    EXPECT_EQ(t, &sys.getTemplates().front());
    EXPECT_EQ(static_cast<void*>(t), t->uid.getData());
}

// Each case declares x, then x again, then y. The duplicate raises, yet its record and its symbol
// stay, so both counts grow by two between the first call and the last. For the global variable
// the built-in clock counts too: 2 records after the first x, 4 after y.
TEST(SystemTest, DuplicateNamesInOneScopeRaiseAndKeepBothRecords)
{
    struct Case
    {
        const char* what;
        // Declares the name once; returns the number of records and the scope.
        std::function<std::pair<size_t, scope_t>(TimedAutomataSystem&, const std::string&)> declare;
    };
    const std::vector<Case> cases = {
        {"global variable",
         [](TimedAutomataSystem& s, const std::string& n) {
             s.addVariable(s.getGlobals(), intType(), n, expr_t::createConstant(5));
             return std::make_pair(s.getGlobals().variables.size(), s.getGlobals().frame);
         }},
        {"function variable",
         [](TimedAutomataSystem& s, const std::string& n) {
             funrec_t* f = nullptr;
             // The function and its body are made on the first call alone; later calls fetch them
             // again, so that the repeated names meet in one scope.
             if (s.getGlobals().functions.empty()) {
                 s.addFunction(s.getGlobals(), intType(), "f", f);
                 f->body = std::make_unique<BlockStatement>(scope_t::createNested(s.getGlobals().frame));
             }
             f = &s.getGlobals().functions.front();
             s.addFunctionVariable(*f, f->body->scope, intType(), n, expr_t::createConstant(5));
             return std::make_pair(f->variables.size(), f->body->scope);
         }},
        {"location",
         [](TimedAutomataSystem& s, const std::string& n) {
             if (s.getTemplates().empty()) {
                 s.addTemplate("T", scope_t::create(), true, "", "");
             }
             automaton_t& t = s.getTemplates().front();
             s.addLocation(&t, n, expr_t(), expr_t());
             return std::make_pair(t.locations.size(), t.frame);
         }},
        {"branchpoint",
         [](TimedAutomataSystem& s, const std::string& n) {
             if (s.getTemplates().empty()) {
                 s.addTemplate("T", scope_t::create(), true, "", "");
             }
             automaton_t& t = s.getTemplates().front();
             s.addBranchpoint(&t, n);
             return std::make_pair(t.branchpoints.size(), t.frame);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TimedAutomataSystem sys;
        auto [before, scope] = c.declare(sys, "x");
        // The scope handle shares its contents with the system, so the size has to be saved before
        // more is declared. It is also the index at which the duplicate lands: with 2 global
        // symbols now, the second x becomes symbol 2.
        const uint32_t symbols = scope.getSize();
        EXPECT_EQ("$Duplicate_definition_of x", messageOf([&] { c.declare(sys, "x"); }));
        auto [after, sameScope] = c.declare(sys, "y");
        EXPECT_EQ(before + 2, after) << "the duplicate's record stays";
        EXPECT_EQ(symbols + 2, sameScope.getSize());
        EXPECT_EQ("x", scope.getSymbol(symbols).getName());
    }
}

// The exception leaves the new record and symbol in place but without the initialiser: the
// constant 2 is not stored. Looking up x then finds the later symbol, so a caller that catches the
// exception and goes on works with the duplicate and not with the first declaration.
TEST(SystemTest, DuplicateVariableKeepsNoInitialiser)
{
    TimedAutomataSystem sys;
    sys.addVariable(sys.getGlobals(), intType(), "x", expr_t::createConstant(1));
    EXPECT_THROW(sys.addVariable(sys.getGlobals(), intType(), "x", expr_t::createConstant(2)),
                 TypeException);
    const varrec_t& second = sys.getGlobals().variables.back();
    EXPECT_EQ("x", second.uid.getName());
    EXPECT_TRUE(second.expr.empty());
    EXPECT_EQ(&second, second.uid.getData());
    sym_t found;
    ASSERT_TRUE(sys.getGlobals().frame.resolve("x", found));
    EXPECT_TRUE(found == second.uid);
}

// Duplicates are judged within one scope. The template's frame is a child of the global one, so x
// may appear in both, and a location may be called T because the template's name is stored in the
// parent.
TEST(SystemTest, NestedScopeMayRedeclareAName)
{
    TimedAutomataSystem sys;
    sys.addVariable(sys.getGlobals(), intType(), "x", expr_t());
    automaton_t* t = sys.addTemplate("T", scope_t::create(), true, "", "");
    EXPECT_NO_THROW(sys.addVariable(*t, intType(), "x", expr_t::createConstant(3)));
    EXPECT_FALSE(t->variables.back().expr.empty());
    EXPECT_NO_THROW(sys.addLocation(t, "T", expr_t(), expr_t())) << "the template's own name is global";
}

// Functions differ from variables here: a taken name is reported by a false result and not by an
// exception, and the output pointer is set either way. A caller must test the result, since a
// non-null pointer says nothing about whether the name was free.
TEST(SystemTest, AddFunctionReportsDuplicatesByResult)
{
    TimedAutomataSystem sys;
    type_t ft = type_t::createFunction(intType(), {}, {}, position_t());
    funrec_t* f1 = nullptr;
    funrec_t* f2 = nullptr;
    EXPECT_TRUE(sys.addFunction(sys.getGlobals(), ft, "f", f1));
    EXPECT_FALSE(sys.addFunction(sys.getGlobals(), ft, "f", f2));
    ASSERT_NE(nullptr, f2);
    EXPECT_NE(f1, f2);
    EXPECT_EQ(2u, sys.getGlobals().functions.size());
    EXPECT_EQ(f2, f2->uid.getData());
    EXPECT_EQ(nullptr, f2->body);
    EXPECT_TRUE(f2->changes.empty());
    EXPECT_TRUE(f2->depends.empty());
    EXPECT_FALSE(sys.addFunction(sys.getGlobals(), ft, "t(0)", f2)) << "any kind of name counts";
}

// Calls addFunction on the template itself, without going through the system. The template's frame
// holds parameters, locations and functions together, so a name used by one kind is taken for the
// others. The five calls add five records, whatever they return, and leave the global scope as it
// was.
TEST(SystemTest, BlockAddsFunctionsToItsOwnFrame)
{
    TimedAutomataSystem sys;
    automaton_t* t = sys.addTemplate("T", parameterScope({"id"}), true, "", "");
    sys.addLocation(t, "idle", expr_t(), expr_t());
    type_t ft = type_t::createFunction(intType(), {}, {}, position_t());
    const uint32_t globalsBefore = sys.getGlobals().frame.getSize();

    struct Case
    {
        const char* name;
        bool fresh;
    };
    const Case cases[] = {
        {"f", true},
        {"f", false},
        {"idle", false},     // a location of the template
        {"id", false},       // a parameter of the template
        {"t(0)", true},      // a global name may be shadowed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        funrec_t* f = nullptr;
        EXPECT_EQ(c.fresh, t->addFunction(ft, c.name, f));
        ASSERT_NE(nullptr, f);
        EXPECT_EQ(&t->functions.back(), f);
        EXPECT_EQ(f, f->uid.getData());
        // The new symbol is the last one in the frame even when the name was taken, so a duplicate
        // is appended and does not replace the earlier symbol.
        EXPECT_EQ(t->frame.getSymbol(t->frame.getSize() - 1), f->uid);
    }
    EXPECT_EQ(5u, t->functions.size());
    EXPECT_EQ(globalsBefore, sys.getGlobals().frame.getSize());
}

// Runs the same steps in two templates; the second round would fail if a counter were shared
// across the system. Each kind of element also counts for itself, so a location, a branchpoint and
// an edge can all be number 0 in one template.
TEST(SystemTest, ElementsAreNumberedPerTemplate)
{
    TimedAutomataSystem sys;
    for (const char* name : {"A", "B"}) {
        SCOPED_TRACE(name);
        automaton_t* t = sys.addTemplate(name, scope_t::create(), false, "", "");
        locrec_t* l0 = sys.addLocation(t, "l0", expr_t(), expr_t());
        locrec_t* l1 = sys.addLocation(t, "l1", expr_t(), expr_t());
        branchrec_t* b0 = sys.addBranchpoint(t, "b0");
        branchrec_t* b1 = sys.addBranchpoint(t, "b1");
        EXPECT_EQ(0, l0->nr);
        EXPECT_EQ(1, l1->nr);
        EXPECT_EQ(0, b0->nr);
        EXPECT_EQ(1, b1->nr);
        EXPECT_EQ(0, sys.addEdge(t, l0->uid, l1->uid, false, "")->nr);
        EXPECT_EQ(1, sys.addEdge(t, l1->uid, l0->uid, false, "")->nr);
        EXPECT_EQ(2, sys.addEdge(t, l1->uid, l1->uid, false, "")->nr);

        lifeline_t* a = sys.addInstanceLine(t);
        lifeline_t* b = sys.addInstanceLine(t);
        EXPECT_EQ(0, a->nr);
        EXPECT_EQ(1, b->nr);
        // addInstanceLine returns a record without a symbol. The test adds the symbol with the
        // record as its data, which gives the calls below a way from the symbol to its line.
        sym_t sa = t->frame.addSymbol("a", type_t::createPrimitive(INSTANCE_LINE), a);
        sym_t sb = t->frame.addSymbol("b", type_t::createPrimitive(INSTANCE_LINE), b);
        EXPECT_EQ(0, sys.addMessage(t, sa, sb, 10, false)->nr);
        EXPECT_EQ(1, sys.addMessage(t, sb, sa, 20, true)->nr);
        EXPECT_EQ(0, sys.addLscUpdate(t, sa, 10, false)->nr);
        EXPECT_EQ(1, sys.addLscUpdate(t, sb, 20, false)->nr);
        EXPECT_EQ(0, sys.addCondition(t, {sa}, 10, false, true)->nr);
        EXPECT_EQ(1, sys.addCondition(t, {sb, sa}, 20, true, false)->nr);
    }
}

// An edge end is a location or a branchpoint, and the symbol's type decides which pointer is set:
// src or srcb at the start, dst or dstb at the end. The other pointer of the pair is null, so code
// that follows an edge has to look at both.
TEST(SystemTest, EdgeEndsFollowTheKindOfTheirSymbols)
{
    TimedAutomataSystem sys;
    automaton_t* t = sys.addTemplate("T", scope_t::create(), true, "", "");
    locrec_t* l = sys.addLocation(t, "l", expr_t::createConstant(1), expr_t());
    branchrec_t* b = sys.addBranchpoint(t, "b");
    // Marking a location committed wraps its type; it must still count as one.
    l->uid.setType(type_t::createPrefix(l->uid.getType(), COMMITTED));

    edgerec_t* e = sys.addEdge(t, b->uid, l->uid, true, "act");
    EXPECT_EQ(nullptr, e->src);
    EXPECT_EQ(b, e->srcb);
    EXPECT_EQ(l, e->dst);
    EXPECT_EQ(nullptr, e->dstb);
    EXPECT_TRUE(e->control);
    EXPECT_EQ("act", e->actname);
    EXPECT_TRUE(e->select.empty());
    EXPECT_TRUE(e->guard.empty() && e->assign.empty() && e->sync.empty() && e->prob.empty());

    edgerec_t* back = sys.addEdge(t, l->uid, b->uid, false, "");
    EXPECT_EQ(l, back->src);
    EXPECT_EQ(nullptr, back->srcb);
    EXPECT_EQ(nullptr, back->dst);
    EXPECT_EQ(b, back->dstb);
}

TEST(SystemTest, ChartElementsPointAtTheirInstanceLines)
{
    TimedAutomataSystem sys;
    automaton_t* t = sys.addTemplate("C", scope_t::create(), false, "Universal", "invariant");
    lifeline_t* a = sys.addInstanceLine(t);
    lifeline_t* b = sys.addInstanceLine(t);
    sym_t sa = t->frame.addSymbol("a", type_t::createPrimitive(INSTANCE_LINE), a);
    sym_t sb = t->frame.addSymbol("b", type_t::createPrimitive(INSTANCE_LINE), b);

    lscmsg_t* m = sys.addMessage(t, sa, sb, 7, true);
    EXPECT_EQ(a, m->src);
    EXPECT_EQ(b, m->dst);
    EXPECT_EQ(7, m->location);
    EXPECT_TRUE(m->isInPrechart);
    EXPECT_TRUE(m->label.empty());

    lscupdate_t* u = sys.addLscUpdate(t, sb, 8, false);
    EXPECT_EQ(b, u->anchor);
    EXPECT_EQ(8, u->location);

    // The first flag is the prechart and the second is hot, so false, true gives a hot condition
    // outside the prechart. The anchors keep the order of the argument list, here b before a.
    lsccond_t* c = sys.addCondition(t, {sb, sa}, 9, false, true);
    EXPECT_EQ((std::vector<lifeline_t*>{b, a}), c->anchors);
    EXPECT_TRUE(c->isHot);
    EXPECT_FALSE(c->isInPrechart);
    EXPECT_EQ("Universal", t->type);
    EXPECT_EQ("invariant", t->mode);
}

// A template is also an instance: it names itself as its template, has no arguments or bindings,
// and counts its parameters as unbound. This lets it be passed where an instance is expected, for
// example to addProcess in a later test.
TEST(SystemTest, TemplateIsItsOwnInstance)
{
    TimedAutomataSystem sys;
    scope_t params = parameterScope({"p", "q"});
    automaton_t* t = sys.addTemplate("T", params, true, "", "");
    EXPECT_EQ(t, t->templ);
    EXPECT_TRUE(t->parameters == params);
    EXPECT_EQ(0, t->arguments);
    EXPECT_EQ(2, t->unbound);
    EXPECT_TRUE(t->mapping.empty());
    EXPECT_TRUE(t->isTA);
    EXPECT_FALSE(t->hasPrechart);
    EXPECT_TRUE(t->init.empty());

    EXPECT_EQ("T", t->uid.getName());
    EXPECT_EQ(INSTANCE, t->uid.getType().getKind());
    EXPECT_EQ(2u, t->uid.getType().getSize());
    // Index 0 is the built-in clock, so the first template is symbol 1.
    EXPECT_TRUE(sys.getGlobals().frame.getSymbol(1) == t->uid);

    // The template's scope sees the parameters and the globals.
    EXPECT_TRUE(t->frame.getParent() == sys.getGlobals().frame);
    // The frame holds the parameter symbols themselves and not new ones of the same name: the q
    // found there equals symbol 1 of the scope that was passed in.
    EXPECT_EQ(2u, t->frame.getSize());
    sym_t found;
    EXPECT_TRUE(t->frame.resolve("q", found));
    EXPECT_TRUE(found == params.getSymbol(1));
    EXPECT_TRUE(t->frame.resolve("t(0)", found));

    automaton_t* chart = sys.addTemplate("C", scope_t::create(), false, "", "");
    EXPECT_EQ(LSC_INSTANCE, chart->uid.getType().getKind());
    EXPECT_FALSE(chart->isTA);
}

TEST(SystemTest, PartialInstantiationBindsLeadingParameters)
{
    TimedAutomataSystem sys;
    scope_t tparams = parameterScope({"p1", "p2", "p3"});
    automaton_t* t = sys.addTemplate("T", tparams, true, "", "");
    scope_t own = parameterScope({"n"});
    expr_t a1 = expr_t::createConstant(1);
    expr_t a2 = expr_t::createConstant(2);
    instantiation_t* i = sys.addInstance("I", *t, own, {a1, a2});

    EXPECT_EQ(2, i->arguments);
    EXPECT_EQ(1, i->unbound);
    EXPECT_EQ(t, i->templ);
    ASSERT_EQ(2u, i->mapping.size());
    EXPECT_TRUE(i->mapping.at(tparams.getSymbol(0)) == a1);
    EXPECT_TRUE(i->mapping.at(tparams.getSymbol(1)) == a2);
    EXPECT_EQ(0u, i->mapping.count(tparams.getSymbol(2)));
    ASSERT_EQ(4u, i->parameters.getSize());
    EXPECT_EQ("n", i->parameters.getSymbol(0).getName());
    for (uint32_t k = 0; k < 3; ++k) {
        EXPECT_TRUE(i->parameters.getSymbol(k + 1) == tparams.getSymbol(k));
    }
    EXPECT_TRUE(own.getSize() == 4u) << "the caller's scope is shared";
    EXPECT_EQ(3u, tparams.getSize()) << "the template's scope is untouched";
    EXPECT_EQ(INSTANCE, i->uid.getType().getKind());
    EXPECT_EQ(i, i->uid.getData());
    EXPECT_TRUE(i->typeDependencies.empty());

    // Instantiating the instance binds the next parameters and keeps the
    // bindings made before.
    expr_t a3 = expr_t::createConstant(3);
    instantiation_t* j = sys.addInstance("J", *i, scope_t::create(), {expr_t::createConstant(4)});
    EXPECT_EQ(t, j->templ);
    EXPECT_EQ(3u, j->mapping.size());
    EXPECT_TRUE(j->mapping.at(tparams.getSymbol(0)) == a1);
    EXPECT_EQ(4, j->mapping.at(own.getSymbol(0)).getValue());

    instantiation_t* lsc = sys.addLscInstance("L", *t, scope_t::create(), {a1, a2, a3});
    EXPECT_EQ(LSC_INSTANCE, lsc->uid.getType().getKind());
    EXPECT_EQ(0, lsc->unbound);
    EXPECT_EQ(3u, lsc->mapping.size());

    // Three parameters leave nothing to bind a fourth argument to.
    EXPECT_THROW(sys.addInstance("K", *t, scope_t::create(), {a1, a2, a3, a1}), std::logic_error);
}

// The process kind is PROCESS when no parameter is unbound and PROCESS_SET otherwise: B binds p
// and adds none, F binds p but brings k, and T itself still has p open. The process record takes
// over bindings and type dependencies from the instance and gets a symbol of its own.
TEST(SystemTest, ProcessesDependOnFreeParameters)
{
    TimedAutomataSystem sys;
    scope_t tparams = parameterScope({"p"});
    automaton_t* t = sys.addTemplate("T", tparams, true, "", "");
    sys.addVariable(*t, intType(), "local", expr_t());
    // Entered by hand, as no declaration in this test uses p in a type. The check on pt shows that
    // the entry reaches the process.
    t->typeDependencies.insert(tparams.getSymbol(0));

    instantiation_t* bound = sys.addInstance("B", *t, scope_t::create(), {expr_t::createConstant(1)});
    instantiation_t* free = sys.addInstance("F", *t, parameterScope({"k"}), {expr_t::createConstant(1)});
    sys.addProcess(*bound);
    sys.addProcess(*free);
    sys.addProcess(*t);

    std::list<proc_t>& procs = sys.getProcesses();
    ASSERT_EQ(3u, procs.size());
    auto it = procs.begin();
    proc_t& pb = *it++;
    proc_t& pf = *it++;
    proc_t& pt = *it;

    EXPECT_EQ(PROCESS, pb.uid.getType().getKind());
    EXPECT_EQ("B", pb.uid.getName());
    EXPECT_EQ(&pb, pb.uid.getData());
    EXPECT_FALSE(pb.uid == bound->uid);
    // Label 0 is the parameter p, since the template's frame starts with its parameters.
    EXPECT_EQ("local", pb.uid.getType().getLabel(1)) << "a process type lists the template's scope";
    EXPECT_EQ(PROCESS_SET, pf.uid.getType().getKind());
    EXPECT_EQ(1, pf.unbound);
    EXPECT_TRUE(pf.mapping == free->mapping);
    EXPECT_EQ(PROCESS_SET, pt.uid.getType().getKind());
    EXPECT_EQ(1u, pt.typeDependencies.count(tparams.getSymbol(0)));

    // The global scope holds each instance's symbol and, after it, a
    // process symbol of the same name.
    scope_t g = sys.getGlobals().frame;
    std::vector<std::string> names;
    for (uint32_t i = 0; i < g.getSize(); ++i) {
        names.push_back(g.getSymbol(i).getName());
    }
    EXPECT_EQ((std::vector<std::string>{"t(0)", "T", "B", "F", "B", "F", "T"}), names);
    sym_t found;
    ASSERT_TRUE(g.resolve("B", found));
    // Two symbols are called B by now, and unlike a duplicate variable this raised nothing. Lookup
    // gives the later one, so the name now means the process and no longer the instance.
    EXPECT_TRUE(found == pb.uid);
}

// The line gets its template, argument counts and bindings but no symbol: uid stays empty, and
// neither the global scope nor the chart's frame grows. The number given by addInstanceLine must
// survive the call.
TEST(SystemTest, InstanceLineNameFillsTheHeadOnly)
{
    TimedAutomataSystem sys;
    scope_t tparams = parameterScope({"id"});
    automaton_t* t = sys.addTemplate("P", tparams, true, "", "");
    automaton_t* chart = sys.addTemplate("C", scope_t::create(), false, "", "");
    lifeline_t* line = sys.addInstanceLine(chart);
    const uint32_t globalsBefore = sys.getGlobals().frame.getSize();
    const uint32_t chartBefore = chart->frame.getSize();

    sys.addInstanceLineName(line, *t, scope_t::create(), {expr_t::createConstant(1)});
    EXPECT_EQ(t, line->templ);
    EXPECT_EQ(1, line->arguments);
    EXPECT_EQ(0, line->unbound);
    EXPECT_EQ(1, line->mapping.at(tparams.getSymbol(0)).getValue());
    EXPECT_EQ(0, line->nr);
    EXPECT_TRUE(line->uid.empty());
    EXPECT_EQ(globalsBefore, sys.getGlobals().frame.getSize());
    EXPECT_EQ(chartBefore, chart->frame.getSize());
}

// The binding rule is the one used for instances, here called directly on the record. The scope
// passed in is extended in place to k, a, b and c, so a caller cannot reuse it afterwards as a
// list of its own parameters alone.
TEST(SystemTest, InstanceLineBindsLikeAnInstance)
{
    TimedAutomataSystem sys;
    scope_t tparams = parameterScope({"a", "b", "c"});
    automaton_t* t = sys.addTemplate("P", tparams, true, "", "");
    automaton_t* chart = sys.addTemplate("C", scope_t::create(), false, "", "");
    lifeline_t* line = sys.addInstanceLine(chart);
    scope_t own = parameterScope({"k"});

    line->bindInstance(*t, own, {expr_t::createConstant(1), expr_t::createConstant(2)});
    EXPECT_EQ(t, line->templ);
    EXPECT_EQ(2, line->arguments);
    EXPECT_EQ(1, line->unbound);
    EXPECT_EQ(own, line->parameters);
    ASSERT_EQ(4u, own.getSize()) << "the caller's scope grows by the template's parameters";
    EXPECT_EQ("k", own.getSymbol(0).getName());
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(tparams.getSymbol(i), own.getSymbol(i + 1));
    }
    ASSERT_EQ(2u, line->mapping.size());
    EXPECT_EQ(1, line->mapping.at(tparams.getSymbol(0)).getValue());
    EXPECT_EQ(2, line->mapping.at(tparams.getSymbol(1)).getValue());
    EXPECT_TRUE(line->uid.empty());
}

// Priority 0 is what an unknown name gets, and setting it does not count as a declaration. The
// first other value turns the flag on, and going back to 0 does not turn it off.
TEST(SystemTest, Priorities)
{
    TimedAutomataSystem sys;
    sys.setProcPriority("A", 0);
    EXPECT_FALSE(sys.hasPriorityDeclaration());
    EXPECT_EQ(0, sys.getProcPriority("A"));
    EXPECT_EQ(0, sys.getProcPriority("unknown"));
    sys.setProcPriority("B", 2);
    EXPECT_TRUE(sys.hasPriorityDeclaration());
    EXPECT_EQ(2, sys.getProcPriority("B"));
    sys.setProcPriority("B", 0);
    EXPECT_EQ(0, sys.getProcPriority("B"));
    EXPECT_TRUE(sys.hasPriorityDeclaration()) << "never reset";

    // A new system is needed here, because the flag of the first one is already on and would hide
    // the effect of beginChanPriority.
    TimedAutomataSystem chans;
    // Before beginChanPriority there is no list to append to, so the call throws.
    EXPECT_THROW(chans.addChanPriority('<', expr_t::createConstant(1)), std::logic_error);
    expr_t a = expr_t::createConstant(1);
    expr_t b = expr_t::createConstant(2);
    chans.beginChanPriority(expr_t());
    EXPECT_TRUE(chans.hasPriorityDeclaration());
    chans.addChanPriority('<', a);
    // Starts a second list; from here on entries go to this one and the first stays as it was. The
    // result is an empty head with one entry, and the head a with two.
    chans.beginChanPriority(a);
    chans.addChanPriority(',', b);
    chans.addChanPriority('<', a);
    const std::list<chanprio_t>& list = chans.getChanPriorities();
    ASSERT_EQ(2u, list.size());
    EXPECT_TRUE(list.front().head.empty());
    ASSERT_EQ(1u, list.front().tail.size());
    EXPECT_EQ('<', list.front().tail.front().first);
    EXPECT_TRUE(list.back().head == a);
    ASSERT_EQ(2u, list.back().tail.size());
    EXPECT_EQ(',', list.back().tail.front().first);
    EXPECT_TRUE(list.back().tail.front().second == b);
}

TEST(SystemTest, DeclarationListsKeepTheirOrder)
{
    TimedAutomataSystem sys;
    expr_t g = expr_t::createConstant(1);
    expr_t m = expr_t::createConstant(2);
    // A progress measure without a guard is accepted and stored with an empty guard.
    sys.addProgressMeasure(sys.getGlobals(), expr_t(), m);
    sys.addProgressMeasure(sys.getGlobals(), g, m);
    ASSERT_EQ(2u, sys.getGlobals().progress.size());
    EXPECT_TRUE(sys.getGlobals().progress.front().guard.empty());
    EXPECT_TRUE(sys.getGlobals().progress.back().guard == g);

    ganttrec_t chart;
    chart.name = "G";
    chart.mapping.push_back(ganttmap_t{scope_t::create(), g, m});
    sys.addGanttChart(sys.getGlobals(), chart);
    chart.name = "changed";
    ASSERT_EQ(1u, sys.getGlobals().ganttChart.size());
    EXPECT_EQ("G", sys.getGlobals().ganttChart.front().name) << "a copy is kept";
    EXPECT_EQ(1u, sys.getGlobals().ganttChart.front().mapping.size());

    iorec_t* io = sys.addIODecl();
    EXPECT_EQ(io, &sys.getGlobals().iodecl.front());
    EXPECT_TRUE(io->instanceName.empty() && io->param.empty() && io->inputs.empty());

    sys.setBeforeUpdate(g);
    sys.setAfterUpdate(m);
    EXPECT_TRUE(sys.getBeforeUpdate() == g);
    EXPECT_TRUE(sys.getAfterUpdate() == m);
}

TEST(SystemTest, DiagnosticText)
{
    struct Case
    {
        uint32_t start;
        uint32_t end;
        const char* expected;
    };
    TimedAutomataSystem sys;
    sys.addPosition(0, 0, 1, "/nta/declaration");
    sys.addPosition(10, 10, 2, "/nta/declaration");
    sys.addPosition(20, 20, 3, "/nta/declaration");
    // An empty path drops the "in" part of the text. The first two numbers differ here, and the
    // expected column for 45 is 45 - 40 = 5, so columns are counted from the first number.
    sys.addPosition(40, 0, 1, "");
    const std::vector<Case> cases = {
        {20, 25, "msg in /nta/declaration at line 3 column 0 to line 3 column 5"},
        {3, 12, "msg in /nta/declaration at line 1 column 3 to line 2 column 2"},
        {20, 45, "msg in /nta/declaration at line 3 column 0 to line 1 column 5"},
        {41, 44, "msg at line 1 column 1 to line 1 column 4"},
    };
    for (const Case& c : cases) {
        sys.addError(c.start, c.end, "msg");
        EXPECT_EQ(c.expected, text(sys.getErrors().back()));
        EXPECT_EQ(c.start, sys.getErrors().back().startPosition);
        EXPECT_EQ(c.end, sys.getErrors().back().endPosition);
    }
    EXPECT_EQ(2u, sys.findPosition(15).line);
}

// Two equal errors give two entries, so a caller that wants them merged has to do it itself.
// Errors and warnings are separate lists, and clearing one leaves the other.
TEST(SystemTest, DiagnosticsAreKeptInOrderWithoutMerging)
{
    TimedAutomataSystem sys;
    sys.addPosition(0, 0, 1, "/nta/system");
    sys.addError(1, 2, "$syntax_error");
    sys.addError(1, 2, "$syntax_error");
    sys.addWarning(3, 4, "w");
    ASSERT_EQ(2u, sys.getErrors().size());
    EXPECT_EQ(text(sys.getErrors()[0]), text(sys.getErrors()[1]));
    ASSERT_EQ(1u, sys.getWarnings().size());
    EXPECT_EQ("w", sys.getWarnings()[0].message);
    EXPECT_TRUE(sys.hasErrors());
    EXPECT_TRUE(sys.hasWarnings());
    sys.clearErrors();
    EXPECT_FALSE(sys.hasErrors());
    EXPECT_TRUE(sys.hasWarnings());
    sys.clearWarnings();
    EXPECT_FALSE(sys.hasWarnings());
}

TEST(SystemTest, DiagnosticBeforeAnyPositionIsStillRecorded)
{
    TimedAutomataSystem sys;
    EXPECT_NO_THROW(sys.addError(0, 2147483647, "$No_such_process"));
    EXPECT_NO_THROW(sys.addWarning(5, 7, "w"));
    ASSERT_EQ(1u, sys.getErrors().size());
    const diagnostic_t& d = sys.getErrors().front();
    EXPECT_EQ("", d.start.path);
    EXPECT_EQ(0u, d.start.line);
    EXPECT_EQ(0u, d.end.line);
    EXPECT_EQ("$No_such_process at line 0 column 0 to line 0 column 2147483647", text(d));
    EXPECT_EQ("w at line 0 column 5 to line 0 column 7", text(sys.getWarnings().front()));
}

// Entries have to arrive in rising order, so 9 after 10 is refused. An equal offset is allowed and
// the later entry wins, which gives path b at 10.
TEST(SystemTest, PositionsMustNotDecrease)
{
    TimedAutomataSystem sys;
    sys.addPosition(10, 0, 1, "a");
    EXPECT_THROW(sys.addPosition(9, 0, 1, "a"), std::logic_error);
    EXPECT_NO_THROW(sys.addPosition(10, 0, 1, "b"));
    EXPECT_EQ("b", sys.findPosition(10).path);
}

namespace {

// Counts destructions so that deleting a statement twice or never shows.
struct CountedStatement : EmptyStatement
{
    explicit CountedStatement(int& deaths) : deaths(deaths) {}
    ~CountedStatement() override { ++deaths; }
    // Refers to a counter in the test, which must outlive the statement; the test therefore
    // declares it outside the block that holds the system.
    int& deaths;
};

}  // namespace

// Leaving the inner block destroys the system and with it the bodies of a global function and of a
// template's function. f holds one counted statement and g holds two, so 3 is expected; h has a
// null body, which the teardown has to accept.
TEST(SystemTest, DestroyingTheSystemDeletesEveryFunctionBodyOnce)
{
    int deaths = 0;
    {
        TimedAutomataSystem sys;
        type_t ft = type_t::createFunction(type_t::createPrimitive(VOID_TYPE), {}, {}, position_t());
        funrec_t* f = nullptr;
        sys.addFunction(sys.getGlobals(), ft, "f", f);
        f->body = std::make_unique<BlockStatement>(scope_t::createNested(sys.getGlobals().frame));
        f->body->push(std::make_unique<CountedStatement>(deaths));
        automaton_t* t = sys.addTemplate("T", scope_t::create(), true, "", "");
        funrec_t* g = nullptr;
        sys.addFunction(*t, ft, "g", g);
        g->body = std::make_unique<BlockStatement>(scope_t::createNested(t->frame));
        g->body->push(std::make_unique<CountedStatement>(deaths));
        g->body->push(std::make_unique<CountedStatement>(deaths));
        funrec_t* empty = nullptr;
        sys.addFunction(*t, ft, "h", empty);  // no body yet
    }
    EXPECT_EQ(3, deaths);
}
