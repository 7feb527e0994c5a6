// Ranks the successors of a target-directed search by an estimate of how far
// their state is from the property: the estimate goes into the state's meta
// variable "#dist", which the search's priority order reads.
#ifndef KORVEN_VERIFIER_FILTERS_DISTANCE_FILTER_H
#define KORVEN_VERIFIER_FILTERS_DISTANCE_FILTER_H

#include <cstdint>
#include <memory>
#include <utility>

#include "base/pipeline.h"
#include "verifier/filters/distance_analysis.h"
#include "verifier/system/successor.h"
#include "verifier/system/system.h"

class FilterConfiguration;
struct StageSetup;
class Variable;

class DistanceFilter : public pipeline::AbstractFilter<Successor, Successor>
{
public:
    static constexpr int32_t INF = DistanceAnalysis::INF;

    explicit DistanceFilter(const DistanceWeights& weights = DistanceWeights()) : weights(weights) {}
    ~DistanceFilter() override;

    // What the next start analyses: the system, the property's state
    // predicate and whether the search orders its states by distance (once
    // on, it stays on).
    void setSystem(SystemRef next) { system = std::move(next); }
    void setProperty(ExpressionRef next) { property = std::move(next); }
    void setTargetOrder() { targetOrder = true; }
    // Only under the target-directed order: analyses the model anew with the
    // weights and writes the graph to the file they name, when they name one
    // and the file can be written. Bug when the system, the property or the
    // system's "#dist" is missing.
    void start() override;
    // Writes the state's new estimate and passes every successor on, the
    // null one included. A successor with no known way to the property gets
    // INF, so that it is explored after every finite estimate.
    bool put(Successor* successor) override;

    bool isEnabled() const { return enabled; }
    // Taken by the next start.
    void setWeights(const DistanceWeights& next) { weights = next; }
    // Null before the first start under the target-directed order.
    const DistanceAnalysis* getAnalysis() const { return analysis.get(); }

private:
    int32_t estimate(int32_t previous, int32_t location) const;

    bool targetOrder = false;
    bool enabled = false;
    std::unique_ptr<DistanceAnalysis> analysis;
    SystemRef system;
    ExpressionRef property;
    Variable* distance = nullptr;
    DistanceWeights weights;
};

pipeline::Connectable* createDistanceFilter(FilterConfiguration* configuration, const char* name,
                                            const StageSetup& setup);

#endif
