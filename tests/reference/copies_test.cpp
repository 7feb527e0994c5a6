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

bool addsToACopy(const Network& net)
{
    for (const korven_reference::Process& p : net.processes)
        for (const korven_reference::Edge& e : p.edges)
            for (const korven_reference::Edge::Copy& c : e.copies)
                if (c.offset != 0)
                    return true;
    return false;
}

// Whether some query is refused under some setting for copies whose
// constants would grow for ever.
bool leftToRandomRuns(const Network& net, const std::vector<Query>& asked, const std::vector<Setting>& chosen)
{
    for (const Setting& s : chosen) {
        std::string input = "setOptions\nrepresentation " + std::to_string(s.representation) + "\norder " +
                            std::to_string(s.order) + "\nextrapolation " + std::to_string(s.extrapolation) +
                            "\nreuse " + (s.reuse ? "1" : "0") + "\n.\nnewXMLSystem3\n" +
                            net.document(plainNames(), false) + ".\n";
        for (const Query& q : asked)
            input += "modelCheck\n" + net.queryText(q, plainNames()) + "\n.\n";
        if (run(input).find("$Property_cannot_be_checked_on_this_system") != std::string::npos)
            return true;
    }
    return false;
}

// The networks of the seeds, with copies that add to or take from the clock
// they read where `offsets`.
void compareCopying(bool offsets, const char* what)
{
    const uint64_t first = fromEnvironment("KORVEN_REFERENCE_FIRST", 1);
    const uint64_t count = fromEnvironment("KORVEN_REFERENCE_COPIES", defaultModels);
    std::size_t models = 0, tooLarge = 0, turn = 0, loops = 0;
    Tally tally;
    int reported = 0;
    for (uint64_t seed = first; seed < first + count; ++seed) {
        const Network net = generateCopying(seed, offsets);
        Explorer reference(net, nodeLimit);
        if (!reference.complete()) {
            ++tooLarge;
            continue;
        }
        std::vector<Query> asked;
        std::vector<std::string> expected;
        referenceVerdicts(net, reference, probes, asked, expected);
        // Bit-state hashing is refused beside lower and upper bounds on a
        // copying model.
        std::vector<Setting> chosen;
        for (int extrapolation = 0; extrapolation <= 4; ++extrapolation, ++turn) {
            const int representation = int(turn % 4);
            chosen.push_back({extrapolation == 4 && representation == 2 ? 0 : representation, int(turn % 3),
                              extrapolation, turn % 5 == 0, false});
        }
        // A loop of copies that takes from a clock what flows back into it
        // needs ever larger constants for the clocks compared: the engine
        // leaves such a model, or such queries, to random runs, whatever
        // the graph of its zones.
        if (addsToACopy(net) && leftToRandomRuns(net, asked, chosen)) {
            ++loops;
            continue;
        }
        ++models;
        // Lower and upper bounds answer reachability exactly beside plain
        // copies only.
        const bool failed =
            !answersAsReference(net, reference, asked, expected, chosen, tally, !addsToACopy(net));
        if (failed && reported++ < 3)
            ADD_FAILURE() << "seed " << seed << ", " << reference.size() << " nodes:\n"
                          << net.document(plainNames(), false);
    }
    std::cerr << what << ": " << models << " networks, " << loops << " left to random runs, "
              << tally.queries << " queries compared, "
              << tooLarge << " networks beyond " << nodeLimit << " nodes, " << tally.refused
              << " refused for diagonal constraints\n";
    // Networks left to random runs are still answered, by refusals.
    EXPECT_GE((models + loops) * 2, count);
    EXPECT_GE(models, 1u);
}

TEST(ReferenceExplorer, CopiedClocksAnswerAsTheExactZoneGraph)
{
    compareCopying(false, "copied clocks");
}

TEST(ReferenceExplorer, ClocksCopiedWithAnOffsetAnswerAsTheExactZoneGraph)
{
    compareCopying(true, "clocks copied with an offset");
}

}  // namespace
