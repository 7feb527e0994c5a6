#include "verifier/smc/proba_compare_checker.h"

#include "model/core/node_kind.h"
#include "verifier/checker/job.h"

ProbaCompareChecker::ProbaCompareChecker(const SearchContext& context,
                                         const PairComparison::Parameters& parameters,
                                         bool compareOverTime)
    : StatisticalChecker(context, RunEnd::query), compareOverTime_(compareOverTime),
      parameters_(parameters)
{
}

bool ProbaCompareChecker::runSide(const ConcreteState& initial, const Side& side, PairSide& found)
{
    query->setPredicate(side.predicate.get());
    delay->setPredicate(side.predicate.get());
    const RunBound bound{side.timeBounded, side.bound, side.clock.get()};
    if (!generateRun(initial, bound))
        return false;
    // The predicate of an always formula is its negation: reaching it is a
    // violation. A run that stopped with nothing left to do while time can
    // pass stays as it is up to its bound, so an always formula it never
    // violated holds in every prefix, as over the whole bound. A time-lock
    // before the bound ended the check instead.
    const double duration = stuck ? double(side.bound) : runDuration(bound);
    found = {runOutcome(bound) != side.always, duration, side.always};
    return true;
}

bool ProbaCompareChecker::put(ConcreteState* initial)
{
    PairComparison::checkParameters(parameters_);

    // Property compilation appends the clock of each clock bound, the
    // first formula's before the second's.
    const int32_t count = job->getExpressionCount();
    const bool firstClock = job->boundKind == RunBoundKind::clock;
    const bool secondClock = job->secondBoundKind == RunBoundKind::clock;
    Side first{job->getExpression(0),
               firstClock ? job->getExpression(secondClock ? count - 2 : count - 1) : ExpressionRef(),
               job->boundKind != RunBoundKind::steps, job->bound, job->firstPathOperator == ZEPH::PATH_BOX};
    Side second{job->getExpression(1), secondClock ? job->getExpression(count - 1) : ExpressionRef(),
                job->secondBoundKind != RunBoundKind::steps, job->secondBound,
                job->secondPathOperator == ZEPH::PATH_BOX};

    ComparisonBuckets buckets;
    int32_t bars = histogramBars;
    if (compareOverTime_ && first.bound == second.bound && first.timeBounded == second.timeBounded)
        buckets = overTimeBuckets(first.bound, histogramWidth, bars);
    PairComparison test(parameters_, buckets);

    bool result = false;
    int32_t runs = 0;
    bool decided = false;
    while (!stopRequested()) {
        PairSide one;
        PairSide other;
        if (!runSide(*initial, first, one) || !runSide(*initial, second, other))
            break;
        runs += 2;
        if (test.addPair(one, other)) {
            decided = true;
            break;
        }
    }
    if (decided) {
        if (test.bucketCount() > 1) {
            StatisticalResult::Comparison& curve = result_.comparison;
            curve.label = first.timeBounded ? "time" : "steps";
            curve.values = test.curve();
            curve.first = 0;
            curve.step = buckets.width;
        }
        result = test.holds();
        // The rendering tells an agreement from a greater probability.
        result_.estimate = test.value(test.bucketCount() - 1);
    }
    closeCheck(runs);
    return sendResult(result);
}
