/*
 * Runs small networks written as text through the plain and the CSP transition stage and compares
 * what reaches the next stage with the expected edge names. Typically a Network is built,
 * makeStage connects a Recorder and starts the stage, and one state is put; the recorder then
 * holds each transition as text, with "." for the closing marker. Ownership of the state is the
 * second subject: it moves on with the marker, returns to its pool once if the enumeration fails
 * earlier or no stage takes it, and stays with the caller when the stage is lending.
 */
#include "verifier/filters/transition_filter.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/exceptions.h"
#include "network.h"
#include "verifier/checker/common/filter_configuration.h"
#include "verifier/filters/csp_transition_filter.h"

namespace {

using testing_support::Network;
using testing_support::Recorder;

// The stage for the network, started and feeding the recorder.
std::unique_ptr<TransitionFilter> makeStage(Network& net, Recorder& recorder, bool csp)
{
    // The CSP stage is a TransitionFilter too, so one pointer type serves both kinds. The stage
    // works on the network's system and feeds the recorder through a pointer, so both must outlive
    // it.
    const StageSetup setup{net.system.get(), nullptr, Reduction::none};
    std::unique_ptr<TransitionFilter> stage(dynamic_cast<TransitionFilter*>(
        csp ? createCSPTransitionFilter(nullptr, "transition-filter", setup)
            : createTransitionFilter(nullptr, "transition-filter", setup)));
    stage->connect(&recorder);
    stage->start();
    return stage;
}

struct Case
{
    // The name becomes part of the test's name in GoogleTest, so it must be unique among the rows
    // and use letters and digits.
    const char* name;
    const char* channels;
    std::vector<std::string> processes;
    // Each transition as its edges' names; the marker follows them all.
    std::vector<std::string> expected;
    bool csp = false;
};

class Enumeration : public ::testing::TestWithParam<Case>
{
};

TEST_P(Enumeration, EmitsTheEnabledTransitionsInOrderThenTheMarker)
{
    const Case& c = GetParam();
    Network net(c.channels, c.processes, c.csp);
    Recorder recorder(net);
    auto stage = makeStage(net, recorder, c.csp);
    SymbolicState* state = net.state();

    EXPECT_TRUE(stage->put(state));

    std::vector<std::string> expected = c.expected;
    expected.push_back(".");
    EXPECT_EQ(recorder.seen, expected);
    // Every successor carries the state itself, with no condition.
    EXPECT_EQ(recorder.states, std::vector<SymbolicState*>(recorder.seen.size(), state));
    EXPECT_EQ(recorder.conditions, 0);
    // The recorder accepts the marker and with it the state, so the stage must not have given the
    // state back; the test recycles it itself.
    EXPECT_EQ(net.pooled(state), 0);
    SymbolicState::recycle(state);
}

// Sender-major order: all receivers of s1 come before the first of s2. Two rows share the list,
// because mixing senders and receivers over the processes must not change the order.
const std::vector<std::string> twoByThree{"s1 r1", "s1 r2", "s1 r3", "s2 r1", "s2 r2", "s2 r3"};

// In a broadcast or CSP combination the lowest process changes fastest: with a, b in process 1 and
// x, y, z in process 3 there are 2 * 3 = 6 broadcasts, a and b alternating while x stays. Binary
// pairs run the other way, receiver fastest. Once a process is committed, marked C, a transition
// needs a committed participant: in the first such row the internal edges b and d fall out, while
// s r and s q stay because s is committed. A CSP channel needs an enabled edge from each process
// that lists it.
INSTANTIATE_TEST_SUITE_P(
    Models, Enumeration,
    ::testing::Values(
        Case{"NothingEnabledGivesTheMarkerAlone", "c", {"a- b?1", "x@ y!1-"}, {}},
        Case{"NoProcesses", "", {}, {}},
        Case{"InternalEdgesByProcessThenEdgeOrder", "", {"a b", "c@ d", "e"}, {"a", "b", "d", "e"}},
        Case{"SendersWithoutReceivers", "c", {"s!1", "t!1"}, {}},
        Case{"ReceiversWithoutSenders", "c", {"r?1", "q?1"}, {}},
        Case{"TwoSendersThreeReceiversSenderMajor", "c",
             {"s1!1", "s2!1", "r1?1", "r2?1", "r3?1"}, twoByThree},
        Case{"ListOrderIsProcessThenEdgeOrder", "c", {"r1?1", "s1!1", "r2?1 r3?1", "s2!1"},
             twoByThree},
        Case{"OneProcessSenderAndReceiverNeverPaired", "c", {"s!1 r?1"}, {}},
        Case{"OtherProcessesPairWithEither", "c", {"s!1 r?1", "q?1 t!1"}, {"s q", "t r"}},
        Case{"InternalFirstThenChannelsAscending", "c d", {"s!2 a", "r?2 t!1", "q?1 b"},
             {"a", "b", "t q", "s r"}},
        Case{"GuardsAndOtherLocationsLeaveEdgesOut", "c", {"s!1 u!1-", "r?1- q?1 p?1@"}, {"s q"}},
        Case{"SyncValueOfTheStateWithinAWiderChannelSet", "c d",
             {"s!2[1,2]", "r?1[-1,-2] q?2[-1,-2] p?2[-2]@ o?2[-2]@ n?2[-2]@"}, {"s q"}},
        Case{"BroadcastLowestProcessTurnsFastest", "*b", {"s!1", "a?1 b?1", "", "x?1 y?1 z?1"},
             {"s a x", "s b x", "s a y", "s b y", "s a z", "s b z"}},
        Case{"BroadcastWithoutReceivers", "*b", {"s!1"}, {"s"}},
        Case{"BroadcastLeavesOutTheSendersOwnReceivers", "*b", {"s!1 r?1"}, {"s"}},
        Case{"BroadcastEachSenderInListOrder", "*b", {"s!1", "t!1 a?1", "b?1"}, {"s a b", "t b"}},
        Case{"BroadcastLeavesOutDisabledReceivers", "*b", {"s!1", "a?1-", "b?1"}, {"s b"}},
        Case{"BinaryAndBroadcastChannelsInNumberOrder", "*b c", {"s!1 u!2", "a?1 v?2", "w?2 k"},
             {"k", "s a", "u v", "u w"}},
        Case{"CommittedKeepsCommittedInternalEdgesAndSenders", "c",
             {"C a s!1", "b r?1", "d q?1", "C e"}, {"a", "e", "s r", "s q"}},
        Case{"CommittedReceiverAllowsItsPairOnly", "c", {"s!1 a", "C r?1", "q?1"}, {"s r"}},
        Case{"CommittedProcessWithoutEdgesBlocksAll", "c *b", {"s!1 t!2 a", "r?1", "C"}, {}},
        Case{"CommittedBroadcastReceiverAllowsTheWholeBroadcast", "*b", {"s!1", "a?1", "C x?1"},
             {"s a x"}},
        Case{"CommittedBroadcastSender", "*b", {"C s!1", "a?1"}, {"s a"}},
        Case{"CommittedReceiverWithFalseGuardDoesNotTakePart", "*b", {"s!1", "a?1", "C x?1-"}, {}},
        Case{"CspTwoByTwoLowestProcessTurnsFastest", "c", {"{1} a1!1 a2!1", "{1} b1!1 b2!1"},
             {"a1 b1", "a2 b1", "a1 b2", "a2 b2"}, true},
        Case{"CspThreeListersAllEnabled", "c", {"{1} a!1", "{1} b1!1 b2!1", "{1} c!1"},
             {"a b1 c", "a b2 c"}, true},
        Case{"CspThirdListerWithoutEdgeBlocks", "c", {"{1} a!1", "{1} b!1", "{1} x"}, {"x"}, true},
        Case{"CspThirdListerWithFalseGuardBlocks", "c", {"{1} a!1", "{1} b!1", "{1} c!1-"}, {},
             true},
        Case{"CspChannelOfOneProcessActsAlone", "c", {"{1} a!1", "b!1"}, {"a", "b"}, true},
        Case{"CspAloneEdgesFirstThenChannels", "c d", {"{1,2} a!2 b!1 x", "{1,2} c!1 d!2"},
             {"x", "b c", "a d"}, true},
        Case{"CspNonPositiveValueActsAlone", "c", {"{1} a?1", "{1} b!1"}, {"a"}, true},
        Case{"CspCommittedSkipsUncommittedChannels", "c", {"{1} a!1", "{1} b!1", "C e"}, {"e"},
             true},
        Case{"CspCommittedParticipantAllowsChannel", "c", {"C {1} a!1 t", "{1} b!1 u"},
             {"t", "a b"}, true}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// The answer of put is the marker's; a refusal before it stops nothing.
TEST(TransitionFilter, AnswersTheMarkersAnswerAndEnumeratesPastRefusals)
{
    for (const bool csp : {false, true}) {
        for (const bool markerAnswer : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "csp " << csp << " marker " << markerAnswer);
            // Both networks give two times two pairs and the edge x, five transitions, so with the
            // marker six puts must arrive.
            Network net("c", csp ? std::vector<std::string>{"{1} s1!1 s2!1", "{1} r1!1 r2!1", "x"}
                                 : std::vector<std::string>{"s1!1 s2!1", "r1?1 r2?1", "x"},
                        csp);
            Recorder recorder(net);
            // Successors and marker get opposite answers, so a stage that returned a successor's
            // answer would fail in both rounds.
            recorder.answer = !markerAnswer;
            recorder.markerAnswer = markerAnswer;
            auto stage = makeStage(net, recorder, csp);
            SymbolicState* state = net.state();
            EXPECT_EQ(stage->put(state), markerAnswer);
            EXPECT_EQ(recorder.seen.size(), 6u);
            SymbolicState::recycle(state);
        }
    }
}

// Each stage sizes its lists for the system it was made for, and a second
// start sizes them anew rather than adding to them.
TEST(TransitionFilter, NewSystemAndStartRebuildTheLists)
{
    {
        Network small("c", {"s!1", "r?1"});
        Recorder recorder(small);
        TransitionFilter stage(small.system.get());
        stage.connect(&recorder);
        stage.start();
        SymbolicState* state = small.state();
        stage.put(state);
        EXPECT_EQ(recorder.seen, (std::vector<std::string>{"s r", "."}));
        SymbolicState::recycle(state);
    }
    // Channel c gives 3 * 3 = 9 pairs, the broadcast b gives 2 combinations, a or x together with
    // c, and d gives one pair: 12 transitions and the marker.
    Network large("c *b d", {"s!1 t!1 u!1", "r?1 q?1 b!2", "a?2 x?2 y!3", "o?1 c?2 z?3"});
    Recorder recorder(large);
    std::unique_ptr<TransitionFilter> stage(dynamic_cast<TransitionFilter*>(createTransitionFilter(
        nullptr, "transition-filter", StageSetup{large.system.get(), nullptr, Reduction::none})));
    stage->connect(&recorder);
    stage->start();
    stage->start();
    SymbolicState* state = large.state();
    stage->put(state);
    EXPECT_EQ(recorder.seen,
              (std::vector<std::string>{"s r", "s q", "s o", "t r", "t q", "t o", "u r", "u q",
                                        "u o", "b a c", "b x c", "y z", "."}));
    SymbolicState::recycle(state);
}

// Combinations beyond a 32-bit counter: a broadcast to 32 processes of two
// enabled receivers each, or a CSP channel of 32 such processes.
TEST(TransitionFilter, TooManyCombinationsRaiseWithTheStateAndChannel)
{
    for (const bool csp : {false, true}) {
        SCOPED_TRACE(csp ? "csp" : "broadcast");
        std::vector<std::string> processes;
        if (!csp)
            processes.push_back("s!1");
        // Thirty-two processes with two choices each make 2^32 = 4294967296 combinations, one more
        // than the largest unsigned 32-bit number.
        for (int i = 0; i < 32; ++i)
            processes.push_back(csp ? "{1} a!1 b!1" : "a?1 b?1");
        // A channel name with conversions shows that the key alone is the
        // format.
        Network net(csp ? "c%s%n" : "*c%s%n", processes, csp);
        Recorder recorder(net);
        auto stage = makeStage(net, recorder, csp);
        SymbolicState* state = net.state();
        // The text is taken before put, because put gives the state back to the pool when it
        // raises; the exception must carry the same text.
        std::ostringstream text;
        state->print(text);
        try {
            stage->put(state);
            FAIL() << "no exception";
        } catch (const SuccessorException& e) {
            EXPECT_STREQ(e.what(), "$Combinatorial_explosion_caused_overflow");
            EXPECT_EQ(e.firstText(), text.str());
            EXPECT_EQ(e.secondText(), "c%s%n");
        }
        EXPECT_TRUE(recorder.seen.empty());
        EXPECT_EQ(net.pooled(state), 1);
    }
}

struct Failure
{
    const char* name;
    std::vector<std::string> processes;
    bool csp;
    // Puts are counted from 1: with the edges a and b in one process, 2 raises at b after a has
    // gone through.
    int64_t raiseAt; // the downstream put that raises, or -1
    const char* message;
};

class Failures : public ::testing::TestWithParam<Failure>
{
};

// An exception before the marker leaves put with the state back in the pool,
// once. Every network here has the channels c and broadcast b.
TEST_P(Failures, ReturnTheStateToThePoolOnce)
{
    const Failure& c = GetParam();
    // With these channels the value 1 stands for c and 2 for the broadcast b, while 3 lies past
    // the end of the table.
    Network net("c *b", c.processes, c.csp);
    Recorder recorder(net);
    recorder.raiseAt = c.raiseAt;
    auto stage = makeStage(net, recorder, c.csp);
    SymbolicState* state = net.state();
    try {
        stage->put(state);
        FAIL() << "no exception";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), c.message);
        // If the exception is a failed evaluation, it must also carry the range 12 to 17. The cast
        // gives null for other types, which are judged by their message alone.
        if (auto* evaluation = dynamic_cast<const CannotEvaluateExpression*>(&e)) {
            EXPECT_EQ(evaluation->getPosition(), (TextRange{12, 17}));
        }
    }
    EXPECT_EQ(net.pooled(state), 1);
    for (const std::string& seen : recorder.seen)
        EXPECT_NE(seen, ".");
}

// In the rows on channel sets the numbers in brackets are the compiled set of the edge. a!1[2]
// gives 1 where just 2 is listed; a?3[-2] receives on 3, which is the value -3, where just -2 is
// listed. The plain stage reports both as outside the set, while the CSP stage reports a value
// beyond its table, such as 3 with two channels, in words of its own.
INSTANTIATE_TEST_SUITE_P(
    Cases, Failures,
    ::testing::Values(
        Failure{"IntegerGuardRaises", {"a", "b c^"}, false, -1, "$Division_by_zero"},
        Failure{"SyncRaises", {"a", "s!1~"}, false, -1, "$Division_by_zero"},
        Failure{"CspIntegerGuardRaises", {"{1} a!1", "{1} b!1^"}, true, -1, "$Division_by_zero"},
        Failure{"CspSyncRaises", {"x", "{1} b!1~"}, true, -1, "$Division_by_zero"},
        Failure{"DownstreamRaisesAtAnInternalEdge", {"a b"}, false, 2, "downstream"},
        Failure{"DownstreamRaisesAtABroadcast", {"s!2", "r?2"}, false, 1, "downstream"},
        Failure{"CspDownstreamRaisesAtACombination", {"{1} a!1", "{1} b!1"}, true, 1,
                "downstream"},
        // A compiled channel set that misses the value the state gives is an
        // internal fault, never a write past the lists.
        Failure{"SyncValueOutsideTheChannelSet", {"s!1", "a!1[2] r?1"}, false, -1,
                "Synchronisation value 1 outside the channel set of its edge"},
        Failure{"SyncValueOutsideTheChannelTable", {"a?3[-2]"}, false, -1,
                "Synchronisation value -3 outside the channel set of its edge"},
        Failure{"CspSyncValueOutsideTheChannelSet", {"{1} a!1[2]", "{1} b!1"}, true, -1,
                "Synchronisation value 1 outside the channel set of its edge"},
        Failure{"CspSyncValueOutsideTheChannelTable", {"{1} a!3[2]", "{1} b!1"}, true, -1,
                "Synchronisation value 3 outside the channel table"}),
    [](const ::testing::TestParamInfo<Failure>& info) { return std::string(info.param.name); });

// The state passes with the marker: a stage that takes it there and raises
// has already given it back, and the pool must not get it twice.
TEST(TransitionFilter, MarkerTakesTheStateEvenWhenItRaises)
{
    for (const bool csp : {false, true}) {
        SCOPED_TRACE(csp ? "csp" : "plain");
        Network net("c", {"a", csp ? "{1} b!1" : "b!1", csp ? "{1} c!1" : "c?1"}, csp);
        Recorder recorder(net);
        // The marker is the successor whose transition starts with null. The state is recycled
        // before the throw, so a second return by the stage would leave it in the pool twice.
        recorder.onPut = [](Successor* successor) {
            if (successor->transition[0] == nullptr) {
                SymbolicState::recycle(successor->state.get());
                throw std::runtime_error("taken");
            }
        };
        auto stage = makeStage(net, recorder, csp);
        SymbolicState* state = net.state();
        EXPECT_THROW(stage->put(state), std::runtime_error);
        EXPECT_EQ(recorder.seen, (std::vector<std::string>{"a", "b c", "."}));
        EXPECT_EQ(net.pooled(state), 1);
        // If the pool held the state twice, these two allocations could both return it, and two
        // users would write into one state.
        SymbolicState* first = SymbolicState::allocate(net.system.get());
        SymbolicState* second = SymbolicState::allocate(net.system.get());
        EXPECT_NE(first, second);
        SymbolicState::recycle(second);
        SymbolicState::recycle(first);
    }
}

// A state no stage takes goes back to its pool once, however its
// enumeration ends; a lending stage gives back nothing of what it was lent.
TEST(TransitionFilter, AStateNoStageTakesGoesBackOnceUnlessLent)
{
    struct Raising : pipeline::Sink<Successor>
    {
        bool put(Successor* successor) override
        {
            if (++seen == raiseAt)
                throw std::runtime_error("downstream");
            // Transitions are accepted and the marker, whose transition starts with null, is
            // refused, so no stage takes the state.
            return successor->transition[0] != nullptr;
        }
        int32_t seen = 0;
        int32_t raiseAt = 0;
    };
    struct Case
    {
        const char* name;
        int32_t raiseAt; // the put that raises, counted from 1; 0: none
        bool lending;
    };
    // Two successors, then the marker.
    const Case cases[] = {
        {"NoStageRaises", 0, false},
        {"ASuccessorRaises", 1, false},
        {"TheMarkerRaises", 3, false},
        {"LentNoStageRaises", 0, true},
        {"LentASuccessorRaises", 1, true},
        {"LentTheMarkerRaises", 3, true},
    };
    for (const bool csp : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(csp ? "csp " : "plain ") + c.name);
            Network net("c", {"a", csp ? "{1} b!1" : "b!1", csp ? "{1} c!1" : "c?1"}, csp);
            Recorder unused(net);
            auto stage = makeStage(net, unused, csp);
            stage->setLending(c.lending);
            Raising sink;
            sink.raiseAt = c.raiseAt;
            stage->connect(&sink);
            SymbolicState* state = net.state();
            if (c.raiseAt > 0) {
                EXPECT_THROW(stage->put(state), std::runtime_error);
            } else {
                EXPECT_FALSE(stage->put(state));
            }
            // The internal edge a, the pair b c and the marker make three puts; a raise ends the
            // enumeration at its own put.
            EXPECT_EQ(sink.seen, c.raiseAt > 0 ? c.raiseAt : 3);
            // A lent state stays with the lender however put ends, so the test recycles it in that
            // case alone; in the others the pool would then hold it twice.
            EXPECT_EQ(net.pooled(state), c.lending ? 0 : 1);
            if (c.lending)
                SymbolicState::recycle(state);
        }
    }
}

// The stage's buffer is the transition of every successor: a stage that
// keeps one interns it.
TEST(TransitionFilter, InterningABorrowedTransitionKeepsIt)
{
    Network net("c", {"s!1", "r?1 q?1"});
    Recorder recorder(net);
    std::vector<Transition> kept;
    recorder.onPut = [&kept](Successor* successor) {
        // The transition is interned during the put, because the buffer is filled anew for the
        // next successor: kept[0] must still read s r after s q has been written. The marker has
        // no edges and is left out.
        if (successor->transition[0])
            kept.push_back(successor->state->getSystem()->internTransition(successor->transition));
    };
    auto stage = makeStage(net, recorder, false);
    SymbolicState* state = net.state();
    stage->put(state);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(net.text(kept[0]), "s r");
    EXPECT_EQ(net.text(kept[1]), "s q");
    SymbolicState::recycle(state);
}

// A stage that enumerates a system's edges cannot be made without one:
// asked for with no system, both factories refuse instead of leaving a
// stage that fails when it starts.
TEST(TransitionFilter, IsNotMadeWithoutASystem)
{
    const StageSetup setup{nullptr, nullptr, Reduction::none};
    // The setup is that of makeStage with the system missing, so the missing system is what makes
    // both factories raise Bug, before start is called.
    EXPECT_THROW(createTransitionFilter(nullptr, "transition-filter", setup), Bug);
    EXPECT_THROW(createCSPTransitionFilter(nullptr, "transition-filter", setup), Bug);
}

} // namespace
