/*
 * Turns histograms and recorded simulation runs into plot records appended to a stream, keeping
 * nothing between calls. The histogram writers share one sequence: head, one or more series,
 * average line, comments. They differ mainly in the function that maps a bucket or a running count
 * to its height, and in the matching height of the average line. The simulation writer instead
 * emits one series per run and takes its colours from hueColour, passed through normalised and
 * hexColour.
 */
#include "verifier/smc/plot.h"

#include "verifier/smc/confidence.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <ostream>

namespace {

// Ends a record.
const char* const endRecord = "\\\n";

void writeHead(std::ostream& out, const char* title, const PlotHistogram& histogram,
               const char* yLabel)
{
    out << "P '" << title << "' '" << histogram.label << "' '" << yLabel << "'" << endRecord;
}

// One point per bucket at its left edge, with the value `y(i)`.
template <typename Y>
void writeBucketSeries(std::ostream& out, const char* head, const PlotHistogram& histogram, Y y)
{
    // The head must end in a space, since the point count follows it directly; that count has to
    // match the number of pairs written by the loop.
    out << head << histogram.bucketCount;
    for (uint32_t i = 0; i < histogram.bucketCount; ++i)
        out << ' ' << histogram.leftEdge(i) << ' ' << y(i);
    out << ' ' << endRecord;
}

// One point per bucket edge, left edges and the last right edge, with the
// value `y(c)` of the number c of samples below that edge.
template <typename Y>
void writeEdgeSeries(std::ostream& out, const char* head, const PlotHistogram& histogram, Y y)
{
    // There is one edge more than there are buckets. Counts 2, 3 and 5 give four points with below
    // = 0, 2, 5 and 10.
    out << head << histogram.bucketCount + 1;
    uint32_t below = 0;
    for (uint32_t i = 0; i <= histogram.bucketCount; ++i) {
        out << ' ' << histogram.leftEdge(i) << ' ' << y(below);
        // Added after the point is written, so that below excludes the bucket starting at this
        // edge. The last pass has only an edge and no bucket, hence the guard on the index.
        if (i < histogram.bucketCount)
            below += histogram.counts[i];
    }
    out << ' ' << endRecord;
}

// A colour scaled to the Euclidean length 255, so that the runs of one
// series, drawn in shades of its hue, come out alike.
uint32_t normalised(uint32_t colour)
{
    // The top component is not masked, so the colour must have no bits above the lowest 24.
    const double c[3] = {double(colour >> 16), double(colour >> 8 & 0xFF), double(colour & 0xFF)};
    const double length = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
    // Black has no direction to scale and would divide by zero.
    if (length == 0)
        return 0;
    uint32_t out = 0;
    // 0x990000 becomes 0xff0000, and 0xffff00 becomes 0xb4b400, as 255 * 255 / 360.6 rounds to
    // 180. The cap keeps a component from spilling into the next byte.
    for (double component : c)
        out = out << 8 | uint32_t(std::min(std::round(component * 255 / length), 255.0));
    return out;
}

// Six lower-case hexadecimal digits, leaving the stream's flags alone.
std::string hexColour(uint32_t colour)
{
    // Room for six digits and the terminating null; the mask below keeps the number to six digits.
    char text[8];
    std::snprintf(text, sizeof text, "%06x", unsigned(colour & 0xFFFFFF));
    return text;
}

// The line runs from 0 to top, which callers give in the unit of their own y axis: the height of
// the tallest bucket, or the final fraction in the cumulative plots.
void writeAverage(std::ostream& out, const PlotHistogram& histogram, double top)
{
    out << "D 'average' pl 0x00DD00 ";
    writeAverageSeries(out, histogram.mean(), 0, top);
    out << ' ' << endRecord;
}

}  // namespace

void writeAverageSeries(std::ostream& out, double x, double y0, double y1)
{
    out << '2' << ' ' << x << ' ' << y0 << ' ' << x << ' ' << y1;
}

void writeHistogramComments(const PlotHistogram& histogram, std::ostream& out, double alpha,
                            double epsilon)
{
    // Held as a double so that the divisions below are not integer ones; it must be above 0 for
    // the fractions to be numbers. With 100 runs and 4 remaining they are 0.96 and 0.04.
    const double runs = histogram.runs;
    if (alpha > 0)
        out << "C Parameters: α=" << alpha << ", ε=" << epsilon
            << ", bucket width=" << histogram.width << ", bucket count=" << histogram.bucketCount
            << "." << endRecord;
    out << "C Runs: " << histogram.runs << " in total, " << histogram.runs - histogram.remaining
        << " displayed, " << histogram.remaining << " remaining." << endRecord;
    out << "C Probability sums: " << 1 - histogram.remaining / runs << " displayed, "
        << histogram.remaining / runs << " remaining." << endRecord;
    out << "C Minimum, maximum, average: " << histogram.minimum << ", " << histogram.maximum
        << ", " << histogram.mean() << "." << endRecord;
}

void writeFrequencyHistogram(const PlotHistogram& histogram, std::ostream& out)
{
    writeHead(out, "Frequency Histogram", histogram, "count");
    writeBucketSeries(out, "D 'count' b 0x0000FF ", histogram,
                      [&](uint32_t i) { return histogram.counts[i]; });
    writeAverage(out, histogram, histogram.largest);
    // The negative alpha suppresses the parameter record, as this plot has no confidence level to
    // report.
    writeHistogramComments(histogram, out, -1, -1);
}

void writeProbabilityDistribution(const PlotHistogram& histogram, std::ostream& out)
{
    const double runs = histogram.runs;
    writeHead(out, "Probability Distribution", histogram, "probability");
    // The divisor is all runs, including the remaining ones, so the heights add up to the
    // displayed fraction and not necessarily to 1.
    writeBucketSeries(out, "D 'probability' b 0x0000FF ", histogram,
                      [&](uint32_t i) { return histogram.counts[i] / runs; });
    writeAverage(out, histogram, histogram.largest / runs);
    writeHistogramComments(histogram, out, -1, -1);
}

void writeDensityDistribution(const PlotHistogram& histogram, std::ostream& out)
{
    const double runs = histogram.runs;
    writeHead(out, "Probability Density Distribution", histogram, "probability density");
    // Here the area of a bar, not its height, is the fraction of runs: 30 of 100 runs in a bucket
    // of width 0.5 give the height 0.6. The width must not be 0.
    writeBucketSeries(out, "D 'density' b 0x0000FF ", histogram,
                      [&](uint32_t i) { return histogram.counts[i] / (runs * histogram.width); });
    writeAverage(out, histogram, histogram.largest / runs / histogram.width);
    writeHistogramComments(histogram, out, -1, -1);
}

void writeCumulativeDistribution(const PlotHistogram& histogram, std::ostream& out)
{
    const double runs = histogram.runs;
    writeHead(out, "Cumulative Probability Distribution", histogram, "probability");
    // From (minimum, 0) to the right edge of the last bucket at the fraction
    // of runs that gave a sample.
    writeEdgeSeries(out, "D 'cumulative' l 0x000000 ", histogram,
                    [&](uint32_t below) { return below / runs; });
    // Equals the height of the last edge point, so the line ends level with the top of the curve.
    writeAverage(out, histogram, 1 - histogram.remaining / runs);
    writeHistogramComments(histogram, out, -1, -1);
}

void writeProbabilityConfidence(const PlotHistogram& histogram, std::ostream& out, double alpha,
                                double epsilon)
{
    const uint32_t n = histogram.runs;
    writeHead(out, "Probability Confidence Intervals", histogram, "probability");
    // Each bucket is taken alone as a count of successes in n runs, with the full alpha passed for
    // each, so the level holds per bucket and not for all of them jointly.
    writeBucketSeries(out, "D 'upper limit' b 0xA0A0FF ", histogram, [&](uint32_t i) {
        return clopperPearsonUpper(n, histogram.counts[i], alpha);
    });
    writeBucketSeries(out, "D 'lower limit' b 0x0000FF ", histogram, [&](uint32_t i) {
        return clopperPearsonLower(n, histogram.counts[i], alpha);
    });
    // The upper limit grows with the count, so the fullest bucket also has the highest limit.
    writeAverage(out, histogram, clopperPearsonUpper(n, histogram.largest, alpha));
    writeHistogramComments(histogram, out, alpha, epsilon);
}

void writeDensityConfidence(const PlotHistogram& histogram, std::ostream& out, double alpha,
                            double epsilon)
{
    const uint32_t n = histogram.runs;
    const double width = histogram.width;
    writeHead(out, "Probability Density Confidence Intervals", histogram, "probability density");
    // The width is a constant factor, so dividing a limit on the probability by it gives the limit
    // on the density; the average line below is scaled the same way.
    writeBucketSeries(out, "D 'upper limit' b 0xA0A0FF ", histogram, [&](uint32_t i) {
        return clopperPearsonUpper(n, histogram.counts[i], alpha) / width;
    });
    writeBucketSeries(out, "D 'lower limit' b 0x0000FF ", histogram, [&](uint32_t i) {
        return clopperPearsonLower(n, histogram.counts[i], alpha) / width;
    });
    writeAverage(out, histogram, clopperPearsonUpper(n, histogram.largest, alpha) / width);
    writeHistogramComments(histogram, out, alpha, epsilon);
}

void writeCumulativeConfidence(const PlotHistogram& histogram, std::ostream& out, double alpha,
                               double epsilon)
{
    const uint32_t n = histogram.runs;
    const double runs = n;
    writeHead(out, "Cumulative Probability Confidence Intervals", histogram, "probability");
    // The running count below an edge is itself a number of successes in n runs, so the same
    // interval applies to it. All three series use the same edges and so line up point by point.
    writeEdgeSeries(out, "D 'upper limit' k 0x0000DD ", histogram,
                    [&](uint32_t below) { return clopperPearsonUpper(n, below, alpha); });
    writeEdgeSeries(out, "D 'cumulative probability' l 0x000000 ", histogram,
                    [&](uint32_t below) { return below / runs; });
    writeEdgeSeries(out, "D 'lower limit' k 0xDD0000 ", histogram,
                    [&](uint32_t below) { return clopperPearsonLower(n, below, alpha); });
    // Reaches the end of the estimated curve, not that of its upper limit.
    writeAverage(out, histogram, 1 - histogram.remaining / runs);
    writeHistogramComments(histogram, out, alpha, epsilon);
}

void writeSimulationPlot(const StatisticalResult::Simulation& record, std::ostream& out,
                         const AbstractJob& job)
{
    if (record.series.empty() || record.series[0].empty())
        return;

    std::string xLabel;
    switch (job.boundKind) {
    case RunBoundKind::steps: xLabel = "steps"; break;
    case RunBoundKind::time: xLabel = "time"; break;
    case RunBoundKind::clock: xLabel = job.getLastSource().toString(); break;
    }
    // The title gives the number of runs of the first series, not the total over all series.
    out << "P 'Simulations (" << record.series[0].size() << ")' '" << xLabel << "' 'value'"
        << endRecord;

    // Series apart in hue; the runs of one series darker one after another.
    const float step = 360.0f / float(record.series.size());
    float hue = 0;
    // The index s is used for both the record and the job, so the two must list their series in
    // the same order.
    for (std::size_t s = 0; s < record.series.size(); ++s) {
        const std::vector<StatisticalResult::Run>& runs = record.series[s];
        float value = 1;
        // Four runs get the values 1, 0.9, 0.8 and 0.7, before normalised rescales the colour. For
        // a later series without runs the quotient is never used, as the loop does not run.
        const float darker = 0.4f / float(runs.size());
        for (std::size_t i = 0; i < runs.size(); ++i) {
            const StatisticalResult::Run& run = runs[i];
            // Only the first run names the series in the legend.
            out << "D '" << (i == 0 ? job.simulation.series[s].text : std::string()) << "' l 0x"
                << hexColour(normalised(hueColour(hue, 1, value))) << ' ' << run.size();
            for (const StatisticalResult::Point& point : run)
                out << ' ' << point.first << ' ' << point.second;
            out << ' ' << endRecord;
            value -= darker;
        }
        hue += step;
    }
}

uint32_t hueColour(float hue, float saturation, float value)
{
    // Values above 1 are capped, but negative ones are not, so the caller must not pass them. The
    // product is truncated: 0.5 gives 127.
    const int v = value > 1 ? 255 : int(value * 255);
    // The factor copies v into all three bytes: 0x80 becomes 0x808080.
    if (hue < 0 || hue > 360)
        return uint32_t(v) * 0x10101u;

    const float q = hue / 60;
    const int i = int(std::floor(q));
    float f = q - float(i);
    // The middle channel rises across even sixths of the circle and falls across odd ones; the
    // flip lets one formula for x serve both. Hue 30 at full saturation and value gives f = 0.5, x
    // = 128 and the colour 0xff8000.
    if (i % 2 == 0)
        f = 1 - f;
    const float s = std::min(saturation, 1.0f);
    // p is the weakest channel and v the strongest, with x between them. Capping the saturation at
    // 1 keeps p from going negative, which would corrupt the packed bytes.
    const int p = int(std::round(float(v) * (1 - s)));
    const int x = int(std::round(float(v) * (1 - f * s)));

    int r, g, b;
    switch (i) {
    case 0: r = v, g = x, b = p; break;
    case 1: r = x, g = v, b = p; break;
    case 2: r = p, g = v, b = x; break;
    case 3: r = p, g = x, b = v; break;
    case 4: r = x, g = p, b = v; break;
    case 5: r = v, g = p, b = x; break;
    default: r = v, g = v, b = v; break;  // hue 360
    }
    return uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}
