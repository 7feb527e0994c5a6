/*
 * Links caller-owned records into chains headed by a bucket array that doubles as the count grows.
 * The top bits of the hash pick the bucket; insert and remove edit one chain, and grow spreads the
 * chains over a new array. bucketCount_, threshold_ and shift_ change together, since hash >>
 * shift_ must stay below bucketCount_.
 */
#include "verifier/system/intrusive_hash_table.h"

IntrusiveHashTable::IntrusiveHashTable() : IntrusiveHashTable(12) {}

IntrusiveHashTable::IntrusiveHashTable(int32_t bits)
    : buckets_(new IntrusiveEntry*[std::size_t(1) << bits]()),
      bucketCount_(int32_t(1) << bits),
      threshold_(uint32_t(2) << bits),
      shift_(32 - bits),
      count_(0)
{
}

IntrusiveHashTable::~IntrusiveHashTable() { delete[] buckets_; }

void IntrusiveHashTable::insert(IntrusiveEntry* entry)
{
    // The larger array is had before anything changes: when it cannot be,
    // the entry is not in the table and its owner may free it.
    IntrusiveEntry** fresh = nullptr;
    if (uint32_t(count_) + 1 > threshold_)
        fresh = new IntrusiveEntry*[std::size_t(bucketCount_) * 2]();
    IntrusiveEntry*& head = buckets_[entry->hash >> shift_];
    entry->next = head;
    head = entry;
    ++count_;
    // The new entry is already linked in the old array, so grow moves it along with the rest.
    if (fresh)
        grow(fresh);
}

void IntrusiveHashTable::remove(IntrusiveEntry* entry)
{
    IntrusiveEntry** link = &buckets_[entry->hash >> shift_];
    while (*link != entry)
        link = &(*link)->next;
    *link = entry->next;
    entry->next = nullptr;
    --count_;
}

void IntrusiveHashTable::clear()
{
    for (int32_t i = 0; i < bucketCount_; ++i)
        buckets_[i] = nullptr;
    count_ = 0;
}

IntrusiveEntry* IntrusiveHashTable::takeBucket(int32_t i)
{
    IntrusiveEntry* first = buckets_[i];
    buckets_[i] = nullptr;
    // The chain stays linked through next; this walk only takes its entries off the count.
    for (IntrusiveEntry* e = first; e != nullptr; e = e->next)
        --count_;
    return first;
}

void IntrusiveHashTable::grow(IntrusiveEntry** fresh) noexcept
{
    int32_t newShift = shift_ - 1;
    int32_t newCount = bucketCount_ * 2;
    uint32_t bit = uint32_t(1) << newShift;
    for (int32_t i = 0; i < bucketCount_; ++i) {
        IntrusiveEntry* e = buckets_[i];
        while (e != nullptr) {
            IntrusiveEntry* next = e->next;
            // Old bucket i splits into 2i and 2i + 1 by the next lower hash bit: from 12 to 13
            // bits the shift goes from 20 to 19 and bit 19 decides. Pushing at the head reverses
            // the order of entries.
            IntrusiveEntry*& head = fresh[2 * i + ((e->hash & bit) != 0 ? 1 : 0)];
            e->next = head;
            head = e;
            e = next;
        }
    }
    delete[] buckets_;
    buckets_ = fresh;
    bucketCount_ = newCount;
    threshold_ *= 2;
    shift_ = newShift;
}

IntrusiveHashTable::Iterator::Iterator(const IntrusiveHashTable& table)
    : table_(&table), bucket_(0), entry_(table.buckets_[0])
{
    skipEmpty();
}

void IntrusiveHashTable::Iterator::skipEmpty()
{
    // Does nothing on a non-null entry; entry_ stays null once no bucket is left.
    while (entry_ == nullptr && ++bucket_ < table_->bucketCount_)
        entry_ = table_->buckets_[bucket_];
}

IntrusiveEntry* IntrusiveHashTable::Iterator::next()
{
    IntrusiveEntry* current = entry_;
    if (current != nullptr) {
        entry_ = current->next;
        skipEmpty();
    }
    return current;
}
