/*
 * Stores a sequence of integers as (first, length) runs and plays it back one index at a time.
 * Appending goes through pushRun, which extends the last run where it can, while the iterator
 * walks run by run with an offset into the current one. Duplicates and descending indices start
 * new runs, so the listing order is kept.
 */
#ifndef KORVEN_VERIFIER_SYSTEM_INDEX_LIST_H
#define KORVEN_VERIFIER_SYSTEM_INDEX_LIST_H

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <utility>
#include <vector>

// Variable indices in the order they were listed, held as runs of
// consecutive indices, so that the million cells of an array take one run.
class IndexList
{
public:
    class const_iterator
    {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = int32_t;
        using difference_type = std::ptrdiff_t;
        using pointer = const int32_t*;
        using reference = int32_t;

        const_iterator() = default;
        const_iterator(const std::vector<std::pair<int32_t, int32_t>>* runs, std::size_t run)
            : runs_(runs), run_(run)
        {
        }
        int32_t operator*() const { return (*runs_)[run_].first + offset_; }
        const_iterator& operator++()
        {
            // Stepping off a run resets the offset, so the position after the final run is
            // (runs_.size(), 0), exactly what end() builds. No run is empty, since pushRun drops
            // counts below 1.
            if (++offset_ == (*runs_)[run_].second) {
                ++run_;
                offset_ = 0;
            }
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator old = *this;
            ++*this;
            return old;
        }
        bool operator==(const const_iterator& other) const
        {
            // Only the position is compared, so both iterators must come from the same list.
            return run_ == other.run_ && offset_ == other.offset_;
        }

    private:
        const std::vector<std::pair<int32_t, int32_t>>* runs_ = nullptr;
        std::size_t run_ = 0;
        int32_t offset_ = 0;
    };

    void push_back(int32_t index) { pushRun(index, 1); }
    // Indices first .. first + count - 1.
    void pushRun(int32_t first, int32_t count);
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const_iterator begin() const { return const_iterator(&runs_, 0); }
    const_iterator end() const { return const_iterator(&runs_, runs_.size()); }

private:
    // (first index, length) of each run.
    std::vector<std::pair<int32_t, int32_t>> runs_;
    std::size_t size_ = 0;
};

#endif
