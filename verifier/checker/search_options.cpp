#include "verifier/checker/search_options.h"

#include "base/pipeline.h"
#include "verifier/checker/common/cost_function.h"
#include "verifier/checker/common/keys.h"
#include "verifier/checker/compilation_state.h"
#include "verifier/checker/model_checker.h"
#include "verifier/lists/css.h"
#include "verifier/system/exceptions.h"

void configureSearchPipeline(ModelChecker& checker, pipeline::Connectable* stage)
{
    const SystemRef system = checker.getCompiledSystem();
    if (!system)
        throw Bug("A search cannot be configured without a compiled system");
    const Options& options = checker.getOptions();

    const bool compact = options.representation == Representation::compact;
    // Held only while the keys go out; the lists that take it keep it.
    const base::ObjectRef<CSS> css = new CSS(system.get(), compact);

    // The bools made here are copied by their receivers during the call; the
    // addresses into the checker stay valid for the whole search.
    stage->configure(keys::REDUCE, &compact);
    stage->configure(keys::COLOR_STATE_SET, css.get());
    stage->configure(keys::REUSE, &options.reuse);
    stage->configure(keys::SYSTEM, system.get());
    TraceStore* store = options.traceKind == TraceKind::none ? nullptr : checker.getTraceStore().get();
    stage->configure(keys::TRACESTORE, store);
    stage->configure(keys::EXPRESSION_INFO, &checker.getExtrapolationBounds());
    const bool silent = !options.progressEnabled;
    stage->configure(keys::SILENT, &silent);
    const bool breadthFirst = options.order == SearchOrder::breadthFirst;
    stage->configure(keys::REUSE_KEYS, &breadthFirst);
    stage->configure(keys::PRUNING, costFunctionValue(checker.getCostFunction(2)));
    stage->configure(keys::INFCOST, costFunctionValue(checker.getCostFunction(0)));
    stage->configure(keys::SUPCOST, costFunctionValue(checker.getCostFunction(1)));
    stage->configure(keys::PASSEDSIZE, &options.hashsize);
    stage->configure(keys::SPACEOPT, &options.reduction);
    stage->configure(keys::SCALARSET_INFO, &checker.getCompiler()->getScalarsetInfo());
    const bool lowerUpper = options.extrapolation == Extrapolation::automatic
                                ? checker.getLowerUpper()
                                : options.extrapolation == Extrapolation::lowerUpper;
    stage->configure(keys::EXTRAPOLATE_LU, &lowerUpper);

    if (options.order == SearchOrder::lowestCost) {
        stage->configure(keys::PRIORITYFUNCTION, costFunctionValue(checker.getCostFunction(2)));
    } else if (options.order == SearchOrder::targetDirected) {
        stage->configure(keys::TARGET_ORDER, nullptr);
        stage->configure(keys::PRIORITYFUNCTION, costFunctionValue(distancePriority));
    }
}
