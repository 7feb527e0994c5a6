// How the model checker's options reach the stages of a symbolic search that
// do not yet take them from the search context: as configuration keys.
#ifndef KORVEN_VERIFIER_CHECKER_SEARCH_OPTIONS_H
#define KORVEN_VERIFIER_CHECKER_SEARCH_OPTIONS_H

namespace pipeline {
class Connectable;
}
class ModelChecker;

// Sends the option-derived keys to the stage, in a fixed order. What a
// stage's configure raises passes through. The checker must hold a
// compilation.
void configureSearchPipeline(ModelChecker& checker, pipeline::Connectable* stage);

#endif
