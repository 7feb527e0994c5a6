#include "verifier/checker/path_end_detectors.h"

#include <string>

#include "verifier/system/exceptions.h"
#include "verifier/system/symbolic_state.h"

namespace {

// Some member leaves every clock outside the set unbounded from above. The
// members are closed, so a bound that a stopped clock passes on to a
// running one shows in the running clock's own entry.
bool hasMemberUnboundedBeyond(const dbm::fed_t& zones, const dbm::clockBits* stopped)
{
    const uint32_t n = zones.dimension();
    for (const dbm::zone_t& zone : zones) {
        bool unbounded = true;
        for (uint32_t i = 1; i < n && unbounded; ++i)
            unbounded = dbm::testBit(stopped, i) || dbm::isInfinite(zone.at(i, 0));
        if (unbounded)
            return true;
    }
    return false;
}

void report(pipeline::Sink<std::pair<int32_t, int32_t>>* next, SymbolicState* state,
            const char* who)
{
    if (!next)
        throw Bug(std::string(who) + " has no stage to report to");
    std::pair<int32_t, int32_t> end(state->getTraceIndex(), state->getTraceIndex());
    next->put(&end);
}

struct RemoveEnabled
{
    DeadlockDetector* detector;
    bool operator()(dbm::fed_t* enabled) { return detector->removeEnabled(enabled); }
};

} // namespace

bool UnboundednessDetector::diverges(SymbolicState* state)
{
    if (!timeCanPass(state))
        return false;
    if (const dbm::clockBits* stopped = stopped_.of(state))
        return hasMemberUnboundedBeyond(state->getZone(), stopped);
    if (!state->getZone().hasUnboundedMember())
        return false;
    if (!lowerUpper_)
        return true;
    // The abstraction drops an invariant's bound on a clock that no guard
    // bounds from below as far; the valuations beyond it were never there.
    SymbolicState* copy = state->clone();
    PooledState guard(copy);
    copy->getSystem()->checkInvariants(copy);
    return copy->getZone().hasUnboundedMember();
}

bool UnboundednessDetector::put(Successor* successor)
{
    if (diverges(successor->state.get()))
        report(next, successor->state.get(), "The unboundedness detector");
    return true;
}

DeadlockDetector::DeadlockDetector(FilterConfiguration* configuration, const StageSetup& setup)
    : remaining_(1)
{
    auto* adapter = new pipeline::FunctionToSinkAdapter<RemoveEnabled, dbm::fed_t>(
        RemoveEnabled{this});
    members.add(adapter);
    helper_ = new DeadlockHelper(configuration, setup);
    members.add(helper_);
    helper_->connect(adapter);
}

bool DeadlockDetector::removeEnabled(dbm::fed_t* enabled)
{
    removeCovered(remaining_, *enabled);
    return !remaining_.isEmpty();
}

void DeadlockDetector::start()
{
    noted_ = false;
    CompoundFilter::start();
}

bool DeadlockDetector::isDeadlocked(SymbolicState* state)
{
    collectedFor_ = nullptr;
    SymbolicState* copy = state->clone();
    PooledState guard(copy);
    if (lowerUpper_) {
        // Only the valuations that the invariants allow can be stuck; the
        // abstraction may have widened the zone beyond them.
        copy->getSystem()->checkInvariants(copy);
        remaining_ = copy->getZone();
        if (remaining_.isEmpty())
            return false;
    } else {
        remaining_ = state->getZone();
    }
    try {
        helper_->collect(copy);
        collectedFor_ = state;
        // What remains lies inside the copy, so a transition that can be
        // taken from every valuation of the copy leaves nothing stuck,
        // whatever time does.
        if (lowerUpper_ && helper_->firstTakenEverywhere(copy)) {
            remaining_.clear();
            return false;
        }
    } catch (...) {
        remaining_ = nothing_;
        throw;
    }
    const bool passes = timeCanPass(copy);
    if (passes) {
        copy->delay();
        copy->getSystem()->checkInvariants(copy);
    }
    try {
        helper_->putCollected(copy);
    } catch (...) {
        remaining_ = nothing_;
        throw;
    }
    if (remaining_.isEmpty())
        return false;
    // What time reaches beyond the zone, and whence: those valuations are
    // not stuck, they leave the state by waiting.
    dbm::fed_t& beyond = copy->getZone();
    beyond.subtract(state->getZone());
    if (passes) {
        if (const dbm::clockBits* stopped = stopped_.of(copy))
            beyond.pastWithStopped(stopped);
        else
            beyond.past();
    }
    remaining_.subtract(beyond);
    return !remaining_.isEmpty();
}

bool DeadlockDetector::put(Successor* successor)
{
    if (!isDeadlocked(successor->state.get()))
        return true;
    // The lower/upper abstraction may add valuations that deadlock where no
    // reachable one does, so such a deadlock proves nothing by itself.
    if (lowerUpper_)
        noted_ = true;
    else
        report(next, successor->state.get(), "The deadlock detector");
    return true;
}
