/*
 * Feeds small XML model documents, built as strings, through readXmlBuffer into a SystemBuilder
 * and checks what ends up in a TimedAutomataSystem: templates, edges, charts, processes, errors
 * and warnings. The fixture holds the system under test, and its helpers turn diagnostics into
 * lists of strings that are compared whole, so order and count matter as well as wording. A test
 * first reads a document and then looks things up, because the lookups return references and
 * pointers into the filled system. The helpers nta, chart, message and chain assemble the
 * documents. Two parameterised fixtures reuse the same base for the limit on expression depth and
 * for the order of an edge's labels.
 */
#include "model/core/system.h"
#include "model/parser/system_builder.h"
#include "model/parser/xml_reader.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using namespace ZEPH;

namespace
{
    using Texts = std::vector<std::string>;

    class XmlSystemTest : public ::testing::Test
    {
    protected:
        // GoogleTest constructs a new fixture object for each test, so a test starts with an empty
        // system. Within one test, a second read would add to the same system and its diagnostics.
        TimedAutomataSystem system;

        // Reads the document into the system; the text of the exception
        // that ended the read, or the empty text.
        std::string read(const std::string& document)
        {
            // The builder lives only for the duration of the read. Everything the tests inspect
            // afterwards must therefore be held by the system, which outlives it.
            SystemBuilder builder(&system);
            try
            {
                // EXPECT_EQ is needed here because the ASSERT macros can only be used in functions
                // that return void. A nonzero result is recorded as a failure and the function
                // still returns.
                EXPECT_EQ(readXmlBuffer(document.c_str(), &builder, true), 0);
            }
            catch (std::exception& e)
            {
                // Returning the text instead of rethrowing lets the caller's comparison with ""
                // print the reason when a read ends early.
                return e.what();
            }
            return "";
        }

        // Streams each diagnostic, so the strings hold the message together with the element path
        // and the line and column range. Use messages() where only the wording and the order
        // matter.
        Texts errors() const
        {
            Texts all;
            for (const auto& d : system.getErrors())
            {
                std::ostringstream out;
                out << d;
                all.push_back(out.str());
            }
            return all;
        }

        Texts warnings() const
        {
            Texts all;
            for (const auto& d : system.getWarnings())
                all.push_back(d.message);
            return all;
        }

        Texts messages() const
        {
            Texts all;
            for (const auto& d : system.getErrors())
                all.push_back(d.message);
            return all;
        }

        // Finds the first template with that name, charts included, and returns a reference into
        // the system. An unknown name records a failure without stopping the test, and the first
        // template is returned just to have something to refer to, so at least one template must
        // exist.
        automaton_t& templ(const std::string& name)
        {
            for (automaton_t& t : system.getTemplates())
                if (t.uid.getName() == name)
                    return t;
            ADD_FAILURE() << "no template " << name;
            return system.getTemplates().front();
        }

        // Returns null for an unknown name, which callers must check. The cast is not checked at
        // run time: ask only for names whose symbol carries an instantiation_t, such as T1 from an
        // instantiation line, not for a variable.
        instantiation_t* global(const std::string& name)
        {
            sym_t symbol;
            if (!system.getGlobals().frame.resolve(name, symbol))
                return nullptr;
            return static_cast<instantiation_t*>(symbol.getData());
        }
    };

    // The body is inserted as raw XML, so a "<" inside an expression has to be written as &lt; by
    // the caller. The root element is what gives the reported paths their /nta prefix.
    std::string nta(const std::string& body)
    {
        return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<nta>" + body + "</nta>";
    }

    // Two templates, one instantiated with an argument and one used as it
    // is; the system line lists both.
    const char* const trainGate = R"(
  <declaration>const int N = 2; chan appr[N], stop; int[0,N] queue;</declaration>
  <template>
    <name>Train</name>
    <parameter>const int[0,N-1] id</parameter>
    <declaration>clock x;</declaration>
    <location id="id0"><name>Safe</name></location>
    <location id="id1"><name>Appr</name><label kind="invariant">x &lt;= 20</label></location>
    <location id="id2"><committed/></location>
    <init ref="id0"/>
    <transition><source ref="id0"/><target ref="id1"/>
      <label kind="synchronisation">appr[id]!</label>
      <label kind="assignment">x = 0</label></transition>
    <transition><source ref="id1"/><target ref="id2"/>
      <label kind="guard">x &gt;= 10</label></transition>
    <transition><source ref="id2"/><target ref="id0"/></transition>
  </template>
  <template>
    <name>Gate</name>
    <location id="id0"><name>Free</name></location>
    <location id="id1"><name>Occ</name><urgent/></location>
    <init ref="id0"/>
    <transition><source ref="id0"/><target ref="id1"/>
      <label kind="select">e : int[0,N-1]</label>
      <label kind="guard">queue &lt; N</label>
      <label kind="synchronisation">appr[e]?</label>
      <label kind="assignment">queue++</label></transition>
    <transition><source ref="id1"/><target ref="id0"/>
      <label kind="synchronisation">stop!</label></transition>
  </template>
  <instantiation>T0 = Train(0); T1 = Train(1);</instantiation>
  <system>system T0, T1, Gate;</system>)";

    TEST_F(XmlSystemTest, yieldsTheTemplatesInstancesAndProcesses)
    {
        // An ASSERT, since everything below looks into templates that exist only if the read went
        // through.
        ASSERT_EQ(read(nta(trainGate)), "");
        EXPECT_EQ(errors(), Texts{});

        automaton_t& train = templ("Train");
        EXPECT_TRUE(train.isTA);
        EXPECT_EQ(train.parameters.getSize(), 1u);
        ASSERT_EQ(train.locations.size(), 3u);
        EXPECT_EQ(train.locations[0].uid.getName(), "Safe");
        EXPECT_TRUE(train.locations[0].invariant.empty());
        // The document holds "x &lt;= 20"; the entity is decoded before the expression is parsed,
        // and the expression is printed back in normal form.
        EXPECT_EQ(train.locations[1].invariant.toString(), "x <= 20");
        // A location without a name element is named after its id with an underscore in front, so
        // id2 becomes _id2.
        EXPECT_EQ(train.locations[2].uid.getName(), "_id2");
        EXPECT_TRUE(train.locations[2].uid.getType().is(COMMITTED));
        EXPECT_EQ(train.init, train.locations[0].uid);
        ASSERT_EQ(train.edges.size(), 3u);
        EXPECT_EQ(train.edges[0].sync.toString(), "appr[id]!");
        EXPECT_EQ(train.edges[0].assign.toString(), "x = 0");
        // The first edge has no guard label and gets the constant 1, that is, true. A missing
        // synchronisation stays empty instead, as the third edge shows, so the two absences have
        // to be tested differently.
        EXPECT_EQ(train.edges[0].guard.toString(), "1");
        EXPECT_EQ(train.edges[1].guard.toString(), "x >= 10");
        EXPECT_TRUE(train.edges[2].sync.empty());
        // Compares addresses, not contents: an edge must point at the very elements held in its
        // template's locations. Both templates use the ids id0 and id1, so ids have to be resolved
        // within each template.
        EXPECT_EQ(train.edges[2].src, &train.locations[2]);
        EXPECT_EQ(train.edges[2].dst, &train.locations[0]);

        automaton_t& gate = templ("Gate");
        EXPECT_TRUE(gate.locations[1].uid.getType().is(URGENT));
        ASSERT_EQ(gate.edges.size(), 2u);
        // The select label declares a symbol in the edge's own frame, which is what lets the
        // guard, synchronisation and update of the same edge use e.
        EXPECT_EQ(gate.edges[0].select.getSize(), 1u);
        EXPECT_EQ(gate.edges[0].select.getSymbol(0).getName(), "e");
        EXPECT_EQ(gate.edges[0].guard.toString(), "queue < N");
        EXPECT_EQ(gate.edges[0].sync.toString(), "appr[e]?");
        EXPECT_EQ(gate.edges[0].assign.toString(), "queue++");

        instantiation_t* t1 = global("T1");
        ASSERT_NE(t1, nullptr);
        // The instance refers to the template object itself and keeps its arguments apart, so T0
        // and T1 can share Train while differing in the value of id.
        EXPECT_EQ(t1->templ, &train);
        EXPECT_EQ(t1->argumentsToString(), "1");

        Texts processes;
        for (const proc_t& p : system.getProcesses())
            processes.push_back(p.uid.getName());
        // Processes follow the order of the system line. Gate appears without an instantiation
        // because it takes no parameters.
        EXPECT_EQ(processes, (Texts{"T0", "T1", "Gate"}));
    }

    TEST_F(XmlSystemTest, reportsModelFaultsAtTheirLabels)
    {
        // The first location has id a but no name, so it does not clash with the second, which has
        // id a2 and the name a. The third repeats that name and the branchpoint repeats the id,
        // giving one refusal for each kind of clash. The undeclared y shows that reading goes on
        // after them.
        std::string document = nta(R"(
  <template><name>P</name>
    <location id="a"/><location id="a2"><name>a</name></location>
    <location id="a3"><name>a</name><label kind="invariant">1</label><urgent/></location>
    <branchpoint id="a"/>
    <init ref="a"/>
    <transition><source ref="a"/><target ref="a"/><label kind="guard">y &gt; 1</label></transition>
  </template>
  <system>system P;</system>)");
        ASSERT_EQ(read(document), "");
        // Path indices start at 1 and count elements of the same tag, so the branchpoint is number
        // 1 although three locations precede it. Lines and columns are relative to the text of the
        // element, not to the whole document: y is at column 0 of its label.
        EXPECT_EQ(errors(),
                  (Texts{"$Duplicate_definition_of a in /nta/template[1]/location[3] at line 1 "
                         "column 0 to line 1 column 1",
                         "$Duplicate_definition_of id a in /nta/template[1]/branchpoint[1] at line 1 "
                         "column 0 to line 1 column 1",
                         "$Unknown_identifier: y in /nta/template[1]/transition[1]/label[1] at "
                         "line 1 column 0 to line 1 column 1"}));
        // Refused places are not added, and the refused location's urgent
        // mark goes nowhere.
        automaton_t& p = templ("P");
        // The refused location leaves neither a record nor a symbol behind: two locations are kept
        // and the frame holds just their two names.
        EXPECT_EQ(p.locations.size(), 2u);
        EXPECT_TRUE(p.branchpoints.empty());
        EXPECT_EQ(p.frame.getSize(), 2u);
        // Index 1 is the last location that was accepted, the one a stray urgent mark would land
        // on if it were simply applied to the newest record.
        EXPECT_FALSE(p.locations.at(1).uid.getType().is(URGENT));
    }

    // An id defined twice is refused at its second definition, whatever the
    // names: with a name of its own the second location was taken, and the
    // edges that name the id led to it.
    TEST_F(XmlSystemTest, refusesAnIdDefinedTwice)
    {
        // The places are raw XML put at the start of the template body, and the error is the one
        // full diagnostic expected from them.
        struct Case { const char* places; const char* error; };
        // The three cases cover a repeated id with different names, a repeated id with no names at
        // all, and an id shared by a location and a branchpoint. In the first, the names Hot and
        // Warm differ, so only the id can cause the refusal.
        const Case cases[] = {
            {R"(<location id="hot"><name>Hot</name></location><location id="cold"/>
                <location id="hot"><name>Warm</name></location>)",
             "$Duplicate_definition_of id hot in /nta/template[1]/location[3] at line 1 column 0 to "
             "line 1 column 1"},
            {R"(<location id="hot"/><location id="cold"/><location id="hot"/>)",
             "$Duplicate_definition_of id hot in /nta/template[1]/location[3] at line 1 column 0 to "
             "line 1 column 1"},
            {R"(<location id="hot"><name>Hot</name></location><location id="cold"/><branchpoint id="hot"/>)",
             "$Duplicate_definition_of id hot in /nta/template[1]/branchpoint[1] at line 1 column 0 "
             "to line 1 column 1"},
        };
        for (const Case& c : cases) {
            // Adds the XML of the current case to any failure in the loop body, which otherwise
            // would not tell which case it came from.
            SCOPED_TRACE(c.places);
            std::string document = nta(std::string("<template><name>P</name>") + c.places +
                                       R"(<init ref="hot"/><transition><source ref="hot"/><target ref="cold"/></transition>
                                       </template><system>system P;</system>)");
            // Each case needs a system of its own, as errors would otherwise pile up from one case
            // to the next. The helper read() is tied to the fixture's system, so the builder is
            // set up by hand here.
            TimedAutomataSystem fresh;
            SystemBuilder builder(&fresh);
            EXPECT_EQ(readXmlBuffer(document.c_str(), &builder, true), 0);
            Texts all;
            for (const auto& d : fresh.getErrors()) {
                std::ostringstream out;
                out << d;
                all.push_back(out.str());
            }
            // Exactly one error is allowed. The init and the transition that name hot must thus
            // still resolve to the first definition and raise nothing further.
            EXPECT_EQ(all, (Texts{c.error}));
        }
    }

    TEST_F(XmlSystemTest, joinsTheInvariantsOfALocation)
    {
        // The rate stands before two invariant labels, so the test also shows that a later
        // invariant neither overwrites the rate nor gets joined to it.
        std::string document =
            nta("<declaration>clock x, y;</declaration><template><name>P</name>"
                "<location id=\"a\"><label kind=\"exponentialrate\">3</label>"
                "<label kind=\"invariant\">x &lt;= 2</label>"
                "<label kind=\"invariant\">y &lt;= 4</label></location><init ref=\"a\"/>"
                "</template><system>system P;</system>");
        ASSERT_EQ(read(document), "");
        EXPECT_EQ(errors(), Texts{});
        locrec_t& location = templ("P").locations.at(0);
        // Several invariant labels are combined with && in document order; the second does not
        // replace the first.
        EXPECT_EQ(location.invariant.toString(), "x <= 2 && y <= 4");
        EXPECT_EQ(location.exponentialRate.toString(), "3");
    }

    TEST_F(XmlSystemTest, resumesATemplateAfterAProcessDeclaredInIt)
    {
        // The process stands between two variables of P. The invariant uses x from before it and
        // the guard uses y from after it, so both resolve only if P's scope is taken up again once
        // Q is closed.
        std::string document = nta(
            "<template><name>P</name>"
            "<declaration>int x; process Q() { state s; init s; } int y;</declaration>"
            "<location id=\"a\"><label kind=\"invariant\">x &gt; 0</label></location>"
            "<init ref=\"a\"/><transition><source ref=\"a\"/><target ref=\"a\"/>"
            "<label kind=\"guard\">y &gt; 0</label></transition></template>"
            "<system>system P, Q;</system>");
        ASSERT_EQ(read(document), "");
        EXPECT_EQ(errors(), Texts{});
        automaton_t& p = templ("P");
        EXPECT_EQ(p.locations.size(), 1u);
        EXPECT_EQ(p.edges.size(), 1u);
        // With x at index 0, y must come directly after it. An entry for Q or its state s in P's
        // frame would have moved y to a higher index.
        EXPECT_EQ(p.frame.indexOf("y"), 1);
        EXPECT_EQ(templ("Q").locations.size(), 1u);
        EXPECT_EQ(system.getProcesses().size(), 2u);
    }

    TEST_F(XmlSystemTest, endsATemplateWhoseProcessWasLeftOpen)
    {
        // The closing brace of Q is missing, so the declaration text ends while the process is
        // still open. The template R that follows must not be read as part of Q or P.
        std::string document =
            nta("<template><name>P</name><declaration>process Q() { state s; init s;"
                "</declaration><location id=\"a\"/><init ref=\"a\"/></template>"
                "<template><name>R</name><location id=\"b\"/><init ref=\"b\"/></template>"
                "<system>system R;</system>");
        ASSERT_EQ(read(document), "");
        // The missing brace is reported once, with no follow-up errors from the elements read
        // after it.
        EXPECT_EQ(messages(), (Texts{"$syntax_error: $unexpected end of text, $expecting '}'"}));
        EXPECT_EQ(templ("R").locations.size(), 1u);
        sym_t b;
        EXPECT_FALSE(system.getGlobals().frame.resolve("b", b));
    }

    TEST_F(XmlSystemTest, keepsTheLocationsOfATemplateWhoseProcessWasLeftOpen)
    {
        // The invariant reads k, a parameter of P. It can resolve only if P's scope is back in
        // force after the unfinished process, even though the brace that would have closed Q never
        // came.
        std::string document = nta(
            "<template><name>P</name><parameter>int k</parameter>"
            "<declaration>process Q() { state s; init s;</declaration>"
            "<location id=\"a\"><name>L</name><label kind=\"invariant\">k &gt; 0</label>"
            "</location><init ref=\"a\"/></template><system>system P;</system>");
        ASSERT_EQ(read(document), "");
        EXPECT_EQ(messages(), (Texts{"$syntax_error: $unexpected end of text, $expecting '}'"}));
        automaton_t& p = templ("P");
        // One location and no more: the state s belongs to Q, and L must not be added there
        // either, as the checks on Q below confirm.
        ASSERT_EQ(p.locations.size(), 1u);
        EXPECT_EQ(p.locations.at(0).uid.getName(), "L");
        EXPECT_EQ(p.locations.at(0).invariant.toString(), "k > 0");
        EXPECT_EQ(p.init.getName(), "L");
        EXPECT_EQ(templ("Q").locations.size(), 1u);
        EXPECT_EQ(templ("Q").locations.at(0).uid.getName(), "s");
    }

    // Instances: a template with one parameter, one without, and names that
    // are not templates.
    const std::string chartModel =
        "<declaration>const int N = 2; chan go, back; int v;</declaration>"
        "<template><name>Train</name><parameter>const int id</parameter>"
        "<declaration>int a[id + 1];</declaration><location id=\"a\"/><init ref=\"a\"/>"
        "</template>"
        "<template><name>Pair</name><parameter>const int i, const int j</parameter>"
        "<location id=\"a\"/><init ref=\"a\"/></template>"
        "<template><name>Gate</name><location id=\"a\"/><init ref=\"a\"/></template>";

    // Wraps the body in a chart named C that comes after the three templates, so its instance
    // lines can refer to them. The second argument goes between the chart and the system line,
    // which is the place for an instantiation that needs C to be known already.
    std::string chart(const std::string& body, const std::string& after = "")
    {
        return nta(chartModel + "<lsc><name>C</name>" + body + "</lsc>" + after +
                   "<system>system Gate;</system>");
    }

    // The label is raw XML, and an empty string leaves it out altogether. The number is the
    // vertical position that is compared with the position of the prechart.
    std::string message(const char* from, const char* to, int location, const char* label)
    {
        return std::string("<message><source ref=\"") + from + "\"/><target ref=\"" + to +
               "\"/><lsclocation>" + std::to_string(location) + "</lsclocation>" + label +
               "</message>";
    }

    TEST_F(XmlSystemTest, namesInstanceLinesAfterTemplatesWithArguments)
    {
        // The nine names cover two valid uses with arguments, an unknown name, a variable, too few
        // and too many arguments, a template without parameters, a bare name that matches nothing,
        // and a template whose arguments were left out.
        std::string document = chart(
            "<instance id=\"i0\"><name>Train(N)</name></instance>"
            "<instance id=\"i1\"><name>Pair(1, N - 1)</name></instance>"
            "<instance id=\"i2\"><name>Nothing(1)</name></instance>"
            "<instance id=\"i3\"><name>v(1)</name></instance>"
            "<instance id=\"i4\"><name>Pair(1)</name></instance>"
            "<instance id=\"i5\"><name>Gate(1)</name></instance>"
            "<instance id=\"i6\"><name>Gate</name></instance>"
            "<instance id=\"i7\"><name>Observer</name></instance>"
            "<instance id=\"i8\"><name>Train</name></instance>");
        ASSERT_EQ(read(document), "");
        EXPECT_EQ(messages(), (Texts{"$Not_a_template", "$Not_a_template", "$Too_few_arguments",
                                     "$Too_many_arguments",
                                     "$Wrong_number_of_arguments_in_instance_line_name"}));
        // The fifth error belongs to the ninth instance. Its column range of 0 to 5 covers the
        // five letters of Train.
        EXPECT_EQ(errors().at(4), "$Wrong_number_of_arguments_in_instance_line_name in "
                                  "/nta/lscTemplate[1]/instance[9]/name at line 1 column 0 to "
                                  "line 1 column 5");

        automaton_t& c = templ("C");
        EXPECT_FALSE(c.isTA);
        // Refused instances still take a slot, so index k matches the id ik. They are told apart
        // by an empty uid, printed below as "-".
        ASSERT_EQ(c.lifelines.size(), 9u);
        Texts names;
        for (const lifeline_t& line : c.lifelines)
            names.push_back(line.uid.empty() ? "-" : line.uid.getName());
        // The symbol's name is rebuilt from the parsed arguments and joined with a bare comma,
        // hence "Pair(1,N - 1)", while argumentsToString puts a space after the comma. A bare name
        // is kept even when it matches no template, and Train is kept despite its error.
        EXPECT_EQ(names, (Texts{"Train(N)", "Pair(1,N - 1)", "-", "-", "-", "-", "Gate",
                                "Observer", "Train"}));
        EXPECT_EQ(c.lifelines[0].templ, &templ("Train"));
        EXPECT_EQ(c.lifelines[0].argumentsToString(), "N");
        EXPECT_EQ(c.lifelines[1].argumentsToString(), "1, N - 1");
        // A bare name is not bound to a template here, even though Gate is one; only the forms
        // with arguments are checked for a template above.
        EXPECT_EQ(c.lifelines[6].templ, nullptr);

        sym_t n;
        ASSERT_TRUE(system.getGlobals().frame.resolve("N", n));
        // Train uses its parameter in the type int a[id + 1], so passing N makes the type of the
        // line depend on N. Pair receives N - 1 too, but uses no parameter in a type, so its set
        // stays empty.
        EXPECT_EQ(c.lifelines[0].typeDependencies, std::set<sym_t>{n});
        EXPECT_EQ(c.lifelines[1].typeDependencies, std::set<sym_t>{});

        sym_t line;
        ASSERT_TRUE(c.frame.resolve("Train(N)", line));
        EXPECT_TRUE(line.getType().is(INSTANCE_LINE));
        // The symbol must lead to the stored line itself. This is checked after eight more lines
        // were added, so the address has to be valid for the finished list and not just at the
        // moment of insertion.
        EXPECT_EQ(line.getData(), &c.lifelines[0]);
    }

    // Despite the name there are three instances. The third, i2, is refused because Nothing is not
    // a template, so users of this text expect "$Not_a_template" first and can refer to i2 to
    // provoke a missing line.
    const std::string twoLines = "<instance id=\"i0\"><name>Train(1)</name></instance>"
                                 "<instance id=\"i1\"><name>Gate</name></instance>"
                                 "<instance id=\"i2\"><name>Nothing(2)</name></instance>";

    TEST_F(XmlSystemTest, placesMessagesBetweenInstanceLines)
    {
        // The prechart ends at 50, so the message at 30 lies inside it and the one at 70 outside.
        // The last two touch the refused line i2, once as source and once as destination.
        std::string document =
            chart(twoLines + "<prechart><lsclocation>50</lsclocation></prechart>" +
                  message("i0", "i1", 30, "<label kind=\"message\">go</label>") +
                  message("i1", "i0", 70, "") +
                  // Refused: its label must leave the message before alone.
                  message("i2", "i0", 80, "<label kind=\"message\">back</label>") +
                  message("i0", "i2", 90, "<label kind=\"message\">back</label>"));
        ASSERT_EQ(read(document), "");
        EXPECT_EQ(messages(),
                  (Texts{"$Not_a_template", "$Message_label_is_required",
                         "$No_such_instance_line_(source)", "$No_such_instance_line_(destination)"}));

        automaton_t& c = templ("C");
        EXPECT_TRUE(c.hasPrechart);
        // Of four messages two remain. A missing label is an error but the message is kept; a
        // missing line means the message is dropped.
        ASSERT_EQ(c.messages.size(), 2u);
        EXPECT_EQ(c.messages[0].src, &c.lifelines[0]);
        EXPECT_EQ(c.messages[0].dst, &c.lifelines[1]);
        EXPECT_EQ(c.messages[0].location, 30);
        EXPECT_TRUE(c.messages[0].isInPrechart);
        // The label text is just the channel name; the stored expression is a synchronisation with
        // "?" added.
        EXPECT_EQ(c.messages[0].label.toString(), "go?");
        EXPECT_FALSE(c.messages[1].isInPrechart);
        // Stays empty although the next message in the document carries the label back. That
        // message was refused, and its label must not fall to this one.
        EXPECT_TRUE(c.messages[1].label.empty());
    }

    TEST_F(XmlSystemTest, keepsConditionsAndUpdatesOnTheirLines)
    {
        // With the prechart ending at 50, the first condition at 40 lies inside and is marked hot,
        // the second at 60 has no label, and the third names the refused line i2 twice with a good
        // anchor in between.
        std::string conditions =
            "<condition><anchor instanceid=\"i0\"/><anchor instanceid=\"i1\"/>"
            "<lsclocation>40</lsclocation><temperature>hot</temperature>"
            "<label kind=\"condition\">v &gt; 0</label></condition>"
            "<condition><anchor instanceid=\"i1\"/><lsclocation>60</lsclocation>"
            "<temperature>hot</temperature></condition>"
            "<condition><anchor instanceid=\"i2\"/><anchor instanceid=\"i1\"/>"
            "<anchor instanceid=\"i2\"/><lsclocation>60</lsclocation>"
            "<temperature>cold</temperature><label kind=\"condition\">v</label></condition>";
        std::string updates = "<update><anchor instanceid=\"i1\"/><lsclocation>20</lsclocation>"
                              "<label kind=\"update\">v = 1, v++</label></update>"
                              "<update><anchor instanceid=\"i0\"/><lsclocation>70</lsclocation>"
                              "</update>"
                              "<update><anchor instanceid=\"i2\"/><lsclocation>70</lsclocation>"
                              "<label kind=\"update\">v = 2</label></update>";
        ASSERT_EQ(read(chart(twoLines + "<prechart><lsclocation>50</lsclocation></prechart>" +
                             conditions + updates)),
                  "");
        // The third condition yields two anchor errors, one for each mention of i2, so anchors are
        // checked one by one and not given up at the first miss.
        EXPECT_EQ(messages(),
                  (Texts{"$Not_a_template", "$Condition_label_is_required",
                         "$No_such_instance_line_(anchor)", "$No_such_instance_line_(anchor)",
                         "$Update_label_is_required", "$No_such_instance_line_(anchor)"}));
        EXPECT_EQ(warnings(), Texts{"$In_the_prechart_all_conditions_are_cold"});
        ASSERT_EQ(system.getWarnings().size(), 1u);
        std::ostringstream warning;
        warning << system.getWarnings().front();
        // The warning is placed at the temperature element, and columns 0 to 3 cover the word hot.
        EXPECT_EQ(warning.str(), "$In_the_prechart_all_conditions_are_cold in "
                                 "/nta/lscTemplate[1]/condition[1]/temperature[1] at line 1 "
                                 "column 0 to line 1 column 3");

        automaton_t& c = templ("C");
        ASSERT_EQ(c.conditions.size(), 2u);
        EXPECT_EQ(c.conditions[0].anchors,
                  (std::vector<lifeline_t*>{&c.lifelines[0], &c.lifelines[1]}));
        EXPECT_TRUE(c.conditions[0].isInPrechart);
        // Written as hot in the document but stored as cold because it lies in the prechart; the
        // warning above tells the user of the change. The second condition lies outside and stays
        // hot.
        EXPECT_FALSE(c.conditions[0].isHot);
        EXPECT_EQ(c.conditions[0].label.toString(), "v > 0");
        EXPECT_TRUE(c.conditions[1].isHot);
        // A missing condition label is reported and then replaced by the constant 1, unlike a
        // missing message label, which leaves the expression empty. Updates follow the same rule
        // as conditions.
        EXPECT_EQ(c.conditions[1].label.toString(), "1");

        ASSERT_EQ(c.updates.size(), 2u);
        EXPECT_EQ(c.updates[0].anchor, &c.lifelines[1]);
        EXPECT_TRUE(c.updates[0].isInPrechart);
        EXPECT_EQ(c.updates[0].label.toString(), "v = 1, v++");
        EXPECT_EQ(c.updates[1].label.toString(), "1");
    }

    TEST_F(XmlSystemTest, keepsStrayLabelsAwayFromEarlierRecords)
    {
        // A guard inside a message must not reach the last edge of the
        // template before, nor a condition label the condition of the chart
        // before.
        std::string document = nta(
            chartModel +
            "<template><name>P</name><location id=\"a\"/><init ref=\"a\"/>"
            "<transition><source ref=\"a\"/><target ref=\"a\"/>"
            "<label kind=\"guard\">v == 1</label></transition></template>"
            "<lsc><name>C</name>" +
            twoLines +
            "<condition><anchor instanceid=\"i0\"/><lsclocation>4</lsclocation>"
            "<temperature>hot</temperature><label kind=\"condition\">v == 2</label>"
            "</condition></lsc>"
            "<lsc><name>D</name><instance id=\"j\"><name>Gate</name></instance>" +
            message("j", "j", 1, "<label kind=\"guard\">v == 3</label>") +
            message("j", "j", 2, "<label kind=\"condition\">v == 4</label>") +
            "</lsc><system>system Gate;</system>");
        ASSERT_EQ(read(document), "");
        // The two messages in D have labels of the wrong kind and end up with none of their own,
        // yet no "$Message_label_is_required" is expected for them. The single error comes from i2
        // in twoLines.
        EXPECT_EQ(messages(), Texts{"$Not_a_template"});
        // Each label compares v with a different number, 1 to 4, so a label that reached the wrong
        // record would show by its number where it came from.
        EXPECT_EQ(templ("P").edges.at(0).guard.toString(), "v == 1");
        EXPECT_EQ(templ("C").conditions.at(0).label.toString(), "v == 2");
        EXPECT_TRUE(templ("D").messages.at(0).label.empty());
        EXPECT_TRUE(templ("D").messages.at(1).label.empty());
    }

    TEST_F(XmlSystemTest, tellsChartsFromTemplatesByName)
    {
        // The instantiation has to follow the chart, since C must already be declared when S = C()
        // is read.
        std::string document = chart(
            "<instance id=\"i\"><name>Gate</name></instance>",
            "<instantiation>S = C();</instantiation>");
        ASSERT_EQ(read(document), "");
        EXPECT_EQ(errors(), Texts{});
        sym_t c;
        ASSERT_TRUE(system.getGlobals().frame.resolve("C", c));
        EXPECT_EQ(c.getType().getKind(), LSC_INSTANCE);
        sym_t s;
        ASSERT_TRUE(system.getGlobals().frame.resolve("S", s));
        // An instance made from a chart takes over the chart's kind, so S can be told from an
        // instance of an ordinary template by its type alone.
        EXPECT_EQ(s.getType().getKind(), LSC_INSTANCE);
    }

    // With two operators the result is "1+1+1". Passing " + " as the separator gives the spelling
    // in which a parsed expression is printed, so the same function builds both the input and the
    // expected text.
    std::string chain(int operators, const char* plus = "+")
    {
        std::string text = "1";
        for (int i = 0; i < operators; ++i)
            text += std::string(plus) + "1";
        return text;
    }

    struct DepthCase
    {
        // Becomes the last part of the test's name, so it may hold only letters, digits and
        // underscores and must be unique within the suite.
        const char* title;
        // Numbers of operators, not depths: first is for the chain in the guard, second for the
        // chain in the update.
        int first;
        int second;
        Texts errors;
    };

    class XmlDepthTest : public XmlSystemTest, public ::testing::WithParamInterface<DepthCase>
    {
    };

    // The guard and the update of one edge, each a chain of additions; a
    // chain of n operators is n + 1 deep.
    TEST_P(XmlDepthTest, boundsTheNestingOfEachExpression)
    {
        // The comparison with 0 puts one more level on top of the guard's chain, so n operators
        // there are n + 2 deep, while the update with n operators is n + 1 deep.
        std::string document =
            nta("<template><name>P</name><location id=\"a\"/><init ref=\"a\"/>"
                "<transition><source ref=\"a\"/><target ref=\"a\"/>"
                "<label kind=\"guard\">" + chain(GetParam().first) + " &gt; 0</label>"
                "<label kind=\"assignment\">" + chain(GetParam().second) + "</label>"
                "</transition></template><system>system P;</system>");
        ASSERT_EQ(read(document), "");
        EXPECT_EQ(messages(), GetParam().errors);
        if (GetParam().errors.empty())
        {
            const edgerec_t& edge = templ("P").edges.at(0);
            // Compared inside EXPECT_TRUE so that a mismatch does not print two very long strings.
            EXPECT_TRUE(edge.assign.toString() == chain(GetParam().second, " + "));
        }
    }

    // The cases are derived from the builder's own limit and move with it. The fixed 100000 in the
    // last case has to stay above that limit.
    const uint32_t deepest = ExpressionBuilder::FragmentStack::maxDepth;

    // At the bound the guard has deepest - 2 operators and the update deepest - 1, and both come
    // to exactly deepest levels. One more operator in the update is refused. Two long expressions
    // give two errors, so the depth is counted anew for each of them.
    INSTANTIATE_TEST_SUITE_P(
        Depth, XmlDepthTest,
        ::testing::Values(
            DepthCase{"atTheBound", int(deepest) - 2, int(deepest) - 1, {}},
            DepthCase{"oneBeyond", 1, int(deepest), {"$Expression_is_nested_too_deeply"}},
            DepthCase{"bothBeyond", int(deepest), int(deepest),
                      {"$Expression_is_nested_too_deeply", "$Expression_is_nested_too_deeply"}},
            DepthCase{"farBeyond", 1, 100000, {"$Expression_is_nested_too_deeply"}}),
        [](const auto& info) { return std::string(info.param.title); });
}

namespace
{
    // The labels of one transition, each "kind:text", in the file's order.
    struct LabelOrderCase
    {
        const char* title;
        std::vector<std::string> labels;
        // Full diagnostics with their paths. An empty list means that the edge must come out
        // complete, and the test goes on to check it.
        Texts errors;
    };

    class XmlLabelOrderTest : public XmlSystemTest,
                              public ::testing::WithParamInterface<LabelOrderCase>
    {
    };

    // A select declares names that the guard, the synchronisation and the
    // update read: the transition means the same in whatever order its
    // labels stand, and an error still names the label it is in.
    TEST_P(XmlLabelOrderTest, readsTheLabelsInTheOrderOfTheirMeaning)
    {
        const LabelOrderCase& c = GetParam();
        std::string labels;
        for (const std::string& label : c.labels)
        {
            // Splits at the first colon only, because a select has another in its text: "select:i
            // : int[0,1]" gives the kind "select" and the text "i : int[0,1]". Each entry must
            // therefore begin with its kind and a colon.
            const std::size_t colon = label.find(':');
            labels += "<label kind=\"" + label.substr(0, colon) + "\">" + label.substr(colon + 1) +
                      "</label>";
        }
        ASSERT_EQ(read(nta("<declaration>int[0,4] n; chan c[2];</declaration>"
                           "<template><name>P</name><location id=\"a\"/><init ref=\"a\"/>"
                           "<transition><source ref=\"a\"/><target ref=\"a\"/>" +
                           labels + "</transition></template><system>system P;</system>")),
                  "");
        EXPECT_EQ(errors(), c.errors);
        // With errors the edge is not in the common form checked below, so such a case ends with
        // the comparison of its diagnostics.
        if (!c.errors.empty())
            return;
        const edgerec_t& edge = templ("P").edges.at(0);
        Texts selected;
        for (uint32_t k = 0; k < edge.select.getSize(); ++k)
            selected.push_back(edge.select.getSymbol(k).getName());
        // The selects keep their order relative to each other even when other labels stand between
        // them. All the cases that get here list i before j.
        EXPECT_EQ(selected, (Texts{"i", "j"}));
        EXPECT_EQ(edge.guard.toString(), "n < i + j");
        EXPECT_EQ(edge.sync.toString(), "c[i]!");
        EXPECT_EQ(edge.assign.toString(), "n = i + j");
    }

    // The ranges fit their uses: i is 0 or 1 and so indexes the two channels of c, and i + j is at
    // most 1 + 2 = 3, which lies within the range 0 to 4 of n.
    const std::string selectI = "select:i : int[0,1]";
    const std::string selectJ = "select:j : int[0,2]";
    // Reads names from both selects, so it resolves only after the two have been declared,
    // wherever they stand in the document.
    const std::string guard = "guard:n &lt; i + j";
    const std::string sync = "synchronisation:c[i]!";
    const std::string update = "assignment:n = i + j";

    // In the last case the labels are an update, a guard and a select. The path numbers follow the
    // document, so the guard is label[2] although its error comes first. Columns count decoded
    // text: in "i > z" the z is at column 4, whereas in the escaped source it would be at 7. The
    // name i raises no error, since the select is read before the guard.
    INSTANTIATE_TEST_SUITE_P(
        Edges, XmlLabelOrderTest,
        ::testing::Values(
            LabelOrderCase{"usual", {selectI, selectJ, guard, sync, update}, {}},
            LabelOrderCase{"updateFirst", {update, selectI, selectJ, guard, sync}, {}},
            LabelOrderCase{"guardFirst", {guard, selectI, sync, selectJ, update}, {}},
            LabelOrderCase{"selectsLast", {update, sync, guard, selectI, selectJ}, {}},
            LabelOrderCase{"selectsApart", {selectI, update, sync, guard, selectJ}, {}},
            // The guard's fault is reported first, as the guard is read
            // first, each at its own label and column.
            LabelOrderCase{"faultsAtTheirLabels",
                           {"assignment:n = w", "guard:i &gt; z", selectI},
                           {"$Unknown_identifier: z in /nta/template[1]/transition[1]/label[2] at "
                            "line 1 column 4 to line 1 column 5",
                            "$Unknown_identifier: w in /nta/template[1]/transition[1]/label[1] at "
                            "line 1 column 4 to line 1 column 5"}}),
        [](const auto& info) { return std::string(info.param.title); });
}
