#include "dbm/encoded.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "base/exceptions.h"
#include "base/words.h"
#include "dbm/dbm.h"
#include "dbm/scratch.h"

using dbm::clockBits;
using dbm::encoded_zone_t;
using dbm::entry_t;
using dbm::relation_t;

namespace {

constexpr uint32_t KIND_FULL32 = 0;
constexpr uint32_t KIND_FULL16 = 1;
constexpr uint32_t KIND_BITS32 = 4;
constexpr uint32_t KIND_BITS16 = 5;
constexpr uint32_t KIND_PAIRS32 = 6;
constexpr uint32_t KIND_PAIRS16 = 7;

// A broken store cannot be trusted any further: an internal fault, which
// ends the engine.
[[noreturn, gnu::cold, gnu::noinline]] void invalidEncoded(const char* action)
{
    throw Bug(std::string("invalid encoded DBM to ") + action);
}

inline uint32_t dimensionOf(uint32_t header) { return header & 0xffff; }
inline uint32_t kindOf(uint32_t header) { return (header >> 16) & 7; }
inline bool isInvalidKind(uint32_t kind) { return kind == 2 || kind == 3; }
inline bool isMinimalKind(uint32_t kind) { return kind >= 4; }

// Bits of one index pair of the pair layout: 8, 16 or 32.
inline uint32_t pairBitsFor(uint32_t n) { return n <= 16 ? 8 : n <= 256 ? 16 : 32; }
inline uint32_t widthCodeFor(uint32_t n) { return n <= 16 ? 0 : n <= 256 ? 1 : 2; }

// Half-word k of a 16-bit section (little-endian: the first half of a word
// is its lower half).
inline entry_t read16(const uint32_t* words, uint32_t k)
{
    int16_t v;
    std::memcpy(&v, reinterpret_cast<const unsigned char*>(words) + 2 * size_t(k), sizeof v);
    return v;
}

// A stored entry of a full form.
inline entry_t readFull(const uint32_t* words, uint32_t k, bool is16)
{
    if (!is16)
        return entry_t(words[k]);
    const entry_t e = read16(words, k);
    return e == dbm::ENCODED_INF16 ? dbm::INF : e;
}

inline uint32_t toFull16(entry_t e) { return uint16_t(dbm::isInfinite(e) ? dbm::ENCODED_INF16 : e); }

// Reads the minimal-graph sections of an encoded zone.
struct MinimalView
{
    uint32_t n;
    bool is16;
    bool pairs;
    uint32_t count;
    const uint32_t* entries;
    const uint32_t* locator;

    explicit MinimalView(const encoded_zone_t* z)
    {
        const uint32_t h = z[0];
        n = dimensionOf(h);
        is16 = (h & dbm::ENCODED_16BIT) != 0;
        pairs = (h & dbm::ENCODED_PAIRS) != 0;
        const bool countWord = (h & dbm::ENCODED_COUNT_WORD) != 0;
        count = countWord ? z[1] : h >> 22;
        entries = z + 1 + (countWord ? 1 : 0);
        locator = entries + (is16 ? (count + 1) >> 1 : count);
    }

    entry_t entry(uint32_t k) const { return is16 ? read16(entries, k) : entry_t(entries[k]); }

    // Calls f(position, entry) for every stored entry in stored order until f
    // answers false; answers whether every call answered true.
    template <typename F>
    bool forEach(F f) const
    {
        return is16 ? forEachOf<true>(f) : forEachOf<false>(f);
    }

private:
    template <bool Is16>
    entry_t entryOf(uint32_t k) const
    {
        if constexpr (Is16)
            return read16(entries, k);
        else
            return entry_t(entries[k]);
    }

    // Pairs of 8 and 16 bits are read a byte an index (the row's first, the
    // low nibble of a byte for 8), pairs of 32 bits a half-word an index.
    template <bool Is16, typename F>
    bool forEachOf(F& f) const
    {
        if (pairs) {
            const unsigned char* bytes = reinterpret_cast<const unsigned char*>(locator);
            if (n <= 16) {
                for (uint32_t k = 0; k < count; ++k) {
                    const uint32_t b = bytes[k];
                    if (!f((b & 15) * n + (b >> 4), entryOf<Is16>(k)))
                        return false;
                }
            } else if (n <= 256) {
                for (uint32_t k = 0; k < count; ++k) {
                    if (!f(bytes[2 * k] * n + bytes[2 * k + 1], entryOf<Is16>(k)))
                        return false;
                }
            } else {
                for (uint32_t k = 0; k < count; ++k) {
                    if (!f((locator[k] & 0xffff) * n + (locator[k] >> 16), entryOf<Is16>(k)))
                        return false;
                }
            }
            return true;
        }
        const uint32_t words = dbm::bitWords(n * n);
        uint32_t k = 0;
        for (uint32_t w = 0; w < words; ++w) {
            for (uint32_t bits = locator[w]; bits != 0; bits &= bits - 1) {
                const uint32_t pos = (w << 5) + uint32_t(__builtin_ctz(bits));
                if (!f(pos, entryOf<Is16>(k++)))
                    return false;
            }
        }
        return true;
    }
};

// Calls f(position, entry) over the off-diagonal entries of a full form.
template <typename F>
bool forEachFull(const encoded_zone_t* z, F f)
{
    const uint32_t n = dimensionOf(z[0]);
    const bool is16 = (z[0] & dbm::ENCODED_16BIT) != 0;
    const uint32_t* words = z + 1;
    uint32_t k = 0;
    for (uint32_t i = 0; i < n; ++i)
        for (uint32_t j = 0; j < n; ++j)
            if (i != j && !f(i * n + j, readFull(words, k++, is16)))
                return false;
    return true;
}

template <bool Is16>
inline entry_t storedFull(const uint32_t* words, uint32_t k)
{
    if constexpr (Is16) {
        const entry_t e = read16(words, k);
        return e == dbm::ENCODED_INF16 ? dbm::INF : e;
    } else {
        return entry_t(words[k]);
    }
}

// Number of entries among count, from a[0] and stored entry k0 on, that fail
// the test (non-zero when any fails), without a branch per entry.
template <bool Is16, typename Test>
__attribute__((optimize("tree-vectorize", "vect-cost-model=dynamic"))) inline uint32_t
failures(const entry_t* a, const uint32_t* words, uint32_t k0, uint32_t count, Test test)
{
    uint32_t bad = 0;
    if constexpr (Is16) {
        const unsigned char* halves = reinterpret_cast<const unsigned char*>(words) + 2 * size_t(k0);
        for (size_t t = 0; t < count; ++t) {
            int16_t h;
            std::memcpy(&h, halves + 2 * t, sizeof h);
            const entry_t e = h == dbm::ENCODED_INF16 ? dbm::INF : entry_t(h);
            bad |= uint32_t(!test(a[t], e));
        }
    } else {
        const uint32_t* stored = words + k0;
        for (size_t t = 0; t < count; ++t)
            bad |= uint32_t(!test(a[t], entry_t(stored[t])));
    }
    return bad;
}

// True when test(matrix entry, stored entry) holds for every off-diagonal
// entry of a full form; each row is tested whole.
template <bool Is16, typename Test>
bool allFullRows(const entry_t* m, uint32_t n, const uint32_t* words, Test test)
{
    uint32_t k = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const entry_t* row = m + size_t(i) * n;
        const uint32_t bad = failures<Is16>(row, words, k, i, test) |
                             failures<Is16>(row + i + 1, words, k + i, n - i - 1, test);
        if (bad)
            return false;
        k += n - 1;
    }
    return true;
}

template <typename Test>
bool allFull(const entry_t* m, const encoded_zone_t* z, Test test)
{
    const uint32_t n = dimensionOf(z[0]);
    return (z[0] & dbm::ENCODED_16BIT) ? allFullRows<true>(m, n, z + 1, test)
                                       : allFullRows<false>(m, n, z + 1, test);
}

inline bool fullIncluded(const entry_t* m, const encoded_zone_t* z)
{
    return allFull(m, z, [](entry_t a, entry_t e) { return a <= e; });
}

inline bool fullContains(const entry_t* m, const encoded_zone_t* z)
{
    return allFull(m, z, [](entry_t a, entry_t e) { return a >= e; });
}

inline bool fullEquals(const entry_t* m, const encoded_zone_t* z)
{
    return allFull(m, z, [](entry_t a, entry_t e) { return a == e; });
}

// Packs count entries as 16-bit entries, infinity as 32766.
__attribute__((optimize("tree-vectorize", "vect-cost-model=dynamic"))) inline void
packHalves(const entry_t* row, size_t count, unsigned char* halves)
{
    for (size_t t = 0; t < count; ++t) {
        const int16_t h = int16_t(dbm::isInfinite(row[t]) ? dbm::ENCODED_INF16 : row[t]);
        std::memcpy(halves + 2 * t, &h, sizeof h);
    }
}

// Writes the off-diagonal entries of m in row-major order.
void pack(const entry_t* m, uint32_t n, uint32_t* out, bool is16)
{
    unsigned char* halves = reinterpret_cast<unsigned char*>(out);
    for (uint32_t i = 0; i < n; ++i) {
        const entry_t* row = m + size_t(i) * n;
        if (is16) {
            packHalves(row, i, halves);
            packHalves(row + i + 1, n - i - 1, halves + 2 * size_t(i));
            halves += 2 * size_t(n - 1);
        } else {
            std::memcpy(out, row, i * sizeof(entry_t));
            std::memcpy(out + i, row + i + 1, (n - i - 1) * sizeof(entry_t));
            out += n - 1;
        }
    }
}

uint32_t* writeFullForm(const entry_t* m, uint32_t n, bool is16, void* allocator,
                        dbm::allocate_words_t allocate, uint32_t offset)
{
    const uint32_t entries = n * (n - 1);
    const uint32_t size = 1 + (is16 ? entries >> 1 : entries);
    uint32_t* memory = allocate(offset + size, allocator);
    uint32_t* z = memory + offset;
    z[0] = n | (is16 ? dbm::ENCODED_16BIT : 0);
    pack(m, n, z + 1, is16);
    return memory;
}

uint32_t* writeSmallForm(const entry_t* m, uint32_t n, void* allocator,
                         dbm::allocate_words_t allocate, uint32_t offset)
{
    if (n < 2) {
        uint32_t* memory = allocate(offset + 1, allocator);
        memory[offset] = n;
        return memory;
    }
    const entry_t lower = m[1], upper = m[2];
    if (lower == dbm::LE_ZERO && dbm::isInfinite(upper)) {
        uint32_t* memory = allocate(offset + 1, allocator);
        memory[offset] = 2 | dbm::ENCODED_MINIMAL | dbm::ENCODED_PAIRS;
        return memory;
    }
    uint32_t magnitude = uint32_t(lower ^ (lower >> 31));
    if (dbm::isFinite(upper))
        magnitude |= uint32_t(upper ^ (upper >> 31));
    return writeFullForm(m, n, magnitude <= 32765, allocator, allocate, offset);
}

// dbm_magnitudeBits over the marked entries only.
uint32_t graphMagnitudeBits(const entry_t* m, uint32_t n, const clockBits* bits)
{
    uint32_t magnitude = 0;
    const uint32_t words = dbm::bitWords(n * n);
    for (uint32_t w = 0; w < words; ++w) {
        for (uint32_t b = bits[w]; b != 0; b &= b - 1) {
            const entry_t e = m[(w << 5) + uint32_t(__builtin_ctz(b))];
            magnitude |= uint32_t(e ^ (e >> 31));
        }
    }
    return magnitude;
}

// Writes the minimal form of a graph whose trivial lower bounds are gone.
// Its entries are 16-bit when they fit, whatever the bounds the graph
// implies: those come back from the closure in full width.
uint32_t* writeGraph(const entry_t* m, uint32_t n, const clockBits* bits, uint32_t count, bool allow16,
                     void* allocator, dbm::allocate_words_t allocate, uint32_t offset)
{
    if (count == 0) {
        uint32_t* memory = allocate(offset + 1, allocator);
        memory[offset] = n | dbm::ENCODED_MINIMAL | dbm::ENCODED_PAIRS;
        return memory;
    }
    const bool is16 = allow16 && graphMagnitudeBits(m, n, bits) < uint32_t(dbm::ENCODED_INF16);
    const uint32_t s = is16 ? 1 : 0;
    const bool countWord = count > 1023;
    const uint32_t entryWords = (count + s) >> s;
    const uint32_t headWords = 1 + (countWord ? 1 : 0) + entryWords;
    const uint32_t matrixWords = dbm::bitWords(n * n);
    const uint32_t bitSize = headWords + matrixWords;
    const uint32_t pairBits = pairBitsFor(n);
    const uint32_t pairWords = uint32_t((uint64_t(count) * pairBits + 31) / 32);
    const uint32_t pairSize = headWords + pairWords;
    // The full form is at least as large with 32-bit entries; whether every
    // bound fits 16 bits is asked only when it may be the smallest form.
    bool fullIs16 = is16;
    uint32_t fullSize = ((n * (n - 1) + s) >> s) + 1;
    if (is16 && bitSize >= fullSize && dbm_magnitudeBits(m, n) >= uint32_t(dbm::ENCODED_INF16)) {
        fullIs16 = false;
        fullSize = n * (n - 1) + 1;
    }

    bool usePairs;
    if (bitSize < fullSize) {
        usePairs = pairSize < bitSize;
    } else {
        if (pairSize >= fullSize)
            return writeFullForm(m, n, fullIs16, allocator, allocate, offset);
        usePairs = true;
    }

    const uint32_t size = usePairs ? pairSize : bitSize;
    uint32_t* memory = allocate(offset + size, allocator);
    uint32_t* z = memory + offset;
    uint32_t header = n | dbm::ENCODED_MINIMAL | (is16 ? dbm::ENCODED_16BIT : 0);
    if (usePairs)
        header |= dbm::ENCODED_PAIRS | (widthCodeFor(n) << 19);
    if (countWord) {
        header |= dbm::ENCODED_COUNT_WORD;
        z[1] = count;
    } else {
        header |= count << 22;
    }
    z[0] = header;
    uint32_t* entries = z + 1 + (countWord ? 1 : 0);
    uint32_t* locator = entries + entryWords;
    base::fillWords(locator, usePairs ? pairWords : matrixWords, 0);
    if (is16)
        entries[entryWords - 1] = 0;  // the zero half after an odd count

    const uint32_t indexBits = pairBits >> 1;
    uint32_t k = 0;
    for (uint32_t w = 0; w < matrixWords && k < count; ++w) {
        for (uint32_t b = bits[w]; b != 0 && k < count; b &= b - 1) {
            const uint32_t pos = (w << 5) + uint32_t(__builtin_ctz(b));
            const entry_t e = m[pos];
            if (is16) {
                if (k & 1)
                    entries[k >> 1] |= uint32_t(uint16_t(e)) << 16;
                else
                    entries[k >> 1] = uint16_t(e);
            } else {
                entries[k] = uint32_t(e);
            }
            if (usePairs) {
                const uint32_t i = pos / n, j = pos % n;
                const uint32_t bit = k * pairBits;
                locator[bit >> 5] |= (i | (j << indexBits)) << (bit & 31);
            } else {
                locator[pos >> 5] |= 1u << (pos & 31);
            }
            ++k;
        }
    }
    return memory;
}

void decodeMinimal(entry_t* m, const encoded_zone_t* z)
{
    const MinimalView view(z);
    const uint32_t n = view.n;
    dbm_setUnconstrained(m, n);
    if (view.count == 0)
        return;
    // Below 10 clocks whole rows four at a time cost less than the masks.
    if (n >= 10 && n <= 64) {
        // Every clock is at least 0: row 0 is finite from the start.
        uint64_t rows[64];
        uint64_t columns[64];
        const uint64_t all = n == 64 ? ~uint64_t(0) : (uint64_t(1) << n) - 1;
        rows[0] = all & ~uint64_t(1);
        columns[0] = 0;
        for (uint32_t i = 1; i < n; ++i) {
            rows[i] = 0;
            columns[i] = 1;
        }
        uint64_t pivots = 0;
        view.forEach([&](uint32_t pos, entry_t e) {
            m[pos] = e;
            const uint32_t i = pos / n, j = pos % n;
            rows[i] |= uint64_t(1) << j;
            columns[j] |= uint64_t(1) << i;
            if (pos >= n)
                pivots |= uint64_t(1) << i | uint64_t(1) << j;
            return true;
        });
        dbm_closeByMasks(m, n, pivots, rows, columns);
        return;
    }
    dbm::bit_scratch_t pivots(n);
    view.forEach([&](uint32_t pos, entry_t e) {
        m[pos] = e;
        // A lower bound needs no pivot of its own: the clocks on every path
        // through it are marked by the other stored entries.
        if (pos >= n) {
            dbm::setBit(pivots.get(), pos / n);
            dbm::setBit(pivots.get(), pos % n);
        }
        return true;
    });
    dbm_shortestPathsMarked(m, n, pivots.get());
}

// Whether the minimal graph of m (in bits, trivial lower bounds dropped,
// count entries) is the stored one with the same entries.
bool equalsMinimal(const entry_t* m, uint32_t n, const clockBits* bits, uint32_t count,
                   const encoded_zone_t* z)
{
    const MinimalView view(z);
    if (view.count != count)
        return false;
    if (count == 0)
        return dbm_isUnconstrained(m, n);
    if (!view.pairs && !base::equalWords(view.locator, bits, dbm::bitWords(n * n)))
        return false;
    return view.forEach([&](uint32_t pos, entry_t e) {
        return (view.pairs ? dbm::testBit(bits, pos) : true) && m[pos] == e;
    });
}

// Relation of m to a full form: both inclusions decide.
relation_t compareFull(const entry_t* m, const encoded_zone_t* z, bool exact)
{
    const bool included = fullIncluded(m, z);
    if (!exact)
        return included ? dbm::SUBSET : dbm::DIFFERENT;
    return (included ? dbm::SUBSET : dbm::DIFFERENT) | (fullContains(m, z) ? dbm::SUPERSET : dbm::DIFFERENT);
}

// Where m stands against the stored entries of a minimal form: above some
// (m does not lie inside the stored zone) and below some. A stored entry of a
// minimal graph is the closed zone's own bound there, so an entry of m below
// one proves that the stored zone does not lie inside m, without decoding.
struct MinimalSides
{
    bool above = false;
    bool below = false;
};

MinimalSides minimalSides(const entry_t* m, const encoded_zone_t* z)
{
    const MinimalView view(z);
    MinimalSides sides;
    view.forEach([&](uint32_t pos, entry_t e) {
        sides.above |= m[pos] > e;
        sides.below |= m[pos] < e;
        return !(sides.above && sides.below);
    });
    return sides;
}

// Whether the minimal encoded zone meets every constraint of m's minimal
// graph (bits), and so lies inside m: 1 it does, 0 it does not, -1 not told
// within the work allowed. A constraint the zone stores is met, as the
// caller knows that no stored bound is above m's; so is x >= 0. Any other
// (i, j) is met when a path from i to j over the stored constraints and the
// bounds x >= 0 is as tight: the shortest one is the zone's own bound, so a
// search that settles without one proves the constraint broken.
int32_t meetsGraph(const clockBits* bits, const entry_t* m, uint32_t n, const encoded_zone_t* z)
{
    const MinimalView view(z);
    const uint32_t words = dbm::bitWords(n * n);
    dbm::scratch_t<clockBits, 128> stored(words);
    const clockBits* locator = view.locator;
    if (view.pairs || view.count == 0) {
        base::fillWords(stored.get(), words, 0);
        view.forEach([&](uint32_t pos, entry_t) {
            dbm::setBit(stored.get(), pos);
            return true;
        });
        locator = stored.get();
    }
    // The stored constraints as edges, read once the first search needs them.
    dbm::scratch_t<uint32_t, 256> from(view.count), to(view.count);
    dbm::scratch_t<entry_t, 256> weight(view.count);
    dbm::scratch_t<entry_t, 64> dist(n);
    bool read = false;
    // Rounds of relaxation a search may take before the decoding is cheaper.
    constexpr uint32_t roundLimit = 8;
    for (uint32_t w = 0; w < words; ++w) {
        for (clockBits extra = bits[w] & ~locator[w]; extra != 0; extra &= extra - 1) {
            const uint32_t pos = (w << 5) + uint32_t(__builtin_ctz(extra));
            const entry_t bound = m[pos];
            if (pos < n && bound == dbm::LE_ZERO)
                continue;
            if (!read) {
                uint32_t e = 0;
                view.forEach([&](uint32_t p, entry_t b) {
                    from[e] = p / n;
                    to[e] = p % n;
                    weight[e++] = b;
                    return true;
                });
                read = true;
            }
            const uint32_t i = pos / n, j = pos % n;
            for (uint32_t k = 0; k < n; ++k) dist[k] = dbm::INF;
            // From the reference clock every clock is reached by x >= 0.
            const auto fromZero = [&] {
                for (uint32_t k = 1; k < n; ++k) dist[k] = std::min(dist[k], dist[0]);
            };
            dist[i] = dbm::LE_ZERO;
            if (i == 0) fromZero();
            int32_t met = -1;
            for (uint32_t round = 0; round < roundLimit && met < 0; ++round) {
                bool changed = false;
                bool zeroChanged = false;
                for (uint32_t e = 0; e < view.count; ++e) {
                    const entry_t d = dist[from[e]];
                    if (d > dbm::MAX_FINITE) continue;
                    const entry_t t = dbm::addFinite(d, weight[e]);
                    if (t < dist[to[e]]) {
                        dist[to[e]] = t;
                        changed = true;
                        zeroChanged |= to[e] == 0;
                    }
                }
                if (zeroChanged) fromZero();
                if (dist[j] <= bound)
                    met = 1;
                else if (!changed)
                    met = 0;
            }
            if (met != 1)
                return met;
        }
    }
    return 1;
}

relation_t compareEncoded(const entry_t* m, uint32_t n, const encoded_zone_t* z, entry_t* scratch,
                          bool subsetOnly, const int16_t* point, uint32_t shift,
                          dbm::MatrixGraphSource* graph = nullptr)
{
    const uint32_t h = z[0];
    if (h == 1) {
        if (n != 1 || m[0] != dbm::LE_ZERO)
            return dbm::DIFFERENT;
        return scratch && !subsetOnly ? dbm::EQUAL : dbm::SUBSET;
    }
    if (dimensionOf(h) != n)
        return dbm::DIFFERENT;
    const uint32_t kind = kindOf(h);
    if (isInvalidKind(kind))
        invalidEncoded("compute relation with");
    if (!isMinimalKind(kind)) {
        if (!scratch)
            return compareFull(m, z, false);
        if (subsetOnly) {
            if (fullIncluded(m, z))
                return dbm::SUBSET;
            return fullContains(m, z) ? dbm::SUPERSET : dbm::DIFFERENT;
        }
        return compareFull(m, z, true);
    }
    const MinimalSides sides = minimalSides(m, z);
    const relation_t inclusion = sides.above ? dbm::DIFFERENT : dbm::SUBSET;
    if (!scratch || sides.below || (subsetOnly && inclusion == dbm::SUBSET))
        return inclusion;
    // Whether the stored zone lies inside m is left; a point of it outside m
    // says no without decoding it.
    if (point && !dbm_containsScaledPoint16(point, shift, m, n))
        return inclusion;
    if (graph) {
        // The stored entries are the zone's own bounds, none above m's.
        const clockBits* bits = graph->graphOf(m, n);
        const int32_t met = bits ? meetsGraph(bits, m, n, z) : -1;
        if (met >= 0)
            return met ? inclusion | dbm::SUPERSET : inclusion;
    }
    decodeMinimal(scratch, z);
    return dbm_compare(m, scratch, n);
}

}  // namespace

__attribute__((optimize("tree-vectorize", "vect-cost-model=dynamic"))) uint32_t
dbm_magnitudeBits(const entry_t* m, uint32_t n)
{
    uint32_t bits = 0;
    const size_t count = size_t(n) * n;
    for (size_t k = 0; k < count; ++k) {
        const entry_t e = m[k];
        bits |= dbm::isFinite(e) ? uint32_t(e ^ (e >> 31)) : 0u;
    }
    return bits;
}

uint32_t* dbm_writeEncoded(const entry_t* m, uint32_t n, bool minimal, bool allow16, void* allocator,
                           dbm::allocate_words_t allocate, dbm::free_words_t, uint32_t offset)
{
    if (n < 3)
        return writeSmallForm(m, n, allocator, allocate, offset);
    if (!minimal) {
        const bool is16 = allow16 && dbm_magnitudeBits(m, n) < uint32_t(dbm::ENCODED_INF16);
        return writeFullForm(m, n, is16, allocator, allocate, offset);
    }
    dbm::scratch_t<clockBits, 1024> bits(dbm::bitWords(n * n));
    const uint32_t count = dbm_findReducedConstraints(m, n, bits.get());
    return writeGraph(m, n, bits.get(), count, allow16, allocator, allocate, offset);
}

uint32_t* dbm_writeEncodedFromGraph(const entry_t* m, uint32_t n, clockBits* bitMatrix, uint32_t count,
                                    bool allow16, void* allocator, dbm::allocate_words_t allocate,
                                    dbm::free_words_t, uint32_t offset)
{
    count = dbm_dropImpliedLowerBounds(m, n, bitMatrix, count);
    if (n < 3)
        return writeSmallForm(m, n, allocator, allocate, offset);
    return writeGraph(m, n, bitMatrix, count, allow16, allocator, allocate, offset);
}

uint32_t dbm_encodedDimension(const encoded_zone_t* z) { return dimensionOf(z[0]); }

uint32_t dbm_encodedSize(const encoded_zone_t* z)
{
    const uint32_t h = z[0];
    const uint32_t n = dimensionOf(h);
    const uint32_t kind = kindOf(h);
    if (h <= 1 || isInvalidKind(kind))
        return 1;
    if (!isMinimalKind(kind))
        return 1 + (kind == KIND_FULL16 ? (n * (n - 1)) >> 1 : n * (n - 1));
    const MinimalView view(z);
    const uint32_t head = uint32_t(view.entries - z);
    const uint32_t entries = view.is16 ? (view.count + 1) >> 1 : view.count;
    const uint32_t locator = view.pairs ? uint32_t((uint64_t(view.count) * pairBitsFor(n) + 31) / 32)
                                        : dbm::bitWords(n * n);
    return view.count == 0 ? head : head + entries + locator;
}

uint32_t dbm_encodedFormat(const encoded_zone_t* z)
{
    static constexpr uint32_t formats[8] = {1, 4, 7, 7, 2, 5, 3, 6};
    return z[0] == 1 ? 0 : formats[kindOf(z[0])];
}

void dbm_decodeEncoded(entry_t* m, const encoded_zone_t* z)
{
    const uint32_t h = z[0];
    if (h <= 1) {
        // Dimension 0 has no entry to write.
        if (h == 1)
            m[0] = dbm::LE_ZERO;
        return;
    }
    const uint32_t kind = kindOf(h);
    if (isInvalidKind(kind))
        invalidEncoded("read");
    if (isMinimalKind(kind)) {
        decodeMinimal(m, z);
        return;
    }
    const uint32_t n = dimensionOf(h);
    forEachFull(z, [&](uint32_t pos, entry_t e) {
        m[pos] = e;
        return true;
    });
    for (uint32_t i = 0; i < n; ++i)
        m[i * n + i] = dbm::LE_ZERO;
}

namespace {
// Whether m equals z: settled by the header or a full encoding here, by
// equalsMinimal for a minimal encoding of m's dimension.
template <typename EqualsMinimal>
inline bool equalsEncodedWith(const entry_t* m, uint32_t n, const encoded_zone_t* z, EqualsMinimal equalsMinimal)
{
    const uint32_t h = z[0];
    if (h == 1)
        return n == 1 && m[0] == dbm::LE_ZERO;
    if (dimensionOf(h) != n)
        return false;
    const uint32_t kind = kindOf(h);
    if (isInvalidKind(kind))
        invalidEncoded("compare with");
    if (!isMinimalKind(kind))
        return fullEquals(m, z);
    return equalsMinimal();
}
}  // namespace

bool dbm_equalsEncoded(const entry_t* m, uint32_t n, const encoded_zone_t* z)
{
    return equalsEncodedWith(m, n, z, [&] {
        dbm::scratch_t<clockBits, 1024> bits(dbm::bitWords(n * n));
        const uint32_t count = dbm_findReducedConstraints(m, n, bits.get());
        return equalsMinimal(m, n, bits.get(), count, z);
    });
}

bool dbm_equalsEncodedBuffered(const entry_t* m, uint32_t n, clockBits* bitMatrix, uint32_t* count,
                               const encoded_zone_t* z)
{
    return equalsEncodedWith(m, n, z, [&] {
        *count = dbm_dropImpliedLowerBounds(m, n, bitMatrix, *count);
        return equalsMinimal(m, n, bitMatrix, *count, z);
    });
}

bool dbm_equalsEncodedByDecoding(const entry_t* m, uint32_t n, const encoded_zone_t* z, entry_t* scratch)
{
    const uint32_t h = z[0];
    if (h == 1)
        return n == 1 && m[0] == dbm::LE_ZERO;
    if (dimensionOf(h) != n)
        return false;
    if (!isMinimalKind(kindOf(h)))
        return fullEquals(m, z);
    decodeMinimal(scratch, z);
    return base::equalWords(reinterpret_cast<const uint32_t*>(m), reinterpret_cast<const uint32_t*>(scratch),
                            n * n);
}

relation_t dbm_compareEncoded(const entry_t* m, uint32_t n, const encoded_zone_t* z, entry_t* scratch)
{
    return compareEncoded(m, n, z, scratch, false, nullptr, 0);
}

relation_t dbm_compareEncodedWithPoint(const entry_t* m, uint32_t n, const encoded_zone_t* z,
                                       entry_t* scratch, const int16_t* point, uint32_t shift)
{
    return compareEncoded(m, n, z, scratch, false, point, shift);
}

relation_t dbm_compareEncodedSubset(const entry_t* m, uint32_t n, const encoded_zone_t* z, entry_t* scratch)
{
    return compareEncoded(m, n, z, scratch, true, nullptr, 0);
}

relation_t dbm_compareEncodedByGraph(const entry_t* m, uint32_t n, const encoded_zone_t* z, entry_t* scratch,
                                     const int16_t* point, uint32_t shift, bool subsetOnly,
                                     dbm::MatrixGraphSource& graph)
{
    return compareEncoded(m, n, z, scratch, subsetOnly, point, shift, &graph);
}

relation_t dbm_compareEncodedSubsetWithPoint(const entry_t* m, uint32_t n, const encoded_zone_t* z,
                                             entry_t* scratch, const int16_t* point, uint32_t shift)
{
    return compareEncoded(m, n, z, scratch, true, point, shift);
}

bool dbm_encodedLowerBoundsZero(const encoded_zone_t* z)
{
    const uint32_t h = z[0];
    // Without clocks every clock may be 0, as for the raw matrix.
    if (h <= 1)
        return true;
    const uint32_t kind = kindOf(h);
    if (isInvalidKind(kind))
        invalidEncoded("test");
    if (isMinimalKind(kind))
        return MinimalView(z).forEach([](uint32_t, entry_t e) { return e > 0; });
    const uint32_t n = dimensionOf(h);
    const bool is16 = kind == KIND_FULL16;
    // The first n stored entries: the lower bounds (0, 1) .. (0, n-1) and the
    // upper bound (1, 0), which a non-empty zone keeps above 0 anyway.
    for (uint32_t k = 0; k < n; ++k)
        if (readFull(z + 1, k, is16) <= 0)
            return false;
    return true;
}

void dbm_hullWithEncoded(entry_t* m, uint32_t n, const encoded_zone_t* z, entry_t* scratch)
{
    if (n < 2)
        return;
    if (!(z[0] & dbm::ENCODED_MINIMAL)) {
        forEachFull(z, [&](uint32_t pos, entry_t e) {
            if (e > m[pos])
                m[pos] = e;
            return true;
        });
        return;
    }
    if (MinimalView(z).count == 0) {
        dbm_setUnconstrained(m, n);
        return;
    }
    decodeMinimal(scratch, z);
    dbm_hullInto(m, scratch, n);
}

uint32_t dbm_encodedNeededConstraints(clockBits* bitMatrix, const encoded_zone_t* z, bool decoded, entry_t* m)
{
    const uint32_t h = z[0];
    if (h <= 1) {
        bitMatrix[0] = 0;
        return 0;
    }
    const uint32_t kind = kindOf(h);
    if (isInvalidKind(kind))
        invalidEncoded("read");
    const uint32_t n = dimensionOf(h);
    if (!isMinimalKind(kind)) {
        if (!decoded)
            dbm_decodeEncoded(m, z);
        return dbm_findNeededConstraints(m, n, bitMatrix);
    }
    const MinimalView view(z);
    const uint32_t words = dbm::bitWords(n * n);
    if (view.pairs || view.count == 0) {
        base::fillWords(bitMatrix, words, 0);
        view.forEach([&](uint32_t pos, entry_t) {
            dbm::setBit(bitMatrix, pos);
            return true;
        });
    } else {
        base::copyWords(bitMatrix, view.locator, words);
    }
    if (!decoded)
        decodeMinimal(m, z);
    return dbm_restoreImpliedLowerBounds(bitMatrix, m, n, view.count);
}

uint32_t dbm_restoreImpliedLowerBounds(clockBits* bitMatrix, const entry_t* m, uint32_t n, uint32_t count)
{
    if (n == 0)
        return count;
    dbm::scratch_t<int32_t, 256> next(n);
    dbm::scratch_t<uint32_t, 256> reps(n);
    const uint32_t repCount = dbm::zeroCycleClasses(m, n, next.get(), reps.get());
    for (uint32_t a = 0; a < repCount; ++a) {
        const uint32_t r = reps[a];
        if (r == 0 || m[r] != dbm::LE_ZERO || dbm::testBit(bitMatrix, r))
            continue;
        bool implied = false;
        for (uint32_t b = 0; b < repCount && !implied; ++b) {
            const uint32_t k = reps[b];
            if (k == 0 || k == r)
                continue;
            const entry_t lower = m[k], between = m[k * n + r];
            implied = dbm::isFinite(lower) && dbm::isFinite(between) &&
                      dbm::addFinite(lower, between) <= dbm::LE_ZERO;
        }
        if (!implied) {
            dbm::setBit(bitMatrix, r);
            ++count;
        }
    }
    if (next[0] >= 0) {
        const uint32_t member = uint32_t(next[0]);
        if (!dbm::testBit(bitMatrix, member)) {
            dbm::setBit(bitMatrix, member);
            ++count;
        }
    }
    return count;
}

void dbm_bitsToPairs(const clockBits* bitMatrix, uint32_t count, uint32_t* pairs, uint32_t n)
{
    const uint32_t words = dbm::bitWords(n * n);
    uint32_t k = 0;
    for (uint32_t w = 0; w < words && k < count; ++w) {
        for (uint32_t b = bitMatrix[w]; b != 0 && k < count; b &= b - 1) {
            const uint32_t pos = (w << 5) + uint32_t(__builtin_ctz(b));
            pairs[k++] = (pos / n) | ((pos % n) << 16);
        }
    }
}
