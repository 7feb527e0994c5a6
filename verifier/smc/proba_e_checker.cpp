#include "verifier/smc/proba_e_checker.h"

#include <algorithm>
#include <vector>

#include "verifier/checker/histogram.h"
#include "verifier/checker/job.h"

ProbaEChecker::ProbaEChecker(const SearchContext& context,
                             Expression* expression, int32_t runCount)
    : StatisticalChecker(context, RunEnd::value, expression), runCount_(runCount),
      maximize_(job->maximum != 0)
{
    if (maximize_ || job->clockExpression) {
        delayEnd_ = new DelayEnd(*this, expression);
        members.add(delayEnd_);
        // Where its clock peaks, on the bound.
        pastBound = PastBound::onBound;
    }
}

void ProbaEChecker::start()
{
    StatisticalChecker::start();
    if (!delayEnd_)
        return;
    delay->connect(delayEnd_);
    delayEnd_->connect(trans);
}

bool ProbaEChecker::DelayEnd::put(ConcreteSuccessor* successor)
{
    ConcreteState& state = *successor->state;
    const int32_t value = expression_->evaluate(&state);
    owner_.count(owner_.job->clockExpression ? state.doubleResult : double(value));
    return next->put(successor);
}

void ProbaEChecker::beforeStep(ConcreteState&) { count(); }

void ProbaEChecker::count() { count(currentValue); }

void ProbaEChecker::count(double value)
{
    if (!counted_)
        best_ = value;
    else
        best_ = maximize_ ? std::max(best_, value) : std::min(best_, value);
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
        // the bound, unless the run took no step, or for a maximum the
        // state on the bound.
        if (!bound.timeBounded || delayEnd_)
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
