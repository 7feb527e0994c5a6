#ifndef KORVEN_BASE_PAGE_BLOCKS_H
#define KORVEN_BASE_PAGE_BLOCKS_H

#include <cstddef>
#include <cstdint>

namespace base {

// Blocks of pages mapped from the system for the pools of the passed and
// waiting lists (the storages' pools, the colour sets' nodes). A search that
// ends hands its blocks back here and the next search takes them again, so a
// session of many small queries neither maps nor first-touches pages query
// after query. What is kept is bounded: a few blocks, of which only the
// start stays resident; the rest of their pages, and every block beyond the
// bound, go back to the system at once.
//
// The blocks kept, and those whose release is deferred, are the engine's only
// idle reservation: whoever runs out of room (a failed mapping here, the
// heap through its new handler) drops them before it gives up.
//
// Thread-safe; the blocks are page-aligned.
namespace page_blocks {

// At most this many blocks are kept,
inline constexpr std::size_t keptBlocks = 6;
// of at most this many bytes together,
inline constexpr std::size_t keptBytes = std::size_t(48) << 20;
// each with at most its first so many bytes left resident.
inline constexpr std::size_t keptResident = std::size_t(512) << 10;
// Arrays of hash tables this large are page blocks.
inline constexpr std::size_t tableBlocksFrom = std::size_t(1) << 20;

} // namespace page_blocks

// A block of the given size (a multiple of the page size), from those kept
// or newly mapped; throws std::bad_alloc when the system has no room even
// once the kept blocks are given back.
void* takePageBlock(std::size_t bytes);
// Gives back the pages of a stretch of a block in use (its start
// page-aligned), which then read as zeros.
void trimPageBlock(void* from, std::size_t bytes) noexcept;
// A kept block of the given size, or null; never maps one.
void* takeKeptPageBlock(std::size_t bytes) noexcept;
// Gives back a block taken with that size, whose pages beyond its first
// `used` bytes were never touched; unless it may wait for a deferred
// release, at once.
void givePageBlock(void* block, std::size_t bytes, std::size_t used, bool mayWait = true) noexcept;
// The zeroed bucket array of a hash table: from the heap while small, else
// a page block, so that a large table emptied for good goes back whole,
// without a store into its pages, and its pages go back to the system at
// the pace of the releases of blocks (deferred, when it may wait). Throws
// std::bad_alloc when there is no room even once the kept blocks are given
// back.
void* takeTableArray(std::size_t bytes);
// Gives back an array taken with that size; never allocates.
void giveTableArray(void* array, std::size_t bytes, bool mayWait) noexcept;
// While deferred, blocks given back with more touched pages than a kept
// block keeps wait for releaseDeferredPageBlocks: giving back the pages of a
// large search costs as much as touching them did, and the command that
// drops the search can reply first. A block of their size taken meanwhile
// is one of them.
void deferPageBlockRelease(bool on) noexcept;
// Releases the deferred blocks, and waits for those being released aside;
// whether there was a block to release.
bool releaseDeferredPageBlocks() noexcept;
// Has the deferred blocks released by a thread of the store's own, so that
// the engine can read and run its next command meanwhile; here and now
// when that thread cannot be had. A block of their size taken meanwhile is
// still one of them, and whoever runs out of room waits for them.
void releaseDeferredPageBlocksAside() noexcept;
// While held, the store's thread stops giving back deferred blocks at the
// end of the piece it is at, and goes on once the hold ends: the command
// loop holds it while a command runs, whose page faults would otherwise
// queue behind the unmapping. Whoever runs out of room still has every
// deferred block given back.
void holdPageBlockReleases(bool on) noexcept;
// Unmaps every kept block, and first releases the deferred ones; whether
// there was one of either.
bool dropKeptPageBlocks() noexcept;
// The blocks kept and their bytes.
std::size_t keptPageBlockCount() noexcept;
std::size_t keptPageBlockBytes() noexcept;

} // namespace base

#endif
