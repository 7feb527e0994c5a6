/*
 * Instantiates the progress stage for symbolic and concrete states. The factory makes the symbolic
 * one without a job, so setJob must come before the first put.
 */
#include "verifier/checker/job_progress_filter.h"

#include "verifier/system/concrete_state.h"
#include "verifier/system/symbolic_state.h"

template class JobProgressFilter<SymbolicState>;
template class JobProgressFilter<ConcreteState>;

pipeline::Connectable* createJobProgressFilter(FilterConfiguration*, const char*, const StageSetup&)
{
    return new JobProgressFilter<SymbolicState>();
}
