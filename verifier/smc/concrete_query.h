#ifndef KORVEN_VERIFIER_SMC_CONCRETE_QUERY_H
#define KORVEN_VERIFIER_SMC_CONCRETE_QUERY_H

#include "base/pipeline.h"
#include "verifier/system/concrete_state.h"
#include "verifier/system/expression.h"

// The end of a step of a random run that tests the run's predicate: when it
// holds, the run is over and satisfied.
class ConcreteQuery : public pipeline::Sink<ConcreteState>
{
public:
    // True when the predicate holds; the run flags are then both set. A
    // false answer does not end the run: the checker reads its flags.
    bool put(ConcreteState* state) override;

    // A checker that tests more than one predicate sets each before its runs.
    void setPredicate(Expression* predicate) { predicate_ = predicate; }
    void setRunFlags(bool* runEnded, bool* satisfied)
    {
        runEnded_ = runEnded;
        satisfied_ = satisfied;
    }

private:
    bool* runEnded_ = nullptr;
    bool* satisfied_ = nullptr;
    ExpressionRef predicate_;
};

// The end of a step of a random run that observes a value: the expression's
// integer value, or the real value of an expression over clocks.
class ConcreteValue : public pipeline::Sink<ConcreteState>
{
public:
    // Writes the value; always true.
    bool put(ConcreteState* state) override;

    void setExpression(Expression* expression) { expression_ = expression; }
    void setValueSink(double* value) { value_ = value; }
    // The expression measures time (a clock, or a clock plus an integer):
    // it is compiled to leave its real value in the state's double result.
    void setIsClock(bool isClock) { isClock_ = isClock; }

private:
    ExpressionRef expression_;
    double* value_ = nullptr;
    bool isClock_ = false;
};

// The value of the clock that the expression names on the state; without
// one, of the state's last clock, the global time of statistical runs.
double concreteClockValue(Expression* clock, ConcreteState& state);

#endif
