// The histogram of a statistical check's samples, which its result carries
// and the plot writers draw. A check fills it once, when its runs are over.
#ifndef KORVEN_VERIFIER_CHECKER_HISTOGRAM_H
#define KORVEN_VERIFIER_CHECKER_HISTOGRAM_H

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/exact_number.h"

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

// The samples of a check as its histogram needs them: their count, sum
// and extremes, and how many samples took each value. A check of many runs
// keeps one entry per distinct value, not one per run; past
// `exactValues` distinct values the samples are counted in `fineBins`
// equal bins instead, which widen as the samples spread. The histogram drawn
// from those is then exact in its count, sum and extremes, while a sample
// within one fine bin of a bucket's edge may count in the neighbouring
// bucket.
class HistogramSamples
{
public:
    static constexpr std::size_t exactValues = std::size_t(1) << 16;
    static constexpr std::size_t fineBins = std::size_t(1) << 20;

    void add(double sample);
    // Number of samples.
    uint64_t size() const { return count_; }
    bool empty() const { return count_ == 0; }

    // What buildHistogram reads.
    double minimum() const { return minimum_; }
    double maximum() const { return maximum_; }
    // In the order the samples came, as a plain sum of them is.
    double sum() const { return sum_; }
    // The first sample that is not finite, when one came.
    bool hasNonFinite() const { return nonFinite_; }
    double firstNonFinite() const { return firstNonFinite_; }
    // Calls count(value, times) for each distinct value, or for each fine
    // bin with its middle clamped to the extremes.
    template <typename Count>
    void forEachValue(Count count) const
    {
        if (bins_.empty()) {
            for (const auto& [value, times] : exact_)
                count(value, times);
            return;
        }
        for (std::size_t i = 0; i < bins_.size(); ++i)
            if (bins_[i] != 0)
                count(binMiddle(i), bins_[i]);
    }

private:
    void startBins();
    void addToBins(double sample, uint64_t times);
    // Doubles the bins' width, keeping the old span in the lower half (or,
    // for a sample below it, in the upper half).
    void widenBins(bool downwards);
    double binMiddle(std::size_t i) const;

    uint64_t count_ = 0;
    double minimum_ = 0;
    double maximum_ = 0;
    double sum_ = 0;
    bool nonFinite_ = false;
    double firstNonFinite_ = 0;
    std::unordered_map<double, uint64_t> exact_;
    std::vector<uint64_t> bins_;
    double origin_ = 0;
    double binWidth_ = 0;
    // The spread passed what doubles hold: the histogram is refused anyway.
    bool overflow_ = false;
};

// Fills the histogram from the samples of `runs` runs (not fewer than the
// samples). A width request above 0 fixes the bucket width (where a sample
// lies among its multiples is decided exactly); otherwise a
// non-zero count request, or else the square root of the sample count, fixes
// the number of buckets the width is derived from. Without samples the
// histogram stays as it was. Raises RuntimeException, leaving the histogram
// as it was, when the buckets would number more than maxHistogramBuckets or a
// sample is not finite.
void buildHistogram(PlotHistogram& histogram, bool realValued, uint32_t bucketCountRequest,
                    const base::Decimal& widthRequest, const std::vector<double>& samples, uint32_t runs,
                    const std::string& label);
// The same from the samples as a check keeps them.
void buildSampleHistogram(PlotHistogram& histogram, bool realValued, uint32_t bucketCountRequest,
                          const base::Decimal& widthRequest, const HistogramSamples& samples, uint32_t runs,
                          const std::string& label);

#endif
