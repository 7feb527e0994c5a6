#include "verifier/filters/expansion_filter.h"

#include "verifier/checker/common/filter_configuration.h"
#include "verifier/filters/successor_filter.h"
#include "verifier/lists/passed_waiting_list.h"
#include "verifier/system/exceptions.h"
#include "verifier/system/symbolic_state.h"
#include "verifier/system/system.h"

ExpansionFilter::ExpansionFilter(FilterConfiguration* configuration, const StageSetup& setup)
    : system(setup.system), reductionLevel(setup.reduction), trace(setup.traceStore != nullptr)
{
    if (!configuration)
        return;
    stop = &configuration->context().stop;
    // Each stage joins the members at once, so that a factory that throws
    // leaves nothing behind.
    members.add(configuration->create(transition, stages::TRANSITION_FILTER, setup));
    members.add(configuration->create(copy, stages::COPY_FILTER, setup));
    members.add(configuration->create(successor, stages::SUCCESSOR_FILTER, setup));
    members.add(configuration->create(delay, stages::DELAY_FILTER, setup));
    members.add(configuration->create(traceStore, stages::TRACESTORE_FILTER, setup));
    members.add(configuration->create(list, stages::PASSED_WAITING_LIST, setup));
}

ExpansionFilter::~ExpansionFilter()
{
    // The inner list's set may hold the system by its address alone: the
    // members go while the handle still keeps it.
    members.clear();
}

void ExpansionFilter::setCostBound(int32_t best)
{
    if (list)
        list->setCostBound(best);
}

void ExpansionFilter::start()
{
    members.start();
    if (!transition || !successor || !list)
        throw Bug("Expansion stage without a transition stage, a successor stage or a list");
    pipeline::Generator<Successor>* tail = transition;
    if (copy) {
        tail->connect(copy);
        tail = copy;
    }
    // A transition whose successor is kept anyway is not taken; the end of
    // each state's transitions always goes on, as the successor stage may
    // hold some until then.
    tail->connect([this](Successor* s) {
        return !s || SuccessorFilter::mayBeForgotten(reductionLevel, *s->state, s->transition)
                   ? successor->put(s)
                   : false;
    });
    pipeline::Sink<Successor>* kept = list;
    if (delay) {
        delay->connect(list);
        kept = delay;
    }
    if (trace && traceStore) {
        traceStore->connect(kept);
        kept = traceStore;
    }
    successor->connect([kept](Successor* s) { return expandSuccessor(s) && kept->put(s); });
    list->connect(next);
}

bool ExpansionFilter::expandSuccessor(Successor* s)
{
    // The successor stage took the transition as every search takes it, the
    // committed and priority rules and the receivers of a broadcast
    // included, and marked what the reduction forgets once explored: those
    // are the successors the earlier search did not keep.
    return s && s->state && s->state->getTraceFlag() == 0;
}

void ExpansionFilter::drain()
{
    SymbolicStateReference* reference = nullptr;
    while (list->get(&reference))
        reference->release(true);
}

bool ExpansionFilter::put(SymbolicState* state)
{
    Successor out{PooledState(state), nullptr, {}};
    if (reductionLevel != Reduction::none) {
        try {
            transition->put(state->clone());
            SymbolicStateReference* reference = nullptr;
            while (!(stop && stop->requested()) && list->get(&reference)) {
                SymbolicState* waiting = SymbolicState::allocate(system.get());
                {
                    PooledState waitingGuard(waiting);
                    reference->getState(waiting);
                    reference->release(true);
                    waitingGuard.release();
                }
                transition->put(waiting);
            }
        } catch (...) {
            // The next state must find the list empty.
            drain();
            throw;
        }
        // A stopped expansion leaves states behind that nobody will take.
        drain();
    }
    return next->put(&out);
}

pipeline::Connectable* createExpansionFilter(FilterConfiguration* configuration, const char*,
                                             const StageSetup& setup)
{
    return new ExpansionFilter(configuration, setup);
}
