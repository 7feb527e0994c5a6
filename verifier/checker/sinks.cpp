#include "verifier/checker/sinks.h"

#include "dbm/zone.h"
#include "verifier/system/symbolic_state.h"

StopSink::StopSink(TargetListener* search, CostFunction cost)
    : search(search), costFunction(cost)
{
}

StopSink::~StopSink()
{
    if (state)
        SymbolicState::recycle(state);
}

void StopSink::keep(SymbolicState* s)
{
    if (state)
        SymbolicState::recycle(state);
    state = s;
}

bool StopSink::put(Successor* successor)
{
    if (!successor) {
        // The checker withdrew the state it had reported.
        keep(nullptr);
        return false;
    }
    keep(successor->state);
    if (costFunction)
        cost = costFunction(state);
    search->targetFound(state);
    return true;
}

MinCostSink::MinCostSink(TargetListener* search, CostFunction cost) : StopSink(search, cost)
{
    this->cost = noCost;
    search->costImproved(&this->cost);
}

bool MinCostSink::put(Successor* successor)
{
    SymbolicState* s = successor->state;
    const int32_t c = costFunction(s);
    if (c < cost) {
        cost = c;
        search->costImproved(&cost);
        keep(s);
    } else {
        SymbolicState::recycle(s);
    }
    return true;
}

MaxCostSink::MaxCostSink(TargetListener* search, CostFunction cost) : StopSink(search, cost)
{
    this->cost = -noCost;
}

bool MaxCostSink::put(Successor* successor)
{
    SymbolicState* s = successor->state;
    const int32_t c = costFunction(s);
    if (c > cost) {
        cost = c;
        keep(s);
    } else {
        SymbolicState::recycle(s);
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
    SymbolicState* state = successor->state;
    successors_->push_back(Successor{state, state->DiscreteState::getSystem()->internTransition(successor->transition), {}});
    return true;
}

int32_t latestTimeCost(const SymbolicState* state)
{
    int32_t latest = -noCost;
    const auto tau = uint32_t(state->getSystem()->getTauClock());
    for (const dbm::zone_t& zone : state->getZone()) {
        const int32_t upper = zone.at(tau, 0) >> 1;
        if (upper > latest)
            latest = upper;
    }
    return latest;
}
