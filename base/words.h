#ifndef KORVEN_BASE_WORDS_H
#define KORVEN_BASE_WORDS_H

#include <cstdint>

// Routines over arrays of 32-bit words (matrices, packed states, bit sets).
// They run inside every zone operation and passed-list lookup.
namespace base {

// Copies n words; the arrays do not overlap.
void copyWords(uint32_t* dst, const uint32_t* src, uint32_t n);

// Sets n words to value.
void fillWords(uint32_t* dst, uint32_t n, uint32_t value);

// 0 when all n words equal value, otherwise some non-zero word.
uint32_t differsFromValue(const uint32_t* words, uint32_t n, uint32_t value);

// True for the same pointer (whatever n); false when exactly one is null.
bool equalWords(const uint32_t* a, const uint32_t* b, uint32_t n);

// Ascending unsigned order, in place.
void sortWords(uint32_t* words, uint32_t n);

// Sorts the inclusive range [first, last].
void quickSortWords(uint32_t* first, uint32_t* last);

// The number of set bits. The build targets every x86-64, where the
// compiler's own count is a library call; this one stays inline.
inline uint32_t bitCount(uint64_t x)
{
    x -= (x >> 1) & 0x5555555555555555u;
    x = (x & 0x3333333333333333u) + ((x >> 2) & 0x3333333333333333u);
    x = (x + (x >> 4)) & 0x0f0f0f0f0f0f0f0fu;
    return uint32_t((x * 0x0101010101010101u) >> 56);
}

// Writes the running number of every set bit p (bit b of word w is 32w + b)
// into table[p], leaving the entries of clear bits alone; answers the number
// of set bits.
uint32_t numberSetBits(const uint32_t* bits, uint32_t nWords, uint32_t* table);

// The first x + step, x + 2step, x + 4step, ... that is above x (below x for
// nextBelow); infinities come back unchanged, NaN as NaN. step must be > 0.
double nextAbove(double x, double step);
double nextBelow(double x, double step);

} // namespace base

#endif
