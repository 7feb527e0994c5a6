#ifndef KORVEN_SERVER_COMMANDS_H
#define KORVEN_SERVER_COMMANDS_H

// The command table and the handlers it reaches. A handler reads any further
// input itself, writes its whole reply (status line included) and reports a
// fault by throwing; the command loop flushes and frames error replies.

#include <cstddef>

namespace server {

class Session;

using Handler = void (*)(Session&);

struct Command
{
    const char* name;
    Handler handler;   // null only for "quit", which ends the loop
};

// The command whose name equals the first `length` characters of `line`
// exactly (case-sensitive), or null.
const Command* lookupCommand(const char* line, std::size_t length);

// Runs the command loop of the session on standard input and output until
// "quit" or the end of input (status 0), or an internal fault (status 1).
// `lookup` finds the command of a line; tests pass their own table.
int runCommandLoop(Session& session,
                   const Command* (*lookup)(const char*, std::size_t) = lookupCommand);

// Handlers.
void version(Session& session);
void concreteModelCheck(Session& session);
void setOptions(Session& session);
void getOptionsInfo(Session& session);
void getSystemInfo(Session& session);
void newXMLSystem2(Session& session);
void newXMLSystem3(Session& session);
void modelCheck(Session& session);
void getInitialState(Session& session);
void getTransitions(Session& session);
void concreteGetInitial(Session& session);
void concreteGetSuccessor(Session& session);

}  // namespace server

#endif
