#include "base/exceptions.h"
#include "dbm/zone.h"
#include "server/commands.h"
#include "server/session.h"
#include "server/protocol.h"

#include "io_capture.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The command table: every name is found at its own row, and near misses
// (other case, a character more or less, same hash slot) are not commands.
TEST(LookupCommand, FindsEveryCommandName)
{
    const char* names[] = {"quit", "version", "setOptions", "newXMLSystem3", "getTransitions",
                           "modelCheck", "newXMLSystem2", "getSystemInfo", "getOptionsInfo",
                           "concreteGetSuccessor", "concreteModelCheck", "getInitialState",
                           "concreteGetInitial"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        std::string line = name;
        const server::Command* c = server::lookupCommand(line.data(), line.size());
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(std::string(c->name), line);
        EXPECT_EQ(c->handler == nullptr, line == "quit");
    }
    const char* misses[] = {"", "q", "qui", "Quit", "quit ", " quit", "quiT", "abcs", "versiot",
                            "modelCheckk", "modelChec", "newXMLSystem4", "newXMLSystem1",
                            "concreteGetSuccessorX", "concreteGetInitiall", "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxl",
                            "getsysteminfo", "\xff\xff\xff\xff"};
    for (const char* miss : misses) {
        SCOPED_TRACE(miss);
        std::string line = miss;
        EXPECT_EQ(server::lookupCommand(line.data(), line.size()), nullptr);
    }
}

// Only the given length of the line counts, not what follows it in memory.
TEST(LookupCommand, ComparesTheGivenLengthOnly)
{
    EXPECT_EQ(server::lookupCommand("quitx", 4)->name, std::string("quit"));
    EXPECT_EQ(server::lookupCommand("quit", 3), nullptr);
}

// A test table: "boom" runs the handler under test, "quit" ends the loop,
// "echo" writes a reply, everything else is unknown.
std::function<void()> boom;

void runBoom(server::Session&) { boom(); }
void echo(server::Session&) { std::cout << "ok\n.\n"; }
// A handler whose formatted read of its own input failed.
void failedRead(server::Session&)
{
    int n = 0;
    std::cin >> n;
    std::cout << "ok\n.\n";
}

const server::Command testRows[] = {
    {"boom", runBoom}, {"quit", nullptr}, {"echo", echo}, {"read", failedRead}};

const server::Command* testLookup(const char* line, std::size_t length)
{
    for (const server::Command& row : testRows)
        if (std::string(line, length) == row.name) return &row;
    return nullptr;
}

struct LoopCase {
    const char* name;
    std::function<void()> handler;
    std::string expected;   // output of "boom\necho\n"
    int status;
};

// Faults of the client's input, exhausted memory and errors a model or
// property can cause leave the engine running; a logic error is an internal
// fault and ends it with status 1 before another line is read.
TEST(CommandLoop, TurnsHandlerExceptionsIntoErrorReplies)
{
    const std::string long300(300, 'w');
    const LoopCase cases[] = {
        {"protocol error", [] { throw server::ProtocolError("bad %s.", "input"); },
         "error\nbad input...\nok\n.\n", 0},
        {"input error", [&] { throw server::InputError(long300); },
         "error\n" + std::string(255, 'w') + ".\nok\n.\n", 0},
        {"exhausted memory", [] { throw std::bad_alloc(); },
         "error\n$memory_exhausted\n.\nok\n.\n", 0},
        {"runtime error", [] { throw std::runtime_error("$Bad.thing"); },
         "error\n$Bad..thing.\nok\n.\n", 0},
        {"verifier exception", [] { throw RuntimeException("Invalid theta+delta = %g", 1.5); },
         "error\nInvalid theta+delta = 1..5.\nok\n.\n", 0},
        {"partial reply, then error", [] { std::cout << "ok\n"; throw std::runtime_error("late"); },
         "ok\nerror\nlate.\nok\n.\n", 0},
        {"logic error", [] { throw std::logic_error("Internal error"); },
         "error\nInternal error.\n", 1},
        {"logic error subclass", [] { throw std::out_of_range("index"); },
         "error\nindex.\n", 1},
    };
    for (const LoopCase& c : cases) {
        SCOPED_TRACE(c.name);
        IoCapture io("boom\necho\n");
        server::Session session;
        boom = c.handler;
        EXPECT_EQ(server::runCommandLoop(session, testLookup), c.status);
        EXPECT_EQ(io.output(), c.expected);
        if (c.status == 1) {
            EXPECT_EQ(io.rest(), "echo\n");
        }
    }
}

// A block that does not fit into memory is answered as exhausted memory, and
// none of its lines is read as a command.
TEST(CommandLoop, AnswersABlockThatDoesNotFitAsExhaustedMemory)
{
    IoCapture io("boom\nquit\nversion\n.\necho\n");
    server::Session session;
    boom = [] {
        struct NoRoom : std::streambuf {
        } buffer;
        std::ostream block(&buffer);
        server::readBlock(block);
        std::cout << "ok\n.\n";
    };
    EXPECT_EQ(server::runCommandLoop(session, testLookup), 0);
    EXPECT_EQ(io.output(), "error\n$memory_exhausted\n.\nok\n.\n");
}

// Memory that ran out is given back before the next command: the current
// model checker goes with the lists of its search, and the zone blocks kept
// for reuse go back to the system. The client's own faults keep the model
// checker; any other error of the model or property drops it, since its
// state may be stale.
TEST(CommandLoop, ExhaustedMemoryReleasesTheModelCheckerAndTheKeptZones)
{
    struct Case
    {
        const char* name;
        std::function<void()> handler;
        bool dropped;
        bool zonesReleased;
    };
    const Case cases[] = {
        {"exhausted memory", [] { throw std::bad_alloc(); }, true, true},
        {"protocol error", [] { throw server::ProtocolError("bad"); }, false, false},
        {"input error", [] { throw server::InputError("bad"); }, false, false},
        {"error of the model", [] { throw std::runtime_error("bad"); }, true, false},
    };
    // A dimension no model here uses, so its free list is the test's alone.
    constexpr uint32_t dimension = 7;
    server::Session session;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            IoCapture io("<nta><declaration>clock x;</declaration><template><name>P</name>"
                         "<location id=\"a\"><name>A</name></location><init ref=\"a\"/>"
                         "</template><system>system P;</system></nta>\n.\n");
            server::newXMLSystem3(session);
        }
        session.getModelChecker();
        ModelCheckerRef held = &session.currentModelChecker();
        {
            const std::vector<dbm::entry_t> origin(dimension * dimension, dbm::LE_ZERO);
            const dbm::zone_t kept(origin.data(), dimension);
        }
        ASSERT_GT(dbm::freeZoneReps(dimension), 0u);

        // "quit" ends the loop without releasing anything itself.
        IoCapture io("boom\nquit\n");
        boom = c.handler;
        EXPECT_EQ(server::runCommandLoop(session, testLookup), 0);
        EXPECT_EQ(held->references() == 1, c.dropped);
        EXPECT_EQ(dbm::freeZoneReps(dimension) == 0, c.zonesReleased);
        held = nullptr;
        session.discardSystem();
    }
}

TEST(CommandLoop, EndsOnQuitOrEndOfInput)
{
    struct Case { const char* input; const char* output; const char* rest; };
    const Case cases[] = {
        {"", "", ""},
        {"\n\n", "", ""},
        {"echo", "ok\n.\n", ""},
        {"quit\necho\n", "", "echo\n"},
        {"echo\nquit", "ok\n.\n", ""},
        {"quit\r\nquit\n", "error\nquit\r: Unknown command.\n", ""},
        // The failed read leaves the stream's fail flag set; that is not the
        // end of input, so the next line is still a command.
        {"read\nx\necho\n", "ok\n.\nerror\nx: Unknown command.\nok\n.\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        IoCapture io(c.input);
        server::Session session;
        EXPECT_EQ(server::runCommandLoop(session, testLookup), 0);
        EXPECT_EQ(io.output(), c.output);
        EXPECT_EQ(io.rest(), c.rest);
    }
}

}  // namespace
