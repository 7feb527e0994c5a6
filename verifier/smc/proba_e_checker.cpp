#include "verifier/smc/proba_e_checker.h"

#include <algorithm>
#include <vector>

#include "verifier/checker/histogram.h"
#include "verifier/checker/job.h"

ProbaEChecker::ProbaEChecker(const SearchContext& context,
                             Expression* expression, int32_t runCount)
    : StatisticalChecker(context, RunEnd::value, expression), runCount_(runCount)
{
}

void ProbaEChecker::beforeStep(ConcreteState&) { count(); }

void ProbaEChecker::count()
{
    if (!counted_)
        best_ = currentValue;
    else
        best_ = maximize_ ? std::max(best_, currentValue) : std::min(best_, currentValue);
    counted_ = true;
}

std::string ProbaEChecker::histogramLabel() const
{
    const ZEPH::expr_t property = job->getProperty().expression;
    return (property.getChild(4).getValue() != 0 ? "max: " : "min: ") +
           property.getChild(3).toString();
}

bool ProbaEChecker::put(ConcreteState* initial)
{
    bool result = true;
    HistogramSamples samples;
    maximize_ = job->maximum != 0;
    int32_t runs = 0;
    double sum = 0.0;
    const RunBound bound = jobBound();
    while (runs < runCount_ && !stopRequested()) {
        counted_ = false;
        if (!generateRun(*initial, bound)) {
            result = false;
            break;
        }
        // The value stage holds the value of the last state the run
        // reached. Bounded in steps, that is the state its last step reached
        // (or, stuck before, one counted already); bounded in time, one past
        // the bound, unless the run took no step.
        if (!bound.timeBounded)
            count();
        const double sample = counted_ ? best_ : currentValue;
        samples.add(sample);
        ++runs;
        sum += sample;
    }
    if (!aborted && runs == runCount_ && runs > 0) {
        result_.estimate = sum / double(runs);
        const bool realValued = !job->getProperty().expression.getChild(3).getType().isIntegral();
        buildSampleHistogram(result_.histogram, realValued, uint32_t(histogramBars),
                             histogramWidth, samples, uint32_t(runs), histogramLabel());
    }
    closeCheck(runs);
    return sendResult(result);
}
