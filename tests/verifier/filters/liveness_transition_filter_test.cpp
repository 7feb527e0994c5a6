/*
 * Runs small one-line networks through the liveness variants of the transition stage and compares
 * the successors that come out with a table. Each case builds a network, sets priorities and clock
 * guards, and obtains its stage from a factory that relies on a plain transition stage registered
 * beforehand. One source state is then put, and a recorder notes the edges of each successor and
 * the part of the zone its condition leaves. Afterwards the test checks that the source is
 * unchanged and that the state pool is balanced. Two further tests cover a null put and missing
 * prerequisites.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/page_blocks.h"
#include "network.h"
#include "verifier/checker/common/filter_configuration.h"
#include "verifier/filters/liveness_transition_filter.h"
#include "verifier/filters/transition_filter.h"
#include "verifier/system/constraint_expression.h"

namespace {

using testing_support::Network;
using testing_support::Recorder;

// Both bound the reference clock minus x, so the limit is negated. The encoding is twice the
// bound, plus 1 when equality is allowed: for c = 3, x >= 3 becomes -5 and x > 3 becomes -6.
ExpressionRef atLeast(int32_t c) { return new SimpleConstraintExpr({0, 1, dbm::entry_t(-c * 2 + 1)}); }
ExpressionRef above(int32_t c) { return new SimpleConstraintExpr({0, 1, dbm::entry_t(-c * 2)}); }

using Factory = FilterConfiguration::Factory;

struct LivenessCase
{
    const char* name;
    Factory factory;
    const char* channels;
    std::vector<std::string> processes;
    // Priority by process index; a list shorter than the processes leaves the remaining ones at
    // their default.
    std::vector<int32_t> levels;
    // Clock guards x >= value by edge name; a negative value -v means x > v.
    std::vector<std::pair<std::string, int32_t>> guards;
    // Per successor: its edges and what its condition leaves of 0 <= x <= 5
    // ("" for none), in the order they leave.
    std::vector<std::string> seen;
    std::vector<std::string> conditions;
};

class Liveness : public ::testing::TestWithParam<LivenessCase>
{
};

TEST_P(Liveness, EmitsTheEnabledTransitionsOnTheSourceState)
{
    const LivenessCase& c = GetParam();
    Network net(c.channels, c.processes);
    for (std::size_t p = 0; p < c.levels.size(); ++p)
        net.system->getProcess(int32_t(p))->setPriority(c.levels[p]);
    net.system->resizeChannelPriorities(net.system->getChannels().count());
    std::string error;
    ASSERT_TRUE(net.system->checkChannelPriorities(error));
    // Replaces the whole guard of the named edge, with an integer part that holds, so only the
    // clock bound decides. An unknown name throws.
    for (const auto& [edge, bound] : c.guards)
        net.edge(edge)->setGuard(new Constant(1), bound < 0 ? above(-bound) : atLeast(bound), "");

    base::ObjectRef<FilterConfiguration> registry(new FilterConfiguration(base::processPageBlocks()));
    registry->set(stages::TRANSITION_FILTER, createTransitionFilter);
    std::unique_ptr<pipeline::Connectable> made(
        c.factory(registry.get(), "transition-filter-liveness",
                  StageSetup{net.system.get(), nullptr, Reduction::conservative}));
    auto* stage = dynamic_cast<SpecialLivenessTransitionFilter*>(made.get());
    ASSERT_NE(stage, nullptr);
    Recorder recorder(net);
    std::vector<std::string> conditions;
    recorder.onPut = [&](Successor* s) {
        if (!s->condition) {
            conditions.push_back("");
            return;
        }
        // Evaluating a condition narrows the zone of the state it is given, so every successor
        // gets a fresh probe; a shared one would mix the conditions of several successors.
        SymbolicState* probe = net.state(0, 5);
        s->condition->evaluate(probe);
        conditions.push_back(Network::zone(probe));
        SymbolicState::recycle(probe);
    };
    stage->connect(&recorder);
    stage->start();

    SymbolicState* source = net.state(0, 5);
    // Warm the pool, so that the copies come from it and go back to it.
    std::vector<SymbolicState*> warm;
    // All eight are held at once before any is recycled; allocating and recycling in turn could
    // hand out the same state again and leave the pool with fewer.
    for (int k = 0; k < 8; ++k)
        warm.push_back(SymbolicState::allocate(net.system.get()));
    for (SymbolicState* s : warm)
        SymbolicState::recycle(s);
    // Taken while the source is out of the pool, so the count after the put must match exactly.
    const std::size_t pool = net.system->getFreeStates().size();

    stage->put(source);

    EXPECT_EQ(recorder.seen, c.seen);
    EXPECT_EQ(conditions, c.conditions);
    // Successors carry the source itself, not a copy; what restricts them travels in the
    // condition.
    for (SymbolicState* s : recorder.states)
        EXPECT_EQ(s, source);
    EXPECT_EQ(Network::zone(source), "x<=5"); // the source is not touched
    // Every copy went back once.
    const std::vector<SymbolicState*>& free = net.system->getFreeStates();
    EXPECT_EQ(free.size(), pool);
    EXPECT_EQ(std::set<SymbolicState*>(free.begin(), free.end()).size(), free.size());
    // The stage must leave the source to its caller, or the recycle below would put it into the
    // pool twice.
    EXPECT_EQ(net.pooled(source), 0);
    SymbolicState::recycle(source);
}

// In PrioritiesCutByClocks, i outranks j but needs x > 3, so j keeps x<=3. In the last case s
// needs x > 3 and r x >= 4: j again keeps x<=3, s alone gets x<4, and s with r needs no condition.
INSTANTIATE_TEST_SUITE_P(
    Models, Liveness,
    ::testing::Values(
        LivenessCase{"PrioritiesLetOneThrough", createLivenessTransitionFilterPriority, "",
                     {"i", "j", "k"}, {1, 2, 0}, {}, {"j"}, {""}},
        LivenessCase{"PrioritiesCutByClocks", createLivenessTransitionFilterPriority, "",
                     {"i", "j"}, {2, 1}, {{"i", -3}}, {"i", "j"}, {"", "x<=3"}},
        LivenessCase{"BroadcastReceiverOnPartOfTheZone", createLivenessTransitionFilterBroadcast,
                     "*b", {"s!1", "r?1"}, {}, {{"r", 3}}, {"s", "s r"}, {"x<3", ""}},
        LivenessCase{"BroadcastStageAppliesTheGuards", createLivenessTransitionFilterBroadcast,
                     "", {"i", "j"}, {}, {{"i", 7}}, {"j"}, {""}},
        LivenessCase{"NoTransitionNoSuccessor", createLivenessTransitionFilterBroadcast, "",
                     {"i-"}, {}, {}, {}, {}},
        // The emitter outranks j everywhere: j never leaves, and the
        // broadcast still splits by its receiver.
        LivenessCase{"BothPrioritiesAndBroadcast",
                     createLivenessTransitionFilterPriorityBroadcast, "*b", {"s!1", "r?1", "j"},
                     {2, 0, 1}, {{"r", 3}}, {"s", "s r"}, {"x<3", ""}},
        LivenessCase{"BothWithALowerClassLeft", createLivenessTransitionFilterPriorityBroadcast,
                     "*b", {"s!1", "r?1", "j"}, {2, 0, 1}, {{"s", -3}, {"r", 4}},
                     // j is not a broadcast: it passes at once, the
                     // broadcast's successors when the state ends.
                     {"j", "s", "s r"}, {"x<=3", "x<4", ""}}),
    [](const ::testing::TestParamInfo<LivenessCase>& info) {
        return std::string(info.param.name);
    });

TEST(LivenessStage, RestoreAnswersNullWithTrueAndPassesNothing)
{
    Network net("", {"i"});
    CopySource copy;
    RestoreSource restore(&copy);
    Recorder recorder(net);
    restore.connect(&recorder);
    // The recorder would note a forwarded null as "null", so an empty list proves that the answer
    // came from the restore stage itself.
    EXPECT_TRUE(restore.put(nullptr));
    EXPECT_TRUE(recorder.seen.empty());
}

TEST(LivenessStage, CannotStartWithoutATransitionStage)
{
    Network net("", {"a"});
    base::ObjectRef<FilterConfiguration> registry(new FilterConfiguration(base::processPageBlocks()));
    std::unique_ptr<pipeline::Connectable> stage(createLivenessTransitionFilterPriority(
        registry.get(), "transition-filter-liveness",
        StageSetup{net.system.get(), nullptr, Reduction::none}));
    // With an empty registry the stage can still be created and fails only at start, whereas a
    // null system already fails at creation.
    EXPECT_THROW(stage->start(), Bug);
    // The stages it makes itself need the system.
    EXPECT_THROW(createLivenessTransitionFilterPriority(registry.get(), "transition-filter-liveness",
                                                        StageSetup{nullptr, nullptr, Reduction::none}),
                 Bug);
}

} // namespace
