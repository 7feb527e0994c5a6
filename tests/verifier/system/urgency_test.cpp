/*
 * Runs small networks through the state queries that decide whether a state or a transition is
 * urgent. Network turns a compact plan into a System and a state with every process in L0, and
 * each parameterised test puts its questions to that state once per row. A positive
 * synchronisation value sends and a negative one receives, so 1 and -1 form a handshake on the
 * first channel. The rows vary guards, channel kinds, location kinds, groups and masks to show
 * which of them decides the answer.
 */
#include "verifier/system/state.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "model_builder.h"
#include "verifier/system/transition.h"

namespace {

using testing_support::LabelExpression;
using testing_support::TestState;

// One edge of the fixture: its synchronisation value (0 for none) and the
// value of its integer guard.
struct EdgePlan
{
    // The sign gives the direction and the size gives the channel, counted from 1: -2 receives on
    // the second channel.
    int32_t sync;
    int32_t guard;
};

// A network of processes of two locations each, all in L0; L0's kind is
// 'n' (normal), 'u' (urgent) or 'c' (committed). Every edge leads from L0
// to L1.
class Network
{
public:
    // Takes one pair per channel, one letter per process and one edge list per process; edges may
    // be shorter than kinds, and processes past its end get none. All processes are added before
    // analyseProcesses runs, and the state is made from the finished system.
    Network(const std::vector<std::pair<bool, bool>>& channels, const std::string& kinds,
            const std::vector<std::vector<EdgePlan>>& edges)
        : system(new System)
    {
        for (std::size_t c = 0; c < channels.size(); ++c)
            system->getChannels().add(channels[c].first, channels[c].second, "c" + std::to_string(c + 1));
        system->addClock("t(0)");
        system->setNumberOfLocations(uint32_t(2 * kinds.size()));
        for (std::size_t p = 0; p < kinds.size(); ++p) {
            ProcessRef process(new Process(2, "P" + std::to_string(p)));
            LocationTable& table = system->getLocationTable();
            Location* l0 = appendLocation(table, int32_t(p), 0, "L0", kinds[p] == 'c',
                                          kinds[p] == 'u');
            Location* l1 = appendLocation(table, int32_t(p), 1, "L1", false, false);
            process->setLocation(0, l0);
            process->setLocation(1, l1);
            process->setInitialLocation(l0);
            std::vector<EdgeRef> list;
            if (p < edges.size()) {
                for (const EdgePlan& plan : edges[p]) {
                    EdgeRef e(new Edge);
                    e->setSource(l0);
                    e->setTarget(l1);
                    e->setGuard(new LabelExpression(plan.guard), new LabelExpression(1), "");
                    ChannelValues values;
                    // An edge without synchronisation keeps an empty value set, since 0 names no
                    // channel.
                    if (plan.sync != 0)
                        values.insert(plan.sync);
                    e->setSync(new LabelExpression(plan.sync), values, "");
                    list.push_back(e);
                }
            }
            process->setEdges(list);
            // Kept by process index so that tests can build transitions from the same edge objects
            // the processes hold.
            edgesOf.push_back(list);
            system->addProcess(process);
        }
        system->analyseProcesses();
        state.reset(new TestState(system.get()));
        for (int32_t p = 0; p < system->getProcessCount(); ++p)
            state->setLocation(p, system->getProcess(p)->getLocation(0));
    }
    Network(const Network&) = delete;
    Network& operator=(const Network&) = delete;

    // Members are destroyed in reverse order, so the state, which was given a plain pointer to the
    // system, goes before this reference is released.
    base::ObjectRef<System> system;
    std::vector<std::vector<EdgeRef>> edgesOf;
    std::unique_ptr<TestState> state;
};

// Each pair is (urgent, broadcast), the order in which add() takes the flags.
const std::pair<bool, bool> plain{false, false};
const std::pair<bool, bool> urgent{true, false};
const std::pair<bool, bool> urgentBroadcast{true, true};

struct SyncCase
{
    const char* name;
    std::vector<std::pair<bool, bool>> channels;
    std::string kinds;
    std::vector<std::vector<EdgePlan>> edges;
    int32_t group;
    const char* mask; // one byte per process, or null
    bool expected;
};

class EnabledUrgentSync : public ::testing::TestWithParam<SyncCase>
{
};

TEST_P(EnabledUrgentSync, Answers)
{
    const SyncCase& c = GetParam();
    Network net(c.channels, c.kinds, c.edges);
    EXPECT_EQ(net.state->hasEnabledUrgentSync(c.group, c.mask), c.expected);
}

const char both[] = {1, 1};
const char firstOnly[] = {1, 0};

// A handshake needs an urgent channel, a sender and a receiver on it, and both guards true. In
// SecondEdgeOfPartnerMatches both processes can receive on channel 1, and only the second edge of
// P1, which sends, completes the pair. An urgent broadcast needs just its sender, so a lone
// receiver does not count. A mask replaces the group: MaskWinsOverGroup passes the unknown group
// 3, yet {1, 1} admits both processes.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, EnabledUrgentSync,
    ::testing::Values(
        SyncCase{"NoUrgentChannelEvenWhenCommitted", {plain}, "cc", {{{1, 1}}, {{-1, 1}}}, -1,
                 nullptr, false},
        SyncCase{"OppositeDirectionsTrueGuards", {urgent}, "nn", {{{1, 1}}, {{-1, 1}}}, -1,
                 nullptr, true},
        SyncCase{"ReceiverGuardFalse", {urgent}, "nn", {{{1, 1}}, {{-1, 0}}}, -1, nullptr, false},
        SyncCase{"SenderGuardFalse", {urgent}, "nn", {{{1, 0}}, {{-1, 1}}}, -1, nullptr, false},
        SyncCase{"SecondEdgeOfPartnerMatches", {urgent}, "nn", {{{-1, 1}}, {{-1, 1}, {1, 1}}}, -1,
                 nullptr, true},
        SyncCase{"BothSend", {urgent}, "nn", {{{1, 1}}, {{1, 1}}}, -1, nullptr, false},
        SyncCase{"DifferentUrgentChannels", {urgent, urgent}, "nn", {{{1, 1}}, {{-2, 1}}}, -1,
                 nullptr, false},
        SyncCase{"PartnerIsThirdProcess", {urgent}, "nnn", {{{1, 1}}, {}, {{-1, 1}}}, -1, nullptr,
                 true},
        SyncCase{"BroadcastSendAlone", {urgentBroadcast}, "n", {{{1, 1}}}, -1, nullptr, true},
        SyncCase{"BroadcastSendGuardFalse", {urgentBroadcast}, "n", {{{1, 0}}}, -1, nullptr,
                 false},
        SyncCase{"BroadcastReceiveAlone", {urgentBroadcast}, "n", {{{-1, 1}}}, -1, nullptr, false},
        SyncCase{"GroupNoProcessHas", {urgent, urgentBroadcast}, "nn", {{{1, 1}, {2, 1}}, {{-1, 1}}},
                 3, nullptr, false},
        SyncCase{"MaskLeavesPartnerOut", {urgent}, "nn", {{{1, 1}}, {{-1, 1}}}, -1, firstOnly,
                 false},
        SyncCase{"MaskWinsOverGroup", {urgent}, "nn", {{{1, 1}}, {{-1, 1}}}, 3, both, true}),
    [](const ::testing::TestParamInfo<SyncCase>& info) { return std::string(info.param.name); });

struct LocationCase
{
    const char* name;
    std::string kinds;
    int32_t group;
    const char* mask; // used by the masked queries only
    bool urgentAnswer;    // of the masked queries
    bool committedAnswer; // of the masked queries
};

class LocationQueries : public ::testing::TestWithParam<LocationCase>
{
};

TEST_P(LocationQueries, Answer)
{
    const LocationCase& c = GetParam();
    Network net({}, c.kinds, {});
    // The group queries see every process unless the group is unknown.
    bool anyCommitted = c.kinds.find('c') != std::string::npos;
    // A committed location counts as urgent too, but an urgent one does not count as committed.
    bool anyUrgent = anyCommitted || c.kinds.find('u') != std::string::npos;
    EXPECT_EQ(net.state->inUrgentLocation(c.group), c.group < 0 && anyUrgent);
    EXPECT_EQ(net.state->inCommittedLocation(c.group), c.group < 0 && anyCommitted);
    // These queries take no group, so the row with group 3 answers true here and false in the two
    // checks above. A null mask admits every process.
    EXPECT_EQ(net.state->inUrgentLocationMasked(c.mask), c.urgentAnswer);
    EXPECT_EQ(net.state->inCommittedLocationMasked(c.mask), c.committedAnswer);
}

const char secondOnly[] = {0, 1};

INSTANTIATE_TEST_SUITE_P(
    Fixtures, LocationQueries,
    ::testing::Values(LocationCase{"AllNormal", "nn", -1, nullptr, false, false},
                      LocationCase{"UrgentOnly", "nu", -1, nullptr, true, false},
                      LocationCase{"Committed", "nc", -1, nullptr, true, true},
                      LocationCase{"CommittedUnderUnknownGroup", "nc", 3, nullptr, true, true},
                      LocationCase{"CommittedMaskedOut", "nc", -1, firstOnly, false, false},
                      LocationCase{"CommittedMaskedIn", "cn", -1, firstOnly, true, true},
                      LocationCase{"UrgentMaskedIn", "nu", -1, secondOnly, true, false}),
    [](const ::testing::TestParamInfo<LocationCase>& info) { return std::string(info.param.name); });

struct TransitionCase
{
    const char* name;
    std::vector<std::pair<bool, bool>> channels;
    // Kind of the first process's L0; the other processes get normal ones.
    char firstKind;
    std::vector<EdgePlan> edges; // one per process, in transition order
    bool expected;
};

class UrgentTransition : public ::testing::TestWithParam<TransitionCase>
{
};

TEST_P(UrgentTransition, Answers)
{
    const TransitionCase& c = GetParam();
    // A row needs at least one edge, because kinds[0] is overwritten next.
    std::string kinds(c.edges.size(), 'n');
    kinds[0] = c.firstKind;
    std::vector<std::vector<EdgePlan>> edges;
    for (const EdgePlan& e : c.edges)
        edges.push_back({e});
    Network net(c.channels, kinds, edges);
    std::vector<Edge*> t;
    // Each process was given exactly one edge, so front() exists and the edges come out in row
    // order.
    for (const auto& list : net.edgesOf)
        t.push_back(list.front().get());
    t.push_back(nullptr);
    EXPECT_EQ(net.state->isUrgentTransition(t.data()), c.expected);
}

// The first edge steers the answer. If it is internal or sends, a committed source makes the
// transition urgent, even on a plain channel. If it receives, that source does not help: both
// false ReceiverFirst rows start in 'c'. An urgent handshake needs both guards, so {1, 1} with
// {-1, 0} fails, while an urgent broadcast with the same values passes.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, UrgentTransition,
    ::testing::Values(
        TransitionCase{"TauOutOfCommitted", {}, 'c', {{0, 1}}, true},
        TransitionCase{"TauOutOfUrgent", {}, 'u', {{0, 1}}, true},
        TransitionCase{"TauOutOfNormal", {}, 'n', {{0, 1}}, false},
        TransitionCase{"SendOnPlainChannel", {plain}, 'n', {{1, 1}, {-1, 1}}, false},
        TransitionCase{"SendOnPlainChannelOutOfCommitted", {plain}, 'c', {{1, 1}, {-1, 1}}, true},
        TransitionCase{"UrgentHandshake", {urgent}, 'n', {{1, 1}, {-1, 1}}, true},
        TransitionCase{"UrgentHandshakeReceiverGuardFalse", {urgent}, 'n', {{1, 1}, {-1, 0}},
                       false},
        TransitionCase{"UrgentHandshakeSenderGuardFalse", {urgent}, 'n', {{1, 0}, {-1, 1}}, false},
        TransitionCase{"ReceiverFirst", {urgent}, 'n', {{-1, 1}, {1, 1}}, true},
        TransitionCase{"ReceiverFirstGuardFalse", {urgent}, 'c', {{-1, 1}, {1, 0}}, false},
        TransitionCase{"ReceiverFirstOnPlainChannel", {plain}, 'c', {{-1, 1}, {1, 1}}, false},
        TransitionCase{"UrgentBroadcastIgnoresReceiverGuards", {urgentBroadcast}, 'n',
                       {{1, 1}, {-1, 0}}, true}),
    [](const ::testing::TestParamInfo<TransitionCase>& info) {
        return std::string(info.param.name);
    });

TEST(LeavesNoLoopEntry, EmptyNullLoopEntryAndOrdinaryTransitions)
{
    Network net({}, "nn", {{{0, 1}}, {{0, 1}}});
    // Neither of these leaves any location, yet the answer is false for both.
    EXPECT_FALSE(net.state->leavesNoLoopEntry(emptyTransition()));
    EXPECT_FALSE(net.state->leavesNoLoopEntry(nullptr));

    Edge* both[] = {net.edgesOf[0][0].get(), net.edgesOf[1][0].get(), nullptr};
    EXPECT_TRUE(net.state->leavesNoLoopEntry(both));
    // Set by hand, as no edge leads back to L0. One marked source is enough to turn the answer for
    // the whole transition.
    net.system->getProcess(1)->getLocation(0)->markLoopEntry(true);
    EXPECT_FALSE(net.state->leavesNoLoopEntry(both));
    // P1 takes no part in this transition, so the mark on its L0 does not matter.
    Edge* first[] = {net.edgesOf[0][0].get(), nullptr};
    EXPECT_TRUE(net.state->leavesNoLoopEntry(first));
}

} // namespace
