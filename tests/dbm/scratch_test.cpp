// Scratch arrays: the stack up to their bound, the heap above it.
#include <gtest/gtest.h>

#include <cstdint>

#include "dbm/scratch.h"

namespace {

// True when the elements live in the object itself: get() then points into its own bytes, while a
// heap block lies outside that half-open range.
template <typename S>
bool insideObject(S& s)
{
    const auto* begin = reinterpret_cast<const unsigned char*>(&s);
    const auto* data = reinterpret_cast<const unsigned char*>(s.get());
    return data >= begin && data < begin + sizeof s;
}

TEST(Scratch, LocalUpToTheBoundHeapAbove)
{
    struct Case {
        size_t n;
        bool local;
    };
    // 16 is the last size kept local and 17 the first on the heap; size 0 still points inside the
    // object and checks no element.
    for (const Case c : {Case{0, true}, Case{1, true}, Case{16, true}, Case{17, false}, Case{100000, false}}) {
        dbm::scratch_t<uint32_t, 16> s(c.n, 7u);
        EXPECT_EQ(insideObject(s), c.local) << c.n;
        for (size_t i = 0; i < c.n; ++i) ASSERT_EQ(s[i], 7u) << c.n << " element " << i;
    }
}

TEST(Scratch, BitSetsAreZeroedPastTheLocalWords)
{
    for (const uint32_t clocks : {1u, 256u, 257u, 5000u}) {
        dbm::bit_scratch_t bits(clocks);
        // 256 clocks still fit locally.
        EXPECT_EQ(insideObject(bits), clocks <= 256) << clocks;
        for (uint32_t w = 0; w < dbm::bitWords(clocks); ++w) ASSERT_EQ(bits[w], 0u) << clocks << " word " << w;
    }
}

}  // namespace
