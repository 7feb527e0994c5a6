#include "base/host_statistics.h"
#include "base/page_blocks.h"
#include "dbm/zone.h"
#include "server/client_watch.h"
#include "server/commands.h"
#include "server/protocol.h"
#include "server/session.h"
#include "verifier/compiler/compile_dump.h"
#include "verifier/system/stop_token.h"

#include <cstring>
#include <iostream>
#include <new>
#include <stdexcept>
#include <string>

namespace server {

namespace {

// Perfect hash over the command names: slot = length + weight(last char).
constexpr std::size_t commandSlots = 29;

constexpr unsigned commandWeight(unsigned char c)
{
    switch (c) {
    case '2': return 4;
    case 'k': case 'o': return 5;
    case 'e': case 'l': return 10;
    case '3': case 'n': case 'r': case 's': case 't': return 0;
    default: return commandSlots;
    }
}

constexpr Command commandTable[commandSlots] = {
    {"", nullptr}, {"", nullptr}, {"", nullptr}, {"", nullptr},
    {"quit", nullptr},                               // 4
    {"", nullptr}, {"", nullptr},
    {"version", version},                            // 7
    {"", nullptr}, {"", nullptr},
    {"setOptions", setOptions},                      // 10
    {"", nullptr}, {"", nullptr},
    {"newXMLSystem3", newXMLSystem3},                // 13
    {"getTransitions", getTransitions},              // 14
    {"modelCheck", modelCheck},                      // 15
    {"", nullptr},
    {"newXMLSystem2", newXMLSystem2},                // 17
    {"getSystemInfo", getSystemInfo},                // 18
    {"getOptionsInfo", getOptionsInfo},              // 19
    {"concreteGetSuccessor", concreteGetSuccessor},  // 20
    {"", nullptr}, {"", nullptr},
    {"concreteModelCheck", concreteModelCheck},      // 23
    {"", nullptr},
    {"getInitialState", getInitialState},            // 25
    {"", nullptr}, {"", nullptr},
    {"concreteGetInitial", concreteGetInitial},      // 28
};

// Command lines are read up to this many characters.
constexpr std::size_t commandLineLimit = 99;

void writeError(const char* message)
{
    std::cout << "error\n";
    writeErrorBody(message);
}

}  // namespace

const Command* lookupCommand(const char* line, std::size_t length)
{
    if (length < 4 || length > 20) return nullptr;
    std::size_t slot = length + commandWeight(static_cast<unsigned char>(line[length - 1]));
    if (slot >= commandSlots) return nullptr;
    const Command& row = commandTable[slot];
    if (std::strlen(row.name) != length || std::memcmp(row.name, line, length) != 0) return nullptr;
    return &row;
}

int runCommandLoop(Session& session, const Command* (*lookup)(const char*, std::size_t))
{
    // What a command gives back goes back once its reply is out.
    base::PageBlockStore& pageBlocks = session.pageBlocks();
    struct DeferredRelease
    {
        base::PageBlockStore& pageBlocks;
        explicit DeferredRelease(base::PageBlockStore& store) : pageBlocks(store)
        {
            base::deferMemoryRelease(pageBlocks, true);
        }
        ~DeferredRelease()
        {
            base::deferMemoryRelease(pageBlocks, false);
            base::releaseDeferredMemory(pageBlocks);
        }
    } deferred(pageBlocks);
    std::string line;
    for (;;) {
        if (inputEnded()) {
            session.dropModelChecker();
            return 0;
        }
        readLine(line, commandLineLimit);
        if (line.empty()) continue;
        // The pages of an earlier search go back between commands only.
        pageBlocks.hold(true);
        try {
            // A NUL would cut the line short wherever it is read as a C text.
            if (line.find('\0') != std::string::npos) throw ProtocolError("Command line holds a NUL byte");
            const Command* command = lookup(line.data(), line.size());
            if (!command) throw ProtocolError("%s: Unknown command", line.c_str());
            if (!command->handler) return 0;
            command->handler(session);
        } catch (const compile_dump::ListingWritten&) {
            // The listing of the model was all that was asked for.
            std::cout.flush();
            return 0;
        } catch (const RunStopped& e) {
            // Only the client watch stops a command, once nobody reads the
            // replies: as after a stopped search, nothing is answered, and
            // the model checker, stopped half-way, goes.
            session.dropModelChecker();
            if (!clientGone()) writeError(e.what());
        } catch (const ProtocolError& e) {
            writeError(e.what());
        } catch (const InputError& e) {
            writeError(e.what());
        } catch (const std::bad_alloc&) {
            // What a search stored when memory ran out is given back, so that
            // the next command starts with it: the model checker with its
            // lists, the zone blocks kept for reuse, and the heap pages they
            // freed.
            session.dropModelChecker();
            dbm::releaseZonePools();
            base::giveBackFreedMemory();
            pageBlocks.drop();
            std::cout << "error\n$memory_exhausted\n.\n";
        } catch (const std::logic_error& e) {
            // An internal fault: the engine's state cannot be trusted.
            writeError(e.what());
            std::cout.flush();
            return 1;
        } catch (const std::exception& e) {
            // Whatever a client's model, property or options can cause is
            // reported; the model checker may be half-way through a check,
            // so it is rebuilt by the next command that needs it.
            writeError(e.what());
            session.dropModelChecker();
        }
        std::cout.flush();
        // A client may send its next command as soon as it has the reply:
        // the pages of a large search go back while that command runs.
        base::releaseDeferredMemoryAside(pageBlocks);
        pageBlocks.hold(false);
        // Nobody reads the replies any more: as at the end of input.
        if (clientGone()) {
            session.dropModelChecker();
            return 0;
        }
    }
}

void version(Session&)
{
    std::cout << "ok\n";
    writeErrorBody("(Development) KORVEN version 0.1.0, December 2026 -- server.");
}

void concreteModelCheck(Session&)
{
    std::cout << "ok\n.\n";
}

}  // namespace server
