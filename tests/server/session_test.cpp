// A session owns what one client's commands build up: the options block,
// the current system and the model checker. Nothing of it is process-wide,
// so a session's end releases all of it and a new session starts afresh.
#include "io_capture.h"
#include "server/commands.h"
#include "server/session.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

const char* const model =
    "<nta><declaration>clock x; int[0,3] n;</declaration><template><name>P</name>"
    "<parameter>const int[0,2] id</parameter>"
    "<location id=\"a\"><name>A</name></location><init ref=\"a\"/>"
    "<transition><source ref=\"a\"/><target ref=\"a\"/>"
    "<label kind=\"assignment\">n = (n + 1) % 4</label></transition>"
    "</template><system>system P;</system></nta>\n.\n";

// The model checker goes with its session, before the system it reads.
TEST(Session, ItsEndReleasesTheModelChecker)
{
    ModelCheckerRef held;
    {
        server::Session session;
        IoCapture io(model);
        server::newXMLSystem2(session);
        ASSERT_NE(session.currentSystem(), nullptr) << io.output();
        session.getModelChecker();
        held = &session.currentModelChecker();
        EXPECT_GT(held->references(), 1);
    }
    EXPECT_EQ(held->references(), 1);
}

// What one session set and received does not reach the next one.
TEST(Session, StartsFromTheEngineDefaultsWhateverAnotherSessionDid)
{
    {
        server::Session first;
        IoCapture io(std::string("newXMLSystem2\n") + model +
                     "setOptions\norder 1\ntrace 1\nzoneFormat 0\nstatistical 0.02 0.02 0.1 0.1 0.1 "
                     "0.8 1.2 0 0 5000 0.5\n.\nquit\n");
        EXPECT_EQ(server::runCommandLoop(first), 0);
        EXPECT_NE(first.currentSystem(), nullptr);
        EXPECT_EQ(first.options.order, SearchOrder::depthFirst);
    }
    server::Session second;
    EXPECT_EQ(second.currentSystem(), nullptr);
    EXPECT_EQ(second.options.order, SearchOrder::breadthFirst);
    EXPECT_EQ(second.options.traceKind, TraceKind::none);
    EXPECT_EQ(second.zoneFormat, 1);
    EXPECT_EQ(second.options.alpha, 0.05);
    EXPECT_EQ(second.options.resolution, 4000);
    IoCapture io("modelCheck\nE<> true\n.\n");
    EXPECT_EQ(server::runCommandLoop(second), 0);
    EXPECT_EQ(io.output(), "error\nNo system received.\n");
}

// What the environment asked for travels with the session into the model
// checkers it builds.
TEST(Session, HandsTheEnvironmentToItsModelCheckers)
{
    server::Environment older;
    older.oldSyntax = true;
    EXPECT_TRUE(server::Session(older).oldSyntax());

    server::Environment environment;
    environment.search.symmetryDisabled = true;
    environment.search.distance.edge = 9;
    server::Session session(environment);
    EXPECT_FALSE(session.oldSyntax());
    EXPECT_TRUE(session.options.environment.symmetryDisabled);
    EXPECT_EQ(session.options.environment.distance.edge, 9);
    IoCapture io(model);
    server::newXMLSystem2(session);
    ASSERT_NE(session.currentSystem(), nullptr) << io.output();
    session.getModelChecker();
    EXPECT_TRUE(session.currentModelChecker().getOptions().environment.symmetryDisabled);
    EXPECT_EQ(session.currentModelChecker().getOptions().environment.distance.edge, 9);
}

// The memory budget reaches the compiler: a model whose check could not be
// held within it is refused at load, as exhausted memory, while a session
// without a budget of its own takes the same model in.
TEST(Session, RefusesAtLoadAModelBeyondItsMemoryBudget)
{
    const std::string input =
        "newXMLSystem2\n<nta><declaration>int a[540000];</declaration><template><name>P</name>"
        "<location id=\"a\"><name>A</name></location><init ref=\"a\"/>"
        "</template><system>system P;</system></nta>\n.\nquit\n";
    server::Environment budgeted;
    budgeted.search.memoryBudget = uint64_t(16) << 20;
    server::Session refusing(budgeted);
    {
        IoCapture io(input);
        EXPECT_EQ(server::runCommandLoop(refusing), 0);
        // The start only: a model taken in is described cell by cell.
        EXPECT_EQ(io.output().substr(0, 40), "error\n$memory_exhausted\n.\n");
    }
    EXPECT_EQ(refusing.currentSystem(), nullptr);
    server::Session taking;
    IoCapture io(input);
    EXPECT_EQ(server::runCommandLoop(taking), 0);
    EXPECT_NE(taking.currentSystem(), nullptr);
}

// Runs the input in two sessions started from seed 7 and one from seed 8,
// the second seed-7 session after the seed-8 one has drawn: the seed-7
// replies must agree, contain the expected answer, and differ from seed 8.
void expectDrawsFollowTheSessionSeed(const std::string& input, const char* answer)
{
    const auto reply = [&](server::Session& session) {
        IoCapture io(input);
        EXPECT_EQ(server::runCommandLoop(session), 0);
        return io.output();
    };
    server::Session first(server::Environment{}, 7);
    server::Session second(server::Environment{}, 7);
    server::Session other(server::Environment{}, 8);
    const std::string drawn = reply(first);
    const std::string otherDrawn = reply(other);
    EXPECT_NE(drawn.find(answer), std::string::npos) << drawn;
    EXPECT_EQ(reply(second), drawn);
    EXPECT_NE(otherDrawn, drawn);
}

// The random runs of a session draw from the session's own sequence of
// seeds: sessions started from one seed answer a random query alike, also
// when another session drew in between, and one started from another seed
// answers otherwise.
TEST(Session, DrawsItsRandomRunsFromItsOwnSeeds)
{
    const std::string input =
        "newXMLSystem2\n<nta><declaration>clock x; int[0,100] n;</declaration><template>"
        "<name>P</name><location id=\"a\"><name>A</name>"
        "<label kind=\"invariant\">x &lt;= 10</label></location><init ref=\"a\"/>"
        "<transition><source ref=\"a\"/><target ref=\"a\"/>"
        "<label kind=\"guard\">x &gt;= 1</label><label kind=\"assignment\">n = n + 1, x = 0"
        "</label></transition></template><system>system P;</system></nta>\n.\n"
        "modelCheck\nsimulate 2 [<=30] {n}\n.\n";
    expectDrawsFollowTheSessionSeed(input, "ok\n");
}

// A random depth-first search shuffles the successors with a generator
// seeded from its session's sequence: sessions started from one seed find
// the same trace, also when another session searched in between.
TEST(Session, DrawsItsSearchOrderFromItsOwnSeeds)
{
    // Five processes that each take two steps in any interleaving; the
    // trace is the one the shuffles led to.
    const std::string input =
        "setOptions\norder 2\ntrace 1\n.\n"
        "newXMLSystem2\n<nta><declaration>int n;</declaration><template><name>P</name>"
        "<location id=\"a\"><name>A</name></location><location id=\"b\"><name>B</name>"
        "</location><location id=\"c\"><name>C</name></location><init ref=\"a\"/>"
        "<transition><source ref=\"a\"/><target ref=\"b\"/>"
        "<label kind=\"assignment\">n++</label></transition>"
        "<transition><source ref=\"b\"/><target ref=\"c\"/></transition></template>"
        "<system>P1 = P(); P2 = P(); P3 = P(); P4 = P(); P5 = P();\n"
        "system P1, P2, P3, P4, P5;</system></nta>\n.\n"
        "modelCheck\nE<> P1.C && P2.C && P3.C && P4.C && P5.C\n.\n"
        "modelCheck\nE<> P1.C && P2.C && P3.C && P4.C && P5.C\n.\n";
    expectDrawsFollowTheSessionSeed(input, "ok\nT\n");
}

}  // namespace
