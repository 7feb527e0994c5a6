/*
 * Checks the reply that tells a host's memory totals and its side effect on the session's options:
 * progress is switched on when the host reports a total of virtual memory. The first test feeds
 * made-up figures to server::writeSystemInfo; the second sends the command through the command
 * loop and compares the reply with this host's own figures.
 */
#include "server/commands.h"
#include "server/options.h"
#include "server/session.h"
#include "server/system_info.h"

#include "io_capture.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>

namespace {

base::HostMemoryInfo host(uint64_t totalVirtual, uint64_t totalPhysical, uint64_t totalPageFile)
{
    base::HostMemoryInfo info;
    info.totalVirtual = totalVirtual;
    info.totalPhysical = totalPhysical;
    info.totalPageFile = totalPageFile;
    info.freePhysical = 1; // the free figures are not part of the reply
    info.freeVirtual = 2;
    return info;
}

TEST(GetSystemInfo, ReplyAndProgressSwitch)
{
    struct Case
    {
        base::HostMemoryInfo figures;
        bool progressBefore;
        std::string reply;
        bool progressAfter;
    };
    // The reply gives the virtual, physical and page file totals in that order. The figure
    // 137438953472 is 2 to the power 37, so it would be lost in 32 bits.
    const Case cases[] = {
        {host(0, 8, 16), false, "ok\n0 8 16\n.\n", false},  // no virtual memory: stays off
        {host(0, 8, 16), true, "ok\n0 8 16\n.\n", true},    // never switched off again
        {host(137438953472ull, 16777216, 20971520), false,
         "ok\n137438953472 16777216 20971520\n.\n", true},
        {host(1, 0, 0), false, "ok\n1 0 0\n.\n", true},
    };
    for (const Case& c : cases) {
        IoCapture io("");
        server::Session session;
        session.options.progressEnabled = c.progressBefore;
        server::writeSystemInfo(session.options, c.figures);
        EXPECT_EQ(io.output(), c.reply);
        EXPECT_EQ(session.options.progressEnabled, c.progressAfter) << c.reply;
    }
}

TEST(GetSystemInfo, CommandReportsThisHost)
{
    // The second argument is the length of the name, 13 characters.
    const server::Command* command = server::lookupCommand("getSystemInfo", 13);
    ASSERT_NE(command, nullptr);
    ASSERT_EQ(command->handler, &server::getSystemInfo);

    IoCapture io("getSystemInfo\nquit\n");
    server::Session session;
    EXPECT_EQ(server::runCommandLoop(session), 0);
    std::smatch m;
    // The match results point into this string, so it must be a named variable that outlives them.
    const std::string out = io.output();
    ASSERT_TRUE(std::regex_match(out, m, std::regex("ok\n([0-9]+) ([0-9]+) ([0-9]+)\n\\.\n"))) << out;

    base::HostMemoryInfo now;
    // Read a second time after the command ran, so only totals are compared, not the free figures,
    // which may change in between.
    base::getHostMemory(now);
    EXPECT_EQ(std::stoull(m[1]), now.totalVirtual);
    EXPECT_EQ(std::stoull(m[2]), now.totalPhysical);
    EXPECT_EQ(session.options.progressEnabled, now.totalVirtual != 0);
}

}  // namespace
