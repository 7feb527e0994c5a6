/*
 * Receives what a search found: a sink that keeps a state takes it out of the successor, and a
 * state it turns down stays with the caller. The stop sinks store first and then tell the search;
 * the cost sinks compare and let it run on.
 */
#include "verifier/checker/sinks.h"

#include "dbm/zone.h"
#include "verifier/system/symbolic_state.h"

StopSink::StopSink(TargetListener* search, CostFunction cost)
    : search(search), costFunction(cost)
{
}

bool StopSink::put(Successor* successor)
{
    if (!successor) {
        // The checker withdrew the state it had reported.
        keep(nullptr);
        return false;
    }
    // Kept before the cost is computed and the search told, as both read the member.
    keep(successor->state.take());
    if (costFunction)
        cost = costFunction(state.get());
    search->targetFound(state.get());
    return true;
}

MinCostSink::MinCostSink(TargetListener* search, CostFunction cost) : StopSink(search, cost)
{
    this->cost = noCost;
    search->costImproved(&this->cost);
}

bool MinCostSink::put(Successor* successor)
{
    const int32_t c = costFunction(successor->state.get());
    // A state that costs 1073741823 or more is not kept, as the best starts there and ties lose.
    if (c < cost) {
        cost = c;
        search->costImproved(&cost);
        keep(successor->state.take());
    }
    return true;
}

MaxCostSink::MaxCostSink(TargetListener* search, CostFunction cost) : StopSink(search, cost)
{
    this->cost = -noCost;
}

bool MaxCostSink::put(Successor* successor)
{
    const int32_t c = costFunction(successor->state.get());
    if (c > cost) {
        cost = c;
        keep(successor->state.take());
    }
    return true;
}

bool TraceStopSink::put(TraceIndexPair* pair)
{
    first_ = pair->first;
    second_ = pair->second;
    found_ = true;
    search_->targetFound(nullptr);
    return true;
}

bool CollectSuccessorSink::put(Successor* successor)
{
    // Interned before the take, since the system is reached through the state.
    const Transition transition =
        successor->state->DiscreteState::getSystem()->internTransition(successor->transition);
    successors_->push_back(Successor{successor->state.take(), transition, {}});
    return true;
}

int32_t latestTimeCost(const SymbolicState* state)
{
    int32_t latest = -noCost;
    const auto tau = uint32_t(state->getSystem()->getTauClock());
    for (const dbm::zone_t& zone : state->getZone()) {
        // The lowest bit holds the strictness, so raw 10 (below 5) and raw 11 (at most 5) both
        // give 5.
        const int32_t upper = zone.at(tau, 0) >> 1;
        if (upper > latest)
            latest = upper;
    }
    return latest;
}
