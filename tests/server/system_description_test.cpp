/*
 * Compares the exact text that server::writeDiagnostics and server::writeSystemDescription put
 * out, captured by an IoCapture. The diagnostics tests turn running text positions into lines and
 * columns and check how ranges outside the text are pulled back into it. The description tests
 * build a small system by hand and check which names are listed, in what order, and where the
 * closing dots stand.
 */
#include "server/system_description.h"

#include "io_capture.h"

#include "verifier/system/process.h"
#include "verifier/system/symbolic_state.h"
#include "verifier/system/system.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Both ends get the same line number and path, even if their line starts differ; a test that needs
// an end in another part has to set its path afterwards.
ZEPH::diagnostic_t diagnostic(uint32_t lineStart, uint32_t line, const std::string& path,
                              uint32_t start, uint32_t endLineStart, uint32_t end,
                              const std::string& message)
{
    ZEPH::diagnostic_t d;
    d.start = {lineStart, 0, line, path};
    d.end = {endLineStart, 0, line, path};
    d.startPosition = start;
    d.endPosition = end;
    d.message = message;
    return d;
}

TEST(WriteDiagnostics, Items)
{
    struct Case
    {
        const char* name;
        std::vector<ZEPH::diagnostic_t> list;
        std::string written;
    };
    // A column is the position minus the start of its line, plus 1: 104 - 100 + 1 = 5. For the end
    // 4294967295 on a line starting at 0 this gives 4294967296, which no longer fits in 32 bits.
    const Case cases[] = {
        {"an empty list writes nothing", {}, ""},
        {"the first character of a line is column 1",
         {diagnostic(100, 3, "/nta/declaration", 100, 100, 104, "$syntax_error")},
         "warning\n/nta/declaration.\n3 1 3 5\n$syntax_error.\n"},
        {"dots of path and message are doubled",
         {diagnostic(0, 1, "/nta/template.x", 2, 0, 2, "a.b")},
         "warning\n/nta/template..x.\n1 3 1 3\na..b.\n"},
        {"the end of all text does not wrap",
         {diagnostic(10, 2, "/nta", 10, 0, 4294967295u, "m")},
         "warning\n/nta.\n2 1 2 4294967296\nm.\n"},
        {"list order is kept",
         {diagnostic(0, 1, "/a", 0, 0, 0, "first"), diagnostic(0, 1, "/b", 0, 0, 0, "second")},
         "warning\n/a.\n1 1 1 1\nfirst.\nwarning\n/b.\n1 1 1 1\nsecond.\n"},
    };
    for (const Case& c : cases) {
        IoCapture io("");
        // The limit is the largest 32-bit value, so no end in these cases is cut back.
        server::writeDiagnostics("warning", c.list, 4294967295u);
        EXPECT_EQ(io.output(), c.written) << c.name;
    }
}

// Whatever range a diagnostic was given, the reply's lines and columns are
// the text's: here two parts, "/a" from running position 1 (lines at 1 and
// 11) and "/b" from 30; all text ends at 40.
TEST(WriteDiagnostics, PlacesEveryRangeInsideTheText)
{
    // Position 12 on the line starting at 11 is column 2. An end past all text is cut to 40, which
    // on the line starting at 30 is column 11. An end that can't be used repeats the start's line
    // and column.
    const struct
    {
        const char* name;
        ZEPH::diagnostic_t d;
        const char* lines;
    } cases[] = {
        {"a range inside is kept", diagnostic(11, 2, "/a", 12, 11, 15, "m"), "2 2 2 5"},
        {"no particular place is the start of all text",
         diagnostic(1, 1, "/a", 0, 30, 2147483647u, "m"), "1 1 1 1"},
        {"an end beyond all text is its end", diagnostic(30, 1, "/b", 31, 30, 2147483647u, "m"),
         "1 2 1 11"},
        {"an end in another part is the start", diagnostic(11, 2, "/a", 13, 30, 33, "m"),
         "2 3 2 3"},
        {"an end before the start is the start", diagnostic(11, 2, "/a", 14, 11, 12, "m"),
         "2 4 2 4"},
    };
    for (const auto& c : cases) {
        ZEPH::diagnostic_t d = c.d;
        // The helper gave the end the path of the start, but a line starting at 30 belongs to
        // "/b"; without this the case of an end in another part would not arise.
        d.end.path = c.d.end.position == 30 ? "/b" : "/a";
        IoCapture io("");
        server::writeDiagnostics("error", {d}, 40);
        EXPECT_EQ(io.output(), "error\n" + d.start.path + ".\n" + c.lines + "\nm.\n") << c.name;
    }
}

// Clocks t(0), x and the fastest trace's #tau; state variables n and the
// dotted name a.b; the meta variable m and the hidden #depth; two
// processes, one with a parameter whose text holds a dot.
SystemRef describedSystem()
{
    // The order of the calls matters. The clocks are numbered from 0 as they are added, so "#tau"
    // is clock 2, the number the test passes to setTauClock. Adding m between n and a.b shows that
    // the meta variables are listed after all state variables.
    SystemRef system = new System;
    system->addClock("t(0)");
    system->addClock("x");
    system->addStateVariable("n", 0, 3, 0);
    system->addMetaVariable("m", 0, 3, 0);
    system->addStateVariable("a.b", 0, 3, 0);
    system->getDepthVariable();
    system->addClock("#tau");
    ProcessRef p = new Process(0, "P");
    p->setTemplateName("P");
    system->addProcess(p);
    ProcessRef q = new Process(0, "Q(1)");
    q->setTemplateName("T");
    q->addParameter("i", "1.5");
    q->addParameter("j", "2");
    system->addProcess(q);
    return system;
}

TEST(WriteSystemDescription, Variants)
{
    // Names in these lists keep their dots single, as a.b shows, while parameter texts further
    // down are doubled. Neither "#depth" nor the fastest trace's clock appears.
    const std::string lists = "n a.b m \n.\nt(0) x \n.\n";
    struct Case
    {
        int variant;
        int32_t tau;
        std::string written;
    };
    // Variant 3 writes one more dot line after each process than variant 2. In both, one last dot
    // line closes the list of processes.
    const Case cases[] = {
        {2, 2, lists + "P\nP\n.\nQ(1)\nT\ni\n1..5.\nj\n2.\n.\n.\n"},
        {3, 2, lists + "P\nP\n.\n.\nQ(1)\nT\ni\n1..5.\nj\n2.\n.\n.\n.\n"},
        // Without a fastest trace the clock is an ordinary one.
        {2, -1, "n a.b m \n.\nt(0) x #tau \n.\nP\nP\n.\nQ(1)\nT\ni\n1..5.\nj\n2.\n.\n.\n"},
    };
    const SystemRef system = describedSystem();
    for (const Case& c : cases) {
        IoCapture io("");
        // All cases share one system, so each must set the clock again before writing.
        system->setTauClock(c.tau);
        server::writeSystemDescription(*system, c.variant);
        EXPECT_EQ(io.output(), c.written) << "variant " << c.variant << ", tau " << c.tau;
    }
}

TEST(WriteSystemDescription, EmptyListsKeepTheirEnds)
{
    SystemRef system = new System;
    IoCapture io("");
    server::writeSystemDescription(*system, 3);
    // Each empty list of names still has its newline and its dot; the last dot closes the
    // processes.
    EXPECT_EQ(io.output(), "\n.\n\n.\n.\n");
}

} // namespace
