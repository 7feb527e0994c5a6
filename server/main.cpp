#include "base/random.h"
#include "server/commands.h"
#include "server/current.h"
#include "server/options.h"

#include <cstdint>
#include <cstdlib>
#include <iostream>

int main()
{
    std::atexit(server::releaseModelCheckerAtExit);
    // Engines started together must not draw alike.
    const uint64_t seed = base::freshSeed();
    std::srand(static_cast<unsigned>(seed ^ (seed >> 32)));
    base::RandomGenerator::setSeed(seed);
    server::writeStatisticalDefaults(server::options);

    // The client waits for the greeting before it sends anything.
    std::cout << "ok\n.\n";
    std::cout.flush();
    return server::runCommandLoop();
}
