// Whether the first of two bounded path formulas is at least as probable as
// the second, decided on pairs of runs, one per formula, from the same
// initial state. When both are bounded alike the answer is given for every
// prefix of the bound as well, which the job keeps as the comparison curve.
#ifndef KORVEN_VERIFIER_SMC_PROBA_COMPARE_CHECKER_H
#define KORVEN_VERIFIER_SMC_PROBA_COMPARE_CHECKER_H

#include "verifier/checker/common/filter_configuration.h"
#include "verifier/smc/pair_comparison.h"
#include "verifier/smc/statistical_checker.h"

class ProbaCompareChecker : public StatisticalChecker
{
public:
    // The registry is not used.
    static ProbaCompareChecker* create(FilterConfiguration* registry);

    ProbaCompareChecker();

    // The common keys, and DELTAMINUS, DELTAPLUS, ALPHA, BETA, RATIO_U0,
    // RATIO_U1 and CMPPARAM (compare over every prefix of the bound).
    void configure(const char* key, const void* value) override;
    // The whole check; sends the verdict downstream and returns it. The
    // parameters and the buckets are refused before any run.
    bool put(ConcreteState* initial) override;

protected:
    // Only keeps the job: each formula brings its own bound, read at put.
    void configureJob() override {}

private:
    struct Side
    {
        ExpressionRef predicate;
        // Null for the global time.
        ExpressionRef clock;
        bool timeBounded;
        int32_t bound;
        bool always;
    };

    // One run for the formula: false when the check must end.
    bool runSide(const ConcreteState& initial, const Side& side, PairSide& found);

    bool compareOverTime_ = false;
    PairComparison::Parameters parameters_{0.01, 0.01, 0.001, 0.001, 0.9, 1.1};
};

#endif
