#include "session.h"

#include "base/random.h"
#include "server/commands.h"
#include "server/current.h"
#include "server/options.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <sstream>

namespace fuzz {

namespace {

// Few runs per statistical query (alpha and epsilon 0.2), so that a case
// takes milliseconds; the parameters are those a client may send.
constexpr const char* cheapStatistics =
    "setOptions\nstatistical 0.05 0.05 0.2 0.2 0.2 0.9 1.1 0 0 4000 0.01\n.\n";

// Only queries that fit in a few lines: the rest of the text is the model.
constexpr std::size_t queryLimit = 8;

void resetEngine()
{
    server::discardSystem();
    server::options = server::Options{};
    server::writeStatisticalDefaults(server::options);
    server::zoneFormat = 1;
    std::srand(1);
    base::RandomGenerator::setSeed(1);
}

// The next line of the text from `at` on, moving `at` past it.
std::string_view nextLine(std::string_view text, std::size_t& at)
{
    if (at >= text.size()) {
        at = text.size();
        return {};
    }
    std::size_t end = std::min(text.find('\n', at), text.size());
    const std::string_view line = text.substr(at, end - at);
    at = std::min(end + 1, text.size());
    return line;
}

std::string escaped(std::string_view text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '&': out += "&amp;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string label(const char* kind, std::string_view text)
{
    if (text.empty()) return "";
    return std::string("<label kind=\"") + kind + "\">" + escaped(text) + "</label>";
}

// The document of the second form; `at` is left at the first query.
std::string fieldDocument(std::string_view text, std::size_t& at)
{
    std::string_view fields[9];
    for (std::string_view& field : fields) field = nextLine(text, at);
    std::string document = "<nta>\n<declaration>" + escaped(fields[0]) + "</declaration>\n"
                           "<template>\n<name>P</name>\n<parameter>" + escaped(fields[1]) +
                           "</parameter>\n<declaration>" + escaped(fields[2]) + "</declaration>\n"
                           "<location id=\"a\"><name>A</name>" + label("invariant", fields[3]) +
                           "</location>\n<location id=\"b\"><name>B</name></location>\n"
                           "<init ref=\"a\"/>\n<transition><source ref=\"a\"/><target ref=\"b\"/>" +
                           label("select", fields[4]) + label("guard", fields[5]) +
                           label("synchronisation", fields[6]) + label("assignment", fields[7]) +
                           "</transition>\n<transition><source ref=\"b\"/><target ref=\"a\"/>"
                           "</transition>\n</template>\n<system>" +
                           escaped(fields[8].empty() ? "system P;" : fields[8]) + "</system>\n</nta>";
    return document;
}

}  // namespace

std::string sessionInput(std::string_view text)
{
    std::string input = cheapStatistics;
    std::string queries;
    std::string document;
    std::size_t at = 0;
    const bool fields = text.substr(0, 2) == "@\n";
    if (fields) {
        at = 2;
        document = fieldDocument(text, at);
    }
    for (std::size_t count = 0; at < text.size() && (fields || text[at] != '<') && count < queryLimit;
         ++count) {
        queries += "modelCheck\n";
        queries.append(nextLine(text, at));
        queries += "\n.\n";
    }
    if (!fields && at < text.size()) document = text.substr(at);
    if (!document.empty()) {
        input += "newXMLSystem2\n";
        input += document;
        input += "\n.\n";
    }
    input += queries;
    input += "getInitialState\nconcreteGetInitial\nversion\n";
    return input;
}

Outcome playCase(std::string_view text)
{
    resetEngine();
    std::istringstream in(sessionInput(text));
    std::ostringstream out;
    std::streambuf* oldIn = std::cin.rdbuf(in.rdbuf());
    std::streambuf* oldOut = std::cout.rdbuf(out.rdbuf());
    std::cin.clear();
    Outcome outcome;
    try {
        outcome.status = server::runCommandLoop();
    } catch (const std::exception& e) {
        outcome.status = -1;
        outcome.fault = e.what();
    } catch (...) {
        outcome.status = -1;
        outcome.fault = "an exception of no standard class";
    }
    std::cin.rdbuf(oldIn);
    std::cout.rdbuf(oldOut);
    std::cin.clear();
    std::cout.clear();
    outcome.output = out.str();
    resetEngine();
    return outcome;
}

}  // namespace fuzz
