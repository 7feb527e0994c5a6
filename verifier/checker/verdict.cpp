/*
 * Grades a search's outcome from 0, holds, to 3, does not hold, and uses that grade as the index
 * into the table of job codes, whose order must therefore match.
 */
#include "verifier/checker/verdict.h"

#include "verifier/checker/job.h"

namespace {

bool universal(int32_t kind)
{
    switch (kind) {
    case PropertyKind::AG:
    case PropertyKind::AF:
    case PropertyKind::LEADS_TO:
    case PropertyKind::AG_STAR:
    case PropertyKind::SCENARIO:
        return true;
    default:
        return false;
    }
}

} // namespace

Verdict verdictOf(const SearchOutcome& outcome, int32_t kind)
{
    const Approximation a = outcome.approximation;
    Verdict verdict;
    if (outcome.found) {
        const bool real = outcome.exact &&
                          (a == Approximation::none || a == Approximation::under || outcome.confirmed);
        verdict = real ? 0 : 1;
    } else {
        const bool conclusive = a == Approximation::none || a == Approximation::over;
        verdict = conclusive ? 3 : 2;
    }
    // Mirrors the scale for kinds that search for a counter-example: an exact, confirmed hull find
    // grades 0, so AG answers 3; an unconfirmed one turns from 1 into 2.
    return universal(kind) ? 3 - verdict : verdict;
}

int32_t resultOf(Verdict verdict)
{
    static constexpr int32_t codes[] = {JobResult::HOLDS, JobResult::MAY_HOLD,
                                        JobResult::MAY_NOT_HOLD, JobResult::DOES_NOT_HOLD};
    return codes[verdict];
}
