/*
 * Pins the exact text of the debug printers and the exact results of the bit and path helpers,
 * mostly through tables of input and expected output. Printers run through two small helpers, one
 * handing them a string stream and the other a temporary C file that is read back, so both
 * overloads can be held to the same string. The spinner needs a real terminal, so it writes to the
 * slave side of a pseudo-terminal while a helper with a time limit reads the master side. Tests of
 * random output seed the process-wide rand() generator first.
 */
#include "base/debug.h"
#include "base/file_stream_buffer.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

template <typename Print>
std::string text(Print print)
{
    std::ostringstream os;
    print(os);
    return os.str();
}

// Runs a C-file printer and reads back what reached the file.
template <typename Print>
std::string fileText(Print print)
{
    std::FILE* f = std::tmpfile();
    EXPECT_NE(f, nullptr);
    print(f);
    // Going from writing to reading on one FILE needs a reposition or flush in between; the rewind
    // does that and returns to the first byte.
    std::rewind(f);
    std::string s;
    // c is an int so that EOF stays distinct from a byte of value 0xFF.
    for (int c; (c = std::fgetc(f)) != EOF;)
        s.push_back(char(c));
    std::fclose(f);
    return s;
}

TEST(PrintMemorySize, Table)
{
    struct Case { uint64_t bytes; const char* text; };
    // The unit changes at 1000, not at 1024: 999 stays in bytes, while 1000 is 0.98 kB and prints
    // as 1.0kB. 2047 is 1 kB and 1023 B, whose fraction rounds to ten tenths and carries to 2.0kB.
    // 1022975 is one byte short of 999 kB, so it rounds up but keeps its unit.
    const Case cases[] = {
        {0, "0B"},
        {512, "512B"},
        {999, "999B"},
        {1000, "1.0kB"},      // a rounded digit of ten carries
        {1023, "1.0kB"},
        {1024, "1.0kB"},
        {1536, "1.5kB"},
        {2047, "2.0kB"},
        {20000, "19.5kB"},
        {1022975, "999.0kB"},
        {1023975, "1.0MB"},   // 999 kB and 999 B rounds to 1000 kB: next unit
        {1048575, "1.0MB"},
        {1048576, "1.0MB"},
        {1572864, "1.5MB"},
        {4294967295ull, "4.0GB"},
        {3221225472ull, "3.0GB"},
        {1099511627776ull * 5 / 2, "2.5TB"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(text([&](std::ostream& os) { base::printMemorySize(os, c.bytes); }), c.text) << c.bytes;
        EXPECT_EQ(fileText([&](std::FILE* f) { base::printMemorySize(f, c.bytes); }), c.text) << c.bytes;
    }
}

TEST(DebugPrinters, BitStrings)
{
    // Bits print lowest first: 5 has bits 0 and 2 set, so the ones are the first and third
    // characters, and bit 31 comes last.
    const std::string five = "10100000000000000000000000000000";
    const std::string top = "00000000000000000000000000000001";
    EXPECT_EQ(text([](std::ostream& os) { base::printBits(os, 5u); }), five);
    const uint32_t words[] = {5, 0x80000000};
    EXPECT_EQ(text([&](std::ostream& os) { base::printBits(os, words, 2); }), five + " " + top);
    EXPECT_EQ(fileText([&](std::FILE* f) { base::printBits(f, words, 2); }), five + " " + top);
    EXPECT_EQ(text([&](std::ostream& os) { base::printBits(os, words, 0); }), "");

    // A star follows each bit in which the words differ. 5 and 4 differ in bit 0 only, and the
    // digits shown are those of the first word.
    EXPECT_EQ(text([](std::ostream& os) { base::printBitDiff(os, 5u, 4u); }),
              "1*0100000000000000000000000000000");
    const uint32_t other[] = {5, 0};
    // The array form prints both operands, a line for each, with the stars in the same places.
    // Only bit 31 of the second word differs here: 1 in words, 0 in other.
    EXPECT_EQ(text([&](std::ostream& os) { base::printBitDiff(os, words, other, 2); }),
              five + " " + std::string(31, '0') + "1*\n" + five + " " + std::string(31, '0') + "0*\n");
    EXPECT_EQ(text([&](std::ostream& os) { base::printBitDiff(os, words, other, 0); }), "");
}

TEST(DebugPrinters, BitMatrixRows)
{
    // 3x3 identity: bits 0, 4, 8.
    const uint32_t bits[] = {0x111};
    EXPECT_EQ(text([&](std::ostream& os) { base::printBitMatrix(os, bits, 3); }),
              "1 0 0 \n0 1 0 \n0 0 1 \n");
    // Rows run across word boundaries.
    const uint32_t wide[] = {0, 0, 1u << 12}; // bit 76 = row 8, column 4 of 9x9
    std::string s = text([&](std::ostream& os) { base::printBitMatrix(os, wide, 9); });
    // A row of nine is nine digits, each with a space, and a newline: 19 characters, so this cuts
    // out the last row.
    EXPECT_EQ(s.substr(s.size() - 19), "0 0 0 0 1 0 0 0 0 \n");
}

TEST(DebugPrinters, Arrays)
{
    const int32_t ints[] = {1, -2};
    EXPECT_EQ(text([&](std::ostream& os) { base::printArray(os, ints, 2); }), "(2)[ 1 -2 ]");
    EXPECT_EQ(fileText([&](std::FILE* f) { base::printArray(f, ints, 2); }), "(2)[ 1 -2 ]");
    // The space after the bracket is printed even with no elements, and each element brings its
    // own trailing space.
    EXPECT_EQ(text([&](std::ostream& os) { base::printArray(os, ints, 0); }), "(0)[ ]");
    const double reals[] = {0.5, 1.0 / 3.0, 1e10};
    EXPECT_EQ(text([&](std::ostream& os) { base::printArray(os, reals, 3); }),
              "(3)[ 0.5 0.333333 1e+10 ]");

    const int32_t a[] = {1, 2, 3};
    const int32_t b[] = {1, 5, 3};
    EXPECT_EQ(text([&](std::ostream& os) { base::printArrayDiff(os, a, b, 3); }),
              "[ 1 2* 3 ]\n[ 1 5* 3 ]\n");
    EXPECT_EQ(text([&](std::ostream& os) { base::printArrayDiff(os, a, b, 0); }), "[ ]\n[ ]\n");
}

TEST(DebugPrinters, BitSet)
{
    const uint32_t words[] = {5, 0x80000000};
    // The number in front counts words, not set bits: two words hold three members here. Bit 31 of
    // word 1 is member 32 + 31 = 63.
    EXPECT_EQ(text([&](std::ostream& os) { base::printBitSet(os, words, 2); }), "(2){ 0 2 63 }");
    EXPECT_EQ(fileText([&](std::FILE* f) { base::printBitSet(f, words, 2); }), "(2){ 0 2 63 }");
    EXPECT_EQ(text([&](std::ostream& os) { base::printBitSet(os, words, 0); }), "(0){ }");
}

TEST(FileStreamBuffer, WritesStraightToTheFile)
{
    EXPECT_EQ(fileText([](std::FILE* f) {
                  // The buffer is declared before the stream so that it outlives the stream using
                  // it.
                  io::FileStreamBuffer buffer(f);
                  std::ostream os(&buffer);
                  os << "x=" << 42 << '\n' << std::flush;
              }),
              "x=42\n");
}

// The printer's text must reach the file's descriptor before printToFile
// returns, even when the file itself is fully buffered.
TEST(FileStreamBuffer, PrintToFileFlushesTheFile)
{
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    std::setvbuf(f, nullptr, _IOFBF, 4096);
    io::printToFile(f, [](std::ostream& os) { os << "x=" << 42 << '\n'; });
    char got[16] = {};
    // pread asks the descriptor, not the FILE, so text still held in the 4096-byte buffer would
    // not be seen. The five bytes are "x=42" and the newline; the zeroed array ends them as a
    // string.
    EXPECT_EQ(pread(fileno(f), got, sizeof got, 0), 5);
    EXPECT_STREQ(got, "x=42\n");
    std::fclose(f);
}

TEST(SpinProgress, SilentWhenNotATerminal)
{
    // A temporary file is no terminal, so even a spinner that is not dumb must write nothing.
    EXPECT_EQ(fileText([](std::FILE* f) {
                  base::Spinner spinner(false);
                  spinner.spin(f);
                  spinner.spin(f);
              }),
              "");
}

// What reaches the other end of a terminal within a short wait.
std::string drain(int master, std::size_t expected)
{
    std::string s;
    char buffer[64];
    pollfd p{master, POLLIN, 0};
    while (s.size() < expected && poll(&p, 1, expected ? 2000 : 100) > 0) {
        // Output may arrive in pieces, hence the loop. A read takes up to 64 bytes, so surplus
        // output can show up as a string longer than expected.
        ssize_t n = read(master, buffer, sizeof buffer);
        if (n <= 0)
            break;
        s.append(buffer, std::size_t(n));
    }
    return s;
}

TEST(SpinProgress, TurnsOneCharacterInPlaceOnATerminal)
{
    // The slave can be opened only after grantpt and unlockpt. O_NOCTTY keeps the new terminal
    // from becoming the controlling terminal of the test process.
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
        GTEST_SKIP() << "no terminal to try the spinner on";
    int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    std::FILE* f = fdopen(slave, "w");
    ASSERT_NE(f, nullptr);
    // A dumb terminal shows nothing; the others the turning spinner.
    base::Spinner dumb(true);
    for (int i = 0; i < 5; ++i)
        dumb.spin(f);
    EXPECT_EQ(drain(master, 0), "");
    base::Spinner spinner(false);
    for (int i = 0; i < 5; ++i)
        spinner.spin(f);
    const std::string out = drain(master, 10);
    // fdopen handed the slave descriptor to the FILE, so fclose closes it too and only the master
    // is left.
    std::fclose(f);
    close(master);
    // Each step is the next character of the cycle and a backspace.
    const std::string cycle = "|/-\\";
    ASSERT_EQ(out.size(), 10u) << out;
    std::size_t at = cycle.find(out[0]);
    ASSERT_NE(at, std::string::npos) << out;
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(out[2 * i], cycle[(at + i) % 4]) << i;
        EXPECT_EQ(out[2 * i + 1], '\b') << i;
    }
}

int popcount(const std::vector<uint32_t>& w)
{
    int n = 0;
    for (uint32_t x : w)
        n += __builtin_popcount(x);
    return n;
}

TEST(BitUtilities, RandomBitsPlacesExactlyTheTotal)
{
    std::srand(3);
    struct Case { uint32_t n, total, mask; };
    const Case cases[] = {
        {1, 0, 0xFFFFFFFF}, {1, 1, 0}, {1, 32, 0}, {3, 5, 0}, {3, 70, 0},
        {3, 96, 0}, {4, 60, 0xFFFF}, {2, 40, 0xFFFFFFFF},
    };
    for (const Case& c : cases) {
        for (int round = 0; round < 20; ++round) {
            // The words start out dirty, so any old bit left in place would spoil the count; a
            // total of 0 must clear them.
            std::vector<uint32_t> w(c.n, 0xDEADBEEF);
            base::randomBits(w.data(), c.n, c.total, c.mask);
            EXPECT_EQ(popcount(w), int(c.total)) << c.n << " " << c.total;
        }
    }
    std::vector<uint32_t> w(2);
    base::randomBits(w.data(), 2, 100, 0); // more than room for: all set
    EXPECT_EQ(popcount(w), 64);
}

TEST(BitUtilities, MoveBitsBelow)
{
    struct Case
    {
        std::vector<uint32_t> in;
        uint32_t position;
        std::vector<uint32_t> out;
    };
    // Set bits at or above the position move into the highest clear bits below it, and their old
    // places are cleared. In the fourth case the two bits of word 1 land in bits 31 and 30 of word
    // 0, giving 0xC000000F. With position 0 there is nothing below, so every bit is dropped.
    const Case cases[] = {
        {{0x80000001}, 40, {0x80000001}},                  // beyond the words
        {{0x80000001}, 32, {0x80000001}},
        {{0xF0000000}, 28, {0x0F000000}},                  // four bits move down
        {{0x0000000F, 0x3}, 32, {0xC000000F, 0}},          // across a word
        {{0x7FFFFFFF, 0x1}, 32, {0xFFFFFFFF, 0}},
        {{0xFFFFFFFF, 0x3}, 32, {0xFFFFFFFF, 0}},          // no room: dropped
        {{0x5, 0x0}, 0, {0, 0}},
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> w = c.in;
        base::moveBitsBelow(w.data(), w.size(), c.position);
        EXPECT_EQ(w, c.out) << c.position;
    }
}

TEST(BitUtilities, CheckNumberingAcceptsOnlyTheRealNumbering)
{
    // Bits 0, 2 and 63 are set: they are numbered 0, 1 and 2; the entries
    // of clear bits do not count.
    const uint32_t words[] = {0x5, 0x80000000};
    std::vector<uint32_t> table(64, 9);
    table[0] = 0;
    table[2] = 1;
    table[63] = 2;
    EXPECT_TRUE(base::checkNumbering(words, 2, table.data(), 3));
    // The count must equal the number of set bits, three here: both 4 and 2 are refused with a
    // correct table.
    EXPECT_FALSE(base::checkNumbering(words, 2, table.data(), 4));
    EXPECT_FALSE(base::checkNumbering(words, 2, table.data(), 2));
    table[63] = 7;
    EXPECT_FALSE(base::checkNumbering(words, 2, table.data(), 3));
}

TEST(BitUtilities, ShortenPath)
{
    struct Case { const char* path; const char* prefix; const char* result; };
    // The result keeps the file name and its directory, and one directory more when that
    // directory's name starts with the prefix. So "cd" matches "cdef" and brings in "b/", while a
    // path with too few directories comes back whole.
    const Case cases[] = {
        {"file.cpp", "x", "file.cpp"},
        {"dir/file.cpp", "x", "dir/file.cpp"},
        {"/a/b/c/file.cpp", "x", "c/file.cpp"},
        {"/a/b/c/file.cpp", "c", "b/c/file.cpp"},
        {"/a/b/cdef/file.cpp", "cd", "b/cdef/file.cpp"},
        {"/a/b/c/file.cpp", "c/f", "c/file.cpp"}, // the prefix must fit in the name
        {"c/file.cpp", "c", "c/file.cpp"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(base::shortenPath(c.path, c.prefix), c.result) << c.path << " " << c.prefix;
}

TEST(BitUtilities, FillRandomUsesTheRuntimeGenerator)
{
#ifndef __GLIBC__
    GTEST_SKIP() << "the pinned draws are those of the GNU C library's rand";
#endif
    // The first three rand() draws after srand(9) in the GNU C library.
    std::srand(9);
    uint32_t w[3];
    base::fillRandom(w, 3);
    // Each word is one whole rand() draw, in order, so the same seed gives the same words.
    EXPECT_EQ(std::vector<uint32_t>(w, w + 3), (std::vector<uint32_t>{444454915, 1502197874, 436864165}));
}

} // namespace
