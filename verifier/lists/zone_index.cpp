#include "verifier/lists/zone_index.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <limits>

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
        return false;
    }
    *score = double(std::min(n - first, first)) / double(n);
    return true;
}

ZoneIndex::ZoneIndex(uint32_t dimension) : dimension_(dimension) { cells_.emplace_back(); }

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
            const double fractions[2][2] = {{0.5, 0.5}, {1.0 / 3, 2.0 / 3}};
            for (uint32_t c = 0; c < (twoCuts ? 2u : 1u); ++c) {
                dbm::entry_t threshold = 0;
                double score = 0;
                if (!cut(values, fractions[twoCuts][c], &threshold, &score))
                    continue;
                if (c == 1 && !candidates.empty() && candidates.back().bit.entry == k &&
                    candidates.back().bit.threshold == threshold)
                    continue;
                candidates.push_back({{k, threshold}, score});
            }
        }
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.score > b.score; });
    if (candidates.size() > signatureBits)
        candidates.resize(signatureBits);
    bits_.clear();
    for (const Candidate& c : candidates)
        bits_.push_back(c.bit);

    cells_.assign(1, Cell{});
    freeCells_.clear();
    tunedSize_ = std::max(live_, uint32_t(sample.size()));
}

ZoneIndex::Signature ZoneIndex::signatureOf(const dbm::entry_t* m) const
{
    Signature s{0, 0};
    for (uint32_t b = 0; b < bits_.size(); ++b)
        s[b >> 6] |= uint64_t(m[bits_[b].entry] >= bits_[b].threshold) << (b & 63);
    return s;
}

void ZoneIndex::sign(uint32_t slot, const dbm::entry_t* m)
{
    entries_[slot].signature = signatureOf(m);
    place(slot);
}

uint32_t ZoneIndex::insert(void* item, int32_t key, const dbm::entry_t* m)
{
    uint32_t slot;
    if (freeSlots_.empty()) {
        slot = uint32_t(entries_.size());
        entries_.push_back({});
    } else {
        slot = freeSlots_.back();
        freeSlots_.pop_back();
    }
    Entry& e = entries_[slot];
    e.item = item;
    e.key = key;
    if (live_ == 0) {
        largestKey_ = smallestKey_ = key;
    } else {
        largestKey_ = std::max(largestKey_, key);
        smallestKey_ = std::min(smallestKey_, key);
    }
    ++live_;
    sign(slot, m);
    return slot;
}

void ZoneIndex::place(uint32_t slot)
{
    const Signature& s = entries_[slot].signature;
    uint32_t cell = 0;
    for (;;) {
        Cell& c = cells_[cell];
        for (uint32_t w = 0; w < 2; ++w) {
            c.any[w] |= s[w];
            c.all[w] &= s[w];
        }
        if (c.bit < 0)
            break;
        cell = c.child[has(s, uint32_t(c.bit))];
    }
    cells_[cell].slots.push_back(slot);
    entries_[slot].leaf = cell;
    if (cells_[cell].slots.size() > leafCapacity)
        split(cell);
}

uint32_t ZoneIndex::newCell(uint32_t parent)
{
    uint32_t c;
    if (freeCells_.empty()) {
        c = uint32_t(cells_.size());
        cells_.emplace_back();
    } else {
        c = freeCells_.back();
        freeCells_.pop_back();
        cells_[c] = Cell{};
    }
    cells_[c].parent = parent;
    return c;
}

void ZoneIndex::split(uint32_t leaf)
{
    const std::vector<uint32_t>& slots = cells_[leaf].slots;
    const uint32_t size = uint32_t(slots.size());
    int32_t best = -1;
    uint32_t bestBalance = 0;
    for (uint32_t b = 0; b < bits_.size(); ++b) {
        uint32_t ones = 0;
        for (uint32_t slot : slots)
            ones += has(entries_[slot].signature, b);
        const uint32_t balance = std::min(ones, size - ones);
        if (balance > bestBalance) {
            bestBalance = balance;
            best = int32_t(b);
        }
    }
    // Entries of one signature stay together however many they are.
    if (best < 0)
        return;
    const uint32_t zero = newCell(leaf);
    const uint32_t one = newCell(leaf);
    Cell& cell = cells_[leaf];
    cell.bit = best;
    cell.child[0] = zero;
    cell.child[1] = one;
    std::vector<uint32_t> moved;
    moved.swap(cell.slots);
    for (uint32_t slot : moved) {
        const uint32_t to = cells_[leaf].child[has(entries_[slot].signature, uint32_t(best))];
        cells_[to].slots.push_back(slot);
        entries_[slot].leaf = to;
    }
    summarize(zero);
    summarize(one);
}

void ZoneIndex::summarize(uint32_t cell)
{
    Cell& c = cells_[cell];
    Signature any{0, 0};
    Signature all{~uint64_t(0), ~uint64_t(0)};
    const auto add = [&](const Signature& a, const Signature& b) {
        for (uint32_t w = 0; w < 2; ++w) {
            any[w] |= a[w];
            all[w] &= b[w];
        }
    };
    if (c.bit < 0) {
        for (uint32_t slot : c.slots)
            add(entries_[slot].signature, entries_[slot].signature);
    } else {
        for (uint32_t child : c.child)
            add(cells_[child].any, cells_[child].all);
    }
    c.any = any;
    c.all = all;
}

void ZoneIndex::found(uint32_t slot)
{
    auto at = std::find(recent_.begin(), recent_.end(), slot);
    if (at == recent_.end())
        at = recent_.end() - 1;
    std::copy_backward(recent_.begin(), at, at + 1);
    recent_[0] = slot;
}

void ZoneIndex::remove(uint32_t slot)
{
    if (const auto at = std::find(recent_.begin(), recent_.end(), slot); at != recent_.end()) {
        std::copy(at + 1, recent_.end(), at);
        recent_.back() = noSlot;
    }
    Entry& e = entries_[slot];
    std::vector<uint32_t>& slots = cells_[e.leaf].slots;
    *std::find(slots.begin(), slots.end(), slot) = slots.back();
    slots.pop_back();
    const uint32_t leaf = e.leaf;
    e.item = nullptr;
    freeSlots_.push_back(slot);
    --live_;
    for (uint32_t cell = leaf; cell != noCell; cell = cells_[cell].parent) {
        const Signature any = cells_[cell].any;
        const Signature all = cells_[cell].all;
        summarize(cell);
        if (cells_[cell].any == any && cells_[cell].all == all)
            break;
    }
    mergeUp(leaf);
}

void ZoneIndex::mergeUp(uint32_t leaf)
{
    while (cells_[leaf].parent != noCell) {
        const uint32_t parent = cells_[leaf].parent;
        const uint32_t zero = cells_[parent].child[0];
        const uint32_t one = cells_[parent].child[1];
        if (cells_[zero].bit >= 0 || cells_[one].bit >= 0 ||
            cells_[zero].slots.size() + cells_[one].slots.size() > leafCapacity / 4)
            return;
        Cell& p = cells_[parent];
        p.bit = -1;
        p.child[0] = p.child[1] = noCell;
        for (uint32_t c : {zero, one}) {
            for (uint32_t s : cells_[c].slots) {
                p.slots.push_back(s);
                entries_[s].leaf = parent;
            }
            cells_[c].slots = {};
            cells_[c].bit = -1;
            freeCells_.push_back(c);
        }
        summarize(parent);
        leaf = parent;
    }
}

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
    Visit stack[2 * signatureBits + 2];
    uint32_t depth = 0;
    stack[depth++] = {0, 3};
    while (depth) {
        Visit v = stack[--depth];
        const Cell& cell = cells_[v.cell];
        if (!includes(cell.any, q))
            v.wanted &= ~1u;
        if (!includes(q, cell.all))
            v.wanted &= ~2u;
        if (!v.wanted)
            continue;
        if (cell.bit < 0) {
            for (uint32_t slot : cell.slots) {
                const Entry& e = entries_[slot];
                const bool above = (v.wanted & 1) && !(q[0] & ~e.signature[0]) && !(q[1] & ~e.signature[1]);
                const bool below = (v.wanted & 2) && !(e.signature[0] & ~q[0]) && !(e.signature[1] & ~q[1]);
                if (above || below)
                    out.push_back({e.key, e.item});
            }
            continue;
        }
        const bool set = has(q, uint32_t(cell.bit));
        // Above the zone an entry has every bit the zone has; below it, none
        // the zone lacks.
        const uint32_t toZero = v.wanted & (set ? 2u : 3u);
        const uint32_t toOne = v.wanted & (set ? 3u : 1u);
        if (toZero)
            stack[depth++] = {cell.child[0], toZero};
        if (toOne)
            stack[depth++] = {cell.child[1], toOne};
    }
}

void ZoneIndex::collectBelow(const Signature& q, std::vector<Hit>& out) const
{
    uint32_t stack[signatureBits + 2];
    uint32_t depth = 0;
    stack[depth++] = 0;
    while (depth) {
        const Cell& cell = cells_[stack[--depth]];
        if (!includes(q, cell.all))
            continue;
        if (cell.bit < 0) {
            for (uint32_t slot : cell.slots) {
                const Entry& e = entries_[slot];
                if (!(e.signature[0] & ~q[0]) && !(e.signature[1] & ~q[1]))
                    out.push_back({e.key, e.item});
            }
            continue;
        }
        // An entry below the zone has none of the bits the zone lacks.
        stack[depth++] = cell.child[0];
        if (has(q, uint32_t(cell.bit)))
            stack[depth++] = cell.child[1];
    }
}

void ZoneIndex::reverseOrder()
{
    for (Entry& e : entries_)
        e.key = -e.key;
    const int32_t largest = -smallestKey_;
    smallestKey_ = -largestKey_;
    largestKey_ = largest;
}

uint32_t ZoneIndex::leafCount() const
{
    uint32_t leaves = 0;
    for (uint32_t c = 0; c < cells_.size(); ++c)
        leaves += cells_[c].bit < 0 && std::find(freeCells_.begin(), freeCells_.end(), c) == freeCells_.end();
    return leaves;
}
