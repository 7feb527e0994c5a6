/*
 * Fills a table of builder functions, one slot for each kind of statistical query, and installs it
 * in one call. The builders are only stored here; no search runs during installation.
 */
#include "verifier/smc/statistical_searches.h"

#include "verifier/checker/model_checker.h"
#include "verifier/smc/expectation_comparison_search.h"
#include "verifier/smc/proba_mitl.h"
#include "verifier/smc/proba_simulator.h"
#include "verifier/smc/statistical_search.h"

void installStatisticalSearches(ModelChecker& checker)
{
    ModelChecker::StatisticalSearches searches;
    searches.probability = buildProbaSearch;
    searches.comparison = buildProbaCompareSearch;
    searches.expectation = buildProbaExpectationSearch;
    searches.mitl = buildProbaMitlSearch;
    searches.simulation = buildSimulationSearch;
    checker.setStatisticalSearches(searches);
}
