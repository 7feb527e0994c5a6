// Storages of the discrete part of stored states (location vectors, integer
// and meta variables). A storage interns vectors: storing a vector that is
// already there gives the handle of the stored copy, so equal vectors are
// kept once and compare equal by handle.
//
// Handles are 32-bit words; 0 is the empty vector. A copy storage names an
// entry by the pool index of its header word. A compressing storage gives
// small vectors a handle that holds them (see packed_ints.h) and names an
// entry by its header's pool index shifted left by 2, so the two low bits
// stay free for the tag. That index reaches only 4 GiB of entries: past it a
// store raises std::bad_alloc rather than hand out a wrong handle, and each
// storage keeps its entries in an allocator of its own, so nothing else
// spends that range.
//
// The caller hashes each vector; the storage never does.
#ifndef KORVEN_VERIFIER_LISTS_STORAGE_DISCRETE_STORAGE_H
#define KORVEN_VERIFIER_LISTS_STORAGE_DISCRETE_STORAGE_H

#include "base/data_allocator.h"
#include "base/object.h"
#include "verifier/lists/storage/bucket_table.h"

#include <cstdint>

namespace storage {

// A record of the chains that linkRecords walks: the index of the table
// slot that receives the record's address, and the next record (null ends
// the chain).
struct ChainRecord
{
    uint32_t index;
    const ChainRecord* next;
};

class DiscreteStorage : public base::Object
{
public:
    // The storage keeps a reference to the allocator, which may serve other
    // storages too.
    explicit DiscreteStorage(base::DataAllocator& allocator);
    ~DiscreteStorage() override;

    // For each stored value v, files the address of every record of the
    // chain that starts at records[v] in table[record's index].
    virtual void linkRecords(const ChainRecord** table, const ChainRecord* records,
                             uint32_t handle) const = 0;

    // Location vectors: pointers into one array of records of recordSize
    // bytes that starts at base, kept as indices into that array.
    virtual uint32_t retrieveLocations(const void** out, uint32_t handle, const void* base,
                                       uint32_t recordSize) const = 0;
    virtual uint32_t storeLocations(const void* const* locations, uint32_t n, uint32_t hash,
                                    const void* base, uint32_t recordSize) = 0;
    virtual bool equalsLocations(const void* const* locations, uint32_t n, const void* base,
                                 uint32_t recordSize, uint32_t handle) const = 0;

    // Copies the stored vector out; answers its length.
    virtual uint32_t retrieve(int32_t* out, uint32_t handle) const = 0;
    virtual uint32_t store(const int32_t* values, uint32_t n, uint32_t hash) = 0;
    virtual bool equals(const int32_t* values, uint32_t n, uint32_t handle) const = 0;

    // Masked vectors: bit i of mask word k selects position 32k + i. Only the
    // selected positions are stored and compared, as a vector of their own;
    // retrieving writes n values, 0 at the positions not selected, and
    // answers n.
    virtual uint32_t retrieveMasked(int32_t* out, uint32_t n, uint32_t handle,
                                    const uint32_t* mask) const = 0;
    virtual uint32_t storeMasked(const int32_t* values, uint32_t n, const uint32_t* mask,
                                 uint32_t maskWords, uint32_t hash) = 0;
    virtual bool equalsMasked(const int32_t* values, uint32_t n, uint32_t handle,
                              const uint32_t* mask, uint32_t maskWords) const = 0;

    // Forgets every stored vector; their words stay in the allocator. A
    // large table goes back whole, and the next vector starts it anew.
    virtual void clear() = 0;
    // Stored vectors live until clear: giving up a handle frees nothing.
    virtual void release(uint32_t handle) = 0;
    virtual uint32_t length(uint32_t handle) const = 0;

    using base::Object::release;

    base::DataAllocator& allocator() const { return *allocator_; }

protected:
    base::ObjectRef<base::DataAllocator> allocator_;
};

// Each vector as a plain copy: entry {next, header, [length,] values}, the
// header holding bits 16-31 of the hash and the length (0x8000 and the
// length in its own word from 32768 values on).
class CopyIntStorage : public DiscreteStorage
{
public:
    // The table doubles while its entry count exceeds buckets >> shift; its
    // arrays come from the allocator's page-block store.
    CopyIntStorage(base::DataAllocator& allocator, uint32_t shift);

    void linkRecords(const ChainRecord** table, const ChainRecord* records,
                     uint32_t handle) const override;
    uint32_t retrieveLocations(const void** out, uint32_t handle, const void* base,
                               uint32_t recordSize) const override;
    uint32_t storeLocations(const void* const* locations, uint32_t n, uint32_t hash, const void* base,
                            uint32_t recordSize) override;
    bool equalsLocations(const void* const* locations, uint32_t n, const void* base,
                         uint32_t recordSize, uint32_t handle) const override;
    uint32_t retrieve(int32_t* out, uint32_t handle) const override;
    uint32_t store(const int32_t* values, uint32_t n, uint32_t hash) override;
    bool equals(const int32_t* values, uint32_t n, uint32_t handle) const override;
    uint32_t retrieveMasked(int32_t* out, uint32_t n, uint32_t handle,
                            const uint32_t* mask) const override;
    uint32_t storeMasked(const int32_t* values, uint32_t n, const uint32_t* mask, uint32_t maskWords,
                         uint32_t hash) override;
    bool equalsMasked(const int32_t* values, uint32_t n, uint32_t handle, const uint32_t* mask,
                      uint32_t maskWords) const override;
    void clear() override;
    using DiscreteStorage::release;
    void release(uint32_t) override {}
    uint32_t length(uint32_t handle) const override;

    // Entries stored since construction or the last clear, and the table's
    // bucket count.
    uint32_t entryCount() const { return table_.count(); }
    uint32_t bucketCount() const { return table_.bucketCount(); }

protected:
    // The header word of the entry whose key (pool index) is given.
    const uint32_t* headerAt(uint32_t key) const { return allocator_->atIndex(key); }
    // The size of an entry, checked to be one the allocator can give.
    static uint32_t entryWords(uint64_t words);
    // Links a filled entry of `words` words (word 0 the chain link, word 1
    // the header); answers the key of its header word. A key above keyLimit
    // cannot be handed out: the entry goes back to the allocator and
    // std::bad_alloc is raised.
    uint32_t linkEntry(uint32_t* entry, uint32_t words, uint32_t hash, uint32_t keyLimit);

    detail::BucketTable table_;
};

// Each vector packed into the narrowest fields that hold its values, or held
// by its handle alone when it is short and its values small.
class CompressIntStorage : public CopyIntStorage
{
public:
    CompressIntStorage(base::DataAllocator& allocator, uint32_t shift);

    void linkRecords(const ChainRecord** table, const ChainRecord* records,
                     uint32_t handle) const override;
    uint32_t retrieveLocations(const void** out, uint32_t handle, const void* base,
                               uint32_t recordSize) const override;
    uint32_t storeLocations(const void* const* locations, uint32_t n, uint32_t hash, const void* base,
                            uint32_t recordSize) override;
    bool equalsLocations(const void* const* locations, uint32_t n, const void* base,
                         uint32_t recordSize, uint32_t handle) const override;
    uint32_t retrieve(int32_t* out, uint32_t handle) const override;
    uint32_t store(const int32_t* values, uint32_t n, uint32_t hash) override;
    bool equals(const int32_t* values, uint32_t n, uint32_t handle) const override;
    uint32_t length(uint32_t handle) const override;

    // The header word of the entry a handle of form 00 names.
    const uint32_t* entryHeader(uint32_t handle) const { return headerAt(handle >> 2); }

private:
    // The location indices of a handle; answers their count.
    uint32_t indices(uint32_t* out, uint32_t handle) const;
    uint32_t storeIndices(const uint32_t* indices, uint32_t n, uint32_t hash);
    bool equalsIndexVector(const uint32_t* indices, uint32_t n, uint32_t handle) const;
    uint32_t handleOf(uint32_t key) const;
};

// Kind 1 gives a CompressIntStorage, any other kind a CopyIntStorage, each
// with an allocator of its own on the store.
base::ObjectRef<DiscreteStorage> createDiscreteStorage(base::PageBlockStore& pageBlocks, uint32_t shift,
                                                       int kind);
// "Compress integers" for kind 1, "Copy integers" for any other.
const char* discreteStorageName(int kind);
// The kind for a reduction level 0, 1 or 2 (0, 0, 1).
int discreteStorageKind(int level);

} // namespace storage

#endif
