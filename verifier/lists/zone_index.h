// An index of the stored zones of one discrete state that finds, for a new
// zone, the stored zones that may include it and those it may include
// without comparing it with every one of them.
//
// Each zone gets a signature of up to 128 bits; bit i says whether bound
// k_i of the zone is at least a threshold t_i. Zones are closed, so a zone
// inside another has every bound at most the other's: its signature is a
// subset of the other's. A stored zone whose signature is not a superset of
// the new zone's cannot include it, and one whose signature is not a subset
// cannot lie inside it. The bounds and thresholds are chosen from a sample
// of the stored zones so that each bit splits them as evenly as it can.
//
// The signatures sit in the leaves of a binary trie that splits a leaf on
// the bit that halves it best; a search goes down one side only where the
// new zone's bit settles it, so it visits a small part of a large index.
// A leaf that falls to a quarter of its capacity with its sibling merges
// back into their parent.
//
// Every entry carries an order key: its position in the caller's order is
// the order of the keys, largest first, so the caller can walk the hits in
// the order it walked its whole list before.
#ifndef KORVEN_VERIFIER_LISTS_ZONE_INDEX_H
#define KORVEN_VERIFIER_LISTS_ZONE_INDEX_H

#include "dbm/constraints.h"

#include <array>
#include <cstdint>
#include <vector>

class ZoneIndex
{
public:
    static constexpr uint32_t signatureBits = 128;
    static constexpr uint32_t leafCapacity = 8;

    // An entry that may be related to the searched zone: its order key and
    // the caller's item.
    struct Hit
    {
        int32_t key;
        void* item;
    };

    explicit ZoneIndex(uint32_t dimension);

    uint32_t dimension() const { return dimension_; }
    uint32_t size() const { return live_; }
    // The size when the bits were last chosen.
    uint32_t tunedSize() const { return tunedSize_; }

    // Chooses the bits from the sample (closed matrices of the dimension)
    // and empties the trie: every entry must then be signed again.
    void chooseBits(const std::vector<const dbm::entry_t*>& sample);
    // The entry's signature from its zone, and its place in the trie.
    void sign(uint32_t slot, const dbm::entry_t* m);

    // A new entry; answers its slot, which stays until it is removed.
    uint32_t insert(void* item, int32_t key, const dbm::entry_t* m);
    void remove(uint32_t slot);

    // Appends the entries that may include the zone or lie inside it.
    void collect(const dbm::entry_t* m, std::vector<Hit>& out) const;

    // The largest key is first: a key for an entry put in front of all.
    int32_t frontKey() { return ++largestKey_; }
    // The caller's order turned round: every key changes sign.
    void reverseOrder();

    // Live slots are those below slotLimit whose item is not null.
    uint32_t slotLimit() const { return uint32_t(entries_.size()); }
    void* item(uint32_t slot) const { return entries_[slot].item; }
    int32_t key(uint32_t slot) const { return entries_[slot].key; }

    // Inspection: the cells of the trie in use, and how many are leaves.
    uint32_t cellCount() const { return uint32_t(cells_.size() - freeCells_.size()); }
    uint32_t leafCount() const;

private:
    using Signature = std::array<uint64_t, 2>;

    struct Bit
    {
        uint32_t entry;
        dbm::entry_t threshold;
    };

    struct Entry
    {
        Signature signature;
        void* item;
        int32_t key;
        uint32_t leaf;
    };

    static constexpr uint32_t noCell = ~0u;

    struct Cell
    {
        // The bit the cell splits on; -1 for a leaf.
        int32_t bit = -1;
        uint32_t parent = noCell;
        uint32_t child[2] = {noCell, noCell};
        std::vector<uint32_t> slots;
    };

    Signature signatureOf(const dbm::entry_t* m) const;
    static bool has(const Signature& s, uint32_t bit) { return (s[bit >> 6] >> (bit & 63)) & 1; }
    void place(uint32_t slot);
    void split(uint32_t leaf);
    void mergeUp(uint32_t leaf);
    uint32_t newCell(uint32_t parent);

    uint32_t dimension_;
    uint32_t live_ = 0;
    uint32_t tunedSize_ = 0;
    int32_t largestKey_ = 0;
    int32_t smallestKey_ = 0;
    std::vector<Bit> bits_;
    std::vector<Entry> entries_;
    std::vector<uint32_t> freeSlots_;
    std::vector<Cell> cells_;
    std::vector<uint32_t> freeCells_;
};

#endif
