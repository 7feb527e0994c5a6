/*
 * Checks how a property builder turns query text into property records, and which queries it
 * refuses for a given model. Most tests compile a small model through Query, call parse, and then
 * read two places: the builder's record list and the model's error list. Errors belong to the
 * model and outlast a parse, so the table-driven tests make a new Query for each case. Refusals
 * come in three forms that the tests keep apart: a model error beside a record, a model error
 * without one, and an exception out of parse. Scenario queries need a chart, which ChartModel
 * supplies from an XML document.
 */
#include "verifier/checker/property_builder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/core/exceptions.h"
#include "model/typecheck/entry_points.h"
#include "tests/verifier/compiled_model.h"

using namespace ZEPH;

namespace {

// Two processes of one template over a clock and a bounded integer. The
// system line is the case's own: with "<" between the processes the model
// has a priority declaration.
std::string model(const std::string& declarations, const std::string& edge,
                  const std::string& system = "system P, Q;\n")
{
    // The declarations land before the template, so their names are visible in its edge. The
    // system text comes after both instantiations and may therefore hold further instantiations or
    // an IO line as well as the system line itself.
    return "clock x;\nint[0,3] n;\n" + declarations +
           "process T() { state A, B; init A; trans A -> B { " + edge + " }; }\n"
           "P = T();\nQ = T();\n" + system;
}

// Has neither channels nor priorities, so a refusal over this model comes from the query alone.
const std::string plain = model("", "guard x > 2; assign n := 1;");

// A compiled model and a builder over it, reading the channels the compiler
// entered for this model.
struct Query
{
    explicit Query(const std::string& text) : m(text), builder(new PropertyBuilder(&m.model, m.system)) {}

    // The errors the query left, each as its message.
    std::vector<std::string> errors() const
    {
        // Copies the messages out, so a test can compare the whole list at once: a missing, extra
        // or reordered error fails, and the failure output shows the texts.
        std::vector<std::string> messages;
        for (const diagnostic_t& d : m.model.getErrors())
            messages.push_back(d.message);
        return messages;
    }

    // Must stay declared before the builder: members are initialised in declaration order and the
    // builder's initialiser uses the address of m.model and m.system. Destruction runs the other
    // way, so the model outlives the builder's reference.
    CompiledModel m;
    PropertyBuilderRef builder;
};

// One query with the two classifications expected of it: the kind of the expression's root node
// and the kind stored in the record.
struct KindCase
{
    const char* query;
    node_kind_t root;
    int32_t kind;
};

TEST(PropertyBuilder, TheRootNodeDecidesTheKind)
{
    // The pairs differ by small changes in the text. With ">= 0.5" a box probability has the root
    // PROBA_BOX_GE, without it PROBA_BOX; a condition after the colon turns SIMULATE into
    // SIMULATE_REACH. The bound's form, by time, steps or a clock, does not enter the kind.
    const std::vector<KindCase> cases = {
        {"A[] n <= 1", AG, PropertyKind::AG},
        {"E<> P.B", EF, PropertyKind::EF},
        {"E[] n <= 1", EG, PropertyKind::EG},
        {"A<> P.B", AF, PropertyKind::AF},
        {"P.A --> P.B", LEADS_TO, PropertyKind::LEADS_TO},
        {"A[]* n <= 1", AG_STAR, PropertyKind::AG_STAR},
        {"E<>* P.B", EF_STAR, PropertyKind::EF_STAR},
        {"Pr[<=10]([] n <= 1) >= 0.5", PROBA_BOX_GE, PropertyKind::PROBA_BOX_GE},
        {"Pr[<=10](<> P.B) >= 0.5", PROBA_DIAMOND_GE, PropertyKind::PROBA_DIAMOND_GE},
        {"Pr[#<=10]([] n <= 1)", PROBA_BOX, PropertyKind::PROBA_BOX},
        {"Pr[x<=10](<> P.B)", PROBA_DIAMOND, PropertyKind::PROBA_DIAMOND},
        {"Pr[<=10](<> P.B) >= Pr[<=20]([] n <= 1)", PROBA_CMP, PropertyKind::PROBA_CMP},
        {"E[<=10; 100](max: n)", PROBA_EXP, PropertyKind::PROBA_EXP},
        {"simulate 3 [<=10] {n, x}", SIMULATE, PropertyKind::SIMULATE},
        {"simulate 3 [<=10] {n} : P.B", SIMULATE_REACH, PropertyKind::SIMULATE_REACH},
        {"sup{P.B}: x, n", SUP_VAR, PropertyKind::SUP},
        {"inf: n", INF_VAR, PropertyKind::INF},
        {"MITL (P.A U[0;5] P.B)", MITL_FORMULA, PropertyKind::MITL},
    };
    for (const KindCase& c : cases) {
        Query q(plain);
        EXPECT_EQ(q.builder->parse(c.query), 0) << c.query;
        EXPECT_EQ(q.errors(), std::vector<std::string>{}) << c.query;
        // Fatal on purpose: front() on an empty list is undefined, so the test must stop here if
        // no record was made.
        ASSERT_EQ(q.builder->getProperties().size(), 1u) << c.query;
        const PropertyRecord& r = q.builder->getProperties().front();
        EXPECT_EQ(r.expression.getKind(), c.root) << c.query;
        EXPECT_EQ(r.kind, c.kind) << c.query;
        EXPECT_EQ(r.index, 0) << c.query;
        EXPECT_EQ(r.line, 1) << c.query;
    }
}

// Roots no parser rule builds for a query the verifier checks: the record
// is added with kind 0, and the error keeps the query from being run.
TEST(PropertyBuilder, ARootOutsideTheTableIsAddedAndRefused)
{
    {
        Query q(plain);
        // The return value is left unchecked here; the error list and the record carry the
        // outcome.
        q.builder->parse("A[n <= 1 U P.B]");
        EXPECT_EQ(q.errors(), std::vector<std::string>{"$Invalid_property_type"});
        ASSERT_EQ(q.builder->getProperties().size(), 1u);
        // The record reads AG although its root is A_UNTIL, so the kind alone cannot tell this
        // query from a real A[] query. The model error is what marks it.
        EXPECT_EQ(q.builder->getProperties().front().kind, PropertyKind::AG);
        EXPECT_EQ(q.builder->getProperties().front().expression.getKind(), A_UNTIL);
    }
    {
        // The other scenario node is made by an operation of the expression
        // builder that no grammar rule calls.
        Query q(plain);
        const expr_t t = expr_t::createConstant(1);
        t.setType(type_t::createPrimitive(BOOL));
        // Puts the tree on the fragment stack by hand and calls property() directly, the step that
        // otherwise happens during a parse. No text is read in this block.
        q.builder->getFragments().push(expr_t::createBinary(LMIN_LMAX, t, t));
        q.builder->property();
        // Unlike A_UNTIL above, this root has a kind of its own, so no error is left.
        EXPECT_EQ(q.errors(), std::vector<std::string>{});
        ASSERT_EQ(q.builder->getProperties().size(), 1u);
        EXPECT_EQ(q.builder->getProperties().front().kind, PropertyKind::SCENARIO);
        // property() has to take the expression off the stack; a leftover fragment would still be
        // there when the next property is built.
        EXPECT_TRUE(q.builder->getFragments().empty());
    }
}

TEST(PropertyBuilder, RecordsFollowTheTextAndAParseStartsAfresh)
{
    Query q(plain);
    EXPECT_EQ(q.builder->parse("E<> P.B\nA[] P.A"), 0);
    // A reference, not a copy: the checks after the later parses read the new contents through it,
    // which relies on the builder refilling the same list object.
    const std::list<PropertyRecord>& records = q.builder->getProperties();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records.front().kind, PropertyKind::EF);
    EXPECT_EQ(records.front().index, 0);
    EXPECT_EQ(records.front().line, 1);
    EXPECT_EQ(records.back().kind, PropertyKind::AG);
    EXPECT_EQ(records.back().index, 1);
    EXPECT_EQ(records.back().line, 2);
    // Compares addresses, so the first property must be the list's own element and not a copy of
    // it.
    EXPECT_EQ(q.builder->getFirstProperty(), &records.front());

    EXPECT_EQ(q.builder->parse("\n\nE[] n <= 1"), 0);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records.front().kind, PropertyKind::EG);
    EXPECT_EQ(records.front().index, 0);
    EXPECT_EQ(records.front().line, 3);

    // From an open file the same.
    FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    std::fputs("A<> P.B\nE<> P.A\n", file);
    // The position is at the end after writing, and C requires a repositioning call between
    // writing to a stream and reading from it.
    std::rewind(file);
    EXPECT_EQ(q.builder->parse(file), 0);
    // The stream stays the caller's: parse reads it without closing it, and closing also removes
    // the temporary file.
    std::fclose(file);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records.front().kind, PropertyKind::AF);
    EXPECT_EQ(records.back().index, 1);

    q.builder->clearProperties();
    EXPECT_EQ(q.builder->getFirstProperty(), nullptr);
    EXPECT_EQ(q.errors(), std::vector<std::string>{});
}

TEST(PropertyBuilder, AnErrorInTheModelStopsEveryLaterProperty)
{
    Query q(plain);
    // All three lines are well formed, so parse returns 0. The second has a side effect and leaves
    // the error; the third is harmless in itself but gets no record because the model already has
    // an error. The record made before the error stays.
    EXPECT_EQ(q.builder->parse("E<> P.B\nE<> n++ > 1\nA[] P.A"), 0);
    EXPECT_EQ(q.errors(), std::vector<std::string>{"$Property_must_be_side-effect_free"});
    ASSERT_EQ(q.builder->getProperties().size(), 1u);
    EXPECT_EQ(q.builder->getProperties().front().kind, PropertyKind::EF);

    // Needs a Query of its own, since the error above remains in q's model. A syntax error, unlike
    // a refused property, makes parse return -1.
    Query broken(plain);
    EXPECT_EQ(broken.builder->parse("E<> P.B +"), -1);
    EXPECT_TRUE(broken.builder->getProperties().empty());
    EXPECT_FALSE(broken.errors().empty());
}

// A query over a model text together with the one error it should leave; the name only labels a
// failure.
struct RestrictionCase
{
    const char* name;
    std::string model;
    const char* query;
    // Empty when the query is accepted.
    std::string error;
};

// The "<" on the system line is the sole source of priorities; the query kinds are then tried
// against it.
const std::string priorities = model("", "guard x > 2;", "system P < Q;\n");
// The clock guard sits on a receiving edge of a broadcast channel, which is the combination the
// refusals look for. The system argument also instantiates S, ahead of the system line.
const std::string guardedReceiver =
    model("broadcast chan b;\n", "guard x > 2; sync b?;", "S = T();\nsystem P, Q;\n");
// A guard over integers alone leaves every receiver's zone whole.
const std::string integerGuardedReceiver =
    model("broadcast chan b;\n", "guard n < 2; sync b?;", "S = T();\nsystem P, Q;\n");
const std::string handshake = model("chan c;\n", "sync c!;");
const std::string broadcast = model("broadcast chan b;\n", "sync b!;");
// Every channel the model declares counts, even one that no edge uses.
const std::string unusedHandshake = model("broadcast chan b;\nchan c;\n", "sync b!;");
// Written out in full because model() can add only global declarations. Here c belongs to the
// template, so P, Q and R have one each, and the expected refusal names the first with its
// process: P.c.
const std::string unusedLocalHandshake =
    "broadcast chan b;\n"
    "process T() { chan c; state A, B; init A; trans A -> B { sync b!; }; }\n"
    "P = T();\nQ = T();\nR = T();\nsystem P, Q, R;\n";
// The refusal names the first channel that is not a broadcast channel.
std::string handshakeRefused(const std::string& channel)
{
    return "All channels must be broadcast: " + channel +
           " is a handshake channel, and statistical checking needs broadcast channels";
}
// Expected for the robust queries E<>* and A[]*, and for a scenario query over a model with
// priorities.
const char* const formula =
    "$Cannot_handle_this_formula_for_models_with_priorities_or_guarded_broadcast_receivers";
// Expected where deadlock stands in a query form that accepts it, but the model has priorities or
// clock-guarded receivers.
const char* const deadlockHere =
    "$Cannot_handle_deadlock_predicate_for_models_with_priorities_or_guarded_broadcast_receivers";

TEST(PropertyBuilder, WhatTheVerifierCannotHandleIsAnErrorOfTheModel)
{
    // The cases go in groups. Deadlock is accepted under E<> and A[] but not in leads-to, E[] or
    // sup. Robust and deadlock queries are refused for priorities and for clock-guarded receivers,
    // while a guard over integers passes. Statistical and MITL queries need broadcast channels
    // throughout and no priorities; symbolic queries over the same models pass, which shows that
    // the refusal depends on the query and the model together.
    const std::vector<RestrictionCase> cases = {
        {"deadlock reached", plain, "E<> deadlock", ""},
        {"deadlock avoided", plain, "A[] not deadlock", ""},
        {"deadlock nested in reachability", plain, "E<> (n == 1 && deadlock)", ""},
        {"deadlock in leads-to", plain, "P.A --> deadlock", "$Cannot_handle_this_deadlock_predicate"},
        {"deadlock in E[]", plain, "E[] not deadlock", "$Cannot_handle_this_deadlock_predicate"},
        {"deadlock in sup", plain, "sup{deadlock}: n", "$Cannot_handle_this_deadlock_predicate"},
        {"robust E<> with priorities", priorities, "E<>* P.B", formula},
        {"robust A[] with priorities", priorities, "A[]* n <= 1", formula},
        {"deadlock with priorities", priorities, "E<> deadlock", deadlockHere},
        {"plain query with priorities", priorities, "E<> P.B", ""},
        {"robust E<> with guarded receivers", guardedReceiver, "E<>* P.B", formula},
        {"robust A[] with guarded receivers", guardedReceiver, "A[]* n <= 1", formula},
        {"deadlock with guarded receivers", guardedReceiver, "A[] not deadlock", deadlockHere},
        {"deadlock with integer-guarded receivers", integerGuardedReceiver, "A[] not deadlock", ""},
        {"robust E<> with integer-guarded receivers", integerGuardedReceiver, "E<>* P.B", ""},
        {"handshake channel", handshake, "Pr[<=10](<> true)", handshakeRefused("c")},
        {"handshake channel in MITL", handshake, "MITL (P.A U[0;5] P.B)", handshakeRefused("c")},
        {"handshake channel, symbolic query", handshake, "E<> P.B", ""},
        {"broadcast channels only", broadcast, "simulate 2 [<=10] {n}", ""},
        {"handshake channel no edge uses", unusedHandshake, "E[<=10; 100](max: n)",
         handshakeRefused("c")},
        {"unused handshake channel of a process", unusedLocalHandshake,
         "simulate 2 [<=10] {P.A}", handshakeRefused("P.c")},
        {"unused handshake channel, symbolic query", unusedLocalHandshake, "E<> P.B", ""},
        {"random runs with priorities", priorities, "Pr[<=10](<> true)",
         "Priorities are not supported"},
        {"MITL with priorities", priorities, "MITL (P.A U[0;5] P.B)",
         "Priorities are not supported"},
    };
    for (const RestrictionCase& c : cases) {
        Query q(c.model);
        // A refusal is not a parse failure: the result is 0 for accepted and refused queries
        // alike, so callers have to look at the model's errors.
        EXPECT_EQ(q.builder->parse(c.query), 0) << c.name;
        // An empty expectation becomes an empty list, not a list holding one empty message, so
        // accepted queries must leave no error at all.
        const std::vector<std::string> expected =
            c.error.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.error};
        EXPECT_EQ(q.errors(), expected) << c.name;
    }
}

TEST(PropertyBuilder, ARefusalAfterClassificationLeavesTheRecordBehindItsError)
{
    Query q(priorities);
    // The query is classified and recorded before the priorities are refused. A record in the list
    // is therefore no proof that its query may be run.
    q.builder->parse("Pr[<=10](<> true)");
    EXPECT_EQ(q.errors(), std::vector<std::string>{"Priorities are not supported"});
    ASSERT_EQ(q.builder->getProperties().size(), 1u);
    EXPECT_EQ(q.builder->getProperties().front().kind, PropertyKind::PROBA_DIAMOND);

    // A refusal before the record is made leaves none.
    Query early(plain);
    early.builder->parse("E[] not deadlock");
    EXPECT_TRUE(early.builder->getProperties().empty());
}

TEST(PropertyBuilder, ContainsDeadlockLooksAtEveryDepth)
{
    // The third query hides deadlock under an or, two ands and two negations, so a search that
    // stops at the root's operand or at a negation would miss it. The last two have the same
    // operators without deadlock.
    const std::vector<std::pair<const char*, bool>> cases = {
        {"E<> deadlock", true},
        {"E<> (n == 1 && deadlock)", true},
        {"A[] n == 1 || (P.A && !(x > 1 && not deadlock))", true},
        {"E<> n == 1", false},
        {"A[] P.A && x > 1", false},
    };
    for (const auto& [text, found] : cases) {
        Query q(plain);
        q.builder->parse(text);
        ASSERT_EQ(q.builder->getProperties().size(), 1u) << text;
        EXPECT_EQ(containsDeadlock(q.builder->getProperties().front().expression), found) << text;
    }
    // A default-constructed expression has no deadlock to find and must be answered, not fail.
    EXPECT_FALSE(containsDeadlock(expr_t()));
}

TEST(PropertyBuilder, AScenarioMustNameAChart)
{
    Query q(plain);
    try {
        // An unknown chart name raises an exception out of parse instead of leaving an error in
        // the model. Reaching the next line means nothing was raised, which is a failure too.
        q.builder->parse("sat: Nope");
        ADD_FAILURE() << "an undeclared scenario passed";
    } catch (const TypeException&) {
        // Handlers are tried in order, so a TypeException ends here and fails the test; the
        // message check below sees only other runtime errors.
        ADD_FAILURE() << "refused as a type error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "$No_such_scenario: Nope");
    }
    try {
        // The name exists this time but is the model's integer variable, which gives a different
        // message from an undeclared name.
        q.builder->parse("sat: n");
        ADD_FAILURE() << "a variable passed as a scenario";
    } catch (const TypeException&) {
        ADD_FAILURE() << "refused as a type error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "$Not_a_LSC_template: n");
    }
    // Both refusals travelled by exception alone: no record was added and the model's error list
    // is still empty.
    EXPECT_TRUE(q.builder->getProperties().empty());
    EXPECT_EQ(q.errors(), std::vector<std::string>{});

    // The parser is left fit for the next query.
    PropertyBuilderRef next = new PropertyBuilder(&q.m.model, q.m.system);
    // Uses a second builder over the same model and system, so anything the two exceptions left
    // behind there would show up here.
    EXPECT_EQ(next->parse("E<> P.B"), 0);
    EXPECT_EQ(next->getProperties().size(), 1u);
    EXPECT_EQ(q.errors(), std::vector<std::string>{});
}

// A chart can be written in a model document only; the document is compiled
// like a model from text.
struct ChartModel
{
    // The system text is pasted into the XML unescaped, so a caller must write a priority "<" as
    // an entity.
    explicit ChartModel(const std::string& system)
    {
        const std::string document =
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<nta>"
            "<declaration>chan m;</declaration>"
            "<template><name>T</name><location id=\"a\"><name>A</name></location>"
            "<init ref=\"a\"/></template>"
            "<lsc><name>C</name><type>Universal</type><mode>invariant</mode>"
            "<instance id=\"i0\"><name>P</name></instance>"
            "<instance id=\"i1\"><name>Q</name></instance>"
            "<prechart><lsclocation>50</lsclocation></prechart>"
            "<message><source ref=\"i0\"/><target ref=\"i1\"/><lsclocation>30</lsclocation>"
            "<label kind=\"message\">m</label></message></lsc>"
            "<system>P = T(); Q = T(); " + system + "</system></nta>";
        // Fatal googletest assertions cannot be used in a constructor, so a failure is recorded
        // here and construction goes on.
        EXPECT_EQ(buildSystemFromXmlBuffer(document.c_str(), &model, true), 0);
        EXPECT_FALSE(model.hasErrors());
        // The order is fixed: the compiler works on the filled model, and the builder needs the
        // compiled system as well as the model.
        compiler = new Compiler(&model);
        compiled = compiler->compile();
        builder = new PropertyBuilder(&model, compiled);
    }

    // Declared first so that it is destroyed last: the compiler and the builder were both given
    // its address.
    TimedAutomataSystem model;
    CompilerRef compiler;
    SystemRef compiled;
    PropertyBuilderRef builder;
};

TEST(PropertyBuilder, AScenarioNamesAChart)
{
    ChartModel m("system P, Q;");
    EXPECT_EQ(m.builder->parse("sat: C"), 0);
    EXPECT_FALSE(m.model.hasErrors());
    ASSERT_EQ(m.builder->getProperties().size(), 1u);
    EXPECT_EQ(m.builder->getProperties().front().expression.getKind(), SCENARIO);
    EXPECT_EQ(m.builder->getProperties().front().kind, PropertyKind::SCENARIO);

    // The entity becomes "<" when the document is read, which gives the model priorities. The
    // refusal comes before a record is made, so the list stays empty.
    ChartModel prioritised("system P &lt; Q;");
    prioritised.builder->parse("sat: C");
    ASSERT_EQ(prioritised.model.getErrors().size(), 1u);
    EXPECT_EQ(prioritised.model.getErrors()[0].message, formula);
    EXPECT_TRUE(prioritised.builder->getProperties().empty());
}

// Every query that gets past the other refusals.
TEST(PropertyBuilder, CspSynchronisationIsRefusedWithPriorities)
{
    // The IO line makes the model use CSP synchronisation. The second model differs only in having
    // no priority, which makes it the control.
    const std::string csp = model("chan c;\n", "guard x > 2;", "system P < Q;\nIO P { c }\n");
    const std::string cspAlone = model("chan c;\n", "guard x > 2;", "system P, Q;\nIO P { c }\n");
    for (const char* query : {"A[] n <= 1", "E<> P.B", "E[] n <= 1", "A<> P.B", "P.A --> P.B",
                              "sup{P.B}: x", "inf: n"}) {
        Query q(csp);
        // Checks the premise: if the IO line stopped selecting CSP, the model would no longer show
        // what this test is about.
        ASSERT_EQ(q.m.model.getSyncKind(), ZEPH::SyncKind::csp);
        q.builder->parse(query);
        EXPECT_EQ(q.errors(),
                  std::vector<std::string>{"CSP synchronization is not implemented with priorities."})
            << query;
        // The record is there despite the error, so this refusal too comes after classification.
        EXPECT_EQ(q.builder->getProperties().size(), 1u) << query;

        // The same query without priorities must leave no error, which pins the refusal on the
        // combination and not on CSP alone.
        Query alone(cspAlone);
        alone.builder->parse(query);
        EXPECT_EQ(alone.errors(), std::vector<std::string>{}) << query;
    }
}

TEST(PropertyBuilder, AQueryDeclaresNothing)
{
    Query q(plain);
    try {
        // Building a property must not change the model, so the builder's declaring operations
        // raise an exception whose message names the operation.
        q.builder->addVariable(type_t::createPrimitive(INT), "v", expr_t());
        ADD_FAILURE();
    } catch (const NotSupportedException& e) {
        EXPECT_STREQ(e.what(), "addVariable is not supported");
    }
    try {
        q.builder->addFunction(type_t::createPrimitive(INT), "f");
        ADD_FAILURE();
    } catch (const NotSupportedException& e) {
        EXPECT_STREQ(e.what(), "addFunction is not supported");
    }
    EXPECT_TRUE(q.builder->buildsProperties());
}

}  // namespace

namespace {

// A query's first error is all its reply carries: it names what was
// written and what is written instead, for the slips a query language
// invites. The same names stay plain unknown identifiers in a model.
TEST(PropertyBuilder, TheFirstErrorSaysWhatWasExpected)
{
    // Each pair holds a query and the complete first message, hint included. The "@" case shows a
    // symbol without a hint. Fractional counts and bounds are refused and printed with six
    // decimals, so 1.5 appears as 1.500000.
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"E<> P.A => P.B", "$Unknown_symbol: => (an implication is written imply)"},
        {"E<> n =< 2", "$Unknown_symbol: =< (a bound from above is written <=)"},
        {"E <> P.B", "$Unknown_identifier: E (a path quantifier is one word: E<>, E[], A<> or A[], "
                     "without a blank)"},
        {"A [] P.A", "$Unknown_identifier: A (a path quantifier is one word: E<>, E[], A<> or A[], "
                     "without a blank)"},
        {"AG !deadlock", "$Unknown_identifier: AG (a path quantifier is written A[], E<>, A<> or E[]: "
                         "AG is A[])"},
        {"EF P.B", "$Unknown_identifier: EF (a path quantifier is written A[], E<>, A<> or E[]: EF is E<>)"},
        {"AF P.B", "$Unknown_identifier: AF (a path quantifier is written A[], E<>, A<> or E[]: AF is A<>)"},
        {"EG P.A", "$Unknown_identifier: EG (a path quantifier is written A[], E<>, A<> or E[]: EG is E[])"},
        {"sup P.B", "$Unknown_identifier: sup (a bound is asked as sup: expr or sup{condition}: expr)"},
        {"inf x", "$Unknown_identifier: inf (a bound is asked as inf: expr or inf{condition}: expr)"},
        {"E<> n @ 2", "$Unknown_symbol: @"},
        {"E[<=1e1; 5](max: n)", "$syntax_error: $unexpected identifier, $expecting ';' (1e1 is the number 1 "
                                "and the name e1: a real number has a point, 1.0e1)"},
        {"simulate 1.5 [<=7] {n}", "$Integer_expected: the number of runs must be a whole number, not 1.500000"},
        {"simulate 2 [<=7] {n} : 2.5 : P.B",
         "$Integer_expected: the number of runs to keep must be a whole number, not 2.500000"},
        {"simulate 2 [<=7.5] {n}",
         "$Integer_expected: the time bound of the runs must be a whole number, not 7.500000"},
        {"simulate 2 [#<=3.5] {n}",
         "$Integer_expected: the step bound of the runs must be a whole number, not 3.500000"},
    };
    for (const auto& [query, message] : cases)
    {
        Query q(plain);
        // The result is ignored because the table mixes syntax errors with other refusals; only
        // the message matters here.
        q.builder->parse(query);
        const std::vector<std::string> errors = q.errors();
        // Stops the test before front() is called on an empty vector.
        ASSERT_FALSE(errors.empty()) << query;
        // Later errors may follow the first and are deliberately not compared.
        EXPECT_EQ(errors.front(), message) << query;
    }
}

}  // namespace
