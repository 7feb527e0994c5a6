/*
 * Turns words, bit arrays, number arrays and byte counts into text, and adds a few helpers that
 * fill, move and check bits. The printers for a C file hand a lambda around their stream twin to
 * io::printToFile, so each format is written in one place. Bit strings go through writeBits, which
 * also sets the difference marks. Bit p of an array is bit p % 32 of word p / 32 throughout.
 * Between calls only the position of a Spinner and the sequence of rand carry over.
 */
#include "base/debug.h"

#include "base/file_stream_buffer.h"

#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace base {

namespace {

// Word 5 with marks 1 comes out as "1*01" followed by zeros.
void writeBits(std::ostream& os, uint32_t word, uint32_t marks)
{
    for (int b = 0; b < 32; ++b) {
        os.put((word >> b) & 1 ? '1' : '0');
        if ((marks >> b) & 1)
            os.put('*');
    }
}

// Position 37 is bit 5 of word 1.
inline bool bitAt(const uint32_t* words, uint32_t p) { return (words[p >> 5] >> (p & 31)) & 1; }
inline void setBit(uint32_t* words, uint32_t p) { words[p >> 5] |= 1u << (p & 31); }
inline void clearBit(uint32_t* words, uint32_t p) { words[p >> 5] &= ~(1u << (p & 31)); }

} // namespace

std::ostream& printMemorySize(std::ostream& os, uint64_t bytes)
{
    if (bytes < 1000)
        return os << bytes << 'B';
    static const char* const units[] = {"", "kB", "MB", "GB", "TB"};
    int k = 1;
    uint64_t scale = 1024;
    // Stops at TB, so a larger count keeps that unit however long its whole part gets.
    while (k < 4 && bytes / scale >= 1000) {
        ++k;
        scale *= 1024;
    }
    for (;;) {
        uint64_t whole = bytes / scale;
        uint64_t rest = (bytes % scale) / (scale / 1024); // 0..1023 of the unit below
        // Tenths are counted as hundreds of the 1024 parts: 1536 bytes leave 512, and (512 + 50) /
        // 100 = 5 gives "1.5kB". A rest from 950 up gives 10, which the next step carries.
        uint64_t digit = (rest + 50) / 100;
        if (digit >= 10) {
            ++whole;
            digit = 0;
        }
        // 1023999 bytes round up to 1000.0kB, so the loop runs again with MB: whole is 0, rest
        // 999, digit 10, and the text is "1.0MB".
        if (whole >= 1000 && k < 4) {
            ++k;
            scale *= 1024;
            continue;
        }
        return os << whole << '.' << digit << units[k];
    }
}

void printMemorySize(std::FILE* file, uint64_t bytes)
{
    io::printToFile(file, [&](std::ostream& os) { printMemorySize(os, bytes); });
}

void Spinner::spin(std::FILE* file)
{
    if (dumbTerminal_ || !isatty(fileno(file)))
        return;
    static const char cycle[] = {'|', '/', '-', '\\'};
    // The backspace puts the cursor back on the character, so the next step overwrites it. No line
    // end follows, so the flush is what makes it show at once.
    std::fprintf(file, "%c\b", cycle[position_++ % 4]);
    std::fflush(file);
}

std::ostream& printBits(std::ostream& os, uint32_t word)
{
    writeBits(os, word, 0);
    return os;
}

void printBits(std::FILE* file, uint32_t word)
{
    io::printToFile(file, [&](std::ostream& os) { printBits(os, word); });
}

std::ostream& printBits(std::ostream& os, const uint32_t* words, uint32_t n)
{
    for (uint32_t i = 0; i < n; ++i) {
        if (i)
            os.put(' ');
        writeBits(os, words[i], 0);
    }
    return os;
}

void printBits(std::FILE* file, const uint32_t* words, uint32_t n)
{
    io::printToFile(file, [&](std::ostream& os) { printBits(os, words, n); });
}

std::ostream& printBitDiff(std::ostream& os, uint32_t a, uint32_t b)
{
    // a ^ b has a one exactly where the two words differ, which serves directly as the marks.
    writeBits(os, a, a ^ b);
    return os;
}

void printBitDiff(std::FILE* file, uint32_t a, uint32_t b)
{
    io::printToFile(file, [&](std::ostream& os) { printBitDiff(os, a, b); });
}

std::ostream& printBitDiff(std::ostream& os, const uint32_t* a, const uint32_t* b, uint32_t n)
{
    // Without this return, empty arrays would still print two line ends.
    if (n == 0)
        return os;
    for (const uint32_t* line : {a, b}) {
        // Chosen by address; when both pointers are the same array, it is compared with itself and
        // gets no marks.
        const uint32_t* other = line == a ? b : a;
        for (uint32_t i = 0; i < n; ++i) {
            if (i)
                os.put(' ');
            writeBits(os, line[i], line[i] ^ other[i]);
        }
        os.put('\n');
    }
    return os;
}

void printBitDiff(std::FILE* file, const uint32_t* a, const uint32_t* b, uint32_t n)
{
    io::printToFile(file, [&](std::ostream& os) { printBitDiff(os, a, b, n); });
}

// Rows are packed without padding: with n = 3, row 1 starts at bit 3 of the first word, not at a
// new word.
std::ostream& printBitMatrix(std::ostream& os, const uint32_t* bits, uint32_t n)
{
    for (uint32_t r = 0; r < n; ++r) {
        for (uint32_t c = 0; c < n; ++c) {
            os.put(bitAt(bits, r * n + c) ? '1' : '0');
            os.put(' ');
        }
        os.put('\n');
        os.flush();
    }
    return os;
}

void printBitMatrix(std::FILE* file, const uint32_t* bits, uint32_t n)
{
    io::printToFile(file, [&](std::ostream& os) { printBitMatrix(os, bits, n); });
}

namespace {
// Shared by the int32_t and double printers so that their formats stay alike; n = 0 gives "(0)[
// ]".
template <typename T>
std::ostream& writeArray(std::ostream& os, const T* values, uint32_t n)
{
    os << '(' << n << ")[";
    for (uint32_t i = 0; i < n; ++i)
        os << ' ' << values[i];
    return os << " ]";
}
} // namespace

std::ostream& printArray(std::ostream& os, const int32_t* values, uint32_t n)
{
    return writeArray(os, values, n);
}

void printArray(std::FILE* file, const int32_t* values, uint32_t n)
{
    io::printToFile(file, [&](std::ostream& os) { printArray(os, values, n); });
}

std::ostream& printArray(std::ostream& os, const double* values, uint32_t n)
{
    return writeArray(os, values, n);
}

void printArray(std::FILE* file, const double* values, uint32_t n)
{
    io::printToFile(file, [&](std::ostream& os) { printArray(os, values, n); });
}

// Unlike printBitDiff, n = 0 still prints two lines, each "[ ]".
std::ostream& printArrayDiff(std::ostream& os, const int32_t* a, const int32_t* b, uint32_t n)
{
    for (const int32_t* line : {a, b}) {
        os << '[';
        for (uint32_t i = 0; i < n; ++i) {
            os << ' ' << line[i];
            if (a[i] != b[i])
                os << '*';
        }
        os << " ]\n";
    }
    return os;
}

void printArrayDiff(std::FILE* file, const int32_t* a, const int32_t* b, uint32_t n)
{
    io::printToFile(file, [&](std::ostream& os) { printArrayDiff(os, a, b, n); });
}

std::ostream& printBitSet(std::ostream& os, const uint32_t* words, uint32_t n)
{
    os << '(' << n << "){";
    // word & (word - 1) drops the lowest set bit, and the loop ends at zero, for which
    // __builtin_ctz is undefined. Words 0 and 5 list 32 and 34.
    for (uint32_t w = 0; w < n; ++w)
        for (uint32_t word = words[w]; word; word &= word - 1)
            os << ' ' << 32 * w + __builtin_ctz(word);
    return os << " }";
}

void printBitSet(std::FILE* file, const uint32_t* words, uint32_t n)
{
    io::printToFile(file, [&](std::ostream& os) { printBitSet(os, words, n); });
}

// The words repeat for the same srand seed and the same earlier calls of rand.
void fillRandom(uint32_t* words, uint32_t n)
{
    for (uint32_t i = 0; i < n; ++i)
        words[i] = static_cast<uint32_t>(std::rand());
}

// Draws word by word until total bits are used up, trims the word that goes over, and tops up from
// position 0 if the draws fell short. A total of zero takes nothing from rand.
void randomBits(uint32_t* words, uint32_t n, uint32_t total, uint32_t mask)
{
    if (total == 0) {
        for (uint32_t i = 0; i < n; ++i)
            words[i] = 0;
        return;
    }
    uint32_t remaining = total;
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t x = static_cast<uint32_t>(std::rand()) | mask;
        uint32_t count = __builtin_popcount(x);
        if (count <= remaining) {
            remaining -= count;
        } else {
            // Clears from the top down, so the lowest set bits survive, and bits of mask may go
            // too. With remaining at 0 afterwards, the later words come out as zero.
            for (int b = 31; count > remaining; --b)
                if ((x >> b) & 1) {
                    x &= ~(1u << b);
                    --count;
                }
            remaining = 0;
        }
        words[i] = x;
    }
    // Stops at the end of the array, so a total above 32 * n just sets every bit.
    for (uint32_t p = 0; remaining && p < 32 * n; ++p)
        if (!bitAt(words, p)) {
            setBit(words, p);
            --remaining;
        }
}

// Counts and clears the bits from position up, then sets that many clear bits going down. Bits 1,
// 4 and 5 with position 4 become bits 1, 2 and 3; position 0 leaves no room and drops them all.
void moveBitsBelow(uint32_t* words, uint32_t n, uint32_t position)
{
    if (uint64_t(position) >= 32 * uint64_t(n))
        return;
    uint32_t moved = 0;
    for (uint32_t p = position; p < 32 * n; ++p)
        if (bitAt(words, p)) {
            clearBit(words, p);
            ++moved;
        }
    for (uint32_t p = position; moved && p-- > 0;)
        if (!bitAt(words, p)) {
            setBit(words, p);
            --moved;
        }
}

// table is indexed by bit position: for set bits 1 and 4 it must hold 0 at entry 1 and 1 at entry
// 4, with count 2. Entries of clear bits are not looked at.
bool checkNumbering(const uint32_t* words, uint32_t n, const uint32_t* table, uint32_t count)
{
    uint32_t k = 0;
    for (uint32_t w = 0; w < n; ++w)
        for (uint32_t word = words[w]; word; word &= word - 1) {
            if (table[32 * w + __builtin_ctz(word)] != k)
                return false;
            ++k;
        }
    return k == count;
}

// Returns a pointer into path, which must outlive the result. "src/base/debug.cpp" gives
// "base/debug.cpp", or the whole path when prefix is "ba".
const char* shortenPath(const char* path, const char* prefix)
{
    const char* last = std::strrchr(path, '/');
    if (!last)
        return path;
    // Start of the directory that holds the file.
    const char* dir = last;
    while (dir > path && dir[-1] != '/')
        --dir;
    const std::size_t prefixLength = std::strlen(prefix);
    // The length test keeps the match inside the directory's name, and dir > path ensures there is
    // a separator to step back over.
    if (dir > path && std::size_t(last - dir) >= prefixLength
        && std::strncmp(dir, prefix, prefixLength) == 0) {
        dir = dir - 1; // the separator before it
        while (dir > path && dir[-1] != '/')
            --dir;
    }
    return dir;
}

} // namespace base
