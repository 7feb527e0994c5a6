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
#include "verifier/checker/search_frame.h"
#include "verifier/checker/sinks.h"
#include "verifier/system/exceptions.h"
#include "verifier/system/symbolic_state.h"
#include "verifier/system/transition.h"

namespace {

// A liveness or leads-to checker run in the common frame; its sink keeps the
// pair of trace indices the checker sends.
template <typename Checker>
ModelChecker::SearchResult runTraceSearch(ModelChecker& model, Checker& checker)
{
    TraceStopSink sink(&checker);
    checker.connect(&sink);
    SearchFrame::run(model, checker, [&model] { return InitialSuccessor(model); });
    return {sink.isFound(), sink.getFirst(), sink.getSecond()};
}

} // namespace

ModelChecker::SearchResult ModelChecker::buildLivenessSearch()
{
    std::unique_ptr<LivenessChecker> checker;
    {
        const SearchColourStates colours(context_);
        checker.reset(createLivenessChecker(&registry_, searchSetup(context_)));
    }
    checker->setProperty(context_.job->getExpression(0));
    checker->setLowerUpperZones(lowerUpperLiveness_);
    const SearchResult result = runTraceSearch(*this, *checker);
    deadlockNoted_ = checker->deadlockNoted();
    checker.reset();
    dropped_ = true;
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
    checker->setLowerUpperZones(lowerUpperLiveness_);
    const SearchResult result = runTraceSearch(*this, *checker);
    deadlockNoted_ = checker->deadlockNoted();
    checker.reset();
    dropped_ = true;
    return result;
}
