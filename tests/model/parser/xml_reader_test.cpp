/*
 * Drives the XML model reader with documents held in strings and compares what comes out with
 * literal expectations. Documents are put together by nta, sent through readDocument or
 * readXmlFile, and recorded by an XmlRecorder, which logs the builder calls as strings. Outcomes
 * come back by two routes: readDocument returns a message when the document is refused, while
 * faults that leave that string empty are collected in the recorder as errors, or as diagnostics
 * with an element path and a position. A test therefore checks the returned string first and then
 * the recorded calls or diagnostics. Tables of cases feed the parameterized tests, and a fresh
 * recorder is made for each document read, so no calls carry over between cases.
 */
#include "xml_test_support.h"
#include "tests/case_name.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
    using Calls = std::vector<std::string>;

    const Calls structural = {"proc", "declParameter", "instantiation", "process", "endOfModel",
                              "hasPrechart", "declVar"};

    // A template P with two locations, a branchpoint and one edge from the
    // nameless location to "start".
    const char* const templateP = R"(
  <template>
    <name x="5" y="5"> P </name>
    <parameter>int a</parameter>
    <declaration>clock y;</declaration>
    <location id="id0" x="0" y="0"><name>start</name>
      <label kind="invariant">y &lt;= 5</label>
      <label kind="comments">not parsed</label>
    </location>
    <location id="id1"><urgent/><committed/></location>
    <branchpoint id="id2"/>
    <init ref="id0"/>
    <transition controllable="false" action="a1">
      <source ref="id1"/><target ref="id0"/>
      <label kind="select">i : int[0,3]</label>
      <label kind="guard">y &gt; i</label>
      <label kind="synchronisation">c!</label>
      <label kind="assignment">y = 0</label>
      <nail x="1" y="2"/><nail x="3" y="4"></nail>
    </transition>
  </template>)";

    // The expected text is the whole protocol between reader and builder for one model, so a call
    // that is added, dropped or moved shows up here. Parameters are built before procBegin, since
    // typeInt and declParameter precede it. The location id0 goes by its name, start, while the
    // nameless id1 becomes _id1, and the edge uses the same two names. Nails and the comments
    // label leave no call.
    TEST(XmlDocumentTest, reportsEveryPartOfATemplateInDocumentOrder)
    {
        XmlRecorder builder;
        // The conversion of templateP to std::string is what makes the chain compile, because a
        // literal and a char pointer cannot be added. The second argument of nta takes the place
        // of its default system part, and here it also carries queries, which must leave no trace
        // in the calls.
        std::string document = nta("<declaration>int x; chan c;</declaration>" +
                                       std::string(templateP) +
                                       "<instantiation>Q = P(1);</instantiation>",
                                   "<system>system Q;</system><queries><query/></queries>");
        // An empty string means the document was accepted, so the recorded calls below can be
        // compared as a complete model.
        EXPECT_EQ(readDocument(document, builder), "");
        // In procState the first flag tells of an invariant and the second of an exponential rate,
        // so start with its invariant gets true, false. The select i : int[0,3] is traced as
        // exprNar(0), exprNar(3), typeBoundedInt(0), procSelect(i): the bounds are built first and
        // the type and name take them up. The marks of id1 come out commit first although urgent
        // stands first in the document.
        EXPECT_EQ(builder.text(),
                  "typeInt(0)\ntypeDuplicate()\ndeclVar(x, false)\ntypePop()\n"
                  "typeChannel(0)\ntypeDuplicate()\ndeclVar(c, false)\ntypePop()\n"
                  "typeInt(0)\ndeclParameter(a, false)\n"
                  "procBegin(P, true, , )\n"
                  "typeClock()\ntypeDuplicate()\ndeclVar(y, false)\ntypePop()\n"
                  "exprId(y)\nexprNar(5)\nexprBinary(LE)\n"
                  "procState(start, true, false)\n"
                  "procState(_id1, false, false)\nprocStateCommit(_id1)\nprocStateUrgent(_id1)\n"
                  "procBranchpoint(_id2)\n"
                  "procStateInit(start)\n"
                  "procEdgeBegin(_id1, start, false, a1)\n"
                  "exprNar(0)\nexprNar(3)\ntypeBoundedInt(0)\nprocSelect(i)\n"
                  "exprId(y)\nexprId(i)\nexprBinary(GT)\nprocGuard()\n"
                  "exprId(c)\nprocSync(1)\n"
                  "exprId(y)\nexprNar(0)\nexprAssignment(ASSIGN)\nprocUpdate()\n"
                  "procEdgeEnd(_id1, start)\n"
                  "procEnd()\n"
                  "instantiationBegin(Q, 0, P)\nexprNar(1)\ninstantiationEnd(Q, 0, P, 1)\n"
                  "process(Q)\n"
                  "endOfModel()\n");
        // Problems that do not change the returned string would end up in this list, so it has to
        // be checked on its own.
        EXPECT_EQ(builder.errors, Calls{});
    }

    // Covers the route through a file name, whose result is a number and not a message: 0 for a
    // model that was read and -1 for a file that cannot be opened. The template text is indented,
    // so blank text stands between nearly all of its elements and must not disturb the walk.
    TEST(XmlDocumentTest, readsAFileWithoutBlankTextNodes)
    {
        // TempDir ends in a path separator, so the file name can be appended directly.
        std::string path = ::testing::TempDir() + "xml_reader_test_model.xml";
        {
            // The stream lives in a block of its own because its destructor flushes and closes the
            // file. Without the block the reader could meet an empty or partly written file.
            std::ofstream out(path);
            out << nta(templateP, "<system>\n  system P;\n</system>");
        }
        XmlRecorder builder;
        EXPECT_EQ(readXmlFile(path.c_str(), &builder, true), 0);
        // Filtering by prefix keeps the check to the frame of the model, from procBegin to
        // endOfModel. The calls for locations and edges are left to the test above, which spells
        // them out in full.
        EXPECT_EQ(builder.callsStartingWith({"procBegin", "procEnd", "process", "endOfModel"}),
                  (Calls{"procBegin(P, true, , )", "procEnd()", "process(P)", "endOfModel()"}));
        // Removal comes after the read, and the next check does not depend on it, since it asks
        // for a different name.
        std::remove(path.c_str());

        // No file is created under the name with .missing appended, so opening must fail. The
        // recorder is reused here because the return value alone is looked at.
        EXPECT_EQ(readXmlFile((path + ".missing").c_str(), &builder, true), -1);
    }

    // One document that the reader refuses, with the exact message it must return. Two tables use
    // this type: faults in the structure and faults that lie after the system.
    struct FaultCase
    {
        // Becomes part of the test's name through the lambda at the end of the table, so it may
        // hold letters, digits and underscores and must be unique within its table. The same title
        // may appear in both tables, as strayEndTag does, because the prefixes differ.
        const char* title;
        // A std::string and not a char pointer, since some documents are assembled at run time and
        // one holds a nul byte, at which a pointer to characters would appear to end.
        std::string document;
        // Compared for full equality, so the line number, the wording and the place where long
        // text is cut are part of what is expected.
        std::string message;
    };

    // Adds nothing to the base. It exists so that TEST_P has a suite to which both tables of
    // faults can be attached, each under its own prefix.
    class XmlFaultTest : public ::testing::TestWithParam<FaultCase>
    {
    };

    // The recorder is needed to run the read but is not examined, because these cases are about
    // the returned message. What was built before the fault is left open.
    TEST_P(XmlFaultTest, endsTheReadWithItsMessage)
    {
        XmlRecorder builder;
        // A mismatch prints both messages in full, which is usually enough to see whether the
        // reader stopped elsewhere or merely worded or cut the message differently.
        EXPECT_EQ(readDocument(GetParam().document, builder), GetParam().message);
    }

    // The template element is left open on purpose: the user appends transitions, if wanted, and
    // then the closing tag. Its single location has no name, so it is recorded as _a. It must be
    // defined above secondTemplate, which copies it during static initialization, and that runs in
    // the order of definition within one source file.
    const std::string oneLocation = "<template><name>P</name><location id=\"a\"/><init ref=\"a\"/>";

    INSTANTIATE_TEST_SUITE_P(
        Structure, XmlFaultTest,
        ::testing::Values(
            FaultCase{"templateAsRoot", "<template><name>P</name></template>",
                      "Missing nta or project element: the root element is template"},
            FaultCase{"unknownRoot", "<foo><nta/></foo>",
                      "Missing nta or project element: the root element is foo"},
            FaultCase{"unknownInLocation",
                      nta("<template><name>P</name><location id=\"a\"><color/></location>"
                          "</template>"),
                      "Unknown tag in XML file: color"},
            FaultCase{"queriesBeforeSystem", nta("<queries/>"), "Unknown tag in XML file: queries"},
            // libxml2 gives up on a stray end tag; its first error, with
            // its line, says why the document ends.
            FaultCase{"strayEndTag",
                      nta("<template><name>P</name></location><location id=\"a\"/>"
                          "<init ref=\"a\"/></template>"),
                      "Unexpected end of XML document: line 2: Opening and ending tag mismatch: "
                      "template line 2 and location"},
            // The text reader's first error would be about the end of the
            // chunk it read ahead ("Extra content at the end of the
            // document"); the cause is libxml2's first error on the text.
            FaultCase{"cutOff", "<nta><declaration>int x;</declaration>",
                      "Unexpected end of XML document: line 1: Premature end of data in tag nta "
                      "line 1"},
            FaultCase{"cutOffInAText", "<nta><declaration>int x;\n",
                      "Unexpected end of XML document: line 2: Premature end of data in tag "
                      "declaration line 1"},
            FaultCase{"emptyDocument", "\n",
                      "Unexpected end of XML document: line 2: Start tag expected, '<' not found"},
            FaultCase{"nulByte", std::string("<nta><declaration>int x;\0</declaration></nta>", 45),
                      "Unexpected end of XML document: line 1: Char 0x0 out of allowed range"},
            FaultCase{"noTarget",
                      nta(oneLocation + "<transition><source ref=\"a\"/></transition></template>"),
                      "Missing target element"},
            FaultCase{"unknownRef",
                      nta(oneLocation +
                          "<transition><source ref=\"a\"/><target ref=\"b\"/></transition>"
                          "</template>"),
                      "Missing reference: b"},
            FaultCase{"sourceWithoutRef",
                      nta(oneLocation +
                          "<transition><source/><target ref=\"a\"/></transition></template>"),
                      "Missing reference"},
            FaultCase{"unknownInitRef",
                      nta("<template><name>P</name><location id=\"a\"/><init ref=\"b\"/>"
                          "</template>"),
                      "Missing reference: b"},
            // An id names an element of its own template only.
            FaultCase{"refToAnEarlierTemplate",
                      nta(oneLocation + "</template><template><name>Q</name>"
                                        "<location id=\"b\"/><init ref=\"a\"/></template>"),
                      "Missing reference: a"},
            FaultCase{"edgeToAnEarlierTemplate",
                      nta(oneLocation + "</template><template><name>Q</name>"
                                        "<location id=\"b\"/><init ref=\"b\"/><transition>"
                                        "<source ref=\"b\"/><target ref=\"a\"/></transition>"
                                        "</template>"),
                      "Missing reference: a"},
            // A quoted id stays on the message's one line, cut like a name.
            FaultCase{"unknownRefOverLines",
                      nta(oneLocation +
                          "<transition><source ref=\"a\"/><target ref=\"de&#10;cidee\"/>"
                          "</transition></template>"),
                      "Missing reference: de cidee"},
            FaultCase{"longUnknownRef",
                      nta(oneLocation + "<transition><source ref=\"a\"/><target ref=\"" +
                          std::string(300, 'b') + "\"/></transition></template>"),
                      "Missing reference: " + std::string(160, 'b')},
            // The first error libxml2 recovered from names what it left out.
            FaultCase{"undefinedEntity", "<nta>\n<declaration>&e0;</declaration>\n</nta>",
                      "Unexpected end of XML document: line 2: Entity 'e0' not defined"},
            // Its line breaks and other control characters become blanks.
            FaultCase{"notUtf8", "<nta>\n\n<declaration>int \xff\xfe;</declaration></nta>",
                      "Unexpected end of XML document: line 3: Input is not proper UTF-8, "
                      "indicate encoding ! Bytes: 0xFF 0xFE 0x3B 0x3C"},
            // A message that quotes a long name is cut.
            FaultCase{"longName", "<nta><" + std::string(300, 'a') + "></nta>",
                      "Unexpected end of XML document: line 1: Opening and ending tag mismatch: " +
                          std::string(160 - 41, 'a')}),
        [](const auto& info) { return std::string(info.param.title); });

    // Queries after the system, more than libxml2 reads ahead of the walk.
    std::string manyQueries()
    {
        // The result closes its own queries element but not the root, so each case can choose how
        // the document ends: open, cut within the end tag, or followed by stray text.
        std::string queries = "<queries>";
        for (int k = 0; k < 2000; ++k)
            queries += "<query><formula>A[] not deadlock</formula><comment/></query>\n";
        // No line break follows the closing tag, so whatever a case appends is still on the line
        // of the last break.
        return queries + "</queries>";
    }

    const std::string beforeTheSystem =
        "<nta><template><name>P</name><location id=\"a\"/><init ref=\"a\"/></template>\n";

    // What follows the system is not part of the model, but a document cut
    // off or garbled there, where libxml2 finds the fault only when it
    // reads on, is no whole document either.
    INSTANTIATE_TEST_SUITE_P(
        PastTheSystem, XmlFaultTest,
        ::testing::Values(
            FaultCase{"openElement", beforeTheSystem + "<system>system P;<m>",
                      "Unexpected end of XML document: line 2: Premature end of data in tag m "
                      "line 2"},
            FaultCase{"emptyElementInTheSystem", beforeTheSystem + "<system>system P;<m/>",
                      "Unexpected end of XML document: line 2: Premature end of data in tag "
                      "system line 2"},
            FaultCase{"rootLeftOpen", beforeTheSystem + "<system>system P;</system>" + manyQueries(),
                      "Unexpected end of XML document: line 2002: Premature end of data in tag nta "
                      "line 1"},
            FaultCase{"cutInTheRootsEndTag",
                      beforeTheSystem + "<system>system P;</system>" + manyQueries() + "</n",
                      "Unexpected end of XML document: line 2002: expected '>'"},
            FaultCase{"textAfterTheRoot",
                      beforeTheSystem + "<system>system P;</system>" + manyQueries() + "</nta>x",
                      "Unexpected end of XML document: line 2002: Extra content at the end of the "
                      "document"},
            FaultCase{"strayEndTag",
                      beforeTheSystem + "<system>system P;</system>" + manyQueries() + "</x></nta>",
                      "Unexpected end of XML document: line 2002: Opening and ending tag mismatch: "
                      "nta line 1 and x"}),
        [](const auto& info) { return std::string(info.param.title); });

    // Covers several kinds of broken input: an entity without a definition, mismatched tags, text
    // without markup, no text at all, a byte that is not UTF-8 and an XML version that does not
    // exist. Each must be reported through the returned message, with nothing printed by the
    // library on the side.
    TEST(XmlSafetyTest, writesNothingToStandardError)
    {
        // A client that does not read standard error would block the
        // engine once the pipe is full.
        ::testing::internal::CaptureStderr();
        // The list holds char pointers, and the loop variable turns each into a std::string of its
        // own. The last document has the bare root that the emptyRoot case below reads without a
        // message, so here it must be the version in the XML declaration that causes the refusal.
        for (const std::string document :
             {"<nta><declaration>&e0;</declaration></nta>", "<nta><x></nta>", "hello", "",
              "<nta><declaration>int \xff;</declaration></nta>", "<?xml version=\"9\"?><nta/>"})
        {
            XmlRecorder builder;
            // Requires some message without fixing its wording, since the subject is where the
            // report goes. The document is streamed in so that a failure tells which of the inputs
            // was accepted.
            EXPECT_NE(readDocument(document, builder), "") << document;
        }
        // Fetching the text also ends the capture, so it comes after the loop and covers the reads
        // together. Output from an earlier document would still be seen here.
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    }

    // An unknown element before the system ends the read with a message, but the one inside
    // queries here is passed over because the model is complete by then. The text after the system
    // still has to be well formed, as the PastTheSystem cases show, but its element names are not
    // judged.
    TEST(XmlDocumentTest, neverReadsPastTheSystem)
    {
        XmlRecorder builder;
        // Both halves are given explicitly: no content before the system, and the queries as part
        // of what replaces the default system.
        EXPECT_EQ(readDocument(nta("", "<system>system P;</system><queries><bad/></queries>"),
                               builder),
                  "");
        // The full list is compared, not a filtered one, so a stray call caused by the queries
        // would be noticed.
        EXPECT_EQ(builder.calls, (Calls{"process(P)", "endOfModel()"}));
    }

    // A document that is read without a returned message but leaves reports with the builder. The
    // position in each report is made of an XPath to the element and a range inside that element's
    // text.
    struct DiagnosticCase
    {
        // Used as the test name as it stands, hence free of blanks and punctuation.
        const char* title;
        std::string document;
        // The complete list in the order of reporting. A case with one entry therefore also
        // asserts that no follow-up errors are produced, which matters for the cases where a
        // declaration loses names.
        Calls diagnostics;
    };

    // An empty fixture that ties the table of positions to the one test body below.
    class XmlDiagnosticTest : public ::testing::TestWithParam<DiagnosticCase>
    {
    };

    // Two things are asserted together: the fault does not turn into a returned message, and it is
    // placed in the right element. Losing either would make an editor unable to mark the spot.
    TEST_P(XmlDiagnosticTest, pointsIntoItsElement)
    {
        XmlRecorder builder;
        EXPECT_EQ(readDocument(GetParam().document, builder), "");
        // diagnostics() gives the message together with path and range, whereas the errors member
        // used elsewhere holds the message alone.
        EXPECT_EQ(builder.diagnostics(), GetParam().diagnostics);
    }

    // Three edges in the second template; the bad label is the second of
    // the third edge and its fault is on its second line.
    const std::string secondTemplate =
        oneLocation + "</template>" +
        "<template><name>Q</name><location id=\"a\"/><location id=\"b\"/><init ref=\"a\"/>"
        "<transition><source ref=\"a\"/><target ref=\"b\"/></transition>"
        "<transition><source ref=\"b\"/><target ref=\"a\"/></transition>"
        "<transition><source ref=\"a\"/><target ref=\"a\"/>"
        "<label kind=\"guard\">1</label><label kind=\"assignment\">x = 1,\n  y = * 2</label>"
        "</transition></template>";

    INSTANTIATE_TEST_SUITE_P(
        Positions, XmlDiagnosticTest,
        ::testing::Values(
            DiagnosticCase{"labelOfTheThirdEdge", nta(secondTemplate, "<system>system P;</system>"),
                           {"$syntax_error: $unexpected '*' in "
                            "/nta/template[2]/transition[3]/label[2] at line 2 column 6 to line 2 "
                            "column 7"}},
            DiagnosticCase{"globalDeclaration",
                           nta("<declaration>\nint x;\n  int y</declaration>",
                               "<system>system P;</system>"),
                           {"$syntax_error: $unexpected end of text, $expecting ';' $or ',' in "
                            "/nta/declaration at line 3 column 6 to line 3 column 7"}},
            DiagnosticCase{"systemLine", nta("", "<system>system P</system>"),
                           {"$syntax_error: $unexpected end of text, $expecting ';' $or ',' $or '<' in "
                            "/nta/system at line 1 column 7 to line 1 column 8"}},
            // An empty text fails at its own start, not at the last token
            // of the text read before it.
            DiagnosticCase{"emptySystem", nta("<declaration>int x;</declaration>"),
                           {"$syntax_error: $unexpected end of text in /nta/system at line 1 column 0 to "
                            "line 1 column 0"}},
            // What stands where the system belongs is named, not the
            // system as missing.
            DiagnosticCase{"missingSystem", nta(oneLocation + "</template>", "<imports/>"),
                           {"Element <imports> is out of place: a model holds a declaration, templates, charts, "
                            "an instantiation and a system in /nta/imports at line 1 column 0 to line 1 column 1"}},
            // A root that ends before the system is a model without one.
            DiagnosticCase{"emptyRoot", "<nta/>",
                           {"$Missing_system_tag in /nta at line 1 column 0 to line 1 column 1"}},
            DiagnosticCase{"endsBeforeTheSystem", nta(oneLocation + "</template>", ""),
                           {"$Missing_system_tag in /nta at line 1 column 0 to line 1 column 1"}},
            DiagnosticCase{"onlyDeclarations", "<nta><declaration>int v;</declaration></nta>",
                           {"$Missing_system_tag in /nta at line 1 column 0 to line 1 column 1"}},
            DiagnosticCase{"missingSystemOfAProject",
                           "<project><declaration>int x;</declaration><template/><imports/></project>",
                           {"Element <imports> is out of place: a model holds a declaration, templates, charts, "
                            "an instantiation and a system in /project/imports at line 1 column 0 to line 1 "
                            "column 1"}},
            // A declaration after the templates is refused where it stands,
            // not taken for a missing system.
            DiagnosticCase{"declarationAfterTheTemplates",
                           nta(oneLocation + "</template><declaration>int x;</declaration>",
                               "<system>system P;</system>"),
                           {"Element <declaration> is out of place: the declaration of a model comes before its "
                            "templates in /nta/declaration at line 1 column 0 to line 1 column 1"}},
            // The system and the instantiation may stand anywhere, but the
            // charts keep their place after the templates and before the
            // system, and each of the two comes once.
            DiagnosticCase{"templateAfterAChart",
                           nta("<lsc><name>C</name></lsc>" + oneLocation + "</template>",
                               "<system>system P;</system>"),
                           {"Element <template> is out of place: the templates of a model come before its "
                            "charts in /nta/template[1] at line 1 column 0 to line 1 column 1"}},
            DiagnosticCase{"chartAfterTheSystem",
                           nta(oneLocation + "</template><system>system P;</system><lsc><name>C</name></lsc>",
                               ""),
                           {"Element <lsc> is out of place: the charts of a model come before its system in "
                            "/nta/lscTemplate[1] at line 1 column 0 to line 1 column 1"}},
            DiagnosticCase{"secondSystem",
                           nta("<system>system P;</system>" + oneLocation + "</template>",
                               "<system>system P;</system>"),
                           {"Element <system> is out of place: a model has one instantiation and one system in "
                            "/nta/system at line 1 column 0 to line 1 column 1"}},
            // A declaration that loses names to a syntax error reports that
            // error alone: neither what its parse would step over nor the
            // names it lost, where later texts use them.
            DiagnosticCase{"missingSemicolonInTheDeclaration",
                           nta("<declaration>clock x\nint n;\nchan c;</declaration>" + oneLocation +
                                   "<transition><source ref=\"a\"/><target ref=\"a\"/>"
                                   "<label kind=\"guard\">x &gt; 1 &amp;&amp; n &lt; 2</label>"
                                   "<label kind=\"synchronisation\">c!</label>"
                                   "<label kind=\"assignment\">n = 1</label></transition></template>",
                               "<system>system P;</system>"),
                           {"$syntax_error: $unexpected 'int', $expecting ';' $or ',' in /nta/declaration at "
                            "line 2 column 0 to line 2 column 3"}},
            DiagnosticCase{"missingSemicolonInATemplateDeclaration",
                           nta("<template><name>P</name><declaration>int n\nint m; clock y z;</declaration>"
                               "<location id=\"a\"><label kind=\"invariant\">y &lt;= m</label></location>"
                               "<init ref=\"a\"/></template><template><name>Q</name><location id=\"a\"/>"
                               "<init ref=\"a\"/><transition><source ref=\"a\"/><target ref=\"a\"/>"
                               "<label kind=\"guard\">undeclared</label></transition></template>",
                               "<system>system P, Q;</system>"),
                           {"$syntax_error: $unexpected 'int', $expecting ';' $or ',' in "
                            "/nta/template[1]/declaration at line 2 column 0 to line 2 column 3"}},
            DiagnosticCase{"badParameters",
                           nta("<template><name>P</name><parameter>int a int b</parameter>"
                               "<location id=\"a\"><label kind=\"invariant\">b &gt; 0</label></location>"
                               "<init ref=\"a\"/></template>",
                               "<system>system P;</system>"),
                           {"$syntax_error: $unexpected 'int', $expecting end of text in "
                            "/nta/template[1]/parameter at line 1 column 6 to line 1 column 9"}},
            // The transitions are read all the same.
            DiagnosticCase{"noInit",
                           nta("<template><name>P</name><location id=\"a\"/><transition>"
                               "<source ref=\"a\"/><target ref=\"a\"/>"
                               "<label kind=\"guard\">1 +</label></transition></template>",
                               "<system>system P;</system>"),
                           {"$Missing_initial_location in /nta/template[1] at line 1 column 0 to "
                            "line 1 column 1",
                            "$syntax_error: $unexpected end of text in /nta/template[1]/transition[1]/label[1] "
                            "at line 1 column 2 to line 1 column 3"}},
            DiagnosticCase{"locationInvariant",
                           nta("<template><name>P</name><location id=\"a\"/><location id=\"b\">"
                               "<name>B</name><label kind=\"comments\">c</label>"
                               "<label kind=\"invariant\">\n\n x &lt;</label></location>"
                               "<init ref=\"a\"/></template>",
                               "<system>system P;</system>"),
                           {"$syntax_error: $unexpected end of text in /nta/template[1]/location[2]/label[2] "
                            "at line 3 column 3 to line 3 column 4"}},
            DiagnosticCase{"initWithoutRef",
                           nta("<template><name>P</name><location id=\"a\"/><init/></template>",
                               "<system>system P;</system>"),
                           {"$Missing_initial_location in /nta/template[1] at line 1 column 0 to "
                            "line 1 column 1"}},
            DiagnosticCase{"badTemplateName",
                           nta("<template><name>1P</name><location id=\"a\"/><init ref=\"a\"/>"
                               "</template>",
                               "<system>system P;</system>"),
                           {"Invalid identifier in /nta/template[1]/name at line 1 column 0 to "
                            "line 1 column 2"}},
            DiagnosticCase{"locationWithoutId",
                           nta("<template><name>P</name><location><name>s</name></location>"
                               "<location><label kind=\"invariant\">x &lt; 1</label></location>"
                               "<location id=\"a\"/><branchpoint/><init ref=\"a\"/></template>",
                               "<system>system P;</system>"),
                           {"$Missing_id_attribute in /nta/template[1]/location[1] at line 1 "
                            "column 0 to line 1 column 1",
                            "$Missing_id_attribute in /nta/template[1]/location[2] at line 1 "
                            "column 0 to line 1 column 1",
                            "$Missing_id_attribute in /nta/template[1]/branchpoint[1] at line 1 "
                            "column 0 to line 1 column 1"}},
            DiagnosticCase{"labelWithoutKind",
                           nta(oneLocation +
                                   "<transition><source ref=\"a\"/><target ref=\"a\"/>"
                                   "<label>x = 1</label></transition></template>",
                               "<system>system P;</system>"),
                           {"$Missing_kind_attribute in /nta/template[1]/transition[1]/label[1] "
                            "at line 1 column 0 to line 1 column 1"}}),
        [](const auto& info) { return std::string(info.param.title); });

    // One content for the name element of a template, the name the builder must receive for it and
    // the error expected, if there is one.
    struct NameCase
    {
        // Inserted into the document unescaped, so a case may also hold markup such as a CDATA
        // section or a comment and not just characters.
        const char* text;
        // What procBegin must be given. A text that is no identifier yields an empty name here,
        // and the template is begun all the same.
        const char* name;
        // Left empty when the name is accepted or merely blank, which is not treated as an error.
        const char* error;
    };

    // Carries no state. The table of names is attached to it.
    class XmlNameTest : public ::testing::TestWithParam<NameCase>
    {
    };

    // A bad name costs the template its name and not its existence: procBegin is still called, and
    // the rest of the document is still read. Surrounding blanks are dropped, so an L0 with a
    // blank before it and a line break after it is taken as L0.
    TEST_P(XmlNameTest, readsOneIdentifier)
    {
        XmlRecorder builder;
        // The second argument of nta is left at its default, whose system text is empty. That is
        // the source of the syntax error added to each expectation below.
        std::string document =
            nta(std::string("<template><name>") + GetParam().text +
                "</name><location id=\"a\"/><init ref=\"a\"/></template>");
        EXPECT_EQ(readDocument(document, builder), "");
        // The template has no parameters and no declaration precedes it, so procBegin is the first
        // call of the read. Using at() turns an empty list into an exception that fails the test,
        // where an index operator would read outside the vector.
        EXPECT_EQ(builder.calls.at(0), std::string("procBegin(") + GetParam().name + ", true, , )");
        Calls errors;
        // Looks at the first character, so an empty text adds no entry. The pointer itself must
        // not be null.
        if (*GetParam().error)
            errors.push_back(GetParam().error);
        errors.push_back("$syntax_error: $unexpected end of text");  // the empty system part
        // The order counts: the name is judged when its template is read, and the system text
        // after it.
        EXPECT_EQ(builder.errors, errors);
    }

    // The cases separate three outcomes: accepted, blank without an error, and rejected. "L 0" is
    // rejected as two words, "0L" for its leading digit and "a-b" for its minus sign, while # and
    // $ are accepted inside a name. Of the words with a meaning elsewhere, init and Pmax are
    // refused but select is allowed. Texts like these cannot be test names as they stand, so the
    // naming goes through namedBy and not through a title.
    INSTANTIATE_TEST_SUITE_P(
        Names, XmlNameTest,
        ::testing::Values(NameCase{" L0\n", "L0", ""}, NameCase{"L 0", "", "Invalid identifier"},
                          NameCase{"0L", "", "Invalid identifier"},
                          NameCase{"a-b", "", "Invalid identifier"},
                          NameCase{"a#b$", "a#b$", ""}, NameCase{"_x9", "_x9", ""},
                          NameCase{" \t ", "", ""},
                          NameCase{"<![CDATA[Q]]>", "Q", ""},
                          NameCase{"init", "", "$Keywords_are_not_allowed_here"},
                          NameCase{"Pmax", "", "$Keywords_are_not_allowed_here"},
                          NameCase{"select", "select", ""}, NameCase{"<!-- none -->", "", ""},
                          NameCase{"", "", ""}),
        korven_test::namedBy(&NameCase::text));

    // Empty elements count as absent. The first template has no content and yields no procBegin,
    // and the transition without children yields no edge. The empty name does not use up the one
    // name a template may have, so the P after it is accepted, and the label without kind or text
    // raises no complaint, unlike a label that has text but no kind.
    TEST(XmlDocumentTest, passesOverEmptyElementsAndComments)
    {
        XmlRecorder builder;
        // A document written out in full, without nta, so that it can have an XML declaration, a
        // comment ahead of the root and blank text between the top elements.
        std::string document =
            "<?xml version=\"1.0\"?>\n<!-- a model -->\n<nta>\n  <declaration/>\n"
            "  <template/>\n  <template><name/><name>P</name><parameter/><declaration/>"
            "<location id=\"a\"/><location id=\"b\"></location><init ref=\"b\"/>"
            "<transition/><transition><source ref=\"a\"/><target ref=\"b\"/><label/>"
            "<label kind=\"guard\"/><label kind=\"guard\"><!-- no text --></label>"
            "</transition></template>\n  <lsc/>\n  <instantiation/>\n"
            "  <system><!-- comment -->system P;</system>\n</nta>\n";
        EXPECT_EQ(readDocument(document, builder), "");
        // Compared as a complete list, because the point is what must not appear: there is one
        // procBegin for two template elements and one procEdgeBegin for two transitions.
        EXPECT_EQ(builder.calls,
                  (Calls{"procBegin(P, true, , )", "procState(_a, false, false)",
                         "procState(_b, false, false)", "procStateInit(_b)",
                         "procEdgeBegin(_a, _b, true, SKIP)", "procEdgeEnd(_a, _b)", "procEnd()",
                         "endOfModel()"}));
        // The system text follows a comment, so it is not read.
        EXPECT_EQ(builder.errors, Calls{"$syntax_error: $unexpected end of text"});
    }

    // The children of a single location, with the calls and errors they must cause. The rest of
    // the document is the same for each case and is supplied by the test body.
    struct LabelCase
    {
        const char* title;
        // Raw markup placed inside the location. Despite the member's name, some cases put a name
        // or the urgent and committed marks here.
        std::string labels;
        // Holds the calls between procBegin and procStateInit and no others, so a case lists
        // expressions, procState and the marks that follow it.
        Calls calls;
        // Messages without their positions. Warnings share this list and can be told apart by the
        // word warning in front.
        Calls errors;
    };

    // An empty fixture for the location cases. Labels on transitions have tests of their own
    // further down.
    class XmlLocationLabelTest : public ::testing::TestWithParam<LabelCase>
    {
    };

    // The rule behind the cases is that a location is declared whatever happens to its labels. The
    // flags of procState report what could be parsed, so a builder must take an expression from a
    // label only if its flag is true.
    TEST_P(XmlLocationLabelTest, declaresTheLocationWithWhatParsed)
    {
        XmlRecorder builder;
        // The location has the id a, which init refers to, and it gets no valid name in these
        // cases. It is therefore recorded as _a throughout.
        std::string document = nta("<template><name>P</name><location id=\"a\">" +
                                       GetParam().labels +
                                       "</location><init ref=\"a\"/></template>",
                                   "<system>system P;</system>");
        EXPECT_EQ(readDocument(document, builder), "");
        // The expected list is assembled around the case: the beginning of the template, the calls
        // of the case, then the fixed ending. A full comparison with it also shows that a bad
        // label does not cut the model short.
        Calls calls = {"procBegin(P, true, , )"};
        calls.insert(calls.end(), GetParam().calls.begin(), GetParam().calls.end());
        // These calls follow even after an error in a label, since the reader goes on to init, the
        // end of the template and the system.
        calls.insert(calls.end(), {"procStateInit(_a)", "procEnd()", "process(P)", "endOfModel()"});
        EXPECT_EQ(builder.calls, calls);
        EXPECT_EQ(builder.errors, GetParam().errors);
    }

    // The badInvariant case shows that calls are not taken back: "x +" records exprId(x) before
    // the parser fails, and then procState gets false for the invariant. Two invariants become one
    // expression, x and y followed by exprBinary(AND). With a rate of 2 standing before an
    // invariant x the calls are still exprId(x), exprNar(2), so the rate is on top of the
    // expressions when procState is called. A second rate is refused and the first is kept.
    INSTANTIATE_TEST_SUITE_P(
        Labels, XmlLocationLabelTest,
        ::testing::Values(
            LabelCase{"invariantAndComment",
                      "<label kind=\"invariant\">x</label><label kind=\"comments\">y</label>",
                      {"exprId(x)", "procState(_a, true, false)"},
                      {}},
            LabelCase{"rate", "<label kind=\"exponentialrate\">2</label>",
                      {"exprNar(2)", "procState(_a, false, true)"},
                      {}},
            LabelCase{"badInvariant", "<label kind=\"invariant\">x +</label>",
                      {"exprId(x)", "procState(_a, false, false)"},
                      {"$syntax_error: $unexpected end of text"}},
            // Both invariants hold: they are joined.
            LabelCase{"twoInvariants",
                      "<label kind=\"invariant\">x</label><label kind=\"invariant\">y</label>",
                      {"exprId(x)", "exprId(y)", "exprBinary(AND)", "procState(_a, true, false)"},
                      {}},
            // The rate is built last, whatever the order of its label.
            LabelCase{"rateBeforeInvariant",
                      "<label kind=\"exponentialrate\">2</label><label kind=\"invariant\">x</label>",
                      {"exprId(x)", "exprNar(2)", "procState(_a, true, true)"},
                      {}},
            LabelCase{"twoRates",
                      "<label kind=\"exponentialrate\">2</label>"
                      "<label kind=\"exponentialrate\">3</label>",
                      {"exprNar(2)", "procState(_a, false, true)"},
                      {"$Only_one_exponential_rate_is_allowed"}},
            LabelCase{"noKind", "<label>x</label><label kind=\"invariant\">y</label>",
                      {"exprId(y)", "procState(_a, true, false)"},
                      {"$Missing_kind_attribute"}},
            LabelCase{"kindsAreCaseSensitive", "<label kind=\"Invariant\">x</label>",
                      {"procState(_a, false, false)"},
                      {"warning Unknown label kind Invariant: the label is ignored"}},
            LabelCase{"urgentAndCommitted", "<urgent/><committed></committed>",
                      {"procState(_a, false, false)", "procStateCommit(_a)",
                       "procStateUrgent(_a)"},
                      {}},
            LabelCase{"blankName", "<name> </name>", {"procState(_a, false, false)"}, {}},
            LabelCase{"badName", "<name>a b</name>", {"procState(_a, false, false)"},
                      {"Invalid identifier"}},
            LabelCase{"keywordName", "<name>urgent</name>", {"procState(_a, false, false)"},
                      {"$Keywords_are_not_allowed_here"}}),
        [](const auto& info) { return std::string(info.param.title); });

    // Labels belonging to a location make no calls on a transition, although their texts would
    // parse: neither the x of the invariant nor the 2 of the rate shows up. The 3 of the
    // probability and the c of the message do, each as an expression followed by the call that
    // uses it.
    TEST(XmlLabelTest, parsesATransitionLabelByItsKindAlone)
    {
        XmlRecorder builder;
        // Each label has a different text, so a call in the result can be traced back to the label
        // it came from.
        std::string document = nta(
            oneLocation +
                "<transition><source ref=\"a\"/><target ref=\"a\"/>"
                "<label kind=\"invariant\">x</label><label kind=\"exponentialrate\">2</label>"
                "<label kind=\"probability\">3</label><label kind=\"comments\">4</label>"
                "<label kind=\"message\">c</label>"
                "</transition></template>",
            "<system>system P;</system>");
        EXPECT_EQ(readDocument(document, builder), "");
        // The complete list is needed, because an expression built from an ignored label would
        // otherwise stay unnoticed on the builder's stack. The warnings that go with such labels
        // are checked in a later test.
        EXPECT_EQ(builder.calls,
                  (Calls{"procBegin(P, true, , )", "procState(_a, false, false)",
                         "procStateInit(_a)", "procEdgeBegin(_a, _a, true, SKIP)",
                         "exprNar(3)", "procProb()", "exprId(c)", "procMessage(0)",
                         "procEdgeEnd(_a, _a)", "procEnd()", "process(P)", "endOfModel()"}));
    }

    // The attributes of one transition tag and the single call that must reflect them.
    struct EdgeAttributeCase
    {
        // Inserted into the opening tag after a blank, so it must be written as valid XML
        // attributes. The empty case leaves a tag with a trailing blank, which XML allows.
        const char* attributes;
        const char* call;
    };

    // An empty fixture for the table of attributes.
    class XmlEdgeAttributeTest : public ::testing::TestWithParam<EdgeAttributeCase>
    {
    };

    // Only the opening of the edge is of interest, so one call is compared and the error from the
    // default, empty system text is left unexamined.
    TEST_P(XmlEdgeAttributeTest, givesControlAndAction)
    {
        XmlRecorder builder;
        std::string document = nta(oneLocation + "<transition " + GetParam().attributes +
                                   "><source ref=\"a\"/><target ref=\"a\"/></transition>"
                                   "</template>");
        EXPECT_EQ(readDocument(document, builder), "");
        // The position follows from oneLocation: procBegin is call 0, procState is 1,
        // procStateInit is 2 and procEdgeBegin is 3. A change to that shared text that adds calls
        // would shift this index.
        EXPECT_EQ(builder.calls.at(3), GetParam().call);
    }

    // Without the attribute an edge is controllable, but once it is given, the exact text true is
    // needed: "True" and "1" both come out as false. A missing action is passed on as SKIP.
    INSTANTIATE_TEST_SUITE_P(
        Edges, XmlEdgeAttributeTest,
        ::testing::Values(
            EdgeAttributeCase{"", "procEdgeBegin(_a, _a, true, SKIP)"},
            EdgeAttributeCase{"controllable=\"true\" action=\"go\"",
                              "procEdgeBegin(_a, _a, true, go)"},
            EdgeAttributeCase{"controllable=\"false\" action=\"a1\"",
                              "procEdgeBegin(_a, _a, false, a1)"},
            EdgeAttributeCase{"controllable=\"True\"", "procEdgeBegin(_a, _a, false, SKIP)"},
            EdgeAttributeCase{"controllable=\"1\"", "procEdgeBegin(_a, _a, false, SKIP)"}),
        korven_test::namedBy(&EdgeAttributeCase::attributes));

    TEST(XmlDocumentTest, endsALocationListAtALaterKind)
    {
        // The list of locations ends only with the template: a location
        // after the transitions is declared with the others, and an edge
        // before it may name it.
        XmlRecorder builder;
        // The edge names b before the location with that id has been seen, so its target can be
        // resolved only when the whole template has been read.
        std::string document = nta(oneLocation +
                                       "<transition><source ref=\"a\"/><target ref=\"b\"/>"
                                       "</transition><location id=\"b\"/></template>",
                                   "<system>system P;</system>");
        EXPECT_EQ(readDocument(document, builder), "");
        // The prefix proc also matches process, so the system line is part of the comparison. The
        // declaration of _b comes ahead of procStateInit, although in the document it stands after
        // both the init and the transition.
        EXPECT_EQ(builder.callsStartingWith({"proc", "endOfModel"}),
                  (Calls{"procBegin(P, true, , )", "procState(_a, false, false)",
                         "procState(_b, false, false)", "procStateInit(_a)",
                         "procEdgeBegin(_a, _b, true, SKIP)", "procEdgeEnd(_a, _b)", "procEnd()",
                         "process(P)", "endOfModel()"}));
        // Checks that the late location and the forward reference are accepted without as much as
        // a warning.
        EXPECT_EQ(builder.diagnostics(), Calls{});
    }

    // The children of a template, a location and a transition in another
    // order than the usual one: the same model, call for call.
    struct OrderCase
    {
        // Handed to namedBy to form the test name.
        const char* title;
        // A full template element. It must describe the same model as the usual text in the test
        // body, down to the expressions, since the two are compared call for call.
        std::string templateText;
    };

    // An empty fixture for the table of orders.
    class XmlChildOrderTest : public ::testing::TestWithParam<OrderCase>
    {
    };

    // The expectation is not written down as calls but obtained by reading the usual order with
    // the same reader. The test thus speaks of equality between orders, and the exact calls are
    // pinned down by the first test of the file.
    TEST_P(XmlChildOrderTest, readsTheSameModel)
    {
        // Changing this text means changing the texts in the table as well, because a difference
        // in content would look like a fault in the handling of order.
        const std::string usual =
            "<template><name>P</name><parameter>int k</parameter><declaration>clock x;</declaration>"
            "<location id=\"a\"><name>A</name><label kind=\"invariant\">x &lt;= 2</label>"
            "<urgent/><committed/></location>"
            "<location id=\"b\"><name>B</name></location><branchpoint id=\"c\"/>"
            "<init ref=\"a\"/>"
            "<transition><source ref=\"a\"/><target ref=\"b\"/>"
            "<label kind=\"guard\">x &gt;= 1</label><label kind=\"assignment\">x = 0</label>"
            "<nail x=\"1\" y=\"1\"/></transition></template>";
        // Makes a new recorder for each call, so the two lists compared below are independent.
        // EXPECT checks can be used inside because they do not return, whereas an ASSERT needs a
        // function returning void.
        auto read = [](const std::string& templateText) {
            XmlRecorder builder;
            EXPECT_EQ(readDocument(nta(templateText, "<system>system P;</system>"), builder), "");
            EXPECT_EQ(builder.errors, Calls{});
            // Keeps the calls that build declarations, types, expressions and processes in their
            // recorded order, so a difference in sequence fails as well as a missing call.
            return builder.callsStartingWith({"proc", "decl", "expr", "type", "endOfModel"});
        };
        // Both sides also pass the checks inside the lambda, so two reads that fail in the same
        // way cannot count as agreement.
        EXPECT_EQ(read(GetParam().templateText), read(usual));
    }

    // In headerInAnotherOrder the declaration stands first, yet the calls for the parameter and
    // procBegin must still precede those of the clock. With initBeforeLocations the reference to a
    // is held until the locations are declared. In transitionLabelsAndNailsFirst the guard and the
    // assignment are met before the source is known, so their texts must wait until the edge has
    // begun.
    INSTANTIATE_TEST_SUITE_P(
        AnyOrder, XmlChildOrderTest,
        ::testing::Values(
            OrderCase{"locationMarksBeforeLabels",
                      "<template><name>P</name><parameter>int k</parameter><declaration>clock x;</declaration>"
                      "<location id=\"a\"><committed/><name>A</name><urgent/>"
                      "<label kind=\"invariant\">x &lt;= 2</label></location>"
                      "<location id=\"b\"><name>B</name></location><branchpoint id=\"c\"/>"
                      "<init ref=\"a\"/>"
                      "<transition><source ref=\"a\"/><target ref=\"b\"/>"
                      "<label kind=\"guard\">x &gt;= 1</label><label kind=\"assignment\">x = 0</label>"
                      "<nail x=\"1\" y=\"1\"/></transition></template>"},
            OrderCase{"labelBeforeName",
                      "<template><name>P</name><parameter>int k</parameter><declaration>clock x;</declaration>"
                      "<location id=\"a\"><label kind=\"invariant\">x &lt;= 2</label><name>A</name>"
                      "<urgent/><committed/></location>"
                      "<location id=\"b\"><name>B</name></location><branchpoint id=\"c\"/>"
                      "<init ref=\"a\"/>"
                      "<transition><source ref=\"a\"/><target ref=\"b\"/>"
                      "<label kind=\"guard\">x &gt;= 1</label><label kind=\"assignment\">x = 0</label>"
                      "<nail x=\"1\" y=\"1\"/></transition></template>"},
            OrderCase{"initBeforeLocations",
                      "<template><name>P</name><parameter>int k</parameter><declaration>clock x;</declaration>"
                      "<init ref=\"a\"/>"
                      "<location id=\"a\"><name>A</name><label kind=\"invariant\">x &lt;= 2</label>"
                      "<urgent/><committed/></location>"
                      "<location id=\"b\"><name>B</name></location><branchpoint id=\"c\"/>"
                      "<transition><source ref=\"a\"/><target ref=\"b\"/>"
                      "<label kind=\"guard\">x &gt;= 1</label><label kind=\"assignment\">x = 0</label>"
                      "<nail x=\"1\" y=\"1\"/></transition></template>"},
            OrderCase{"headerInAnotherOrder",
                      "<template><declaration>clock x;</declaration><parameter>int k</parameter><name>P</name>"
                      "<location id=\"a\"><name>A</name><label kind=\"invariant\">x &lt;= 2</label>"
                      "<urgent/><committed/></location>"
                      "<location id=\"b\"><name>B</name></location><init ref=\"a\"/>"
                      "<branchpoint id=\"c\"/>"
                      "<transition><source ref=\"a\"/><target ref=\"b\"/>"
                      "<label kind=\"guard\">x &gt;= 1</label><label kind=\"assignment\">x = 0</label>"
                      "<nail x=\"1\" y=\"1\"/></transition></template>"},
            // An edge names locations that follow it; the edges are built
            // after them, in their own order.
            OrderCase{"transitionBeforeTheLocations",
                      "<template><name>P</name><parameter>int k</parameter><declaration>clock x;</declaration>"
                      "<transition><source ref=\"a\"/><target ref=\"b\"/>"
                      "<label kind=\"guard\">x &gt;= 1</label><label kind=\"assignment\">x = 0</label>"
                      "<nail x=\"1\" y=\"1\"/></transition>"
                      "<location id=\"a\"><name>A</name><label kind=\"invariant\">x &lt;= 2</label>"
                      "<urgent/><committed/></location>"
                      "<location id=\"b\"><name>B</name></location><branchpoint id=\"c\"/>"
                      "<init ref=\"a\"/></template>"},
            OrderCase{"transitionAmongTheLocations",
                      "<template><name>P</name><parameter>int k</parameter><declaration>clock x;</declaration>"
                      "<location id=\"a\"><name>A</name><label kind=\"invariant\">x &lt;= 2</label>"
                      "<urgent/><committed/></location>"
                      "<transition><source ref=\"a\"/><target ref=\"b\"/>"
                      "<label kind=\"guard\">x &gt;= 1</label><label kind=\"assignment\">x = 0</label>"
                      "<nail x=\"1\" y=\"1\"/></transition>"
                      "<init ref=\"a\"/><location id=\"b\"><name>B</name></location><branchpoint id=\"c\"/>"
                      "</template>"},
            OrderCase{"transitionLabelsAndNailsFirst",
                      "<template><name>P</name><parameter>int k</parameter><declaration>clock x;</declaration>"
                      "<location id=\"a\"><name>A</name><label kind=\"invariant\">x &lt;= 2</label>"
                      "<urgent/><committed/></location>"
                      "<location id=\"b\"><name>B</name></location><branchpoint id=\"c\"/>"
                      "<init ref=\"a\"/>"
                      "<transition><nail x=\"1\" y=\"1\"/><label kind=\"guard\">x &gt;= 1</label>"
                      "<target ref=\"b\"/><label kind=\"assignment\">x = 0</label>"
                      "<source ref=\"a\"/></transition></template>"}),
        korven_test::namedBy(&OrderCase::title));

    // An element where its parent cannot take it is refused there, by name
    // and place, saying what the parent holds; nothing present is reported
    // as missing.
    struct PlaceCase
    {
        // Names the misplaced element and its parent, and gives the test its name through namedBy.
        const char* title;
        std::string templateText;
        // A single string and not a list, since each case must produce exactly one report.
        std::string diagnostic;
    };

    // An empty fixture for the table of misplaced elements.
    class XmlOutOfPlaceTest : public ::testing::TestWithParam<PlaceCase>
    {
    };

    // The read goes on after the refusal, which is why the returned message is empty and why the
    // one diagnostic is a real restriction: a reader that lost its place would add errors for what
    // follows.
    TEST_P(XmlOutOfPlaceTest, isRefusedWhereItStands)
    {
        XmlRecorder builder;
        EXPECT_EQ(readDocument(nta(GetParam().templateText, "<system>system P;</system>"), builder), "");
        // Wrapping the string in a list makes extra reports fail the comparison. In
        // initInALocation, for instance, the template has no init in its proper place, yet no
        // missing initial location may be reported in addition.
        EXPECT_EQ(builder.diagnostics(), Calls{GetParam().diagnostic});
    }

    // The path leads to the refused element, with an index for locations and transitions but none
    // for name, declaration, init, source or urgent. The second name in location[1] is thus
    // reported as /nta/template[1]/location[1]/name, without saying that it is the second. The end
    // of each message names the rule of the parent that was broken.
    INSTANTIATE_TEST_SUITE_P(
        Refused, XmlOutOfPlaceTest,
        ::testing::Values(
            PlaceCase{"secondName",
                      "<template><name>P</name><location id=\"a\"><name>A</name><name>B</name></location>"
                      "<init ref=\"a\"/></template>",
                      "Element <name> is out of place: a location has one name at most in "
                      "/nta/template[1]/location[1]/name at line 1 column 0 to line 1 column 1"},
            PlaceCase{"initInALocation",
                      "<template><name>P</name><location id=\"a\"><init ref=\"a\"/></location></template>",
                      "Element <init> is out of place: a location holds a name, labels, urgent and "
                      "committed in /nta/template[1]/location[1]/init at line 1 column 0 to line 1 column 1"},
            PlaceCase{"declarationAfterLocations",
                      "<template><name>P</name><location id=\"a\"/><declaration>int i;</declaration>"
                      "<init ref=\"a\"/></template>",
                      "Element <declaration> is out of place: the name, parameter and declaration of a "
                      "template come before its locations in /nta/template[1]/declaration at line 1 "
                      "column 0 to line 1 column 1"},
            PlaceCase{"secondInit",
                      "<template><name>P</name><location id=\"a\"/><init ref=\"a\"/><init ref=\"a\"/>"
                      "</template>",
                      "Element <init> is out of place: a template has one init in /nta/template[1]/init "
                      "at line 1 column 0 to line 1 column 1"},
            PlaceCase{"secondSource",
                      "<template><name>P</name><location id=\"a\"/><init ref=\"a\"/><transition>"
                      "<source ref=\"a\"/><source ref=\"a\"/><target ref=\"a\"/></transition></template>",
                      "Element <source> is out of place: a transition has one source and one target in "
                      "/nta/template[1]/transition[1]/source at line 1 column 0 to line 1 column 1"},
            PlaceCase{"urgentInATransition",
                      "<template><name>P</name><location id=\"a\"/><init ref=\"a\"/><transition>"
                      "<source ref=\"a\"/><target ref=\"a\"/><urgent/></transition></template>",
                      "Element <urgent> is out of place: a transition holds a source, a target, labels "
                      "and nails in /nta/template[1]/transition[1]/urgent at line 1 column 0 to line 1 "
                      "column 1"}),
        korven_test::namedBy(&PlaceCase::title));

    // A label no reader takes is reported, unless it is an editor's note:
    // a misspelt kind would otherwise drop a guard without a word.
    TEST(XmlLabelTest, warnsOfALabelNothingReads)
    {
        // A recorder keeps warnings in two places that are both used below: as plain text among
        // its errors, and with their positions in its system.
        XmlRecorder builder;
        // Six labels and four expected warnings. The kinds comments and testcodeEnter are passed
        // over in silence, guard is known but does not belong on a location, exponentialrate and
        // invariant do not belong on a transition, and gaurd is not known at all.
        std::string document = nta(
            "<template><name>P</name><declaration>clock x;</declaration>"
            "<location id=\"a\"><label kind=\"guard\">x &gt; 1</label>"
            "<label kind=\"comments\">a note</label></location><init ref=\"a\"/>"
            "<transition><source ref=\"a\"/><target ref=\"a\"/>"
            "<label kind=\"gaurd\">x &gt;= 1</label><label kind=\"exponentialrate\">2</label>"
            "<label kind=\"testcodeEnter\">x</label><label kind=\"invariant\">x &lt;= 1</label>"
            "</transition></template>",
            "<system>system P;</system>");
        EXPECT_EQ(readDocument(document, builder), "");
        // The wording separates an unknown kind from a known one in the wrong place, and the
        // entries follow the order of the labels in the document.
        EXPECT_EQ(builder.errors,
                  (Calls{"warning A label of kind guard is ignored on a location",
                         "warning Unknown label kind gaurd: the label is ignored",
                         "warning A label of kind exponentialrate is ignored on a transition",
                         "warning A label of kind invariant is ignored on a transition"}));
        // The position is not part of the short text in errors, so the first stored warning is
        // written to a stream to see it. Calling front() relies on a warning being there, which
        // the comparison above has just checked but does not enforce.
        std::ostringstream first;
        first << builder.system.getWarnings().front();
        EXPECT_EQ(first.str(), "A label of kind guard is ignored on a location in "
                               "/nta/template[1]/location[1]/label[1] at line 1 column 0 to line 1 "
                               "column 1");
    }

    // An edge holds one guard, synchronisation, update and weight: a second
    // is refused at its label rather than silently replacing the first.
    // Selects add up.
    struct RepeatedLabelCase
    {
        // Written into both labels, which makes the second a repetition of the first.
        const char* kind;
        // The text the edge keeps. It is valid on its own, so a report can only concern the
        // repetition.
        const char* first;
        // Differs from the first text but is equally valid, so a refusal cannot be put down to a
        // syntax error.
        const char* second;
        // Empty for select, the one kind in the table that may be repeated.
        Calls diagnostics;
    };

    // An empty fixture for the table of repeated kinds.
    class XmlRepeatedLabelTest : public ::testing::TestWithParam<RepeatedLabelCase>
    {
    };

    // Checks that the refusal is a diagnostic and leaves the read running, so the remaining
    // document is still taken in and the returned message is empty.
    TEST_P(XmlRepeatedLabelTest, isRefusedUnlessItAddsUp)
    {
        const RepeatedLabelCase& c = GetParam();
        XmlRecorder builder;
        // The declaration supplies the names the cases use: x, n, c and d. The kind is converted
        // to std::string at its first use so that the plus signs after it join strings and not
        // pointers.
        std::string document =
            nta("<declaration>clock x; int n; broadcast chan c, d;</declaration>"
                "<template><name>P</name><location id=\"a\"/><init ref=\"a\"/>"
                "<transition><source ref=\"a\"/><target ref=\"a\"/><label kind=\"" +
                    std::string(c.kind) + "\">" + c.first + "</label><label kind=\"" + c.kind + "\">" +
                    c.second + "</label></transition></template>",
                "<system>system P;</system>");
        EXPECT_EQ(readDocument(document, builder), "");
        EXPECT_EQ(builder.diagnostics(), c.diagnostics);
    }

    // The second label is the one reported, so the path ends in label[2] and the range covers the
    // start of the element and not a place in its text. The two selects bind different names, i
    // and j, and pass without a report.
    INSTANTIATE_TEST_SUITE_P(
        Edges, XmlRepeatedLabelTest,
        ::testing::Values(
            RepeatedLabelCase{"guard", "x &gt;= 1", "x &gt;= 4",
                              {"$Only_one_guard_is_allowed in /nta/template[1]/transition[1]/label[2] at "
                               "line 1 column 0 to line 1 column 1"}},
            RepeatedLabelCase{"synchronisation", "c!", "d!",
                              {"$Only_one_synchronisation_is_allowed in /nta/template[1]/transition[1]/"
                               "label[2] at line 1 column 0 to line 1 column 1"}},
            RepeatedLabelCase{"assignment", "n = 1", "x = 0",
                              {"$Only_one_assignment_is_allowed in /nta/template[1]/transition[1]/label[2] "
                               "at line 1 column 0 to line 1 column 1"}},
            RepeatedLabelCase{"probability", "1", "3",
                              {"$Only_one_probability_is_allowed in /nta/template[1]/transition[1]/label[2] "
                               "at line 1 column 0 to line 1 column 1"}},
            RepeatedLabelCase{"select", "i : int[0,1]", "j : int[0,2]", {}}),
        korven_test::namedBy(&RepeatedLabelCase::kind));

    // The instantiation and the system name templates, so they are parsed
    // after every template wherever they stand: the same model, call for
    // call.
    TEST(XmlDocumentTest, readsTheSystemWhereverItStands)
    {
        // Kept first in each arrangement, because a declaration after the templates is refused, as
        // the table of positions shows.
        const std::string declaration = "<declaration>int n;</declaration>";
        // P has a parameter and is used through two instances, while Q and R go into the system
        // directly. The three keep their relative order in each arrangement, since procBegin
        // follows the order of the document.
        const std::string templates[] = {
            "<template><name>P</name><parameter>const int k</parameter><location id=\"a\"/>"
            "<init ref=\"a\"/></template>",
            "<template><name>Q</name><location id=\"a\"/><init ref=\"a\"/><transition>"
            "<source ref=\"a\"/><target ref=\"a\"/><label kind=\"assignment\">n = 1</label>"
            "</transition></template>",
            "<template><name>R</name><location id=\"a\"/><init ref=\"a\"/></template>"};
        // Refers to P by name, so it can be parsed only once that template is known. Placing it
        // before the templates is what puts this to the test.
        const std::string instantiation = "<instantiation>P1 = P(1); P2 = P(2);</instantiation>";
        const std::string system = "<system>system P1, P2, Q, R;</system>";
        // The second argument of nta is empty because the body already contains a system, and a
        // second one would be refused. The body is added to the checks so that a failure shows
        // which arrangement caused it.
        auto read = [](const std::string& body) {
            XmlRecorder builder;
            EXPECT_EQ(readDocument(nta(body, ""), builder), "") << body;
            EXPECT_EQ(builder.errors, Calls{}) << body;
            return builder.callsStartingWith(
                {"proc", "decl", "expr", "type", "instantiation", "process", "endOfModel"});
        };
        // The conventional order is the reference: declaration, templates, instantiation, system.
        const Calls usual =
            read(declaration + templates[0] + templates[1] + templates[2] + instantiation + system);
        // Makes sure the reference reached the end of the model. Otherwise reads that all stopped
        // early at the same point would compare as equal.
        EXPECT_EQ(usual.back(), "endOfModel()");
        // Three arrangements: system and instantiation both ahead of the templates and in reverse
        // order, both scattered among the templates, and the instantiation alone ahead of them.
        for (const std::string& body :
             {declaration + system + instantiation + templates[0] + templates[1] + templates[2],
              declaration + templates[0] + system + templates[1] + instantiation + templates[2],
              declaration + instantiation + templates[0] + templates[1] + templates[2] + system})
            EXPECT_EQ(read(body), usual) << body;
    }

    // A builder whose edges cannot begin.
    class RefusingEdges : public XmlRecorder
    {
    public:
        // Records the call through the base class before throwing, so that the test can see that
        // the edge was attempted and with which arguments.
        void procEdgeBegin(const char* from, const char* to, bool control,
                           const char* action) override
        {
            XmlRecorder::procEdgeBegin(from, to, control, action);
            // Thrown into the reader from within a builder call. The test below expects the text
            // to reappear unchanged as an error.
            throw ZEPH::TypeException("$No_such_location_or_branchpoint_(source)");
        }
    };

    // A fault raised by the builder costs one element and not the document. After the throw
    // neither the guard's exprId nor procEdgeEnd may follow, but procEnd, process and endOfModel
    // must.
    TEST(XmlDocumentTest, reportsABuilderFaultAndSkipsTheRestOfItsElement)
    {
        RefusingEdges builder;
        // The label on the refused edge is valid, so its absence from the calls shows that it was
        // skipped and not that it failed to parse.
        std::string document = nta(oneLocation +
                                       "<transition><source ref=\"a\"/><target ref=\"a\"/>"
                                       "<label kind=\"guard\">x</label></transition></template>",
                                   "<system>system P;</system>");
        EXPECT_EQ(readDocument(document, builder), "");
        // The edge is read whole before it begins, so its own label is not
        // taken for the next element of the template.
        EXPECT_EQ(builder.callsStartingWith({"proc", "expr", "endOfModel"}),
                  (Calls{"procBegin(P, true, , )", "procState(_a, false, false)",
                         "procStateInit(_a)", "procEdgeBegin(_a, _a, true, SKIP)", "procEnd()",
                         "process(P)", "endOfModel()"}));
        // Exactly one error: skipping the edge must not produce a second report about its label or
        // its end.
        EXPECT_EQ(builder.errors, (Calls{"$No_such_location_or_branchpoint_(source)"}));
    }

    // Two routes are covered: an external entity that names a file and an internal one with its
    // text in the document type. Both would declare a variable if their text reached the parser,
    // so the absence of declVar calls shows that neither did.
    TEST(XmlSafetyTest, neitherLoadsNorSubstitutesEntities)
    {
        // The file is really created, with a declaration the parser would accept. With a file that
        // does not exist the test would pass even if the reader tried to load it.
        std::string secret = ::testing::TempDir() + "xml_reader_test_secret.txt";
        {
            std::ofstream out(secret);
            out << "int leaked;";
        }
        XmlRecorder builder;
        // The external entity is used in the global declaration and the internal one in the
        // declaration of the template, so both places that read declarations are tried.
        std::string document = "<?xml version=\"1.0\"?>\n"
                               "<!DOCTYPE nta [<!ENTITY outside SYSTEM \"file://" +
                               secret +
                               "\"><!ENTITY inside \"int inner;\">]>\n"
                               "<nta><declaration>&outside;</declaration>"
                               "<template><name>P</name><declaration>&inside;</declaration>"
                               "<location id=\"a\"/><init ref=\"a\"/></template>"
                               "<system>system P;</system></nta>";
        // An entity that is defined but left unexpanded does not end the read, in contrast to the
        // undefinedEntity case above, which is refused with a message.
        EXPECT_EQ(readDocument(document, builder), "");
        EXPECT_EQ(builder.callsStartingWith({"declVar"}), Calls{});
        // Removed after the read, since deleting it earlier would make the check on the external
        // entity meaningless.
        std::remove(secret.c_str());
    }

    // libxml2 refuses a single text of more than 10,000,000 bytes; the read
    // ends with that limit reported at the text's element.
    TEST(XmlSafetyTest, reportsATextOverTheSizeLimitAtItsElement)
    {
        // Also written out in the expected message below, so the two have to be changed together.
        const size_t limit = 10000000;
        // A comment of the given length in bytes.
        auto comment = [](size_t length) { return "/*" + std::string(length - 4, 'x') + "*/"; };
        // The part common to both reports. The path and range of the element are appended in the
        // cases, and the range covers the start of the element, not the place in the text where
        // the limit was passed.
        const std::string tooLong = "$Text_is_too_long._Limit_length_is_10000000_bytes. in ";
        // Local to the test and run in a loop, not as a parameterized suite.
        struct Case
        {
            const char* title;
            std::string document;
            Calls diagnostics;
            // Tells whether endOfModel is expected. It is separate from the diagnostics because an
            // oversized text is reported and then also ends the read before the model is complete.
            bool complete;
        };
        // The limit itself is still accepted: a comment of 10,000,000 bytes reads without a
        // report, and one byte more is refused. The label case goes three over, with one extra
        // byte in the comment and two for the blank and the 1 behind it. Comments are used as
        // filler because they are valid text that declares nothing, so the accepted case stays
        // free of other reports.
        const Case cases[] = {
            {"global declaration",
             nta("<declaration>" + comment(limit + 1) + "</declaration>"),
             {tooLong + "/nta/declaration at line 1 column 0 to line 1 column 1"},
             false},
            {"label of an edge",
             nta("<template><name>P</name><location id=\"a\"/><init ref=\"a\"/><transition>"
                 "<source ref=\"a\"/><target ref=\"a\"/><label kind=\"guard\">" +
                 comment(limit + 1) + " 1</label></transition></template>"),
             {tooLong + "/nta/template[1]/transition[1]/label[1] at line 1 column 0 to line 1 "
                        "column 1"},
             false},
            {"exactly the limit",
             nta("<declaration>" + comment(limit) + "</declaration>", "<system>system P;</system>"),
             {},
             true},
        };
        for (const Case& c : cases)
        {
            // Adds the title to failure output, as the cases share the same lines of code. It is
            // also what avoids printing a document of ten million characters to identify the case.
            SCOPED_TRACE(c.title);
            XmlRecorder builder;
            // The size limit is reported by way of the diagnostics, so the returned message is
            // empty even for the two reads that break off.
            EXPECT_EQ(readDocument(c.document, builder), "");
            EXPECT_EQ(builder.diagnostics(), c.diagnostics);
            // Counting the calls tells an aborted read, with none, from a complete one, with
            // exactly one. An empty returned string alone would not distinguish them.
            EXPECT_EQ(builder.callsStartingWith({"endOfModel"}).size(), c.complete ? 1u : 0u);
        }
    }

    // Entities nested so that a short document stands for a huge text. Expanding it would exhaust
    // time and memory, so coming back at all is part of what is tested.
    TEST(XmlSafetyTest, endsAnExpandingEntityQuickly)
    {
        // The innermost entity is 16 characters long, and each later one multiplies that by 16.
        std::string entities = "<!ENTITY e0 \"xxxxxxxxxxxxxxxx\">";
        // Defines e1 to e11. The length of e11 would be 16 to the power of 12, about 281 trillion
        // characters, from a definition part of roughly a thousand bytes.
        for (int i = 1; i < 12; ++i)
        {
            // Refers to the entity defined one round earlier, so the definitions form a chain that
            // ends at e0 and contains no cycle. The library's message speaks of a loop all the
            // same.
            std::string previous = "&e" + std::to_string(i - 1) + ";";
            std::string value;
            for (int k = 0; k < 16; ++k)
                value += previous;
            entities += "<!ENTITY e" + std::to_string(i) + " \"" + value + "\">";
        }
        // The reference stands in an attribute, where XML has entities expanded as part of the
        // value. In the text of an element it would be left alone, as the test on substitution
        // shows, and the limit would not be reached.
        std::string document = "<?xml version=\"1.0\"?><!DOCTYPE nta [" + entities +
                               "]><nta><template><name>P</name><location id=\"&e11;\"/>"
                               "<init ref=\"a\"/></template><system>system P;</system></nta>";
        XmlRecorder builder;
        // The text reader refuses the expansion, which ends the document
        // before the location is declared.
        EXPECT_EQ(readDocument(document, builder),
                  "Unexpected end of XML document: line 1: Detected an entity reference loop");
        // The location carries the oversized id, so a procState call would mean that the reader
        // had gone on with some value for it.
        EXPECT_EQ(builder.callsStartingWith({"procState"}), Calls{});
    }
}
