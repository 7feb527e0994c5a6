/*
 * Formats plain-text pieces of a model-check reply onto the caller's stream. The statistics lines
 * end in a backslash before the newline and keep their dots single, because appendStatistics
 * doubles the dots of the gathered text; transition text is appended undoubled, so its lone dot
 * line stands as written.
 */
#include "server/model_check_text.h"

#include "verifier/smc/confidence.h"
#include "verifier/system/exceptions.h"
#include "verifier/system/edge.h"

#include <algorithm>
#include <ostream>

namespace server {

namespace {

double clampUnit(double v) { return std::clamp(v, 0.0, 1.0); }

void writeInterval(std::ostream& os, double lower, double upper)
{
    os << "R [" << lower << ',' << upper << "]\\\n";
}

}  // namespace

const char* resultLetter(int32_t code)
{
    switch (code) {
    case 2: return "T";
    case 3: return "F";
    case 4: return "M";
    case 5: return "N";
    case 6: return "E";
    default: throw Bug("Internal error");
    }
}

void writeEstimateLine(std::ostream& os, double value, double epsilon)
{
    // A value of 0.02 with epsilon 0.05 gives [0,0.07], not a negative lower end.
    writeInterval(os, clampUnit(value - epsilon), clampUnit(value + epsilon));
}

void writeValueLine(std::ostream& os, double value)
{
    os << "R " << value << "\\\n";
}

void writeConfidenceLine(std::ostream& os, uint32_t accepted, uint32_t runs, double alpha)
{
    // The library refuses a success count above the trials; no checker
    // counts so, but a wrong count must not end the engine.
    accepted = std::min(accepted, runs);
    writeInterval(os, clopperPearsonLower(runs, accepted, alpha),
                  clopperPearsonUpper(runs, accepted, alpha));
}

void writeComparisonPlot(const ComparisonCurve& curve, std::ostream& os)
{
    os << "P 'Probability comparison' '" << curve.label << "' 'probability'\\\n";
    os << "D 'comparison' b 0xA0A0A0 " << curve.count;
    // Each x comes from the index, not a running sum, so rounding errors do not build up: start 1
    // and step 0.5 give 1, 1.5, 2.
    for (uint32_t i = 0; i < curve.count; ++i)
        os << ' ' << curve.start + i * curve.step << ' ' << curve.values[i];
    os << " \\\n";
    os << "C value 0.0 means less-than is true.\\\n"
          "C value 0.5 means probabilities are indistuinguishable.\\\n"
          "C value 1.0 means greater-than is true.\\\n";
}

void writeTransitionText(std::ostream& os, Transition transition)
{
    // A null ends the edges and stops the loop; the count written is one less than
    // transitionLength.
    os << transitionLength(transition) - 1 << ' ';
    for (Transition e = transition; *e; ++e)
        (*e)->writeIds(os);
    os << "\n.\n";
}

}  // namespace server
