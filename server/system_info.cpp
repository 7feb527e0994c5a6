/*
 * Fetches the host's memory figures and prints them as one reply, updating the session's options
 * on the way.
 */
#include "server/system_info.h"

#include "server/commands.h"
#include "server/session.h"

#include <iostream>

namespace server {

void writeSystemInfo(Options& options, const base::HostMemoryInfo& host)
{
    // A total of zero leaves the flag as it was, rather than clearing it.
    if (host.totalVirtual != 0)
        options.progressEnabled = true;
    std::cout << "ok\n"
              << host.totalVirtual << ' ' << host.totalPhysical << ' ' << host.totalPageFile << '\n'
              << ".\n";
}

void getSystemInfo(Session& session)
{
    base::HostMemoryInfo host;
    base::getHostMemory(host);
    writeSystemInfo(session.options, host);
}

}  // namespace server
