// The bookkeeping of a simulation around its runs: which run slot of the
// recorded series a run writes into, which runs are kept, and the two text
// files that accompany a simulation in the working directory.
#ifndef KORVEN_VERIFIER_SMC_SIMULATION_RUNS_H
#define KORVEN_VERIFIER_SMC_SIMULATION_RUNS_H

#include <cstdint>
#include <cstdio>
#include <vector>

#include "verifier/checker/statistical_result.h"

// Opens a file for writing, created or truncated, but never through a
// symbolic link: the names are fixed and the directory may be shared, so
// a link planted under the name must not redirect the write. Null when the
// file cannot be opened; the caller then writes nothing.
std::FILE* openLogFile(const char* name);

// The run slots of the recorded series. Run slot r holds the r-th accepted
// run; a run writes into the slot after the accepted ones, and a rejected
// run leaves it empty for the next. Slots are made as runs are accepted, not
// for every run allowed: a query may allow far more runs than it makes.
class RunSlots
{
public:
    // Gives the record `series` series of one empty slot each, the first
    // run's. runs: the runs after which no further run is made.
    // wanted: the accepted runs after which no further run is made; 0 for
    // no such limit.
    RunSlots(StatisticalResult::Simulation& record, size_t series, int32_t runs, int32_t wanted);

    // The slot the current run writes into.
    int32_t slot() const { return accepted_; }
    int32_t accepted() const { return accepted_; }
    int32_t runsDone() const { return runsDone_; }

    // Ends the current run: a rejected run's slot is emptied. Returns
    // whether another run follows; when none does, the series keep the
    // accepted runs only.
    bool endRun(bool accepted);

    // The check ended before its runs did: the series keep the slots that
    // hold points, the run that was cut short included.
    void abandon();

private:
    StatisticalResult::Simulation& record_;
    int32_t runs_;
    int32_t wanted_;
    int32_t accepted_ = 0;
    int32_t runsDone_ = 0;
};

// "sampling.log": the recorded values resampled every `step` time units,
// by linear interpolation between the starts of two steps of a run. Each
// run writes one row at its first step after time 0 (the values it started
// from) and then one row per multiple of the step up to its last step
// start; the rows of all runs follow each other without a separator. A row
// is the instant and the values, in "%g", separated by blanks.
class SamplingLog
{
public:
    // The file is opened only for a positive, finite step: any other would
    // never move the next instant on, and write rows for ever.
    SamplingLog(const char* name, double step, size_t values);
    ~SamplingLog();
    SamplingLog(const SamplingLog&) = delete;
    SamplingLog& operator=(const SamplingLog&) = delete;

    bool isOpen() const { return file_ != nullptr; }
    void startRun();
    // The values at the start of a step of the current run at time t.
    void addStep(double t, const std::vector<double>& values);
    // Flushes and closes; further steps write nothing.
    void close();

private:
    std::FILE* file_ = nullptr;
    double step_;
    std::vector<double> previous_;
    double previousTime_ = 0.0;
    double next_ = 0.0;
    bool firstStep_ = true;
    bool written_ = false;
};

// "simulation_tail.log": one line per run, accepted or not, with the last
// sample of every series as " time value" in "%g".
class TailLog
{
public:
    // Opens the file when `open` is set.
    TailLog(const char* name, bool open);
    ~TailLog();
    TailLog(const TailLog&) = delete;
    TailLog& operator=(const TailLog&) = delete;

    bool isOpen() const { return file_ != nullptr; }
    // One series' last sample on the current line.
    void writeSample(double time, double value);
    // Ends the line of the run.
    void endRun();
    void close();

private:
    std::FILE* file_ = nullptr;
};

#endif
