// Throughput of the model front end: the scanner, the parser and the
// builders over generated declarations, function bodies and a document of
// many small templates, each some megabytes long.
#include "model/core/system.h"
#include "model/parser/parser.h"
#include "model/parser/system_builder.h"
#include "model/parser/xml_reader.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace {

// Factor for the benchmark arguments: 1 asks for 1048576 bytes. The generators measure their text
// only between whole groups, so the result runs somewhat past the size asked for.
constexpr std::size_t megabyte = 1 << 20;

// Global declarations of every kind a model holds, each name new.
std::string declarations(std::size_t bytes)
{
    std::string text;
    for (std::size_t i = 0; text.size() < bytes; ++i) {
        std::string n = std::to_string(i);
        // The value runs from 2 (i = 0) to 8 (i = 6) and repeats. It serves below as array size
        // and upper bound, so it must stay positive, and at least 1 for the counter's initial
        // value to fit its range.
        text += "const int N" + n + " = " + n + " % 7 + 2;\n";
        text += "int[0, N" + n + "] counter" + n + " = 1;\n";
        text += "clock x" + n + ", y" + n + ";\n";
        text += "bool flags" + n + "[N" + n + "] = { true, false };\n";
        text += "typedef struct { int a; bool b; int[-5, 5] c[3]; } record" + n + ";\n";
        text += "record" + n + " table" + n + "[2];\n";
        text += "urgent broadcast chan go" + n + ";\n";
        // Refers to names declared earlier in the same group, so the order of these lines matters.
        text += "meta int scratch" + n + " = (N" + n + " * 3 + counter" + n +
                ") / 2 - (N" + n + " << 1);\n";
    }
    return text;
}

// Functions whose bodies use every statement form.
std::string functions(std::size_t bytes)
{
    // Declared once, ahead of the loop, because every generated body uses both.
    std::string text = "int total;\nint data[10];\n";
    for (std::size_t i = 0; text.size() < bytes; ++i) {
        std::string n = std::to_string(i);
        // Only the function name needs the number: parameters and locals have a scope of their own
        // and can repeat.
        text += "int f" + n + "(int a, int &b, const int c[10])\n{\n"
                "    int i, acc = 0;\n"
                "    for (i = 0; i < 10; i++) {\n"
                "        if (c[i] > a && b != i) acc += c[i] * 2; else acc -= b--;\n"
                "    }\n"
                "    while (acc > 100) { acc = acc / 2; total++; }\n"
                "    do { b = b + 1; } while (b < a);\n"
                "    for (j : int[0, 9]) data[j] = (j == a) ? acc : data[j] + 1;\n"
                "    return a + b * (acc - c[0]);\n"
                "}\n";
    }
    return text;
}

// A document of small templates: locations with invariants, branchpoints and
// edges with every kind of label.
std::string document(std::size_t bytes)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<nta>\n"
                       "<declaration>clock x; int v; chan c; broadcast chan b;</declaration>\n";
    // Gathered apart because both must follow the last template. The loop condition doesn't count
    // them, so the document exceeds the requested size by their length as well.
    std::string instances, system = "system ";
    for (std::size_t t = 0; text.size() < bytes; ++t) {
        std::string n = std::to_string(t);
        text += "<template><name>P" + n + "</name><parameter>int k, int &amp;r</parameter>\n"
                "<declaration>clock y; int i = 0;</declaration>\n";
        const int locations = 12;
        for (int l = 0; l < locations; ++l) {
            // Template and location number together keep the id unique in the whole document, as
            // in id3_7; the init and transition references below rebuild the same string.
            std::string id = "id" + n + "_" + std::to_string(l);
            text += "<location id=\"" + id + "\" x=\"0\" y=\"" + std::to_string(l * 40) + "\">"
                    "<name x=\"5\" y=\"5\">L" + std::to_string(l) + "</name>"
                    "<label kind=\"invariant\" x=\"0\" y=\"0\">x &lt;= k + " +
                    std::to_string(l) + " &amp;&amp; y &lt;= 10</label>";
            // Holds for locations 3, 7 and 11 of the 12.
            if (l % 4 == 3)
                text += "<committed/>";
            text += "</location>\n";
        }
        text += "<init ref=\"id" + n + "_0\"/>\n";
        // A second loop, so that every location stands in the document before a transition refers
        // to it.
        for (int l = 0; l < locations; ++l) {
            std::string from = "id" + n + "_" + std::to_string(l);
            // The modulo closes the ring: location 11 leads back to location 0.
            std::string to = "id" + n + "_" + std::to_string((l + 1) % locations);
            text += "<transition><source ref=\"" + from + "\"/><target ref=\"" + to + "\"/>"
                    "<label kind=\"select\">e : int[0, 3]</label>"
                    "<label kind=\"guard\">x &gt;= " + std::to_string(l) +
                    " &amp;&amp; v != e &amp;&amp; i &lt; k</label>"
                    "<label kind=\"synchronisation\">" + std::string(l % 2 ? "c!" : "c?") +
                    "</label>"
                    "<label kind=\"assignment\">x = 0, i = (i + e) % 5, r = r + 1, v++</label>"
                    "<nail x=\"10\" y=\"20\"/></transition>\n";
        }
        text += "</template>\n";
        // The second parameter is a reference, so it gets the global variable v, where k can take
        // a plain constant.
        instances += "Q" + n + " = P" + n + "(1, v);\n";
        system += (t ? ", Q" : "Q") + n;
    }
    text += "<instantiation>" + instances + "</instantiation>\n<system>" + system +
            ";</system>\n</nta>\n";
    return text;
}

// One fresh system per run; building it and tearing it down are not timed.
template <typename Parse>
void parseRuns(benchmark::State& state, const std::string& text, Parse parse)
{
    // Declared before the builder, which holds a plain pointer to it, so that on return the
    // builder is destroyed first.
    std::unique_ptr<ZEPH::TimedAutomataSystem> system;
    std::unique_ptr<ZEPH::SystemBuilder> builder;
    for (auto _ : state) {
        state.PauseTiming();
        // The old builder must go before the next line frees the system it points to.
        builder.reset();
        system = std::make_unique<ZEPH::TimedAutomataSystem>();
        builder = std::make_unique<ZEPH::SystemBuilder>(system.get());
        state.ResumeTiming();
        parse(text, builder.get());
    }
    // Looks at the last run's system only, which suffices as every run parses the same text.
    if (system->hasErrors())
        state.SkipWithError("the generated model has errors");
    // Uses the real length of the text, not the requested one, so the overshoot doesn't distort
    // the rate.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void textPart(benchmark::State& state, std::string (*generate)(std::size_t))
{
    // Generated once, outside the timed loop.
    const std::string text = generate(std::size_t(state.range(0)) * megabyte);
    parseRuns(state, text, [](const std::string& t, ZEPH::SystemBuilder* b) {
        benchmark::DoNotOptimize(parseTextPart(t.c_str(), b, true, ZEPH::S_DECLARATION,
                                               "/nta/declaration"));
    });
}

void BM_ParseDeclarations(benchmark::State& state) { textPart(state, declarations); }
void BM_ParseFunctions(benchmark::State& state) { textPart(state, functions); }

void BM_ReadDocument(benchmark::State& state)
{
    const std::string text = document(std::size_t(state.range(0)) * megabyte);
    parseRuns(state, text, [](const std::string& t, ZEPH::SystemBuilder* b) {
        // A failed read throws out of the timing loop at once, while errors in the model itself
        // are found by parseRuns after the loop.
        if (readXmlBuffer(t.c_str(), b, true) != 0)
            throw std::runtime_error("no reader");
    });
}

// Two sizes a factor of ten apart: with linear cost both show about the same bytes per second.
BENCHMARK(BM_ParseDeclarations)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseFunctions)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadDocument)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

}  // namespace
