/*
 * Manages the memory behind a bit table and computes the hashes its bit index comes from. Resizing
 * only records the exponent and drops the old words; allocate must follow before a bit is tested
 * or set. The location hash seeds the discrete one.
 */
#include "verifier/lists/bit_table.h"

#include "base/hash.h"
#include "base/page_blocks.h"
#include "verifier/system/exceptions.h"
#include "verifier/system/location.h"
#include "verifier/system/symbolic_state.h"

#include <cstdlib>
#include <cstring>
#include <new>

void BitTable::resize(int32_t requested)
{
    // Read unsigned, -1 becomes 4294967295 and throws rather than being raised to 5.
    if (uint32_t(requested) > uint32_t(largestExponent))
        throw Bug("A bit table of more than 2^32 bits was asked for");
    // wordCount() shifts by the exponent minus 5, so 3 becomes 5, giving one word.
    const int32_t n = uint32_t(requested) < uint32_t(smallestExponent) ? smallestExponent : requested;
    if (n == exponent_)
        return;
    free();
    exponent_ = n;
}

void BitTable::allocate()
{
    if (words_)
        return;
    // calloc of a large block maps fresh zero pages instead of writing them.
    void* memory = std::calloc(std::size_t(wordCount()), sizeof(uint32_t));
    // The pools kept for the next search may stand in its way.
    if (!memory && pageBlocks_.drop())
        memory = std::calloc(std::size_t(wordCount()), sizeof(uint32_t));
    if (!memory)
        throw std::bad_alloc();
    words_ = static_cast<uint32_t*>(memory);
}

void BitTable::free()
{
    std::free(words_);
    // Null lets allocate run again and makes a second free harmless.
    words_ = nullptr;
}

void BitTable::clear()
{
    if (words_)
        std::memset(words_, 0, std::size_t(wordCount()) * sizeof(uint32_t));
}

namespace bitstate {

uint32_t locationsHash(const SymbolicState* state, std::vector<int32_t>& scratch)
{
    const int32_t processes = state->getProcessCount();
    if (scratch.size() < std::size_t(processes))
        scratch.resize(std::size_t(processes));
    for (int32_t p = 0; p < processes; ++p)
        scratch[std::size_t(p)] = state->getLocation(p)->getNumber();
    // scratch may be longer than this state needs: 3 processes hash 12 bytes.
    return base::hashBytes(scratch.data(), uint32_t(processes) * 4, 0);
}

uint32_t discreteHash(const SymbolicState* state, uint32_t locationsHash)
{
    return base::hashBytes(state->getVariables(), uint32_t(state->getComparedCellCount()) * 4,
                           locationsHash);
}

} // namespace bitstate
