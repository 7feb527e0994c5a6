/*
 * Checks the text that model records give of themselves, and the lookups among the elements of a
 * chart. A test registers its records with a system, fills in labels or bodies through the
 * returned pointers, then compares whole strings, blanks and line breaks included. Small builders
 * supply types and identifier expressions. The system stays alive while its pointers are in use,
 * and the tests delete none of them.
 */
#include <gtest/gtest.h>

#include <memory>

#include <string>
#include <vector>

#include "model/core/statement.h"
#include "model/core/system.h"

using namespace ZEPH;

namespace {

type_t intType()
{
    return type_t::createPrimitive(INT);
}

type_t rangeType(int lo, int hi)
{
    return type_t::createRange(intType(), expr_t::createConstant(lo), expr_t::createConstant(hi),
                               position_t());
}

// An array of `size` elements, indexed as the builders write it: [0, size - 1].
type_t arrayOf(type_t element, int size)
{
    // The upper bound stays a subtraction, for size 5 the expression 5 - 1, and the variable's
    // text is still expected to show the element count, as in v[5].
    expr_t upper = expr_t::createBinary(MINUS, expr_t::createConstant(size), expr_t::createConstant(1));
    type_t index =
        type_t::createRange(intType(), expr_t::createConstant(0), upper, position_t());
    return type_t::createArray(element, index, position_t());
}

expr_t id(const sym_t& s)
{
    return expr_t::createIdentifier(s);
}

}  // namespace

TEST(RecordTextTest, LocationsAndEdges)
{
    TimedAutomataSystem sys;
    automaton_t* t = sys.addTemplate("T", scope_t::create(), true, "", "");
    sym_t x = sys.addVariable(sys.getGlobals(), type_t::createPrimitive(CLOCK), "x", expr_t())->uid;
    sym_t c = sys.addVariable(sys.getGlobals(), type_t::createPrimitive(CHANNEL), "c", expr_t())->uid;
    // Both expressions are absent here, yet the text keeps the comma and the blank after the name.
    locrec_t* idle = sys.addLocation(t, "idle", expr_t(), expr_t());
    locrec_t* busy = sys.addLocation(
        t, "busy", expr_t::createBinary(LE, id(x), expr_t::createConstant(5)), expr_t());
    EXPECT_EQ("LOCATION (idle, )", idle->toString());
    EXPECT_EQ("LOCATION (busy, x <= 5)", busy->toString());

    // An edge is given the symbols of its ends, but its text holds their full location text. The
    // labels are set afterwards through the returned record.
    edgerec_t* e = sys.addEdge(t, idle->uid, busy->uid, false, "");
    e->guard = expr_t::createBinary(GT, id(x), expr_t::createConstant(1));
    // The second argument, 1, makes the synchronisation print as c! in the edge text.
    e->sync = expr_t::createSync(id(c), 1);
    e->assign = expr_t::createBinary(ASSIGN, id(x), expr_t::createConstant(0));
    EXPECT_EQ("EDGE (LOCATION (idle, ) LOCATION (busy, x <= 5))\n\tx > 1, c!, x = 0", e->toString());

    edgerec_t* bare = sys.addEdge(t, busy->uid, busy->uid, false, "");
    // Absent guard, synchronisation and assignment keep their separators, so two commas remain. An
    // edge from a location to itself prints that location twice.
    EXPECT_EQ("EDGE (LOCATION (busy, x <= 5) LOCATION (busy, x <= 5))\n\t, , ", bare->toString());

    branchrec_t* b = sys.addBranchpoint(t, "bp");
    edgerec_t* branch = sys.addEdge(t, b->uid, idle->uid, false, "");
    // A branchpoint appears by its bare name, without the LOCATION wrapping.
    EXPECT_EQ("EDGE (bp LOCATION (idle, ))\n\t, , ", branch->toString());
}

TEST(RecordTextTest, Variables)
{
    struct Case
    {
        type_t type;
        expr_t init;
        const char* text;
    };
    // The variable's name splits the text of an array type: prefix and element type go before it,
    // the size after it. A constant array of three bools thus gives const bool v[3], while a range
    // keeps its bounds in front of the name. The equals sign appears only with an initialiser.
    const std::vector<Case> cases = {
        {intType(), expr_t(), "int v"},
        {rangeType(0, 5), expr_t::createConstant(3), "int[0,5] v = 3"},
        {type_t::createPrefix(rangeType(0, 5), CONSTANT), expr_t::createConstant(1),
         "const int[0,5] v = 1"},
        {arrayOf(intType(), 5), expr_t(), "int v[5]"},
        {type_t::createPrefix(arrayOf(type_t::createPrimitive(BOOL), 3), CONSTANT), expr_t(),
         "const bool v[3]"},
        {type_t::createPrefix(type_t::createPrimitive(CHANNEL), BROADCAST), expr_t(),
         "broadcast chan v"},
    };
    for (const Case& c : cases) {
        // A fresh system for each row means that no earlier v is present when the next one is
        // added.
        TimedAutomataSystem sys;
        varrec_t* v = sys.addVariable(sys.getGlobals(), c.type, "v", c.init);
        EXPECT_EQ(c.text, v->toString());
    }
}

TEST(RecordTextTest, Functions)
{
    TimedAutomataSystem sys;
    declarations_t& g = sys.getGlobals();
    sym_t x = sys.addVariable(g, intType(), "x", expr_t())->uid;

    // addFunction hands the record back through its last argument, so the body can be attached
    // only after the call.
    funrec_t* none = nullptr;
    sys.addFunction(g, type_t::createFunction(type_t::createPrimitive(VOID_TYPE), {}, {}, position_t()),
                    "reset", none);
    none->body = std::make_unique<BlockStatement>(scope_t::createNested(g.frame));
    EXPECT_EQ("void reset()\n{\n}", none->toString());

    funrec_t* f = nullptr;
    // Parameter types and names are parallel lists: the second type, a reference to bool, goes
    // with b.
    type_t ft = type_t::createFunction(
        type_t::createPrimitive(BOOL),
        {intType(), type_t::createPrefix(type_t::createPrimitive(BOOL), REF)}, {"a", "b"},
        position_t());
    sys.addFunction(g, ft, "check", f);
    scope_t body = scope_t::createNested(g.frame);
    f->body = std::make_unique<BlockStatement>(body);
    // The local variable goes into the same scope that the body was built on, and prints as a
    // declaration ahead of the statements.
    sys.addFunctionVariable(*f, body, intType(), "k", expr_t::createConstant(2));
    f->body->push(std::make_unique<ExprStatement>(expr_t::createBinary(ASSIGN, id(x), id(x))));
    f->body->push(std::make_unique<ReturnStatement>(expr_t::createConstant(1)));
    EXPECT_EQ("bool check(int a, ref bool b)\n{\n    int k = 2;\n    x = x;\n    return 1;\n}",
              f->toString());

    // Functions appear in the order they were added, each followed by a blank line, the last one
    // included.
    EXPECT_EQ("// functions\nvoid reset()\n{\n}\n\nbool check(int a, ref bool b)\n{\n    int k = 2;\n"
              "    x = x;\n    return 1;\n}\n\n",
              g.functionsToString());
}

TEST(RecordTextTest, DeclarationSections)
{
    TimedAutomataSystem sys;
    declarations_t& g = sys.getGlobals();
    EXPECT_EQ("// constants\n", g.constantsToString()) << "the clock alone brings the heading";
    EXPECT_EQ("", g.variablesToString(true));
    // A new system already holds the clock t. Passing true leaves it out, and with no other
    // variable the heading goes too.
    EXPECT_EQ("// variables\nclock t(0);\n", g.variablesToString(false));
    EXPECT_EQ("", g.typedefsToString());
    EXPECT_EQ("", g.functionsToString());
    // Each of the three sections is followed by one line break even when it is empty: one break
    // ends the heading and three more follow, four in all.
    EXPECT_EQ("// constants\n\n\n\n", g.toString(true));

    sys.addVariable(g, type_t::createPrefix(intType(), CONSTANT), "N", expr_t::createConstant(4));
    // The type definition is added only as a symbol of the frame, without a variable record, and
    // still has to show up in its section.
    g.frame.addSymbol("id_t", type_t::createTypeDef("id_t", rangeType(0, 3), position_t()));
    sys.addVariable(g, intType(), "n", expr_t());
    EXPECT_EQ("// constants\nconst int N = 4;\n", g.constantsToString());
    EXPECT_EQ("// type definitions\ntypedef int[0,3] id_t;\n", g.typedefsToString());
    // The CONSTANT prefix decides the section: N is listed among the constants and must not appear
    // again here.
    EXPECT_EQ("// variables\nint n;\n", g.variablesToString(true));
    EXPECT_EQ("// constants\nconst int N = 4;\n\n// type definitions\ntypedef int[0,3] id_t;\n\n"
              "// variables\nint n;\n\n",
              g.toString(true));
}

TEST(RecordTextTest, InstanceLists)
{
    TimedAutomataSystem sys;
    scope_t params = scope_t::create();
    params.addSymbol("a", intType());
    params.addSymbol("b", rangeType(0, 2));
    params.addSymbol("c", type_t::createPrimitive(BOOL));
    automaton_t* t = sys.addTemplate("T", params, true, "", "");
    EXPECT_EQ("int a, int[0,2] b, bool c", t->parametersToString());
    EXPECT_EQ("", t->argumentsToString());
    EXPECT_EQ("", t->mappingToString());

    // Two arguments for three parameters: 7 goes to a and 8 to b, while c stays unbound and is
    // missing from the mapping as well.
    instantiation_t* i = sys.addInstance("I", *t, scope_t::create(),
                                         {expr_t::createConstant(7), expr_t::createConstant(8)});
    EXPECT_EQ("7, 8", i->argumentsToString()) << "an unbound parameter adds nothing";
    const std::string mapping = i->mappingToString();
    // The mapping is ordered by symbol identity, not by name.
    EXPECT_TRUE(mapping == "a = 7\nb = 8\n" || mapping == "b = 8\na = 7\n") << mapping;

    instantiation_t* empty = sys.addInstance("E", *sys.addTemplate("U", scope_t::create(), true, "", ""),
                                             scope_t::create(), {});
    EXPECT_EQ("", empty->parametersToString());
    EXPECT_EQ("", empty->argumentsToString());
}

namespace {

// A chart with two instance lines and elements at locations 1 and 2.
struct Chart
{
    // Members are initialised in the order they are declared, so this order matters: the template
    // needs the system, the lines need the template, and each symbol takes its line record as
    // data.
    TimedAutomataSystem sys;
    automaton_t* c = sys.addTemplate("C", scope_t::create(), false, "", "");
    lifeline_t* l0 = sys.addInstanceLine(c);
    lifeline_t* l1 = sys.addInstanceLine(c);
    sym_t s0 = c->frame.addSymbol("L0", type_t::createPrimitive(INSTANCE_LINE), l0);
    sym_t s1 = c->frame.addSymbol("L1", type_t::createPrimitive(INSTANCE_LINE), l1);
    sym_t a = sys.addVariable(sys.getGlobals(), type_t::createPrimitive(CHANNEL), "a", expr_t())->uid;
    sym_t b = sys.addVariable(sys.getGlobals(), intType(), "b", expr_t())->uid;

    Chart()
    {
        // The number is the location, and the flag after it puts the element in the prechart: the
        // message is inside, both conditions are outside. The last flag of a condition makes it
        // hot. Conditions and updates are each numbered from 0 in the order added, which the tests
        // below rely on.
        lscmsg_t* m = sys.addMessage(c, s0, s1, 1, true);
        m->label = id(a);
        lsccond_t* k0 = sys.addCondition(c, {s0}, 2, false, true);
        k0->label = id(b);
        lsccond_t* k1 = sys.addCondition(c, {s0, s1}, 1, false, false);
        k1->label = id(b);
        // Both updates share line and location, so a lookup has to choose between them; only the
        // second is in the prechart.
        lscupdate_t* u0 = sys.addLscUpdate(c, s1, 2, false);
        u0->label = expr_t::createBinary(ASSIGN, id(b), expr_t::createConstant(1));
        lscupdate_t* u1 = sys.addLscUpdate(c, s1, 2, true);
        u1->label = id(b);
    }
};

}  // namespace

TEST(RecordTextTest, ChartLookups)
{
    Chart ch;
    lsccond_t* cond = nullptr;
    // Condition 1 spans both lines and is found from the second one too. Condition 0 sits on the
    // first line only, so the same location 2 gives nothing for the second.
    EXPECT_TRUE(ch.c->findCondition(*ch.l1, 1, cond));
    EXPECT_EQ(1, cond->nr);
    EXPECT_TRUE(ch.c->findCondition(*ch.l0, 2, cond));
    EXPECT_EQ(0, cond->nr);
    // Clearing the pointer first shows that a failed lookup puts no record there.
    cond = nullptr;
    EXPECT_FALSE(ch.c->findCondition(*ch.l1, 2, cond));
    EXPECT_EQ(nullptr, cond);

    lscupdate_t* upd = nullptr;
    EXPECT_TRUE(ch.c->findUpdate(*ch.l1, 2, upd));
    EXPECT_EQ(0, upd->nr) << "the first match wins";
    EXPECT_FALSE(ch.c->findUpdate(*ch.l0, 2, upd));
    // The first line has no update at location 2, so the search has to go on to the second line of
    // the list.
    EXPECT_TRUE(ch.c->findUpdateOfAny({ch.l0, ch.l1}, 2, upd));
    EXPECT_EQ(0, upd->nr);
    EXPECT_FALSE(ch.c->findUpdateOfAny({ch.l0}, 2, upd));
    EXPECT_FALSE(ch.c->findUpdateOfAny({}, 2, upd));
}

TEST(RecordTextTest, Regions)
{
    Chart ch;
    simregion_t empty;
    // With no element to take a location from, the region answers -1.
    EXPECT_EQ(-1, empty.getLoc());
    EXPECT_FALSE(empty.isInPrechart());
    EXPECT_EQ("s()", empty.toString());
    // An absent element is no record that another region could reach and
    // write through.
    EXPECT_EQ(nullptr, empty.message);
    EXPECT_EQ(nullptr, empty.condition);
    EXPECT_EQ(nullptr, empty.update);

    simregion_t r;
    // The second argument is the number of an element in the given list, here the update that is
    // in the prechart at location 2.
    r.setUpdate(ch.c->updates, 1);
    EXPECT_EQ(1, r.update->nr);
    EXPECT_EQ("s(u:b)", r.toString());
    EXPECT_EQ(2, r.getLoc());
    EXPECT_TRUE(r.isInPrechart());

    r.setCondition(ch.c->conditions, 0);
    // The text order is fixed as message, condition, update, although the update was set first.
    EXPECT_EQ("s(c: HOT b u:b)", r.toString());
    EXPECT_FALSE(r.isInPrechart()) << "the condition comes before the update";

    r.setMessage(ch.c->messages, 0);
    // This replaces condition 0, and as condition 1 is not hot the mark disappears from the text.
    r.setCondition(ch.c->conditions, 1);
    EXPECT_EQ("s(m:a c:b u:b)", r.toString());
    // The location now comes from the message and condition at 1, not from the update at 2.
    EXPECT_EQ(1, r.getLoc());
    // The message decides before the condition does: it is in the prechart, condition 1 is not.
    EXPECT_TRUE(r.isInPrechart());

    r.setMessage(ch.c->messages, 5);  // no such message: unchanged
    EXPECT_EQ(0, r.message->nr);

    simregion_t hot;
    hot.setMessage(ch.c->messages, 0);
    hot.setCondition(ch.c->conditions, 0);
    EXPECT_EQ("s(m:a c: HOT b)", hot.toString());
}
