// Whether the first of two bounded path formulas is at least as probable as
// the second, decided on pairs of runs, one per formula, from the same
// initial state. When both are bounded alike the answer is given for every
// prefix of the bound as well, which the result keeps as the comparison curve.
#ifndef KORVEN_VERIFIER_SMC_PROBA_COMPARE_CHECKER_H
#define KORVEN_VERIFIER_SMC_PROBA_COMPARE_CHECKER_H

#include "verifier/smc/pair_comparison.h"
#include "verifier/smc/statistical_checker.h"

class ProbaCompareChecker : public StatisticalChecker
{
public:
    // Each formula brings its own predicate and bound, read at put.
    // compareOverTime: compare over every prefix of the bound as well.
    ProbaCompareChecker(const SearchContext& context, const PairComparison::Parameters& parameters,
                        bool compareOverTime);

    // The whole check; sends the verdict downstream and returns it. The
    // parameters and the buckets are refused before any run.
    bool put(ConcreteState* initial) override;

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

    const bool compareOverTime_;
    const PairComparison::Parameters parameters_;
};

#endif
