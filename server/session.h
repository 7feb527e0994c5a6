#ifndef KORVEN_SERVER_SESSION_H
#define KORVEN_SERVER_SESSION_H

// One client's session with the engine: the options block, the current
// system (the model received last) and the current model checker built from
// it on demand. The process entry makes one and hands it to the command
// loop; every handler works on it.

#include <cstdint>
#include <memory>

#include "base/random.h"
#include "model/core/system.h"
#include "server/environment.h"
#include "server/options.h"
#include "verifier/checker/model_checker.h"

namespace base {
class PageBlockStore;
PageBlockStore& processPageBlocks() noexcept;
}

namespace server {

// A model checker for the model, from a copy of the block, able to check
// statistical queries, whose lists take their page blocks from the store,
// whose random generators take their seeds from the sequence and whose
// searches and runs of the model's code end on the token; what its
// constructor throws passes through.
ModelCheckerRef buildModelChecker(ZEPH::TimedAutomataSystem& model, const Options& block,
                                  base::PageBlockStore& pageBlocks, base::SeedSequence& seeds,
                                  StopToken& stop);

class Session
{
public:
    // Starts with the engine's options, the statistical defaults written
    // into them, and no system; the random generators of its model
    // checkers take their seeds from a sequence started at the seed. The
    // page blocks its searches give back wait in the store, which must
    // outlive the session.
    explicit Session(const Environment& environment = Environment{}, uint64_t seed = 42,
                     base::PageBlockStore& pageBlocks = base::processPageBlocks());
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // The options block, written by "setOptions" and "getSystemInfo" and
    // copied into every model checker.
    Options options;
    // Output format of zones in the simulator's replies (0 or 1); not part
    // of the block, so model checkers do not copy it.
    int32_t zoneFormat = 1;
    // Where every random generator of the session takes its seed, one
    // after the other: a sequence started again from one seed makes the
    // next checks draw as they drew before.
    base::SeedSequence seeds;
    // Requested while a command runs, once nobody reads the replies (the
    // client watch): it ends the search or the run of the model's code
    // under way, in every model checker of the session, from the
    // compilation on.
    StopToken stop;

    const Environment& environment() const { return environment_; }
    // Where the lists of the session's model checkers take their page
    // blocks, and where those go back and wait for the next search: the
    // command loop gives them back to the system between commands.
    base::PageBlockStore& pageBlocks() { return pageBlocks_; }
    // True when received models are read in the older syntax.
    bool oldSyntax() const { return environment_.oldSyntax; }

    // The current system, or null.
    ZEPH::TimedAutomataSystem* currentSystem() { return system_.get(); }
    // Makes the system current, destroying the previous one and the model
    // checker built from it, with the model checker built from the new one
    // (or none).
    void installSystem(std::unique_ptr<ZEPH::TimedAutomataSystem> system,
                       ModelCheckerRef checker = nullptr);
    // Drops the model checker and destroys the current system: no system is
    // current afterwards.
    void discardSystem();

    // Makes sure the current model checker exists, building it from the
    // current system and a copy of the options block. Throws ProtocolError
    // "No system received" when there is no current system; what the model
    // checker's constructor throws passes through, leaving none.
    void getModelChecker();
    // The current model checker; only after getModelChecker.
    ModelChecker& currentModelChecker() { return *modelChecker_; }
    // getModelChecker, then the model checker's compiled system, compiling
    // the model again when a failed query left the checker without one or
    // a query's own search options made the one at hand.
    SystemRef currentCompiledSystem();
    // Releases the current model checker, so the next command that needs one
    // builds it afresh from the options block.
    void dropModelChecker();

private:
    Environment environment_;
    base::PageBlockStore& pageBlocks_;
    // The model checker reads the system it was built from: it is declared
    // after it, so that it goes first.
    std::unique_ptr<ZEPH::TimedAutomataSystem> system_;
    ModelCheckerRef modelChecker_;
};

}  // namespace server

#endif
