#ifndef KORVEN_BASE_DEBUG_H
#define KORVEN_BASE_DEBUG_H

#include <cstdint>
#include <cstdio>
#include <ostream>

// Text routines for inspecting word arrays, bit sets and memory figures. Every
// printer has a stream form (returning the stream) and a C-file form that
// writes the same text and flushes the file.
namespace base {

// A byte count as a short size text: "512B", "1.5kB", "19.5kB", "1.0MB". One
// digit after the point, rounded; a rounding that reaches ten carries into the
// integer part (and into the next unit at 1000).
std::ostream& printMemorySize(std::ostream& os, uint64_t bytes);
void printMemorySize(std::FILE* file, uint64_t bytes);

// A one-character spinner on a terminal. Whether the terminal is a dumb
// one (TERM "dumb") is the caller's to tell.
class Spinner
{
public:
    explicit Spinner(bool dumbTerminal) : dumbTerminal_(dumbTerminal) {}
    // Turns the spinner one step; silent when the output is not a terminal
    // or the terminal is dumb.
    void spin(std::FILE* file);

private:
    bool dumbTerminal_;
    unsigned position_ = 0;
};

// Bit strings list bit 0 first, 32 characters per word.
std::ostream& printBits(std::ostream& os, uint32_t word);
void printBits(std::FILE* file, uint32_t word);
std::ostream& printBits(std::ostream& os, const uint32_t* words, uint32_t n);
void printBits(std::FILE* file, const uint32_t* words, uint32_t n);

// Bit string of a with "*" after every bit that differs from b.
std::ostream& printBitDiff(std::ostream& os, uint32_t a, uint32_t b);
void printBitDiff(std::FILE* file, uint32_t a, uint32_t b);
// Both arrays marked against each other, one line each; nothing for n = 0.
std::ostream& printBitDiff(std::ostream& os, const uint32_t* a, const uint32_t* b, uint32_t n);
void printBitDiff(std::FILE* file, const uint32_t* a, const uint32_t* b, uint32_t n);

// n rows of n bits, row r holding bits r*n .. r*n + n - 1.
std::ostream& printBitMatrix(std::ostream& os, const uint32_t* bits, uint32_t n);
void printBitMatrix(std::FILE* file, const uint32_t* bits, uint32_t n);

// "(n)[ v0 v1 ... ]"
std::ostream& printArray(std::ostream& os, const int32_t* values, uint32_t n);
void printArray(std::FILE* file, const int32_t* values, uint32_t n);
std::ostream& printArray(std::ostream& os, const double* values, uint32_t n);
void printArray(std::FILE* file, const double* values, uint32_t n);

// Two lines "[ a0 a1* ... ]" and "[ b0 b1* ... ]", "*" marking differences.
std::ostream& printArrayDiff(std::ostream& os, const int32_t* a, const int32_t* b, uint32_t n);
void printArrayDiff(std::FILE* file, const int32_t* a, const int32_t* b, uint32_t n);

// "(n){ p0 p1 ... }" listing the numbers of the set bits.
std::ostream& printBitSet(std::ostream& os, const uint32_t* words, uint32_t n);
void printBitSet(std::FILE* file, const uint32_t* words, uint32_t n);

// Bit utilities for trying out bit-set code.

// Every word from the C runtime's rand.
void fillRandom(uint32_t* words, uint32_t n);

// Random words (each rand() | mask) holding exactly total set bits when the
// array has room for them.
void randomBits(uint32_t* words, uint32_t n, uint32_t total, uint32_t mask);

// Moves every set bit at position and above to the highest clear positions
// below it; bits without room are dropped.
void moveBitsBelow(uint32_t* words, uint32_t n, uint32_t position);

// Whether table numbers the set bits as numberSetBits does and there are
// exactly count of them.
bool checkNumbering(const uint32_t* words, uint32_t n, const uint32_t* table, uint32_t count);

// The last two components of a path ("dir/file"), one more when that
// directory's name begins with prefix; a path without "/" comes back whole.
const char* shortenPath(const char* path, const char* prefix);

} // namespace base

#endif
