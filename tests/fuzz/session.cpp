#include "session.h"

#include "base/random.h"
#include "server/commands.h"
#include "server/current.h"
#include "server/options.h"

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

}  // namespace

std::string sessionInput(std::string_view text)
{
    std::string input = cheapStatistics;
    std::string queries;
    std::size_t count = 0;
    std::size_t at = 0;
    while (at < text.size() && text[at] != '<' && count < queryLimit) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        queries += "modelCheck\n";
        queries.append(text.substr(at, end - at));
        queries += "\n.\n";
        ++count;
        at = end + 1;
    }
    if (at < text.size()) {
        input += "newXMLSystem2\n";
        input.append(text.substr(at));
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
