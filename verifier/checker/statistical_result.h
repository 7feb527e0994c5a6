// What a statistical query found: one value that the runs fill, the verdict
// completes and the reply reads. The job keeps only what the query asks.
#ifndef KORVEN_VERIFIER_CHECKER_STATISTICAL_RESULT_H
#define KORVEN_VERIFIER_CHECKER_STATISTICAL_RESULT_H

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "verifier/checker/histogram.h"

struct StatisticalResult
{
    // One point of a recorded run: time, value.
    using Point = std::pair<double, double>;
    using Run = std::vector<Point>;

    // The result curve of a comparison of two probabilities.
    struct Comparison
    {
        std::string label = "values";
        std::vector<double> values;
        // Where the first value stands, and the step between values.
        double first = 0;
        double step = 0;
    };

    // The trajectories and counts of a simulation.
    struct Simulation
    {
        // One list of runs per series the query records, in its order.
        std::vector<std::vector<Run>> series;
        // Runs that satisfied the stop predicate, and runs made.
        int32_t accepted = 0;
        int32_t tried = 0;
    };

    // The runs' text: their count ("(738 runs) "), a simulation's tally, or
    // the report of the fault of the model that ended them.
    std::string runs;
    // A fault of the model ended the runs: there is no verdict, and the
    // report is the whole text.
    bool faulted = false;
    // The verdict's line, after the runs' text.
    std::string verdict;
    // The estimate or expected value; negative when there is none.
    double estimate = -1;
    PlotHistogram histogram;
    Comparison comparison;
    Simulation simulation;

    std::string text() const { return runs + verdict; }
};

#endif
