#include "verifier/smc/proba_simulator.h"

#include <cstdlib>
#include <string>

#include "verifier/checker/common/keys.h"
#include "verifier/checker/compilation_state.h"
#include "verifier/checker/job.h"
#include "verifier/smc/simulation_runs.h"
#include "verifier/smc/statistical_search.h"
#include "verifier/system/concrete_state.h"

ProbaSimulator* ProbaSimulator::create(FilterConfiguration*) { return new ProbaSimulator(); }

ProbaSimulator::ProbaSimulator() : StatisticalChecker(RunEnd::none)
{
    // The order fixes which random generator each stage draws from.
    createDelay();
    recorder_ = new PostDelay();
    members.add(recorder_);
    recorder_->stepCount = &stepCount;
    createTrans();
    createProgress();
    dummy_ = new SMCDummySink();
    members.add(dummy_);
    query = new ConcreteQuery();
    members.add(query);
}

void ProbaSimulator::configure(const char* key, const void* value)
{
    StatisticalChecker::configure(key, value);
    if (key == keys::SMCRESOLUTION)
        resolutionCount_ = *static_cast<const uint32_t*>(value);
    else if (key == keys::SMCSAMPLINGTIME)
        samplingTime_ = *static_cast<const double*>(value);
}

void ProbaSimulator::configureJob()
{
    StatisticalChecker::configureJob();
    const AbstractJob::ResultRecord& record = job->resultRecord;
    hasStopPredicate_ = record.hasStopPredicate;
    stopPredicate_ = record.stopPredicate.get();
}

void ProbaSimulator::start()
{
    head = silent ? static_cast<pipeline::Sink<ConcreteState>*>(delay) : progress;
    progress->connect(delay);
    delay->connect(recorder_);
    recorder_->connect(trans);
    if (hasStopPredicate_)
        trans->connect(query);
    else
        trans->connect(dummy_);
    addTimeClock();
    query->setRunFlags(&runEnded, &satisfied);
    if (hasStopPredicate_) {
        query->configure(keys::EXPRESSION, stopPredicate_);
        delay->configure(keys::EXPRESSION, stopPredicate_);
        delay->setQuery(query);
    }
    if (timeBounded)
        delay->setTimeBound(boundValue);
    delay->setRunBound(timeBounded, boundValue, boundClock_.get());
    trans->setCandidateValid(delay->getCandidateValid());
    members.start();
}

int32_t ProbaSimulator::getStatistic(int32_t id) { return id == 3 ? runTarget_ - runsDone_ : 0; }

double ProbaSimulator::timeOf(ConcreteState& state) const
{
    return timeBounded ? boundClockValue(state) : double(stepCount);
}

bool ProbaSimulator::put(ConcreteState* initial)
{
    AbstractJob::ResultRecord& record = job->resultRecord;
    const size_t k = record.series.size();
    std::vector<TrajectorySample> samples(k);
    std::vector<double> values(k);
    const double resolution = double(boundValue) / double(resolutionCount_);
    recorder_->resultRecord = &record;
    recorder_->samples = samples.data();
    recorder_->resolution = resolution;

    runTarget_ = record.runs;
    runsDone_ = 0;
    record.accepted = 0;
    SamplingLog sampling(samplingLogName, samplingTime_, k);
    TailLog tail(tailLogName, activeOptions.environment.dumpState);
    RunSlots slots(record, runTarget_, record.wanted);

    try {
        for (bool more = true; more && !aborted && !stopRequested();) {
            for (TrajectorySample& sample : samples)
                sample.recorded = true;
            const size_t slot = size_t(slots.slot());
            recorder_->runIndex = int32_t(slot);
            stuck = false;
            stepCount = 0;
            delay->reset();
            ConcreteState state(*initial);
            if (hasStopPredicate_) {
                satisfied = false;
                runEnded = false;
            }
            ZenoGuard zeno;
            sampling.startRun();

            for (;;) {
                if (aborted || stuck)
                    break;
                double t;
                bool goesOn;
                if (timeBounded) {
                    t = timeOf(state);
                    if (t > double(boundValue)) {
                        stuck = true;
                        break;
                    }
                    goesOn = true;
                } else {
                    t = double(stepCount);
                    goesOn = stepCount < boundValue;
                }
                for (size_t i = 0; i < k; ++i) {
                    AbstractJob::Series& series = record.series[i];
                    series.expression->evaluate(&state);
                    const double y = state.doubleResult;
                    const bool changed =
                        addTrajectoryPoint(series.runs[slot], samples[i], t, y, resolution);
                    samples[i] = {changed, t, y};
                    values[i] = y;
                }
                sampling.addStep(t, values);
                if (!goesOn)
                    break;
                if (timeBounded && !zeno.step([&] { return timeOf(state); })) {
                    writeZenoMessage(feedback);
                    aborted = true;
                    break;
                }
                if (hasStopPredicate_ && satisfied)
                    break;
                head->put(&state);
            }
            if (aborted)
                break;

            // Every trajectory ends at its last sample, also one that the
            // point list had absorbed.
            for (size_t i = 0; i < k; ++i) {
                const TrajectorySample& last = samples[i];
                if (!last.recorded)
                    record.series[i].runs[slot].emplace_back(last.time, last.value);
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
        throw;
    }

    if (aborted) {
        // A fault of the model leaves no verdict; what the runs recorded up
        // to it is still drawn, and the report stays the text.
        slots.abandon();
        job->setResult(JobResult::ERROR);
    } else if (stopRequested()) {
        slots.abandon();
    }
    record.tried = runsDone_;
    record.accepted = slots.accepted();
    const bool result = sendResult(slots.accepted() != 0);
    sampling.close();
    tail.close();
    if (hasStopPredicate_ && feedback && !aborted)
        *feedback = "Tried " + std::to_string(runsDone_) + " runs in total and found " +
                    std::to_string(slots.accepted()) + " accepting runs.";
    return result;
}

ModelChecker::SearchResult buildSimulationSearch(ModelChecker& checker)
{
    const Options& options = checker.getOptions();
    const ExpressionRef never = new Constant(0);
    return runStatisticalSearch(
        checker,
        std::unique_ptr<StatisticalStage>(ProbaSimulator::create(&checker.getFilterConfiguration())),
        false, [&](pipeline::Connectable& stage) {
            stage.configure(keys::EXPRESSION, never.get());
            stage.configure(keys::SMCSTOPCONDITION, never.get());
            stage.configure(keys::FEEDBACK, checker.getResultText());
            stage.configure(keys::SMCRESOLUTION, &options.resolution);
            stage.configure(keys::DELTATIME, &options.dt);
            stage.configure(keys::SMCSAMPLINGTIME, &options.samplingTime);
        });
}
