// Receiving a model and describing it, and the commands that need the model
// checker built from it.
#include "server/commands.h"
#include "server/current.h"
#include "server/system_description.h"
#include "server/protocol.h"

#include "model/typecheck/entry_points.h"
#include "verifier/system/exceptions.h"
#include "verifier/system/symbolic_state.h"

#include <cstdint>
#include <iostream>
#include <memory>
#include <sstream>

namespace server {

namespace {

void writeFailure(const ZEPH::TimedAutomataSystem& model)
{
    std::cout << "ok\n";
    writeDiagnostics("error", model.getErrors());
    writeDiagnostics("warning", model.getWarnings());
    std::cout << ".\n0\n";
}

void writeInitialStateUndefined()
{
    std::cout << "ok\nerror\n";
    writeErrorBody("/nta");
    std::cout << "0 0 0 0\n";
    writeErrorBody("$The_initial_state_is_undefined");
    std::cout << ".\n0\n";
}

void newXMLSystem(int variant)
{
    dropModelChecker();
    std::ostringstream document;
    if (!readBlock(document)) throw ProtocolError("Protocol violation when receiving system");

    // A document the reader cannot read at all throws, and this system goes
    // with the exception: the previous one stays current.
    auto received = std::make_unique<ZEPH::TimedAutomataSystem>();
    buildSystemFromXmlBuffer(document.str().c_str(), received.get(), !oldSyntax());
    if (received->hasErrors()) {
        writeFailure(*received);
        return;
    }
    installSystem(std::move(received));

    // Compile errors land in the model's error list; anything else the
    // model checker throws refuses the model: it leaves no system current,
    // as a model that does not compile does not.
    try {
        getModelChecker();
    } catch (...) {
        discardSystem();
        throw;
    }
    ZEPH::TimedAutomataSystem& model = *currentSystem();
    if (model.hasErrors()) {
        writeFailure(model);
        discardSystem();
        return;
    }

    const SystemRef compiled = currentModelChecker().getCompiledSystem();
    try {
        SymbolicState::recycle(compiled->createInitialState());
    } catch (const InitialStateUndefinedException&) {
        writeInitialStateUndefined();
        discardSystem();
        return;
    }

    std::cout << "ok\n";
    writeDiagnostics("warning", model.getWarnings());
    std::cout << ".\n1\n";
    writeSystemDescription(*compiled, variant);
}

}  // namespace

void newXMLSystem2() { newXMLSystem(2); }
void newXMLSystem3() { newXMLSystem(3); }

}  // namespace server
