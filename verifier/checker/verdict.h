// The letter of a query, from what its search found and how far the
// search's states can be trusted.
#ifndef KORVEN_VERIFIER_CHECKER_VERDICT_H
#define KORVEN_VERIFIER_CHECKER_VERDICT_H

#include <cstdint>

#include "verifier/checker/result_text.h"

// How the states a search explored relate to those the model reaches.
enum class Approximation : uint8_t {
    // The same states.
    none,
    // Perhaps more (the convex hull): a find may be spurious unless its
    // trace was rebuilt, but finding nothing shows that nothing is there.
    over,
    // Perhaps fewer (the under-approximating list): a find is real, but
    // finding nothing shows nothing.
    under,
    // Both: a hull list that a refinement narrowed may have dropped states
    // the model reaches.
    overNarrowed,
};

struct SearchOutcome
{
    // The search found what it looked for: a state meeting the property (a
    // counter-example for the universal kinds), a bound query's end, an
    // accepted statistical hypothesis.
    bool found = false;
    // Nothing but the list's representation approximates: no extrapolation
    // that may add states, no stopped clock, no bound widened on a guess.
    bool exact = true;
    Approximation approximation = Approximation::none;
    // The find's trace was rebuilt by exact steps, which makes a hull's find
    // real.
    bool confirmed = false;
};

// The verdict in the property's own sense: the universal kinds, whose
// search looks for a counter-example, are turned round.
Verdict verdictOf(const SearchOutcome& outcome, int32_t kind);

// The job's result code of a verdict.
int32_t resultOf(Verdict verdict);

#endif
