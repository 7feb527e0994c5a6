// Receiving a model and describing it, and the commands that need the model
// checker built from it.
#include "server/client_watch.h"
#include "server/commands.h"
#include "server/options.h"
#include "server/session.h"
#include "server/system_description.h"
#include "server/protocol.h"

#include "base/exceptions.h"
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
    writeDiagnostics("error", model.getErrors(), model.getTextEnd());
    writeDiagnostics("warning", model.getWarnings(), model.getTextEnd());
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

void newXMLSystem(Session& session, int variant)
{
    session.dropModelChecker();
    std::ostringstream document;
    if (!readBlock(document)) throw ProtocolError("Protocol violation when receiving system");
    // Compiling the model runs its code (constants, initial values), which
    // may loop for ever.
    const StopWhenClientGoes watch(session.stop, session.pageBlocks());

    // The received model stays apart until every check has passed: a load
    // refused at any step (errors of the model, an undefined initial state,
    // exhausted memory) leaves the previous system current, as a model with
    // errors does. The model checker reads the model, so it is declared
    // after it and goes first.
    auto received = std::make_unique<ZEPH::TimedAutomataSystem>();
    buildSystemFromXmlBuffer(document.str(), received.get(), !session.oldSyntax());
    if (received->hasErrors()) {
        writeFailure(*received);
        return;
    }

    ModelCheckerRef checker;
    bool servesOptions = true;
    const Options& options = session.options;
    try {
        checker = buildModelChecker(*received, options, session.pageBlocks(), session.seeds, session.stop);
    } catch (const SystemException&) {
        if (options.traceCriterion == TraceCriterion::none) throw;
        // A trace the model cannot give refuses the queries that would give
        // it, not the model: it is received as under the other options, and
        // the first command that needs the model checker reports the trace,
        // as when the option is set after the model.
        Options plain = options;
        plain.traceKind = TraceKind::none;
        plain.traceCriterion = TraceCriterion::none;
        checker = buildModelChecker(*received, plain, session.pageBlocks(), session.seeds, session.stop);
        servesOptions = false;
    }
    if (received->hasErrors()) {
        writeFailure(*received);
        return;
    }

    const SystemRef compiled = checker->getCompiledSystem();
    try {
        const PooledState initial(compiled->createInitialState());
    } catch (const InitialStateUndefinedException&) {
        writeInitialStateUndefined();
        return;
    }

    const ZEPH::TimedAutomataSystem& model = *received;
    session.installSystem(std::move(received), checker);
    checker = nullptr;
    std::cout << "ok\n";
    writeDiagnostics("warning", model.getWarnings(), model.getTextEnd());
    std::cout << ".\n1\n";
    writeSystemDescription(*compiled, variant);
    if (!servesOptions) session.dropModelChecker();
}

}  // namespace

void newXMLSystem2(Session& session) { newXMLSystem(session, 2); }
void newXMLSystem3(Session& session) { newXMLSystem(session, 3); }

}  // namespace server
