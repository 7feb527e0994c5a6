// Simulation queries: random runs whose chosen expressions are recorded as
// trajectories over model time (or over steps, for a step bound), for the
// client to draw. With a stop predicate only the runs in which it comes to
// hold are kept, and the check may end once enough of them are found.
#ifndef KORVEN_VERIFIER_SMC_PROBA_SIMULATOR_H
#define KORVEN_VERIFIER_SMC_PROBA_SIMULATOR_H

#include <cstdint>
#include <vector>

#include "verifier/checker/common/statistics.h"
#include "verifier/checker/model_checker.h"
#include "verifier/smc/post_delay.h"
#include "verifier/smc/statistical_checker.h"

class ProbaSimulator : public StatisticalChecker, public AbstractStatisticsProvider
{
public:
    // resolutionCount: the number of parts of the bound within which
    // recorded points may merge; samplingTime: the step of "sampling.log",
    // 0 for none. The job's record names the observed expressions and the
    // stop predicate.
    ProbaSimulator(const SearchContext& context, uint32_t resolutionCount, double samplingTime);

    // Wires delay -> recording -> transition -> query (with a stop
    // predicate, which then also cuts delays) or nothing.
    void start() override;
    // The whole simulation: the runs go into the check's result with the
    // counts of tried and accepted runs; sends and returns whether a
    // run was accepted. After a fault of the model the series keep what
    // was recorded and the result is faulted.
    bool put(ConcreteState* initial) override;
    // 3: the runs still to try.
    int32_t getStatistic(int32_t id) override;

    // The files that accompany a simulation in the working directory.
    static constexpr char samplingLogName[] = "sampling.log";
    static constexpr char tailLogName[] = "simulation_tail.log";

private:
    // Model time, on the bound's clock, or the steps taken.
    double timeOf(ConcreteState& state) const;

    PostDelay* recorder_ = nullptr;
    SMCDummySink* dummy_ = nullptr;
    int32_t runTarget_ = 0;
    int32_t runsDone_ = 0;
    const uint32_t resolutionCount_;
    const double samplingTime_;
    const bool hasStopPredicate_;
    Expression* const stopPredicate_;
};

// Kinds 13 and 14: a delay is cut only where the stop predicate, when the
// query has one, starts to hold.
ModelChecker::SearchResult buildSimulationSearch(ModelChecker& checker);

#endif
