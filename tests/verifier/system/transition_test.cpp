/*
 * Checks a hash table that chains caller-owned records through their own links, and a table that
 * interns transitions, which are null-terminated arrays of edge pointers. The top bits of a
 * record's hash pick its bucket, so doubling the buckets lowers the shift by one. Interning maps
 * equal arrays to one stored copy, which lets interned transitions be compared by pointer. The
 * other tests cover the free functions on transitions, their printed form and the naming of
 * clocks.
 */
#include "verifier/system/intrusive_hash_table.h"
#include "verifier/system/transition.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "model_builder.h"
#include "verifier/system/edge.h"

namespace {

using testing_support::ProcessBuilder;
using testing_support::TestState;

struct Record : IntrusiveEntry
{
    int32_t payload;
};

// Hashes spread over all 32 bits, so every bucket of a grown table is hit.
uint32_t spread(uint32_t k) { return k * 2654435761u; }

// Compares addresses, not payloads, because the table links the inserted records themselves
// instead of copying them.
bool inBucket(const IntrusiveHashTable& table, int32_t bucket, const IntrusiveEntry* entry)
{
    for (IntrusiveEntry* e = table.bucket(bucket); e != nullptr; e = e->next) {
        if (e == entry)
            return true;
    }
    return false;
}

TEST(IntrusiveHashTable, DefaultTableDoublesPastItsThresholdAndKeepsEveryEntryFindable)
{
    IntrusiveHashTable table;
    // 4096 is 2^12, so the shift is 32 - 12 = 20, and the threshold is twice the bucket count.
    EXPECT_EQ(table.getBucketCount(), 4096);
    EXPECT_EQ(table.getShift(), 20);
    EXPECT_EQ(table.getThreshold(), 8192u);

    // The vector gets its full size at once, since the table keeps pointers to its elements and a
    // reallocation would leave them dangling.
    std::vector<Record> records(8193);
    for (uint32_t k = 0; k < records.size(); ++k) {
        records[k].hash = spread(k);
        records[k].payload = int32_t(k);
        table.insert(&records[k]);
        // At k = 8191 the table holds 8192 entries, which only reaches the threshold; the next
        // insert passes it and doubles the table.
        if (k == 8191) {
            EXPECT_EQ(table.getBucketCount(), 4096);
        }
    }
    EXPECT_EQ(table.getBucketCount(), 8192);
    EXPECT_EQ(table.getShift(), 19);
    EXPECT_EQ(table.getThreshold(), 16384u);
    EXPECT_EQ(table.getCount(), 8193);
    // The index now takes 13 bits instead of 12, so every record has to sit in the bucket that
    // hash >> 19 selects.
    for (const Record& r : records)
        ASSERT_TRUE(inBucket(table, int32_t(r.hash >> 19), &r)) << r.payload;
}

TEST(IntrusiveHashTable, BitsConstructorSizesTheTable)
{
    IntrusiveHashTable table(4);
    EXPECT_EQ(table.getBucketCount(), 16);
    EXPECT_EQ(table.getShift(), 28);
    EXPECT_EQ(table.getThreshold(), 32u);
}

TEST(IntrusiveHashTable, RemoveUnlinksFromHeadMiddleAndSoleChains)
{
    IntrusiveHashTable table(4);
    Record a{}, b{}, c{}, alone{};
    a.hash = b.hash = c.hash = 0x10000000u; // bucket 1
    alone.hash = 0xF0000000u;               // bucket 15
    for (Record* r : {&a, &b, &c, &alone})
        table.insert(r);
    // Chain of bucket 1 is c, b, a.
    table.remove(&b);
    EXPECT_EQ(b.next, nullptr);
    EXPECT_EQ(table.bucket(1), &c);
    EXPECT_EQ(c.next, &a);
    table.remove(&c);
    EXPECT_EQ(table.bucket(1), &a);

    table.remove(&alone);
    EXPECT_EQ(table.bucket(15), nullptr);
    EXPECT_EQ(table.getCount(), 1);
}

TEST(IntrusiveHashTable, TakeBucketClearAndIteration)
{
    IntrusiveHashTable table(4);
    Record r[4]{};
    r[0].hash = r[1].hash = 0x20000000u; // bucket 2
    r[2].hash = 0x50000000u;             // bucket 5
    r[3].hash = 0x00000001u;             // bucket 0
    for (Record& x : r)
        table.insert(&x);

    std::vector<IntrusiveEntry*> seen;
    IntrusiveHashTable::Iterator it(table);
    while (IntrusiveEntry* e = it.next())
        seen.push_back(e);
    // Buckets come in rising order and each chain from its newest entry: bucket 0 gives r[3],
    // bucket 2 gives r[1] then r[0], and bucket 5 gives r[2].
    EXPECT_EQ(seen, (std::vector<IntrusiveEntry*>{&r[3], &r[1], &r[0], &r[2]}));

    EXPECT_EQ(table.takeBucket(7), nullptr);
    EXPECT_EQ(table.getCount(), 4);
    // The whole chain leaves at once, returned by its head, so the count falls from 4 to 2.
    EXPECT_EQ(table.takeBucket(2), &r[1]);
    EXPECT_EQ(table.getCount(), 2);
    EXPECT_EQ(table.bucket(2), nullptr);

    table.clear();
    EXPECT_EQ(table.getCount(), 0);
    IntrusiveHashTable::Iterator empty(table);
    EXPECT_EQ(empty.next(), nullptr);
}

// The fixture shares its name with the tested class, hence the leading :: on the member's type.
// The edges are declared before the table and so outlive it.
class TransitionTable : public ::testing::Test
{
protected:
    Transition intern(Transition t) { return table.intern(t); }

    Edge e1, e2, e3;
    ::TransitionTable table;
};

TEST_F(TransitionTable, EqualArraysInternToOnePointer)
{
    Edge* first[] = {&e1, &e2, nullptr};
    Edge* second[] = {&e1, &e2, nullptr};
    Transition t = intern(first);
    EXPECT_NE(t, first);
    EXPECT_EQ(intern(second), t);
    EXPECT_EQ(intern(t), t);
    EXPECT_EQ(table.count(), 1);

    // The copy does not follow the caller's array.
    first[1] = &e3;
    EXPECT_EQ(t[1], &e2);
    Transition other = intern(first);
    EXPECT_NE(other, t);
    Edge* reversed[] = {&e2, &e1, nullptr};
    EXPECT_NE(intern(reversed), t);
    // The entries are {e1, e2}, {e1, e3} and {e2, e1}; the order of the edges counts.
    EXPECT_EQ(table.count(), 3);
}

TEST_F(TransitionTable, EmptyTransitionHasLengthOneAndIsControllable)
{
    Transition empty = emptyTransition();
    EXPECT_EQ(empty[0], nullptr);
    // The length includes the closing null.
    EXPECT_EQ(transitionLength(empty), 1);
    EXPECT_TRUE(isControllableTransition(empty));
    EXPECT_EQ(emptyTransition(), empty);
    // Every table answers the one empty transition and keeps no copy.
    Edge* none[] = {nullptr};
    EXPECT_EQ(intern(none), empty);
    EXPECT_EQ(table.count(), 0);
}

TEST_F(TransitionTable, TablesOfTwoSystemsShareNothing)
{
    Edge* edges[] = {&e1, nullptr};
    const Transition t = intern(edges);
    {
        ::TransitionTable other;
        EXPECT_EQ(other.count(), 0);
        const Transition copy = other.intern(edges);
        EXPECT_NE(copy, t);
        EXPECT_EQ(other.count(), 1);
    }
    // The other table's end frees only its own copies.
    EXPECT_EQ(t[0], &e1);
    EXPECT_EQ(intern(edges), t);
    EXPECT_EQ(table.count(), 1);
}

TEST_F(TransitionTable, ManyTransitionsStayDistinctAcrossDoubling)
{
    std::vector<Edge> pool(100);
    std::vector<Transition> interned;
    for (std::size_t i = 0; i < pool.size(); ++i) {
        for (std::size_t j = 0; j < pool.size(); ++j) {
            Edge* t[] = {&pool[i], &pool[j], nullptr};
            interned.push_back(intern(t));
        }
    }
    EXPECT_EQ(table.count(), 10000);
    for (std::size_t k = 0; k < interned.size(); ++k) {
        // Pair (i, j) was stored at k = 100 * i + j, so k = 257 rebuilds the array from pool[2]
        // and pool[57]. The answer must be the pointer handed out before the later inserts.
        Edge* t[] = {&pool[k / 100], &pool[k % 100], nullptr};
        ASSERT_EQ(intern(t), interned[k]);
    }
}

TEST_F(TransitionTable, ControllabilityEqualityPrefixAndCopy)
{
    e1.setControllable(true);
    Edge* one[] = {&e1, nullptr};
    Edge* two[] = {&e1, &e2, nullptr};
    // A single edge that is not controllable spoils the whole transition, so two turns true only
    // once e2 is set as well.
    EXPECT_TRUE(isControllableTransition(one));
    EXPECT_FALSE(isControllableTransition(two));
    e2.setControllable(true);
    EXPECT_TRUE(isControllableTransition(two));

    EXPECT_FALSE(equalTransitions(one, two));
    EXPECT_FALSE(equalTransitions(two, one));
    EXPECT_TRUE(isTransitionPrefix(one, two));
    EXPECT_FALSE(isTransitionPrefix(two, one));
    EXPECT_TRUE(isTransitionPrefix(emptyTransition(), two));

    Edge* buffer[3] = {&e3, &e3, &e3};
    // The result is a size in bytes and includes the null, so two edges give three pointers. The
    // e3 filling makes a slot that was not written show up in the comparison below.
    EXPECT_EQ(copyTransition(two, buffer), 3 * sizeof(Edge*));
    EXPECT_TRUE(equalTransitions(buffer, two));
}

TEST_F(TransitionTable, PrintWritesOneLinePerEdge)
{
    ProcessBuilder b(2);
    b.edge(0, 1);
    b.edge(1, 0);
    b.finish();
    b.system->analyseProcesses();
    Edge* t[] = {b.edges[0].get(), b.edges[1].get(), nullptr};
    std::ostringstream expected;
    b.edges[0]->writeText(expected, 0);
    expected << '\n';
    b.edges[1]->writeText(expected, 0);
    expected << '\n';
    std::ostringstream os;
    printTransition(os, t);
    EXPECT_EQ(os.str(), expected.str());
}

TEST(SystemClockAccessor, NamesTheClocksOfTheSystem)
{
    ProcessBuilder b(1); // clock t(0)
    b.system->addClock("x");
    b.system->addClock("y");
    TestState state(b.system.get());
    base::ObjectRef<SystemClockAccessor> clocks(new SystemClockAccessor(*b.system, &state));
    EXPECT_EQ(clocks->getClockName(0), "t(0)");
    EXPECT_EQ(clocks->getClockName(1), "x");
    EXPECT_EQ(clocks->getClockName(2), "y");
    // Clock 0 comes from ProcessBuilder, so x and y are 1 and 2; index 3 has no clock and yields a
    // question mark and the number.
    EXPECT_EQ(clocks->getClockName(3), "?3");
}

} // namespace
