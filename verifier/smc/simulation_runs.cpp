/*
 * Keeps the books of a simulation: RunSlots assigns runs to slots in the recorded series and trims
 * them at the end, and two log classes write text files next to them. A log whose file was not
 * opened stays usable, its writes doing nothing.
 */
#include "verifier/smc/simulation_runs.h"

#include <fcntl.h>
#include <unistd.h>

#include <cmath>

std::FILE* openLogFile(const char* name)
{
    // O_NOFOLLOW makes the open fail if the name is a symbolic link, and O_CLOEXEC keeps the
    // descriptor out of programs started later.
    const int fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        return nullptr;
    std::FILE* file = ::fdopen(fd, "w");
    // A failed fdopen leaves the descriptor open, so it is closed here.
    if (!file)
        ::close(fd);
    return file;
}

// ---- run slots -------------------------------------------------------------

namespace {

void resizeRuns(StatisticalResult::Simulation& record, int32_t slots)
{
    for (std::vector<StatisticalResult::Run>& runs : record.series)
        runs.resize(size_t(slots));
}

} // namespace

RunSlots::RunSlots(StatisticalResult::Simulation& record, size_t series, int32_t runs,
                   int32_t wanted)
    : record_(record), runs_(runs), wanted_(wanted)
{
    // A run extends the points of its slot, which must not be those of an
    // earlier check; the capacity an earlier check left goes with them.
    std::vector<std::vector<StatisticalResult::Run>>(series).swap(record_.series);
    for (std::vector<StatisticalResult::Run>& slots : record_.series)
        slots.emplace_back();
}

// With 3 runs allowed and only the first accepted, the series grow to two slots, slot 1 is cleared
// twice, and the last call cuts them back to one.
bool RunSlots::endRun(bool accepted)
{
    if (accepted) {
        ++accepted_;
    } else {
        for (std::vector<StatisticalResult::Run>& slots : record_.series)
            slots[size_t(accepted_)].clear();
    }
    ++runsDone_;
    const bool done = runsDone_ == runs_ || (wanted_ != 0 && accepted_ == wanted_);
    if (done)
        resizeRuns(record_, accepted_);
    else if (accepted)
        resizeRuns(record_, accepted_ + 1);
    return !done;
}

void RunSlots::abandon()
{
    size_t kept = 0;
    // Looks for the highest slot with points in any series. If one series last has points in slot
    // 1 and another in slot 3, all keep four slots, so an index stays valid across them.
    for (const std::vector<StatisticalResult::Run>& slots : record_.series)
        for (size_t r = slots.size(); r > kept; --r)
            if (!slots[r - 1].empty()) {
                kept = r;
                break;
            }
    resizeRuns(record_, int32_t(kept));
}

// ---- sampling.log ----------------------------------------------------------

SamplingLog::SamplingLog(const char* name, double step, size_t values)
    : step_(step), previous_(values, 0.0)
{
    if (std::isfinite(step) && step > 0)
        file_ = openLogFile(name);
}

SamplingLog::~SamplingLog() { close(); }

void SamplingLog::close()
{
    if (file_)
        std::fclose(file_);
    // Makes the destructor's second close do nothing.
    file_ = nullptr;
}

void SamplingLog::startRun()
{
    firstStep_ = true;
    written_ = false;
}

void SamplingLog::addStep(double t, const std::vector<double>& values)
{
    if (!file_)
        return;
    // Steps at time 0 replace one another, so the starting row shows the values after the last of
    // them.
    if (firstStep_ || t == 0.0) {
        previous_ = values;
        previousTime_ = t;
        next_ = step_;
        firstStep_ = false;
        return;
    }
    if (!written_) {
        std::fprintf(file_, "%g", previousTime_);
        for (double v : previous_)
            std::fprintf(file_, " %g", v);
        std::fputc('\n', file_);
        written_ = true;
    }
    // With a step of 1, a value of 2 at time 0.5 and 6 at 2.5 gives rows 1 with 3 and 2 with 5.
    // The loop leaves next_ above t, so a following step at the same time writes no row and does
    // not divide by zero.
    while (t >= next_) {
        std::fprintf(file_, "%g", next_);
        const double share = (next_ - previousTime_) / (t - previousTime_);
        for (size_t i = 0; i < values.size(); ++i)
            std::fprintf(file_, " %g", previous_[i] + (values[i] - previous_[i]) * share);
        std::fputc('\n', file_);
        next_ += step_;
    }
    previous_ = values;
    previousTime_ = t;
}

// ---- simulation_tail.log ---------------------------------------------------

TailLog::TailLog(const char* name, bool open)
{
    if (open)
        file_ = openLogFile(name);
}

TailLog::~TailLog() { close(); }

void TailLog::close()
{
    if (file_)
        std::fclose(file_);
    file_ = nullptr;
}

void TailLog::writeSample(double time, double value)
{
    if (file_)
        std::fprintf(file_, " %g %g", time, value);
}

void TailLog::endRun()
{
    if (file_)
        std::fputc('\n', file_);
}
