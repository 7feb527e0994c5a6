#include "verifier/checker/histogram.h"

#include "base/exceptions.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

void buildHistogram(PlotHistogram& histogram, bool realValued, uint32_t bucketCountRequest,
                    double widthRequest, const std::vector<double>& samples, uint32_t runs,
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
    const double range = maximum - minimum;
    const double n = double(samples.size());

    double width;
    double buckets;
    if (range < DBL_EPSILON) {
        width = DBL_EPSILON;
        buckets = 1;
    } else {
        if (widthRequest > 0) {
            width = widthRequest;
        } else {
            double k = bucketCountRequest != 0 ? double(bucketCountRequest) : std::ceil(std::sqrt(n));
            width = range / k;
            if (!realValued)
                width = std::max(std::round(width), 1.0);
        }
        // Bucket counts are computed in double: a tiny width over a wide range
        // asks for more buckets than 32 bits count, and samples near both ends
        // of the doubles for infinitely many (a derived width is then
        // infinite too). A huge width can make the quotient 0.
        buckets = std::isinf(range) ? HUGE_VAL : std::max(std::ceil(range / width), 1.0);
    }
    if (!(buckets <= double(maxHistogramBuckets)))
        throw RuntimeException("Too many histogram buckets: %.0f", buckets);

    const uint32_t bucketCount = uint32_t(buckets);
    std::vector<uint32_t> counts(bucketCount, 0);
    for (double s : samples) {
        // The maximum on the right edge of the last bucket belongs to it.
        double b = std::floor((s - minimum) / width);
        counts[std::min(uint32_t(b), bucketCount - 1)]++;
    }

    histogram.label = label;
    histogram.realValued = realValued;
    histogram.counts = std::move(counts);
    histogram.runs = runs;
    histogram.remaining = runs - uint32_t(samples.size());
    histogram.largest = *std::max_element(histogram.counts.begin(), histogram.counts.end());
    histogram.minimum = minimum;
    histogram.maximum = maximum;
    histogram.width = width;
    histogram.sum = sum;
    histogram.bucketCount = bucketCount;
}
