// Exact (Clopper-Pearson) confidence intervals of a binomial proportion.
#ifndef KORVEN_VERIFIER_SMC_CONFIDENCE_H
#define KORVEN_VERIFIER_SMC_CONFIDENCE_H

#include <cstdint>

// The ends of the two-sided interval of confidence 1 - alpha for the success
// probability after `successes` out of `trials`: each end is a one-sided
// bound at level alpha / 2. The lower end is exactly 0 for no success, the
// upper end exactly 1 when every trial succeeded. Boost.Math's errors (more
// successes than trials, alpha outside [0, 1]) propagate.
double clopperPearsonLower(uint32_t trials, uint32_t successes, double alpha);
double clopperPearsonUpper(uint32_t trials, uint32_t successes, double alpha);

#endif
