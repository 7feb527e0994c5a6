#include "server/job.h"

#include "server/protocol.h"

#include <algorithm>
#include <iostream>

namespace server {

namespace {

// Doubling stops here, far beyond any rate of states per second.
constexpr int32_t largestPeriod = 1 << 30;

}  // namespace

void writeProgressRecord(std::ostream& os, int32_t load, const base::HostMemoryInfo& host,
                         const base::ProcessUsage& usage)
{
    os << "progress\n"
       << load << ' ' << usage.memory << ' ' << usage.workingSet << ' ' << host.noSource << ' '
       << host.freePhysical << ' ' << usage.pageFile << ' ' << host.freePageFile << ' '
       << usage.userTime << ' ' << usage.kernelTime << ' ' << usage.wallClock << " .\n";
}

void Job::tick()
{
    if (tickCount_ <= tickPeriod_) {
        ++tickCount_;
        return;
    }
    sample();
    const uint64_t seconds = (processUsage.wallClock - previousProgressTime) / 1000;
    if (seconds > 0) {
        tickPeriod_ = int32_t(double(tickCount_) / double(seconds));
        printProgress();
        previousProgressTime = processUsage.wallClock;
    } else {
        // From 0 on, doubling alone would sample at every state until a
        // whole second has passed.
        tickPeriod_ = int32_t(std::clamp<int64_t>(2 * int64_t(tickPeriod_), 1, largestPeriod));
    }
    tickCount_ = 1;
}

void Job::reportError(const std::string& message)
{
    throw ProtocolError("%s", message.c_str());
}

void Job::sample()
{
    base::getHostMemory(hostMemory);
    base::getProcessUsage(processUsage);
}

void Job::sampleAndPrint()
{
    sample();
    printProgress();
}

void Job::printProgress()
{
    // The record that first finds the entry still shows 0.
    int32_t load = 0;
    const StatisticRecord* entry = getStatistics()->find("Load");
    if (!loadFound_)
        loadFound_ = entry != nullptr;
    else if (entry && entry->provider)
        load = entry->provider->getStatistic(entry->id);
    writeProgressRecord(std::cout, load, hostMemory, processUsage);
    std::cout.flush();
}

}  // namespace server
