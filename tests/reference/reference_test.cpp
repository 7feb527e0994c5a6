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
#include "tests/reference/engine.h"
#include "tests/model_count.h"

#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <vector>

namespace {

using namespace korven_reference;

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
const std::vector<Shape> shapes = [] {
    std::vector<Shape> all(3);
    all[1].decisivePriorities = true;
    all[2].timedLoop = true;
    all[2].clockwork = true;
    return all;
}();

TEST(ReferenceExplorer, EngineAnswersAsTheExactZoneGraph)
{
    const uint64_t first = fromEnvironment("KORVEN_REFERENCE_FIRST", 1);
    const uint64_t count = fromEnvironment("KORVEN_REFERENCE_MODELS", defaultModels);
    const std::vector<Setting> settings = allSettings();
    std::size_t models = 0, tooLarge = 0, next = 0;
    Tally tally;
    int reported = 0;
    for (uint64_t seed = first; seed < first + count; ++seed) {
        const Shape shape = shapes[seed % shapes.size()];
        const Network net = generate(seed, shape);
        Explorer reference(net, nodeLimit);
        if (!reference.complete()) {
            ++tooLarge;
            continue;
        }
        std::vector<Query> asked;
        std::vector<std::string> expected;
        referenceVerdicts(net, reference, probes, asked, expected);
        ++models;
        std::vector<Setting> chosen = {{0, 0, 0, false, false}};
        for (std::size_t k = 0; k < settingsPerModel; ++k)
            chosen.push_back(settings[next++ % settings.size()]);
        const bool failed = !answersAsReference(net, reference, asked, expected, chosen, tally);
        if (failed && reported++ < 3)
            ADD_FAILURE() << "seed " << seed << ", " << reference.size() << " nodes:\n"
                          << net.document(plainNames(), false);
    }
    std::cerr << "reference explorer: " << models << " networks, " << tally.queries << " queries compared, "
              << tooLarge << " networks beyond " << nodeLimit << " nodes, " << tally.refused
              << " refused for diagonal constraints\n";
    // Most networks stay small enough to compare.
    EXPECT_GE(models * 2, count);
}

}  // namespace
