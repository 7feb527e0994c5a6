#ifndef KORVEN_SERVER_ENVIRONMENT_H
#define KORVEN_SERVER_ENVIRONMENT_H

// What the engine takes from its environment. The process entry reads it
// once, before the first command; the libraries below the server read no
// environment variable themselves but get these values handed in.

#include "verifier/checker/common/options.h"

namespace server {

struct Environment
{
    // KORVEN_OLD_SYNTAX present: received models are read in the older
    // syntax.
    bool oldSyntax = false;
    // What the searches and the compiler are asked for; it travels in the
    // options block into every model checker.
    EnvironmentSwitches search;
};

// The variables of the process environment; only presence counts except
// for the weights of the distance estimate, which are numbers.
Environment readEnvironment();

}  // namespace server

#endif
