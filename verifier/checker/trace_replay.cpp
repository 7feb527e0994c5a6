#include "verifier/checker/trace_replay.h"

#include "base/pipeline.h"
#include "verifier/checker/common/filter_configuration.h"
#include "verifier/filters/successor_filter.h"
#include "verifier/system/exceptions.h"
#include "verifier/system/symbolic_state.h"
#include "verifier/system/system.h"

Path::Path(PathRef prev, Transition transition, PooledState state)
    : prev(std::move(prev)), transition(transition), state(std::move(state))
{
}

Path::~Path()
{
    // Each predecessor that only this chain holds is unlinked before it
    // goes, so its own destructor finds nothing more to release.
    PathRef p = std::move(prev);
    while (p && p->references() == 1) {
        PathRef before = std::move(p->prev);
        p = std::move(before);
    }
}

bool append::operator()(Successor* successor) const
{
    if (!successor)
        return true;
    SymbolicState* state = successor->state.get();
    dbm::fed_t& zone = state->getZone();
    if (zone.isEmpty())
        return true;
    Path* const front = frontier->empty() ? nullptr : frontier->front().get();
    const Transition transition = state->DiscreteState::getSystem()->internTransition(successor->transition);
    auto member = zone.begin();
    for (++member; member != zone.end(); ++member) {
        PooledState copy(state->cloneDiscrete());
        copy->getZone().assignZone(*member);
        frontier->push_back(PathRef(new Path(PathRef(front), transition, std::move(copy))));
    }
    const dbm::zone_t first = zone.front();
    zone.assignZone(first);
    frontier->push_back(PathRef(new Path(PathRef(front), transition, successor->state.take())));
    return true;
}

namespace {

// The stages of one replay, which the collection owns.
class Replay
{
public:
    Replay(FilterConfiguration* registry, System* system, PathList& frontier)
        : frontier_(frontier)
    {
        enumerate_ = system->hasPriorities() || system->hasGuardedBroadcastReceivers();
        pipeline::Filter<Successor, Successor>* copy = nullptr;
        // A replay records no steps and forgets none of its states.
        const StageSetup setup{system, nullptr, Reduction::none};
        members_.add(registry->create(delay_, stages::DELAY_FILTER, setup));
        members_.add(registry->create(successors_, stages::SUCCESSOR_FILTER, setup));
        pipeline::Sink<Successor>* sink =
            new pipeline::FunctionToSinkAdapter<append, Successor>(append{&frontier});
        members_.add(sink);
        if (enumerate_) {
            members_.add(registry->create(copy, stages::COPY_FILTER, setup));
            members_.add(registry->create(transitions_, stages::TRANSITION_FILTER, setup));
            byTransition_ = new FilterSuccessorByTransition;
            members_.add(byTransition_);
        }
        // The seed goes through the delay stage, and with enumeration every
        // step through the transition stage.
        if (!delay_ || (enumerate_ && !transitions_))
            throw Bug("Cannot replay a trace without a delay and a transition stage");
        members_.start();

        // Each stage to the next present one, ending in the sink.
        pipeline::Sink<Successor>* tail = sink;
        delay_->connect(tail);
        tail = delay_;
        if (enumerate_) {
            byTransition_->connect(tail);
            tail = byTransition_;
        }
        if (successors_) {
            successors_->connect(tail);
            tail = successors_;
        }
        if (enumerate_) {
            if (copy) {
                copy->connect(tail);
                tail = copy;
            }
            transitions_->connect(tail);
        }
        entry_ = tail;
    }
    ~Replay() { members_.finish(); }
    Replay(const Replay&) = delete;
    Replay& operator=(const Replay&) = delete;

    // The first steps: one per zone of the delayed start state.
    void seed(const SymbolicState* start)
    {
        frontier_.push_back(nullptr);
        Successor successor{PooledState(start->clone()), emptyTransition(), {}};
        delay_->put(&successor);
        frontier_.pop_front();
    }

    // Puts the successors of the state (taken) over the transition at the
    // back of the frontier, with the step at its front as predecessor.
    void expand(SymbolicState* state, Transition transition)
    {
        if (enumerate_) {
            byTransition_->setTransition(transition);
            transitions_->put(state);
        } else {
            Successor successor{PooledState(state), transition, {}};
            entry_->put(&successor);
            // The end of the batch, for stages that buffer.
            entry_->put(nullptr);
        }
    }

private:
    PathList& frontier_;
    pipeline::ConnectableCollection members_;
    bool enumerate_ = false;
    pipeline::Filter<Successor, Successor>* delay_ = nullptr;
    pipeline::Filter<Successor, Successor>* successors_ = nullptr;
    pipeline::Filter<SymbolicState, Successor>* transitions_ = nullptr;
    FilterSuccessorByTransition* byTransition_ = nullptr;
    // Where a successor enters without enumeration.
    pipeline::Sink<Successor>* entry_ = nullptr;
};

// Drops every step that another of the layer covers: of two equal states
// the earlier stays.
void prune(PathList& frontier)
{
    for (auto v = frontier.begin(); v != frontier.end();) {
        bool dropV = false;
        for (auto w = std::next(v); w != frontier.end();) {
            const int32_t relation = (*v)->state->relation(*(*w)->state);
            if (relation == 1 || relation == 3) {
                w = frontier.erase(w);
            } else if (relation == 2) {
                dropV = true;
                break;
            } else {
                ++w;
            }
        }
        v = dropV ? frontier.erase(v) : std::next(v);
    }
}

} // namespace

PathRef replayTrace(FilterConfiguration* registry, const SymbolicState* start, TraceRef trace,
                    const ExpressionRef& target, PathList* l1, PathList* l2)
{
    PathList frontier;
    {
        Replay replay(registry, start->getSystem(), frontier);
        replay.seed(start);
        if (l2)
            l2->clear();
        bool retried = false;
        for (trace->rewind(); !trace->atEnd(); trace->next()) {
            // A long trace takes long to replay.
            if (registry->context().stop.requested())
                return nullptr;
            const Transition transition = trace->current();
            const bool record = l1 && !retried;
            if (record)
                l1->clear();
            frontier.push_back(nullptr);
            while (frontier.front()) {
                const PathRef f = frontier.front();
                replay.expand(f->state->clone(), transition);
                if (record)
                    l1->push_back(f);
                frontier.pop_front();
            }
            frontier.pop_front();

            for (;;) {
                prune(frontier);
                if (!frontier.empty())
                    break;
                // Without l1 there is nothing to retry from: no trace.
                if (!l1 || retried)
                    return nullptr;
                for (const PathRef& g : *l1) {
                    PooledState copy(g->state->cloneDiscrete());
                    copy->getZone().setUnconstrained();
                    frontier.push_front(g);
                    replay.expand(copy.release(), transition);
                    frontier.pop_front();
                }
                retried = true;
            }
        }
        if (retried) {
            if (l2)
                l2->splice(l2->begin(), frontier);
            frontier.clear();
        }
    }
    trace = nullptr;

    if (frontier.empty())
        return nullptr;
    if (!target)
        return frontier.front();
    constexpr int32_t unreached = 1073741823;
    int32_t best = unreached;
    PathRef result;
    for (const PathRef& step : frontier) {
        const PooledState copy(step->state->clone());
        const int32_t value = target->evaluate(copy.get());
        const int32_t cost = value != 0 ? 0 : unreached;
        if (cost < best) {
            best = cost;
            result = step;
        }
    }
    return result;
}

PathRef linkTraceSteps(const PathRef& last)
{
    Path* step = last.get();
    while (step->prev) {
        step->prev->next = step;
        step = step->prev.get();
    }
    return PathRef(step);
}
