// The engine against the reference explorer on random networks that copy
// clocks into clocks (x = y) on edges and synchronisations, where few
// locations compare a clock: a copy's source must keep its value up to the
// copy wherever the clock copied into is compared later, by any process or
// only by the query. Every network is checked under every extrapolation,
// with the representations and search orders taken in turn. A failure names
// the seed; KORVEN_REFERENCE_COPIES sets the number of networks for a longer
// run and KORVEN_REFERENCE_FIRST the first seed.
#include "tests/reference/engine.h"
#include "tests/model_count.h"

#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <vector>

namespace {

using namespace korven_reference;

#if defined(__SANITIZE_ADDRESS__) || !defined(NDEBUG)
constexpr uint64_t defaultModels = 3;
#else
constexpr uint64_t defaultModels = 12;
#endif
constexpr std::size_t nodeLimit = 800;
constexpr std::size_t probes = 4;

TEST(ReferenceExplorer, CopiedClocksAnswerAsTheExactZoneGraph)
{
    const uint64_t first = fromEnvironment("KORVEN_REFERENCE_FIRST", 1);
    const uint64_t count = fromEnvironment("KORVEN_REFERENCE_COPIES", defaultModels);
    std::size_t models = 0, tooLarge = 0, turn = 0;
    Tally tally;
    int reported = 0;
    for (uint64_t seed = first; seed < first + count; ++seed) {
        const Network net = generateCopying(seed);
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
        // Bit-state hashing is refused beside lower and upper bounds on a
        // copying model.
        std::vector<Setting> chosen;
        for (int extrapolation = 0; extrapolation <= 4; ++extrapolation, ++turn) {
            const int representation = int(turn % 4);
            chosen.push_back({extrapolation == 4 && representation == 2 ? 0 : representation, int(turn % 3),
                              extrapolation, turn % 5 == 0, false});
        }
        const bool failed = !answersAsReference(net, reference, asked, expected, chosen, tally, true);
        if (failed && reported++ < 3)
            ADD_FAILURE() << "seed " << seed << ", " << reference.size() << " nodes:\n"
                          << net.document(plainNames(), false);
    }
    std::cerr << "copied clocks: " << models << " networks, " << tally.queries << " queries compared, "
              << tooLarge << " networks beyond " << nodeLimit << " nodes, " << tally.refused
              << " refused for diagonal constraints\n";
    EXPECT_GE(models * 2, count);
}

}  // namespace
