#include "verifier/filters/liveness_transition_filter.h"

#include "verifier/checker/common/filter_configuration.h"
#include "verifier/filters/lazy_copy_filter.h"
#include "verifier/filters/priority_filter.h"
#include "verifier/filters/successor_filter.h"
#include "verifier/system/exceptions.h"
#include "verifier/system/symbolic_state.h"

bool CopySource::put(SymbolicState* state)
{
    source = state;
    return next->put(state->clone());
}

bool RestoreSource::put(Successor* successor)
{
    if (!successor)
        return true;
    successor->state = PooledState::lend(copySource->source);
    return next->put(successor);
}

SpecialLivenessTransitionFilter::SpecialLivenessTransitionFilter(bool priorities, bool broadcast,
                                                                 FilterConfiguration* configuration,
                                                                 const StageSetup& setup)
{
    // Each member joins the collection as soon as it exists, so that a
    // factory that throws leaves nothing behind.
    copySource = new CopySource;
    members.add(copySource);
    if (configuration) {
        // It enumerates the copy, which is its own.
        StageSetup owning = setup;
        owning.lending = false;
        configuration->create(transition, stages::TRANSITION_FILTER, owning);
        members.add(transition);
    }
    lazyCopy = adopt(new LazyCopyFilter);
    if (priorities)
        priority = adopt(new PriorityFilter(setup.requireSystem()));
    if (broadcast)
        this->broadcast =
            adopt(new SuccessorFilterBroadcast(setup.requireSystem(), setup.reduction));
    restore = new RestoreSource(copySource);
    members.add(restore);
}

void SpecialLivenessTransitionFilter::start()
{
    if (!transition)
        throw Bug("Liveness transition stage without a transition stage");
    copySource->connect(transition);
    pipeline::Generator<Successor>* tail = transition;
    if (priority) {
        tail->connect(priority);
        tail = priority;
    }
    if (broadcast) {
        // The priority stage already gives every survivor a copy of its own
        // and ends the state with a null successor, on which the broadcast
        // stage flushes: the lazy copy stage is then left out of the chain.
        if (!priority) {
            tail->connect(lazyCopy);
            tail = lazyCopy;
        }
        tail->connect(broadcast);
        tail = broadcast;
    }
    tail->connect(restore);
    restore->connect(next);
    members.start();
}

bool SpecialLivenessTransitionFilter::put(SymbolicState* state) { return copySource->put(state); }

pipeline::Connectable* createLivenessTransitionFilterPriorityBroadcast(
    FilterConfiguration* configuration, const char*, const StageSetup& setup)
{
    return new SpecialLivenessTransitionFilter(true, true, configuration, setup);
}

pipeline::Connectable* createLivenessTransitionFilterPriority(FilterConfiguration* configuration,
                                                              const char*, const StageSetup& setup)
{
    return new SpecialLivenessTransitionFilter(true, false, configuration, setup);
}

pipeline::Connectable* createLivenessTransitionFilterBroadcast(FilterConfiguration* configuration,
                                                               const char*, const StageSetup& setup)
{
    return new SpecialLivenessTransitionFilter(false, true, configuration, setup);
}
