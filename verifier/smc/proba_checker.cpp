/*
 * Draws random runs from one initial state and turns their outcomes into a verdict. With theta at
 * or below 0 the number of runs is fixed beforehand, and the share of satisfied runs becomes the
 * estimate, with a histogram of run lengths. Otherwise a sequential test adds up evidence after
 * each run and stops as soon as it crosses a limit. Both modes share one loop in put, which also
 * ends on a stop request or a run that could not be generated, with a false verdict.
 */
#include "verifier/smc/proba_checker.h"

#include "base/exceptions.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>

#include "model/core/node_kind.h"
#include "verifier/checker/histogram.h"
#include "verifier/checker/job.h"
#include "verifier/checker/property_record.h"

namespace {

struct CloseFile
{
    // The unique_ptr calls this for a non-null file only, so fclose gets no null.
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using LogFile = std::unique_ptr<std::FILE, CloseFile>;

// The sample log, truncated. The name comes from the client's options: a
// link is not followed, and a name that cannot be opened gives no file.
LogFile openLog(const char* name)
{
    if (!name || !*name)
        return nullptr;
    const int fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        return nullptr;
    std::FILE* file = ::fdopen(fd, "w");
    // Without a stream nothing else owns the descriptor, so it is closed here; after a successful
    // fdopen, closing the stream closes it too.
    if (!file)
        ::close(fd);
    return LogFile(file);
}

} // namespace

ProbaChecker::ProbaChecker(const SearchContext& context,
                           Expression* predicate, const Parameters& parameters)
    : StatisticalChecker(context, RunEnd::query, predicate), parameters_(parameters)
{
    delay->setStoppedFlag(&stopped);
    // "p U q": a run that leaves p stops there, unsatisfied.
    if (job->getKind() == PropertyKind::PROBA_DIAMOND) {
        const ExpressionRef stop = job->getExpression(1);
        delay->setStopCondition(stop.get());
    }
}

int32_t ProbaChecker::getStatistic(int32_t id)
{
    return id == 3 ? targetRuns_ - runsDone_ : 0;
}

std::string ProbaChecker::histogramLabel() const
{
    // The marker is the constant 0 for steps and 1 for global time; anything else is labelled with
    // its own text.
    const ZEPH::expr_t marker = job->getProperty().expression.getChild(0);
    if (marker.getKind() == ZEPH::CONSTANT) {
        if (marker.getValue() == 0)
            return "run length in steps";
        if (marker.getValue() == 1)
            return "run duration in time";
    }
    return marker.toString();
}

bool ProbaChecker::put(ConcreteState* initial)
{
    runsDone_ = 0;
    targetRuns_ = 0;
    HistogramSamples samples;
    int32_t successes = 0;
    std::string logText;

    LogFile log;
    const Parameters& p = parameters_;
    if (p.logSamples)
        log = openLog(p.logFileName);
    const bool estimate = p.theta <= 0.0;
    std::optional<SequentialTest> test;
    if (estimate)
        targetRuns_ = chernoffRunCount(p.alpha, p.epsilon);
    else {
        // The indifference region must fit between the bound and 0 and 1.
        // A "<=" test runs as the ">=" test of its complement, so the rule
        // is given for both forms as written.
        const auto refuse = [&p](const char* which, double value) {
            throw RuntimeException(
                "Invalid theta%sdelta = %g: a test's bound must lie above deltaMinus (%g) and "
                "below 1 - deltaPlus (%g) for >=, above deltaPlus and below 1 - deltaMinus for "
                "<=; deltaMinus and deltaPlus are the first two statistical values",
                which, value, p.deltaMinus, 1 - p.deltaPlus);
        };
        // Written as a negated comparison so that a NaN is refused as well. A theta of 0.995 with
        // deltaPlus 0.01 gives 1.005 and is refused.
        if (!(p.theta + p.deltaPlus < 1.0))
            refuse("+", p.theta + p.deltaPlus);
        if (!(p.theta - p.deltaMinus > 0.0))
            refuse("-", p.theta - p.deltaMinus);
        test.emplace(p.theta + p.deltaPlus, p.theta - p.deltaMinus, p.alpha, p.beta);
    }

    bool result = false;
    // The predicate of an always query is its negation, so reaching it is a violation: reached
    // true with negate true makes judged false, and a run that ends without reaching it counts as
    // satisfied.
    const bool negate =
        job->getKind() == PropertyKind::PROBA_BOX_GE || job->getKind() == PropertyKind::PROBA_BOX;
    const RunBound bound = jobBound();
    double ratio = 0.0;
    for (;;) {
        if (stopRequested() || (estimate && runsDone_ >= targetRuns_))
            break;
        if (!generateRun(*initial, bound)) {
            result = false;
            break;
        }
        const bool reached = runOutcome(bound);
        const bool judged = reached != negate;
        if (p.logSamples) {
            logText += judged ? '1' : '0';
            if (log)
                std::fputc(judged ? '1' : '0', log.get());
        }
        dumpRunState(judged);
        ++runsDone_;
        if (estimate) {
            // For an always query: when the formula was first violated.
            if (reached)
                samples.add(runDuration(bound));
            // Counts satisfied runs, while samples holds those that reached the predicate. For an
            // always query these are opposite sets: of 100 runs with 5 violations, the estimate is
            // 0.95 and the histogram gets 5 samples.
            successes += judged;
            if (runsDone_ == targetRuns_) {
                result = true;
                result_.estimate = double(successes) / double(runsDone_);
                buildSampleHistogram(result_.histogram, bound.timeBounded,
                                     uint32_t(histogramBars), histogramWidth, samples,
                                     uint32_t(runsDone_), histogramLabel());
                break;
            }
        } else {
            // The sum carries over from run to run, starting at 0. At or below accept the query
            // holds, at or above reject it fails, and in between another run is drawn, so the
            // number of runs is not known beforehand.
            ratio += judged ? test->success : test->failure;
            if (ratio <= test->accept) {
                result = true;
                break;
            }
            if (ratio >= test->reject) {
                result = false;
                break;
            }
        }
    }

    closeCheck(runsDone_);
    if (p.logSamples) {
        // Closing the file flushes it before the verdict is sent. The text on standard error comes
        // from logText, so it is complete even when no file could be opened.
        log.reset();
        // Standard output is the protocol channel.
        std::cerr << "Simulations log: [" << logText << "]\n";
    }
    return sendResult(result);
}
