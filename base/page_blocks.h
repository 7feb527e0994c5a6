#ifndef KORVEN_BASE_PAGE_BLOCKS_H
#define KORVEN_BASE_PAGE_BLOCKS_H

#include <pthread.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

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
// At most this many blocks wait for a deferred release, those being
// released counted in; a block given back beyond goes back at once.
inline constexpr std::size_t deferredBlocks = 256;

} // namespace page_blocks

// Told of what the releasing thread does, for tests that need it to stop
// at a given point: called on that thread, outside every lock of the
// store, which it may call.
class PageBlockReleaseObserver
{
public:
    // A piece of a deferred block was given back to the system; what is
    // left of the block waits once releases are held.
    virtual void pieceReleased(std::size_t bytesLeft) noexcept = 0;

protected:
    ~PageBlockReleaseObserver() = default;
};

// The store of page blocks. Everything it needs is in the object itself,
// made by its constructor, which allocates nothing and can run at compile
// time: giving back, keeping and dropping blocks never allocates, so the
// heap's new handler may use a store it meets for the first time. Its
// releasing thread is started on demand by startReleasing; the process's
// store is started by the process entry before a memory budget is set.
class PageBlockStore
{
public:
    constexpr PageBlockStore() noexcept = default;
    explicit constexpr PageBlockStore(PageBlockReleaseObserver* observer) noexcept : observer_(observer) {}
    // Ends the releasing thread and unmaps every block the store holds.
    ~PageBlockStore();
    PageBlockStore(const PageBlockStore&) = delete;
    PageBlockStore& operator=(const PageBlockStore&) = delete;

    // Starts the thread that releases deferred blocks aside, with a small
    // stack; false when it could not start, and then they go back where
    // they are released. Made once: a later call answers whether it runs.
    bool startReleasing() noexcept;

    // A block of the given size (a multiple of the page size), from those
    // kept or newly mapped; throws std::bad_alloc when the system has no
    // room even once the kept blocks are given back.
    void* take(std::size_t bytes);
    // The same; `touched`: the bytes from its start that may still hold
    // what an earlier owner wrote, which count as used when it comes back.
    void* take(std::size_t bytes, std::size_t& touched);
    // A kept block of the given size, or null; never maps one.
    void* takeKept(std::size_t bytes) noexcept;
    // Gives back a block taken with that size, whose pages beyond its
    // first `used` bytes were never touched, by this owner or one before
    // (the bytes take said were touched); unless it may wait for a deferred
    // release, at once. A table's array taken from it later is zeroed that
    // far only.
    void give(void* block, std::size_t bytes, std::size_t used, bool mayWait = true) noexcept;
    // The zeroed bucket array of a hash table: from the heap while small,
    // else a page block, so that a large table emptied for good goes back
    // whole, without a store into its pages, and its pages go back to the
    // system at the pace of the releases of blocks (deferred, when it may
    // wait). Throws std::bad_alloc when there is no room even once the
    // kept blocks are given back.
    void* takeTableArray(std::size_t bytes);
    // Gives back an array taken with that size; never allocates.
    void giveTableArray(void* array, std::size_t bytes, bool mayWait) noexcept;

    // While deferred, blocks given back with more touched pages than a
    // kept block keeps wait for releaseDeferred: giving back the pages of
    // a large search costs as much as touching them did, and the command
    // that drops the search can reply first. A block of their size taken
    // meanwhile is one of them.
    void defer(bool on) noexcept { on_.store(on, std::memory_order_relaxed); }
    // Releases the deferred blocks, and waits for those being released
    // aside; whether there was a block to release.
    bool releaseDeferred() noexcept;
    // Has the deferred blocks released by the releasing thread, so that
    // the engine can read and run its next command meanwhile; here and now
    // when that thread does not run. A block of their size taken meanwhile
    // is still one of them, and whoever runs out of room waits for them.
    void releaseDeferredAside() noexcept;
    // While held, the releasing thread stops giving back deferred blocks
    // at the end of the piece it is at, and goes on once the hold ends:
    // the command loop holds it while a command runs, whose page faults
    // would otherwise queue behind the unmapping. Whoever runs out of room
    // still has every deferred block given back.
    void hold(bool on) noexcept;
    // Unmaps every kept block, and first releases the deferred ones;
    // whether there was one of either.
    bool drop() noexcept;

    // The blocks kept and their bytes.
    std::size_t keptCount() noexcept;
    std::size_t keptBytes() noexcept;
    // The blocks waiting for their release, those being released included.
    std::size_t deferredCount() noexcept;

private:
    struct Block
    {
        char* memory;
        std::size_t bytes;
        // Bytes from the start that may have been touched.
        std::size_t used;
    };
    struct Job
    {
        Block block;
        // Whether the block is to be kept once released.
        bool keeping;
    };
    // A kept block pushed out by one given back, besides the bounds.
    using Dropped = std::array<Block, page_blocks::keptBlocks + 1>;

    // A condition variable that can be made at compile time.
    class Signal
    {
    public:
        constexpr Signal() noexcept = default;
        ~Signal() { pthread_cond_destroy(&cond_); }
        Signal(const Signal&) = delete;
        Signal& operator=(const Signal&) = delete;
        void wait(std::unique_lock<std::mutex>& lock) noexcept
        {
            pthread_cond_wait(&cond_, lock.mutex()->native_handle());
        }
        void notifyOne() noexcept { pthread_cond_signal(&cond_); }
        void notifyAll() noexcept { pthread_cond_broadcast(&cond_); }

    private:
        pthread_cond_t cond_ = PTHREAD_COND_INITIALIZER;
    };

    // Kept blocks, under keptMutex_.
    char* takeKeptLocked(std::size_t bytes, std::size_t& touched) noexcept;
    bool wouldKeep(std::size_t bytes) noexcept;
    void keep(Block block) noexcept;
    std::size_t largestKept() const noexcept;

    // Deferred blocks, under mutex_.
    bool hand(const Block& block, bool keeping) noexcept;
    char* takeDeferred(std::size_t bytes, std::size_t& touched) noexcept;
    void drain(std::unique_lock<std::mutex>& lock, bool aside) noexcept;
    static void* run(void* self) noexcept;

    char* reuse(std::size_t bytes, std::size_t& touched) noexcept;
    void* map(std::size_t bytes);

    std::mutex keptMutex_;
    std::array<Block, page_blocks::keptBlocks + 1> kept_{};
    std::size_t keptCount_ = 0;
    std::size_t keptBytes_ = 0;

    std::atomic<bool> on_{false};
    std::atomic<bool> held_{false};
    std::mutex mutex_;
    Signal wake_;
    Signal done_;
    std::array<Job, page_blocks::deferredBlocks> jobs_{};
    std::size_t count_ = 0;
    // Blocks being given back outside the lock: each has its slot in
    // jobs_ kept free, since what a hold leaves of it waits again.
    std::size_t inFlight_ = 0;
    bool wanted_ = false;
    bool stopping_ = false;
    bool running_ = false;
    bool refused_ = false;
    pthread_t thread_{};
    PageBlockReleaseObserver* observer_ = nullptr;
};

// The process's store: made before the program runs and never destroyed,
// since blocks may come back while other static objects go.
PageBlockStore& processPageBlocks() noexcept;

// Gives back the pages of a stretch of a block in use (its start
// page-aligned), which then read as zeros.
void trimPageBlock(void* from, std::size_t bytes) noexcept;

} // namespace base

#endif
