/*
 * Each end of the interval gets half of alpha as its one-sided level: for alpha 0.05, both bounds
 * are taken at 0.025.
 */
#include "verifier/smc/confidence.h"

#include <boost/math/distributions/binomial.hpp>

using boost::math::binomial_distribution;

double clopperPearsonLower(uint32_t trials, uint32_t successes, double alpha)
{
    return binomial_distribution<double>::find_lower_bound_on_p(trials, successes, alpha / 2);
}

double clopperPearsonUpper(uint32_t trials, uint32_t successes, double alpha)
{
    return binomial_distribution<double>::find_upper_bound_on_p(trials, successes, alpha / 2);
}
