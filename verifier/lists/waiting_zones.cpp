#include "verifier/lists/waiting_zones.h"

#include <algorithm>

uint32_t WaitingZones::keep(const dbm::zone_t& zone)
{
    // A zone of dimension 1 is never decoded: nothing to spare.
    if (zone.isEmpty() || zone.dimension() < 2)
        return 0;
    const uint32_t n = zone.dimension();
    const std::size_t words = std::size_t(n) * n;
    if (n != n_) {
        // The zones of one search share a dimension; a list reused for
        // another system starts over once none of the old zones waits.
        if (keptCount() != 0)
            return 0;
        n_ = n;
        limit_ = uint32_t(std::min<std::size_t>(budget_ / (words * sizeof(dbm::entry_t)), slotCap_));
        slots_ = 0;
        free_.clear();
    }
    uint32_t slot;
    if (!free_.empty()) {
        slot = free_.back();
        free_.pop_back();
    } else if (slots_ < limit_) {
        if (words_.size() < (slots_ + 1) * words)
            words_.resize(std::min<std::size_t>(std::max<std::size_t>(2 * words_.size(), (slots_ + 1) * words),
                                                limit_ * words));
        // Room for every slot to come back: a drop, which the clean-up after
        // a failed allocation makes too, never allocates.
        if (free_.capacity() < limit_)
            free_.reserve(limit_);
        slot = slots_++;
    } else {
        return 0;
    }
    std::copy_n(zone.matrix(), words, words_.begin() + std::ptrdiff_t(slot * words));
    return slot + 1;
}

void WaitingZones::clear()
{
    slots_ = 0;
    free_.clear();
}
