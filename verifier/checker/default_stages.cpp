/*
 * Fills a registry that maps stage names to factory functions. Registration only hands over
 * function pointers, so this code builds no stage; a stage comes into being when its factory is
 * called with the configuration. The distance stage goes through a local adapter, which fetches
 * its weights from the configuration's context at that moment.
 */
#include "verifier/checker/default_stages.h"

#include "verifier/checker/common/trace_store.h"
#include "verifier/checker/common/options.h"
#include "verifier/filters/delay_filter.h"
#include "verifier/filters/distance_filter.h"
#include "verifier/filters/expansion_filter.h"
#include "verifier/filters/extrapolation_filter.h"
#include "verifier/filters/lazy_copy_filter.h"
#include "verifier/filters/priority_filter.h"
#include "verifier/filters/query_filter.h"
#include "verifier/filters/successor_filter.h"
#include "verifier/filters/transition_filter.h"

namespace {

// The distance stage with the weights the options of the compilation carry.
pipeline::Connectable* createWeightedDistanceFilter(FilterConfiguration* configuration,
                                                    const char*, const StageSetup&)
{
    // Dereferences the options pointer unchecked, so the context must hold options before this
    // stage is created, though not when it is registered.
    return new DistanceFilter(configuration->context().options->environment.distance);
}

} // namespace

void registerDefaultStages(FilterConfiguration& registry)
{
    using namespace stages;
    // Has to precede the alias, which takes the factory found under this name at that moment.
    registry.set(EXTRAPOLATION_FILTER, createExtrapolationFilter);
    // Whatever "extrapolation-filter" holds now; it does not follow later
    // changes.
    registry.alias(MESK_EXTRAPOLATION_FILTER, EXTRAPOLATION_FILTER);
    registry.set(DIFFERENCE_EXTRAPOLATION_FILTER, createExtrapolationFilter);
    registry.set(LOCAL_EXTRAPOLATION_FILTER, createLocalExtrapolationFilter);
    registry.set(LU_LOCAL_EXTRAPOLATION_FILTER, createLULocalExtrapolationFilter);
    registry.set(DELAY_FILTER, createDelayFilter);
    registry.set(SUCCESSOR_FILTER, createSuccessorFilter);
    // Same factory as the plain successor stage but under its own name, so either registration can
    // be replaced separately.
    registry.set(SUCCESSOR_FILTER_LIVENESS, createSuccessorFilter);
    registry.set(TRANSITION_FILTER, createTransitionFilter);
    registry.set(TRANSITION_FILTER_LIVENESS, createTransitionFilter);
    registry.set(TRACESTORE_FILTER, createTraceStoreFilter);
    registry.set(COPY_FILTER, createLazyCopyFilter);
    registry.set(PRIORITY_FILTER, createPriorityFilter);
    registry.set(QUERY_FILTER, createQueryFilter);
    registry.set(EXPANSION_FILTER, createExpansionFilter);
    registry.set(CANONIZE_FILTER, createCanonizeZoneFilter);
    registry.set(DISTANCE_FILTER, createWeightedDistanceFilter);
}
