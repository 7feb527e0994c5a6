// The probability of reaching a predicate, or of never leaving it, within
// a bound of steps, global time or a clock: estimated over the number of
// runs the wanted precision calls for, or tested against a threshold with
// Wald's sequential test.
#ifndef KORVEN_VERIFIER_SMC_PROBA_CHECKER_H
#define KORVEN_VERIFIER_SMC_PROBA_CHECKER_H

#include <cstdint>
#include <string>
#include <vector>

#include "verifier/checker/common/filter_configuration.h"
#include "verifier/checker/common/statistics.h"
#include "verifier/smc/statistical_checker.h"

class ProbaChecker : public StatisticalChecker, public AbstractStatisticsProvider
{
public:
    // The registry is not used.
    static ProbaChecker* create(FilterConfiguration* registry);

    ProbaChecker();

    // The common keys, and PROBABILITY (a threshold at or below 0 asks for
    // an estimate), EPSILON, ALPHA, BETA, DELTAMINUS, DELTAPLUS, SMCLOG and
    // SMCLOGFILENAME (the address of a name, which may be null).
    void configure(const char* key, const void* value) override;
    // The whole check; sends the verdict downstream and returns it. The
    // parameters are refused before any run.
    bool put(ConcreteState* initial) override;
    // 3: the runs an estimate still has to make.
    int32_t getStatistic(int32_t id) override;

protected:
    void configureJob() override;

private:
    // The x-axis label of the histogram, from the query's bound marker.
    std::string histogramLabel() const;

    double theta_ = 0.5;
    double epsilon_ = 0.1;
    double deltaMinus_ = 0.01;
    double deltaPlus_ = 0.01;
    double alpha_ = 0.001;
    double beta_ = 0.001;
    bool logSamples_ = false;
    const char* logFileName_ = nullptr;
    int32_t targetRuns_ = 0;
    int32_t runsDone_ = 0;
};

#endif
