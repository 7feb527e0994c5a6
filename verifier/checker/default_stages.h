// The stages a model checker's registry starts from, before the model, the
// options and the query choose among them. The registry class itself lives
// below the filters (they ask it for their inner stages), so it starts
// empty; only the model checker, which sees every stage, fills it.
#ifndef KORVEN_VERIFIER_CHECKER_DEFAULT_STAGES_H
#define KORVEN_VERIFIER_CHECKER_DEFAULT_STAGES_H

#include "verifier/checker/common/filter_configuration.h"

// Registers the default factory of every stage that has one. The lists,
// the sorting, symmetry and progress stages stay absent: they depend on the
// compilation.
void registerDefaultStages(FilterConfiguration& registry);

#endif
