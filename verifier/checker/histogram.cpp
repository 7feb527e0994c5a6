#include "verifier/checker/histogram.h"

#include "base/exceptions.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <optional>

void HistogramSamples::add(double sample)
{
    if (!std::isfinite(sample)) {
        if (!nonFinite_)
            firstNonFinite_ = sample;
        nonFinite_ = true;
    }
    if (count_ == 0) {
        minimum_ = sample;
        maximum_ = sample;
    } else {
        minimum_ = std::min(minimum_, sample);
        maximum_ = std::max(maximum_, sample);
    }
    sum_ += sample;
    ++count_;
    // A histogram with such a sample is refused; nothing to count it in.
    if (nonFinite_ || overflow_)
        return;
    if (!bins_.empty()) {
        addToBins(sample, 1);
        return;
    }
    ++exact_[sample];
    if (exact_.size() > exactValues)
        startBins();
}

void HistogramSamples::startBins()
{
    // The samples so far take the middle half of the bins.
    const double spread = maximum_ - minimum_;
    binWidth_ = 2.0 * spread / double(fineBins);
    origin_ = minimum_ - spread / 2.0;
    if (!std::isfinite(binWidth_) || !std::isfinite(origin_) || binWidth_ <= 0) {
        overflow_ = true;
        std::unordered_map<double, uint64_t>().swap(exact_);
        return;
    }
    bins_.assign(fineBins, 0);
    for (const auto& [value, times] : exact_)
        addToBins(value, times);
    std::unordered_map<double, uint64_t>().swap(exact_);
}

void HistogramSamples::addToBins(double sample, uint64_t times)
{
    for (;;) {
        const double at = std::floor((sample - origin_) / binWidth_);
        if (at >= 0 && at < double(fineBins)) {
            bins_[std::size_t(at)] += times;
            return;
        }
        widenBins(at < 0);
        if (overflow_)
            return;
    }
}

void HistogramSamples::widenBins(bool downwards)
{
    const std::size_t half = fineBins / 2;
    if (downwards) {
        for (std::size_t i = fineBins; i-- > half;)
            bins_[i] = bins_[2 * (i - half)] + bins_[2 * (i - half) + 1];
        std::fill(bins_.begin(), bins_.begin() + std::ptrdiff_t(half), 0);
        origin_ -= double(fineBins) * binWidth_;
    } else {
        for (std::size_t i = 0; i < half; ++i)
            bins_[i] = bins_[2 * i] + bins_[2 * i + 1];
        std::fill(bins_.begin() + std::ptrdiff_t(half), bins_.end(), 0);
    }
    binWidth_ *= 2.0;
    if (!std::isfinite(binWidth_) || !std::isfinite(origin_)) {
        overflow_ = true;
        std::vector<uint64_t>().swap(bins_);
    }
}

double HistogramSamples::binMiddle(std::size_t i) const
{
    const double middle = origin_ + (double(i) + 0.5) * binWidth_;
    return std::clamp(middle, minimum_, maximum_);
}

namespace {

// The histogram of n samples with the given extremes and sum; forEach calls
// its argument with each value and how many samples took it.
template <typename ForEach>
void fillHistogram(PlotHistogram& histogram, bool realValued, uint32_t bucketCountRequest,
                   const base::Decimal& widthRequest, uint64_t samples, double minimum,
                   double maximum, double sum, ForEach forEach, uint32_t runs,
                   const std::string& label)
{
    const double range = maximum - minimum;
    const double n = double(samples);

    double width;
    double buckets;
    // Which bucket a sample falls in is decided exactly, on the width as
    // the client wrote it: the samples on a bucket's edge, whole numbers
    // among them, count in the bucket that starts there.
    std::optional<base::BucketGrid> grid;
    if (range < DBL_EPSILON) {
        width = DBL_EPSILON;
        buckets = 1;
    } else {
        base::Ratio exactWidth;
        if (!widthRequest.isZero()) {
            width = widthRequest.nearest();
            exactWidth = widthRequest.exact();
        } else {
            double k = bucketCountRequest != 0 ? double(bucketCountRequest) : std::ceil(std::sqrt(n));
            width = range / k;
            if (!realValued)
                width = std::max(std::round(width), 1.0);
            if (std::isfinite(width))
                exactWidth = base::Ratio::ofDouble(width);
        }
        // Bucket counts are estimated in double first: a tiny width over a
        // wide range asks for more buckets than 32 bits count, and samples
        // near both ends of the doubles for infinitely many (a derived width
        // is then infinite too). A huge width can make the quotient 0.
        buckets = std::isinf(range) ? HUGE_VAL : std::max(std::ceil(range / width), 1.0);
        if (buckets <= double(maxHistogramBuckets) + 1) {
            grid.emplace(minimum, exactWidth, width);
            const base::BucketGrid::Place last = grid->place(maximum);
            buckets = std::max(double(last.onEdge ? last.bucket : last.bucket + 1), 1.0);
        }
    }
    if (!(buckets <= double(maxHistogramBuckets)))
        throw RuntimeException("Too many histogram buckets: %.0f", buckets);

    const uint32_t bucketCount = uint32_t(buckets);
    std::vector<uint32_t> counts(bucketCount, 0);
    forEach([&](double s, uint64_t times) {
        // The maximum on the right edge of the last bucket belongs to it.
        const uint64_t b = grid ? grid->place(s).bucket : 0;
        counts[std::min(b, uint64_t(bucketCount - 1))] += uint32_t(times);
    });

    histogram.label = label;
    histogram.realValued = realValued;
    histogram.counts = std::move(counts);
    histogram.runs = runs;
    histogram.remaining = runs - uint32_t(samples);
    histogram.largest = *std::max_element(histogram.counts.begin(), histogram.counts.end());
    histogram.minimum = minimum;
    histogram.maximum = maximum;
    histogram.width = width;
    histogram.sum = sum;
    histogram.bucketCount = bucketCount;
}

} // namespace

void buildHistogram(PlotHistogram& histogram, bool realValued, uint32_t bucketCountRequest,
                    const base::Decimal& widthRequest, const std::vector<double>& samples, uint32_t runs,
                    const std::string& label)
{
    if (samples.empty())
        return;

    double minimum = samples[0];
    double maximum = samples[0];
    double sum = 0;
    for (double s : samples) {
        // A NaN would slip past every comparison below and index no bucket,
        // and an infinity would ask for infinitely many.
        if (!std::isfinite(s))
            throw RuntimeException("A histogram sample is not finite: %g", s);
        minimum = std::min(minimum, s);
        maximum = std::max(maximum, s);
        sum += s;
    }
    fillHistogram(
        histogram, realValued, bucketCountRequest, widthRequest, samples.size(), minimum, maximum,
        sum,
        [&](auto count) {
            for (double s : samples)
                count(s, 1);
        },
        runs, label);
}

void buildSampleHistogram(PlotHistogram& histogram, bool realValued, uint32_t bucketCountRequest,
                          const base::Decimal& widthRequest, const HistogramSamples& samples, uint32_t runs,
                          const std::string& label)
{
    if (samples.empty())
        return;
    if (samples.hasNonFinite())
        throw RuntimeException("A histogram sample is not finite: %g", samples.firstNonFinite());
    fillHistogram(
        histogram, realValued, bucketCountRequest, widthRequest, samples.size(), samples.minimum(),
        samples.maximum(), samples.sum(), [&](auto count) { samples.forEachValue(count); }, runs,
        label);
}
