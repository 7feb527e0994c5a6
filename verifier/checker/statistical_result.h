// What a statistical query leaves for its reply besides the figures its job
// keeps (estimate, histogram, curves, recorded runs): one value that the
// runs fill, the verdict completes and the reply reads.
#ifndef KORVEN_VERIFIER_CHECKER_STATISTICAL_RESULT_H
#define KORVEN_VERIFIER_CHECKER_STATISTICAL_RESULT_H

#include <string>

struct StatisticalResult
{
    // The runs' text: their count ("(738 runs) "), a simulation's tally, or
    // the report of the fault of the model that ended them.
    std::string runs;
    // A fault of the model ended the runs: there is no verdict, and the
    // report is the whole text.
    bool faulted = false;
    // The verdict's line, after the runs' text.
    std::string verdict;

    std::string text() const { return runs + verdict; }
};

#endif
