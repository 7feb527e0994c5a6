// The transition stages over models compiled from their text: guards and
// synchronisation expressions are compiled code, edge order and channel
// numbers are the compiler's, and states are the system's own initial state
// and the states a few transitions lead to.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../compiled_model.h"
#include "base/exceptions.h"
#include "base/pipeline.h"
#include "verifier/checker/common/filter_configuration.h"
#include "verifier/filters/csp_transition_filter.h"
#include "verifier/filters/transition_filter.h"
#include "verifier/system/edge.h"
#include "verifier/system/exceptions.h"
#include "verifier/system/location.h"
#include "verifier/system/process.h"
#include "verifier/system/symbolic_state.h"
#include "verifier/system/transition.h"

// Replaces the allocation functions of this test program, to count them.
#include "bench/allocation_count.h"

namespace {

using bench_support::allocations;

// An edge as its process and target location, "P.b"; a transition as its
// edges joined by blanks, "." for the marker.
std::string edgeText(const Edge* edge)
{
    // The source location and the edge's number are left out, so two edges of one process with the
    // same target read alike: the select case expects "P.b" twice, for i = 0 and i = 2.
    return edge->getProcess()->getName() + "." + edge->getTarget()->getName();
}

std::string text(Transition t)
{
    // A transition is an array of edge pointers ended by null, and the marker is the one whose
    // first entry is already null. It needs its own text, since the loop below would give an empty
    // string for it.
    if (!t[0])
        return ".";
    std::string out;
    // The pointer is a by-value parameter, so advancing it leaves the caller's transition where it
    // was.
    for (; *t; ++t)
        out += (out.empty() ? "" : " ") + edgeText(*t);
    return out;
}

// Records each successor as text and keeps the transitions, interned, so
// that a test can follow one of them afterwards.
class Recorder : public pipeline::Sink<Successor>
{
public:
    // The text is built while the successor is at hand; after the call only the strings, the state
    // pointers and the interned transitions are used. The state is kept for every successor, so
    // the test still holds it when the stage's put returns and may put or recycle it itself.
    bool put(Successor* successor) override
    {
        seen.push_back(text(successor->transition));
        states.push_back(successor->state.keep());
        // The marker has no edges to follow, so it is recorded in seen and states but not in kept.
        // After a complete put, kept is therefore one entry shorter than seen.
        if (successor->transition[0])
            kept.push_back(successor->state->getSystem()->internTransition(successor->transition));
        return true;
    }

    // Returns the first match in order of arrival, so of several transitions with equal text only
    // the first can be reached. Null means no transition with that text was enabled; callers
    // assert on it before following the result.
    Transition find(const std::string& wanted) const
    {
        for (Transition t : kept)
            if (text(t) == wanted)
                return t;
        return nullptr;
    }

    // Drops the pointers without recycling the states. One state appears here once per successor,
    // so the test that put it, not the recorder, gives it back, and does so once.
    void clear()
    {
        seen.clear();
        states.clear();
        kept.clear();
    }

    // One entry per successor in order of arrival, the marker included; states runs parallel to
    // it.
    std::vector<std::string> seen;
    std::vector<SymbolicState*> states;
    // Interned in the system of the state they came with, so these must not be followed once that
    // system is gone.
    std::vector<Transition> kept;
};

// The stage the model's synchronisation kind calls for, started.
std::unique_ptr<TransitionFilter> makeStage(System* system, Recorder& recorder)
{
    // The choice follows from the compiled model itself, so a case selects the CSP stage just by
    // the way its text is written, such as with IO declarations, and needs no flag of its own.
    const bool csp = system->getSyncKind() == ZEPH::SyncKind::csp;
    const StageSetup setup{system, nullptr, Reduction::none};
    std::unique_ptr<TransitionFilter> stage(dynamic_cast<TransitionFilter*>(
        csp ? createCSPTransitionFilter(nullptr, "transition-filter", setup)
            : createTransitionFilter(nullptr, "transition-filter", setup)));
    // The recorder is held by reference and must outlive the stage's last put. A caller may
    // connect another sink afterwards without a new start, as the allocation test does.
    stage->connect(&recorder);
    stage->start();
    return stage;
}

// The discrete state the transition leads to: its edges' targets and the
// updates. Clocks play no part in what the stages enumerate.
SymbolicState* follow(System* system, SymbolicState* state, Transition transition)
{
    // Works on a clone, so the given state stays as it was and the caller then owns two states,
    // each to be recycled separately.
    SymbolicState* next = state->clone();
    // Each edge moves its own process only; processes that take no part keep their location. The
    // updates then run once for the transition as a whole, on the clone.
    for (Transition t = transition; *t; ++t)
        next->setLocation((*t)->getSource()->getProcessIndex(), (*t)->getTarget());
    system->applyUpdates(next, transition);
    return next;
}

// One model with a walk through it. Both lists use the notation of text(): in
// SynchronisationFollowsTheStatesValues the path {"U.b"} sets i from 2 to 0, so S then emits on
// k[0] and the expected list is {"S.a R.r0"} instead of a pair with r2.
struct Case
{
    // Also the suffix of the generated test's name, so it must be unique in the suite and consist
    // of letters, digits or underscores.
    const char* name;
    const char* model;
    // Transitions taken one after the other from the initial state.
    std::vector<std::string> path;
    // What the stage emits in the state reached; the marker follows.
    std::vector<std::string> expected;
};

// googletest finds this overload through the argument's type and prints the case's name in its
// messages, where it would otherwise dump the bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Holds no fixture state: each case compiles its own model and builds its own stage, so no case
// depends on another having run.
class CompiledEnumeration : public ::testing::TestWithParam<Case>
{
};

TEST_P(CompiledEnumeration, EmitsTheEnabledTransitionsInOrderThenTheMarker)
{
    const Case& c = GetParam();
    CompiledModel model(c.model);
    // The assertion ends the test here if the model gave no system, since everything below
    // dereferences it.
    ASSERT_NE(model.system, nullptr);
    System* system = model.system.get();
    Recorder recorder;
    auto stage = makeStage(system, recorder);
    SymbolicState* state = system->createInitialState();
    // Each step enumerates the current state, picks the wanted transition by its text and moves
    // on. CommittedLeftAgain goes through P.b into the committed location and through P.c out of
    // it, after which Q.d is enabled again. With an empty path the initial state is the one
    // examined.
    for (const std::string& step : c.path) {
        // Without this, find could return a transition of an earlier state that merely reads the
        // same and is no longer enabled.
        recorder.clear();
        stage->put(state);
        const Transition taken = recorder.find(step);
        ASSERT_NE(taken, nullptr)
            << "no " << step << " among " << ::testing::PrintToString(recorder.seen);
        // The successor must be built before the old state is recycled, because follow clones from
        // it.
        SymbolicState* next = follow(system, state, taken);
        SymbolicState::recycle(state);
        state = next;
    }
    // Removes what the walk recorded, so that the comparison sees the output of the last put
    // alone.
    recorder.clear();
    EXPECT_TRUE(stage->put(state));
    // The marker is added here for every case, so an empty expected list still demands that
    // exactly one marker arrives.
    std::vector<std::string> expected = c.expected;
    expected.push_back(".");
    EXPECT_EQ(recorder.seen, expected);
    // Compares pointers, not contents: every successor, the marker too, must carry the very state
    // that was put, not a copy of it.
    EXPECT_EQ(recorder.states, std::vector<SymbolicState*>(recorder.seen.size(), state));
    SymbolicState::recycle(state);
}

// Integers without an initialiser start at 0, which decides many guards here. Expected lists are
// ordered. In BroadcastLowestProcessTurnsFastest A offers 2 edges and Z offers 3, giving 2 * 3 = 6
// combinations in which A's edge changes at every step and Z's at every second one; N has no
// listening edge and does not appear. In InternalFirstThenChannelsInDeclarationOrder i is 2, so
// the order is d, k[2], c, and R's edge on k[0] finds no sender.
INSTANTIATE_TEST_SUITE_P(
    Models, CompiledEnumeration,
    ::testing::Values(
        Case{"NothingEnabledGivesTheMarkerAlone",
             "int v;\n"
             "process P() { state a, b; init a; trans a -> b { guard v == 1; }; }\n"
             "system P;\n",
             {}, {}},
        // The compiler's edge order is the order of declaration, whatever the
        // source location.
        Case{"InternalEdgesByProcessThenEdgeOrder",
             "process P() { state a, b, c, d; init a;\n"
             "  trans a -> c {}, b -> d {}, a -> b {}; }\n"
             "process Q() { state a, e; init a; trans a -> e {}; }\n"
             "system Q, P;\n",
             {}, {"Q.e", "P.c", "P.b"}},
        // A clock comparison in the compiled guard asks whether the zone (here
        // x = 0) allows it; the zone itself is left alone.
        Case{"ClockComparisonsAskTheZone",
             "clock x; int v;\n"
             "process P() { state a, b, c, d, e; init a;\n"
             "  trans a -> b { guard x > 5; }, a -> c { guard x <= 5 && v == 0; },\n"
             "  a -> d { guard x > 5 || v == 0; }, a -> e { guard x < 1 && v == 1; }; }\n"
             "system P;\n",
             {}, {"P.c", "P.d"}},
        Case{"SelectGivesOneEdgePerValueWhoseGuardHolds",
             "int v;\n"
             "process P() { state a, b; init a;\n"
             "  trans a -> b { select i : int[0,2]; guard i != 1; assign v = i; }; }\n"
             "system P;\n",
             {}, {"P.b", "P.b"}},
        Case{"TwoSendersThreeReceiversSenderMajor",
             "chan c;\n"
             "process S() { state a, s; init a; trans a -> s { sync c!; }; }\n"
             "process R() { state a, r; init a; trans a -> r { sync c?; }; }\n"
             "S1 = S(); S2 = S(); R1 = R(); R2 = R(); R3 = R();\n"
             "system R1, S1, R2, S2, R3;\n",
             {},
             {"S1.s R1.r", "S1.s R2.r", "S1.s R3.r", "S2.s R1.r", "S2.s R2.r", "S2.s R3.r"}},
        Case{"OneProcessSenderAndReceiverNeverPaired",
             "chan c;\n"
             "process P() { state a, s, r; init a; trans a -> s { sync c!; }, a -> r { sync c?; }; }\n"
             "process Q() { state a, q; init a; trans a -> q { sync c?; }; }\n"
             "system P, Q;\n",
             {}, {"P.s Q.q"}},
        Case{"SendersWithoutReceiversGiveNothing",
             "chan c, d;\n"
             "process P() { state a, s, r; init a; trans a -> s { sync c!; }, a -> r { sync d?; }; }\n"
             "system P;\n",
             {}, {}},
        // Channel numbers follow declaration; an array's cells are
        // consecutive; which cell an edge uses is the state's.
        Case{"InternalFirstThenChannelsInDeclarationOrder",
             "chan d, k[3], c; int i = 2;\n"
             "process S() { state a, sc, sd, sk; init a;\n"
             "  trans a -> sc { sync c!; }, a -> sk { sync k[i]!; }, a -> sd { sync d!; }; }\n"
             "process R() { state a, rc, rd, r0, r2, t; init a;\n"
             "  trans a -> rc { sync c?; }, a -> r0 { sync k[0]?; }, a -> t {},\n"
             "  a -> r2 { sync k[2]?; }, a -> rd { sync d?; }; }\n"
             "system S, R;\n",
             {}, {"R.t", "S.sd R.rd", "S.sk R.r2", "S.sc R.rc"}},
        // Once U has set i to 0, S emits on k[0].
        Case{"SynchronisationFollowsTheStatesValues",
             "chan k[3]; int i = 2;\n"
             "process S() { state a; init a; trans a -> a { sync k[i]!; }; }\n"
             "process U() { state a, b; init a; trans a -> b { assign i = 0; }; }\n"
             "process R() { state a, r0, r2; init a;\n"
             "  trans a -> r0 { sync k[0]?; }, a -> r2 { sync k[2]?; }; }\n"
             "system S, U, R;\n",
             {"U.b"}, {"S.a R.r0"}},
        Case{"BroadcastLowestProcessTurnsFastest",
             "broadcast chan bc;\n"
             "process S() { state a, s; init a; trans a -> s { sync bc!; }; }\n"
             "process A() { state l, a, b; init l; trans l -> a { sync bc?; }, l -> b { sync bc?; }; }\n"
             "process N() { state l; init l; }\n"
             "process Z() { state l, x, y, z; init l;\n"
             "  trans l -> x { sync bc?; }, l -> y { sync bc?; }, l -> z { sync bc?; }; }\n"
             "system S, A, N, Z;\n",
             {},
             {"S.s A.a Z.x", "S.s A.b Z.x", "S.s A.a Z.y", "S.s A.b Z.y", "S.s A.a Z.z",
              "S.s A.b Z.z"}},
        Case{"BroadcastLeavesOutReceiversWhoseGuardsFail",
             "broadcast chan bc; int v;\n"
             "process S() { state a, s; init a; trans a -> s { sync bc!; }; }\n"
             "process A() { state l, a, b; init l;\n"
             "  trans l -> a { guard v == 1; sync bc?; }, l -> b { guard v == 0; sync bc?; }; }\n"
             "process Z() { state l, x; init l; trans l -> x { guard v > 0; sync bc?; }; }\n"
             "system S, A, Z;\n",
             {}, {"S.s A.b"}},
        Case{"BroadcastWithNoneListening",
             "broadcast chan bc; int v;\n"
             "process S() { state a, s; init a; trans a -> s { sync bc!; }; }\n"
             "process Z() { state l, x; init l; trans l -> x { guard v > 0; sync bc?; }; }\n"
             "system S, Z;\n",
             {}, {"S.s"}},
        Case{"CommittedKeepsTransitionsWithACommittedParticipant",
             "chan c; broadcast chan bc;\n"
             "process P() { state a, p, s; commit a; init a; trans a -> p {}, a -> s { sync c!; }; }\n"
             "process Q() { state a, q, r, t; init a;\n"
             "  trans a -> q {}, a -> r { sync c?; }, a -> t { sync bc!; }; }\n"
             "process W() { state a, w; init a; trans a -> w { sync c?; }; }\n"
             "system P, Q, W;\n",
             {}, {"P.p", "P.s Q.r", "P.s W.w"}},
        Case{"CommittedReceiverAllowsItsPairOnly",
             "chan c;\n"
             "process S() { state a, s, i; init a; trans a -> s { sync c!; }, a -> i {}; }\n"
             "process C() { state a, r; commit a; init a; trans a -> r { sync c?; }; }\n"
             "process R() { state a, r; init a; trans a -> r { sync c?; }; }\n"
             "system S, C, R;\n",
             {}, {"S.s C.r"}},
        Case{"CommittedBroadcastListenerAllowsTheBroadcast",
             "broadcast chan bc;\n"
             "process S() { state a, s; init a; trans a -> s { sync bc!; }; }\n"
             "process R() { state a, r; init a; trans a -> r { sync bc?; }; }\n"
             "process C() { state a, r; commit a; init a; trans a -> r { sync bc?; }; }\n"
             "system S, R, C;\n",
             {}, {"S.s R.r C.r"}},
        Case{"CommittedWithNothingEnabledBlocksAll",
             "int v; chan c;\n"
             "process P() { state a, b; commit a; init a; trans a -> b { guard v == 1; }; }\n"
             "process Q() { state a, q, s; init a; trans a -> q {}, a -> s { sync c!; }; }\n"
             "process R() { state a, r; init a; trans a -> r { sync c?; }; }\n"
             "system P, Q, R;\n",
             {}, {}},
        // Into a committed location and out of it again.
        Case{"CommittedAfterATransition",
             "process P() { state a, b, c; commit b; init a; trans a -> b {}, b -> c {}; }\n"
             "process Q() { state a, d; init a; trans a -> d {}; }\n"
             "system P, Q;\n",
             {"P.b"}, {"P.c"}},
        Case{"CommittedLeftAgain",
             "process P() { state a, b, c; commit b; init a; trans a -> b {}, b -> c {}; }\n"
             "process Q() { state a, d; init a; trans a -> d {}; }\n"
             "system P, Q;\n",
             {"P.b", "P.c"}, {"Q.d"}},
        // Urgency restricts delay, priorities are the priority stage's: here
        // neither drops or reorders a transition.
        Case{"UrgencyAndPrioritiesChangeNothingHere",
             "urgent chan u; chan c; broadcast chan bc;\n"
             "chan priority c < u < bc;\n"
             "process S() { state a, s, t, v, i; urgent a; init a;\n"
             "  trans a -> s { sync bc!; }, a -> t { sync c!; }, a -> v { sync u!; }, a -> i {}; }\n"
             "process R() { state a, rb, rc, ru, j; init a;\n"
             "  trans a -> rb { sync bc?; }, a -> rc { sync c?; }, a -> ru { sync u?; }, a -> j {}; }\n"
             "system S < R;\n",
             {}, {"S.i", "R.j", "S.v R.ru", "S.t R.rc", "S.s R.rb"}},
        Case{"IntegerGuardsOfCompiledCode",
             "int v[3] = {1, 2, 3}; int k = 1; bool f = true;\n"
             "int twice(int n) { return 2 * n; }\n"
             "process P() { state a, b, c, d, e; init a;\n"
             "  trans a -> b { guard v[k] == twice(k); }, a -> c { guard v[k + 1] == twice(k); },\n"
             "  a -> d { guard f && k != 0; }, a -> e { guard !f || k / 2 > 0; }; }\n"
             "system P;\n",
             {}, {"P.b", "P.d"}},
        Case{"CspTwoByTwoLowestProcessTurnsFastest",
             "chan c;\n"
             "process A() { state l, a1, a2; init l; trans l -> a1 { sync c; }, l -> a2 { sync c; }; }\n"
             "process B() { state l, b1, b2; init l; trans l -> b1 { sync c; }, l -> b2 { sync c; }; }\n"
             "system A, B;\n"
             "IO A { c } IO B { c }\n",
             {}, {"A.a1 B.b1", "A.a2 B.b1", "A.a1 B.b2", "A.a2 B.b2"}},
        Case{"CspThirdListerWithoutEnabledEdgeBlocks",
             "chan c; int v;\n"
             "process A() { state l, a; init l; trans l -> a { sync c; }; }\n"
             "process C() { state l, x, y; init l; trans l -> x { guard v == 1; sync c; }, l -> y {}; }\n"
             "A1 = A(); A2 = A();\n"
             "system A1, C, A2;\n"
             "IO A1 { c } IO A2 { c } IO C { c }\n",
             {}, {"C.y"}},
        Case{"CspThreeListersAllEnabled",
             "chan c;\n"
             "process A() { state l, a; init l; trans l -> a { sync c; }; }\n"
             "A1 = A(); A2 = A(); A3 = A();\n"
             "system A1, A2, A3;\n"
             "IO A1 { c } IO A2 { c } IO A3 { c }\n",
             {}, {"A1.a A2.a A3.a"}},
        Case{"CspChannelOfOneProcessActsAlone",
             "chan c, d;\n"
             "process A() { state l, a, e; init l; trans l -> a { sync d; }, l -> e { sync c; }; }\n"
             "process B() { state l, b; init l; trans l -> b { sync c; }; }\n"
             "system A, B;\n"
             "IO A { c, d } IO B { c }\n",
             {}, {"A.a", "A.e B.b"}},
        Case{"CspCommittedSkipsUncommittedChannels",
             "chan c, d;\n"
             "process A() { state l, a, e; init l; trans l -> a { sync c; }, l -> e { sync d; }; }\n"
             "process B() { state l, b, f; init l; trans l -> b { sync c; }, l -> f {}; }\n"
             "process C() { state l, g, h; commit l; init l; trans l -> g { sync d; }, l -> h {}; }\n"
             "system A, B, C;\n"
             "IO A { c, d } IO B { c } IO C { d }\n",
             {}, {"C.h", "A.e C.g"}}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// The channel field also selects the exception expected: set, it stands for a SuccessorException,
// and null for a CannotEvaluateExpression.
struct Failure
{
    const char* name;
    // A string rather than a pointer to a literal, because the model of the CSP overflow is put
    // together at run time.
    std::string model;
    // Compared with the whole of what(), so it must match the raised text exactly.
    const char* message;
    // The channel named in an overflow, or null.
    const char* channel = nullptr;
};

void PrintTo(const Failure& c, std::ostream* os) { *os << c.name; }

class CompiledFailures : public ::testing::TestWithParam<Failure>
{
};

// What compiled code raises leaves put with the state in the pool, once,
// and nothing past the failure reaches the next stage.
TEST_P(CompiledFailures, LeavePutWithTheStateInThePoolOnce)
{
    const Failure& c = GetParam();
    CompiledModel model(c.model);
    ASSERT_NE(model.system, nullptr);
    System* system = model.system.get();
    Recorder recorder;
    auto stage = makeStage(system, recorder);
    SymbolicState* state = system->createInitialState();
    // The state is printed before put, as afterwards it lies in the pool and is no longer the
    // test's to read. The overflow exception must carry this same text.
    std::ostringstream printed;
    state->print(printed);
    try {
        stage->put(state);
        // Reached only if put returns normally. The failure is not fatal, so the checks on the
        // pool and the recorder still run.
        ADD_FAILURE() << "no exception";
    } catch (const SuccessorException& e) {
        EXPECT_STREQ(e.what(), c.message);
        // Fatal, because a null channel must not reach the comparison two lines below. It also
        // catches an overflow raised where an evaluation error was expected.
        ASSERT_NE(c.channel, nullptr);
        EXPECT_EQ(e.firstText(), printed.str());
        EXPECT_EQ(e.secondText(), c.channel);
    } catch (const CannotEvaluateExpression& e) {
        EXPECT_STREQ(e.what(), c.message);
        // The reverse check: a case that names a channel must not end in an evaluation error.
        EXPECT_EQ(c.channel, nullptr);
    }
    // Counting the pointer tells a state never given back, 0, from one given back twice, 2. The
    // test does not recycle the state itself, since put has already done so.
    int64_t pooled = 0;
    for (SymbolicState* free : system->getFreeStates())
        pooled += free == state ? 1 : 0;
    EXPECT_EQ(pooled, 1);
    // Transitions sent before the failure are allowed. The marker closes an enumeration, so its
    // arrival would mean that the stage had carried on to the end.
    for (const std::string& seen : recorder.seen)
        EXPECT_NE(seen, ".");
}

// 32 processes of two enabled edges each: 2^32 combinations.
const char* const broadcastTo32 =
    "broadcast chan bc;\n"
    "process S() { state a, s; init a; trans a -> s { sync bc!; }; }\n"
    "process R(int[0,31] k) { state a, p, q; init a;\n"
    "  trans a -> p { sync bc?; }, a -> q { sync bc?; }; }\n"
    "system S, R;\n";
// Each of the 32 processes lists the channel.
const std::string cspOf32 = [] {
    // Two enabled edges in each of the 32 processes make 2^32 = 4294967296 combinations, the same
    // number as in the broadcast model.
    std::string text = "chan c;\n"
                       "process R() { state a, p, q; init a;\n"
                       "  trans a -> p { sync c; }, a -> q { sync c; }; }\n";
    // The system line and the IO lines grow alongside the instantiations and are appended last,
    // since they name processes that have to be declared first.
    std::string system = "system ", io;
    // The first round adds "R0 = R();", "system R0" and "IO R0 { c }"; the second extends the
    // system line to "system R0, R1".
    for (int k = 0; k < 32; ++k) {
        const std::string name = "R" + std::to_string(k);
        text += name + " = R();\n";
        system += (k ? ", " : "") + name;
        io += "IO " + name + " { c }\n";
    }
    return text + system + ";\n" + io;
}();

// The index cases use i = 2 on arrays of two elements, one past the last. In
// IntegerGuardIndexOutOfRange no process receives on c, yet the guard is still expected to be
// evaluated and to raise. In CspGuardDividesByZero the failing process comes second in the system
// line, behind one whose edge is enabled.
INSTANTIATE_TEST_SUITE_P(
    Models, CompiledFailures,
    ::testing::Values(
        Failure{"IntegerGuardDividesByZero",
                "int z;\n"
                "process P() { state a, b, c; init a; trans a -> b {}, a -> c { guard 1 / z > 0; }; }\n"
                "system P;\n",
                "Division by zero"},
        Failure{"IntegerGuardIndexOutOfRange",
                "int v[2]; int i = 2; chan c;\n"
                "process P() { state a, b; init a; trans a -> b { guard v[i] == 0; sync c!; }; }\n"
                "system P;\n",
                "Index out of range"},
        Failure{"SynchronisationIndexOutOfRange",
                "chan k[2]; int i = 2;\n"
                "process P() { state a, b, c; init a; trans a -> c {}, a -> b { sync k[i]!; }; }\n"
                "process Q() { state a, b; init a; trans a -> b { sync k[1]?; }; }\n"
                "system P, Q;\n",
                "Index out of range"},
        Failure{"CspGuardDividesByZero",
                "chan c; int z;\n"
                "process P() { state a, b; init a; trans a -> b { guard 1 / z > 0; sync c; }; }\n"
                "process Q() { state a, b; init a; trans a -> b { sync c; }; }\n"
                "system Q, P;\n"
                "IO P { c } IO Q { c }\n",
                "Division by zero"},
        Failure{"BroadcastOverflow", broadcastTo32, "$Combinatorial_explosion_caused_overflow",
                "bc"},
        Failure{"CspOverflow", cspOf32, "$Combinatorial_explosion_caused_overflow", "c"}),
    [](const ::testing::TestParamInfo<Failure>& info) { return std::string(info.param.name); });

// Counts what reaches it and keeps nothing: it must not allocate itself.
struct CountingSink : pipeline::Sink<Successor>
{
    bool put(Successor* successor) override
    {
        // The conditional yields the counter itself, so exactly one of the two is incremented per
        // successor.
        ++(successor->transition[0] ? transitions : markers);
        // The test's states go round again.
        if (!successor->transition[0])
            successor->state.keep();
        return true;
    }
    int64_t transitions = 0;
    // One marker is expected per put, which makes this a count of completed enumerations.
    int64_t markers = 0;
};

// Every kind of transition of compiled models, in several states, and no
// put after start touches the heap.
TEST(CompiledTransitions, PutAllocatesNothingAfterStart)
{
    struct Run
    {
        const char* model;
        // Followed from the initial state, each state kept.
        std::vector<std::string> path;
    };
    // In the first model i = 1, so pick(1) == 1 holds and S sends on k[1], which only R(1) listens
    // to, as n % 3 is 0, 1, 2, 0 for n = 0 to 3. S.b is committed; leaving it by S.a sets i to 2,
    // and the guard then fails. The three states thus differ in which kinds of transition they
    // enable.
    const Run runs[] = {
        {"chan c, k[3]; broadcast chan bc; int i = 1; int v[3] = {0, 1, 2};\n"
         "int pick(int n) { return v[n]; }\n"
         "process S() { state a, b; commit b; init a;\n"
         "  trans a -> b { guard pick(i) == 1; sync k[i]!; }, a -> a { sync bc!; },\n"
         "  a -> a { sync c!; }, b -> a { assign i = (i + 1) % 3; }; }\n"
         "process R(int[0,3] n) { state a; init a;\n"
         "  trans a -> a { guard v[n % 3] >= 0; sync k[n % 3]?; }, a -> a { sync bc?; },\n"
         "  a -> a { sync bc?; }, a -> a { sync c?; }, a -> a { assign v[n % 3] = n; }; }\n"
         "system S, R;\n",
         {"S.b R(1).a", "S.a"}},
        {"chan c, d; int i;\n"
         "process A() { state a, b; commit b; init a;\n"
         "  trans a -> b { guard i < 2; sync c; }, a -> a { sync c; }, b -> a { sync d; }; }\n"
         "process B() { state a; init a; trans a -> a { sync c; }, a -> a { sync d; assign i++; }; }\n"
         "A1 = A(); A2 = A();\n"
         "system A1, A2, B;\n"
         "IO A1 { c, d } IO A2 { c } IO B { c, d }\n",
         {"A1.b A2.a B.a", "A1.a B.a"}},
    };
    for (const Run& run : runs) {
        SCOPED_TRACE(run.model);
        CompiledModel model(run.model);
        ASSERT_NE(model.system, nullptr);
        System* system = model.system.get();
        // Starts with the initial state and grows by one per step, so a path of two steps gives
        // three states, among them one with a committed location.
        std::vector<SymbolicState*> states{system->createInitialState()};
        {
            // This stage and recorder serve only to find the states and are gone before anything
            // is measured; the states live on in the vector.
            Recorder recorder;
            auto stage = makeStage(system, recorder);
            // In the second model the first step takes A1 to its committed location, where only
            // channel d can act. The second step, on d between A1 and B, raises i to 1, so the
            // guard i < 2 still holds in the last state.
            for (const std::string& step : run.path) {
                recorder.clear();
                stage->put(states.back());
                const Transition taken = recorder.find(step);
                ASSERT_NE(taken, nullptr) << step;
                // The earlier states are not recycled as in the enumeration test, because all of
                // them are put again below.
                states.push_back(follow(system, states.back(), taken));
            }
        }
        CountingSink sink;
        // makeStage wants a Recorder, but one that received successors would allocate strings and
        // grow its vectors. It is replaced by the counting sink before the first put.
        Recorder unused;
        auto stage = makeStage(system, unused);
        stage->connect(&sink);
        // Read after start, whose own allocations are permitted. Nothing but put may run between
        // here and the comparison, so the loop holds no assertions.
        const uint64_t before = allocations;
        // The first round is counted as well, so there is no warming up. Going round the states
        // makes each put follow one for a different state, with other edges enabled.
        for (int round = 0; round < 3; ++round)
            for (SymbolicState* state : states)
                stage->put(state);
        EXPECT_EQ(allocations - before, 0u);
        // With three states this is 3 * 3 = 9, one marker per put.
        EXPECT_EQ(sink.markers, int64_t(3 * states.size()));
        // Guards against passing for nothing: a stage that sent only markers would not allocate
        // either.
        EXPECT_GT(sink.transitions, sink.markers);
        for (SymbolicState* state : states)
            SymbolicState::recycle(state);
    }
}

// Two compiled models one after the other, a stage each: each start sizes
// the lists for its own system, and a second start sizes them anew.
TEST(CompiledTransitions, NewSystemAndStartRebuildTheLists)
{
    // Shared by both halves, so it outlives the first system and holds pointers into it until it
    // is cleared.
    Recorder recorder;
    {
        // The block destroys the stage first and then the model it refers to, before the second
        // model is compiled.
        CompiledModel small("chan c;\n"
                            "process S() { state a, s; init a; trans a -> s { sync c!; }; }\n"
                            "process R() { state a, r; init a; trans a -> r { sync c?; }; }\n"
                            "system S, R;\n");
        ASSERT_NE(small.system, nullptr);
        // Constructed directly, without makeStage, as both models here use senders and receivers
        // rather than CSP synchronisation.
        TransitionFilter stage(small.system.get());
        stage.connect(&recorder);
        stage.start();
        SymbolicState* state = small.system->createInitialState();
        stage.put(state);
        EXPECT_EQ(recorder.seen, (std::vector<std::string>{"S.s R.r", "."}));
        SymbolicState::recycle(state);
    }
    CompiledModel large("chan d, c; broadcast chan bc;\n"
                        "process S() { state a, s, t; init a;\n"
                        "  trans a -> s { sync c!; }, a -> t { sync bc!; }; }\n"
                        "process R() { state a, r, q, p; init a;\n"
                        "  trans a -> r { sync c?; }, a -> q { sync c?; }, a -> p { sync bc?; }; }\n"
                        "R1 = R(); R2 = R();\n"
                        "system S, R1, R2;\n");
    ASSERT_NE(large.system, nullptr);
    // Drops the first model's texts and also the transition and state pointers that belonged to
    // it.
    recorder.clear();
    TransitionFilter stage(large.system.get());
    stage.connect(&recorder);
    stage.start();
    // The repeated start is the point of this half: entries left over from the first one would
    // show up as extra transitions in the exact comparison below.
    stage.start();
    SymbolicState* state = large.system->createInitialState();
    stage.put(state);
    // S has one sender edge on c and each receiver has two, giving 1 * (2 + 2) = 4 pairs. The
    // broadcast takes one edge from each receiver and gives a single transition. Channel d is
    // declared first but used by no edge, so it adds nothing. The outer parentheses keep the
    // commas of the list from splitting the macro's arguments.
    EXPECT_EQ(recorder.seen,
              (std::vector<std::string>{"S.s R1.r", "S.s R1.q", "S.s R2.r", "S.s R2.q",
                                        "S.t R1.p R2.p", "."}));
    SymbolicState::recycle(state);
}

} // namespace
