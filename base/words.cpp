/*
 * Copies, fills, compares, sorts and numbers arrays of 32-bit words, and steps a double to a
 * neighbouring value. The array loops for copying, filling and comparing take the n mod 8 odd
 * words first and then whole blocks of eight, so 19 words are 3 single ones and 2 blocks. No
 * routine allocates or keeps state between calls.
 */
#include "base/words.h"

#include <cmath>
#include <cstddef>
#include <utility>

namespace base {

void copyWords(uint32_t* dst, const uint32_t* src, uint32_t n)
{
    for (uint32_t r = n & 7; r; --r)
        *dst++ = *src++;
    for (n >>= 3; n; --n, dst += 8, src += 8) {
        dst[0] = src[0];
        dst[1] = src[1];
        dst[2] = src[2];
        dst[3] = src[3];
        dst[4] = src[4];
        dst[5] = src[5];
        dst[6] = src[6];
        dst[7] = src[7];
    }
}

void fillWords(uint32_t* dst, uint32_t n, uint32_t value)
{
    for (uint32_t r = n & 7; r; --r)
        *dst++ = value;
    for (n >>= 3; n; --n, dst += 8) {
        dst[0] = value;
        dst[1] = value;
        dst[2] = value;
        dst[3] = value;
        dst[4] = value;
        dst[5] = value;
        dst[6] = value;
        dst[7] = value;
    }
}

uint32_t differsFromValue(const uint32_t* words, uint32_t n, uint32_t value)
{
    uint32_t diff = 0;
    for (uint32_t r = n & 7; r; --r)
        diff |= value ^ *words++;
    // A difference in the odd words ends the search here; the blocks are read to the end.
    if (diff)
        return diff;
    for (n >>= 3; n; --n, words += 8) {
        diff |= (value ^ words[0]) | (value ^ words[1]) | (value ^ words[2])
            | (value ^ words[3]) | (value ^ words[4]) | (value ^ words[5])
            | (value ^ words[6]) | (value ^ words[7]);
    }
    return diff;
}

bool equalWords(const uint32_t* a, const uint32_t* b, uint32_t n)
{
    if (a == b)
        return true;
    if (!a || !b)
        return false;
    for (uint32_t r = n & 7; r; --r)
        if (*a++ != *b++)
            return false;
    for (n >>= 3; n; --n, a += 8, b += 8) {
        if (((a[0] ^ b[0]) | (a[1] ^ b[1]) | (a[2] ^ b[2]) | (a[3] ^ b[3])
             | (a[4] ^ b[4]) | (a[5] ^ b[5]) | (a[6] ^ b[6]) | (a[7] ^ b[7]))
            != 0)
            return false;
    }
    return true;
}

void sortWords(uint32_t* words, uint32_t n)
{
    // Also keeps n - 1 from wrapping round when n is 0.
    if (n >= 2)
        quickSortWords(words, words + (n - 1));
}

// Hoare partition around the middle word. The smaller part is sorted by
// recursion and the larger one by iteration, which bounds the stack depth by
// log2 of the range whatever the input.
void quickSortWords(uint32_t* first, uint32_t* last)
{
    std::ptrdiff_t lo = 0;
    std::ptrdiff_t hi = last - first;
    uint32_t* w = first;
    while (lo < hi) {
        if (hi - lo == 1) {
            if (w[lo] > w[hi])
                std::swap(w[lo], w[hi]);
            return;
        }
        // Held by value, since the swaps may move the middle word.
        const uint32_t pivot = w[lo + (hi - lo) / 2];
        std::ptrdiff_t i = lo;
        std::ptrdiff_t j = hi;
        do {
            while (w[i] < pivot)
                ++i;
            while (w[j] > pivot)
                --j;
            // Words equal to the pivot are swapped too, so both indices move on and the loop ends.
            // {3, 1, 2} has pivot 1 and becomes {1, 3, 2} with j = 0 and i = 1; the pair [1, 2] is
            // then put in order.
            if (i <= j) {
                std::swap(w[i], w[j]);
                ++i;
                --j;
            }
        } while (i <= j);
        // [lo, j] and [i, hi] remain.
        if (j - lo < hi - i) {
            if (lo < j)
                quickSortWords(w + lo, w + j);
            lo = i;
        } else {
            if (i < hi)
                quickSortWords(w + i, w + hi);
            hi = j;
        }
    }
}

uint32_t numberSetBits(const uint32_t* bits, uint32_t nWords, uint32_t* table)
{
    uint32_t count = 0;
    // The table moves on by 32 entries even for a zero word. Words 0x5 and 0x2 set table[0] = 0,
    // table[2] = 1 and table[33] = 2, and the answer is 3.
    for (uint32_t w = 0; w < nWords; ++w, table += 32) {
        uint32_t word = bits[w];
        while (word) {
            int b = __builtin_ctz(word);
            table[b] = count++;
            // Clears the lowest set bit, the one just numbered.
            word &= word - 1;
        }
    }
    return count;
}

double nextAbove(double x, double step)
{
    // An infinity plus any finite step is itself, so the loop below would not end.
    if (std::isinf(x))
        return x;
    double r = x + step;
    // A step too small for the precision of x is rounded away: from 1e17 with step 1, the sums
    // with 1, 2, 4 and 8 all round back to 1e17, and 16 is the first to count. A NaN fails the
    // comparison and is returned at once.
    while (r <= x) {
        step *= 2;
        r = x + step;
    }
    return r;
}

double nextBelow(double x, double step)
{
    if (std::isinf(x))
        return x;
    double r = x - step;
    while (r >= x) {
        step *= 2;
        r = x - step;
    }
    return r;
}

} // namespace base
