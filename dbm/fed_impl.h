// Shared helpers of the federation sources (not part of the public interface).
#pragma once

#include <cstddef>
#include <cstdint>

#include "dbm/fed.h"

namespace dbm::fedimpl {

// Unlinks and releases the node that *link points to; returns the next node.
inline fed_node_t* unlinkNode(fed_node_t** link)
{
    fed_node_t* node = *link;
    *link = node->next;
    fed_t::freeNode(node);
    return *link;
}

// A header on the stack for a temporary list of nodes. It owns the nodes
// left on its list when it goes, so that a list under construction is given
// back when memory runs out; whoever takes the nodes clears `first`.
struct local_rep_t : fed_rep_t {
    explicit local_rep_t(uint32_t d, uint32_t s = 0, fed_node_t* f = nullptr)
    {
        size = s;
        first = f;
        shareCount = 1;
        dim = d;
    }
    local_rep_t(const local_rep_t&) = delete;
    local_rep_t& operator=(const local_rep_t&) = delete;
    ~local_rep_t() { fed_t::freeNodes(first); }
};

fed_node_t* lastNode(fed_node_t* list);

// Joins two lists, walking the shorter one (ties walk a), as the union and
// subtraction do; returns the head. The caller adds the sizes.
fed_node_t* joinShorterFirst(fed_node_t* a, uint32_t sizeA, fed_node_t* b, uint32_t sizeB);

// z minus b, for a non-empty z of at least two dimensions that b is known to
// overlap (b inside z, say): the overlap test is skipped.
fed_t subtractFromContaining(const zone_t& z, const entry_t* b);

// A matrix argument may belong to one of the federation's own members, which
// the operation could release while still reading the matrix: a copy of that
// member's zone keeps the matrix alive (an empty zone when m is foreign).
zone_t holdMatrix(const fed_rep_t* rep, const entry_t* m);

}  // namespace dbm::fedimpl
