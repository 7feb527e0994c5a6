/*
 * Wraps fragments of XML charts into whole documents, reads them into an XmlRecorder and compares
 * what the recorder holds: builder calls, positioned diagnostics and chart names. Trouble shows in
 * two ways. A fault in the structure ends the read, and readDocument returns its message; an empty
 * string means that the read ran to the end. Other errors become diagnostics with a path and a
 * position, and the read carries on, though an overflowing location leads to both.
 */
#include "xml_test_support.h"
#include "tests/case_name.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    using Calls = std::vector<std::string>;

    // Messages and anchors refer to the ids, while the recorded calls show the names: i0 appears
    // as Train(1) and i1 as Gate. The names also take different routes through the builder:
    // Train(1) has an argument, so a begin and an end call enclose it, whereas Gate is reported in
    // one call.
    const std::string instances = "<instance id=\"i0\"><name>Train(1)</name></instance>"
                                  "<instance id=\"i1\" x=\"3\"><name>Gate</name></instance>";

    // Writes the source before the target, the order the reader insists on. An empty label leaves
    // the label element out. The location is text, so that cases can pass a blank, a sign or a
    // value out of range.
    std::string message(const char* from, const char* to, const std::string& location,
                        const std::string& label = "<label kind=\"message\">m</label>")
    {
        return std::string("<message><source ref=\"") + from + "\"/><target ref=\"" + to +
               "\"/><lsclocation>" + location + "</lsclocation>" + label + "</message>";
    }

    // The body lands inside an open lsc element, so a body with its own closing and opening lsc
    // tags can start a second chart, which the closing tag added here then ends. A caller that
    // replaces the head has to supply the name again.
    std::string chart(const std::string& body, const std::string& head = "<name>C</name>")
    {
        return nta("<lsc>" + head + body + "</lsc>", "<system>system C;</system>");
    }

    // The prechart location 50 decides the last argument of procMessage: 30 lies before it and
    // gives 1, 70 gives 0. The condition at 80 and the update at 90 get 0 as well; the final 1 of
    // procCondition comes from the temperature hot. The two yloccoord elements leave no trace in
    // the calls, and the blank in front of 70 is skipped.
    TEST(XmlChartTest, reportsEveryPartOfAChartInDocumentOrder)
    {
        XmlRecorder builder;
        std::string document = chart(
            "<declaration>int v;</declaration>"
            "<yloccoord number=\"0\" y=\"10\"/><yloccoord number=\"1\" y=\"20\"></yloccoord>" +
                instances + "<prechart><lsclocation>50</lsclocation></prechart>" +
                message("i0", "i1", "30") + message("i1", "i0", " 70") +
                "<condition><anchor instanceid=\"i0\"/><anchor instanceid=\"i1\"></anchor>"
                "<lsclocation>80</lsclocation><temperature>hot</temperature>"
                "<label kind=\"condition\">v &gt; 0</label></condition>"
                "<update><anchor instanceid=\"i1\"/><lsclocation>90</lsclocation>"
                "<label kind=\"update\">v = 1</label></update>",
            "<name>C</name><parameter>const int n</parameter><type>Universal</type>"
            "<mode>invariant</mode>");
        EXPECT_EQ(readDocument(document, builder), "");
        EXPECT_EQ(builder.text(),
                  "typeInt(1)\ndeclParameter(n, false)\n"
                  "procBegin(C, false, Universal, invariant)\n"
                  "typeInt(0)\ntypeDuplicate()\ndeclVar(v, false)\ntypePop()\n"
                  "procInstanceLine()\ninstanceNameBegin(Train)\nexprNar(1)\n"
                  "instancNameEnd(Train, 1)\n"
                  "procInstanceLine()\ninstanceName(Gate, false)\n"
                  "hasPrechart(true)\n"
                  "procMessage(Train(1), Gate, 30, 1)\nexprId(m)\nprocMessage(0)\n"
                  "procMessage(Gate, Train(1), 70, 0)\nexprId(m)\nprocMessage(0)\n"
                  "procCondition(Train(1) Gate, 80, 0, 1)\n"
                  "exprId(v)\nexprNar(0)\nexprBinary(GT)\nprocCondition()\n"
                  "procLscUpdate(Gate, 90, 0)\n"
                  "exprId(v)\nexprNar(1)\nexprAssignment(ASSIGN)\nprocLscUpdate()\n"
                  "procEnd()\nprocess(C)\nendOfModel()\n");
        EXPECT_EQ(builder.errors, Calls{});
        EXPECT_EQ(builder.chartNames, (std::list<std::string>{"C"}));
    }

    struct PrechartCase
    {
        const char* title;
        std::string prechart;
        Calls calls;
    };

    class XmlPrechartTest : public ::testing::TestWithParam<PrechartCase>
    {
    };

    // Messages at 30, 70 and 50 follow the prechart of each case, so a prechart at 50 is also
    // tested on its very border.
    TEST_P(XmlPrechartTest, placesMessagesBeforeThePrechartLocationInIt)
    {
        XmlRecorder builder;
        std::string document = chart(instances + GetParam().prechart + message("i0", "i1", "30") +
                                     message("i1", "i0", "70") + message("i1", "i0", "50"));
        EXPECT_EQ(readDocument(document, builder), "");
        // The letter after the parenthesis selects the calls that start with an instance name, T
        // for Train(1) and G for Gate, and leaves out the procMessage(0) calls made for the
        // labels.
        EXPECT_EQ(builder.callsStartingWith({"hasPrechart", "procMessage(T", "procMessage(G"}),
                  GetParam().calls);
    }

    // A message belongs to the prechart when its location is strictly smaller: with 50, the
    // message at 30 gives 1 and the one at 50 gives 0. 42abc is read as 42, so 30 still lies
    // before it. For abc and -7 a prechart is reported, but none of the messages lies before 0 or
    // -7. Without the element, hasPrechart is false and the flags are all 0.
    INSTANTIATE_TEST_SUITE_P(
        Charts, XmlPrechartTest,
        ::testing::Values(
            PrechartCase{"at50",
                         "<prechart><lsclocation>50</lsclocation></prechart>",
                         {"hasPrechart(true)", "procMessage(Train(1), Gate, 30, 1)",
                          "procMessage(Gate, Train(1), 70, 0)",
                          "procMessage(Gate, Train(1), 50, 0)"}},
            PrechartCase{"none", "",
                         {"hasPrechart(false)", "procMessage(Train(1), Gate, 30, 0)",
                          "procMessage(Gate, Train(1), 70, 0)",
                          "procMessage(Gate, Train(1), 50, 0)"}},
            // Only the leading digits count.
            PrechartCase{"trailingText",
                         "<prechart><lsclocation>42abc</lsclocation></prechart>",
                         {"hasPrechart(true)", "procMessage(Train(1), Gate, 30, 1)",
                          "procMessage(Gate, Train(1), 70, 0)",
                          "procMessage(Gate, Train(1), 50, 0)"}},
            // A text without digits is 0, not a missing location.
            PrechartCase{"noDigits",
                         "<prechart><lsclocation>abc</lsclocation></prechart>",
                         {"hasPrechart(true)", "procMessage(Train(1), Gate, 30, 0)",
                          "procMessage(Gate, Train(1), 70, 0)",
                          "procMessage(Gate, Train(1), 50, 0)"}},
            PrechartCase{"negative",
                         "<prechart><lsclocation>-7</lsclocation></prechart>",
                         {"hasPrechart(true)", "procMessage(Train(1), Gate, 30, 0)",
                          "procMessage(Gate, Train(1), 70, 0)",
                          "procMessage(Gate, Train(1), 50, 0)"}}),
        [](const auto& info) { return std::string(info.param.title); });

    // The body follows the shared instances inside the chart, and message is the text of the fault
    // that ends the read.
    struct ChartFaultCase
    {
        const char* title;
        std::string body;
        const char* message;
    };

    class XmlChartFaultTest : public ::testing::TestWithParam<ChartFaultCase>
    {
    };

    TEST_P(XmlChartFaultTest, endsTheRead)
    {
        XmlRecorder builder;
        EXPECT_EQ(readDocument(chart(instances + GetParam().body), builder), GetParam().message);
    }

    // A message location of -1 is treated like a missing one. 4294967326 is 2 to the power of 32
    // plus 30, so a value cut to 32 bits would pass as the valid location 30; it has to be refused
    // instead. Order counts too: a target ahead of the source is reported as a missing source,
    // although that element is there. An unknown id is named in the fault, whereas an anchor
    // without an id gives the bare text.
    INSTANTIATE_TEST_SUITE_P(
        Charts, XmlChartFaultTest,
        ::testing::Values(
            ChartFaultCase{"locationMinusOne", message("i0", "i1", "-1"), "Missing LSC location"},
            ChartFaultCase{"locationWithoutText",
                           "<message><source ref=\"i0\"/><target ref=\"i1\"/>"
                           "<lsclocation></lsclocation></message>",
                           "Missing LSC location"},
            ChartFaultCase{"noLocation",
                           "<message><source ref=\"i0\"/><target ref=\"i1\"/>"
                           "<label kind=\"message\">m</label></message>",
                           "Missing LSC location"},
            ChartFaultCase{"locationOutOfRange", message("i0", "i1", "4294967326"),
                           "Missing LSC location"},
            ChartFaultCase{"prechartWithoutLocation", "<prechart></prechart>",
                           "Missing LSC location"},
            ChartFaultCase{"messageTargetFirst",
                           "<message><target ref=\"i1\"/><source ref=\"i0\"/></message>",
                           "Missing source element"},
            ChartFaultCase{"unknownInstance", message("i0", "i9", "5"), "Missing reference: i9"},
            ChartFaultCase{"conditionWithoutAnchor",
                           "<condition><lsclocation>5</lsclocation></condition>",
                           "Missing anchor element"},
            ChartFaultCase{"conditionWithoutTemperature",
                           "<condition><anchor instanceid=\"i0\"/><lsclocation>5</lsclocation>"
                           "<label kind=\"condition\">true</label></condition>",
                           "Missing temperature"},
            ChartFaultCase{"anchorWithoutId",
                           "<update><anchor/><lsclocation>5</lsclocation></update>",
                           "Missing reference"},
            ChartFaultCase{"updateWithoutAnchor",
                           "<update><lsclocation>5</lsclocation></update>",
                           "Missing anchor element"},
            // An id names an instance of its own chart only.
            ChartFaultCase{"instanceOfAnEarlierChart",
                           "</lsc><lsc><name>D</name><instance id=\"j0\"><name>G</name>"
                           "</instance>" +
                               message("j0", "i0", "5"),
                           "Missing reference: i0"}),
        [](const auto& info) { return std::string(info.param.title); });

    // The default empty ending means that the diagnostics did not stop the read; a case whose
    // error also ends it has to set ending as well.
    struct ChartDiagnosticCase
    {
        const char* title;
        std::string body;
        std::string head;
        Calls diagnostics;
        const char* ending = "";
    };

    class XmlChartDiagnosticTest : public ::testing::TestWithParam<ChartDiagnosticCase>
    {
    };

    TEST_P(XmlChartDiagnosticTest, pointsIntoItsElement)
    {
        XmlRecorder builder;
        EXPECT_EQ(readDocument(chart(GetParam().body, GetParam().head), builder),
                  GetParam().ending);
        EXPECT_EQ(builder.diagnostics(), GetParam().diagnostics);
    }

    // Paths say lscTemplate where the document says lsc, and their indices start at 1. Columns
    // start at 0 and the end lies one past the last character: the temperature cold spans 0 to 4.
    // A missing message or update label gets the span 0 to 1. The type eXistential is recognised
    // in spite of its capital. 2147483648 is one more than a 32-bit int can hold; its span of 11
    // counts the blank and the ten digits, and the location then counts as missing, which ends the
    // read.
    INSTANTIATE_TEST_SUITE_P(
        Charts, XmlChartDiagnosticTest,
        ::testing::Values(
            ChartDiagnosticCase{
                "labelOfTheSecondMessage",
                instances + message("i0", "i1", "1") +
                    message("i1", "i0", "2", "<label kind=\"message\">a +</label>"),
                "<name>C</name>",
                {"$syntax_error: $unexpected end of text in /nta/lscTemplate[1]/message[2]/label[1] "
                 "at line 1 column 2 to line 1 column 3"}},
            ChartDiagnosticCase{"messageWithoutLabel", instances + message("i0", "i1", "1", ""),
                                "<name>C</name>",
                                {"$Message_label_is_required in /nta/lscTemplate[1]/message[1] "
                                 "at line 1 column 0 to line 1 column 1"}},
            ChartDiagnosticCase{
                "updateWithoutLabel",
                instances + "<update><anchor instanceid=\"i0\"/><lsclocation>5</lsclocation>"
                            "</update>",
                "<name>C</name>",
                {"$Update_label_is_required in /nta/lscTemplate[1]/update[1] at line 1 column 0 "
                 "to line 1 column 1"}},
            // A condition without label points at its temperature.
            ChartDiagnosticCase{
                "conditionWithoutLabel",
                instances + "<condition><anchor instanceid=\"i0\"/><lsclocation>5</lsclocation>"
                            "<temperature>cold</temperature></condition>",
                "<name>C</name>",
                {"$Condition_label_is_required in /nta/lscTemplate[1]/condition[1]/temperature[1] "
                 "at line 1 column 0 to line 1 column 4"}},
            ChartDiagnosticCase{
                "existentialWithPrechart",
                instances + "<prechart><lsclocation>5</lsclocation></prechart>",
                "<name>C</name><type>eXistential</type>",
                {"$Existential_charts_must_not_have_prechart in /nta/lscTemplate[1]/prechart at "
                 "line 1 column 0 to line 1 column 1"}},
            ChartDiagnosticCase{"instanceWithoutName",
                                "<instance id=\"i0\"></instance><instance id=\"i1\"><name/>"
                                "</instance>",
                                "<name>C</name>",
                                // The empty name is parsed all the same, at the start of
                                // the element the search for a name stopped on.
                                {"$Instance_name_is_required in /nta/lscTemplate[1]/instance[1] "
                                 "at line 1 column 0 to line 1 column 1",
                                 "$syntax_error: $unexpected end of text in /nta/lscTemplate[1]/instance[2] "
                                 "at line 1 column 0 to line 1 column 0",
                                 "$Instance_name_is_required in /nta/lscTemplate[1]/instance[2] "
                                 "at line 1 column 0 to line 1 column 1",
                                 "$syntax_error: $unexpected end of text in /nta/system at line 1 column 0 "
                                 "to line 1 column 0"}},
            ChartDiagnosticCase{"instanceWithoutId",
                                "<instance><name>G</name></instance>",
                                "<name>C</name>",
                                {"$Missing_id_attribute in /nta/lscTemplate[1]/instance[1] at "
                                 "line 1 column 0 to line 1 column 1"}},
            ChartDiagnosticCase{"locationOutOfRange",
                                instances + "<prechart><lsclocation> 2147483648</lsclocation>"
                                            "</prechart>",
                                "<name>C</name>",
                                {"$Overflow in /nta/lscTemplate[1]/prechart/lsclocation at line "
                                 "1 column 0 to line 1 column 11"},
                                "Missing LSC location"}),
        [](const auto& info) { return std::string(info.param.title); });

    // Blanks around the word are dropped, but case counts: Hot gives 0, the same as cold. The
    // chart type is matched more loosely, as eXistential is accepted there.
    TEST(XmlChartTest, readsTheTemperatureExactly)
    {
        for (const auto& [temperature, hot] :
             std::vector<std::pair<std::string, int>>{{"hot", 1}, {" hot ", 1}, {"Hot", 0},
                                                      {"cold", 0}})
        {
            // A fresh recorder per round keeps the calls of one temperature out of the next
            // comparison.
            XmlRecorder builder;
            std::string document =
                chart(instances + "<condition><anchor instanceid=\"i1\"/><lsclocation>4"
                                  "</lsclocation><temperature>" +
                      temperature + "</temperature><label kind=\"condition\">true</label>"
                                    "</condition>");
            EXPECT_EQ(readDocument(document, builder), "");
            // The G picks the call that names the instance Gate and passes over the
            // procCondition() call made for the label.
            EXPECT_EQ(builder.callsStartingWith({"procCondition(G"}),
                      Calls{"procCondition(Gate, 4, 0, " + std::to_string(hot) + ")"})
                << temperature;
        }
    }

    // The document has four charts but three procBegin calls: the empty lsc element is passed
    // over, while the last one, which has a mode but no name, is still opened under an empty name.
    // chartNames follows the same rule. A missing type or mode is passed on as empty text.
    TEST(XmlChartTest, namesEachChartAndReadsItsTypeAndMode)
    {
        XmlRecorder builder;
        std::string document =
            nta("<lsc><name>A</name><type>existential</type><mode>initial</mode></lsc>"
                "<lsc><name>B</name></lsc><lsc/><lsc><mode>iterative</mode></lsc>",
                "<system>system A;</system>");
        EXPECT_EQ(readDocument(document, builder), "");
        EXPECT_EQ(builder.callsStartingWith({"procBegin", "hasPrechart"}),
                  (Calls{"procBegin(A, false, existential, initial)", "hasPrechart(false)",
                         "procBegin(B, false, , )", "hasPrechart(false)",
                         "procBegin(, false, , iterative)", "hasPrechart(false)"}));
        EXPECT_EQ(builder.chartNames, (std::list<std::string>{"A", "B", ""}));
    }
}
