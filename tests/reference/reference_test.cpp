// The engine against the reference explorer (explorer.h) on random networks
// whose invariants bound every clock: each network's queries are answered
// by the exact zone graph, and the engine must give the same letters and
// bounds under every search setting that keeps an answer exact: the three
// orders, the two exact representations, every extrapolation the network
// admits, reuse of the passed list on and off, and the processes renamed and
// written in another order. Under the convex hull (representation 3) only a
// definite letter is held to the reference.
//
// Besides each network's own queries, the reachability of every location
// and the bounds of every clock in a few of the reachable discrete states
// are asked: a search that loses a state shows there first.
//
// Each network runs under a handful of settings, chosen so that consecutive
// networks go through all of them. A failure names the seed. For a longer
// run set KORVEN_REFERENCE_MODELS to the number of networks and, optionally,
// KORVEN_REFERENCE_FIRST to the first seed.
#include "server/commands.h"
#include "server/session.h"

#include "tests/reference/explorer.h"
#include "tests/model_count.h"
#include "tests/server/io_capture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using korven_reference::Explorer;
using korven_reference::Network;
using korven_reference::Query;

struct Setting
{
    int representation, order, extrapolation;
    bool reuse, renamed;

    std::string text() const
    {
        std::ostringstream out;
        out << "representation " << representation << ", order " << order << ", extrapolation "
            << extrapolation << ", reuse " << reuse << (renamed ? ", renamed and reordered" : "");
        return out.str();
    }
};

std::vector<Setting> allSettings()
{
    std::vector<Setting> all;
    for (bool renamed : {false, true})
        for (bool reuse : {false, true})
            for (int extrapolation = 0; extrapolation <= 4; ++extrapolation)
                for (int order = 0; order <= 2; ++order)
                    for (int representation : {0, 1, 3})
                        all.push_back({representation, order, extrapolation, reuse, renamed});
    return all;
}

const std::vector<std::string> plainNames = {"P0", "P1", "P2", "P3", "P4"};
const std::vector<std::string> otherNames = {"zeta", "Yak_2", "mid", "B", "Anteater"};

struct Reply
{
    std::string letter;   // or "error: " and the message
    std::string bounds;   // a bound's lines
};

std::vector<Reply> replies(const std::string& output)
{
    std::vector<Reply> found;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) {
        Reply r;
        if (line == "error") {
            std::getline(in, line);
            r.letter = "error: " + line;
            found.push_back(r);
            continue;
        }
        if (line != "ok" || !std::getline(in, r.letter)) {
            found.push_back({"unexpected line: " + line, ""});
            break;
        }
        bool inBounds = false;
        while (std::getline(in, line) && line != ".") {
            if (line == "\\")
                inBounds = false;
            else if (inBounds)
                r.bounds += line + "\n";
            else if (line.rfind("M sup{", 0) == 0 || line.rfind("M inf{", 0) == 0)
                inBounds = true;
        }
        std::getline(in, line);   // "-1 0 ": no trace
        found.push_back(r);
    }
    return found;
}

std::string run(const std::string& input)
{
    IoCapture io(input);
    server::Session session;
    server::runCommandLoop(session);
    return io.output();
}

#if defined(__SANITIZE_ADDRESS__) || !defined(NDEBUG)
constexpr uint64_t defaultModels = 4;
#else
constexpr uint64_t defaultModels = 16;
#endif
constexpr std::size_t settingsPerModel = 4;
constexpr std::size_t nodeLimit = 1500;
// Discrete states whose clock bounds are asked for, in each network.
constexpr std::size_t probes = 6;

// Consecutive seeds take these in turn.
const std::vector<korven_reference::Shape> shapes = [] {
    std::vector<korven_reference::Shape> all(3);
    all[1].decisivePriorities = true;
    all[2].timedLoop = true;
    all[2].clockwork = true;
    return all;
}();

bool isBound(const Query& q) { return q.kind == Query::supremum || q.kind == Query::infimum; }

TEST(ReferenceExplorer, EngineAnswersAsTheExactZoneGraph)
{
    const uint64_t first = fromEnvironment("KORVEN_REFERENCE_FIRST", 1);
    const uint64_t count = fromEnvironment("KORVEN_REFERENCE_MODELS", defaultModels);
    const std::vector<Setting> settings = allSettings();
    std::size_t models = 0, tooLarge = 0, queries = 0, refused = 0, next = 0;
    int reported = 0;
    for (uint64_t seed = first; seed < first + count; ++seed) {
        const korven_reference::Shape shape = shapes[seed % shapes.size()];
        const Network net = korven_reference::generate(seed, shape);
        Explorer reference(net, nodeLimit);
        if (!reference.complete()) {
            ++tooLarge;
            continue;
        }
        std::vector<Query> asked = net.queries;
        for (const Query& q : reference.probes(probes))
            asked.push_back(q);
        std::vector<std::string> expected;
        for (const Query& q : asked)
            expected.push_back(reference.verdict(q));
        ++models;
        std::vector<Setting> chosen = {{0, 0, 0, false, false}};
        for (std::size_t k = 0; k < settingsPerModel; ++k)
            chosen.push_back(settings[next++ % settings.size()]);
        bool failed = false;
        std::string heads[2];
        for (const Setting& setting : chosen) {
            const std::vector<std::string>& names = setting.renamed ? otherNames : plainNames;
            std::vector<std::size_t> order;
            for (std::size_t q = 0; q < asked.size(); ++q)
                order.push_back(setting.renamed ? asked.size() - 1 - q : q);
            const std::string model = "newXMLSystem3\n" +
                                      net.document(names, setting.renamed && !net.hasBroadcast()) + ".\n";
            std::string input = "setOptions\nrepresentation " + std::to_string(setting.representation) +
                                "\nhashsize 14\norder " + std::to_string(setting.order) + "\nextrapolation " +
                                std::to_string(setting.extrapolation) + "\nreuse " + (setting.reuse ? "1" : "0") +
                                "\n.\n" + model;
            // The reply to the options and the model alone, once for each
            // way of writing the model.
            std::string& head = heads[setting.renamed];
            if (head.empty())
                head = run("setOptions\n.\n" + model);
            for (std::size_t q : order)
                input += "modelCheck\n" + net.queryText(asked[q], names) + "\n.\n";
            const std::string output = run(input);
            if (head.rfind("ok\n.\nok\n", 0) != 0 || output.compare(0, head.size(), head) != 0) {
                ADD_FAILURE() << "seed " << seed << ", " << setting.text() << ": the model is refused\n" << head;
                failed = true;
                break;
            }
            const std::vector<Reply> found = replies(output.substr(head.size()));
            for (std::size_t k = 0; k < order.size(); ++k) {
                const std::size_t q = order[k];
                const Query& query = asked[q];
                const Reply r = k < found.size() ? found[k] : Reply{"no reply", ""};
                const std::string where = "seed " + std::to_string(seed) + ", " + setting.text() + ": " +
                                          net.queryText(query, plainNames) + " ";
                if (r.letter.rfind("error: $Local_extrapolation_is_used_with_diagonal", 0) == 0 &&
                    setting.extrapolation >= 3) {
                    ++refused;
                    continue;
                }
                if (expected[q].empty())
                    continue;   // a graph beyond the limit
                ++queries;
                // The convex hull and the lower/upper extrapolation may
                // answer approximately: there only a definite letter is held.
                const bool approximate = setting.representation == 3 || setting.extrapolation == 4;
                const bool definite = r.letter == "T" || r.letter == "F";
                if (approximate ? (definite && r.letter != expected[q]) ||
                                      (!definite && r.letter != "M" && r.letter != "N")
                                : r.letter != expected[q]) {
                    ADD_FAILURE() << where << "answers " << r.letter << " where the zone graph gives "
                                  << expected[q];
                    failed = true;
                }
                if (isBound(query) && setting.representation != 3 && r.bounds != reference.bounds(query)) {
                    ADD_FAILURE() << where << "gives\n"
                                  << r.bounds << "where the zone graph gives\n"
                                  << reference.bounds(query);
                    failed = true;
                }
            }
        }
        if (failed && reported++ < 3)
            ADD_FAILURE() << "seed " << seed << ", " << reference.size() << " nodes:\n"
                          << net.document(plainNames, false);
    }
    std::cerr << "reference explorer: " << models << " networks, " << queries << " queries compared, "
              << tooLarge << " networks beyond " << nodeLimit << " nodes, " << refused
              << " refused for diagonal constraints\n";
    // Most networks stay small enough to compare.
    EXPECT_GE(models * 2, count);
}

}  // namespace
