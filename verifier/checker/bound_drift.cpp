#include "verifier/checker/bound_drift.h"

#include <algorithm>

#include "verifier/checker/dfs_stack.h"
#include "verifier/system/symbolic_state.h"

void BoundDrift::prepare(System& system, const ExtrapolationInfo* queryBounds,
                         const std::vector<uint32_t>& queried)
{
    queried_ = queried;
    finish();
    widened_ = false;
    const std::size_t n = std::size_t(system.getClockCount());
    constants_.assign(n, -dbm::INF_VALUE);
    if (n > 0)
        constants_[0] = 0;
    ExtrapolationInfo model;
    system.accept(model);
    auto take = [&](const ExtrapolationInfo::BoundMap& bounds) {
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
    recurrencesRepeat_ = model.getDifferenceConstraints().empty() &&
                         (!queryBounds || queryBounds->getDifferenceConstraints().empty());
    keptConstants_ = constants_;
    for (uint32_t clock : queried_)
        keptConstants_[clock] = ExtrapolationInfo::neverAbstracted;
}

void BoundDrift::finish()
{
    anchorKeys_ = {};
    anchorUppers_ = {};
    anchorLowers_ = {};
    paths_ = {};
    hasParent_ = false;
    anchorPending_ = false;
}

uint64_t BoundDrift::identity(const SymbolicState& state)
{
    return (uint64_t(discreteHash(state, locations_)) << 32) | state.getZone().hash(0);
}

void BoundDrift::expanding(const SymbolicState* state)
{
    hasParent_ = false;
    if (!state)
        return;
    const auto found = paths_.find(identity(*state));
    if (found == paths_.end())
        return; // unknown: its successors start a path of their own
    parent_ = found->second;
    hasParent_ = true;
    parentLowers_.resize(queried_.size());
    for (std::size_t i = 0; i < queried_.size(); ++i)
        parentLowers_[i] = state->getZone().largestEntry(queried_[i]);
}

void BoundDrift::widen(SymbolicState* state)
{
    dbm::fed_t abstraction = state->getZone();
    abstraction.extrapolateMax(constants_.data());
    const uint64_t key = (uint64_t(discreteHash(*state, locations_)) << 32) | abstraction.hash(0);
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
            path.monotone = path.monotone && pendingLowers_[i] <= parentLowers_[i];
    }
    // Moving the anchor at every power of two lets a recurrence of any
    // period and any start meet it.
    bool anchorHere = path.anchor == none || (path.depth & (path.depth - 1)) == 0;
    if (path.anchor != none && anchorKeys_[path.anchor / std::max<std::size_t>(q, 1)] == key) {
        // A round grows a clock for ever when the path from the anchor can
        // be taken again from here (the abstraction recurs), reset no
        // queried clock and made time pass: each growing clock's lower
        // bound rose as well. Then every later round grows it again, and
        // the widening below gives up no bound that is not really unbounded.
        bool grew = false;
        bool forced = true;
        for (std::size_t i = 0; i < q; ++i) {
            if (pendingUppers_[i] <= anchorUppers_[path.anchor + i])
                continue;
            grew = true;
            forced = forced && pendingLowers_[i] < anchorLowers_[path.anchor + i];
        }
        if (grew)
            ++path.growth;
        else
            ++path.recurrences;
        if (grew && forced && path.monotone && recurrencesRepeat_)
            ++path.proven;
        anchorHere = true;
    }
    if (anchorHere)
        path.monotone = true;
    if (path.recurrences >= 2 * rounds) {
        // Other clocks grow for ever, as nothing abstracts them: they are
        // abstracted as the extrapolation would, which changes no bound of
        // a queried clock.
        zone.extrapolateMax(keptConstants_.data());
    }
    if (path.growth >= rounds) {
        for (std::size_t i = 0; i < q; ++i) {
            const uint32_t clock = queried_[i];
            const int32_t constant = std::max(constants_[clock], 0);
            if (pendingUppers_[i] > dbm::entry_t((uint32_t(constant) << 1) | 1u)) {
                zone.unboundAbove(clock);
                pendingUppers_[i] = zone.largestUpperEntry(clock);
                widened_ = widened_ || path.proven < rounds;
            }
        }
    }
    pending_ = path;
    pendingKey_ = key;
    anchorPending_ = anchorHere;
}

void BoundDrift::stored(const SymbolicState& state)
{
    Path path = pending_;
    if (anchorPending_) {
        path.anchor = uint32_t(anchorUppers_.size());
        anchorKeys_.push_back(pendingKey_);
        anchorUppers_.insert(anchorUppers_.end(), pendingUppers_.begin(), pendingUppers_.end());
        anchorLowers_.insert(anchorLowers_.end(), pendingLowers_.begin(), pendingLowers_.end());
    }
    anchorPending_ = false;
    paths_[identity(state)] = path;
}
