/*
 * Holds one system and at most one model checker, which reads that system and is built on demand.
 * Replacing or discarding the system therefore drops the checker first. The checker works from a
 * copy of the options, so dropping it makes the next getModelChecker build from their current
 * values.
 */
#include "server/session.h"

#include "server/protocol.h"
#include "verifier/smc/statistical_searches.h"

#include <utility>

namespace server {

Session::Session(const Environment& environment, uint64_t seed, base::PageBlockStore& pageBlocks)
    : seeds(seed), environment_(environment), pageBlocks_(pageBlocks)
{
    writeStatisticalDefaults(options);
    options.environment = environment.search;
}

Session::~Session()
{
    dropModelChecker();
}

ModelCheckerRef buildModelChecker(ZEPH::TimedAutomataSystem& model, const Options& block,
                                  base::PageBlockStore& pageBlocks, base::SeedSequence& seeds,
                                  StopToken& stop)
{
    ModelCheckerRef checker = new ModelChecker(&model, block, pageBlocks, &seeds, &stop);
    installStatisticalSearches(*checker);
    return checker;
}

void Session::installSystem(std::unique_ptr<ZEPH::TimedAutomataSystem> received,
                            ModelCheckerRef checker)
{
    // The assignment below destroys the previous system, so the checker that reads it has to be
    // released before.
    dropModelChecker();
    system_ = std::move(received);
    modelChecker_ = std::move(checker);
    ModelChecker::giveBackFreedMemory();
}

void Session::discardSystem()
{
    dropModelChecker();
    system_.reset();
    ModelChecker::giveBackFreedMemory();
}

void Session::getModelChecker()
{
    if (modelChecker_) return;
    if (!system_) throw ProtocolError("No system received");
    // If the build throws, the assignment never happens: modelChecker_ stays null and the next
    // call tries again.
    modelChecker_ = buildModelChecker(*system_, options, pageBlocks_, seeds, stop);
}

SystemRef Session::currentCompiledSystem()
{
    getModelChecker();
    modelChecker_->compileForOptions();
    return modelChecker_->getCompiledSystem();
}

void Session::dropModelChecker()
{
    if (!modelChecker_) return;
    modelChecker_ = nullptr;
    ModelChecker::giveBackFreedMemory();
}

}  // namespace server
