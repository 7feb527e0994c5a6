#include "base/hash.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// Known values, worked out byte by byte from the definition (four-byte
// little-endian blocks k: k *= m, k ^= k >> 24, k *= m, h = h * m ^ k; a tail
// t of one to three bytes: h = h * m ^ t; then h ^= h >> 13, h *= m,
// h ^= h >> 15; h starts as seed ^ n). "abc" is also a published value.
TEST(HashBytes, KnownValues)
{
    struct Case { const char* text; uint32_t n; uint32_t seed; uint32_t hash; };
    const char* fox = "The quick brown fox";
    const Case cases[] = {
        {"", 0, 0, 0},
        {"abc", 3, 0, 0xd4f20b6f},
        {"abcd", 4, 0, 0x26873021},
        // Every tail length, one and two blocks, seeded and not.
        {fox, 0, 0, 0x00000000}, {fox, 0, 0xdeadbeef, 0x5c8efdb6},
        {fox, 1, 0, 0x8ff23180}, {fox, 1, 0xdeadbeef, 0xc54cf5d9},
        {fox, 2, 0, 0x67441c16}, {fox, 2, 0xdeadbeef, 0x50324115},
        {fox, 3, 0, 0x12089460}, {fox, 3, 0xdeadbeef, 0x742f9f2a},
        {fox, 4, 0, 0x24428ef5}, {fox, 4, 0xdeadbeef, 0xf743ed5a},
        {fox, 5, 0, 0xb0a2324f}, {fox, 5, 0xdeadbeef, 0x036b3201},
        {fox, 6, 0, 0xd161c591}, {fox, 6, 0xdeadbeef, 0xc69f3cb3},
        {fox, 7, 0, 0xc5f0345a}, {fox, 7, 0xdeadbeef, 0x6b0e7771},
        {fox, 8, 0, 0x9982cbab}, {fox, 8, 0xdeadbeef, 0x97ab5e0d},
        {fox, 9, 0, 0x28a30146}, {fox, 9, 0xdeadbeef, 0x610c229e},
    };
    for (const Case& c : cases)
        EXPECT_EQ(base::hashBytes(c.text, c.n, c.seed), c.hash)
            << std::string(c.text, c.n) << " seed " << c.seed;
}

TEST(HashBytes, TailIsMixedAfterTheMultiplication)
{
    // With the published order (xor, then multiply) "a" would hash to
    // 0x92685f5e and "abcde" to 0x5f09a8de.
    EXPECT_EQ(base::hashBytes("a", 1, 0), 0xb3d85a25u);
    EXPECT_EQ(base::hashBytes("abcde", 5, 0), 0x446cf0c3u);
}

TEST(HashBytes, SameBytesHashAlikeAtEveryLengthAndAlignment)
{
    std::mt19937 rng(7);
    std::vector<unsigned char> bytes(80);
    for (auto& b : bytes)
        b = static_cast<unsigned char>(rng());
    for (uint32_t offset = 1; offset < 4; ++offset)
        for (uint32_t n = 0; n <= 64; ++n) {
            std::vector<unsigned char> aligned(bytes.begin() + offset, bytes.begin() + offset + n);
            for (uint32_t seed : {0u, 1u, 0xdeadbeefu})
                ASSERT_EQ(base::hashBytes(bytes.data() + offset, n, seed),
                          base::hashBytes(aligned.data(), n, seed))
                    << "offset " << offset << " n " << n << " seed " << seed;
        }
}

TEST(HashBytes, ReadsNoByteBeyondTheInput)
{
    // Exact-size heap blocks: the sanitizer build reports any read past them.
    const uint32_t expected[] = {0xa02f245a, 0x8960bba9, 0x0e31534a, 0xf1087196, 0x08023a91,
                                 0x6b4f26b4, 0xb35b7117, 0xe48ecb38, 0x0780c285};
    for (uint32_t n = 1; n <= 9; ++n) {
        std::unique_ptr<unsigned char[]> block(new unsigned char[n]);
        std::memset(block.get(), 0x5a, n);
        EXPECT_EQ(base::hashBytes(block.get(), n, 3), expected[n - 1]) << n;
    }
}

TEST(HashBytes, ChainedSeedContinuesFromThePreviousHash)
{
    const uint32_t first = base::hashBytes("left", 4, 0);
    EXPECT_EQ(first, 0xb4c0cedau);
    EXPECT_EQ(base::hashBytes("right", 5, first), 0x764a6fa7u);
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
