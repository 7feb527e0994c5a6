#include "server/client_watch.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <new>
#include <system_error>

#include "base/page_blocks.h"
#include "verifier/system/stop_token.h"

namespace server {

namespace {

// A closed read end shows as an error or a hang-up on the write end; a
// descriptor that is not open as invalid.
bool closed(short revents)
{
    return (revents & (POLLERR | POLLHUP | POLLNVAL)) != 0;
}

constexpr int askAgainEvery = 100; // milliseconds

// Waits until the client is gone (true) or the wake pipe is written or
// closed (false).
bool waitForTheClientToGo(int wake)
{
    pollfd watched[2] = {{STDOUT_FILENO, 0, 0}, {wake, POLLIN, 0}};
    for (;;) {
        const int ready = ::poll(watched, 2, -1);
        if (ready < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (watched[1].revents != 0) return false;
        if (closed(watched[0].revents)) return true;
    }
}

}  // namespace

bool clientGone()
{
    pollfd output{STDOUT_FILENO, 0, 0};
    int ready;
    do
        ready = ::poll(&output, 1, 0);
    while (ready < 0 && errno == EINTR);
    return ready > 0 && closed(output.revents);
}

bool awaitInputWhileClientStays()
{
    pollfd watched[2] = {{STDIN_FILENO, POLLIN, 0}, {STDOUT_FILENO, 0, 0}};
    for (;;) {
        const int ready = ::poll(watched, 2, -1);
        if (ready < 0) {
            if (errno == EINTR) continue;
            // The read that follows meets the fault and reports it.
            return true;
        }
        if (closed(watched[1].revents)) return false;
        if (watched[0].revents != 0) return true;
    }
}

StopWhenClientGoes::StopWhenClientGoes(StopToken& stop, base::PageBlockStore& pageBlocks)
{
    // Without a pipe there is no way to end the wait: the watch is not kept.
    if (::pipe2(wake_, O_CLOEXEC) != 0) {
        wake_[0] = wake_[1] = -1;
        return;
    }
    const int wake = wake_[0];
    const auto watch = [wake, &stop] {
        if (!waitForTheClientToGo(wake)) return;
        // A query resets its token when it starts, which may come after
        // the client went: the request is made again until the watch ends.
        pollfd woken{wake, POLLIN, 0};
        for (;;) {
            stop.request();
            const int ready = ::poll(&woken, 1, askAgainEvery);
            if (ready > 0 || (ready < 0 && errno != EINTR)) return;
        }
    };
    try {
        try {
            watcher_ = std::thread(watch);
        } catch (const std::system_error&) {
            // The pools kept for the next search may hold the room its
            // stack needs.
            if (!pageBlocks.drop()) throw;
            watcher_ = std::thread(watch);
        }
    } catch (const std::system_error&) {
        // No thread could start: the room for its stack is not there. The
        // destructor does not run after a constructor that throws, so the
        // pipe is closed here.
        ::close(wake_[0]);
        ::close(wake_[1]);
        throw std::bad_alloc();
    }
}

StopWhenClientGoes::~StopWhenClientGoes()
{
    if (wake_[1] >= 0) ::close(wake_[1]);
    if (watcher_.joinable()) watcher_.join();
    if (wake_[0] >= 0) ::close(wake_[0]);
}

}  // namespace server
