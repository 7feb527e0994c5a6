// The liveness queries of random networks (E[], A<> and leads-to) answered
// with the automatic choice of extrapolation, which takes lower and upper
// bounds apart where that keeps the answer, and under the local
// extrapolation ("extrapolation 3"), which never does: the letters must be
// the same, and lower and upper bounds must really have decided a stated
// share of the answers. Each is a client session of its own through the
// command loop; under the automatic choice each query is, so that the model
// checker can tell afterwards which bounds its last search used.
//
// A failure names the seed; the network of a seed is always the same, see
// tests/generated_model.h. KORVEN_GENERATED_MODELS and KORVEN_GENERATED_FIRST
// widen the run as for the other generated-model tests.
#include "server/commands.h"
#include "server/session.h"
#include "verifier/checker/model_checker.h"

#include "io_capture.h"
#include "query_letters.h"
#include "tests/generated_model.h"
#include "tests/model_count.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using korven_test::GeneratedNetwork;

const std::vector<std::string> names = {"P0", "P1", "P2", "P3", "P4"};

bool isLiveness(const std::string& query)
{
    return query.rfind("E[] ", 0) == 0 || query.rfind("A<> ", 0) == 0 ||
           query.find("-->") != std::string::npos;
}

// The session of the last run, whose model checker tells how the run's
// last query was searched.
std::unique_ptr<server::Session> last;

std::string run(const std::string& input)
{
    IoCapture io(input);
    last = std::make_unique<server::Session>();
    server::runCommandLoop(*last);
    return io.output();
}

// The first line of each query's reply: the letter, or "error: " and the
// message.
std::vector<std::string> letters(const GeneratedNetwork& net, const std::vector<std::string>& queries,
                                 const std::string& options, bool keepChecker = false)
{
    const std::string prelude = "setOptions\n" + options + ".\nnewXMLSystem3\n" + net.document(names) + ".\n";
    std::string input = prelude;
    for (const std::string& q : queries)
        input += "modelCheck\n" + q + "\n.\n";
    // The end of input lets the model checker go; "quit" does not.
    if (keepChecker)
        input += "quit\n";
    const std::string head = run(prelude);
    const std::string output = run(input);
    if (output.compare(0, head.size(), head) != 0)
        return {};
    return korven_test::replyLetters(output.substr(head.size()), "error: ");
}

// The letter of each query under the automatic choice, each in a session
// of its own, and whether its answer came from a search over lower/upper
// abstracted zones.
std::vector<std::pair<std::string, bool>> automaticLetters(const GeneratedNetwork& net,
                                                           const std::vector<std::string>& queries,
                                                           const std::string& options)
{
    std::vector<std::pair<std::string, bool>> found;
    for (const std::string& q : queries) {
        const std::vector<std::string> letter = letters(net, {q}, options, true);
        if (letter.size() != 1)
            return {};
        found.emplace_back(letter[0], last->currentModelChecker().getLowerUpperLiveness());
        run("");
    }
    return found;
}

#if defined(__SANITIZE_ADDRESS__) || !defined(NDEBUG)
constexpr uint64_t defaultModels = 5;
#else
constexpr uint64_t defaultModels = 30;
#endif

TEST(LowerUpperLiveness, AnswersAsTheLocalExtrapolationOnGeneratedNetworks)
{
    const uint64_t first = fromEnvironment("KORVEN_GENERATED_FIRST", 1);
    const uint64_t count = fromEnvironment("KORVEN_GENERATED_MODELS", defaultModels);
    // Networks whose model does not refuse lower and upper bounds apart:
    // on the others the automatic choice is the local extrapolation.
    korven_test::Shape shape;
    shape.lowerUpperFit = true;
    int compared = 0, lowerUpper = 0;
    for (uint64_t seed = first; seed < first + count; ++seed) {
        const GeneratedNetwork net = korven_test::generateNetwork(seed, shape);
        std::vector<std::string> queries;
        for (const std::string& q : net.queries(names))
            if (isLiveness(q))
                queries.push_back(q);
        for (const char* order : {"order 0\n", "order 1\n"}) {
            const std::vector<std::pair<std::string, bool>> automatic = automaticLetters(net, queries, order);
            const std::vector<std::string> local =
                letters(net, queries, std::string(order) + "extrapolation 3\n");
            ASSERT_EQ(local.size(), queries.size()) << "seed " << seed;
            ASSERT_EQ(automatic.size(), queries.size()) << "seed " << seed;
            for (std::size_t q = 0; q < queries.size(); ++q) {
                // The local extrapolation refuses constraints between clocks,
                // for which the automatic choice takes another one anyway.
                if (local[q].rfind("error: $Local_extrapolation_is_used_with_diagonal", 0) == 0)
                    continue;
                EXPECT_EQ(automatic[q].first, local[q])
                    << "seed " << seed << ", " << order << queries[q] << "\n"
                    << net.document(names);
                if (local[q] == "T" || local[q] == "F") {
                    ++compared;
                    lowerUpper += automatic[q].second;
                }
            }
        }
    }
    EXPECT_GT(compared, int(count) * 4);
    // Lower and upper bounds decide most answers: only expressions that do
    // not hold on convex parts, and deadlocks that only the abstraction may
    // have added, leave them to the local extrapolation.
    EXPECT_GE(lowerUpper * 2, compared) << lowerUpper << " of " << compared << " answers";
    std::cerr << "lower/upper liveness: " << lowerUpper << " of " << compared
              << " answers from lower/upper bounds\n";
}

} // namespace
