#include "verifier/checker/trace_check.h"

#include "base/exceptions.h"
#include "verifier/checker/common/trace_store.h"
#include "verifier/lists/passed_waiting_list.h"
#include "verifier/system/symbolic_state.h"
#include "verifier/system/system.h"

#include <utility>

namespace {

// The number of steps before the step of a replay.
int32_t depthOf(const Path* step)
{
    int32_t depth = 0;
    for (const Path* p = step->prev.get(); p; p = p->prev.get())
        ++depth;
    return depth;
}

} // namespace

void TraceCheck::prepare(bool on, PassedWaitingList* list, System* system, TraceStore* traces,
                         ExpressionRef target)
{
    on_ = on;
    list_ = list;
    system_ = system;
    traces_ = traces;
    target_ = std::move(target);
}

void TraceCheck::begin()
{
    confirmed_ = false;
    spuriousStored_ = false;
    reached_ = nullptr;
    forgetRefuted();
}

void TraceCheck::listCleared()
{
    refined_ = false;
    forgetRefuted();
}

bool TraceCheck::check(bool mayRefine, pipeline::Sink<Successor>* sink)
{
    // The sink's state, which the sink may give back below.
    SymbolicState* const reached = std::exchange(reached_, nullptr);
    if (!reached)
        return true;
    const PooledState start(system_->createInitialState());
    PathList l1;
    PathList l2;
    const TraceRef trace = traces_->getTrace(reached->getTraceIndex());
    const PathRef path = replayTrace(configuration_, start.get(), trace, target_, &l1, &l2);
    confirmed_ = path != nullptr;
    if (!path && !l1.empty()) {
        // The over-approximation let a state through that no exact step
        // reaches: refine the list and let the search go on. A find that
        // an earlier refinement already took back is only dropped.
        // Either way the search may now miss states that the model
        // reaches.
        if (!mayRefine) {
            spuriousStored_ = true;
        } else {
            refined_ = true;
            if (!refutedBefore(reached)) {
                refuted_.push_back(PooledState(reached->clone()));
                refine(refuted_.back().get(), l1, l2);
            }
        }
        sink->put(nullptr);
        return false;
    }
    return true;
}

void TraceCheck::refine(SymbolicState* reached, const PathList& l1, const PathList& l2)
{
    list_->remove(reached);
    // The exact states of the replay took the trace's first steps: they go
    // back into the list under the store's step at their depth, so that the
    // traces of their successors lead through them (the replay's own states
    // carry whatever index their pooled memory held).
    std::vector<int32_t> steps;
    for (int32_t i = reached->getTraceIndex(); i != -1; i = traces_->getParent(i))
        steps.push_back(i);
    for (const PathRef& step : l1) {
        if (!step)
            continue;
        const auto depth = std::size_t(depthOf(step.get()));
        if (depth >= steps.size())
            throw Bug("A replayed step lies deeper than its trace");
        step->state->setTraceIndex(steps[steps.size() - 1 - depth]);
        list_->replace(step->state.get());
    }
    for (const PathRef& step : l2)
        if (step)
            list_->remove(step->state.get());
}

bool TraceCheck::refutedBefore(const SymbolicState* state) const
{
    for (const PooledState& refuted : refuted_) {
        const int32_t r = refuted->relation(*state);
        if (r == dbm::SUPERSET || r == dbm::EQUAL)
            return true;
    }
    return false;
}

void TraceCheck::forgetRefuted() { refuted_.clear(); }
