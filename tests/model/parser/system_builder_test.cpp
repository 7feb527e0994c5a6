/*
 * Parses model texts, or makes the builder calls by hand, and checks the system that results:
 * templates, edges, processes, global declarations, errors and warnings. The fixture owns one
 * system and the builder that fills it, and GoogleTest makes a fresh pair for each test. Within a
 * test the builder carries its state from one parse or call to the next, which the last tests rely
 * on to show that nothing of an earlier template leaks into a later one.
 */
#include "model/core/system.h"
#include "model/parser/parser.h"
#include "model/parser/system_builder.h"
#include "tests/case_name.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using namespace ZEPH;

namespace
{
    class SystemBuilderTest : public ::testing::Test
    {
    protected:
        // Must stay declared before the builder, which is constructed with its address; members
        // are destroyed in reverse order, so the system also outlives the builder.
        TimedAutomataSystem system;
        SystemBuilder builder{&system};

        // Returns the parser's result, which stays 0 when the builder only objects to a name or a
        // type. Tests therefore check messages() as well.
        int model(const char* text, bool newSyntax = true)
        {
            return parseModelText(text, &builder, newSyntax);
        }

        // Error texts without positions, in the order the system holds them. Warnings are not
        // included; tests read those from getWarnings().
        std::vector<std::string> messages() const
        {
            std::vector<std::string> all;
            for (const auto& d : system.getErrors())
                all.push_back(d.message);
            return all;
        }

        // Prints error i through its stream operator, which adds the position to the message. An
        // index past the end throws from at().
        std::string located(size_t i) const
        {
            std::ostringstream out;
            out << system.getErrors().at(i);
            return out.str();
        }

        // Finds a template by name and returns a reference into the system, not a copy.
        automaton_t& templ(const std::string& name)
        {
            for (automaton_t& t : system.getTemplates())
                if (t.uid.getName() == name)
                    return t;
            // The fatal assertions return without a value, so they cannot be used here. The
            // failure is recorded and the first template returned instead, which needs at least
            // one template to exist.
            ADD_FAILURE() << "no template " << name;
            return system.getTemplates().front();
        }
    };

    TEST_F(SystemBuilderTest, wholeModel)
    {
        ASSERT_EQ(model("int g; chan c;\n"
                        "process P(int a) {\n"
                        "  clock x; int l;\n"
                        "  state s0 {x <= 5}, s1; commit s1; init s0;\n"
                        "  trans s0 -> s1 { select i : int[0,3]; guard x > i; sync c!; assign l = i; },\n"
                        "        -> s0 { };\n"
                        "}\n"
                        "Q = P(1);\n"
                        "system Q;"),
                  0);
        EXPECT_EQ(messages(), std::vector<std::string>{});
        automaton_t& p = templ("P");
        ASSERT_EQ(p.locations.size(), 2u);
        EXPECT_EQ(p.init, p.locations[0].uid);
        EXPECT_EQ(p.locations[0].invariant.toString(), "x <= 5");
        // "commit" is recorded in the type of the location's symbol, not in a separate flag.
        EXPECT_EQ(p.locations[1].uid.getType().getKind(), COMMITTED);
        ASSERT_EQ(p.edges.size(), 2u);
        const edgerec_t& first = p.edges[0];
        EXPECT_EQ(first.guard.toString(), "x > i");
        EXPECT_EQ(first.sync.getKind(), SYNC);
        EXPECT_EQ(first.assign.toString(), "l = i");
        // The edge gives no weight, and 1 is filled in.
        EXPECT_EQ(first.prob.getValue(), 1);
        ASSERT_EQ(first.select.getSize(), 1u);
        // A select variable becomes a constant although the text says only "int[0,3]".
        EXPECT_EQ(first.select.getSymbol(0).getType().getKind(), CONSTANT);
        // An edge without labels is always enabled and changes nothing.
        const edgerec_t& second = p.edges[1];
        EXPECT_EQ(second.guard.getValue(), 1);
        EXPECT_EQ(second.assign.getValue(), 1);
        EXPECT_EQ(second.prob.getValue(), 1);
        EXPECT_TRUE(second.sync.empty());
        // "-> s0" names no source and takes that of the edge before it, s0, so this edge is a
        // loop. Both ends point at the template's own location records.
        EXPECT_EQ(second.src, &p.locations[0]);
        EXPECT_EQ(second.dst, &p.locations[0]);
        // Local declarations land in the template.
        EXPECT_EQ(p.variables.size(), 2u);
        // Only Q stands on the system line; P, which it instantiates, is not counted.
        EXPECT_EQ(system.getProcesses().size(), 1u);
    }

    // After the error at "y" the parser must resume inside the template. Otherwise "state", "init"
    // or the closing brace would raise further errors, or P would be missing from the system line.
    TEST_F(SystemBuilderTest, syntaxErrorInsideATemplateIsReportedOnce)
    {
        ASSERT_EQ(model("process P() { int x y; state s; init s; } int z; system P;"), 0);
        EXPECT_EQ(messages().size(), 1u);
        EXPECT_EQ(system.getProcesses().size(), 1u);
    }

    struct PlaceCase
    {
        const char* body;
        std::vector<std::string> errors;
    };

    class PlaceErrorTest : public SystemBuilderTest,
                           public ::testing::WithParamInterface<PlaceCase>
    {
    };

    TEST_P(PlaceErrorTest, reportsAtTheExactPosition)
    {
        const PlaceCase& c = GetParam();
        std::string text = std::string("int v;\nprocess P() {\n") + c.body + "\n}\nsystem P;";
        ASSERT_EQ(model(text.c_str()), 0);
        std::vector<std::string> all;
        for (size_t i = 0; i < system.getErrors().size(); ++i)
            all.push_back(located(i));
        EXPECT_EQ(all, c.errors);
    }

    // Columns count from 0 and the end is exclusive: in "state s0, s0;" the second s0 fills
    // columns 10 and 11, reported as 10 to 12. How much is marked depends on the error: a bad
    // "commit" marks the name, a bad "init" the whole statement with its semicolon, a bad edge
    // both ends with the arrow. If source and destination are both unknown, only the source is
    // reported.
    INSTANTIATE_TEST_SUITE_P(
        Locations, PlaceErrorTest,
        ::testing::Values(
            PlaceCase{"state s0, s0; init s0;",
                      {"$Duplicate_definition_of s0 at line 3 column 10 to line 3 column 12"}},
            PlaceCase{"state s0; commit v; init s0;",
                      {"$Location_expected at line 3 column 17 to line 3 column 18"}},
            PlaceCase{"state s0; init w;",
                      {"$Location_expected at line 3 column 10 to line 3 column 17"}},
            PlaceCase{"state s0; init s0; trans s0 -> s9 { guard v > 1; };",
                      {"$No_such_location_or_branchpoint_(destination) at line 3 column 25 to "
                       "line 3 column 33"}},
            PlaceCase{"state s0; init s0; trans s9 -> s8 { };",
                      {"$No_such_location_or_branchpoint_(source) at line 3 column 25 to line 3 "
                       "column 33"}},
            PlaceCase{"state s0; commit s0; urgent s0; init s0;",
                      {"$States_cannot_be_committed_and_urgent_at_the_same_time at line 3 column "
                       "28 to line 3 column 30"}},
            PlaceCase{"state s0; init s0; trans s0 -> s0 { select i : bool; };",
                      {"$Scalar_set_or_integer_expected at line 3 column 43 to line 3 column 51"}},
            PlaceCase{"state s0; init s0; trans s0 -> s0 { select i : const int; };",
                      {"$Range_expected at line 3 column 43 to line 3 column 56"}}),
        korven_test::namedBy(&PlaceCase::body));

    // The labels of the edge to the unknown b are still parsed, so their expressions must be
    // dropped with it. If they were kept, "2 == 2" or 3 could end up on the edge before, which
    // must still have its own guard and the default assignment 1.
    TEST_F(SystemBuilderTest, failedEdgeConsumesItsLabelsAndKeepsTheFrames)
    {
        ASSERT_EQ(model("process P() { state a; init a; trans a -> a { guard 1 == 1; }, "
                        "a -> b { guard 2 == 2; assign 3; }; } system P;"),
                  0);
        EXPECT_EQ(messages(),
                  std::vector<std::string>{"$No_such_location_or_branchpoint_(destination)"});
        automaton_t& p = templ("P");
        ASSERT_EQ(p.edges.size(), 1u);
        EXPECT_EQ(p.edges[0].guard.toString(), "1 == 1");
        EXPECT_EQ(p.edges[0].assign.getValue(), 1);
    }

    // A weight counts only where a random run draws by weight: among the
    // edges that leave a branchpoint. On any other edge it is kept but
    // warned about.
    TEST_F(SystemBuilderTest, probabilityOffABranchpointIsWarnedAbout)
    {
        ASSERT_EQ(model("process P() { state a, b, c; branch q; init a;\n"
                        "trans a -> q { }, q -> b [3], q -> c [0], a -> b [2]; } system P;"),
                  0);
        // A weight of 0 on q -> c is accepted without a message.
        EXPECT_EQ(messages(), std::vector<std::string>{});
        ASSERT_EQ(system.getWarnings().size(), 1u);
        EXPECT_EQ(system.getWarnings()[0].message,
                  "$Probability_is_ignored_on_an_edge_that_does_not_leave_a_branchpoint");
        automaton_t& p = templ("P");
        ASSERT_EQ(p.edges.size(), 4u);
        // The edge a -> b is the one warned about, and its weight stays 2 rather than going back
        // to 1.
        EXPECT_EQ(p.edges[3].prob.toString(), "2");
    }

    // A branchpoint is left at once by an edge drawn by weight, with no
    // partner: a synchronisation there could never happen and is refused
    // where it is written. On the edge into the branchpoint it is fine.
    TEST_F(SystemBuilderTest, synchronisationLeavingABranchpointIsRefused)
    {
        model("chan c; process P() { state a, b, d; branch q; init a;\n"
              "trans a -> q { sync c!; }, q -> b { sync c?; }, q -> d [2]; } system P;");
        // Exactly one error: "c!" on the edge into q passes. The ASSERT also makes sure that
        // located(0) has an entry to print.
        ASSERT_EQ(messages(), std::vector<std::string>{
                                  "$Synchronisation_is_not_allowed_on_an_edge_that_leaves_a_branchpoint"});
        EXPECT_EQ(located(0), "$Synchronisation_is_not_allowed_on_an_edge_that_leaves_a_branchpoint"
                              " at line 2 column 41 to line 2 column 43");
    }

    // A select variable may hide a global of the same name, with a warning and no error, and its
    // scope is the one edge.
    TEST_F(SystemBuilderTest, selectBindings)
    {
        ASSERT_EQ(model("int i; process P() { state a; init a; "
                        "trans a -> a { select i : int[0,3]; guard i > 0; }, a -> a { guard i > 0; }; } "
                        "system P;"),
                  0);
        EXPECT_EQ(messages(), std::vector<std::string>{});
        ASSERT_EQ(system.getWarnings().size(), 1u);
        EXPECT_EQ(system.getWarnings()[0].message, "i $shadows_a_variable");
        automaton_t& p = templ("P");
        sym_t bound = p.edges[0].select.getSymbol(0);
        // Child 0 is the left operand of "i > 0". Symbols are compared, not names, since both
        // guards would print the same.
        EXPECT_EQ(p.edges[0].guard.getChild(0).getSymbol(), bound);
        EXPECT_NE(p.edges[1].guard.getChild(0).getSymbol(), bound);
    }

    // The builder is called directly. A later initial location replaces the earlier one.
    TEST_F(SystemBuilderTest, initialLocationGivenTwiceKeepsTheSecond)
    {
        builder.procBegin("P", true, "", "");
        builder.procState("a", false, false);
        builder.procState("b", false, false);
        builder.procStateInit("a");
        builder.procStateInit("b");
        builder.procEnd();
        EXPECT_EQ(templ("P").init.getName(), "b");
    }

    // A comma keeps the priority level and "<" raises it by one, so "A, B < C" gives 0, 0 and 1.
    TEST_F(SystemBuilderTest, systemLinePriorities)
    {
        ASSERT_EQ(model("process A() {} process B() {} process C() {} system A, B < C;"), 0);
        EXPECT_EQ(messages(), std::vector<std::string>{});
        EXPECT_EQ(system.getProcPriority("A"), 0);
        EXPECT_EQ(system.getProcPriority("B"), 0);
        EXPECT_EQ(system.getProcPriority("C"), 1);
        EXPECT_TRUE(system.hasPriorityDeclaration());

        TimedAutomataSystem flat;
        SystemBuilder other(&flat);
        ASSERT_EQ(parseModelText("process A() {} process B() {} system A, B;", &other, true), 0);
        // Commas alone do not count as a priority declaration.
        EXPECT_FALSE(flat.hasPriorityDeclaration());
    }

    struct SystemLineCase
    {
        const char* text;
        std::vector<std::string> errors;
        // How many processes remain; a refused entry must not add one.
        size_t processes;
    };

    class SystemLineTest : public SystemBuilderTest,
                           public ::testing::WithParamInterface<SystemLineCase>
    {
    };

    TEST_P(SystemLineTest, refusesWhatIsNoTemplate)
    {
        const SystemLineCase& c = GetParam();
        ASSERT_EQ(model(c.text), 0);
        EXPECT_EQ(messages(), c.errors);
        EXPECT_EQ(system.getProcesses().size(), c.processes);
    }

    // A failed instantiation declares nothing, so "Q = P(1)" for a template with two parameters
    // gives two errors: too few arguments, then no process Q on the system line. With "P, P" the
    // first entry is kept, hence one process. In the last row R still has its own parameter b open
    // and is accepted as a process all the same.
    INSTANTIATE_TEST_SUITE_P(
        Processes, SystemLineTest,
        ::testing::Values(
            SystemLineCase{"int x; process P() {} system x;", {"$Not_a_template: x"}, 0},
            SystemLineCase{"process P() {} system Q;", {"$No_such_process: Q"}, 0},
            SystemLineCase{"process P() {} system P, P;", {"$Duplicate_definition_of P"}, 1},
            SystemLineCase{"process P(int a, int b) {} Q = P(1); system Q;",
                           {"$Too_few_arguments", "$No_such_process: Q"}, 0},
            SystemLineCase{"process P(int a) {} Q = P(1, 2); system P;",
                           {"$Too_many_arguments"}, 1},
            SystemLineCase{"int v; Q = v(1); system Q;",
                           {"$Not_a_template", "$No_such_process: Q"}, 0},
            SystemLineCase{"process P(const int a) {} Q = P(1); R(int b) = P(b); system Q, R;",
                           {}, 2}),
        korven_test::namedBy(&SystemLineCase::text));

    // P's array size uses n, so P's types depend on n. Q passes its own parameter m for n, and the
    // dependency must move to m; otherwise it would name a parameter that Q does not have.
    TEST_F(SystemBuilderTest, partialInstantiationRecordsTypeDependencies)
    {
        ASSERT_EQ(model("process P(const int n) { int a[n]; state s; init s; } "
                        "Q(const int m) = P(m); R = P(3); system R;"),
                  0);
        EXPECT_EQ(messages(), std::vector<std::string>{});
        automaton_t& p = templ("P");
        ASSERT_EQ(p.typeDependencies.size(), 1u);
        EXPECT_EQ(p.typeDependencies.begin()->getName(), "n");
        sym_t q;
        ASSERT_TRUE(builder.resolve("Q", q));
        // The symbol carries an untyped pointer to its record; the cast is right because Q was
        // declared by an instantiation.
        auto* instance = static_cast<instantiation_t*>(q.getData());
        ASSERT_EQ(instance->typeDependencies.size(), 1u);
        EXPECT_EQ(instance->typeDependencies.begin()->getName(), "m");
    }

    TEST_F(SystemBuilderTest, systemDeclarations)
    {
        ASSERT_EQ(model("chan a, b[2], d; int x, y, z;\n"
                        "chan priority default < a, b[1];\n"
                        "before_update { x = 1 } after_update { y = 2 } before_update { z = 3 }\n"
                        "process P() {}\n"
                        "system P;\n"
                        "IO P(int i) { a!, b[1]?, d }\n"
                        "progress { x : y; z; }\n"
                        "gantt { G(i : int[0,2]) : x -> 1, for (j : int[0,1]) y == j -> 2; }"),
                  0);
        EXPECT_EQ(messages(), std::vector<std::string>{});

        ASSERT_EQ(system.getChanPriorities().size(), 1u);
        const chanprio_t& prio = system.getChanPriorities().front();
        // "default" is stored as an empty expression. The tail pairs each later channel with the
        // separator before it: '<' with a, ',' with b[1].
        EXPECT_TRUE(prio.head.empty());
        ASSERT_EQ(prio.tail.size(), 2u);
        EXPECT_EQ(prio.tail.front().first, '<');
        EXPECT_EQ(prio.tail.back().first, ',');
        EXPECT_EQ(prio.tail.back().second.toString(), "b[1]");

        // A second before_update block replaces the first, so "x = 1" is gone.
        EXPECT_EQ(system.getBeforeUpdate().toString(), "z = 3");
        EXPECT_EQ(system.getAfterUpdate().toString(), "y = 2");

        declarations_t& globals = system.getGlobals();
        ASSERT_EQ(globals.iodecl.size(), 1u);
        const iorec_t& io = globals.iodecl.front();
        EXPECT_EQ(io.instanceName, "P");
        ASSERT_EQ(io.param.size(), 1u);
        EXPECT_EQ(io.param[0].toString(), "i");
        EXPECT_EQ(io.outputs.size(), 1u);
        EXPECT_EQ(io.inputs.size(), 1u);
        // The entry d has neither "!" nor "?" and goes into a list of its own.
        EXPECT_EQ(io.csp.size(), 1u);

        ASSERT_EQ(globals.progress.size(), 2u);
        EXPECT_EQ(globals.progress.front().guard.toString(), "x");
        EXPECT_EQ(globals.progress.front().measure.toString(), "y");
        EXPECT_TRUE(globals.progress.back().guard.empty());

        ASSERT_EQ(globals.ganttChart.size(), 1u);
        const ganttrec_t& gantt = globals.ganttChart.front();
        EXPECT_EQ(gantt.name, "G");
        EXPECT_EQ(gantt.parameters.getSize(), 1u);
        ASSERT_EQ(gantt.mapping.size(), 2u);
        EXPECT_EQ(gantt.mapping.front().parameters.getSize(), 0u);
        EXPECT_EQ(gantt.mapping.front().predicate.toString(), "x");
        EXPECT_EQ(gantt.mapping.back().parameters.getSize(), 1u);
        EXPECT_EQ(gantt.mapping.back().mapping.getValue(), 2);
        // Every expression pushed while parsing must have been taken by some declaration; a
        // leftover would be picked up by whatever is built next.
        EXPECT_TRUE(builder.getFragments().empty());
    }

    // R has a location "a" of its own on purpose: if the source remembered from P were still in
    // force, "-> b" would quietly become a -> b and no error would show.
    TEST_F(SystemBuilderTest, shortenedEdgeDoesNotReachIntoAnEarlierTemplate)
    {
        // The probabilistic form remembers no source, so the shortened edge
        // after it has none in a fresh template; it must not take "a" from P.
        const char* second = "process R() { state a, b; init b; trans b -> b [2], -> b {}; }";
        ASSERT_EQ(model("process P() { state a; init a; trans a -> a {}; } system P;"), 0);
        ASSERT_EQ(parseTextPart(second, &builder, true, S_DECLARATION, ""), 0);
        EXPECT_EQ(messages(),
                  std::vector<std::string>{"$No_such_location_or_branchpoint_(source)"});
        EXPECT_EQ(templ("R").edges.size(), 1u);

        // Within one parse too: the next template starts afresh.
        TimedAutomataSystem fresh;
        SystemBuilder other(&fresh);
        ASSERT_EQ(parseModelText("process P() { state a; init a; trans a -> a {}; } "
                                 "process R() { state a, b; init b; trans b -> b [2], -> b {}; } "
                                 "system P;",
                                 &other, true),
                  0);
        ASSERT_EQ(fresh.getErrors().size(), 1u);
        EXPECT_EQ(fresh.getErrors()[0].message, "$No_such_location_or_branchpoint_(source)");
    }

    // procBegin() must close the frames of both the open edge and the open template before it
    // starts R.
    TEST_F(SystemBuilderTest, templateLeftOpenIsClosedByTheNextOne)
    {
        builder.procBegin("P", true, "", "");
        builder.procState("a", false, false);
        builder.procEdgeBegin("a", "a", true, "");
        // Neither the edge nor the template is ended.
        builder.procBegin("R", true, "", "");
        builder.procEnd();
        // After R has ended only global names should resolve. Finding "a" would mean that P's
        // frame is still in place.
        sym_t a;
        EXPECT_FALSE(builder.resolve("a", a));
        // P was never ended by a call, yet it must be usable on the system line just like R.
        ASSERT_EQ(parseTextPart("system P, R;", &builder, true, S_SYSTEM, ""), 0);
        EXPECT_EQ(messages(), std::vector<std::string>{});
    }
}
