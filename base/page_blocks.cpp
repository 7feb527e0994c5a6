#include "base/page_blocks.h"

#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

namespace base {

namespace {

struct Block
{
    char* memory;
    std::size_t bytes;
    // Bytes from the start that may have been touched.
    std::size_t used;
};

using Dropped = std::array<Block, page_blocks::keptBlocks + 1>;

void unmap(const Block& block) noexcept { munmap(block.memory, block.bytes); }

// Gives back the pages of a block to be kept beyond what a small search
// touches again.
void trim(const Block& block) noexcept
{
    if (block.used > page_blocks::keptResident)
        madvise(block.memory + page_blocks::keptResident, block.used - page_blocks::keptResident, MADV_DONTNEED);
}

// The blocks kept, the most recently kept last.
class Kept
{
public:
    // A kept block of exactly that size, or null; `touched`: the bytes
    // from its start that may hold data.
    char* take(std::size_t bytes, std::size_t& touched) noexcept
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        for (std::size_t i = count_; i-- > 0;) {
            if (blocks_[i].bytes != bytes)
                continue;
            char* memory = blocks_[i].memory;
            touched = blocks_[i].used;
            std::copy(blocks_.begin() + std::ptrdiff_t(i) + 1, blocks_.begin() + std::ptrdiff_t(count_),
                      blocks_.begin() + std::ptrdiff_t(i));
            --count_;
            bytes_ -= bytes;
            return memory;
        }
        return nullptr;
    }

    // Whether a block of that size would stay kept, not pushed out at once.
    bool wouldKeep(std::size_t bytes) noexcept
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        return bytes <= page_blocks::keptBytes &&
               ((count_ < page_blocks::keptBlocks && bytes_ + bytes <= page_blocks::keptBytes) || largest() > bytes);
    }

    // Keeps the block, trimmed, which then pushes out the largest ones
    // beyond the bounds (the block itself, when it is the largest); they
    // are handed to the caller to unmap outside the lock.
    std::size_t keep(const Block& block, Dropped& out) noexcept
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        blocks_[count_++] = {block.memory, block.bytes, std::min(block.used, page_blocks::keptResident)};
        bytes_ += block.bytes;
        std::size_t dropped = 0;
        while (count_ > page_blocks::keptBlocks || bytes_ > page_blocks::keptBytes) {
            const auto at = std::max_element(blocks_.begin(), blocks_.begin() + std::ptrdiff_t(count_),
                                             [](const Block& a, const Block& b) { return a.bytes < b.bytes; });
            out[dropped++] = *at;
            bytes_ -= at->bytes;
            std::copy(at + 1, blocks_.begin() + std::ptrdiff_t(count_), at);
            --count_;
        }
        return dropped;
    }

    std::size_t drain(Dropped& out) noexcept
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        const std::size_t n = count_;
        std::copy_n(blocks_.begin(), n, out.begin());
        count_ = 0;
        bytes_ = 0;
        return n;
    }

    std::size_t count() noexcept
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        return count_;
    }
    std::size_t bytes() noexcept
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        return bytes_;
    }

private:
    std::size_t largest() const noexcept
    {
        std::size_t most = 0;
        for (std::size_t i = 0; i < count_; ++i)
            most = std::max(most, blocks_[i].bytes);
        return most;
    }

    std::mutex mutex_;
    Dropped blocks_{};
    std::size_t count_ = 0;
    std::size_t bytes_ = 0;
};

Kept& kept()
{
    // Never destroyed: blocks may come back while other static objects go.
    static Kept* const k = new Kept;
    return *k;
}

void keep(const Block& block) noexcept
{
    trim(block);
    Dropped out;
    const std::size_t n = kept().keep(block, out);
    for (std::size_t i = 0; i < n; ++i)
        unmap(out[i]);
}

// Blocks given back while releases are deferred, and whether they are.
class Deferred
{
public:
    void defer(bool on) noexcept { on_.store(on, std::memory_order_relaxed); }

    // False when the block is to be given back here and now. Allocates
    // nothing: memory may be short.
    bool hand(const Block& block, bool keeping) noexcept
    {
        if (!on_.load(std::memory_order_relaxed))
            return false;
        const std::lock_guard<std::mutex> lock(mutex_);
        if (count_ == jobs_.size())
            return false;
        jobs_[count_++] = {block, keeping};
        return true;
    }

    // A waiting block of exactly that size, or null; `touched`: the bytes
    // from its start that may hold data.
    char* take(std::size_t bytes, std::size_t& touched) noexcept
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        for (std::size_t i = count_; i-- > 0;) {
            if (jobs_[i].block.bytes != bytes)
                continue;
            const Block block = jobs_[i].block;
            std::copy(jobs_.begin() + std::ptrdiff_t(i) + 1, jobs_.begin() + std::ptrdiff_t(count_),
                      jobs_.begin() + std::ptrdiff_t(i));
            --count_;
            touched = block.used;
            return block.memory;
        }
        return nullptr;
    }

    // Gives back every waiting block, and waits for those the releasing
    // thread is giving back: the room is the caller's once this returns.
    // Whether there was anything to release.
    bool release() noexcept
    {
        std::unique_lock<std::mutex> lock(mutex_);
        const bool any = count_ != 0 || inFlight_ != 0;
        // The releasing thread may leave part of a block waiting again.
        do {
            drain(lock);
            done_.wait(lock, [this] { return inFlight_ == 0; });
        } while (count_ != 0);
        return any;
    }

    // Has the waiting blocks given back by a thread of their own while the
    // engine reads and runs the next command; here and now when no thread
    // can be had.
    void releaseAside() noexcept
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (count_ == 0)
            return;
        if (!threadStarted_ && !threadRefused_) {
            threadRefused_ = !startThread();
            threadStarted_ = !threadRefused_;
        }
        if (threadRefused_) {
            drain(lock);
            return;
        }
        wanted_ = true;
        wake_.notify_one();
    }

    // While held, the releasing thread gives back no more than the piece
    // it is at.
    void hold(bool on) noexcept
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        held_.store(on, std::memory_order_relaxed);
        if (!on && wanted_)
            wake_.notify_one();
    }

private:
    struct Job
    {
        Block block;
        bool keeping;
    };

    // Gives back the waiting blocks, each outside the lock. Aside (on the
    // releasing thread) a block is unmapped piece by piece, from its end,
    // and what is left waits once releases are held.
    void drain(std::unique_lock<std::mutex>& lock, bool aside = false) noexcept
    {
        while (count_ != 0) {
            if (aside && held_.load(std::memory_order_relaxed))
                return;
            Job job = jobs_[--count_];
            ++inFlight_;
            lock.unlock();
            if (job.keeping) {
                keep(job.block);
                job.block.bytes = 0;
            } else if (!aside) {
                unmap(job.block);
                job.block.bytes = 0;
            } else {
                do {
                    const std::size_t piece = std::min(job.block.bytes, releasePiece);
                    job.block.bytes -= piece;
                    munmap(job.block.memory + job.block.bytes, piece);
                } while (job.block.bytes != 0 && !held_.load(std::memory_order_relaxed));
                job.block.used = std::min(job.block.used, job.block.bytes);
            }
            lock.lock();
            if (job.block.bytes != 0)
                jobs_[count_++] = job;
            if (--inFlight_ == 0)
                done_.notify_all();
        }
    }

    // The releasing thread: a small stack, no signals, and no allocation
    // once it runs.
    bool startThread() noexcept
    {
        pthread_attr_t attributes;
        if (pthread_attr_init(&attributes) != 0)
            return false;
        pthread_attr_setstacksize(&attributes, releaserStack);
        pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
        sigset_t all, old;
        sigfillset(&all);
        pthread_sigmask(SIG_SETMASK, &all, &old);
        pthread_t thread;
        const bool started = pthread_create(&thread, &attributes, &Deferred::run, this) == 0;
        pthread_sigmask(SIG_SETMASK, &old, nullptr);
        pthread_attr_destroy(&attributes);
        return started;
    }

    static void* run(void* self) noexcept
    {
        Deferred& d = *static_cast<Deferred*>(self);
        std::unique_lock<std::mutex> lock(d.mutex_);
        for (;;) {
            d.wake_.wait(lock, [&d] { return d.wanted_ && !d.held_.load(std::memory_order_relaxed); });
            d.drain(lock, true);
            // What a hold left waiting goes once the hold ends.
            d.wanted_ = d.count_ != 0;
        }
    }

    static constexpr std::size_t releaserStack = std::size_t(256) << 10;
    // What the releasing thread unmaps at a time: a command that starts
    // meanwhile waits for one piece at most, its page faults queued behind
    // the unmapping.
    static constexpr std::size_t releasePiece = std::size_t(2) << 20;

    std::atomic<bool> on_{false};
    std::atomic<bool> held_{false};
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::array<Job, 256> jobs_{};
    std::size_t count_ = 0;
    // Blocks being given back outside the lock.
    std::size_t inFlight_ = 0;
    bool wanted_ = false;
    bool threadStarted_ = false;
    bool threadRefused_ = false;
};

Deferred& deferred()
{
    static Deferred* const d = new Deferred;
    return *d;
}

void* mapBlock(std::size_t bytes) noexcept
{
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
}

// A new mapping, read as zeros.
void* mapPageBlock(std::size_t bytes)
{
    void* block = mapBlock(bytes);
    // Blocks kept or waiting to be given back, and free pages of the heap,
    // may stand in the way of this one.
    if (!block) {
        dropKeptPageBlocks();
#ifdef __GLIBC__
        malloc_trim(0);
#endif
        block = mapBlock(bytes);
    }
    if (!block)
        throw std::bad_alloc();
    return block;
}

// A block given back before, or null: a kept one first, which holds few
// resident pages, then one waiting for its release.
char* reuse(std::size_t bytes, std::size_t& touched) noexcept
{
    if (char* memory = kept().take(bytes, touched))
        return memory;
    return deferred().take(bytes, touched);
}

} // namespace

void* takePageBlock(std::size_t bytes)
{
    std::size_t touched;
    if (char* memory = reuse(bytes, touched))
        return memory;
    return mapPageBlock(bytes);
}

void trimPageBlock(void* from, std::size_t bytes) noexcept { madvise(from, bytes, MADV_DONTNEED); }

void* takeKeptPageBlock(std::size_t bytes) noexcept
{
    std::size_t touched;
    return kept().take(bytes, touched);
}

void givePageBlock(void* memory, std::size_t bytes, std::size_t used, bool mayWait) noexcept
{
    if (!memory)
        return;
    const Block block{static_cast<char*>(memory), bytes, std::min(used, bytes)};
    const bool keeping = kept().wouldKeep(bytes);
    // Only a block with no more touched pages than a kept one has costs
    // nothing to give back.
    if (mayWait && block.used > page_blocks::keptResident && deferred().hand(block, keeping))
        return;
    if (keeping)
        keep(block);
    else
        unmap(block);
}

void* takeTableArray(std::size_t bytes)
{
    if (bytes >= page_blocks::tableBlocksFrom) {
        std::size_t touched;
        if (char* memory = reuse(bytes, touched)) {
            // Pages never touched, or given back, read as zeros.
            std::memset(memory, 0, touched);
            return memory;
        }
        return mapPageBlock(bytes);
    }
    void* array = std::calloc(bytes, 1);
    // The blocks kept for the next search may stand in its way.
    if (!array && dropKeptPageBlocks())
        array = std::calloc(bytes, 1);
    if (!array)
        throw std::bad_alloc();
    return array;
}

void giveTableArray(void* array, std::size_t bytes, bool mayWait) noexcept
{
    if (bytes >= page_blocks::tableBlocksFrom)
        givePageBlock(array, bytes, bytes, mayWait);
    else
        std::free(array);
}

void deferPageBlockRelease(bool on) noexcept { deferred().defer(on); }

bool releaseDeferredPageBlocks() noexcept { return deferred().release(); }

void releaseDeferredPageBlocksAside() noexcept { deferred().releaseAside(); }

void holdPageBlockReleases(bool on) noexcept { deferred().hold(on); }

bool dropKeptPageBlocks() noexcept
{
    const bool waited = releaseDeferredPageBlocks();
    Dropped out;
    const std::size_t n = kept().drain(out);
    for (std::size_t i = 0; i < n; ++i)
        unmap(out[i]);
    return waited || n != 0;
}

std::size_t keptPageBlockCount() noexcept { return kept().count(); }

std::size_t keptPageBlockBytes() noexcept { return kept().bytes(); }

} // namespace base
