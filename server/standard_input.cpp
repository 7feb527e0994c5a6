/*
 * Serves stream reads from descriptor 0, one block per refill; a failed wait, end of file or a
 * hard read error all become end of input.
 */
#include "server/standard_input.h"

#include <unistd.h>

#include <cerrno>

#include "server/client_watch.h"

namespace server {

StandardInput::StandardInput()
{
    // An empty get area makes the first read call underflow.
    setg(buffer_ + 1, buffer_ + 1, buffer_ + 1);
}

StandardInput::int_type StandardInput::underflow()
{
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    char* const start = buffer_ + 1;
    char* back = start;
    if (eback() < egptr()) {
        // Saved before the read overwrites it, so atLineStart can still step back across a refill.
        buffer_[0] = egptr()[-1];
        back = buffer_;
    }
    for (;;) {
        if (!awaitInputWhileClientStays()) return traits_type::eof();
        const ssize_t got = ::read(STDIN_FILENO, start, capacity);
        if (got > 0) {
            setg(back, start, start + got);
            return traits_type::to_int_type(*start);
        }
        // A descriptor left non-blocking by the client may have nothing yet.
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        return traits_type::eof();
    }
}

}  // namespace server
