/*
 * Takes transitions from a source state: the guards narrow its zone, then computeSuccessor moves
 * the processes, runs the updates, sets the keep flag and forwards the result. The plain and
 * blocking stages do this at once for each successor put in. The broadcast stage instead splits
 * the source zone by which receivers' guards hold and keeps the candidates in three parallel
 * lists. A closing null or marker must follow a state's successors, since that is when the
 * candidates are cut against each other and sent through the same computeSuccessor. The transition
 * filter alters nothing and forwards just the successors whose transition matches its own.
 */
#include "verifier/filters/successor_filter.h"

#include <algorithm>

#include "verifier/checker/common/filter_configuration.h"
#include "verifier/system/channel.h"
#include "verifier/system/clock_expression.h"
#include "verifier/system/edge.h"
#include "verifier/system/location.h"
#include "verifier/system/symbolic_state.h"
#include "verifier/system/system.h"

// Each guard narrows the state's zone in place, so a later guard sees what the earlier ones left.
// After a false answer the state may already be narrowed and is no longer the source.
bool SuccessorFilter::applyGuards(Successor* successor)
{
    SymbolicState* state = successor->state.get();
    for (Transition t = successor->transition; *t; ++t) {
        if (!(*t)->evaluateGuard(state))
            return false;
    }
    return true;
}

bool SuccessorFilter::put(Successor* successor)
{
    if (!successor)
        return true;
    if (!applyGuards(successor))
        return false;
    return computeSuccessor(successor);
}

// Looks at the source before any guard or update has run, so true is only a possibility that
// computeSuccessor settles later. Conservative level, no committed process in the source and no
// listed edge with a committed target: the answer is false, just as computeSuccessor would keep
// that successor.
bool SuccessorFilter::mayBeForgotten(Reduction reduction, SymbolicState& source,
                                     Transition transition)
{
    // The keep flag below: no level forgets a successor that enters a loop
    // entry, and the conservative one only a committed successor, which a
    // process that stays or a listed edge (a superset of those that take
    // part) must make so.
    if (reduction == Reduction::none)
        return false;
    if (!transition[0])
        return true;
    if (transition[0]->getTarget()->isLoopEntry())
        return false;
    if (reduction != Reduction::conservative || source.inCommittedLocation(-1))
        return true;
    for (Transition t = transition; *t; ++t) {
        if ((*t)->getTarget()->isCommitted())
            return true;
    }
    return false;
}

bool SuccessorFilter::computeSuccessor(Successor* successor)
{
    SymbolicState* state = successor->state.get();
    // The copy has to come before the locations and updates below overwrite the source in place.
    if (recordSource) {
        state->copyDiscreteTo(*recordSource);
        recordSource->setZone(state->getZone());
    }
    const Transition transition = successor->transition;
    // The updates and the keep flag below both see the new locations, so the processes move first.
    for (Transition t = transition; *t; ++t)
        state->setLocation((*t)->getSource()->getProcessIndex(), (*t)->getTarget());
    state->getSystem()->applyUpdates(state, transition);

    // A successor that is never entered again through a loop entry may be
    // forgotten once explored; the level says how eagerly. Every cycle of
    // the state space enters a loop entry of some process, so keeping those
    // is what lets every level end; the extreme level forgets the initial
    // state too.
    int32_t keep = 1;
    switch (reductionLevel) {
    case Reduction::none:
        break;
    // The locations are already the targets here, so this asks whether the successor is committed,
    // not the source. An uncommitted one retains the default of 1.
    case Reduction::conservative:
        if (state->inCommittedLocation(-1))
            keep = state->leavesNoLoopEntry(transition) ? 0 : 1;
        break;
    case Reduction::extreme:
        keep = *transition == nullptr || state->leavesNoLoopEntry(transition) ? 0 : 1;
        break;
    default:
        keep = state->leavesNoLoopEntry(transition) ? 0 : 1;
        break;
    }
    // Set before the successor is handed on, because the next stage may take the state away.
    state->setTraceFlag(keep);
    return next->put(successor);
}

bool BlockingSuccessorFilter::put(Successor* successor)
{
    if (!successor)
        return true;
    // The condition is tested on the whole source zone, before applyGuards narrows it. A successor
    // without a condition goes straight to the guards.
    if ((successor->condition && successor->condition->evaluate(successor->state.get()) == 0)
        || !applyGuards(successor))
        return false;
    return computeSuccessor(successor);
}

namespace {

// An edge without a synchronisation expression synchronises on nothing.
int32_t syncValue(Edge* edge, SymbolicState* state)
{
    Expression* sync = edge->getSync().get();
    return sync ? sync->evaluate(state) : 0;
}

// Exchanges the federations' headers: a move assignment of fed_t swaps them,
// so no zone is copied or allocated.
void swapZones(dbm::fed_t& a, dbm::fed_t& b) { a = std::move(b); }

// Processes are matched by the address of their source location. This works because the groups
// compared are buffered from one source state, where a process has a single current location.
bool hasSourceOf(const BroadcastHelper& helper, const Location* location)
{
    for (int32_t k = 0; k < helper.edgeCount; ++k) {
        if (helper.edges[std::size_t(k)]->getSource() == location)
            return true;
    }
    return false;
}

bool anyCommitted(const BroadcastHelper& helper)
{
    for (int32_t k = 0; k < helper.edgeCount; ++k) {
        if (helper.edges[std::size_t(k)]->getSource()->isCommitted())
            return true;
    }
    return false;
}

} // namespace

void SuccessorFilterBroadcast::start()
{
    SuccessorFilter::start();
    drop();
}

SuccessorFilterBroadcast::SuccessorFilterBroadcast(const System& system, Reduction reduction)
    : SuccessorFilter(reduction), transitionCapacity(system.getProcessCount() + 1)
{
}

void SuccessorFilterBroadcast::drop()
{
    sourceStates.clear();
    groups.clear();
    groupEmitters.clear();
}

base::ObjectRef<BroadcastHelper> SuccessorFilterBroadcast::newHelper() const
{
    return new BroadcastHelper(transitionCapacity);
}

bool SuccessorFilterBroadcast::put(Successor* successor)
{
    if (!successor || !successor->transition[0])
        return flush();
    SymbolicState* state = successor->state.get();
    Edge* const* transition = successor->transition;
    Edge* emitter = transition[0];
    try {
        // The value is checked to be positive before it is used to look up a channel. Whatever is
        // not a broadcast is taken at once and does not wait for the flush.
        const int32_t v = syncValue(emitter, state);
        if (v <= 0 || !state->DiscreteState::getSystem()->getChannels().get(v).broadcast)
            return SuccessorFilter::put(successor);
        if (!emitter->evaluateGuard(state)
            || (successor->condition && successor->condition->evaluate(state) == 0))
            return false;
        if (!transition[1])
            return computeSuccessor(successor);

        Group group;
        base::ObjectRef<BroadcastHelper> first = newHelper();
        // The zone moves into the first candidate and the state is left with a placeholder. From
        // here the state's zone is scratch space, refilled from a candidate before each guard.
        swapZones(first->zone, state->getZone());
        first->append(emitter);
        first->condition = successor->condition;
        group.push_back(first);
        Group next;
        for (Edge* const* at = transition + 1; *at; ++at) {
            Edge* edge = *at;
            const int32_t w = syncValue(edge, state);
            next.clear();
            for (const base::ObjectRef<BroadcastHelper>& h : group) {
                state->getZone() = h->zone;
                // An edge with a positive value must take part: a candidate on which its guard
                // fails is dropped altogether. The other edges are receivers that may stay out,
                // and they split the candidate instead.
                if (w > 0) {
                    if (edge->evaluateGuard(state)) {
                        swapZones(h->zone, state->getZone());
                        h->append(edge);
                        next.push_back(h);
                    }
                    continue;
                }
                next.push_back(h);
                if (!edge->evaluateGuard(state))
                    continue;
                // What remains is where the receiver stays out. With a candidate zone of 0 <= x <=
                // 5 and a guard x >= 3, h keeps x < 3 and the state holds 3 <= x <= 5, which goes
                // to the new candidate below. The handle already pushed to next refers to the same
                // h, so these changes show there too.
                h->zone.subtract(state->getZone());
                if (h->zone.isEmpty()) {
                    // The guard holds on the whole candidate.
                    h->append(edge);
                    swapZones(h->zone, state->getZone());
                    continue;
                }
                // The subtraction can leave several zones, which are merged where possible to keep
                // later steps small.
                h->zone.reduceByHull(0);
                base::ObjectRef<BroadcastHelper> with = newHelper();
                // Copied before the receiver is appended, so h goes on without it. The slots past
                // edgeCount are null from construction, which keeps the list terminated.
                std::copy(h->edges.begin(), h->edges.begin() + h->edgeCount, with->edges.begin());
                with->edgeCount = h->edgeCount;
                with->append(edge);
                // Taken before h's condition gains the negated guard: only the candidate that
                // leaves the receiver out carries it.
                with->condition = h->condition;
                next.push_back(with);
                ExpressionRef out = edge->getGuard()->negate();
                h->condition = h->condition ? makeConjunction(h->condition, out) : out;
                swapZones(with->zone, state->getZone());
            }
            group.swap(next);
        }
        // The three lists share one index: group i belongs to emitter i and source state i. If one
        // of these pushes throws, the handler empties all three, so they cannot go out of step.
        groups.push_back(std::move(group));
        groupEmitters.push_back(emitter);
        sourceStates.push_back(successor->state.take());
        return true;
    } catch (...) {
        drop();
        throw;
    }
}

// Cuts each candidate against the other groups of the same emitting edge, in place, so later
// comparisons see zones already reduced. Where p has only the emitter on 0 <= x <= 5 and s adds a
// receiver on x >= 3, p keeps x < 3.
void SuccessorFilterBroadcast::resolve()
{
    for (std::size_t i = 0; i < groups.size(); ++i) {
        Group& g = groups[i];
        // Erasing moves the next candidate into this position, so the index advances only when p
        // stays.
        for (std::size_t at = 0; at < g.size();) {
            BroadcastHelper& p = *g[at];
            bool removed = false;
            for (std::size_t j = 0; j < groups.size() && !removed; ++j) {
                if (j == i || groupEmitters[j] != groupEmitters[i])
                    continue;
                for (const base::ObjectRef<BroadcastHelper>& s : groups[j]) {
                    bool more = false;
                    for (int32_t k = 0; k < s->edgeCount && !more; ++k)
                        more = !hasSourceOf(p, s->edges[std::size_t(k)]->getSource());
                    if (!more)
                        continue;
                    // s lets a process take part that p leaves out.
                    p.zone.subtract(s->zone);
                    if (p.zone.isEmpty()) {
                        removed = true;
                        break;
                    }
                    p.zone.reduceByHull(0);
                }
            }
            // Drops p when another group has the same edges on a zone that contains p's. Of two
            // identical candidates only the first visited goes, as it is erased before the second
            // is compared.
            for (std::size_t k = 0; k < groups.size() && !removed; ++k) {
                if (k == i || groupEmitters[k] != groupEmitters[i])
                    continue;
                for (const base::ObjectRef<BroadcastHelper>& s : groups[k]) {
                    if (equalTransitions(s->edges.data(), p.edges.data())
                        && p.zone.includedIn(s->zone)) {
                        removed = true;
                        break;
                    }
                }
            }
            if (removed)
                g.erase(g.begin() + std::ptrdiff_t(at));
            else
                ++at;
        }
    }
}

bool SuccessorFilterBroadcast::flush()
{
    try {
        // Candidates are compared only between groups, so a single group has nothing to resolve.
        if (groups.size() >= 2)
            resolve();
    } catch (...) {
        drop();
        throw;
    }
    std::vector<Group> pending;
    // The buffers are emptied before anything is forwarded, so an exception from a later stage
    // leaves no candidates behind for the next state.
    pending.swap(groups);
    // The source states not yet handed on go back to their pool with this
    // vector when an exception passes.
    std::vector<PooledState> states;
    states.swap(sourceStates);
    groupEmitters.clear();
    for (std::size_t i = 0; i < pending.size(); ++i) {
        Group& g = pending[i];
        PooledState& source = states[i];
        // From a committed state a broadcast needs a committed process to
        // take part: where none of the committed receivers' guards holds,
        // the emitter may not go alone.
        if (!g.empty() && !g[0]->edges[0]->getSource()->isCommitted() &&
            source->inCommittedLocation(-1))
            std::erase_if(g, [](const base::ObjectRef<BroadcastHelper>& h) {
                return !anyCommitted(*h);
            });
        // No candidate is left, so the source state is released now rather than at the end of the
        // loop.
        if (g.empty()) {
            source.reset();
            continue;
        }
        for (std::size_t k = 0; k < g.size(); ++k) {
            // The last candidate takes the source state itself, so three candidates need two
            // clones. The clones must come first, because computeSuccessor changes the state it is
            // given.
            const bool last = k + 1 == g.size();
            PooledState state = last ? std::move(source) : PooledState(source->cloneDiscrete());
            swapZones(state->getZone(), g[k]->zone);
            // The candidate's edge array is destroyed with pending when flush returns, so the
            // successor gets the system's interned transition instead of a pointer into that
            // array.
            const Transition t =
                state->DiscreteState::getSystem()->internTransition(g[k]->edges.data());
            Successor successor{std::move(state), t, g[k]->condition};
            // Goes past put, because the guards were already applied when the zone was split. The
            // answer is not read: the remaining candidates are sent regardless.
            computeSuccessor(&successor);
        }
    }
    return false;
}

FilterSuccessorByTransition::FilterSuccessorByTransition(Transition transition)
    : transition_(transition)
{
}

// Until setTransition is called, only a successor with no edges matches.
FilterSuccessorByTransition::FilterSuccessorByTransition()
    : transition_(emptyTransition())
{
}

bool FilterSuccessorByTransition::put(Successor* successor)
{
    if (!successor)
        return false;
    // Compares the edges, not the array addresses, so a transition held in another array still
    // matches.
    if (equalTransitions(successor->transition, transition_))
        return next->put(successor);
    return false;
}

pipeline::Connectable* createSuccessorFilter(FilterConfiguration*, const char*,
                                             const StageSetup& setup)
{
    return new SuccessorFilter(setup.reduction);
}

// The system must be present in the setup, as its process count fixes the size of each candidate's
// edge list.
pipeline::Connectable* createSuccessorFilterBroadcast(FilterConfiguration*, const char*,
                                                      const StageSetup& setup)
{
    return new SuccessorFilterBroadcast(setup.requireSystem(), setup.reduction);
}

pipeline::Connectable* createBlockingSuccessorFilter(FilterConfiguration*, const char*,
                                                     const StageSetup& setup)
{
    return new BlockingSuccessorFilter(setup.reduction);
}
