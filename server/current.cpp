#include "server/current.h"

#include "server/protocol.h"

#include <cstdlib>

namespace server {

namespace {

const bool oldSyntaxFlag = std::getenv("KORVEN_OLD_SYNTAX") != nullptr;

}  // namespace

// Models cannot be received yet, so there is never a current system and
// never a model checker to build or release. Model reception fills in the
// holders here.

bool oldSyntax()
{
    return oldSyntaxFlag;
}

void getModelChecker()
{
    throw ProtocolError("No system received");
}

void dropModelChecker()
{
}

void releaseModelCheckerAtExit()
{
    dropModelChecker();
}

}  // namespace server
