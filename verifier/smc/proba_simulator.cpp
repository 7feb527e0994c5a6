/*
 * Drives a simulation query: put generates random runs one after another, evaluates the observed
 * expressions before a step is taken, and stores the points in the check's result. The constructor
 * makes the stages and start wires them, so both come before put. The stages answer through fields
 * shared with this class, such as stuck, aborted, stepCount and satisfied, which put reads between
 * steps. RunSlots decides which runs are kept and when to stop, while two optional logs are
 * written alongside.
 */
#include "verifier/smc/proba_simulator.h"

#include <cstdlib>
#include <string>

#include "verifier/checker/common/options.h"
#include "verifier/checker/job.h"
#include "verifier/smc/simulation_runs.h"
#include "verifier/smc/statistical_search.h"
#include "verifier/system/concrete_state.h"

// With RunEnd::none the base constructor returns before it makes any stage, so this body makes
// them all. The base is built before the members here, which is why their initialisers may already
// read job.
ProbaSimulator::ProbaSimulator(const SearchContext& context,
                               uint32_t resolutionCount, double samplingTime)
    : StatisticalChecker(context, RunEnd::none), resolutionCount_(resolutionCount),
      samplingTime_(samplingTime), hasStopPredicate_(job->simulation.hasStopPredicate),
      stopPredicate_(job->simulation.stopPredicate.get())
{
    // A simulation draws trajectories; it keeps no coverage.
    runSettings.coverage = false;
    // The order fixes which random generator each stage draws from.
    createDelay();
    delay->setRecordsRealFunctions(job->simulation.realFunctions);
    recorder_ = new PostDelay(*job, result_.simulation);
    members.add(recorder_);
    recorder_->stepCount = &stepCount;
    createTrans();
    createProgress();
    dummy_ = new SMCDummySink();
    members.add(dummy_);
    // Made even without a stop predicate, because start hands it the run flags in either case.
    query = new ConcreteQuery();
    members.add(query);
    // Has to follow createDelay, since a clock bound's clock is passed on to the delay only if
    // that stage exists.
    readJobBound();
}

void ProbaSimulator::start()
{
    // A silent check enters each step at the delay and so bypasses the progress stage, which is
    // connected all the same.
    head = silent ? static_cast<pipeline::Sink<ConcreteState>*>(delay) : progress;
    progress->connect(delay);
    delay->connect(recorder_);
    recorder_->connect(trans);
    if (hasStopPredicate_)
        trans->connect(query);
    else
        trans->connect(dummy_);
    resetCoverage();
    query->setRunFlags(&runEnded, &satisfied);
    if (hasStopPredicate_) {
        query->setPredicate(stopPredicate_);
        delay->setPredicate(stopPredicate_);
        delay->setQuery(query);
    }
    // A trajectory bounded in time ends at the bound, with the values held
    // there.
    pastBound = PastBound::onBound;
    // Passes pastBound on to the delay, so the assignment above must come first. For a step bound
    // the value is not used.
    boundDelay(jobBound());
    trans->setCandidateValid(delay->getCandidateValid());
    members.start();
}

// Of 100 runs with 40 ended this gives 60; the run in progress still counts as one to try. Where a
// wanted number of accepted runs ends the check early, the value stays above zero.
int32_t ProbaSimulator::getStatistic(int32_t id) { return id == 3 ? runTarget_ - runsDone_ : 0; }

double ProbaSimulator::timeOf(ConcreteState& state) const
{
    return timeBounded ? boundClockValue(state) : double(stepCount);
}

bool ProbaSimulator::put(ConcreteState* initial)
{
    const AbstractJob::Simulation& query = job->simulation;
    StatisticalResult::Simulation& record = result_.simulation;
    const size_t k = query.series.size();
    std::vector<TrajectorySample> samples(k);
    std::vector<double> values(k);
    // Divided as doubles, so that a bound of 100 in 400 parts gives 0.25 and not an integer zero.
    const double resolution = double(boundValue) / double(resolutionCount_);
    // The recorder keeps a raw pointer into samples, so the vector must not be resized while runs
    // are made.
    recorder_->samples = samples.data();
    recorder_->resolution = resolution;

    runTarget_ = query.runs;
    runsDone_ = 0;
    record.accepted = 0;
    SamplingLog sampling(samplingLogName, samplingTime_, k);
    TailLog tail(tailLogName, dumpState);
    RunSlots slots(record, k, runTarget_, query.wanted);

    try {
        for (bool more = true; more && !aborted && !stopRequested();) {
            for (TrajectorySample& sample : samples)
                sample.recorded = true;
            // Read anew for every run, because the slot moves on only after an accepted one: with
            // three accepted, runs write into slot 3 until one of them is accepted too.
            const size_t slot = size_t(slots.slot());
            recorder_->runIndex = int32_t(slot);
            stuck = false;
            stepCount = 0;
            delay->reset();
            // The run changes its own copy, so the next one starts from the same initial state.
            ConcreteState state(*initial);
            if (hasStopPredicate_) {
                satisfied = false;
                runEnded = false;
            }
            ZenoGuard zeno;
            sampling.startRun();

            for (;;) {
                if (aborted || stuck || stopRequested())
                    break;
                double t;
                bool goesOn;
                if (timeBounded) {
                    t = timeOf(state);
                    // With a bound of 10, a state at exactly 10 is still sampled and one at 10.5
                    // is not. Setting stuck also rejects a run whose stop predicate came to hold
                    // only past the bound.
                    if (t > double(boundValue)) {
                        stuck = true;
                        break;
                    }
                    goesOn = true;
                } else {
                    t = double(stepCount);
                    // The end is noted here but acted on after sampling, so a bound of 3 steps
                    // gives points at 0, 1, 2 and 3.
                    goesOn = stepCount < boundValue;
                }
                for (size_t i = 0; i < k; ++i) {
                    // The result is left in the state itself and must be read before the next
                    // series is evaluated.
                    query.series[i].expression->evaluate(&state);
                    const double y = state.doubleResult;
                    const bool changed =
                        addTrajectoryPoint(record.series[i][slot], samples[i], t, y, resolution);
                    samples[i] = {changed, t, y};
                    values[i] = y;
                }
                sampling.addStep(t, values);
                if (!goesOn)
                    break;
                if (timeBounded && !zeno.step([&] { return timeOf(state); })) {
                    writeZenoMessage(getResult());
                    aborted = true;
                    break;
                }
                // Tested after sampling, so the state in which the predicate holds is part of the
                // trajectory.
                if (hasStopPredicate_ && satisfied)
                    break;
                head->put(&state);
            }
            // Leaves before endRun, so a run cut short by a fault is not counted as tried.
            if (aborted)
                break;

            // Every trajectory ends at its last sample, also one that the
            // point list had absorbed.
            for (size_t i = 0; i < k; ++i) {
                const TrajectorySample& last = samples[i];
                if (!last.recorded)
                    record.series[i][slot].emplace_back(last.time, last.value);
                tail.writeSample(last.time, last.value);
            }
            tail.endRun();
            const bool accepted = !hasStopPredicate_ || (satisfied && !stuck);
            more = slots.endRun(accepted);
            runsDone_ = slots.runsDone();
        }
    } catch (...) {
        // A value that cannot be recorded ends the check as an error of the
        // query; the runs recorded so far stay as they are drawn.
        slots.abandon();
        // The logs are closed by their destructors here, as the close calls below are not reached.
        throw;
    }

    if (aborted) {
        // A fault of the model leaves no verdict; what the runs recorded up
        // to it is still drawn, and the report stays the text.
        slots.abandon();
        getResult().faulted = true;
    } else if (stopRequested()) {
        slots.abandon();
    }
    // The counts are in the record before the verdict goes downstream.
    record.tried = runsDone_;
    record.accepted = slots.accepted();
    const bool result = sendResult(slots.accepted() != 0);
    sampling.close();
    tail.close();
    if (hasStopPredicate_ && !aborted)
        getResult().runs = "Tried " + std::to_string(runsDone_) + " runs in total and found " +
                    std::to_string(slots.accepted()) + " accepting runs.";
    return result;
}

// Builds the simulator from the checker's search context and options and hands its ownership to
// runStatisticalSearch.
ModelChecker::SearchResult buildSimulationSearch(ModelChecker& checker)
{
    const Options& options = checker.getOptions();
    return runStatisticalSearch(
        checker,
        std::make_unique<ProbaSimulator>(checker.getSearchContext(),
                                         uint32_t(options.resolution), options.samplingTime),
        false);
}
