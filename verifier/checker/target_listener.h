// How a result sink tells the search it ends that the query's target is
// met. Finding is no stop: the stop token ends a search that is to end
// early, this call one that has found what it looked for.
#ifndef KORVEN_VERIFIER_CHECKER_TARGET_LISTENER_H
#define KORVEN_VERIFIER_CHECKER_TARGET_LISTENER_H

#include <cstdint>

class SymbolicState;

class TargetListener
{
public:
    virtual ~TargetListener() = default;
    // The sink kept a state that meets the query (it still owns it), or
    // none when the find is a pair of trace indices.
    virtual void targetFound(SymbolicState* state) = 0;
    // A cost sink's best cost improved; the address stays valid for the
    // whole search and always holds the best so far.
    virtual void costImproved(const int32_t* best) { (void)best; }
};

#endif
