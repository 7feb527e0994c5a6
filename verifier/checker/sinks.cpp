#include "verifier/checker/sinks.h"

#include "dbm/zone.h"
#include "verifier/checker/common/keys.h"
#include "verifier/system/symbolic_state.h"

namespace {

// The value of "verifier:STOP": its arrival is what counts.
const bool stopValue = true;

constexpr int32_t noCost = 1073741823;

} // namespace

StopSink::StopSink(pipeline::Connectable* pipeline, CostFunction cost)
    : pipeline(pipeline), costFunction(cost)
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
    pipeline->configure(keys::STOP, &stopValue);
    pipeline->configure(keys::REACHEDSTATE, state);
    return true;
}

MinCostSink::MinCostSink(pipeline::Connectable* pipeline, CostFunction cost)
    : StopSink(pipeline, cost)
{
    this->cost = noCost;
    pipeline->configure(keys::MINCOST, &this->cost);
}

bool MinCostSink::put(Successor* successor)
{
    SymbolicState* s = successor->state;
    const int32_t c = costFunction(s);
    if (c < cost) {
        cost = c;
        pipeline->configure(keys::MINCOST, &cost);
        keep(s);
    } else {
        SymbolicState::recycle(s);
    }
    return true;
}

MaxCostSink::MaxCostSink(pipeline::Connectable* pipeline, CostFunction cost)
    : StopSink(pipeline, cost)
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
    pipeline_->configure(keys::STOP, &stopValue);
    return true;
}

bool CollectSuccessorSink::put(Successor* successor)
{
    successors_->push_back(Successor{successor->state, internTransition(successor->transition), {}});
    return true;
}

int32_t latestTimeCost(const SymbolicState* state)
{
    int32_t latest = -noCost;
    for (const dbm::zone_t& zone : state->getZone()) {
        const int32_t upper = zone.at(uint32_t(tauClockIndex), 0) >> 1;
        if (upper > latest)
            latest = upper;
    }
    return latest;
}
