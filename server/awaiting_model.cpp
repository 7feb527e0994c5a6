// Commands that work on a received model. Until models can be received there
// is never a current system: the commands that need a model checker answer
// "No system received" before reading any input, and a model that is sent is
// read whole and refused, so none of its lines reach the command loop.
#include "server/commands.h"
#include "server/current.h"
#include "server/protocol.h"

#include <sstream>

namespace server {

namespace {

void refuseModel()
{
    dropModelChecker();
    std::ostringstream document;
    if (!readBlock(document)) throw ProtocolError("Protocol violation when receiving system");
    throw ProtocolError("Model reception is not available");
}

}  // namespace

void newXMLSystem2() { refuseModel(); }
void newXMLSystem3() { refuseModel(); }

void modelCheck() { getModelChecker(); }
void getInitialState() { getModelChecker(); }
void getTransitions() { getModelChecker(); }
void concreteGetInitial() { getModelChecker(); }
void concreteGetSuccessor() { getModelChecker(); }

}  // namespace server
