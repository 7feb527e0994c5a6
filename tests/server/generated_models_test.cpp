// Random networks checked under every setting that must not change a
// verdict: the search order, the two exact state representations, reuse of
// the passed list between queries, other names for the processes and
// progress measures, which put reachability on the sweep-line lists. Each
// setting is a client session of its own through the command loop, so the
// options block, the rebuilding of the model checker and reuse across
// queries are all on the path.
//
// A failure names the seed; the network of a seed is always the same, see
// tests/generated_model.h. For a longer run (many more seeds) set
// KORVEN_GENERATED_MODELS to the number of networks and, optionally,
// KORVEN_GENERATED_FIRST to the first seed.
#include "server/commands.h"
#include "server/session.h"

#include "io_capture.h"
#include "session_replies.h"
#include "tests/generated_model.h"
#include "tests/model_count.h"
#include "tests/one_clock_graph.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using korven_test::GeneratedNetwork;

struct Setting
{
    int order;          // breadth-first, depth-first, random depth-first
    int representation; // full zones, or the compact form of stored states
    bool reuse;
    // The processes under other names and the network written in another
    // order (see layout()); the queries in the reverse order, so reuse meets
    // another history.
    bool renamed;
    // Progress measures, so that reachability runs on a sweep-line list.
    bool progress = false;

    std::string text() const
    {
        std::ostringstream out;
        out << "order " << order << ", representation " << representation << ", reuse "
            << reuse << (renamed ? ", renamed and reordered" : "")
            << (progress ? ", with progress measures" : "");
        return out.str();
    }
};

std::vector<Setting> settings()
{
    std::vector<Setting> all;
    for (bool renamed : {false, true})
        for (int order : {0, 1, 2})
            for (int representation : {0, 1})
                for (bool reuse : {true, false})
                    all.push_back({order, representation, reuse, renamed});
    for (int order : {0, 1, 2})
        for (int representation : {0, 1})
            all.push_back({order, representation, true, false, true});
    return all;
}

const std::vector<std::string> plainNames = {"P0", "P1", "P2", "P3", "P4"};
// Unlike the plain ones in length, case and sorting order.
const std::vector<std::string> otherNames = {"zeta", "Yak_2", "mid", "B", "Anteater"};

std::string run(const std::string& input) { return korven_test::session(input); }

// The other order of a renamed network: edges reversed, and processes too
// where that keeps the order in which broadcast receivers update.
korven_test::Layout layout(const GeneratedNetwork& net, const Setting& setting)
{
    korven_test::Layout l;
    l.edgesReversed = setting.renamed;
    l.processesReversed = setting.renamed && net.broadcast.empty();
    l.progressMeasures = setting.progress;
    return l;
}

std::string receive(const GeneratedNetwork& net, const Setting& setting)
{
    return "newXMLSystem3\n" +
           net.document(setting.renamed ? otherNames : plainNames, layout(net, setting)) + ".\n";
}

// The letters of the modelCheck replies (without traces) in `replies`; an
// error reply gives "error: " and its message.
std::vector<std::string> verdicts(const std::string& replies)
{
    std::vector<std::string> found;
    std::istringstream in(replies);
    for (std::string line; std::getline(in, line);) {
        if (line == "error") {
            std::getline(in, line);
            found.push_back("error: " + line);
            continue;
        }
        if (line != "ok" || !std::getline(in, line)) {
            found.push_back("unexpected line: " + line);
            break;
        }
        found.push_back(line);
        while (std::getline(in, line) && line != ".") {
        }
        std::getline(in, line);   // "-1 0 ": no trace
    }
    return found;
}

// The verdicts of every property of `net` in one session under `setting`;
// `reception` is the reply to its model in a session of its own.
std::vector<std::string> check(const GeneratedNetwork& net, const Setting& setting,
                               const std::string& reception)
{
    const std::vector<std::string>& names = setting.renamed ? otherNames : plainNames;
    std::vector<std::string> queries = net.queries(names);
    if (setting.renamed)
        std::reverse(queries.begin(), queries.end());
    std::string input = "setOptions\norder " + std::to_string(setting.order) + "\nrepresentation " +
                        std::to_string(setting.representation) + "\nreuse " +
                        (setting.reuse ? "1" : "0") + "\n.\n" + receive(net, setting);
    for (const std::string& q : queries)
        input += "modelCheck\n" + q + "\n.\n";

    const std::string output = run(input);
    const std::string head = "ok\n.\n" + reception;
    if (output.compare(0, head.size(), head) != 0) {
        ADD_FAILURE() << "seed " << net.seed << ", " << setting.text()
                      << ": the model's reply differs from a session of its own:\n" << output;
        return {};
    }
    std::vector<std::string> found = verdicts(output.substr(head.size()));
    if (setting.renamed)
        std::reverse(found.begin(), found.end());
    return found;
}

#if defined(__SANITIZE_ADDRESS__) || !defined(NDEBUG)
constexpr uint64_t defaultModels = 3;
constexpr uint64_t defaultOneClockModels = 20;
constexpr uint64_t defaultReductionModels = 1;
#else
constexpr uint64_t defaultModels = 32;
constexpr uint64_t defaultOneClockModels = 300;
constexpr uint64_t defaultReductionModels = 6;
#endif

TEST(GeneratedModels, AgreeUnderEverySettingThatKeepsVerdicts)
{
    const uint64_t first = fromEnvironment("KORVEN_GENERATED_FIRST", 1);
    const uint64_t count = fromEnvironment("KORVEN_GENERATED_MODELS", defaultModels);
    const std::vector<Setting> all = settings();
    int reported = 0;
    for (uint64_t seed = first; seed < first + count; ++seed) {
        const GeneratedNetwork net = korven_test::generateNetwork(seed);
        // The reply to the model in a session of its own, by the way it is
        // written (renamed, with progress measures).
        std::map<std::pair<bool, bool>, std::string> receptions;
        const std::string plainReception = run(receive(net, all[0]));
        receptions[{false, false}] = plainReception;
        ASSERT_EQ(plainReception.substr(0, 7), "ok\n.\n1\n")
            << "seed " << seed << ": the model is refused\n" << plainReception << "\n"
            << net.document(plainNames);

        const std::vector<std::string> queries = net.queries(plainNames);
        const std::vector<std::string> reference = check(net, all[0], plainReception);
        ASSERT_EQ(reference.size(), queries.size()) << "seed " << seed;
        bool failed = false;
        for (std::size_t q = 0; q < queries.size(); ++q) {
            if (reference[q] != "T" && reference[q] != "F") {
                ADD_FAILURE() << "seed " << seed << ", " << all[0].text() << ": " << queries[q]
                              << " answers " << reference[q];
                failed = true;
            }
        }
        for (std::size_t s = 1; s < all.size(); ++s) {
            const std::pair<bool, bool> kind{all[s].renamed, all[s].progress};
            if (!receptions.count(kind))
                receptions[kind] = run(receive(net, all[s]));
            const std::vector<std::string> found = check(net, all[s], receptions[kind]);
            for (std::size_t q = 0; q < queries.size(); ++q) {
                const std::string letter = q < found.size() ? found[q] : "no reply";
                if (letter != reference[q]) {
                    ADD_FAILURE() << "seed " << seed << ": " << queries[q] << " answers "
                                  << reference[q] << " under " << all[0].text() << " but "
                                  << letter << " under " << all[s].text();
                    failed = true;
                }
            }
        }
        // The first few networks that fail are shown whole.
        if (failed && reported++ < 3)
            ADD_FAILURE() << "seed " << seed << ":\n" << net.document(plainNames);
    }
}

using korven_test::replies;

// A symbolic query answers from the model, the options and itself alone:
// its whole reply, trace included, is the one a session of its own gives,
// whatever queries of any kind came before it in the session.
TEST(GeneratedModels, AnswerAfterOtherQueriesAsInASessionOfTheirOwn)
{
    const uint64_t first = fromEnvironment("KORVEN_GENERATED_FIRST", 1);
    const uint64_t count = fromEnvironment("KORVEN_GENERATED_MODELS", defaultModels) / 4 + 1;
    // Trace none, some, shortest and fastest; then depth first with some
    // trace, and difference extrapolation with the shortest.
    const char* const optionBlocks[] = {
        "trace 0\n", "trace 1\n", "trace 2\n", "trace 3\n", "order 1\ntrace 1\n",
        "extrapolation 2\ntrace 2\n",
    };
    int reported = 0;
    for (uint64_t seed = first; seed < first + count; ++seed) {
        const GeneratedNetwork net = korven_test::generateNetwork(seed);
        std::vector<std::string> queries = net.queries(plainNames);
        const std::string clock = net.clocks.front();
        const std::string integer = net.ints.front().name;
        queries.insert(queries.begin() + std::ptrdiff_t(queries.size() / 2),
                       {"sup: " + clock + ", " + integer, "E<> deadlock",
                        "inf{P0.L1}: " + clock, "A[] not deadlock"});
        // A statistical query between them draws from the seeds and runs
        // on the compilation at hand.
        queries.insert(queries.begin() + 1, "Pr[<=10](<> P0.L1)");
        const std::string model = receive(net, settings()[0]);
        bool failed = false;
        for (const char* block : optionBlocks) {
            const std::string options = std::string("setOptions\n") + block + ".\n";
            std::string session = options + model;
            for (const std::string& q : queries)
                session += "modelCheck\n" + q + "\n.\n";
            const std::vector<std::string> together = replies(run(session));
            ASSERT_EQ(together.size(), queries.size() + 2) << "seed " << seed << ", " << block;
            for (std::size_t q = 0; q < queries.size(); ++q) {
                if (queries[q].rfind("Pr[", 0) == 0)
                    continue;
                const std::vector<std::string> alone =
                    replies(run(options + model + "modelCheck\n" + queries[q] + "\n.\n"));
                ASSERT_EQ(alone.size(), 3u) << "seed " << seed;
                if (alone[2] != together[q + 2]) {
                    ADD_FAILURE() << "seed " << seed << ", options " << block << queries[q]
                                  << " answers\n" << together[q + 2] << "after the queries before it, but\n"
                                  << alone[2] << "in a session of its own";
                    failed = true;
                }
            }
        }
        if (failed && reported++ < 3)
            ADD_FAILURE() << "seed " << seed << ":\n" << net.document(plainNames);
    }
}

// Settings can only be held against each other; a verdict that is wrong
// under all of them needs a reading of the model of its own. Networks with
// one clock have one that is small and exact (see one_clock_graph.h), and
// two to four processes, so that a transition of one process is often alone
// to decide what happens, as where priorities cut a zone in two.
TEST(GeneratedModels, AnswerAsTheStateGraphOfTheirOneClockForm)
{
    const uint64_t first = fromEnvironment("KORVEN_GENERATED_FIRST", 1);
    const uint64_t count = fromEnvironment("KORVEN_GENERATED_MODELS", defaultOneClockModels);
    korven_test::Shape shape;
    shape.oneClock = true;
    shape.minProcesses = 2;
    shape.maxProcesses = 4;
    int reported = 0;
    for (uint64_t seed = first; seed < first + count; ++seed) {
        const GeneratedNetwork net = korven_test::generateNetwork(seed, shape);
        const std::string reception = run(receive(net, settings()[0]));
        ASSERT_EQ(reception.substr(0, 7), "ok\n.\n1\n")
            << "seed " << seed << ": the model is refused\n" << reception << "\n"
            << net.document(plainNames);
        const std::vector<std::string> queries = net.queries(plainNames);
        const std::vector<std::string> found = check(net, settings()[0], reception);
        const korven_test::OneClockGraph graph(net, plainNames);
        bool failed = false;
        for (std::size_t q = 0; q < queries.size(); ++q) {
            const std::string letter = q < found.size() ? found[q] : "no reply";
            const std::string expected = graph.verdict(queries[q]);
            if (letter != expected) {
                ADD_FAILURE() << "seed " << seed << ": " << queries[q] << " answers " << letter
                              << " where the state graph of " << graph.size() << " states gives "
                              << expected;
                failed = true;
            }
        }
        if (failed && reported++ < 3)
            ADD_FAILURE() << "seed " << seed << ":\n" << net.document(plainNames);
    }
}

// The reductions forget states once they are explored, and a query that
// meets the states an earlier one kept restores what they forgot; neither
// may change a reply. Networks with more committed locations (one after
// each broadcast receiver with a clock guard), fewer loops, priorities, an
// urgent channel and selects (in the sessions of one order written after
// the labels that read them), every kind of query, each reduction with and
// without reuse and the queries in several orders, so that reuse meets
// other histories: each reply is the one of the same session without
// reduction and reuse.
TEST(GeneratedModels, AnswerUnderEveryReductionAsWithoutOne)
{
    const uint64_t first = fromEnvironment("KORVEN_GENERATED_FIRST", 1);
    const uint64_t count = fromEnvironment("KORVEN_GENERATED_MODELS", defaultReductionModels);
    korven_test::Shape shape;
    shape.moreCommitted = true;
    shape.urgentChannel = true;
    shape.select = true;
    shape.fewLoops = true;
    shape.committedAfterGuardedReceiver = true;
    shape.priorityChance = 50;
    int reported = 0;
    for (uint64_t seed = first; seed < first + count; ++seed) {
        const GeneratedNetwork net = korven_test::generateNetwork(seed, shape);
        // The first explores every state, so that the ones after it in
        // the first order meet all of them kept.
        std::vector<std::string> queries = {"A[] true"};
        for (const std::string& q : net.queries(plainNames))
            queries.push_back(q);
        queries.push_back("sup: " + net.clocks.front() + ", " + net.ints.front().name);
        queries.push_back("inf{P0.L1}: " + net.clocks.front());
        // Each location on its own: a state that a reduction forgets may be
        // the only one in it.
        for (std::size_t p = 0; p < net.processes.size(); ++p)
            for (std::size_t l = 0; l < net.processes[p].locations.size(); ++l)
                queries.push_back("E<> " + plainNames[p] + ".L" + std::to_string(l));
        const std::size_t n = queries.size();
        // Each order as the positions of the queries in it.
        std::vector<std::vector<std::size_t>> orders(3);
        for (std::size_t q = 0; q < n; ++q) {
            orders[0].push_back(q);
            orders[1].push_back(n - 1 - q);
            orders[2].push_back((q + n / 2) % n);
        }
        // The replies by query, in a session under the options and the order.
        const auto answers = [&](int reduction, bool reuse, const std::vector<std::size_t>& order,
                                 bool selectLast) {
            korven_test::Layout layout;
            layout.selectLast = selectLast;
            std::string session = "setOptions\nreduction " + std::to_string(reduction) +
                                  "\nreuse " + (reuse ? "1" : "0") + "\n.\nnewXMLSystem3\n" +
                                  net.document(plainNames, layout) + ".\n";
            for (std::size_t q : order)
                session += "modelCheck\n" + queries[q] + "\n.\n";
            const std::vector<std::string> found = replies(run(session));
            std::vector<std::string> byQuery(n, "no reply");
            for (std::size_t k = 0; k < order.size() && k + 2 < found.size(); ++k)
                byQuery[order[k]] = found[k + 2];
            return std::make_pair(found.size() > 1 ? found[1] : "no reply", byQuery);
        };
        const auto [reception, reference] = answers(0, false, orders[0], false);
        ASSERT_EQ(reception.substr(0, 7), "ok\n.\n1\n")
            << "seed " << seed << ": the model is refused\n" << reception << "\n"
            << net.document(plainNames);
        bool failed = false;
        for (int reduction : {0, 1, 2, 3}) {
            for (bool reuse : {false, true}) {
                for (std::size_t o = 0; o < orders.size(); ++o) {
                    // Without reuse no query meets another's states, and
                    // the extreme reduction keeps none for the next query:
                    // the queries' order matters where one does.
                    const bool reused = reuse && reduction != 3;
                    if ((reduction == 0 && !reuse && o == 0) || (!reused && o > 0))
                        continue;
                    const bool selectLast = o == 1;
                    const auto [read, found] = answers(reduction, reuse, orders[o], selectLast);
                    const std::string setting = "reduction " + std::to_string(reduction) +
                                                ", reuse " + (reuse ? "1" : "0") + ", order " +
                                                std::to_string(o) +
                                                (selectLast ? ", selects last" : "");
                    if (read != reception) {
                        ADD_FAILURE() << "seed " << seed << ", " << setting
                                      << ": the model's reply differs:\n" << read;
                        failed = true;
                        continue;
                    }
                    for (std::size_t q = 0; q < n; ++q) {
                        if (found[q] != reference[q]) {
                            ADD_FAILURE() << "seed " << seed << ": " << queries[q] << " answers\n"
                                          << reference[q] << "without reduction and reuse, but\n"
                                          << found[q] << "under " << setting;
                            failed = true;
                        }
                    }
                }
            }
        }
        if (failed && reported++ < 3)
            ADD_FAILURE() << "seed " << seed << ":\n" << net.document(plainNames);
    }
}

}  // namespace
