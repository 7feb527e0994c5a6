#include "base/random.h"
#include "server/commands.h"
#include "server/current.h"
#include "server/options.h"

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <iostream>

int main()
{
    std::atexit(server::releaseModelCheckerAtExit);
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    base::RandomGenerator::setSeed(static_cast<int32_t>(std::time(nullptr)));
    server::writeStatisticalDefaults(server::options);

    // The client waits for the greeting before it sends anything.
    std::cout << "ok\n.\n";
    std::cout.flush();
    return server::runCommandLoop();
}
