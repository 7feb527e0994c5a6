#include "verifier/checker/dfs_stack.h"

#include "base/hash.h"
#include "verifier/lists/passed_list.h"
#include "verifier/system/exceptions.h"
#include "verifier/system/location.h"
#include "verifier/system/symbolic_state.h"

namespace {

// Empties the path list however the cycle test ends, so that its zones and
// constraints are not held until the next test.
class PathRelease
{
public:
    explicit PathRelease(std::vector<PathStep>& path) : path_(path) {}
    PathRelease(const PathRelease&) = delete;
    PathRelease& operator=(const PathRelease&) = delete;
    ~PathRelease() { path_.clear(); }

private:
    std::vector<PathStep>& path_;
};

} // namespace

DFSStack::DFSStack(PassedList* passed) : passed_(passed) {}

DFSStack::~DFSStack() { clear(); }

uint32_t discreteHash(const SymbolicState& state, std::vector<int32_t>& locations)
{
    const int32_t processes = state.getProcessCount();
    if (locations.size() < std::size_t(processes))
        locations.resize(std::size_t(processes));
    for (int32_t p = 0; p < processes; ++p)
        locations[std::size_t(p)] = state.getLocation(p)->getNumber();
    const uint32_t h = base::hashBytes(locations.data(), uint32_t(processes) * 4, 0);
    return base::hashBytes(state.getVariables(), uint32_t(state.getComparedCellCount()) * 4, h);
}

bool DFSStack::put(Successor* successor)
{
    // The path keeps the state; one that closes a cycle stays with the
    // caller's record.
    SymbolicState* state = successor->state.get();
    const uint32_t hash = discreteHash(*state);
    // Newest first: the table links each entry at the head of its chain.
    for (IntrusiveEntry* e = table_.bucket(table_.bucketOf(hash)); e != nullptr; e = e->next) {
        if (e->hash != hash)
            continue;
        Entry* entry = static_cast<Entry*>(e);
        if (!state->equalDiscrete(*entry->state) ||
            !state->getZone().overlaps(entry->state->getZone()))
            continue;
        if (closesCycle(entry, successor)) {
            if (!next)
                throw Bug("The depth-first stack found a cycle but has no stage to report it to");
            std::pair<int32_t, int32_t> cycle(entry->state->getTraceIndex(),
                                              state->getTraceIndex());
            next->put(&cycle);
            return true;
        }
    }

    const Transition transition = successor->transition
                                      ? state->DiscreteState::getSystem()->internTransition(successor->transition)
                                      : emptyTransition();
    Entry* entry = takePathEntry(table_, pool_, hash);
    entry->state = successor->state.keep();
    entry->transition = transition;
    entry->constraint = successor->condition;
    entry->below = top_;
    top_ = entry;
    return true;
}

bool DFSStack::closesCycle(Entry* entry, Successor* successor)
{
    SymbolicState* s = successor->state.get();
    const dbm::fed_t& entryZone = entry->state->getZone();
    if (entryZone.includedIn(s->getZone()))
        return true;
    dbm::fed_t start = s->getZone();
    start.intersectWith(entryZone);
    if (start.isEmpty())
        return false;

    PathRelease release(path_);
    System* system = s->getSystem();
    path_.push_back(PathStep{successor->transition, successor->condition, s, std::move(start)});
    // Back along the path down to the entry: each record keeps the part of
    // its state's zone from which the path above it can be followed.
    for (Entry* u = top_; u != entry; u = u->below) {
        const PathStep& last = path_.back();
        dbm::fed_t zone = last.zone;
        timePredecessors(zone, last.state, stopped_);
        system->stepBack(*u->state, last.transition, zone, last.constraint.get(), -1, nullptr);
        zone.intersectWith(u->state->getZone());
        path_.push_back(PathStep{u->transition, u->constraint, u->state, std::move(zone)});
    }

    // Around the cycle until a record needs no refinement (then none does:
    // every record above it was refined against its successor already) or
    // one empties. The record before the first is the last, whose
    // transition leaves the entry's discrete state, the successor's.
    std::size_t f = 0;
    std::size_t p = path_.size() - 1;
    for (;;) {
        PathStep& from = path_[p];
        PathStep& into = path_[f];
        dbm::fed_t zone = from.zone;
        timePredecessors(zone, from.state, stopped_);
        system->stepBack(*into.state, from.transition, zone, from.constraint.get(), -1, nullptr);
        if (into.zone.includedIn(zone))
            return true;
        into.zone.intersectWith(zone);
        if (into.zone.isEmpty())
            return false;
        p = f;
        f = f + 1 == path_.size() ? 0 : f + 1;
    }
}

void DFSStack::pop()
{
    passPathTop(top_, passed_, table_, pool_, "depth-first stack");
}

void DFSStack::clear()
{
    clearPath(top_, table_, pool_);
}
