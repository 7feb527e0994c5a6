#include "verifier/checker/robust_dfs_stack.h"

#include <algorithm>

#include "base/words.h"
#include "verifier/checker/common/filter_configuration.h"
#include "verifier/filters/extrapolation_filter.h"
#include "verifier/lists/passed_list.h"
#include "verifier/system/edge.h"
#include "verifier/system/exceptions.h"
#include "verifier/system/extrapolation_info.h"
#include "verifier/system/location.h"
#include "verifier/system/symbolic_state.h"

namespace {

// Empties the working list however an acceleration ends, so that its zones
// and constraints are not held until the next one.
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

void mark(uint32_t* set, uint32_t clock) { set[clock >> 5] |= 1u << (clock & 31); }

bool marked(const uint32_t* set, uint32_t clock) { return (set[clock >> 5] >> (clock & 31)) & 1u; }

} // namespace

// ---- StepRecorder --------------------------------------------------------------------

StepRecorder::StepRecorder(DiscreteState& state, int32_t* variables, int32_t* metaVariables,
                           uint32_t* resetClocks, uint32_t* upperClocks)
    : SimulatingStateDecorator(state, variables, metaVariables), resetClocks_(resetClocks),
      upperClocks_(upperClocks)
{
}

bool StepRecorder::constrain(const dbm::difference_t* constraints, uint32_t n)
{
    for (uint32_t k = 0; k < n; ++k)
        if (constraints[k].j == 0 && constraints[k].i != 0)
            mark(upperClocks_, constraints[k].i);
    return true;
}

void StepRecorder::updateValue(uint32_t clock, int32_t) { mark(resetClocks_, clock); }

void recordStepClocks(System* system, SymbolicState* state, Transition transition,
                      uint32_t* resetClocks, uint32_t* upperClocks)
{
    CellScratch cells(*state);
    StepRecorder recorder(*state, cells.variables(), cells.metaVariables(), resetClocks,
                          upperClocks);
    for (int32_t p = 0, n = state->getProcessCount(); p < n; ++p)
        if (Expression* invariant = state->getLocation(p)->getInvariant().get())
            invariant->evaluate(&recorder);
    for (Transition e = transition; e && *e; ++e)
        (*e)->evaluateGuard(&recorder);
    if (transition && *transition)
        system->applyUpdates(&recorder, transition);
}

// ---- RobustDFSStack ------------------------------------------------------------------

RobustDFSStack::RobustDFSStack(PassedList* passedList, RWaitingStack* stack,
                               RWaitingStack* restartStack, FilterConfiguration* configuration,
                               const StageSetup& setup)
    : passedList_(passedList), stack_(stack), restartStack_(restartStack)
{
    members.add(configuration->create(successorStage_, stages::SUCCESSOR_FILTER, setup));
    members.add(configuration->create(delayStage_, stages::DELAY_FILTER, setup));
    if (configuration->create(extrapolation_, stages::EXTRAPOLATION_FILTER, setup)) {
        members.add(&extrapolation_->stage());
        extrapolationStage_ = &extrapolation_->stage();
    }
    sink_ = new DummySink;
    members.add(sink_);
    if (const ExtrapolationInfo* bounds = configuration->context().bounds) {
        for (const ExtrapolationInfo::BoundMap* map :
             {&bounds->getLowerBounds(), &bounds->getUpperBounds()}) {
            for (const auto& [clock, bound] : *map) {
                if (clock <= 0 || bound < ExtrapolationInfo::neverAbstracted)
                    continue;
                const std::size_t word = std::size_t(clock) >> 5;
                if (unabstracted_.size() <= word)
                    unabstracted_.resize(word + 1, 0);
                mark(unabstracted_.data(), uint32_t(clock));
            }
        }
    }
}

RobustDFSStack::~RobustDFSStack() { clear(); }

void RobustDFSStack::start()
{
    if (!successorStage_)
        throw Bug("The robust depth-first stack has no successor stage");
    pipeline::Filter<Successor, Successor>* last = successorStage_;
    for (pipeline::Filter<Successor, Successor>* stage : {delayStage_, extrapolationStage_}) {
        if (stage) {
            last->connect(stage);
            last = stage;
        }
    }
    last->connect(sink_);
    if (extrapolation_)
        extrapolation_->setDrift(true);
    members.start();
}

bool RobustDFSStack::put(Successor* successor)
{
    RSuccessor* element = static_cast<RSuccessor*>(successor);
    // The path or the restart stack keeps the state; otherwise it stays with
    // the caller's record.
    SymbolicState* state = element->state.get();
    const Transition transition = element->transition
                                      ? state->DiscreteState::getSystem()->internTransition(element->transition)
                                      : emptyTransition();
    element->transition = transition;
    const uint32_t hash = discreteHash(*state, locations_);
    uint32_t matches = 0;
    candidates_.clear();
    for (IntrusiveEntry* e = table_.bucket(table_.bucketOf(hash)); e != nullptr; e = e->next) {
        if (e->hash != hash)
            continue;
        Entry* entry = static_cast<Entry*>(e);
        if (!state->equalDiscrete(*entry->state) ||
            !state->getZone().includedIn(entry->state->getZone()))
            continue;
        candidates_.push_back(entry);
        if (entry->transition == transition)
            ++matches;
    }
    const bool covered = !candidates_.empty();
    if (covered) {
        // Every covering entry heads a cycle, and the longer cycles pass
        // through the heads of the shorter ones: only the deepest cycle
        // that can repeat is followed to its limit, so that a path that goes
        // round the same cycle many times pays for one acceleration per new
        // state, not one per round.
        Entry* head = cycleHead(element);
        if (head && accelerateCycle(head, element)) {
            RSuccessor restart;
            restart.state = element->state.take();
            restart.transition = emptyTransition();
            restartStack_->push(std::move(restart));
            return true;
        }
        // Entering a covering entry's state again through the same
        // transition only goes round that entry's cycle once more. The
        // bound the path inherits would allow as many rounds as the path
        // has branches, and each round explores again every branch of the
        // last: with a few processes that never ends. One round is enough
        // for the limit, which the acceleration above has taken.
        if (matches > 0)
            return true;
    }
    if (!covered && !element->parentOnCycle)
        element->revisitBound += element->siblings - 1;

    // Whether time passes may evaluate guards, which may fail: before the
    // entry is taken.
    const uint32_t depth = top_ ? top_->depth + 1 : 0;
    const int64_t delayDepth = timeCanPass(state) ? int64_t(depth)
                               : top_          ? top_->delayDepth
                                               : -1;
    Entry* entry = takePathEntry(table_, pool_, hash);
    entry->state = element->state.keep();
    entry->transition = transition;
    entry->constraint = element->condition;
    entry->below = top_;
    entry->depth = depth;
    entry->delayDepth = delayDepth;
    entry->stepRecorded = false;
    top_ = entry;

    stack_->inheritedBound = element->revisitBound;
    stack_->inheritedOnCycle = covered;
    if (!next)
        throw Bug("The robust depth-first stack has no stage to pass its states to");
    return next->put(element);
}

bool RobustDFSStack::accelerateCycle(Entry* entry, RSuccessor* element)
{
    SymbolicState* e = element->state.get();
    PathRelease release(path_);
    System* system = e->getSystem();
    dbm::fed_t start = e->getZone();
    // A clock that extrapolation never abstracts and the cycle never resets
    // only grows around the cycle; nothing bounds it from above (the clock
    // test saw to that), so its value says nothing about whether the cycle
    // repeats, and followed for ever it would keep both fixpoints moving.
    // The limit leaves it free, on every step of both fixpoints.
    drifting_.clear();
    for (uint32_t c = 1, n = uint32_t(system->getClockCount()); c < n; ++c) {
        if (marked(resetClocks_.data(), c))
            start.unconstrainClock(c);
        else if (std::size_t(c >> 5) < unabstracted_.size() && marked(unabstracted_.data(), c))
            drifting_.push_back(c);
    }
    freeDrifting(start);
    path_.push_back(PathStep{element->transition, element->condition, e, std::move(start)});
    for (Entry* y = top_; y != entry; y = y->below) {
        const PathStep& last = path_.back();
        dbm::fed_t zone = last.zone;
        timePredecessors(zone, last.state, stopped_);
        system->stepBack(*y->state, last.transition, zone, last.constraint.get(), -1, nullptr);
        freeDrifting(zone);
        path_.push_back(PathStep{y->transition, y->constraint, y->state, std::move(zone)});
    }

    ++accelerations_;
    cycleSteps_ += path_.size();
    if (!backwardFixpoint() || !forwardFixpoint())
        return false;

    const dbm::fed_t& limit = path_.front().zone;
    dbm::fed_t& zone = e->getZone();
    if (limit.includedIn(zone))
        return false;
    dbm::fed_t overlap = zone;
    overlap.intersectWith(limit);
    if (overlap.isEmpty())
        return false;
    zone.uniteWith(limit);
    return true;
}

RobustDFSStack::Entry* RobustDFSStack::cycleHead(RSuccessor* element)
{
    System* system = element->state->getSystem();
    const std::size_t words = std::size_t(system->getClockRateWords());
    if (resetClocks_.size() < words) {
        resetClocks_.resize(words);
        upperClocks_.resize(words);
    }
    // The element's step leaves from the top; each entry's from the one
    // below it.
    base::fillWords(resetClocks_.data(), uint32_t(words), 0);
    base::fillWords(upperClocks_.data(), uint32_t(words), 0);
    recordStepClocks(system, top_->state, element->transition, resetClocks_.data(),
                     upperClocks_.data());
    std::sort(candidates_.begin(), candidates_.end(),
              [](const Entry* a, const Entry* b) { return a->depth > b->depth; });
    Entry* y = top_;
    for (Entry* x : candidates_) {
        for (; y != x; y = y->below) {
            const uint32_t* step = stepClocks(y, words);
            for (std::size_t w = 0; w < words; ++w) {
                resetClocks_[w] |= step[w];
                upperClocks_[w] |= step[words + w];
            }
        }
        if (top_->delayDepth < int64_t(x->depth))
            continue;
        bool resetAll = true;
        for (std::size_t w = 0; w < words && resetAll; ++w)
            resetAll = (upperClocks_[w] & ~resetClocks_[w]) == 0;
        if (resetAll)
            return x;
    }
    return nullptr;
}

const uint32_t* RobustDFSStack::stepClocks(Entry* entry, std::size_t words)
{
    const std::size_t at = 2 * words * entry->depth;
    if (stepClocks_.size() < at + 2 * words)
        stepClocks_.resize(std::max(at + 2 * words, 2 * stepClocks_.size()));
    uint32_t* sets = stepClocks_.data() + at;
    if (!entry->stepRecorded) {
        base::fillWords(sets, uint32_t(2 * words), 0);
        recordStepClocks(entry->state->getSystem(), entry->below->state, entry->transition, sets,
                         sets + words);
        entry->stepRecorded = true;
    }
    return sets;
}

bool RobustDFSStack::backwardFixpoint()
{
    System* system = path_.front().state->getSystem();
    const std::size_t k = path_.size() - 1;
    bool stable = false;
    while (!stable) {
        ++backwardPasses_;
        for (std::size_t i = 0; i <= k; ++i) {
            PathStep& s = path_[i];
            // The step the cycle takes out of s's state.
            const PathStep& p = path_[i == 0 ? k : i - 1];
            dbm::fed_t bound = p.zone;
            timePredecessors(bound, p.state, stopped_);
            system->stepBack(*s.state, p.transition, bound, p.constraint.get(), -1, nullptr);
            freeDrifting(bound);
            if (s.zone.includedIn(bound))
                stable = true;
            s.zone.intersectWith(bound);
            if (s.zone.isEmpty())
                return false;
        }
    }
    return true;
}

bool RobustDFSStack::forwardFixpoint()
{
    const std::size_t k = path_.size() - 1;
    for (bool first = true;; first = false) {
        ++forwardPasses_;
        // Around the cycle in time order: s0's state through sk's
        // transition, then sk's through s(k-1)'s, down to s1's through s0's.
        for (std::size_t n = 0; n <= k; ++n) {
            const std::size_t i = n == 0 ? 0 : k + 1 - n;
            const PathStep& s = path_[i];
            PathStep& p = path_[i == 0 ? k : i - 1];
            Successor step{PooledState(s.state->cloneDiscrete()), p.transition, {}};
            step.state->getZone() = s.zone;
            if (!successorStage_->put(&step))
                return false;
            // The stages change the state in place; the sink at the end takes
            // nothing.
            SymbolicState* image = step.state.get();
            freeDrifting(image->getZone());
            const bool stable = !first && p.zone.includedIn(image->getZone());
            p.zone.intersectWith(image->getZone());
            if (stable)
                return true;
        }
    }
}

void RobustDFSStack::freeDrifting(dbm::fed_t& zone) const
{
    for (uint32_t c : drifting_)
        zone.unconstrainClock(c);
}

void RobustDFSStack::pop()
{
    passPathTop(top_, passedList_, table_, pool_, "robust depth-first stack");
}

void RobustDFSStack::clear()
{
    clearPath(top_, table_, pool_);
}
