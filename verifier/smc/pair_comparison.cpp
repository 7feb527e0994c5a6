#include "verifier/smc/pair_comparison.h"

#include <cmath>

#include "base/exceptions.h"
#include "verifier/checker/histogram.h"
#include "verifier/system/exceptions.h"

ComparisonBuckets overTimeBuckets(double bound, double widthRequest, int32_t& bars)
{
    // Counted in double: a tiny width asks for more buckets than an int
    // holds, and the buckets are allocated before the first run.
    double count;
    if (widthRequest > 0) {
        count = std::floor(bound / widthRequest) + 1;
    } else {
        if (bars == 0)
            bars = 200;
        count = bars;
    }
    if (!(count <= double(maxHistogramBuckets)))
        throw RuntimeException("Too many comparison buckets: %.0f", count);
    if (!(count >= 1))
        throw RuntimeException("Too few comparison buckets: %.0f", count);
    const int32_t n = int32_t(count);
    return {n, widthRequest > 0 ? widthRequest : bound / n, bound};
}

SequentialTest PairComparison::checkParameters(const Parameters& p)
{
    // Agreement with probability p0 against agreement with probability p1.
    const double p0 = 1 - p.deltaPlus;
    const SequentialTest agreement(p0, p0 - p.deltaMinus, p.alpha, p.beta);
    if (!(p.u0 > 0))
        throw RuntimeException("u0 must be > 0");
    if (!(p.u1 > 0))
        throw RuntimeException("u1 must be > 0");
    if (!(p.u0 < p.u1))
        throw RuntimeException("u0 and u1 must respect u0 < u1");
    return agreement;
}

PairComparison::PairComparison(const Parameters& p, ComparisonBuckets buckets)
    : width_(buckets.width),
      last_(buckets.last > 0 ? buckets.last : double(buckets.count) * buckets.width),
      agreement_(checkParameters(p))
{
    const double spread = std::log(p.u1) - std::log(p.u0);
    slope_ = std::log((1 + p.u1) / (1 + p.u0)) / spread;
    Bucket initial;
    initial.lower = agreement_.accept / spread;
    initial.upper = agreement_.reject / spread;
    buckets_.assign(size_t(buckets.count), initial);
}

bool PairComparison::holdsWithin(const PairSide& side, double prefix) const
{
    if (!side.holds)
        return false;
    return side.always ? side.duration >= prefix : side.duration <= prefix;
}

bool PairComparison::addPair(const PairSide& first, const PairSide& second)
{
    const bool single = buckets_.size() == 1;
    bool decided = true;
    for (size_t i = 0; i < buckets_.size(); ++i) {
        Bucket& b = buckets_[i];
        if (b.state == ALIKE || b.state == GREATER || b.state == LESS)
            continue;
        const double prefix = i + 1 == buckets_.size() ? last_ : double(i + 1) * width_;
        const bool a = single ? first.holds : holdsWithin(first, prefix);
        const bool c = single ? second.holds : holdsWithin(second, prefix);
        const bool agree = a == c;
        if (b.state == UNDECIDED) {
            b.agreement += agree ? agreement_.success : agreement_.failure;
            if (b.agreement <= agreement_.accept) {
                b.state = ALIKE;
                continue;
            }
            if (b.agreement >= agreement_.reject)
                b.state = DIFFERENT;
        }
        if (agree) {
            decided = false;
            continue;
        }
        b.favour += a ? 1 : 0;
        b.lower += slope_;
        b.upper += slope_;
        if (b.lower >= b.favour)
            b.state = LESS;
        else if (b.upper <= b.favour)
            b.state = GREATER;
        else
            decided = false;
    }
    return decided;
}

bool PairComparison::holds() const
{
    const State last = buckets_.back().state;
    return last == ALIKE || last == GREATER;
}

double PairComparison::value(int32_t bucket) const
{
    switch (buckets_[size_t(bucket)].state) {
    case GREATER:
        return 1;
    case ALIKE:
        return 0.5;
    case LESS:
        return 0;
    default:
        throw Bug("Incomplete stats");
    }
}

std::vector<double> PairComparison::curve() const
{
    std::vector<double> values(buckets_.size());
    for (size_t i = 0; i < buckets_.size(); ++i)
        values[i] = value(int32_t(i));
    return values;
}
