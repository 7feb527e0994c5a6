// Random networks whose integers are meta variables, held against the same
// networks with plain ones: counters and rounds that guards and updates
// read, and a scratch variable that every update writes before reading it
// and that some properties read. Whatever a search leaves out of the
// states it compares, a definite verdict or bound must be the one the
// plain network gives.
//
// A failure names the seed (tests/generated_model.h); KORVEN_GENERATED_MODELS
// and KORVEN_GENERATED_FIRST run more or other networks.
#include "session_replies.h"
#include "tests/generated_model.h"
#include "tests/model_count.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using korven_test::GeneratedNetwork;

const std::vector<std::string> names = {"P0", "P1", "P2", "P3", "P4"};

#if defined(__SANITIZE_ADDRESS__) || !defined(NDEBUG)
constexpr uint64_t defaultModels = 3;
#else
constexpr uint64_t defaultModels = 24;
#endif

// The network's properties and bounds over its integers, clocks and
// locations.
std::vector<std::string> queries(const GeneratedNetwork& net)
{
    std::vector<std::string> all = net.queries(names);
    const std::string clock = net.clocks.front();
    for (const GeneratedNetwork::Integer& v : net.ints)
        all.push_back("sup: " + v.name);
    all.push_back("sup{P0.L1}: " + clock + ", " + net.ints.front().name);
    all.push_back("inf{P1.L1}: " + clock);
    if (net.scratch) {
        all.push_back("sup: s");
        all.push_back("inf{s == 2}: " + clock);
    }
    return all;
}

// The replies to the queries, in one session under the options.
std::vector<std::string> answers(const GeneratedNetwork& net, bool meta, const std::string& options,
                                 const std::vector<std::string>& asked)
{
    korven_test::Layout layout;
    layout.metaIntegers = meta;
    std::string input = "setOptions\n" + options + ".\nnewXMLSystem3\n" + net.document(names, layout) +
                        ".\n";
    for (const std::string& q : asked)
        input += "modelCheck\n" + q + "\n.\n";
    std::vector<std::string> found = korven_test::replies(korven_test::session(input));
    // The options' and the model's replies come first.
    found.erase(found.begin(), found.begin() + std::min<std::ptrdiff_t>(2, std::ptrdiff_t(found.size())));
    return found;
}

bool definite(const std::string& reply)
{
    return reply.rfind("ok\nT\n", 0) == 0 || reply.rfind("ok\nF\n", 0) == 0;
}

TEST(MetaVariables, AnswerAsThePlainVariablesOfTheSameNetwork)
{
    const uint64_t first = fromEnvironment("KORVEN_GENERATED_FIRST", 1);
    const uint64_t count = fromEnvironment("KORVEN_GENERATED_MODELS", defaultModels);
    // Breadth and depth first, both representations, with and without
    // reuse, so that queries that read the scratch variable and those that
    // do not meet one another's lists.
    const char* const optionBlocks[] = {
        "order 0\nrepresentation 0\nreuse 1\n",
        "order 1\nrepresentation 1\nreuse 1\n",
        "order 0\nrepresentation 1\nreuse 0\n",
    };
    int reported = 0;
    for (uint64_t seed = first; seed < first + count; ++seed) {
        korven_test::Shape shape;
        shape.scratch = seed % 2 == 1;
        const GeneratedNetwork net = korven_test::generateNetwork(seed, shape);
        const std::vector<std::string> asked = queries(net);
        bool failed = false;
        for (const char* options : optionBlocks) {
            const std::vector<std::string> plain = answers(net, false, options, asked);
            const std::vector<std::string> meta = answers(net, true, options, asked);
            ASSERT_EQ(plain.size(), asked.size()) << "seed " << seed;
            ASSERT_EQ(meta.size(), asked.size()) << "seed " << seed;
            for (std::size_t q = 0; q < asked.size(); ++q) {
                if (!definite(plain[q]) || !definite(meta[q]) || plain[q] == meta[q])
                    continue;
                ADD_FAILURE() << "seed " << seed << ", " << options << asked[q] << " answers\n"
                              << meta[q] << "with meta variables, but\n"
                              << plain[q] << "with plain ones";
                failed = true;
            }
        }
        if (failed && reported++ < 3)
            ADD_FAILURE() << "seed " << seed << ":\n" << net.document(names);
    }
}

} // namespace
