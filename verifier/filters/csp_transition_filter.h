// The transition stage of models that synchronise in CSP style: every
// process that lists a channel takes part when it fires, and none of them
// sends. Output, marker, committed rule and ownership are the plain stage's.
// A transition lists its edges in ascending process order; the order of
// emission is the edges that act alone in scan order, then channel by
// channel, then by combination with the lowest process turning fastest.
#ifndef KORVEN_VERIFIER_FILTERS_CSP_TRANSITION_FILTER_H
#define KORVEN_VERIFIER_FILTERS_CSP_TRANSITION_FILTER_H

#include <cstdint>
#include <vector>

#include "verifier/filters/transition_filter.h"

class CSPTransitionFilter : public TransitionFilter
{
public:
    using TransitionFilter::TransitionFilter;
    void start() override;

protected:
    // Does not ask acceptSync.
    void enumerate(SymbolicState* state, Successor& successor) override;

    bool isShared(uint32_t channel) const
    {
        return (sharedChannels[channel / 32] >> (channel % 32)) & 1u;
    }

    // Bit n set when at least two processes list channel n: only such a
    // channel waits for partners; an edge on any other acts alone.
    std::vector<uint32_t> sharedChannels;
    // By channel number: how many processes list it. The channel fires only
    // when each of them has an enabled edge on it.
    std::vector<uint32_t> listingCount;
};

pipeline::Connectable* createCSPTransitionFilter(FilterConfiguration* configuration,
                                                 const char* name, const StageSetup& setup);

#endif
