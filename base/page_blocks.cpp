#include "base/page_blocks.h"

#include <signal.h>
#include <sys/mman.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace base {

namespace {

// The releasing thread's stack: it calls nothing deep.
constexpr std::size_t releaserStack = std::size_t(256) << 10;
// What the releasing thread unmaps at a time: a command that starts
// meanwhile waits for one piece at most, its page faults queued behind the
// unmapping.
constexpr std::size_t releasePiece = std::size_t(2) << 20;

void* mapBlock(std::size_t bytes) noexcept
{
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
}

// Made at compile time, before anything can take a block or run out of
// room, and never destroyed.
union ProcessStore
{
    constexpr ProcessStore() : store() {}
    ~ProcessStore() {}
    PageBlockStore store;
};

constinit ProcessStore processStore;

} // namespace

PageBlockStore& processPageBlocks() noexcept { return processStore.store; }

PageBlockStore::~PageBlockStore()
{
    std::unique_lock<std::mutex> lock(mutex_);
    if (running_) {
        stopping_ = true;
        wake_.notifyOne();
        lock.unlock();
        pthread_join(thread_, nullptr);
        lock.lock();
    }
    on_.store(false, std::memory_order_relaxed);
    lock.unlock();
    drop();
}

bool PageBlockStore::startReleasing() noexcept
{
    const std::lock_guard<std::mutex> lock(mutex_);
    if (running_ || refused_)
        return running_;
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) {
        refused_ = true;
        return false;
    }
    pthread_attr_setstacksize(&attributes, releaserStack);
    // The thread takes no signal meant for the process.
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    running_ = pthread_create(&thread_, &attributes, &PageBlockStore::run, this) == 0;
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    pthread_attr_destroy(&attributes);
    refused_ = !running_;
    return running_;
}

// ---- kept blocks -----------------------------------------------------------------------

char* PageBlockStore::takeKeptLocked(std::size_t bytes, std::size_t& touched) noexcept
{
    const std::lock_guard<std::mutex> lock(keptMutex_);
    for (std::size_t i = keptCount_; i-- > 0;) {
        if (kept_[i].bytes != bytes)
            continue;
        char* memory = kept_[i].memory;
        touched = kept_[i].used;
        std::copy(kept_.begin() + std::ptrdiff_t(i) + 1, kept_.begin() + std::ptrdiff_t(keptCount_),
                  kept_.begin() + std::ptrdiff_t(i));
        --keptCount_;
        keptBytes_ -= bytes;
        return memory;
    }
    return nullptr;
}

std::size_t PageBlockStore::largestKept() const noexcept
{
    std::size_t most = 0;
    for (std::size_t i = 0; i < keptCount_; ++i)
        most = std::max(most, kept_[i].bytes);
    return most;
}

// Whether a block of that size would stay kept, not pushed out at once.
bool PageBlockStore::wouldKeep(std::size_t bytes) noexcept
{
    const std::lock_guard<std::mutex> lock(keptMutex_);
    return bytes <= page_blocks::keptBytes &&
           ((keptCount_ < page_blocks::keptBlocks && keptBytes_ + bytes <= page_blocks::keptBytes) ||
            largestKept() > bytes);
}

// Keeps the block, trimmed, which then pushes out the largest ones beyond
// the bounds (the block itself, when it is the largest); they are unmapped
// outside the lock.
void PageBlockStore::keep(Block block) noexcept
{
    // Only the start of a kept block stays resident.
    if (block.used > page_blocks::keptResident)
        madvise(block.memory + page_blocks::keptResident, block.used - page_blocks::keptResident, MADV_DONTNEED);
    Dropped out;
    std::size_t dropped = 0;
    {
        const std::lock_guard<std::mutex> lock(keptMutex_);
        kept_[keptCount_++] = {block.memory, block.bytes, std::min(block.used, page_blocks::keptResident)};
        keptBytes_ += block.bytes;
        while (keptCount_ > page_blocks::keptBlocks || keptBytes_ > page_blocks::keptBytes) {
            const auto at = std::max_element(kept_.begin(), kept_.begin() + std::ptrdiff_t(keptCount_),
                                             [](const Block& a, const Block& b) { return a.bytes < b.bytes; });
            out[dropped++] = *at;
            keptBytes_ -= at->bytes;
            std::copy(at + 1, kept_.begin() + std::ptrdiff_t(keptCount_), at);
            --keptCount_;
        }
    }
    for (std::size_t i = 0; i < dropped; ++i)
        munmap(out[i].memory, out[i].bytes);
}

std::size_t PageBlockStore::keptCount() noexcept
{
    const std::lock_guard<std::mutex> lock(keptMutex_);
    return keptCount_;
}

std::size_t PageBlockStore::keptBytes() noexcept
{
    const std::lock_guard<std::mutex> lock(keptMutex_);
    return keptBytes_;
}

// ---- deferred blocks -------------------------------------------------------------------

// False when the block is to be given back here and now.
bool PageBlockStore::hand(const Block& block, bool keeping) noexcept
{
    if (!on_.load(std::memory_order_relaxed))
        return false;
    const std::lock_guard<std::mutex> lock(mutex_);
    // A block being released may come back to wait: its slot stays free.
    if (count_ + inFlight_ >= jobs_.size())
        return false;
    jobs_[count_++] = {block, keeping};
    return true;
}

// A waiting block of exactly that size, or null; `touched`: the bytes from
// its start that may hold data.
char* PageBlockStore::takeDeferred(std::size_t bytes, std::size_t& touched) noexcept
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

std::size_t PageBlockStore::deferredCount() noexcept
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return count_ + inFlight_;
}

// Gives back the waiting blocks, each outside the lock. Aside (on the
// releasing thread) a block is unmapped piece by piece, from its end, and
// what is left waits once releases are held.
void PageBlockStore::drain(std::unique_lock<std::mutex>& lock, bool aside) noexcept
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
            munmap(job.block.memory, job.block.bytes);
            job.block.bytes = 0;
        } else {
            do {
                const std::size_t piece = std::min(job.block.bytes, releasePiece);
                job.block.bytes -= piece;
                munmap(job.block.memory + job.block.bytes, piece);
                if (observer_)
                    observer_->pieceReleased(job.block.bytes);
            } while (job.block.bytes != 0 && !held_.load(std::memory_order_relaxed));
            job.block.used = std::min(job.block.used, job.block.bytes);
        }
        lock.lock();
        --inFlight_;
        if (job.block.bytes != 0)
            jobs_[count_++] = job;
        if (inFlight_ == 0)
            done_.notifyAll();
    }
}

bool PageBlockStore::releaseDeferred() noexcept
{
    std::unique_lock<std::mutex> lock(mutex_);
    const bool any = count_ != 0 || inFlight_ != 0;
    // The releasing thread may leave part of a block waiting again.
    do {
        drain(lock, false);
        while (inFlight_ != 0)
            done_.wait(lock);
    } while (count_ != 0);
    return any;
}

void PageBlockStore::releaseDeferredAside() noexcept
{
    std::unique_lock<std::mutex> lock(mutex_);
    if (count_ == 0)
        return;
    if (!running_) {
        drain(lock, false);
        return;
    }
    wanted_ = true;
    wake_.notifyOne();
}

void PageBlockStore::hold(bool on) noexcept
{
    const std::lock_guard<std::mutex> lock(mutex_);
    held_.store(on, std::memory_order_relaxed);
    if (!on && wanted_)
        wake_.notifyOne();
}

// The releasing thread: no allocation once it runs.
void* PageBlockStore::run(void* self) noexcept
{
    PageBlockStore& s = *static_cast<PageBlockStore*>(self);
    std::unique_lock<std::mutex> lock(s.mutex_);
    for (;;) {
        while (!s.stopping_ && !(s.wanted_ && !s.held_.load(std::memory_order_relaxed)))
            s.wake_.wait(lock);
        if (s.stopping_)
            return nullptr;
        s.drain(lock, true);
        // What a hold left waiting goes once the hold ends.
        s.wanted_ = s.count_ != 0;
    }
}

// ---- taking and giving -----------------------------------------------------------------

// A new mapping, read as zeros.
void* PageBlockStore::map(std::size_t bytes)
{
    void* block = mapBlock(bytes);
    // Blocks kept or waiting to be given back, and free pages of the heap,
    // may stand in the way of this one.
    if (!block) {
        drop();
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
char* PageBlockStore::reuse(std::size_t bytes, std::size_t& touched) noexcept
{
    if (char* memory = takeKeptLocked(bytes, touched))
        return memory;
    return takeDeferred(bytes, touched);
}

void* PageBlockStore::take(std::size_t bytes)
{
    std::size_t touched;
    return take(bytes, touched);
}

void* PageBlockStore::take(std::size_t bytes, std::size_t& touched)
{
    if (char* memory = reuse(bytes, touched))
        return memory;
    touched = 0;
    return map(bytes);
}

void* PageBlockStore::takeKept(std::size_t bytes) noexcept
{
    std::size_t touched;
    return takeKeptLocked(bytes, touched);
}

void PageBlockStore::give(void* memory, std::size_t bytes, std::size_t used, bool mayWait) noexcept
{
    if (!memory)
        return;
    const Block block{static_cast<char*>(memory), bytes, std::min(used, bytes)};
    const bool keeping = wouldKeep(bytes);
    // Only a block with no more touched pages than a kept one has costs
    // nothing to give back.
    if (mayWait && block.used > page_blocks::keptResident && hand(block, keeping))
        return;
    if (keeping)
        keep(block);
    else
        munmap(block.memory, block.bytes);
}

void* PageBlockStore::takeTableArray(std::size_t bytes)
{
    if (bytes >= page_blocks::tableBlocksFrom) {
        std::size_t touched;
        if (char* memory = reuse(bytes, touched)) {
            // Pages never touched, or given back, read as zeros.
            std::memset(memory, 0, touched);
            return memory;
        }
        return map(bytes);
    }
    void* array = std::calloc(bytes, 1);
    // The blocks kept for the next search may stand in its way.
    if (!array && drop())
        array = std::calloc(bytes, 1);
    if (!array)
        throw std::bad_alloc();
    return array;
}

void PageBlockStore::giveTableArray(void* array, std::size_t bytes, bool mayWait) noexcept
{
    if (bytes >= page_blocks::tableBlocksFrom)
        give(array, bytes, bytes, mayWait);
    else
        std::free(array);
}

bool PageBlockStore::drop() noexcept
{
    const bool waited = releaseDeferred();
    Dropped out;
    std::size_t n;
    {
        const std::lock_guard<std::mutex> lock(keptMutex_);
        n = keptCount_;
        std::copy_n(kept_.begin(), n, out.begin());
        keptCount_ = 0;
        keptBytes_ = 0;
    }
    for (std::size_t i = 0; i < n; ++i)
        munmap(out[i].memory, out[i].bytes);
    return waited || n != 0;
}

void trimPageBlock(void* from, std::size_t bytes) noexcept { madvise(from, bytes, MADV_DONTNEED); }

} // namespace base
