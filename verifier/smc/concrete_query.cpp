/*
 * Ends a step by testing a predicate or recording a value on the state handed in; a missing
 * expression throws Bug.
 */
#include "verifier/smc/concrete_query.h"

#include "verifier/system/exceptions.h"

namespace {

double clockValue(ConcreteState& state, int32_t clock)
{
    const ClockValues& clocks = *state.getClockValues();
    if (clock < 0 || clock >= clocks.count)
        throw Bug("Clock value of a clock the state does not have");
    return clocks.values[clock];
}

} // namespace

bool ConcreteQuery::put(ConcreteState* state)
{
    if (!predicate_)
        throw Bug("Query stage used without a predicate");
    if (predicate_->evaluate(state) == 0)
        return false;
    *runEnded_ = true;
    *satisfied_ = true;
    return true;
}

bool ConcreteValue::put(ConcreteState* state)
{
    if (!expression_)
        throw Bug("Value stage used without an expression");
    // Evaluation comes first because, for a clock expression, it also leaves the real value in
    // doubleResult, which is read next.
    const int32_t result = expression_->evaluate(state);
    *value_ = isClock_ ? state->doubleResult : double(result);
    return true;
}

double concreteClockValue(Expression* clock, ConcreteState& state)
{
    if (clock)
        return clockValue(state, clock->evaluate(&state));
    // A state without clocks gives index -1, which clockValue rejects.
    return clockValue(state, state.getClockValues()->count - 1);
}
