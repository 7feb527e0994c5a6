// Lets time pass after each discrete step where the state allows it, then
// enforces the location invariants.
#ifndef KORVEN_VERIFIER_FILTERS_DELAY_FILTER_H
#define KORVEN_VERIFIER_FILTERS_DELAY_FILTER_H

#include "base/pipeline.h"
#include "verifier/system/successor.h"

class FilterConfiguration;
struct StageSetup;

class DelayFilter : public pipeline::AbstractFilter<Successor, Successor>
{
public:
    // One byte per process, non-zero selects it; not owned. Null selects
    // every process.
    void setActiveProcesses(const char* active) { activeProcesses = active; }
    // Takes a non-null successor; false, the state back in its pool, when an
    // invariant fails.
    bool put(Successor* successor) override;

private:
    // Null selects every process.
    const char* activeProcesses = nullptr;
};

pipeline::Connectable* createDelayFilter(FilterConfiguration* configuration, const char* name,
                                         const StageSetup& setup);

#endif
