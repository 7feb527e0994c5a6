/*
 * Lets time pass in a successor's state, in place, and hands it on only if the expression and the
 * invariants leave some valuation. One stage tests the expression once, before the delay; the
 * other also cuts each delayed zone by it and its negation. Both need an expression set before the
 * first put.
 */
#include "verifier/checker/liveness_delay.h"

#include "verifier/system/exceptions.h"
#include "verifier/system/symbolic_state.h"
#include "verifier/system/system.h"

bool ConvexDelayFilter::put(Successor* successor)
{
    if (!expression_)
        throw Bug("The liveness delay stage has no expression");
    SymbolicState* state = successor->state.get();
    if (expression_->evaluate(state) == 0)
        return false;
    if (timeCanPass(state))
        state->delay();
    // Checked after the delay, which would otherwise carry the zone past the invariants' upper
    // bounds.
    if (!state->getSystem()->checkInvariants(state) || state->getZone().isEmpty())
        return false;
    return next->put(successor);
}

void RestrictedDelayFilter::setExpression(ExpressionRef expression)
{
    expression_ = std::move(expression);
    negation_ = expression_ ? expression_->negate() : ExpressionRef();
}

bool RestrictedDelayFilter::put(Successor* successor)
{
    if (!expression_)
        throw Bug("The liveness delay stage has no expression");
    SymbolicState* state = successor->state.get();
    if (expression_->evaluate(state) == 0)
        return false;
    if (timeCanPass(state)) {
        // The clocks the locations stop stand still in the future of a
        // failing valuation too: the failure reaches only what the delay
        // itself reaches.
        const dbm::clockBits* stopped = stopped_.of(state);
        state->delay();
        // A copy, since the loop uses the state's own zone as scratch space for evaluate.
        const dbm::fed_t delayed = state->getZone();
        dbm::fed_t kept(delayed.dimension());
        for (const dbm::zone_t& zone : delayed) {
            state->getZone().assignZone(zone);
            if (expression_->evaluate(state) == 0)
                continue;
            dbm::fed_t holding = state->getZone();
            // The evaluation above cut the zone, so the negation needs the whole one again.
            state->getZone().assignZone(zone);
            if (negation_->evaluate(state) != 0) {
                dbm::fed_t& failing = state->getZone();
                if (stopped)
                    failing.delayWithStopped(stopped);
                else
                    failing.delay();
                // With x >= 0 delayed and x <= 5 || x >= 8, failing grows from 5 < x < 8 to x > 5,
                // leaving x <= 5.
                holding.subtract(failing);
            }
            kept.uniteWith(holding);
        }
        state->getZone() = std::move(kept);
        if (state->getZone().isEmpty())
            return false;
    }
    if (!state->getSystem()->checkInvariants(state) || state->getZone().isEmpty())
        return false;
    return next->put(successor);
}
