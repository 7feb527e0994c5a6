#include "server/process_end.h"
#include "base/address_sanitizer.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <string>

namespace {

[[maybe_unused]] void announceTeardown()
{
    static const char text[] = "teardown\n";
    if (::write(STDOUT_FILENO, text, sizeof text - 1) < 0) std::abort();
}

// Ending after "quit" takes no time that grows with what the session
// holds: no destructor of static storage and no exit handler runs, and the
// reply written last still reaches the client.
TEST(ProcessEnd, FlushesTheRepliesAndTearsNothingDown)
{
#ifdef KORVEN_ADDRESS_SANITIZER
    GTEST_SKIP() << "the sanitizer build frees everything for its leak check";
#else
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    std::cout.flush();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::close(out[0]);
        ::close(out[1]);
        // Handlers registered with atexit run where static destructors do.
        std::atexit(announceTeardown);
        std::cout << "ok\n.\n";
        server::endProcess(7);
        std::_Exit(99);
    }
    ::close(out[1]);
    std::string written;
    char buffer[64];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
        written.append(buffer, std::size_t(n));
    ::close(out[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 7);
    EXPECT_EQ(written, "ok\n.\n");
#endif
}

} // namespace
