#ifndef KORVEN_SERVER_CLIENT_WATCH_H
#define KORVEN_SERVER_CLIENT_WATCH_H

// Whether anybody can still read the replies. A client that dies leaves
// the read end of standard output closed; the engine then has nobody to
// answer, and a long search would go on computing for nobody. Standard
// input is not looked at: it may still hold the rest of a script.

#include <thread>

class StopToken;

namespace base {
class PageBlockStore;
}

namespace server {

// True when the read end of standard output is closed (or standard output
// is not open at all); once true it stays so, since nothing opens it again.
// Looks without blocking and without writing.
bool clientGone();

// Waits until standard input can be read without blocking (there is input,
// its end, or a fault the read will report): true; or until the client is
// gone, as clientGone tells, which wins over pending input: false. An
// output that is a file, a terminal or /dev/null never ends the wait.
bool awaitInputWhileClientStays();

// While it lives, a thread of its own waits on standard output and, once
// the client is gone, requests the query's stop token; it touches nothing
// else, and the search reads the token between two of its steps. When no
// thread can start, the constructor throws std::bad_alloc and leaves no
// descriptor open; before that, it takes the room for the thread's stack
// from the page blocks kept in the store.
class StopWhenClientGoes
{
public:
    StopWhenClientGoes(StopToken& stop, base::PageBlockStore& pageBlocks);
    ~StopWhenClientGoes();
    StopWhenClientGoes(const StopWhenClientGoes&) = delete;
    StopWhenClientGoes& operator=(const StopWhenClientGoes&) = delete;

private:
    // The watcher waits on standard output and on this pipe's read end; the
    // destructor writes to it to end the wait.
    int wake_[2] = {-1, -1};
    std::thread watcher_;
};

}  // namespace server

#endif
