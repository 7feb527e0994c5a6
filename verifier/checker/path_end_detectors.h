// The ends of maximal paths that the liveness search reports besides
// cycles: a state holding valuations that can neither take a transition nor
// let time carry them out of the state, and a state in which time passes
// for ever. Both are shown every new state of the search and report the
// pair (trace index, trace index) of the state to their next stage.
#ifndef KORVEN_VERIFIER_CHECKER_PATH_END_DETECTORS_H
#define KORVEN_VERIFIER_CHECKER_PATH_END_DETECTORS_H

#include <cstdint>
#include <utility>
#include <vector>

#include "base/pipeline.h"
#include "dbm/fed.h"
#include "verifier/checker/common/deadlock.h"
#include "verifier/checker/time_passage.h"
#include "verifier/system/successor.h"
#include "verifier/system/system.h"

class FilterConfiguration;
struct StageSetup;

class UnboundednessDetector
    : public pipeline::AbstractFilter<Successor, std::pair<int32_t, int32_t>>
{
public:
    // The zones come from the lower/upper abstraction, which may widen a
    // zone beyond its invariants.
    void setLowerUpperZones(bool on) { lowerUpper_ = on; }
    // Reports a state in which time diverges. Always true; the state stays
    // the caller's.
    bool put(Successor* successor) override;
    // Time can pass, and some zone of the state bounds no clock that runs
    // there from above: a stopped clock keeps its bound while time goes on.
    // Over lower/upper abstracted zones, the zones as the invariants of the
    // state's locations cut them.
    bool diverges(SymbolicState* state);

private:
    StoppedClocks stopped_;
    bool lowerUpper_ = false;
};

class DeadlockDetector
    : public pipeline::CompoundFilter<Successor, std::pair<int32_t, int32_t>>
{
public:
    // The transitions are those of the configuration's stages, made for the
    // search's setup, as the search sees them.
    DeadlockDetector(FilterConfiguration* configuration, const StageSetup& setup);
    DeadlockDetector(const DeadlockDetector&) = delete;
    DeadlockDetector& operator=(const DeadlockDetector&) = delete;

    // The zones come from the lower/upper abstraction, which may widen a
    // zone beyond its invariants and add valuations that deadlock where no
    // valuation of the model does.
    void setLowerUpperZones(bool on) { lowerUpper_ = on; }
    // Forgets a noted deadlock, then starts the members.
    void start() override;
    // Reports a deadlocked state; over lower/upper abstracted zones only
    // notes it. Always true; the state stays the caller's.
    bool put(Successor* successor) override;
    // Whether some valuation of the state's zone (over lower/upper
    // abstracted zones, of the part its invariants allow) can neither take a
    // transition, at once or after a delay, nor let time pass beyond the
    // zone. The state is not changed.
    bool isDeadlocked(SymbolicState* state);
    // A deadlock was found over lower/upper abstracted zones since start.
    bool deadlockNoted() const { return noted_; }
    // Takes the enabled part out of what remains; whether something does.
    bool removeEnabled(dbm::fed_t* enabled);
    // The transitions of the state, interned and in the order of the
    // transition stage, when the last test enumerated them for it; null
    // otherwise.
    const std::vector<Transition>* transitionsOf(const SymbolicState* state) const
    {
        return state == collectedFor_ ? &helper_->collected() : nullptr;
    }

    // The deadlocked part found by the last test (empty when it answered
    // false or failed).
    const dbm::fed_t& getRemaining() const { return remaining_; }

private:
    DeadlockHelper* helper_; // owned by the members
    dbm::fed_t remaining_;
    // Empty, for the federation above to share when it gives a state's zone
    // back on the way out of a search that ran out of memory: a share of
    // its own would take memory.
    const dbm::fed_t nothing_{1};
    StoppedClocks stopped_;
    bool lowerUpper_ = false;
    bool noted_ = false;
    // The state of the last test, once its transitions were enumerated.
    const SymbolicState* collectedFor_ = nullptr;
};

#endif
