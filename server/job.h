#ifndef KORVEN_SERVER_JOB_H
#define KORVEN_SERVER_JOB_H

// The command server's form of one query under check: it reports progress
// to the client while the search runs and turns an error the checker
// reports into an error reply.

#include <cstdint>
#include <iosfwd>
#include <string>

#include "verifier/checker/job.h"

namespace server {

class Job : public AbstractJob
{
public:
    explicit Job(const PropertyRecord& property) : AbstractJob(property) {}

    // Called for every state the search explores. Counts, and only every
    // so many calls, calibrated to about one second, samples the clock and
    // the memory figures; writes a record when a whole second has passed
    // since the last one.
    void tick() override;
    // Throws ProtocolError with the message as it is.
    void reportError(const std::string& message) override;

    // Samples the host's and the process's figures, then writes a record
    // from them; the calibration of tick is left alone.
    void sampleAndPrint();
    // Writes one record from the current samples to standard output and
    // flushes it.
    void printProgress();

    int32_t getTickPeriod() const { return tickPeriod_; }

private:
    void sample();

    // Whether a record has found the "Load" entry of the job's statistics.
    // The entry itself is looked up for each record: it leaves the
    // statistics with the list that provides it, when the search ends.
    bool loadFound_ = false;
    int32_t tickCount_ = 0;
    int32_t tickPeriod_ = 0;
};

// "progress\n", the load, the nine figures each after a blank, " .\n".
void writeProgressRecord(std::ostream& os, int32_t load, const base::HostMemoryInfo& host,
                         const base::ProcessUsage& usage);

}  // namespace server

#endif
