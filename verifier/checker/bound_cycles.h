// The proof that a clock a sup query asks about grows without bound by
// rounds: a cycle of the search's states that a run can follow for ever.
#ifndef KORVEN_VERIFIER_CHECKER_BOUND_CYCLES_H
#define KORVEN_VERIFIER_CHECKER_BOUND_CYCLES_H

#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/pipeline.h"
#include "verifier/system/expression.h"
#include "verifier/system/successor.h"
#include "verifier/system/symbolic_state.h"
#include "verifier/system/system.h"

// Records the graph of a search and keeps its states: a node per state the
// search makes (its discrete part and its zone as the extrapolation left
// it), each expanded once, and an edge per transition taken from it, with
// the clock writes of its updates. States are told apart by equality, not
// inclusion: a cycle may shrink its zone round after round before it
// closes, which a state covered by a larger one would end too soon. Meta
// cells count too, though a search compares states without them: a guard
// may read one, and rounds that differ only there are not one round taken
// again, so a cycle that left them out could follow no run. The
// extrapolations keep the runs of the regions, cycles included: every
// infinite path of this graph from the initial state is followed by some
// run of the model, and each zone holds every valuation a run along its
// path takes there.
//
// A closed walk proves that an asked clock x grows without bound where
// the condition holds when
// - no step of it writes x;
// - some clock c is written on it, only ever reset to values at most w,
//   and c >= w + 1 holds in the whole zone of some node of it, or of the
//   valuations some step of it is taken from: each time a run enters that
//   node or takes that step, at least one time unit passed since the last
//   reset of c, so between two resets with such a moment in between a
//   time unit passes, and time diverges while x is never written;
// - the condition holds in the whole zone of some node of it, which every
//   round visits.
// One closed walk takes every step of a strongly connected part of the
// graph, so a part whose steps write no asked clock and write c only by
// resets, with a reset of c, a node past w and a node that meets the
// condition, holds such a walk. Nodes and steps are found by hash but
// compared by the states themselves.
class GrowthCycles
{
public:
    // Sorts the recorded states: of a state's discrete part and its zone.
    using Hash = uint64_t (*)(const SymbolicState& state, std::vector<int32_t>& scratch);

    static uint64_t defaultHash(const SymbolicState& state, std::vector<int32_t>& scratch);

    explicit GrowthCycles(Hash hash = defaultHash) : hash_(hash) {}

    // The fewest states a graph may hold: past its limit the search ends,
    // with what it proved by then.
    static constexpr uint32_t minimumLimit = uint32_t(1) << 15;

    // Records the graph of the next search over the system, for the clocks
    // each asked expression reads (none: not a clock's), to prove the
    // growth of those wanted where the condition holds, in at most limit
    // states. The search explores the graph's own states, handed out by
    // next().
    void prepare(System& system, std::vector<ClockSet> asked, const std::vector<uint8_t>& wanted,
                 ExpressionRef condition, uint32_t limit = minimumLimit);
    // Whether the graph stopped the search at its limit.
    bool atLimit() const { return nodes_.size() >= limit_; }
    // Records nothing.
    void deactivate();
    bool active() const { return system_ != nullptr; }
    // A successor of the state next() handed out last, with the transition
    // that made it, or before any the initial state: true when it is a new
    // state, which next() hands out in turn.
    bool offered(const Successor& successor);
    // The next new state to expand, a copy the caller owns: the one found
    // last, so that the graph is walked depth first and a run's rounds
    // close a cycle within a few states of it. None once every
    // one was handed out, once every wanted growth is proven, or past the
    // limit. What the graph proves is looked for each time it doubled.
    PooledState next();
    // Per asked expression: a closed walk proves that its clocks grow
    // without bound where the condition holds. Looks once more first.
    const std::vector<uint8_t>& proven();
    // Lets go of the graph.
    void finish();

private:
    static constexpr uint32_t none = ~0u;
    struct Node
    {
        uint64_t hash;
        PooledState state;
        // Whether the condition holds in the whole zone: -1 not yet known.
        int8_t meets;
    };
    struct Step
    {
        uint32_t from;
        uint32_t to;
        // Its clock writes in writes_, as the updates made them.
        uint32_t first;
        uint32_t count;
        Transition transition; // interned
        // Its zone in guarded_ once asked for, else none.
        uint32_t takenFrom;
    };

    uint32_t find(uint64_t hash, const SymbolicState& state) const;
    // The node of the state, added when it is new.
    uint32_t node(const SymbolicState& state, bool& fresh);
    // Looks for the walks of the wanted growths not yet proven; true when
    // none is left.
    bool prove();
    // Whether some walk proves that none of the clocks is ever written while
    // c makes time pass.
    bool proves(const ClockSet& asked, uint32_t c);
    bool meets(Node& node);
    // The valuations the step is taken from: its source's zone narrowed by
    // its guards.
    const dbm::fed_t& takenFrom(uint32_t step);

    Hash hash_;
    System* system_ = nullptr;
    std::vector<ClockSet> asked_;
    std::vector<uint8_t> wanted_;
    std::vector<uint8_t> proven_;
    ExpressionRef condition_;
    // The graph's size at which next() looks for proofs again.
    std::size_t proveAt_ = 0;
    // Steps the proofs looked at last: none new, nothing new to prove.
    std::size_t provedAt_ = 0;
    std::vector<Node> nodes_;
    std::unordered_multimap<uint64_t, uint32_t> index_;
    std::vector<Step> steps_;
    std::vector<ClockReset> writes_;
    std::vector<PooledState> guarded_;
    // The nodes not yet handed out by next().
    std::vector<uint32_t> waiting_;
    uint32_t parent_ = none;
    std::vector<int32_t> scratch_;
    uint32_t limit_ = minimumLimit;
};

// Records each successor in a GrowthCycles and passes on those it had not
// seen: the search's states are the graph's nodes, every one explored once.
class GrowthCycleStage : public pipeline::AbstractFilter<Successor, Successor>
{
public:
    explicit GrowthCycleStage(GrowthCycles& cycles) : cycles_(cycles) {}
    bool put(Successor* successor) override
    {
        return successor && successor->state && cycles_.offered(*successor) && next->put(successor);
    }

private:
    GrowthCycles& cycles_;
};

#endif
