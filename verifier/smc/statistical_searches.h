// The model checker builds the statistical searches through the builders
// this library hands it, since the model checker sits below it.
#ifndef KORVEN_VERIFIER_SMC_STATISTICAL_SEARCHES_H
#define KORVEN_VERIFIER_SMC_STATISTICAL_SEARCHES_H

class ModelChecker;

// Hands the builders of every statistical kind to the model checker, which
// checks statistical queries from then on.
void installStatisticalSearches(ModelChecker& checker);

#endif
