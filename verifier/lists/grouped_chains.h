// The hash table of the colour state set's nodes: chained, with the
// entries of one fingerprint side by side in their chain, and each link
// carrying the fingerprint of the hash of the entry it leads to and whether
// that entry ends the chain.
//
// A lookup is a walk over memory the table does not own: every entry read is
// a likely cache miss. The fingerprint says, from the link already read,
// whether the next entry can have the hash looked for; keeping the entries
// of each fingerprint together lets the walk over a hash's entries stop at
// the first link that leads elsewhere, instead of reading the rest of the
// chain, and lets a new entry find its place from the links alone when its
// fingerprint heads the chain. Entries of one hash keep the order they
// would have at the head of a plain chain: newest first, turned round each
// time the table doubles.
#ifndef KORVEN_VERIFIER_LISTS_GROUPED_CHAINS_H
#define KORVEN_VERIFIER_LISTS_GROUPED_CHAINS_H

#include <cstdint>

namespace base {
class PageBlockStore;
}

struct ChainEntry;

// A pointer to an entry, a fingerprint of its hash and whether the entry
// ends its chain, in one word: the top 16 bits, which addresses of user
// memory leave zero, hold the fingerprint (15 bits) and the end bit. A null
// link has none of them.
class ChainLink
{
public:
    ChainLink() = default;
    // The entry's hash and next link must be set.
    explicit ChainLink(ChainEntry* entry);

    static uint32_t fingerprintOf(uint32_t hash) { return hash & 0x7FFFu; }

    explicit operator bool() const { return word_ != 0; }
    ChainEntry* entry() const { return reinterpret_cast<ChainEntry*>(word_ & addressMask); }
    uint32_t fingerprint() const { return uint32_t(word_ >> (addressBits + 1)); }
    // Whether the entry it leads to may have the hash: false only when it
    // cannot.
    bool mayHave(uint32_t hash) const { return fingerprint() == fingerprintOf(hash); }
    // Whether the entry it leads to is the last of its chain.
    bool leadsToLast() const { return (word_ >> addressBits & 1) != 0; }

    static constexpr int addressBits = 48;

private:
    static constexpr uintptr_t addressMask = (uintptr_t(1) << addressBits) - 1;
    uintptr_t word_ = 0;
};

// The header every entry starts with; the owner's record follows it.
struct ChainEntry
{
    ChainLink next;
    uint32_t hash;
    // Not used by the table: the word the padding would take, left to the
    // owner of the record.
    uint32_t spare;
};

// A link costs what a plain pointer does, and the header what a plain
// chain's does.
static_assert(sizeof(ChainLink) == sizeof(void*) && sizeof(ChainEntry) == 16);

inline ChainLink::ChainLink(ChainEntry* entry)
    : word_(reinterpret_cast<uintptr_t>(entry) | uintptr_t(fingerprintOf(entry->hash)) << (addressBits + 1) |
            uintptr_t(entry->next ? 0 : 1) << addressBits)
{
}

class GroupedChains
{
public:
    // 2^firstBits buckets; doubles when the count exceeds twice that.
    static constexpr int32_t firstBits = 12;
    // Its large bucket arrays are page blocks of the store, which outlives
    // it.
    explicit GroupedChains(base::PageBlockStore& pageBlocks);
    // 2^bits buckets; doubles when the count exceeds twice that.
    GroupedChains(base::PageBlockStore& pageBlocks, int32_t bits);
    GroupedChains(const GroupedChains&) = delete;
    GroupedChains& operator=(const GroupedChains&) = delete;
    // Gives back the bucket array only.
    ~GroupedChains();

    // First among the entries of its fingerprint, which head their chain
    // when there are none; may double the table. When the larger bucket array
    // cannot be had, std::bad_alloc leaves the table as it was, without the
    // entry. An entry at an address with its top bits set is a Bug.
    void insert(ChainEntry* entry);
    // The entry must be in the table; its link is cleared.
    void remove(ChainEntry* entry);
    // Empties every bucket without touching the entries, and never
    // allocates. A large bucket array goes back whole, its words left as
    // they are; the next insert starts again from 2^firstBits buckets.
    void clear() noexcept;

    // The first entry of the hash, or null. Reads the entries ahead of it,
    // which the walk must pass, and no last entry its link rules out: a
    // chain of one entry of another hash costs the bucket's word alone.
    ChainEntry* first(uint32_t hash) const
    {
        for (ChainLink link = buckets_[hash >> shift_]; link; link = link.entry()->next) {
            if (!link.mayHave(hash)) {
                if (link.leadsToLast())
                    return nullptr;
                continue;
            }
            if (link.entry()->hash == hash)
                return link.entry();
        }
        return nullptr;
    }
    // The next entry of the same hash after this one, or null; reads only
    // the entries whose links do not rule them out.
    static ChainEntry* nextOfHash(const ChainEntry* entry)
    {
        const uint32_t hash = entry->hash;
        for (ChainLink link = entry->next; link && link.mayHave(hash); link = link.entry()->next)
            if (link.entry()->hash == hash)
                return link.entry();
        return nullptr;
    }

    int32_t bucketOf(uint32_t hash) const { return int32_t(hash >> shift_); }
    ChainEntry* bucket(int32_t i) const { return buckets_[i].entry(); }
    ChainLink head(int32_t i) const { return buckets_[i]; }
    int32_t getBucketCount() const { return bucketCount_; }
    int32_t getCount() const { return count_; }

private:
    // Moves every chain into the fresh array of twice the buckets.
    void grow(ChainLink* fresh) noexcept;
    // The array of twice the buckets for the entry to come, or, in a vacant
    // table, the array of 2^firstBits buckets, taken at once (null).
    ChainLink* makeRoom();
    // Vacant: no array of its own, and the next insert takes one.
    void vacate() noexcept;
    ChainLink* takeArray(int32_t buckets);
    void giveArray(ChainLink* array, int32_t buckets, bool mayWait) noexcept;

    ChainLink* buckets_;
    int32_t bucketCount_;
    uint32_t threshold_;
    int32_t shift_;
    int32_t count_;
    base::PageBlockStore& pageBlocks_;
};

#endif
