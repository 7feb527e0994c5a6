#ifndef KORVEN_VERIFIER_CHECKER_ENTRY_POOL_H
#define KORVEN_VERIFIER_CHECKER_ENTRY_POOL_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "verifier/system/exceptions.h"
#include "verifier/system/intrusive_hash_table.h"
#include "verifier/system/symbolic_state.h"

// Entries of a depth-first path, made in blocks and kept on a free list
// (linked through their `below` field) once removed, so that a push
// allocates nothing once the path was that deep before. Each block is twice
// the last: few blocks however deep the path.
template <class Entry>
class EntryPool
{
public:
    // An entry whose `next` is null; its other fields are as last left.
    Entry* take()
    {
        if (!free_) {
            std::unique_ptr<Entry[]> block(new Entry[nextBlockSize_]);
            for (std::size_t i = 0; i < nextBlockSize_; ++i) {
                block[i].below = free_;
                free_ = &block[i];
            }
            blocks_.push_back(std::move(block));
            nextBlockSize_ *= 2;
        }
        Entry* entry = free_;
        free_ = entry->below;
        entry->next = nullptr;
        return entry;
    }

    void give(Entry* entry)
    {
        entry->below = free_;
        free_ = entry;
    }

private:
    Entry* free_ = nullptr;
    std::vector<std::unique_ptr<Entry[]>> blocks_;
    std::size_t nextBlockSize_ = 64;
};

// An entry for a new top of a depth-first path, already in the path's hash
// table: the table may fail to grow its bucket array, and then neither the
// path nor the table holds the entry, so that clearing the path finds every
// entry it meets in the table. The caller fills the entry and makes it the
// top; nothing it does then can fail.
template <class Entry>
Entry* takePathEntry(IntrusiveHashTable& table, EntryPool<Entry>& pool, uint32_t hash)
{
    Entry* entry = pool.take();
    entry->hash = hash;
    try {
        table.insert(entry);
    } catch (...) {
        pool.give(entry);
        throw;
    }
    return entry;
}

// Takes the top entry off a depth-first path: out of the path's hash table,
// its state back to the state pool (the path owns the states it explores),
// and the entry onto the free list without references to what it held.
template <class Entry>
void removePathTop(Entry*& top, IntrusiveHashTable& table, EntryPool<Entry>& pool)
{
    Entry* entry = top;
    top = entry->below;
    table.remove(entry);
    SymbolicState::recycle(entry->state);
    entry->state = nullptr;
    entry->transition = nullptr;
    entry->constraint = nullptr;
    pool.give(entry);
}

// The operations both depth-first paths share: the top entry into the
// passed list, and the whole path gone. `stack` names the path in the
// faults.
template <class Entry, class Passed>
void passPathTop(Entry*& top, Passed* passed, IntrusiveHashTable& table, EntryPool<Entry>& pool,
                 const char* stack)
{
    if (!top)
        throw Bug(std::string("pop on an empty ") + stack);
    if (!passed)
        throw Bug(std::string("The ") + stack + " has no passed list");
    passed->add(top->state);
    removePathTop(top, table, pool);
}

template <class Entry>
void clearPath(Entry*& top, IntrusiveHashTable& table, EntryPool<Entry>& pool)
{
    while (top)
        removePathTop(top, table, pool);
}

#endif
