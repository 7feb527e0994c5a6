#include "verifier/filters/distance_filter.h"

#include <fstream>

#include "verifier/system/exceptions.h"
#include "verifier/system/location.h"
#include "verifier/system/symbolic_state.h"
#include "verifier/system/variable.h"

DistanceFilter::~DistanceFilter() = default;

void DistanceFilter::start()
{
    if (!targetOrder)
        return;
    enabled = false;
    analysis.reset();
    if (!system || !property)
        throw Bug("Distance filter started without a system or a property");
    // The model checker adds the variable for the target-directed order.
    distance = system->findVariable("#dist");
    if (!distance)
        throw Bug("Distance filter started on a system without \"#dist\"");
    analysis = std::make_unique<DistanceAnalysis>(system.get(), weights);
    enabled = analysis->computeDistances(property.get());
    if (!weights.mapFile.empty()) {
        // The graph is a help for whoever tunes the weights: a file that
        // cannot be written must not stop the search.
        std::ofstream file(weights.mapFile, std::ios::out | std::ios::trunc);
        if (file)
            analysis->writeGraph(file);
    }
}

// The previous estimate (0 when there is none yet) plus the cost, plus the
// location's distance weighted by the cross cost.
int32_t DistanceFilter::estimate(int32_t previous, int32_t location) const
{
    const int32_t cost = weights.cost;
    const int32_t crossCost = weights.crossCost;
    if (cost == 0 && crossCost == 0)
        return location;
    if (location == INF)
        return INF;
    if (previous == 0)
        previous = location;
    const int32_t withCost = DistanceAnalysis::add(previous, cost);
    return DistanceAnalysis::add(withCost, int32_t(uint32_t(crossCost) * uint32_t(location)));
}

bool DistanceFilter::put(Successor* successor)
{
    if (!enabled || !successor)
        return next->put(successor);
    int32_t edges = INF;
    int32_t locations = INF;
    for (Transition t = successor->transition; *t; ++t) {
        edges = std::min(edges, (*t)->getDistance());
        locations = std::min(locations, (*t)->getTarget()->getDistance());
    }
    SymbolicState* state = successor->state.get();
    const int32_t previous = distance->getValue(state);
    distance->setValue(state,
                       previous == INF || edges == INF ? INF : estimate(previous, locations));
    return next->put(successor);
}

pipeline::Connectable* createDistanceFilter(FilterConfiguration*, const char*, const StageSetup&)
{
    return new DistanceFilter;
}
