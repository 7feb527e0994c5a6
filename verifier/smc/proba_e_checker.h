// The expected value of the largest or smallest value an expression takes
// along a bounded run, as the mean over a given number of runs, with the
// histogram of the runs' extremes.
#ifndef KORVEN_VERIFIER_SMC_PROBA_E_CHECKER_H
#define KORVEN_VERIFIER_SMC_PROBA_E_CHECKER_H

#include <cstdint>
#include <string>

#include "verifier/smc/statistical_checker.h"

class ProbaEChecker : public StatisticalChecker
{
public:
    // The expected extreme of the expression over runCount runs of the
    // job's bound.
    ProbaEChecker(const SearchContext& context, Expression* expression, int32_t runCount);

    // A maximum also looks between the delay and the transition of every
    // step, and its runs bounded in time end on the bound itself.
    void start() override;

    // The whole check; sends the verdict downstream and returns it. The
    // mean and histogram are left in the result only when every run was
    // made.
    bool put(ConcreteState* initial) override;

protected:
    // The states a run goes on from count, and the state its last step
    // reaches when it is bounded in steps; not the state at which it passed
    // its time bound. A maximum, and the minimum of a value over clocks,
    // also count each state where its delay ends, before the transition,
    // and where the run reaches its time bound: along a delay such a value
    // moves in one direction (a clock up, -t down), so its extremes lie at
    // the ends of the delay, not only where a step starts.
    void beforeStep(ConcreteState& state) override;

private:
    // Between the delay and the transition: the value where the delay
    // ended joins the run's extreme.
    class DelayEnd : public pipeline::AbstractFilter<ConcreteSuccessor, ConcreteSuccessor>
    {
    public:
        DelayEnd(ProbaEChecker& owner, Expression* expression)
            : owner_(owner), expression_(expression)
        {
        }
        bool put(ConcreteSuccessor* successor) override;

    private:
        ProbaEChecker& owner_;
        ExpressionRef expression_;
    };

    // Folds the value stage's value into the run's extreme.
    void count();
    void count(double value);
    // "max: " or "min: " and the expression as the query wrote it.
    std::string histogramLabel() const;

    const int32_t runCount_;
    bool maximize_ = true;
    // Made for a maximum, or a value over clocks; owned by the member
    // collection.
    DelayEnd* delayEnd_ = nullptr;
    // The extreme of the states of the current run that counted so far;
    // none counted before its first step.
    double best_ = 0.0;
    bool counted_ = false;
};

#endif
