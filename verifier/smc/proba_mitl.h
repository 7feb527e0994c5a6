// The probability that a random run satisfies a timed formula, estimated
// over the number of runs the wanted precision calls for. Each run is
// recorded as a signal until what it did decides the formula, whatever
// its rest; the model time at which each satisfying run had shown that it
// satisfies the formula makes the check's histogram.
#ifndef KORVEN_VERIFIER_SMC_PROBA_MITL_H
#define KORVEN_VERIFIER_SMC_PROBA_MITL_H

#include <cstdint>

#include "verifier/checker/common/statistics.h"
#include "verifier/checker/model_checker.h"
#include "verifier/smc/mitl_signal.h"
#include "verifier/smc/statistical_checker.h"

class ProbaMitl : public StatisticalChecker, public AbstractStatisticsProvider
{
public:
    // The job's formula, estimated to within epsilon at confidence
    // 1 - alpha. The runs have no bound of their own: they last until the
    // formula is decided or nothing can happen any more.
    ProbaMitl(const SearchContext& context, double epsilon, double alpha);

    // Wires progress -> delay -> transition and clears the coverage
    // counters.
    void start() override;
    // The whole check; sends the verdict downstream and returns it: false
    // when a run met a fault of the model or stopped time, true otherwise.
    bool put(ConcreteState* initial) override;
    // 3: the runs the estimate still has to make.
    int32_t getStatistic(int32_t id) override;

    // What one run did.
    struct Run
    {
        enum class End : uint8_t {
            judged,
            // The query is to end.
            stopped,
            // A fault of the model or a Zeno run: the result's text says which.
            faulted
        };
        End end;
        bool holds;
        // When it holds: the start of the delay by whose end the run had
        // shown it.
        double duration;
    };
    // One run from a copy of initial, generated until the formula is
    // decided on it: by what the run did so far, whatever its rest, or
    // because nothing more can happen.
    Run generateMitlRun(const ConcreteState& initial);

private:
    // Between the delay and the transition: the run's signal takes the
    // delay. Once it shows all that the formula looks at, the transition
    // at the delay's end lies past it and is not taken.
    class DelayRecorder : public pipeline::AbstractFilter<ConcreteSuccessor, ConcreteSuccessor>
    {
    public:
        explicit DelayRecorder(ProbaMitl& owner) : owner_(owner) {}
        bool put(ConcreteSuccessor* successor) override;

    private:
        ProbaMitl& owner_;
    };

    MitlExprRef formula_;
    // Owned by the member collection.
    DelayRecorder* recorder_ = nullptr;
    MitlSignal signal_;
    int32_t runTarget_ = 0;
    int32_t runsDone_ = 0;
    const double epsilon_;
    const double alpha_;
    double delayCell_ = 0.0;
    // The delay or the transition of the last step reported a time-lock.
    bool timeLocked_ = false;
};

// Kind 44: a timed formula on random runs.
ModelChecker::SearchResult buildProbaMitlSearch(ModelChecker& checker);

#endif
