// Plot text: the records in which statistical queries send their plots to the
// client. A plot is a "P" record (title and axis labels), "D" records (one data
// series each: name, drawing style, colour, points) and "C" records (comments);
// every record ends with a backslash and a newline, so the client reads a whole
// plot block as one continued line. Texts go between single quotes unescaped.
//
// The writers append to `out` and write real numbers in whatever format the
// stream is in; the caller hands them a fresh stream so that the client gets
// the default format (six significant digits).
#ifndef KORVEN_VERIFIER_SMC_PLOT_H
#define KORVEN_VERIFIER_SMC_PLOT_H

#include "verifier/checker/histogram.h"
#include "verifier/checker/job.h"
#include "verifier/checker/statistical_result.h"

#include <cstdint>
#include <iosfwd>

// The histogram plots: bucket counts, their fractions of the runs, those
// fractions per unit of x, and the fraction of runs below each bucket edge.
// Each is drawn with the mean of the samples as a vertical "average" line and
// ends with the histogram's comments.
void writeFrequencyHistogram(const PlotHistogram& histogram, std::ostream& out);
void writeProbabilityDistribution(const PlotHistogram& histogram, std::ostream& out);
void writeDensityDistribution(const PlotHistogram& histogram, std::ostream& out);
void writeCumulativeDistribution(const PlotHistogram& histogram, std::ostream& out);

// The points of the "average" series: the two ends of the vertical line at x
// from y0 to y1, preceded by their count. The caller writes the series head
// before it and the record end after it.
void writeAverageSeries(std::ostream& out, double x, double y0, double y1);

// The comment records of a histogram plot: the statistical parameters when
// alpha is above 0, then the run counts, the displayed and remaining fractions
// of the runs, and the minimum, maximum and mean of the samples.
void writeHistogramComments(const PlotHistogram& histogram, std::ostream& out, double alpha,
                            double epsilon);

// The exact confidence intervals (alpha / 2 on each side, see confidence.h)
// of the probability that a run falls into each bucket, of that probability
// per unit of x, and of the probability that a run's sample lies below each
// bucket edge, each series of limits drawn around the plot's average line or
// estimate. The comments show alpha and epsilon.
void writeProbabilityConfidence(const PlotHistogram& histogram, std::ostream& out, double alpha,
                                double epsilon);
void writeDensityConfidence(const PlotHistogram& histogram, std::ostream& out, double alpha,
                            double epsilon);
void writeCumulativeConfidence(const PlotHistogram& histogram, std::ostream& out, double alpha,
                               double epsilon);

// The trajectories that a simulation recorded, one line per run, each series
// in its own hue and its runs in darkening shades of it. The job names the
// series and its run bound names the x axis: steps, time or the bounding
// clock. Writes nothing when the first series has no run.
void writeSimulationPlot(const StatisticalResult::Simulation& record, std::ostream& out,
                         const AbstractJob& job);

// The colour 0xRRGGBB of a hue in degrees, a saturation and a value (both
// nominally in [0, 1]). A hue outside [0, 360] gives grey of that value.
uint32_t hueColour(float hue, float saturation, float value);

#endif
