// What every stage of one model checker's searches shares, typed: a stage
// is made with the context and keeps a reference to what it reads. The
// context outlives every stage made with it.
#ifndef KORVEN_VERIFIER_CHECKER_COMMON_SEARCH_CONTEXT_H
#define KORVEN_VERIFIER_CHECKER_COMMON_SEARCH_CONTEXT_H

#include "verifier/checker/common/stop_token.h"

struct SearchContext
{
    // Requested to end the query under way; reset before each query.
    StopToken stop;
};

#endif
