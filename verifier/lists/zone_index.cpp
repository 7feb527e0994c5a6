/*
 * Keeps zones findable by inclusion: given a zone, it lists the stored items that may include it
 * or lie inside it. Each zone is reduced to a signature of bits, each telling whether one matrix
 * bound reaches a threshold, so a zone that includes another has at least its bits. Entries hang
 * in the leaves of a binary tree; a cell is a pair's number times two plus a side, and cell 0 is
 * the root. Each cell carries the union and the intersection of the signatures below it, by which
 * searches skip whole branches. chooseBits must run before signatures tell zones apart, and after
 * it the live entries wait for sign.
 */
#include "verifier/lists/zone_index.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdlib>
#include <limits>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Finds the threshold that a share of the values closest to fraction reaches, and the share on the
// smaller side as score. For 1, 2, 2, 3 and a half, p is 2 and v is 2; first met at position 1 it
// misses by 0.25, and so does 3 at position 3, so the tie gives threshold 2 and score 0.25. False
// when no threshold parts the values.
bool ZoneIndex::cut(std::vector<dbm::entry_t>& values, double fraction, dbm::entry_t* threshold, double* score)
{
    const size_t n = values.size();
    if (n < 2)
        return false;
    // In sorted order a threshold first met at position i has (n - i) / n of
    // the values at or above it, so the best first position is the nearest
    // to t = n (1 - fraction). The value at floor(t) is first met at or
    // before t and the next larger value after it: nothing else is nearer,
    // and finding both takes a selection and one pass, not a sort.
    const size_t p = std::min(n - 1, size_t(double(n) * (1 - fraction)));
    // This reorders the caller's values. A second cut on the same vector still works, as the
    // selection depends on the values and not on their order.
    std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(p), values.end());
    const dbm::entry_t v = values[p];
    // The selection leaves nothing above v before p and nothing below it
    // after p: only the copies of v on each side and the least value above
    // it remain to be found.
    size_t equalBefore = 0;
    for (size_t i = 0; i < p; ++i)
        equalBefore += values[i] == v;
    size_t equalAfter = 0;
    dbm::entry_t next = std::numeric_limits<dbm::entry_t>::max();
    for (size_t i = p + 1; i < n; ++i) {
        const dbm::entry_t e = values[i];
        equalAfter += e == v;
        next = std::min(next, e == v ? next : e);
    }
    // Both are positions in sorted order: where v is first met, and where the next larger value
    // is. When notAbove is n, no larger value exists and next still holds its start value.
    const size_t below = p - equalBefore;
    const size_t notAbove = p + 1 + equalAfter;
    const auto miss = [&](size_t first) {
        const double above = double(n - first) / double(n);
        return above > fraction ? above - fraction : fraction - above;
    };
    // The smaller position wins a tie. A cut at the least value leaves
    // nothing below it.
    size_t first;
    if (below > 0 && (notAbove == n || miss(below) <= miss(notAbove))) {
        first = below;
        *threshold = v;
    } else if (notAbove < n) {
        first = notAbove;
        *threshold = next;
    } else {
        // Reached only when all values are equal: nothing lies below v and nothing above it.
        return false;
    }
    *score = double(std::min(n - first, first)) / double(n);
    return true;
}

ZoneIndex::ZoneIndex(uint32_t dimension) : dimension_(dimension)
{
    // The first pair's side 0 is the root, an empty leaf at first. An empty intersection is all
    // ones, so that the first signature and-ed into it comes out unchanged.
    pairs_.emplace_back();
    intersections_.push_back({{{~uint64_t(0), ~uint64_t(0)}, {~uint64_t(0), ~uint64_t(0)}}});
}

ZoneIndex::~ZoneIndex()
{
    for (Pair& pair : pairs_)
        for (uint32_t side = 0; side < 2; ++side)
            freeEntries(pair, side);
}

// Resets the link as well as the storage, so a caller that still needs the count or a child's
// number must save it before or set it after. Deallocation has to name the size that was
// allocated, hence the room read back from its code before it is cleared.
void ZoneIndex::freeEntries(Pair& pair, uint32_t side)
{
    if (pair.entries[side])
        std::allocator<Entry>().deallocate(pair.entries[side], roomOf(pair.room[side]));
    pair.entries[side] = nullptr;
    pair.link[side] = 0;
    pair.room[side] = 0;
}

// Packs a leaf's room into one byte. Up to 128 the code is the room itself; above, it is 128 plus
// the exponent of the next power of two. So 300 rounds up to 512, which is 2 to the 9th, and gives
// 137.
uint8_t ZoneIndex::roomCode(uint32_t room)
{
    return room <= 128 ? uint8_t(room) : uint8_t(128 + std::bit_width(std::bit_ceil(room)) - 1);
}

// The slot must be in use. An entry waiting to be signed lies in unplaced_ at its slot's index;
// any other is searched for in the leaf that leafOf_ names, so leafOf_ must follow every move of
// an entry.
const ZoneIndex::Entry& ZoneIndex::entryAt(uint32_t slot) const
{
    const uint32_t leaf = leafOf_[slot];
    if (leaf == unplaced)
        return unplaced_[slot];
    const Pair& pair = pairs_[leaf >> 1];
    const Entry* entries = pair.entries[leaf & 1];
    return *std::find_if(entries, entries + pair.link[leaf & 1], [&](const Entry& e) { return e.slot == slot; });
}

// Picks the bounds and thresholds that part the sample most evenly, then empties the tree, because
// signatures made with other bits can't be compared with new ones. The live entries keep their
// slots but are in no leaf until sign is called for each with its matrix.
void ZoneIndex::chooseBits(const std::vector<const dbm::entry_t*>& sample)
{
    const uint32_t n = dimension_;
    const uint32_t bounds = n * (n - 1);
    // Two cuts per bound while they fit, else one.
    const bool twoCuts = 2 * bounds <= signatureBits;
    struct Candidate
    {
        Bit bit;
        double score;
    };
    std::vector<Candidate> candidates;
    std::vector<dbm::entry_t> values(sample.size());
    for (uint32_t i = 0; i < n; ++i) {
        for (uint32_t j = 0; j < n; ++j) {
            if (i == j)
                continue;
            const uint32_t k = i * n + j;
            dbm::entry_t least = std::numeric_limits<dbm::entry_t>::max();
            dbm::entry_t most = std::numeric_limits<dbm::entry_t>::min();
            for (size_t s = 0; s < sample.size(); ++s) {
                values[s] = sample[s][k];
                least = std::min(least, values[s]);
                most = std::max(most, values[s]);
            }
            // A bound the whole sample shares splits nothing.
            if (least == most)
                continue;
            // The row is picked by twoCuts: a single cut aims at half of the sample, two cuts at
            // one third and two thirds.
            const double fractions[2][2] = {{0.5, 0.5}, {1.0 / 3, 2.0 / 3}};
            for (uint32_t c = 0; c < (twoCuts ? 2u : 1u); ++c) {
                dbm::entry_t threshold = 0;
                double score = 0;
                if (!cut(values, fractions[twoCuts][c], &threshold, &score))
                    continue;
                // With few distinct values both cuts can land on one threshold, and a second equal
                // bit would tell nothing new. For the values 1 and 2, the cut at one third and the
                // cut at two thirds both give 2.
                if (c == 1 && !candidates.empty() && candidates.back().bit.entry == k &&
                    candidates.back().bit.threshold == threshold)
                    continue;
                candidates.push_back({{k, threshold}, score});
            }
        }
    }
    // Stable, so that cuts of equal score stay in matrix order and the same sample gives the same
    // bits.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.score > b.score; });
    if (candidates.size() > signatureBits)
        candidates.resize(signatureBits);
    // Padded to whole groups of four with a bit no zone has: its threshold
    // is above any bound.
    bitCount_ = uint32_t(candidates.size());
    const size_t padded = (bitCount_ + 3) & ~size_t(3);
    bitEntries_.assign(padded, 0);
    bitThresholds_.assign(padded, std::numeric_limits<dbm::entry_t>::max());
    for (size_t b = 0; b < bitCount_; ++b) {
        bitEntries_[b] = candidates[b].bit.entry;
        bitThresholds_[b] = candidates[b].bit.threshold;
    }

    // The live entries wait, by slot, to be signed again.
    if (live_ > unplacedCount_) {
        // Entries that were already waiting keep their positions, since the vector is indexed by
        // slot and resizing leaves them in place.
        unplaced_.resize(leafOf_.size());
        for (const Pair& pair : pairs_) {
            for (uint32_t side = 0; side < 2; ++side) {
                // Only in a leaf is the link a count of entries; in an inner cell it is the number
                // of the child pair. Pairs on the free list count as empty leaves and add nothing.
                if (pair.bit[side] >= 0)
                    continue;
                for (uint32_t i = 0; i < pair.link[side]; ++i) {
                    const Entry& e = pair.entries[side][i];
                    unplaced_[e.slot] = e;
                    leafOf_[e.slot] = unplaced;
                }
            }
        }
        unplacedCount_ = live_;
    }
    // The arrays have to be freed, and the entries copied out, before the pairs that point to them
    // are overwritten.
    for (Pair& pair : pairs_)
        for (uint32_t side = 0; side < 2; ++side)
            freeEntries(pair, side);
    pairs_.assign(1, Pair{});
    intersections_.resize(1);
    intersections_[0] = {{{~uint64_t(0), ~uint64_t(0)}, {~uint64_t(0), ~uint64_t(0)}}};
    freePairs_.clear();
    tunedSize_ = std::max(live_, uint32_t(sample.size()));
}

// A bit is set when its bound is at or above the threshold, so raising bounds can only add bits.
// That is what lets bit inclusion stand in for zone inclusion: a missing bit rules inclusion out,
// while matching bits do not prove it.
ZoneIndex::Signature ZoneIndex::signatureOf(const dbm::entry_t* m) const
{
    // Each word in a register of its own: an or into the array's word in
    // memory would wait on the store of the bit before.
    Signature s{0, 0};
    const uint32_t count = uint32_t(bitEntries_.size());
    const uint32_t* entries = bitEntries_.data();
    const dbm::entry_t* thresholds = bitThresholds_.data();
    for (uint32_t w = 0; w < 2; ++w) {
        uint64_t word = 0;
        const uint32_t end = std::min(count, 64 * w + 64);
#if defined(__SSE2__)
        for (uint32_t b = 64 * w; b < end; b += 4) {
            const __m128i v = _mm_setr_epi32(m[entries[b]], m[entries[b + 1]], m[entries[b + 2]], m[entries[b + 3]]);
            const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(thresholds + b));
            // The comparison marks the lanes below their threshold, and the complement gives the
            // bits to set: with lanes 0 and 2 below, the mask is 5 and 10 goes into the word. The
            // padding to groups of four keeps the load inside the array, and its lanes are below
            // for any bound under the largest value.
            const uint32_t below = uint32_t(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmplt_epi32(v, t))));
            word |= uint64_t(~below & 15) << (b & 63);
        }
#else
        for (uint32_t b = 64 * w; b < end; ++b)
            word |= uint64_t(m[entries[b]] >= thresholds[b]) << (b & 63);
#endif
        s[w] = word;
    }
    return s;
}

// Gives an entry set aside by chooseBits its signature under the new bits and puts it back into
// the tree. The matrix must be that of the entry's own zone, as nothing here can check it.
void ZoneIndex::sign(uint32_t slot, const dbm::entry_t* m)
{
    // A copy, because clearing unplaced_ below would leave a reference dangling.
    Entry e = entryAt(slot);
    e.signature = signatureOf(m);
    // The recent entries hold signatures of their own, which would otherwise still be in the old
    // bits.
    for (Recent& r : recent_)
        if (r.slot == slot)
            r.signature = e.signature;
    if (leafOf_[slot] == unplaced && --unplacedCount_ == 0)
        unplaced_ = {};
    place(e);
}

uint32_t ZoneIndex::insert(void* item, int32_t key, const dbm::entry_t* m)
{
    uint32_t slot;
    if (freeSlots_.empty()) {
        // Room for every slot to come back: removing an item, which the
        // clean-up after a failed allocation does too, never allocates.
        if (freeSlots_.capacity() <= leafOf_.size())
            freeSlots_.reserve(std::max<size_t>(16, 2 * leafOf_.size()));
        slot = uint32_t(leafOf_.size());
        leafOf_.push_back(noCell);
    } else {
        slot = freeSlots_.back();
        freeSlots_.pop_back();
    }
    // The two keys are outer limits, not exact ones: removal does not narrow them. After keys 3
    // and 9, removing the 9 leaves the largest at 9; only an insert into an empty index starts
    // afresh.
    if (live_ == 0) {
        largestKey_ = smallestKey_ = key;
    } else {
        largestKey_ = std::max(largestKey_, key);
        smallestKey_ = std::min(smallestKey_, key);
    }
    ++live_;
    place({signatureOf(m), item, key, slot});
    return slot;
}

// Walks from the root to the leaf for the signature, taking it into the summaries of every cell
// passed, the leaf included. That is why append leaves the summaries alone.
void ZoneIndex::place(const Entry& e)
{
    const Signature& s = e.signature;
    uint32_t cell = 0;
    for (;;) {
        Signature& any = anyOf(cell);
        Signature& all = allOf(cell);
        for (uint32_t w = 0; w < 2; ++w) {
            any[w] |= s[w];
            all[w] &= s[w];
        }
        const Pair& pair = pairs_[cell >> 1];
        const int32_t bit = pair.bit[cell & 1];
        if (bit < 0)
            break;
        cell = 2 * pair.link[cell & 1] + has(s, uint32_t(bit));
    }
    // A split files the new entry itself. If it fails, all signatures in the leaf are equal to the
    // new one, and the leaf grows beyond its capacity.
    if (pairs_[cell >> 1].link[cell & 1] < leafCapacity || !split(cell, e))
        append(cell, e);
}

void ZoneIndex::reserve(uint32_t leaf, uint32_t room)
{
    Pair& pair = pairs_[leaf >> 1];
    const uint32_t side = leaf & 1;
    if (room <= roomOf(pair.room[side]))
        return;
    const uint8_t code = roomCode(room);
    // Allocated before the old array is let go of, so a failed allocation leaves the leaf as it
    // was. The size comes from the code, which may have rounded it up, so that freeEntries later
    // names the same one.
    Entry* grown = std::allocator<Entry>().allocate(roomOf(code));
    const uint32_t size = pair.link[side];
    std::copy_n(pair.entries[side], size, grown);
    freeEntries(pair, side);
    pair.entries[side] = grown;
    // freeEntries has set the count to zero; the entries copied over are counted again.
    pair.link[side] = size;
    pair.room[side] = code;
}

void ZoneIndex::append(uint32_t leaf, const Entry& e)
{
    Pair& pair = pairs_[leaf >> 1];
    const uint32_t side = leaf & 1;
    const uint32_t size = pair.link[side];
    // The room doubles up to a full leaf, whose next entry splits it.
    if (size == roomOf(pair.room[side]))
        reserve(leaf, size == 0 ? 1 : size < leafCapacity ? std::min(2 * size, leafCapacity) : 2 * size);
    pair.entries[side][size] = e;
    ++pair.link[side];
    // Every entry that changes leaf passes through here, which keeps leafOf_ right during splits
    // and merges.
    leafOf_[e.slot] = leaf;
}

// Growing the vectors may move the pairs: references to a pair taken before this call must not be
// used after it. The parent is a cell, not a pair, so it tells which side to return to.
uint32_t ZoneIndex::newPair(uint32_t parent)
{
    uint32_t p;
    if (freePairs_.empty()) {
        p = uint32_t(pairs_.size());
        pairs_.emplace_back();
        intersections_.emplace_back();
    } else {
        p = freePairs_.back();
        freePairs_.pop_back();
        pairs_[p] = Pair{};
    }
    pairs_[p].parent = parent;
    intersections_[p] = {{{~uint64_t(0), ~uint64_t(0)}, {~uint64_t(0), ~uint64_t(0)}}};
    return p;
}

// Parts a full leaf and the new entry by the bit that divides them most evenly. Of five entries, a
// bit set in two has balance 2 and wins over one set in four, with balance 1; the first bit wins a
// tie. A bit used higher up is the same in all entries here, has balance 0 and is never chosen
// again.
bool ZoneIndex::split(uint32_t leaf, const Entry& e)
{
    const uint32_t side = leaf & 1;
    const uint32_t held = pairs_[leaf >> 1].link[side];
    const uint32_t size = held + 1;
    const Entry* entries = pairs_[leaf >> 1].entries[side];
    int32_t best = -1;
    uint32_t bestBalance = 0;
    uint32_t bestOnes = 0;
    for (uint32_t b = 0; b < bitCount_; ++b) {
        uint32_t ones = has(e.signature, b);
        for (uint32_t i = 0; i < held; ++i)
            ones += has(entries[i].signature, b);
        const uint32_t balance = std::min(ones, size - ones);
        if (balance > bestBalance) {
            bestBalance = balance;
            best = int32_t(b);
            bestOnes = ones;
        }
    }
    // Entries of one signature stay together however many they are.
    if (best < 0)
        return false;
    const uint32_t children = newPair(leaf);
    // Both children get their exact room first, so the appends below neither allocate nor move an
    // array.
    reserve(2 * children, size - bestOnes);
    reserve(2 * children + 1, bestOnes);
    // Taken only now, since newPair may have moved the pairs.
    Pair& pair = pairs_[leaf >> 1];
    for (uint32_t i = 0; i < held; ++i)
        append(2 * children + has(pair.entries[side][i].signature, uint32_t(best)), pair.entries[side][i]);
    append(2 * children + has(e.signature, uint32_t(best)), e);
    freeEntries(pair, side);
    // Set after freeEntries, which clears the link. From here on the link names the child pair,
    // and the bit, no longer negative, marks an inner cell.
    pair.link[side] = children;
    pair.bit[side] = int8_t(best);
    // The leaf's own summary already covers the new entry, as place widened it on the way down;
    // only the children start without one.
    summarize(2 * children);
    summarize(2 * children + 1);
    return true;
}

// Recomputes a cell from what lies directly below it: a leaf from its entries, an inner cell from
// its two children, whose summaries must be right already. A removal can only be accounted for
// this way, since an or or an and can't be undone.
void ZoneIndex::summarize(uint32_t cell)
{
    Signature any{0, 0};
    Signature all{~uint64_t(0), ~uint64_t(0)};
    const auto add = [&](const Signature& a, const Signature& b) {
        for (uint32_t w = 0; w < 2; ++w) {
            any[w] |= a[w];
            all[w] &= b[w];
        }
    };
    const Pair& pair = pairs_[cell >> 1];
    const uint32_t side = cell & 1;
    if (pair.bit[side] < 0) {
        for (uint32_t i = 0; i < pair.link[side]; ++i)
            add(pair.entries[side][i].signature, pair.entries[side][i].signature);
    } else {
        const uint32_t children = pair.link[side];
        for (uint32_t s = 0; s < 2; ++s)
            add(pairs_[children].any[s], intersections_[children][s]);
    }
    anyOf(cell) = any;
    allOf(cell) = all;
}

// Brings an entry to the front of the recent ones. One not among them is given the last position,
// whose former content is lost.
void ZoneIndex::found(const Entry& e)
{
    auto at = std::find_if(recent_.begin(), recent_.end(), [&](const Recent& r) { return r.slot == e.slot; });
    if (at == recent_.end())
        at = recent_.end() - 1;
    toFront(uint32_t(at - recent_.begin()), {e.signature, e.item, e.slot});
}

// The slot must be in a leaf, not waiting for sign. It may be handed out again by the next insert,
// so the caller must not use it afterwards.
void ZoneIndex::remove(uint32_t slot)
{
    // A recent entry left behind would still name the removed item. The later ones move up and the
    // freed last position is marked as empty.
    if (const auto at = std::find_if(recent_.begin(), recent_.end(), [&](const Recent& r) { return r.slot == slot; });
        at != recent_.end()) {
        std::copy(at + 1, recent_.end(), at);
        recent_.back().slot = noSlot;
    }
    const uint32_t leaf = leafOf_[slot];
    Pair& pair = pairs_[leaf >> 1];
    const uint32_t side = leaf & 1;
    // The last entry takes the removed one's position.
    Entry* entries = pair.entries[side];
    Entry* at = std::find_if(entries, entries + pair.link[side], [&](const Entry& e) { return e.slot == slot; });
    *at = entries[--pair.link[side]];
    leafOf_[slot] = noCell;
    freeSlots_.push_back(slot);
    --live_;
    // Only the cells above the leaf can change. Once a summary comes out as it was, those further
    // up would too, being computed from it.
    for (uint32_t cell = leaf; cell != noCell; cell = parentOf(cell)) {
        const Signature any = anyOf(cell);
        const Signature all = allOf(cell);
        summarize(cell);
        if (anyOf(cell) == any && allOf(cell) == all)
            break;
    }
    mergeUp(leaf);
}

// Folds two leaves into their parent while they hold at most a quarter of a leaf between them, and
// tries again one level up. The limit is far below the point of splitting, so that inserts and
// removals in turn do not split and merge the same cell each time.
void ZoneIndex::mergeUp(uint32_t leaf)
{
    while (parentOf(leaf) != noCell) {
        const uint32_t parent = parentOf(leaf);
        Pair& children = pairs_[leaf >> 1];
        if (children.bit[0] >= 0 || children.bit[1] >= 0 || children.link[0] + children.link[1] > leafCapacity / 4)
            return;
        Pair& p = pairs_[parent >> 1];
        // The parent must be an empty leaf before reserve, which takes the link for a count of
        // entries to copy; until now it was the number of the child pair.
        p.bit[parent & 1] = -1;
        p.link[parent & 1] = 0;
        reserve(parent, children.link[0] + children.link[1]);
        for (uint32_t side = 0; side < 2; ++side) {
            for (uint32_t i = 0; i < children.link[side]; ++i)
                append(parent, children.entries[side][i]);
            freeEntries(children, side);
        }
        // The pair goes back with both sides empty leaves, the state in which chooseBits and
        // reverseOrder can walk over it without effect.
        freePairs_.push_back(leaf >> 1);
        summarize(parent);
        leaf = parent;
    }
}

// Appends the entries whose signatures allow inclusion in either direction; an entry that
// qualifies for both is added once. They are candidates only: the matrices still have to be
// compared. Entries waiting to be signed are not found.
void ZoneIndex::collect(const dbm::entry_t* m, std::vector<Hit>& out) const
{
    const Signature q = signatureOf(m);
    // A cell with what is still looked for under it: 1 the entries that may
    // include the zone, 2 those that may lie inside it.
    struct Visit
    {
        uint32_t cell;
        uint32_t wanted;
    };
    // A visit takes one cell off and puts at most two on, so the depth grows by at most one per
    // level, and no path is longer than the number of bits, as each splits a path only once.
    Visit stack[2 * signatureBits + 2];
    uint32_t depth = 0;
    stack[depth++] = {0, 3};
    while (depth) {
        Visit v = stack[--depth];
        const Pair& pair = pairs_[v.cell >> 1];
        const uint32_t side = v.cell & 1;
        // If even the union lacks a bit of the zone, no entry here can include it. If the
        // intersection has a bit the zone lacks, no entry here can lie inside it.
        if (!includes(pair.any[side], q))
            v.wanted &= ~1u;
        if (!includes(q, intersections_[v.cell >> 1][side]))
            v.wanted &= ~2u;
        if (!v.wanted)
            continue;
        if (pair.bit[side] < 0) {
            for (uint32_t i = 0; i < pair.link[side]; ++i) {
                const Entry& e = pair.entries[side][i];
                const bool above = (v.wanted & 1) && !(q[0] & ~e.signature[0]) && !(q[1] & ~e.signature[1]);
                const bool below = (v.wanted & 2) && !(e.signature[0] & ~q[0]) && !(e.signature[1] & ~q[1]);
                if (above || below)
                    out.push_back({e.key, e.item});
            }
            continue;
        }
        // With the bit set in the zone, entries without it can only lie inside, so side 0 keeps
        // wish 2 alone. With the bit clear, entries that have it can only include the zone, so
        // side 1 keeps wish 1 alone.
        const bool set = has(q, uint32_t(pair.bit[side]));
        // Above the zone an entry has every bit the zone has; below it, none
        // the zone lacks.
        const uint32_t toZero = v.wanted & (set ? 2u : 3u);
        const uint32_t toOne = v.wanted & (set ? 3u : 1u);
        const uint32_t children = pair.link[side];
        if (toZero)
            stack[depth++] = {2 * children, toZero};
        if (toOne)
            stack[depth++] = {2 * children + 1, toOne};
    }
}

// The one-sided search, for entries that may lie inside the zone of signature q. Cells are tested
// before they are pushed, so a branch that can't match costs a look at the intersections and never
// reaches the stack.
void ZoneIndex::collectBelow(const Signature& q, std::vector<Hit>& out) const
{
    uint32_t stack[signatureBits + 2];
    uint32_t depth = 0;
    if (includes(q, intersections_[0][0]))
        stack[depth++] = 0;
    while (depth) {
        const uint32_t c = stack[--depth];
        const Pair& pair = pairs_[c >> 1];
        const uint32_t side = c & 1;
        if (pair.bit[side] < 0) {
            const Entry* entries = pair.entries[side];
            for (uint32_t i = 0; i < pair.link[side]; ++i) {
                const Entry& e = entries[i];
                if (!(e.signature[0] & ~q[0]) && !(e.signature[1] & ~q[1]))
                    out.push_back({e.key, e.item});
            }
            continue;
        }
        // An entry below the zone has none of the bits the zone lacks.
        const uint32_t children = pair.link[side];
        const std::array<Signature, 2>& all = intersections_[children];
        if (includes(q, all[0]))
            stack[depth++] = 2 * children;
        if (has(q, uint32_t(pair.bit[side])) && includes(q, all[1]))
            stack[depth++] = 2 * children + 1;
    }
}

// Negates all keys, so that what came first in key order comes last. The recent entries hold no
// key and stay as they are. No key may be the least int32_t, whose negation does not fit.
void ZoneIndex::reverseOrder()
{
    for (Pair& pair : pairs_)
        for (uint32_t side = 0; side < 2; ++side)
            if (pair.bit[side] < 0)
                for (uint32_t i = 0; i < pair.link[side]; ++i)
                    pair.entries[side][i].key = -pair.entries[side][i].key;
    for (Entry& e : unplaced_)
        e.key = -e.key;
    // The limits change places as well as sign: keys from 2 to 7 become keys from -7 to -2. The
    // new largest is held aside because smallestKey_ is overwritten first.
    const int32_t largest = -smallestKey_;
    smallestKey_ = -largestKey_;
    largestKey_ = largest;
}

// Of the first pair only side 0 is part of the tree. Pairs on the free list look like two empty
// leaves and have to be left out; each pair is looked up there by a linear search, so this is no
// call for a hot path.
uint32_t ZoneIndex::leafCount() const
{
    uint32_t leaves = pairs_[0].bit[0] < 0;
    for (uint32_t p = 1; p < pairs_.size(); ++p)
        if (std::find(freePairs_.begin(), freePairs_.end(), p) == freePairs_.end())
            leaves += (pairs_[p].bit[0] < 0) + (pairs_[p].bit[1] < 0);
    return leaves;
}
