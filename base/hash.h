#ifndef KORVEN_BASE_HASH_H
#define KORVEN_BASE_HASH_H

#include <cstdint>
#include <cstdlib>
#include <new>

namespace base {

// 32-bit hash of n bytes continued from a seed (MurmurHash2 with m =
// 0x5bd1e995, except that a 1-3 byte tail is mixed as h = (h * m) ^ tail).
// Reads exactly the n bytes given. Nothing stored or sent depends on the
// values, only on their determinism within one run.
uint32_t hashBytes(const void* data, uint32_t n, uint32_t seed);

// Bucket tables. A table is an array of node pointers whose length is a
// power of two, with mask = length - 1. Nodes belong to the table's owner and
// carry:
//   singly linked: next (Node*), hash (uint32_t)
//   doubly linked: next (Node*), back (Node**: the slot or next field that
//                  points at this node), hash (uint32_t)
// The hash word must hold, at every table size the table reaches, the bit that
// selects between bucket i and i + old size; its other bits may carry the
// owner's own information. Node layouts may simply derive from the helpers.
template <typename Node>
struct SinglyLinkedNode
{
    Node* next;
    uint32_t hash;
};

template <typename Node>
struct DoublyLinkedNode
{
    Node* next;
    Node** back;
    uint32_t hash;
};

// Zeroed bucket array of count entries; growth and freeBuckets release it.
template <typename Node>
Node** allocateBuckets(uint32_t count)
{
    void* p = std::calloc(count, sizeof(Node*));
    if (!p)
        throw std::bad_alloc();
    return static_cast<Node**>(p);
}

template <typename Node>
void freeBuckets(Node** buckets) noexcept
{
    std::free(buckets);
}

// Doubles the table in one pass: every node of old bucket i, in chain order,
// is pushed at the front of bucket i or i + old size, by the hash bit of value
// old size. Nodes are moved, not copied; chains come out reversed. push(slot,
// node) puts node at the front of the chain slot heads.
template <typename Node, typename Push>
void growTable(Node*** buckets, uint32_t* mask, Push push)
{
    const uint32_t oldCount = *mask + 1;
    Node** old = *buckets;
    Node** table = allocateBuckets<Node>(2 * oldCount);
    for (uint32_t i = 0; i < oldCount; ++i) {
        Node* node = old[i];
        while (node) {
            Node* next = node->next;
            push(&table[i + (node->hash & oldCount)], node);
            node = next;
        }
    }
    freeBuckets(old);
    *buckets = table;
    *mask = 2 * *mask + 1;
}

template <typename Node>
void growSinglyLinkedTable(Node*** buckets, uint32_t* mask)
{
    growTable(buckets, mask, [](Node** slot, Node* node) {
        node->next = *slot;
        *slot = node;
    });
}

template <typename Node>
void growDoublyLinkedTable(Node*** buckets, uint32_t* mask)
{
    growTable(buckets, mask, [](Node** slot, Node* node) {
        node->next = *slot;
        if (*slot)
            (*slot)->back = &node->next;
        node->back = slot;
        *slot = node;
    });
}

} // namespace base

#endif
