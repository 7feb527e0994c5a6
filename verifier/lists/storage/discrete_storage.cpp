/*
 * Keeps vectors of integers, or of record locations turned into indices, and names them by 32-bit
 * handles, 0 for the empty vector. A store call searches the chain of the given hash for an equal
 * entry and only then allocates, fills and links a new one, so equal vectors with equal hashes
 * share a handle. Readers go from the handle to a header word and from there to the values.
 * CopyIntStorage keeps the words as they are; CompressIntStorage reuses its table but packs the
 * values, and puts some vectors into the handle itself.
 */
#include "verifier/lists/storage/discrete_storage.h"

#include "base/words.h"
#include "verifier/lists/storage/packed_ints.h"
#include "verifier/lists/storage/word_buffer.h"

#include <cassert>
#include <cstring>
#include <new>

namespace storage {

namespace {

// Copy-storage headers keep the length up to this; longer vectors have the
// marker and the length in the next word.
constexpr uint32_t COPY_SHORT_LIMIT = 0x7FFF;
// One past COPY_SHORT_LIMIT, so no short length can look like the marker: 32767 still fits in the
// header, while 32768 is kept in the next word.
constexpr uint32_t COPY_LONG = 0x8000;
// Word loops below this many words, block functions from it on.
constexpr uint32_t BLOCK_WORDS = 180;
// Compressed handles shift the key left by 2.
constexpr uint32_t COMPRESSED_KEY_LIMIT = (1u << 30) - 1;

void copyValues(uint32_t* dst, const uint32_t* src, uint32_t n)
{
    if (n < BLOCK_WORDS)
        base::copyWords(dst, src, n);
    else
        std::memcpy(dst, src, size_t(n) * sizeof(uint32_t));
}

bool equalValues(const uint32_t* a, const uint32_t* b, uint32_t n)
{
    if (n < BLOCK_WORDS)
        return base::equalWords(a, b, n);
    return std::memcmp(a, b, size_t(n) * sizeof(uint32_t)) == 0;
}

const uint32_t* asWords(const int32_t* values) { return reinterpret_cast<const uint32_t*>(values); }
uint32_t* asWords(int32_t* values) { return reinterpret_cast<uint32_t*>(values); }

// The upper half of the header holds hash bits, so the length or the marker is read from the low
// 16 bits only.
uint32_t copyLength(const uint32_t* header)
{
    const uint32_t low = header[0] & 0xFFFF;
    return low == COPY_LONG ? header[1] : low;
}

const uint32_t* copyValuesOf(const uint32_t* header)
{
    return header + ((header[0] & 0xFFFF) == COPY_LONG ? 2 : 1);
}

// The packed entry behind a header word.
struct EntryView
{
    uint32_t n;
    uint32_t c;
    bool deltas;
    const uint32_t* fields;

    // Reads back what entryHeaderWord wrote. A long entry has its length in the word after the
    // header, which moves the packed fields one word further on.
    explicit EntryView(const uint32_t* header)
    {
        const uint32_t h = header[0];
        const bool isLong = (h & HEADER_LONG) != 0;
        n = isLong ? header[1] : (h >> 5) & SHORT_LIMIT;
        c = h & HEADER_WIDTH;
        deltas = (h & HEADER_DELTAS) != 0;
        fields = header + (isLong ? 2 : 1);
    }
};

// Puts everything a lookup must match into one word, so most of the comparison is a single test. A
// length of 3 adds 3 << 5 = 96; a length above SHORT_LIMIT adds only the flag, and the caller must
// write n into the next word.
uint32_t entryHeaderWord(uint32_t c, bool deltas, uint32_t n, uint32_t hash)
{
    return c | (deltas ? HEADER_DELTAS : 0) | (hash & HEADER_HASH) | (n > SHORT_LIMIT ? HEADER_LONG : n << 5);
}

uint32_t countSelected(const uint32_t* mask, uint32_t maskWords)
{
    uint32_t count = 0;
    for (uint32_t k = 0; k < maskWords; ++k)
        count += uint32_t(__builtin_popcount(mask[k]));
    return count;
}

// The selected values, in position order; answers their count.
uint32_t gatherSelected(int32_t* out, const int32_t* values, const uint32_t* mask, uint32_t maskWords)
{
    uint32_t count = 0;
    // Each round takes the lowest set bit and then clears it: mask[1] = 0b101 gives values[32],
    // then values[34]. A set bit past the end of the values would be read as well, so the mask
    // must not reach beyond them.
    for (uint32_t k = 0; k < maskWords; ++k)
        for (uint32_t word = mask[k]; word; word &= word - 1)
            out[count++] = values[32 * k + uint32_t(__builtin_ctz(word))];
    return count;
}

// The position of a record in an array that starts at base: with records of 24 bytes, a location
// 72 bytes in gives 3. The location must not lie before base, and locationAt undoes this only with
// the same base and record size.
uint32_t indexOf(const void* location, const void* base, uint32_t recordSize)
{
    return uint32_t(size_t(static_cast<const char*>(location) - static_cast<const char*>(base)) / recordSize);
}

const void* locationAt(uint32_t index, const void* base, uint32_t recordSize)
{
    // Widened before the multiplication, so that a large index times the record size does not wrap
    // at 32 bits where size_t is wider.
    return static_cast<const char*>(base) + size_t(index) * recordSize;
}

void toIndices(uint32_t* out, const void* const* locations, uint32_t n, const void* base, uint32_t recordSize)
{
    for (uint32_t i = 0; i < n; ++i)
        out[i] = indexOf(locations[i], base, recordSize);
}

void fileChains(const ChainRecord** table, const ChainRecord* records, const uint32_t* values, uint32_t n)
{
    // Every record of a chain goes into the slot its own index names, not into slot i. Where two
    // records share an index, the one met last stays.
    for (uint32_t i = 0; i < n; ++i)
        for (const ChainRecord* r = &records[values[i]]; r; r = r->next)
            table[r->index] = r;
}

} // namespace

// ---- DiscreteStorage -------------------------------------------------------------

DiscreteStorage::DiscreteStorage(base::DataAllocator& allocator) : allocator_(&allocator)
{
}

DiscreteStorage::~DiscreteStorage() = default;

// ---- CopyIntStorage --------------------------------------------------------------

CopyIntStorage::CopyIntStorage(base::DataAllocator& allocator, uint32_t shift)
    : DiscreteStorage(allocator), table_(allocator.pageBlocks(), shift)
{
}

uint32_t CopyIntStorage::entryWords(uint64_t words)
{
    // The allocator refuses blocks larger than a pool; the count must not
    // wrap on its way there.
    if (words > base::DataAllocator::poolWords)
        throw std::bad_alloc();
    return uint32_t(words);
}

// Ends every store. The key names the header word, one past the link word, so h[-1] is the next
// key and h[0] the hash word, as SinglyLinked lays them out. The entry must have its header by
// now, since a growing table reads the hash bits from it.
uint32_t CopyIntStorage::linkEntry(uint32_t* entry, uint32_t words, uint32_t hash, uint32_t keyLimit)
{
    const uint32_t key = allocator_->indexOf(entry + 1);
    // Tested before linking, while the entry is in no chain and can simply be given back.
    if (key > keyLimit) {
        allocator_->deallocate(entry, words);
        throw std::bad_alloc();
    }
    try {
        table_.link<detail::SinglyLinked>(*allocator_, key, hash);
    } catch (...) {
        // A failed link leaves the table without the record, so the entry is still ours to
        // release; otherwise its words would be lost.
        allocator_->deallocate(entry, words);
        throw;
    }
    return key;
}

// The hash must depend on the values alone: an equal vector that comes with another hash is not
// found and gets a second entry.
uint32_t CopyIntStorage::store(const int32_t* values, uint32_t n, uint32_t hash)
{
    if (n == 0)
        return 0;
    const bool isLong = n > COPY_SHORT_LIMIT;
    const uint32_t header = (hash & HEADER_HASH) | (isLong ? COPY_LONG : n);
    const uint32_t* v = asWords(values);
    for (uint32_t key = table_.head(hash); key;) {
        const uint32_t* h = headerAt(key);
        // The header compares length and upper hash bits at once, so the values are read only on a
        // likely match. The word h[1] is a length only in a long entry; in a short one it is the
        // first value.
        if (h[0] == header && (!isLong || h[1] == n) && equalValues(h + 1 + isLong, v, n))
            return key;
        key = h[-1];
    }
    // Link word, header, the length word of a long vector, then the values: 3 values take 5 words,
    // 40000 come to 40003. The sum is made in 64 bits so that entryWords sees a huge n unwrapped.
    const uint32_t words = entryWords(2 + uint64_t(isLong) + n);
    uint32_t* entry = allocator_->allocate(words);
    entry[1] = header;
    if (isLong)
        entry[2] = n;
    copyValues(entry + 2 + isLong, v, n);
    // The handle here is the key itself, so the limit lets every 32-bit key through.
    return linkEntry(entry, words, hash, ~0u);
}

// Writes as many values as were stored; the caller's array must have room for length(handle) of
// them.
uint32_t CopyIntStorage::retrieve(int32_t* out, uint32_t handle) const
{
    if (!handle)
        return 0;
    const uint32_t* h = headerAt(handle);
    const uint32_t n = copyLength(h);
    copyValues(asWords(out), copyValuesOf(h), n);
    return n;
}

bool CopyIntStorage::equals(const int32_t* values, uint32_t n, uint32_t handle) const
{
    if (!handle)
        return n == 0;
    const uint32_t* h = headerAt(handle);
    return copyLength(h) == n && equalValues(copyValuesOf(h), asWords(values), n);
}

uint32_t CopyIntStorage::length(uint32_t handle) const
{
    return handle ? copyLength(headerAt(handle)) : 0;
}

// Only the table is emptied: this call gives no entry back to the allocator, and a vector stored
// afterwards gets a new entry instead of sharing an earlier one.
void CopyIntStorage::clear() { table_.clear(); }

uint32_t CopyIntStorage::storeLocations(const void* const* locations, uint32_t n, uint32_t hash,
                                        const void* base, uint32_t recordSize)
{
    // Storing indices instead of pointers makes the entry independent of where the records lie;
    // the reading calls need the base and record size that fit their array.
    WordBuffer<uint32_t> indices(n);
    toIndices(indices.get(), locations, n, base, recordSize);
    return store(reinterpret_cast<const int32_t*>(indices.get()), n, hash);
}

uint32_t CopyIntStorage::retrieveLocations(const void** out, uint32_t handle, const void* base,
                                           uint32_t recordSize) const
{
    if (!handle)
        return 0;
    const uint32_t* h = headerAt(handle);
    const uint32_t n = copyLength(h);
    const uint32_t* v = copyValuesOf(h);
    for (uint32_t i = 0; i < n; ++i)
        out[i] = locationAt(v[i], base, recordSize);
    return n;
}

bool CopyIntStorage::equalsLocations(const void* const* locations, uint32_t n, const void* base,
                                     uint32_t recordSize, uint32_t handle) const
{
    if (!handle)
        return n == 0;
    const uint32_t* h = headerAt(handle);
    // The lengths must agree before the loop, which reads n stored values without a further check.
    if (copyLength(h) != n)
        return false;
    const uint32_t* v = copyValuesOf(h);
    for (uint32_t i = 0; i < n; ++i)
        if (indexOf(locations[i], base, recordSize) != v[i])
            return false;
    return true;
}

void CopyIntStorage::linkRecords(const ChainRecord** table, const ChainRecord* records, uint32_t handle) const
{
    if (handle)
        fileChains(table, records, copyValuesOf(headerAt(handle)), copyLength(headerAt(handle)));
}

// The masked forms gather the selected values and treat them as a vector
// of their own, so they share the form, the table and the sharing of store.
uint32_t CopyIntStorage::storeMasked(const int32_t* values, uint32_t, const uint32_t* mask,
                                     uint32_t maskWords, uint32_t hash)
{
    // Counted first to size the buffer. A mask that selects nothing gives count 0, and with it the
    // handle 0 of the empty vector.
    WordBuffer<int32_t> selected(countSelected(mask, maskWords));
    const uint32_t count = gatherSelected(selected.get(), values, mask, maskWords);
    return store(selected.get(), count, hash);
}

bool CopyIntStorage::equalsMasked(const int32_t* values, uint32_t, uint32_t handle, const uint32_t* mask,
                                  uint32_t maskWords) const
{
    WordBuffer<int32_t> selected(countSelected(mask, maskWords));
    const uint32_t count = gatherSelected(selected.get(), values, mask, maskWords);
    return equals(selected.get(), count, handle);
}

// Spreads the stored values over n positions, with 0 where the mask has no bit: stored 7, 9 with
// mask 0b101 and n = 3 gives 7, 0, 9. It needs the mask the vector was stored with, and it answers
// n, not the stored count.
uint32_t CopyIntStorage::retrieveMasked(int32_t* out, uint32_t n, uint32_t handle, const uint32_t* mask) const
{
    WordBuffer<int32_t> stored(length(handle));
    const uint32_t count = retrieve(stored.get(), handle);
    uint32_t next = 0;
    for (uint32_t i = 0; i < n; ++i) {
        if ((mask[i >> 5] >> (i & 31)) & 1) {
            assert(next < count && "the mask selects more values than were stored");
            out[i] = next < count ? stored[next++] : 0;
        } else {
            out[i] = 0;
        }
    }
    return n;
}

// ---- CompressIntStorage ----------------------------------------------------------

CompressIntStorage::CompressIntStorage(base::DataAllocator& allocator, uint32_t shift)
    : CopyIntStorage(allocator, shift)
{
}

uint32_t CompressIntStorage::store(const int32_t* values, uint32_t n, uint32_t hash)
{
    if (n == 0)
        return 0;
    const IntMeasure measure = measureInts(values, n);
    // A nonzero answer holds the whole vector in the handle, with no entry and no table lookup.
    // The empty vector was dealt with above, so 0 can only mean that an entry is needed.
    if (const uint32_t handle = intHandle(values, n, measure))
        return handle;
    const uint32_t c = intWidth(measure.bits);
    const uint32_t header = entryHeaderWord(c, false, n, hash);
    const bool isLong = n > SHORT_LIMIT;
    // Equal vectors have the same measure and so the same width, which lets the header stand for
    // the width too; only the fields remain to be compared.
    for (uint32_t key = table_.head(hash); key;) {
        const uint32_t* h = headerAt(key);
        if (h[0] == header && (!isLong || h[1] == n) && equalsInts(values, h + 1 + isLong, n, c))
            return key << 2;
        key = h[-1];
    }
    const uint32_t words = entryWords(2 + uint64_t(isLong) + fieldWords(n, c));
    uint32_t* entry = allocator_->allocate(words);
    entry[1] = header;
    if (isLong)
        entry[2] = n;
    packInts(entry + 2 + isLong, values, n, c);
    // The shift leaves the two low bits zero, which marks the handle as an entry. Keys are held to
    // 30 bits for this: the largest, 0x3FFFFFFF, becomes 0xFFFFFFFC, and a larger one would lose
    // its top bits.
    return linkEntry(entry, words, hash, COMPRESSED_KEY_LIMIT) << 2;
}

uint32_t CompressIntStorage::retrieve(int32_t* out, uint32_t handle) const
{
    switch (handle & FORM_MASK) {
    case FORM_ENTRY: {
        if (!handle)
            return 0;
        const EntryView e(entryHeader(handle));
        assert(!e.deltas && "a location vector read as integers");
        unpackInts(out, e.fields, e.n, e.c);
        return e.n;
    }
    case FORM_RUN: {
        const uint32_t n = runLength(handle);
        base::fillWords(asWords(out), n, uint32_t(runValue(handle)));
        return n;
    }
    default: {
        assert((handle & FORM_MASK) == FORM_INLINE && "a location vector read as integers");
        const uint32_t n = inlineCount(handle);
        // An inline count of 0 does not mean empty: it marks a single value that is kept without a
        // width code. The empty vector is handle 0 and was answered in the entry case.
        if (n == 0) {
            out[0] = singleInt(handle);
            return 1;
        }
        const uint32_t fields = inlineFields(handle);
        unpackInts(out, &fields, n, inlineWidthCode(handle));
        return n;
    }
    }
}

bool CompressIntStorage::equals(const int32_t* values, uint32_t n, uint32_t handle) const
{
    switch (handle & FORM_MASK) {
    case FORM_ENTRY: {
        if (!handle)
            return n == 0;
        const EntryView e(entryHeader(handle));
        // Fields that hold differences cannot be compared with plain integers, so such an entry
        // never equals an integer vector.
        return e.n == n && !e.deltas && equalsInts(values, e.fields, n, e.c);
    }
    case FORM_RUN:
        return runLength(handle) == n && base::differsFromValue(asWords(values), n, uint32_t(runValue(handle))) == 0;
    case FORM_INLINE: {
        const uint32_t count = inlineCount(handle);
        if (count == 0)
            return n == 1 && values[0] == singleInt(handle);
        const uint32_t fields = inlineFields(handle);
        return count == n && equalsInts(values, &fields, n, inlineWidthCode(handle));
    }
    default:
        // Difference fields come only from location vectors.
        return false;
    }
}

uint32_t CompressIntStorage::length(uint32_t handle) const
{
    switch (handle & FORM_MASK) {
    case FORM_ENTRY:
        return handle ? EntryView(entryHeader(handle)).n : 0;
    case FORM_RUN:
        return runLength(handle);
    default: {
        // The count 0 of a single value stands for length 1, as in retrieve; buffers sized from
        // this call rely on it.
        const uint32_t n = inlineCount(handle);
        return n ? n : 1;
    }
    }
}

uint32_t CompressIntStorage::indices(uint32_t* out, uint32_t handle) const
{
    switch (handle & FORM_MASK) {
    case FORM_ENTRY: {
        if (!handle)
            return 0;
        const EntryView e(entryHeader(handle));
        // Accepts both plain fields and differences, unlike retrieve, because the entry's own flag
        // tells how to unpack them.
        unpackIndices(out, e.fields, e.n, e.c, e.deltas);
        return e.n;
    }
    case FORM_RUN: {
        assert(runValue(handle) == 0 && "a run of -1 names no location");
        const uint32_t n = runLength(handle);
        base::fillWords(out, n, uint32_t(runValue(handle)));
        return n;
    }
    default: {
        const uint32_t n = inlineCount(handle);
        if (n == 0) {
            out[0] = singleIndex(handle);
            return 1;
        }
        const uint32_t fields = inlineFields(handle);
        unpackIndices(out, &fields, n, inlineWidthCode(handle), (handle & FORM_MASK) == FORM_DELTAS);
        return n;
    }
    }
}

// The counterpart of store for indices: the same table and entry layout, but the fields may also
// hold differences when chooseIndexForm picks them.
uint32_t CompressIntStorage::storeIndices(const uint32_t* indices, uint32_t n, uint32_t hash)
{
    if (n == 0)
        return 0;
    const IndexForm form = chooseIndexForm(indices, n);
    if (form.handle)
        return form.handle;
    const uint32_t header = entryHeaderWord(form.c, form.deltas, n, hash);
    const bool isLong = n > SHORT_LIMIT;
    for (uint32_t key = table_.head(hash); key;) {
        const uint32_t* h = headerAt(key);
        // The header includes the deltas flag, so an entry of differences is never matched against
        // plain fields of the same width and length.
        if (h[0] == header && (!isLong || h[1] == n) && equalsIndices(indices, h + 1 + isLong, n, form.c, form.deltas))
            return key << 2;
        key = h[-1];
    }
    const uint32_t words = entryWords(2 + uint64_t(isLong) + fieldWords(n, form.c));
    uint32_t* entry = allocator_->allocate(words);
    entry[1] = header;
    if (isLong)
        entry[2] = n;
    packIndices(entry + 2 + isLong, indices, n, form.c, form.deltas);
    return linkEntry(entry, words, hash, COMPRESSED_KEY_LIMIT) << 2;
}

// Compares in the form the handle has, without unpacking into a buffer first.
bool CompressIntStorage::equalsIndexVector(const uint32_t* indices, uint32_t n, uint32_t handle) const
{
    switch (handle & FORM_MASK) {
    case FORM_ENTRY: {
        if (!handle)
            return n == 0;
        const EntryView e(entryHeader(handle));
        return e.n == n && equalsIndices(indices, e.fields, n, e.c, e.deltas);
    }
    case FORM_RUN:
        // Location vectors are never stored as runs.
        return false;
    default: {
        const uint32_t count = inlineCount(handle);
        if (count == 0)
            return n == 1 && indices[0] == singleIndex(handle);
        const uint32_t fields = inlineFields(handle);
        return count == n
            && equalsIndices(indices, &fields, n, inlineWidthCode(handle), (handle & FORM_MASK) == FORM_DELTAS);
    }
    }
}

uint32_t CompressIntStorage::storeLocations(const void* const* locations, uint32_t n, uint32_t hash,
                                            const void* base, uint32_t recordSize)
{
    WordBuffer<uint32_t> buffer(n);
    toIndices(buffer.get(), locations, n, base, recordSize);
    return storeIndices(buffer.get(), n, hash);
}

uint32_t CompressIntStorage::retrieveLocations(const void** out, uint32_t handle, const void* base,
                                               uint32_t recordSize) const
{
    // Unpacked into a buffer of its own first, because out holds pointers and the indices are
    // 32-bit words.
    WordBuffer<uint32_t> buffer(length(handle));
    const uint32_t n = indices(buffer.get(), handle);
    for (uint32_t i = 0; i < n; ++i)
        out[i] = locationAt(buffer[i], base, recordSize);
    return n;
}

bool CompressIntStorage::equalsLocations(const void* const* locations, uint32_t n, const void* base,
                                         uint32_t recordSize, uint32_t handle) const
{
    WordBuffer<uint32_t> buffer(n);
    toIndices(buffer.get(), locations, n, base, recordSize);
    return equalsIndexVector(buffer.get(), n, handle);
}

void CompressIntStorage::linkRecords(const ChainRecord** table, const ChainRecord* records, uint32_t handle) const
{
    // Packed fields cannot be walked in place as the copying form does. For handle 0 the length is
    // 0 and the table is left untouched.
    WordBuffer<uint32_t> buffer(length(handle));
    const uint32_t n = indices(buffer.get(), handle);
    fileChains(table, records, buffer.get(), n);
}

// ---- factory -----------------------------------------------------------------------

base::ObjectRef<DiscreteStorage> createDiscreteStorage(base::PageBlockStore& pageBlocks, uint32_t shift,
                                                       int kind)
{
    // Held by a reference from the start, so the allocator is released if making the storage
    // throws.
    const base::ObjectRef<base::DataAllocator> allocator{new base::DataAllocator(pageBlocks)};
    if (kind == 1)
        return new CompressIntStorage(*allocator, shift);
    // Every kind other than 1 gives the copying form, and discreteStorageName follows the same
    // rule.
    return new CopyIntStorage(*allocator, shift);
}

const char* discreteStorageName(int kind)
{
    return kind == 1 ? "Compress integers" : "Copy integers";
}

int discreteStorageKind(int level)
{
    static constexpr int kinds[3] = {0, 0, 1};
    // Levels outside 0 to 2 are clamped to the nearest end: -1 reads kinds[0] and gives 0, 5 reads
    // kinds[2] and gives 1. Only level 2 and above choose compression.
    return kinds[level < 0 ? 0 : level > 2 ? 2 : level];
}

} // namespace storage
