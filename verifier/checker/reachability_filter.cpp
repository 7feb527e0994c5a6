#include "verifier/checker/reachability_filter.h"

#include <iostream>
#include <memory>
#include <utility>

#include "base/exceptions.h"
#include "verifier/checker/common/filter_configuration.h"
#include "verifier/checker/common/options.h"
#include "verifier/filters/distance_filter.h"
#include "verifier/filters/expansion_filter.h"
#include "verifier/filters/query_filter.h"
#include "verifier/filters/sorting_filter.h"
#include "verifier/lists/passed_waiting_list.h"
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

} // namespace

ReachabilityFilter::ReachabilityFilter(FilterConfiguration* configuration)
    : context_(configuration->context()), stopToken_(context_.stop), bounds_(context_, members),
      traceCheck_(configuration)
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
    observer_ = new pipeline::ObservableFilter<SymbolicState>(sorting_);
    members.add(observer_);
}

ReachabilityFilter::~ReachabilityFilter() = default;

void ReachabilityFilter::targetFound(SymbolicState* state)
{
    found_ = true;
    if (!state)
        return;
    traceCheck_.reached(state);
    if (context_.options->environment.dumpState) {
        std::cerr << "Reached:" << std::endl;
        static_cast<DiscreteState*>(state)->print(std::cerr);
        if (system_)
            std::cerr << state->getZone().describe(SystemClockAccessor(*system_, state), true);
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
    AbstractJob* job = context_.job;
    const ExpressionRef target = job ? job->getExpression(0) : ExpressionRef();
    // A list that forgets where its states came from leaves nothing to
    // link the steps to, and storing them would only fill the memory that
    // such a list saves: its searches answer without a trace.
    const bool hasTraceStore = context_.traceStore != nullptr && list_->keepsTraceIndex();
    const bool targetOrder = options.order == SearchOrder::targetDirected;

    list_->setStatistics(context_.statistics);
    traceCheck_.prepare(checkTrace_, list_, system_.get(), context_.traceStore, target);
    if (query_)
        query_->setPredicate(target);
    if (progress_)
        progress_->setJob(job);
    if (distance_) {
        distance_->setSystem(system_);
        distance_->setProperty(target);
        if (targetOrder)
            distance_->setTargetOrder();
    }

    // A waiting state: [observer] -> [progress] -> transition.
    pipeline::Sink<SymbolicState>* head = transition_;
    if (options.progressEnabled && progress_) {
        progress_->connect(transition_);
        head = progress_;
    }
    if (sorting_) {
        observer_->connect(head);
        entry_ = observer_;
    } else {
        entry_ = head;
    }
    const bool bound = bounds_.prepare();
    wire(targetOrder, hasTraceStore);

    // What the list keeps goes to the property or bound stage, and what that
    // passes to the sink. States stored by an earlier query go straight
    // there.
    pipeline::Sink<Successor>* kept = next;
    pipeline::Sink<Successor>* stored = next;
    if (bound) {
        kept = bounds_.connect(next);
        stored = bounds_.bound();
    } else if (query_) {
        query_->connect(next);
        kept = stored = query_;
    }
    list_->connect(kept);
    if (expansion_)
        expansion_->connect(stored);
    members.start();
}

void ReachabilityFilter::wire(bool targetOrder, bool hasTraceStore)
{
    Chain<Successor> chain{transition_};
    chain.then(copy_);
    chain.then(successor_);
    if (targetOrder)
        chain.then(distance_);
    chain.then(sorting_);
    if (hasTraceStore)
        chain.then(traceStoreStage_);
    chain.then(delay_);
    chain.then(canonize_);
    chain.then(symmetry_);
    chain.then(extrapolation_);
    chain.then(bounds_.beforeList());
    // A search that explores the graph it records keeps its own states: the
    // list would drop one that a larger one covers.
    chain.tail->connect(bounds_.keepsOwnStates() ? bounds_.bound() : list_);
}

bool ReachabilityFilter::takeState(pipeline::Source<SymbolicStateReference*>& source,
                                   pipeline::Sink<SymbolicState>* into, bool fromReuse)
{
    SymbolicStateReference* reference = nullptr;
    if (!source.get(&reference))
        return false;
    PooledState state(SymbolicState::allocate(system_.get()));
    reference->getState(state.get());
    // A state kept from an earlier query stays stored; a waiting one
    // stays when its passed mark says so.
    reference->release(fromReuse ? false : state->getTraceFlag() == 0);
    if (!fromReuse)
        bounds_.expanding();
    into->put(state.release());
    if (found_ && checkTrace_)
        found_ = traceCheck_.check(!fromReuse, next);
    return true;
}

bool ReachabilityFilter::put(Successor* initial)
{
    found_ = false;
    traceCheck_.begin();
    // The initial state is this search's until it is handed on.
    PooledState start = std::move(initial->state);
    std::unique_ptr<pipeline::Source<SymbolicStateReference*>> stored = list_->enumerate();
    if (stored) {
        if (!expansion_)
            throw Bug("The reachability search has stored states but no expansion stage");
        while (!found_ && !stopToken_.requested() && takeState(*stored, expansion_, true)) {
        }
        // A stored state answered the query, or the query is to end:
        // nothing new is explored.
        if (found_ || stopToken_.requested())
            return true;
    }
    stored.reset();
    if (traceCheck_.spuriousStored()) {
        // The stored hulls reach the property only spuriously, and what they
        // were merged from is gone: nothing they hold can be refined without
        // exploring it again, so the search starts afresh.
        list_->clear();
        traceCheck_.listCleared();
    }

    bounds_.begin(*list_);
    start->setTraceFlag(1);
    initial->state = std::move(start);
    delay_->put(initial);
    // The initial state is a state of the model, though no step leads to it:
    // a find there is checked like any other, by its empty trace.
    if (found_ && checkTrace_)
        found_ = traceCheck_.check(true, next);
    while (!found_ && !stopToken_.requested() && !bounds_.full() && takeState(*list_, entry_, false)) {
    }
    while (!found_ && !stopToken_.requested() && !bounds_.full()) {
        PooledState next = bounds_.nextOwnState();
        if (!next)
            break;
        entry_->put(next.release());
    }
    bounds_.finish();
    return true;
}

uint64_t ReachabilityFilter::listComparisons() const { return list_ ? list_->comparisons() : 0; }
