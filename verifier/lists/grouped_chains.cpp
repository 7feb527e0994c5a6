#include "verifier/lists/grouped_chains.h"

#include "verifier/system/exceptions.h"

#include <cstddef>

GroupedChains::GroupedChains() : GroupedChains(12) {}

GroupedChains::GroupedChains(int32_t bits)
    : buckets_(new ChainLink[std::size_t(1) << bits]()),
      bucketCount_(int32_t(1) << bits),
      threshold_(uint32_t(2) << bits),
      shift_(32 - bits),
      count_(0)
{
}

GroupedChains::~GroupedChains() { delete[] buckets_; }

void GroupedChains::insert(ChainEntry* entry)
{
    if (reinterpret_cast<uintptr_t>(entry) >> ChainLink::addressBits != 0)
        throw Bug("A chain entry lies where its link has no room for a fingerprint");
    // The larger array is had before anything changes: when it cannot be,
    // the entry is not in the table and its owner may free it.
    ChainLink* fresh = nullptr;
    if (uint32_t(count_) + 1 > threshold_)
        fresh = new ChainLink[std::size_t(bucketCount_) * 2]();
    const uint32_t hash = entry->hash;
    ChainLink* head = &buckets_[hash >> shift_];
    // A fingerprint new to the chain heads it; the entries of a known one
    // get the new entry in front of them.
    ChainLink* link = head;
    for (ChainLink* at = head; *at; at = &at->entry()->next) {
        if (at->mayHave(hash)) {
            link = at;
            break;
        }
        if (at->leadsToLast())
            break;
    }
    entry->next = *link;
    *link = ChainLink(entry);
    ++count_;
    if (fresh)
        grow(fresh);
}

void GroupedChains::remove(ChainEntry* entry)
{
    ChainLink* before = nullptr;
    ChainLink* link = &buckets_[entry->hash >> shift_];
    while (link->entry() != entry) {
        before = link;
        link = &link->entry()->next;
    }
    *link = entry->next;
    // The entry ahead of a removed last one ends the chain now.
    if (!*link && before)
        *before = ChainLink(before->entry());
    entry->next = ChainLink();
    --count_;
}

void GroupedChains::clear()
{
    for (int32_t i = 0; i < bucketCount_; ++i)
        buckets_[i] = ChainLink();
    count_ = 0;
}

// Each chain is taken from its head and its entries pushed onto the heads
// of the two new ones: the entries of a fingerprint, side by side in the old
// chain, are side by side in each new one, in turned order.
void GroupedChains::grow(ChainLink* fresh) noexcept
{
    const int32_t newShift = shift_ - 1;
    const uint32_t bit = uint32_t(1) << newShift;
    for (int32_t i = 0; i < bucketCount_; ++i) {
        ChainLink link = buckets_[i];
        while (link) {
            ChainEntry* e = link.entry();
            link = e->next;
            ChainLink& head = fresh[2 * i + ((e->hash & bit) != 0 ? 1 : 0)];
            e->next = head;
            head = ChainLink(e);
        }
    }
    delete[] buckets_;
    buckets_ = fresh;
    bucketCount_ *= 2;
    threshold_ *= 2;
    shift_ = newShift;
}
