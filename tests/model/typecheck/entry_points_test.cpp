/*
 * Drives the entry points for XML, text, files and single expressions, and pins what a caller
 * learns from the result and what only from the system's diagnostics. The XML readers return 0
 * even for a model with errors, so the error list has to be consulted, while the text readers
 * return false for such a model. Several tests also capture standard error to show that nothing is
 * written there. Each model is read into a TimedAutomataSystem of its own, so the counts and lists
 * belong to one read.
 */
#include "checked_model.h"

#include <cstdio>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

using namespace ZEPH;

namespace
{
    // Wraps declarations in a small XML document with one template and one location. The text is
    // inserted unescaped, so it must not contain characters such as < or & that XML reserves.
    std::string nta(const std::string& declarations)
    {
        return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<nta>"
               "<declaration>" + declarations + "</declaration>"
               "<template><name>P</name><location id=\"a\"><name>A</name></location>"
               "<init ref=\"a\"/></template>"
               "<system>system P;</system></nta>";
    }

    const char* const typeError = "int x; const int N = x;";
    // Holds the fault of typeError plus a missing initialiser. If type checking ran despite the
    // parse error, the compile-time message would appear as well.
    const char* const syntaxAndTypeError = "int x; const int N = x; int y = ;";

    // A sound model whose sizes agree: with N = 2, id runs from 0 to 1, appr has two channels, and
    // Train(0) and Train(1) use one each. The local array has N + 1 = 3 elements, which is legal
    // because N is constant.
    const char* const trainGate = R"(<?xml version="1.0" encoding="utf-8"?>
<nta>
  <declaration>const int N = 2; chan appr[N], stop; int[0,N] queue;</declaration>
  <template>
    <name>Train</name>
    <parameter>const int[0,N-1] id</parameter>
    <declaration>clock x; int a[N + 1];</declaration>
    <location id="id0"><name>Safe</name></location>
    <location id="id1"><name>Appr</name><label kind="invariant">x &lt;= 20</label></location>
    <init ref="id0"/>
    <transition><source ref="id0"/><target ref="id1"/>
      <label kind="synchronisation">appr[id]!</label></transition>
    <transition><source ref="id1"/><target ref="id0"/>
      <label kind="guard">x &gt;= 10</label></transition>
  </template>
  <instantiation>T0 = Train(0); T1 = Train(1);</instantiation>
  <system>system T0, T1;</system>
</nta>)";

    // Returns what run writes to standard error. GoogleTest allows one such capture at a time, so
    // calls must not be nested.
    std::string stderrOf(const std::function<void()>& run)
    {
        ::testing::internal::CaptureStderr();
        run();
        return ::testing::internal::GetCapturedStderr();
    }
}

TEST(EntryPoints, aSoundXmlModelReadsWithoutDiagnostics)
{
    TimedAutomataSystem system;
    // The result alone would not prove the model sound, as 0 is also returned for models with
    // errors; hence the two lists below.
    EXPECT_EQ(0, buildSystemFromXmlBuffer(trainGate, &system, true));
    EXPECT_EQ(std::vector<std::string>{}, checked::messages(system.getErrors()));
    EXPECT_EQ(std::vector<std::string>{}, checked::messages(system.getWarnings()));
}

TEST(EntryPoints, aModelWithAParseErrorIsNotTypeChecked)
{
    TimedAutomataSystem xml;
    std::string written;
    // Starts at a value other than the expected 0, so that the 0 must come from the call.
    int result = 1;
    std::string document = nta(syntaxAndTypeError);
    written = stderrOf([&] { result = buildSystemFromXmlBuffer(document.c_str(), &xml, true); });
    EXPECT_EQ(0, result);
    // This has to be fatal, because the next line indexes the first error.
    ASSERT_EQ(1u, xml.getErrors().size());
    // rfind with position 0 yields 0 only if the message begins with the prefix; the rest of the
    // message is left open.
    EXPECT_EQ(0u, xml.getErrors()[0].message.rfind("$syntax_error", 0)) << xml.getErrors()[0].message;
    EXPECT_EQ("", written);

    TimedAutomataSystem text;
    std::string model = std::string(syntaxAndTypeError) + "\nsystem P;";
    written = stderrOf([&] { EXPECT_FALSE(buildSystemFromTextBuffer(model.c_str(), &text, true)); });
    // The number of syntax errors is not fixed for the text route; only the absence of the type
    // error matters.
    for (const auto& d : text.getErrors())
        EXPECT_EQ(std::string::npos, d.message.find("compile_time")) << d.message;
    EXPECT_EQ("", written);
}

// The same fault goes through both routes: XML yields 0 and text yields false, yet both record the
// same single message.
TEST(EntryPoints, aTypeErrorAloneFailsTheTextEntryButNotTheXmlResult)
{
    TimedAutomataSystem xml;
    std::string document = nta(typeError);
    // The error is the client's to show; standard error is nobody's channel.
    EXPECT_EQ("", stderrOf([&] { EXPECT_EQ(0, buildSystemFromXmlBuffer(document.c_str(), &xml, true)); }));
    EXPECT_EQ(std::vector<std::string>{"$Must_be_computable_at_compile_time"}, checked::messages(xml.getErrors()));
    // For XML input a position also carries the path of the element that holds the faulty text.
    EXPECT_EQ("/nta/declaration", xml.getErrors()[0].start.path);

    TimedAutomataSystem text;
    std::string model =
        std::string(typeError) + "\nprocess P() { state l; init l; }\nsystem P;";
    stderrOf([&] { EXPECT_FALSE(buildSystemFromTextBuffer(model.c_str(), &text, true)); });
    EXPECT_EQ(std::vector<std::string>{"$Must_be_computable_at_compile_time"}, checked::messages(text.getErrors()));
}

TEST(EntryPoints, filesAreReadLikeBuffers)
{
    std::string name = ::testing::TempDir() + "typecheck_entry_model.xml";
    {
        // The inner block closes the stream, which flushes the document to disk before the reader
        // opens it.
        std::ofstream out(name);
        out << nta(typeError);
    }
    TimedAutomataSystem xml;
    stderrOf([&] { EXPECT_EQ(0, buildSystemFromXmlFile(name.c_str(), &xml, true)); });
    EXPECT_EQ(std::vector<std::string>{"$Must_be_computable_at_compile_time"}, checked::messages(xml.getErrors()));
    std::remove(name.c_str());

    FILE* file = std::tmpfile();
    ASSERT_NE(nullptr, file);
    std::string model = "int x; const int N = x;\nprocess P() { state l; init l; }\nsystem P;";
    std::fputs(model.c_str(), file);
    // Writing leaves the position at the end of the file, so without rewinding the reader would
    // find no text.
    std::rewind(file);
    TimedAutomataSystem text;
    stderrOf([&] { EXPECT_FALSE(buildSystemFromTextFile(file, &text, true)); });
    // The test opened the stream and closes it itself, after the reader has returned.
    std::fclose(file);
    EXPECT_EQ(std::vector<std::string>{"$Must_be_computable_at_compile_time"}, checked::messages(text.getErrors()));

    // The counterpart without faults, showing that the file reader can also return true.
    FILE* clean = std::tmpfile();
    ASSERT_NE(nullptr, clean);
    std::fputs("const int N = 2; int a[N];\nprocess P() { state l; init l; }\nsystem P;", clean);
    std::rewind(clean);
    TimedAutomataSystem sound;
    EXPECT_TRUE(buildSystemFromTextFile(clean, &sound, true));
    std::fclose(clean);
}

TEST(EntryPoints, anXmlFileThatCannotBeOpenedLeavesTheSystemUnchecked)
{
    TimedAutomataSystem system;
    std::string written;
    // Starts at 0, the result of a successful read, so that -1 must come from the failed open.
    int result = 0;
    written = stderrOf([&] { result = buildSystemFromXmlFile("/nonexistent/model.xml", &system, true); });
    EXPECT_EQ(-1, result);
    EXPECT_EQ("", written);
}

TEST(EntryPoints, anExpressionAgainstASystemInErrorStaysUntyped)
{
    TimedAutomataSystem system;
    // The clock and the channel come before the syntax error, so the expressions below can still
    // refer to them.
    std::string model = "clock x; chan c; int y = ;\nprocess P() { state l; init l; }\nsystem P;";
    ASSERT_FALSE(buildSystemFromTextBuffer(model.c_str(), &system, true));
    // The count is kept because the system already has errors; only an increase would reveal a new
    // report.
    size_t before = system.getErrors().size();

    // The tree is built, with PLUS at its root, but its type stays unknown. Against a sound system
    // "x + 1" would be typed as a clock.
    expr_t sum = buildExpressionFromText("x + 1", &system, true);
    ASSERT_FALSE(sum.empty());
    EXPECT_EQ(PLUS, sum.getKind());
    EXPECT_TRUE(sum.getType().isUnknown());
    // A channel is no number, so this would draw an error if it were type checked.
    expr_t wrong = buildExpressionFromText("sqrt(c)", &system, true);
    ASSERT_FALSE(wrong.empty());
    EXPECT_EQ(before, system.getErrors().size());
}

// The system is new and nothing was read into it, so the error found at the end stems from the
// empty text itself.
TEST(EntryPoints, anExpressionThatBuildsNothingIsEmpty)
{
    TimedAutomataSystem system;
    expr_t nothing = buildExpressionFromText("", &system, true);
    EXPECT_TRUE(nothing.empty());
    EXPECT_TRUE(system.hasErrors());
}
