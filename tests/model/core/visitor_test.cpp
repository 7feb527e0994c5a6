/*
 * Builds small systems in memory, walks them with accept and checks which callbacks fire, in what
 * order and on which records. LogVisitor turns each callback into one line of text, so a whole
 * walk can be compared with a list of strings. Model fills its system in the constructor, and most
 * tests walk that content, which ties their expected lines to the declarations made there. The
 * remaining visitors write into a record or declare a symbol while the walk is running.
 */
#include "model/core/system_visitor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "model/core/statement.h"

using namespace ZEPH;

namespace {

// Logs each visit as "<visit> <name or number>".
struct LogVisitor : SystemVisitor
{
    // Lines are appended and not cleared, so each walk that is compared as a whole needs its own
    // visitor.
    std::vector<std::string> log;
    std::set<std::string> refused;  // templates that visitTemplateBefore turns down

    void visitSystemBefore(TimedAutomataSystem*) override { log.push_back("systemBefore"); }
    void visitSystemAfter(TimedAutomataSystem*) override { log.push_back("systemAfter"); }
    void visitVariable(varrec_t& v) override { log.push_back("variable " + v.uid.getName()); }
    bool visitTemplateBefore(automaton_t& t) override
    {
        // The line is logged before the decision, so a refused template still leaves its
        // templateBefore entry. With refused left empty, count gives 0 and the walk enters the
        // template.
        log.push_back("templateBefore " + t.uid.getName());
        return refused.count(t.uid.getName()) == 0;
    }
    void visitTemplateAfter(automaton_t& t) override { log.push_back("templateAfter " + t.uid.getName()); }
    void visitLocation(locrec_t& l) override { log.push_back("location " + l.uid.getName()); }
    void visitEdge(edgerec_t& e) override { log.push_back("edge " + std::to_string(e.nr)); }
    void visitInstance(instantiation_t& i) override { log.push_back("instance " + i.uid.getName()); }
    void visitProcess(instantiation_t& p) override { log.push_back("process " + p.uid.getName()); }
    void visitFunction(funrec_t& f) override { log.push_back("function " + f.uid.getName()); }
    void visitTypeDef(sym_t s) override { log.push_back("typedef " + s.getName()); }
    void visitIODecl(iorec_t& io) override { log.push_back("io " + io.instanceName); }
    void visitProgressMeasure(progressrec_t& p) override
    {
        // getValue reads the number of a constant expression, so a measure logged here has to be a
        // constant: the global one built from 5 becomes "progress 5".
        log.push_back("progress " + std::to_string(p.measure.getValue()));
    }
    void visitGanttChart(ganttrec_t& g) override { log.push_back("gantt " + g.name); }
    void visitInstanceLine(lifeline_t& l) override { log.push_back("line " + std::to_string(l.nr)); }
    void visitMessage(lscmsg_t& m) override { log.push_back("message " + std::to_string(m.nr)); }
    void visitCondition(lsccond_t& c) override { log.push_back("condition " + std::to_string(c.nr)); }
    void visitUpdate(lscupdate_t& u) override { log.push_back("update " + std::to_string(u.nr)); }
};

type_t intType()
{
    return type_t::createPrimitive(INT);
}

// A model with one declaration of every kind the walk distinguishes.
struct Model
{
    TimedAutomataSystem sys;

    Model()
    {
        declarations_t& g = sys.getGlobals();
        sys.addVariable(g, type_t::createPrefix(intType(), CONSTANT), "N", expr_t::createConstant(2));
        // The type name goes straight into the frame between N and arr, and the expected walk
        // shows it at that same place, so typedefs and variables follow the order of their
        // symbols.
        g.frame.addSymbol("id_t", type_t::createTypeDef("id_t", intType(), position_t()));
        type_t size = type_t::createRange(intType(), expr_t::createConstant(0),
                                          expr_t::createConstant(1), position_t());
        sys.addVariable(g, type_t::createArray(intType(), size, position_t()), "arr", expr_t());
        sys.addVariable(g, type_t::createPrimitive(BOOL), "flag", expr_t());
        sys.addVariable(g, type_t::createPrimitive(CHANNEL), "ch", expr_t());
        sys.addVariable(g, type_t::createRecord({intType()}, {"f"}, position_t()), "rec", expr_t());
        sys.addVariable(g, type_t::createPrimitive(SCALAR), "sc", expr_t());
        funrec_t* f = nullptr;
        sys.addFunction(g, type_t::createFunction(intType(), {}, {}, position_t()), "fun", f);
        // Null stands where a record would be passed, as the line L does further down. The
        // expected walk has no entry for this symbol: "function fun" is followed directly by
        // "templateBefore T".
        g.frame.addSymbol("free", intType(), nullptr);  // a variable without record

        scope_t params = scope_t::create();
        // The parameter p gets no line either; the first entry after "templateBefore T" is
        // "variable local".
        params.addSymbol("p", intType());
        automaton_t* t = sys.addTemplate("T", params, true, "", "");
        sys.addVariable(*t, intType(), "local", expr_t());
        locrec_t* l0 = sys.addLocation(t, "l0", expr_t(), expr_t());
        locrec_t* l1 = sys.addLocation(t, "l1", expr_t(), expr_t());
        // The branchpoint leaves no entry in the expected walk, where "edge 0" follows "location
        // l1".
        sys.addBranchpoint(t, "b");
        sys.addEdge(t, l0->uid, l1->uid, false, "");
        sys.addEdge(t, l1->uid, l0->uid, false, "");
        // The value 99 differs from the 5 of the global measure, so a visit here would show as an
        // extra "progress 99".
        sys.addProgressMeasure(*t, expr_t(), expr_t::createConstant(99));  // not walked

        automaton_t* c = sys.addTemplate("C", scope_t::create(), false, "", "");
        // The symbol takes the record as its data and the record takes the symbol as its uid, so
        // the line is created first, then the symbol, and uid is set last. visitInstanceLine logs
        // the number, but messages, conditions and updates need the symbol.
        lifeline_t* line = sys.addInstanceLine(c);
        sym_t ls = c->frame.addSymbol("L", type_t::createPrimitive(INSTANCE_LINE), line);
        line->uid = ls;
        // The condition and the update are declared between the two messages, while the expected
        // walk groups by kind: message 0, message 1, update 0, condition 0. Each kind counts its
        // own numbers from 0.
        sys.addMessage(c, ls, ls, 1, false);
        sys.addCondition(c, {ls}, 1, false, false);
        sys.addLscUpdate(c, ls, 1, false);
        sys.addMessage(c, ls, ls, 2, false);

        instantiation_t* p = sys.addInstance("P", *t, scope_t::create(), {expr_t::createConstant(1)});
        sys.addProcess(*p);
        // S is logged by the same callback as P, yet its entry comes after "process P" and not
        // next to "instance P".
        sys.addLscInstance("S", *c, scope_t::create(), {});
        sys.addIODecl()->instanceName = "io1";
        sys.addProgressMeasure(g, expr_t(), expr_t::createConstant(5));
        ganttrec_t chart;
        chart.name = "G";
        sys.addGanttChart(g, chart);
    }
};

}  // namespace

// A system without any declarations already holds the variable t(0), which is why the longer lists
// start with it too.
TEST(VisitorTest, FreshSystem)
{
    TimedAutomataSystem sys;
    LogVisitor v;
    sys.accept(v);
    EXPECT_EQ((std::vector<std::string>{"systemBefore", "variable t(0)", "systemAfter"}), v.log);
}

TEST(VisitorTest, WalkOrder)
{
    Model m;
    LogVisitor v;
    m.sys.accept(v);
    // Globals come first, then each template with its content, then instances, processes and the
    // remaining global records. "instance T" and "instance C" appear although only P and S are
    // added as instances: templates reach visitInstance as well.
    const std::vector<std::string> expected = {
        "systemBefore",
        "variable t(0)",
        "variable N",
        "typedef id_t",
        "variable arr",
        "variable flag",
        "variable ch",
        "variable rec",
        "variable sc",
        "function fun",
        "templateBefore T",
        "variable local",
        "location l0",
        "location l1",
        "edge 0",
        "edge 1",
        "templateAfter T",
        "templateBefore C",
        "line 0",
        "message 0",
        "message 1",
        "update 0",
        "condition 0",
        "templateAfter C",
        "instance T",
        "instance C",
        "instance P",
        "process P",
        "instance S",
        "io io1",
        "progress 5",
        "gantt G",
        "systemAfter",
    };
    EXPECT_EQ(expected, v.log);

    // The walk keeps no state: a second run gives the same visits.
    LogVisitor again;
    m.sys.accept(again);
    EXPECT_EQ(expected, again.log);
}

TEST(VisitorTest, RefusedTemplateStillReachesVisitInstance)
{
    Model m;
    LogVisitor v;
    v.refused = {"T"};
    m.sys.accept(v);
    auto has = [&](const std::string& s) {
        return std::find(v.log.begin(), v.log.end(), s) != v.log.end();
    };
    EXPECT_TRUE(has("templateBefore T"));
    // These entries can come only from T, since C has no variables, locations or edges. The checks
    // on C below show that refusing one template does not end the walk.
    for (const char* hidden : {"variable local", "location l0", "edge 0", "templateAfter T"}) {
        EXPECT_FALSE(has(hidden)) << hidden;
    }
    EXPECT_TRUE(has("templateAfter C"));
    EXPECT_TRUE(has("message 1"));
    EXPECT_TRUE(has("instance T"));
    EXPECT_TRUE(has("process P"));
}

TEST(VisitorTest, RecordsAreHandedOverInPlace)
{
    Model m;
    struct CostVisitor : SystemVisitor
    {
        // Adding 10 to the number gives each location its own value: 0 becomes 10 and 1 becomes
        // 11.
        void visitLocation(locrec_t& l) override { l.costRate = expr_t::createConstant(l.nr + 10); }
    } v;
    m.sys.accept(v);
    automaton_t& t = m.sys.getTemplates().front();
    EXPECT_EQ(10, t.locations[0].costRate.getValue());
    EXPECT_EQ(11, t.locations[1].costRate.getValue());
}

// A visitor that overrides nothing walks every template and leaves the
// system as it was.
TEST(VisitorTest, DefaultVisitorTakesEveryTemplateAndChangesNothing)
{
    Model m;
    SystemVisitor v;
    for (automaton_t& t : m.sys.getTemplates())
        EXPECT_TRUE(v.visitTemplateBefore(t)) << t.uid.getName();
    const automaton_t& t = m.sys.getTemplates().front();
    // The texts are taken before accept because t refers to the live template; reading both sides
    // afterwards would compare the system with itself.
    const std::string globals = m.sys.getGlobals().toString(false);
    const std::string locals = t.toString(false);
    m.sys.accept(v);
    EXPECT_EQ(m.sys.getGlobals().toString(false), globals);
    EXPECT_EQ(t.toString(false), locals);
    // ASSERT stops the test on a wrong size, before the next lines index 0 and 1.
    ASSERT_EQ(t.locations.size(), 2u);
    EXPECT_TRUE(t.locations[0].costRate.empty());
    EXPECT_TRUE(t.locations[1].costRate.empty());
    EXPECT_EQ(t.edges.size(), 2u);
}

TEST(VisitorTest, SymbolsDeclaredDuringTheWalkAreVisited)
{
    // A visit that declares a further global symbol sees it later in the walk.
    struct Growing : LogVisitor
    {
        TimedAutomataSystem* sys = nullptr;
        void visitVariable(varrec_t& v) override
        {
            LogVisitor::visitVariable(v);
            // Only t(0) triggers the declaration. Without this condition the visit of "late" would
            // declare another symbol, and so on without end.
            if (v.uid.getName() == "t(0)") {
                sys->addVariable(sys->getGlobals(), intType(), "late", expr_t());
            }
        }
    } v;
    TimedAutomataSystem sys;
    // The pointer must be set before accept, because the visit of t(0) dereferences it.
    v.sys = &sys;
    sys.accept(v);
    EXPECT_EQ((std::vector<std::string>{"systemBefore", "variable t(0)", "variable late", "systemAfter"}),
              v.log);
}
