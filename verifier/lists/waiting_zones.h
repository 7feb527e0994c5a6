// Full matrices of zones that wait to be explored, kept from the moment a
// list stores them to the moment it hands them out. A compact storage keeps
// a zone as its minimal graph, and rebuilding the matrix from the graph
// costs a closure; the zone's matrix is at hand when it is stored, so a
// copy taken then spares that work when the state is taken out.
//
// The memory is bounded: once the budget is used, a new zone is not kept
// and is rebuilt from the storage when taken. A depth-first search takes a
// zone soon after storing it, so nearly every zone is served; a
// breadth-first one is served in the proportion of the slots to the
// waiting states. That is why the slots are few (1024) as well as bounded
// in bytes (8 MiB, which only zones of 45 clocks and more reach): a search
// of small zones with many states waiting would fill any number of them
// for little gain, and its stored states take few bytes each, while the
// closure of a large zone costs enough to be worth its slot. The slots
// are reused: once the store has grown to its most kept zones, keeping
// and dropping allocate nothing.
#ifndef KORVEN_VERIFIER_LISTS_WAITING_ZONES_H
#define KORVEN_VERIFIER_LISTS_WAITING_ZONES_H

#include "dbm/zone.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class WaitingZones
{
public:
    static constexpr std::size_t defaultBudgetBytes = std::size_t(8) << 20;
    static constexpr uint32_t defaultSlots = 1024;

    explicit WaitingZones(std::size_t budgetBytes = defaultBudgetBytes, uint32_t slots = defaultSlots)
        : budget_(budgetBytes), slotCap_(slots)
    {
    }

    // A ticket for a copy of the zone's matrix, or 0 when none was kept: the
    // zone is empty, its dimension is not that of the kept zones, or the
    // budget is used.
    uint32_t keep(const dbm::zone_t& zone);
    // The kept matrix, valid until the next keep.
    const dbm::entry_t* matrix(uint32_t ticket) const { return words_.data() + std::size_t(ticket - 1) * n_ * n_; }
    uint32_t dimension() const { return n_; }
    // Frees the ticket's slot; 0 is no ticket. Never allocates.
    void drop(uint32_t ticket) noexcept
    {
        if (ticket != 0)
            free_.push_back(ticket - 1);
    }
    // Frees every slot; tickets handed out before are void.
    void clear();

    uint32_t keptCount() const { return slots_ - uint32_t(free_.size()); }
    // The most slots the budget and slot count allow for zones of the kept
    // dimension.
    uint32_t slotLimit() const { return limit_; }

private:
    std::size_t budget_;
    uint32_t slotCap_;
    uint32_t n_ = 0;
    uint32_t limit_ = 0;
    uint32_t slots_ = 0;
    std::vector<dbm::entry_t> words_;
    std::vector<uint32_t> free_;
};

#endif
