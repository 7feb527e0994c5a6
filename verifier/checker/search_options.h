// How the model checker's options reach the stages of a symbolic search:
// every setting travels as a configuration key, so a stage built by any
// factory learns the options the same way.
#ifndef KORVEN_VERIFIER_CHECKER_SEARCH_OPTIONS_H
#define KORVEN_VERIFIER_CHECKER_SEARCH_OPTIONS_H

namespace pipeline {
class Connectable;
}
class ModelChecker;

// Sends the option-derived keys to the stage, in a fixed order. Each search
// gets a colour state set of its own; it survives the call only when some
// stage of the search took a reference to it. What a stage's configure
// raises passes through. The checker must hold a compilation.
void configureSearchPipeline(ModelChecker& checker, pipeline::Connectable* stage);

#endif
