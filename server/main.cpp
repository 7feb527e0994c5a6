#include "base/random.h"
#include "server/commands.h"
#include "server/current.h"
#include "server/options.h"

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <iostream>

int main()
{
    std::atexit(server::releaseModelCheckerAtExit);
    // A reply to a client that has gone fails instead of ending the engine,
    // which then ends as at the end of its input.
    std::signal(SIGPIPE, SIG_IGN);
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
