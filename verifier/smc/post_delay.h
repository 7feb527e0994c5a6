// The recording of simulation runs: after each delay of a step, every
// observed expression gets a point of its trajectory, kept small by merging
// points that add nothing to the shape.
#ifndef KORVEN_VERIFIER_SMC_POST_DELAY_H
#define KORVEN_VERIFIER_SMC_POST_DELAY_H

#include <cstdint>
#include <vector>

#include "verifier/checker/job.h"
#include "verifier/checker/statistical_result.h"
#include "verifier/smc/concrete_delay.h"
#include "verifier/smc/statistical_checker.h"

// The last value seen of one observed expression, and whether it is in the
// point list (a sample absorbed by a merge is not).
struct TrajectorySample
{
    bool recorded = true;
    double time = 0.0;
    double value = 0.0;
};

// Adds (t, y) to a run's trajectory, or merges it into the last point when
// it is a duplicate, lies on the last segment, or falls within epsilon of
// time of the points before; true when the list changed. A value that is
// not finite raises CannotEvaluateExpression "Overflow on observed
// variable".
bool addTrajectoryPoint(StatisticalResult::Run& points, const TrajectorySample& sample, double t,
                        double y, double epsilon);

// Between the delay and the transition of a simulation step: records the
// observed expressions of the job on the delayed state, then passes it on.
class PostDelay : public pipeline::AbstractFilter<ConcreteSuccessor, ConcreteSuccessor>,
                  private BoundClock
{
public:
    // Records the job's observed expressions into the record, on the
    // job's kind of bound and a clock bound's clock.
    PostDelay(AbstractJob& job, StatisticalResult::Simulation& record);
    bool put(ConcreteSuccessor* successor) override;

    const std::vector<AbstractJob::Series>& series;
    // The runs of every series must hold runIndex, which the owner sets.
    StatisticalResult::Simulation& record;
    int32_t runIndex = 0;
    const int32_t* stepCount = nullptr;
    bool timeBounded = true;
    // One per series, owned by the owner.
    TrajectorySample* samples = nullptr;
    double resolution = 0.0;
};

#endif
