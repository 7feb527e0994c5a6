#include "verifier/lists/grouped_chains.h"

#include "base/page_blocks.h"
#include "verifier/system/exceptions.h"

#include <cstddef>
#include <cstring>

namespace {

// The buckets of a vacant table: two, which no insert writes, so that a
// lookup finds every chain empty.
ChainLink noBuckets[2];
constexpr int32_t vacantShift = 31;

} // namespace

GroupedChains::GroupedChains(base::PageBlockStore& pageBlocks) : GroupedChains(pageBlocks, firstBits) {}

GroupedChains::GroupedChains(base::PageBlockStore& pageBlocks, int32_t bits)
    : buckets_(noBuckets),
      bucketCount_(int32_t(1) << bits),
      threshold_(uint32_t(2) << bits),
      shift_(32 - bits),
      count_(0),
      pageBlocks_(pageBlocks)
{
    // Taken once every member is set: the store comes last of them.
    buckets_ = takeArray(bucketCount_);
}

GroupedChains::~GroupedChains()
{
    if (buckets_ != noBuckets)
        giveArray(buckets_, bucketCount_, true);
}

ChainLink* GroupedChains::takeArray(int32_t buckets)
{
    return static_cast<ChainLink*>(pageBlocks_.takeTableArray(std::size_t(buckets) * sizeof(ChainLink)));
}

void GroupedChains::giveArray(ChainLink* array, int32_t buckets, bool mayWait) noexcept
{
    pageBlocks_.giveTableArray(array, std::size_t(buckets) * sizeof(ChainLink), mayWait);
}

void GroupedChains::vacate() noexcept
{
    buckets_ = noBuckets;
    bucketCount_ = 2;
    // The next insert passes it and takes an array.
    threshold_ = 0;
    shift_ = vacantShift;
}

ChainLink* GroupedChains::makeRoom()
{
    if (buckets_ != noBuckets)
        return takeArray(bucketCount_ * 2);
    buckets_ = takeArray(int32_t(1) << firstBits);
    bucketCount_ = int32_t(1) << firstBits;
    threshold_ = uint32_t(2) << firstBits;
    shift_ = 32 - firstBits;
    return nullptr;
}

void GroupedChains::insert(ChainEntry* entry)
{
    if (reinterpret_cast<uintptr_t>(entry) >> ChainLink::addressBits != 0)
        throw Bug("A chain entry lies where its link has no room for a fingerprint");
    // The larger array is had before anything changes: when it cannot be,
    // the entry is not in the table and its owner may free it.
    ChainLink* fresh = nullptr;
    if (uint32_t(count_) + 1 > threshold_)
        fresh = makeRoom();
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

void GroupedChains::clear() noexcept
{
    count_ = 0;
    if (buckets_ == noBuckets)
        return;
    const std::size_t bytes = std::size_t(bucketCount_) * sizeof(ChainLink);
    if (bytes >= base::page_blocks::tableBlocksFrom) {
        giveArray(buckets_, bucketCount_, true);
        vacate();
        return;
    }
    std::memset(static_cast<void*>(buckets_), 0, bytes);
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
    // The search goes on: the old array goes back now, not after its reply.
    giveArray(buckets_, bucketCount_, false);
    buckets_ = fresh;
    bucketCount_ *= 2;
    threshold_ *= 2;
    shift_ = newShift;
}
