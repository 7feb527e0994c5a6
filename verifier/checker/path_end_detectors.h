// The ends of maximal paths that the liveness search reports besides
// cycles: a state holding valuations that can neither take a transition nor
// let time carry them out of the state, and a state in which time passes
// for ever. Both are shown every new state of the search and report the
// pair (trace index, trace index) of the state to their next stage.
#ifndef KORVEN_VERIFIER_CHECKER_PATH_END_DETECTORS_H
#define KORVEN_VERIFIER_CHECKER_PATH_END_DETECTORS_H

#include <cstdint>
#include <utility>

#include "base/pipeline.h"
#include "dbm/fed.h"
#include "verifier/checker/common/deadlock.h"
#include "verifier/checker/time_passage.h"
#include "verifier/system/successor.h"
#include "verifier/system/system.h"

class FilterConfiguration;

class UnboundednessDetector
    : public pipeline::AbstractFilter<Successor, std::pair<int32_t, int32_t>>
{
public:
    // "verifier:SYSTEM" is kept; other keys are ignored.
    void configure(const char* key, const void* value) override;
    // Reports a state in which time diverges. Always true; the state stays
    // the caller's.
    bool put(Successor* successor) override;
    // Time can pass, and some zone of the state bounds no clock that runs
    // there from above: a stopped clock keeps its bound while time goes on.
    bool diverges(SymbolicState* state);

private:
    SystemRef system_;
    StoppedClocks stopped_;
};

class DeadlockDetector
    : public pipeline::CompoundFilter<Successor, std::pair<int32_t, int32_t>>
{
public:
    // The transitions are those of the configuration's stages, as the
    // search sees them.
    explicit DeadlockDetector(FilterConfiguration* configuration);
    DeadlockDetector(const DeadlockDetector&) = delete;
    DeadlockDetector& operator=(const DeadlockDetector&) = delete;

    // Reports a deadlocked state. Always true; the state stays the caller's.
    bool put(Successor* successor) override;
    // Whether some valuation of the state's zone can neither take a
    // transition, at once or after a delay, nor let time pass beyond the
    // zone. The state is not changed.
    bool isDeadlocked(SymbolicState* state);
    // Takes the enabled part out of what remains; whether something does.
    bool removeEnabled(dbm::fed_t* enabled);

    // The deadlocked part found by the last test (empty when it answered
    // false or failed).
    const dbm::fed_t& getRemaining() const { return remaining_; }

private:
    DeadlockHelper* helper_; // owned by the members
    dbm::fed_t remaining_;
    StoppedClocks stopped_;
};

#endif
