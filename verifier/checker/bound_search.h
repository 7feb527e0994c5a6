// The sup and inf part of a reachability search: the stages that record the
// bounds in place of the property stage, and the widening of queried clocks
// that grow for ever.
#ifndef KORVEN_VERIFIER_CHECKER_BOUND_SEARCH_H
#define KORVEN_VERIFIER_CHECKER_BOUND_SEARCH_H

#include <vector>

#include "base/pipeline.h"
#include "verifier/checker/bound_drift.h"
#include "verifier/checker/common/search_context.h"
#include "verifier/checker/job.h"
#include "verifier/checker/result_text.h"
#include "verifier/system/expression.h"
#include "verifier/system/successor.h"

// Passes on a state that meets the query's condition once it has settled
// every bound of a sup query: each bounded expression has reached the top
// of its range, so no later state can raise it. Every state that meets the
// condition raises the bounds it beats.
class ReachabilitySup : public pipeline::AbstractFilter<Successor, Successor>
{
public:
    explicit ReachabilitySup(const SearchContext& context) : context_(context) {}
    // Takes the job's expressions and bound records for the search about to
    // run.
    void start() override;
    bool put(Successor* successor) override;

protected:
    // Whether the condition holds.
    bool meetsCondition(Successor* successor);
    // Passes the successor on when every record is settled. False when it
    // was not passed on.
    bool passWhenSettled(Successor* successor, bool settled);
    // Records the state's values in the feedback, raising the lower ends
    // (sup) or lowering the upper ends (inf); settled stays true while every
    // bound is met at both ends.
    void evaluateBounds(Successor* successor, bool& settled, bool upper);

    struct Bounded
    {
        ExpressionRef expression;
        // A clock's value is an encoded bound, not a number.
        bool clock;
    };

    const SearchContext& context_;
    BoundRecord* feedback_ = nullptr; // not owned
    AbstractJob* job_ = nullptr;      // not owned
    ExpressionRef condition_;
    std::vector<Bounded> bounded_;
};

// The same for the lowest values of an inf query.
class ReachabilityInf : public ReachabilitySup
{
public:
    using ReachabilitySup::ReachabilitySup;
    bool put(Successor* successor) override;
};

// The stages of a bound query, made once with the search and chosen per
// query: the list's states go through the widening's count into the sup or
// inf stage, and the stored states of an earlier query straight into it.
class BoundSearch
{
public:
    // Its stages become members of the search.
    BoundSearch(const SearchContext& context, pipeline::ConnectableCollection& members);
    BoundSearch(const BoundSearch&) = delete;
    BoundSearch& operator=(const BoundSearch&) = delete;

    // Chooses the stages for the query in the context; false when it is no
    // bound query.
    bool prepare();
    // The widening before the list; null when nothing is widened.
    pipeline::Filter<Successor, Successor>* beforeList() const;
    // Connects the bound stage to next; answers where the list's states go.
    // Stored states of an earlier query go to bound().
    pipeline::Sink<Successor>* connect(pipeline::Sink<Successor>* next);
    pipeline::Sink<Successor>* bound() const { return bound_; }
    // The successors that follow descend from this stored state, or from
    // none (the initial state).
    void expanding(const SymbolicState* state)
    {
        if (drift_.active())
            drift_.expanding(state);
    }
    void finish() { drift_.finish(); }
    // Whether the last search gave up a queried clock's upper bound on a
    // guess, which makes its answer approximate.
    bool widened() const { return drift_.active() && drift_.widened(); }

private:
    const SearchContext& context_;
    ReachabilitySup* sup_;
    ReachabilityInf* inf_;
    BoundDrift drift_;
    BoundDriftStage* widen_;
    BoundDriftStage* count_;
    ReachabilitySup* bound_ = nullptr; // of the query
};

#endif
