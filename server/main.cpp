#include "base/host_statistics.h"
#include "base/address_sanitizer.h"
#include "base/page_blocks.h"
#include "base/random.h"
#include "server/commands.h"
#include "server/environment.h"
#include "server/memory_budget.h"
#include "server/process_end.h"
#include "server/session.h"
#include "server/standard_input.h"

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <iostream>

// AddressSanitizer reserves terabytes of address space for itself: a limit
// on the address space would end it, not a command.
int main()
{
    base::PageBlockStore& pageBlocks = base::processPageBlocks();
    base::setUpProcessHeap(pageBlocks);
#ifndef KORVEN_ADDRESS_SANITIZER
    // Memory runs out for a command, which answers so, before it runs out
    // for the machine, whose kernel would end the engine.
    base::HostMemoryInfo host;
    base::getHostMemory(host);
    const char* text = std::getenv(server::memoryBudgetVariable);
    const base::MemoryBudget budget = server::memoryBudget(text, host, std::cerr);
    base::applyMemoryBudget(budget);
#endif
    server::Environment environment;
    try {
        environment = server::readEnvironment();
    } catch (const std::exception& e) {
        // A setting the engine cannot honour is its starter's fault.
        std::cerr << e.what() << std::endl;
        return 1;
    }
#ifndef KORVEN_ADDRESS_SANITIZER
    // A model that could not be checked within the budget is refused when
    // it is received.
    environment.search.memoryBudget = budget.bytes;
#endif
    // A reply to a client that has gone fails instead of ending the engine,
    // which then ends as at the end of its input.
    std::signal(SIGPIPE, SIG_IGN);
    // Kept past the end of main: the standard streams outlive it.
    static server::StandardInput input;
    std::cin.rdbuf(&input);
    // Engines started together must not draw alike.
    server::Session session(environment, base::freshSeed(), pageBlocks);

    // The client waits for the greeting before it sends anything.
    std::cout << "ok\n.\n";
    std::cout.flush();
    return server::endProcess(server::runCommandLoop(session));
}
