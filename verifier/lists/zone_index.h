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

#include <algorithm>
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
    // The threshold among the values, as the least value of those at or
    // above it, that puts the fraction of them nearest to `fraction` at or
    // above it, the smaller threshold on a tie, and its score, the smaller
    // side's fraction; false when every cut leaves one side empty. The values
    // come back in another order.
    static bool cut(std::vector<dbm::entry_t>& values, double fraction, dbm::entry_t* threshold, double* score);
    // The entry's signature from its zone, and its place in the trie.
    void sign(uint32_t slot, const dbm::entry_t* m);

    // A new entry; answers its slot, which stays until it is removed.
    uint32_t insert(void* item, int32_t key, const dbm::entry_t* m);
    void remove(uint32_t slot);

    using Signature = std::array<uint64_t, 2>;

    Signature signatureOf(const dbm::entry_t* m) const;

    // Appends the entries that may include the zone or lie inside it.
    void collect(const dbm::entry_t* m, std::vector<Hit>& out) const;
    // Appends the entries that may lie inside the zone of the signature.
    void collectBelow(const Signature& q, std::vector<Hit>& out) const;
    // The first item, in no set order, of an entry that may include the zone
    // of the signature and that test(item) accepts; null when none does.
    // The last entries found are tried first, then those with the larger
    // bound at each split: a few large zones of a discrete state hold most
    // of its new ones.
    template <typename Test>
    void* findAbove(const Signature& q, Test&& test);

    // The largest key is first: a key for an entry put in front of all.
    int32_t frontKey() { return ++largestKey_; }
    // The caller's order turned round: every key changes sign.
    void reverseOrder();

    // Live slots are those below slotLimit whose item is not null.
    uint32_t slotLimit() const { return uint32_t(entries_.size()); }
    void* item(uint32_t slot) const { return entries_[slot].item; }
    int32_t key(uint32_t slot) const { return entries_[slot].key; }

    // The caller's word that none of the zones lies inside another; it
    // stands until the caller takes it back. False for a new index.
    bool incomparable() const { return incomparable_; }
    void setIncomparable(bool value) { incomparable_ = value; }

    // Inspection: the cells of the trie in use, and how many are leaves.
    uint32_t cellCount() const { return uint32_t(cells_.size() - freeCells_.size()); }
    uint32_t leafCount() const;

private:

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
    static constexpr uint32_t noSlot = ~0u;
    static constexpr uint32_t recentCount = 4;

    struct Cell
    {
        // The bit the cell splits on; -1 for a leaf.
        int32_t bit = -1;
        uint32_t parent = noCell;
        uint32_t child[2] = {noCell, noCell};
        // The union and the intersection of the signatures under the cell:
        // none of them lies above a zone with a bit outside the union, nor
        // below one that lacks a bit of the intersection.
        Signature any{0, 0};
        Signature all{~uint64_t(0), ~uint64_t(0)};
        std::vector<uint32_t> slots;
    };

    static bool has(const Signature& s, uint32_t bit) { return (s[bit >> 6] >> (bit & 63)) & 1; }
    void place(uint32_t slot);
    void split(uint32_t leaf);
    void mergeUp(uint32_t leaf);
    // The cell's union and intersection again from what lies under it.
    void summarize(uint32_t cell);
    // The slot goes to the front of the recent finds.
    void found(uint32_t slot);
    static bool includes(const Signature& a, const Signature& b)
    {
        return !(b[0] & ~a[0]) && !(b[1] & ~a[1]);
    }
    uint32_t newCell(uint32_t parent);

    uint32_t dimension_;
    uint32_t live_ = 0;
    uint32_t tunedSize_ = 0;
    int32_t largestKey_ = 0;
    int32_t smallestKey_ = 0;
    bool incomparable_ = false;
    // Slots of the entries findAbove answered last, the latest first.
    std::array<uint32_t, recentCount> recent_{noSlot, noSlot, noSlot, noSlot};
    std::vector<Bit> bits_;
    std::vector<Entry> entries_;
    std::vector<uint32_t> freeSlots_;
    std::vector<Cell> cells_;
    std::vector<uint32_t> freeCells_;
};

template <typename Test>
void* ZoneIndex::findAbove(const Signature& q, Test&& test)
{
    for (uint32_t r = 0; r < recentCount && recent_[r] != noSlot; ++r) {
        const uint32_t slot = recent_[r];
        if (includes(entries_[slot].signature, q) && test(entries_[slot].item)) {
            found(slot);
            return entries_[slot].item;
        }
    }
    uint32_t stack[signatureBits + 2];
    uint32_t depth = 0;
    stack[depth++] = 0;
    while (depth) {
        const Cell& cell = cells_[stack[--depth]];
        if (!includes(cell.any, q))
            continue;
        if (cell.bit < 0) {
            for (uint32_t slot : cell.slots) {
                const Entry& e = entries_[slot];
                if (!includes(e.signature, q) ||
                    std::find(recent_.begin(), recent_.end(), slot) != recent_.end() || !test(e.item))
                    continue;
                found(slot);
                return e.item;
            }
            continue;
        }
        // An entry above the zone has every bit the zone has.
        if (!has(q, uint32_t(cell.bit)))
            stack[depth++] = cell.child[0];
        stack[depth++] = cell.child[1];
    }
    return nullptr;
}

#endif
