/*
 * Keeps the process-wide model and the checker built from it. Installing a model replaces both;
 * without a supplied checker, one is built on first demand and reused until dropped. Dropping only
 * the checker keeps the model, so the next demand rebuilds from it.
 */
#include "server/current.h"

#include "server/options.h"
#include "server/protocol.h"
#include "verifier/smc/statistical_searches.h"
#include "verifier/system/extrapolation_info.h"

#include <cstdlib>
#include <utility>

namespace server {

namespace {

const bool oldSyntaxFlag = std::getenv("KORVEN_OLD_SYNTAX") != nullptr;

// The model checker reads the system it was built from: it is always
// released before the system goes.
std::unique_ptr<ZEPH::TimedAutomataSystem> system;
// Declared after the system, so static destruction also releases it first.
ModelCheckerRef modelChecker;

}  // namespace

bool oldSyntax()
{
    return oldSyntaxFlag;
}

ZEPH::TimedAutomataSystem* currentSystem()
{
    return system.get();
}

void installSystem(std::unique_ptr<ZEPH::TimedAutomataSystem> received, ModelCheckerRef checker)
{
    // The old checker must go before the assignment below destroys the system it reads.
    dropModelChecker();
    system = std::move(received);
    modelChecker = checker;
}

void discardSystem()
{
    dropModelChecker();
    system.reset();
}

ModelCheckerRef buildModelChecker(ZEPH::TimedAutomataSystem& model, const Options& block)
{
    // The static initialiser runs the installation once, before the first checker is constructed.
    static const bool installed = (installStatisticalSearches(), true);
    (void)installed;
    return new ModelChecker(&model, block);
}

void getModelChecker()
{
    if (modelChecker) return;
    if (!system) throw ProtocolError("No system received");
    // If construction throws, the assignment never happens and a later call tries again.
    modelChecker = buildModelChecker(*system, options);
}

ModelChecker& currentModelChecker()
{
    return *modelChecker;
}

SystemRef currentCompiledSystem()
{
    getModelChecker();
    if (!modelChecker->getCompiledSystem()) modelChecker->compileSystem(ExtrapolationInfo(), true);
    return modelChecker->getCompiledSystem();
}

void dropModelChecker()
{
    modelChecker = nullptr;
}

void releaseModelCheckerAtExit()
{
    dropModelChecker();
}

}  // namespace server
