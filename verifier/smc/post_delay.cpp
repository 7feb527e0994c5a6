/*
 * Records each observed expression of a simulation run as a short list of points. For every
 * series, put takes the time or step count, evaluates the expression and gives the point to
 * addTrajectoryPoint with the previous sample. It then keeps the new sample for the next call, and
 * passes the successor on once all series are done. The owner must set samples, and stepCount for
 * a bound in steps, before the first put.
 */
#include "verifier/smc/post_delay.h"

#include <cmath>
#include <limits>

#include "verifier/system/exceptions.h"

namespace {

constexpr double closeEnough = 1e-9;

} // namespace

bool addTrajectoryPoint(StatisticalResult::Run& points, const TrajectorySample& sample, double t,
                        double y, double epsilon)
{
    if (!std::isfinite(y))
        throw CannotEvaluateExpression("Overflow on observed variable", 0,
                                       std::numeric_limits<int32_t>::max());
    const std::size_t n = points.size();
    if (n >= 1) {
        const StatisticalResult::Point& last = points[n - 1];
        if (std::fabs(t - last.first) < closeEnough && std::fabs(y - last.second) < closeEnough)
            return false;
    }
    if (n >= 2) {
        StatisticalResult::Point& last = points[n - 1];
        StatisticalResult::Point& before = points[n - 2];
        const double d1t = last.first - before.first;
        const double d1v = last.second - before.second;
        const double d2t = t - before.first;
        const double d2v = y - before.second;
        // Near 0 when before, last and the new point are in line. With (0,0), (4,4) and new (5,5)
        // it is 4*5 - 4*5 = 0; the dot product is 40 and 50 exceeds 32, so last becomes (5,5).
        const double cross = d1t * d2v - d1v * d2t;
        const bool mergeable = std::fabs(cross) <= closeEnough ||
                               (std::fabs(d1t) <= epsilon && std::fabs(d2t) <= epsilon);
        if (mergeable) {
            const double dot = d1t * d2t + d1v * d2v;
            if (dot >= 0.0) {
                // Within the last segment: nothing new.
                if (d2t * d2t + d2v * d2v <= d1t * d1t + d1v * d1v)
                    return false;
                last = {t, y};
                return true;
            }
            if (n >= 3) {
                // The direction turns back within epsilon of time: keep the
                // turning point and the new end only.
                const double q = points[n - 3].first;
                const double spread = std::max({std::fabs(t - q), std::fabs(last.first - q),
                                                std::fabs(before.first - q)});
                if (spread <= epsilon) {
                    before = last;
                    last = {t, y};
                    return true;
                }
            }
        }
    }
    // An absorbed sample becomes a corner once the curve moves on. With epsilon 0.5 and points
    // (0,0), (0.1,5), the sample (0.2,3) is absorbed; when (10,3) follows, (0.2,3) must go in
    // first, or the line would slant from (0.1,5).
    if (!sample.recorded)
        points.emplace_back(sample.time, sample.value);
    points.emplace_back(t, y);
    return true;
}

PostDelay::PostDelay(AbstractJob& job, StatisticalResult::Simulation& record)
    : series(job.simulation.series), record(record), timeBounded(job.boundKind != RunBoundKind::steps)
{
    if (job.boundKind == RunBoundKind::clock)
        boundClock_ = job.getLastExpression();
}

bool PostDelay::put(ConcreteSuccessor* successor)
{
    ConcreteState& state = *successor->state;
    for (std::size_t k = 0; k < series.size(); ++k) {
        const double t = timeBounded ? boundClockValue(state) : double(*stepCount);
        series[k].expression->evaluate(&state);
        const double y = state.doubleResult;
        const bool changed = addTrajectoryPoint(record.series[k][std::size_t(runIndex)], samples[k],
                                                t, y, resolution);
        // Whether the point entered the list decides if the next append has to restore it.
        samples[k] = {changed, t, y};
    }
    return next->put(successor);
}
