// Federation representation: sharing, copy-on-write, node lists, hash, text.
#include <gtest/gtest.h>

#include <set>

#include "base/address_sanitizer.h"
#include "dbm/fed.h"
#include "tests/dbm/fed_test_support.h"

using namespace fedtest;

namespace {

TEST(FedRepresentation, ChangedCopyListsMembersReversedAndLeavesOriginal)
{
    const zone_t a = interval(0, false, 1, false);
    const zone_t b = interval(3, false, 4, false);
    const zone_t c = interval(6, false, 7, false);
    fed_t f = fedOf(2, {a, b, c});
    // Copying a federation copies no nodes: both objects point to one header, and its share count
    // rises to 2.
    fed_t g = f;
    EXPECT_EQ(f.header(), g.header());
    EXPECT_EQ(f.header()->shareCount, 2u);

    g.delay();  // unshares even though every member changes

    EXPECT_NE(f.header(), g.header());
    EXPECT_EQ(f.header()->shareCount, 1u);
    EXPECT_EQ(members(f), (std::vector<zone_t>{a, b, c}));
    std::vector<zone_t> gm = members(g);
    ASSERT_EQ(gm.size(), 3u);
    // The expected zones are computed on separate handles, in reversed order. Delay removes the
    // upper bounds, so g must list x >= 6, x >= 3 and x >= 0, while f still has its bounded
    // intervals.
    zone_t ca = c, cb = b, cc = a;
    ca.delay();
    cb.delay();
    cc.delay();
    EXPECT_EQ(gm, (std::vector<zone_t>{ca, cb, cc}));
}

TEST(FedRepresentation, UnsharedCopySharesMemberMatrices)
{
    const zone_t a = interval(0, false, 1, false);
    fed_t f = fedOf(2, {a});
    fed_t g = f;
    // Unsharing duplicates the node list but not the matrices, so the new member still refers to
    // the block of a and raises its count.
    g.unshare();
    EXPECT_TRUE(g.front().sameRepresentation(a));
    EXPECT_EQ(a.representation()->count, 3u);  // a, f's member, g's member

    // A private header is already what unsharing makes: it is kept.
    const dbm::fed_rep_t* header = g.header();
    g.unshare();
    EXPECT_EQ(g.header(), header);
    EXPECT_EQ(g.header()->shareCount, 1u);
    EXPECT_EQ(a.representation()->count, 3u);
}

TEST(FedRepresentation, AssignmentAndResetKeepTheRightDimension)
{
    fed_t f = fedOf(2, {interval(0, false, 1, false)});
    // Assigning an empty zone leaves no member behind, yet the federation takes over the dimension
    // of that zone, here 5 instead of 2.
    f.assignZone(zone_t(5));
    EXPECT_TRUE(f.isEmpty());
    EXPECT_EQ(f.dimension(), 5u);

    fed_t g = fedOf(2, {interval(0, false, 1, false)});
    fed_t h = g;
    // h still shares its header with g at this point, so clearing must detach h and leave g with
    // its member. The dimension stays 2, and only reset changes it.
    h.clear();
    EXPECT_TRUE(h.isEmpty());
    EXPECT_EQ(h.dimension(), 2u);
    EXPECT_EQ(g.size(), 1u);

    h.reset(4);
    EXPECT_EQ(h.dimension(), 4u);
}

TEST(FedRepresentation, AssigningOwnMemberIsSafe)
{
    fed_t f = fedOf(2, {interval(0, false, 1, false), interval(3, false, 4, false)});
    const zone_t expected = interval(3, false, 4, false);
    // The argument sits in the second node of f, which the assignment itself drops. Its matrix
    // must be held before the old list is released, and the expected zone is built separately for
    // the same reason.
    f.assignZone(f.firstNode()->next->zone);
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f.front(), expected);
}

TEST(FedRepresentation, SetOriginAndUnconstrainedChangeNothingWhenAlreadySo)
{
    fed_t f(3);
    f.setOrigin();
    ASSERT_EQ(f.size(), 1u);
    const dbm::fed_rep_t* header = f.header();
    // This handle keeps a second reference to the matrix. A write would therefore have to go to a
    // new block, and the identity check below would notice it even if the values came out the
    // same.
    const zone_t before = f.front();
    f.setOrigin();
    EXPECT_EQ(f.header(), header);
    EXPECT_TRUE(f.front().sameRepresentation(before));

    f.setUnconstrained();
    const zone_t open = f.front();
    f.setUnconstrained();
    EXPECT_TRUE(f.front().sameRepresentation(open));
    EXPECT_TRUE(dbm_isUnconstrained(f.front().matrix(), 3));
}

TEST(FedRepresentation, AssignMatrixMakesOnePrivateMember)
{
    const zone_t a = interval(1, false, 2, false);
    fed_t f = fedOf(2, {interval(5, false, 6, false), interval(7, false, 8, false)});
    f.assignMatrix(a.matrix());
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f.front(), a);
    // A raw matrix pointer carries no reference count to share, so the contents are copied: the
    // member equals a but has its own block.
    EXPECT_FALSE(f.front().sameRepresentation(a));
}

TEST(FedRepresentation, DescribeJoinsMembersInListOrder)
{
    const NamedClocks clocks;
    EXPECT_EQ(fed_t(2).describe(clocks, false), "false");
    fed_t f = fedOf(2, {interval(1, true, 2, false), interval(4, false, 4, false)});
    // The text depends on the bounds: a strict bound is written with <, a closed one with <=, and
    // equal closed bounds at both ends shrink to ==.
    EXPECT_EQ(f.describe(clocks, false), "(1<x && x<=2) || (x==4)");
}

TEST(FedRepresentation, HashIgnoresMemberOrder)
{
    const zone_t a = interval(0, false, 1, false);
    const zone_t b = interval(3, false, 4, false);
    fed_t f = fedOf(2, {a, b});
    fed_t g = fedOf(2, {b, a});
    EXPECT_EQ(f.hash(7), g.hash(7));
    EXPECT_NE(f.hash(7), fedOf(2, {a}).hash(7));
    EXPECT_EQ(fed_t(2).hash(0), fed_t(3).hash(0));  // both hash the empty array

    // Equal matrices in distinct blocks hash alike: the contents count.
    EXPECT_EQ(f.hash(7), fedOf(2, {zone_t(a.matrix(), 2), zone_t(b.matrix(), 2)}).hash(7));
    // An emptied member not yet unlinked is hashed too, in any position.
    const fed_t withEmpty = fedOf(2, {a, zone_t(2), b});
    EXPECT_EQ(withEmpty.hash(7), fedOf(2, {zone_t(2), b, a}).hash(7));
    EXPECT_NE(withEmpty.hash(7), f.hash(7));
}

TEST(FedRepresentation, HashOfVeryManyMembers)
{
    // Far more members than fit the stack scratch: the hash falls back to
    // the heap and still ignores the order.
    fed_t f(2);
    fed_t g(2);
    std::vector<zone_t> zones;
    // The intervals are [0, 1], [3, 4] and so on up to [897, 898], all disjoint, so the 300
    // members are all different.
    for (int i = 0; i < 300; ++i) zones.push_back(interval(3 * i, false, 3 * i + 1, false));
    for (const zone_t& z : zones) {
        dbm::fed_node_t* n = fed_t::allocateNode(nullptr);
        n->zone = z;
        f.pushNode(n);
    }
    // Pushing the same zones in the opposite order gives g the reversed list of f. The matrices
    // are shared between both, so order is the only difference the hash could see.
    for (auto it = zones.rbegin(); it != zones.rend(); ++it) {
        dbm::fed_node_t* n = fed_t::allocateNode(nullptr);
        n->zone = *it;
        g.pushNode(n);
    }
    EXPECT_EQ(f.hash(1), g.hash(1));
    EXPECT_EQ(f.compareMembers(g), dbm::EQUAL);
}

TEST(FedRepresentation, NodePoolReusesTheLastReleasedRecordFirst)
{
#ifdef KORVEN_ADDRESS_SANITIZER
    GTEST_SKIP() << "under the address sanitizer each record comes from the heap";
#endif
    std::vector<dbm::fed_node_t*> taken;
    // No record is released during the loop, so a set of 601 different pointers shows that none
    // was handed out twice.
    std::set<dbm::fed_node_t*> distinct;
    for (int i = 0; i < 601; ++i) {
        taken.push_back(fed_t::allocateNode(nullptr));
        distinct.insert(taken.back());
    }
    EXPECT_EQ(distinct.size(), 601u);
    dbm::fed_node_t* a = taken[10];
    dbm::fed_node_t* b = taken[20];
    // The records come back last in, first out: a is released before b, so the next request gets b
    // and the one after it gets a.
    fed_t::freeNode(a);
    fed_t::freeNode(b);
    EXPECT_EQ(fed_t::allocateNode(nullptr), b);
    EXPECT_EQ(fed_t::allocateNode(nullptr), a);
    // The two records released above have been taken again, so each pointer in the list is in use
    // exactly once and may be freed once here.
    for (dbm::fed_node_t* n : taken) fed_t::freeNode(n);
}

TEST(FedRepresentation, NodeListOperations)
{
    const zone_t a = interval(0, false, 1, false);
    const zone_t b = interval(3, false, 4, false);
    const zone_t c = interval(6, false, 7, false);

    // detach and attach round trip; attach in a new order
    fed_t f = fedOf(2, {a, b, c});
    dbm::fed_node_t* nodes[3];
    // The array must have room for every member. After the call the nodes belong to the caller,
    // and the federation is empty until they are attached again.
    ASSERT_EQ(f.detachNodes(nodes), 3u);
    EXPECT_TRUE(f.isEmpty());
    dbm::fed_node_t* reordered[3] = {nodes[2], nodes[0], nodes[1]};
    // The nodes are linked in array order, so the third, first and second node give the list c, a,
    // b.
    f.attachNodes(reordered, 3);
    EXPECT_EQ(members(f), (std::vector<zone_t>{c, a, b}));

    // findMember and removeMember go by identity of the representation
    const dbm::fed_node_t* found = nullptr;
    EXPECT_TRUE(f.findMember(a, &found));
    EXPECT_TRUE(found->zone.sameRepresentation(a));
    // This zone has the same bounds as a but its own matrix block, so lookup and removal must both
    // miss it.
    const zone_t equalButDistinct = interval(0, false, 1, false);
    EXPECT_FALSE(f.findMember(equalButDistinct, nullptr));
    EXPECT_FALSE(f.removeMember(equalButDistinct));
    EXPECT_TRUE(f.removeMember(a));
    EXPECT_EQ(members(f), (std::vector<zone_t>{c, b}));

    const entry_t* ms[2];
    f.memberMatrices(ms);
    EXPECT_EQ(ms[0], c.matrix());
    EXPECT_EQ(ms[1], b.matrix());
}

TEST(FedRepresentation, TakeMembersPutsTheShorterListFirst)
{
    const zone_t a = interval(0, false, 1, false);
    const zone_t b = interval(3, false, 4, false);
    const zone_t c = interval(6, false, 7, false);
    struct Case {
        const char* name;
        std::vector<zone_t> mine, theirs, expected;
        int how;  // 0 takeMembers, 1 front, 2 back
    };
    // The last two cases are chosen so that takeMembers would give another order: it would put {a}
    // before {b, c} and {c} before {a, b}, while the fixed variants ignore the sizes.
    const Case cases[] = {
        {"shorter other first", {a, b}, {c}, {c, a, b}, 0},
        {"equal sizes: this first", {a}, {c}, {a, c}, 0},
        {"shorter this first", {a}, {b, c}, {a, b, c}, 0},
        {"front", {a}, {b, c}, {b, c, a}, 1},
        {"back", {a, b}, {c}, {a, b, c}, 2},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        fed_t mine(2), theirs(2);
        // uniteWithZone puts a new member in front, so inserting from the back reproduces the
        // order written in the table.
        for (auto it = tc.mine.rbegin(); it != tc.mine.rend(); ++it) mine.uniteWithZone(*it);
        for (auto it = tc.theirs.rbegin(); it != tc.theirs.rend(); ++it) theirs.uniteWithZone(*it);
        if (tc.how == 0) mine.takeMembers(theirs);
        if (tc.how == 1) mine.takeMembersFront(theirs);
        if (tc.how == 2) mine.takeMembersBack(theirs);
        EXPECT_EQ(members(mine), tc.expected);
        EXPECT_TRUE(theirs.isEmpty());
    }
}

TEST(FedRepresentation, TakeMembersLeavesASharerOfTheOtherIntact)
{
    fed_t mine = fedOf(2, {interval(0, false, 1, false)});
    fed_t theirs = fedOf(2, {interval(3, false, 4, false), interval(6, false, 7, false)});
    // This copy keeps the header of theirs in use, so its nodes cannot simply be moved into mine.
    // The sharer must still list both members afterwards.
    const fed_t sharer = theirs;
    mine.takeMembers(theirs);
    EXPECT_EQ(mine.size(), 3u);
    EXPECT_TRUE(theirs.isEmpty());
    EXPECT_EQ(sharer.size(), 2u);
}

TEST(FedRepresentation, InternMembersSharesEqualMatrices)
{
    const zone_t a = interval(0, false, 1, false);
    const zone_t a2 = interval(0, false, 1, false);
    fed_t f = fedOf(2, {a});
    fed_t g = fedOf(2, {a2});
    // The two zones start with equal contents in separate blocks. Interning works across
    // federations: after both calls, the members refer to one common block.
    f.internMembers();
    g.internMembers();
    EXPECT_TRUE(f.front().sameRepresentation(g.front()));
}

TEST(FedRepresentation, OnlyTheLastCopyReturnsTheHeader)
{
    const zone_t a = interval(0, false, 1, false);
    // The pointer is declared outside the scope so that it can still be compared after f is gone.
    // From then on it is used as an address and not dereferenced.
    dbm::fed_rep_t* header = nullptr;
    {
        fed_t f = fedOf(2, {a});
        header = f.header();
        {
            const fed_t g = f;
            EXPECT_EQ(header->shareCount, 2u);
        }
        EXPECT_EQ(header->shareCount, 1u);
        // The copy g shared the whole header and added no reference to the matrix, so the count is
        // 2 both before and after its end: a itself and the one member.
        EXPECT_EQ(a.representation()->count, 2u);
    }
    EXPECT_EQ(a.representation()->count, 1u);  // the member was released
#ifndef KORVEN_ADDRESS_SANITIZER
    // (Under the address sanitizer the header goes back to the heap, where
    // the leak check would see it stay.)
    const fed_t next(2);
    EXPECT_EQ(next.header(), header);  // the header went back to its pool
#endif
}

TEST(FedRepresentation, EmptyMembersAreFoundAndRemoved)
{
    fed_t f = fedOf(2, {interval(0, false, 1, false), zone_t(2), interval(3, false, 4, false)});
    EXPECT_TRUE(f.hasEmptyMember());
    // The copy shares the header during the removal, so f must unshare before unlinking. The copy
    // still counts 3 members because size includes the empty one.
    const fed_t before = f;
    f.removeEmptyMembers();
    EXPECT_FALSE(f.hasEmptyMember());
    EXPECT_EQ(f.size(), 2u);
    EXPECT_EQ(before.size(), 3u);
}

}  // namespace
