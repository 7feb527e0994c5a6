// What the bit-state lists remember of an explored state: one bit of a table
// of 2^n bits, chosen by a hash of the state. Two states whose hashes pick
// the same bit are taken for one, so a search over these lists may miss
// states but never reports one it did not reach.
#ifndef KORVEN_VERIFIER_LISTS_BIT_TABLE_H
#define KORVEN_VERIFIER_LISTS_BIT_TABLE_H

#include "dbm/zone.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace base {
class PageBlockStore;
}

class SymbolicState;

class BitTable
{
public:
    static constexpr int32_t smallestExponent = 5;
    static constexpr int32_t largestExponent = 32;
    static constexpr int32_t defaultExponent = 27;

    // The store's kept blocks give way when a table finds no room; it
    // outlives the table.
    explicit BitTable(base::PageBlockStore& pageBlocks) : pageBlocks_(pageBlocks) {}
    ~BitTable() { free(); }
    BitTable(const BitTable&) = delete;
    BitTable& operator=(const BitTable&) = delete;

    int32_t exponent() const { return exponent_; }
    // The exponent a requested size gives: below 5, read unsigned, is 5. A
    // size above 32 cannot come from a client (the option parser refuses
    // it), so it raises Bug. When the exponent changes the table is freed
    // until the next allocate; the same exponent keeps it and its bits.
    void resize(int32_t requested);

    bool allocated() const { return words_ != nullptr; }
    // A zeroed table of 2^n bits, unless one is there already. Large tables
    // come as untouched zero pages, so only the words a search hits cost
    // memory.
    void allocate();
    void free();
    // Every bit 0.
    void clear();

    // 2^(n - 5) words; 64 bits wide since n = 32 takes 2^27 of them.
    uint64_t wordCount() const { return uint64_t(1) << (exponent_ - 5); }
    const uint32_t* words() const { return words_; }

    // The index of a 32-bit hash: its top n bits (the whole hash for n = 32).
    uint32_t indexOf(uint32_t hash) const { return hash >> (32 - exponent_); }
    bool test(uint32_t index) const { return (words_[index >> 5] >> (index & 31)) & 1u; }
    void set(uint32_t index) { words_[index >> 5] |= 1u << (index & 31); }

private:
    base::PageBlockStore& pageBlocks_;
    int32_t exponent_ = defaultExponent;
    uint32_t* words_ = nullptr;
};

// The hashes the bit index comes from. The discrete hash continues the hash
// of the location numbers (seed 0) over the compared cells: the integer
// variables and the meta cells a later step may read; the other meta cells
// take no part. A zone's hash continues it over the zone's bound
// matrix; an empty zone, which has no matrix, is its one-word value.
namespace bitstate {

// The hash of the state's location numbers, the first half of a CSS key.
// scratch holds the numbers; it grows to the process count once.
uint32_t locationsHash(const SymbolicState* state, std::vector<int32_t>& scratch);
uint32_t discreteHash(const SymbolicState* state, uint32_t locationsHash);

inline uint32_t zoneHash(const dbm::zone_t& zone, uint32_t discreteHash)
{
    return zone.isEmpty() ? uint32_t(zone.word()) : zone.hash(discreteHash);
}

} // namespace bitstate

#endif
