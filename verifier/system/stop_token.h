// The one way to end a search before its end. A query reads one token; the
// client watch requests it from its timer (the store is lock-free, so a
// signal handler may make it), and every stage that loops reads it between
// two steps. Finding what the query looks for is not a stop: a stage learns
// that from its sink, and a stop never starts a trace check. The model's
// own code reads it too, at the back edge of each of its loops, which may
// never end: the run is then left with RunStopped.
#ifndef KORVEN_VERIFIER_SYSTEM_STOP_TOKEN_H
#define KORVEN_VERIFIER_SYSTEM_STOP_TOKEN_H

#include <atomic>
#include <stdexcept>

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

// A run of the model's code left at a loop's back edge on a stop. Whatever
// ran the code ends as a stopped search ends; what the run wrote stays
// written, as after any fault of a run. It is no fault of the model.
class RunStopped : public std::runtime_error
{
public:
    RunStopped() : std::runtime_error("Stopped") {}
};

#endif
