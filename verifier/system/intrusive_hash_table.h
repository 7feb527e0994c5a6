#ifndef KORVEN_VERIFIER_SYSTEM_INTRUSIVE_HASH_TABLE_H
#define KORVEN_VERIFIER_SYSTEM_INTRUSIVE_HASH_TABLE_H

#include <cstdint>

// The header every entry of an IntrusiveHashTable starts with; the owner's
// payload follows it in the same record.
struct IntrusiveEntry
{
    IntrusiveEntry* next;
    uint32_t hash;
    // Not used by the table: the word the padding would take, left to the
    // owner of the record.
    uint32_t spare;
};

// A chained hash table of records its users own. The bucket of an entry is
// the top bits of its hash, so doubling splits each chain into two
// neighbouring buckets without hashing again, and the table allocates
// nothing per entry. Lookups are the users' business: they take the bucket
// of a hash and walk the chain, comparing hashes before payloads.
class IntrusiveHashTable
{
public:
    // 4096 buckets; doubles when the count exceeds 8192.
    IntrusiveHashTable();
    // 2^bits buckets; doubles when the count exceeds twice that.
    explicit IntrusiveHashTable(int32_t bits);
    IntrusiveHashTable(const IntrusiveHashTable&) = delete;
    IntrusiveHashTable& operator=(const IntrusiveHashTable&) = delete;
    // Frees the bucket array only.
    ~IntrusiveHashTable();

    // At the head of its bucket's chain; may double the table. When the
    // larger bucket array cannot be had, std::bad_alloc leaves the table as
    // it was, without the entry.
    void insert(IntrusiveEntry* entry);
    // The entry must be in the table; its link is cleared.
    void remove(IntrusiveEntry* entry);
    // Empties every bucket without touching the entries.
    void clear();
    // Detaches bucket i's chain and returns its first entry.
    IntrusiveEntry* takeBucket(int32_t i);

    int32_t bucketOf(uint32_t hash) const { return int32_t(hash >> shift_); }
    IntrusiveEntry* bucket(int32_t i) const { return buckets_[i]; }
    int32_t getBucketCount() const { return bucketCount_; }
    int32_t getShift() const { return shift_; }
    uint32_t getThreshold() const { return threshold_; }
    int32_t getCount() const { return count_; }

    // Every entry, bucket by bucket and each chain in link order. Entries
    // must not be inserted or removed while it runs.
    class Iterator
    {
    public:
        explicit Iterator(const IntrusiveHashTable& table);
        // The current entry, then moves on; null after the last.
        IntrusiveEntry* next();

    private:
        void skipEmpty();

        const IntrusiveHashTable* table_;
        int32_t bucket_;
        IntrusiveEntry* entry_;
    };

private:
    // Moves every chain into the fresh array of twice the buckets.
    void grow(IntrusiveEntry** fresh) noexcept;

    IntrusiveEntry** buckets_;
    int32_t bucketCount_;
    uint32_t threshold_;
    int32_t shift_;
    int32_t count_;
};

#endif
