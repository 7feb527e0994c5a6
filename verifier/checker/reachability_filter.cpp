#include "verifier/checker/reachability_filter.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <memory>

#include "base/exceptions.h"
#include "verifier/system/exceptions.h"
#include "verifier/checker/common/filter_configuration.h"
#include "verifier/checker/common/options.h"
#include "verifier/checker/common/trace_store.h"
#include "verifier/checker/compilation_state.h"
#include "verifier/checker/dfs_stack.h"
#include "verifier/checker/trace_replay.h"
#include "verifier/system/concrete_state.h"
#include "verifier/filters/distance_filter.h"
#include "verifier/filters/expansion_filter.h"
#include "verifier/filters/query_filter.h"
#include "verifier/filters/sorting_filter.h"
#include "verifier/lists/passed_waiting_list.h"
#include "verifier/system/constraint_expression.h"
#include "verifier/system/symbolic_state.h"

namespace {

// Asks the registry for a stage of the type the field has (another type is
// a Bug), made for the setup. What is kept becomes a member.
template <typename T>
void take(FilterConfiguration* configuration, const StageSetup& setup,
          pipeline::ConnectableCollection& members, T*& field, const char* name)
{
    if (configuration->create(field, name, setup))
        members.add(field);
}

// Connects each present stage after the chain so far.
template <typename T>
struct Chain
{
    pipeline::Generator<T>* tail;

    void then(pipeline::Filter<T, T>* stage)
    {
        if (!stage)
            return;
        tail->connect(stage);
        tail = stage;
    }
};

// The number of steps before the step of a replay.
int32_t depthOf(const Path* step)
{
    int32_t depth = 0;
    for (const Path* p = step->prev.get(); p; p = p->prev.get())
        ++depth;
    return depth;
}

} // namespace

template class JobProgressFilter<SymbolicState>;
template class JobProgressFilter<ConcreteState>;

pipeline::Connectable* createJobProgressFilter(FilterConfiguration*, const char*, const StageSetup&)
{
    return new JobProgressFilter<SymbolicState>();
}

// ---- bounds ----------------------------------------------------------------

void ReachabilitySup::start()
{
    condition_ = nullptr;
    bounded_.clear();
    feedback_ = context_.boundFeedback;
    job_ = context_.job;
    if (!job_)
        return;
    condition_ = job_->getExpression(0);
    for (int32_t i = 1; i < job_->getExpressionCount(); ++i) {
        ExpressionRef e = job_->getExpression(i);
        const bool clock = dynamic_cast<ClockSupExpr*>(e.get()) != nullptr;
        bounded_.push_back({std::move(e), clock});
    }
}

bool ReachabilitySup::meetsCondition(Successor* successor)
{
    // Like every stage, this one gives the state back when it fails: an
    // expression that cannot be evaluated ends the query, not the engine's
    // pool.
    PooledState guard(successor->state);
    if (condition_->evaluate(successor->state) == 0)
        return false;
    guard.release();
    return true;
}

void ReachabilitySup::evaluateBounds(Successor* successor, bool& settled, bool upper)
{
    PooledState guard(successor->state);
    for (std::size_t i = 0; i < bounded_.size(); ++i) {
        BoundRecord& r = feedback_[i];
        const int32_t v = bounded_[i].expression->evaluate(successor->state);
        if (!upper) {
            if (v >= r.lower) {
                r.lower = v;
                r.seen = true;
            }
        } else {
            // A clock's lower bounds are encoded: at equal values the
            // non-strict one (odd) is the lower, which flipping the
            // strictness bit orders.
            const bool lower = bounded_[i].clock ? (v ^ 1) <= (r.upper ^ 1) : v <= r.upper;
            if (lower) {
                r.upper = v;
                r.seen = true;
            }
        }
        settled = settled && r.lower == r.upper;
    }
    guard.release();
}

bool ReachabilitySup::passWhenSettled(Successor* successor, bool settled)
{
    if (settled)
        return next->put(successor);
    SymbolicState::recycle(successor->state);
    return false;
}

bool ReachabilitySup::put(Successor* successor)
{
    if (!meetsCondition(successor))
        return false;
    if (bounded_.empty())
        return next->put(successor);
    bool settled = true;
    evaluateBounds(successor, settled, false);
    return passWhenSettled(successor, settled);
}

bool ReachabilityInf::put(Successor* successor)
{
    if (!meetsCondition(successor))
        return false;
    if (bounded_.empty())
        return next->put(successor);
    bool settled = true;
    evaluateBounds(successor, settled, true);
    return passWhenSettled(successor, settled);
}

// ---- clocks that grow for ever ----------------------------------------------

void BoundDrift::prepare(System& system, const ExtrapolationInfo* queryBounds,
                         const std::vector<uint32_t>& queried)
{
    queried_ = queried;
    finish();
    widened_ = false;
    const std::size_t n = std::size_t(system.getClockCount());
    constants_.assign(n, -dbm::INF_VALUE);
    if (n > 0)
        constants_[0] = 0;
    ExtrapolationInfo model;
    system.accept(model);
    auto take = [&](const ExtrapolationInfo::BoundMap& bounds) {
        for (const auto& [clock, bound] : bounds)
            if (clock > 0 && std::size_t(clock) < n && bound < ExtrapolationInfo::neverAbstracted)
                constants_[std::size_t(clock)] = std::max(constants_[std::size_t(clock)], bound);
    };
    for (const ExtrapolationInfo* info : {static_cast<const ExtrapolationInfo*>(&model), queryBounds}) {
        if (!info)
            continue;
        take(info->getLowerBounds());
        take(info->getUpperBounds());
    }
    recurrencesRepeat_ = model.getDifferenceConstraints().empty() &&
                         (!queryBounds || queryBounds->getDifferenceConstraints().empty());
    keptConstants_ = constants_;
    for (uint32_t clock : queried_)
        keptConstants_[clock] = ExtrapolationInfo::neverAbstracted;
}

void BoundDrift::finish()
{
    anchorKeys_ = {};
    anchorUppers_ = {};
    anchorLowers_ = {};
    paths_ = {};
    hasParent_ = false;
    anchorPending_ = false;
}

uint64_t BoundDrift::identity(const SymbolicState& state)
{
    return (uint64_t(discreteHash(state, locations_)) << 32) | state.getZone().hash(0);
}

void BoundDrift::expanding(const SymbolicState* state)
{
    hasParent_ = false;
    if (!state)
        return;
    const auto found = paths_.find(identity(*state));
    if (found == paths_.end())
        return; // unknown: its successors start a path of their own
    parent_ = found->second;
    hasParent_ = true;
    parentLowers_.resize(queried_.size());
    for (std::size_t i = 0; i < queried_.size(); ++i)
        parentLowers_[i] = state->getZone().largestEntry(queried_[i]);
}

void BoundDrift::widen(SymbolicState* state)
{
    dbm::fed_t abstraction = state->getZone();
    abstraction.extrapolateMax(constants_.data());
    const uint64_t key = (uint64_t(discreteHash(*state, locations_)) << 32) | abstraction.hash(0);
    dbm::fed_t& zone = state->getZone();
    const std::size_t q = queried_.size();
    pendingUppers_.resize(q);
    pendingLowers_.resize(q);
    for (std::size_t i = 0; i < q; ++i) {
        pendingUppers_[i] = zone.largestUpperEntry(queried_[i]);
        pendingLowers_[i] = zone.largestEntry(queried_[i]);
    }

    Path path;
    if (hasParent_) {
        path = parent_;
        ++path.depth;
        // A reset clock starts again from 0, its lower bound too.
        for (std::size_t i = 0; i < q; ++i)
            path.monotone = path.monotone && pendingLowers_[i] <= parentLowers_[i];
    }
    // Moving the anchor at every power of two lets a recurrence of any
    // period and any start meet it.
    bool anchorHere = path.anchor == none || (path.depth & (path.depth - 1)) == 0;
    if (path.anchor != none && anchorKeys_[path.anchor / std::max<std::size_t>(q, 1)] == key) {
        // A round grows a clock for ever when the path from the anchor can
        // be taken again from here (the abstraction recurs), reset no
        // queried clock and made time pass: each growing clock's lower
        // bound rose as well. Then every later round grows it again, and
        // the widening below gives up no bound that is not really unbounded.
        bool grew = false;
        bool forced = true;
        for (std::size_t i = 0; i < q; ++i) {
            if (pendingUppers_[i] <= anchorUppers_[path.anchor + i])
                continue;
            grew = true;
            forced = forced && pendingLowers_[i] < anchorLowers_[path.anchor + i];
        }
        if (grew)
            ++path.growth;
        else
            ++path.recurrences;
        if (grew && forced && path.monotone && recurrencesRepeat_)
            ++path.proven;
        anchorHere = true;
    }
    if (anchorHere)
        path.monotone = true;
    if (path.recurrences >= 2 * rounds) {
        // Other clocks grow for ever, as nothing abstracts them: they are
        // abstracted as the extrapolation would, which changes no bound of
        // a queried clock.
        zone.extrapolateMax(keptConstants_.data());
    }
    if (path.growth >= rounds) {
        for (std::size_t i = 0; i < q; ++i) {
            const uint32_t clock = queried_[i];
            const int32_t constant = std::max(constants_[clock], 0);
            if (pendingUppers_[i] > dbm::entry_t((uint32_t(constant) << 1) | 1u)) {
                zone.unboundAbove(clock);
                pendingUppers_[i] = zone.largestUpperEntry(clock);
                widened_ = widened_ || path.proven < rounds;
            }
        }
    }
    pending_ = path;
    pendingKey_ = key;
    anchorPending_ = anchorHere;
}

void BoundDrift::stored(const SymbolicState& state)
{
    Path path = pending_;
    if (anchorPending_) {
        path.anchor = uint32_t(anchorUppers_.size());
        anchorKeys_.push_back(pendingKey_);
        anchorUppers_.insert(anchorUppers_.end(), pendingUppers_.begin(), pendingUppers_.end());
        anchorLowers_.insert(anchorLowers_.end(), pendingLowers_.begin(), pendingLowers_.end());
    }
    anchorPending_ = false;
    paths_[identity(state)] = path;
}

// ---- the search ------------------------------------------------------------

ReachabilityFilter::ReachabilityFilter(FilterConfiguration* configuration)
    : context_(configuration->context()), stopToken_(context_.stop),
      configuration_(configuration)
{
    const StageSetup setup = searchSetup(context_);
    take(configuration, setup, members, canonize_, stages::CANONIZE_FILTER);
    take(configuration, setup, members, extrapolation_, stages::EXTRAPOLATION_FILTER);
    take(configuration, setup, members, expansion_, stages::EXPANSION_FILTER);
    take(configuration, setup, members, delay_, stages::DELAY_FILTER);
    take(configuration, setup, members, query_, stages::QUERY_FILTER);
    take(configuration, setup, members, successor_, stages::SUCCESSOR_FILTER);
    take(configuration, setup, members, transition_, stages::TRANSITION_FILTER);
    take(configuration, setup, members, progress_, stages::PROGRESS_FILTER);
    take(configuration, setup, members, traceStoreStage_, stages::TRACESTORE_FILTER);
    take(configuration, setup, members, sorting_, stages::SORTING_FILTER);
    take(configuration, setup, members, copy_, stages::COPY_FILTER);
    take(configuration, setup, members, symmetry_, stages::SYMMETRY_FILTER);
    take(configuration, setup, members, list_, stages::PASSED_WAITING_LIST);
    take(configuration, setup, members, distance_, stages::DISTANCE_FILTER);
    supStage_ = new ReachabilitySup(context_);
    members.add(supStage_);
    infStage_ = new ReachabilityInf(context_);
    members.add(infStage_);
    driftWiden_ = new BoundDriftStage(drift_, true);
    members.add(driftWiden_);
    driftCount_ = new BoundDriftStage(drift_, false);
    members.add(driftCount_);
    observer_ = new pipeline::ObservableFilter<SymbolicState>(sorting_);
    members.add(observer_);
}

ReachabilityFilter::~ReachabilityFilter()
{
    forgetRefuted();
    target_ = nullptr;
    system_ = nullptr;
}

void ReachabilityFilter::targetFound(SymbolicState* state)
{
    found_ = true;
    if (!state)
        return;
    reached_ = state;
    if (context_.options->environment.dumpState) {
        std::cerr << "Reached:" << std::endl;
        static_cast<DiscreteState*>(reached_)->print(std::cerr);
        if (system_)
            std::cerr << reached_->getZone().describe(SystemClockAccessor(*system_, reached_), true);
        std::cerr << std::endl;
    }
}

void ReachabilityFilter::costImproved(const int32_t* best)
{
    if (context_.options->environment.dumpState)
        std::cerr << "cost=" << *best << std::endl;
    // The lists prune by it.
    if (list_)
        list_->setCostBound(*best);
    if (expansion_)
        expansion_->setCostBound(*best);
}

void ReachabilityFilter::start()
{
    if (!transition_ || !delay_ || !list_)
        throw Bug("The reachability search lacks its transition stage, delay stage or list");
    const Options& options = *context_.options;
    system_ = context_.system;
    silent_ = !options.progressEnabled;
    targetOrder_ = options.order == SearchOrder::targetDirected;
    traceStore_ = context_.traceStore;
    // A list that forgets where its states came from leaves nothing to
    // link the steps to, and storing them would only fill the memory that
    // such a list saves: its searches answer without a trace.
    hasTraceStore_ = traceStore_ != nullptr && list_->keepsTraceIndex();
    job_ = context_.job;
    sup_ = job_ && job_->getKind() == PropertyKind::SUP;
    inf_ = job_ && job_->getKind() == PropertyKind::INF;
    target_ = job_ ? job_->getExpression(0) : ExpressionRef();

    list_->setStatistics(context_.statistics);
    if (query_)
        query_->setPredicate(target_);
    if (progress_)
        progress_->setJob(job_);
    if (distance_) {
        distance_->setSystem(system_);
        distance_->setProperty(target_);
        if (targetOrder_)
            distance_->setTargetOrder();
    }
    pipeline::Filter<Successor, Successor>* bound = query_;
    if (sup_)
        bound = supStage_;
    else if (inf_)
        bound = infStage_;

    // The clocks whose bounds a sup or inf query asks for.
    std::vector<uint32_t> queried;
    if ((sup_ || inf_) && job_ && system_) {
        for (int32_t i = 1; i < job_->getExpressionCount(); ++i)
            if (auto* e = dynamic_cast<ClockSupExpr*>(job_->getExpression(i).get()))
                for (int32_t clock : e->getClocks())
                    if (clock > 0 && clock < system_->getClockCount())
                        queried.push_back(uint32_t(clock));
    }
    if (queried.empty())
        drift_ = BoundDrift();
    else
        drift_.prepare(*system_, context_.bounds, queried);

    // A waiting state: [observer] -> [progress] -> transition.
    pipeline::Sink<SymbolicState>* head = transition_;
    if (!silent_ && progress_) {
        progress_->connect(transition_);
        head = progress_;
    }
    if (sorting_) {
        observer_->connect(head);
        entry_ = observer_;
    } else {
        entry_ = head;
    }

    // Its successors, through the successor-making and shaping stages, into
    // the list.
    Chain<Successor> chain{transition_};
    chain.then(copy_);
    chain.then(successor_);
    if (targetOrder_)
        chain.then(distance_);
    chain.then(sorting_);
    if (hasTraceStore_)
        chain.then(traceStoreStage_);
    chain.then(delay_);
    chain.then(canonize_);
    chain.then(symmetry_);
    chain.then(extrapolation_);
    if (drift_.active())
        chain.then(driftWiden_);
    chain.tail->connect(list_);

    // What the list keeps goes to the property or bound stage, and what that
    // passes to the sink.
    if (bound && drift_.active()) {
        list_->connect(driftCount_);
        driftCount_->connect(bound);
        bound->connect(next);
        if (expansion_)
            expansion_->connect(bound);
    } else if (bound) {
        list_->connect(bound);
        bound->connect(next);
        if (expansion_)
            expansion_->connect(bound);
    } else {
        list_->connect(next);
        if (expansion_)
            expansion_->connect(next);
    }

    members.start();
}

bool ReachabilityFilter::takeState(pipeline::Source<SymbolicStateReference*>& source,
                                   pipeline::Sink<SymbolicState>* into, bool fromReuse)
{
    SymbolicStateReference* reference = nullptr;
    if (!source.get(&reference))
        return false;
    SymbolicState* state = SymbolicState::allocate(system_.get());
    try {
        reference->getState(state);
        // A state kept from an earlier query stays stored; a waiting one
        // stays when its passed mark says so.
        reference->release(fromReuse ? false : state->getTraceFlag() == 0);
    } catch (...) {
        SymbolicState::recycle(state);
        throw;
    }
    if (!fromReuse && drift_.active())
        drift_.expanding(state);
    into->put(state);
    if (found_ && checkTrace_)
        checkTrace(!fromReuse);
    return true;
}

bool ReachabilityFilter::put(Successor* initial)
{
    found_ = false;
    confirmed_ = false;
    spuriousStored_ = false;
    forgetRefuted();
    std::unique_ptr<pipeline::Source<SymbolicStateReference*>> stored = list_->enumerate();
    if (stored) {
        if (!expansion_)
            throw Bug("The reachability search has stored states but no expansion stage");
        try {
            while (!found_ && !stopToken_.requested() && takeState(*stored, expansion_, true)) {
            }
        } catch (...) {
            // The initial state was never handed on.
            SymbolicState::recycle(initial->state);
            throw;
        }
        if (found_ || stopToken_.requested()) {
            // A stored state answered the query, or the query is to end:
            // nothing new is explored.
            SymbolicState::recycle(initial->state);
            return true;
        }
    }
    stored.reset();
    if (spuriousStored_) {
        // The stored hulls reach the property only spuriously, and what they
        // were merged from is gone: nothing they hold can be refined without
        // exploring it again, so the search starts afresh.
        list_->clear();
        refined_ = false;
        forgetRefuted();
    }

    initial->state->setTraceFlag(1);
    if (drift_.active())
        drift_.expanding(nullptr);
    delay_->put(initial);
    while (!found_ && !stopToken_.requested() && takeState(*list_, entry_, false)) {
    }
    drift_.finish();
    return true;
}

void ReachabilityFilter::checkTrace(bool mayRefine)
{
    if (!reached_)
        return;
    SymbolicState* start = system_->createInitialState();
    PathList l1;
    PathList l2;
    try {
        const TraceRef trace = traceStore_->getTrace(reached_->getTraceIndex());
        const PathRef path = replayTrace(configuration_, start, trace, target_, &l1, &l2);
        confirmed_ = path != nullptr;
        if (!path && !l1.empty()) {
            // The over-approximation let a state through that no exact step
            // reaches: refine the list and let the search go on. A find that
            // an earlier refinement already took back is only dropped.
            // Either way the search may now miss states that the model
            // reaches. The list must not change while its stored states
            // are walked: a spurious find among them is only noted.
            if (!mayRefine) {
                spuriousStored_ = true;
            } else {
                refined_ = true;
                if (!refutedBefore(reached_)) {
                    refuted_.push_back(reached_->clone());
                    refine(refuted_.back(), l1, l2);
                }
            }
            found_ = false;
            next->put(nullptr);
        }
    } catch (...) {
        reached_ = nullptr;
        SymbolicState::recycle(start);
        throw;
    }
    reached_ = nullptr;
    SymbolicState::recycle(start);
}

void ReachabilityFilter::refine(SymbolicState* reached, const PathList& l1, const PathList& l2)
{
    list_->remove(reached);
    // The exact states of the replay took the trace's first steps: they go
    // back into the list under the store's step at their depth, so that the
    // traces of their successors lead through them (the replay's own states
    // carry whatever index their pooled memory held).
    std::vector<int32_t> steps;
    for (int32_t i = reached->getTraceIndex(); i != -1; i = traceStore_->getParent(i))
        steps.push_back(i);
    for (const PathRef& step : l1) {
        if (!step)
            continue;
        const auto depth = std::size_t(depthOf(step.get()));
        if (depth >= steps.size())
            throw Bug("A replayed step lies deeper than its trace");
        step->state->setTraceIndex(steps[steps.size() - 1 - depth]);
        list_->replace(step->state);
    }
    for (const PathRef& step : l2)
        if (step)
            list_->remove(step->state);
}

bool ReachabilityFilter::refutedBefore(const SymbolicState* state) const
{
    for (const SymbolicState* refuted : refuted_) {
        const int32_t r = refuted->relation(*state);
        if (r == dbm::SUPERSET || r == dbm::EQUAL)
            return true;
    }
    return false;
}

void ReachabilityFilter::forgetRefuted()
{
    for (SymbolicState* refuted : refuted_)
        SymbolicState::recycle(refuted);
    refuted_.clear();
}


