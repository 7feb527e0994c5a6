#ifndef KORVEN_SERVER_MODEL_CHECK_TEXT_H
#define KORVEN_SERVER_MODEL_CHECK_TEXT_H

// The pieces of the "modelCheck" reply that are plain text: the result
// letter, the lines of a statistics section and the transition text of a
// trace. Numbers are written by the stream they are given, which the caller
// keeps in its default format (six significant digits), whatever notation
// another command left on standard output.

#include <cstdint>
#include <iosfwd>
#include <string_view>

#include "verifier/system/transition.h"

namespace server {

// The letter of a result code 2 to 6 ("T", "F", "M", "N", "E"); any other
// code is an internal fault: Bug "Internal error".
const char* resultLetter(int32_t code);

// "R [lower,upper]\\\n": value minus and plus epsilon, each kept within
// [0, 1].
void writeEstimateLine(std::ostream& os, double value, double epsilon);

// "R value\\\n".
void writeValueLine(std::ostream& os, double value);

// The exact (Clopper-Pearson) interval of `accepted` successes among `runs`
// at confidence 1 - alpha, as "R [lower,upper]\\\n"; 0 and 1 at the ends
// that no run can move. With no run at all nothing is known: [0,1].
void writeConfidenceLine(std::ostream& os, uint32_t accepted, uint32_t runs, double alpha);

// What a comparison of two probabilities found: one value per step of the
// x axis, from `start` on, `step` apart.
struct ComparisonCurve
{
    std::string_view label;
    const double* values = nullptr;
    uint32_t count = 0;
    double start = 0.0;
    double step = 0.0;
};

// The plot of a comparison with its three comment lines.
void writeComparisonPlot(const ComparisonCurve& curve, std::ostream& os);

// The edge count, a blank, one line per model edge of each edge, then
// "\n.\n".
void writeTransitionText(std::ostream& os, Transition transition);

}  // namespace server

#endif
