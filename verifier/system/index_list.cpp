/*
 * Appends runs, merging one that starts where the last ends: (4, 3) then (7, 2) gives (4, 5).
 */
#include "verifier/system/index_list.h"

void IndexList::pushRun(int32_t first, int32_t count)
{
    if (count <= 0)
        return;
    if (!runs_.empty() && runs_.back().first + runs_.back().second == first)
        runs_.back().second += count;
    else
        runs_.emplace_back(first, count);
    size_ += std::size_t(count);
}
