/*
 * Handles transitions as null-terminated arrays of edge pointers and keeps one shared copy of each
 * per table. intern() hashes the pointer words, looks for an equal copy in the table and, when
 * there is none, carves a new entry out of the current block, which makeRoom() provides. Entries
 * are not freed one by one; they last as long as the table that owns the blocks. The helpers find
 * the end of an array by its null, so each array passed in must have one.
 */
#include "verifier/system/transition.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "base/hash.h"
#include "verifier/system/edge.h"
#include "verifier/system/intrusive_hash_table.h"
#include "verifier/system/system.h"

namespace {

// The copy of a transition follows the entry header in one block.
Edge** entryEdges(IntrusiveEntry* entry) { return reinterpret_cast<Edge**>(entry + 1); }

// Immutable: read-only storage holds it.
Edge* const terminator[1] = {nullptr};

// The table's blocks double up to this size.
constexpr std::size_t largestBlockBytes = std::size_t(1) << 20;

} // namespace

int32_t transitionLength(Transition t)
{
    int32_t n = 0;
    while (t[n] != nullptr)
        ++n;
    return n + 1;
}

Transition emptyTransition() { return terminator; }

// A new block gives up the unused tail of the old one. Sizes run 4 KiB, 8 KiB and so on up to 1
// MiB, and a request above the current size gets a block of exactly its own size. free_ and left_
// change only after the allocation has succeeded, so a throw leaves the old block in use.
void TransitionTable::makeRoom(std::size_t bytes)
{
    if (bytes <= left_)
        return;
    const std::size_t size = std::max(nextBlockBytes_, bytes);
    blocks_.reserve(blocks_.size() + 1);
    blocks_.push_back(std::unique_ptr<std::byte[]>(new std::byte[size]));
    free_ = blocks_.back().get();
    left_ = size;
    nextBlockBytes_ = std::min(2 * nextBlockBytes_, largestBlockBytes);
}

Transition TransitionTable::intern(Transition t)
{
    if (t[0] == nullptr)
        return terminator;
    int32_t n = transitionLength(t);
    // The terminator is hashed and copied too: two edges give n = 3, which is 24 bytes with 8-byte
    // pointers.
    std::size_t bytes = std::size_t(n) * sizeof(Edge*);
    uint32_t h = base::hashBytes(t, uint32_t(bytes), 0);
    for (IntrusiveEntry* e = table_.bucket(table_.bucketOf(h)); e != nullptr; e = e->next) {
        if (e->hash == h && equalTransitions(entryEdges(e), t))
            return entryEdges(e);
    }
    // Header and pointer array both take whole multiples of a pointer's alignment, so the entry
    // carved after this one starts aligned as well.
    const std::size_t entryBytes = sizeof(IntrusiveEntry) + bytes;
    makeRoom(entryBytes);
    auto* entry = reinterpret_cast<IntrusiveEntry*>(free_);
    entry->hash = h;
    std::memcpy(entryEdges(entry), t, bytes);
    // Taken only once it is in the table: when the table cannot grow, the
    // room stays free.
    table_.insert(entry);
    free_ += entryBytes;
    left_ -= entryBytes;
    return entryEdges(entry);
}

bool equalTransitions(Transition a, Transition b)
{
    if (a == b)
        return true;
    // Neither array is read past its null: if one ends first, its null differs from the other's
    // edge and the loop stops there.
    for (int32_t k = 0;; ++k) {
        if (a[k] != b[k])
            return false;
        if (a[k] == nullptr)
            return true;
    }
}

bool isTransitionPrefix(Transition a, Transition b)
{
    if (a == b)
        return true;
    // If b ends first, its null differs from a[k], so b is not overrun. {e1} is a prefix of {e1,
    // e2}, but not the other way round: at k = 1, e2 meets the null.
    for (int32_t k = 0; a[k] != nullptr; ++k) {
        if (a[k] != b[k])
            return false;
    }
    return true;
}

bool isControllableTransition(Transition t)
{
    for (int32_t k = 0; t[k] != nullptr; ++k) {
        if (!t[k]->isControllable())
            return false;
    }
    return true;
}

// The buffer must have room for transitionLength(t) pointers and must not overlap t, as memcpy
// requires.
std::size_t copyTransition(Transition t, Edge** buffer)
{
    std::size_t bytes = std::size_t(transitionLength(t)) * sizeof(Edge*);
    std::memcpy(buffer, t, bytes);
    return bytes;
}

void printTransition(std::ostream& os, Transition t)
{
    for (int32_t k = 0; t[k] != nullptr; ++k) {
        t[k]->writeText(os, 0);
        os << '\n';
    }
}

SystemClockAccessor::SystemClockAccessor(const System& system, PublicState* state)
    : system_(&system),
      count_(system.getClockCount()),
      map_(new int32_t[std::size_t(system.getClockCount())])
{
    const std::vector<int32_t>& clocks = system.getClockList();
    for (int32_t k = 0; k < count_; ++k) {
        int32_t index = system.getVariable(clocks[std::size_t(k)])->evaluate(state);
        // A variable that names no clock on this state gets no name.
        map_[k] = index >= 0 ? index : -1;
    }
}

std::string SystemClockAccessor::getClockName(uint32_t clock) const
{
    if (clock < uint32_t(count_)) {
        int32_t position = map_[clock];
        if (position >= 0 && position < count_)
            return system_->getVariable(system_->getClockList()[std::size_t(position)])->getName();
    }
    return "?" + std::to_string(clock);
}
