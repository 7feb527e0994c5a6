#ifndef KORVEN_SERVER_COMMANDS_H
#define KORVEN_SERVER_COMMANDS_H

// The command table and the handlers it reaches. A handler reads any further
// input itself, writes its whole reply (status line included) and reports a
// fault by throwing; the command loop flushes and frames error replies.

#include <cstddef>

namespace server {

using Handler = void (*)();

struct Command
{
    const char* name;
    Handler handler;   // null only for "quit", which ends the loop
};

// The command whose name equals the first `length` characters of `line`
// exactly (case-sensitive), or null.
const Command* lookupCommand(const char* line, std::size_t length);

// Runs the command loop on standard input and output until "quit" or the end
// of input (status 0), or an internal fault (status 1). `lookup` finds the
// command of a line; tests pass their own table.
int runCommandLoop(const Command* (*lookup)(const char*, std::size_t) = lookupCommand);

// Handlers.
void version();
void concreteModelCheck();
void setOptions();
void getOptionsInfo();
void getSystemInfo();
void newXMLSystem2();
void newXMLSystem3();
void modelCheck();
void getInitialState();
void getTransitions();
void concreteGetInitial();
void concreteGetSuccessor();

}  // namespace server

#endif
