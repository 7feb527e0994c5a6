// The texts a query leaves in the model checker for the reply: the verdicts
// of the statistical checks and the bounds of sup and inf queries.
#ifndef KORVEN_VERIFIER_CHECKER_RESULT_TEXT_H
#define KORVEN_VERIFIER_CHECKER_RESULT_TEXT_H

#include <cstdint>
#include <iosfwd>
#include <string_view>

#include "verifier/checker/common/options.h"

// What a sup or inf query learnt of one of its expressions. A clock's
// fields are encoded bounds ((value << 1) | 1 for a non-strict one); any
// other expression's are plain values. Until a state updates the record it
// holds the ends of the expression's range.
struct BoundRecord
{
    int32_t lower;
    int32_t upper;
    bool seen;
};

// How a symbolic verdict stands: 0 holds, 1 may hold, 2 may not hold,
// 3 does not hold (the property's own sense, after universal kinds are
// turned round).
using Verdict = int32_t;

// The text of a statistical kind (7 to 12 and 44) for its verdict; nothing
// for a verdict that kind does not report, nor for any other kind. `value`
// is the threshold of a hypothesis test (kinds 7 and 8), otherwise the job's
// value (kind 11: 0.5 when the two probabilities were found alike), and
// `maximum` the job's maximum field (kind 12). Each answer states the
// confidence its own error bound gives, and no probability outside [0, 1].
void writeStatisticalText(std::ostream& os, int32_t kind, Verdict verdict, double value,
                          int32_t maximum, const Options& options);

// "sup{condition}:\n" or "inf{condition}:\n".
void writeBoundsHeading(std::ostream& os, bool sup, std::string_view condition);

// The line of one bounded expression: its text, then its bound. A record no
// state updated gives " ???", clock or not.
void writeBoundLine(std::ostream& os, bool sup, std::string_view expression, bool clock,
                    const BoundRecord& record);

#endif
