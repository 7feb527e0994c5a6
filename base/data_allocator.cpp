/*
 * Hands out blocks of words from a growing series of pools and takes them back. The header's
 * inline allocate and deallocate move bump_ or use a free list in heads_; the slow path here
 * brings in a new pool and turns the rest of the old one into a free block. pools_, sizes_ and
 * byAddress_ describe the same pools and must change together, the current pool last in the first
 * two. Free blocks are linked by pool index, which indexOf works out from the address. How far a
 * pool may have been written is reported to the page block store when it goes back.
 */
#include "base/data_allocator.h"

#include "base/debug.h"
#include "base/file_stream_buffer.h"
#include "base/page_blocks.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <new>

namespace base {

namespace {

// std::less orders pointers into different pools too, where the built-in < promises nothing.
bool addressLess(const uint32_t* a, const uint32_t* b) { return std::less<const uint32_t*>()(a, b); }

} // namespace

uint32_t* DataAllocator::newPool(uint32_t words, std::size_t& touched)
{
    std::size_t bytes;
    auto* pool = static_cast<uint32_t*>(pageBlocks_.take(std::size_t(words) * 4, bytes));
    // A partly written word counts as touched, so 10 bytes make 3 words; the count never exceeds
    // the pool.
    touched = std::min(std::size_t(words), (bytes + 3) / 4);
    return pool;
}

void DataAllocator::dropPool(uint32_t* pool, uint32_t words, std::size_t used) noexcept
{
    pageBlocks_.give(pool, std::size_t(words) * 4, used * 4);
}

// The first pool is mapped by the first allocation: a set a search never
// stores into takes no address space from the memory budget.
DataAllocator::DataAllocator(PageBlockStore& pageBlocks)
    : pageBlocks_(pageBlocks),
      heads_(initialTableSize, endOfList),
      bump_(nullptr),
      end_(nullptr),
      top_(nullptr),
      nextPoolWords_(firstPoolWords)
{
}

DataAllocator::~DataAllocator()
{
    if (pools_.empty())
        return;
    // The current pool reports its highest use; older pools go back as touched to their full size.
    dropPool(pools_.back(), sizes_.back(), currentTouched());
    for (std::size_t i = 0; i + 1 < pools_.size(); ++i)
        dropPool(pools_[i], sizes_[i], sizes_[i]);
}

std::size_t DataAllocator::currentTouched() const
{
    // allocate moves bump_ without raising top_, and deallocate raises top_ before it lowers
    // bump_, so the larger of the two is the high mark.
    return std::size_t(std::max(bump_, top_) - currentStart());
}

// Tries the current pool first and searches the others by address. Word 5 of pool 2 gives 2 << 22
// | 5 = 8388613.
uint32_t DataAllocator::indexOf(const uint32_t* block) const
{
    uint32_t number;
    const uint32_t* start = currentStart();
    if (!addressLess(block, start) && addressLess(block, start + sizes_.back())) {
        number = uint32_t(pools_.size() - 1);
    } else {
        auto it = std::upper_bound(byAddress_.begin(), byAddress_.end(), block,
                                   [](const uint32_t* b, const std::pair<uint32_t*, uint32_t>& pool) {
                                       return addressLess(b, pool.first);
                                   });
        // upper_bound finds the first pool that starts above the block, so the one before it holds
        // the block. A block from no pool might have nothing before it.
        start = (it - 1)->first;
        number = (it - 1)->second;
    }
    return number << offsetBits | uint32_t(block - start);
}

void DataAllocator::growHeads(uint32_t n)
{
    // The spare entries save a resize for slightly larger sizes: n = 200 makes lists for sizes 0
    // to 207.
    if (n >= heads_.size())
        heads_.resize(n + 8, endOfList);
}

void DataAllocator::pushFree(uint32_t* block, uint32_t n) noexcept
{
    // Sizes are given their lists when handed out; a block of another size
    // stays unused rather than allocate on the way out.
    if (n >= heads_.size())
        return;
    // The link overwrites the block's first word, so that content is lost once the block is freed.
    block[0] = heads_[n];
    heads_[n] = indexOf(block);
}

uint32_t* DataAllocator::allocateInNewPool(uint32_t n)
{
    // Pool numbers therefore end at 1022, and no index can equal endOfList.
    if (n > poolWords || pools_.size() >= maxPools)
        throw std::bad_alloc();
    // Sizes are powers of two and n is at most poolWords, so the doubling stops there at the
    // latest: n = 300000 turns 262144 into 524288.
    uint32_t words = nextPoolWords_;
    while (words < n)
        words *= 2;
    std::size_t touched;
    uint32_t* pool = newPool(words, touched);
    try {
        // Room in the three vectors and a list for the leftover's size are secured first, so a
        // failure can hand the new pool back and leave the old pools as they were.
        pools_.reserve(pools_.size() + 1);
        sizes_.reserve(sizes_.size() + 1);
        byAddress_.reserve(byAddress_.size() + 1);
        uint32_t remaining = uint32_t(end_ - bump_);
        if (remaining >= heads_.size())
            heads_.resize(remaining + 8, endOfList);
    } catch (...) {
        dropPool(pool, words, touched);
        throw;
    }
    // Nothing below throws: the rest of the old pool becomes a free block.
    if (bump_ != end_) {
        uint32_t remaining = uint32_t(end_ - bump_);
        // Must run before the new pool is appended, while indexOf still finds the old one as the
        // current pool.
        pushFree(bump_, remaining);
    }
    pools_.push_back(pool);
    sizes_.push_back(words);
    std::pair<uint32_t*, uint32_t> entry(pool, uint32_t(pools_.size() - 1));
    byAddress_.insert(std::upper_bound(byAddress_.begin(), byAddress_.end(), entry,
                                       [](const auto& a, const auto& b) { return addressLess(a.first, b.first); }),
                      entry);
    bump_ = pool + n;
    end_ = pool + words;
    // What an earlier owner left in the pool goes back with it as touched:
    // a table's array taken from the block later is zeroed only so far.
    top_ = std::max(bump_, pool + touched);
    nextPoolWords_ = std::min(2 * words, poolWords);
    return pool;
}

void DataAllocator::reset()
{
    std::fill(heads_.begin(), heads_.end(), endOfList);
    if (pools_.empty())
        return;
    // The current pool stays, its pages touched, for the set that starts
    // again; the others go. Nothing is mapped: a search that ran out of
    // memory resets on its way out.
    uint32_t* current = pools_.back();
    const uint32_t words = sizes_.back();
    // Taken before bump_ is rewound, or the words used since the last high mark would be missed.
    top_ = current + currentTouched();
    for (std::size_t i = 0; i + 1 < pools_.size(); ++i)
        dropPool(pools_[i], sizes_[i], sizes_[i]);
    pools_.assign(1, current);
    sizes_.assign(1, words);
    // The kept pool becomes number 0, so indexes taken before a reset must not be used after it.
    byAddress_.assign(1, {current, 0});
    bump_ = current;
    end_ = current + words;
}

bool DataAllocator::owns(const uint32_t* block, uint32_t n) const
{
    if (pools_.empty())
        return false;
    const uint32_t* start = currentStart();
    bool inside = !addressLess(block, start) && addressLess(block, bump_);
    for (std::size_t i = 0; !inside && i + 1 < pools_.size(); ++i)
        inside = !addressLess(block, pools_[i]) && addressLess(block, pools_[i] + sizes_[i]);
    if (!inside)
        return false;
    // Walks the whole list of size n, so n must be the size the block was handed out with.
    if (n < heads_.size())
        for (uint32_t at = heads_[n]; at != endOfList; at = atIndex(at)[0])
            if (atIndex(at) == block)
                return false;
    return true;
}

uint64_t DataAllocator::freeListWords(uint32_t size) const
{
    uint64_t blocks = 0;
    for (uint32_t at = heads_[size]; at != endOfList; at = atIndex(at)[0])
        ++blocks;
    return blocks * size;
}

std::ostream& DataAllocator::printStats(std::ostream& os) const
{
    const uint64_t pools = pools_.size();
    uint64_t freeWords = 0;
    for (uint32_t s = 0; s < heads_.size(); ++s)
        freeWords += freeListWords(s);
    const uint64_t remaining = uint64_t(end_ - bump_);

    os << "DataAllocator stats: " << pools << " pools allocated\n";
    auto line = [&os](const char* label, uint64_t bytes) {
        os << label << ": " << bytes << 'B';
        if (bytes > 1024) {
            os << "\t= ";
            printMemorySize(os, bytes);
        }
        os << '\n';
    };
    uint64_t totalWords = 0;
    for (uint32_t words : sizes_)
        totalWords += words;
    line("Total memory             ", totalWords * 4);
    // Found by subtraction: whatever is neither on a free list nor above bump_ counts as
    // allocated.
    line("Memory allocated         ", (totalWords - freeWords - remaining) * 4);
    line("Available in current pool", remaining * 4);
    line("Deallocated available    ", freeWords * 4);
    os << "Details of deallocated memory:";
    for (uint32_t s = 0; s < heads_.size(); ++s) {
        if (heads_[s] == endOfList)
            continue;
        os << " [" << s << "]=";
        printMemorySize(os, freeListWords(s) * 4);
    }
    return os << '\n';
}

void DataAllocator::printStats(std::FILE* file) const
{
    io::printToFile(file, [this](std::ostream& os) { printStats(os); });
}

uint32_t* DataAllocator::allocFunction(uint32_t n, void* allocator)
{
    return static_cast<DataAllocator*>(allocator)->allocate(n);
}

void DataAllocator::freeFunction(uint32_t* block, uint32_t n, void* allocator)
{
    static_cast<DataAllocator*>(allocator)->deallocate(block, n);
}

uint32_t* DataAllocator::heapAllocFunction(uint32_t n, void*)
{
    return new uint32_t[n];
}

// delete[] needs no size; the parameter keeps the signature equal to freeFunction's, so either
// pair fits the same callback.
void DataAllocator::heapFreeFunction(uint32_t* block, uint32_t, void*)
{
    delete[] block;
}

} // namespace base
