// The probability of reaching a predicate, or of never leaving it, within
// a bound of steps, global time or a clock: estimated over the number of
// runs the wanted precision calls for, or tested against a threshold with
// Wald's sequential test.
#ifndef KORVEN_VERIFIER_SMC_PROBA_CHECKER_H
#define KORVEN_VERIFIER_SMC_PROBA_CHECKER_H

#include <cstdint>
#include <string>
#include <vector>

#include "verifier/checker/common/statistics.h"
#include "verifier/smc/statistical_checker.h"

class ProbaChecker : public StatisticalChecker, public AbstractStatisticsProvider
{
public:
    struct Parameters
    {
        // At or below 0 asks for an estimate; otherwise the probability the
        // sequential test holds the query's up against.
        double theta = 0.5;
        // The half-width of an estimate's interval.
        double epsilon = 0.1;
        // The indifference region of the test, and its error bounds.
        double deltaMinus = 0.01;
        double deltaPlus = 0.01;
        double alpha = 0.001;
        double beta = 0.001;
        // Each run's outcome goes to standard error at the end, and to the
        // file when it is named.
        bool logSamples = false;
        const char* logFileName = nullptr;
    };

    // The runs of the job's bound end where the predicate holds; a "p U q"
    // query also stops a run that leaves p.
    ProbaChecker(const SearchContext& context, Expression* predicate, const Parameters& parameters);

    // The whole check; sends the verdict downstream and returns it. The
    // parameters are refused before any run.
    bool put(ConcreteState* initial) override;
    // 3: the runs an estimate still has to make.
    int32_t getStatistic(int32_t id) override;

private:
    // The x-axis label of the histogram, from the query's bound marker.
    std::string histogramLabel() const;

    const Parameters parameters_;
    int32_t targetRuns_ = 0;
    int32_t runsDone_ = 0;
};

#endif
