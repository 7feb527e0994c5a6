// The histogram of a statistical check's samples, which the job carries and
// the plot writers draw. A check fills it once, when its runs are over.
#ifndef KORVEN_VERIFIER_CHECKER_HISTOGRAM_H
#define KORVEN_VERIFIER_CHECKER_HISTOGRAM_H

#include <cstdint>
#include <string>
#include <vector>

struct PlotHistogram
{
    // x-axis label of every plot drawn from the histogram.
    std::string label = "values";
    // Whether the samples are real numbers; integral samples get a whole
    // bucket width when the width is derived.
    bool realValued = false;
    // Samples per bucket; empty until samples arrive.
    std::vector<uint32_t> counts;
    // Runs of the check, and those of them that gave no sample.
    uint32_t runs = 0;
    uint32_t remaining = 0;
    // The greatest entry of counts.
    uint32_t largest = 0;
    // Smallest sample, the left edge of bucket 0, and largest sample.
    double minimum = 0;
    double maximum = 0;
    double width = 0;
    double sum = 0;
    uint32_t bucketCount = 0;

    // Mean of the samples.
    double mean() const { return sum / double(runs - remaining); }
    // Left edge of bucket i.
    double leftEdge(uint32_t i) const { return minimum + double(i) * width; }
};

// More buckets than a plot can use; a width that asks for more is refused.
inline constexpr uint32_t maxHistogramBuckets = 1u << 20;

// Fills the histogram from the samples of `runs` runs (not fewer than the
// samples). A width request above 0 fixes the bucket width; otherwise a
// non-zero count request, or else the square root of the sample count, fixes
// the number of buckets the width is derived from. Without samples the
// histogram stays as it was. Raises RuntimeException, leaving the histogram
// as it was, when the buckets would number more than maxHistogramBuckets or a
// sample is not finite.
void buildHistogram(PlotHistogram& histogram, bool realValued, uint32_t bucketCountRequest,
                    double widthRequest, const std::vector<double>& samples, uint32_t runs,
                    const std::string& label);

#endif
