#include "server/process_end.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>

#if defined(__SANITIZE_ADDRESS__)
#define KORVEN_KEEPS_TEARDOWN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KORVEN_KEEPS_TEARDOWN 1
#endif
#endif

namespace server {

int endProcess(int status)
{
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
#ifndef KORVEN_KEEPS_TEARDOWN
    std::_Exit(status);
#endif
    return status;
}

}  // namespace server
