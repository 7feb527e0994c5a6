#include "base/hash.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// Byte-at-a-time statement of the hash, independent of the word loads.
uint32_t referenceHash(const unsigned char* p, uint32_t n, uint32_t seed)
{
    const uint32_t m = 0x5bd1e995;
    uint32_t h = seed ^ n;
    uint32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        uint32_t k = p[i] | p[i + 1] << 8 | p[i + 2] << 16 | uint32_t(p[i + 3]) << 24;
        k *= m;
        k ^= k >> 24;
        k *= m;
        h = (h * m) ^ k;
    }
    if (i < n) {
        uint32_t t = 0;
        for (uint32_t s = 0; i < n; ++i, s += 8)
            t |= uint32_t(p[i]) << s;
        h = (h * m) ^ t;
    }
    h ^= h >> 13;
    h *= m;
    h ^= h >> 15;
    return h;
}

TEST(HashBytes, KnownValues)
{
    struct Case { const char* text; uint32_t seed; uint32_t hash; };
    const Case cases[] = {
        {"", 0, 0},
        {"abc", 0, 0xd4f20b6f},
        {"abcd", 0, 0x26873021},
    };
    for (const Case& c : cases)
        EXPECT_EQ(base::hashBytes(c.text, std::strlen(c.text), c.seed), c.hash) << c.text;
}

TEST(HashBytes, TailIsMixedAfterTheMultiplication)
{
    // With the published order (xor, then multiply) "a" with seed 0 would give
    // another value; the tail of 1 to 3 bytes is multiplied in first.
    const unsigned char five[] = {'a', 'b', 'c', 'd', 'e'};
    const uint32_t m = 0x5bd1e995;
    uint32_t h = 5;
    uint32_t k = 0x64636261u * m;
    k ^= k >> 24;
    k *= m;
    h = (h * m) ^ k;
    h = (h * m) ^ 'e';
    h ^= h >> 13;
    h *= m;
    h ^= h >> 15;
    EXPECT_EQ(base::hashBytes(five, 5, 0), h);
    EXPECT_NE(base::hashBytes(five, 5, 0), base::hashBytes(five, 4, 0));
}

TEST(HashBytes, MatchesByteWiseStatementAtEveryLengthAndAlignment)
{
    std::mt19937 rng(7);
    std::vector<unsigned char> bytes(80);
    for (auto& b : bytes)
        b = static_cast<unsigned char>(rng());
    for (uint32_t offset = 0; offset < 4; ++offset)
        for (uint32_t n = 0; n <= 64; ++n)
            for (uint32_t seed : {0u, 1u, 0xdeadbeefu})
                ASSERT_EQ(base::hashBytes(bytes.data() + offset, n, seed),
                          referenceHash(bytes.data() + offset, n, seed))
                    << "offset " << offset << " n " << n << " seed " << seed;
}

TEST(HashBytes, ReadsNoByteBeyondTheInput)
{
    // Exact-size heap blocks: the sanitizer build reports any read past them.
    for (uint32_t n = 1; n <= 9; ++n) {
        std::unique_ptr<unsigned char[]> block(new unsigned char[n]);
        std::memset(block.get(), 0x5a, n);
        EXPECT_EQ(base::hashBytes(block.get(), n, 3), referenceHash(block.get(), n, 3));
    }
}

TEST(HashBytes, ChainedSeedDiffersFromSingleCall)
{
    const char* a = "left";
    const char* b = "right";
    uint32_t first = base::hashBytes(a, 4, 0);
    EXPECT_EQ(base::hashBytes(b, 5, first), referenceHash(reinterpret_cast<const unsigned char*>(b), 5, first));
}

struct SNode : base::SinglyLinkedNode<SNode> {};
struct DNode : base::DoublyLinkedNode<DNode> {};

template <typename Node>
std::vector<std::vector<uint32_t>> chains(Node** buckets, uint32_t mask)
{
    std::vector<std::vector<uint32_t>> out(mask + 1);
    for (uint32_t i = 0; i <= mask; ++i)
        for (Node* n = buckets[i]; n; n = n->next)
            out[i].push_back(n->hash);
    return out;
}

template <typename Node>
void insertFront(Node** buckets, uint32_t mask, Node* node)
{
    Node** slot = &buckets[node->hash & mask];
    node->next = *slot;
    if constexpr (requires { node->back; }) {
        if (*slot)
            (*slot)->back = &node->next;
        node->back = slot;
    }
    *slot = node;
}

// Every node's back link must point at the pointer that reaches it.
void checkBackLinks(DNode** buckets, uint32_t mask)
{
    for (uint32_t i = 0; i <= mask; ++i) {
        DNode** expected = &buckets[i];
        for (DNode* n = buckets[i]; n; n = n->next) {
            ASSERT_EQ(n->back, expected) << "bucket " << i << " hash " << n->hash;
            expected = &n->next;
        }
    }
}

template <typename Node>
class BucketTable : public ::testing::Test {};
using NodeTypes = ::testing::Types<SNode, DNode>;
TYPED_TEST_SUITE(BucketTable, NodeTypes);

TYPED_TEST(BucketTable, DoublingSplitsByTheOldSizeBitAndReversesChains)
{
    using Node = TypeParam;
    struct Case
    {
        uint32_t mask;
        std::vector<std::vector<uint32_t>> before; // chains as built
        std::vector<std::vector<uint32_t>> after;
    };
    const Case cases[] = {
        {0, {{0, 1, 3}}, {{0}, {3, 1}}},
        {0, {{}}, {{}, {}}},
        {1, {{0, 2, 4, 6}, {1, 3}}, {{4, 0}, {1}, {6, 2}, {3}}},
        {3, {{}, {5, 1}, {}, {3}}, {{}, {1}, {}, {3}, {}, {5}, {}, {}}},
    };
    for (const Case& c : cases) {
        std::vector<Node> nodes;
        for (auto& chain : c.before)
            for (uint32_t h : chain)
            {
                Node n{};
                n.hash = h;
                nodes.push_back(n);
            }
        uint32_t mask = c.mask;
        Node** buckets = base::allocateBuckets<Node>(mask + 1);
        // Insert in reverse so each chain reads as listed.
        std::size_t k = nodes.size();
        for (auto chain = c.before.rbegin(); chain != c.before.rend(); ++chain)
            for (std::size_t j = 0; j < chain->size(); ++j)
                insertFront(buckets, mask, &nodes[--k]);
        ASSERT_EQ(chains(buckets, mask), c.before);

        if constexpr (std::is_same_v<Node, DNode>)
            base::growDoublyLinkedTable(&buckets, &mask);
        else
            base::growSinglyLinkedTable(&buckets, &mask);
        EXPECT_EQ(mask, 2 * c.mask + 1);
        EXPECT_EQ(chains(buckets, mask), c.after);
        if constexpr (std::is_same_v<Node, DNode>)
            checkBackLinks(buckets, mask);
        base::freeBuckets(buckets);
    }
}

TEST(BucketTable, HashWordMayCarryOtherBitsBelowTheSelector)
{
    // The zone table keeps its own data in the low bits and starts large.
    uint32_t mask = 32767;
    DNode** buckets = base::allocateBuckets<DNode>(mask + 1);
    DNode a{};
    DNode b{};
    a.hash = (1u << 15) | 7;
    b.hash = 7;
    buckets[0] = &a;
    a.back = &buckets[0];
    a.next = &b;
    b.back = &a.next;
    base::growDoublyLinkedTable(&buckets, &mask);
    EXPECT_EQ(buckets[0], &b);
    EXPECT_EQ(buckets[32768], &a);
    checkBackLinks(buckets, mask);
    base::freeBuckets(buckets);
}

} // namespace
