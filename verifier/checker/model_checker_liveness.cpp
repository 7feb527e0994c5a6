// The searches for E[], A<> and leads-to queries: a liveness or leads-to
// checker made for the query, whose pair of trace indices names the path it
// found (where its loop starts, where it ends).
#include "verifier/checker/model_checker.h"

#include <memory>

#include "base/exceptions.h"
#include "verifier/checker/job.h"
#include "verifier/checker/list_choice.h"
#include "verifier/checker/leads_to_checker.h"
#include "verifier/checker/liveness_checker.h"
#include "verifier/checker/reachability_filter.h"
#include "verifier/checker/sinks.h"
#include "verifier/system/exceptions.h"
#include "verifier/system/symbolic_state.h"
#include "verifier/system/transition.h"

namespace {

// One run of a checker stage. The running stage is set for as long as the
// run lasts; the initial state, made before the checker is started, goes
// back to the pool unless the checker's put took it (a start that fails
// must not lose it).
class TraceSearch
{
public:
    TraceSearch(ModelChecker& checker, pipeline::Filter<Successor, TraceIndexPair>* stage,
                TargetListener* target)
        : checker_(checker), stage_(stage), sink_(target), running_(checker, stage)
    {
        const SystemRef system = checker_.getCompiledSystem();
        initial_ = {system->createInitialState(), emptyTransition(), {}};
        const base::ObjectRef<MemoryTraceStore>& store = checker_.getTraceStore();
        initial_.state->setTraceIndex(store ? store->add(nullptr, -1) : -1);
    }
    TraceSearch(const TraceSearch&) = delete;
    TraceSearch& operator=(const TraceSearch&) = delete;
    ~TraceSearch()
    {
        if (!taken_)
            SymbolicState::recycle(initial_.state);
    }

    // The result sink. The caller gives the stage what else it needs
    // before run; the job it reads from the context.
    void connect() { stage_->connect(&sink_); }

    ModelChecker::SearchResult run()
    {
        stage_->start();
        taken_ = true;
        stage_->put(&initial_);
        stage_->finish();
        return {sink_.isFound(), sink_.getFirst(), sink_.getSecond()};
    }

private:
    ModelChecker& checker_;
    pipeline::Filter<Successor, TraceIndexPair>* stage_;
    TraceStopSink sink_;
    ModelChecker::RunningStage running_;
    Successor initial_{};
    bool taken_ = false;
};

} // namespace

ModelChecker::SearchResult ModelChecker::buildLivenessSearch()
{
    std::unique_ptr<LivenessChecker> checker;
    {
        const SearchColourStates colours(context_);
        checker.reset(createLivenessChecker(&registry_, searchSetup(context_)));
    }
    TraceSearch search(*this, checker.get(), checker.get());
    search.connect();
    checker->setProperty(context_.job->getExpression(0));
    checker->setLowerUpperZones(lowerUpperLiveness_);
    const SearchResult result = search.run();
    deadlockNoted_ = checker->deadlockNoted();
    return result;
}

ModelChecker::SearchResult ModelChecker::buildLeadsToSearch()
{
    if (!reachability_)
        throw Bug("The compilation has no reachability search");
    std::unique_ptr<LeadsToChecker> checker;
    {
        const SearchColourStates colours(context_);
        checker.reset(createLeadsToChecker(reachability_.get(), reachability_.get(), &registry_,
                                           searchSetup(context_)));
    }
    TraceSearch search(*this, checker.get(), checker.get());
    search.connect();
    checker->setLowerUpperZones(lowerUpperLiveness_);
    const SearchResult result = search.run();
    deadlockNoted_ = checker->deadlockNoted();
    return result;
}
