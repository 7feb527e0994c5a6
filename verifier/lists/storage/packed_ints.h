// Bit-level forms of the compressed integer vectors: handle words that hold a
// whole small vector, and packed entries whose fields are 1, 2, 4, 8, 16 or
// 32 bits wide. Since every width divides 32, no field crosses a word, and
// every routine here is one pass with one shift per field.
//
// Handle word, told by its two low bits:
//   0   0 is the empty vector, anything else names a packed entry
//   01  run: bits 2-30 the length, bit 31 set when every value is -1 (else 0)
//   10  inline: bits 2-3 a (fields of 2^a bits), bits 4..8-a the count n,
//       fields from bit 9-a upward; count 0 holds one value in bits 6-31
//   11  the same with fields that are differences of location indices
//
// Entry header word: bits 0-2 c (fields of 2^c bits), bit 3 long (the
// length is in the next word), bit 4 difference fields, bits 5-15 the length
// when not long, bits 16-31 bits 16-31 of the vector's hash.
//
// Integers are kept as signed two's-complement fields; location vectors as
// unsigned indices into the system's array of locations, absolute or as the
// difference from the previous index (the first counting from 0).
#ifndef KORVEN_VERIFIER_LISTS_STORAGE_PACKED_INTS_H
#define KORVEN_VERIFIER_LISTS_STORAGE_PACKED_INTS_H

#include <cstdint>

namespace storage {

constexpr uint32_t FORM_MASK = 3;
constexpr uint32_t FORM_ENTRY = 0;
constexpr uint32_t FORM_RUN = 1;
constexpr uint32_t FORM_INLINE = 2;
constexpr uint32_t FORM_DELTAS = 3;

// A run can count up to 2^29 - 1 values.
constexpr uint32_t RUN_LIMIT = 1u << 29;
constexpr uint32_t RUN_NEGATIVE = 0x80000000u;

constexpr uint32_t HEADER_WIDTH = 7;
constexpr uint32_t HEADER_LONG = 8;
constexpr uint32_t HEADER_DELTAS = 16;
constexpr uint32_t HEADER_HASH = 0xFFFF0000u;
// Longest vector whose length fits the header.
constexpr uint32_t SHORT_LIMIT = 2047;

// Most values an inline handle of fields of 2^a bits holds.
constexpr uint32_t inlineCapacity(uint32_t a) { return a == 0 ? 23 : 24u >> a; }

// Number of field words of n fields of 2^c bits.
constexpr uint64_t fieldWords(uint64_t n, uint32_t c) { return ((n << c) + 31) >> 5; }

// ---- integers -----------------------------------------------------------------

// What the choice of form needs of a vector: bits = OR of (v ^ (v >> 31)),
// the magnitude a signed field needs less its sign bit; or and and of the
// plain values, equal only when all values are.
struct IntMeasure
{
    uint32_t bits;
    uint32_t orAll;
    uint32_t andAll;
};
IntMeasure measureInts(const int32_t* values, uint32_t n);

// The handle that holds the vector by itself (run, single value or inline
// fields), or 0 when it needs a packed entry. n >= 1.
uint32_t intHandle(const int32_t* values, uint32_t n, const IntMeasure& measure);
// Field width code of the packed entry of a vector: 1 (2-bit) to 5 (32-bit).
uint32_t intWidth(uint32_t bits);

// Fields of width 2^c in words: pack, unpack sign-extended, compare.
void packInts(uint32_t* fields, const int32_t* values, uint32_t n, uint32_t c);
void unpackInts(int32_t* out, const uint32_t* fields, uint32_t n, uint32_t c);
bool equalsInts(const int32_t* values, const uint32_t* fields, uint32_t n, uint32_t c);

// Inline integer handles (form 10 with a count >= 1).
uint32_t makeInlineInts(const int32_t* values, uint32_t n, uint32_t a);

// The parts of a handle of form 10 or 11.
constexpr uint32_t inlineWidthCode(uint32_t handle) { return (handle >> 2) & 3; }
constexpr uint32_t inlineCount(uint32_t handle)
{
    return (handle >> 4) & ((1u << (5 - inlineWidthCode(handle))) - 1);
}
constexpr uint32_t inlineFields(uint32_t handle) { return handle >> (9 - inlineWidthCode(handle)); }
constexpr uint32_t runLength(uint32_t handle) { return (handle >> 2) & (RUN_LIMIT - 1); }
constexpr int32_t runValue(uint32_t handle) { return (handle & RUN_NEGATIVE) ? -1 : 0; }
constexpr int32_t singleInt(uint32_t handle) { return int32_t(handle) >> 6; }
constexpr uint32_t singleIndex(uint32_t handle) { return handle >> 6; }

// ---- location indices ---------------------------------------------------------

// Largest index of a single-location handle.
constexpr uint32_t SINGLE_INDEX_LIMIT = 0x3FFFFF;

// The form chosen for a vector of location indices: a complete handle, or
// (handle 0) a packed entry of fields of 2^c bits, differences when deltas.
struct IndexForm
{
    uint32_t handle;
    uint32_t c;
    bool deltas;
};
IndexForm chooseIndexForm(const uint32_t* indices, uint32_t n);

// Unsigned fields; the delta forms write index - previous index and read
// the running sum.
void packIndices(uint32_t* fields, const uint32_t* indices, uint32_t n, uint32_t c, bool deltas);
void unpackIndices(uint32_t* out, const uint32_t* fields, uint32_t n, uint32_t c, bool deltas);
bool equalsIndices(const uint32_t* indices, const uint32_t* fields, uint32_t n, uint32_t c,
                   bool deltas);

// Inline index handles: form 10 (absolute) or 11 (deltas), count >= 1.
uint32_t makeInlineIndices(const uint32_t* indices, uint32_t n, uint32_t a, bool deltas);

} // namespace storage

#endif
