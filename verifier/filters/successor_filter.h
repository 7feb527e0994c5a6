// The stages that take a transition: guards, target locations, updates and
// the keep flag, and the trace replay stage that lets one transition through.
#ifndef KORVEN_VERIFIER_FILTERS_SUCCESSOR_FILTER_H
#define KORVEN_VERIFIER_FILTERS_SUCCESSOR_FILTER_H

#include <cstdint>

#include "base/pipeline.h"
#include "verifier/filters/successor.h"

class FilterConfiguration;
class SymbolicState;

class SuccessorFilter : public pipeline::AbstractFilter<Successor, Successor>
{
public:
    SuccessorFilter() = default;
    SuccessorFilter(const SuccessorFilter&) = delete;
    SuccessorFilter& operator=(const SuccessorFilter&) = delete;

    // "verifier:SPACEOPT" (an int) and "verifier:RECORD_SOURCE" (a
    // SymbolicState*); other keys are ignored.
    void configure(const char* key, const void* value) override;
    // Null: true, nothing forwarded. A false guard gives the state back to
    // its pool and answers false; otherwise the downstream answer.
    bool put(Successor* successor) override;

protected:
    // From the guarded source to the successor: records the source, moves
    // the processes, runs the updates, sets the keep flag and forwards.
    bool computeSuccessor(Successor* successor);
    // The guards of every edge in order; false at the first that fails.
    static bool applyGuards(Successor* successor);

    // Receives every guarded source state when set; its zone is shared.
    SymbolicState* recordSource = nullptr;
    // 0 none, 1 conservative, 2 aggressive, 3 extreme.
    int32_t reductionLevel = 1;
};

// Evaluates the successor's condition first: liveness searches of models
// whose transitions carry one (priorities, guarded broadcast receivers).
class BlockingSuccessorFilter : public SuccessorFilter
{
public:
    bool put(Successor* successor) override;
};

// Lets through only the successor of one transition, dropping the others;
// trace replay sets the transition of each step.
class FilterSuccessorByTransition : public pipeline::AbstractFilter<Successor, Successor>
{
public:
    // The array is not copied: it must outlive its use here.
    explicit FilterSuccessorByTransition(Transition transition);
    FilterSuccessorByTransition();

    void setTransition(Transition transition) { transition_ = transition; }
    Transition getTransition() const { return transition_; }
    // Null: false.
    bool put(Successor* successor) override;

private:
    Transition transition_;
};

pipeline::Connectable* createSuccessorFilter(FilterConfiguration* configuration, const char* name);
pipeline::Connectable* createBlockingSuccessorFilter(FilterConfiguration* configuration,
                                                     const char* name);

#endif
