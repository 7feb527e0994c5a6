// The widening that lets a sup or inf search end on a queried clock that
// grows for ever.
#ifndef KORVEN_VERIFIER_CHECKER_BOUND_DRIFT_H
#define KORVEN_VERIFIER_CHECKER_BOUND_DRIFT_H

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "base/pipeline.h"
#include "dbm/constraints.h"
#include "verifier/system/extrapolation_info.h"
#include "verifier/system/successor.h"
#include "verifier/system/symbolic_state.h"
#include "verifier/system/system.h"

// Finds the queried clocks of a sup or inf query that grow for ever. The
// query keeps its clocks exact (extrapolation never abstracts them), so a
// cycle that lets one grow without a reset gives a new state every round and
// the search would not end. A state's abstraction is its discrete part and
// its zone extrapolated with the constants of the model and the query's
// condition, which no round changes. Along each path the search remembers
// one earlier state, its anchor (moved at depths that are powers of two, so
// a recurrence of any period meets it); a stored state whose abstraction
// equals its anchor's while a queried clock's upper bound grew beyond it
// counts one growing round on its path, and becomes the anchor.
//
// Some rounds prove that the clock grows for ever: the abstraction recurred,
// no queried clock was reset, the clock's lower bound rose as well (time had
// to pass) and no constraint relates two clocks, so the round can be taken
// again from where it ended, and from any state of that abstraction. Such a
// proof holds for the abstraction, not for the path: from then on every
// state of that abstraction, on any path, loses the clock's upper bound at
// once. That makes the search end after about as many states as the
// abstraction has, whatever the order in which paths are followed.
//
// Rounds that grow a clock without proving it are counted per path: once a
// path counted `rounds` of them, its next states lose the upper bounds of
// each queried clock beyond its constants. That is a guess (the rounds may
// stop growing later), which the search tells (widened()) and which makes
// its answer approximate. Recurrences across different branches never count:
// many sibling states with one abstraction and different exact bounds are an
// ordinary bounded answer. Should other clocks grow instead (nothing
// abstracts them when the options ask for no extrapolation), a path whose
// abstraction recurred twice as often stores its states with those clocks
// abstracted.
//
// Paths, anchors and proofs are found by hash but compared by the states
// themselves: two states that only share a hash never share a path or a
// proof.
class BoundDrift
{
public:
    static constexpr uint32_t rounds = 16;
    // Sorts remembered states: of a state's discrete part and a zone.
    using Hash = uint64_t (*)(const SymbolicState& state, const dbm::fed_t& zone,
                              std::vector<int32_t>& scratch);

    static uint64_t defaultHash(const SymbolicState& state, const dbm::fed_t& zone,
                                std::vector<int32_t>& scratch);

    explicit BoundDrift(Hash hash = defaultHash) : hash_(hash) {}

    // Watches the queried clocks (none: inactive) against the constants of
    // the model and of the query's own bounds, leaving out the bounds that
    // keep the queried clocks exact. upperOnly: only the clocks' upper
    // bounds are asked for (sup), not their lower ones (inf).
    void prepare(System& system, const ExtrapolationInfo* queryBounds,
                 const std::vector<uint32_t>& queried, bool upperOnly);
    bool active() const { return !queried_.empty(); }
    // Watches nothing, for a query that asks for no clock's bound.
    void deactivate()
    {
        queried_.clear();
        finish();
        widened_ = false;
        provenWidened_ = false;
    }
    // Whether a state of the last search lost a bound on a guess.
    bool widened() const { return widened_; }
    // Whether a state of the last search lost a bound that was proven to
    // grow for ever.
    bool provenWidened() const { return provenWidened_; }
    // The successors that follow descend from this stored state, or from
    // none (the initial state).
    void expanding(const SymbolicState* state);
    // A state about to be offered to the list: widened once its path grew
    // often enough, or at once when its abstraction was proven to grow.
    // Remembers its path for stored().
    void widen(SymbolicState* state);
    // The state widen() saw last was stored, as this one.
    void stored(const SymbolicState& state);
    // Lets go of what the paths of the last search held.
    void finish();

private:
    static constexpr uint32_t none = ~0u;
    struct Path
    {
        uint32_t anchor = none; // index into anchors_
        uint32_t depth = 0;
        uint32_t growth = 0;
        uint32_t recurrences = 0; // with no queried clock grown
        // The queried clocks whose lower bound fell since the anchor: they
        // were reset on the way. Clocks past the mask's width count as reset.
        uint64_t reset = 0;
    };
    // A discrete part with a zone (exact or abstracted), kept to compare.
    struct Remembered
    {
        uint64_t hash;
        PooledState state;
    };
    struct Anchor
    {
        Remembered abstraction;
        uint32_t bounds; // index of its first bound in anchorUppers_ and anchorLowers_
    };
    struct PathEntry
    {
        Remembered state;
        Path path;
    };
    struct Proof
    {
        Remembered abstraction;
        uint32_t clocks; // index of its first flag in provenClocks_
    };

    // Whether the path kept the i-th queried clock from its anchor on.
    static bool neverReset(const Path& path, std::size_t i) { return i < 64 && (path.reset >> i & 1) == 0; }
    static bool same(const SymbolicState& kept, const SymbolicState& state, const dbm::fed_t& zone);
    // The state with its zone replaced, to be remembered.
    Remembered remember(uint64_t hash, const SymbolicState& state, const dbm::fed_t& zone) const;
    const Proof* findProof(uint64_t hash, const SymbolicState& state, const dbm::fed_t& abstraction) const;

    Hash hash_;
    std::vector<uint32_t> queried_;
    std::vector<int32_t> constants_; // per clock; the reference clock's is 0
    std::vector<int32_t> keptConstants_; // the same, the queried clocks never abstracted
    std::vector<Anchor> anchors_;
    std::vector<dbm::entry_t> anchorUppers_;
    std::vector<dbm::entry_t> anchorLowers_; // the entries (0, clock)
    // Per stored state, by its discrete part and exact zone.
    std::vector<PathEntry> paths_;
    std::unordered_multimap<uint64_t, uint32_t> pathIndex_;
    // Per abstraction proven to grow, the queried clocks it grows.
    std::vector<Proof> proofs_;
    std::unordered_multimap<uint64_t, uint32_t> proofIndex_;
    std::vector<uint8_t> provenClocks_;
    std::vector<uint8_t> grown_;
    std::vector<int32_t> forgetting_; // constants that abstract only the proven clocks
    std::vector<int32_t> locations_;
    dbm::fed_t abstraction_;
    Path parent_;
    bool hasParent_ = false;
    Path pending_;
    bool anchorPending_ = false;
    uint64_t pendingHash_ = 0;
    std::vector<dbm::entry_t> pendingUppers_;
    std::vector<dbm::entry_t> pendingLowers_;
    std::vector<dbm::entry_t> parentLowers_;
    // Without constraints between clocks a recurring abstraction can be
    // followed again from where it recurs, which widen() relies on.
    bool recurrencesRepeat_ = false;
    bool upperOnly_ = false;
    bool widened_ = false;
    bool provenWidened_ = false;
};

// Runs a state through a BoundDrift before the list, or tells it the list
// stored the state.
class BoundDriftStage : public pipeline::AbstractFilter<Successor, Successor>
{
public:
    BoundDriftStage(BoundDrift& drift, bool beforeList) : drift_(drift), beforeList_(beforeList) {}
    bool put(Successor* successor) override
    {
        if (successor && beforeList_)
            drift_.widen(successor->state.get());
        else if (successor)
            drift_.stored(*successor->state);
        return next->put(successor);
    }

private:
    BoundDrift& drift_;
    bool beforeList_;
};

#endif
