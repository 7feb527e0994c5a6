#include "server/system_info.h"

#include "server/commands.h"
#include "server/options.h"

#include <iostream>

namespace server {

void writeSystemInfo(const base::HostMemoryInfo& host)
{
    if (host.totalVirtual != 0)
        options.progressEnabled = true;
    std::cout << "ok\n"
              << host.totalVirtual << ' ' << host.totalPhysical << ' ' << host.totalPageFile << '\n'
              << ".\n";
}

void getSystemInfo()
{
    base::HostMemoryInfo host;
    base::getHostMemory(host);
    writeSystemInfo(host);
}

}  // namespace server
