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
#include "verifier/system/system.h"

class SymbolicState;

// Finds the queried clocks of a sup or inf query that grow for ever. The
// query keeps its clocks exact (extrapolation never abstracts them), so a
// cycle that lets one grow without a reset gives a new state every round and
// the search would not end. A state's abstraction is its discrete part and
// its zone extrapolated with the constants of the model and the query's
// condition, which no round changes. Along each path the search remembers
// one earlier state, its anchor (moved at depths that are powers of two, so
// a recurrence of any period meets it); a stored state whose abstraction
// equals its anchor's while a queried clock's upper bound grew beyond it
// counts one growing round on its path, and becomes the anchor. Once a path
// counted `rounds` of them, its next states lose the upper bounds of each
// queried clock beyond its constants, and the clock's supremum is unbounded.
// Should other clocks grow instead (nothing abstracts them when the options
// ask for no extrapolation), a path whose abstraction recurred twice as
// often stores its states with those clocks abstracted.
//
// Recurrences across different branches never count: many sibling states
// with one abstraction and different exact bounds are an ordinary bounded
// answer. Even along one path the rounds may stop growing later, so the
// widening is not a proof: a search that widened tells it (widened()), and
// its answer is given as approximate.
class BoundDrift
{
public:
    static constexpr uint32_t rounds = 16;

    // Watches the queried clocks (none: inactive) against the constants of
    // the model and of the query's own bounds, leaving out the bounds that
    // keep the queried clocks exact.
    void prepare(System& system, const ExtrapolationInfo* queryBounds,
                 const std::vector<uint32_t>& queried);
    bool active() const { return !queried_.empty(); }
    // Whether a state of the last search lost a bound.
    bool widened() const { return widened_; }
    // The successors that follow descend from this stored state, or from
    // none (the initial state).
    void expanding(const SymbolicState* state);
    // A state about to be offered to the list: widened once its path grew
    // often enough. Remembers its path for stored().
    void widen(SymbolicState* state);
    // The state widen() saw last was stored, as this one.
    void stored(const SymbolicState& state);
    // Lets go of what the paths of the last search held.
    void finish();

private:
    static constexpr uint32_t none = ~0u;
    struct Path
    {
        uint32_t anchor = none; // index of its first bound in anchorUppers_ and anchorLowers_
        uint32_t depth = 0;
        uint32_t growth = 0;
        // Rounds of growth that are certain to go on for ever: see widen().
        uint32_t proven = 0;
        uint32_t recurrences = 0; // with no queried clock grown
        // No lower bound of a queried clock fell since the anchor: none was
        // reset on the way.
        bool monotone = true;
    };

    uint64_t identity(const SymbolicState& state);

    std::vector<uint32_t> queried_;
    std::vector<int32_t> constants_; // per clock; the reference clock's is 0
    std::vector<int32_t> keptConstants_; // the same, the queried clocks never abstracted
    // Per anchor: its abstraction, then the upper bound of each queried clock.
    std::vector<uint64_t> anchorKeys_;
    std::vector<dbm::entry_t> anchorUppers_;
    std::vector<dbm::entry_t> anchorLowers_; // the entries (0, clock)
    // Per stored state, by its discrete part and exact zone.
    std::unordered_map<uint64_t, Path> paths_;
    std::vector<int32_t> locations_;
    Path parent_;
    bool hasParent_ = false;
    Path pending_;
    bool anchorPending_ = false;
    uint64_t pendingKey_ = 0;
    std::vector<dbm::entry_t> pendingUppers_;
    std::vector<dbm::entry_t> pendingLowers_;
    std::vector<dbm::entry_t> parentLowers_;
    // Without constraints between clocks a recurring abstraction can be
    // followed again from where it recurs, which widen() relies on.
    bool recurrencesRepeat_ = false;
    bool widened_ = false;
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
            drift_.widen(successor->state);
        else if (successor)
            drift_.stored(*successor->state);
        return next->put(successor);
    }

private:
    BoundDrift& drift_;
    bool beforeList_;
};

#endif
