/*
 * Flushes the C++ streams and then C stdio by hand, because std::_Exit runs no destructors or
 * atexit handlers.
 */
#include "server/process_end.h"
#include "base/address_sanitizer.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace server {

int endProcess(int status)
{
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
#ifndef KORVEN_ADDRESS_SANITIZER
    std::_Exit(status);
#endif
    return status;
}

}  // namespace server
