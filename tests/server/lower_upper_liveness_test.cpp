// The liveness queries of random networks (E[], A<> and leads-to) answered
// with the automatic choice of extrapolation, which takes lower and upper
// bounds apart where that keeps the answer, and under the local
// extrapolation ("extrapolation 3"), which never does: the letters must be
// the same. Each is a client session of its own through the command loop.
//
// A failure names the seed; the network of a seed is always the same, see
// tests/generated_model.h. KORVEN_GENERATED_MODELS and KORVEN_GENERATED_FIRST
// widen the run as for the other generated-model tests.
#include "server/commands.h"

#include "io_capture.h"
#include "tests/generated_model.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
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

std::string run(const std::string& input)
{
    IoCapture io(input);
    server::runCommandLoop();
    return io.output();
}

// The first line of each query's reply: the letter, or "error: " and the
// message.
std::vector<std::string> letters(const GeneratedNetwork& net, const std::vector<std::string>& queries,
                                 const std::string& options)
{
    const std::string prelude = "setOptions\n" + options + ".\nnewXMLSystem3\n" + net.document(names) + ".\n";
    std::string input = prelude;
    for (const std::string& q : queries)
        input += "modelCheck\n" + q + "\n.\n";
    const std::string head = run(prelude);
    const std::string output = run(input);
    if (output.compare(0, head.size(), head) != 0)
        return {};
    std::istringstream out(output.substr(head.size()));
    std::vector<std::string> found;
    for (std::string line; std::getline(out, line);) {
        if (line == "error") {
            std::getline(out, line);
            found.push_back("error: " + line);
            continue;
        }
        if (line != "ok" || !std::getline(out, line))
            break;
        found.push_back(line);
        while (std::getline(out, line) && line != ".") {
        }
        std::getline(out, line); // the trace line
    }
    return found;
}

uint64_t fromEnvironment(const char* name, uint64_t otherwise)
{
    const char* text = std::getenv(name);
    return text && *text ? std::strtoull(text, nullptr, 10) : otherwise;
}

#if defined(__SANITIZE_ADDRESS__) || !defined(NDEBUG)
constexpr uint64_t defaultModels = 5;
#else
constexpr uint64_t defaultModels = 60;
#endif

TEST(LowerUpperLiveness, AnswersAsTheLocalExtrapolationOnGeneratedNetworks)
{
    const uint64_t first = fromEnvironment("KORVEN_GENERATED_FIRST", 1);
    const uint64_t count = fromEnvironment("KORVEN_GENERATED_MODELS", defaultModels);
    int compared = 0;
    for (uint64_t seed = first; seed < first + count; ++seed) {
        const GeneratedNetwork net = korven_test::generateNetwork(seed);
        std::vector<std::string> queries;
        for (const std::string& q : net.queries(names))
            if (isLiveness(q))
                queries.push_back(q);
        for (const char* order : {"order 0\n", "order 1\n"}) {
            const std::vector<std::string> automatic = letters(net, queries, order);
            const std::vector<std::string> local =
                letters(net, queries, std::string(order) + "extrapolation 3\n");
            ASSERT_EQ(local.size(), queries.size()) << "seed " << seed;
            ASSERT_EQ(automatic.size(), queries.size()) << "seed " << seed;
            for (std::size_t q = 0; q < queries.size(); ++q) {
                // The local extrapolation refuses constraints between clocks,
                // for which the automatic choice takes another one anyway.
                if (local[q].rfind("error: $Local_extrapolation_is_used_with_diagonal", 0) == 0)
                    continue;
                EXPECT_EQ(automatic[q], local[q])
                    << "seed " << seed << ", " << order << queries[q] << "\n"
                    << net.document(names);
                compared += local[q] == "T" || local[q] == "F";
            }
        }
    }
    // Most networks have no constraint between clocks.
    EXPECT_GT(compared, int(count) * 4);
}

} // namespace
