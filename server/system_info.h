#ifndef KORVEN_SERVER_SYSTEM_INFO_H
#define KORVEN_SERVER_SYSTEM_INFO_H

#include "base/host_statistics.h"
#include "server/options.h"

namespace server {

// The reply of "getSystemInfo" for the given host figures: "ok", the total
// virtual memory, the total physical memory and the total page file (KiB),
// then the end mark. A host that reports any virtual memory switches the
// progress records of "modelCheck" on for good in the options block.
void writeSystemInfo(Options& options, const base::HostMemoryInfo& host);

}  // namespace server

#endif
