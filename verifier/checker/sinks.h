// The last stages of a search: they receive what the checker found and
// decide when the search is over. A search is never ended by a false answer
// (that only refuses one element): a sink tells the checker stage that
// feeds it that its target is found.
#ifndef KORVEN_VERIFIER_CHECKER_SINKS_H
#define KORVEN_VERIFIER_CHECKER_SINKS_H

#include <cstdint>
#include <utility>
#include <vector>

#include "base/pipeline.h"
#include "verifier/checker/common/cost_function.h"
#include "verifier/checker/target_listener.h"
#include "verifier/system/successor.h"
#include "verifier/system/symbolic_state.h"

// Keeps the most recent state that reached it and tells the checker its
// target is found; each new state replaces (and recycles) the one before
// and is told again.
class StopSink : public pipeline::Sink<Successor>
{
public:
    // The search is the checker stage that feeds the sink; not owned. A
    // null cost function leaves the cost alone.
    StopSink(TargetListener* search, CostFunction cost);
    StopSink(const StopSink&) = delete;
    StopSink& operator=(const StopSink&) = delete;

    // Null withdraws the kept state (recycled) and answers false.
    bool put(Successor* successor) override;

    // Null until a state arrives; the sink still owns it.
    SymbolicState* getState() const { return state.get(); }
    int32_t getCost() const { return cost; }

protected:
    // Gives back the kept state, if any, and keeps this one.
    void keep(PooledState s) { state = std::move(s); }

    PooledState state;
    // The kept state's cost; the best so far in the cost sinks.
    int32_t cost = 0;
    TargetListener* search;
    CostFunction costFunction;
};

// Keeps the cheapest state and never ends the search. Every improvement is
// told to the search with the address of the live best cost, so the lists
// prune what cannot beat it until nothing is left to explore.
// Among equally cheap states the first one stays.
class MinCostSink : public StopSink
{
public:
    // Publishes the best cost 1073741823 at once. The cost function is
    // required.
    MinCostSink(TargetListener* search, CostFunction cost);
    bool put(Successor* successor) override;
};

// The mirror of MinCostSink: keeps the most expensive state; sends nothing.
class MaxCostSink : public StopSink
{
public:
    MaxCostSink(TargetListener* search, CostFunction cost);
    bool put(Successor* successor) override;
};

// The pair of trace indices a liveness or leads-to checker emits when it
// finds its path.
using TraceIndexPair = std::pair<int32_t, int32_t>;

class TraceStopSink : public pipeline::Sink<TraceIndexPair>
{
public:
    explicit TraceStopSink(TargetListener* search) : search_(search) {}

    // Keeps the pair and tells the checker its target is found.
    bool put(TraceIndexPair* pair) override;

    bool isFound() const { return found_; }
    int32_t getFirst() const { return first_; }
    int32_t getSecond() const { return second_; }

private:
    int32_t first_ = -1;
    int32_t second_ = -1;
    TargetListener* search_;
    bool found_ = false;
};

// The verdict of a statistical checker: the last bool received.
class SimpleStop : public pipeline::Sink<bool>
{
public:
    explicit SimpleStop(bool verdict = false) : verdict_(verdict) {}
    bool put(bool* verdict) override { return verdict_ = *verdict; }
    bool getVerdict() const { return verdict_; }

private:
    bool verdict_;
};

// Gathers every successor into the caller's array, with its transition
// interned and without condition; the states belong to the array's owner.
class CollectSuccessorSink : public pipeline::Sink<Successor>
{
public:
    explicit CollectSuccessorSink(std::vector<Successor>* successors) : successors_(successors) {}
    bool put(Successor* successor) override;

private:
    std::vector<Successor>* successors_; // not owned
};

// The latest moment at which the state can be reached: the largest upper
// bound of "#tau" over the zones of its federation (1073741823 when one has
// none); -1073741823 when the federation has no zone.
int32_t latestTimeCost(const SymbolicState* state);

#endif
