/*
 * Checks how the parts of a model are typed: invariants and rates, edges, synchronisation modes,
 * instances, declarations and chart elements. Many rules are rows of ModelCase tables, which share
 * one body that reads the text and compares located errors and warnings. What the check leaves
 * behind, such as the stored invariant, the cost rate and the marks on the system, is tested
 * separately, and some elements are built by hand and passed straight to one visit method. The
 * fixture's tests share the inherited system, to which the cost variable is added before any text
 * is read. Loops clear the diagnostics or take a new system in each round, so that no case sees
 * the results of the one before.
 */
#include "checked_model.h"

#include "model/parser/parser.h"
#include "model/parser/system_builder.h"

#include <string>
#include <vector>

using namespace ZEPH;

namespace
{
    // A model read and checked whole, with a cost variable c that no
    // syntax can declare.
    class CheckedAutomata : public CheckedModel
    {
    protected:
        void SetUp() override
        {
            // Must happen before a test reads its text, because invariants such as c' == 2 look
            // the name up while they are parsed.
            system.addVariable(system.getGlobals(), type_t::createPrimitive(COST), "c", expr_t());
        }

        // Gives a reference into the system, so what a test reads through it is what the check
        // stored. The index is not tested here: i must be smaller than the number of templates.
        automaton_t& templ(size_t i = 0)
        {
            auto it = system.getTemplates().begin();
            // std::advance counts in a signed distance; the cast makes the conversion from size_t
            // explicit.
            std::advance(it, static_cast<std::ptrdiff_t>(i));
            return *it;
        }

        // Looks in the first template only. Unlike templ(), at() checks its index, so a missing
        // location ends the test with an exception.
        locrec_t& location(size_t i = 0) { return templ().locations.at(i); }
    };

    // Has no column for a type, unlike a typing row: a whole model is judged by its diagnostics
    // alone.
    struct ModelCase
    {
        const char* name;
        // Owns its text because many rows build it with helpers such as withEdges(), whose
        // returned string is a temporary that a plain pointer would outlive.
        std::string text;
        std::vector<std::string> errors;
        std::vector<std::string> warnings;
    };

    // Has to stay in the namespace of ModelCase for googletest to find it; a failing row then
    // shows its model text.
    void PrintTo(const ModelCase& c, std::ostream* out)
    {
        *out << c.text;
    }

    std::string modelCaseName(const ::testing::TestParamInfo<ModelCase>& info)
    {
        return info.param.name;
    }

    // Shared by the tables Invariants, Edges, Instances, Declarations and SideEffects. The prefix
    // is part of the test's name, so a row's name need be unique only within its own table.
    class Diagnosed : public CheckedAutomata, public ::testing::WithParamInterface<ModelCase>
    {
    };
}

TEST_P(Diagnosed, reportsWhatTheElementBreaks)
{
    // Rows with and without faults both come through here, so a row with two empty lists demands
    // silence: an unexpected warning fails it just as an error does.
    readAll(GetParam().text);
    EXPECT_EQ(GetParam().errors, errors());
    EXPECT_EQ(GetParam().warnings, warnings());
}

// ---------------------------------------------------------------- invariants

TEST_F(CheckedAutomata, aCostRateIsSetApartFromTheInvariant)
{
    read("clock x;\nprocess P() { state s {x <= 5 && c' == 2}; init s; }\nsystem P;\n");
    // The kept invariant starts from the constant 1 and takes up the conjuncts one by one. Here x
    // <= 5 is added, while c' == 2 is taken out and only its right side, 2, ends up in costRate.
    EXPECT_EQ("1 && x <= 5", location().invariant.toString());
    EXPECT_EQ(INVARIANT, location().invariant.getType().getKind());
    EXPECT_EQ("2", location().costRate.toString());
    // The rate of the cost variable does not count as a stopwatch, and x <= 5 is a weak bound, so
    // neither mark is set.
    EXPECT_FALSE(system.hasStopWatches());
    EXPECT_FALSE(system.hasStrictInvariants());
}

TEST_F(CheckedAutomata, aRateOfAnOrdinaryClockStaysAndMarksStopWatches)
{
    // The same form as a cost rate, but y is an ordinary clock, so its rate has to remain part of
    // the invariant.
    read("clock x, y;\nprocess P() { state s {y' == 0 && x <= 4}; init s; }\nsystem P;\n");
    const expr_t& invariant = location().invariant;
    EXPECT_EQ("1 && y' == 0 && x <= 4", invariant.toString());
    // Each conjunction carries the type of the conjunct it added.
    EXPECT_EQ(INVARIANT, invariant.getType().getKind());
    // The conjunction leans to the left, ((1 && y' == 0) && x <= 4), so child 0 is the part that
    // ends with the rate.
    EXPECT_EQ(INVARIANT_WITH_RATE, invariant.getChild(0).getType().getKind());
    // Empty, not a constant: no conjunct spoke about the cost variable.
    EXPECT_TRUE(location().costRate.empty());
    EXPECT_TRUE(system.hasStopWatches());
}

TEST_F(CheckedAutomata, aRateInsideADisjunctionMarksStopWatchesAndTheDisjunctionStaysWhole)
{
    read("clock x;\nbool b;\nprocess P() { state s {x' == 0 || b}; init s; }\nsystem P;\n");
    // Only conjunctions may be taken apart, since neither side of an || has to hold by itself. The
    // whole disjunction is therefore added as one conjunct, and the rate inside it is still
    // noticed.
    EXPECT_EQ("1 && (x' == 0 || b)", location().invariant.toString());
    EXPECT_EQ(INVARIANT_WITH_RATE, location().invariant.getType().getKind());
    EXPECT_TRUE(system.hasStopWatches());
}

TEST_F(CheckedAutomata, aLocationWithoutInvariantKeepsNone)
{
    read("process P() { state s; init s; }\nsystem P;\n");
    // The leading constant 1 appears only where an invariant was given; without one the field
    // remains empty.
    EXPECT_TRUE(location().invariant.empty());
    EXPECT_TRUE(location().costRate.empty());
}

TEST_F(CheckedAutomata, strictInvariantsAreStrictUpperBoundsOnClocks)
{
    struct Case
    {
        const char* invariant;
        bool strict;
    };
    // A bound counts whichever side the clock is on, so x < 5 and 5 > x are both strict. Integers
    // do not count (i < 3), and neither do rates by themselves. One strict bound among weak ones
    // is enough, even inside a disjunction, as y < 4 in the last row shows.
    const Case cases[] = {
        {"x < 5", true},       {"5 > x", true},           {"x - y < 3", true}, {"x <= 5", false},
        {"5 >= x", false},     {"i < 3", false},          {"3 > i", false},    {"x <= 5 && x < 4", true},
        {"y' == 0 && x < 4", true}, {"c' == 1 && x <= 4", false},  {"x <= 5 && (y < 4 || i == 0)", true},
    };
    for (const Case& c : cases)
    {
        // A new system for each row, because a strict bound found in one row must not be seen by
        // the next. The fixture's cost variable lives in another system, so it has to be added
        // again here.
        TimedAutomataSystem fresh;
        fresh.addVariable(fresh.getGlobals(), type_t::createPrimitive(COST), "c", expr_t());
        std::string text = std::string("clock x, y;\nint i;\nprocess P() { state s {") + c.invariant +
                           "}; init s; }\nsystem P;\n";
        // A row that does not build would make the mark meaningless, so the test stops here and
        // names the invariant with its errors.
        ASSERT_TRUE(buildSystemFromTextBuffer(text.c_str(), &fresh, true))
            << c.invariant << ::testing::PrintToString(checked::messages(fresh.getErrors()));
        EXPECT_EQ(c.strict, fresh.hasStrictInvariants()) << c.invariant;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Invariants, Diagnosed,
    ::testing::Values(
        ModelCase{"secondCostRate",
                  "clock x, y;\nprocess P() { state s {c' == 1 && x <= 5 && c' == 2 && y <= 3}; init s; }\n"
                  "system P;\n",
                  {"$Only_one_cost_rate_is_allowed @ y <= 3"},
                  {}},
        ModelCase{"onlyCostRates",
                  "process P() { state s {c' == 1 && c' == 2}; init s; }\nsystem P;\n",
                  {"$Only_one_cost_rate_is_allowed @ <none>"},
                  {}},
        ModelCase{"constraintInvariant",
                  "clock x;\nprocess P() { state s {x != 5}; init s; }\nsystem P;\n",
                  {"$Expression_of_type (constraint) $cannot_be_used_as_an_invariant @ x != 5"},
                  {}},
        ModelCase{"guardInvariant",
                  "clock x;\nprocess P() { state s {x >= 2}; init s; }\nsystem P;\n",
                  {"$Expression_of_type (guard) $cannot_be_used_as_an_invariant @ x >= 2"},
                  {}},
        ModelCase{"failedInvariant",
                  "clock x;\nchan k;\nprocess P() { state s {k + 1 < 2}; init s; }\nsystem P;\n",
                  {"$Type_error @ k + 1"},
                  {}}),
    modelCaseName);

TEST_F(CheckedAutomata, theLastOfSeveralCostRatesIsKept)
{
    // The text reports an error, yet the location is still filled in: the later rate, 2, replaces
    // the earlier 1, and both are gone from the invariant.
    readAll("process P() { state s {c' == 1 && c' == 2}; init s; }\nsystem P;\n");
    EXPECT_EQ("1", location().invariant.toString());
    EXPECT_EQ("2", location().costRate.toString());
}

// Builds the rates as expression trees and calls visitLocation() directly. The text read first is
// only there to declare the clock x.
TEST_F(CheckedAutomata, exponentialRatesMustBeNumbers)
{
    read("clock x;\nprocess P() { state s; init s; }\nsystem P;\n");
    sym_t x;
    // The clock's symbol is needed to build the one row that must be refused; without it the rest
    // of the test has no meaning.
    ASSERT_TRUE(system.getGlobals().frame.resolve("x", x));
    struct Case
    {
        expr_t rate;
        bool accepted;
    };
    // A number may be an integer, a fraction, a double or a product with a double in it. A clock
    // is refused, although it can be compared with numbers elsewhere.
    const Case cases[] = {
        {expr_t::createConstant(3, position_t(1, 2)), true},
        {expr_t::createBinary(FRACTION, expr_t::createConstant(1), expr_t::createConstant(2), position_t(1, 2)),
         true},
        {expr_t::createDouble(1.5, position_t(1, 2)), true},
        {expr_t::createBinary(MULT, expr_t::createDouble(1.5), expr_t::createConstant(2), position_t(1, 2)),
         true},
        {expr_t::createIdentifier(x, position_t(1, 2)), false},
    };
    for (const Case& c : cases)
    {
        system.clearErrors();
        // Nothing but the rate is set, so the visit also has to cope with a location whose
        // invariant is empty.
        locrec_t record;
        record.exponentialRate = c.rate;
        TypeChecker checker(&system);
        checker.visitLocation(record);
        // Compares messages without places, since these expressions were not cut from any text.
        EXPECT_EQ(c.accepted ? std::vector<std::string>{} : std::vector<std::string>{"$Integer_expected"},
                  checked::messages(system.getErrors()))
            << c.rate.toString();
    }
}

// ------------------------------------------------------------- the split

namespace
{
    class Split : public CheckedAutomata
    {
    protected:
        // Splits one expression from a record prepared like that of a location, with the constant
        // 1 in front. It returns a value, so only EXPECT can be used: ASSERT needs a void
        // function.
        invariant_split_t split(const std::string& text)
        {
            expr_t e = expression(text);
            EXPECT_TRUE(errors().empty()) << text << ::testing::PrintToString(errors());
            invariant_split_t record;
            record.invariant = expr_t::createConstant(1);
            // With false as the last argument the conjuncts are collected in the record; a later
            // test passes true, which leaves the invariant alone.
            splitInvariant(record, e, false);
            return record;
        }
    };
}

TEST_F(Split, keepsConjunctsInOrderAndCountsCostRates)
{
    read("clock x, y;\nint i;\nprocess P() { state s; init s; }\nsystem P;\n");
    // A conjunction without rates is one conjunct, kept whole.
    invariant_split_t record = split("x <= 5 && c' == 2 && (i < 3 && y <= 2)");
    // The cost rate drops out of the middle and the order of the rest is kept. The brackets show
    // that the last conjunction was added as one piece, not as i < 3 and y <= 2 separately.
    EXPECT_EQ("1 && x <= 5 && (i < 3 && y <= 2)", record.invariant.toString());
    EXPECT_EQ("2", record.costRate.toString());
    EXPECT_EQ(1, record.costRateCount);
    EXPECT_FALSE(record.hasStrictBound);
    EXPECT_FALSE(record.hasClockRate);

    // The cost rate is recognised with its value on the left as well. The result replaces the
    // whole record, so counts and marks from the first split do not carry over.
    record = split("2 == c' && y' == 1");
    EXPECT_EQ("1 && y' == 1", record.invariant.toString());
    EXPECT_EQ("2", record.costRate.toString());
    EXPECT_TRUE(record.hasClockRate);
}

TEST_F(Split, anEmptyRecordTakesTheFirstConjunctAsItIs)
{
    read("clock x, y;\nprocess P() { state s; init s; }\nsystem P;\n");
    expr_t e = expression("x < 5 && y' == 1");
    // Left without the constant 1, so the first conjunct becomes the invariant itself and no 1 &&
    // is printed before it.
    invariant_split_t record;
    splitInvariant(record, e, false);
    EXPECT_EQ("x < 5 && y' == 1", record.invariant.toString());
    // The conjunct is reused, but the conjunction around it is new: e and the result print the
    // same text and still compare unequal.
    EXPECT_EQ(e.getChild(0), record.invariant.getChild(0));
    EXPECT_NE(e, record.invariant);
    EXPECT_TRUE(record.hasStrictBound);
}

TEST_F(Split, nestedConjunctsAreOnlyMarked)
{
    read("clock x, y;\nprocess P() { state s; init s; }\nsystem P;\n");
    expr_t e = expression("y' == 0 && x < 4 && c' == 3");
    invariant_split_t record;
    // The true says that the expression lies inside a larger one that is kept whole. Rates and
    // strict bounds are noted and the cost rate is counted, but no conjunct is copied, which is
    // why the invariant stays empty.
    splitInvariant(record, e, true);
    EXPECT_TRUE(record.invariant.empty());
    EXPECT_TRUE(record.hasClockRate);
    EXPECT_TRUE(record.hasStrictBound);
    EXPECT_EQ(1, record.costRateCount);
}

// ------------------------------------------------------ clock bound forms

TEST_F(CheckedAutomata, clockBoundFormsAreWeakBelowAndStrictAbove)
{
    read("clock x, y;\nint i;\nbool b;\nprocess P() { state s; init s; }\nsystem P;\n");
    struct Case
    {
        const char* expression;
        std::vector<std::string> errors;
    };
    const char* const form = "$Clock_lower_bound_must_be_weak_and_upper_bound_strict";
    const char* const difference = "$Clock_differences_are_not_supported";
    // Accepted are bounds that include their lower end and exclude their upper one, such as x >= 2
    // and x < 5, in either notation. An equality or inequality with a clock is neither, so x == 3
    // and 3 != x are refused. Two clocks in one comparison get the other message whatever the
    // operator. The last row shows that the search goes through && and || and reports each fault
    // in the order of the text.
    const Case cases[] = {
        {"x < 5", {}},
        {"x >= 2", {}},
        {"5 > x", {}},
        {"2 <= x", {}},
        {"i < 3 && i == 2", {}},
        {"x <= 5", {std::string(form) + " @ x <= 5"}},
        {"x > 2", {std::string(form) + " @ x > 2"}},
        {"5 < x", {std::string(form) + " @ 5 < x"}},
        {"2 >= x", {std::string(form) + " @ 2 >= x"}},
        {"x == 3", {std::string(form) + " @ x == 3"}},
        {"3 != x", {std::string(form) + " @ 3 != x"}},
        {"x == i", {std::string(form) + " @ x == i"}},
        {"x < y", {std::string(difference) + " @ x < y"}},
        {"x - y < 3", {std::string(difference) + " @ x - y < 3"}},
        {"3 <= x - y", {std::string(difference) + " @ 3 <= x - y"}},
        {"b && (x <= 1 || x < y)",
         {std::string(form) + " @ x <= 1", std::string(difference) + " @ x < y"}},
    };
    for (const Case& c : cases)
    {
        system.clearErrors();
        expr_t e = expression(c.expression);
        // Here the expressions must be without faults of their own, so that what is compared below
        // comes from checkClockBoundForms() alone.
        ASSERT_TRUE(errors().empty()) << c.expression << ::testing::PrintToString(errors());
        TypeChecker checker(&system);
        checker.checkClockBoundForms(e);
        EXPECT_EQ(c.errors, errors()) << c.expression;
    }
}

// ------------------------------------------------------------------ edges

namespace
{
    // One template with locations a and b whose transitions are given.
    std::string withEdges(const std::string& globals, const std::string& transitions)
    {
        // Puts the closing semicolon after the transitions itself, so callers separate several
        // edges with commas and leave the last one open.
        return globals + "\nprocess P() { state a, b; init a; trans " + transitions + "; }\nsystem P;\n";
    }

    // The weights of the edges that leave a branchpoint q.
    std::string withBranches(const std::string& globals, const std::string& transitions)
    {
        // The edge from a into q is supplied here, followed by a comma, so the caller only writes
        // edges that leave q.
        return globals + "\nprocess P() { state a, b; branch q; init a; trans a -> q {}, " +
               transitions + "; }\nsystem P;\n";
    }

    // The channels differ in kind because the rules do: k is plain, u urgent and w broadcast. Of
    // the integers, n serves as a bound that is not computable at compile time.
    const std::string edgeGlobals =
        "clock x;\nint i;\nint n;\nchan k;\nurgent chan u;\nbroadcast chan w;\n";
}

// The mode of synchronisation is carried from edge to edge. In mixedOnEveryLaterEdge, k! comes
// first, k clashes with it, and from then on k? is reported as well, while the edge without a
// synchronisation is not. A clock guard on an urgent edge is only a warning, so such a model still
// has no errors. A probability on an edge from an ordinary location is also just a warning, placed
// at the arrow.
INSTANTIATE_TEST_SUITE_P(
    Edges, Diagnosed,
    ::testing::Values(
        ModelCase{"unlabelled", withEdges(edgeGlobals, "a -> b {}"), {}, {}},
        ModelCase{"constraintGuard", withEdges(edgeGlobals, "a -> b { guard x != 2; }"),
                  {"$Expression_of_type (constraint) $cannot_be_used_as_a_guard @ x != 2"},
                  {}},
        ModelCase{"lowerBoundGuard", withEdges(edgeGlobals, "a -> b { guard x >= 2; }"), {}, {}},
        ModelCase{"syncOnInteger", withEdges(edgeGlobals, "a -> b { sync i!; }"),
                  {"$Channel_expected @ i"},
                  {}},
        // The send on i still counts: the CSP edge after it mixes.
        ModelCase{"syncOnIntegerAdvancesTheMode",
                  withEdges(edgeGlobals, "a -> b { sync i!; }, b -> a { sync k; }"),
                  {"$Channel_expected @ i", "$CSP_and_IO_synchronisations_cannot_be_mixed @ k"},
                  {}},
        ModelCase{"mixedOnEveryLaterEdge",
                  withEdges(edgeGlobals, "a -> b { sync k!; }, b -> a { sync k; }, a -> a { sync k?; }, "
                                                "b -> b {}"),
                  {"$CSP_and_IO_synchronisations_cannot_be_mixed @ k",
                   "$CSP_and_IO_synchronisations_cannot_be_mixed @ k?"},
                  {}},
        ModelCase{"cspFirst", withEdges(edgeGlobals, "a -> b { sync k; }, b -> a { sync k!; }"),
                  {"$CSP_and_IO_synchronisations_cannot_be_mixed @ k!"},
                  {}},
        ModelCase{"urgentWithClockGuard",
                  withEdges(edgeGlobals, "a -> b { guard x < 3; sync u!; }"),
                  {},
                  {"$Clock_guards_are_not_allowed_on_urgent_edges @ u!"}},
        ModelCase{"urgentWithIntegerGuard",
                  withEdges(edgeGlobals, "a -> b { guard i < 3; sync u!; }"), {}, {}},
        ModelCase{"broadcastReceiveWithClockGuard",
                  withEdges(edgeGlobals, "a -> b { guard x < 3; sync w?; }"), {}, {}},
        ModelCase{"selectOverVariableRange",
                  withEdges(edgeGlobals, "a -> b { select s : int[0,n]; guard s < 2; }"),
                  {"$Must_be_computable_at_compile_time @ n"},
                  {}},
        ModelCase{"clockProbability", withBranches(edgeGlobals, "q -> b [x]"),
                  {"$Expression_of_type (clock) $cannot_be_used_as_a_probability @ x"},
                  {}},
        ModelCase{"integerProbability", withBranches(edgeGlobals, "q -> b [2]"), {}, {}},
        ModelCase{"probabilityOffABranchpoint", withEdges(edgeGlobals, "a -> b [2]"), {},
                  {"$Probability_is_ignored_on_an_edge_that_does_not_leave_a_branchpoint @ ->"}}),
    modelCaseName);

TEST_F(CheckedAutomata, edgeMarksTellWhichGuardsInvolveClocks)
{
    // The three marks belong to the system, not to the edge, so each row has a single edge and the
    // marks can only come from it.
    struct Case
    {
        const char* transitions;
        bool urgent;
        bool broadcast;
        bool controllable;
    };
    // The urgent and broadcast marks need a clock in the guard, and broadcast also needs a
    // receiver: w? sets it and w! does not. The controllable mark follows a strict lower bound on
    // a clock, as in x > 2 or 2 < x. The weak x >= 2 leaves it unset, and so does x > 2 on an edge
    // written with -u->.
    const Case cases[] = {
        {"a -> b { guard x < 3; sync u!; }", true, false, false},
        {"a -> b { guard i < 3; sync u!; }", false, false, false},
        {"a -> b { guard x < 3; sync w?; }", false, true, false},
        {"a -> b { guard x < 3; sync w!; }", false, false, false},
        {"a -> b { guard i < 3; sync w?; }", false, false, false},
        {"a -> b { guard x > 2; }", false, false, true},
        {"a -> b { guard i == 0 && 2 < x; }", false, false, true},
        {"a -u-> b { guard x > 2; }", false, false, false},
        {"a -> b { guard x >= 2; }", false, false, false},
    };
    for (const Case& c : cases)
    {
        // Marks set by one row would still be there for the next if the fixture's system were used
        // for all of them.
        TimedAutomataSystem fresh;
        std::string text = withEdges(edgeGlobals, c.transitions);
        buildSystemFromTextBuffer(text.c_str(), &fresh, true);
        EXPECT_TRUE(fresh.getErrors().empty()) << c.transitions;
        EXPECT_EQ(c.urgent, fresh.clockGuardedUrgentEdges) << c.transitions;
        EXPECT_EQ(c.broadcast, fresh.clockGuardedBroadcastReceivers) << c.transitions;
        EXPECT_EQ(c.controllable, fresh.hasGuardedControllableEdges()) << c.transitions;
    }
}

TEST_F(CheckedAutomata, refinementCheckingWantsControllableInputsAndUncontrollableOutputs)
{
    // The -u-> edges are the uncontrollable ones. The first two edges have it the wrong way round,
    // the next two are as refinement wants them, and the last is a CSP synchronisation, which does
    // not fit at all.
    model = withEdges(edgeGlobals, "a -> b { sync k!; }, b -u-> a { sync k?; }, a -u-> a { sync k!; }, "
                                   "b -> b { sync k?; }, a -> a { sync k; }");
    {
        // Parses and builds by hand instead of calling readAll(), because the check below needs a
        // TypeChecker made with its second argument set. The builder is gone before the errors are
        // looked at.
        SystemBuilder builder(&system);
        parseModelText(model.c_str(), &builder, true);
    }
    ASSERT_TRUE(errors().empty()) << ::testing::PrintToString(errors());
    TypeChecker checker(&system, true);
    system.accept(checker);
    // What refinement objects to is reported as warnings. Mixing CSP with inputs and outputs is an
    // error of its own, so the last edge, k, shows up in both lists.
    EXPECT_EQ((std::vector<std::string>{"$Outputs_should_be_uncontrollable_for_refinement_checking @ k!",
                                        "$Inputs_should_be_controllable_for_refinement_checking @ k?",
                                        "$CSP_synchronisations_are_incompatible_with_refinement_checking @ k"}),
              warnings());
    EXPECT_EQ(std::vector<std::string>{"$CSP_and_IO_synchronisations_cannot_be_mixed @ k"}, errors());
}

// -------------------------------------------------------------- sync mode

TEST_F(CheckedAutomata, theSystemTakesTheSyncModeOnlyFromIODeclarations)
{
    struct Case
    {
        const char* name;
        const char* declarations;
        SyncKind syncKind;
        std::vector<std::string> errors;
    };
    const char* const mixed = "$CSP_and_IO_synchronisations_cannot_be_mixed @ <none>";
    // The edges use k! and k? in each row, yet without an IO declaration the system stays at
    // handshake. With one, its channels are weighed together with the edges: k! agrees with them,
    // a bare k does not. Once mixed, the mode stays so, and in the last row the second declaration
    // is reported again although k? alone would fit.
    const Case cases[] = {
        {"edgesOnly", "", SyncKind::handshake, {}},
        {"outputsAfterIOEdges", "IO P { k! }", SyncKind::inputOutput, {}},
        {"cspAfterIOEdges", "IO P { k }", SyncKind::mixed, {mixed}},
        {"mixedThenAgain", "IO P { k!, k } IO P { k? }", SyncKind::mixed, {mixed, mixed}},
    };
    for (const Case& c : cases)
    {
        TimedAutomataSystem fresh;
        std::string text = "chan k;\nprocess P() { state a, b; init a; trans a -> b { sync k!; }, "
                           "b -> a { sync k?; }; }\nsystem P;\n" +
                           std::string(c.declarations) + "\n";
        buildSystemFromTextBuffer(text.c_str(), &fresh, true);
        // The text is passed along because this model was not read through the fixture, whose
        // errors() would look at the wrong system.
        EXPECT_EQ(c.errors, checked::located(text, fresh.getErrors())) << c.name;
        EXPECT_EQ(c.syncKind, fresh.syncKind) << c.name;
    }
}

TEST_F(CheckedAutomata, anInterfaceOfCSPChannelsOnlySetsTheCSPMode)
{
    // Edge and interface both use a bare k, so nothing is mixed and the system takes over the CSP
    // mode.
    read("chan k;\nprocess P() { state a; init a; trans a -> a { sync k; }; }\nsystem P;\nIO P { k }\n");
    EXPECT_EQ(SyncKind::csp, system.syncKind);
}

// -------------------------------------------------------------- instances

INSTANTIATE_TEST_SUITE_P(
    Instances, Diagnosed,
    ::testing::Values(
        ModelCase{"argumentsThatFit",
                  "int g; int arr[2]; const int K = 1; bool f;\n"
                  "process T(int v, int &r, const int &cr) { state s; init s; }\n"
                  "I1 = T(K, arr[K], K); I2 = T(1 + K, g, 2); system I1, I2;\n",
                  {},
                  {}},
        ModelCase{"variableForAValue",
                  "int g; const int K = 1;\n"
                  "process T(int v, int &r, const int &cr) { state s; init s; }\n"
                  "I = T(g, g, g); system I;\n",
                  {"$Incompatible_argument @ g", "$Incompatible_argument @ g"},
                  {}},
        ModelCase{"elementWithVariableIndex",
                  "int arr[2]; int j; const int K = 1;\n"
                  "process T(int v, int &r, const int &cr) { state s; init s; }\n"
                  "I = T(K, arr[j], K); system I;\n",
                  {"$Incompatible_argument @ arr[j]"},
                  {}},
        ModelCase{"referenceOfAnotherType",
                  "bool f; const int K = 1;\n"
                  "process T(int v, int &r, const int &cr) { state s; init s; }\n"
                  "I = T(K, f, K); system I;\n",
                  {"$Incompatible_argument @ f"},
                  {}},
        ModelCase{"valueOfAnotherType",
                  "chan k; const int K = 1; int g;\n"
                  "process T(int v, int &r, const int &cr) { state s; init s; }\n"
                  "I = T(k, g, K); system I;\n",
                  {"$Incompatible_argument @ k"},
                  {}},
        ModelCase{"partialInstanceChecksItsFreeParameters",
                  "int n;\nprocess T(int v, int w) { state s; init s; }\n"
                  "Q(int[0,n] m) = T(m, 1); system Q;\n",
                  {"$Must_be_computable_at_compile_time @ n", "$Incompatible_argument @ m"},
                  {}}),
    modelCaseName);

// ---------------------------------------------------- other declarations

namespace
{
    // Declares one name for each kind the rows need: a clock, integers, a boolean, a channel, an
    // array of channels and a constant. K can be used in an index such as ca[K + 1], whereas j
    // cannot, being a variable.
    const std::string declarationHead =
        "clock x;\nint i;\nint j;\nbool b;\nchan k;\nchan ca[3];\nconst int K = 1;\n";
    const std::string declarationTail = "process P() { state s; init s; }\nsystem P;\n";

    // The first argument goes among the global declarations, where channel priorities are written.
    // The second goes behind the system line, the place of IO, progress and gantt sections.
    std::string withDeclarations(const std::string& before, const std::string& after = "")
    {
        return declarationHead + before + "\n" + declarationTail + after + "\n";
    }
}

// The channels in an interface are examined only when marked as input or output: ca[j]! is refused
// for its index, but a bare ca[j] passes. An error in the type of a progress measure does not
// silence the rule about its value, so k + 1 is reported twice. Gantt conditions may involve
// clocks, as x < 2 && b does.
INSTANTIATE_TEST_SUITE_P(
    Declarations, Diagnosed,
    ::testing::Values(
        ModelCase{"priorityOfChannels", withDeclarations("chan priority k < ca, ca[K + 1];"), {}, {}},
        ModelCase{"priorityDefaultAlone", withDeclarations("chan priority default;"), {}, {}},
        ModelCase{"priorityOfAnInteger", withDeclarations("chan priority k < i;"), {"$Channel_expected @ i"}, {}},
        ModelCase{"priorityHeadOfAnInteger", withDeclarations("chan priority i, default;"),
                  {"$Channel_expected @ i"},
                  {}},
        ModelCase{"priorityOfAVariableElement", withDeclarations("chan priority default < ca[j];"),
                  {"$Must_be_computable_at_compile_time @ j"},
                  {}},
        ModelCase{"interfaceOfChannels", withDeclarations("", "IO P { k!, ca?, ca[K]! }"), {}, {}},
        // Nothing looks at the channels of CSP synchronisations.
        ModelCase{"interfaceOfCSPChannels", withDeclarations("", "IO P { x, ca[j] }"), {}, {}},
        ModelCase{"interfaceOfAVariableElement", withDeclarations("", "IO P { ca[j]! }"),
                  {"$Must_be_computable_at_compile_time @ j"},
                  {}},
        ModelCase{"interfaceInputOfAnInteger", withDeclarations("", "IO P { i? }"), {"$Channel_expected @ i"}, {}},
        ModelCase{"progressOfAClock", withDeclarations("", "progress { x; }"),
                  {"$Progress_measure_must_evaluate_to_a_value @ x"},
                  {}},
        ModelCase{"progressWithGuard", withDeclarations("", "progress { b : i; x : i; }"),
                  {"$Progress_guard_must_evaluate_to_a_boolean @ x"},
                  {}},
        ModelCase{"progressThatFailsToType", withDeclarations("", "progress { k + 1; }"),
                  {"$Type_error @ k + 1", "$Progress_measure_must_evaluate_to_a_value @ k + 1"},
                  {}},
        ModelCase{"ganttOfConstraints",
                  withDeclarations("", "gantt { G(g : int[0,2]) : x < 2 && b -> 1, for (s : int[0,1]) i == s -> 2; }"),
                  {},
                  {}},
        ModelCase{"ganttOfWrongTypes", withDeclarations("", "gantt { G : k -> 1, true -> 1.5; }"),
                  {"$Boolean_expected @ k", "$Integer_expected @ 1.5"},
                  {}},
        ModelCase{"ganttOverVariableRanges",
                  withDeclarations("", "gantt { G(g : int[0,i]) : for (s : int[0,j]) true -> 1; }"),
                  {"$Must_be_computable_at_compile_time @ i", "$Must_be_computable_at_compile_time @ j"},
                  {}}),
    modelCaseName);

TEST_F(CheckedAutomata, interfaceParametersMustBeComputableIntegers)
{
    // A parameter's expression is positioned over the whole declaration.
    readAll(withDeclarations("", "IO P(bool f) { k! } IO Q(int v) { k! }"));
    // A bool parameter fails for its type and a plain int for not being computable, one error
    // each. Places are left out, as they would name the whole declaration.
    EXPECT_EQ((std::vector<std::string>{"$Integer_expected", "$Must_be_computable_at_compile_time"}),
              checked::messages(system.getErrors()));
}

// ----------------------------------------------------- chart elements

TEST_F(CheckedAutomata, chartConditionsMustBeGuards)
{
    read("clock x;\nint i;\nchan k;\nprocess P() { state s; init s; }\nsystem P;\n");
    struct Case
    {
        const char* label;
        std::vector<std::string> errors;
    };
    // A condition is held to the rule for guards, so a mix of clock bounds and integer tests
    // passes and x != 1 does not. A label that cannot be typed gets its type error and nothing
    // more.
    const Case cases[] = {
        {"x >= 1 && i == 2", {}},
        {"x < 4", {}},
        {"x != 1", {"$Expression_of_type (constraint) $cannot_be_used_as_a_condition @ x != 1"}},
        {"k + 1", {"$Type_error @ k + 1"}},
    };
    for (const Case& c : cases)
    {
        system.clearErrors();
        lsccond_t condition;
        condition.label = expression(c.label);
        // Drops whatever expression() has reported, so that the $Type_error for k + 1 can only
        // come from the visit.
        system.clearErrors();
        TypeChecker checker(&system);
        checker.visitCondition(condition);
        EXPECT_EQ(c.errors, errors()) << c.label;
    }
    system.clearErrors();
    // A condition without a label is allowed; its empty expression must not be typed or reported.
    lsccond_t unlabelled;
    TypeChecker checker(&system);
    checker.visitCondition(unlabelled);
    EXPECT_TRUE(errors().empty());
}

TEST_F(CheckedAutomata, chartMessagesMustNameChannels)
{
    read("int i;\nchan k;\nchan ca[2];\nprocess P() { state s; init s; }\nsystem P;\n");
    struct Case
    {
        const char* channel;
        std::vector<std::string> errors;
    };
    const Case cases[] = {
        {"k", {}},
        {"ca[1]", {}},
        {"i", {"$Channel_expected @ i"}},
    };
    for (const Case& c : cases)
    {
        system.clearErrors();
        lscmsg_t message;
        expr_t channel = expression(c.channel);
        // Wraps the channel as a send, the form a message label has. The channel's position is
        // used for the whole, so a report can still be traced to the piece of text in channel.
        message.label = expr_t::createSync(channel, SYNC_SEND, channel.getPosition());
        // Cleared a second time, after the expression has been read, to leave only what
        // visitMessage() reports.
        system.clearErrors();
        TypeChecker checker(&system);
        checker.visitMessage(message);
        EXPECT_EQ(c.errors, errors()) << c.channel;
    }
}

// ------------------------------------------------------------ a whole model

TEST_F(CheckedAutomata, aModelOfTheTeamReadsWithoutAnyDiagnostic)
{
    // Combines features that are tested one at a time elsewhere: a typedef range as parameter,
    // select and index, a function call inside an index, committed and urgent locations, and
    // broadcast and urgent channels. It guards against rules that are right alone but object to
    // ordinary models.
    read("const int N = 2;\n"
         "typedef int[0,N-1] id_t;\n"
         "broadcast chan go;\n"
         "urgent chan hurry;\n"
         "chan ack[N];\n"
         "int[0,10] count;\n"
         "bool ready[N];\n"
         "int next(id_t i) { return (i + 1) % N; }\n"
         "process Worker(const id_t id) {\n"
         "  clock x;\n"
         "  state idle, busy {x <= 5}, done;\n"
         "  commit done;\n"
         "  init idle;\n"
         "  trans idle -> busy { guard ready[id]; sync go?; assign x = 0; },\n"
         "        busy -> done { guard x >= 2; sync ack[id]!; assign count = count + 1; },\n"
         "        done -> idle { sync hurry?; assign ready[next(id)] = true; };\n"
         "}\n"
         "process Boss() {\n"
         "  state start, wait, fin;\n"
         "  urgent wait;\n"
         "  init start;\n"
         "  trans start -> wait { sync go!; assign ready[0] = true; },\n"
         "        wait -> fin { select i : id_t; sync ack[i]?; },\n"
         "        fin -> start { guard count < 10; sync hurry!; };\n"
         "}\n"
         "W0 = Worker(0);\n"
         "W1 = Worker(1);\n"
         "system Boss, W0, W1;\n");
    EXPECT_TRUE(warnings().empty()) << ::testing::PrintToString(warnings());
    // The edges send and receive, but there is no IO declaration, so the mode stays at its
    // starting value.
    EXPECT_EQ(SyncKind::handshake, system.syncKind);
    // The edges on hurry carry no clock guard: one has no guard and the other tests count. The
    // receiver of go tests ready[id], again no clock, so the broadcast mark stays unset as well.
    EXPECT_FALSE(system.clockGuardedUrgentEdges);
    EXPECT_FALSE(system.clockGuardedBroadcastReceivers);
}

// ------------------------------------------- side effects and updates

INSTANTIATE_TEST_SUITE_P(
    SideEffects, Diagnosed,
    ::testing::Values(
        ModelCase{"assigningGuard", withEdges(edgeGlobals, "a -> b { guard i = 1; }"),
                  {"$Guard_must_be_side-effect_free @ i = 1"},
                  {}},
        ModelCase{"guardCallingAnAssigningFunction",
                  withEdges(edgeGlobals + "bool setg() { n = 1; return true; }\n", "a -> b { guard setg(); }"),
                  {"$Guard_must_be_side-effect_free @ setg()"},
                  {}},
        ModelCase{"guardCallingAReadingFunction",
                  withEdges(edgeGlobals + "bool readg() { return n > 0; }\n", "a -> b { guard readg() && x < 2; }"),
                  {},
                  {}},
        ModelCase{"assigningInvariant",
                  edgeGlobals + "process P() { state a {(i = 1) == 1}; init a; }\nsystem P;\n",
                  {"$Invariant_must_be_side-effect_free @ (i = 1) == 1"},
                  {}},
        ModelCase{"updateWithoutEffect", withEdges(edgeGlobals, "a -> b { assign i == 1; }"),
                  {},
                  {"$Expression_does_not_have_any_effect @ i == 1"}},
        ModelCase{"updateThatAssigns", withEdges(edgeGlobals, "a -> b { assign i = 1, x = 0; }"), {}, {}},
        ModelCase{"argumentWithSideEffect",
                  "int g;\nprocess T(int v, int &r) { state s; init s; }\nI = T(g++, g); system I;\n",
                  {"$Argument_must_be_side-effect_free @ g++"},
                  {}}),
    modelCaseName);

TEST_F(CheckedAutomata, aQuantifiedInvariantWithRatesIsKeptWholeAndMarked)
{
    // Puts a rate into the outer quantifier and a strict bound into an inner one, next to a plain
    // weak bound outside both.
    read("clock xs[2];\nclock x;\n"
         "process P() { state s {(forall (k : int[0,1]) (xs[k]' == 0 && forall (m : int[0,1]) xs[m] < 4)) "
         "&& x <= 3}; init s; }\nsystem P;\n");
    // ((1 && forall ...) && x <= 3): the inner quantifier is not kept by
    // itself.
    const expr_t& invariant = location().invariant;
    // Asserted before the children are taken, since getChild() makes sense only if the
    // conjunctions have the expected shape.
    ASSERT_EQ(AND, invariant.getKind());
    EXPECT_EQ("x <= 3", invariant.getChild(1).toString());
    const expr_t& first = invariant.getChild(0);
    ASSERT_EQ(AND, first.getKind());
    EXPECT_EQ("1", first.getChild(0).toString());
    EXPECT_EQ(FORALL, first.getChild(1).getKind());
    EXPECT_EQ(INVARIANT_WITH_RATE, first.getType().getKind());
    // Both marks come from inside the quantifiers, which are searched although they are kept
    // whole: the rate is xs[k]' == 0 and the strict bound is xs[m] < 4, two levels down. The x <=
    // 3 outside would set neither.
    EXPECT_TRUE(system.hasStopWatches());
    EXPECT_TRUE(system.hasStrictInvariants());
}

TEST_F(CheckedAutomata, chartUpdatesFollowTheAssignmentRule)
{
    read("int i;\nprocess P() { state s; init s; }\nsystem P;\n");
    struct Case
    {
        const char* label;
        std::vector<std::string> warnings;
    };
    // A comparison in place of an assignment is legal but changes nothing, so it draws a warning
    // and not an error.
    const Case cases[] = {
        {"i = 2", {}},
        {"i == 2", {"$Expression_does_not_have_any_effect @ i == 2"}},
    };
    for (const Case& c : cases)
    {
        // Only warnings are cleared, as they are what this test compares.
        system.clearWarnings();
        lscupdate_t update;
        update.label = expression(c.label);
        TypeChecker checker(&system);
        checker.visitUpdate(update);
        EXPECT_EQ(c.warnings, warnings()) << c.label;
    }
    system.clearWarnings();
    // An update without a label has nothing that could lack an effect, so it must not draw the
    // warning.
    lscupdate_t unlabelled;
    TypeChecker checker(&system);
    checker.visitUpdate(unlabelled);
    EXPECT_TRUE(warnings().empty());
}
