/*
 * Decides from a stream of paired run outcomes whether one formula is less, equally or more
 * probable than another, separately for each prefix of a time bound. The bound is cut into buckets
 * first; PairComparison takes that cut and turns the end time of each run into a half-open range
 * of buckets, so one pair feeds all open buckets at once. Buckets keep their test state between
 * addPair calls and are left alone once decided. The curve can be read only after every bucket is
 * decided.
 */
#include "verifier/smc/pair_comparison.h"

#include <algorithm>
#include <cmath>

#include "base/exceptions.h"
#include "verifier/checker/histogram.h"
#include "verifier/system/exceptions.h"

ComparisonBuckets::ComparisonBuckets(int32_t count, const base::Ratio& width, double nearestWidth,
                                     int32_t bound)
    : count(count), width(nearestWidth), bound_(bound)
{
    if (!width.isZero())
        grid_.emplace(0.0, width, nearestWidth);
}

int32_t ComparisonBuckets::firstEndingFrom(double time) const
{
    if (time > double(bound_))
        return count;
    // Time 0 would have the ceiling 0, and ceiling - 1 would wrap round in unsigned arithmetic and
    // select the last bucket, so it is answered here.
    if (!grid_ || time <= 0)
        return time <= 0 ? 0 : count - 1;
    // Bucket i ends at (i + 1) widths: the first that reaches the time is
    // the time's ceiling in widths, less one; the last ends on the bound.
    const base::BucketGrid::Place place = grid_->place(time);
    // With width 2 and bound 5 there are 3 buckets: time 4 is on an edge, so ceiling 2 gives
    // bucket 1; time 4.5 has ceiling 3 and gives bucket 2, which ends on the bound.
    const uint64_t ceiling = place.onEdge ? place.bucket : place.bucket + 1;
    return int32_t(std::min<uint64_t>(ceiling - 1, uint64_t(count - 1)));
}

int32_t ComparisonBuckets::endingBy(double time) const
{
    if (time >= double(bound_))
        return count;
    if (!grid_ || time < 0)
        return 0;
    return int32_t(std::min<uint64_t>(grid_->place(time).bucket, uint64_t(count - 1)));
}

ComparisonBuckets overTimeBuckets(int32_t bound, const base::Decimal& widthRequest, int32_t& bars)
{
    if (widthRequest.isZero()) {
        if (bars == 0)
            bars = 200;
        if (bars > int32_t(maxHistogramBuckets))
            throw RuntimeException("Too many comparison buckets: %d", bars);
        if (bars < 1)
            throw RuntimeException("Too few comparison buckets: %d", bars);
        return {bars, base::Ratio(uint64_t(bound), uint64_t(bars)), double(bound) / bars, bound};
    }
    // The bound's bucket, and one more that ends on the bound. Estimated
    // in double first: a tiny width asks for more buckets than an int
    // holds, and the buckets are allocated before the first run.
    const double estimate = std::floor(double(bound) / widthRequest.nearest()) + 1;
    // The negated comparison also refuses NaN. The extra 1 leaves a borderline count, which
    // rounding may have raised, to the exact test below.
    if (!(estimate <= double(maxHistogramBuckets) + 1))
        throw RuntimeException("Too many comparison buckets: %.0f", estimate);
    const base::BucketGrid grid(0.0, widthRequest);
    // Bound 51 and width 0.68 give place 75 and so 76 buckets, the last two both ending at 51.
    const uint64_t count = grid.place(double(bound)).bucket + 1;
    if (count > maxHistogramBuckets)
        throw RuntimeException("Too many comparison buckets: %llu", (unsigned long long)count);
    return {int32_t(count), widthRequest.exact(), widthRequest.nearest(), bound};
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
    // Strict, because the constructor divides by log(u1) - log(u0), which must be above 0.
    if (!(p.u0 < p.u1))
        throw RuntimeException("u0 and u1 must respect u0 < u1");
    return agreement;
}

PairComparison::PairComparison(const Parameters& p, ComparisonBuckets buckets)
    : cut_(std::move(buckets)), agreement_(checkParameters(p))
{
    // The parameters were checked while agreement_ was initialised, so both logarithms are
    // defined. With u0 = 0.5 and u1 = 2 the spread is ln 4 and the slope 0.5: the first formula
    // must win clearly more or fewer than half of the disagreeing pairs.
    const double spread = std::log(p.u1) - std::log(p.u0);
    slope_ = std::log((1 + p.u1) / (1 + p.u0)) / spread;
    Bucket initial;
    initial.lower = agreement_.accept / spread;
    initial.upper = agreement_.reject / spread;
    buckets_.assign(size_t(cut_.count), initial);
}

std::pair<int32_t, int32_t> PairComparison::heldWithin(const PairSide& side) const
{
    if (!side.holds)
        return {0, 0};
    if (side.always)
        return {0, cut_.endingBy(side.duration)};
    return {cut_.firstEndingFrom(side.duration), cut_.count};
}

bool PairComparison::addPair(const PairSide& first, const PairSide& second)
{
    // A single bucket covers the whole bound, so the outcome alone counts and the end times are
    // ignored.
    const bool single = buckets_.size() == 1;
    const auto [firstFrom, firstTo] = heldWithin(first);
    const auto [secondFrom, secondTo] = heldWithin(second);
    bool decided = true;
    for (size_t i = 0; i < buckets_.size(); ++i) {
        Bucket& b = buckets_[i];
        if (b.state == ALIKE || b.state == GREATER || b.state == LESS)
            continue;
        const int32_t at = int32_t(i);
        const bool a = single ? first.holds : firstFrom <= at && at < firstTo;
        const bool c = single ? second.holds : secondFrom <= at && at < secondTo;
        const bool agree = a == c;
        // A disagreeing pair goes on to the odds test even while this test is open, so a bucket
        // can become LESS or GREATER without having been DIFFERENT.
        if (b.state == UNDECIDED) {
            b.agreement += agree ? agreement_.success : agreement_.failure;
            if (b.agreement <= agreement_.accept) {
                b.state = ALIKE;
                continue;
            }
            if (b.agreement >= agreement_.reject)
                b.state = DIFFERENT;
        }
        // An agreeing pair moves neither favour nor the odds lines, so it cannot settle this
        // bucket.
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
    // Both UNDECIDED and DIFFERENT end here, as neither is a final result.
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
