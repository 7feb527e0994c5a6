// The one way to end a search before its end. A query owns one token; the
// client watch requests it from its timer (the store is lock-free, so a
// signal handler may make it), and every stage that loops reads it between
// two steps. Finding what the query looks for is not a stop: a stage learns
// that from its sink, and a stop never starts a trace check.
#ifndef KORVEN_VERIFIER_CHECKER_COMMON_STOP_TOKEN_H
#define KORVEN_VERIFIER_CHECKER_COMMON_STOP_TOKEN_H

#include <atomic>

class StopToken
{
public:
    StopToken() = default;
    StopToken(const StopToken&) = delete;
    StopToken& operator=(const StopToken&) = delete;

    void request() noexcept { requested_.store(true, std::memory_order_relaxed); }
    bool requested() const noexcept { return requested_.load(std::memory_order_relaxed); }
    // Before a query starts; a stop meant for the last one does not carry.
    void reset() noexcept { requested_.store(false, std::memory_order_relaxed); }

private:
    static_assert(std::atomic<bool>::is_always_lock_free,
                  "a signal handler must be able to request a stop");
    std::atomic<bool> requested_{false};
};

#endif
