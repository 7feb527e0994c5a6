/*
 * Passes a search stage the system, trace store and reduction options by raw pointer, so all three
 * must outlive the stage's use of them.
 */
#include "verifier/checker/search_options.h"

#include "base/pipeline.h"
#include "verifier/checker/common/keys.h"
#include "verifier/checker/model_checker.h"
#include "verifier/system/exceptions.h"

void configureSearchPipeline(ModelChecker& checker, pipeline::Connectable* stage)
{
    const SystemRef system = checker.getCompiledSystem();
    if (!system)
        throw Bug("A search cannot be configured without a compiled system");
    const Options& options = checker.getOptions();

    // The addresses into the checker stay valid for the whole search.
    stage->configure(keys::SYSTEM, system.get());
    // With tracing off the key is still sent, with null, even if the checker holds a store.
    TraceStore* store = options.traceKind == TraceKind::none ? nullptr : checker.getTraceStore().get();
    stage->configure(keys::TRACESTORE, store);
    stage->configure(keys::SPACEOPT, &options.reduction);
}
