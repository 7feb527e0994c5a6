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
    uint32_t slotLimit() const { return uint32_t(leafOf_.size()); }
    void* item(uint32_t slot) const { return leafOf_[slot] == noCell ? nullptr : entryAt(slot).item; }
    int32_t key(uint32_t slot) const { return entryAt(slot).key; }

    // The caller's word that none of the zones lies inside another; it
    // stands until the caller takes it back. False for a new index.
    bool incomparable() const { return incomparable_; }
    void setIncomparable(bool value) { incomparable_ = value; }

    // Inspection: the cells of the trie in use, and how many are leaves.
    uint32_t cellCount() const { return 2 * uint32_t(pairs_.size() - freePairs_.size()) - 1; }
    uint32_t leafCount() const;

    ZoneIndex(const ZoneIndex&) = delete;
    ZoneIndex& operator=(const ZoneIndex&) = delete;
    ~ZoneIndex();

private:

    struct Bit
    {
        uint32_t entry;
        dbm::entry_t threshold;
    };

    // An entry as its leaf holds it: a leaf's scan reads its entries in one
    // run, not a line per entry.
    struct Entry
    {
        Signature signature;
        void* item;
        int32_t key;
        uint32_t slot;
    };

    static constexpr uint32_t noCell = ~0u;
    // A live entry that chooseBits took out of the trie until it is signed.
    static constexpr uint32_t unplaced = ~0u - 1;
    static constexpr uint32_t noSlot = ~0u;
    static constexpr uint32_t recentCount = 4;

    // Cell c is side c & 1 of pair c >> 1. The root is side 0 of pair 0
    // (side 1 there is never used); the two children of a split cell make
    // a pair. A walk tests a child's union in its pair's line, before it
    // goes down to the child: a child it turns away is never loaded. The
    // intersections, which the searches for zones below read, are apart in
    // intersections_.
    struct alignas(64) Pair
    {
        // The union of the signatures under each cell: none of them lies
        // above a zone with a bit outside it.
        Signature any[2] = {{0, 0}, {0, 0}};
        // A leaf's entries; null for a split cell and before a leaf's first.
        Entry* entries[2] = {nullptr, nullptr};
        // A leaf's number of entries; a split cell's pair of children.
        uint32_t link[2] = {0, 0};
        // The cell split into this pair.
        uint32_t parent = noCell;
        // The bit each cell splits on; -1 for a leaf.
        int8_t bit[2] = {-1, -1};
        // A leaf's room for entries, as roomOf reads it.
        uint8_t room[2] = {0, 0};
    };
    static_assert(sizeof(Pair) == 64 && signatureBits <= 128);

    // An entry found last, with what findAbove reads of it.
    struct Recent
    {
        Signature signature;
        void* item;
        uint32_t slot;
    };

    static bool has(const Signature& s, uint32_t bit) { return (s[bit >> 6] >> (bit & 63)) & 1; }
    static bool includes(const Signature& a, const Signature& b)
    {
        return !(b[0] & ~a[0]) && !(b[1] & ~a[1]);
    }
    // A live slot's entry.
    const Entry& entryAt(uint32_t slot) const;
    // Room for up to 128 entries is exact, above that a power of two: a leaf
    // grows past its capacity only while its entries share one signature.
    static uint32_t roomOf(uint8_t code) { return code <= 128 ? code : uint32_t(1) << (code - 128); }
    static uint8_t roomCode(uint32_t room);
    Signature& anyOf(uint32_t cell) { return pairs_[cell >> 1].any[cell & 1]; }
    Signature& allOf(uint32_t cell) { return intersections_[cell >> 1][cell & 1]; }
    uint32_t parentOf(uint32_t cell) const { return pairs_[cell >> 1].parent; }
    void place(const Entry& e);
    // Puts the entry at the end of the leaf.
    void append(uint32_t leaf, const Entry& e);
    // Gives the leaf room for at least that many entries, its own kept.
    void reserve(uint32_t leaf, uint32_t room);
    void freeEntries(Pair& pair, uint32_t side);
    // Splits the full leaf and its newcomer e between two new leaves;
    // false, the leaf untouched, when no bit tells them apart.
    bool split(uint32_t leaf, const Entry& e);
    void mergeUp(uint32_t leaf);
    // The cell's union and intersection again from what lies under it.
    void summarize(uint32_t cell);
    // The entry goes to the front of the recent finds.
    void found(const Entry& e);
    // Recent find r moves out and the given one comes in front.
    void toFront(uint32_t r, const Recent& recent)
    {
        std::copy_backward(recent_.begin(), recent_.begin() + r, recent_.begin() + r + 1);
        recent_[0] = recent;
    }
    uint32_t newPair(uint32_t parent);

    uint32_t dimension_;
    uint32_t live_ = 0;
    uint32_t tunedSize_ = 0;
    int32_t largestKey_ = 0;
    int32_t smallestKey_ = 0;
    bool incomparable_ = false;
    // The entries findAbove answered last, the latest first.
    std::array<Recent, recentCount> recent_{{{{0, 0}, nullptr, noSlot},
                                             {{0, 0}, nullptr, noSlot},
                                             {{0, 0}, nullptr, noSlot},
                                             {{0, 0}, nullptr, noSlot}}};
    // The bits' bounds and thresholds apart, for signatureOf, padded to
    // whole groups of four; bitCount_ of them are real.
    std::vector<uint32_t> bitEntries_;
    std::vector<dbm::entry_t> bitThresholds_;
    uint32_t bitCount_ = 0;
    // By slot, the leaf of the entry: noCell for a free slot.
    std::vector<uint32_t> leafOf_;
    std::vector<uint32_t> freeSlots_;
    std::vector<Pair> pairs_;
    // The intersection of the signatures under each cell of a pair: none of
    // them lies below a zone that lacks a bit of it.
    std::vector<std::array<Signature, 2>> intersections_;
    std::vector<uint32_t> freePairs_;
    // By slot, the entries chooseBits took out of the trie; empty once every
    // one is signed again.
    std::vector<Entry> unplaced_;
    uint32_t unplacedCount_ = 0;
};

template <typename Test>
void* ZoneIndex::findAbove(const Signature& q, Test&& test)
{
    for (uint32_t r = 0; r < recentCount && recent_[r].slot != noSlot; ++r) {
        if (includes(recent_[r].signature, q) && test(recent_[r].item)) {
            const Recent hit = recent_[r];
            toFront(r, hit);
            return hit.item;
        }
    }
    uint32_t stack[signatureBits + 2];
    uint32_t depth = 0;
    if (includes(pairs_[0].any[0], q))
        stack[depth++] = 0;
    while (depth) {
        const uint32_t c = stack[--depth];
        const Pair& pair = pairs_[c >> 1];
        const uint32_t side = c & 1;
        if (pair.bit[side] < 0) {
            const Entry* entries = pair.entries[side];
            for (uint32_t i = 0; i < pair.link[side]; ++i) {
                const Entry& e = entries[i];
                if (!includes(e.signature, q))
                    continue;
                bool recent = false;
                for (const Recent& r : recent_)
                    recent = recent || r.slot == e.slot;
                if (recent || !test(e.item))
                    continue;
                found(e);
                return e.item;
            }
            continue;
        }
        // An entry above the zone has every bit the zone has.
        const uint32_t children = pair.link[side];
        const Pair& below = pairs_[children];
        if (!has(q, uint32_t(pair.bit[side])) && includes(below.any[0], q))
            stack[depth++] = 2 * children;
        if (includes(below.any[1], q))
            stack[depth++] = 2 * children + 1;
    }
    return nullptr;
}

#endif
