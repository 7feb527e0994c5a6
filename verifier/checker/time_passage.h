// Whether time may pass in a symbolic state, and which clocks stand still
// while it does: the liveness stages ask both before every delay and every
// step back in time, and must agree with the successor stages on them.
#ifndef KORVEN_VERIFIER_CHECKER_TIME_PASSAGE_H
#define KORVEN_VERIFIER_CHECKER_TIME_PASSAGE_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "dbm/constraints.h"
#include "dbm/fed.h"
#include "verifier/system/symbolic_state.h"
#include "verifier/system/system.h"

// No process is in an urgent or committed location and no urgent
// synchronisation is enabled.
inline bool timeCanPass(SymbolicState* state)
{
    return !state->inUrgentLocation(-1) && !state->hasEnabledUrgentSync(-1, nullptr);
}

// The answer buffer of the clock-rate query (the stopped set, then the rated
// set). It grows to the largest system it has served and from then on
// allocates nothing.
class StoppedClocks
{
public:
    // The clocks the state's locations stop, one bit per clock; null when
    // the system has no rates or none is stopped here. Valid until the next
    // call.
    const dbm::clockBits* of(SymbolicState* state)
    {
        System* system = state->getSystem();
        if (!system->hasStopWatches())
            return nullptr;
        const std::size_t words = 2 * std::size_t(system->getClockRateWords());
        if (words_.size() < words)
            words_.resize(words);
        return system->evaluateClockRates(state, words_.data()) ? words_.data() : nullptr;
    }

private:
    std::vector<uint32_t> words_;
};

// The zone becomes its time predecessors in the state, the stopped clocks
// held; unchanged when time cannot pass there.
inline void timePredecessors(dbm::fed_t& zone, SymbolicState* state, StoppedClocks& scratch)
{
    if (!timeCanPass(state))
        return;
    if (const dbm::clockBits* stopped = scratch.of(state))
        zone.pastWithStopped(stopped);
    else
        zone.past();
}

#endif
