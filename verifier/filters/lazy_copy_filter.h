// Gives every successor of a state its own copy of the state while copying
// as little as possible: each successor leaves when the next one (or the
// end-of-state marker) arrives, the last one with the source state itself,
// and a null successor follows it.
#ifndef KORVEN_VERIFIER_FILTERS_LAZY_COPY_FILTER_H
#define KORVEN_VERIFIER_FILTERS_LAZY_COPY_FILTER_H

#include "base/pipeline.h"
#include "verifier/system/successor.h"

class FilterConfiguration;
struct StageSetup;

class LazyCopyFilter : public pipeline::AbstractFilter<Successor, Successor>
{
public:
    // Forgets a successor left over from a run that an exception cut short.
    void start() override;
    // Always true: one successor's answer must not stop its siblings. A null
    // successor is passed on as it is.
    bool put(Successor* successor) override;

protected:
    // The work of both variants; the reducing one separates every
    // successor by a null one and canonizes the last.
    bool forward(Successor* successor, bool reducing);

    // The interned transition waiting for its copy; empty when none is.
    Transition held = emptyTransition();
};

// Shares the zone of each copy and sends a null successor before the first
// and after every successor.
class ReducingLazyCopyFilter : public LazyCopyFilter
{
public:
    bool put(Successor* successor) override;
};

pipeline::Connectable* createLazyCopyFilter(FilterConfiguration* configuration, const char* name,
                                            const StageSetup& setup);
pipeline::Connectable* createReducingLazyCopyFilter(FilterConfiguration* configuration,
                                                    const char* name, const StageSetup& setup);

#endif
