#include "verifier/lists/grouped_chains.h"

#include "base/page_blocks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <cstddef>
#include <fstream>
#include <map>
#include <random>
#include <vector>

namespace {

struct Record : ChainEntry
{
    int32_t tag;
};

// The entries of one chain, head first.
std::vector<const ChainEntry*> chain(const GroupedChains& table, int32_t bucket)
{
    std::vector<const ChainEntry*> out;
    for (const ChainEntry* e = table.bucket(bucket); e != nullptr; e = e->next.entry())
        out.push_back(e);
    return out;
}

// The tags of the entries of the hash, walked as a lookup walks them.
std::vector<int32_t> walk(const GroupedChains& table, uint32_t hash)
{
    std::vector<int32_t> out;
    for (const ChainEntry* e = table.first(hash); e != nullptr; e = GroupedChains::nextOfHash(e))
        out.push_back(static_cast<const Record*>(e)->tag);
    return out;
}

// Every chain holds the entries of each fingerprint side by side, and every link
// carries the fingerprint of the entry it leads to and whether it is the
// last.
void expectGrouped(const GroupedChains& table)
{
    int32_t count = 0;
    for (int32_t b = 0; b < table.getBucketCount(); ++b) {
        std::map<uint32_t, bool> ended;
        const ChainEntry* previous = nullptr;
        for (ChainLink link = table.head(b); link; link = link.entry()->next) {
            const ChainEntry* e = link.entry();
            ++count;
            ASSERT_EQ(table.bucketOf(e->hash), b);
            const uint32_t print = ChainLink::fingerprintOf(e->hash);
            ASSERT_FALSE(ended[print]) << "fingerprint " << print << " is split in bucket " << b;
            if (previous && ChainLink::fingerprintOf(previous->hash) != print)
                ended[ChainLink::fingerprintOf(previous->hash)] = true;
            ASSERT_EQ(link.fingerprint(), ChainLink::fingerprintOf(e->hash));
            ASSERT_EQ(link.leadsToLast(), !e->next) << "bucket " << b;
            previous = e;
        }
    }
    EXPECT_EQ(count, table.getCount());
}

// A random mix of inserts and removals over few hashes, checked against the
// order a plain chain gives each hash: newest first, turned round at every
// doubling.
TEST(GroupedChains, KeepsEachHashTogetherInPlainChainOrderThroughDoubling)
{
    GroupedChains table(base::processPageBlocks(), 2); // 4 buckets, doubling past 8, 16, 32, ...
    std::mt19937 random(7);
    // Hashes that share a bucket at every size, and some that share a
    // fingerprint but not a bucket, or a bucket and a fingerprint.
    const std::vector<uint32_t> hashes{0x10000001u, 0x10000002u, 0x10010001u, 0x90000001u,
                                       0x10000000u, 0xF0000003u, 0x10020001u};
    std::vector<Record> records(200);
    std::map<uint32_t, std::vector<int32_t>> expected;
    std::vector<Record*> stored;
    uint32_t threshold = 8;
    for (int32_t step = 0; step < 400; ++step) {
        if (stored.empty() || random() % 3 != 0) {
            if (stored.size() == records.size())
                continue;
            Record* r = nullptr;
            for (Record& candidate : records)
                if (std::find(stored.begin(), stored.end(), &candidate) == stored.end()) {
                    r = &candidate;
                    break;
                }
            r->hash = hashes[random() % hashes.size()];
            r->tag = step;
            table.insert(r);
            stored.push_back(r);
            auto& order = expected[r->hash];
            order.insert(order.begin(), step);
            if (uint32_t(table.getCount()) > threshold) {
                threshold *= 2;
                for (auto& entry : expected)
                    std::reverse(entry.second.begin(), entry.second.end());
            }
        } else {
            const size_t at = random() % stored.size();
            Record* r = stored[at];
            table.remove(r);
            EXPECT_FALSE(r->next);
            stored.erase(stored.begin() + ptrdiff_t(at));
            auto& order = expected[r->hash];
            order.erase(std::find(order.begin(), order.end(), r->tag));
        }
        ASSERT_NO_FATAL_FAILURE(expectGrouped(table));
        for (uint32_t hash : hashes)
            ASSERT_EQ(walk(table, hash), expected[hash]) << "hash " << hash << " at step " << step;
    }
    EXPECT_GT(table.getBucketCount(), 4);
    table.clear();
    EXPECT_EQ(table.getCount(), 0);
    for (uint32_t hash : hashes)
        EXPECT_EQ(table.first(hash), nullptr);
}

TEST(GroupedChains, ANewHashHeadsItsChainAndJoinsNoOtherGroup)
{
    GroupedChains table(base::processPageBlocks(), 4);
    Record a{}, b{}, c{}, d{};
    a.hash = c.hash = 0x10000001u;
    b.hash = d.hash = 0x10000002u;
    for (Record* r : {&a, &b, &c, &d})
        table.insert(r);
    // b headed the chain as a new hash; c joined a's group, d b's.
    EXPECT_EQ(chain(table, 1), (std::vector<const ChainEntry*>{&d, &b, &c, &a}));
    table.remove(&d);
    table.remove(&b);
    EXPECT_EQ(chain(table, 1), (std::vector<const ChainEntry*>{&c, &a}));
    EXPECT_EQ(table.first(0x10000002u), nullptr);
    EXPECT_EQ(table.getCount(), 2);
}

// The walk over a hash's entries decides from the link whether the next
// entry can belong: it must not read one whose fingerprint rules it out.
// Rewriting that entry's hash behind the table's back shows whether it did.
TEST(GroupedChains, TheWalkReadsNoEntryItsLinkRulesOut)
{
    GroupedChains table(base::processPageBlocks(), 4);
    Record older{}, newer{};
    older.hash = 0x10000001u;
    newer.hash = 0x10000002u;
    table.insert(&older);
    table.insert(&newer);
    ASSERT_EQ(newer.next.entry(), &older);
    older.hash = newer.hash;
    EXPECT_EQ(GroupedChains::nextOfHash(&newer), nullptr);

    // Same fingerprint, other hash: the entry is read and told apart.
    Record twin{};
    twin.hash = 0x10010002u;
    table.remove(&newer);
    older.hash = 0x10000001u;
    table.insert(&twin);
    table.insert(&newer);
    ASSERT_EQ(chain(table, 1), (std::vector<const ChainEntry*>{&newer, &twin, &older}));
    EXPECT_TRUE(newer.next.mayHave(newer.hash));
    EXPECT_EQ(GroupedChains::nextOfHash(&newer), nullptr);
    EXPECT_EQ(table.first(0x10010002u), &twin);
    EXPECT_EQ(table.first(0x10020002u), nullptr);

    // A lookup that meets no entry of its hash does not read the last
    // entry when the fingerprint rules it out.
    older.hash = 0x10000003u;
    EXPECT_EQ(table.first(0x10000001u), nullptr);
    older.hash = 0x10000001u;
    EXPECT_EQ(table.first(0x10000001u), &older);
}

// Resident memory of the process, in pages.
long residentPages()
{
    long size = 0;
    long resident = 0;
    std::ifstream("/proc/self/statm") >> size >> resident;
    return resident;
}

// Emptying a large table, as a set dropped whole does, stores nothing into
// its buckets. The entries of a table grown to 2 MiB all share its first
// bucket, so that the rest of its pages were never touched: emptying it
// leaves the process no larger. It is usable at once, from its first size.
TEST(GroupedChains, EmptyingALargeTableTouchesNoneOfItsBuckets)
{
    GroupedChains table{base::processPageBlocks()};
    const int32_t firstBuckets = table.getBucketCount();
    std::vector<Record> records((std::size_t(1) << 19) + 1);
    for (uint32_t i = 0; i < records.size(); ++i) {
        records[i].hash = 0;
        records[i].tag = int32_t(i);
        table.insert(&records[i]);
    }
    const std::size_t bytes = std::size_t(table.getBucketCount()) * sizeof(ChainLink);
    ASSERT_GE(bytes, 2 * base::page_blocks::tableBlocksFrom);
    const long before = residentPages();
    table.clear();
    const long after = residentPages();
    EXPECT_LT(after - before, long(bytes / 4096 / 8)) << "pages made resident by emptying the table";
    EXPECT_EQ(table.getCount(), 0);
    EXPECT_EQ(table.first(0), nullptr);

    Record again{};
    again.hash = 0x12345678u;
    again.tag = -1;
    table.insert(&again);
    EXPECT_EQ(table.getBucketCount(), firstBuckets);
    EXPECT_EQ(walk(table, again.hash), std::vector<int32_t>{-1});
    EXPECT_EQ(table.first(0), nullptr);
}

// A table as large as a page block takes its array from its store, and
// emptying it gives the array back there; the process's store sees none of
// it.
TEST(GroupedChains, LargeArraysAreBlocksOfItsStore)
{
    base::PageBlockStore& process = base::processPageBlocks();
    const std::size_t processCount = process.keptCount();
    const std::size_t processBytes = process.keptBytes();
    base::PageBlockStore own;
    {
        GroupedChains table(own, 17);
        ASSERT_EQ(std::size_t(table.getBucketCount()) * sizeof(ChainLink), base::page_blocks::tableBlocksFrom);
        EXPECT_EQ(own.keptCount(), 0u);
        table.clear();
        EXPECT_EQ(own.keptCount(), 1u);
        EXPECT_EQ(own.keptBytes(), base::page_blocks::tableBlocksFrom);
    }
    EXPECT_EQ(process.keptCount(), processCount);
    EXPECT_EQ(process.keptBytes(), processBytes);
}

} // namespace
