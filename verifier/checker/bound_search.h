// The sup and inf part of a reachability search: the stages that record the
// bounds in place of the property stage, and the proof that asked clocks
// grow for ever.
#ifndef KORVEN_VERIFIER_CHECKER_BOUND_SEARCH_H
#define KORVEN_VERIFIER_CHECKER_BOUND_SEARCH_H

#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

#include "base/pipeline.h"
#include "verifier/checker/bound_cycles.h"
#include "verifier/checker/search_work.h"
#include "verifier/lists/passed_waiting_list.h"
#include "verifier/checker/common/search_context.h"
#include "verifier/checker/job.h"
#include "verifier/checker/result_text.h"
#include "verifier/system/expression.h"
#include "verifier/system/successor.h"

// Raises the bounds of a sup query by every state that meets its condition.
// It passes none on, even once every bound has reached the end of its
// range: the search explores every state, so that it meets the model's
// errors as any other search does.
class ReachabilitySup : public pipeline::AbstractFilter<Successor, Successor>
{
public:
    explicit ReachabilitySup(const SearchContext& context) : context_(context) {}
    // Takes the job's expressions and bound records for the search about to
    // run.
    void start() override;
    bool put(Successor* successor) override;
    // How a state that meets the condition and lets time pass for ever
    // proves that a clock grows without bound.
    enum class Proof {
        none,
        // By its zone, narrowed to the condition and bounded above by no
        // clock: only where the zone is one the model reaches, up to
        // regions, which the widening of growing clocks breaks and clocks
        // that stop leave unproven. A delay keeps every difference of
        // clocks, so constraints between clocks hold all along it.
        zone,
        // By its discrete part alone, under a condition that reads no
        // clock: where no invariant of its locations reads a clock and
        // nothing is urgent, every valuation a run brings there lets time
        // pass for ever. The lower/upper abstraction widens zones past the
        // invariants, but the discrete states it reaches are the model's.
        locations,
    };
    void proveGrowth(Proof how) { proof_ = how; }
    // Per bounded expression of the last search: a state met the condition
    // and let the expression's clock grow without bound.
    const std::vector<uint8_t>& unbounded() const { return unbounded_; }
    // A proof found after the search: the i-th expression grows without
    // bound.
    void markUnbounded(std::size_t i) { unbounded_.at(i) = 1; }

protected:
    // Whether the condition holds.
    bool meetsCondition(Successor* successor);
    // Records the state's values in the feedback, raising the lower ends
    // (sup) or lowering the upper ends (inf).
    void evaluateBounds(Successor* successor, bool upper);
    // Whether the state, its zone narrowed to the condition, may let time
    // pass for ever without leaving that zone.
    static bool delaysForever(SymbolicState& state);
    // Whether the state's locations let time pass for ever whatever the
    // clocks' values.
    static bool locationsDelayForever(SymbolicState& state);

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
    std::vector<uint8_t> unbounded_;
    // Per bounded expression: the search answers it and proves its growth.
    std::vector<uint8_t> answered_;
    Proof proof_ = Proof::none;
};

// The same for the lowest values of an inf query.
class ReachabilityInf : public ReachabilitySup
{
public:
    using ReachabilitySup::ReachabilitySup;
    bool put(Successor* successor) override;
};

// The stages of a bound query, made once with the search and chosen per
// query: the list's states go into the sup or inf stage, and so do the
// stored states of an earlier query. A sup search asked to prove growth
// by rounds records its graph on the way to the list.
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
    // The recording of the graph before the list, or in its place, which
    // connect() then follows; null when nothing is recorded.
    pipeline::Filter<Successor, Successor>* beforeList() const;
    // Whether the search explores the graph's states instead of the list's.
    bool keepsOwnStates() const { return bound_ && cycles_.active(); }
    // The search starts with the list: its work counts the list's
    // comparisons from here.
    void begin(const PassedWaitingList& list)
    {
        list_ = &list;
        compared_ = list.comparisons();
    }
    // The search expands the next state from the list.
    void expanding() { ++explored_; }
    // Of a search that records its graph: the next of its own states to
    // expand, the one found last first; none once every one was.
    PooledState nextOwnState()
    {
        PooledState state = cycles_.active() ? cycles_.next() : PooledState();
        if (state)
            ++explored_;
        return state;
    }
    // Whether a bound search has done as much work as it may: it then ends
    // unfinished, even where none was left to expand, so that it stays
    // within what it was given.
    bool full()
    {
        if (!bound_ || cap_ == INT64_MAX || work() < cap_)
            return false;
        capped_ = true;
        return true;
    }
    // Connects the bound stage to next; answers where the list's states go.
    pipeline::Sink<Successor>* connect(pipeline::Sink<Successor>* next);
    pipeline::Sink<Successor>* bound() const { return bound_; }
    // After the search: marks the sup's clocks the recorded graph proves
    // to grow for ever, then lets the graph go.
    void finish();
    // Per bounded expression: proven to grow without bound (sup only).
    const std::vector<uint8_t>& unbounded() const { return bound_ ? bound_->unbounded() : none_; }
    // The most work the next bound searches may do (searchWork): there they
    // end unfinished; INT64_MAX for no end but their own.
    void cap(int64_t work) { cap_ = work; }
    // Of the last bound search: its work (the states it expanded, as A[]
    // true counts them, and its list's comparisons), and whether it ended
    // unfinished at its cap.
    int64_t work() const
    {
        if (!bound_)
            return 0;
        const uint64_t now = list_ ? list_->comparisons() : 0;
        return searchWork(explored_, now >= compared_ ? now - compared_ : 0);
    }
    bool capped() const { return bound_ && capped_; }

private:
    const SearchContext& context_;
    ReachabilitySup* sup_ = nullptr;
    ReachabilityInf* inf_ = nullptr;
    GrowthCycles cycles_;
    GrowthCycleStage* record_ = nullptr;
    ReachabilitySup* bound_ = nullptr; // of the query
    std::vector<uint8_t> none_;
    int64_t cap_ = INT64_MAX;
    int64_t explored_ = 0;
    const PassedWaitingList* list_ = nullptr; // not owned
    uint64_t compared_ = 0;                   // by the list before the search
    bool capped_ = false;
};

// The constant a bound search gives the clocks it is asked about: the
// largest its model and condition compare them with. Such a clock is
// abstracted like any other beyond its constant, so the search ends as a
// safety check does, and what it finds is a candidate that exact queries
// confirm or correct (BoundConfirmation). A sup at infinity stands on a
// state that meets the condition and lets time pass for ever, which the
// lower/upper abstraction does not show, or on a cycle of the search's
// states that grows the clock by rounds: such a sup is searched again
// without lower/upper bounds, recording the graph of the search.
class BoundConstants
{
public:
    // For the job's sup or inf query over the system, its search made for the
    // bounded expression focus (0 for the first); focus -1: for expressions
    // that ask for no clock. Inactive for
    // any other query, for a focus that asks for no clock and without a
    // system. A clock asked by another expression is abstracted as the model
    // alone abstracts it, so that the search is the one the expression would
    // have asked alone.
    BoundConstants(const ExtrapolationInfo& bounds, AbstractJob& job, System* system, int32_t focus);
    bool active() const { return !queried_.empty(); }
    // The query's bounds with the focus's clocks at the constant, and no
    // other asked clock kept exact.
    const ExtrapolationInfo& bounds() const { return bounds_; }
    int32_t constant() const { return constant_; }
    bool sup() const { return sup_; }
    // The largest constant the model or the condition compares any clock
    // with.
    int32_t largestConstant() const { return largest_; }
    // After a search with bounds(): whether some asked clock's sup lies at
    // infinity that no proof of growth carries. unbounded: per record,
    // proven to grow for ever.
    bool growthUnproven(const BoundRecord* records, const std::vector<uint8_t>& unbounded) const;
    // The bounds of the search that records its graph to prove growth by
    // rounds: the asked clocks at the constants the model compares them
    // with, each further constant splitting their zones, and both their
    // sides kept (it runs without lower/upper bounds, which prove no
    // growth).
    ExtrapolationInfo growthBounds() const { return raised(true); }
    // Whether no edge writes the focus's clocks: each then measures the
    // time since the start, which passes every constant unless time ends.
    bool unwritten() const { return unwritten_; }
    // The focus's clock was seen past its constant where the condition
    // holds: its sup lies beyond, and bounds() keeps none of its values
    // below, as the model alone abstracts it.
    void passedConstant();
    // Whether the record of the i-th bounded expression, found with
    // bounds(), lies where they abstract its clock: a sup at infinity that
    // no proof of growth carries, an inf at or past the constant.
    // proven: the expression's clock was proven to grow for ever.
    bool hidden(std::size_t i, const BoundRecord& record, bool proven) const
    {
        return hidden(i, record, proven, constant_);
    }
    // The same for a search made with widened(i, c).
    bool hidden(std::size_t i, const BoundRecord& record, bool proven, int32_t c) const;
    // The bounds of a search that keeps the i-th expression's clocks
    // exact, as the query itself does, and the others as bounds() does.
    ExtrapolationInfo exact(std::size_t i) const;
    // The same with the i-th expression's clocks kept up to the constant
    // c: such a search ends as the first does, and finds a sup below c (or
    // an inf) as the exact one would.
    ExtrapolationInfo widened(std::size_t i, int32_t c) const;
    // The clocks on which neither the group's bounds nor the condition
    // depend (the clocks of processes that only ever narrow the runs that
    // matter), and the bounds given with those clocks abstracted away: a
    // search under them over-approximates what the model reaches, so its
    // sup is at least, and its inf at most, the query's.
    const ClockSet& unrelated() const { return unrelated_; }
    // Whether neither the model nor the condition compares the focus's
    // clocks with any constant: the first search's abstraction then hides
    // most of their sups, which often depend on few processes.
    bool uncompared() const
    {
        return std::all_of(own_.begin(), own_.end(), [](const auto& own) { return own.second <= 0; });
    }
    ExtrapolationInfo forgetting(ExtrapolationInfo bounds) const;

private:
    ExtrapolationInfo raised(bool graph) const;

    // The query's bounds without any asked clock's.
    ExtrapolationInfo query_;
    // What the query's condition compares clocks with.
    ExtrapolationInfo condition_;
    ExtrapolationInfo bounds_;
    ClockSet queried_;
    ClockSet unrelated_;
    // Per asked clock: the largest constant the model or the condition
    // compares it with, 0 for none.
    std::vector<std::pair<int32_t, int32_t>> own_;
    // Per bounded expression: whether it is a clock's, and the clocks it
    // reads.
    std::vector<uint8_t> clocks_;
    std::vector<ClockSet> read_;
    bool sup_ = true;
    int32_t constant_ = 1;
    int32_t largest_ = 1;
    bool passed_ = false;
    bool unwritten_ = false;
};

#endif
