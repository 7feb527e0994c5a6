/*
 * Notices when a search path comes back to the same abstracted state with a queried clock's upper
 * bound higher than before, and drops such bounds so that the search need not follow the growth
 * round by round. The calls go expanding() with the parent, widen() on a successor, then stored()
 * once that successor is kept. widen() leaves the path, hash and bounds in pending members for
 * stored() to file, so no other widen() may come between the two. A stored state is found again by
 * its exact zone when it is expanded, which is how the counts of a path reach its successors.
 */
#include "verifier/checker/bound_drift.h"

#include <algorithm>

#include "verifier/checker/dfs_stack.h"

// The zone is passed apart from the state because the same discrete part is hashed with the
// state's own zone in one place and with its abstraction in another.
uint64_t BoundDrift::defaultHash(const SymbolicState& state, const dbm::fed_t& zone,
                                 std::vector<int32_t>& scratch)
{
    return (uint64_t(discreteHash(state, scratch)) << 32) | zone.hash(0);
}

void BoundDrift::prepare(System& system, const ExtrapolationInfo* queryBounds,
                         const std::vector<uint32_t>& queried, bool upperOnly)
{
    queried_ = queried;
    upperOnly_ = upperOnly;
    finish();
    widened_ = false;
    provenWidened_ = false;
    const std::size_t n = std::size_t(system.getClockCount());
    // A clock that nothing compares keeps minus infinity, so that the abstraction may forget its
    // value altogether; the reference clock must stay at 0.
    constants_.assign(n, -dbm::INF_VALUE);
    if (n > 0)
        constants_[0] = 0;
    ExtrapolationInfo model;
    system.accept(model);
    auto take = [&](const ExtrapolationInfo::BoundMap& bounds) {
        // The neverAbstracted mark is no constant of the model: taken as one, it would keep the
        // clock exact and its growing zones would not recur.
        for (const auto& [clock, bound] : bounds)
            if (clock > 0 && std::size_t(clock) < n && bound < ExtrapolationInfo::neverAbstracted)
                constants_[std::size_t(clock)] = std::max(constants_[std::size_t(clock)], bound);
    };
    for (const ExtrapolationInfo* info : {static_cast<const ExtrapolationInfo*>(&model), queryBounds}) {
        if (!info)
            continue;
        take(info->getLowerBounds());
        take(info->getUpperBounds());
    }
    // Constants per clock do not preserve constraints on the difference of two clocks. With such
    // constraints, two states of equal abstraction may differ in the steps they allow, so a
    // recurrence proves nothing.
    recurrencesRepeat_ = model.getDifferenceConstraints().empty() &&
                         (!queryBounds || queryBounds->getDifferenceConstraints().empty());
    keptConstants_ = constants_;
    for (uint32_t clock : queried_)
        keptConstants_[clock] = ExtrapolationInfo::neverAbstracted;
}

// Drops the recorded paths, anchors and proofs but leaves widened_ and provenWidened_, which
// prepare() resets, so that they can still be read after the search.
void BoundDrift::finish()
{
    anchors_ = decltype(anchors_)();
    anchorUppers_ = {};
    anchorLowers_ = {};
    paths_ = decltype(paths_)();
    pathIndex_ = {};
    proofs_ = decltype(proofs_)();
    proofIndex_ = {};
    provenClocks_ = {};
    abstraction_.clear();
    hasParent_ = false;
    anchorPending_ = false;
}

bool BoundDrift::same(const SymbolicState& kept, const SymbolicState& state, const dbm::fed_t& zone)
{
    return kept.equalDiscrete(state) && kept.getZone().compareMembers(zone) == dbm::EQUAL;
}

// Keeps the state's discrete part with the zone given, which may be its abstraction rather than
// its own.
BoundDrift::Remembered BoundDrift::remember(uint64_t hash, const SymbolicState& state,
                                            const dbm::fed_t& zone) const
{
    PooledState kept(state.clone());
    kept->getZone() = zone;
    return {hash, std::move(kept)};
}

const BoundDrift::Proof* BoundDrift::findProof(uint64_t hash, const SymbolicState& state,
                                               const dbm::fed_t& abstraction) const
{
    const auto [from, to] = proofIndex_.equal_range(hash);
    for (auto it = from; it != to; ++it)
        if (same(*proofs_[it->second].abstraction.state, state, abstraction))
            return &proofs_[it->second];
    return nullptr;
}

void BoundDrift::expanding(const SymbolicState* state)
{
    hasParent_ = false;
    if (!state)
        return;
    const uint64_t hash = hash_(*state, state->getZone(), locations_);
    const auto [from, to] = pathIndex_.equal_range(hash);
    for (auto it = from; it != to; ++it) {
        const PathEntry& entry = paths_[it->second];
        if (!same(*entry.state.state, *state, state->getZone()))
            continue;
        // The path is copied, since stored() may grow paths_ or overwrite the entry while the
        // successors are still being made.
        parent_ = entry.path;
        hasParent_ = true;
        parentLowers_.resize(queried_.size());
        // The entry bounds 0 - x, so it falls as the lower bound rises: x >= 5 gives -5, and after
        // a reset to 0 the entry is 0, which is greater. widen() tells a reset by that.
        for (std::size_t i = 0; i < queried_.size(); ++i)
            parentLowers_[i] = state->getZone().largestEntry(queried_[i]);
        return;
    }
    // Unknown: its successors start a path of their own.
}

void BoundDrift::widen(SymbolicState* state)
{
    // The abstraction is made on a copy: it serves to recognise a recurrence, while the state's
    // own zone keeps the exact bounds that show growth.
    abstraction_ = state->getZone();
    abstraction_.extrapolateMax(constants_.data());
    const uint64_t hash = hash_(*state, abstraction_, locations_);
    dbm::fed_t& zone = state->getZone();
    const std::size_t q = queried_.size();
    pendingUppers_.resize(q);
    pendingLowers_.resize(q);
    for (std::size_t i = 0; i < q; ++i) {
        pendingUppers_[i] = zone.largestUpperEntry(queried_[i]);
        pendingLowers_[i] = zone.largestEntry(queried_[i]);
    }

    Path path;
    if (hasParent_) {
        path = parent_;
        ++path.depth;
        // A reset clock starts again from 0, its lower bound too.
        for (std::size_t i = 0; i < q; ++i)
            if (pendingLowers_[i] > parentLowers_[i] && i < 64)
                path.reset |= uint64_t(1) << i;
    }
    // Moving the anchor at every power of two lets a recurrence of any
    // period and any start meet it.
    bool anchorHere = path.anchor == none || (path.depth & (path.depth - 1)) == 0;
    // A proof found along another path holds for this abstraction too, so the state can be widened
    // on its first visit.
    const Proof* proof = findProof(hash, *state, abstraction_);
    if (path.anchor != none && anchors_[path.anchor].abstraction.hash == hash &&
        same(*anchors_[path.anchor].abstraction.state, *state, abstraction_)) {
        // A round grows a clock for ever when the path from the anchor can
        // be taken again from here (the abstraction recurs), never reset the
        // clock and made time pass: its lower bound rose as well. Then every
        // later round grows it again, from here as from any state of this
        // abstraction.
        const uint32_t bounds = anchors_[path.anchor].bounds;
        grown_.assign(q, 0);
        bool grew = false;
        bool proves = false;
        for (std::size_t i = 0; i < q; ++i) {
            if (pendingUppers_[i] <= anchorUppers_[bounds + i])
                continue;
            grew = true;
            if (recurrencesRepeat_ && neverReset(path, i) &&
                pendingLowers_[i] < anchorLowers_[bounds + i]) {
                grown_[i] = 1;
                proves = true;
            }
        }
        // Both counts belong to the path, not to one clock: a round counts as growth if the upper
        // bound of some queried clock rose, otherwise as a mere recurrence.
        if (grew)
            ++path.growth;
        else
            ++path.recurrences;
        if (proves) {
            if (!proof) {
                proofIndex_.emplace(hash, uint32_t(proofs_.size()));
                proofs_.push_back({remember(hash, *state, abstraction_), uint32_t(provenClocks_.size())});
                provenClocks_.insert(provenClocks_.end(), grown_.begin(), grown_.end());
                // The pointer is taken after the push_back, which may have moved the earlier
                // proofs.
                proof = &proofs_.back();
            } else {
                for (std::size_t i = 0; i < q; ++i)
                    provenClocks_[proof->clocks + i] |= grown_[i];
            }
        }
        // The anchor moves here, so that the next round is measured against this one and each rise
        // counts once.
        anchorHere = true;
    }
    // The reset bits tell of resets since the anchor. They are cleared only now because the proof
    // above still needed those of the round just closed.
    if (anchorHere)
        path.reset = 0;
    if (path.recurrences >= 2 * rounds) {
        // Other clocks grow for ever, as nothing abstracts them: they are
        // abstracted as the extrapolation would, which changes no bound of
        // a queried clock.
        zone.extrapolateMax(keptConstants_.data());
    }
    for (std::size_t i = 0; i < q; ++i) {
        const uint32_t clock = queried_[i];
        const int32_t constant = std::max(constants_[clock], 0);
        // An entry is twice the bound, plus 1 where it is not strict: constant 10 gives 21, that
        // is x <= 10. A clock with that bound is left alone, as comparisons may still tell its
        // values apart, while x < 11, entry 22, may be widened.
        if (pendingUppers_[i] <= dbm::entry_t((uint32_t(constant) << 1) | 1u))
            continue;
        const bool proven = proof && provenClocks_[proof->clocks + i];
        // Enough rounds of growth on the path widen unproven clocks too, even one that did not
        // itself grow; widened_ records that this rests on no proof.
        if (!proven && path.growth < rounds)
            continue;
        zone.unboundAbove(clock);
        widened_ = widened_ || !proven;
        provenWidened_ = provenWidened_ || proven;
    }
    if (upperOnly_) {
        // A clock whose upper bound is gone has nothing left that only
        // exact bounds would tell: it is abstracted like any other clock,
        // its lower bounds too, so that the states of one abstraction that
        // reach it along different paths become one.
        bool forget = false;
        for (std::size_t i = 0; i < q; ++i) {
            const uint32_t clock = queried_[i];
            if (!dbm::isInfinite(zone.largestUpperEntry(clock)))
                continue;
            // Clocks other than those entered below stay at neverAbstracted, so the extrapolation
            // leaves their own bounds as they are.
            if (!forget)
                forgetting_.assign(constants_.size(), ExtrapolationInfo::neverAbstracted);
            forgetting_[0] = 0;
            forgetting_[clock] = constants_[clock];
            forget = true;
        }
        if (forget)
            zone.extrapolateMax(forgetting_.data());
    }
    // Read again from the zone as changed, since the anchor must hold the bounds later rounds
    // start from. A clock without an upper bound then shows no further growth.
    for (std::size_t i = 0; i < q; ++i) {
        pendingUppers_[i] = zone.largestUpperEntry(queried_[i]);
        pendingLowers_[i] = zone.largestEntry(queried_[i]);
    }
    // Filed only by stored(): if the search drops this state, the next widen() overwrites what is
    // pending.
    pending_ = path;
    pendingHash_ = hash;
    anchorPending_ = anchorHere;
}

void BoundDrift::stored(const SymbolicState& state)
{
    Path path = pending_;
    // Besides each recurrence, anchors lie at depths that are powers of two. A recurrence of
    // period 5 that starts at depth 10 meets the anchor of depth 16 at 21, before it would move on
    // at 32.
    if (anchorPending_) {
        path.anchor = uint32_t(anchors_.size());
        anchors_.push_back({remember(pendingHash_, state, abstraction_), uint32_t(anchorUppers_.size())});
        anchorUppers_.insert(anchorUppers_.end(), pendingUppers_.begin(), pendingUppers_.end());
        anchorLowers_.insert(anchorLowers_.end(), pendingLowers_.begin(), pendingLowers_.end());
    }
    anchorPending_ = false;
    // Hashed anew with the zone as widened, since expanding() looks the state up by that zone and
    // not by its abstraction.
    const uint64_t hash = hash_(state, state.getZone(), locations_);
    const auto [from, to] = pathIndex_.equal_range(hash);
    for (auto it = from; it != to; ++it) {
        PathEntry& entry = paths_[it->second];
        if (same(*entry.state.state, state, state.getZone())) {
            // A state stored again takes the latest path, so its successors continue that one.
            entry.path = path;
            return;
        }
    }
    pathIndex_.emplace(hash, uint32_t(paths_.size()));
    paths_.push_back({remember(hash, state, state.getZone()), path});
}
