#pragma once

// The engine's side of the comparison with the reference explorer: each
// search setting is a client session of its own through the command loop,
// which gets the network and every query, and its letters and bounds must
// be the explorer's.

#include "server/commands.h"
#include "server/session.h"

#include "tests/reference/explorer.h"
#include "tests/server/io_capture.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <sstream>
#include <string>
#include <vector>

namespace korven_reference
{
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

    inline const std::vector<std::string>& plainNames()
    {
        static const std::vector<std::string> names = {"P0", "P1", "P2", "P3", "P4", "P5"};
        return names;
    }
    inline const std::vector<std::string>& otherNames()
    {
        static const std::vector<std::string> names = {"zeta", "Yak_2", "mid", "B", "Anteater", "omega"};
        return names;
    }

    struct Reply
    {
        std::string letter;   // or "error: " and the message
        std::string bounds;   // a bound's lines
    };

    inline std::vector<Reply> replies(const std::string& output)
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

    inline std::string run(const std::string& input)
    {
        IoCapture io(input);
        server::Session session;
        server::runCommandLoop(session);
        return io.output();
    }

    inline bool hasDeadlock(const Formula& f)
    {
        if (f.kind == Formula::deadlock)
            return true;
        for (const Formula& o : f.operands)
            if (hasDeadlock(o))
                return true;
        return false;
    }

    // E<> and A[] without the deadlock predicate: what lower and upper
    // bounds answer exactly.
    inline bool isReachability(const Query& q)
    {
        return (q.kind == Query::possibly || q.kind == Query::invariantly) && !hasDeadlock(q.formula);
    }

    inline bool isBound(const Query& q) { return q.kind == Query::supremum || q.kind == Query::infimum; }

    struct Tally
    {
        std::size_t queries = 0;   // compared
        std::size_t refused = 0;   // for diagonal constraints
    };

    // The network's queries and `probes` more of the explorer's own, in
    // `asked`, and the verdict of its graph for each, in `expected`.
    inline void referenceVerdicts(const Network& net, Explorer& reference, std::size_t probes,
                                  std::vector<Query>& asked, std::vector<std::string>& expected)
    {
        asked = net.queries;
        for (const Query& q : reference.probes(probes))
            asked.push_back(q);
        expected.clear();
        for (const Query& q : asked)
            expected.push_back(reference.verdict(q));
    }

    // The engine's answers to `asked` under each setting against `expected`
    // and the explorer's bounds; false after a mismatch, which is reported.
    // With `lowerUpperExact` the lower/upper extrapolation must answer
    // reachability and safety exactly.
    inline bool answersAsReference(const Network& net, const Explorer& reference, const std::vector<Query>& asked,
                                   const std::vector<std::string>& expected, const std::vector<Setting>& chosen,
                                   Tally& tally, bool lowerUpperExact = false)
    {
        bool failed = false;
        std::string heads[2];
        for (const Setting& setting : chosen) {
            const std::vector<std::string>& names = setting.renamed ? otherNames() : plainNames();
            std::vector<std::size_t> order;
            for (std::size_t q = 0; q < asked.size(); ++q)
                order.push_back(setting.renamed ? asked.size() - 1 - q : q);
            const std::string model =
                "newXMLSystem3\n" + net.document(names, setting.renamed && !net.hasBroadcast()) + ".\n";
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
                ADD_FAILURE() << "seed " << net.seed << ", " << setting.text() << ": the model is refused\n"
                              << head;
                return false;
            }
            const std::vector<Reply> found = replies(output.substr(head.size()));
            for (std::size_t k = 0; k < order.size(); ++k) {
                const std::size_t q = order[k];
                const Query& query = asked[q];
                const Reply r = k < found.size() ? found[k] : Reply{"no reply", ""};
                const std::string where = "seed " + std::to_string(net.seed) + ", " + setting.text() + ": " +
                                          net.queryText(query, plainNames()) + " ";
                if ((r.letter.rfind("error: $Local_extrapolation_is_used_with_diagonal", 0) == 0 &&
                     setting.extrapolation >= 3) ||
                    (r.letter.rfind("error: $Cannot_use_under-approximation_with_local_extrapolation_for_models_or_"
                                    "queries_that_compare_clocks",
                                    0) == 0 &&
                     setting.representation == 2)) {
                    ++tally.refused;
                    continue;
                }
                if (expected[q].empty())
                    continue;   // a graph beyond the limit
                ++tally.queries;
                // The convex hull, bit-state hashing and the lower/upper
                // extrapolation may answer approximately: there only a
                // definite letter is held.
                const bool approximate =
                    setting.representation == 2 || setting.representation == 3 ||
                    (setting.extrapolation == 4 && !(lowerUpperExact && isReachability(query)));
                const bool definite = r.letter == "T" || r.letter == "F";
                if (approximate ? (definite && r.letter != expected[q]) ||
                                      (!definite && r.letter != "M" && r.letter != "N")
                                : r.letter != expected[q]) {
                    ADD_FAILURE() << where << "answers " << r.letter << " where the zone graph gives "
                                  << expected[q];
                    failed = true;
                }
                if (isBound(query) && (setting.representation == 0 || setting.representation == 1) &&
                    r.bounds != reference.bounds(query)) {
                    ADD_FAILURE() << where << "gives\n"
                                  << r.bounds << "where the zone graph gives\n"
                                  << reference.bounds(query);
                    failed = true;
                }
            }
        }
        return !failed;
    }
}
