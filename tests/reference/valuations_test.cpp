// The engine against the reference explorer on every valuation that each
// discrete state reaches, not only on the bounds of each clock: the parts of
// zones that only one zone of a discrete state holds must be reachable,
// what lies across a side of a zone and in no other must not be, and the
// largest difference of each two clocks must be reached and not exceeded.
// A zone the passed list drops because it wrongly takes it for one it
// already holds, or a stored zone that grows or shrinks on its way through
// the storage, changes one of these answers even where the bounds of every
// clock stay the same; so does an extrapolation that loses differences of
// clocks where a property or guard needs them.
//
// Networks of two shapes take turns: the plain ones of the other reference
// test, and ones where each process times its moves on a clock of its own
// and one process runs a timed loop; there zones are narrow and many are
// reached along a single path, so that a zone lost on the way is not found
// again along another. Each network runs under a few settings of the two
// exact representations with the automatic, absent and difference
// extrapolations, which consecutive networks go through. A failure names
// the seed. For a longer run set KORVEN_REFERENCE_MODELS to the number of
// networks and, optionally, KORVEN_REFERENCE_FIRST to the first seed.
#include "tests/reference/engine.h"
#include "tests/model_count.h"

#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <vector>

namespace {

using namespace korven_reference;

std::vector<Setting> storageSettings()
{
    std::vector<Setting> all;
    for (bool reuse : {true, false})
        for (int extrapolation = 0; extrapolation <= 2; ++extrapolation)
            for (int order = 0; order <= 2; ++order)
                for (int representation : {1, 0})
                    all.push_back({representation, order, extrapolation, reuse, false});
    return all;
}

// The sanitizer's run only walks the same code, on two networks of which
// one is small enough to compare.
#if defined(__SANITIZE_ADDRESS__) || !defined(NDEBUG)
constexpr uint64_t defaultFirst = 5;
constexpr uint64_t defaultModels = 2;
constexpr std::size_t settingsPerModel = 1;
// Nodes whose parts are asked for, of each kind, in each network.
constexpr std::size_t nodeProbes = 10;
#else
constexpr uint64_t defaultFirst = 1;
constexpr uint64_t defaultModels = 12;
constexpr std::size_t settingsPerModel = 3;
constexpr std::size_t nodeProbes = 20;
#endif
constexpr std::size_t nodeLimit = 600;

const Shape clockwork = [] {
    Shape s;
    s.timedLoop = true;
    s.clockwork = true;
    return s;
}();

TEST(ReferenceValuations, EngineReachesEveryValuationOfTheZoneGraph)
{
    const uint64_t first = fromEnvironment("KORVEN_REFERENCE_FIRST", defaultFirst);
    const uint64_t count = fromEnvironment("KORVEN_REFERENCE_MODELS", defaultModels);
    const std::vector<Setting> settings = storageSettings();
    std::size_t models = 0, tooLarge = 0, next = 0;
    Tally tally;
    int reported = 0;
    for (uint64_t seed = first; seed < first + count; ++seed) {
        const Network net = generate(seed, seed % 2 ? clockwork : Shape{});
        Explorer reference(net, nodeLimit);
        if (!reference.complete()) {
            ++tooLarge;
            continue;
        }
        std::vector<Query> asked = reference.valuationProbes(nodeProbes);
        std::vector<std::string> expected;
        for (const Query& q : asked)
            expected.push_back(reference.verdict(q));
        ++models;
        std::vector<Setting> chosen;
        for (std::size_t k = 0; k < settingsPerModel; ++k)
            chosen.push_back(settings[next++ % settings.size()]);
        const bool failed = !answersAsReference(net, reference, asked, expected, chosen, tally);
        if (failed && reported++ < 3)
            ADD_FAILURE() << "seed " << seed << ", " << reference.size() << " nodes:\n"
                          << net.document(plainNames(), false);
    }
    std::cerr << "reference valuations: " << models << " networks, " << tally.queries << " queries compared, "
              << tooLarge << " networks beyond " << nodeLimit << " nodes\n";
    EXPECT_GE(models * 2, count);
}

}  // namespace
