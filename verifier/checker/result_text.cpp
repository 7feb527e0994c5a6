#include "verifier/checker/result_text.h"

#include <algorithm>
#include <ostream>

namespace {

constexpr int32_t strictInfinity = 2147483646;

double clampUnit(double v) { return std::clamp(v, 0.0, 1.0); }

bool holds(Verdict verdict) { return verdict == 0 || verdict == 1; }

void writeInterval(std::ostream& os, const char* path, double value,
                   const Options& options)
{
    os << "Pr(" << path << ") in [" << clampUnit(value - options.epsilon) << ","
       << clampUnit(value + options.epsilon) << "]\nwith confidence " << 1 - options.alpha
       << ".\n";
}

} // namespace

void writeStatisticalText(std::ostream& os, int32_t kind, Verdict verdict, double value,
                          int32_t maximum, const Options& options)
{
    const char* path = (kind == 7 || kind == 9) ? "[] ..." : "<> ...";
    switch (kind) {
    case 7:
    case 8:
        // A threshold at or below 0 holds without a test; the indifference
        // region around any other stays within [0, 1], or the test refuses
        // to run.
        if (holds(verdict))
            os << "H0: Pr(" << path << ") >= "
               << (value <= 0 ? 0.0 : clampUnit(value + options.deltaPlus))
               << "\nwith confidence " << 1 - options.beta << ".\n";
        else
            os << "H1: Pr(" << path << ") <= " << clampUnit(value - options.deltaMinus)
               << "\nwith confidence " << 1 - options.alpha << ".\n";
        break;
    case 9:
    case 10:
        if (holds(verdict))
            writeInterval(os, path, value, options);
        break;
    case 11:
        // The value codes how the last prefix was decided: 0.5 when the
        // agreement test found the probabilities alike, which says nothing
        // of their ratio. The ratio test decides on the odds ratio
        // p1 (1 - p2) / (p2 (1 - p1)), not on p1 / p2. An answer reached
        // through a test's upper boundary errs with probability alpha at
        // most, one reached through its lower boundary (alike, or the
        // ratio below u0) with probability beta.
        if (holds(verdict) && value == 0.5)
            os << "Pr(..) and Pr(..) are indistinguishable with confidence " << 1 - options.beta
               << ".\n";
        else if (holds(verdict))
            os << "Odds ratio of Pr(..) to Pr(..) >= " << options.u1 << " with confidence "
               << 1 - options.alpha << ".\n";
        else
            os << "Odds ratio of Pr(..) to Pr(..) <= " << options.u0 << " with confidence "
               << 1 - options.beta << ".\n";
        break;
    case 12:
        if (holds(verdict))
            os << (maximum != 0 ? "E(max) = " : "E(min) = ") << value << "\n";
        break;
    case 44:
        if (holds(verdict))
            writeInterval(os, "MITL ", value, options);
        break;
    default:
        break;
    }
}

void writeBoundsHeading(std::ostream& os, bool sup, std::string_view condition)
{
    os << (sup ? "sup{" : "inf{") << condition << "}:\n";
}

void writeBoundLine(std::ostream& os, bool sup, std::string_view expression, bool clock,
                    const BoundRecord& record)
{
    os << expression;
    if (!record.seen) {
        // Without a state the range end says nothing of the query.
        os << " ???\n";
        return;
    }
    if (!clock) {
        os << (sup ? " <= " : " >= ") << (sup ? record.lower : record.upper) << "\n";
        return;
    }
    const int32_t bound = sup ? record.lower : record.upper;
    if (sup && bound == strictInfinity) {
        os << " < inf\n";
        return;
    }
    const bool nonStrict = (bound & 1) != 0;
    if (sup)
        os << (nonStrict ? " <= " : " < ");
    else
        os << (nonStrict ? " >= " : " > ");
    os << (bound >> 1) << "\n";
}
