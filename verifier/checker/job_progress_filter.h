// The stage through which a search reports the states it takes to its job,
// which decides when to write a progress record.
#ifndef KORVEN_VERIFIER_CHECKER_JOB_PROGRESS_FILTER_H
#define KORVEN_VERIFIER_CHECKER_JOB_PROGRESS_FILTER_H

#include "base/pipeline.h"
#include "verifier/checker/job.h"

class FilterConfiguration;
struct StageSetup;

template <typename T>
class JobProgressFilter : public pipeline::AbstractFilter<T, T>
{
public:
    JobProgressFilter() = default;
    // Made for one job's search.
    explicit JobProgressFilter(AbstractJob* job) : job_(job) {}
    // The job of the search about to start.
    void setJob(AbstractJob* job) { job_ = job; }
    bool put(T* element) override
    {
        // The state is passed on first: a report that raises (memory may run
        // out while it samples) must not lose it.
        const bool taken = this->next->put(element);
        job_->tick();
        return taken;
    }

private:
    AbstractJob* job_ = nullptr; // not owned
};

// The registry's factory of "progress-filter".
pipeline::Connectable* createJobProgressFilter(FilterConfiguration* configuration,
                                               const char* name, const StageSetup& setup);

#endif
