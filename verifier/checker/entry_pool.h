#ifndef KORVEN_VERIFIER_CHECKER_ENTRY_POOL_H
#define KORVEN_VERIFIER_CHECKER_ENTRY_POOL_H

#include <cstddef>
#include <memory>
#include <vector>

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

#endif
