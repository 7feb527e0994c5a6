// Applies the model's priorities to the successors of one state: a
// transition on a channel of higher priority blocks one on a lower channel,
// and among the rest a transition of processes of a higher level blocks one
// of a lower level. The stage collects a state's transitions until its
// end-of-state marker, then passes on those that may fire, each with its own
// copy of the state, and a null successor after them, as the lazy copy stage
// does. With clocks a blocked transition may still fire where every higher
// one is disabled: its copy is cut down to that part of the zone and its
// condition says so.
#ifndef KORVEN_VERIFIER_FILTERS_PRIORITY_FILTER_H
#define KORVEN_VERIFIER_FILTERS_PRIORITY_FILTER_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

#include "base/pipeline.h"
#include "verifier/system/successor.h"

class FilterConfiguration;
struct StageSetup;
class SymbolicState;
class System;

// True when transition a has strictly higher priority than b in the state:
// by the channel order first, then by the process levels (a broadcast by
// its emitter's level, any other transition by the highest level of its
// processes). A transition never dominates itself.
bool higherPriority(SymbolicState* state, Transition a, Transition b);

class PriorityFilter : public pipeline::AbstractFilter<Successor, Successor>
{
public:
    // Compares pair by pair when the system's channel priorities are not a
    // total order.
    explicit PriorityFilter(const System& system);
    PriorityFilter(const PriorityFilter&) = delete;
    PriorityFilter& operator=(const PriorityFilter&) = delete;

    // Forgets transitions an interrupted run left queued.
    void start() override;
    // A transition is queued; the end-of-state marker passes the survivors
    // on and then one null successor. Always true. A null successor is
    // ignored.
    bool put(Successor* successor) override;

private:
    // A queued transition with what its comparisons need, read from the
    // state when it arrived.
    struct Pending
    {
        Transition transition;
        // 0 for no synchronisation.
        int32_t channel;
        // The process level that ranks it, unsigned.
        uint32_t level;
        // A broadcast: only the emitter counts.
        bool broadcast;
        // Under a total order a is higher than b exactly when its key is
        // smaller: the channel's rank (the number of channels above it),
        // then the level, highest first.
        uint64_t key;
    };

    bool higher(const Pending& a, const Pending& b) const;
    void sortedWithoutClocks(PooledState& source);
    void sortedWithClocks(PooledState& source);
    void pairwiseWithoutClocks(PooledState& source);
    void pairwiseWithClocks(PooledState& source);
    // Where the transition cannot fire; kept per transition, since guards
    // do not change, and per kind of source state.
    const ExpressionRef& disabled(const Pending& t);
    // makeConjunction of the two, kept: a state's classes and survivors
    // tend to recur, and merging clock conditions copies their constraints.
    ExpressionRef conjoin(const ExpressionRef& a, const ExpressionRef& b);
    bool emit(PooledState state, Transition transition, const ExpressionRef& condition);

    std::vector<Pending> queue;
    bool pairwise = false;
    // A broadcast is among the queued transitions; only then does the
    // next flag need the state.
    bool queuedBroadcast = false;
    // The state whose transitions are queued stands in a committed
    // location, as far as its broadcasts need to know.
    bool committedSource = false;
    // Channel-priority matrix of the system, row-major, and the rank of
    // each channel under a total order; empty when the system has none.
    std::vector<char> matrix;
    std::vector<uint32_t> rank;
    uint32_t width = 0;
    std::unordered_map<uintptr_t, ExpressionRef> disabledConditions;

    struct Operands
    {
        const Expression* left;
        const Expression* right;
        bool operator==(const Operands&) const = default;
    };
    struct OperandsHash
    {
        std::size_t operator()(const Operands& o) const
        {
            return std::hash<const void*>()(o.left) * 31 ^ std::hash<const void*>()(o.right);
        }
    };
    // The operands are held too, so that their addresses stay theirs.
    struct Conjunction
    {
        ExpressionRef left;
        ExpressionRef right;
        ExpressionRef result;
    };
    std::unordered_map<Operands, Conjunction, OperandsHash> conjunctions;
    // Beyond this many the kept conjunctions are dropped and collected anew.
    static constexpr std::size_t maxConjunctions = 16384;
};

pipeline::Connectable* createPriorityFilter(FilterConfiguration* configuration, const char* name,
                                            const StageSetup& setup);

#endif
