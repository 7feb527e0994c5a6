// The expected value of the largest or smallest value an expression takes
// along a bounded run, as the mean over a given number of runs, with the
// histogram of the runs' extremes.
#ifndef KORVEN_VERIFIER_SMC_PROBA_E_CHECKER_H
#define KORVEN_VERIFIER_SMC_PROBA_E_CHECKER_H

#include <cstdint>
#include <string>

#include "verifier/checker/common/filter_configuration.h"
#include "verifier/smc/statistical_checker.h"

class ProbaEChecker : public StatisticalChecker
{
public:
    // The registry is not used.
    static ProbaEChecker* create(FilterConfiguration* registry);

    ProbaEChecker();

    // The common keys, and NBRUNS: the number of runs.
    void configure(const char* key, const void* value) override;
    // The whole check; sends the verdict downstream and returns it. The
    // mean and histogram are left in the job only when every run was made.
    bool put(ConcreteState* initial) override;

protected:
    // A state counts only when the run goes on from it: not the state at
    // which the run got stuck, passed its time bound or completed its steps.
    void beforeStep(ConcreteState& state) override;

private:
    // "max: " or "min: " and the expression as the query wrote it.
    std::string histogramLabel() const;

    int32_t runCount_ = 0;
    bool maximize_ = true;
    // The extreme of the states of the current run that counted so far;
    // none counted before its first step.
    double best_ = 0.0;
    bool counted_ = false;
};

#endif
